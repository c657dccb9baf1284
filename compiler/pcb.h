// pcb.h - program control blocks: the line table and the dictionary of every
// program in memory.
//
// Dictionary entry (dictEntry), 56-byte header:
//   offset  width  field
//    0      1      kind: bits 0-1 implicit-dimension kind (0 DIM, 1 ten elements, 2 eleven)
//    1      1      flags: bits 0-2 current dimension count, 0x08 array, 0x20 literal,
//                  0x40 string, 0x80 user function
//    2      1      declared: bits 0-2 declared dimension count, 0x08 declared array,
//                  0x10 named in DIM, 0x20 named in a second DIM, 0x40 referenced
//    4      2      declared string length
//    6      2      current string length
//    8      14     declared dimensions (7 x int16)
//   22      14     current dimensions (7 x int16)
//   36      2      function index (-1 not defined yet, -2 linkage released)
//   40      8      array element block
//   48      8      numeric value (double)
//   56      2+n    string scalar only: current length, then the characters
// Dictionary indexes start at 256: a smaller operand word is a small number.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/valuetypes.h"

#define MAX_DICTIONARY_ELEMENTS 32511
#define DICT_BASE 256
#define MAX_LINE_TABLE 32000
#define MAX_DIMENSIONS 7
#define PROGNAME_SIZE 512
#define ON_TABLE_SLOTS 25
#define ON_ERR_SLOT 12
#define DICT_ENTRY_HEADER 56

// Flag bits of a dictEntry.
enum : uint8_t {
    DE_DIM_MASK = 0x07, DE_ARRAY = 0x08, DE_LITERAL = 0x20, DE_STRING = 0x40, DE_FUNCTION = 0x80,
    DE_DIMENSIONED = 0x10, DE_DIMENSIONED_TWICE = 0x20, DE_REFERENCED = 0x40,
};

inline int32_t roundUp(int32_t value, int32_t powerOfTwo) { return (value + powerOfTwo - 1) & ~(powerOfTwo - 1); }
// Storage of a dictionary name of n characters (length byte, characters, padding).
inline int32_t nameStorageSize(int32_t n) { return n == 0 ? 0 : roundUp(n + 2, 4); }
// Entry size of a string scalar with its value in place.
inline int32_t inPlaceDataDictSize(int32_t length) { return roundUp(length + 58, 4); }
// Name storage of a length-prefixed name; 0 for none.
inline int32_t countedStringStorage(const uint8_t* name) { return name ? nameStorageSize(name[0]) : 0; }
inline int32_t setOrClearBits(int32_t value, int32_t mask, bool flag) { return flag ? (value | mask) : (value & ~mask); }

struct dictEntry {
    uint8_t kind;
    uint8_t flag;
    uint8_t declared;
    uint8_t unused;
    int16_t declaredLength;
    int16_t currentLength;
    int16_t declaredDims[MAX_DIMENSIONS];
    int16_t currentDims[MAX_DIMENSIONS];
    int16_t functionIndex;
    void* data;
    double value;

    bool isString() const { return flag & DE_STRING; }
    void setString(bool on) { flag = static_cast<uint8_t>(setOrClearBits(flag, DE_STRING, on)); }
    bool isLiteral() const { return flag & DE_LITERAL; }
    void setLiteral(bool on) { flag = static_cast<uint8_t>(setOrClearBits(flag, DE_LITERAL, on)); }
    bool isFunction() const { return flag & DE_FUNCTION; }
    void setFunction(bool on)
    {
        flag = static_cast<uint8_t>(setOrClearBits(flag, DE_FUNCTION, on));
        if (on)
            functionIndex = -1;
    }
    bool isArray() const { return flag & DE_ARRAY; }
    void setArray(bool on) { flag = static_cast<uint8_t>(setOrClearBits(flag, DE_ARRAY, on)); }
    bool isDeclaredArray() const { return declared & DE_ARRAY; }
    void setDeclaredArray(bool on) { declared = static_cast<uint8_t>(setOrClearBits(declared, DE_ARRAY, on)); }
    int dimCount() const { return flag & DE_DIM_MASK; }
    void setDimCount(int n) { flag = static_cast<uint8_t>((flag & ~DE_DIM_MASK) | (n & DE_DIM_MASK)); }
    int declaredDimCount() const { return declared & DE_DIM_MASK; }
    void setDeclaredDimCount(int n) { declared = static_cast<uint8_t>((declared & ~DE_DIM_MASK) | (n & DE_DIM_MASK)); }
    int implicitDim() const { return kind & 0x03; }
    void setImplicitDim(int n) { kind = static_cast<uint8_t>((kind & ~0x03) | (n & 0x03)); }
    bool isReferenced() const { return declared & DE_REFERENCED; }
    void setReferenced(bool on) { declared = static_cast<uint8_t>(setOrClearBits(declared, DE_REFERENCED, on)); }
    bool isDimensioned() const { return declared & DE_DIMENSIONED; }
    void clearPassMarks() { declared &= static_cast<uint8_t>(~(DE_DIMENSIONED | DE_DIMENSIONED_TWICE | DE_REFERENCED)); }
    // Sets 0x10 for the first DIM naming the entry, 0x20 for a later one.
    void markDimStatement() { declared |= (declared & DE_DIMENSIONED) ? DE_DIMENSIONED_TWICE : DE_DIMENSIONED; }
    bool isStringScalar() const { return isString() && !isArray(); }

    // The characters of a string scalar's value, behind its int16 length.
    uint8_t* inPlaceValue() { return reinterpret_cast<uint8_t*>(this) + DICT_ENTRY_HEADER; }
    const uint8_t* inPlaceValue() const { return reinterpret_cast<const uint8_t*>(this) + DICT_ENTRY_HEADER; }
    // The array block, else the in-place value (the double, or the string's length word).
    void* dataPointer();

    static int32_t sizeFor(bool stringScalar, int32_t length) { return stringScalar ? inPlaceDataDictSize(length) : DICT_ENTRY_HEADER; }
    // Storage by the declared shape and by the current shape.
    int32_t storageSize() const { return sizeFor(isString() && !isDeclaredArray(), declaredLength); }
    int32_t entrySize() const { return sizeFor(isStringScalar(), currentLength); }
    int32_t elementStorageSize() const { return isString() ? currentLength + 2 : 8; }
    int32_t elementSize() const { return isString() ? currentLength : 8; }
    int32_t elementCount() const;
    void setImplicitArray();
    void setExplicitDim() { setImplicitDim(0); }
    void freeData();
    void setLength(int16_t n);
    void restoreDeclaredShape();
    void setStringLiteral(const uint8_t* bytes, int16_t length);
    void setNumericLiteral(double number);
    bool literalEquals(int kind, double number, const uint8_t* bytes, int byteLength) const;
};
static_assert(sizeof(dictEntry) == DICT_ENTRY_HEADER, "dictEntry header is 56 bytes");

// The data pointer, element storage size and element count of an entry.
void dictEntryData(dictEntry* entry, void** data, int32_t* elementSize, int32_t* count);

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
    void* linkTable = nullptr;
    uint8_t* codeBlock = nullptr;
    uint8_t* sourceBlock = nullptr;
    void* lineBlocks = nullptr;
    void* dictBlocks = nullptr;
    void* lineStops = nullptr;
    void* variableStops = nullptr;
    void* displayVariables = nullptr;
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
// Gives a program whose load failed valid empty tables; returns 9000.
int ensurePCBTables(pcb* program);
// Applies the defaults of a new program (also used by CLEAR).
void setPCBDefaults(pcb* program);
int32_t programBaseNameLength(const char* name);

// Index of the line with that number (entry in *found), or the complement of
// the last smaller line's index (0 when none; entry that line or null).
int16_t findLine(pcb* program, int32_t lineNumber, linetbl** found);
// Index of the line whose next is lineIndex and which holds code; -1 when none.
int16_t findPreviousLine(pcb* program, int16_t lineIndex);
void releaseArrayData(pcb* program);
