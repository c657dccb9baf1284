#!/bin/bash
# zvregclean's caption on a real X server: it shows the minimize and
# maximize boxes its frame asks for, and the window manager is offered the
# same functions (_MOTIF_WM_HINTS; under one, its _NET_WM_ALLOWED_ACTIONS
# follow). A click on the maximize box fills the screen and one on the
# restore box in its place brings the window back as it was; a double click
# on the caption does the same both ways, and so do the system menu's
# letters x (Maximize) and r (Restore); a click on the minimize box
# minimizes it.
# Usage: zvregclean_caption.sh ZVREGCLEAN (under xvfb-run, perhaps under withwm.sh).
set -u
program=$1
. "$(dirname "$0")/starttool.sh"
toolFolder
fail() {
    /usr/bin/import -window root "./caption-failure.png" 2>/dev/null && echo "screenshot kept in ./caption-failure.png"
    echo "FAIL: $*"
    exit 1
}
printf '[ZvData]\nDriver=Zolvane! ODBC Driver\n' > "$ODBCSYSINI/odbc.ini"
manager=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -c "window id")
read -r screen_w screen_h <<<"$(xdotool getdisplaygeometry)"

startTool
for i in $(seq 100); do [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ] && break; sleep 0.1; done
read -r x y w h <<<"$(geometry)"
full="0 0 $screen_w $screen_h"

# Offered: functions and decorations given (3); resize, move, minimize,
# maximize and close (0x3e); no decorations of the manager's.
hints=$(xprop -id "$id" _MOTIF_WM_HINTS)
[[ $hints == *"= 0x3, 0x3e, 0x0, "* ]] || fail "the window offers the window manager $hints"
if [ "$manager" -gt 0 ]; then
    actions=$(xprop -id "$id" _NET_WM_ALLOWED_ACTIONS)
    for a in MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT CLOSE MOVE RESIZE; do
        [[ $actions == *"_NET_WM_ACTION_$a"* ]] || fail "the window manager does not allow $a: $actions"
    done
fi

# The caption lies inside the 4-pixel border, 18 pixels high; the close box
# ends 2 pixels before its right end, the maximize box 2 pixels before the
# close box and the minimize box beside it, each 15 pixels wide.
box_y=12
max_x() { echo $(( $1 + $2 - 4 - 17 - 2 - 8 )); }    # max_x LEFT WIDTH: the maximize box's middle
min_x() { echo $(( $(max_x "$1" "$2") - 15 )); }
# The two boxes show the button face (#C0C0C0) where the caption had only its colour.
/usr/bin/import -window root "$work/shot.png" || fail "import"
face=$(/usr/bin/convert "$work/shot.png" -crop 30x14+$(( x + w - 53 ))+$(( y + 6 )) +repage \
    -fill black +opaque '#C0C0C0' -fill white -opaque '#C0C0C0' -format '%[fx:mean*w*h]' info:)
[ "${face%.*}" -ge 200 ] || fail "the caption shows no minimize and maximize boxes ($face pixels of their face)"

becomes() {   # becomes GEOMETRY WHAT: waits until the window is placed so
    for i in $(seq 50); do [ "$(geometry)" = "$1" ] && return 0; sleep 0.1; done
    fail "$2: the window is at $(geometry), not $1"
}
pointer "$(max_x "$x" "$w")" $(( y + box_y )); xdotool click 1
becomes "$full" "the maximize box"
pointer "$(max_x 0 "$screen_w")" $box_y; xdotool click 1
becomes "$x $y $w $h" "the restore box"

sleep 0.6
pointer $(( x + 150 )) $(( y + box_y )); xdotool click --repeat 2 --delay 100 1
becomes "$full" "a double click on the caption"
sleep 0.6
pointer 150 $box_y; xdotool click --repeat 2 --delay 100 1
becomes "$x $y $w $h" "a double click on the maximized caption"

xdotool key alt+space x
becomes "$full" "the system menu's x"
xdotool key alt+space r
becomes "$x $y $w $h" "the system menu's r"

pointer "$(min_x "$x" "$w")" $(( y + box_y )); xdotool click 1
if [ "$manager" -eq 0 ]; then
    for i in $(seq 50); do [ "$(geometry)" != "$x $y $w $h" ] && break; sleep 0.1; done
    [ "$(geometry)" != "$x $y $w $h" ] || fail "the minimize box left the window in place"
else
    state() { xprop -id "$id" WM_STATE | sed -n 's/.*window state: //p'; }
    for i in $(seq 50); do [ "$(state)" = Iconic ] && break; sleep 0.1; done
    [ "$(state)" = Iconic ] || fail "the minimize box left the window $(state)"
fi
kill -0 "$pid" 2>/dev/null || fail "zvregclean ended"
echo "PASS"
