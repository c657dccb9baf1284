// dictionary.cpp - a program's dictionary: names, pending entries and the
// literal pool.
#include <cstring>

#include "compiler/objcode.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/zvalloc.h"

// Head room given to the dictionary tables when they must grow, so that a
// program with many names does not copy its tables for every new one.
#define DICT_GROWTH 200

// Looks up, adds and enlarges the named entries and literals of a program, held in two parallel
// tables of name and entry pointers indexed from DICT_BASE. A new entry first goes on the pending
// list of commandWork, with an index reserved but its table slot not yet pointing to it.
// adoptPendingEntries then puts the whole list into the tables, while dropPendingEntries frees it
// and leaves the tables' slots alone. Lookups therefore search the program first and, when asked,
// the pending list after it. Names are counted strings, with the length in the first byte.
CommandWork* commandWork = nullptr;

CommandWork* compilerWork()
{
    return commandWork;
}

uint8_t* dictNameAt(pcb* program, int index)
{
    // The limit is the allocated size of the tables, not the entries in use, so an index that
    // passes can still give a null name.
    if (index < DICT_BASE || index - DICT_BASE >= program->dict_lim)
        return nullptr;
    return program->dictName(index);
}

// The buffer must hold the name and a closing zero, up to 256 bytes for a length byte of 255. The
// result is the counted name in the dictionary, not the buffer.
uint8_t* getDictName(pcb* program, int index, char* buffer)
{
    uint8_t* name = dictNameAt(program, index);
    ZV_ASSERT(name != nullptr && "dictName");
    memcpy(buffer, name + 1, name[0]);
    buffer[name[0]] = 0;
    return name;
}

static bool sameNameNoCase(const uint8_t* a, const uint8_t* b, int length)
{
    // Only length bytes are compared, so callers check that both lengths agree first; otherwise a
    // name would match a longer one that begins with it.
    return strncasecmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b), length) == 0;
}

int findDictName(pcb* program, const uint8_t* name, int length)
{
    for (int i = DICT_BASE; i < DICT_BASE + program->dictEntryCount; i++) {
        const uint8_t* candidate = program->dictName(i);
        // A slot counts only when it has both a name and an entry; literals have no name and are
        // passed over here.
        if (candidate && program->dictEntryAt(i) && candidate[0] == length && sameNameNoCase(candidate + 1, name, length))
            return i;
    }
    // Zero can mean "not found" because findDictEntry treats any nonzero index as a hit.
    return 0;
}

int equalCountedStrings(const uint8_t* a, const uint8_t* b)
{
    return a[0] == b[0] && sameNameNoCase(a + 1, b + 1, a[0]) ? 1 : 0;
}

// ---- entries of the program ----------------------------------------------------

bool findDictEntry(bool alsoPending, const uint8_t* name, int nameLength, int kind, double value, const uint8_t* bytes,
                   int byteLength, int* index, dictEntry** entry)
{
    pcb* program = t.curpcb;
    *index = 0;
    *entry = nullptr;
    // A name selects the search by name, and kind, value and bytes are then ignored. Without one,
    // the search is for an equal literal.
    if (name) {
        *index = findDictName(program, name, nameLength);
    } else {
        for (int i = DICT_BASE; i < DICT_BASE + program->dictEntryCount; i++) {
            dictEntry* candidate = program->dictEntryAt(i);
            if (candidate && candidate->literalEquals(kind, value, bytes, byteLength)) {
                *index = i;
                break;
            }
        }
    }
    if (*index) {
        *entry = program->dictEntryAt(*index);
        return true;
    }
    if (!alsoPending || !commandWork)
        return false;
    for (pendingEntry* p = commandWork->pendingEntries; p; p = p->next) {
        // The test for a missing name keeps a variable whose current value equals the literal from
        // being taken for it.
        bool found = name ? (p->name && p->name[0] == nameLength && sameNameNoCase(p->name + 1, name, nameLength))
                          : (!p->name && p->entry->literalEquals(kind, value, bytes, byteLength));
        if (found) {
            *index = p->index;
            *entry = p->entry;
            return true;
        }
    }
    return false;
}

static bool growDictionary(pcb* program, int32_t slots)
{
    uint8_t** names = static_cast<uint8_t**>(ZV_CALLOC(slots, sizeof(uint8_t*)));
    dictEntry** entries = static_cast<dictEntry**>(ZV_CALLOC(slots, sizeof(dictEntry*)));
    if (!names || !entries) {
        // On failure the program still has its old tables, since nothing is replaced until both
        // new ones exist.
        ZV_FREE(names);
        ZV_FREE(entries);
        return false;
    }
    // Slots past the copied ones stay null from the zeroed allocation, which reserveDictIndex
    // reads as free.
    int32_t used = minOf(program->dictEntryCount, program->dict_lim);
    if (program->dictNamePointer)
        memcpy(names, program->dictNamePointer, used * sizeof(uint8_t*));
    if (program->dictEntryPointer)
        memcpy(entries, program->dictEntryPointer, used * sizeof(dictEntry*));
    ZV_FREE(program->dictNamePointer);
    ZV_FREE(program->dictEntryPointer);
    program->dictNamePointer = names;
    program->dictEntryPointer = entries;
    program->dict_lim = slots;
    return true;
}

// Finds a free slot at or after start and makes the tables large enough for it, but does not mark
// it taken: a second call with the same start gives the same index until an entry is stored there.
int reserveDictIndex(int start, int* index)
{
    pcb* program = t.curpcb;
    if (start < DICT_BASE)
        start = DICT_BASE;
    int end = DICT_BASE + program->dictEntryCount;
    int i = start;
    while (i < end && program->dictEntryAt(i))
        i++;
    if (i - DICT_BASE >= program->dict_lim) {
        // With 500 slots all in use, i - DICT_BASE is 500, needed is 501 and the tables grow to
        // 701 slots, or to MAX_DICTIONARY_ELEMENTS if that is less.
        int32_t needed = i - DICT_BASE + 1;
        if (needed > MAX_DICTIONARY_ELEMENTS)
            return ERR_OUT_OF_MEMORY;
        if (!growDictionary(program, minOf(needed + DICT_GROWTH, MAX_DICTIONARY_ELEMENTS)))
            return ERR_OUT_OF_MEMORY;
    }
    *index = i;
    return 0;
}

static pendingEntry* newEntryBlock(int32_t entrySize, const uint8_t* name, int nameLength);

dictEntry* newPendingEntry(int32_t entrySize, const uint8_t* name, int nameLength, int* index)
{
    CommandWork* work = commandWork;
    int start = DICT_BASE;
    // Pending entries are not in the tables yet, so their slots still look free. Starting one past
    // the highest pending index keeps two of them from sharing a slot.
    for (pendingEntry* p = work->pendingEntries; p; p = p->next)
        start = maxOf(start, p->index + 1);
    if (reserveDictIndex(start, index) != 0)
        return nullptr;
    pendingEntry* node = newEntryBlock(entrySize, name, nameLength);
    if (!node)
        return nullptr;
    node->index = static_cast<int16_t>(*index);
    node->next = work->pendingEntries;
    work->pendingEntries = node;
    return node->entry;
}

// A block in the form of a pending entry: the name (or none) and an entry of
// entrySize bytes.
static pendingEntry* newEntryBlock(int32_t entrySize, const uint8_t* name, int nameLength)
{
    // Node, name and entry share one zeroed allocation, each part starting at a multiple of 8, so
    // freeing the node frees all three.
    int32_t head = roundUp(sizeof(pendingEntry), 8);
    int32_t nameSize = name ? nameStorageSize(nameLength) : 0;
    int32_t size = head + roundUp(nameSize, 8) + roundUp(entrySize, 8);
    uint8_t* block = static_cast<uint8_t*>(ZV_CALLOC(1, size));
    if (!block)
        return nullptr;
    pendingEntry* node = reinterpret_cast<pendingEntry*>(block);
    if (name) {
        node->name = block + head;
        node->name[0] = static_cast<uint8_t>(nameLength);
        memcpy(node->name + 1, name, nameLength);
    }
    node->entry = reinterpret_cast<dictEntry*>(block + head + roundUp(nameSize, 8));
    return node;
}

// Gives the string at index room for length bytes, keeping its value. The result may be a new
// block, so callers must go on with the returned pointer; it is null when there is no entry or no
// memory. Entries that are not string scalars, or have room enough, come back unchanged.
dictEntry* growStringEntry(pcb* program, int index, int length)
{
    CommandWork* work = commandWork;
    pendingEntry** pendingLink = nullptr;
    for (pendingEntry** link = work ? &work->pendingEntries : nullptr; link && *link; link = &(*link)->next)
        if ((*link)->index == index) {
            pendingLink = link;
            break;
        }
    dictEntry* old = pendingLink ? (*pendingLink)->entry : program->dictEntryAt(index);
    const uint8_t* name = pendingLink ? (*pendingLink)->name : program->dictNamePointer[index - DICT_BASE];
    if (!old || !old->isStringScalar())
        return old;
    if (old->stringRoom() >= length)
        return old;
    pendingEntry* node = newEntryBlock(inPlaceDataDictSize(length), name ? name + 1 : nullptr, name ? name[0] : 0);
    if (!node)
        return nullptr;
    node->index = static_cast<int16_t>(index);
    dictEntry* entry = node->entry;
    memcpy(entry, old, DICT_ENTRY_HEADER);
    // The count is held between zero and the old room, so a count of 30 in a room of 18 copies 18
    // bytes, and a negative one copies none.
    int16_t kept = minOf(countedLength(old->inPlaceValue()), static_cast<int16_t>(old->stringRoom()));
    memcpy(entry->inPlaceValue() + 2, old->inPlaceValue() + 2, maxOf(kept, int16_t{0}));
    setCountedLength(entry->inPlaceValue(), maxOf(kept, int16_t{0}));
    // Set after the header copy, which brought the old room along.
    entry->roomLength = static_cast<int16_t>(length);
    if (pendingLink) {
        // Nothing refers to a pending entry but its index: the old block goes.
        pendingEntry* was = *pendingLink;
        node->next = was->next;
        *pendingLink = node;
        // The old name lies in this block too; newEntryBlock has already copied it.
        ZV_FREE(was);
        return entry;
    }
    // The old block stays with the program's blocks: a stopped run may still
    // hold pointers to it on its stacks.
    node->next = reinterpret_cast<pendingEntry*>(program->dictBlocks);
    program->dictBlocks = reinterpret_cast<uint8_t*>(node);
    program->dictEntryPointer[index - DICT_BASE] = entry;
    // The name moves to the new block with the entry, so both table slots point into the same
    // block.
    if (name)
        program->dictNamePointer[index - DICT_BASE] = node->name;
    return entry;
}

void dropPendingEntries(CommandWork* work)
{
    for (pendingEntry* p = work->pendingEntries; p;) {
        // Read before the free, as the link lies inside the block.
        pendingEntry* next = p->next;
        ZV_FREE(p);
        p = next;
    }
    work->pendingEntries = nullptr;
}

void adoptPendingEntries(pcb* program, CommandWork* work)
{
    pendingEntry* head = work->pendingEntries;
    if (!head)
        return;
    pendingEntry* last = nullptr;
    int highest = 0;
    for (pendingEntry* p = head; p; p = p->next) {
        // reserveDictIndex grew the tables when the index was given out, so the slot must exist by
        // now.
        ZV_ASSERT(p->index - DICT_BASE < program->dict_lim);
        program->dictNamePointer[p->index - DICT_BASE] = p->name;
        program->dictEntryPointer[p->index - DICT_BASE] = p->entry;
        program->nameBytes += countedStringStorage(p->name);
        program->entryBytes += p->entry->storageSize();
        highest = maxOf(highest, p->index);
        last = p;
    }
    // The count reaches one past the highest slot used and never shrinks: a highest slot of 7
    // makes it at least 8.
    program->dictEntryCount = maxOf(program->dictEntryCount, highest - DICT_BASE + 1);
    // The whole chain goes in front of the program's blocks, which own it from here on.
    last->next = reinterpret_cast<pendingEntry*>(program->dictBlocks);
    program->dictBlocks = reinterpret_cast<uint8_t*>(head);
    program->editFlags |= EDIT_LINES_CHANGED;
    // Without this, a later dropPendingEntries would free blocks the tables now point to.
    work->pendingEntries = nullptr;
}

void invalidatePass(pcb* program, CommandWork* work)
{
    // The two flags go together: the program's pass no longer holds, and the command's work is
    // told that a new one is needed.
    program->editFlags &= static_cast<uint8_t>(~EDIT_PASS_VALID);
    work->workFlags |= WORK_PASS_NEEDED;
}

void markFunctionUse(pcb* program, CommandWork* work)
{
    invalidatePass(program, work);
    program->editFlags |= EDIT_FUNCTION_CHANGED | EDIT_STRUCTURE_CHECK;
}

// Equal numbers share one entry, whether in the program or still pending. Failure is a negative
// error code, so callers test for a result below zero.
int numericLiteralIndex(double value)
{
    int index;
    dictEntry* entry;
    if (findDictEntry(true, nullptr, 0, 0, value, nullptr, 0, &index, &entry))
        return index;
    entry = newPendingEntry(DICT_ENTRY_HEADER, nullptr, 0, &index);
    if (!entry)
        return -ERR_OUT_OF_MEMORY;
    entry->setNumericLiteral(value);
    return index;
}

int stringLiteralIndex(const uint8_t* bytes, int length)
{
    int index;
    dictEntry* entry;
    if (findDictEntry(true, nullptr, 0, 1, 0, bytes, length, &index, &entry))
        return index;
    // The entry is sized for exactly these bytes, with the value stored in place.
    entry = newPendingEntry(inPlaceDataDictSize(length), nullptr, 0, &index);
    if (!entry)
        return -ERR_OUT_OF_MEMORY;
    entry->setStringLiteral(bytes, static_cast<int16_t>(length));
    return index;
}

int programKindBase(int kind)
{
    // Kind 5 becomes 2, for instance, while 2 stays 2.
    return BETWEEN(4, 6, kind) ? kind - 3 : kind;
}
