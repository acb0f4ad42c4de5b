#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The whole game built under AddressSanitizer, from start to Esc, the way a
# player has it: music on, the cues and the music on a sound server (a
# PulseAudio server started here, with one null sink), a session bus of its
# own, the title clicked away and a tile clicked. Each of RUNS games must end
# with status 0 and without a word from a sanitizer, the leak check at exit
# included (the caller sets ASAN_OPTIONS and LSAN_OPTIONS).
#
# usage: leak_check.sh [--user] [--no-session-bus] [--accessible]
#                      [--box-at-start] [--damaged-font] PROGRAM DATA_DIR [RUNS]
#   --user            run the game as the user 'nobody' when started as root,
#                     as a player without CAP_SYS_PTRACE; as a user, as that
#                     user
#   --no-session-bus  no session bus and no way to start one (the bus
#                     launcher replaced by false in a mount namespace, which
#                     needs root with CAP_SYS_ADMIN), as on a desktop without
#                     either
#   --accessible      Qt's accessibility bridge on from the start, as a
#                     player with a screen reader has it: it asks for the
#                     session bus as the first widget is made
#   --box-at-start    a User.ini with a wrong header, whose box comes before
#                     the window and is closed with Return; the music stays on
#   --damaged-font    the soundfont folder replaced, in a mount namespace, by
#                     one whose TimGM6mb.sf2 is a soundfont whose instruments
#                     name samples it does not have: the box that says the
#                     music cannot play comes once the window shows, and is
#                     closed with Return
#   PROGRAM           the fifteen executable
#   DATA_DIR          the files the game reads from its working directory
#   RUNS              games to play (default 5)
set -euo pipefail

user='' bus=1 accessible='' box='' font='' how=''
while [ $# -gt 0 ]; do
    case $1 in
    --user) user=1 how="$how, as a user" ;;
    --no-session-bus) bus='' how="$how, no session bus" ;;
    --accessible) accessible=1 how="$how, accessible" ;;
    --box-at-start) box=1 how="$how, a box at start" ;;
    --damaged-font) font=1 how="$how, a damaged soundfont" ;;
    *) break ;;
    esac
    shift
done
program_file=$(readlink -f "$1") data=$2 runs=${3:-5}

# shellcheck source=x_server.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_server.sh"
# shellcheck source=game_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/game_driver.sh"
# The game gets a bus of the player's own below, or none at all: not the
# driver's.
kill "$bus_pid" 2>/dev/null || true
unset DBUS_SESSION_BUS_ADDRESS
pulse_pid='' bus_pid=''
end_leak_check() {
    end_test
    local pid
    for pid in "$bus_pid" "$pulse_pid"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
}
trap end_leak_check EXIT

as_player=()
if [ -n "$user" ] && [ "$(id -u)" = 0 ]; then
    as_player=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
# The leak check suspends the game's threads with ptrace from a child of the
# game: Yama lets that child do it (the game names it its tracer) up to
# ptrace_scope 1, only with CAP_SYS_PTRACE at 2, never at 3.
scope=$(cat /proc/sys/kernel/yama/ptrace_scope 2>/dev/null || echo 0)
if [ "$scope" -ge 3 ] || { [ "$scope" = 2 ] && { [ -n "${as_player[*]}" ] || [ "$(id -u)" != 0 ]; }; }; then
    echo "skip: Yama's ptrace_scope is $scope, so LeakSanitizer cannot suspend this player's game"
    exit 0
fi
if { [ -z "$bus" ] || [ -n "$font" ]; } && ! unshare -m true 2>/dev/null; then
    echo "skip:$how (replacing the bus launcher or the soundfonts needs a mount namespace: root with CAP_SYS_ADMIN)"
    exit 0
fi
soundfonts=/usr/share/sounds/sf2
if [ -n "$font" ] && [ ! -d "$soundfonts" ]; then
    echo "skip:$how (there is no $soundfonts to mount over)"
    exit 0
fi
# The game's own files and home are the player's; the rest of the scratch
# folder is open to read, and so a copy of the leak suppressions there.
chmod 0755 "$work"
mkdir "$work/home" "$work/sound"
if [ ${#as_player[@]} != 0 ]; then
    chown 65534:65534 "$work/home"
    if [[ ${LSAN_OPTIONS:-} =~ (^|:)suppressions=([^:]*) ]]; then
        cp "${BASH_REMATCH[2]}" "$work/lsan.supp"
        LSAN_OPTIONS=${LSAN_OPTIONS/suppressions=${BASH_REMATCH[2]}/suppressions=$work/lsan.supp}
    fi
    # So is a copy of the program and its sound module, which it loads from
    # its own folder: the build may lie where the player cannot go (root's
    # home, where a fresh release's checkout is made).
    mkdir "$work/bin"
    cp "$program_file" "$(dirname "$program_file")/fifteen-sound.so" "$work/bin/"
    chmod -R a+rX "$work/bin"
    program_file="$work/bin/$(basename "$program_file")"
fi

start_x_server "$work"

# The sound server listens on a socket in a folder the player can reach.
cat >"$work/server.pa" <<EOF
load-module module-native-protocol-unix auth-anonymous=1 socket=$work/sound/native
load-module module-null-sink sink_name=game
EOF
XDG_RUNTIME_DIR="$work/sound" HOME="$work/sound" pulseaudio -n -F "$work/server.pa" \
    --daemonize=no --exit-idle-time=-1 >"$work/pulse.log" 2>&1 &
pulse_pid=$!
for _ in $(seq 100); do [ -S "$work/sound/native" ] && break; sleep 0.1; done
[ -S "$work/sound/native" ] || fail "PulseAudio did not start: $(cat "$work/pulse.log")"
server="unix:$work/sound/native"
chmod 0777 "$work/sound/native"

# What the game's mount namespace, if it has one, mounts first.
mounts=()
if [ -n "$font" ]; then
    # The soundfont of the fuzzing seeds with every instrument zone's sample
    # one that is not there: whole by its chunks, damaged within.
    mkdir "$work/sf2"
    /usr/bin/python3 - "$(dirname "${BASH_SOURCE[0]}")/../fuzz/corpus/fuzz_soundfont_cut/example.sf2" \
        "$work/sf2/TimGM6mb.sf2" <<'EOF'
import struct
import sys

font = bytearray(open(sys.argv[1], "rb").read())
generators = font.index(b"igen", font.index(b"pdta"))
size = struct.unpack_from("<I", font, generators + 4)[0]
SAMPLE_ID = 53
for at in range(generators + 8, generators + 8 + size, 4):
    if struct.unpack_from("<H", font, at)[0] == SAMPLE_ID:
        struct.pack_into("<H", font, at + 2, 0xFFFF)
open(sys.argv[2], "wb").write(font)
EOF
    chmod -R a+rX "$work/sf2"
    mounts+=("mount --bind '$work/sf2' '$soundfonts'")
fi

vars=(HOME="$work/home" SDL_AUDIODRIVER=pulseaudio PULSE_SERVER="$server")
[ -z "$accessible" ] || vars+=(QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
if [ -n "$bus" ]; then
    exec 3>"$work/bus"
    "${as_player[@]}" dbus-daemon --session --nofork --print-address=3 >"$work/bus.log" 2>&1 &
    bus_pid=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$work/bus" ] && break; sleep 0.1; done
    [ -s "$work/bus" ] || fail "the session bus did not start: $(cat "$work/bus.log")"
    vars+=(DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/bus")")
else
    vars+=(DBUS_SESSION_BUS_ADDRESS=)
    mounts+=('{ [ ! -e /usr/bin/dbus-launch ] || mount --bind /bin/false /usr/bin/dbus-launch; }')
fi
launch=("${as_player[@]}")
if [ ${#mounts[@]} != 0 ]; then
    # unshare without --fork keeps the process, so the game keeps the
    # process id that its window is found by.
    script=$(printf '%s && ' "${mounts[@]}")
    launch=(unshare -m sh -c "${script}exec \"\$@\"" sh "${as_player[@]}")
fi
# The program as start_game runs it: a wrapper that becomes the game.
program="$work/run-game"
printf '#!/usr/bin/env bash\nexec %s "$@"\n' "$(printf '%q ' "${launch[@]}" "$program_file")" >"$program"
chmod +x "$program"

# Waits up to 10 s until the game shows its window, 454 pixels wide, and
# sets wid to it.
game_window() {
    local id
    for _ in $(seq 100); do
        for id in $(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null || true); do
            wid=$id
            window_geometry
            [ "$WIDTH" = 454 ] && return 0
        done
        sleep 0.1
    done
    return 1
}
# Waits up to 10 s for a box over the window wid, closes it with Return and
# waits until it is gone.
close_box() {
    local id box=''
    for _ in $(seq 100); do
        for id in $(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null || true); do
            [ "$id" = "$wid" ] || box=$id
        done
        [ -n "$box" ] && break
        sleep 0.1
    done
    [ -n "$box" ] || return 1
    xdotool windowfocus --sync "$box" key Return
    for _ in $(seq 100); do
        xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | grep -qx "$box" || return 0
        sleep 0.1
    done
    return 1
}

# Slot 12 on the window's grid (tiles are 95 pixels square): a click on the
# dealt board there sounds a cue, a move or the refusal of one.
slot12=(342 233)
for run in $(seq "$runs"); do
    rm -rf "$work/game"
    cp -R "$data" "$work/game"
    # The sound header misspelt: the music is read from the next line on.
    [ -z "$box" ] || printf '[Sound]\n[music]\ntrue\n' >"$work/game/User.ini"
    [ ${#as_player[@]} = 0 ] || chown -R 65534:65534 "$work/game"
    start_game "$work/game" "${vars[@]}" || fail "run $run: the game exited at start: $(cat "$work/game.log")"
    window_geometry
    if [ -n "$box" ]; then
        [ "$WIDTH" != 454 ] || fail "run $run: the window came before the settings box"
        keys key Return
        game_window || fail "run $run: no window after the settings box: $(cat "$work/game.log")"
    fi
    if [ -n "$font" ]; then
        close_box || fail "run $run: no box about the soundfont that came and went: $(cat "$work/game.log")"
    else
        # The music is on: the game's output stream reaches the server.
        for _ in $(seq 100); do
            [ -n "$(pactl -s "$server" list short sink-inputs 2>/dev/null)" ] && break
            sleep 0.1
        done
        [ -n "$(pactl -s "$server" list short sink-inputs 2>/dev/null)" ] ||
            fail "run $run: the game never played on the sound server: $(cat "$work/game.log")"
    fi
    click_at 200 200
    click_at $((slot12[0] + 47)) $((slot12[1] + 47))
    sleep 0.5
    expect_exit_on_esc
    if grep -Eq 'Sanitizer|Tracer caught|runtime error' "$work/game.log"; then
        fail "run $run: $(cat "$work/game.log")"
    fi
    echo "ok: run $run of $runs$how: clean exit"
done
