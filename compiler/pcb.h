// pcb.h - program control blocks: the line table and the dictionary of every
// program in memory (entries: dictEntry in core/dictentry.h).
//
// Dictionary indexes start at 256: a smaller operand word is a small number.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/basic.h"
#include "core/valuetypes.h"

struct dictEntry;
struct LibraryLink;
struct BreakLine;
class BreakPointVariable;
class DisplayVariable;

#define MAX_DICTIONARY_ELEMENTS 32511
#define DICT_BASE 256
#define MAX_LINE_TABLE 32000
#define PROGNAME_SIZE 512
#define ON_TABLE_SLOTS 25
#define ON_ERR_SLOT 12
// The ON-table slots of the conditions: each holds a target (a line index,
// TARGET_SYSTEM or TARGET_IGNORE). Slot ON_ERR_SLOT holds ERR instead.
enum : int {
    ON_SLOT_SOFLOW = 0,
    ON_SLOT_CONV = 1,
    ON_SLOT_OFLOW = 2,
    ON_SLOT_HELP = 3,
    ON_SLOT_ZDIV = 4,
    ON_SLOT_PAGEOFLOW = 5,
    ON_SLOT_IOERR = 6,          // also DUPREC, NOKEY, NOREC and EOF
    ON_SLOT_ATTN = 7,           // error exits only
    ON_SLOT_ERROR = 8,
    ON_SLOT_LOCKED = 9,         // also TIMEOUT
    ON_SLOT_EVENT = 10,         // the error 1 of an event or a function key without a target
    ON_SLOT_FNKEY_1 = 13,       // FNKEY 1 to 10 in 13 to 22
    ON_SLOT_ON_ATTN = 22,       // the slot ON ATTN sets
    ON_SLOT_FNKEY_99 = 23,
    ON_SLOT_ON_EVENT = 24,      // read for the event key
};

// One line-table entry.
struct linetbl {
    int32_t numberAndFlags;   // bits 0-23 line number, 24-31 line flags
    uint8_t* source;          // the rows byte of the line's source record
    uint8_t* code;            // first code byte; the byte before it holds the length
    int16_t next;             // next line by number; -2 after the last, -3 immediate

    int32_t lineNumber() const { return numberAndFlags & 0xFFFFFF; }
    int lineFlags() const { return (numberAndFlags >> 24) & 0xFF; }
};

// editFlags bits.
enum : uint8_t {
    EDIT_PASS_VALID = 0x80, EDIT_FUNCTION_CHANGED = 0x40, EDIT_NO_SOURCE = 0x20, EDIT_LINES_CHANGED = 0x10,
    EDIT_NUMBERS_CHANGED = 0x08, EDIT_STRUCTURE_CHECK = 0x04, EDIT_CHECK_LABELS = 0x02, EDIT_LABELS_CHANGED = 0x01,
};
// stateFlags bits.
enum : uint8_t {
    STATE_DIMS_CHANGED = 0x80, STATE_ARRAYS_RELEASED = 0x40, STATE_SOURCE_IN_FILE = 0x20,
    STATE_LOADING_SOURCE = 0x10, STATE_BAD_FORMAT = 0x08, STATE_CHAIN_PASSES = 0x01,
};

struct pcb {
    uint8_t editFlags = 0;
    uint8_t stateFlags = 0;
    uint8_t libraryFlags = 0;
    int8_t formatNumber = 0;
    uint8_t optionBytes[5] = {};
    char progname[PROGNAME_SIZE] = {};
    int32_t codeBytes = 0;
    int32_t sourceBytes = 0;
    int32_t nameBytes = 0;
    int32_t entryBytes = 0;
    int16_t sourceHandle = 0;
    int32_t useCount = 0;
    int32_t activeCalls = 0;
    int32_t baseNameLength = 0;
    int32_t dict_lim = 0;
    int32_t dictEntryCount = 0;
    int32_t headerWord = 0;
    int32_t line_lim = 0;
    int32_t lineCount = 0;
    int32_t linkCapacity = 0;
    int32_t linkCount = 0;
    Attribute nameAttribute;
    linetbl* lineptr = nullptr;
    LibraryLink* linkTable = nullptr;
    uint8_t* codeBlock = nullptr;
    uint8_t* sourceBlock = nullptr;
    // Blocks the program owns, each chain linked through the blocks' first
    // word: stored line blocks (statement.h), and dictionary blocks (entries
    // adopted from compiled lines as pendingEntry nodes, or a loaded file's
    // dictionary storage).
    uint8_t* lineBlocks = nullptr;
    uint8_t* dictBlocks = nullptr;
    BreakLine* lineStops = nullptr;
    BreakPointVariable* variableStops = nullptr;
    DisplayVariable* displayVariables = nullptr;
    uint8_t stopAtLine = 0;
    int16_t firstLine = 0;
    int16_t currentLine = 0;
    int16_t executeMark = 0;
    int16_t currentClause = 0;
    int16_t nextLineIndex = 0;
    int16_t dataLine = 0;
    int16_t dataOffset = 0;
    int16_t onTable[ON_TABLE_SLOTS] = {};
    // Both dictionary tables are biased: table[256] is their first element.
    uint8_t** dictNamePointer = nullptr;
    dictEntry** dictEntryPointer = nullptr;
    pcb* next = nullptr;
    int32_t ltblsize = 0;
    int32_t listFrom = 0;
    int32_t listNext = 0;
    int16_t reserved = 0;
    int16_t* inputErrorVariable = nullptr;
    int16_t errorOffset = 0;
    int16_t errorLine = 0;
    // The program file the program was loaded from, to tell whether its
    // source section still belongs to this code: the header as read, the
    // file's last-write time and length, and each chained line's source
    // offset in that section while the source is still in the file.
    uint8_t fileHeader[32] = {};
    uint64_t fileTime = 0;
    int64_t fileLength = 0;
    int32_t* pendingSource = nullptr;
    // The program's id in the current profile file; 0 when it has none.
    int16_t profileId = 0;

    int clauseNumberAt(int lineIndex, int codeOffset) const;
    void setResumePoint(int16_t offset, int16_t lineIndex) { errorOffset = offset; errorLine = lineIndex; }
    int16_t resumeOffset() const { return errorOffset; }
    int16_t resumeLine() const { return errorLine; }
    void clearErrorPosition() { setResumePoint(0, -1); }
    bool isProgramPassCurrent() const { return (editFlags & EDIT_PASS_VALID) && !(editFlags & (EDIT_LINES_CHANGED | EDIT_FUNCTION_CHANGED)); }
    uint8_t* dictName(int index) const { return dictNamePointer[index - DICT_BASE]; }
    dictEntry* dictEntryAt(int index) const { return dictEntryPointer[index - DICT_BASE]; }
    ~pcb() = default;
};

// Every program in memory: the main program first, then libraries and the
// scratch block of a LOAD.
extern pcb* programList;

// Makes a program control block with the tables' capacities and links it in
// behind the head of programList (the first one becomes the head and the
// current program). 0, or -9000 when the record cannot be allocated.
int allocatePCB(int32_t lines, int32_t dictionaryEntries, const char* name);
bool allocatePCBTables(pcb* program, int32_t lines, int32_t dictionaryEntries);
// Frees everything the program holds except the record itself.
void freePCBTables(pcb* program);
// Frees every program control block, first to last; none is current afterwards.
void freeProgramList();
// Gives a program whose load failed valid empty tables; returns 9000.
int ensurePCBTables(pcb* program);
// Applies the defaults of a new program (also used by CLEAR).
void setPCBDefaults(pcb* program);
int32_t programBaseNameLength(const char* name);
// Shows a program's name in the status line's name field, in the status
// attribute: its last 28 characters, starting with a blank when the name does.
void showProgramName(const char* name);

// Index of the line with that number (entry in *found), or the complement of
// the last smaller line's index (0 when none; entry that line or null).
int16_t findLine(pcb* program, int32_t lineNumber, linetbl** found);
// Index of the line whose next is lineIndex and which holds code; -1 when none.
int16_t findPreviousLine(pcb* program, int16_t lineIndex);
void releaseArrayData(pcb* program);
