// typedsession.cpp - the real zvcombined with keys typed into its window.
#include "support/typedsession.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/privatedisplay.h"
#include "support/windowshot.h"

// The keys go where a user's keys go: to the window that has the focus, which
// the program (or the window manager) gives it; nothing here clicks or
// focuses it. The script waits until the focus is on a window of the
// program whose title matches $want (with $strict empty, on any window of
// the program while none matches) and calls it $w (its size in $WIDTH and
// $HEIGHT); a program that never gives it the focus ends the script with
// 120. A window smaller than any of the program's screens (a frame not
// laid out yet on a busy machine) is waited on until it has its size.
static const char* const FOCUSED_WINDOW_WAIT = R"sh(w=
for i in $(seq 1 600); do
    f=$(xdotool getwindowfocus 2>/dev/null)
    if [ -n "$f" ] && [ "$(xdotool getwindowpid $f 2>/dev/null)" = "$pid" ]; then
        c=$(xdotool search --all --onlyvisible --pid $pid --name "$want" 2>/dev/null)
        if { [ -z "$c" ] && [ -z "$strict" ]; } || echo "$c" | grep -qx "$f"; then
            eval $(xdotool getwindowgeometry --shell $f 2>/dev/null)
            [ "${WIDTH:-0}" -ge 300 ] && [ "${HEIGHT:-0}" -ge 200 ] && { w=$f; break; }
        fi
    fi
    sleep 0.1
done
if [ -z "$w" ]; then
    # What had the focus instead, and the program's shown windows, for the
    # test's failure message; the screen as it was, for a reviewer.
    {
        echo "focused: $f $(xdotool getwindowname $f 2>/dev/null) (pid $(xdotool getwindowpid $f 2>/dev/null))"
        for x in $(xdotool search --all --onlyvisible --pid $pid 2>/dev/null); do
            echo "shown: $x $(xdotool getwindowname $x 2>/dev/null) $(xdotool getwindowgeometry $x 2>/dev/null | tr '\n' ' ')"
            xprop -id $x WM_NORMAL_HINTS _NET_WM_STATE WM_STATE 2>/dev/null | tr '\n' ' '; echo
        done
    } > focus-wait.txt 2>&1
    /usr/bin/import -window root shot.png 2>/dev/null
    kill $pid; exit 120
fi
eval $(xdotool getwindowgeometry --shell $w)
)sh";

// Opens a typed script; ZVARGS must be set before it. The shell gives a background program
// /dev/null as standard input, so the terminal is kept on descriptor 3 and handed back. The
// configurations named in ZVARGS are gathered into typed.sys, with the log line the start-up wait
// needs added last. With SHOTS_CHECKED set, shot offers its picture as look-NAME.ppm, moved into
// place whole, and takes a new one until where-NAME.txt holds an answer, for 80 rounds at most.
const std::string TYPED_SCRIPT_HEAD = std::string(R"(exec 3<&0
: > typed.sys
for a in $ZVARGS; do case "$a" in -*) [ -f "${a#-}" ] && cat "${a#-}" >> typed.sys;; esac; done
echo "LOGGING 10, typed.log" >> typed.sys
"$ZV" $ZVARGS -typed.sys 0<&3 3<&- &
pid=$!
for i in $(seq 1 600); do grep -q "Startup processing has finished" typed.log 2>/dev/null && break; sleep 0.1; done
want='^Command Console$'
)") + FOCUSED_WINDOW_WAIT + R"(
t() { xdotool type --delay 20 "$1"; xdotool key Return; }
k() { xdotool key "$1"; }
shot() {
    sleep 1.5; xdotool windowraise $w; sleep 0.5
    "$SHOT" $w "$1.ppm"
    [ -n "$SHOTS_CHECKED" ] || return 0
    for n in $(seq 1 80); do
        rm -f "where-$1.txt"
        cp "$1.ppm" "look-$1.grab" && mv "look-$1.grab" "look-$1.ppm"
        for i in $(seq 1 600); do [ -f "where-$1.txt" ] && break; sleep 0.05; done
        read A < "where-$1.txt"
        [ -n "$A" ] && return 0
        sleep 0.25
        "$SHOT" $w "$1.ppm"
    done
}
)";

// As the script's last command, this makes the program's exit code the script's own.
const char* const TYPED_SCRIPT_TAIL = R"(wait $pid
)";

// Answers each grab a look step left in the folder (look-NAME.ppm) with
// where-NAME.txt, written whole under its final name.
static void answerLooks(const TempDir& dir, const LookAnswer& look)
{
    DIR* folder = opendir(dir.path().c_str());
    if (!folder)
        return;
    // The names are collected and the folder closed before anything is changed, since reading a
    // directory while files come and go in it may skip or repeat entries.
    std::vector<std::string> names;
    while (dirent* entry = readdir(folder)) {
        const std::string file = entry->d_name;
        // "look-" and ".ppm" take 9 characters, so the name between them has at least one:
        // "look-menu.ppm" has 13 and yields the 4 of "menu". Files still ending in .grab do not
        // match.
        if (file.size() > 9 && file.compare(0, 5, "look-") == 0 && file.compare(file.size() - 4, 4, ".ppm") == 0)
            names.push_back(file.substr(5, file.size() - 9));
    }
    closedir(folder);
    for (const std::string& name : names) {
        WindowShot shot;
        const std::string picture = dir.file("look-" + name + ".ppm");
        // A picture that cannot be read gets an empty answer, which makes the script take another.
        const std::string answer = readPpm(picture, shot) ? look(name, shot) : "";
        // Removed before the answer appears: once the script has its answer it may put the next
        // picture under this same name, and a later unlink would take that one away.
        unlink(picture.c_str());
        writeFile(dir.file("where-" + name + ".tmp"), answer + "\n");
        rename(dir.file("where-" + name + ".tmp").c_str(), dir.file("where-" + name + ".txt").c_str());
    }
}

// Runs script once on the display: the exit code, or -1 when it has not
// ended within seven minutes (a run takes a few seconds; the limit only
// catches a run that hangs, even on a loaded machine).
static int runTypedOn(const TempDir& dir, int master, const std::string& display, const LookAnswer& look)
{
    // Copied before the fork, since ptsname returns a static buffer.
    std::string slave = ptsname(master);
    pid_t pid = fork();
    if (pid == 0) {
        // A new session frees the child from the test's terminal, lets the tty opened next become
        // its controlling terminal, and makes its pid a group id, which the kill at the time limit
        // relies on.
        setsid();
        int tty = open(slave.c_str(), O_RDWR);
        int out = open(dir.file("out.txt").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        if (tty < 0 || out < 0 || chdir(dir.path().c_str()) != 0)
            _exit(127);
        dup2(tty, 0);
        dup2(out, 1);
        dup2(out, 2);
        setenv("HOME", dir.path().c_str(), 1);
        setenv("ZV", zvcombinedPath().c_str(), 1);
        setenv("SHOT", windowShotToolPath().c_str(), 1);
        setenv("DISPLAY", display.c_str(), 1);
        // Without an answerer the script must not wait for answers, so the variable is set only
        // when there is one.
        if (look)
            setenv("SHOTS_CHECKED", "1", 1);
        unsetenv("XDG_CONFIG_HOME");
        quietLeakSuppressions();
        execl("/bin/sh", "sh", dir.file("keys.sh").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    // 8400 rounds of 50 ms are 420 seconds, the seven minutes; time spent in answerLooks comes on
    // top. Pictures are answered from this loop, so the script's waits depend on it turning.
    for (int waited = 0; waited < 8400 && !ended; waited++) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended && look)
            answerLooks(dir, look);
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
        // The negative pid reaches the whole group, so the program the script started in the
        // background goes with the shell.
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A script fragment to insert after pid is set: it waits for another window of the same program
// and points $w at it. With strict set, a window with a different title is never taken. The
// pattern lands between single quotes, so it must not contain one.
std::string focusedWindowWait(const std::string& titlePattern)
{
    return "want='" + titlePattern + "'\nstrict=1\n" + FOCUSED_WINDOW_WAIT;
}

// The common path of all typed runs: writes the script, opens a pseudo-terminal and a display of
// its own, marks the home folder and runs the script once. Gives the script's exit code, or -1
// when the terminal or display could not be had or runTypedOn gave -1.
static int runTypedLooking(const TempDir& dir, const std::string& script, const LookAnswer& look)
{
    writeFile(dir.file("keys.sh"), script);
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return -1;
    int code = -1;
    PrivateDisplay display;
    if (display.name.empty()) {
        ADD_FAILURE() << "no X server could be started for the typed keys";
    } else {
        unlink(dir.file("keys.txt").c_str());
        // Both marks must be in place before the program starts, or the start-up dialog would take
        // the focus the script waits for.
        markUsedToday(dir.path());
        markAnotherSessionLive(dir.path());
        code = runTypedOn(dir, master, display.name, look);
        // The focus wait writes this file only when it gives up, just before it exits with 120, so
        // its content explains that code.
        if (fileExists(dir.file("focus-wait.txt")))
            ADD_FAILURE() << "no window of the program that the keys are for took the focus:\n"
                          << readFile(dir.file("focus-wait.txt"));
    }
    // Kept open until the script has ended, because closing the master side hangs up the terminal
    // the program reads from.
    close(master);
    return code;
}

// With no answerer, each shot takes a single picture and goes on without checking it.
int runTyped(const TempDir& dir, const std::string& script)
{
    return runTypedLooking(dir, script, {});
}

// Keeps a copy of the picture as screenshots/<test>-<name>, for a reviewer to look at.
static void keepPictureOfFailure(const std::string& picture, const std::string& name)
{
    // Fails harmlessly when the folder is already there.
    mkdir("screenshots", 0755);
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string prefix = test ? std::string(test->test_suite_name()) + "." + test->name() + "-" : "";
    // Parameterized tests carry slashes in their names, which would be read as folders:
    // "Sizes/Grid.Draws/0-" becomes "Sizes_Grid.Draws_0-".
    for (char& c : prefix)
        if (c == '/')
            c = '_';
    writeFile("screenshots/" + prefix + name, readFile(picture));
}

// Uses every check twice. During the run a failing check gives an empty answer, so shot takes the
// picture again and a window slow to draw gets time; after the run the last picture of each name
// is checked once more, and only that result can fail the test. A check returns the difference as
// text, empty when the picture is right.
int runTypedChecking(const TempDir& dir, const std::string& script, const std::map<std::string, ShotCheck>& checks)
{
    int code = runTypedLooking(dir, script, [&checks](const std::string& name, const WindowShot& shot) {
        auto check = checks.find(name);
        // A shot without a check is accepted at the first look.
        bool shown = check == checks.end() || check->second(shot).empty();
        return shown ? std::string("shown") : std::string();
    });
    for (const auto& [name, check] : checks) {
        WindowShot shot;
        // Also catches a script that ended before it reached this shot.
        if (!readPpm(dir.file(name + ".ppm"), shot))
            ADD_FAILURE() << "no picture " << name;
        else if (std::string difference = check(shot); !difference.empty()) {
            ADD_FAILURE() << "in the shot " << name << ": " << difference;
            keepPictureOfFailure(dir.file(name + ".ppm"), name + ".ppm");
        }
    }
    return code;
}

int runTypedExpecting(const TempDir& dir, const std::string& script,
                      const std::map<std::string, ConsoleCells>& expected)
{
    std::map<std::string, ShotCheck> checks;
    // Each check owns a copy of its cells, taken by an init-capture, as a structured binding
    // cannot be captured by plain name before C++20.
    for (const auto& [name, cells] : expected)
        checks[name] = [cells = cells](const WindowShot& shot) { return compareConsoleCells(shot, cells); };
    return runTypedChecking(dir, script, checks);
}

// A program line to put after all drawing and before the first input: the script of
// runProgramTyped starts looking for the window once ready.txt exists.
std::string readyLine(int lineNumber)
{
    return std::to_string(lineNumber) +
           " OPEN #2: \"NAME=ready.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #2: \"ready\" : CLOSE #2:\n";
}

// Reads lines of the form number, bar, text: "3|abc" puts "abc" into element 3. Lines without a
// bar, without a leading number or with a number of count or more are passed over. A row that was
// not written stays empty, and the last of several with one number wins.
std::vector<std::string> numberedRowsWritten(const std::string& path, size_t count)
{
    std::vector<std::string> written(count);
    for (std::string line : splitLines(fileExists(path) ? readFile(path) : "")) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t n = 0;
        const size_t bar = line.find('|');
        if (bar != std::string::npos && sscanf(line.c_str(), "%zu", &n) == 1 && n < count)
            written[n] = line.substr(bar + 1);
    }
    return written;
}

std::string listOnTabPagesProgram(const std::string& extraLines)
{
    return "10 DIM H$(2)*8, W(2), F$(2)*8, N$(20)*8, P(20), S(3)\n"
           "20 H$(1)=\"Name\" : H$(2)=\"Price\" : W(1)=10 : W(2)=8 : F$(1)=\"C 8\" : F$(2)=\"N 6.2\"\n"
           "30 FOR I=1 TO 20 : N$(I)=\"R\"&STR$(I) : P(I)=2.25 : NEXT I\n"
           "40 OPEN #3: \"SROW=3,SCOL=2,ROWS=16,COLS=60,TAB=Stock\", DISPLAY, OUTPUT\n"
           "50 OPEN #4: \"SROW=3,SCOL=2,ROWS=16,COLS=60,TAB=Other\", DISPLAY, OUTPUT\n"
           "60 PRINT #3, FIELDS \"2,2,LIST 12/40,HEADERS\": (MAT H$, MAT W, MAT F$)\n"
           "70 PRINT #3, FIELDS \"2,2,LIST 12/40,=\": (MAT N$, MAT P)\n" +
           extraLines + readyLine(80) +
           "90 INPUT #3, FIELDS \"2,2,LIST 12/40,ROWSUB,SEL\": MAT S\n";
}

// The program's start-up and its window; once ready.txt is there, the
// program waits for its input.
static const std::string PROGRAM_SCRIPT_HEAD = std::string(R"("$ZV" $ZVARGS &
pid=$!
for i in $(seq 1 900); do [ -f ready.txt ] && break; sleep 0.1; done
)") + FOCUSED_WINDOW_WAIT + R"(
k() { xdotool key "$1"; sleep 0.2; }
ty() { xdotool type --delay 40 "$1"; }
look() {
    X=
    for n in $(seq 1 100); do
        rm -f "where-$1.txt"
        "$SHOT" $w "look-$1.grab" && mv "look-$1.grab" "look-$1.ppm"
        for i in $(seq 1 600); do [ -f "where-$1.txt" ] && break; sleep 0.05; done
        read X Y < "where-$1.txt"
        [ -n "$X" ] && return
        sleep 0.2
    done
}
)";

// The script expands ZVARGS unquoted, so it splits at spaces into the configuration, PROC and
// run.prc; the folder's path must therefore hold no space. keys must end with a newline, because
// the final wait is appended directly to it.
int runProgramTyped(const TempDir& dir, const std::string& configuration, const std::string& procedure,
                    const std::string& keys, const std::string& focusedTitle, const LookAnswer& look)
{
    writeFile(dir.file("run.sys"), configuration);
    writeFile(dir.file("run.prc"), procedure);
    return runTypedLooking(dir, "ZVARGS='-" + dir.file("run.sys") + " PROC run.prc'\nwant='" + focusedTitle + "'\nstrict=1\n" +
                             PROGRAM_SCRIPT_HEAD + keys + "wait $pid\n",
                           look);
}

void keepShotOnFailure(const TempDir& dir, const std::string& name)
{
    // HasFailure covers what the current test has reported so far, so this belongs after the
    // test's checks.
    if (!::testing::Test::HasFailure() || !fileExists(dir.file("shot.png")))
        return;
    mkdir("screenshots", 0755);
    writeFile("screenshots/" + name + ".png", readFile(dir.file("shot.png")));
}
