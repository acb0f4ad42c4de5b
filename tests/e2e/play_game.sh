#!/usr/bin/env bash
# Plays the built game in a real X server, the way a player would: clicks the
# title away, types keys that type nothing amid the give-up code, dismisses
# the win picture, moves tile 12 down and back up to win again, and leaves
# with Esc. Every step is checked on a screenshot against the game's own
# pictures, and the window on its centred place after every size change.
#
# usage: play_game.sh [--installed] [--window-manager WM] PROGRAM DATA_DIR ASSETS_DIR [SCREENSHOT_DIR]
#   PROGRAM     the fifteen executable, or with --installed the installed
#               launcher, which starts the game in its own data folder
#   WM          openbox, xfwm4, metacity or mutter, started on the test's
#               own X server (CTest runs openbox; the others by hand)
#   DATA_DIR    the files the game reads from its working directory; copied
#               to a scratch folder unless --installed
#   ASSETS_DIR  the folder with board.jpg, tile*.jpg, title.jpg, win.jpg
#   SCREENSHOT_DIR  where to keep the screenshots (optional)
set -euo pipefail

installed='' wm=''
[ "${1:-}" = --installed ] && { installed=1; shift; }
[ "${1:-}" = --window-manager ] && { wm=$2; shift 2; }
program=$1 data=$2 assets=$3 keep=${4:-}

source "$(dirname "${BASH_SOURCE[0]}")/x_server.sh"
source "$(dirname "${BASH_SOURCE[0]}")/game_driver.sh"
step() { echo "--- $*"; }
start_x_server "$work"
[ -n "$wm" ] && start_window_manager "$wm"

mkdir "$work/game"
if [ -n "$installed" ]; then
    # No player's own copy of the data folder: the launcher uses the installed one.
    export XDG_CONFIG_HOME="$work/config"
    settings="$data/User.ini"
else
    cp -R "$data"/. "$work/game/"
    settings="$work/game/User.ini"
fi
cp "$settings" "$work/User.ini.before"

# No sound card here: SDL's dummy driver keeps the cues' timing, silently.
export SDL_AUDIODRIVER=dummy

start_game "$work/game" || fail "the game exited at start: $(cat "$work/game.log")"
window_geometry
echo "window $wid at $X,$Y size ${WIDTH}x$HEIGHT"
expect_placed 454 454

step "title picture on top"
expect "title picture shown" title 0 0 453 454 "$assets/title.jpg"
[ -n "$keep" ] && cp "$work/title.png" "$keep/title.png"

step "click the title away"
click_at 200 200
expect_placed 454 453
shot play 0 0 454 453
[ -n "$keep" ] && cp "$work/play.png" "$keep/board.png"

step "Alt+m is no m: ga, Alt+m, ester is no code (its r deals anew)"
keys type --delay 60 ga
keys key alt+m
keys type --delay 60 ester
sleep 1
shot no-win 0 0 453 453
d=$(distance no-win "$assets/win.jpg")
close_to "$d" && fail "Alt+m counted as m: the win picture is shown"
echo "ok: no win picture (distance $d)"

step "Delete types nothing: gam, Delete, ester is the give-up code"
keys type --delay 60 gam
keys key Delete
keys type --delay 60 ester
expect "win picture after the give-up code" win 0 0 453 453 "$assets/win.jpg"
[ -n "$keep" ] && cp "$work/win.png" "$keep/win.png"

# Grid points of slots 12 and 16; tiles are 95 pixels square.
slot12=(342 233) slot16=(342 340)

step "Enter shows the solved board"
keys key Return
expect "tile 12 at home" tile12 "${slot12[@]}" 95 95 "$assets/tile12.jpg"
expect "tile 1 at home" tile1 21 19 95 95 "$assets/tile1.jpg"

if [ -z "$installed" ]; then
    # The game reads the open table afresh on each click: emptied in place,
    # it allows no move, and no earlier direction may be replayed.
    step "an emptied move table moves no tile"
    cp "$work/game/Napr.ini" "$work/Napr.ini.saved"
    click_at $((slot12[0] + 47)) $((slot12[1] + 47)) # a real move first: 12 down
    expect "tile 12 in slot 16" moved-first "${slot16[@]}" 95 95 "$assets/tile12.jpg"
    : >"$work/game/Napr.ini"
    click_at $((slot16[0] + 47)) $((slot16[1] + 47))
    click_at $((slot12[0] - 107 + 47)) $((slot12[1] + 47)) # tile 11, beside the gap
    sleep 0.5
    expect "tile 12 stays in slot 16" stays12 "${slot16[@]}" 95 95 "$assets/tile12.jpg"
    expect "tile 11 stays at home" stays11 $((slot12[0] - 107)) "${slot12[1]}" 95 95 \
        "$assets/tile11.jpg"
    cp "$work/Napr.ini.saved" "$work/game/Napr.ini" # the same file, refilled
    click_at $((slot16[0] + 47)) $((slot16[1] + 47))
    expect "with the table back, tile 12 moves up and wins" win-back 0 0 453 453 "$assets/win.jpg"
    keys key Return
    expect "tile 12 at home again" home12 "${slot12[@]}" 95 95 "$assets/tile12.jpg"
fi

step "move tile 12 down into the gap"
click_at $((slot12[0] + 47)) $((slot12[1] + 47))
expect "tile 12 in slot 16" moved "${slot16[@]}" 95 95 "$assets/tile12.jpg"

step "and back up: a second win"
click_at $((slot16[0] + 47)) $((slot16[1] + 47))
expect "win picture again" win2 0 0 453 453 "$assets/win.jpg"
expect_placed 454 453

step "Esc ends the game"
expect_exit_on_esc
cmp -s "$work/User.ini.before" "$settings" || fail "User.ini changed"
echo "ok: exit code 0, User.ini unchanged"
