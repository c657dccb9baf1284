# Sourced by the zvregclean scripts: startTool runs "$program" in the
# background (its process id in pid) and waits for its main window (its X
# window id in id); the caller's fail() reports a window that never shows.
startTool() {
    "$program" & pid=$!
    id=$(timeout 20 xdotool search --sync --onlyvisible --name "^Zolvane! Registry Cleanup$" | head -1)
    [ -n "$id" ] || fail "no window titled \"Zolvane! Registry Cleanup\""
}
