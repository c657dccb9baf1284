// watches.h - the BREAK and DISPLAY watch lists of a program: line stops,
// variable stops and displayed variables, with the value snapshots the
// interpreter compares before every clause.
#pragma once

#include <cstdint>

struct pcb;
struct dictEntry;

// One line stop in a program's lineStops list.
struct BreakLine {
    int32_t line = 0;
    int32_t clause = 0;     // 1-based
    uint8_t oneShot = 0;    // removed when hit
    BreakLine* next = nullptr;

    bool matches(int32_t lineNumber, int32_t clauseNumber) const { return line == lineNumber && clause == clauseNumber; }
};
// The entry for (line, clause), taken out of the list when unlink is set; null when none.
BreakLine* findBreakLine(pcb* program, int32_t line, int32_t clause, bool unlink);

// What is watched: a whole dictionary entry, or one element of an array
// (subscripts as typed, relative to OPTION BASE).
class VariableInformation {
public:
    virtual ~VariableInformation() = default;
    bool isSameVariable(const VariableInformation& other) const;
    void copyFrom(const VariableInformation& other);
    void setWholeVariable(int32_t index);
    void setElement(int32_t index, const int32_t* subscripts, int32_t count);
    const uint8_t* getName(pcb* program) const;
    dictEntry* getEntry(pcb* program) const;
    // The watched storage: data, element storage size, first element and
    // element count (row-major: a slice is a run of elements); false when
    // the variable has no value or a subscript lies outside its dimensions.
    bool locateData(pcb* program, uint8_t** data, int32_t* elementSize, int32_t* first, int32_t* count) const;
    // The dictionary name; an element or slice drops "MAT " and adds the
    // subscripts as typed: "MAT A", "A(2,3)".
    void formatName(pcb* program, char* out, int capacity) const;

    int32_t dictIndex = 0;
    int32_t subscripts[7] = {};
    int32_t subscriptCount = 0;
    bool wholeVariable = true;
};

// A watched variable with a byte copy of its value.
class ChangeVariableInformation : public VariableInformation {
public:
    ~ChangeVariableInformation() override;
    void takeSnapshot(pcb* program);
    bool isUnchanged(pcb* program) const;
    // element is an index into the whole entry; true for an element outside the watch.
    bool isElementUnchanged(pcb* program, int32_t element) const;

    uint8_t* m_data = nullptr;
    int32_t snapshotLength = 0;
    int32_t snapshotElementSize = 0;
    bool snapshotValid = false;
};

// A variable whose change stops the run.
class BreakPointVariable : public ChangeVariableInformation {
public:
    BreakPointVariable* next = nullptr;
};

// A variable whose changes are written: to its own file, the printer or the console.
class DisplayVariable : public ChangeVariableInformation {
public:
    int32_t fileHandle = 0;
    int32_t toPrinter = 0;
    DisplayVariable* next = nullptr;
};
// Closes its output file when nothing else names it, then deletes it.
void deleteDisplayVariable(DisplayVariable* variable);

// Finds the entry watching the same variable; with remove it is unlinked and deleted.
bool findBreakVariable(pcb* program, const VariableInformation& description, bool remove);
bool findDisplayVariable(pcb* program, const VariableInformation& description, bool remove);

// One recorded BREAK or DISPLAY request, replayed on every program whose
// name contains the pattern when it is loaded.
class BreakDisplayTable {
public:
    virtual ~BreakDisplayTable();
    int32_t commandCode = 0;
    uint8_t all = 0, print = 0, begin = 0;
    int32_t fileHandle = 0;
    uint8_t hasTarget = 0;
    char* target = nullptr;    // empty when none
    char* pattern = nullptr;
    BreakDisplayTable* next = nullptr;
};
extern BreakDisplayTable* breakDisplayTables;

// A watch file stays open while a display variable of any program or a
// recorded request names its handle; otherwise it is closed. Nothing for 0.
void closeWatchFileIfUnused(int32_t handle);

// The lists hang off the program control block, which frees them with its tables.
void freeLineStops(pcb* program);
void freeVariableStops(pcb* program);
void freeDisplayVariables(pcb* program);
// All three lists, and the stop at the first line.
void freeBreakAndWatchLists(pcb* program);
