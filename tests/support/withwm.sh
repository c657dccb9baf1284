#!/bin/bash
# withwm.sh - runs a command under a window manager: starts openbox on
# $DISPLAY, waits until it manages the screen (the root window names its
# check window in _NET_SUPPORTING_WM_CHECK, and that window exists), then
# runs the command, whose exit status is the script's, and stops the window
# manager. Only the start of the window manager is retried; the command runs once.
# Usage: withwm.sh COMMAND [ARGUMENTS...]   (on a display, e.g. under xvfb-run)
set -u
[ $# -gt 0 ] || { echo "usage: withwm.sh COMMAND [ARGUMENTS...]" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "withwm.sh: no DISPLAY" >&2; exit 2; }

# The window manager's settings and files stay out of the user's home
# folder; the command keeps its own environment.
config=$(mktemp -d)
wm=
trap 'rm -rf "$config"; [ -n "$wm" ] && kill $wm 2>/dev/null' EXIT

managing() {   # the check window the root names, if the window manager answers for it
    local check
    check=$(xprop -root -notype _NET_SUPPORTING_WM_CHECK 2>/dev/null | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p')
    [ -n "$check" ] && xprop -id "$check" -notype _NET_WM_NAME >/dev/null 2>&1
}

# Openbox's own settings, less its Alt+Space binding: that key opens the
# window menu of the manager, and the programs under test open their own
# system menus with it.
rc=$config/rc.xml
sed '/<keybind key="A-space">/,/<\/keybind>/d' /etc/xdg/openbox/rc.xml >"$rc"

for attempt in 1 2 3; do
    XDG_CONFIG_HOME=$config/config XDG_CACHE_HOME=$config/cache XDG_DATA_HOME=$config/data \
        openbox --sm-disable --config-file "$rc" >"$config/openbox.log" 2>&1 &
    wm=$!
    for i in $(seq 100); do
        managing && break
        kill -0 $wm 2>/dev/null || break
        sleep 0.1
    done
    if managing && kill -0 $wm 2>/dev/null; then
        # A command may hold the window manager up for a moment (SIGSTOP)
        # to order its events against the program's.
        ZV_TEST_WM_PID=$wm "$@"
        exit
    fi
    kill $wm 2>/dev/null
    wait $wm 2>/dev/null
    wm=
    echo "withwm.sh: openbox did not start (attempt $attempt)" >&2
    cat "$config/openbox.log" >&2
done
echo "withwm.sh: no window manager on $DISPLAY" >&2
exit 2
