#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# A screen reader switched on after the game started, and the game then
# played with the keyboard alone: the game is on the accessibility bus from
# the start, its keyboard play comes on once the desktop's accessibility
# status says a screen reader runs, the focus starts on the title, Space
# starts, Tab goes over the tiles, Space slides one and the move is
# announced, and the give-up code's win takes the focus to the win picture,
# which Enter gives back to the tiles. The reader's side is
# keyboard_reader.py (pyatspi), which types with xdotool.
#
# usage: keyboard_reader.sh PROGRAM DATA_DIR ASSETS_DIR
set -euo pipefail

program=$1 data=$2
reader="$(dirname "${BASH_SOURCE[0]}")/keyboard_reader.py"

# shellcheck source=x_server.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_server.sh"
# shellcheck source=game_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/game_driver.sh"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "SKIP: no pyatspi (python3-pyatspi)"; exit 77; }

start_x_server "$work"
# The accessibility bus with its status off, kept in memory: the status is
# a desktop setting, and the test writes none of the player's.
GSETTINGS_BACKEND=memory /usr/libexec/at-spi-bus-launcher --launch-immediately \
    >"$work/at-spi.log" 2>&1 &
atspi_pid=$!
trap 'kill "$atspi_pid" 2>/dev/null || true; end_test' EXIT
for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q true && break
    sleep 0.1
done

mkdir "$work/game"
cp -R "$data"/. "$work/game/"
export SDL_AUDIODRIVER=dummy
start_game "$work/game" -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON ||
    fail "the game exited at start: $(cat "$work/game.log")"
keys windowfocus --sync "$wid"

/usr/bin/python3 "$reader" || fail "the screen reader's keyboard game"
expect_exit_on_esc
echo "ok: a game started before the screen reader, then played with the keyboard alone"
