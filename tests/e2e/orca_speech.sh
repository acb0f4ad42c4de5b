#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# What Orca itself speaks of the game, played with the keyboard alone: the
# settings box's text, how to start, a tile and its place, a move with the
# tile's new place, and the win. Orca speaks through a speech-dispatcher of
# the test's own, with its dummy module, and what it speaks is read from
# the messages that speech-dispatcher logs as it queues them (Orca's own
# debug file, "SPEECH OUTPUT: '...'", is written out only in large blocks;
# a failure shows its end). Everything runs on buses of the test's own,
# with the home and the settings in the scratch folder.
#
# Orca refuses to start while another Orca of the same user runs, in any
# session: ctest runs this test alone of its kind (RESOURCE_LOCK), runs of
# it started apart take turns on a lock file, and it skips, saying so, when
# an Orca that is not one of its own keeps running.
#
# usage: orca_speech.sh PROGRAM DATA_DIR ASSETS_DIR
set -euo pipefail

program=$1 data=$2

for tool in orca speech-dispatcher; do
    command -v "$tool" >/dev/null || { echo "SKIP: no $tool (packages orca, speech-dispatcher)"; exit 77; }
done
dummy=$(find /usr/lib /usr/libexec -path '*speech-dispatcher-modules/sd_dummy' -print -quit 2>/dev/null)
[ -n "$dummy" ] || { echo "SKIP: no speech-dispatcher dummy module (sd_dummy)"; exit 77; }

exec 9>"${TMPDIR:-/tmp}/fifteen-orca-$(id -u).lock"
flock -w 120 9 || { echo "SKIP: another run of this test kept the Orca lock for 2 minutes"; exit 77; }
# An Orca that another test of ours has just stopped may take a moment to go.
others_gone() {
    for _ in $(seq 50); do
        pgrep -u "$(id -u)" -x orca >/dev/null || return 0
        sleep 0.1
    done
    return 1
}
others_gone || { echo "SKIP: another Orca of this user runs, and Orca allows one a user"; exit 77; }

# shellcheck source=x_server.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_server.sh"
# shellcheck source=game_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/game_driver.sh"

export HOME="$work/home" XDG_RUNTIME_DIR="$work/run" GSETTINGS_BACKEND=memory
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$work/speechd" "$work/orca"
chmod 700 "$XDG_RUNTIME_DIR"

start_x_server "$work"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/at-spi.log" 2>&1 &
atspi_pid=$!
# The dummy voice plays a recording through libao, which falls back on its
# null output where there is no sound device.
printf 'AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\nAudioOutputMethod "libao"\n' \
    >"$work/speechd/speechd.conf"
speech-dispatcher -s -t 0 -l 5 -C "$work/speechd" -m "$(dirname "$dummy")" \
    -S "$work/speechd.sock" -L "$work/speechd" >"$work/speechd.log" 2>&1 &
speechd_pid=$!
export SPEECHD_ADDRESS="unix_socket:$work/speechd.sock"
orca_pid=''
# Orca is stopped first, and waited for, so that the next test can start one.
stop_orca() {
    [ -n "$orca_pid" ] || return 0
    kill "$orca_pid" 2>/dev/null || return 0
    for _ in $(seq 30); do
        # Ended, though not yet reaped.
        [[ $(ps -o stat= -p "$orca_pid" 2>/dev/null || echo Z) == Z* ]] && break
        sleep 0.1
    done
    kill -KILL "$orca_pid" 2>/dev/null || true
    wait "$orca_pid" 2>/dev/null || true
}
trap 'stop_orca; kill "$speechd_pid" "$atspi_pid" 2>/dev/null || true; end_test' EXIT

mkdir "$work/game"
cp -R "$data"/. "$work/game/"
# A settings file it cannot read: the box comes first.
printf '[sound]\nmaybe\n' >"$work/game/User.ini"
export SDL_AUDIODRIVER=dummy

spoken="$work/speechd/speech-dispatcher.log"
# The messages queued so far, one a line between bars, without Orca's
# speech markup.
messages() { grep -a 'Queueing message |' "$spoken" 2>/dev/null | sed 's/.*Queueing message //; s/<[^>]*>//g'; }
# heard PATTERN WHAT: waits up to 30 s for Orca to speak a message matching
# the extended regular expression.
heard() {
    local until=$((SECONDS + 30))
    while [ "$SECONDS" -lt "$until" ]; do
        messages | grep -Eq "$1" && return 0
        kill -0 "$orca_pid" 2>/dev/null || fail "Orca ended: $(tail -n 20 "$work/orca.log")"
        sleep 0.2
    done
    stop_orca # which writes out the rest of its record
    fail "Orca did not speak $2; it spoke:" "$(messages | tail -n 12)" \
        "; the end of its own record: $(grep -a 'SPEECH OUTPUT' "$work/orca.debug" | tail -n 6)"
}

orca --debug-file="$work/orca.debug" -u "$work/orca" >"$work/orca.log" 2>&1 &
orca_pid=$!
heard 'Screen reader on' "that it runs"
launch_game "$work/game" || fail "the game exited at start: $(cat "$work/game.log")"
heard '\|Ошибка в файле User.ini!' "the settings box's text"
xdotool key Return
heard '\|Fifteen: the sliding puzzle (push )?button' "the title"
heard '\|Press Space to start' "how to start"
keys key space
heard '\|row 1, column 1\.?\|' "the first tile's place"
keys key --delay 100 Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab
heard '\|row 4, column 3\.?\|' "the place of the tile before the gap"
keys key space
heard '[0-9]+, row 4, column 4\.?\|' "the move"
keys type gamester
heard '\|Congratulations! You solved it!' "the win"
expect_exit_on_esc
echo "ok: Orca spoke the box, how to start, the tiles, a move and the win"
