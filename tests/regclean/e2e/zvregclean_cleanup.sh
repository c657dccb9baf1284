#!/bin/bash
# zvregclean on a real X server with its registry in a temporary ODBCSYSINI
# folder: the drivers installed by unixODBC's odbcinst, the data sources
# written by hand (comments, odd spacing, a 3,000-byte value): our driver and
# another, three data sources of ours (one with an over-long name) and one of
# the other driver. The window lists the driver and the three; "Remove"
# deletes what is selected and nothing else (each file compared byte for
# byte with the original less exactly the deleted lines); the tree shrinks;
# at the end it shows its one "No entries" row. Resizing keeps the buttons
# 15 pixels and the tree's bottom 50 pixels above the bottom; "Close" ends
# the process with 0. Two more runs on a file with an [ODBC Data Sources]
# section: read-only, a Remove gives a message and leaves it as it was;
# writable, a data source goes with its listing line, and one that another
# program gave to another driver after the tree showed it stays, with a
# message; while another program holds the lock the caption tells of the
# wait, the window keeps painting, and a message ends the wait. Sources of
# ours written in the indented style go, another driver's indented inside
# one of ours stays. A FIFO named odbc.ini gives a message, not a hang.
# Usage: zvregclean_cleanup.sh ZVREGCLEAN (under xvfb-run).
set -u
program=$1
. "$(dirname "$0")/starttool.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"; [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null' EXIT
fail() {
    local kept="${TMPDIR:-/tmp}/zvregclean-cleanup-failure.png"
    [ -f "$work/shot.png" ] && cp "$work/shot.png" "$kept" && echo "screenshot kept in $kept"
    echo "FAIL: $*"
    exit 1
}

odbc=$work/odbc
mkdir -p "$odbc"
export ODBCSYSINI=$odbc
long=$(printf 'L%.0s' $(seq 200))
# The drivers installed by unixODBC's own odbcinst, with a comment of the
# administrator's above them; the data sources as an administrator writes
# them: comments, odd spacing, a data source whose over-long name hides
# nothing, and a connection string of 3,000 bytes in another driver's.
printf '[Zolvane! ODBC Driver]\nDescription=Zolvane driver\nDriver=/usr/lib/libzvodbc.so\n\n[Other Driver]\nDriver=/usr/lib/libother.so\n' \
    > "$work/drivers.tmpl"
: > "$odbc/odbc.ini"
odbcinst -i -d -f "$work/drivers.tmpl" >/dev/null || fail "odbcinst could not seed $odbc"
{ printf '# drivers of this machine\n'; cat "$odbc/odbcinst.ini"; } > "$work/odbcinst.ini" && mv "$work/odbcinst.ini" "$odbc/"
{
    printf '; System data sources\n# kept by hand\n\n[%s]\nDriver=Zolvane! ODBC Driver\n\n' "$long"
    printf '[ZvData]\nDriver   =   Zolvane! ODBC Driver\nDatabase = /data/zv    ; the ledger\n\n'
    printf '[Plain]\nDriver=Other Driver\nConnection=%s\n\n' "$(printf 'x%.0s' $(seq 3000))"
    printf '[ZvSales]\n; sales\nDriver=Zolvane! ODBC Driver\n'
} > "$odbc/odbc.ini"

# The file as it was less the given lines, each the first such line after
# the one before it: what a Remove must leave.
minus() {   # minus FILE LINE...: writes the text to standard output
    python3 - "$@" <<'PY'
import sys
text = open(sys.argv[1], 'rb').read().decode('latin-1').split('\n')
at = 0
for line in sys.argv[2:]:
    at = text.index(line, at)
    del text[at]
sys.stdout.buffer.write('\n'.join(text).encode('latin-1'))
PY
}
same_as() {   # same_as FILE EXPECTED WHAT: FILE holds exactly the bytes of EXPECTED
    cmp -s "$odbc/$1" "$2" || { diff "$2" "$odbc/$1" | cut -c1-200; fail "$3: $1 differs"; }
}
windows() { xdotool search --onlyvisible --name "^Zolvane! Registry Cleanup$" 2>/dev/null | wc -l; }
# A message box over the window, answered with Enter at the focused window.
answer_message() {   # answer_message WHAT
    local i
    for i in $(seq 80); do [ "$(windows)" -ge 2 ] && break; sleep 0.25; done
    [ "$(windows)" -ge 2 ] || fail "$1: no message box"
    xdotool key Return
    for i in $(seq 80); do [ "$(windows)" -eq 1 ] && return 0; sleep 0.25; done
    fail "$1: Enter left the message box open"
}

start() {   # starts zvregclean; cx, cy: its client area on the screen
    startTool
    eval "$(xdotool getwindowgeometry --shell "$id")"
    border=$(( (WIDTH - 450) / 2 ))
    top=$(( HEIGHT - 350 - border ))
    cx=$(( X + border )); cy=$(( Y + top ))
    # The tree's rows start inside its one-pixel border.
    tx=$(( cx + 11 )); ty=$(( cy + 11 ))
}
shot() { /usr/bin/import -window root "$work/shot.png" || fail "import"; }
# How many rows from the top of the tree show something right of the lines.
rows() {
    local n=0 row mean
    for row in 0 1 2 3 4 5 6 7; do
        mean=$(/usr/bin/convert "$work/shot.png" -crop 280x16+$((tx + 24))+$((ty + 20 * row + 2)) +repage \
            -colorspace gray -threshold 50% -format '%[fx:mean]' info:)
        [ "$mean" = 1 ] && break
        n=$((n + 1))
    done
    echo $n
}
expect_rows() {   # expect_rows N WHAT: the tree shows N rows (waits for the repaint)
    local i
    for i in $(seq 40); do
        shot
        [ "$(rows)" -eq "$1" ] && return 0
        sleep 0.25
    done
    fail "$2: the tree shows $(rows) rows, not $1"
}
click() { pointer "$1" "$2"; xdotool click 1; }
# The attachments: the buttons' bottom 15 and the tree's bottom 50 pixels
# above the bottom of a client area of a height.
button_top() { echo $(( $1 - 1 - 15 - 18 )); }
tree_bottom() { echo $(( $1 - 1 - 50 )); }
click_row() { click $((tx + 40)) $((ty + 20 * $1 + 10)); }
remove() {   # remove FILE: presses Remove and waits until FILE changes
    local before
    before=$(cat "$odbc/$1")
    click $((cx + 75 + 62)) $((cy + $(button_top 350) + 9))
    for i in $(seq 40); do [ "$(cat "$odbc/$1")" != "$before" ] && return 0; sleep 0.25; done
    fail "Remove left $1 as it was"
}

start
# Drivers, the driver, System Data Sources and its three.
expect_rows 6 "at the start"

click_row 5    # ZvSales
minus "$odbc/odbc.ini" "[ZvSales]" "Driver=Zolvane! ODBC Driver" > "$work/odbc.expected"
remove odbc.ini
# The tree is read again after every deletion is written.
expect_rows 5 "after removing ZvSales"
same_as odbc.ini "$work/odbc.expected" "removing ZvSales"

click_row 0    # the "Drivers" group
minus "$odbc/odbcinst.ini" "[Zolvane! ODBC Driver]" "Description=Zolvane driver" "Driver=/usr/lib/libzvodbc.so" \
    "UsageCount=1" > "$work/odbcinst.expected"
remove odbcinst.ini
expect_rows 3 "after removing the driver"
same_as odbcinst.ini "$work/odbcinst.expected" "removing the Drivers group"
same_as odbc.ini "$work/odbc.expected" "removing the Drivers group"

click_row 0    # "System Data Sources"
minus "$odbc/odbc.ini" "[$long]" "Driver=Zolvane! ODBC Driver" "[ZvData]" "Driver   =   Zolvane! ODBC Driver" \
    "Database = /data/zv    ; the ledger" > "$work/odbc.expected"
remove odbc.ini
# The one row "No entries for Zolvane! ODBC".
expect_rows 1 "with nothing left"
same_as odbc.ini "$work/odbc.expected" "removing the System Data Sources group"

# Resizing: the Close button (never focused) and the tree's bottom border
# move with the bottom; nothing else changes.
/usr/bin/convert "$work/shot.png" -crop 125x19+$((cx + 250))+$((cy + $(button_top 350))) +repage "$work/close-before.png"
/usr/bin/convert "$work/shot.png" -crop 430x2+$((cx + 10))+$((cy + $(tree_bottom 350))) +repage "$work/edge-before.png"
grow=120
xdotool windowsize "$id" "$WIDTH" $((HEIGHT + grow))
height=$((350 + grow))
for i in $(seq 40); do
    shot
    /usr/bin/convert "$work/shot.png" -crop 125x19+$((cx + 250))+$((cy + $(button_top $height))) +repage "$work/close-after.png"
    /usr/bin/convert "$work/shot.png" -crop 430x2+$((cx + 10))+$((cy + $(tree_bottom $height))) +repage "$work/edge-after.png"
    moved=$(/usr/bin/compare -metric AE "$work/close-before.png" "$work/close-after.png" null: 2>&1 | cut -d' ' -f1)
    stretched=$(/usr/bin/compare -metric AE "$work/edge-before.png" "$work/edge-after.png" null: 2>&1 | cut -d' ' -f1)
    [ "$moved" = 0 ] && [ "$stretched" = 0 ] && break
    sleep 0.25
done
[ "$moved" = 0 ] || fail "after the resize the Close button is not 15 pixels above the bottom ($moved pixels differ)"
[ "$stretched" = 0 ] || fail "after the resize the tree's bottom is not 50 pixels above the bottom ($stretched pixels differ)"

click $((cx + 250 + 62)) $((cy + $(button_top $height) + 9))
for i in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "Close did not end zvregclean"
wait $pid; rc=$?
pid=
[ $rc -eq 0 ] || fail "zvregclean ended with $rc"

# A file with its own [ODBC Data Sources] section, read-only: a Remove
# gives a message and the file stays as it was.
printf '[ODBC Data Sources]\nZvData = Zolvane! ODBC Driver\nPlain=Other Driver\nZvSales=Zolvane! ODBC Driver\n\n; ours\n[ZvData]\nDriver=Zolvane! ODBC Driver\n\n[Plain]\nDriver=Other Driver\n\n[ZvSales]\nDriver=Zolvane! ODBC Driver\n' \
    > "$odbc/odbc.ini"
cp "$odbc/odbc.ini" "$work/odbc.expected"
chmod 444 "$odbc/odbc.ini"
start
expect_rows 3 "with a listing section"    # no driver: System Data Sources and its two
click_row 1    # ZvData
click $((cx + 75 + 62)) $((cy + $(button_top 350) + 9))
answer_message "removing from a read-only file"
same_as odbc.ini "$work/odbc.expected" "removing from a read-only file"
kill $pid; wait $pid 2>/dev/null; pid=
chmod 644 "$odbc/odbc.ini"

# Writable, while another program gives ZvSales to another driver after
# the tree showed it: the group's Remove takes ZvData with its listing line,
# keeps ZvSales and says so.
start
expect_rows 3 "with a listing section"
sed -i '/^\[ZvSales\]$/,$ s/^Driver=Zolvane! ODBC Driver$/Driver=Other Driver/' "$odbc/odbc.ini"
minus "$odbc/odbc.ini" "ZvData = Zolvane! ODBC Driver" "[ZvData]" "Driver=Zolvane! ODBC Driver" > "$work/odbc.expected"
click_row 0    # "System Data Sources"
remove odbc.ini
answer_message "removing a data source changed meanwhile"
same_as odbc.ini "$work/odbc.expected" "removing the group of a listed file"
kill $pid; wait $pid 2>/dev/null; pid=

# Written by hand in the indented style: another driver's source indented
# inside one of ours, and one of ours with its entries indented (one led by
# a vertical tab). The driver manager reads both of ours as the driver's:
# the tree lists them, and the group's Remove takes their headers and
# entries and leaves the other driver's indented lines where they were.
cp "$odbc/odbc.ini" "$work/kept.ini"
printf '[Before]\nDriver=Other Driver\n\n[ZvA]\nDriver=Zolvane! ODBC Driver\n  [pgKeep]\n  Driver=PostgreSQL Unicode\n  Servername=important\n\n[ZvB]\n  Driver = Zolvane! ODBC Driver\n\vDatabase = /data/b\n' \
    > "$odbc/odbc.ini"
minus "$odbc/odbc.ini" "[ZvA]" "Driver=Zolvane! ODBC Driver" "[ZvB]" "  Driver = Zolvane! ODBC Driver" \
    $'\vDatabase = /data/b' > "$work/odbc.expected"
start
expect_rows 3 "with indented lines"    # System Data Sources, ZvA and ZvB
click_row 0    # "System Data Sources"
remove odbc.ini
expect_rows 1 "after removing the indented ones"
same_as odbc.ini "$work/odbc.expected" "removing the indented ones"
kill $pid; wait $pid 2>/dev/null; pid=
cp "$work/kept.ini" "$odbc/odbc.ini"

# Another program holds the lock on the file's folder (the one every
# zvregclean holds while it changes a file there) through a Remove: the
# caption says the tool waits, the window paints what another window
# uncovers, and after 20 s a message says another program kept the file
# locked; the file stays.
cp "$odbc/odbc.ini" "$work/odbc.expected"
start
expect_rows 2 "before another program's lock"
flock "$odbc" sleep 60 & holder=$!
# The other program holds the lock once a try to take it fails.
for i in $(seq 100); do flock -n "$odbc" true || break; sleep 0.1; done
flock -n "$odbc" true && { kill $holder; fail "the other program did not take the lock"; }
click_row 1    # ZvSales
click $((cx + 75 + 62)) $((cy + $(button_top 350) + 9))
for i in $(seq 40); do [[ "$(xdotool getwindowname "$id")" == *"Waiting for another program: odbc.ini"* ]] && break; sleep 0.25; done
[[ "$(xdotool getwindowname "$id")" == *"Waiting for another program"* ]] \
    || { kill $holder; fail "the caption does not tell of the wait: $(xdotool getwindowname "$id")"; }
closebox() { shot; /usr/bin/convert "$work/shot.png" -crop 125x19+$((cx + 250))+$((cy + $(button_top 350))) +repage "$work/$1.png"; }
closebox waiting
xmessage -geometry 300x120+$((cx + 200))+$((cy + 250)) "over the buttons" & cover=$!
timeout 20 xdotool search --sync --onlyvisible --name "^xmessage$" >/dev/null \
    || { kill $cover $holder; fail "xmessage showed no window"; }
kill $cover; wait $cover 2>/dev/null
for i in $(seq 20); do
    sleep 0.25; closebox uncovered
    [ "$(/usr/bin/compare -metric AE "$work/waiting.png" "$work/uncovered.png" null: 2>&1 | cut -d' ' -f1)" = 0 ] && break
done
[ "$(/usr/bin/compare -metric AE "$work/waiting.png" "$work/uncovered.png" null: 2>&1 | cut -d' ' -f1)" = 0 ] \
    || { kill $holder; fail "the window did not paint what another window uncovered while it waited"; }
answer_message "removing while another program holds the lock"
kill $holder; wait $holder 2>/dev/null
same_as odbc.ini "$work/odbc.expected" "removing while another program holds the lock"
[ "$(xdotool getwindowname "$id")" = "Zolvane! Registry Cleanup" ] || fail "the caption kept $(xdotool getwindowname "$id")"
kill $pid; wait $pid 2>/dev/null; pid=

# A FIFO named odbc.ini: the window comes up all the same and a message
# names the file.
rm "$odbc/odbc.ini"
mkfifo "$odbc/odbc.ini"
start
answer_message "a FIFO named odbc.ini"
kill $pid; wait $pid 2>/dev/null; pid=
rm "$odbc/odbc.ini"
echo "PASS"
