#!/bin/bash
# zvregclean's system menu moves and sizes its window on a real X server:
# Alt+Space, Move, the arrow keys and Enter move the window (its place read
# back from the X server); Escape puts it back; Size and the arrows move its
# right and bottom edges; a drag on the caption moves it. The buttons follow
# the bottom: Close, clicked where it now is, ends the tool with 0.
# Usage: zvregclean_movesize.sh ZVREGCLEAN (under xvfb-run).
set -u
program=$1
. "$(dirname "$0")/starttool.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null' EXIT
fail() {
    /usr/bin/import -window root "./movesize-failure.png" 2>/dev/null && echo "screenshot kept in ./movesize-failure.png"
    echo "FAIL: $*"
    exit 1
}

startTool
for i in $(seq 50); do [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ] && break; sleep 0.1; done
expect() {   # expect "X Y WIDTH HEIGHT" WHAT: waits until the X server reports that geometry
    local now
    for i in $(seq 50); do now=$(geometry); [ "$now" = "$1" ] && return 0; sleep 0.1; done
    fail "$2: the window is at $now, not at $1"
}
read -r x y w h <<<"$(geometry)"

# Move: three steps right and two down, kept with Enter.
xdotool key --delay 50 alt+space m Right Right Right Down Down Return
expect "$((x + 24)) $((y + 16)) $w $h" "Move with Right x3, Down x2, Enter"
x=$((x + 24)); y=$((y + 16))
# Escape puts the window back where the move began.
xdotool key --delay 50 alt+space m Left Left Up
expect "$((x - 16)) $((y - 8)) $w $h" "Move with Left x2, Up"
xdotool key Escape
expect "$x $y $w $h" "Escape during a move"

# Size: the first Right chooses the right edge, the next two move it; the
# first Down chooses the bottom edge, the next one moves it.
xdotool key --delay 50 alt+space s Right Right Right Down Down Return
expect "$x $y $((w + 16)) $((h + 8))" "Size with Right x3, Down x2, Enter"
w=$((w + 16)); h=$((h + 8))

# A drag on the caption (above the client area, clear of the close box).
border=$(( (w - 450 - 16) / 2 ))
eval "$(xdotool getwindowgeometry --shell "$id")"
pointer $((x + 100)) $((y + border + 9)); xdotool mousedown 1
sleep 0.2
pointer $((x + 130)) $((y + border + 29))
sleep 0.2
xdotool mouseup 1
expect "$((x + 30)) $((y + 20)) $w $h" "a drag of the caption by 30, 20"
x=$((x + 30)); y=$((y + 20))

# Close sits 15 pixels above the client area's bottom, 250 pixels in.
client_left=$((x + border)); client_bottom=$((y + h - border))
pointer $((client_left + 250 + 62)) $((client_bottom - 1 - 15 - 9)); xdotool click 1
for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "Close, clicked where the sized window shows it, did not end zvregclean"
wait $pid; rc=$?
pid=
[ $rc -eq 0 ] || fail "zvregclean ended with $rc"
echo "PASS"
