// privatedisplay.h - an X server of a test's own, for tests whose windows
// must keep the keyboard focus, and the ending of a test's child processes.
#pragma once

#include <string>
#include <sys/types.h>

#include <gtest/gtest.h>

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
    // A server or window manager that does not come up within START_SECONDS
    // is ended and started again (and says so on standard error): on a
    // loaded machine one now and then never does. Only these starts are
    // retried, never a step of the program under test.
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // The waits below and in the start are measured on the steady clock, not
    // counted in polls: a busy machine makes each poll (a run of xdotool)
    // slow, never the wait longer, so that a test gives up with its own
    // message well inside the test command's time limit.
    static constexpr int START_SECONDS = 60;   // a server, or its window manager, to answer
    static constexpr int SHOW_SECONDS = 120;   // a window to be shown and have the focus
    static constexpr int CLICK_SECONDS = 10;   // an unfocused window to be given the focus
    static constexpr int GONE_SECONDS = 60;    // a window to go after its key

    // Waits until a visible window of exactly this title has the keyboard
    // focus, presses the key once and waits for the window to go away. A
    // failure says which step never came: the window never shown, shown but
    // never focused, the key not pressed, or the window still there after
    // the key. A window that does not take the focus by itself within
    // CLICK_SECONDS is given it first when clickIfUnfocused is set, as a
    // user's click on it would. The tool runs outside the test's folder,
    // where the runtime under test writes its allocator report as it ends.
    testing::AssertionResult press(const std::string& title, const std::string& key, const std::string& home,
                                   bool clickIfUnfocused = false) const;
    // Waits until a visible window of exactly this title is there, at most
    // SHOW_SECONDS; a failure says it never showed.
    testing::AssertionResult awaitShown(const std::string& title) const;
    // Whether a visible window of exactly this title is there.
    bool shows(const std::string& title, const std::string& home) const;

    std::string name;   // ":N", or empty when no server could be started

private:
    void start(int attempt);
    bool startWindowManager();
    pid_t pid = -1;
    pid_t manager = -1;
};
