// qkexit.cpp - the top-level action loop and the one orderly way out.
#include "app/qkexit.h"

#include <cstdlib>

#include "app/startup.h"
#include "command/cmdmode.h"
#include "command/command.h"
#include "command/index.h"
#include "command/sort.h"
#include "compiler/pcb.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/common.h"
#include "core/config.h"
#include "core/logger.h"
#include "core/process.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "core/zvshell.h"
#include "interp/closefile.h"
#include "interp/profiler.h"
#include "files/drives.h"
#include "files/fileio.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "files/qkuser.h"
#include "files/server.h"
#include "files/ufcb.h"
#include "gui/models/textgrid.h"
#include "interp/printers.h"
#include "interp/run.h"
#include "interp/strfunc.h"
#include "interp/substitution.h"
#include "link/attributes.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "screen/colors.h"

ExitStepObserver exitStepObserver = nullptr;

static void exitStep(const char* name)
{
    if (exitStepObserver)
        exitStepObserver(name);
}

int runMainActionLoop()
{
    for (;;) {
        switch (mainActionCode) {
        case MAIN_COMMAND:
        case MAIN_UTILITY_DONE:
            runCommandMode();
            break;
        case MAIN_GO:
        case MAIN_GO_END:
            restoreProgramPcb();
            [[fallthrough]];
        case MAIN_RUN:
            setRunStatus(RUNSTAT_ERROR);   // every entry into the interpreter starts from this status
            executeProgram();
            break;
        // SORT and INDEX run on the command loop's line, which stays until
        // command mode records it on their return.
        case MAIN_SORT:
            runSort(loopCommandLine().text);
            break;
        case MAIN_INDEX:
            runIndex(loopCommandLine().text);
            break;
        case MAIN_EXIT:
            exitProcessing();
            return exitCode;
        default:
            fatalError("Invalid action code", 99, false);
            break;
        }
    }
}

int zvEntryPoint(int argc, char** argv)
{
    logMessage(6, "Entering zvEntryPoint.");
    setRuntimeError(0);
    startup(argc, argv);
    return runMainActionLoop();
}

void deleteWorkFiles()
{
    if (!workPath)
        return;
    // The work folder is a name of the language (a folder of the system
    // being a ":" name), or a path of the system from its root, whose files
    // go by ":" names.
    char name[ZV_MAX_PATH];
    int colon = workPath[0] == '/' ? 1 : 0;
    name[0] = ':';
    for (int n = 1;; n++) {
        workFileName(name + colon, sizeof(name) - colon, workPath, n, ".wrk");
        if (fileioExists(name) == 0)
            break;
        qkDelete(name);
    }
}

void freeRuntimeBuffers()
{
    if (commandWork)
        dropPendingEntries(commandWork);
    ZV_DELETE(commandWork);
    commandWork = nullptr;
    ZV_FREE(commandText);
    commandText = nullptr;
    freeInterpreterStacks();
    if (fcbList) {
        fcb* console = fcbList;
        fcbList = console->next;
        ZV_DELETE(console);
        consoleUfcb.uffcb = nullptr;
    }
}

// The history and the runs still waiting for GO go, with the screens saved
// for them and the console's own saved screen.
void freeCommandHistory()
{
    for (InterruptedRun* run = getInterruptedRun(); run; run = run->next) {
        freeSavedScreen(run->screen);
        run->screen = nullptr;
    }
    freeSavedScreen(consoleUfcb.ufssave);
    consoleUfcb.ufssave = nullptr;
    freeCommandHistoryChain();
}

void exitProcessing()
{
    exitStep("closeRedirectFile");
    closeRedirectFile();
    exitStep("endProcedureLevel");
    while (procLevel != 0)
        endProcedureLevel();
    if (serverFileHandle >= 1) {
        exitStep("endProgramRun");
        // Every file number left open is closed, so printed output and file
        // headers are complete: those of a run with the run, and those that
        // statements typed in command mode opened one by one.
        if (getRunStatus() != RUNSTAT_READY)
            endProgramRun(2);
        else
            closeRunFiles();
        exitStep("deleteWorkFiles");
        deleteWorkFiles();
        exitStep("releaseWSID");
        releaseWSID();
        exitStep("qkshareReleaseAll");
        qkshareReleaseAll();
        // With the GUI on, file number 0 is a window of its own over the console.
        exitStep("releaseScreenFile");
        releaseScreenFile();
        exitStep("freeDriveTable");
        freeDriveTable();
    }
    exitStep("saveWindowSettings");
    remoteScreenCommand(&consoleUfcb, SCREEN_SAVE_SETTINGS);
    exitStep("shutdownScreen");
    remoteShutdownScreen();
    exitStep("stopProfiler");
    stopProfiler();
    exitStep("freePrinterTables");
    freePrinterTables();
    exitStep("freeUserPaths");
    freeUserPaths();
    exitStep("freeCommandHistory");
    freeCommandHistory();
    exitStep("freeBreakDisplayTables");
    freeBreakDisplayTables();
    exitStep("clearAttributeLists");
    clearAttributeLists();
    exitStep("clearColorLists");
    clearColorLists();
    // A run left inside a function call (stopped by a system error, then
    // STATUS or LIST made the prompt READY) still has parameter slots bound
    // in its programs: they are given back while the programs are there.
    exitStep("unwindCallLevels");
    if (flowStack.start)
        unwindCallLevels();
    exitStep("freeProgramList");
    freeProgramList();
    exitStep("freeTexts");
    freeStartupTexts();
    freeConfigTexts();
    exitStep("freeRuntimeBuffers");
    freeRuntimeBuffers();
    exitStep("freeApplicationName");
    freeApplicationName();
    exitStep("freeChainBuffers");
    freeChainBuffers();
    exitStep("clearKeyboardMapping");
    clearKeyboardMapping();
    exitStep("freeSubstitutionList");
    freeSubstitutionList();
    exitStep("freeEnvTable");
    freeEnvTable();
    exitStep("freeServerPath");
    freeServerPath();
    exitStep("freeOpenDefault");
    freeOpenDefault();
    exitStep("disconnectMappedDrives");
    disconnectMappedDrives();
    exitStep("closeLogFile");
    closeLogFile();
}
