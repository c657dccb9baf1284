// command9.cpp - the program-line commands and the program reset.
#include <cstring>

#include "command/command.h"
#include "compiler/objcode.h"
#include "compiler/pcb.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "interp/run.h"
#include "link/fieldsconfig.h"

// A carried value whose name matches; null when none.
static dictEntry* findCarriedValue(const uint8_t* name)
{
    if (!chainVariableBytes || !name)
        return nullptr;
    RpnWord* carried = reinterpret_cast<RpnWord*>(rpnStack.start);
    for (int i = 0; carried[i]; i++) {
        const uint8_t* carriedName = chainVariableNames[i];
        if (carriedName[0] == name[0] && memcmp(carriedName + 1, name + 1, name[0]) == 0)
            return reinterpret_cast<dictEntry*>(carried[i]);
    }
    return nullptr;
}

// Takes over a carried value; only values that fit the entry's storage.
static bool takeCarriedValue(dictEntry* entry, dictEntry* value)
{
    if (value->isString() != entry->isString() || value->isArray() != entry->isDeclaredArray())
        return false;
    if (!value->isArray() && value->isString() && value->currentLength > entry->declaredLength)
        return false;
    entry->freeData();
    if (value->isArray()) {
        entry->currentLength = value->currentLength;
        entry->setArray(true);
        entry->setDimCount(value->dimCount());
        memcpy(entry->currentDims, value->currentDims, sizeof(entry->currentDims));
        entry->data = value->data;
        value->data = nullptr;
    } else if (value->isString()) {
        entry->currentLength = entry->declaredLength;
        const uint8_t* from = value->inPlaceValue();
        memcpy(entry->inPlaceValue(), from, static_cast<size_t>(countedLength(from)) + 2);
    } else {
        entry->value = value->value;
    }
    return true;
}

static int resetVariable(dictEntry* entry)
{
    entry->restoreDeclaredShape();
    if (!entry->isArray()) {
        if (entry->isString())
            setCountedLength(entry->inPlaceValue(), 0);
        else
            entry->value = 0;
        return 0;
    }
    // The same limits as a DIM at run time: 2083 for more than 65536
    // elements, 2082 for more than 1048576 bytes of values.
    int32_t count = entry->elementCount();
    if (count < 0)
        return ERR_TOO_MANY_ELEMENTS;
    int error = checkArraySize(entry, count);
    if (error)
        return error;
    size_t bytes = static_cast<size_t>(maxOf(count * entry->elementStorageSize(), 2));
    if (!entry->data) {
        entry->data = ZV_MALLOC(bytes);
        if (!entry->data)
            return ERR_OUT_OF_MEMORY;
    }
    memset(entry->data, 0, bytes);
    return 0;
}

int resetProgram(pcb* program)
{
    if (program == programList) {
        currentFileNumber = -1;
        // A new run owes nothing to the last one's error or I/O item count.
        currentError = 0;
        getInputState()->cnt = 0;
        // A run stopped inside a function call still has its parameters bound.
        if (flowStack.start)
            unwindCallLevels();
        flowStack.next = flowStack.base;
        workStack.next = workStack.base;
        forStack.next = forStack.base;
        clearStepMode();
    }
    program->dataLine = program->firstLine;
    program->dataOffset = 0;
    program->onTable[ON_ERR_SLOT] = 0;
    program->clearErrorPosition();
    program->currentLine = program->firstLine;
    program->currentClause = 0;
    program->executeMark = 0;
    // Slot 10 (EVENT) is reset with the others: a new program holds 0 there,
    // which would send an event to the program's first line.
    for (int slot = 0; slot <= 10; slot++)
        program->onTable[slot] = -2;
    program->onTable[5] = -3;
    for (int slot = 13; slot <= 24; slot++)
        program->onTable[slot] = -3;
    int result = 0;
    for (int index = DICT_BASE; index < DICT_BASE + program->dictEntryCount; index++) {
        dictEntry* entry = program->dictEntryAt(index);
        if (!entry || entry->isLiteral())
            continue;
        if (entry->isFunction()) {
            entry->data = nullptr;
            entry->restoreDeclaredShape();
            continue;
        }
        // Carried values are the main program's: a library takes none.
        dictEntry* carried = program == programList ? findCarriedValue(program->dictName(index)) : nullptr;
        if (carried && takeCarriedValue(entry, carried))
            continue;
        int error = resetVariable(entry);
        if (error)
            result = -error;
    }
    if (program == programList)
        rpnStack.next = rpnStack.base;
    snapshotWatchedVariables(program);
    if (chainVariableBytes && program == programList) {
        RpnWord* carried = reinterpret_cast<RpnWord*>(rpnStack.start);
        for (int i = 0; carried[i]; i++) {
            dictEntry* value = reinterpret_cast<dictEntry*>(carried[i]);
            if (value->isArray() && value->data) {
                ZV_FREE(value->data);
                value->data = nullptr;
            }
        }
        carried[0] = 0;
        freeChainBuffers();
    }
    return result;
}
