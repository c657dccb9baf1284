// privatedisplay.h - an X server of a test's own, for tests whose windows
// must keep the keyboard focus, and the ending of a test's child processes.
#pragma once

#include <string>
#include <sys/types.h>

// In a child process the test forked: standard input, output and error on
// /dev/null.
void silenceStandardStreams();

// Ends a child process of the test with the signal and waits for it; the
// pid becomes -1.
void endChild(pid_t& pid, int signal);

// Whether the tests run under a window manager: ZV_WINDOW_MANAGER set to 1
// in the environment (the test command runs the window tests both ways).
bool underWindowManager();

// An X server of the test's own, with a window manager (openbox) on it when
// underWindowManager() says so: the manager then decides the windows'
// placement, focus and decorations, as on a desktop.
class PrivateDisplay {
public:
    // A server or window manager that does not come up in time is ended and
    // started again: on a loaded machine one now and then never does. Only
    // these starts are retried, never a step of the program under test.
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Waits until a visible window of exactly this title has the keyboard
    // focus, presses the key once and waits for the window to go away; false
    // when no such window took the focus or it stayed. A window that does not
    // take the focus by itself within ten seconds is given it first when
    // clickIfUnfocused is set, as a user's click on it would. The tool runs
    // outside the test's folder, where the runtime under test writes its
    // allocator report as it ends.
    bool press(const std::string& title, const std::string& key, const std::string& home,
               bool clickIfUnfocused = false) const;
    // Whether a visible window of exactly this title is there.
    bool shows(const std::string& title, const std::string& home) const;

    std::string name;   // ":N", or empty when no server could be started

private:
    void start(int attempt);
    bool startWindowManager();
    pid_t pid = -1;
    pid_t manager = -1;
};
