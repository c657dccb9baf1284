// debugcmd.cpp - the DEBUG command: its PROFILE subcommand starts and stops
// the profiler; the debugger's other subcommands are refused with 1001.
// The step preparations serve the debugger's STEP and command mode's step
// keys.
#include <cstring>
#include <strings.h>

#include "command/command.h"
#include "compiler/runstatus.h"
#include "core/errors.h"
#include "interp/profiler.h"
#include "interp/run.h"

namespace {

// A step is prepared only for a run that stands at a stop: the run status
// becomes STEP with the STEP flag, and the mode says how far the next step
// goes.
void prepareStep(int32_t mode)
{
    stepMode = 0;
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

int debugCommand(const char* argument, int, bool* stepStarted)
{
    *stepStarted = false;
    const char* s = argument;
    while (*s == ' ' || *s == '\t')
        s++;
    size_t n = 0;
    while (s[n] && s[n] != ' ' && s[n] != '\t')
        n++;
    if (n == 7 && strncasecmp(s, "PROFILE", 7) == 0)
        return profileCommand(s + n);
    return ERR_NOT_A_STATEMENT;
}
