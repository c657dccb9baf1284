#!/bin/bash
# zvregclean's window on a real X server: found by its title, its client
# area the size the tool asked for, Tab moving the focus frame from the
# "Remove" button to "Close" and on through the tree back to "Remove", its
# caption showing the title's text, the window manager's hints giving its
# process, machine, place and size, and Alt+F4 ending the process with 0;
# a second run ends with 0 by a click on the caption's close box.
# Usage: zvregclean_window.sh ZVREGCLEAN (under xvfb-run).
set -u
program=$1
. "$(dirname "$0")/starttool.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null' EXIT
fail() { echo "FAIL: $*"; exit 1; }

startTool
eval "$(xdotool getwindowgeometry --shell "$id")"
# The frame is the client area of 450 x 350 with a border on every side and a caption above.
border=$(( (WIDTH - 450) / 2 ))
top=$(( HEIGHT - 350 - border ))
[ $border -ge 0 ] && [ $(( WIDTH - 2 * border )) -eq 450 ] && [ $top -gt $border ] \
    || fail "frame $WIDTH x $HEIGHT holds no 450 x 350 client area"
cx=$(( X + border )); cy=$(( Y + top ))

shot() {   # shot NAME: the two buttons' areas of the screen
    sleep 0.5
    /usr/bin/import -window root "$work/$1.png" || fail "import"
    /usr/bin/convert "$work/$1.png" -crop 125x19+$((cx + 75))+$((cy + 300)) +repage "$work/$1-remove.png"
    /usr/bin/convert "$work/$1.png" -crop 125x19+$((cx + 250))+$((cy + 300)) +repage "$work/$1-close.png"
}
differ() {   # differ A B: how many pixels differ
    /usr/bin/compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | cut -d' ' -f1
}

# What it tells the window manager: its process, its machine, and the
# place and size it has.
[ "$(xprop -id "$id" _NET_WM_PID | sed 's/.*= //')" = "$pid" ] || fail "_NET_WM_PID is not the process $pid: $(xprop -id "$id" _NET_WM_PID)"
[ "$(xprop -id "$id" WM_CLIENT_MACHINE | sed 's/.*= "\(.*\)"/\1/')" = "$(hostname)" ] \
    || fail "WM_CLIENT_MACHINE is not $(hostname): $(xprop -id "$id" WM_CLIENT_MACHINE)"
hints=$(xprop -id "$id" WM_NORMAL_HINTS)
[[ $hints == *"user specified location: $X, $Y"* ]] && [[ $hints == *"user specified size: $WIDTH by $HEIGHT"* ]] \
    || fail "the size hints do not give the window's place $X,$Y and size ${WIDTH}x$HEIGHT: $hints"

shot first
# The caption strip above the client area: the title's white letters on the caption's blue.
/usr/bin/convert "$work/first.png" -crop $((450 - 20))x18+$cx+$((cy - 18)) +repage "$work/caption.png"
colours() {   # colours HEX: how many pixels of the caption have that colour
    /usr/bin/convert "$work/caption.png" -format %c histogram:info:- | grep -i "#$1 " | sed 's/^ *\([0-9]*\):.*/\1/'
}
letters=$(colours FFFFFF); blue=$(colours 000080)
[ "${letters:-0}" -gt 100 ] || fail "the caption shows no title (${letters:-0} white pixels)"
[ "${blue:-0}" -gt 2000 ] || fail "the caption is not in the active caption colour"
xdotool key Tab
shot second
xdotool key Tab Tab
shot third
[ "$(differ first-remove second-remove)" -gt 0 ] || fail "Tab left the Remove button as it was"
[ "$(differ first-close second-close)" -gt 0 ] || fail "Tab left the Close button as it was"
[ "$(differ first-remove third-remove)" -eq 0 ] || fail "Tab through the tree did not bring the focus back to Remove"
[ "$(differ first-close third-close)" -eq 0 ] || fail "Tab through the tree did not take the focus from Close"
[ "$(differ first-remove first-close)" -gt 0 ] || fail "the two buttons look alike"

xdotool key alt+F4
for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "Alt+F4 did not end zvregclean"
wait $pid; rc=$?
pid=
[ $rc -eq 0 ] || fail "zvregclean ended with $rc"

"$program" & pid=$!
id=$(timeout 20 xdotool search --sync --onlyvisible --name "^Zolvane! Registry Cleanup$" | head -1)
[ -n "$id" ] || fail "no window on the second start"
eval "$(xdotool getwindowgeometry --shell "$id")"
sleep 0.5
xdotool mousemove $(( X + WIDTH - border - 9 )) $(( Y + border + 9 )) click 1
for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "a click on the close box did not end zvregclean"
wait $pid; rc=$?
pid=
[ $rc -eq 0 ] || fail "zvregclean ended with $rc after the close box"
echo "PASS"
