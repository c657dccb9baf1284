#!/bin/bash
# zvregclean on a real X server with its registry in a temporary ODBCSYSINI
# folder seeded by unixODBC's own odbcinst: our driver and another, two data
# sources of ours behind one with an over-long name, and one of the other
# driver. The window lists the driver and exactly the two data sources;
# "Remove" deletes what is selected and nothing else (the files compared with
# what odbcinst makes of the same removal); the tree shrinks; at the end it
# shows its one "No entries" row. Resizing keeps the buttons 15 pixels and
# the tree's bottom 50 pixels above the bottom; "Close" ends the process
# with 0. A second run removes a data source from a file with an
# [ODBC Data Sources] section, and its listing line with it.
# Usage: zvregclean_cleanup.sh ZVREGCLEAN (under xvfb-run).
set -u
program=$1
. "$(dirname "$0")/starttool.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null' EXIT
fail() {
    local kept="${TMPDIR:-/tmp}/zvregclean-cleanup-failure.png"
    [ -f "$work/shot.png" ] && cp "$work/shot.png" "$kept" && echo "screenshot kept in $kept"
    echo "FAIL: $*"
    exit 1
}

odbc=$work/odbc
mkdir -p "$odbc" "$work/expected"
export ODBCSYSINI=$odbc
long=$(printf 'L%.0s' $(seq 200))
printf '[Zolvane! ODBC Driver]\nDescription=Zolvane driver\nDriver=/usr/lib/libzvodbc.so\n\n[Other Driver]\nDriver=/usr/lib/libother.so\n' \
    > "$work/drivers.tmpl"
printf '[%s]\nDriver=Zolvane! ODBC Driver\n\n[ZvData]\nDriver=Zolvane! ODBC Driver\nDatabase=/data/zv\n\n[Plain]\nDriver=Other Driver\n\n[ZvSales]\nDriver=Zolvane! ODBC Driver\n' \
    "$long" > "$work/sources.tmpl"
: > "$odbc/odbc.ini"
odbcinst -i -d -f "$work/drivers.tmpl" >/dev/null && odbcinst -i -s -l -f "$work/sources.tmpl" >/dev/null \
    || fail "odbcinst could not seed $odbc"
grep -q "^\[$long\]" "$odbc/odbc.ini" || fail "odbcinst left out the over-long data source"

# What unixODBC's own tool makes of a removal, in a copy of the folder as it is now.
expect() {   # expect ODBCINST-ARGUMENTS...
    rm -rf "$work/expected" && cp -r "$odbc" "$work/expected"
    ODBCSYSINI=$work/expected odbcinst "$@" >/dev/null || fail "odbcinst $*"
}
same_files() {   # same_files WHAT: both files as odbcinst left the copy
    for f in odbc.ini odbcinst.ini; do
        cmp -s "$odbc/$f" "$work/expected/$f" || { diff "$work/expected/$f" "$odbc/$f"; fail "$1: $f differs"; }
    done
}

start() {   # starts zvregclean; cx, cy: its client area on the screen
    startTool
    eval "$(xdotool getwindowgeometry --shell "$id")"
    border=$(( (WIDTH - 450) / 2 ))
    top=$(( HEIGHT - 350 - border ))
    cx=$(( X + border )); cy=$(( Y + top ))
    # The tree's rows start inside its one-pixel border.
    tx=$(( cx + 11 )); ty=$(( cy + 11 ))
}
shot() { /usr/bin/import -window root "$work/shot.png" || fail "import"; }
# How many rows from the top of the tree show something right of the lines.
rows() {
    local n=0 row mean
    for row in 0 1 2 3 4 5 6 7; do
        mean=$(/usr/bin/convert "$work/shot.png" -crop 280x16+$((tx + 24))+$((ty + 20 * row + 2)) +repage \
            -colorspace gray -threshold 50% -format '%[fx:mean]' info:)
        [ "$mean" = 1 ] && break
        n=$((n + 1))
    done
    echo $n
}
expect_rows() {   # expect_rows N WHAT: the tree shows N rows (waits for the repaint)
    local i
    for i in $(seq 40); do
        shot
        [ "$(rows)" -eq "$1" ] && return 0
        sleep 0.25
    done
    fail "$2: the tree shows $(rows) rows, not $1"
}
click() { xdotool mousemove --sync "$1" "$2" click 1; }
# The attachments: the buttons' bottom 15 and the tree's bottom 50 pixels
# above the bottom of a client area of a height.
button_top() { echo $(( $1 - 1 - 15 - 18 )); }
tree_bottom() { echo $(( $1 - 1 - 50 )); }
click_row() { click $((tx + 40)) $((ty + 20 * $1 + 10)); }
remove() {   # remove FILE: presses Remove and waits until FILE changes
    local before
    before=$(cat "$odbc/$1")
    click $((cx + 75 + 62)) $((cy + $(button_top 350) + 9))
    for i in $(seq 40); do [ "$(cat "$odbc/$1")" != "$before" ] && return 0; sleep 0.25; done
    fail "Remove left $1 as it was"
}

start
# Drivers, the driver, System Data Sources and its two: the over-long name hid nothing.
expect_rows 5 "at the start"

click_row 4    # ZvSales
expect -u -s -l -n ZvSales
remove odbc.ini
# The tree is read again after every deletion is written.
expect_rows 4 "after removing ZvSales"
same_files "removing ZvSales"

click_row 0    # the "Drivers" group
expect -u -d -n "Zolvane! ODBC Driver"
remove odbcinst.ini
expect_rows 2 "after removing the driver"
same_files "removing the Drivers group"

click_row 0    # "System Data Sources"
expect -u -s -l -n ZvData
remove odbc.ini
# The one row "No entries for Zolvane! ODBC".
expect_rows 1 "with nothing left"
same_files "removing the System Data Sources group"

# Resizing: the Close button (never focused) and the tree's bottom border
# move with the bottom; nothing else changes.
/usr/bin/convert "$work/shot.png" -crop 125x19+$((cx + 250))+$((cy + $(button_top 350))) +repage "$work/close-before.png"
/usr/bin/convert "$work/shot.png" -crop 430x2+$((cx + 10))+$((cy + $(tree_bottom 350))) +repage "$work/edge-before.png"
grow=120
xdotool windowsize "$id" "$WIDTH" $((HEIGHT + grow))
height=$((350 + grow))
for i in $(seq 40); do
    shot
    /usr/bin/convert "$work/shot.png" -crop 125x19+$((cx + 250))+$((cy + $(button_top $height))) +repage "$work/close-after.png"
    /usr/bin/convert "$work/shot.png" -crop 430x2+$((cx + 10))+$((cy + $(tree_bottom $height))) +repage "$work/edge-after.png"
    moved=$(/usr/bin/compare -metric AE "$work/close-before.png" "$work/close-after.png" null: 2>&1 | cut -d' ' -f1)
    stretched=$(/usr/bin/compare -metric AE "$work/edge-before.png" "$work/edge-after.png" null: 2>&1 | cut -d' ' -f1)
    [ "$moved" = 0 ] && [ "$stretched" = 0 ] && break
    sleep 0.25
done
[ "$moved" = 0 ] || fail "after the resize the Close button is not 15 pixels above the bottom ($moved pixels differ)"
[ "$stretched" = 0 ] || fail "after the resize the tree's bottom is not 50 pixels above the bottom ($stretched pixels differ)"

click $((cx + 250 + 62)) $((cy + $(button_top $height) + 9))
for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "Close did not end zvregclean"
wait $pid; rc=$?
pid=
[ $rc -eq 0 ] || fail "zvregclean ended with $rc"

# A file with its own [ODBC Data Sources] section: the line goes with the section.
printf '[ODBC Data Sources]\nZvData=Zolvane! ODBC Driver\nPlain=Other Driver\nZvSales=Zolvane! ODBC Driver\n\n[ZvData]\nDriver=Zolvane! ODBC Driver\n\n[Plain]\nDriver=Other Driver\n\n[ZvSales]\nDriver=Zolvane! ODBC Driver\n' \
    > "$odbc/odbc.ini"
start
expect_rows 3 "with a listing section"    # no driver: System Data Sources and its two
click_row 1    # ZvData
remove odbc.ini
expect_rows 2 "after removing a listed data source"
want=$(printf '[ODBC Data Sources]\nPlain=Other Driver\nZvSales=Zolvane! ODBC Driver\n\n[Plain]\nDriver=Other Driver\n\n[ZvSales]\nDriver=Zolvane! ODBC Driver\n\n')
[ "$(cat "$odbc/odbc.ini")" = "$want" ] || { cat "$odbc/odbc.ini"; fail "removing ZvData from a listed file"; }
kill $pid; wait $pid 2>/dev/null; pid=
echo "PASS"
