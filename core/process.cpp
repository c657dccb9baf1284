// process.cpp - the process state every layer reads, fatal errors, exit and
// the crash path.
#include "core/process.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/basic.h"
#include "core/common.h"
#include "core/logger.h"
#include "core/platform/platform.h"
#include "core/zvalloc.h"
#include "core/zvshell.h"

int32_t mainActionCode = MAIN_COMMAND;
int32_t commandResult = 0;
int32_t exitCode = 0;

char* startDirectory = nullptr;
char* exePath = nullptr;
char* exeDir = nullptr;
int processArgc = 0;
char** processArgv = nullptr;
char* commandText = nullptr;
uint8_t unattendedMode = 0;
int fatalInProgress = 0;
uint8_t crashInProgress = 0;
int32_t reportNumber = 0;

CoreHooks coreHooks;

bool commandsFromStandardInput()
{
    static const bool asked = [] {
        const char* value = getenv("ZV_STDIN");
        return value && strcmp(value, "1") == 0;
    }();
    return asked;
}

bool noPersonToAnswer()
{
    return unattendedMode || commandsFromStandardInput();
}

// ---- fatal errors and exit ---------------------------------------------

void fatalExit(int code)
{
    exitNow(code);
}

int showFatalMessage(const char* message, bool retryAllowed)
{
    return coreHooks.showFatalMessage ? coreHooks.showFatalMessage(message, retryAllowed) : 0;
}

int showCrashMessage(const char* message)
{
    static const char suffix[] = " - A dump file will be generated.";
    if (strlen(message) + strlen(suffix) < 200) {
        char text[200];
        snprintf(text, sizeof(text), "%s%s", message, suffix);
        return showFatalMessage(text, false);
    }
    return showFatalMessage(message, false);
}

int fatalError(const char* message, int code, bool retryAllowed)
{
    releaseStartupLog();
    logMessage(0, "Fatal error called with message: %s", message);
    if (fatalInProgress)
        fatalExit(-1);
    fatalInProgress = retryAllowed ? 0 : 1;
    if (unattendedMode)
        exitRuntime(code);
    int answer = showFatalMessage(message, retryAllowed);
    if (answer != 0)
        return answer;
    exitRuntime(code);
}

void exitRuntime(int code)
{
    if (coreHooks.exitProcessing)
        coreHooks.exitProcessing();
    releaseHeldBlocks();
    exitNow(code);
}

void freeProcessPaths()
{
    ZV_FREE(startDirectory);
    ZV_FREE(exePath);
    ZV_FREE(exeDir);
    startDirectory = exePath = exeDir = nullptr;
}

void exitNow(int code)
{
    disconnectMappedDrives();
    freeProcessPaths();
    exit(code & 0xFF);
}

void disconnectMappedDrives()
{
    disconnectCommandDrives();
}

// ---- held blocks ----------------------------------------------------------

static thread_local HeldBlock* innermostHeld = nullptr;

HeldBlock::HeldBlock(void* block, Release release)
    : block(block), releaseBlock(release), outer(innermostHeld), inner(nullptr)
{
    if (outer)
        outer->inner = this;
    innermostHeld = this;
}

HeldBlock::~HeldBlock()
{
    replace(nullptr);
    // Held blocks live in frames, so the innermost goes first; the links
    // keep the chain whole whatever the order.
    if (inner)
        inner->outer = outer;
    else
        innermostHeld = outer;
    if (outer)
        outer->inner = inner;
}

void HeldBlock::replace(void* newBlock)
{
    void* old = block;
    block = newBlock;
    if (old && old != newBlock)
        releaseBlock(old);
}

void* HeldBlock::handOver()
{
    void* owned = block;
    block = nullptr;
    return owned;
}

void releaseHeldBlocks()
{
    // Each is taken off the chain before it goes, so a release that ends
    // the process again finds only the ones after it.
    while (HeldBlock* held = innermostHeld) {
        innermostHeld = held->outer;
        if (innermostHeld)
            innermostHeld->inner = nullptr;
        held->outer = nullptr;
        void* block = held->handOver();
        if (block)
            held->releaseBlock(block);
    }
}

// ---- the crash path -----------------------------------------------------

const char* zvSourceName(const char* path, char* buffer, size_t size)
{
    const char* base = strrchr(path, '/');
    base = base ? base + 1 : path;
    size_t n = strcspn(base, ".");
    if (n >= size)
        n = size - 1;
    memcpy(buffer, base, n);
    buffer[n] = 0;
    return buffer;
}

void zvassert(const char* expression, const char* file, int line)
{
    char buffer[2000];
    snprintf(buffer, sizeof(buffer), "zvassertion (%s) failed in %s line %i.", expression, file, line);
    crashWithMessage(buffer);
}

void crashWithMessage(const char* message)
{
    launchCrashDumpUploader(0, nullptr, message);
}

void unhandledExceptionFilter(OsExceptionPointers* pointers)
{
    char message[200];
    snprintf(message, sizeof(message), "An unhandled exception was encountered.  %s will now terminate.",
             getApplicationName());
    launchCrashDumpUploader(osCurrentThreadId(), pointers, message);
}

void electricFenceErrorCallback()
{
    char message[200];
    snprintf(message, sizeof(message), "An Electric Fence error was encountered.  %s will now terminate.",
             getApplicationName());
    crashWithMessage(message);
}

bool crashBacktracePath(char* buffer, size_t size, int processId)
{
    char folder[ZV_MAX_PATH];
    if (!osGetTempPath(folder, sizeof(folder)))
        return false;
    char random[CRASH_RANDOM_BYTES * 2 + 1];
    osRandomHex(random, CRASH_RANDOM_BYTES);
    int n = snprintf(buffer, size, "%sZV_CRASH_BACKTRACE%d-%s.TXT", folder, processId, random);
    return n > 0 && static_cast<size_t>(n) < size;
}

bool findCrashBacktrace(char* buffer, size_t size, int processId)
{
    char folder[ZV_MAX_PATH], prefix[48];
    if (!osGetTempPath(folder, sizeof(folder)))
        return false;
    snprintf(prefix, sizeof prefix, "ZV_CRASH_BACKTRACE%d-", processId);
    return osFindOwnFile(folder, prefix, strlen(prefix) + CRASH_RANDOM_BYTES * 2 + 4, ".TXT", buffer, size);
}

// How long a crashed process waits for the uploader to end it, and how
// often it looks whether the uploader is still there.
enum { UPLOADER_WAIT_MILLISECONDS = 500000, UPLOADER_POLL_MILLISECONDS = 100 };

// The dump is written here, and the process ends at once as the uploader
// would end it.
[[noreturn]] static void endWithOwnDump(const char* message, const char* backtracePath)
{
    logMessage(0, "%s", message);
    if (coreHooks.writeOwnCrashDump)
        coreHooks.writeOwnCrashDump(backtracePath);
    osEndProcessNow(EXIT_FATAL);
}

// Starts this executable again as the uploader, with an argument vector so
// that blanks or quotes in the path or the message cannot change the count
// of arguments it sees, and waits to be ended by it.
void launchCrashDumpUploader(uint32_t threadId, OsExceptionPointers* pointers, const char* message)
{
    if (crashInProgress)
        fatalExit(-1);
    crashInProgress = 1;
    logTimeWithoutLocks();
    releaseStartupLog();
    logMessage(8, "Creating dump and FTP upload process.");
    char backtracePath[ZV_MAX_PATH];
    // The uploader reads this process's memory map and status from /proc;
    // the stack only this process can tell.
    bool backtrace = crashBacktracePath(backtracePath, sizeof(backtracePath), osCurrentProcessId());
    if (backtrace && !osWriteBacktrace(backtracePath))
        logMessage(8, "The backtrace could not be written to %s.", backtracePath);
    if (!backtrace)
        backtracePath[0] = 0;
    // No one would answer the uploader's questions.
    if (noPersonToAnswer())
        endWithOwnDump(message, backtracePath);
    int pid = -1;
    char path[ZV_MAX_PATH];
    if (osGetModuleFileName(path, sizeof(path))) {
        char processText[20], threadText[20], pointerText[24], numberText[20];
        snprintf(processText, sizeof(processText), "%x", static_cast<unsigned>(osCurrentProcessId()));
        snprintf(threadText, sizeof(threadText), "%x", threadId);
        snprintf(pointerText, sizeof(pointerText), "%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pointers)));
        snprintf(numberText, sizeof(numberText), "%x", static_cast<unsigned>(reportNumber));
        const char* args[] = {path, "CRASH_DUMP_UPLOADER", message, processText, threadText, pointerText, numberText, nullptr};
        pid = osStartProcess(args, startDirectory);
        logMessage(8, "Starting FTP upload process %s.", pid < 0 ? "failed" : "succeded");
    }
    // The uploader ends this process. One that could not start, or that
    // ended without doing so (with no display to ask on, say), leaves no one
    // to wait for.
    for (int waited = 0; waited < UPLOADER_WAIT_MILLISECONDS; waited += UPLOADER_POLL_MILLISECONDS) {
        int exitCode;
        if (pid < 0 || osPollProcess(pid, &exitCode) != 0)
            endWithOwnDump(message, backtracePath);
        sleepMicroseconds(UPLOADER_POLL_MILLISECONDS * 1000);
    }
    fatalExit(-1);
}
