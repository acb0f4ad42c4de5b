# shellcheck shell=bash
# Sourced by the tests that drive the built game in a real X server, and
# by the benchmarks.
#
# start_x_server DIR [ARG...]: starts a private Xvfb of screen_width by
# screen_height pixels on a free display (-displayfd picks one), with those
# further arguments, waits until it answers, exports DISPLAY and sets
# xvfb_pid and fresh_server=1. DIR is the caller's scratch folder; the
# caller kills "$xvfb_pid" when done and defines fail().
screen_width=1280 screen_height=1024
start_x_server() {
    local dir=$1
    shift
    exec 3>"$dir/display"
    # -noreset: the server would otherwise reset when our probe disconnects,
    # and refuse the game while it does.
    Xvfb -displayfd 3 -screen 0 "${screen_width}x${screen_height}x24" -nolisten tcp -noreset "$@" \
        >"$dir/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$dir/display" ] && break; sleep 0.1; done
    [ -s "$dir/display" ] || fail "Xvfb did not start: $(cat "$dir/xvfb.log")"
    DISPLAY=":$(head -n1 "$dir/display")" && export DISPLAY
    # The server must be ours and answering before the game connects.
    for _ in $(seq 100); do
        kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb ended: $(cat "$dir/xvfb.log")"
        # shellcheck disable=SC2034 # read by game_driver.sh
        xdpyinfo >/dev/null 2>&1 && { fresh_server=1; return 0; }
        sleep 0.1
    done
    fail "Xvfb does not answer"
}

# start_session_bus DIR: starts a session bus of the caller's own, as a
# desktop session has one, exports DBUS_SESSION_BUS_ADDRESS and sets
# bus_pid; the caller kills "$bus_pid" when done. Without one, the first
# program that asks for a bus (Qt does) may have libdbus launch one for the
# X display, which writes into the home and outlives the caller.
start_session_bus() {
    local dir=$1
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$dir/bus" >"$dir/bus.log" 2>&1 &
    # shellcheck disable=SC2034 # for the caller, who kills it
    bus_pid=$!
    for _ in $(seq 100); do [ -s "$dir/bus" ] && break; sleep 0.05; done
    [ -s "$dir/bus" ] || fail "no session bus: $(cat "$dir/bus.log")"
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$dir/bus")
    export DBUS_SESSION_BUS_ADDRESS
}
