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
# too. Excused are only opening /dev/null for reading and writing (the
# libraries under the game do that to fill standard descriptors; it is no
# file), the file that holds the music's kept pass while the game runs (an
# unnamed file in /var/tmp, made with O_TMPFILE and O_EXCL so that it can
# never be given a name, and its truncation), and the writes that fontconfig
# makes on its own here, which fc-list makes too (see below).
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

calls=open,openat,creat,unlink,unlinkat,rename,renameat,renameat2,mkdir,mkdirat,truncate,ftruncate
# Each process's calls go to a file of its own (PREFIX.PID), so that no call
# is split across lines by another thread's.
mkdir "$work/trace"
traced=(strace -f -ff -qq -e trace="$calls" -o) # PREFIX COMMAND...
# All the traced calls of PREFIX.*, each line led by its process id.
calls_of() {
    local f
    for f in "$1".*; do sed "s/^/${f##*.} /" "$f"; done
}
# The successful calls of PREFIX.* that write, but for the unnamed file of
# the kept pass: its open, and a truncation of a descriptor it was given.
writes_of() {
    calls_of "$1" |
        grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|^[0-9]+ +(creat|unlink|unlinkat|rename|renameat|renameat2|mkdir|mkdirat|truncate|ftruncate)\(' |
        grep -v ' = -1 ' | grep -Ev 'open(at)?\((AT_FDCWD, )?"/dev/null", O_RDWR' |
        awk '
            { line[NR] = $0 }
            /openat\(AT_FDCWD, "\/var\/tmp", [^)]*O_EXCL[^)]*\) = [0-9]+$/ && /O_TMPFILE/ {
                unnamed[$NF] = 1
                opened[NR] = 1
            }
            END {
                for (i = 1; i <= NR; i++) {
                    if (i in opened) continue
                    if (match(line[i], /ftruncate\([0-9]+,/) &&
                        (substr(line[i], RSTART + 10, RLENGTH - 11) in unnamed)) continue
                    print line[i]
                }
            }' || true
}

# fontconfig brings a font folder's cache up to date itself when it finds it
# out of date, in the first cache folder it may write: the system's
# /var/cache/fontconfig for root, the home's for anyone else. Where the
# system's cache is out of date (a font package changed its folder after
# fc-cache ran, as in a fresh build root), it does so in every program that
# uses fonts; and under the SOURCE_DATE_EPOCH of a package build, a cache it
# writes for a folder newer than that date is out of date again for the
# next program (fontconfig stamps such a cache with that date, but checks
# it against the folder's own time), so there it writes every time.
# Those writes are the system's doing, not the game's. fc-list, run here
# first with the game's environment, shows which they are: a write of the
# game's is let pass only when fc-list made the very same call (the same
# file, the same flags, the random part of fontconfig's temporary file
# names aside). fc-list runs twice, since the first run may find no cache
# file where the second, like the game, finds the one the first wrote. The
# home is then made anew, so that the game starts where fc-list did.
for run in 1 2; do
    "${traced[@]}" "$work/trace/fc-list-$run" fc-list >/dev/null 2>&1 || true
    writes_of "$work/trace/fc-list-$run"
done >"$work/fontconfig.writes"
rm -rf "${work:?}/home" && mkdir "$work/home" && mkdir -m 700 "$XDG_RUNTIME_DIR"
if [ -s "$work/fontconfig.writes" ]; then
    echo "note: fontconfig brings this system's font cache up to date itself here:"
    sed 's/^[0-9]* */note:   /' "$work/fontconfig.writes"
fi

# strace ends with the game's exit code.
game_wrapper=("${traced[@]}" "$work/trace/game")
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

# (grep reads all: grep -q would stop the pipe early, and pipefail fail it)
calls_of "$work/trace/game" | grep -E 'open.*"User\.ini"' >/dev/null || fail "the trace shows no read of User.ini"
# One call as it would be made again: without the process id, the result,
# and the random part of a temporary file's name.
writes=$(writes_of "$work/trace/game" | awk -v own="$work/fontconfig.writes" '
    function call(line) {
        sub(/^[0-9]+ +/, "", line)
        sub(/ += [0-9]+$/, "", line)
        gsub(/\.TMP-[A-Za-z0-9]+"/, ".TMP-XXXXXX\"", line)
        return line
    }
    FILENAME == own { fontconfig[call($0)] = 1; next }
    call($0) in fontconfig { passed++; next }
    { print }
    END { if (passed) printf "note: %d writes of fontconfig to its cache, as fc-list makes them, let pass\n", passed > "/dev/stderr" }
' "$work/fontconfig.writes" -)
[ -z "$writes" ] || fail "the game wrote:"$'\n'"$writes"
cmp -s "$work/User.ini.before" "$work/game/User.ini" || fail "User.ini changed"
diff -r "$data" "$work/game" >/dev/null || fail "the working directory changed"
echo "ok: $(calls_of "$work/trace/game" | wc -l) traced calls, no file written, User.ini unchanged"
