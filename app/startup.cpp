// startup.cpp - the start-up sequence and the command line.
#include "app/startup.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command/command.h"
#include "compiler/pcb.h"
#include "core/basic.h"
#include "core/common.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/logger.h"
#include "core/process.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "interp/closefile.h"
#include "interp/openfile.h"
#include "files/drives.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkuser.h"
#include "files/server.h"
#include "files/ufcb.h"
#include "gui/toolkit/sessions.h"
#include "gui/windows/screenservices.h"
#include "gui/windows/textwin.h"
#include "interp/config.h"
#include "interp/dates.h"
#include "interp/run.h"
#include "interp/substitution.h"
#include "link/fieldsconfig.h"
#include "link/debuglink.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "link/sessions.h"
#include "link/sockets.h"
#include "link/statusline.h"


// ---- command line -------------------------------------------------------

// Digits after optional blanks, ending at a blank, a comma or the end.
static bool readDecimal(const char* text, int32_t* value)
{
    while (*text == ' ')
        text++;
    if (!isdigit(static_cast<unsigned char>(*text)))
        return false;
    long n = 0;
    while (isdigit(static_cast<unsigned char>(*text))) {
        n = n * 10 + (*text++ - '0');
        if (n > 0x7FFFFFFF)
            return false;
    }
    if (*text && *text != ' ' && *text != ',')
        return false;
    *value = static_cast<int32_t>(n);
    return true;
}

const char* commandLineLoginName = nullptr;

void processCommandLine(int argc, char** argv, char** configFileName)
{
    setRunStatus(RUNSTAT_READY);
    *configFileName = nullptr;
    char workString[512] = "";
    size_t used = 0;
    bool tooLong = false;
    for (int i = 1; i < argc; i++) {
        char* arg = argv[i];
        int32_t n;
        if (arg[0] == '-') {
            // "-n+m" sets the increment (when none is set yet) and leaves
            // "-n"; "-nCLEAR" leaves "-n " and the increment as it is.
            if (wsidIncrement == 0)
                wsidIncrement = std::max(parseWsidIncrement(arg + 1), 0);
            if (readDecimal(arg + 1, &n))
                commandLineWsid = n;
            else if (arg[1] == '@')
                commandLineLoginName = arg + 2;
            else if ((arg[1] == 'M' || arg[1] == 'm') && readDecimal(arg + 2, &n))
                ;
            else if (strcmp(arg, "-sh") == 0)
                ;
            else
                *configFileName = arg + 1;
        } else if (arg[0] == '+') {
            if (readDecimal(arg + 1, &n))
                wsidIncrement = n;
        } else if (arg[0] == '@') {
            commandLineLoginName = arg + 1;
        } else if (!tooLong) {
            // An initial command longer than its 511 characters is refused
            // whole: a cut command could do something else than was asked.
            size_t len = strlen(arg);
            if (used + len + 1 < sizeof(workString)) {
                memcpy(workString + used, arg, len);
                workString[used + len] = ' ';
                used += len + 1;
                workString[used] = 0;
            } else {
                logMessage(0, "Initial command longer than %d characters refused.",
                           static_cast<int>(sizeof(workString) - 1));
                tooLong = true;
                used = 0;
                workString[0] = 0;
            }
        }
    }
    const char* text = workString;
    while (*text == ' ' || *text == '\t')
        text++;
    size_t length = strlen(text);
    commandText = static_cast<char*>(ZV_MALLOC(length + 2));
    if (commandText)
        memcpy(commandText, text, length + 1);
    if (length) {
        executeText = ZV_STRDUP(text);
        executeSource = "command line";
    }
}

// ---- start-up -----------------------------------------------------------

static bool allocateArea(StackArea& area, size_t bytes)
{
    area.start = static_cast<uint8_t*>(ZV_MALLOC(bytes));
    if (!area.start)
        return false;
    area.end = area.start + bytes;
    fillStackPattern(area);
    area.base = area.next = area.start;
    return true;
}

int allocateInterpreterStacks()
{
    dateTimeOffset = 0;
    bool ok = allocateArea(flowStack, flowStackCount * sizeof(FlowFrame));
    ok = allocateArea(rpnStack, rpnStackCount * sizeof(void*)) && ok;
    ok = allocateArea(workStack, workStackBytes) && ok;
    ok = allocateArea(forStack, forStackCount * sizeof(ForFrame)) && ok;
    if (!ok)
        return -ERR_OUT_OF_MEMORY;
    setDefaultDateMask("Y/M/D");
    programinputstate.currencySymbol = '$';
    makeConsoleBlock();
    return 1;
}

void makeConsoleBlock()
{
    fcb* console = ZV_NEW fcb;
    console->kind = UFTYPE_WINDOW;
    console->handle = 1;
    console->writeAccess = 2;
    console->lockable = 1;
    console->useCount = 1;
    copyTextBounded(console->fileName, ":CON:", sizeof console->fileName);
    console->next = fcbList;
    fcbList = console;
    consoleUfcb.uffcb = console;
    consoleUfcb.ufnbr = 0;
    consoleUfcb.ufmode = OPEN_OUTIN;
    consoleUfcb.uftype = UFTYPE_WINDOW;
}

void freeOpenDefault()
{
    ZV_FREE_CLEAR(openDefaultText);
}

void freeStartupTexts()
{
    ZV_FREE_CLEAR(consoleUfcb.uflinebuf);
    if (workPath != startupPath)
        ZV_FREE(workPath);
    workPath = nullptr;
    ZV_FREE_CLEAR(pxlPath);
    ZV_FREE_CLEAR(startupPath);
    // The screen side's platform text came with the live-session answer.
    freeClientPlatformText();
    // A linked debugger learns that the runtime ends; a command it issued
    // that no prompt took goes with the link.
    terminateDebuggerLink(true);
    StopSockets();
}

// The folders of work files, help files, the server file and pictures,
// from the configuration or from the start-up folder.
static void setWorkPath()
{
    if (workPath) {
        // A folder of the system is a ":" name of the language, which
        // expansion passes on as it is.
        char configured[ZV_MAX_PATH], expanded[ZV_MAX_PATH], work[ZV_MAX_PATH], separated[ZV_MAX_PATH];
        int n = snprintf(configured, sizeof configured, "%s%s", workPath[0] == '/' ? ":" : "", workPath);
        if (n >= static_cast<int>(sizeof configured)) {
            setRuntimeError(ERR_NAME_TOO_LONG);
            n = -1;
        }
        if (n < 0 || expandFileName(configured, expanded, work, sizeof expanded) != 0 ||
            qkuserDirSeparate(expanded, separated, sizeof separated) != 0) {
            char message[ZV_MAX_PATH + 100];
            snprintf(message, sizeof message, "Work file path could not be determined.\nWORKPATH %s: error %d.",
                     workPath, fileOsGetError());
            fatalError(message, 99, false);
        }
        if (qkIsDirectory(separated) == 1) {
            ZV_FREE(workPath);
            workPath = ZV_STRDUP(separated);
            ZV_ASSERT(workPath);
        } else {
            // A folder that is not there would fail every work file later:
            // the statement is refused, reported whole as the reader reports
            // a refused line, and the start-up folder stays the work folder.
            std::string refused = std::string("WORKPATH ") + workPath;
            remoteConfigMessage(&consoleUfcb, refused.c_str(), 0);
            ZV_FREE(workPath);
            workPath = startupPath;
        }
    } else {
        workPath = startupPath;
    }
    workPathLength = static_cast<int32_t>(strlen(workPath));
    if (!qkServerPath) {
        char current[ZV_MAX_PATH];
        int found = qkgetCurrentPath(current, ZV_MAX_PATH);
        ZV_ASSERT(found != -1);
        qkServerPath = ZV_STRDUP(current);
    }
    if (!pxlPath)
        pxlPath = ZV_STRDUP(startupPath);
}

int openDefaultWindow()
{
    if (openDefaultText) {
        if (openUserFile("", nullptr, 0) == 0)
            return 0;
        int32_t answer = 0;
        remoteMessageBox("OPENDFLT ignored", "Invalid OPENDFLT", "OK", "ERR", &answer);
        freeOpenDefault();
    }
    return openUserFile("", nullptr, 0);
}

int32_t networkUserCount = 0;

int obtainWorkstationId(char* message)
{
    liveSessionCount = remoteGetSessionId(wsidUnique, &sessionWSID);
    int32_t requested = 0;
    getWsidSource(&requested, &wsidIncrement);
    int assigned = -1, users = 0;
    int result = assignWSID(message, requested, fieldsconfig.sessionID, maxUsersOption, 3, &assigned, &users,
                            wsidIncrement);
    fieldsconfig.wsid = assigned;
    networkUserCount = users;
    // The file layer's type locks, the work files and STATUS name this
    // workstation and session from here on.
    if (result == 0)
        setWorkstationIdentity(assigned, fieldsconfig.sessionID);
    return result;
}

void setSessionSubstitutions()
{
    char session[8];
    formatSessionId(session);
    setSubstitution(substitutionList, "[SESSION]", session);
    char wsid[8];
    snprintf(wsid, sizeof wsid, "%0*d", fieldsconfig.wsid > 99 ? 3 : 2, static_cast<int>(fieldsconfig.wsid) % 1000);
    setSubstitution(substitutionList, "[WSID]", wsidPerSession ? session : wsid);
}

static void finishStartup()
{
    qkWriteUserRecord(fieldsconfig.wsid, fieldsconfig.loginName);
    if (allocateInterpreterStacks() < 0)
        fatalError("NOCORE", 99, false);
    if (allocatePCB(1500, 200, getReleaseText()) < 0)
        fatalError("NOCORE", 99, false);
    openDefaultWindow();
    int size = remoteScreenCommand(&consoleUfcb, SCREEN_SIZE);
    int width = (size & 0xFF) + 1;
    consoleUfcb.uffcb->recordLength = static_cast<int16_t>(width);
    consoleUfcb.ufreclen = static_cast<int16_t>(width);
    consoleUfcb.uflinebuf = static_cast<uint8_t*>(ZV_MALLOC(width + 3));
    if (consoleUfcb.uflinebuf) {
        setCountedLength(consoleUfcb.uflinebuf, 1);
        memset(consoleUfcb.uflinebuf + 2, ' ', width);
        consoleUfcb.uflinebuf[width + 2] = '\n';
    }
    remoteScreenUnitFlag(&consoleUfcb, true);
    setSessionSubstitutions();
    const char* release = getReleaseText();
    setStatusField7(strlen(release) > 8 ? release + 8 : "", fieldsconfig.screenS);
    setStatusField(1, &fieldsconfig.screenS, release);
    setStatusAttributes(fieldsconfig.screenS);
}

// The login name of the command line fills LOGIN_NAME up to its last byte,
// which stays the terminating zero; a longer name is cut and the cut logged.
void takeCommandLineLoginName(const char* name)
{
    size_t room = sizeof(fieldsconfig.loginName) - 1;
    size_t length = strlen(name);
    if (length > room) {
        logMessage(0, "Login name cut to %d characters: %s", static_cast<int>(room), name);
        length = room;
    }
    memcpy(fieldsconfig.loginName, name, length);
    fieldsconfig.loginName[length] = 0;
}

void startup(int argc, char** argv)
{
    logMessage(6, "Entering startup.");
    ZV_ASSERT(!StartSockets());
    t.tufcb = &consoleUfcb;
    setLockSpaceOption(2);
    logMessage(6, "Processing command line.");
    char* configFileName = nullptr;
    processCommandLine(argc, argv, &configFileName);
    initTerminal();
    logMessage(6, "Initializing screen.");
    remoteScreenCommand(&consoleUfcb, SCREEN_RESET_CONSOLE);
    processPendingEvents();
    remoteGetFieldsConfig();
    if (commandLineLoginName)
        takeCommandLineLoginName(commandLineLoginName);
    setProgramFieldsDefaults(&fieldsconfig);
    enableStatusLine();
    logMessage(6, "Getting unused session identifier.");
    fieldsconfig.sessionID = remoteGetUnusedId(wsidUnique);
    logMessage(6, "Processing config file.");
    // A process with a console reopens it when CONFIG changes how it opens.
    interpHooks.reopenConsoleWindow = openDefaultWindow;
    processConfig(configFileName);
    logMessage(6, "Config file has been processed.");
    // Both are said once the configuration is read: a batch run's log and
    // its unattended mode come from there. Without a home folder the run
    // goes on with its settings in memory.
    if (!userSettingsKept())
        logMessage(0, "The home folder %s does not exist: nothing of the user's settings (window places and sizes, "
                      "fonts, the first start of the day, the session table) is kept.",
                   getenv("HOME") ? getenv("HOME") : "");
    // Every session number is taken by a running session of this user
    // (WSIDUNIQUE needs no number from the table).
    if (!fieldsconfig.sessionID)
        fatalError("Nine sessions of this user are running already: end one of them, then start again.",
                   EXIT_FATAL, false);
    remoteSetFieldsConfig();
    char expanded[ZV_MAX_PATH], work[ZV_MAX_PATH];
    if (expandFileName("QQQ", expanded, work, sizeof expanded) != 0 || strlen(expanded) < 3)
        fatalError("Startup path could not be determined.", 99, false);
    expanded[strlen(expanded) - 3] = 0;
    startupPath = ZV_STRDUP(expanded);
    ZV_ASSERT(startupPath);
    setWorkPath();
    setAlternateCollating();
    logMessage(6, "Assigning WSID.");
    for (;;) {
        char message[WSID_MESSAGE_SIZE];
        int result = obtainWorkstationId(message);
        if (result == 0)
            break;
        fatalError(message, 99, result > 0);
    }
    if (fieldsconfig.wsid < 1 || fieldsconfig.wsid > QK_MAX_WSID) {
        char message[80];
        snprintf(message, sizeof message, "Workstation ID %d is invalid--must be 1-999.",
                 static_cast<int>(fieldsconfig.wsid));
        fatalError(message, 99, false);
    }
    logMessage(6, "WSID has been assigned.");
    remoteSetFieldsConfig();
    remoteConfigWait(&consoleUfcb, liveSessionCount <= 0 && networkUserCount <= 1 ? 1 : 0);
    remoteGetFieldsConfig();
    logMessage(6, "Splash info set.");
    ZV_ASSERT(fieldsconfig.wsid >= 0);
    finishStartup();
    awaitFirstPaint();
    logMessage(6, "Startup processing has finished.");
    endStartupLog();
}
