#!/usr/bin/env bash
# Plays the built game in a real X server, the way a player would: clicks the
# title away, types the give-up code, dismisses the win picture, moves tile 12
# down and back up to win again, and leaves with Esc. Every step is checked on
# a screenshot against the game's own pictures.
#
# usage: play_game.sh [--installed] PROGRAM DATA_DIR ASSETS_DIR [SCREENSHOT_DIR]
#   PROGRAM     the fifteen executable, or with --installed the installed
#               launcher, which starts the game in its own data folder
#   DATA_DIR    the files the game reads from its working directory; copied
#               to a scratch folder unless --installed
#   ASSETS_DIR  the folder with board.jpg, tile*.jpg, title.jpg, win.jpg
#   SCREENSHOT_DIR  where to keep the screenshots (optional)
set -euo pipefail

installed=''
[ "${1:-}" = --installed ] && { installed=1; shift; }
program=$1 data=$2 assets=$3 keep=${4:-}
work=$(mktemp -d)
xvfb_pid='' game_pid=''

cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "--- $*"; }

source "$(dirname "${BASH_SOURCE[0]}")/x_server.sh"
start_x_server "$work"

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

# Starts the game and waits for its window: 0 with $wid set, 1 when the game
# ended first.
start_game() {
    (cd "$work/game" && exec "$program") >"$work/game.log" 2>&1 &
    game_pid=$!
    wid=''
    for _ in $(seq 100); do
        wid=$(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | head -n1 || true)
        [ -n "$wid" ] && return 0
        kill -0 "$game_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    fail "no game window appeared"
}

if ! start_game; then
    # Once in a while a fresh Xvfb has turned the game away right after it
    # answered our probe; that is the server's fault, not the game's, and a
    # new server is tried once. Any other early exit is a failure.
    grep -q 'could not connect to display' "$work/game.log" ||
        fail "the game exited at start: $(cat "$work/game.log")"
    echo "WARN: the game could not reach X server $DISPLAY; trying a fresh one." >&2
    echo "WARN: X server log: $(cat "$work/xvfb.log")" >&2
    kill "$xvfb_pid" 2>/dev/null || true
    start_x_server "$work"
    start_game || fail "the game exited at start: $(cat "$work/game.log"); X server log: $(cat "$work/xvfb.log")"
fi
eval "$(xdotool getwindowgeometry --shell "$wid")" # X Y WIDTH HEIGHT
echo "window $wid at $X,$Y size ${WIDTH}x$HEIGHT"
[ "$WIDTH" = 454 ] && [ "$HEIGHT" = 454 ] || fail "window is ${WIDTH}x$HEIGHT, not 454x454"
[ "$X" = $(((1280 - 454) / 2)) ] && [ "$Y" = $(((1024 - 454) / 2)) ] || fail "window not centred"

# The root-relative screenshot of a region of the window, as PNG.
shot() { # name left top width height
    import -window root -crop "$4x$5+$((X + $2))+$((Y + $3))" +repage "$work/$1.png"
}
# Normalised RMSE between a window region and a reference picture.
distance() { # name reference
    compare -metric RMSE "$work/$1.png" "$2" null: 2>&1 | sed -E 's/.*\((.*)\).*/\1/'
}
close_to() { [[ $1 =~ ^[0-9.]+(e-?[0-9]+)?$ ]] && awk -v d="$1" 'BEGIN { exit !(d < 0.06) }'; }
# Waits until the region shows the reference picture (the game may still be
# busy with a cue).
expect() { # what name left top width height reference
    local what=$1 name=$2 d=''
    shift 2
    for _ in $(seq 50); do
        shot "$name" "$1" "$2" "$3" "$4"
        d=$(distance "$name" "$5")
        close_to "$d" && { echo "ok: $what (distance $d)"; return 0; }
        sleep 0.1
    done
    fail "$what: distance $d to $(basename "$5")"
}
click_at() { xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1; }
keys() { xdotool windowfocus --sync "$wid" 2>/dev/null || true; xdotool "$@"; }

step "title picture on top"
expect "title picture shown" title 0 0 453 454 "$assets/title.jpg"
[ -n "$keep" ] && cp "$work/title.png" "$keep/title.png"

step "click the title away"
click_at 200 200
for _ in $(seq 50); do
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    [ "$HEIGHT" = 453 ] && break
    sleep 0.1
done
[ "$HEIGHT" = 453 ] || fail "window height is $HEIGHT after the title click, not 453"
shot play 0 0 454 453
[ -n "$keep" ] && cp "$work/play.png" "$keep/board.png"

step "type the give-up code"
keys type --delay 60 gamester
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

step "Esc ends the game"
keys key Escape
for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game_pid" 2>/dev/null && fail "the game did not exit after Esc"
status=0
wait "$game_pid" || status=$?
game_pid=''
[ "$status" = 0 ] || fail "exit code $status: $(cat "$work/game.log")"
cmp -s "$work/User.ini.before" "$settings" || fail "User.ini changed"
echo "ok: exit code 0, User.ini unchanged"
