#!/usr/bin/env bash
# The game writes no file: plays a whole game of the built program in a
# private X server under strace, then checks that no file was opened for
# writing, created, truncated, renamed, linked away or made a directory,
# anywhere, and that User.ini keeps its bytes.
#
# usage: no_writes.sh PROGRAM DATA_DIR
#
# HOME and the XDG folders point into the scratch folder, so that a library
# that would keep a cache in the player's home would be seen writing there
# too. Only opening /dev/null for reading and writing is excused (the
# libraries under the game do that to fill standard descriptors); it is no
# file.
set -euo pipefail

program=$1 data=$2

source "$(dirname "${BASH_SOURCE[0]}")/../e2e/x_server.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/game_driver.sh"
start_x_server "$work"

mkdir "$work/game" "$work/home"
cp -R "$data"/. "$work/game/"
cp "$work/game/User.ini" "$work/User.ini.before"
export HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" XDG_CONFIG_HOME="$work/home/.config"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/home/run"
export SDL_AUDIODRIVER=dummy
mkdir -m 700 "$XDG_RUNTIME_DIR"

# fontconfig writes a cache into the home only for a font folder whose
# system-wide cache is out of date, as on a system where a font package
# changed its folder after fc-cache ran (fonts-urw-base35 does in a fresh
# build root). That write is the system's doing, not the game's: fc-list,
# given a home of its own, shows whether it happens here, and only then are
# writes into the home's fontconfig cache let pass.
mkdir "$work/probe"
HOME="$work/probe" XDG_CACHE_HOME="$work/probe/.cache" fc-list >/dev/null 2>&1 || true
font_cache='^$'
if [ -d "$work/probe/.cache/fontconfig" ]; then
    font_cache="\"$XDG_CACHE_HOME(/fontconfig)?[/\"]"
    echo "note: this system's font cache is out of date; fontconfig's own cache in the home is let pass"
fi

calls=open,openat,creat,unlink,unlinkat,rename,renameat,renameat2,mkdir,mkdirat,truncate,ftruncate
# strace ends with the game's exit code.
game_wrapper=(strace -f -qq -e trace="$calls" -o "$work/trace.log")
start_game "$work/game" || fail "the game exited at start: $(cat "$work/game.log")"
window_geometry

# Each step is given time to finish before the next.
click_at 200 200 && sleep 0.2 # the title picture goes
# A few tiles: slot 12, slot 15, slot 11, slot 1 (centres of their grid points).
for at in "389 280" "282 387" "282 280" "68 66"; do
    click_at $at && sleep 0.2
done
for typed in "type --delay 60 gamester" "key Return" "type r" "type m"; do
    keys $typed && sleep 0.3
done
click_at 389 280 && sleep 0.2
expect_exit_on_esc

grep -Eq 'open.*"User\.ini"' "$work/trace.log" || fail "the trace shows no read of User.ini"
writes=$(grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|^[0-9]+ +(creat|unlink|unlinkat|rename|renameat|renameat2|mkdir|mkdirat|truncate|ftruncate)\(' \
    "$work/trace.log" | grep -v ' = -1 ' | grep -Ev 'open(at)?\((AT_FDCWD, )?"/dev/null", O_RDWR' |
    grep -Ev "$font_cache" || true)
[ -z "$writes" ] || fail "the game wrote:"$'\n'"$writes"
cmp -s "$work/User.ini.before" "$work/game/User.ini" || fail "User.ini changed"
diff -r "$data" "$work/game" >/dev/null || fail "the working directory changed"
echo "ok: $(wc -l <"$work/trace.log") traced calls, no file written, User.ini unchanged"
