#!/usr/bin/env bash
# The window keeps its centred place through every size change, start after
# start, also under a window manager that reparents it into a frame. Each
# start: the title click shrinks the window to 454x453; a move table whose
# first record sends tile 12 past the board's right edge makes it grow to
# show the tile whole; r deals anew and it shrinks back.
#
# usage: window_place.sh [--window-manager WM] PROGRAM DATA_DIR ASSETS_DIR [STARTS]
#   WM      openbox, xfwm4, metacity or mutter, started on the test's own
#           X server (CTest runs openbox; the others by hand)
#   STARTS  how many times the game is started (5 unless given)
set -euo pipefail

wm=''
[ "${1:-}" = --window-manager ] && { wm=$2; shift 2; }
program=$1 data=$2 assets=$3 starts=${4:-5}

source "$(dirname "${BASH_SOURCE[0]}")/x_server.sh"
source "$(dirname "${BASH_SOURCE[0]}")/game_driver.sh"
start_x_server "$work"
[ -n "$wm" ] && start_window_manager "$wm"

mkdir "$work/game"
cp -R "$data"/. "$work/game/"
# With the gap in slot 16, a click on slot 12 now sends its tile right.
{ echo "16 12 2"; cat "$data/Napr.ini"; } >"$work/game/Napr.ini"
export SDL_AUDIODRIVER=dummy

for start in $(seq "$starts"); do
    echo "--- start $start${wm:+ under $wm}"
    start_game "$work/game" || fail "the game exited at start: $(cat "$work/game.log")"
    expect_placed 454 454
    click_at 200 200
    expect_placed 454 453
    keys type --delay 30 gamester
    keys key Return
    click_at $((342 + 47)) $((233 + 47))
    expect_placed $((342 + 107 + 95)) 453
    expect "tile 12 whole past the edge" tile12 $((342 + 107)) 233 95 95 "$assets/tile12.jpg"
    keys type r
    expect_placed 454 453
    expect_exit_on_esc
done
echo "ok: $starts starts, the window always at $centre_x,$centre_y"
