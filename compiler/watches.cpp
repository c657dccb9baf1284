// watches.cpp - watched variables and line stops of BREAK and DISPLAY.
#include "compiler/watches.h"

#include <cstdio>
#include <cstring>

#include "compiler/pcb.h"
#include "core/dictentry.h"
#include "core/zvalloc.h"
#include "files/qkname.h"

// Keeps the stops and displayed variables that hang off each program, and compares watched storage
// with byte copies to tell whether it changed. locateData is the base: it turns a description into
// a run of elements, which takeSnapshot copies and the two unchanged tests look up again. The
// tests never renew the copy, so a reported change stays reported until the next takeSnapshot or
// until the old value returns. Displayed variables and table entries can name the same output
// file, so deleting either goes through closeWatchFileIfUnused, which searches both lists before
// closing it.
BreakDisplayTable* breakDisplayTables = nullptr;

BreakLine* findBreakLine(pcb* program, int32_t line, int32_t clause, bool unlink)
{
    // link holds the address of the pointer that leads to entry, so the head and a later entry are
    // unlinked by the same assignment.
    BreakLine** link = &program->lineStops;
    for (BreakLine* entry = *link; entry; link = &entry->next, entry = entry->next) {
        if (!entry->matches(line, clause))
            continue;
        if (unlink) {
            *link = entry->next;
            entry->next = nullptr;
        }
        return entry;
    }
    return nullptr;
}

bool VariableInformation::isSameVariable(const VariableInformation& other) const
{
    if (dictIndex != other.dictIndex || wholeVariable != other.wholeVariable || subscriptCount != other.subscriptCount)
        return false;
    // Only the first subscriptCount slots count; setElement can leave older values in the rest.
    for (int i = 0; i < subscriptCount; i++)
        if (subscripts[i] != other.subscripts[i])
            return false;
    return true;
}

// Copies the description only: a snapshot held by a derived object stays as it was until
// takeSnapshot runs again.
void VariableInformation::copyFrom(const VariableInformation& other)
{
    dictIndex = other.dictIndex;
    subscriptCount = other.subscriptCount;
    memcpy(subscripts, other.subscripts, sizeof(subscripts));
    wholeVariable = other.wholeVariable;
}

void VariableInformation::setWholeVariable(int32_t index)
{
    dictIndex = index;
    subscriptCount = 0;
    wholeVariable = true;
}

void VariableInformation::setElement(int32_t index, const int32_t* values, int32_t count)
{
    dictIndex = index;
    // Clamped to the seven slots of subscripts: a count of 9 keeps the first seven values, a
    // negative count none.
    subscriptCount = count < 0 ? 0 : (count > 7 ? 7 : count);
    memcpy(subscripts, values, static_cast<size_t>(subscriptCount) * sizeof(int32_t));
    wholeVariable = false;
}

const uint8_t* VariableInformation::getName(pcb* program) const
{
    if (dictIndex < DICT_BASE || dictIndex >= DICT_BASE + program->dictEntryCount)
        return nullptr;
    return program->dictName(dictIndex);
}

dictEntry* VariableInformation::getEntry(pcb* program) const
{
    if (dictIndex < DICT_BASE || dictIndex >= DICT_BASE + program->dictEntryCount)
        return nullptr;
    return program->dictEntryAt(dictIndex);
}

bool VariableInformation::locateData(pcb* program, uint8_t** data, int32_t* elementSize, int32_t* first,
                                     int32_t* count) const
{
    dictEntry* entry = getEntry(program);
    if (!entry || entry->isFunction())
        return false;
    *data = entry->dataPointer();
    *elementSize = entry->elementStorageSize();
    int32_t n = entry->elementCount();
    if (!*data || n < 0)
        return false;
    if (wholeVariable) {
        *first = 0;
        *count = n;
        return true;
    }
    int dims = entry->isArray() ? entry->dimCount() : 0;
    // Fewer subscripts than dimensions select a slice; more fail, as does a subscript on an entry
    // that is not an array.
    if (dims < subscriptCount)
        return false;
    int base = program->optionBytes[0] ? 1 : 0;
    // Dimensions without a subscript scale both start and run. In a 3 by 4 array with base 1,
    // A(2,3) gives start 1, then 1 * 4 + 2 = 6, with a run of 1; A(2) gives 1 * 4 = 4 with a run
    // of 4.
    int64_t start = 0, run = 1;
    for (int i = 0; i < dims; i++) {
        int32_t size = entry->currentDims[i];
        start *= size;
        if (i < subscriptCount) {
            int32_t k = subscripts[i] - base;
            if (k < 0 || k >= size)
                return false;
            start += k;
        } else {
            run *= size;
        }
    }
    *first = static_cast<int32_t>(start);
    *count = static_cast<int32_t>(run);
    return true;
}

void VariableInformation::formatName(pcb* program, char* out, int capacity) const
{
    const uint8_t* name = getName(program);
    int n = name ? name[0] : 0;
    const char* text = name ? reinterpret_cast<const char*>(name + 1) : "";
    // An element or slice is named by its array: "MAT A" watched as A(2).
    if (!wholeVariable && n > 4 && memcmp(text, "MAT ", 4) == 0) {
        text += 4;
        n -= 4;
    }
    // snprintf returns the length it wanted, not what it wrote, so used can pass capacity; the
    // later checks then keep writes from starting beyond the buffer.
    int used = snprintf(out, static_cast<size_t>(capacity), "%.*s", n, text);
    for (int i = 0; i < subscriptCount && used < capacity; i++)
        used += snprintf(out + used, static_cast<size_t>(capacity - used), "%c%d", i ? ',' : '(', subscripts[i]);
    if (subscriptCount && used < capacity)
        snprintf(out + used, static_cast<size_t>(capacity - used), ")");
}

ChangeVariableInformation::~ChangeVariableInformation()
{
    ZV_FREE(m_data);
}

void ChangeVariableInformation::takeSnapshot(pcb* program)
{
    ZV_FREE(m_data);
    m_data = nullptr;
    snapshotLength = 0;
    // Stays false until the copy is complete, so a variable without a value or a failed allocation
    // leaves no valid snapshot.
    snapshotValid = false;
    uint8_t* data;
    int32_t size, first, count;
    if (!locateData(program, &data, &size, &first, &count))
        return;
    snapshotLength = size * count;
    snapshotElementSize = size;
    // At least one byte is requested, so an empty array still gets a block and null means failure.
    m_data = static_cast<uint8_t*>(ZV_MALLOC(static_cast<size_t>(snapshotLength > 0 ? snapshotLength : 1)));
    if (!m_data)
        return;
    memcpy(m_data, data + static_cast<size_t>(first) * size, static_cast<size_t>(snapshotLength));
    snapshotValid = true;
}

bool ChangeVariableInformation::isUnchanged(pcb* program) const
{
    uint8_t* data;
    int32_t size, first, count;
    bool located = locateData(program, &data, &size, &first, &count);
    // With one side missing there is nothing to compare: the result is true only when both are, so
    // gaining or losing a value is a change.
    if (!located || !snapshotValid)
        return located == snapshotValid;
    // A changed layout is a change in itself, and the check keeps memcmp inside the snapshot.
    if (size != snapshotElementSize || size * count != snapshotLength)
        return false;
    return memcmp(m_data, data + static_cast<size_t>(first) * size, static_cast<size_t>(snapshotLength)) == 0;
}

bool ChangeVariableInformation::isElementUnchanged(pcb* program, int32_t element) const
{
    uint8_t* data;
    int32_t size, first, count;
    if (!locateData(program, &data, &size, &first, &count) || element < first || element - first >= count)
        return true;
    // The snapshot begins at first, the live data at element 0: with first 4, size 8 and element
    // 6, the copy is read at byte 16 and the data at byte 48.
    int64_t at = static_cast<int64_t>(element - first) * size;
    if (!snapshotValid || size != snapshotElementSize || at + size > snapshotLength)
        return false;
    return memcmp(m_data + at, data + static_cast<size_t>(element) * size, static_cast<size_t>(size)) == 0;
}

// The variable must already be out of its program's list, because closeWatchFileIfUnused walks
// those lists after the delete.
void deleteDisplayVariable(DisplayVariable* variable)
{
    int32_t handle = variable->fileHandle;
    ZV_DELETE(variable);
    closeWatchFileIfUnused(handle);
}

// Whether the list from head holds the variable described; remove unlinks
// the entry and hands it to drop.
template <typename Entry, typename Drop>
static bool findVariableIn(Entry*& head, const VariableInformation& description, bool remove, Drop drop)
{
    Entry** link = &head;
    for (Entry* e = *link; e; link = &e->next, e = e->next) {
        if (!e->isSameVariable(description))
            continue;
        if (remove) {
            *link = e->next;
            drop(e);
        }
        return true;
    }
    return false;
}

bool findBreakVariable(pcb* program, const VariableInformation& description, bool remove)
{
    return findVariableIn(program->variableStops, description, remove, [](BreakPointVariable* v) { ZV_DELETE(v); });
}

bool findDisplayVariable(pcb* program, const VariableInformation& description, bool remove)
{
    return findVariableIn(program->displayVariables, description, remove, deleteDisplayVariable);
}

BreakDisplayTable::~BreakDisplayTable()
{
    ZV_FREE(target);
    ZV_FREE(pattern);
    int32_t handle = fileHandle;
    // Cleared before the search, so that this entry, if still linked in breakDisplayTables, does
    // not count as a user of its own file.
    fileHandle = 0;
    closeWatchFileIfUnused(handle);
}

void closeWatchFileIfUnused(int32_t handle)
{
    if (!handle)
        return;
    // One remaining user keeps the handle open, and it may belong to another program.
    for (pcb* program = programList; program; program = program->next)
        for (DisplayVariable* d = program->displayVariables; d; d = d->next)
            if (d->fileHandle == handle)
                return;
    for (BreakDisplayTable* entry = breakDisplayTables; entry; entry = entry->next)
        if (entry->fileHandle == handle)
            return;
    qkClose(handle);
}

// ---- list housekeeping -------------------------------------------------------------

// Deletes every entry of a list that owns its entries and leaves it empty.
template <typename Entry>
static void deleteList(Entry*& head)
{
    for (Entry* entry = head; entry;) {
        // Read before the delete, which ends the entry's life.
        Entry* next = entry->next;
        ZV_DELETE(entry);
        entry = next;
    }
    head = nullptr;
}

void freeLineStops(pcb* program)
{
    deleteList(program->lineStops);
}

void freeVariableStops(pcb* program)
{
    deleteList(program->variableStops);
}

void freeDisplayVariables(pcb* program)
{
    // Each entry leaves the list before it goes, so that the file check
    // sees only the entries still alive.
    while (DisplayVariable* d = program->displayVariables) {
        program->displayVariables = d->next;
        deleteDisplayVariable(d);
    }
}

void freeBreakAndWatchLists(pcb* program)
{
    freeLineStops(program);
    freeVariableStops(program);
    freeDisplayVariables(program);
    program->stopAtLine = 0;
}
