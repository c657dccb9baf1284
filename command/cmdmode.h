// cmdmode.h - command mode's own state and the routines its files share:
// the command loop, the dispatcher, the procedure files, the program-line
// commands, the run status shown, the command history and the keyboard read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/valuetypes.h"
#include "interp/conditions.h"

struct ufcb;
struct pcb;
struct SavedScreen;

// ---- the command work area ------------------------------------------------------
#define ARGUMENT_TEXT_SIZE 514
#define MESSAGE_TEXT_SIZE 500
#define COMMAND_LINE_CAPACITY 800

// commandFlags bits.
enum : int32_t { CMDF_NOECHO = 0x01, CMDF_EXECUTE = 0x02, CMDF_TYPED = 0x80 };
// procFlags bits.
enum : uint8_t { PROCF_RETURN = 0x02, PROCF_PAUSED = 0x04 };

struct CommandModeState {
    char argumentText[ARGUMENT_TEXT_SIZE] = {};
    char messageText[MESSAGE_TEXT_SIZE] = {};
    int32_t autoLine = 0;
    int32_t autoStep = 10;
    int32_t commandFlags = 0;
    int32_t savedCommandFlags = 0;
    int32_t interruptedProcLevel = 0;
    int32_t unloggedProcLevel = 0;
    // A "PROC *" level has ended: the command loop's line that is done next
    // stays out of the history. That is the line being run as the level
    // ends (its last line, which runs after the read ahead has ended the
    // level; a CLEAR PROC inside it), or, when the level ends between lines
    // (the end of its file, an error under PROCERR RETURN), the line after
    // it: so the mark outlives the line being run when it is set.
    bool unloggedLevelEnded = false;
};
extern CommandModeState commandMode;

// What a command's dispatch answers (dispatchCommand), when it is not a
// negated error number: the line is finished (an executor stopped by the
// attention key answers -1), process the line again (LINK rewrote it), execute
// commandLine as a new line, print the line as an expression, the command is
// done (finish the line), the command is done and recorded (read the next
// line), or command mode returns to the top-level loop (a run or a step
// began, SKIP ... IF handed back an immediate statement, a facility runs).
enum : int {
    OUTCOME_FINISH = -1, OUTCOME_AGAIN = 1, OUTCOME_NEW_LINE = 2, OUTCOME_EXPRESSION = 3, OUTCOME_DONE = 4, OUTCOME_LOGGED = 5,
    OUTCOME_LEAVE = 6,
};
extern int32_t enteredLineNumber;
// The counted text of the cut, copy and paste keys.
extern uint8_t cutBuffer[2 + COMMAND_LINE_CAPACITY];

// Replaces commandText with a copy of text: 0 or 9000. The loop's mark of
// a silent EXECUTE stays with the text it replaces (the line rewritten: a
// drive letter, CD, a line a command hands back); freeing the text ends it.
int setCommandText(const char* text);
void freeCommandText();

// A command line on its way from where it was read to the executor that
// runs it: its text (allocated; the command loop cuts it at its comment,
// LINK rewrites it in place), its length, and whether the history records
// it once it is done. The command loop's line is commandText itself, which
// outlives a step of the loop (the top-level loop hands its text to SORT and
// INDEX, which run as actions of their own, and it is recorded when they
// hand back); a command that runs another (executeCommandText) makes a line
// of its own, recorded never.
struct CommandLine {
    char* text = nullptr;
    int32_t length = 0;
    bool logged = true;
    bool isLoopLine = false;   // the line is commandText: once done it is freed and the loop reads on
};
// The command loop's line: commandText, left out of the history when it is
// the text of a silent EXECUTE ("*" first).
CommandLine loopCommandLine();
// Gives the line another text (the loop's line: commandText): 0 or 9000.
int setCommandLineText(CommandLine& line, const char* text);
// Lets a line go once it is done: its text is freed (the loop's line
// leaves commandText empty, so that the loop reads the next line).
void releaseCommandLine(CommandLine& line);

// ---- run status, interrupted runs, history (runstat.cpp) -------------------------
// The status line's message while a program runs.
constexpr const char* RUN_HINT = " Ctrl+A stops the run";

struct InterruptedRun {
    int16_t status;
    int16_t line;
    int16_t offset;
    SavedScreen* screen;
    InterruptedRun* next;
    // Where the program's output and the caret were on its screen when the
    // run stopped (-1: nothing saved): GO puts them back with the screen.
    int32_t outputPosition = -1;
    int32_t caret = -1;
};
InterruptedRun* getInterruptedRun();
// The place the newest interrupted run goes on at GO: its line index and
// clause offset. False when no run is interrupted.
bool interruptedRunPlace(int16_t* line, int16_t* clause);
void setInterruptedRun(InterruptedRun* run);
void freeInterruptedRuns();
void dropInterruptedRuns();
void setRunStatusWithText(int status);
void showRunStatus(int status);
const char* runStatusText(int status);

// The line is done: recorded in the history when it is to be (not an
// internal line, not marked unlogged, no silent EXECUTE; inside a "PROC *"
// level only numbered lines the program asks for), then released.
void logCommandLine(CommandLine& line);
// The same for the command loop's line.
void logCommandLine();
// Records the line whatever its marks: a command that records its own line
// before it replaces it (RUN name, PROC *).
void addLogCommand(const CommandLine& line);
const char* recallLogCommand(bool restart);
const char* newestLogCommand();
const char* nthLogCommand(int n);
void dropNewestLogCommand();
int logCommandCount();
void freeLogCommands();

// The running program while command mode works on a library of it
// (none otherwise); restoreProgramPcb puts it back.
extern pcb* savedPcb;
// Lets the user choose among the loaded programs the one command mode
// works on; nothing happens with fewer than two.
void chooseLibrary(ufcb* unit);

// ---- console output ---------------------------------------------------------------
int consoleRows();
int consoleColumns();
void consoleScrollUp();
// Prints text on the console's last row (cut to the width).
void consolePrintLast(const char* text);
// The same, then scrolls.
void consolePrintLine(const char* text);
// Shows text as the editable line on the bottom rows, where a line of
// areaRows rows stands: scrollFirst keeps that line above it; otherwise the
// text takes its place, the window scrolling by the rows the two differ.
void showInputText(const char* text, bool scrollFirst, int areaRows);
// Prints text on as many of the console's bottom rows as it needs,
// scrolling after each row: a listed line shown whole.
void consolePrintRows(const std::string& text);
void consoleBell();
// One key read on the console with the caret shown at position for the wait
// and hidden after it: the key's code, 1 for the attention key.
int waitForKeyAt(RowCol position);
// The same at the window's first cell: the page pauses of STATUS, of the
// file-system commands' output and of SORT.
int waitForKey();

// RUN and GO options kept between commands.
extern uint8_t traceDataFlags;
extern uint8_t stepScreenRestore;

// ---- procedure files (procfile.cpp) ------------------------------------------------
// Procedure levels that may be open at once.
enum : int { PROC_LEVELS_MAX = 9 };

// The command loop's state between its steps (checkCommandLoop): at most
// PROC_LEVELS_MAX procedure levels; while a procedure file is open,
// procFileHandle is the innermost one's handle; every interrupted run was
// stopped with a status that leaves the command state COMMAND_INTERRUPTED.
#ifdef ZV_CHECK_INVARIANTS
void checkCommandLoop();
#else
inline void checkCommandLoop() {}
#endif

struct ProcEntry {
    ProcEntry* next;
    int handle;
    int lines;
    char name[512];
};
extern ProcEntry* procStack;
extern int procFileHandle;
extern uint8_t procFlags;
extern bool procErrorsAsRemarks;

// PROC or SUBPROC was given its name with a leading "*".
extern bool procArgumentStarred;
void endAllProcedureLevels();

// One line of the file: 1 at its end, 0 for an empty line, the length plus
// 1, or a negated error number.
int readTextLine(int handle, char* buffer, int capacity);
// A line of text that ends in "!:" (blanks after it aside) continues on the
// next line: the length up to the ":", else -1.
int continuedLineEnd(const char* text, int length);
// FILEREF: "<" read, ">" create, ">>" append, "~" delete. 0 or an error
// number; the characters used and the handle (-1 for a delete).
int openFileRef(const char* reference, int* used, int* handle, int* mode = nullptr);
int openByFileRefMode(const char* name, int mode, int* handle);
// Where the line's text ends: the first "!" outside quotes, blanks before it
// excluded.
int findCommentStart(const char* text);

// ---- the dispatcher and the executors ----------------------------------------------
// Command indexes in commandTable.
enum : int {
    CMDI_ALERT = 1, CMDI_AUTO = 2, CMDI_BREAK = 3, CMDI_CHDIR = 4, CMDI_CLEAR = 5, CMDI_CONFIG = 6, CMDI_COPY = 7,
    CMDI_DATE = 8, CMDI_DEBUG = 9, CMDI_DEL = 10, CMDI_DIR = 11, CMDI_DISPLAY = 12, CMDI_DROP = 13, CMDI_EDIT = 14,
    CMDI_FREE = 15, CMDI_GO = 16, CMDI_HELP = 17, CMDI_INDEX = 18, CMDI_LINK = 19, CMDI_LIST = 20, CMDI_LOAD = 21,
    CMDI_MERGE = 22, CMDI_MKDIR = 23, CMDI_PROC = 24, CMDI_PROCERR = 25, CMDI_PROTECT = 26, CMDI_RENAME = 27,
    CMDI_RENUM = 28, CMDI_REPLACE = 29, CMDI_RMDIR = 30, CMDI_RUN = 31, CMDI_SAVE = 32, CMDI_SKIP = 33,
    CMDI_SORT = 34, CMDI_STATUS = 35, CMDI_SUBPROC = 36, CMDI_SYSTEM = 37, CMDI_TIME = 38, CMDI_TYPE = 39,
    CMDI_VERIFY = 40, CMDI_INTERNAL_RUN = 41, CMDI_INTERNAL_OTHER = 42,
};
// Routes the line (the command word at *position, of wordLength
// characters) to its executor: its outcome, or a negated error number with
// *position where the error is shown. A command that is done records and
// releases the line; one that leaves command mode clears autoLine.
int dispatchCommand(CommandLine& line, int* position, int index, int wordLength, int restoreStatus);

// ---- EDIT (editcmd.cpp) --------------------------------------------------------------
// Runs a command text through the dispatcher as if it had been typed, as a
// line of its own that the history never records: 0 or the command's error
// number. The command loop's line, and its marks, stay as they are.
int executeCommandText(const char* text, int index, int wordLength, int* lineLength);
// After each keyboard line: an empty Enter reloads the program EDIT left in
// the editor (*ran set); any line ends the wait for it.
int editReloadCheck(bool emptyEnter, bool* ran);
// The edited file merged into a procedure and run: 0 or an error number.
int reloadEditedProgram(int* lineLength);
// The first work-file name with the extension ".wrk" that no file has.
void uniqueWorkFile(char* buffer, size_t size);
// The executors of the line's command from *position (on return the
// position reached): 0, a negated error number, or (executeCommand0) 2 for
// SKIP ... IF and (executeCommand9) 1 when a run was started.
int executeCommand0(CommandLine& line, int index, int* position);
int executeCommand9(CommandLine& line, int index, int* position);
// Resumes the stopped run for a step prepared by the debugger's STEP: as the
// empty line under STEP, keeping the run options. 1, or a negated error.
int stepOnCommand(CommandLine& line);
// Runs the current program as RUN does (pass and reset first); 1, or a
// negated error number.
int runCurrentProgram(CommandLine& line, int index, int* position);

// ---- the keyboard read (cmdkeys.cpp) --------------------------------------------------
// Reads the next line typed into line (capacity bytes): 0 Enter, 100 help,
// or another key code that the caller hands on. -1 when the input has ended.
// A given text stands on the line to be edited further.
int readKeyboardLine(char* line, int capacity, int restoreStatus, const char* typed = nullptr);
// Whether the console's bottom rows show text (as a line input left it:
// from the first column, on as many rows as it needs).
bool bottomRowsShow(const std::string& text);
// The topic of the command help file for a line, classified in help mode:
// a command or statement word, "ERRnnnn" or "CMDMENU" for an empty line,
// "UNRECOGNIZED" for anything else.
void commandHelpTopic(const char* line, char* topic, size_t size);
// Shows a topic of a help file on the console, which then comes back as it
// was; the error of the lookup (0 when the topic was shown) with its
// message in message: "No help on TOPIC in FILE" for a topic the file lacks.
int showHelpTopic(const char* topic, const char* file, char* message, size_t size);
// HELP typed as a command: says that help is the help key's, and answers
// 1000.
int helpCommand(const char* argument);
// Lines come from standard input (ZV_STDIN=1 in the environment) rather
// than the console.
bool keyboardFromStream();
// Takes the typed lines from the stream (none: from the console).
void setCommandInputStream(FILE* stream);
