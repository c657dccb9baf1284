#!/bin/bash
# zvregclean on a desktop, with or without a window manager: its window
# stays where the tool placed it, shows one caption (a window manager adds no frame:
# _NET_FRAME_EXTENTS all 0), uses no processor time while idle, keeps its
# tree and buttons while another window has the focus and looks as before
# once it is active again; under a window manager Minimize iconifies it in
# place (WM_STATE Iconic) and the manager's restore shows it again. Its
# tree of more entries than fit scrolls by the mouse wheel and its scroll
# bar, whose thumb follows a drag. Minimized and restored while it stays
# active, it shows as before, its focus frame included. Under a window
# manager, after Alt+Tab to another window and back one click selects a row.
# Usage: zvregclean_desktop.sh ZVREGCLEAN (under xvfb-run, perhaps under withwm.sh).
set -u
program=$1
. "$(dirname "$0")/starttool.sh"
work=$(mktemp -d)
other=
trap 'rm -rf "$work"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; [ -n "$other" ] && kill "$other" 2>/dev/null' EXIT
fail() {
    /usr/bin/import -window root "./desktop-failure.png" 2>/dev/null && echo "screenshot kept in ./desktop-failure.png"
    echo "FAIL: $*"
    exit 1
}
export HOME=$work ODBCSYSINI=$work/odbc
mkdir -p "$ODBCSYSINI"
# More data sources than the tree shows at once.
printf '[Zolvane! ODBC Driver]\nDriver=/usr/lib/libzvodbc.so\n' > "$ODBCSYSINI/odbcinst.ini"
for i in $(seq -w 1 40); do printf '; source %s\n[ZvData%s]\nDriver=Zolvane! ODBC Driver\n\n' $i $i; done \
    > "$ODBCSYSINI/odbc.ini"
manager=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -c "window id")
read -r screen_w screen_h <<<"$(xdotool getdisplaygeometry)"

startTool
for i in $(seq 100); do [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ] && break; sleep 0.1; done
read -r x y w h <<<"$(geometry)"
border=$(( (w - 450) / 2 ))
top=$(( h - 350 - border ))
cx=$(( x + border )); cy=$(( y + top ))
# The place the tool asks for, as it has it without a window manager: the
# frame's corner where a centred client area's would be.
[ $x -eq $(( (screen_w - 450) / 2 )) ] && [ $y -eq $(( (screen_h - 350) / 2 )) ] \
    || fail "the window is at $x,$y, not where the tool places it on the ${screen_w}x${screen_h} screen"
if [ "$manager" -gt 0 ]; then
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS)
    [[ $extents == *"= 0, 0, 0, 0" ]] || fail "the window manager frames the window as well: $extents"
fi

# Idle: no processor time to speak of (ticks of 1/100 s), and the window stays put.
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep 3
used=$(( $(ticks) - before ))
[ $used -le 30 ] || fail "the idle window used $used/100 s of processor time in 3 s"
[ "$(geometry)" = "$x $y $w $h" ] || fail "the window moved from $x $y $w $h to $(geometry)"

client() {   # client NAME: the client area in a screenshot
    /usr/bin/import -window root "$work/screen.png" || fail "import"
    /usr/bin/convert "$work/screen.png" -crop 450x350+$cx+$cy +repage "$work/$1.png"
}
tree() {   # tree NAME: the tree's part of the client area
    /usr/bin/convert "$work/$1.png" -crop 430x280+10+10 +repage "$work/$1-tree.png"
}
differ() { /usr/bin/compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | cut -d' ' -f1; }
activate() {   # activate WINDOW: as the window manager does, else by the X focus alone
    if [ "$manager" -gt 0 ]; then xdotool windowactivate --sync "$1"; else xdotool windowfocus --sync "$1"; fi
}
caption() {   # the caption's colour left of its close box
    /usr/bin/import -window root "$work/screen.png" || fail "import"
    /usr/bin/convert "$work/screen.png" -crop 1x1+$((cx + 400))+$((cy - 9)) +repage -format '%[hex:p{0,0}]' info:
}
client active
tree active

# Another window takes the focus: the caption turns inactive, the tree stays.
xmessage -geometry 200x100+0+0 "another window" & other=$!
oid=$(timeout 20 xdotool search --sync --onlyvisible --name "^xmessage$" | head -1)
[ -n "$oid" ] || fail "xmessage showed no window"
activate "$oid"
for i in $(seq 50); do [ "$(caption)" != 000080 ] && break; sleep 0.1; done
[ "$(caption)" != 000080 ] || fail "the caption stayed active after another window took the focus"
client inactive
tree inactive
[ "$(differ active-tree inactive-tree)" = 0 ] || fail "the tree changed when the window lost the focus"
activate "$id"
for i in $(seq 50); do client again; [ "$(differ active again)" = 0 ] && break; sleep 0.1; done
[ "$(differ active again)" = 0 ] || fail "the client area differs once the window is active again"

# Minimize and restore from the system menu while the window stays the
# active one: it shows as before, the focus frame included.
restore_check() {   # restore_check HOW
    for i in $(seq 50); do client restored; [ "$(differ active restored)" = 0 ] && break; sleep 0.1; done
    [ "$(differ active restored)" = 0 ] || fail "the window restored $1 differs from before (its focus frame, its tree)"
    [ "$(geometry)" = "$x $y $w $h" ] || fail "the window restored $1 is at $(geometry), not at $x $y $w $h"
}
if [ "$manager" -eq 0 ]; then
    xdotool key alt+space n
    for i in $(seq 50); do [ "$(geometry)" != "$x $y $w $h" ] && break; sleep 0.1; done
    [ "$(geometry)" != "$x $y $w $h" ] || fail "Minimize left the window in place without a window manager"
    xdotool key alt+space r
    restore_check "by its system menu"
else
    # Minimize from the system menu: an icon of the window manager's, in place.
    xdotool key alt+space n
    state() { xprop -id "$id" WM_STATE | sed -n 's/.*window state: //p'; }
    for i in $(seq 50); do [ "$(state)" = Iconic ] && break; sleep 0.1; done
    [ "$(state)" = Iconic ] || fail "Minimize left the window $(state)"
    position=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left [XY]: *//p' | tr '\n' ' ')
    [ "$position" = "$x $y " ] || fail "the minimized window moved to $position"
    xdotool windowactivate "$id"
    for i in $(seq 50); do [ "$(state)" = Normal ] && break; sleep 0.1; done
    [ "$(state)" = Normal ] || fail "the window manager's restore left the window $(state)"
    restore_check "by the window manager"
fi

kill "$other"; other=

# The long tree scrolls: the wheel by three rows a notch, a click on the
# scroll bar below its thumb by a page, and back up to the first row.
activate "$id"
pointer $((cx + 200)) $((cy + 150))
xdotool click 5 click 5
for i in $(seq 50); do client wheel; tree wheel; [ "$(differ active-tree wheel-tree)" != 0 ] && break; sleep 0.1; done
[ "$(differ active-tree wheel-tree)" != 0 ] || fail "the mouse wheel did not scroll the tree"
pointer $((cx + 430)) $((cy + 250)); xdotool click 1
for i in $(seq 50); do client paged; tree paged; [ "$(differ wheel-tree paged-tree)" != 0 ] && break; sleep 0.1; done
[ "$(differ wheel-tree paged-tree)" != 0 ] || fail "a click on the scroll bar did not scroll the tree"
pointer $((cx + 200)) $((cy + 150))
xdotool click --repeat 20 4
for i in $(seq 50); do client top; tree top; [ "$(differ active-tree top-tree)" = 0 ] && break; sleep 0.1; done
[ "$(differ active-tree top-tree)" = 0 ] || fail "the wheel did not bring the tree back to its first row"

# The thumb follows the pointer: the wheel takes the tree to its last rows;
# back at the top, the thumb dragged down to the bottom shows those rows,
# and dragged back up the first ones.
bar=$((cx + 430))
pointer $((cx + 200)) $((cy + 150)); xdotool click --repeat 20 5
for i in $(seq 50); do client last; tree last; [ "$(differ active-tree last-tree)" != 0 ] && break; sleep 0.1; done
[ "$(differ active-tree last-tree)" != 0 ] || fail "the wheel did not scroll the tree"
# The last notches paint after the first: the picture that holds.
for i in $(seq 50); do
    cp "$work/last-tree.png" "$work/before-tree.png"; sleep 0.2; client last; tree last
    [ "$(differ before-tree last-tree)" = 0 ] && break
done
pointer $((cx + 200)) $((cy + 150)); xdotool click --repeat 20 4
for i in $(seq 50); do client top; tree top; [ "$(differ active-tree top-tree)" = 0 ] && break; sleep 0.1; done
[ "$(differ active-tree top-tree)" = 0 ] || fail "the wheel did not bring the tree back to its first row"
drag() {   # drag FROM TO: presses on the bar at FROM, moves the pointer to TO in steps, lets go
    local y
    pointer $bar $((cy + $1)); xdotool mousedown 1
    for y in $(seq "$1" $(( $2 > $1 ? 20 : -20 )) "$2") "$2"; do pointer $bar $((cy + y)); done
    xdotool mouseup 1
}
drag 40 320
for i in $(seq 50); do client dragged; tree dragged; [ "$(differ last-tree dragged-tree)" = 0 ] && break; sleep 0.1; done
[ "$(differ last-tree dragged-tree)" = 0 ] || fail "the thumb dragged to the bottom does not show the last rows"
drag 240 0
for i in $(seq 50); do client up; tree up; [ "$(differ active-tree up-tree)" = 0 ] && break; sleep 0.1; done
[ "$(differ active-tree up-tree)" = 0 ] || fail "the thumb dragged to the top does not show the first rows"

# Under a window manager, Alt+Tab to another window and back: the manager's
# grab takes the Alt releases, and still one click on a row selects it.
if [ "$manager" -gt 0 ]; then
    xmessage -geometry 200x100+0+0 "another window" & other=$!
    oid=$(timeout 20 xdotool search --sync --onlyvisible --name "^xmessage$" | head -1)
    [ -n "$oid" ] || fail "xmessage showed no window"
    activate "$id"
    focus() { xdotool getwindowfocus 2>/dev/null; }
    xdotool key alt+Tab
    for i in $(seq 50); do [ "$(focus)" != "$id" ] && break; sleep 0.1; done
    [ "$(focus)" != "$id" ] || fail "Alt+Tab left the focus on the tool"
    xdotool key alt+Tab
    for i in $(seq 50); do [ "$(focus)" = "$id" ] && break; sleep 0.1; done
    [ "$(focus)" = "$id" ] || fail "a second Alt+Tab did not bring the focus back to the tool"
    for i in $(seq 50); do client back; [ "$(differ active back)" = 0 ] && break; sleep 0.1; done
    tree back
    # ZvData01, below the driver's group, its row and the data sources' group.
    pointer $((cx + 60)) $((cy + 11 + 20 * 3 + 10)); xdotool click 1
    for i in $(seq 50); do client picked; tree picked; [ "$(differ back-tree picked-tree)" != 0 ] && break; sleep 0.1; done
    [ "$(differ back-tree picked-tree)" != 0 ] || fail "a click on a row after Alt+Tab away and back did not select it"
    kill "$other"; other=
fi
activate "$id"
xdotool key alt+F4
for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "Alt+F4 did not end zvregclean"
wait $pid; rc=$?
pid=
[ $rc -eq 0 ] || fail "zvregclean ended with $rc"
echo "PASS"
