#!/usr/bin/env bash
# The program's own command line, and a start where no display can be
# opened. --help and --version answer on standard output with code 0, an
# unknown argument is refused in one line on standard error with code 2,
# and none of them connects anywhere, so no window can show. A display
# that cannot be opened (none named, an X server that is not there, a
# Wayland session whose X server refuses the game) ends the game with one
# line on standard error naming what it tried, and code 1. Qt's own
# options still reach Qt: -display puts the game on the X server it names.
#
# usage: command_line.sh PROGRAM DATA_DIR VERSION
set -euo pipefail

program=$1 data=$2 version=$3

source "$(dirname "${BASH_SOURCE[0]}")/x_server.sh"
source "$(dirname "${BASH_SOURCE[0]}")/game_driver.sh"

# The test's X server lets in only the clients that hold its cookie: one
# for any address and display (family ffff, an empty display number), as
# the server's display is not known before it starts.
cookie="$work/cookie"
echo "ffff 0000  0000  0012 $(printf MIT-MAGIC-COOKIE-1 | od -An -tx1 | tr -d ' \n')" \
    "0010 $(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" | xauth -q -f "$cookie" nmerge - 2>/dev/null
export XAUTHORITY=$cookie
start_x_server "$work" -auth "$cookie"

mkdir "$work/game"
cp -R "$data"/. "$work/game/"
export SDL_AUDIODRIVER=dummy

# run NAME [NAME=VALUE...] -- [ARG...]: runs the program in the game folder
# with that environment and those arguments, its sockets' connections
# traced; sets `status` and leaves $work/NAME.out, .err and .trace.
run() {
    local name=$1 vars=()
    shift
    while [ "$1" != -- ]; do vars+=("$1"); shift; done
    shift
    status=0
    (cd "$work/game" && exec env "${vars[@]}" strace -f -qq -e trace=connect \
        -o "$work/$name.trace" "$program" "$@") >"$work/$name.out" 2>"$work/$name.err" ||
        status=$?
}
expect_status() { # name code
    [ "$status" = "$2" ] || fail "$1: exit code $status, not $2: $(cat "$work/$1.err")"
}
expect_no_connection() { # name
    ! grep -q 'connect(' "$work/$1.trace" || fail "$1 connected: $(grep 'connect(' "$work/$1.trace")"
}
expect_silent() { # name out|err
    [ ! -s "$work/$1.$2" ] || fail "$1 wrote to std$2: $(cat "$work/$1.$2")"
}
expect_one_line() { # name text
    [ "$(wc -l <"$work/$1.err")" = 1 ] || fail "$1: not one line on standard error: $(cat "$work/$1.err")"
    grep -qF -- "$2" "$work/$1.err" || fail "$1: '$2' not in: $(cat "$work/$1.err")"
}

for help in --help -h; do
    run "help$help" -- "$help"
    expect_status "help$help" 0
    head -n1 "$work/help$help.out" | grep -q '^Usage: fifteen ' ||
        fail "$help: no usage on standard output: $(cat "$work/help$help.out")"
    expect_silent "help$help" err
    expect_no_connection "help$help"
    echo "ok: $help: usage on standard output, code 0, no connection"
done

run version -- --version
expect_status version 0
[ "$(cat "$work/version.out")" = "fifteen $version" ] ||
    fail "--version: '$(cat "$work/version.out")', not 'fifteen $version'"
expect_silent version err
expect_no_connection version
echo "ok: --version: fifteen $version, code 0, no connection"

for argument in foo.txt -x --platform; do
    run refused -- "$argument"
    expect_status refused 2
    expect_one_line refused "'$argument'"
    expect_silent refused out
    expect_no_connection refused
    echo "ok: $argument refused in one line, code 2, no connection"
done

run none -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_SESSION_TYPE=tty --
expect_status none 1
expect_one_line none "needs a graphical display it can open"
expect_silent none out
echo "ok: no display named: $(cat "$work/none.err")"

# A display where no server listens: no socket of that number, neither in
# /tmp/.X11-unix nor among the abstract ones (which every root of this
# machine shares), far above the numbers that servers pick for themselves.
number=9000
while [ -e "/tmp/.X11-unix/X$number" ] || grep -q "@/tmp/.X11-unix/X$number\$" /proc/net/unix; do
    number=$((number + 1))
done
absent=":$number"
run absent -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$absent" --
expect_status absent 1
expect_one_line absent "needs a graphical display it can open; tried the X display $absent"
expect_silent absent out
# The trace sees the game's try, so it would see any connection above.
grep -q "X11-unix/X$number" "$work/absent.trace" || fail "the trace shows no try of $absent"
echo "ok: no X server on $absent: $(cat "$work/absent.err")"

# The X server turns away a game without its cookie; the session's Wayland
# display has no compositor (and Qt may have no Wayland platform either).
run refusing -u QT_QPA_PLATFORM XAUTHORITY="$work/no-cookie" WAYLAND_DISPLAY=wayland-fifteen-test \
    XDG_SESSION_TYPE=wayland XDG_RUNTIME_DIR="$work" --
expect_status refusing 1
expect_one_line refusing "tried the X display $DISPLAY and the Wayland display wayland-fifteen-test"
expect_silent refusing out
echo "ok: Wayland session, X server refusing: $(cat "$work/refusing.err")"

start_game "$work/game" -u DISPLAY -- -display "$DISPLAY" -reverse ||
    fail "the game did not start with -display: $(cat "$work/game.log")"
echo "ok: -display $DISPLAY shows the game there"
expect_exit_on_esc
echo "ok: every command line answered"
