#!/usr/bin/env bash
# zv.sh - set up, build and run the Zolvane runtime, or run every test.
#   ./zv.sh run [arguments of zvcombined]
#   ./zv.sh test
# Both install what a fresh Debian 12 machine is missing, configure and build.
set -euo pipefail
cd "$(dirname "$0")"
top=$(pwd)

packages=(build-essential cmake ninja-build pkg-config libwxgtk3.2-dev libgtest-dev googletest
          xvfb xauth xdotool xclip electric-fence zlib1g-dev libjpeg-dev libpng-dev libtiff-dev
          fonts-dejavu-core locales python3 python3-pyftpdlib libfontconfig-dev libx11-dev
          libcups2-dev cups-daemon cups-client cups libgtk-3-dev libxtst-dev
          unixodbc-dev odbcinst libcairo2-dev imagemagick poppler-utils ghostscript
          openbox wmctrl x11-utils lua5.4 liblmdb-dev acl fonts-droid-fallback)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        echo "Installing: ${missing[*]}"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
    fi
}

build() {   # build <folder> <cmake options...>
    local dir=$1; shift
    cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir"
}

# What "run" builds: the release configuration, in its own folder.
build_release() {
    build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_TESTS=OFF
}

# Whether the arguments of zvcombined are a batch run: a configuration file
# ("-" and its name) whose LOGGING statement carries UNATTENDED, and a
# procedure (PROC) to run, so that no one is asked anything.
batch_run() {
    local unattended="" proc=""
    for a in "$@"; do
        case "$a" in
        -?*)
            if [ -f "${a#-}" ] && grep -qiE '^[[:space:]]*LOGGING[[:space:]].*UNATTENDED' "${a#-}"; then
                unattended=1
            fi
            ;;
        [Pp][Rr][Oo][Cc]) proc=1 ;;
        esac
    done
    [ -n "$unattended" ] && [ -n "$proc" ]
}

no_desktop() {
    cat >&2 <<'EOF'
The runtime needs a desktop: DISPLAY is not set (a remote shell, a container
or a service has none), so its window cannot be shown and nothing can be
typed into it. Start it from a terminal of a desktop session, or run a batch
procedure, which needs no one at the keyboard and runs on a virtual screen:

    ./zv.sh run -/path/to/batch.sys PROC build.prc

where batch.sys holds a LOGGING statement with UNATTENDED, for example

    LOGGING 6, %HOME%/build-log.txt, UNATTENDED

and build.prc the commands to run, its last line SYSTEM (or SYSTEM n).
EOF
}

cmd=${1:-}
shift || true
case "$cmd" in
run)
    install_missing
    build_release
    if [ -z "${DISPLAY:-}" ]; then
        if ! batch_run "$@"; then
            no_desktop
            exit 97
        fi
        # A batch run needs no one at the keyboard: its window opens on a
        # virtual screen.
        exec xvfb-run -a "$top/build/release/zvcombined" "$@"
    fi
    exec "$top/build/release/zvcombined" "$@"
    ;;
test)
    install_missing
    # The run command's build, with its own options and flags: the tests
    # fail whenever "run" would not build, or builds with a warning. It is
    # made beside the test build (the two share no object: one is optimised,
    # the other has the sanitizers), so that each fills the processors the
    # other leaves idle while it links.
    log=$(mktemp)
    build_release > "$log" 2>&1 &
    release=$!
    test_code=0
    build build/test -DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON -DZV_TESTS=ON -DZV_BENCH=OFF || test_code=$?
    release_code=0
    wait $release || release_code=$?
    cat "$log"
    if [ $release_code -ne 0 ]; then
        rm -f "$log"
        echo "The release build (./zv.sh run) failed." >&2
        exit 1
    fi
    if grep -q "warning:" "$log"; then
        rm -f "$log"
        echo "The release build (./zv.sh run) has warnings." >&2
        exit 1
    fi
    rm -f "$log"
    if [ $test_code -ne 0 ]; then
        echo "The test build failed." >&2
        exit 1
    fi
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:handle_segv=1:allow_user_segv_handler=1"
    export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export NO_AT_BRIDGE=1
    # The tests never read or write the user's own home folder; each test
    # program also makes a home of its own.
    HOME=$(mktemp -d "${TMPDIR:-/tmp}/zvtesthome.XXXXXX")
    export HOME
    unset XDG_CONFIG_HOME
    # One display for the whole run; tests that need keyboard focus start their own.
    # It never resets: a reset, each time its last client leaves, drops a test
    # that connects at that moment. It takes 2048 clients, not 256: the tests
    # running at once hold a connection for each program and tool they run,
    # and the server refuses every client past its limit, which the toolkit
    # reports as "Unable to initialize GTK+". It repeats no key (-r): a key
    # whose release a busy machine holds up past the repeat delay would be
    # typed again.
    code=0
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset -maxclients 2048 -r" \
        ctest --test-dir build/test --output-on-failure -j "$(nproc)" "$@" || code=$?
    rm -rf "$HOME"
    exit $code
    ;;
*)
    echo "usage: $0 run [arguments] | $0 test" >&2
    exit 2
    ;;
esac
