#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The game as a screen reader sees it, on a real accessibility bus: the
# window a named frame, the title a button whose press takes it away, each
# tile a button named by its number and described by its place, positions
# as drawn, and a tile slid by its press action up to a win. The screen
# reader's side is screen_reader.py (pyatspi); every move it makes is also
# checked on a screenshot. The game driver gives the test a session bus of
# its own, on which the accessibility bus is found.
#
# usage: screen_reader.sh PROGRAM DATA_DIR ASSETS_DIR
set -euo pipefail

program=$1 data=$2 assets=$3
reader="$(dirname "${BASH_SOURCE[0]}")/screen_reader.py"

# shellcheck source=x_server.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_server.sh"
# shellcheck source=game_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/game_driver.sh"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: no pyatspi (python3-pyatspi)"; exit 77; }

start_x_server "$work"
# The accessibility bus, which a desktop starts with its session; it starts
# the registry that the screen reader asks.
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/at-spi.log" 2>&1 &
atspi_pid=$!
trap 'kill "$atspi_pid" 2>/dev/null || true; end_test' EXIT

mkdir "$work/game"
cp -R "$data"/. "$work/game/"
export SDL_AUDIODRIVER=dummy
# As when a screen reader runs; the test's reader starts after the game.
start_game "$work/game" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 ||
    fail "the game exited at start: $(cat "$work/game.log")"
window_geometry

/usr/bin/python3 "$reader" start >"$work/slid" || fail "the screen reader's start"
read -r tile left top <"$work/slid"
expect "tile $tile slid by its press, as drawn" slid "$left" "$top" 95 95 "$assets/tile$tile.jpg"

keys type gamester
keys key Return
/usr/bin/python3 "$reader" win || fail "the screen reader's win"
expect "the win picture" won 0 0 453 453 "$assets/win.jpg"
expect_exit_on_esc
echo "ok: a game played through the accessibility bus"
