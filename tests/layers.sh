#!/usr/bin/env bash
# layers.sh - checks the include directions between the folders of the tree.
#   layers.sh [ROOT]
# Each folder is one library and may include only from the folders below it
# (and itself); only the screen side and the top layer include the toolkit.
# Prints every offending include as "file:line: ..." and exits 1.
set -u
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2

# folder: the folders it may include from.
matrix='
core:     core
files:    core files
link:     core files link
compiler: core files link compiler
interp:   core files link compiler interp
command:  core files link compiler interp command
screen:   core files link screen
gui:      core files link screen gui
print:    core files link screen gui print
app:      core files link compiler interp command screen gui print app
bench:    core files link compiler interp command screen gui print app bench
regclean: regclean
'
# Folders that may include the toolkit's headers.
toolkit='screen gui print app'

folders=$(awk -F: 'NF > 1 { print $1 }' <<<"$matrix" | while read -r f; do [ -d "$f" ] && echo "$f"; done)
[ -n "$folders" ] || { echo "layers.sh: no folders of the tree under $root" >&2; exit 2; }
tops=$(ls -d */ 2>/dev/null | tr -d /)

# shellcheck disable=SC2086
grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include' $folders |
awk -v matrix="$matrix" -v toolkit="$toolkit" -v tops="$tops" '
BEGIN {
    n = split(matrix, rows, "\n")
    for (i = 1; i <= n; i++) {
        if (split(rows[i], kv, ":") < 2) continue
        m = split(kv[2], allowed, " ")
        for (j = 1; j <= m; j++) ok[kv[1], allowed[j]] = 1
    }
    m = split(toolkit, t, " "); for (j = 1; j <= m; j++) tk[t[j]] = 1
    m = split(tops, t, "\n"); for (j = 1; j <= m; j++) top[t[j]] = 1
    status = 0
}
{
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
    text = substr(rest, length(line) + 2)
    folder = file; sub(/\/.*/, "", folder)
    if (match(text, /"[^"\/]+\//)) {
        target = substr(text, RSTART + 1, RLENGTH - 2)
        if ((target in top) && !((folder, target) in ok)) {
            printf "%s:%s: %s/ may not include %s/: %s\n", file, line, folder, target, text; status = 1
        }
    } else if (text ~ /<wx\// && !(folder in tk)) {
        printf "%s:%s: %s/ may not include the toolkit: %s\n", file, line, folder, text; status = 1
    }
}
END {
    if (status == 0) print "include directions: every folder keeps to its layer"
    exit status
}'
