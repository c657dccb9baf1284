#!/bin/bash
# zvregclean's system menu on a real X server: Alt+Space opens it below the
# caption, Escape closes it and leaves the window as it was, and its Close
# item, chosen by its mnemonic, ends the process with 0.
# Usage: zvregclean_systemmenu.sh ZVREGCLEAN (under xvfb-run).
set -u
program=$1
. "$(dirname "$0")/starttool.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null' EXIT
# A failure keeps the screenshots in the folder the test ran in.
fail() { echo "FAIL: $*"; for f in "$work"/*.png; do [ -e "$f" ] && cp "$f" "./systemmenu-$(basename "$f")"; done; exit 1; }

startTool
eval "$(xdotool getwindowgeometry --shell "$id")"
border=$(( (WIDTH - 450) / 2 ))
top=$(( HEIGHT - 350 - border ))
cx=$(( X + border )); cy=$(( Y + top ))

shot() {   # shot NAME: the top left of the client area, where the menu opens
    sleep 0.5
    /usr/bin/import -window root "$work/$1-screen.png" || fail "import"
    /usr/bin/convert "$work/$1-screen.png" -crop 120x150+$cx+$cy +repage "$work/$1.png"
}
differ() {   # differ A B: how many pixels differ
    /usr/bin/compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | cut -d' ' -f1
}

for i in $(seq 50); do [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ] && break; sleep 0.1; done
shot closed
xdotool key alt+space
for i in $(seq 10); do shot open; [ "$(differ closed open)" -gt 1000 ] && break; done
[ "$(differ closed open)" -gt 1000 ] || fail "Alt+Space showed no menu below the caption"
xdotool key Escape
for i in $(seq 10); do shot escaped; [ "$(differ closed escaped)" -eq 0 ] && break; done
[ "$(differ closed escaped)" -eq 0 ] || fail "Escape left the menu on the screen"
kill -0 $pid 2>/dev/null || fail "Escape ended zvregclean"

xdotool key alt+space
for i in $(seq 10); do shot again; [ "$(differ closed again)" -gt 1000 ] && break; done
xdotool key c
for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "the system menu's Close did not end zvregclean"
wait $pid; rc=$?
pid=
[ $rc -eq 0 ] || fail "zvregclean ended with $rc"
echo "PASS"
