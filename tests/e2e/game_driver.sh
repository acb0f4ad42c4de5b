# shellcheck shell=bash
# Sourced by the tests that play the built game in a real X server: start
# a window manager, start the game and find its window, look at it, click
# and type.
#
# Sourced after x_server.sh. Sourcing it makes the scratch folder `work`,
# starts a session bus of the test's own (start_session_bus), and sets the
# EXIT trap that ends the game, the window manager, the X server and the
# bus the test started, and removes `work`. The caller sets `program` for
# start_game, and may set `game_wrapper`, a command the game runs under (its
# window then carries the process id of one of the wrapper's children, and
# game_pid is the wrapper's). start_game sets game_pid and wid;
# window_geometry sets X Y WIDTH HEIGHT, which shot and click_at use.
# Positions and sizes are in the window's own pixels; on a screen of higher
# density the caller sets `ratio`, the device pixels to one of them (1
# unless set).

work=$(mktemp -d)
ratio=${ratio:-1}
xvfb_pid='' wm_pid='' wm_name='' game_pid='' bus_pid='' fresh_server=''
game_wrapper=()
end_test() {
    local pid
    for pid in "$game_pid" "$wm_pid" "$xvfb_pid" "$bus_pid"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap end_test EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

start_session_bus "$work"

# start_window_manager NAME: runs openbox, icewm, xfwm4, metacity or mutter
# (as an X11 manager) on the display and waits until it has finished
# starting; sets wm_pid. A test that starts a window manager of its own
# waits for it the same way with wait_for_window_manager.
#
# The root's _NET_SUPPORTING_WM_CHECK is not enough for openbox: it sets it
# before it takes in the windows already there, and while it does, it reads
# the X events waiting into a queue of its own, which its main loop looks at
# only when the next X event comes. A game whose window is asked for then
# can wait for ever for its frame. So each manager is waited for by its own
# sign that it has finished starting:
# - openbox runs its --startup command right before its main loop; here
#   that touches "$work/wm.ready";
# - icewm --notify (as icewm-session starts it) sends its parent, this
#   shell, SIGUSR1 right before its main loop, once it has taken in the
#   windows already there; from 3.6 on SIGUSR2 follows (to icewm-session, a
#   request for a background);
# - xfwm4, metacity and mutter give no such sign, and need none: they read
#   X events through a GLib source that looks at Xlib's queue before it
#   waits, so what came while they started is handled once they run. For
#   them the root's _NET_SUPPORTING_WM_CHECK is waited for.
start_window_manager() {
    wm_name=$1
    local ready="$work/wm.ready" sign=check
    rm -f "$ready"
    case $1 in
    openbox)
        sign=hook
        openbox --sm-disable --startup "touch '$ready'" >"$work/wm.log" 2>&1 &
        ;;
    icewm)
        sign=hook
        # The handlers are traps, not ignored signals, so that the game,
        # started later from this shell, does not inherit them.
        trap 'touch "$work/wm.ready"' USR1
        trap : USR2
        icewm --notify >"$work/wm.log" 2>&1 &
        ;;
    xfwm4) xfwm4 --compositor=off --sm-client-disable >"$work/wm.log" 2>&1 & ;;
    metacity) metacity --sm-disable >"$work/wm.log" 2>&1 & ;;
    mutter) mutter --x11 --sm-disable >"$work/wm.log" 2>&1 & ;;
    *) fail "unknown window manager $1" ;;
    esac
    wm_pid=$!
    wait_for_window_manager "$1" "$wm_pid" "$sign" "$ready" "$work/wm.log"
}

# wait_for_window_manager NAME PID SIGN FILE LOG: waits up to 30 s (a busy
# build machine is slow) until the window manager NAME, process PID, has
# finished starting: with SIGN "hook" until FILE exists (the manager's own
# startup hook makes it), with SIGN "check" until the root has
# _NET_SUPPORTING_WM_CHECK. Fails, with what LOG says, when PID ends first
# or time runs out.
wait_for_window_manager() {
    local name=$1 pid=$2 sign=$3 file=$4 log=$5
    local until=$((SECONDS + 30))
    while [ "$SECONDS" -lt "$until" ]; do
        kill -0 "$pid" 2>/dev/null || fail "$name ended: $(cat "$log")"
        case $sign in
        hook) [ -e "$file" ] && return 0 ;;
        check) xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0 ;;
        *) fail "wait_for_window_manager: unknown sign $sign" ;;
        esac
        sleep 0.05
    done
    fail "$name did not finish starting within 30 seconds: $(cat "$log")"
}

# Device pixels of a length in the window's own pixels, as Qt rounds them.
px() { awk -v n="$1" -v r="$ratio" 'BEGIN { printf "%d", int(n * r + 0.5) }'; }

# start_game DIR [NAME=VALUE...] [-- ARG...]: starts $program in DIR, with
# those variables in its environment and those arguments, and waits for its
# window: 0 with $wid set, 1 when the game ended first (its output is in
# $work/game.log).
start_game() {
    local fresh=$fresh_server
    launch_game "$@" && return 0
    # Once in a while a fresh Xvfb has turned the game away right after it
    # answered our probe; that is the server's fault, not the game's, and a
    # new server is tried once. Any other early exit is the caller's to judge.
    [ -n "$fresh" ] && grep -q 'needs a graphical display' "$work/game.log" || return 1
    echo "WARN: the game could not reach X server $DISPLAY; trying a fresh one." >&2
    echo "WARN: X server log: $(cat "$work/xvfb.log")" >&2
    [ -z "$wm_pid" ] || kill "$wm_pid" 2>/dev/null || true
    kill "$xvfb_pid" 2>/dev/null || true
    wm_pid=''
    start_x_server "$work"
    [ -n "$wm_name" ] && start_window_manager "$wm_name"
    launch_game "$@"
}

launch_game() {
    local dir=$1 vars=() args=()
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do vars+=("$1"); shift; done
    [ $# -gt 0 ] && { shift; args=("$@"); }
    # shellcheck disable=SC2154 # the caller sets program before it sources this
    (cd "$dir" && exec "${game_wrapper[@]}" env "${vars[@]}" "$program" "${args[@]}") \
        >"$work/game.log" 2>&1 &
    game_pid=$!
    fresh_server=''
    wid=''
    # The game maps its window within a second; a build machine whose cores
    # are all busy has taken openbox over 10 s to map it, so the wait is long.
    local until=$((SECONDS + 30)) pid
    while [ "$SECONDS" -lt "$until" ]; do
        if [ ${#game_wrapper[@]} -eq 0 ]; then
            wid=$(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | head -n1 || true)
        else
            # The game is one of the wrapper's children, but not always the
            # first: strace 6.1 starts two short-lived probes before it,
            # which in a PID namespace can still be there, dead, when the
            # game is. Every child is asked for its window, each time.
            for pid in $(pgrep -P "$game_pid" || true); do
                wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n1 || true)
                [ -n "$wid" ] && break
            done
        fi
        [ -n "$wid" ] && return 0
        kill -0 "$game_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    local any wm_state=''
    any=$(xdotool search --pid "$game_pid" 2>/dev/null | tr '\n' ' ' || true)
    [ -n "$wm_pid" ] && { kill -0 "$wm_pid" 2>/dev/null && wm_state=running || wm_state=ended; }
    fail "no game window appeared within 30 seconds (windows of the game, mapped or not: ${any:-none};" \
        "window manager: ${wm_state:-none}${wm_pid:+, said: $(cat "$work/wm.log")}); the game said: $(cat "$work/game.log")"
}

window_geometry() { eval "$(xdotool getwindowgeometry --shell "$wid")"; }

# Where the game centres its window on the screen of x_server.sh.
# shellcheck disable=SC2154 # x_server.sh, sourced first, sets the screen's size
centre_x=$(((screen_width - 454) / 2)) centre_y=$(((screen_height - 454) / 2))

# expect_placed WIDTH HEIGHT: waits until the window has that size on its
# centred place (a window manager may still be placing a new window).
expect_placed() {
    for _ in $(seq 50); do
        window_geometry
        [ "$WIDTH $HEIGHT $X $Y" = "$1 $2 $centre_x $centre_y" ] && break
        sleep 0.1
    done
    if [ "$WIDTH" != "$1" ] || [ "$HEIGHT" != "$2" ]; then
        fail "window is ${WIDTH}x$HEIGHT, not $1x$2"
    fi
    if [ "$X" != "$centre_x" ] || [ "$Y" != "$centre_y" ]; then
        fail "window ($1x$2) at $X,$Y, not at its centred place $centre_x,$centre_y"
    fi
    echo "ok: window ${WIDTH}x$HEIGHT at $X,$Y"
}

# The root-relative screenshot of a region of the window, as PNG.
shot() { # name left top width height
    import -window root -crop "$(px "$4")x$(px "$5")+$((X + $(px "$2")))+$((Y + $(px "$3")))" \
        +repage "$work/$1.png"
}
# Normalised RMSE between a window region and a reference picture (compare
# exits 1 when the pictures differ, which is no failure here).
distance() { # name reference
    { compare -metric RMSE "$work/$1.png" "$2" null: 2>&1 || true; } | sed -E 's/.*\((.*)\).*/\1/'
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
click_at() { xdotool mousemove --sync $((X + $(px "$1"))) $((Y + $(px "$2"))) click 1; }
keys() { xdotool windowfocus --sync "$wid" 2>/dev/null || true; xdotool "$@"; }

# Esc ends the game with code 0.
expect_exit_on_esc() {
    keys key Escape
    for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$game_pid" 2>/dev/null && fail "the game did not exit after Esc"
    local status=0
    wait "$game_pid" || status=$?
    game_pid=''
    [ "$status" = 0 ] || fail "exit code $status: $(cat "$work/game.log")"
}
