// command.h - command mode: the command loop, run status and the services
// the rest of the runtime asks of it.
#pragma once

#include <cstdint>

struct pcb;
struct CommandWork;

// Run status words.
enum : uint8_t {
    RUNSTAT_INVALID = 0, RUNSTAT_RUN = 1, RUNSTAT_ATTN = 2, RUNSTAT_ERROR = 3, RUNSTAT_PAUSE = 4,
    RUNSTAT_CHAIN = 5, RUNSTAT_LIST = 6, RUNSTAT_STEP = 7, RUNSTAT_SYSERR = 8, RUNSTAT_LOAD = 9,
    RUNSTAT_SAVE = 10, RUNSTAT_REPLACE = 11, RUNSTAT_PROC = 12, RUNSTAT_EXEC = 13, RUNSTAT_READY = 14,
};

// Reads and runs command lines until a command sets mainActionCode to
// something other than MAIN_COMMAND or MAIN_UTILITY_DONE.
void runCommandMode();
void restoreProgramPcb();

uint8_t getRunStatus();
void setRunStatus(int status);
int getCommandState();

extern uint8_t procLevel;
void endProcedureLevel();

// Command mode's work area; the compiler keeps its work record there.
extern CommandWork* commandWork;
void addLogCommand();
void freeCommandHistoryChain();

extern int profilerMode;
void stopProfiler();
void freeBreakDisplayTables();

// Puts a program back into its state before the first line (ON table, DATA
// and error positions, variables; for the main program also the stacks).
// 0 or a negated error number (2082, 2083, 9000).
int resetProgram(pcb* program);
// One byte of the current procedure file: 1, or 0 at its end (or with none).
int readProcedureInput(uint8_t* byte);
// Enters one source line as typed: "10 PRINT A" is compiled and filed in
// the current program (its index in *lineIndex); a line without a number is
// an immediate statement, filed unlinked. 0, or the error number.
int enterSourceLine(const char* line, int* lineIndex);
