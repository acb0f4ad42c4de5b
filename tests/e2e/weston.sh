#!/usr/bin/env bash
# shellcheck source-path=SCRIPTDIR
# The game under weston's headless back end: on native Wayland (Qt's
# Wayland platform, whose requests the Wayland library traces: a toplevel
# named after the game, configured by the compositor, and a picture
# attached to its surface), and through weston's XWayland (an X window of
# the game's size, and a box raised while it is up shown over it). The
# headless back end has no seat, so nothing is typed or clicked here; the
# game is ended by a signal.
#
# usage: weston.sh PROGRAM DATA_DIR ASSETS_DIR
set -euo pipefail

program=$1 data=$2

command -v weston >/dev/null || { echo "SKIP: no weston"; exit 77; }
command -v Xwayland >/dev/null || { echo "SKIP: no Xwayland (package xwayland)"; exit 77; }
command -v weston-debug >/dev/null || { echo "SKIP: no weston-debug (package weston)"; exit 77; }
# The plugin is libqwayland-generic.so up to Qt 6.8, libqwayland.so after.
[ -n "$(find /usr/lib -path '*qt6/plugins/platforms/libqwayland*.so' -print -quit 2>/dev/null)" ] ||
    { echo "SKIP: no Qt Wayland platform (package qt6-wayland)"; exit 77; }

# shellcheck source=x_server.sh
source "$(dirname "${BASH_SOURCE[0]}")/x_server.sh"
# shellcheck source=game_driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/game_driver.sh"

export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
socket=fifteen-test
# --debug lets weston-debug read where weston shows each window.
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --xwayland --debug \
    --log="$work/weston.log" >"$work/weston.out" 2>&1 &
weston_pid=$!
trap 'kill "$weston_pid" 2>/dev/null || true; end_test' EXIT
display=''
for _ in $(seq 100); do
    kill -0 "$weston_pid" 2>/dev/null || fail "weston ended: $(cat "$work/weston.log" "$work/weston.out")"
    display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" 2>/dev/null ||
        true)
    [ -S "$XDG_RUNTIME_DIR/$socket" ] && [ -n "$display" ] && break
    sleep 0.1
done
[ -n "$display" ] || fail "weston did not start: $(cat "$work/weston.log")"

mkdir "$work/game"
cp -R "$data"/. "$work/game/"
export SDL_AUDIODRIVER=dummy

# Native Wayland, as in a session without an X server.
(cd "$work/game" && exec env -u DISPLAY WAYLAND_DISPLAY="$socket" XDG_SESSION_TYPE=wayland \
    WAYLAND_DEBUG=client "$program") >"$work/native.log" 2>&1 &
game_pid=$!
shown=''
for _ in $(seq 300); do
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended on Wayland: $(tail -n 20 "$work/native.log")"
    # An object is named "xdg_toplevel@15" by Debian 12's libwayland and
    # "xdg_toplevel#15" by Debian 13's.
    toplevel=$(sed -n 's/.*-> \(xdg_toplevel[@#][0-9]*\)\.set_title("fifteen").*/\1/p' "$work/native.log" | head -n1)
    if [ -n "$toplevel" ] && grep -qF "$toplevel.configure(" "$work/native.log" &&
        grep -Eq -- '-> wl_surface[@#][0-9]+\.attach\(wl_buffer[@#]' "$work/native.log"; then
        shown=1
        break
    fi
    sleep 0.1
done
[ -n "$shown" ] || fail "no configured, drawn window on Wayland: $(tail -n 20 "$work/native.log")"
kill "$game_pid"
wait "$game_pid" 2>/dev/null || true
game_pid=''
echo "ok: the game's window on weston's native Wayland"

# Through XWayland, as in a Wayland session that offers an X server.
export DISPLAY=$display
start_game "$work/game" -u WAYLAND_DISPLAY ||
    fail "the game exited on XWayland: $(cat "$work/game.log")"
window_geometry
# shellcheck disable=SC2153 # WIDTH and HEIGHT come from window_geometry
[ "$WIDTH" = 454 ] && [ "$HEIGHT" = 454 ] || fail "the window is ${WIDTH}x$HEIGHT on XWayland, not 454x454"
echo "ok: the game's window on weston's XWayland"

# A box raised while the window is up comes up over it: here the one about a
# sound module missing from the installation, which the game reports a
# moment after its window shows. The game loads the module from its own
# folder, so a copy of the program alone lacks it. weston's window manager
# moves an X window to where weston shows it only now and then, so where
# each window is shown is read from weston's own scene graph: the bounds of
# each view of the game, topmost first.
kill "$game_pid"
wait "$game_pid" 2>/dev/null || true
mkdir "$work/bin"
cp "$program" "$work/bin/"
program="$work/bin/$(basename "$program")"
game_views() {
    WAYLAND_DISPLAY=$socket weston-debug scene-graph >"$work/scene.txt" 2>&1 || true
    views=$(awk '/^\tView / { game = /top-level window .fifteen./ }
        game && /^\t\tposition:/ { gsub(/[(),]/, ""); print $2, $3, $5, $6; game = 0 }' "$work/scene.txt")
}
# The ended game's window may stay a moment in the scene.
scene_cleared() {
    for _ in $(seq 100); do
        game_views
        [ -z "$views" ] && return 0
        sleep 0.1
    done
    fail "the ended game's window stays on XWayland: $views"
}
# Starts the game without its module; true once its box is in the scene
# beside its window.
box_raised() {
    start_game "$work/game" -u WAYLAND_DISPLAY ||
        fail "the game without its sound module exited on XWayland: $(cat "$work/game.log")"
    for _ in $(seq 100); do
        game_views
        [ "$(printf '%s\n' "$views" | grep -c .)" = 2 ] && return 0
        sleep 0.1
    done
    return 1
}
# Not mended: weston 14 now and then shows no view at all of a box that its
# window manager has mapped (about one box in thirty with every core busy,
# fewer on an idle machine; HACKING, "weston"). A game whose box stays
# unseen is ended and a second one started; the test fails when that one's
# box is not seen either, or wherever a box shows in the wrong place.
scene_cleared
if ! box_raised; then
    echo "note: no view of the first game's box in weston's scene: $(grep -c 'View ' "$work/scene.txt") views; a second game"
    kill "$game_pid"
    wait "$game_pid" 2>/dev/null || true
    scene_cleared
    box_raised ||
        fail "no box beside the window on XWayland: $(cat "$work/scene.txt") the game said: $(cat "$work/game.log")"
fi
# The topmost view must be the box, the shorter one.
printf '%s\n' "$views" | awk '{ h[NR] = $4 - $2 } END { exit !(h[1] < h[2]) }' ||
    fail "the box is not above the window on XWayland (views, topmost first: $views)"
# Both are centred on the screen, the box as its window manager frames it.
printf '%s\n' "$views" | awk '{ x[NR] = ($1 + $3) / 2; y[NR] = ($2 + $4) / 2 }
    END { dx = x[1] - x[2]; dy = y[1] - y[2]; exit !(dx * dx <= 32 * 32 && dy * dy <= 32 * 32) }' ||
    fail "the box is not over the window on XWayland (views of the box and the window: $views)"
echo "ok: a box raised with the window up, over it on weston's XWayland"
