// runstatus.cpp - the run status word.
#include "compiler/runstatus.h"

#include "core/basic.h"

// Keeps a status and an interrupted-runs flag, and derives the command state from both on request.
static uint8_t runStatus = RUNSTAT_INVALID;
static bool runsInterrupted = false;

uint8_t getRunStatus()
{
    return runStatus;
}

void setRunStatus(int status)
{
    // Checked while still an int, as 256 would narrow to 0, RUNSTAT_INVALID.
    ZV_ASSERT(BETWEEN(RUNSTAT_INVALID, RUNSTAT_READY, status));
    runStatus = static_cast<uint8_t>(status);
}

void noteInterruptedRuns(bool any)
{
    runsInterrupted = any;
}

CommandState getCommandState()
{
    // The flag outranks the status: even RUNSTAT_READY then gives COMMAND_INTERRUPTED.
    if (runsInterrupted)
        return COMMAND_INTERRUPTED;
    switch (runStatus) {
    case RUNSTAT_ATTN: case RUNSTAT_ERROR: case RUNSTAT_PAUSE: case RUNSTAT_STEP: case RUNSTAT_EXEC:
        return COMMAND_INTERRUPTED;
    case RUNSTAT_READY:
        return COMMAND_READY;
    // Takes the starting value, RUNSTAT_INVALID, too.
    default:
        return COMMAND_IDLE;
    }
}
