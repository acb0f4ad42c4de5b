#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# On a desktop of two monitors the window comes up centred on the monitor
# that holds the pointer, never across the seam, and stays there when the
# title click shrinks it; a box comes up centred on the same monitor. The
# monitors differ in size, the primary one on the left: 1280x1024 and
# 1920x1080 beside it.
#
# usage: two_monitors.sh [--window-manager WM] PROGRAM DATA_DIR ASSETS_DIR
#   WM  openbox or icewm (or another of game_driver.sh's), on the test's own
#       X server
set -euo pipefail

wm=''
[ "${1:-}" = --window-manager ] && { wm=$2; shift 2; }
program=$1 data=$2

# shellcheck source=x_server.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_server.sh"
# shellcheck source=game_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/game_driver.sh"
# shellcheck source=two_monitor_server.sh
source "$(dirname "${BASH_SOURCE[0]}")/two_monitor_server.sh"
start_two_monitor_server "$work" 1280x1024 1920x1080
[ -n "$wm" ] && start_window_manager "$wm"

mkdir "$work/game"
cp -R "$data"/. "$work/game/"
export SDL_AUDIODRIVER=dummy

# monitor NAME: sets left top width height of that monitor.
monitor() {
    read -r width height left top < <(xrandr --listmonitors |
        sed -nE "s|.* ([0-9]+)/[0-9]+x([0-9]+)/[0-9]+\+([0-9]+)\+([0-9]+) +$1\$|\1 \2 \3 \4|p")
    [ -n "$width" ] || fail "no monitor $1"
}

# On each monitor in turn: the pointer there as the game starts.
for output in DUMMY1 DUMMY0; do
    monitor "$output"
    echo "--- pointer on $output (${width}x$height at $left,$top)${wm:+ under $wm}"
    xdotool mousemove $((left + width / 2)) $((top + height / 2))
    centre_x=$((left + (width - 454) / 2)) centre_y=$((top + (height - 454) / 2))
    start_game "$work/game" || fail "the game exited at start: $(cat "$work/game.log")"
    expect_placed 454 454
    click_at 200 200
    expect_placed 454 453
    expect_exit_on_esc
done

# A User.ini with a wrong header: its box comes before the window, on the
# pointer's monitor; then the window comes on the same one.
monitor DUMMY1
echo "--- a settings box, the pointer on DUMMY1${wm:+ under $wm}"
printf '[Sound]\ntrue\n[music]\nfalse\n' >"$work/game/User.ini"
xdotool mousemove $((left + width / 2)) $((top + height / 2))
start_game "$work/game" || fail "the game exited at start: $(cat "$work/game.log")"
window_geometry
[ "$WIDTH" = 454 ] && fail "the window showed before the settings box"
box_x=$((X + WIDTH / 2)) box_y=$((Y + HEIGHT / 2))
# Centred on the monitor; a window manager's frame and panel shift it a little.
if ((box_x < left + width / 2 - 12 || box_x > left + width / 2 + 12 ||
    box_y < top + height / 3 || box_y > top + height * 2 / 3)); then
    fail "settings box ${WIDTH}x$HEIGHT at $X,$Y is not centred on DUMMY1"
fi
echo "ok: settings box ${WIDTH}x$HEIGHT at $X,$Y"
keys key Return
wid=''
for _ in $(seq 50); do
    wid=$(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | head -n1 || true)
    [ -n "$wid" ] && window_geometry && [ "$WIDTH" = 454 ] && break
    sleep 0.1
done
centre_x=$((left + (width - 454) / 2)) centre_y=$((top + (height - 454) / 2))
expect_placed 454 454
expect_exit_on_esc
echo "ok: the window and the box on the pointer's monitor${wm:+ under $wm}"
