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

// An X server of the test's own.
class PrivateDisplay {
public:
    // A server that does not answer in time is ended and another started:
    // on a loaded machine one now and then never does.
    PrivateDisplay();
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Waits for a visible window of exactly this title, gives it the focus
    // and presses the key, until the window goes away (on a loaded machine a
    // key can reach the server before the focus does); false when none
    // appeared in time. The tool runs outside the test's folder, where the
    // runtime under test writes its allocator report as it ends.
    bool press(const std::string& title, const std::string& key, const std::string& home) const;
    // Whether a visible window of exactly this title is there.
    bool shows(const std::string& title, const std::string& home) const;

    std::string name;   // ":N", or empty when no server could be started

private:
    void start(int attempt);
    pid_t pid = -1;
};
