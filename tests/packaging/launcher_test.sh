#!/usr/bin/env bash
# The installed launcher, run in a scratch prefix with a stand-in for the
# game that reports its working folder and where each file there leads: the
# player's own files and the shipped ones, the places it falls back to when
# a folder cannot be made or another user could change it, and the folders a
# killed game leaves. No display is needed. Run as root, the launcher runs as
# the user 'nobody' (root could remove any folder), the cases that need a
# mount (a full or read-only folder) run in a mount namespace of their own,
# and last root starts it in nobody's runtime folder while nobody swaps links
# for root's stale folders there; as a user, these cases are skipped.
#
# usage: launcher_test.sh LAUNCHER BINDIR DATADIR LIBDIR NAME...
#   LAUNCHER  the configured launcher script
#   BINDIR, DATADIR, LIBDIR  its folders under the prefix, as installed
#   NAME...   the files the game reads from its working directory
set -euo pipefail

launcher=$1 bindir=$2 datadir=$3 libdir=$4
shift 4
files=("$@")
[ ${#files[@]} -gt 0 ] || { echo "FAIL: no data file names given" >&2; exit 1; }
# Odd names all the way: spaces, a newline, a leading dash and a quote.
scratch=$(mktemp -d)
held=()
end_test() {
    local pid
    for pid in "${held[@]}"; do kill -9 -- "-$pid" 2>/dev/null || true; done
    chmod -R u+w "$scratch"
    rm -rf "$scratch"
}
trap end_test EXIT
top="$scratch/-odd 'prefix'
dir"
prefix="$top/usr"

fail() { echo "FAIL: $*" >&2; exit 1; }

as_player=() player=$(id -u) root='' mounts=''
if [ "$player" = 0 ]; then
    root=1 player=65534
    as_player=(setpriv --reuid="$player" --regid="$player" --clear-groups)
    chmod 0755 "$scratch"
    unshare -m true 2>/dev/null && mounts=1
fi
# A folder of the player's own.
player_dir() { mkdir -m "$2" "$1" && { [ -z "$root" ] || chown "$player:$player" "$1"; }; }

mkdir -p "$prefix/$bindir" "$prefix/$datadir" "$prefix/$libdir"
cp "$launcher" "$prefix/$bindir/fifteen"
chmod +x "$prefix/$bindir/fifteen"
for f in "${files[@]}"; do echo "shipped $f" >"$prefix/$datadir/$f"; done
# The stand-in game: its working folder, that folder's mode, its entries and
# the file each one leads to. With STANDIN_HOLD it then waits until that file
# appears, as a game waits for its player; then it exits with the status it
# was asked for.
cat >"$prefix/$libdir/fifteen" <<'EOF'
#!/usr/bin/env bash
echo "pwd=$PWD"
echo "mode=$(stat -c %a .)"
echo "entries=$(ls -A | wc -l)"
for f in *; do echo "$f=$(cat "$f")"; done
if [ -n "${STANDIN_HOLD:-}" ]; then
    for _ in $(seq 600); do [ -e "$STANDIN_HOLD" ] && break; sleep 0.1; done
fi
exit "${STANDIN_STATUS:-0}"
EOF
chmod +x "$prefix/$libdir/fifteen"

home="$scratch/home"
player_dir "$home" 0700
runtime="$scratch/runtime"
player_dir "$runtime" 0700
own="$top/config home"
mkdir -p "$own/fifteen"
echo "own User.ini" >"$own/fifteen/User.ini"

# The launcher's environment: the player's own folder and the folders it
# may make its working folder in ('-' leaves one unset).
config=$own xdg_runtime=$runtime tmpdir=-
player_env() {
    local vars=(PATH="$PATH" HOME="$home" XDG_CONFIG_HOME="$config"
        STANDIN_STATUS="${STANDIN_STATUS:-0}" STANDIN_HOLD="${STANDIN_HOLD:-}")
    [ "$xdg_runtime" = - ] || vars+=(XDG_RUNTIME_DIR="$xdg_runtime")
    [ "$tmpdir" = - ] || vars+=(TMPDIR="$tmpdir")
    env_cmd=("${as_player[@]}" env -i "${vars[@]}")
}
# Runs the launcher (or $1, a link to it) to its end, after the root's shell
# commands in $setup in a mount namespace of its own when given; its output
# in $out, its messages in $err, its exit status in $status.
setup=''
launch() {
    player_env
    local cmd=("${env_cmd[@]}" "${1:-$prefix/$bindir/fifteen}")
    [ -z "$setup" ] || cmd=(unshare -m sh -c "$setup"' && exec "$@"' sh "${cmd[@]}")
    status=0
    out=$("${cmd[@]}" 2>"$scratch/err") || status=$?
    err=$(cat "$scratch/err")
}
# The file the game sees as $1.
seen() { sed -n "s/^$1=//p" <<<"$out"; }
expect() { # name expected
    [ "$(seen "$1")" = "$2" ] || fail "$case: $1 reads '$(seen "$1")', not '$2'"$'\n'"$out"$'\n'"$err"
}
# The working folder lies in $1, is private, holds the links only and is
# gone soon after the game; the launcher said nothing.
check_folder() {
    local pwd
    pwd=$(seen pwd)
    [ "$(dirname "$pwd")" = "$1" ] || fail "$case: working folder $pwd is not in $1"$'\n'"$err"
    expect mode 700
    expect entries "${#files[@]}"
    [ -z "$err" ] || fail "$case: the launcher said: $err"
    gone "$pwd" || fail "$case: working folder $pwd is still there after the game"
}
gone() { for _ in $(seq 100); do [ -e "$1" ] || [ -L "$1" ] || return 0; sleep 0.1; done; return 1; }

case="a player's folder with only User.ini"
# Files that are not the game's, and one of its names that is no file.
echo other >"$own/fifteen/notes.txt"
echo other >"$own/fifteen/-rf *"
mkdir "$own/fifteen/g_3.mid"
launch
[ "$status" = 0 ] || fail "$case: exit status $status"
expect User.ini "own User.ini"
for f in "${files[@]:1}"; do expect "$f" "shipped $f"; done
check_folder "$runtime"
[ -f "$own/fifteen/notes.txt" ] && [ -f "$own/fifteen/-rf *" ] && [ -d "$own/fifteen/g_3.mid" ] ||
    fail "$case: the player's other files were touched"
echo "ok: $case"

case="a player's folder with every file, through a link to the launcher"
for f in "${files[@]}"; do
    rm -rf "${own:?}/fifteen/$f"
    echo "own $f" >"$own/fifteen/$f"
done
ln -s "$prefix/$bindir/fifteen" "$scratch/link to fifteen"
launch "$scratch/link to fifteen"
for f in "${files[@]}"; do expect "$f" "own $f"; done
check_folder "$runtime"
echo "ok: $case"

case="no player's folder, and the game's exit status"
config="$scratch/nowhere"
STANDIN_STATUS=3 launch
[ "$status" = 3 ] || fail "$case: exit status $status, not the game's 3"
for f in "${files[@]}"; do expect "$f" "shipped $f"; done
check_folder "$runtime"
config=$own
echo "ok: $case"

# Where the working folder goes when the better places fail. A full folder is
# a tmpfs of four inodes: the working folder and two links fit, the third
# link does not.
readonly_dir="$scratch/read-only"
player_dir "$readonly_dir" 0500
tmp="$scratch/tmp dir"
player_dir "$tmp" 0700
full() { echo "mount -t tmpfs -o size=4k,nr_inodes=4,mode=0700,uid=$player,gid=$player tmpfs '$1'"; }
readonly_tmp='mount --bind /tmp /tmp && mount -o remount,bind,ro /tmp'
# Folders another user could change under the launcher, which it leaves for
# the next place, and ones it may use.
open_dir="$scratch/open to all"
player_dir "$open_dir" 0777
player_dir "$open_dir/inner" 0700
sticky_dir="$scratch/sticky"
player_dir "$sticky_dir" 1777
ln -s "$runtime" "$scratch/runtime link"
# case | root's setup | XDG_RUNTIME_DIR | TMPDIR | where the game plays
fallbacks=(
    "a full runtime folder: the temporary folder|$(full "$runtime")|$runtime|$tmp|$tmp"
    "a read-only runtime folder, TMPDIR nowhere: /tmp||$readonly_dir|$scratch/nowhere|/tmp"
    "no runtime folder, a read-only TMPDIR: /tmp||-|$readonly_dir|/tmp"
    "relative folders, which do not count: /tmp||runtime|tmp|/tmp"
    "no runtime folder, /tmp read-only: the shipped files|$readonly_tmp|-|-|shipped"
    "full runtime and temporary folders, /tmp read-only: the shipped files|$readonly_tmp && $(full "$runtime") && $(full "$tmp")|$runtime|$tmp|shipped"
    "a runtime folder that others can write: the temporary folder||$open_dir|$tmp|$tmp"
    "a runtime folder in one that others can write: the temporary folder||$open_dir/inner|$tmp|$tmp"
    "a sticky runtime folder that others can write: that folder||$sticky_dir|$tmp|$sticky_dir"
    "a runtime folder through a link: the folder it leads to||$scratch/runtime link|$tmp|$runtime"
)
if [ -n "$root" ]; then
    # Sticky, but its owner, neither root nor the player, can rename in it.
    mkdir -m 1777 "$scratch/someone's"
    chown 4242:4242 "$scratch/someone's"
    fallbacks+=("a sticky runtime folder of another user's: the temporary folder||$scratch/someone's|$tmp|$tmp")
else
    echo "skip: a folder of another user's (making one needs root)"
fi
for row in "${fallbacks[@]}"; do
    IFS='|' read -r case setup xdg_runtime tmpdir where <<<"$row"
    if [ -n "$setup" ] && [ -z "$mounts" ]; then
        echo "skip: $case (a full or read-only folder needs a mount namespace: root with CAP_SYS_ADMIN)"
        continue
    fi
    launch
    [ "$status" = 0 ] || fail "$case: exit status $status"$'\n'"$err"
    if [ "$where" = shipped ]; then
        for f in "${files[@]}"; do expect "$f" "shipped $f"; done
        [[ $out == "pwd=$prefix/$datadir"$'\n'* ]] || fail "$case: not played in the shipped folder"$'\n'"$out"
        [[ $err == *"playing with the shipped files, so the player's own files in $own/fifteen are not used" ]] ||
            fail "$case: the launcher did not say why: '$err'"
    else
        for f in "${files[@]}"; do expect "$f" "own $f"; done
        check_folder "$where"
    fi
    echo "ok: $case"
done
setup='' xdg_runtime=$runtime tmpdir=-

# Starts a game that runs until "$scratch/release-$1", as its own process
# group; sets pgid and folder (its working folder).
hold() {
    local log="$scratch/held-$1"
    STANDIN_HOLD="$scratch/release-$1" player_env
    setsid "${env_cmd[@]}" "$prefix/$bindir/fifteen" >"$log" 2>&1 &
    pgid=$!
    held+=("$pgid")
    for _ in $(seq 100); do grep -q '^entries=' "$log" 2>/dev/null && break; sleep 0.1; done
    folder=$(sed -n 's/^pwd=//p' "$log")
    # The fields after the command's name: state, parent, process group.
    local stat
    stat=$(cat "/proc/$pgid/stat")
    read -r _ _ stat _ <<<"${stat##*) }"
    [ "$stat" = "$pgid" ] || fail "game $1 is no process group of its own"
    [ -d "$folder" ] || fail "game $1 has no working folder: $(cat "$log")"
}
killed() { # name: the working folder of a game killed with its launcher's group
    hold "$1"
    kill -9 -- "-$pgid"
    { wait "$pgid"; } 2>/dev/null || true
    for _ in $(seq 50); do kill -0 -- "-$pgid" 2>/dev/null || break; sleep 0.1; done
    sleep 1.5 # a watcher would have removed it by now
    [ -d "$folder" ] || fail "$case: the killed game's folder is gone, so nothing was tested"
}

case="a killed game and launcher: the player can remove the folder left"
killed first
"${as_player[@]}" rm -rf -- "$folder" || fail "$case: rm -rf failed"
echo "ok: $case"

case="the next start removes a killed game's folder and nothing else"
hold running
running=$folder
killed second
stale=$folder
# An earlier launcher's read-only folder, a link to a folder of the player's,
# a folder of the player's own that holds a file, and one of another user's.
mkdir "$runtime/fifteen.oldstyle" "$scratch/linked"
ln -s "$prefix/$datadir/User.ini" "$runtime/fifteen.oldstyle/User.ini"
ln -s "$prefix/$datadir/User.ini" "$scratch/linked/User.ini"
ln -s "$scratch/linked" "$runtime/fifteen.linkedto"
mkdir "$runtime/fifteen.withfile"
echo mine >"$runtime/fifteen.withfile/notes"
kept=("$running" "$runtime/fifteen.linkedto" "$scratch/linked/User.ini" "$runtime/fifteen.withfile/notes")
if [ -n "$root" ]; then
    chown -h -R "$player:$player" "$runtime/fifteen.oldstyle" "$scratch/linked" \
        "$runtime/fifteen.linkedto" "$runtime/fifteen.withfile"
    mkdir "$runtime/fifteen.notyours"
    ln -s "$prefix/$datadir/User.ini" "$runtime/fifteen.notyours/User.ini"
    kept+=("$runtime/fifteen.notyours/User.ini")
else
    echo "skip: another user's folder (making one needs root)"
fi
chmod 0555 "$runtime/fifteen.oldstyle"
launch
[ "$status" = 0 ] || fail "$case: exit status $status"$'\n'"$err"
check_folder "$runtime"
# The clean-up runs beside the game, so it is given time to finish.
for path in "$stale" "$runtime/fifteen.oldstyle"; do
    gone "$path" || fail "$case: $path is still there"
done
for path in "${kept[@]}"; do
    [ -e "$path" ] || [ -L "$path" ] || fail "$case: $path was removed"
done
touch "$scratch/release-running"
gone "$running" || fail "$case: the running game's folder is still there after it ended"
echo "ok: $case"

case="root in another user's runtime folder, who swaps links for root's stale folders: nothing outside changes"
if [ -z "$root" ]; then
    echo "skip: $case (needs root, and another user)"
    exit 0
fi
# The player's runtime folder, which root kept after su, holds folders that
# root's killed games left there. The player swaps each with a link of their
# own, to a file of root's, to a folder of root's that holds only a link, and
# to a file that is not there, again and again, while root starts the game
# again and again.
attacked="$scratch/attacked"
player_dir "$attacked" 0700
outside="$scratch/outside"
mkdir "$outside" "$outside/folder"
echo "root's" >"$outside/file"
chmod 0444 "$outside/file"
ln -s "$prefix/$datadir/User.ini" "$outside/folder/User.ini"
chmod 0555 "$outside/folder"
targets=(file folder missing) stales=(tofile00 tofolder dangling)
for i in "${!targets[@]}"; do
    mkdir -m 0700 "$attacked/fifteen.${stales[$i]}"
    ln -s "$prefix/$datadir/User.ini" "$attacked/fifteen.${stales[$i]}/User.ini"
    ln -s "$outside/${targets[$i]}" "$attacked/link-$i"
    chown -h "$player:$player" "$attacked/link-$i"
done
root_tmp="$scratch/root's tmp"
mkdir -m 0700 "$root_tmp"
# Every entry under $outside, with its owner, mode and what it holds.
snapshot() {
    find "$outside" -printf '%p %u %m %l\n' -type f -exec sha256sum {} + | sort
}
before=$(snapshot)
cat >"$scratch/swap.py" <<'EOF'
# Exchanges each pair of names in a folder, by renameat2(RENAME_EXCHANGE),
# until a file appears; prints how many exchanges were made. A pair of which
# one is gone is passed over.
import ctypes
import errno
import os
import sys

libc = ctypes.CDLL(None, use_errno=True)
AT_FDCWD, RENAME_EXCHANGE = -100, 2
folder, stop, *names = sys.argv[1:]
pairs = [(os.path.join(folder, a).encode(), os.path.join(folder, b).encode())
         for a, b in zip(names[::2], names[1::2])]
swaps = 0
while not os.path.exists(stop):
    for a, b in pairs:
        if libc.renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE) == 0:
            swaps += 1
        elif ctypes.get_errno() != errno.ENOENT:
            sys.exit(f"renameat2: {os.strerror(ctypes.get_errno())}")
print(swaps)
EOF
names=()
for i in "${!targets[@]}"; do names+=("fifteen.${stales[$i]}" "link-$i"); done
"${as_player[@]}" /usr/bin/python3 "$scratch/swap.py" "$attacked" "$scratch/stop swapping" "${names[@]}" \
    >"$scratch/swaps" 2>&1 &
swapper=$!
player_as=("${as_player[@]}")
as_player=() xdg_runtime=$attacked tmpdir=$root_tmp
folders=()
for run in $(seq 20); do
    launch
    [ "$status" = 0 ] || fail "$case: start $run: exit status $status"$'\n'"$err"
    [ "$(dirname "$(seen pwd)")" = "$root_tmp" ] ||
        fail "$case: start $run played in $(seen pwd), not in $root_tmp"
    folders+=("$(seen pwd)")
done
# Each watcher clears the stale folders before it removes its own.
for folder in "${folders[@]}"; do gone "$folder" || fail "$case: $folder is still there after the game"; done
touch "$scratch/stop swapping"
wait "$swapper" || fail "$case: the swapping failed: $(cat "$scratch/swaps")"
[ "$(cat "$scratch/swaps")" -gt 0 ] || fail "$case: nothing was swapped"
after=$(snapshot)
[ "$after" = "$before" ] || fail "$case: outside, before:"$'\n'"$before"$'\n'"after:"$'\n'"$after"
as_player=("${player_as[@]}")
echo "ok: $case ($(cat "$scratch/swaps") swaps)"
