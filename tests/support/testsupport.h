// testsupport.h - helpers shared by the tests: temporary folders and
// starting the real zvcombined.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + "/" + name; }

private:
    std::string dir;
};

// A full disk played without root: while it lives, no file of this process
// may grow beyond bytes, and a write that would grow one fails with EFBIG
// (SIGXFSZ is ignored) after writing what fits, as a write to a full disk
// fails with ENOSPC.
class FileSizeLimit {
public:
    explicit FileSizeLimit(int64_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    uint64_t savedLimit;
    void (*savedHandler)(int);
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& text);
bool fileExists(const std::string& path);
// The names in the folder that begin with prefix (the files written beside
// a file under a name of their own carry the file's name and a suffix).
std::vector<std::string> namesStartingWith(const std::string& folder, const std::string& prefix);
// True when an open of another process, or another open of this one, holds a
// byte of the range: asked from outside, through a descriptor of its own
// (F_OFD_GETLK).
bool lockHeldFromOutside(const std::string& path, int64_t offset, int64_t length = 1);

struct ProcessResult {
    int exitCode = -1;          // 0-255, or -1 when it was ended by a signal or timed out
    int signal = 0;
    bool timedOut = false;
    bool stopped = false;       // ended because the caller's stop flag was set
    std::string standardOutput;
    std::string standardError;
};

// Records today as the date the runtime was last used in the settings store
// of a home folder that has none, so that a run shows no start-up dialog.
// A test of the dialog removes the store or writes its own.
void markUsedToday(const std::string& home);

// Records in the session store of a home folder that has none another live
// session of the user (this test process), so that a run shows no start-up
// dialog.
void markAnotherSessionLive(const std::string& home);

// In a child about to run a program: the leak checker does not print the
// suppressions it used.
void quietLeakSuppressions();

// Runs a program with an argument vector in a folder, with HOME pointed at
// that folder, the environment's NAME=VALUE settings added and standard input
// from the given text; kills it after the time-out. A leak report the run
// leaves in the folder (zvrun and zvcombined write one at their end) that
// names a block is a test failure. A stop flag, when given, is looked at
// every tenth of a second: once set (by another thread of the test that has
// given up on the run), the program is killed as at the time-out.
ProcessResult runProcess(const std::vector<std::string>& argv, const std::string& directory,
                         const std::string& standardInput = "", int timeoutSeconds = 300,
                         const std::vector<std::string>& environment = {},
                         const std::atomic<bool>* stop = nullptr);

// Asks the condition every pause until it holds or the time, measured on the
// steady clock, is up; whether it held. A busy machine stretches each pause
// and each asking, never the time.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               std::chrono::milliseconds pause);

// The zvcombined under test (from the ZVCOMBINED environment variable).
std::string zvcombinedPath();
// The test tool zvrun: ZVRUN names it; without it, the zvrun built beside
// the running test binary.
std::string zvrunPath();
// Runs zvcombined with the arguments in a working folder that is also its
// home, its command mode reading the lines of standard input (ZV_STDIN=1);
// unless the folder holds its own settings or session store, the run is
// marked as neither the first of the day nor a lone session, so no start-up
// dialog waits.
ProcessResult runZvcombined(const std::vector<std::string>& args, const std::string& directory,
                            const std::string& standardInput = "", int timeoutSeconds = 300);

std::vector<std::string> splitLines(const std::string& text);

// The runtime's counted-string form of a text: an int16 length, then the bytes.
std::string counted(const std::string& text);

// Sends this process's standard error to a file while it lives; text()
// returns what was written so far.
class CaptureStderr {
public:
    CaptureStderr();
    ~CaptureStderr();
    std::string text() const;

private:
    TempDir dir;
    int savedFd;
};

// Switches LC_CTYPE to the Latin-1 locale the test build generates, and back
// at destruction. Under it the C library's toupper takes 0xE9 to 0xC9, so a
// routine that leans on the process locale for letter case shows it.
// active() is false, with a failure already reported, when the locale is
// missing: the caller stops with ASSERT_TRUE(locale.active()).
class Latin1Locale {
public:
    Latin1Locale();
    ~Latin1Locale();
    bool active() const { return switched; }

private:
    std::string savedLocale;
    std::string savedLocpath;
    bool hadLocpath = false;
    bool switched = false;
};
