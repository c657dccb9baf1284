#!/usr/bin/env bash
# layers.sh - checks the include directions between the folders of the tree.
#   layers.sh [ROOT]
# Each folder is one library and may include only from the folders below it
# (and itself); only the places that show windows include the toolkit (wx,
# GTK and GDK, X11, cairo).
# An include is resolved as the compiler finds it: a quoted name beside the
# including file first ("../screen/colors.h" included), then from the root;
# an angle-bracket name from the root. Every source extension is read.
# The modules of a floor named in acyclic (a module: the files of one name,
# its .h and its .cpp) include each other without a cycle, through their
# .cpp files as well as their headers.
# The modules of a floor named in steps keep to the steps it lists for them,
# bottom up: a module includes only modules of the steps below its own; the
# modules of a step in braces include each other as well.
# Prints every offending include as "file:line: ..." and each cycle once, at
# its first include, as "file:line: FLOOR/ include cycle: a (place) -> b ...
# -> a", each module followed by where it includes the next; exits 1.
set -u
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2

# folder: the folders it may include from.
matrix='
core:     core
files:    core files
link:     core files link include
compiler: core files link compiler
interp:   core files link compiler interp
command:  core files link compiler interp command
screen:   core files link screen
gui:          core files link screen gui
gui/models:   core files link screen gui/models
gui/toolkit:  core files link screen gui/models gui/toolkit
gui/controls: core files link screen gui/models gui/toolkit gui/controls
gui/windows:  core files link screen gui/models gui/toolkit gui/controls gui/windows
gui/dispatcher: core files link screen gui/models gui/toolkit gui/controls gui/windows gui/dispatcher
print:    core files link screen gui print
app:      core files link compiler interp command screen gui print app
bench:    core files link compiler interp command screen gui print app bench regclean
regclean: regclean
regclean/platform:  regclean/platform
regclean/framework: regclean/platform regclean/framework
regclean/cleanup:   regclean/platform regclean/framework regclean/cleanup
regclean/main:      regclean/platform regclean/framework regclean/cleanup regclean/main
'
# include/ holds the public header of native libraries (zvdll.h), which the
# runtime's side of the call includes as the libraries do.
# A row FOLDER/SUB is a floor inside FOLDER (gui/ and regclean/ have one
# folder a floor): its files include only from the floors it names, and a
# folder that may include FOLDER may include every floor of it.
# The places that may include the toolkit's headers: a folder ("gui/") or a
# file. The screen side's fonts, colours and pictures are toolkit objects;
# app/ holds the toolkit's application object, the process entry that starts
# it and the crash uploader's own window.
toolkit='screen/ gui/ print/ regclean/platform/ app/entry.cpp app/main/ app/uploader.cpp'
# The floors of regclean/ that may include the window system's headers (X11, cairo, fontconfig).
windowsystem='regclean/platform'
# The floors whose modules include each other without a cycle. Not
# gui/controls: a screen control and its native control are the two halves
# of one control and call each other.
acyclic='gui/models gui/toolkit gui/windows gui/dispatcher'
# The steps of a floor's modules, one a line from the bottom ("FLOOR: module
# ..."), as the README's layout table gives them: the lines of its block
# fenced as "layers".
steps=$(awk '/^```layers$/ { on = 1; next } /^```/ { on = 0 } on' README.md 2>/dev/null)
extensions='c cc cpp cxx h hh hpp hxx inc ipp tcc'

folders=$(awk -F: 'NF > 1 && $1 !~ /\// { print $1 }' <<<"$matrix" | while read -r f; do [ -d "$f" ] && echo "$f"; done)
[ -n "$folders" ] || { echo "layers.sh: no folders of the tree under $root" >&2; exit 2; }
tops=$(ls -d */ 2>/dev/null | tr -d /)
includes=()
for e in $extensions; do includes+=(--include="*.$e"); done

# The files of the tree come first (to resolve names against), then the
# include lines, told apart by a marker line.
{
    # shellcheck disable=SC2086
    find $folders -type f
    echo "--includes--"
    # shellcheck disable=SC2086
    grep -rnE "${includes[@]}" '^[[:space:]]*#[[:space:]]*include' $folders
} |
awk -v matrix="$matrix" -v toolkit="$toolkit" -v windowsystem="$windowsystem" -v tops="$tops" -v acyclic="$acyclic" -v steps="$steps" '
function normalize(path,    n, parts, out, i, k) {
    n = split(path, parts, "/")
    k = 0
    for (i = 1; i <= n; i++) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == ".." && k > 0 && out[k] != "..") { k--; continue }
        out[++k] = parts[i]
    }
    path = ""
    for (i = 1; i <= k; i++) path = path (i > 1 ? "/" : "") out[i]
    return path
}
# The floor a path of the tree lies on: FOLDER/SUB when the matrix has
# that row, else its first folder.
function layer(path,    first, inner) {
    first = path; sub(/\/.*/, "", first)
    if (match(path, /^[^\/]+\/[^\/]+\//)) {
        inner = substr(path, 1, RLENGTH - 1)
        if (inner in floor) return inner
    }
    return first
}
# A module: the path without its extension.
function module(path) {
    sub(/\.[^.\/]*$/, "", path)
    return path
}
# The name of a module within its floor.
function short(m) {
    sub(/^.*\//, "", m)
    return m
}
# The strongly connected components of the include edges (Tarjan); every
# component of more than one module holds a cycle.
function connect(v,    i, w, size, m) {
    order[v] = low[v] = ++visits
    stack[++depth] = v; stacked[v] = 1
    for (i = 1; i <= edges[v]; i++) {
        w = edge[v, i]
        if (!(w in order)) {
            connect(w)
            if (low[w] < low[v]) low[v] = low[w]
        } else if (stacked[w] && order[w] < low[v]) low[v] = order[w]
    }
    if (low[v] != order[v]) return
    size = 0
    do {
        m = stack[depth--]; stacked[m] = 0
        component[m] = v; size++
    } while (m != v)
    if (size > 1) reportCycle(v)
}
# The shortest cycle through the first module (by name) of the component
# whose root is root, found breadth first within the component.
function reportCycle(root,    m, start, head, tail, queue, from, v, i, w, path, k, n, chain) {
    start = ""
    for (m in component)
        if (component[m] == root && (start == "" || m < start)) start = m
    head = 1; tail = 0
    queue[++tail] = start
    while (head <= tail && !(start in from)) {
        v = queue[head++]
        for (i = 1; i <= edges[v]; i++) {
            w = edge[v, i]
            if (component[w] != root || (w in from)) continue
            from[w] = v
            queue[++tail] = w
        }
    }
    # The modules back from start to start, then forward.
    n = 0
    path[++n] = start
    for (m = from[start]; m != start; m = from[m]) path[++n] = m
    path[++n] = start
    chain = short(start)
    for (k = n - 1; k >= 1; k--)
        chain = chain " (" place[path[k + 1], path[k]] ") -> " short(path[k])
    printf "%s: %s/ include cycle: %s\n", place[start, path[n - 1]], floorOf[start], chain
    status = 1
}
BEGIN {
    m = split(acyclic, t, " "); for (j = 1; j <= m; j++) noCycles[t[j]] = 1
    n = split(matrix, rows, "\n")
    for (i = 1; i <= n; i++) {
        if (split(rows[i], kv, ":") < 2) continue
        if (kv[1] ~ /\//) floor[kv[1]] = 1
        m = split(kv[2], allowed, " ")
        for (j = 1; j <= m; j++) ok[kv[1], allowed[j]] = 1
    }
    tkCount = split(toolkit, tk, " ")
    m = split(windowsystem, t, " "); for (j = 1; j <= m; j++) ws[t[j]] = 1
    m = split(tops, t, "\n"); for (j = 1; j <= m; j++) top[t[j]] = 1
    n = split(steps, rows, "\n")
    for (i = 1; i <= n; i++) {
        if (split(rows[i], kv, ":") < 2) continue
        f = kv[1]; ordered[f] = 1
        step[f]++
        knotted = kv[2] ~ /\{/
        gsub(/[{}]/, " ", kv[2])
        m = split(kv[2], t, " ")
        for (j = 1; j <= m; j++) {
            stepOf[f "/" t[j]] = step[f]
            listed[f "/" t[j]] = 1
        }
        if (knotted) knot[f, step[f]] = 1
    }
    status = 0
    listing = 1
}
listing && $0 == "--includes--" { listing = 0; next }
listing {
    exists[$0] = 1
    # Every module of an ordered floor has its step.
    f = layer($0); m = module($0)
    if ((f in ordered) && !(m in named)) {
        named[m] = 1
        if (!(m in stepOf)) {
            printf "%s: %s/ module %s is in no step of the floor\x27s order (tests/layers.sh, README.md)\n", $0, f, short(m); status = 1
        }
    }
    next
}
{
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2); line = rest; sub(/:.*/, "", line)
    text = substr(rest, length(line) + 2)
    folder = layer(file)
    if (match(text, /"[^"]+"/)) {
        name = substr(text, RSTART + 1, RLENGTH - 2)
        dir = file; sub(/\/[^\/]*$/, "", dir)
        target = normalize(dir "/" name)
        if (!(target in exists)) target = normalize(name)
    } else if (match(text, /<[^>]+>/)) {
        name = substr(text, RSTART + 1, RLENGTH - 2)
        target = normalize(name)
    } else next
    if (folder ~ /^regclean(\/|$)/ && target ~ /^(X11\/|cairo[\/.-]|fontconfig\/)/) {
        if (!(folder in ws)) {
            printf "%s:%s: %s/ may not include the window system: %s\n", file, line, folder, text; status = 1
        }
        next
    }
    if (target ~ /^(wx|gtk|gdk|gdk-pixbuf|X11|cairo)\// || target ~ /^(gtk|gdk|cairo)[^\/]*\.h$/) {
        mayShow = 0
        for (j = 1; j <= tkCount; j++)
            if (index(file, tk[j]) == 1) mayShow = 1
        if (!mayShow) {
            printf "%s:%s: %s/ may not include the toolkit: %s\n", file, line, folder, text; status = 1
        }
        next
    }
    if (target ~ /^\.\.(\/|$)/) {
        printf "%s:%s: %s/ may not include from outside the tree: %s\n", file, line, folder, text; status = 1
        next
    }
    into = target; sub(/\/.*/, "", into)
    if (into != target && (into in top)) {
        onto = layer(target)
        from = module(file); to = module(target)
        if (onto == folder && (folder in ordered) && from != to && (from in stepOf) && (to in stepOf)) {
            if (stepOf[to] > stepOf[from] || (stepOf[to] == stepOf[from] && !((folder, stepOf[from]) in knot))) {
                printf "%s:%s: %s/ module %s (step %d) may not include %s (step %d): %s\n", file, line, folder,
                       short(from), stepOf[from], short(to), stepOf[to], text; status = 1
            }
        }
        if (onto == folder && (folder in noCycles) && from != to && !((from, to) in place)) {
            place[from, to] = file ":" line
            edge[from, ++edges[from]] = to
            floorOf[from] = floorOf[to] = folder
            modules[from] = modules[to] = 1
        }
        if (!((folder, onto) in ok) && !((folder, into) in ok)) {
            printf "%s:%s: %s/ may not include %s/: %s\n", file, line, folder, onto, text; status = 1
        }
    }
}
END {
    for (m in listed)
        if (!(m in named)) {
            printf "tests/layers.sh: the order of %s/ names module %s, which the tree does not hold\n", layer(m), short(m); status = 1
        }
    for (m in modules)
        if (!(m in order)) connect(m)
    if (status == 0) print "include directions: every folder keeps to its layer"
    exit status
}'
