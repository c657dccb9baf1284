// runb.cpp - array dimensioning at run time: DIM with computed sizes, the
// resizing of one-dimensional result lists and the one reallocation both use.
//
// An array's element block holds its values one after another, the last
// subscript varying fastest; numbers take 8 bytes, strings their current
// length + 2 (the int16 length word and the characters).
#include <cstring>

#include "compiler/objcode.h"
#include "compiler/pcb.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "interp/run.h"

#define MAX_DIMENSION_SIZE 32767
#define MAX_ARRAY_ELEMENTS 65536
#define MAX_ARRAY_BYTES 1048576

int checkArraySize(const dictEntry* array, double count)
{
    if (count > MAX_ARRAY_ELEMENTS)
        return ERR_TOO_MANY_ELEMENTS;
    if (count * array->elementSize() > MAX_ARRAY_BYTES)
        return ERR_ARRAY_TOO_LARGE;
    return 0;
}

int resizeArrayData(dictEntry* array, double count)
{
    if (array->flag & DE_TEMPORARY)
        return ERR_RESIZE_TEMPORARY;
    int error = checkArraySize(array, count);
    if (error)
        return error;
    int32_t n = static_cast<int32_t>(count);
    int32_t storage = array->elementStorageSize();
    size_t bytes = static_cast<size_t>(maxOf(n * storage, 2));
    // The old block's size, as the array's current shape describes it.
    int32_t oldCount = array->data && array->isArray() ? maxOf(array->elementCount(), 0) : 0;
    size_t oldBytes = static_cast<size_t>(oldCount) * static_cast<size_t>(storage);
    void* block = ZV_REALLOC(array->data, bytes);
    if (!block)
        return ERR_OUT_OF_MEMORY;   // the array keeps its old block
    if (bytes > oldBytes)
        memset(static_cast<uint8_t*>(block) + oldBytes, 0, bytes - oldBytes);
    array->data = block;
    return 0;
}

int dimArray(int index, int count, dictEntry** table)
{
    dictEntry* array = table[index - DICT_BASE];
    int adjustment = currentBase == 0 ? 1 : 0;
    int16_t sizes[MAX_DIMENSIONS] = {};
    double elements = 1;
    int error = 0;
    for (int i = count; i >= 1; i--) {
        RpnWord word;
        if (!popOperand(&word) || isSmallOperand(word))
            return ERR_SYSTEM;
        int value = toShortInt(operandNumber(reinterpret_cast<dictEntry*>(word)->dataPointer()));
        if (value < 0 || value > MAX_DIMENSION_SIZE)
            error = ERR_DIMENSION_SIZE;
        else if (i <= MAX_DIMENSIONS)
            sizes[i - 1] = static_cast<int16_t>(value + adjustment);
        elements *= value + adjustment;
    }
    if (count < 1 || count > MAX_DIMENSIONS)
        return ERR_SUBSCRIPT_COUNT;
    pushOperand(reinterpret_cast<RpnWord>(array));   // left out when the stack is full
    if (error)
        return error;
    error = resizeArrayData(array, elements);
    if (error)
        return error;
    array->setArray(true);
    array->setDimCount(count);
    memset(array->currentDims, 0, sizeof(array->currentDims));
    memcpy(array->currentDims, sizes, sizeof(sizes));
    return 0;
}

int redimVector(dictEntry* array, int32_t elementCount)
{
    if (!array->isArray() || array->dimCount() != 1)
        return ERR_NOT_ONE_DIMENSION;
    if (elementCount < 0 || elementCount > MAX_DIMENSION_SIZE)
        return ERR_DIMENSION_SIZE;
    int error = resizeArrayData(array, elementCount);
    if (!error)
        array->currentDims[0] = static_cast<int16_t>(elementCount);
    return error;
}
