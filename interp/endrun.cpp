// endrun.cpp - the end of a run: unwinding the flow stack, resetting the
// stacks and carrying the variables a CHAIN lists over to the next program.
//
// Chain buffers, valid from a CHAIN until the next program's reset has taken
// the values over:
//   chainVariableData    per variable: its name (length byte, characters,
//                        countedStringStorage bytes), then a copy of its
//                        dictEntry (entrySize bytes; each rounded up to 8; an array's element block
//                        is taken over, not copied)
//   chainVariableNames   one pointer per variable to its name in the data
//   bottom of the RPN    one pointer per variable to its entry copy, then a
//   stack                null word
#include <cstring>
#include <mutex>

#include "compiler/pcb.h"
#include "compiler/runstatus.h"
#include "compiler/work.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/process.h"
#include "core/threads.h"
#include "core/zvalloc.h"
#include "link/remote.h"
#include "interp/closefile.h"
#include "files/server.h"
#include "interp/loop.h"
#include "interp/run.h"

uint8_t* chainVariableData = nullptr;
uint8_t** chainVariableNames = nullptr;
int32_t chainVariableBytes = 0;

void freeChainBuffers()
{
    ZV_FREE_CLEAR(chainVariableNames);
    ZV_FREE_CLEAR(chainVariableData);
    chainVariableBytes = 0;
}

// Names and entry copies each start pointer-aligned: an entry holds a pointer and a double.
static int32_t chainSlot(int32_t bytes)
{
    return roundUp(bytes, static_cast<int32_t>(alignof(dictEntry)));
}

static bool chainCarriesVariables()
{
    if (rpnStack.next <= rpnStack.base || getRunStatus() != RUNSTAT_CHAIN || !commandWork)
        return false;
    const char* text = commandWork->commandLine;
    while (*text == ' ')
        text++;
    return strncasecmp(text, "PROC=", 5) != 0 && strncasecmp(text, "SUBPROC=", 8) != 0;
}

// Copies the listed variables into the chain buffers; the entry copies are
// left in *copies. 0, or 9000 when the buffers cannot be had.
static int carryVariables(const uint8_t* clause, dictEntry*** copies, int* count)
{
    pcb* program = t.curpcb;
    int n = rpnDepth() - 1;
    *count = 0;
    if (n <= 0)
        return 0;
    const uint8_t* statement = clause;
    skipToStatement(&statement);
    const uint8_t* indexes = statement - (2 * n + 1);
    RpnWord* words = reinterpret_cast<RpnWord*>(rpnStack.base);
    // The list is the words just before the statement, each naming the
    // variable on the stack; a clause laid out otherwise (an expression in
    // the list) is refused before anything is read through its bytes.
    if (indexes < clause + 1)
        return ERR_BAD_OPERAND_WORD;
    int32_t total = 0;
    for (int i = 0; i < n; i++) {
        int index = static_cast<uint16_t>(indexes[2 * i] | (indexes[2 * i + 1] << 8));
        dictEntry* entry = reinterpret_cast<dictEntry*>(words[i + 1]);
        if (index < DICT_BASE || index - DICT_BASE >= program->dict_lim || entry != program->dictEntryAt(index))
            return ERR_BAD_OPERAND_WORD;
        total += chainSlot(countedStringStorage(program->dictName(index))) + chainSlot(entry->entrySize());
    }
    if (total == 0)
        return 0;
    chainVariableData = static_cast<uint8_t*>(ZV_CALLOC(1, static_cast<size_t>(total)));
    dictEntry** entries = static_cast<dictEntry**>(ZV_CALLOC(static_cast<size_t>(n), sizeof(dictEntry*)));
    chainVariableNames = static_cast<uint8_t**>(ZV_CALLOC(static_cast<size_t>(n), sizeof(uint8_t*)));
    if (!chainVariableData || !entries || !chainVariableNames) {
        ZV_FREE(entries);
        freeChainBuffers();
        return ERR_OUT_OF_MEMORY;
    }
    uint8_t* place = chainVariableData;
    for (int i = 0; i < n; i++) {
        int index = static_cast<uint16_t>(indexes[2 * i] | (indexes[2 * i + 1] << 8));
        dictEntry* entry = reinterpret_cast<dictEntry*>(words[i + 1]);
        const uint8_t* name = program->dictName(index);
        int32_t nameBytes = chainSlot(countedStringStorage(name));
        if (nameBytes)
            memcpy(place, name, static_cast<size_t>(name[0]) + 1);
        chainVariableNames[i] = place;
        place += nameBytes;
        int32_t entryBytes = entry->entrySize();
        memcpy(place, entry, static_cast<size_t>(entryBytes));
        entries[i] = reinterpret_cast<dictEntry*>(place);
        if (entry->isArray())
            entry->data = nullptr;   // the copy owns the element block now
        place += chainSlot(entryBytes);
    }
    chainVariableBytes = total;
    *copies = entries;
    *count = n;
    return 0;
}

// Pops every flow-stack frame; a call level gives its parameter slots and
// data pointers back, so no dictionary entry is left pointing into the stacks.
void unwindCallLevels()
{
    while (flowStack.next > flowStack.start) {
        FlowFrame frame = *(reinterpret_cast<FlowFrame*>(flowStack.next) - 1);
        {
            std::lock_guard<zvMutex> guard(interpreterMutex);
            flowStack.next -= sizeof(FlowFrame);
        }
        if (frame.bindingCount != -1 && frame.program)
            unwindFunctionCall(frame);
    }
}

// The library steps of the end of a run: every link is released, every
// library that is not resident is removed, and every library that does not
// retain its values is reset. The last error, or 0.
static int endLibraryRuns()
{
    for (pcb* p = programList; p; p = p->next)
        unlinkProgramLibraries(p);
    int last = 0;
    for (pcb* p = programList ? programList->next : nullptr; p;) {
        pcb* next = p->next;   // the command removes p from the list
        if (!(p->libraryFlags & LIBRARY_RESIDENT)) {
            int error = runLibraryCommand(p, 'b');
            if (error)
                last = error;
        }
        p = next;
    }
    for (pcb* p = programList ? programList->next : nullptr; p; p = p->next) {
        if (p->optionBytes[4] == 0) {
            int error = interpHooks.resetProgram(p);
            if (error)
                last = error < 0 ? -error : error;
        }
    }
    return last;
}

int endProgramRun(int mode, const uint8_t* position)
{
    if (mode)
        closeRunFiles();
    // A program's menus never outlive it (but for the items it retains).
    remoteMenuCleanup();
    interpHooks.restoreProgramPcb();
    freeChainBuffers();
    dictEntry** copies = nullptr;
    int carried = 0;
    if (position && chainCarriesVariables()) {
        int error = carryVariables(position, &copies, &carried);
        if (error)
            return error;   // a chained program must not start without the values it was promised
    }
    rpnStack.next = rpnStack.base;
    mainActionCode = MAIN_GO_END;
    unwindCallLevels();
    stepDepth = 0;
    if (programList && t.curpcb != programList) {
        t.curpcb = programList;
        ZV_FREE(copies);
        return ERR_LIBRARY_STILL_CURRENT;
    }
    resetInterpreterStacks();
    // The values wait aside while the libraries are reset: none of them may
    // take a value carried for the next program.
    int32_t carriedBytes = chainVariableBytes;
    chainVariableBytes = 0;
    int error = endLibraryRuns();
    chainVariableBytes = carriedBytes;
    if (copies) {
        RpnWord* bottom = reinterpret_cast<RpnWord*>(rpnStack.start);
        int room = static_cast<int>((rpnStack.end - rpnStack.start) / sizeof(RpnWord)) - 1;
        int n = minOf(carried, room);
        for (int i = 0; i < n; i++)
            bottom[i] = reinterpret_cast<RpnWord>(copies[i]);
        bottom[n] = 0;
        ZV_FREE(copies);
    }
    return error;
}
