// pcb.cpp - program control blocks, their line tables and dictionaries.
#include "compiler/pcb.h"

#include <cstdio>
#include <cstring>

#include "compiler/objcode.h"
#include "compiler/watches.h"
#include "core/basic.h"
#include "core/config.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "link/fieldsconfig.h"
#include "link/statusline.h"

// Creates, resets and frees the in-memory record of each program and answers lookups on its lines.
// allocatePCB builds a record and links it into programList; the loader later swaps in a file's
// blocks after freePCBTables has emptied the old ones. Lines sit in an array but are ordered by
// their next indexes from firstLine, a negative index ending the walk. Names and entries are
// parallel tables, both addressed by dictionary index minus 256, so they must be allocated,
// replaced and freed together.
pcb* programList = nullptr;

int32_t programBaseNameLength(const char* name)
{
    const char* dot = strrchr(name, '.');
    int32_t length = static_cast<int32_t>(strlen(name));
    // A dot with a backslash after it belongs to a directory, not an extension: A.B\PROG gives its
    // full 8, and DIR\PROG.X also gives 8, the dot's position.
    if (!dot || strchr(dot, '\\'))
        return length;
    return static_cast<int32_t>(dot - name);
}

// Leaves the tables, their counts and every ON target but the ERR slot alone, so a caller
// resetting a program in use must deal with those itself.
void setPCBDefaults(pcb* program)
{
    program->codeBytes = program->sourceBytes = program->nameBytes = program->entryBytes = 0;
    program->linkCapacity = program->linkCount = 0;
    program->headerWord = 0;
    program->editFlags = 0;
    program->stateFlags = 0;
    program->formatNumber = 37;
    program->optionBytes[0] = 1;
    program->optionBytes[1] = 24;
    program->optionBytes[2] = collateAlternate ? 1 : 0;
    program->optionBytes[3] = 0;
    program->optionBytes[4] = 0;
    program->firstLine = -2;
    program->currentLine = -1;
    program->clearErrorPosition();
    program->onTable[ON_ERR_SLOT] = 0;
    program->listFrom = program->listNext = -3;
    program->reserved = 0;
    program->nameAttribute = fieldsconfig.screenS;
}

static void setOnDefaults(pcb* program)
{
    for (int slot = 0; slot <= 9; slot++)
        program->onTable[slot] = -2;
    program->onTable[5] = -3;   // PAGEOFLOW is ignored unless the program asks for it
    for (int slot = 13; slot <= 23; slot++)
        program->onTable[slot] = -3;
}

int allocatePCB(int32_t lines, int32_t dictionaryEntries, const char* name)
{
    pcb* program = ZV_NEW pcb;
    if (!program)
        return -ERR_OUT_OF_MEMORY;
    ZV_ASSERT(strlen(name) < PROGNAME_SIZE);
    strcpy(program->progname, name);
    program->baseNameLength = programBaseNameLength(name);
    setPCBDefaults(program);
    ZV_ASSERT(allocatePCBTables(program, lines, dictionaryEntries));
    setOnDefaults(program);
    if (!programList) {
        programList = program;
        t.curpcb = program;
    } else {
        // Going in behind the head keeps the first program first: adding A, B, C gives A, C, B.
        // The current program does not change.
        program->next = programList->next;
        programList->next = program;
    }
    return 0;
}

// On success the old pointers are overwritten, not freed, so the program must hold no tables here.
// On failure only lineptr is cleared, and ensurePCBTables can then supply minimal tables.
bool allocatePCBTables(pcb* program, int32_t lines, int32_t dictionaryEntries)
{
    ZV_ASSERT(dictionaryEntries < MAX_DICTIONARY_ELEMENTS);
    program->lineptr = static_cast<linetbl*>(ZV_CALLOC(lines, sizeof(linetbl)));
    uint8_t** names = static_cast<uint8_t**>(ZV_CALLOC(dictionaryEntries, sizeof(uint8_t*)));
    dictEntry** entries = static_cast<dictEntry**>(ZV_CALLOC(dictionaryEntries, sizeof(dictEntry*)));
    if (!program->lineptr || !names || !entries) {
        ZV_FREE(program->lineptr);
        ZV_FREE(names);
        ZV_FREE(entries);
        program->lineptr = nullptr;
        return false;
    }
    program->dictNamePointer = names;
    program->dictEntryPointer = entries;
    program->line_lim = lines;
    program->dict_lim = dictionaryEntries;
    return true;
}

// The link is read before its block is freed. loadProgramFile keeps 8 zeroed bytes ahead of its
// dictionary storage, which makes that block a chain of one.
static void freeBlockChain(void* block)
{
    while (block) {
        void* next = *static_cast<void**>(block);
        ZV_FREE(block);
        block = next;
    }
}

void releaseArrayData(pcb* program)
{
    if (!program->dictEntryPointer)
        return;
    for (int i = DICT_BASE; i < DICT_BASE + program->dictEntryCount; i++) {
        dictEntry* entry = program->dictEntryAt(i);
        if (entry)
            entry->freeData();
    }
}

void freePCBTables(pcb* program)
{
    // Must come first: it reaches the data through entries that live in dictBlocks, freed below.
    releaseArrayData(program);
    freeBlockChain(program->lineBlocks);
    freeBlockChain(program->dictBlocks);
    freeBreakAndWatchLists(program);
    program->lineBlocks = nullptr;
    program->dictBlocks = nullptr;
    ZV_FREE(program->codeBlock);
    ZV_FREE(program->sourceBlock);
    ZV_FREE(program->linkTable);
    ZV_FREE(program->pendingSource);
    program->pendingSource = nullptr;
    ZV_FREE(program->lineptr);
    ZV_FREE(program->dictNamePointer);
    ZV_FREE(program->dictEntryPointer);
    program->codeBlock = program->sourceBlock = nullptr;
    program->linkTable = nullptr;
    program->lineptr = nullptr;
    program->dictNamePointer = nullptr;
    program->dictEntryPointer = nullptr;
    // lineCount, firstLine and the table limits keep their old values, so a caller that goes on
    // using the record must set them before anything walks its lines.
    program->dictEntryCount = 0;
    program->dataOffset = 0;
    program->stopAtLine = 0;
}

void freeProgramList()
{
    for (pcb* p = programList; p;) {
        pcb* next = p->next;   // taken before the current block goes
        freePCBTables(p);
        ZV_DELETE(p);
        p = next;
    }
    programList = nullptr;
    t.curpcb = nullptr;
}

int ensurePCBTables(pcb* program)
{
    if (!program->lineptr) {
        program->lineptr = static_cast<linetbl*>(ZV_CALLOC(1, sizeof(linetbl)));
        program->line_lim = program->lineptr ? 1 : 0;
    }
    // One missing table replaces both, since dict_lim covers the pair.
    if (!program->dictNamePointer || !program->dictEntryPointer) {
        ZV_FREE(program->dictNamePointer);
        ZV_FREE(program->dictEntryPointer);
        program->dictNamePointer = static_cast<uint8_t**>(ZV_CALLOC(1, sizeof(uint8_t*)));
        program->dictEntryPointer = static_cast<dictEntry**>(ZV_CALLOC(1, sizeof(dictEntry*)));
        program->dict_lim = (program->dictNamePointer && program->dictEntryPointer) ? 1 : 0;
    }
    program->lineCount = 0;
    program->firstLine = -2;
    program->dictEntryCount = 0;
    return ERR_OUT_OF_MEMORY;
}

int16_t findLine(pcb* program, int32_t lineNumber, linetbl** found)
{
    int16_t previous = -1;
    for (int16_t i = program->firstLine; i >= 0; i = program->lineptr[i].next) {
        int32_t number = program->lineptr[i].lineNumber();
        if (number == lineNumber) {
            *found = &program->lineptr[i];
            return i;
        }
        // The chain ascends by number, so the first larger line proves the number absent.
        if (number > lineNumber)
            break;
        previous = i;
    }
    if (previous < 0) {
        *found = nullptr;
        // This is -1, the same value as the complement of index 0; only the null in *found tells
        // "no smaller line" from "after entry 0".
        return static_cast<int16_t>(~0);
    }
    *found = &program->lineptr[previous];
    return static_cast<int16_t>(~previous);
}

int16_t findPreviousLine(pcb* program, int16_t lineIndex)
{
    for (int16_t i = program->firstLine; i >= 0; i = program->lineptr[i].next) {
        // A predecessor without code gives -1, just as the first line does. Passing -2 finds the
        // last line, if it holds code.
        if (program->lineptr[i].next == lineIndex && program->lineptr[i].code)
            return i;
    }
    return -1;
}

int pcb::clauseNumberAt(int lineIndex, int codeOffset) const
{
    const uint8_t* code = lineptr[lineIndex].code;
    if (!code)
        return 1;
    const uint8_t* end = code + code[-1];
    const uint8_t* p = code;
    int number = 1;
    while (p < end && *p < 64) {
        const uint8_t* next = skipClause(p, end);
        // An offset equal to next belongs to the following clause: with clauses starting at 0, 5
        // and 12, offset 5 gives 2. A clause that cannot be walked ends the count where it stands.
        if (!next || code + codeOffset < next)
            break;
        p = next;
        number++;
    }
    return number;
}


void showProgramName(const char* name)
{
    constexpr size_t SHOWN = 28;
    size_t length = strlen(name);
    char text[SHOWN + 1];
    // A 40-character name is shown from its 13th character on; the blank below then replaces the
    // first one shown.
    snprintf(text, sizeof text, "%s", length > SHOWN ? name + length - SHOWN : name);
    if (name[0] == ' ')
        text[0] = ' ';
    setStatusText(&fieldsconfig.screenS, text);
}
