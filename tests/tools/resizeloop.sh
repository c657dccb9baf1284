#!/bin/bash
# resizeloop.sh - runs the window-resize family of the end-to-end tests (every
# row, with and without a window manager) a number of rounds in a row while
# the machine is kept busy: as many spinning processes as processors run
# beside the tests for the whole loop and are ended by their process ids when
# it stops. Each round runs as the test command does (the sanitizers'
# options, a home folder of its own, one X server for the run); its log is
# kept in the log folder. Prints one line a round and the counts at the end;
# fails when any round had a failing test.
# Usage: tests/tools/resizeloop.sh [ROUNDS] [LOGFOLDER]   (from the source tree,
#        after the test build; ROUNDS defaults to 20)
# ZV_RESIZE_TESTS replaces the family's ctest name pattern; ZV_RESIZE_SPINNERS
# the number of spinning processes (on a machine shared with other work).
set -u
top=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-20}
logs=${2:-$(mktemp -d "${TMPDIR:-/tmp}/zvresizeloop.XXXXXX")}
mkdir -p "$logs"
family=${ZV_RESIZE_TESTS:-'ThePreviewToolBarFitsItsWindowAtEverySize|WithAListOnATabPageWhileTheWindowShrinksAndGrows|Resiz|Shrink|QuietStandardError'}

spinners=()
stopSpinners() {
    for p in "${spinners[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${spinners[@]}"; do wait "$p" 2>/dev/null; done
    spinners=()
}
trap stopSpinners EXIT
trap 'exit 130' INT TERM
spinnerCount=${ZV_RESIZE_SPINNERS:-$(nproc)}
for i in $(seq 1 "$spinnerCount"); do
    /bin/sh -c 'while :; do :; done' &
    spinners+=($!)
done

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:handle_segv=1:allow_user_segv_handler=1"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export NO_AT_BRIDGE=1
unset XDG_CONFIG_HOME

failedRounds=0
testsRun=0
testsFailed=0
for round in $(seq 1 "$rounds"); do
    log=$logs/round-$round.log
    home=$(mktemp -d "${TMPDIR:-/tmp}/zvtesthome.XXXXXX")
    start=$(date +%s)
    HOME=$home xvfb-run -a -s "-screen 0 1280x1024x24 -noreset -maxclients 2048 -r" \
        ctest --test-dir "$top/build/test" --output-on-failure -j 4 -R "$family" >"$log" 2>&1
    code=$?
    rm -rf "$home"
    summary=$(grep -E '^[0-9]+% tests passed' "$log")
    total=$(echo "$summary" | sed -n 's/.* out of \([0-9]*\).*/\1/p')
    failed=$(echo "$summary" | sed -n 's/.*, \([0-9]*\) tests failed.*/\1/p')
    testsRun=$((testsRun + ${total:-0}))
    testsFailed=$((testsFailed + ${failed:-0}))
    [ "$code" -ne 0 ] && failedRounds=$((failedRounds + 1))
    echo "round $round: ${summary:-no summary (ctest exit $code)}, $(( $(date +%s) - start )) s, load $(cut -d' ' -f1 /proc/loadavg)"
    grep -E '\*\*\*Failed|Timeout|Not Run' "$log" | sed 's/^/    /'
done
echo "$rounds rounds with $spinnerCount spinning processes: $testsRun tests run, $testsFailed failed, $failedRounds rounds failed; logs in $logs"
[ "$failedRounds" -eq 0 ]
