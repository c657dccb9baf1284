// dictentry.cpp - the methods of the dictionary entry.
#include "core/dictentry.h"

#include <cstring>

#include "core/countedtext.h"
#include "core/zvalloc.h"

// Only array entries own a data block; a function's or a scalar's data
// field is not a block of this entry.
void dictEntry::freeData()
{
    // A user function's data is its result area on the work stack while a
    // call is active (and stays so when the run stops inside the call).
    if (isArray() && !isFunction() && data) {
        ZV_FREE(data);
        data = nullptr;
    }
}

void dictEntry::setLength(int16_t n)
{
    if (n != currentLength)
        freeData();
    declaredLength = currentLength = n;
}

void dictEntry::restoreDeclaredShape()
{
    bool changed = currentLength != declaredLength || isArray() != isDeclaredArray() || dimCount() != declaredDimCount()
                   || memcmp(currentDims, declaredDims, sizeof(currentDims)) != 0;
    if (changed)
        freeData();
    currentLength = declaredLength;
    setArray(isDeclaredArray());
    setDimCount(declaredDimCount());
    memcpy(currentDims, declaredDims, sizeof(currentDims));
}

#define IMPLICIT_ELEMENTS 10

void dictEntry::setImplicitArray()
{
    setImplicitDim(1);
    setArray(true);
    setDeclaredArray(true);
    setDimCount(1);
    setDeclaredDimCount(1);
    currentDims[0] = declaredDims[0] = IMPLICIT_ELEMENTS;
}

bool dictEntry::literalEquals(int kind, double number, const uint8_t* bytes, int byteLength) const
{
    if (!isLiteral() || isString() != (kind == 1))
        return false;
    if (kind == 0)
        return value == number;
    int16_t length = countedLength(inPlaceValue());
    return length == byteLength && memcmp(countedBytes(inPlaceValue()), bytes, byteLength) == 0;
}

void dictEntry::setStringLiteral(const uint8_t* bytes, int16_t length)
{
    kind = 0;
    declared = 0;
    flag = DE_LITERAL | DE_STRING;
    declaredLength = currentLength = length;
    setCountedLength(inPlaceValue(), length);
    memcpy(countedBytes(inPlaceValue()), bytes, length);
}

void dictEntry::setNumericLiteral(double number)
{
    kind = 0;
    declared = 0;
    flag = DE_LITERAL;
    value = number;
}
