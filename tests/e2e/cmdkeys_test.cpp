// The real zvcombined at its prompt, with keys typed into its window through
// the X server (each run on a display of its own, so that the window keeps
// the keyboard focus): AUTO numbering, a listed line brought back with the
// up key, edited and entered again, recall keys, and SYSTEM n.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/privatedisplay.h"
#include "support/testsupport.h"

namespace {

// Runs script once on the display: the exit code, or -1 when it has not
// ended within 40 seconds (a run takes a few).
int runTypedOn(const TempDir& dir, int master, const std::string& display)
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

// Runs script (a shell script that finds $ZV's window and types into it)
// on an X server of its own, with zvcombined's standard input a terminal so
// that its prompt reads the window's keys. The exit code, or -1.
// On a loaded machine the typed keys now and then do not all reach the
// window and the run never ends; such a run is made again, from the start,
// on a new server (a fault of the runtime fails every run alike).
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

// The script's head: zvcombined started on the terminal, its window found
// once start-up has finished (its log is out.txt) and focused, then a second
// more: on a loaded machine, keys typed at once after the focus have been
// seen not to reach the prompt. "t TEXT" types a line and Enter, "k KEY"
// presses a key.
const char* const SCRIPT_HEAD = R"(exec 3<&0
"$ZV" 0<&3 3<&- &
pid=$!
for i in $(seq 1 600); do grep -q "Startup processing has finished" out.txt && break; sleep 0.1; done
w=$(xdotool search --onlyvisible --pid $pid | tail -1)
[ -n "$w" ] || { kill $pid; exit 120; }
# A click puts the keyboard focus on the character window.
xdotool mousemove --window $w 200 200 click 1
sleep 0.5
xdotool windowfocus --sync $w
sleep 1
t() { xdotool type --delay 20 "$1"; xdotool key Return; }
k() { xdotool key "$1"; }
)";

const char* const SCRIPT_TAIL = R"(wait $pid
)";

// The head for a start as a desktop launcher makes it: standard input
// /dev/null, in a session of its own without a terminal.
std::string launcherScriptHead()
{
    std::string head = SCRIPT_HEAD;
    const std::string start = "exec 3<&0\n\"$ZV\" 0<&3 3<&- &\n";
    size_t at = head.find(start);
    if (at == std::string::npos)
        return "exit 121\n";
    return head.replace(at, start.size(), "setsid \"$ZV\" </dev/null &\n");
}

TEST(CommandKeysProcess, AutoListedLineEditedAndRecalledByKeys)
{
    TempDir dir;
    std::string script = std::string(SCRIPT_HEAD) +
                         "t 'AUTO 100,10'\n"
                         "t 'PRINT 1'\n"
                         "t 'PRINT 2'\n"
                         "k Return\n"          // the offered number alone ends AUTO
                         "t 'LIST'\n"
                         "k Up\nk BackSpace\nxdotool type 9\nk Return\n"   // 00110 PRINT 2 becomes PRINT 9
                         "t 'LIST >keys.txt'\n"
                         "t '00100 PRINT 0'\n"
                         "k F3\nk F2\nk Return\n"   // the newest command, then the one before: LIST >keys.txt
                         "t 'SYSTEM 6'\n" +
                         SCRIPT_TAIL;
    int code = runTyped(dir, script);
    EXPECT_EQ(code, 6) << readFile(dir.file("out.txt"));
    EXPECT_EQ(readFile(dir.file("keys.txt")), "00100 PRINT 0\r\n00110 PRINT 9\r\n");
}

// The cursor keys move into the typed line: Backspace and Delete take out
// the character before and at the cursor, typed characters go in there
// (Insert switches between inserting and overwriting), and Enter enters the
// whole line. The help key leaves the line standing for Enter.
TEST(CommandKeysProcess, TypedLineEditedInsideAndEntered)
{
    TempDir dir;
    std::string script = std::string(SCRIPT_HEAD) +
                         "t 'CONFIG INSERT ON'\n"
                         "xdotool type --delay 20 '10 LET A$=\"HXLLO\"'\n"
                         "k Left\nk Left\nk Left\nk Left\nk BackSpace\nxdotool type E\n"   // HXLLO becomes HELLO
                         "k Home\nk Delete\nxdotool type 2\n"                               // line 10 becomes 20
                         "k End\nk Left\nk Left\nk Left\nk Insert\nxdotool type 'P!'\nk Insert\n"   // HELP!
                         "k Return\n"
                         "xdotool type --delay 20 'LIST >keys.txt'\nk F1\nk Return\n"
                         "t 'SYSTEM 3'\n" +
                         SCRIPT_TAIL;
    int code = runTyped(dir, script);
    EXPECT_EQ(code, 3) << readFile(dir.file("out.txt"));
    EXPECT_EQ(readFile(dir.file("keys.txt")), "00020 LET A$=\"HELP!\"\r\n");
}

// With no INSERT statement characters typed inside the line go in before
// the cursor: start-up leaves the screen side editing in insert mode.
TEST(CommandKeysProcess, TypingInsideTheLineInsertsByDefault)
{
    TempDir dir;
    std::string script = std::string(SCRIPT_HEAD) +
                         "xdotool type --delay 20 '10 PRINT \"HLLO\"'\n"
                         "k Left\nk Left\nk Left\nk Left\nxdotool type E\nk Return\n"   // HLLO becomes HELLO
                         "t 'LIST >keys.txt'\n"
                         "t 'SYSTEM 3'\n" +
                         SCRIPT_TAIL;
    int code = runTyped(dir, script);
    EXPECT_EQ(code, 3) << readFile(dir.file("out.txt"));
    EXPECT_EQ(readFile(dir.file("keys.txt")), "00010 PRINT \"HELLO\"\r\n");
}

// Started as a desktop launcher starts it, command mode reads the window's
// keys: standard input is a line source only when ZV_STDIN=1 asks for it.
TEST(CommandKeysProcess, StartedWithoutATerminalReadsTheWindowsKeys)
{
    TempDir dir;
    int code = runTyped(dir, launcherScriptHead() + "t 'SYSTEM 6'\n" + SCRIPT_TAIL);
    EXPECT_EQ(code, 6) << readFile(dir.file("out.txt"));
}

}  // namespace
