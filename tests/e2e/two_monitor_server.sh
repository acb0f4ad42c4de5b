# shellcheck shell=bash
# Sourced by the tests that need a desktop of two monitors, which Xvfb cannot
# be: Xorg with its dummy video driver, whose outputs DUMMY0 and DUMMY1 are
# monitors as RandR and Qt see them.
#
# start_two_monitor_server DIR LEFT RIGHT: starts a private Xorg on a free
# display with DUMMY0 (the primary monitor) of size LEFT at 0,0 and DUMMY1 of
# size RIGHT beside it, tops aligned; sizes are 1280x1024 or 1920x1080.
# Exports DISPLAY and sets xvfb_pid, the X server game_driver.sh's EXIT trap
# ends. The server takes no virtual terminal (-sharevts), reads no system
# configuration and logs into DIR. Exits 77 (a skip, with the reason) where
# Xorg or its dummy driver is missing or the server cannot run here.
two_monitor_modes=(
    1280x1024 '108.00 1280 1328 1440 1688 1024 1025 1028 1066 +hsync +vsync'
    1920x1080 '148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync'
)

skip() { echo "SKIP: $*"; exit 77; }

start_two_monitor_server() {
    local dir=$1 left=$2 right=$3 i
    [ -x /usr/lib/xorg/Xorg ] || skip "no Xorg (xserver-xorg-core)"
    [ -e /usr/lib/xorg/modules/drivers/dummy_drv.so ] ||
        skip "no dummy video driver (xserver-xorg-video-dummy)"
    command -v xrandr >/dev/null || skip "no xrandr (x11-xserver-utils)"
    mkdir "$dir/xorg.conf.d"
    cat >"$dir/xorg.conf" <<'CONF'
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 65536
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 3840 1080
    EndSubSection
EndSection
CONF
    exec 3>"$dir/display"
    # Xorg itself, not the wrapper that may hand it to a setuid helper.
    /usr/lib/xorg/Xorg -displayfd 3 -config "$dir/xorg.conf" -configdir "$dir/xorg.conf.d" \
        -logfile "$dir/xorg.log" -nolisten tcp -noreset -sharevts -novtswitch \
        >"$dir/xorg.out" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 100); do
        [ -s "$dir/display" ] && break
        kill -0 "$xvfb_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$dir/display" ]; then
        xvfb_pid=''
        skip "Xorg does not run here as $(id -un): $(grep -h '(EE)' "$dir/xorg.log" \
            "$dir/xorg.out" 2>/dev/null | tail -n 3 | tr '\n' ' ')"
    fi
    DISPLAY=":$(head -n1 "$dir/display")"
    export DISPLAY
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    for ((i = 0; i < ${#two_monitor_modes[@]}; i += 2)); do
        # shellcheck disable=SC2086 # the mode line is a list of words
        xrandr --newmode "${two_monitor_modes[i]}_t" ${two_monitor_modes[i + 1]}
        xrandr --addmode DUMMY0 "${two_monitor_modes[i]}_t"
        xrandr --addmode DUMMY1 "${two_monitor_modes[i]}_t"
    done
    xrandr --output DUMMY0 --mode "${left}_t" --pos 0x0 --primary \
        --output DUMMY1 --mode "${right}_t" --pos "${left%x*}x0" ||
        fail "xrandr could not set up the monitors"
    [ "$(xrandr --listmonitors | head -n1)" = "Monitors: 2" ] ||
        fail "not two monitors: $(xrandr --listmonitors)"
}
