// debugcmd.cpp - the DEBUG command: the link to an external debugger
// (CONNECT, LISTEN, DISCONNECT, CONSOLE, LOG, STEP) and the profiler
// (PROFILE). The step preparations serve the debugger's STEP and command
// mode's step keys.
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "command/command.h"
#include "compiler/runstatus.h"
#include "core/errors.h"
#include "interp/profiler.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkuser.h"
#include "interp/run.h"
#include "link/debuglink.h"
#include "link/remote.h"

namespace {

// A step is prepared only for a run that stands at a stop: the run status
// becomes STEP with the STEP flag, and the mode says how far the next step
// goes.
void prepareStep(int32_t mode)
{
    // The nesting counts from the level the step is given at.
    clearStepMode();
    int status = getRunStatus();
    if (status != RUNSTAT_RUN && status != RUNSTAT_ATTN && status != RUNSTAT_ERROR && status != RUNSTAT_STEP)
        return;
    runFlags |= RUN_ATTENTION;
    setRunStatus(RUNSTAT_STEP);
    stepMode = mode;
}

}  // namespace

void stepIntoClause() { prepareStep(STEP_CLAUSE); }
void stepOverClause() { prepareStep(STEP_CLAUSE_TOP); }
void stepIntoLine() { prepareStep(0); }
void stepOverLine() { prepareStep(STEP_LINE_TOP); }

namespace {

enum DebugSubcommand { DEBUG_CONNECT, DEBUG_CONSOLE, DEBUG_DISCONNECT, DEBUG_LISTEN, DEBUG_LOG, DEBUG_PROFILE,
                       DEBUG_STEP, DEBUG_UNKNOWN };

const char* const subcommandNames[] = {"CONNECT", "CONSOLE", "DISCONNECT", "LISTEN", "LOG", "PROFILE", "STEP"};

// The word at *s, which moves past it and the blanks after it.
std::string nextWord(const char** s)
{
    const char* p = *s;
    while (*p == ' ' || *p == '\t')
        p++;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\t')
        p++;
    std::string word(start, static_cast<size_t>(p - start));
    while (*p == ' ' || *p == '\t')
        p++;
    *s = p;
    return word;
}

// A subcommand by its name or a unique abbreviation of it.
DebugSubcommand findSubcommand(const std::string& word)
{
    int found = DEBUG_UNKNOWN, matches = 0;
    for (int i = 0; i < DEBUG_UNKNOWN && !word.empty(); i++) {
        size_t length = strlen(subcommandNames[i]);
        if (word.size() > length || strncasecmp(word.c_str(), subcommandNames[i], word.size()) != 0)
            continue;
        if (word.size() == length)
            return static_cast<DebugSubcommand>(i);
        found = i;
        matches++;
    }
    return matches == 1 ? static_cast<DebugSubcommand>(found) : DEBUG_UNKNOWN;
}

bool sameWord(const std::string& word, const char* name)
{
    return strcasecmp(word.c_str(), name) == 0;
}

// LOG [COMMANDS] file, LOG OFF.
int debugLogCommand(const char* rest)
{
    closeDebugLog();
    std::string word = nextWord(&rest);
    if (sameWord(word, "OFF"))
        return 0;
    int mode = 1;
    if (sameWord(word, "COMMANDS")) {
        mode = 2;
        word = nextWord(&rest);
    }
    if (word.empty())
        return ERR_BAD_STATEMENT_FORM;
    char expanded[FILEOS_MAX_PATH], work[FILEOS_MAX_PATH];
    if (expandFileName(word.c_str(), expanded, work, sizeof(expanded)) < 0)
        return fileOsGetError();
    int handle = qkOpen(expanded, nullptr, OS_ACCESS_WRITE, OFW_REPLACE);
    if (handle < 0)
        return fileOsGetError();
    openDebugLog(handle, mode);
    return 0;
}

// STEP INTO|OVER CLAUSE|LINE: prepares the step; true when the stopped run goes on.
int debugStepCommand(const char* argument, const char* rest, bool* stepStarted)
{
    std::string how = nextWord(&rest), unit = nextWord(&rest);
    bool into = sameWord(how, "INTO"), over = sameWord(how, "OVER");
    bool clause = sameWord(unit, "CLAUSE"), line = sameWord(unit, "LINE");
    if (!(into || over) || !(clause || line) || *rest)
        return ERR_BAD_STATEMENT_FORM;
    if (clause)
        into ? stepIntoClause() : stepOverClause();
    else
        into ? stepIntoLine() : stepOverLine();
    logDebugEvent("DEBUG %s", argument);
    *stepStarted = getRunStatus() == RUNSTAT_STEP;
    return 0;
}

}  // namespace

int debugCommand(const char* argument, int, bool* stepStarted)
{
    *stepStarted = false;
    const char* rest = argument;
    DebugSubcommand subcommand = findSubcommand(nextWord(&rest));
    switch (subcommand) {
    case DEBUG_CONNECT:
        return connectDebugger(nextWord(&rest).c_str());
    case DEBUG_LISTEN:
        return listenForDebugger(nextWord(&rest).c_str());
    case DEBUG_DISCONNECT:
        terminateDebuggerLink(true);
        return 0;
    case DEBUG_CONSOLE: {
        std::string word = nextWord(&rest);
        if (!debuggerLinked() || !(sameWord(word, "ON") || sameWord(word, "OFF")))
            return ERR_BAD_STATEMENT_FORM;
        bool held = sameWord(word, "OFF");
        holdDebuggerConsole(held);
        if (held)
            CallFunctionRemote(HIDECONSOLE, ORIGIN, {});
        return 0;
    }
    case DEBUG_LOG:
        return debugLogCommand(rest);
    case DEBUG_PROFILE:
        return profileCommand(rest);
    case DEBUG_STEP:
        return debugStepCommand(argument, rest, stepStarted);
    default:
        return ERR_BAD_STATEMENT_FORM;
    }
}
