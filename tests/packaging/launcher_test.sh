#!/usr/bin/env bash
# The installed launcher, run in a scratch prefix with a stand-in for the
# game that reports its working folder and where each of the six files
# there leads. No display is needed.
#
# usage: launcher_test.sh LAUNCHER BINDIR DATADIR LIBDIR
#   LAUNCHER  the configured launcher script
#   BINDIR, DATADIR, LIBDIR  its folders under the prefix, as installed
set -euo pipefail

launcher=$1 bindir=$2 datadir=$3 libdir=$4
files=(User.ini Napr.ini launch_deny2.wav m3_pump.wav awp1.wav g_3.mid)
# Odd names all the way: spaces, a newline, a leading dash and a quote.
scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch"; rm -rf "$scratch"' EXIT
top="$scratch/-odd 'prefix'
dir"
prefix="$top/usr"

fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$prefix/$bindir" "$prefix/$datadir" "$prefix/$libdir"
cp "$launcher" "$prefix/$bindir/fifteen"
chmod +x "$prefix/$bindir/fifteen"
for f in "${files[@]}"; do echo "shipped $f" >"$prefix/$datadir/$f"; done
# The stand-in game: its working folder, that folder's mode, its entries and
# the file each one leads to, then the exit status it was asked for.
cat >"$prefix/$libdir/fifteen" <<'EOF'
#!/usr/bin/env bash
echo "pwd=$PWD"
echo "mode=$(stat -c %a .)"
echo "entries=$(ls -A | wc -l)"
for f in User.ini Napr.ini launch_deny2.wav m3_pump.wav awp1.wav g_3.mid; do
    echo "$f=$(cat "$f")"
done
exit "${STANDIN_STATUS:-0}"
EOF
chmod +x "$prefix/$libdir/fifteen"

runtime="$scratch/runtime"
mkdir -m 0700 "$runtime"

# Runs the launcher with the given config home; its output in $out.
launch() { # config_home [launcher path]
    out=$(env -i PATH="$PATH" HOME="$scratch/home" XDG_CONFIG_HOME="$1" \
        XDG_RUNTIME_DIR="$runtime" STANDIN_STATUS="${STANDIN_STATUS:-0}" \
        "${2:-$prefix/$bindir/fifteen}") || status=$?
}
# The file the game sees as $1.
seen() { sed -n "s/^$1=//p" <<<"$out"; }
expect() { # name expected
    [ "$(seen "$1")" = "$2" ] || fail "$case: $1 reads '$(seen "$1")', not '$2'"$'\n'"$out"
}
# The working folder is private, read-only, holds the six links only, lies
# outside both the player's and the shipped folder, and is gone soon after
# the game.
check_folder() {
    local pwd
    pwd=$(seen pwd)
    [ "$(dirname "$pwd")" = "$runtime" ] || fail "$case: working folder $pwd is not in the runtime folder"
    expect mode 555
    expect entries 6
    for _ in $(seq 50); do [ -e "$pwd" ] || return 0; sleep 0.1; done
    fail "$case: working folder $pwd is still there after the game"
}

case="a player's folder with only User.ini"
own="$top/config home"
mkdir -p "$own/fifteen"
echo "own User.ini" >"$own/fifteen/User.ini"
# Files that are not the game's, and one of its names that is no file.
echo other >"$own/fifteen/notes.txt"
echo other >"$own/fifteen/-rf *"
mkdir "$own/fifteen/g_3.mid"
status=0
launch "$own"
[ "$status" = 0 ] || fail "$case: exit status $status"
expect User.ini "own User.ini"
for f in "${files[@]:1}"; do expect "$f" "shipped $f"; done
check_folder
[ -f "$own/fifteen/notes.txt" ] && [ -f "$own/fifteen/-rf *" ] && [ -d "$own/fifteen/g_3.mid" ] ||
    fail "$case: the player's other files were touched"
echo "ok: $case"

case="a player's folder with every file, through a link to the launcher"
for f in "${files[@]}"; do
    rm -rf "${own:?}/fifteen/$f"
    echo "own $f" >"$own/fifteen/$f"
done
ln -s "$prefix/$bindir/fifteen" "$scratch/link to fifteen"
status=0
launch "$own" "$scratch/link to fifteen"
for f in "${files[@]}"; do expect "$f" "own $f"; done
check_folder
echo "ok: $case"

case="no player's folder, and the game's exit status"
status=0
STANDIN_STATUS=3 launch "$scratch/nowhere"
[ "$status" = 3 ] || fail "$case: exit status $status, not the game's 3"
for f in "${files[@]}"; do expect "$f" "shipped $f"; done
check_folder
echo "ok: $case"
