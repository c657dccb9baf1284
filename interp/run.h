// run.h - the interpreter: its run state, stacks, execution loop and end of run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "compiler/stmtcodes.h"
#include "core/basic.h"
#include "core/errors.h"

struct pcb;
struct linetbl;
struct dictEntry;
struct ufcb;

// ---- stacks ------------------------------------------------------------------
//
// Four blocks allocated once at start-up and filled with 0xCC, so that the
// deepest use ever reached can be found later:
//   stack   entry                       full
//   RPN     one pointer-sized word      9002
//   work    bytes (temporary values)    9001
//   flow    FlowFrame                   9003
//   FOR     ForFrame                    9004
// base is the first entry of the current call level, next the first free place.
struct StackArea {
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    uint8_t* base = nullptr;
    uint8_t* next = nullptr;
};
extern StackArea flowStack, rpnStack, workStack, forStack;
// Fills an area with 0xCC so the deepest use can be found later.
void fillStackPattern(StackArea& area);
void freeInterpreterStacks();
// Every base and next pointer back to its start.
void resetInterpreterStacks();

// One active GOSUB or function call.
struct FlowFrame {
    pcb* program;              // the caller
    int16_t line;              // caller's line index
    int16_t statementOffset;   // the calling clause, restored as errorPosition
    int16_t returnOffset;      // where execution continues on return
    int16_t bindingCount;      // -1 for a GOSUB; bound parameters of a call
    int16_t functionIndex;     // 0 for a GOSUB
};

// One control variable of an active FOR loop at the current level.
struct ForFrame {
    dictEntry* control;
    double step;
    double limit;              // already widened by fuzzEpsilon
    int16_t up;                // 1 counting up, 0 counting down
    int16_t forLine;           // the line index of the FOR clause, in the program of its call level
};
// STATUS STACKS measures the stack's use in elements of at most 32 bytes.
static_assert(sizeof(ForFrame) <= 32);

// Where NEXT resumes for the FOR frame of the same index, kept beside the
// FOR stack so that NEXT jumps back without decoding its FOR clause again.
// It holds when forLine and forOffset are the words of the NEXT and serial
// is the current codeSerial.
struct ForResume {
    int16_t forLine;           // the FOR clause as NEXT names it: line index
    int16_t forOffset;         // and negated offset of its count byte
    uint32_t serial;
    const uint8_t* resume;     // behind the FOR clause, in line forLine
};
extern ForResume* forResumeTable;
extern size_t forResumeCount;
// The entry of a frame, the table grown to hold it; null when it cannot grow.
ForResume* forResumeOf(const ForFrame* frame);
// The entry of a frame when the table holds one.
inline ForResume* findForResume(const ForFrame* frame)
{
    size_t index = static_cast<size_t>(frame - reinterpret_cast<const ForFrame*>(forStack.start));
    return index < forResumeCount ? &forResumeTable[index] : nullptr;
}
// The FOR clause and serial an entry holds (its first eight bytes) as one
// word, so that NEXT tests them with one comparison.
inline uint64_t forResumeKey(const ForResume& r)
{
    static_assert(offsetof(ForResume, forOffset) == 2 && offsetof(ForResume, serial) == 4);
    uint64_t key;
    memcpy(&key, &r, sizeof key);
    return key;
}
inline uint64_t forResumeKey(int16_t forLine, int16_t forOffset, uint32_t serial)
{
    return forResumeKey(ForResume{forLine, forOffset, serial, nullptr});
}

// Changes whenever object code may have been replaced: at each entry into
// the interpreter (command mode edits, loads and chains only between runs)
// and when a run loads or releases a library. Positions remembered in the
// object code under another value are not used.
extern uint32_t codeSerial;

// An RPN stack word: a dictEntry pointer, or a small integer below 256.
using RpnWord = uintptr_t;
inline RpnWord smallOperand(int value) { return static_cast<RpnWord>(static_cast<intptr_t>(static_cast<int16_t>(value))); }
inline bool isSmallOperand(RpnWord word) { return word < 256 || static_cast<intptr_t>(word) < 0; }

// 0 or 9002 (nothing stored).
inline int pushOperand(RpnWord word)
{
    if (rpnStack.next + sizeof(RpnWord) > rpnStack.end)
        return ERR_RPN_STACK_FULL;
    memcpy(rpnStack.next, &word, sizeof(word));
    rpnStack.next += sizeof(RpnWord);
    return 0;
}

// False when the current level is empty.
inline bool popOperand(RpnWord* word)
{
    if (rpnStack.next <= rpnStack.base)
        return false;
    rpnStack.next -= sizeof(RpnWord);
    memcpy(word, rpnStack.next, sizeof(*word));
    return true;
}
inline int rpnDepth() { return static_cast<int>((rpnStack.next - rpnStack.base) / sizeof(RpnWord)); }
// T(B:E) = S with B and E as short integers: the source (counted text at
// from) replaces, inserts before or appends to the target's text. 0, or
// error 4, 307 or 9001 with the target unchanged.
int replaceSubstring(dictEntry* target, int32_t b, int32_t e, const uint8_t* from);
// A substring T$(B:E) as made for a value: the value's temporary, the string
// (a string scalar or an element's descriptor) and the positions as short
// integers.
struct SubstringOrigin {
    const dictEntry* value;
    dictEntry* target;
    int32_t first, last;
};
// Whether the statement of code receives values into its list (INPUT,
// LINPUT, RINPUT, READ, REREAD, with or without a file or FIELDS): a
// substring in that list has its value written back into its string.
inline bool statementReceivesValues(int code)
{
    return code == ST_READ || code == ST_REREAD || code == ST_INPUT || code == ST_LINPUT || code == ST_RINPUT;
}
// Whether value is the value of a substring made by the target list of the
// clause being run; its origin then at *origin.
bool findSubstringOrigin(const dictEntry* value, SubstringOrigin* origin);
// Drops the target list of the clause being run, when it has one: its
// statement is done with it.
void closeTargetList();
// A descriptor of n bytes from the work stack; null when it does not fit (9001).
dictEntry* allocateWorkEntry(int32_t bytes);

// The operand fetch of the operators. Mode 1 leaves the result in the left
// operand (pushed back); mode 2 pushes a new numeric descriptor for it.
// kind: 0 when the right operand is a string, 8 when a number.
enum { FETCH_IN_PLACE = 1, FETCH_NEW_RESULT = 2 };
int fetchOperands(int count, int mode, int* kind, uint8_t** right, uint8_t** left, uint8_t** result,
                  dictEntry** resultEntry);

// ---- run state -------------------------------------------------------------------

// runFlags bits.
enum : uint8_t {
    RUN_LIST_LABELS = 0x01, RUN_PROC_INPUT = 0x08, RUN_HOOK = 0x10, RUN_TO_PRINTER = 0x20, RUN_TRACE = 0x40,
    RUN_ATTENTION = 0x80,
};
extern uint8_t runFlags;

// stepMode bits.
enum : int32_t { STEP_CLAUSE = 0x01, STEP_CLAUSE_TOP = 0x02, STEP_ARMED = 0x04, STEP_LINE_TOP = 0x08 };
extern int32_t stepMode, stepDepth;
void clearStepMode();

extern int32_t currentError;
extern const uint8_t* errorPosition;
extern uint8_t currentBase;
extern int16_t* currentOnTable;
extern double fuzzEpsilon;
// Set while the run stands at a stop it took itself (a break point or a
// step); the clause it stopped at runs without breaking again, and only
// that clause: where it stopped is kept in justStoppedAt when the run leaves
// (its program is null from the stop until then).
extern uint8_t justStopped;
struct StopPosition {
    const pcb* program;
    int16_t line;              // line index
    int16_t offset;            // of the clause in the line's code
};
extern StopPosition justStoppedAt;
extern int32_t endCloseMode;
extern int32_t breakInterval;   // BREAK: lines between keyboard polls
// Clauses a run without a user may still execute; when it comes to 0 the run
// stops as attention would stop it. -1: no limit.
extern int64_t clauseLimit;
extern int32_t currentFileNumber;
extern ufcb* lastIoUnit;
extern char lastIoFileName[512];
extern char lockedFileName[512];
// Procedure files open in command mode, one within the other; PROCLVL answers it.
extern uint8_t procLevel;

// 1 when a - b > fuzzEpsilon, -1 when below -fuzzEpsilon, else 0.
int fuzzyCompare(double a, double b);
int32_t lineNumberOf(const linetbl* line);

// Numbers held by operands.
double operandNumber(const uint8_t* data);
void storeNumber(uint8_t* data, double value);

// The running program has ON SOFLOW IGNORE: overlong text is cut.
bool programIgnoresSoflow();
// The running program was compiled under COLLATE ALTERNATE.
bool programCollatesAlternate();

// ---- execution ----------------------------------------------------------------

// Runs the current program from its saved position until it hands control
// back; mainActionCode is MAIN_COMMAND afterwards.
int executeProgram();

// Ends the run: close mode 0 closes no files, 1 the units marked close-at-end,
// 2 all but the console; position is the CHAIN clause when variables are
// carried. 0, 9997 or the last error of closing files and resetting libraries.
int endProgramRun(int mode, const uint8_t* position = nullptr);
// Pops every flow-stack frame, giving back what active function calls bound.
void unwindCallLevels();
// Whether a frame on the flow stack (a GOSUB or function call) returns into
// the program's line.
bool isLineOnFlowStack(const pcb* program, int lineIndex);
// Whether the program's line is one the run comes back to: a frame on the
// flow stack (a GOSUB or function call) returns into it, or it holds the FOR
// clause of a loop on the FOR stack, to which NEXT jumps back.
bool isLineHeldByRun(const pcb* program, int lineIndex);
void freeChainBuffers();

// ---- library programs --------------------------------------------------------------

// A user function linked to its definition in a library program.
struct LibraryLink {
    pcb* library;              // null when the entry is free
    int32_t functionIndex;     // the function's dictionary index in the linking program
    int32_t definitionLine;    // the definition's line index in the library; -1 until looked up
};
// A function index of LIBRARY_LINK or more is a link: the rest is its entry's
// index in the program's link table.
#define LIBRARY_LINK 0x4000
// pcb::libraryFlags bits.
enum : uint8_t { LIBRARY_RESIDENT = 0x80, LIBRARY_RELEASED = 0x40 };

// The length of a program name without its program extension ("zv", "zvo",
// "qk", "qko" in any case); *baseOnly tells whether one was taken off.
int programNameBaseLength(const char* name, bool* baseOnly);
// Whether the program's name is that name: its base (or whole name) of that
// length, letters compared exactly.
bool programNameMatches(const char* name, int baseLength, bool baseOnly, const pcb* program);
bool isCurrentProgramName(const char* name, const pcb* program);
// The first library program (a program after the main one) of that name: its
// whole name, or its name without a program extension; a name ending in a
// program extension (in any case) is taken without it. Letters of another
// case differ.
pcb* findLibraryProgram(const char* name);
// Links a function of program to library: the link table index, or -9000
// when the table cannot grow (the table is dropped then).
int linkLibraryFunction(pcb* program, pcb* library, int function, int definitionLine);
// The library's definition of the function named name (a counted name): its
// entry and line, or a null entry when there is none. 0 or -9304.
int findFunctionDefinition(pcb* library, const uint8_t* name, dictEntry** entry, int* line);
// Runs the program-file command of that letter on a library: 'l' loads it
// into its empty pcb, 'r' empties a released one, 'b' removes it at the end
// of a run. 0 or the error number.
int runLibraryCommand(pcb* library, int letter);
// Releases a library nothing links to any more (or one marked released
// whose functions are all back): its own links go, a resident one is reset,
// any other emptied. 0 or the error number (negated from the reset).
int releaseLibrary(pcb* library);
// Undoes every link the program holds and frees its link table.
void unlinkProgramLibraries(pcb* program);
// The LIBRARY statement (statement at the byte behind its token). 0 or the
// error number.
int executeLibrary(const uint8_t* statement, int token);

// Variables a CHAIN carries to the next program.
extern uint8_t* chainVariableData;
extern uint8_t** chainVariableNames;
extern int32_t chainVariableBytes;

// ---- support routines ------------------------------------------------------------

void skipToNextClause(const uint8_t** position);
void skipToStatement(const uint8_t** position);
const uint8_t* statementTokenOf(const uint8_t* clause);
void nextClause(const uint8_t** position, const uint8_t* lineEnd);
// The line's code end: its start plus the length byte in front of it.
const uint8_t* lineCodeEnd(const linetbl* line);
int lineClauseNumber(const linetbl* line, int offset);
int clauseOffset(const linetbl* line, int clause, int* offset);

// Rounded half away from zero, held to the range of int32_t (NaN gives the lowest).
inline int32_t roundToInt32(double value)
{
    double r = value < 0 ? value - 0.5 : value + 0.5;
    if (!(r > -2147483648.0))
        return INT32_MIN;
    if (!(r < 2147483648.0))
        return INT32_MAX;
    return static_cast<int32_t>(r);
}

inline int toShortInt(double value)
{
    return clampBetween(-32767, 65535, roundToInt32(value));
}

inline int toUShortInt(double value)
{
    return clampBetween(0, 65535, roundToInt32(value));
}

// The source position behind the next DATA statement's code; null when none.
const uint8_t* findNextDataLine();
int readProcedureInputLine(uint8_t* buffer, const uint8_t* statement, bool keepNewline);
void translateBytes(const uint8_t* table, uint8_t* buffer, int32_t length);
int parseBorderSpec(const char* specification, uint8_t frame[8]);

// ---- executors the loop calls ----------------------------------------------------

// Statements of class 0: 0 done, -1 PAUSE, else an error number.
int executePrimitive(const uint8_t* statement, int token);
// The operation code of the MAT statement about to run (the expression's last
// token, which the loop does not evaluate); 0 for a plain assignment.
extern int matOperation;
int matAssign(dictEntry* target, dictEntry* source);
int matAddSubtract(dictEntry* target, dictEntry* first, dictEntry* second, bool add);
// MAT T = AIDX(S) / DIDX(S): T (taken from the stack) receives S's subscripts
// in ascending or descending order of S's values. 0 or 106.
int arrayIndexSort(int code, dictEntry* source);
// RANDOMIZE's seed for a clock reading in seconds.
double randomizeSeed(long seconds);
// Statements of class 16: 0 or an error number.
int executeIoStatement(const uint8_t* statement, int token);
int numericFunction(int function, int count);
int stringFunction(int function, int count);
// The definition line index, or minus an error number.
int callUserFunction(dictEntry** dictTable, linetbl* lineTable, int* count, const uint8_t** position, int function);
// A new local for a parameter at the work stack's top (length 0: the
// parameter's own), holding a copy of value or 0 / empty. The bytes used, or
// -9001 / -4.
int bindParameter(dictEntry* parameter, int32_t length, dictEntry* value, dictEntry** made);
// True when a variable break names the function (the call then stops inside it).
bool isFunctionBreak(const uint8_t* name);
// Operand code 36: pops the sizes, resizes the array and pushes it back.
int dimArray(int index, int count, dictEntry** table);
// A one-dimensional array resized to elementCount elements: 0, 120, 130 or an error of resizeArrayData.
int redimVector(dictEntry* array, int32_t elementCount);
// Reallocates the element block for count elements, keeping the values that
// fit and clearing the new ones; the shape is the caller's to set afterwards.
// 0, 315 (a temporary), 2083, 2082 or 9000; the old block stays after an error.
int resizeArrayData(dictEntry* array, double count);
// 2083 for more than 65536 elements, 2082 for more than 1048576 bytes of values, else 0.
int checkArraySize(const dictEntry* array, double count);
bool checkBreakPoints(const linetbl* line, int offset);
// 1 when the run must stop at this line start.
int traceLine(int32_t lineNumber, int lineIndex);

// ---- break points, watches and trace -----------------------------------------------

class DisplayVariable;
extern int16_t profileSampleProgram;
extern int32_t profileSampleLine, profileSampleClause;
// "line %05ld:%02d, name" and a line for every changed element.
void writeDisplayVariable(int32_t lineNumber, int clauseNumber, DisplayVariable* display);
// Appends to text the element's subscripts (for several elements) and ", value = ...",
// the whole within 239 characters.
void formatWatchValue(DisplayVariable* display, dictEntry* variable, const uint8_t* value, int32_t element,
                      int32_t count, char* text);
void writeWatchOutput(DisplayVariable* display, const char* text);
void writeWatchOutputToUnit(ufcb* unit, const char* text);
void listExecutedLine(const linetbl* line, int unit);
// The DEF line of a function being entered, listed when the run lists the
// lines it runs (its head is never run as a clause).
void listFunctionEntry(const linetbl* line);
void snapshotVariableStops(pcb* program);
void snapshotDisplayVariables(pcb* program);
// Every break and display variable retakes its snapshot (the program reset).
void snapshotWatchedVariables(pcb* program);

// ---- what the interpreter asks of the layers above it ---------------------------------
//
// The top layer installs these at start-up; the defaults answer as command
// mode does with no procedure file, in a process without a console window.
struct InterpHooks {
    // One byte of the current procedure file: 1, or 0 at its end (or with none).
    int (*readProcedureInput)(uint8_t* byte) = [](uint8_t*) { return 0; };
    // Command mode's restoreProgramPcb, as a run ends.
    void (*restoreProgramPcb)() = [] {};
    // Command mode's program-file command on a library (runLibraryCommand).
    int (*libraryCommand)(pcb* library, int letter) = [](pcb*, int) { return int{ERR_LIBRARY_NOT_LOADED}; };
    // Command mode's resetProgram: 0 or a negated error number.
    int (*resetProgram)(pcb* program) = [](pcb*) { return 0; };
    // Command mode's check that the program a CHAIN text names can be
    // loaded: 0 or the error number.
    int (*checkChainedProgram)(const char* text) = [](const char*) { return 0; };
    // Reopens the console window after a CONFIG statement changed how it is
    // opened; none in a process without a console.
    int (*reopenConsoleWindow)() = nullptr;
};
extern InterpHooks interpHooks;
