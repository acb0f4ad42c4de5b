#!/usr/bin/env bash
# Plays the built game in a real X server at several screen densities, set
# the ways a desktop sets them: Qt's own scale factors and the Xft.dpi
# resource. At each one the window must show the picture drawn for that
# density, sharp and with even rows, and clicks must land: the title click
# uncovers the board and a click on the tile above the gap slides it down.
#
# usage: high_density.sh PROGRAM DATA_DIR ASSETS_DIR [SCREENSHOT_DIR]
#   PROGRAM     the fifteen executable
#   DATA_DIR    the files the game reads from its working directory
#   ASSETS_DIR  the folder with the pictures at both densities
#   SCREENSHOT_DIR  where to keep the screenshots (optional)
set -euo pipefail

program=$1 data=$2 assets=$3 keep=${4:-}

step() { echo "--- $*"; }

source "$(dirname "${BASH_SOURCE[0]}")/x_server.sh"
source "$(dirname "${BASH_SOURCE[0]}")/game_driver.sh"
start_x_server "$work"
mkdir "$work/game"
cp -R "$data"/. "$work/game/"
export SDL_AUDIODRIVER=dummy

start_with() { # env assignments for the game
    start_game "$work/game" "$@" || fail "the game exited at start: $(cat "$work/game.log")"
    window_geometry
}

# The same region of a picture as this density should show it: at 1 the
# picture itself, at 2 its double-density twin, in between the twin scaled
# smoothly to the screen's pixels.
reference() { # name picture left top width height
    local name=$1 picture=$2 full
    full=$(identify -format '%wx%h' "$assets/$picture.jpg")
    local fw=${full%x*} fh=${full#*x}
    case $ratio in
        1) convert "$assets/$picture.jpg" "$work/$name.full.png" ;;
        2) convert "$assets/$picture@2x.jpg" "$work/$name.full.png" ;;
        *) convert "$assets/$picture@2x.jpg" -filter Triangle -resize "$(px "$fw")x$(px "$fh")!" \
               "$work/$name.full.png" ;;
    esac
    convert "$work/$name.full.png" -crop "$(px "$5")x$(px "$6")+$(px "$3")+$(px "$4")" +repage \
        "$work/$name.png"
}
# The picture at its natural size, its pixels repeated to fill the screen's:
# what a screen of this density showed before there were pictures for it.
blocky() { # name picture
    local size
    size=$(identify -format '%wx%h' "$work/$1.png")
    convert "$assets/$2.jpg" -filter Point -resize "$size!" "$work/$1.blocky.png"
}
rmse() { compare -metric RMSE "$1" "$2" null: 2>&1 | sed -E 's/.*\((.*)\).*/\1/' || true; }
# The number of differing pixels; newer ImageMagick adds a fraction after it.
differing() { compare -metric AE "$1" "$2" null: 2>&1 | awk '{ print $1 }' || true; }
below() { [[ $1 =~ ^[0-9.]+(e-?[0-9]+)?$ ]] && awk -v d="$1" -v m="$2" 'BEGIN { exit !(d < m) }'; }
# How many rows equal the row above them. A picture blown up by repeating
# pixels repeats whole rows (every other one at 2, every third at 1.5); one
# drawn or scaled smoothly for the screen all but never does.
repeated_rows() { # image
    local h
    h=$(identify -format %h "$1")
    convert "$1" \( +clone -roll +0+1 \) -compose difference -composite -crop "+0+1" +repage \
        -colorspace gray -scale "1x$((h - 1))!" -depth 16 txt:- |
        sed -n 's/^[0-9]*,[0-9]*: *(\([0-9.]*\).*/\1/p' | awk '$1 == 0' | wc -l
}

# Waits until a region shows its reference: exactly at a whole ratio, where
# the game draws the picture pixel for pixel, and within a small distance
# where the game's smooth scaling and ImageMagick's differ in rounding.
expect_drawn() { # what name picture left top width height
    local what=$1 name=$2 picture=$3 d=''
    shift 3
    reference "$name.ref" "$picture" "$@"
    for _ in $(seq 50); do
        shot "$name" "$@"
        case $ratio in
            1 | 2) d=$(differing "$work/$name.png" "$work/$name.ref.png"); [ "$d" = 0 ] && break ;;
            *) d=$(rmse "$work/$name.png" "$work/$name.ref.png"); below "$d" 0.02 && break ;;
        esac
        sleep 0.1
    done
    case $ratio in
        1 | 2) [ "$d" = 0 ] || fail "$what: $d pixels differ from $picture at ratio $ratio" ;;
        *) below "$d" 0.02 || fail "$what: distance $d to $picture at ratio $ratio" ;;
    esac
    echo "ok: $what (${d} from the picture for ratio $ratio)"
}

# One game at one density: how it was set, the ratio Qt then works at.
play_at() { # label ratio env...
    local label=$1 sharp blown rows moved
    ratio=$2
    shift 2
    step "$label: ratio $ratio"
    start_with "$@"
    echo "window $wid at $X,$Y size ${WIDTH}x$HEIGHT"
    [ "$WIDTH" = "$(px 454)" ] && [ "$HEIGHT" = "$(px 454)" ] ||
        fail "window is ${WIDTH}x$HEIGHT, not 454x454 at ratio $ratio"

    expect_drawn "title picture" title title 0 0 453 454
    if [ "$ratio" != 1 ]; then
        blocky title title
        sharp=$(rmse "$work/title.png" "$work/title.ref.png")
        blown=$(rmse "$work/title.png" "$work/title.blocky.png")
        below 0.03 "$blown" || fail "the title is no farther from the blown-up picture ($blown) than 0.03"
        below "$sharp" "$(awk -v b="$blown" 'BEGIN { print b / 3 }')" ||
            fail "the title is not clearly closer to its own picture ($sharp) than to the blown-up one ($blown)"
        echo "ok: not blown up (distance $sharp to the picture for ratio $ratio, $blown to the blown-up one)"
    fi
    rows=$(repeated_rows "$work/title.png")
    [ "$rows" -le $(($(px 454) / 100)) ] || fail "$rows rows of the title repeat the row above"
    echo "ok: $rows of $(px 454) rows repeat the row above"
    [ -n "$keep" ] && cp "$work/title.png" "$keep/title-$label.png"

    # The deal leaves the gap in slot 16, below slot 12.
    local slot12=(342 233) slot16=(342 340)
    click_at 200 200
    expect_drawn "the gap in slot 16 after the title click" gap board "${slot16[@]}" 95 95
    shot before "${slot12[@]}" 95 95
    click_at $((slot12[0] + 47)) $((slot12[1] + 47))
    expect_drawn "the gap in slot 12 after the tile click" gap board "${slot12[@]}" 95 95
    shot after "${slot16[@]}" 95 95
    moved=$(rmse "$work/after.png" "$work/before.png")
    # A tile a fraction of a pixel away from the screen's grid lands on the
    # nearest pixel, so at 1.5 the two shots may be one row apart.
    below "$moved" 0.06 || fail "slot 16 does not show the tile from slot 12 (distance $moved)"
    echo "ok: the tile slid from slot 12 to slot 16 (distance $moved)"
    [ -n "$keep" ] && import -window root -crop "${WIDTH}x$(px 453)+$X+$Y" +repage "$keep/board-$label.png"

    expect_exit_on_esc
}

play_at plain 1

step "the window offers its icon at every size"
# The large sizes follow just after the window is first drawn.
icon_sizes() {
    xprop -len 100000000 -id "$wid" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' |
        tr -dc '0-9x \n' | awk '{ print $1 }' | sort -n | tr '\n' ' '
}
start_with
for _ in $(seq 50); do
    sizes=$(icon_sizes)
    [ "$sizes" = "32 48 64 128 256 512 " ] && break
    sleep 0.1
done
[ "$sizes" = "32 48 64 128 256 512 " ] || fail "the window's icons are $sizes"
echo "ok: icons of $sizes pixels"
kill "$game_pid"
wait "$game_pid" 2>/dev/null || true
game_pid=''

play_at scale-2 2 QT_SCALE_FACTOR=2
play_at screen-2 2 QT_SCREEN_SCALE_FACTORS=2
play_at scale-1.5 1.5 QT_SCALE_FACTOR=1.5

# The desktop's font resolution, as a desktop's settings daemon sets it.
xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	192
"
play_at xft-192 2
echo "ok: every density"
