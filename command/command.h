// command.h - command mode: the command loop and the services the rest of
// the runtime asks of it; the run status it starts and ends runs with comes
// with it.
#pragma once

#include <cstdint>
#include <string>

#include "compiler/runstatus.h"

struct pcb;
struct ufcb;

// Reads and runs command lines until a command sets mainActionCode to
// something other than MAIN_COMMAND or MAIN_UTILITY_DONE.
void runCommandMode();
// Installs the hooks through which the lower layers call upwards: the
// interpreter reads command mode's procedure input and has it restore the
// program as a run ends; the line store asks the interpreter whether a call
// of the interrupted run returns into a line. Called once at start-up,
// before the first line is entered.
void installCommandHooks();
// Installs the output file, console and keyboard services of the
// file-system commands and of the printer device file.
void installFileCommandHooks();
// With a name, opens file number 254 as a display file on it (replaced when
// replace is set) into *slot; without one *slot is the console. 0 or minus
// the OPEN's error.
int openCommandOutputFile(const char* name, ufcb** slot, int replace);
// Closes *slot when it is file number 254: 0 or the close's error.
int closeCommandOutputFile(ufcb** slot);
// Text into a display unit as records of its record length (a line feed ends
// one, a carriage return is dropped); with flush the last partial record is
// written too. 0 or the write's error.
int writeTextRecords(ufcb* unit, const char* text, int length, int flush);
// Command mode saves no program before a run, so the run's end leaves the
// current program as it is.
void restoreProgramPcb();

void endProcedureLevel();

// Exit processing: the command history and the runs still waiting for GO go.
void freeCommandHistoryChain();

// Deletes every recorded BREAK and DISPLAY request (exit processing).
void freeBreakDisplayTables();

// Puts a program back into its state before the first line (ON table, DATA
// and error positions, variables; for the main program also the stacks).
// 0 or a negated error number (2082, 2083, 9000).
int resetProgram(pcb* program);
// One byte of the current procedure file: 1, or 0 at its end (or with none).
int readProcedureInput(uint8_t* byte);
// Enters one source line as typed: "10 PRINT A" is compiled and filed in
// the current program (its index in *lineIndex); a line without a number is
// an immediate statement, filed unlinked. 0, or the error number; then
// *failedAt (when given) is the first non-blank character of line at or
// after the place where compiling stopped.
int enterSourceLine(const char* line, int* lineIndex, int* failedAt = nullptr);
// SAVE SOURCE's text: every line of the current program as LIST shows it,
// written to the open file. 0 or the error.
int writeSourceText(int handle);
// LOAD SOURCE's reading: the text's lines entered into the current program.
// 0, or the error of the first line that fails and *failedLine its number
// (its place in the file when it has none), *failedText (when given) its text.
int enterProgramText(int handle, int32_t* failedLine, std::string* failedText = nullptr);

// ---- commands whose work lies outside the command loop ------------------------
// Each takes the command's argument text; 0 done, or an error number.
// RENUM also answers -1 when the attention key stopped it (the program is
// unchanged, and no error is shown).
int renumCommand(const char* argument);
int statusCommand(const char* argument);
int editCommand(const char* argument);
// BREAK and DISPLAY: code is the command's index (CMDI_BREAK or CMDI_DISPLAY).
int breakDisplayCommand(int code, const char* argument);
// Re-applies the recorded BREAK and DISPLAY requests whose pattern the
// program's name contains (LOAD). 0 or the first error.
int applyBreakDisplayTables(pcb* program);
// DEBUG: *stepStarted is set when a step or run begins.
int debugCommand(const char* argument, int restoreStatus, bool* stepStarted);
// The debugger's step preparations: the stopped run goes on by one clause
// (into or over calls) or one line at its next GO.
void stepIntoClause();
void stepOverClause();
void stepIntoLine();
void stepOverLine();

// ---- program files: LOAD, SAVE, REPLACE, CLEAR and SYSTEM ----------------------
// Indexes of the program-file commands in commandTable.
enum : int { CMD_CLEAR = 5, CMD_INDEX = 18, CMD_LOAD = 21, CMD_REPLACE = 29, CMD_SAVE = 32, CMD_SORT = 34, CMD_SYSTEM = 37 };
// Runs the program-file command of that index on the command text from
// *cursor (advanced over what it used): 0 done; 1 done, and mainActionCode
// tells the top-level loop where to go on; 2 SORT or INDEX refused while a
// run is interrupted; otherwise a negated error number.
int programFileCommand(int commandIndex, const char** cursor);
// Shows the main program's short name in status-line field 4 in its name
// attribute: the S attribute as loaded or saved, R once a line has changed.
void showProgramChanged();
// Takes one program name from the command text into name (size bytes),
// expanded; 2220 when *given already holds one, or the expansion's error.
int parseProgramName(const char** cursor, char* name, int size, bool* given);
// Opens a program name: with an extension as it stands, else with each
// suffix of the candidate list in turn (mode 1 an existing file for
// reading, mode 2 made for writing with the list's first suffix, or its
// second under OPTION 29). The handle, or -1 with the open's error in *error;
// osName receives the name opened.
int openProgramFile(const char* name, const char* const* suffixes, int mode, char* osName, int* error);
// The program-file command on a library that the interpreter asks for:
// 'l' loads the library's file into its empty pcb, 'r' empties a released
// library (its name, marks and links stay), 'b' removes a library at the end
// of a run. 0 or the error number.
int libraryCommand(pcb* library, int letter);
// Reads a program file (the suffixes "zv" then "qk") into a program of its
// own, outside the current program, for LIST "<" and MERGE: 0 with
// *program, or an error number (4122 for a file that is no program file).
// freeListedProgram frees it again.
int readProgramForListing(const char* name, pcb** program);
void freeListedProgram(pcb* program);
// The length of a program file name without its program extension.
int stripProgramExtension(const char* name);
// Loads the program a CHAIN statement named (the text it left in the command
// line) and puts it back in its state before the first line, taking over the
// variables the CHAIN carried. A text that starts with "PROC=" or
// "SUBPROC=" names a procedure file, which command mode runs instead: 1.
// 0 when the program is ready to run, or a negated error number; on an error
// the carried values are dropped.
int startChainedProgram();
// Whether the program a CHAIN text names can be loaded: 0, or the error
// LOAD would give for it (the file not found among others), so that the
// CHAIN fails at its own statement while the run still stands. A text
// that names a procedure file answers 0.
int checkChainedProgram(const char* text);
