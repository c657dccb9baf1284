// runstatus.h - the run status: where the current program's run stands.
// The interpreter sets it as a run stops, command mode as it starts and ends
// runs, and the compiler asks it whether an interrupted run may continue
// over the line being changed.
#pragma once

#include <cstdint>

#include "link/commandstate.h"

// Run status words.
enum : uint8_t {
    RUNSTAT_INVALID = 0, RUNSTAT_RUN = 1, RUNSTAT_ATTN = 2, RUNSTAT_ERROR = 3, RUNSTAT_PAUSE = 4,
    RUNSTAT_CHAIN = 5, RUNSTAT_LIST = 6, RUNSTAT_STEP = 7, RUNSTAT_SYSERR = 8, RUNSTAT_LOAD = 9,
    RUNSTAT_SAVE = 10, RUNSTAT_REPLACE = 11, RUNSTAT_PROC = 12, RUNSTAT_EXEC = 13, RUNSTAT_READY = 14,
};

uint8_t getRunStatus();
void setRunStatus(int status);
// Command mode tells whether its chain of interrupted runs holds any.
void noteInterruptedRuns(bool any);
// COMMAND_INTERRUPTED while a run is interrupted (a run waits on the chain
// of interrupted runs, or the status is ATTN, ERROR, PAUSE, STEP or EXEC),
// COMMAND_READY when ready, else COMMAND_IDLE.
CommandState getCommandState();
