// entry.cpp - process entry, the application object, the event pumps and the crash path.
#include "core/entry.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sysopt.h>

#include "core/basic.h"
#include "core/common.h"
#include "core/logger.h"
#include "core/platform/platform.h"
#include "core/qkexit.h"
#include "core/startup.h"
#include "core/zvalloc.h"
#include "files/fileos.h"

// Takes the process from toolkit start-up through the runtime to exit, and turns fatal failures
// into a crash report. The run step makes an event loop active without running it, then enters
// either the runtime or, when the first argument marks it, the uploader. The pumps drain events
// through that active loop. Failed assertions, allocator errors and unhandled exceptions meet in
// one launcher, which starts this executable again with the arguments the run step decodes.
char* startDirectory = nullptr;
char* exePath = nullptr;
char* exeDir = nullptr;
// Set once by the launcher and not cleared here, so a second crash while reporting the first ends
// the process at once.
uint8_t crashInProgress = 0;
int32_t reportNumber = 0;
int processArgc = 0;
char** processArgv = nullptr;

// ---- the application object ---------------------------------------------

// Made active but never run: the runtime pumps events itself.
class zvEventLoop : public wxGUIEventLoop {
public:
    ~zvEventLoop() override = default;
    void makeActive() { wxEventLoopBase::SetActive(this); }
    // Only a running loop can be asked to exit.
    void ScheduleExit(int rc) override
    {
        if (IsRunning())
            wxGUIEventLoop::ScheduleExit(rc);
    }
};

// The toolkit's log goes to the runtime's log, never to a message box.
class zvLogTarget : public wxLog {
protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override
    {
        // Toolkit levels grow less severe as they rise, so warnings and worse become level 0 and
        // the rest become details.
        logText(level <= wxLOG_Warning ? 0 : 8, text);
    }
};

class zvApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
    void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond, const wxChar* msg) override;
    int OnRun() override;
};

wxIMPLEMENT_APP_NO_MAIN(zvApp);

// Tells the pumps that a loop has been made active; cleared before that loop is deleted.
static bool eventLoopActive = false;

bool zvApp::OnInit()
{
    SetVendorName("MRN");
    SetAppName("Zolvane!");
    wxSystemOptions::SetOption("msw.window.no-clip-children", 1);
    // SetActiveTarget hands back the previous target, which the caller then owns.
    delete wxLog::SetActiveTarget(new zvLogTarget);
    // Creates the configuration object now; it takes its location from the vendor and application
    // names, so those must be set first.
    wxConfigBase::Get(true);
    return true;
}

int zvApp::OnExit()
{
    delete wxConfigBase::Set(nullptr);
    return 0;
}

void zvApp::OnAssertFailure(const wxChar* file, int line, const wxChar*, const wxChar* cond, const wxChar* msg)
{
    // Logged first because zvassert does not return, and its message names this file's line, not
    // the toolkit's.
    logMessage(8, "wxWidgets assertion: %s %s (%s line %d)", wxString(cond).ToStdString().c_str(),
               wxString(msg).ToStdString().c_str(), wxString(file).ToStdString().c_str(), line);
    zvassert("wxWidgets caused as assertion failure.", "entry", __LINE__);
}

int zvApp::OnRun()
{
    wxInitAllImageHandlers();
    auto* loop = new zvEventLoop;
    m_mainLoop = loop;
    loop->makeActive();
    eventLoopActive = true;
    int result;
    int argc = processArgc;
    char** argv = processArgv;
    // Compares 19 characters, the marker's full length, ignoring case.
    if (argc > 2 && strncasecmp(argv[1], "CRASH_DUMP_UPLOADER", 19) == 0) {
        // Seven are the path, marker, message, process, thread, exception pointers and report
        // number, in the launcher's order.
        if (argc != 7)
            zvassert("argc == 7", "entry", __LINE__);
        unsigned long processId = 0, threadId = 0, pointers = 0, number = 0;
        sscanf(argv[3], "%lx", &processId);
        sscanf(argv[4], "%lx", &threadId);
        sscanf(argv[5], "%lx", &pointers);
        sscanf(argv[6], "%lx", &number);
        // The launcher prints the number as unsigned hex, so -1 travels as ffffffff and this cast
        // makes it -1 again.
        reportNumber = static_cast<int32_t>(number);
        runCrashDumpUploader(argv[2], static_cast<uint32_t>(processId),
                             static_cast<uint32_t>(threadId), static_cast<uintptr_t>(pointers));
        result = 0;
    } else {
        result = combinedEntryCode(argc, argv);
    }
    eventLoopActive = false;
    // Both references to the loop go before the delete, so neither the toolkit nor a pump can
    // reach a freed loop.
    wxEventLoopBase::SetActive(nullptr);
    m_mainLoop = nullptr;
    delete loop;
    return result;
}

// ---- event pumps --------------------------------------------------------

void activateEventLoop()
{
    // Kept for the life of the process; a repeated call makes the same loop active again.
    static zvEventLoop* loop = nullptr;
    if (!loop)
        loop = new zvEventLoop;
    loop->makeActive();
    eventLoopActive = true;
}

bool isEventLoopActive()
{
    return eventLoopActive && wxTheApp && wxEventLoopBase::GetActive();
}

void dispatchPendingEvents()
{
    if (!isEventLoopActive())
        return;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop->Pending())
        loop->Dispatch();
    // Events queued with the toolkit itself do not show up in Pending, so they are handled
    // separately.
    wxTheApp->ProcessPendingEvents();
}

void processEventsUntilIdle()
{
    if (!isEventLoopActive())
        return;
    // ProcessIdle returns true while a handler asks for more idle time, so a handler that always
    // asks keeps this from returning.
    do
        dispatchPendingEvents();
    while (wxTheApp->ProcessIdle());
}

// ---- process preparation ------------------------------------------------

static char* copyPath(const char* text)
{
    char* copy = ZV_STRDUP(text);
    ZV_ASSERT(copy);
    return copy;
}

int combinedEntryCode(int argc, char** argv)
{
    // The level starts at 0, which would drop the level 6 and 8 entries that follow.
    setLogLevel(10);
    logMessage(6, "combinedEntryCode entered with %i parameters", argc);
    for (int i = 0; i < argc; i++)
        logMessage(8, "parameter[%i] = %s", i, argv[i]);
    char buffer[ZV_MAX_PATH];
    ZV_ASSERT(getCurrentWorkingDirectory(buffer, sizeof(buffer)) != -1);
    startDirectory = copyPath(buffer);
    ZV_ASSERT(osGetModuleFileName(buffer, sizeof(buffer)));
    exePath = copyPath(buffer);
    char* lastSlash = strrchr(buffer, '/');
    ZV_ASSERT(lastSlash);
    // Keeps the slash: "/opt/app/run" becomes "/opt/app/", so a file name can be appended
    // directly.
    lastSlash[1] = 0;
    exeDir = copyPath(buffer);
    // Installed after startDirectory is set, since the launcher passes it to the new process.
    osInstallCrashHandlers(unhandledExceptionFilter);
    setAllocatorErrorCallback(electricFenceErrorCallback);
    int result;
    try {
        result = zvEntryPoint(argc, argv);
    } catch (...) {
        fatalError("Unexpected Exception", 99, false);
        result = 99;
    }
    ZV_FREE(startDirectory);
    ZV_FREE(exePath);
    ZV_FREE(exeDir);
    // Cleared so that a crash after this point passes null instead of a freed directory.
    startDirectory = exePath = exeDir = nullptr;
    return result;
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
    // No exception lies behind these crashes, so thread and pointers travel as 0.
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

// Starts this executable again as the uploader, with an argument vector so
// that blanks or quotes in the path or the message cannot change the count
// of arguments it sees, and waits to be ended by it.
void launchCrashDumpUploader(uint32_t threadId, OsExceptionPointers* pointers, const char* message)
{
    if (crashInProgress)
        fatalExit(-1);
    crashInProgress = 1;
    logMessage(8, "Creating dump and FTP upload process.");
    char path[ZV_MAX_PATH];
    if (osGetModuleFileName(path, sizeof(path))) {
        char processText[20], threadText[20], pointerText[24], numberText[20];
        snprintf(processText, sizeof(processText), "%x", static_cast<unsigned>(osCurrentProcessId()));
        snprintf(threadText, sizeof(threadText), "%x", threadId);
        // Sent as a number because the address has meaning only inside this process.
        snprintf(pointerText, sizeof(pointerText), "%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(pointers)));
        snprintf(numberText, sizeof(numberText), "%x", static_cast<unsigned>(reportNumber));
        const char* args[] = {path, "CRASH_DUMP_UPLOADER", message, processText, threadText, pointerText, numberText, nullptr};
        int pid = osStartProcess(args, startDirectory);
        logMessage(8, "Starting FTP upload process %s.", pid < 0 ? "failed" : "succeded");
    }
    // Waits up to 500 seconds for the uploader to end this process, then exits by itself.
    sleepMicroseconds(500000000);
    fatalExit(-1);
}
