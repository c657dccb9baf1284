#!/bin/bash
# Two zvregclean windows on one odbc.ini: each dragged aside by its
# caption, each given a data source of ours to remove, and both "Remove"
# buttons clicked at once. Both deletions hold: the file is the original
# less exactly the two sections, every other byte kept; each tree shows
# either its own deletion or both, never less, and after a Remove with
# nothing selected both show the same five rows.
# Usage: zvregclean_together.sh ZVREGCLEAN (under xvfb-run, perhaps under withwm.sh).
set -u
program=$1
work=$(mktemp -d)
pids=()
trap 'rm -rf "$work"; for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done' EXIT
fail() {
    /usr/bin/import -window root "./together-failure.png" 2>/dev/null && echo "screenshot kept in ./together-failure.png"
    echo "FAIL: $*"
    exit 1
}
export HOME=$work ODBCSYSINI=$work/odbc
mkdir -p "$ODBCSYSINI"
: > "$ODBCSYSINI/odbcinst.ini"
# Six data sources of ours among many of another driver, as people write them.
{
    printf '; data sources of this machine\n\n'
    for i in $(seq 1 1500); do printf '[Other%04d]\nDriver = Other Driver\nDatabase=/data/other/%d ; kept\n\n' $i $i; done
    for n in A B C D E F; do printf '# ours\n[Zv%s]\nDriver=Zolvane! ODBC Driver\nDatabase = /data/%s\n\n' $n $n; done
    printf '[Last]\nDriver=Other Driver\n'
} > "$ODBCSYSINI/odbc.ini"
cp "$ODBCSYSINI/odbc.ini" "$work/odbc.original"

title="^Zolvane! Registry Cleanup$"
ids() { xdotool search --onlyvisible --name "$title" 2>/dev/null | sort; }
# Starts the tool; its X window id (the one not yet known) in new_id.
start() {
    local before i
    before=$(ids)
    "$program" & pids+=($!)
    for i in $(seq 200); do
        new_id=$(comm -13 <(echo "$before") <(ids) | head -1)
        [ -n "$new_id" ] && break
        sleep 0.1
    done
    [ -n "$new_id" ] || fail "no new window titled \"Zolvane! Registry Cleanup\""
    for i in $(seq 100); do [ "$(xdotool getwindowfocus 2>/dev/null)" = "$new_id" ] && return 0; sleep 0.1; done
    fail "the new window did not take the focus"
}
# Drags a window by its caption a number of pixels sideways.
move() {   # move ID DX
    local border
    eval "$(xdotool getwindowgeometry --shell "$1")"
    border=$(( (WIDTH - 450) / 2 ))
    xdotool mousemove --sync $((X + 100)) $((Y + border + 9)) mousedown 1
    xdotool mousemove --sync $((X + 100 + $2 / 2)) $((Y + border + 9))
    xdotool mousemove --sync $((X + 100 + $2)) $((Y + border + 9))
    xdotool mouseup 1
    for i in $(seq 50); do
        [ "$(xdotool getwindowgeometry --shell "$1" | sed -n 's/^X=//p')" -eq $((X + $2)) ] && return 0
        sleep 0.1
    done
    fail "a drag of the caption did not move the window by $2"
}
# The client area of a window on the screen: cx, cy; tx, ty: its tree's first row.
client() {   # client ID
    eval "$(xdotool getwindowgeometry --shell "$1")"
    local border=$(( (WIDTH - 450) / 2 ))
    cx=$(( X + border )); cy=$(( Y + HEIGHT - 350 - border ))
    tx=$(( cx + 11 )); ty=$(( cy + 11 ))
}
rows() {   # rows ID: how many rows of its tree show something right of the lines
    client "$1"
    /usr/bin/import -window root "$work/shot.png" || fail "import"
    local n=0 row mean
    for row in 0 1 2 3 4 5 6 7 8; do
        mean=$(/usr/bin/convert "$work/shot.png" -crop 280x16+$((tx + 24))+$((ty + 20 * row + 2)) +repage \
            -colorspace gray -threshold 50% -format '%[fx:mean]' info:)
        [ "$mean" = 1 ] && break
        n=$((n + 1))
    done
    echo $n
}
wait_rows() {   # wait_rows ID WHAT N...: waits until the tree shows one of the counts
    local id=$1 what=$2 i n c
    shift 2
    for i in $(seq 40); do
        n=$(rows "$id")
        for c in "$@"; do [ "$n" -eq "$c" ] && return 0; done
        sleep 0.25
    done
    fail "$what: the tree shows $n rows, not one of $*"
}
# 240 pixels each way part two centred windows on screens 1024 and more wide.
start; a=$new_id
move "$a" -240
start; b=$new_id
move "$b" 240
client "$a"; ax=$cx; ay=$cy; aright=$((X + WIDTH))
client "$b"; bx=$cx; by=$cy
[ "$aright" -le "$X" ] || fail "the two windows overlap: $ax,$ay and $bx,$by"
# System Data Sources and its six.
wait_rows "$a" "the first window at the start" 7
wait_rows "$b" "the second window at the start" 7

# ZvA in the first window, ZvF in the second, then both Removes at once.
xdotool mousemove --sync $((ax + 51)) $((ay + 11 + 20 + 10)) click 1
xdotool mousemove --sync $((bx + 51)) $((by + 11 + 120 + 10)) click 1
remove_a="mousemove --sync $((ax + 75 + 62)) $((ay + 350 - 1 - 15 - 9)) click 1"
remove_b="mousemove --sync $((bx + 75 + 62)) $((by + 350 - 1 - 15 - 9)) click 1"
# shellcheck disable=SC2086
xdotool $remove_a $remove_b
python3 - "$work/odbc.original" "$work/odbc.expected" <<'PY'
import sys
text = open(sys.argv[1], 'rb').read().decode('latin-1').split('\n')
for name in ('ZvA', 'ZvF'):
    at = text.index('[%s]' % name)
    del text[at:at + 3]
open(sys.argv[2], 'wb').write('\n'.join(text).encode('latin-1'))
PY
for i in $(seq 80); do cmp -s "$ODBCSYSINI/odbc.ini" "$work/odbc.expected" && break; sleep 0.25; done
cmp -s "$ODBCSYSINI/odbc.ini" "$work/odbc.expected" || { diff "$work/odbc.expected" "$ODBCSYSINI/odbc.ini" | head -20
    fail "odbc.ini is not the original less the two data sources"; }
wait_rows "$a" "the first window after both Removes" 6 5
wait_rows "$b" "the second window after both Removes" 6 5
# A Remove with nothing selected reads the file again.
xdotool $remove_a
wait_rows "$a" "the first window read again" 5
xdotool $remove_b
wait_rows "$b" "the second window read again" 5
cmp -s "$ODBCSYSINI/odbc.ini" "$work/odbc.expected" || fail "a Remove with nothing selected changed odbc.ini"
echo "PASS"
