// command.h - command mode: the command loop and the services the rest of
// the runtime asks of it; the run status it starts and ends runs with comes
// with it.
#pragma once

#include <cstdint>

#include "compiler/runstatus.h"

struct pcb;

// Reads and runs command lines until a command sets mainActionCode to
// something other than MAIN_COMMAND or MAIN_UTILITY_DONE.
void runCommandMode();
// Installs the hooks through which the lower layers call upwards: the
// interpreter reads command mode's procedure input and has it restore the
// program as a run ends; the line store asks the interpreter whether a call
// of the interrupted run returns into a line. Called once at start-up,
// before the first line is entered.
void installCommandHooks();
// Command mode saves no program before a run, so the run's end leaves the
// current program as it is.
void restoreProgramPcb();

void endProcedureLevel();

// Command mode keeps no LOG command, command history, profiler or break and
// display tables of its own (the BREAK and DISPLAY lists go with their
// program): these exit steps find nothing to do.
void addLogCommand();
void freeCommandHistoryChain();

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
