// process.h - the state of the process that every layer reads, the ways out
// of it (fatal errors, the crash path, exit), and the services core calls
// above itself, which the top layer installs at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "core/zvalloc.h"

struct OsExceptionPointers;

// ---- the main action --------------------------------------------------------
enum : int32_t {
    MAIN_COMMAND = 0,
    MAIN_RUN = 2,
    MAIN_GO = 3,
    MAIN_GO_END = 4,
    MAIN_SORT = 8,
    MAIN_INDEX = 9,
    MAIN_HELP = 40,
    MAIN_UTILITY_DONE = 47,
    MAIN_EXIT = 50,
};

// What the action loop does next, and the code the process ends with.
extern int32_t mainActionCode;
extern int32_t exitCode;
// The exit codes the runtime chooses itself (SYSTEM n gives any other).
enum : int32_t {
    EXIT_INPUT_ENDED_ON_ERROR = 98,   // the lines read ended while an error stood: a procedure stopped on it, or the last line failed
    EXIT_FATAL = 99,                  // a fatal error or a failed internal check
    EXIT_NO_DISPLAY = 97,             // no display to open the window on (DISPLAY unset or unreachable)
};
// The error number a command that runs as its own action (SORT, INDEX) ends
// with, 0 on success.
extern int32_t commandResult;

// ---- process state ------------------------------------------------------------
extern char* startDirectory;
extern char* exePath;
extern char* exeDir;
// The arguments as the process received them (bytes, not the toolkit's strings).
extern int processArgc;
extern char** processArgv;
// The command text of the command line (its words that are no option).
extern char* commandText;
// No one is there to answer a message box: fatal errors end the process at once.
extern uint8_t unattendedMode;
// Command mode reads the lines of standard input (ZV_STDIN=1 in the
// environment) instead of the window's keys.
bool commandsFromStandardInput();
// No person answers the window: unattended mode, or commands from standard
// input. Fatal errors then show no box and a crash asks nothing.
bool noPersonToAnswer();
extern int fatalInProgress;
extern uint8_t crashInProgress;
extern int32_t reportNumber;

// ---- services of the layers above core ---------------------------------------
// Each may stay unset: then there is nothing to pump, no debugger to poll, no
// box to show (the answer is 0) and no exit step to take.
struct CoreHooks {
    // The toolkit's two event pumps (main thread only).
    void (*dispatchPendingEvents)() = nullptr;
    void (*processEventsUntilIdle)() = nullptr;
    // True when toolkit events can be pending (it takes the mark back); the
    // keyboard polls dispatch only then. Without it they always dispatch.
    bool (*eventsMayBePending)() = nullptr;
    // Serves the debugger link; true while a debugger is connected.
    bool (*pollDebugger)() = nullptr;
    // Shows a fatal error's box: non-zero when the user asked for a retry.
    int (*showFatalMessage)(const char* message, bool retryAllowed) = nullptr;
    // The orderly steps of exit processing, in their order.
    void (*exitProcessing)() = nullptr;
    // Writes this crashed process's dump (with the backtrace file) into the
    // temporary folder, when no uploader is to ask about it.
    void (*writeOwnCrashDump)(const char* backtracePath) = nullptr;
    // Asked while a system command runs: true when the user pressed the
    // attention key; every other key typed meanwhile stays in the type-ahead.
    bool (*attentionPending)() = nullptr;
    // The default drive's current folder as an operating-system path, where
    // system commands run: 0, or the error number of the name lookup.
    int (*commandFolder)(char* folder, int size) = nullptr;
    // The main window while a system command runs: COMMAND_FRAME_HIDE,
    // COMMAND_FRAME_MINIMIZE, or COMMAND_FRAME_RESTORE (shown and raised).
    void (*commandFrameState)(int state) = nullptr;
    // The thread's last operating-system error as the language's number.
    int (*lastErrorNumber)() = nullptr;
    // The face name registered under a font id ("" when none) in out.
    void (*fontFaceName)(int16_t fontId, char* out, int32_t size) = nullptr;
};
extern CoreHooks coreHooks;
enum : int { COMMAND_FRAME_RESTORE = 0, COMMAND_FRAME_HIDE = 1, COMMAND_FRAME_MINIMIZE = 2 };

// ---- fatal errors and exit -----------------------------------------------------
// Returns non-zero when the user asked for a retry; otherwise does not return.
int fatalError(const char* message, int code, bool retryAllowed);
int showFatalMessage(const char* message, bool retryAllowed);
int showCrashMessage(const char* message);
[[noreturn]] void fatalExit(int code);
// Exit processing, then the release of the blocks still held (below), then
// the end of the process with the code.
[[noreturn]] void exitRuntime(int code);
// Ends the process at once (the code masked to 0-255).
[[noreturn]] void exitNow(int code);
// Frees startDirectory, exePath and exeDir.
void freeProcessPaths();
void disconnectMappedDrives();

// ---- blocks held by frames that exit never returns to ------------------------
// Exit is asked for wherever the reason arises, often deep inside a remote
// call whose handler waits for input (the window closed, an input refused in
// unattended mode, a fatal error), and the frames below it never return. A
// frame that owns a block across a call that may end the process keeps it
// in a Held: the block goes when the Held goes out of scope, and exitRuntime,
// after exit processing, releases every block still held on its thread, the
// innermost first. Only blocks whose release needs nothing exit processing
// takes down (message buffers, copies, option records) are held this way.
class HeldBlock {
public:
    using Release = void (*)(void* block);
    HeldBlock(const HeldBlock&) = delete;
    HeldBlock& operator=(const HeldBlock&) = delete;

protected:
    HeldBlock(void* block, Release release);
    ~HeldBlock();
    // Releases the block held now, and holds the new one.
    void replace(void* newBlock);
    // The block, no longer held: the caller owns it.
    void* handOver();

    void* block;

private:
    Release releaseBlock;
    HeldBlock* outer;   // the chain of the thread's held blocks, innermost first
    HeldBlock* inner;
    friend void releaseHeldBlocks();
};

// An object from ZV_NEW, or (T void) a block from ZV_MALLOC.
template <class T>
class Held : public HeldBlock {
public:
    explicit Held(T* object = nullptr) : HeldBlock(object, releaseObject) {}
    T* get() const { return static_cast<T*>(block); }
    T* operator->() const { return get(); }
    template <class U = T>
    std::enable_if_t<!std::is_void_v<U>, U&> operator*() const { return *get(); }
    void reset(T* object = nullptr) { replace(object); }
    T* release() { return static_cast<T*>(handOver()); }

private:
    static void releaseObject(void* object)
    {
        if constexpr (std::is_void_v<T>)
            ZV_FREE(object);
        else
            ZV_DELETE(static_cast<T*>(object));
    }
};

// Releases every block held on this thread; their frames must never return.
void releaseHeldBlocks();

// ---- the crash path ------------------------------------------------------------
[[noreturn]] void crashWithMessage(const char* message);
[[noreturn]] void launchCrashDumpUploader(uint32_t threadId, OsExceptionPointers* pointers, const char* message);
[[noreturn]] void unhandledExceptionFilter(OsExceptionPointers* pointers);
[[noreturn]] void electricFenceErrorCallback();
// A new name for the file in the temporary folder where a crashed process
// leaves its backtrace for the uploader: "ZV_CRASH_BACKTRACE<pid>-<random>.TXT",
// the random part 16 hexadecimal digits. false when the name does not fit.
bool crashBacktracePath(char* buffer, size_t size, int processId);
// The uploader's way to that file: a regular file of that pattern for the
// process, owned by this user and linked once. false when there is none.
bool findCrashBacktrace(char* buffer, size_t size, int processId);
// Random bytes in the names of crash files (written as twice as many digits).
enum : int { CRASH_RANDOM_BYTES = 8 };
