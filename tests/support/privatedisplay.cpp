// privatedisplay.cpp - an X server of a test's own.
#include "support/privatedisplay.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/testsupport.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point secondsFromNow(int seconds)
{
    return Clock::now() + std::chrono::seconds(seconds);
}

}  // namespace

void silenceStandardStreams()
{
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
}

void endChild(pid_t& pid, int signal)
{
    if (pid <= 0)
        return;
    kill(pid, signal);
    int status;
    waitpid(pid, &status, 0);
    pid = -1;
}

bool underWindowManager()
{
    const char* flag = getenv("ZV_WINDOW_MANAGER");
    return flag && strcmp(flag, "1") == 0;
}

PrivateDisplay::PrivateDisplay()
{
    for (int attempt = 0; attempt < 3 && name.empty(); attempt++) {
        start(attempt);
        if (!name.empty() && underWindowManager() && !startWindowManager()) {
            name.clear();
            endChild(pid, SIGTERM);
        }
    }
}

PrivateDisplay::~PrivateDisplay()
{
    endChild(manager, SIGTERM);
    endChild(pid, SIGTERM);
}

// The manager has taken the screen once the root window names its check
// window (_NET_SUPPORTING_WM_CHECK), which openbox sets when it is ready.
bool PrivateDisplay::startWindowManager()
{
    manager = fork();
    if (manager == 0) {
        silenceStandardStreams();
        setenv("DISPLAY", name.c_str(), 1);
        execl("/usr/bin/openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = secondsFromNow(START_SECONDS);
    while (manager > 0) {
        int status = 0;
        if (waitpid(manager, &status, WNOHANG) == manager) {
            manager = -1;
            fprintf(stderr, "PrivateDisplay: openbox on %s ended before it took the screen\n", name.c_str());
            return false;
        }
        ProcessResult r = runProcess({"/usr/bin/env", "DISPLAY=" + name, "/usr/bin/xprop", "-root",
                                      "_NET_SUPPORTING_WM_CHECK"},
                                     "/", "", 20);
        if (r.exitCode == 0 && r.standardOutput.find("window id") != std::string::npos)
            return true;
        if (Clock::now() >= deadline)
            break;
        usleep(100000);
    }
    fprintf(stderr, "PrivateDisplay: openbox on %s did not take the screen within %d s\n", name.c_str(),
            START_SECONDS);
    endChild(manager, SIGTERM);
    return false;
}

testing::AssertionResult PrivateDisplay::press(const std::string& title, const std::string& key,
                                               const std::string& home, bool clickIfUnfocused) const
{
    // The key is pressed once, when the window has the focus, as a user
    // presses it on the window in front of them. A dialog of the toolkit's
    // own that never takes the focus without a window manager is given it
    // first where the caller says so, as a user's click on it would.
    const std::string window = "window \"" + title + "\"";
    const auto shownBy = secondsFromNow(SHOW_SECONDS);
    const auto clickAt = secondsFromNow(CLICK_SECONDS);
    bool clicked = false, seen = false;
    std::string focus;
    for (;;) {
        if (clickIfUnfocused && !clicked && Clock::now() >= clickAt) {
            runProcess({"/usr/bin/env", "DISPLAY=" + name, "/usr/bin/xdotool", "search", "--onlyvisible", "--name",
                        "^" + title + "$", "windowfocus", "--sync", "%1"},
                       "/", "", 20);
            clicked = true;
        }
        ProcessResult found = runProcess({"/usr/bin/env", "DISPLAY=" + name, "/usr/bin/xdotool", "search",
                                          "--onlyvisible", "--name", "^" + title + "$"},
                                         "/", "", 20);
        ProcessResult focused =
            runProcess({"/usr/bin/env", "DISPLAY=" + name, "/usr/bin/xdotool", "getwindowfocus"}, "/", "", 20);
        focus = focused.standardOutput.substr(0, focused.standardOutput.find('\n'));
        seen = seen || found.exitCode == 0;
        if (found.exitCode == 0 && !focus.empty() &&
            ("\n" + found.standardOutput).find("\n" + focus + "\n") != std::string::npos)
            break;
        if (Clock::now() >= shownBy) {
            if (!seen)
                return testing::AssertionFailure() << window << " never shown within " << SHOW_SECONDS << " s";
            std::string holder = "no window";
            if (!focus.empty()) {
                ProcessResult named = runProcess(
                    {"/usr/bin/env", "DISPLAY=" + name, "/usr/bin/xdotool", "getwindowname", focus}, "/", "", 20);
                holder = "window " + focus + " \"" +
                         named.standardOutput.substr(0, named.standardOutput.find('\n')) + "\"";
            }
            return testing::AssertionFailure() << window << " shown but never focused within " << SHOW_SECONDS
                                               << " s" << (clicked ? " (even after a click)" : "")
                                               << "; the focus was on " << holder;
        }
        usleep(100000);
    }
    if (runProcess({"/usr/bin/env", "DISPLAY=" + name, "/usr/bin/xdotool", "key", key}, "/", "", 20).exitCode != 0)
        return testing::AssertionFailure() << "key " << key << " could not be pressed on " << window;
    const auto goneBy = secondsFromNow(GONE_SECONDS);
    while (shows(title, home)) {
        if (Clock::now() >= goneBy)
            return testing::AssertionFailure()
                   << "key " << key << " pressed on " << window << " but the window never went within "
                   << GONE_SECONDS << " s";
        usleep(100000);
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult PrivateDisplay::awaitShown(const std::string& title) const
{
    const auto deadline = secondsFromNow(SHOW_SECONDS);
    while (!shows(title, "/")) {
        if (Clock::now() >= deadline)
            return testing::AssertionFailure()
                   << "window \"" << title << "\" never shown within " << SHOW_SECONDS << " s";
        usleep(100000);
    }
    return testing::AssertionSuccess();
}

bool PrivateDisplay::shows(const std::string& title, const std::string& home) const
{
    return runProcess({"/usr/bin/env", "DISPLAY=" + name, "/usr/bin/xdotool", "search", "--onlyvisible", "--name",
                       "^" + title + "$"},
                      "/", "", 20)
               .exitCode == 0;
}

// Each server is started on a display number of its own, made from this
// process's id, rather than searching for a free one: a search that
// passes other servers starting at the same moment has been seen to leave
// one of them unreachable. It never resets when its last client leaves: a
// reset drops a client that connects at that moment. It takes as many
// clients as the shared display of the test command (2048, not 256): a
// server refuses every client past its limit. It repeats no key (-r): the
// server repeats a key whose release comes later than its repeat delay, and
// a tool typing a key on a busy machine can be held up that long between
// the press and the release, where a user's key is not held down.
void PrivateDisplay::start(int attempt)
{
    name = ":" + std::to_string(300 + (getpid() * 3 + attempt) % 30000);
    pid = fork();
    if (pid == 0) {
        silenceStandardStreams();
        execl("/usr/bin/Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
              "-maxclients", "2048", "-r", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The server answers clients before the tests start theirs; on a
    // loaded machine a new server can take a while to do so. A server
    // that ends has found its number taken.
    const auto deadline = secondsFromNow(START_SECONDS);
    while (pid > 0) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            fprintf(stderr, "PrivateDisplay: Xvfb %s ended at its start (attempt %d)\n", name.c_str(), attempt + 1);
            break;
        }
        if (runProcess({"/usr/bin/env", "DISPLAY=" + name, "/usr/bin/xdotool", "getdisplaygeometry"}, "/", "", 20)
                .exitCode == 0)
            return;
        if (Clock::now() >= deadline) {
            fprintf(stderr, "PrivateDisplay: Xvfb %s did not answer within %d s (attempt %d)\n", name.c_str(),
                    START_SECONDS, attempt + 1);
            break;
        }
        usleep(100000);
    }
    name.clear();
    endChild(pid, SIGTERM);
}
