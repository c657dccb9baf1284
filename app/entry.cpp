// entry.cpp - process entry: the application object, the services the
// layers below call above themselves, and the preparation of the process.
#include "app/entry.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <wx/app.h>
#include <wx/config.h>
#include <wx/fileconf.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sysopt.h>

#include "app/qkexit.h"
#include "app/startup.h"
#include "app/uploader.h"
#include "command/command.h"
#include "compiler/pcb.h"
#include "compiler/statement.h"
#include "core/basic.h"
#include "core/logger.h"
#include "core/platform/platform.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "files/fileio.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkuser.h"
#include "files/recordio.h"
#include "files/ufcb.h"
#include "gui/toolkit/baseframe.h"
#include "gui/toolkit/controlstyle.h"
#include "gui/toolkit/eventloop.h"
#include "gui/toolkit/sessions.h"
#include "gui/windows/clickorder.h"
#include "gui/windows/mainframe.h"
#include "gui/dispatcher/screenhandlers.h"
#include "interp/printers.h"
#include "interp/remotecalls.h"
#include "interp/run.h"
#include "interp/substitution.h"
#include "link/debuglink.h"
#include "link/fieldsconfig.h"
#include "link/keyrequests.h"
#include "link/remote.h"
#include "link/remoteactions.h"
#include "link/statusline.h"
#include "link/screenactions.h"
#include "print/printjobs.h"
#include "screen/fonts.h"

// ---- the application object ---------------------------------------------

// The toolkit's log goes to the runtime's log, never to a message box.
class zvLogTarget : public wxLog {
protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override
    {
        // wx numbers its levels upward from the most severe, so fatal errors (0), errors (1) and
        // warnings (2) are logged at level 0, and everything from wxLOG_Message (3) on at level 8.
        logText(level <= wxLOG_Warning ? 0 : 8, text);
    }
};

// main() does what wxEntry would do and calls CallOnInit(), OnRun() and OnExit() itself, in that
// order. The exit code is what OnRun() returns; the value of OnExit() is dropped.
class zvApp : public wxApp {
public:
    bool OnInit() override;
    int OnExit() override;
    void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond, const wxChar* msg) override;
    int OnRun() override;
    // wx wakes the application for every event queued in the process.
    void WakeUpIdle() override
    {
        // Noted before the base class wakes the loop, so the note is there when the loop looks. wx
        // allows events to be queued from other threads, so this can run outside the main thread.
        noteEventsQueued();
        wxApp::WakeUpIdle();
    }
};

// Registers zvApp as the class the toolkit creates but defines no main(); the wxInitializer in
// main() makes the object that wxTheApp then points to.
wxIMPLEMENT_APP_NO_MAIN(zvApp);

bool zvApp::OnInit()
{
    // Both names must be set before the configuration object is created below: the default store
    // is named after the application, so another name here would leave saved settings behind.
    SetVendorName("MRN");
    SetAppName("Zolvane!");
    wxSystemOptions::SetOption("msw.window.no-clip-children", 1);
    // SetActiveTarget() hands back the previous target, which then belongs to the caller; deleting
    // it is harmless when it is null.
    delete wxLog::SetActiveTarget(new zvLogTarget);
    // Without a home folder the configuration store lives in memory only:
    // the run goes on and writes nothing.
    if (userSettingsKept())
        wxConfigBase::Get(true);
    else
        wxConfigBase::Set(new wxFileConfig(wxEmptyString, wxEmptyString, wxEmptyString, wxEmptyString, 0));
    return true;
}

int zvApp::OnExit()
{
    // Set(nullptr) detaches the store and returns it to be deleted. A file-based store writes its
    // unsaved changes as it is destroyed, so this is the last moment for settings to reach the
    // disk.
    delete wxConfigBase::Set(nullptr);
    return 0;
}

void zvApp::OnAssertFailure(const wxChar* file, int line, const wxChar*, const wxChar* cond, const wxChar* msg)
{
    // The details go to the log first, because the assertion raised below carries only a fixed
    // text. The wxString conversions also turn a null msg, which a plain wxASSERT passes, into an
    // empty string.
    logMessage(8, "wxWidgets assertion: %s %s (%s line %d)", wxString(cond).ToStdString().c_str(),
               wxString(msg).ToStdString().c_str(), wxString(file).ToStdString().c_str(), line);
    zvassert("wxWidgets caused as assertion failure.", "entry", __LINE__);
}

// Runs the whole process inside one event loop made here, in one of two modes: the crash dump
// uploader, which opens no window and never enters the runtime, or the normal run with its main
// frame.
int zvApp::OnRun()
{
    wxInitAllImageHandlers();
    wxEventLoopBase* loop = createEventLoop();
    // wx must know this loop as the main one, since the base class's OnRun(), which would create
    // its own, is not called.
    m_mainLoop = loop;
    reportEventQueueing();
    makeEventLoopActive(loop);
    int result;
    int argc = processArgc;
    char** argv = processArgv;
    // The first 19 characters are compared, without regard to case. With no further argument the
    // word is treated like any other command line.
    if (argc > 2 && strncasecmp(argv[1], "CRASH_DUMP_UPLOADER", 19) == 0) {
        if (argc != 7)
            zvassert("argc == 7", "entry", __LINE__);
        // The four numbers arrive as hexadecimal text, so "1F4" is read as 500; text that is not a
        // number leaves the zero set here.
        unsigned long processId = 0, threadId = 0, pointers = 0, number = 0;
        sscanf(argv[3], "%lx", &processId);
        sscanf(argv[4], "%lx", &threadId);
        sscanf(argv[5], "%lx", &pointers);
        sscanf(argv[6], "%lx", &number);
        reportNumber = static_cast<int32_t>(number);
        runCrashDumpUploader(argv[2], static_cast<uint32_t>(processId),
                             static_cast<uint32_t>(threadId), static_cast<uintptr_t>(pointers));
        result = 0;
    } else {
        // The screen side's frame holds the character window the terminal
        // writes into; it lives until the run ends.
        Attribute start;
        start.flags = 0x07;
        // Without a frame the run still goes on to combinedEntryCode(); only the steps that need a
        // window are skipped.
        if (WinTerm* frame = openMainFrame(start, 80, 24)) {
            styleFieldControls(frame->screenPanel());
            frame->showAndRaiseFrame();
            // Start-up may block before it pumps events again (a
            // configuration that comes slowly): the frame is on the screen
            // meanwhile, where its close can be asked for.
            completeShow(frame);
            holdClicksBehindTypedKeys();
        }
        result = combinedEntryCode(argc, argv);
        dropHeldClicks();
        closeMainFrame();
        // Events left by the closing are handled while the loop is still active; below it is
        // deactivated and deleted.
        processEventsUntilIdle();
    }
    deactivateEventLoop();
    m_mainLoop = nullptr;
    delete loop;
    return result;
}

// ---- services of the layers above core ------------------------------------

static int showFatalMessageBox(const char* message, bool retryAllowed)
{
    return remoteShowErrorBox(&consoleUfcb, message, retryAllowed ? 1 : 0);
}

static void releaseScreenUnit(ufcb* unit)
{
    remoteScreenCommand(unit, SCREEN_RELEASE_UNIT);
}

// The file names' services that live above the file layer.
static void installNameServices()
{
    qkNameHooks.applySubstitutions = [](char* text, int maxLength) {
        // Returning 0 leaves the text as it was: there is no list yet, or the text is ZV_MAX_PATH
        // characters or longer.
        if (!substitutionList || strlen(text) >= ZV_MAX_PATH)
            return 0;
        return applySubstitutions(substitutionList, text, maxLength);
    };
    qkNameHooks.writeDebuggerChannel = writeDebuggerChannel;
    qkNameHooks.showStatusText = [](const char* text) { setStatusText(nullptr, text); };
    qkNameHooks.fileDialog = remoteFileDialog;
    qkNameHooks.clientOpen = remoteClientOpen;
    qkNameHooks.clientRead = remoteClientRead;
    qkNameHooks.clientWrite = remoteClientWrite;
    qkNameHooks.clientClose = remoteClientClose;
    qkNameHooks.clientDelete = remoteClientDelete;
    qkNameHooks.clientListDirectory = remoteClientListDirectory;
    qkNameHooks.clientFreeSpace = remoteClientFreeSpace;
    qkNameHooks.clientIsDirectory = remoteClientIsDirectory;
}

// The services system commands ask of the layers above core.
static void installCommandProcessServices()
{
    coreHooks.attentionPending = [] { return remoteKeyboard(KEYBOARD_POLL, 0) == 1; };
    coreHooks.commandFolder = [](char* folder, int size) {
        char current[ZV_MAX_PATH];
        // The current folder is first fetched in the runtime's own naming, then converted into the
        // system's name in the caller's buffer. The second call is skipped when the first fails,
        // so the error returned belongs to the call that failed.
        if (qkgetCurrentPath(current, sizeof current) < 0 || qkNameToOsName(current, folder, size) < 0)
            return fileOsGetError();
        return 0;
    };
    coreHooks.lastErrorNumber = fileOsGetError;
    coreHooks.commandFrameState = [](int state) {
        if (!mainFrame)
            return;
        // Any state other than hide and minimize brings the frame back, undoing both: it is
        // restored first, then shown and raised.
        if (state == COMMAND_FRAME_HIDE)
            mainFrame->Hide();
        else if (state == COMMAND_FRAME_MINIMIZE)
            mainFrame->Iconize(true);
        else {
            mainFrame->Iconize(false);
            mainFrame->showAndRaiseFrame();
        }
    };
}

// The face table lives on the screen side: the program side asks for a name.
static void fontFaceNameOfEitherSide(int16_t fontId, char* out, int32_t size)
{
    // The side is looked up at each call, not at installation, so one hook serves both.
    if (programSide)
        remoteFontName(fontId, out, size);
    else
        getFontFaceName(fontId, out, size);
}

// What the interpreter and the compiler ask of command mode.
static void installCommandModeServices()
{
    // One hook of this table is set elsewhere: startup() fills in reopenConsoleWindow just before
    // it reads the configuration.
    interpHooks.readProcedureInput = readProcedureInput;
    interpHooks.restoreProgramPcb = restoreProgramPcb;
    interpHooks.libraryCommand = libraryCommand;
    interpHooks.resetProgram = resetProgram;
    interpHooks.checkChainedProgram = checkChainedProgram;
    compilerHooks.lineInUseByRun = isLineHeldByRun;
}

// main() calls this before the toolkit starts, when no application object or frame exists. The
// small functions installed here therefore read mainFrame, substitutionList and t.curpcb when they
// are called.
void installRuntimeHooks()
{
    coreHooks.dispatchPendingEvents = dispatchPendingEvents;
    coreHooks.processEventsUntilIdle = processEventsUntilIdle;
    coreHooks.eventsMayBePending = eventsMayBePending;
    coreHooks.pollDebugger = pollDebugger;
    coreHooks.showFatalMessage = showFatalMessageBox;
    coreHooks.exitProcessing = exitProcessing;
    coreHooks.writeOwnCrashDump = writeOwnCrashDump;
    coreHooks.fontFaceName = fontFaceNameOfEitherSide;
    installCommandProcessServices();
    installCommandHooks();
    installCommandModeServices();
    // Both sides answer remote calls in process from the first one on.
    registerProgramActionHandlers();
    registerScreenActionHandlers();
    commandStateQuery = getCommandState;
    qkNameHooks.releaseScreenUnit = releaseScreenUnit;
    qkNameHooks.partialRecordCount = [](int32_t bytes) { programinputstate.cnt = bytes; };
    installNameServices();
    // Gives null while no program is current; otherwise the name itself, not a copy, so it must
    // not be kept beyond the life of that program block.
    qkNameHooks.currentProgramName = []() -> const char* { return t.curpcb ? t.curpcb->progname : nullptr; };
    installPrinterChannelHooks();
    installPrintJobServices();
}

// ---- process preparation ------------------------------------------------

static char* copyPath(const char* text)
{
    // The caller's buffer is local and overwritten from one path to the next, so each path needs
    // its own copy on the heap.
    char* copy = ZV_STRDUP(text);
    ZV_ASSERT(copy);
    return copy;
}

int combinedEntryCode(int argc, char** argv)
{
    // The matching endStartupLog() is the last step of startup(), after the configuration has been
    // read.
    holdStartupLog();
    setLogLevel(10);
    logMessage(6, "combinedEntryCode entered with %i parameters", argc);
    for (int i = 0; i < argc; i++)
        logMessage(8, "parameter[%i] = %s", i, argv[i]);
    char buffer[ZV_MAX_PATH];
    // This call and the one for the module name do their work inside ZV_ASSERT, so the macro must
    // evaluate its argument in every build.
    ZV_ASSERT(getCurrentWorkingDirectory(buffer, sizeof(buffer)) != -1);
    startDirectory = copyPath(buffer);
    ZV_ASSERT(osGetModuleFileName(buffer, sizeof(buffer)));
    exePath = copyPath(buffer);
    char* lastSlash = strrchr(buffer, '/');
    ZV_ASSERT(lastSlash);
    // Cuts behind the slash, so exeDir keeps it: "/opt/zv/zvcombined" becomes "/opt/zv/". The full
    // path had to be copied to exePath before this.
    lastSlash[1] = 0;
    exeDir = copyPath(buffer);
    osInstallCrashHandlers(unhandledExceptionFilter);
    setAllocatorErrorCallback(electricFenceErrorCallback);
    int result;
    try {
        result = zvEntryPoint(argc, argv);
    } catch (...) {
        fatalError("Unexpected Exception", 99, false);
        // Counts when fatalError() returns: the process then ends with the same 99 that was
        // reported.
        result = 99;
    }
    // Freed only now because the orderly shutdown runs inside zvEntryPoint(): its action loop
    // calls exitProcessing() before it returns the exit code.
    freeProcessPaths();
    return result;
}
