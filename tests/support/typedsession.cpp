// typedsession.cpp - the real zvcombined with keys typed into its window.
#include "support/typedsession.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/privatedisplay.h"
#include "support/windowshot.h"

const char* const TYPED_SCRIPT_HEAD = R"(exec 3<&0
"$ZV" $ZVARGS 0<&3 3<&- &
pid=$!
for i in $(seq 1 600); do grep -q "Startup processing has finished" out.txt && break; sleep 0.1; done
sleep 0.5
w=$(xdotool search --onlyvisible --pid $pid --name "^Command Console$" | tail -1)
[ -n "$w" ] || w=$(xdotool search --onlyvisible --pid $pid | tail -1)
[ -n "$w" ] || { kill $pid; exit 120; }
xdotool windowraise $w
# A click puts the keyboard focus on the character window.
xdotool mousemove --window $w 200 200 click 1
sleep 0.5
xdotool windowfocus --sync $w
sleep 1
t() { xdotool type --delay 20 "$1"; xdotool key Return; }
k() { xdotool key "$1"; }
shot() { sleep 1.5; xdotool windowraise $w; sleep 0.5; "$SHOT" $w "$1.ppm"; }
)";

const char* const TYPED_SCRIPT_TAIL = R"(wait $pid
)";

// Runs script once on the display: the exit code, or -1 when it has not
// ended within 40 seconds (a run takes a few).
static int runTypedOn(const TempDir& dir, int master, const std::string& display)
{
    std::string slave = ptsname(master);
    pid_t pid = fork();
    if (pid == 0) {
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
        unsetenv("XDG_CONFIG_HOME");
        quietLeakSuppressions();
        execl("/bin/sh", "sh", dir.file("keys.sh").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    for (int waited = 0; waited < 800 && !ended; waited++) {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int runTyped(const TempDir& dir, const std::string& script)
{
    writeFile(dir.file("keys.sh"), script);
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return -1;
    int code = -1;
    for (int attempt = 0; attempt < 4 && code == -1; attempt++) {
        PrivateDisplay display;
        if (display.name.empty())
            continue;
        unlink(dir.file("keys.txt").c_str());
        markUsedToday(dir.path());
        markAnotherSessionLive(dir.path());
        code = runTypedOn(dir, master, display.name);
    }
    close(master);
    return code;
}

std::string readyLine(int lineNumber)
{
    return std::to_string(lineNumber) +
           " OPEN #2: \"NAME=ready.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #2: \"ready\" : CLOSE #2:\n";
}

// The program's start-up, its window and the focus; a second and a half
// after ready.txt appears the program waits for its input.
static const char* const PROGRAM_SCRIPT_HEAD = R"("$ZV" $ZVARGS &
pid=$!
for i in $(seq 1 900); do [ -f ready.txt ] && break; sleep 0.1; done
sleep 1.5
w=$(xdotool search --onlyvisible --pid $pid --name '^Zolvane' | head -1)
[ -n "$w" ] || { kill $pid; exit 120; }
xdotool windowraise $w
eval $(xdotool getwindowgeometry --shell $w)
k() { xdotool key "$1"; sleep 0.2; }
ty() { xdotool type --delay 40 "$1"; }
)";

int runProgramTyped(const TempDir& dir, const std::string& configuration, const std::string& procedure,
                    const std::string& keys, int clickX, int clickY)
{
    writeFile(dir.file("run.sys"), configuration);
    writeFile(dir.file("run.prc"), procedure);
    const std::string focus = "xdotool mousemove --window $w " + std::to_string(clickX) + " " +
                              std::to_string(clickY) + " click 1\nsleep 0.5\n";
    return runTyped(dir, "ZVARGS='-" + dir.file("run.sys") + " PROC run.prc'\n" + PROGRAM_SCRIPT_HEAD + focus +
                             keys + "wait $pid\n");
}

void keepShotOnFailure(const TempDir& dir, const std::string& name)
{
    if (!::testing::Test::HasFailure() || !fileExists(dir.file("shot.png")))
        return;
    mkdir("screenshots", 0755);
    writeFile("screenshots/" + name + ".png", readFile(dir.file("shot.png")));
}
