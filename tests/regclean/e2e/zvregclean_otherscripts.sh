#!/bin/bash
# zvregclean under a UTF-8 locale lists data sources named in a script its
# window font lacks (Chinese) with the glyphs of a font that has them: the
# row of "测试数据" differs from the row of four characters no font has
# (U+10FFFD), which the window font draws as four of its boxes; where the
# fallback is missing, both rows are the same four boxes.
# Usage: zvregclean_otherscripts.sh ZVREGCLEAN (under xvfb-run, perhaps under withwm.sh).
set -u
program=$1
. "$(dirname "$0")/starttool.sh"
toolFolder
fail() {
    [ -f "$work/shot.png" ] && cp "$work/shot.png" "./otherscripts-failure.png" && echo "screenshot kept in ./otherscripts-failure.png"
    echo "FAIL: $*"
    exit 1
}
export LC_ALL=C.UTF-8
none=$(printf '\xf4\x8f\xbf\xbd')
printf '[测试数据]\nDriver=Zolvane! ODBC Driver\n\n[%s]\nDriver=Zolvane! ODBC Driver\n\n[Latin]\nDriver=Zolvane! ODBC Driver\n' \
    "$none$none$none$none" > "$ODBCSYSINI/odbc.ini"

startTool
eval "$(xdotool getwindowgeometry --shell "$id")"
border=$(( (WIDTH - 450) / 2 ))
top=$(( HEIGHT - 350 - border ))
# The tree's rows start inside its one-pixel border, 20 pixels each: the
# group of drivers, the driver, the group of data sources, then the sources.
tx=$(( X + border + 11 )); ty=$(( Y + top + 11 ))
row() {   # row N NAME: the text of the tree's row N, right of its lines
    /usr/bin/convert "$work/shot.png" -crop 120x16+$((tx + 24))+$((ty + 20 * $1 + 2)) +repage "$work/$2.png"
}
ink() {   # ink NAME: how many pixels are not the tree's white
    /usr/bin/convert "$work/$1.png" -fill black +opaque white -fill white -opaque white -negate -format '%[fx:mean*w*h]' info:
}
for i in $(seq 40); do
    /usr/bin/import -window root "$work/shot.png" || fail "import"
    row 3 han
    row 4 boxes
    row 5 latin
    [ "$(ink latin)" != 0 ] && break
    sleep 0.25
done
[ "$(ink latin)" != 0 ] || fail "the tree shows no third data source"
[ "$(ink han)" != 0 ] && [ "$(ink boxes)" != 0 ] || fail "the rows of the two named sources are empty"
differ=$(/usr/bin/compare -metric AE "$work/han.png" "$work/boxes.png" null: 2>&1 | cut -d' ' -f1)
[ "$differ" -gt 40 ] || fail "the Chinese name draws as the boxes of characters no font has ($differ pixels differ)"
echo "PASS"
