# Sourced by the zvregclean scripts: startTool runs "$program" in the
# background (its process id in pid) and waits for its main window (its X
# window id in id); the caller's fail() reports a window that never shows.
# geometry prints the window's place and size as "X Y WIDTH HEIGHT".
# pointer moves the pointer to a place and returns once it is there.
# toolFolder makes a temporary folder (work), removed at the end with the
# tool ended, holding HOME and ODBCSYSINI, whose odbcinst.ini has the
# driver's section.
startTool() {
    "$program" & pid=$!
    id=$(timeout 20 xdotool search --sync --onlyvisible --name "^Zolvane! Registry Cleanup$" | head -1)
    [ -n "$id" ] || fail "no window titled \"Zolvane! Registry Cleanup\""
}

geometry() { eval "$(xdotool getwindowgeometry --shell "$id")"; echo "$X $Y $WIDTH $HEIGHT"; }

# pointer X Y: xdotool's --sync waits until the pointer moves, and a pointer
# already at X Y never does: it would wait out xdotool's time-out (15 s)
# before going on, so it is moved only when it is elsewhere.
pointer() {
    local X Y SCREEN WINDOW
    eval "$(xdotool getmouselocation --shell 2>/dev/null)"
    [ "${X:-}" = "$1" ] && [ "${Y:-}" = "$2" ] && return 0
    xdotool mousemove --sync "$1" "$2"
}

toolFolder() {
    work=$(mktemp -d)
    trap 'rm -rf "$work"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null' EXIT
    export HOME=$work ODBCSYSINI=$work/odbc
    mkdir -p "$ODBCSYSINI"
    printf '[Zolvane! ODBC Driver]\nDriver=/usr/lib/libzvodbc.so\n' > "$ODBCSYSINI/odbcinst.ini"
}
