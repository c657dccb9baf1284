#!/bin/bash
# zvregclean maximized beside a panel: under a window manager a panel
# window at the top of the screen keeps 40 pixels to itself
# (_NET_WM_STRUT, so _NET_WORKAREA leaves them out); the maximize box
# fills the work area, not the panel, and the restore box brings the window
# back. The window follows the window manager's own maximize both ways:
# once the manager maximizes it, the restore box in its caption and a
# double click on the caption restore it; once the manager restores it,
# the maximize box maximizes it again, also when the manager granted the
# tool's own maximize and undid it before the tool could read either
# change. Without a window manager the work area is the whole screen.
# Usage: zvregclean_workarea.sh ZVREGCLEAN (under xvfb-run, perhaps under withwm.sh).
set -u
program=$1
. "$(dirname "$0")/starttool.sh"
toolFolder
panel=
watcher=
# A process held up by the script goes on before it is ended.
trap '[ -n "${ZV_TEST_WM_PID:-}" ] && kill -CONT "$ZV_TEST_WM_PID" 2>/dev/null
      [ -n "${pid:-}" ] && kill -CONT "$pid" 2>/dev/null && kill "$pid" 2>/dev/null
      [ -n "$panel" ] && kill "$panel" 2>/dev/null; [ -n "$watcher" ] && kill "$watcher" 2>/dev/null
      rm -rf "$work"' EXIT
fail() {
    /usr/bin/import -window root "./workarea-failure.png" 2>/dev/null && echo "screenshot kept in ./workarea-failure.png"
    echo "FAIL: $*"
    exit 1
}
printf '[ZvData]\nDriver=Zolvane! ODBC Driver\n' > "$ODBCSYSINI/odbc.ini"
manager=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -c "window id")
read -r screen_w screen_h <<<"$(xdotool getdisplaygeometry)"
area="0 0 $screen_w $screen_h"
if [ "$manager" -gt 0 ]; then
    xmessage -title zvpanel -geometry "${screen_w}x40+0+0" panel & panel=$!
    panel_id=$(timeout 20 xdotool search --sync --onlyvisible --name '^zvpanel$' | head -1)
    [ -n "$panel_id" ] || fail "no panel window"
    xprop -id "$panel_id" -f _NET_WM_STRUT 32c -set _NET_WM_STRUT "0, 0, 40, 0"
    xprop -id "$panel_id" -f _NET_WM_STRUT_PARTIAL 32c \
        -set _NET_WM_STRUT_PARTIAL "0, 0, 40, 0, 0, 0, 0, 0, 0, $((screen_w - 1)), 0, 0"
    area="0 40 $screen_w $((screen_h - 40))"
    for i in $(seq 50); do
        [[ $(xprop -root _NET_WORKAREA) == *"= 0, 40, $screen_w, $((screen_h - 40))"* ]] && break
        sleep 0.1
    done
    [[ $(xprop -root _NET_WORKAREA) == *"= 0, 40, $screen_w, $((screen_h - 40))"* ]] ||
        fail "the window manager's work area is $(xprop -root _NET_WORKAREA)"
fi
read -r area_x area_y area_w area_h <<<"$area"

startTool
for i in $(seq 100); do [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ] && break; sleep 0.1; done
read -r x y w h <<<"$(geometry)"

becomes() {   # becomes GEOMETRY WHAT: waits until the window is placed so
    for i in $(seq 50); do [ "$(geometry)" = "$1" ] && return 0; sleep 0.1; done
    fail "$2: the window is at $(geometry), not $1"
}
# managerSays yes|no WHAT: waits until the window manager's _NET_WM_STATE
# on the window says maximized both ways (yes) or not (no). A click made
# after it comes to the tool behind the state's change, whatever the
# window's place showed earlier: a window manager may place the window
# before it changes the property.
managerSays() {
    local state
    for i in $(seq 50); do
        state=$(xprop -id "$id" _NET_WM_STATE)
        if [[ $state == *MAXIMIZED_VERT* && $state == *MAXIMIZED_HORZ* ]]; then
            [ "$1" = yes ] && return 0
        elif [ "$1" = no ]; then
            return 0
        fi
        sleep 0.1
    done
    fail "$2: the window manager has it $(xprop -id "$id" _NET_WM_STATE)"
}
# The maximize box's middle in the caption of a window at LEFT TOP WIDTH.
box_y=12
box() { echo "$(( $1 + $3 - 4 - 17 - 2 - 8 )) $(( $2 + box_y ))"; }

# The tool's own maximize fills the work area; its restore box restores.
pointer $(box "$x" "$y" "$w"); xdotool click 1
becomes "$area" "the maximize box"
pointer $(box "$area_x" "$area_y" "$area_w"); xdotool click 1
becomes "$x $y $w $h" "the restore box"

if [ "$manager" -gt 0 ]; then
    # The window manager maximizes: the caption's restore box restores.
    sleep 0.6
    wmctrl -i -r "$id" -b add,maximized_vert,maximized_horz
    becomes "$area" "the window manager's maximize"
    managerSays yes "the window manager's maximize"
    sleep 0.3
    pointer $(box "$area_x" "$area_y" "$area_w"); xdotool click 1
    becomes "$x $y $w $h" "the restore box after the window manager's maximize"
    managerSays no "the restore box after the window manager's maximize"
    # Again, and a double click on the caption restores.
    sleep 0.6
    wmctrl -i -r "$id" -b add,maximized_vert,maximized_horz
    becomes "$area" "the window manager's second maximize"
    managerSays yes "the window manager's second maximize"
    sleep 0.6
    pointer $(( area_x + 150 )) $(( area_y + box_y )); xdotool click --repeat 2 --delay 100 1
    becomes "$x $y $w $h" "a double click on the caption after the window manager's maximize"
    # The tool maximizes and the window manager restores: the maximize box maximizes again.
    sleep 0.6
    pointer $(box "$x" "$y" "$w"); xdotool click 1
    becomes "$area" "the maximize box before the window manager's restore"
    managerSays yes "the window manager told of the maximize"
    wmctrl -i -r "$id" -b remove,maximized_vert,maximized_horz
    becomes "$x $y $w $h" "the window manager's restore"
    managerSays no "the window manager's restore"
    # The click before this one was on the same box: more than the
    # double-click time (500 ms) apart, the two are two clicks.
    sleep 0.6
    pointer $(box "$x" "$y" "$w"); xdotool click 1
    becomes "$area" "the maximize box after the window manager's restore"
    managerSays yes "the window manager told of the second maximize"

    # The window manager grants the tool's own maximize and undoes it
    # before the tool reads either change, as a busy machine may have it:
    # the tool takes the state as it stands, and its maximize box
    # maximizes again. The manager is held up until the tool has asked,
    # the tool from then until the manager has granted and undone it.
    sleep 0.6
    pointer $(box "$area_x" "$area_y" "$area_w"); xdotool click 1
    becomes "$x $y $w $h" "the restore box before the held-up maximize"
    managerSays no "the restore box before the held-up maximize"
    requests=$work/requests
    xev -root -event substructure >"$requests" & watcher=$!
    # xev reads the root window's requests once it shows one asked here.
    for i in $(seq 100); do
        xdotool set_desktop 0
        grep -q _NET_CURRENT_DESKTOP "$requests" && break
        sleep 0.1
    done
    grep -q _NET_CURRENT_DESKTOP "$requests" || fail "xev shows no request to the root window"
    sleep 0.6
    # The window manager holds a click on the window until it lets it
    # through: the system menu's letter asks with the manager held up.
    kill -STOP "$ZV_TEST_WM_PID"
    xdotool key alt+space x
    for i in $(seq 300); do grep -q _NET_WM_STATE "$requests" && break; sleep 0.1; done
    grep -q _NET_WM_STATE "$requests" || fail "the system menu's Maximize asked the held-up window manager for nothing"
    kill -STOP "$pid"
    kill -CONT "$ZV_TEST_WM_PID"
    managerSays yes "the window manager's grant of the held-up tool's maximize"
    wmctrl -i -r "$id" -b remove,maximized_vert,maximized_horz
    managerSays no "the window manager's restore while the tool is held up"
    becomes "$x $y $w $h" "the window manager's restore while the tool is held up"
    kill -CONT "$pid"
    sleep 0.6
    pointer $(box "$x" "$y" "$w"); xdotool click 1
    becomes "$area" "the maximize box after a maximize granted and undone while the tool was held up"
    managerSays yes "the maximize box after a maximize granted and undone while the tool was held up"
fi
kill -0 "$pid" 2>/dev/null || fail "zvregclean ended"
echo "PASS"
