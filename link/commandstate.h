// commandstate.h - the program side's command state, which the screen side
// asks too (its answer to a close request depends on it).
#pragma once

enum CommandState : int {
    COMMAND_IDLE = 0,          // no program run stands
    COMMAND_READY = 1,         // a program is loaded and ready to run
    COMMAND_INTERRUPTED = 2,   // a run is stopped (ATTN, ERROR, PAUSE, STEP, EXEC) or running
};
