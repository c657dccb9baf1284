// dictentry.h - the dictionary entry: one name of a program (variable,
// array, user function or literal) with its shape and value. Both sides
// hold program values in this form, and link carries them between them.
#pragma once

#include <cstdint>

#include "core/basic.h"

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
//   36      2      function index (-1 no definition, -2 linkage released)
//   38      2      string scalar: the longest value its block holds (0: its declared length)
//   40      8      array element block
//   48      8      numeric value (double)
//   56      2+n    string scalar only: current length, then the characters

#define MAX_DIMENSIONS 7
#define DICT_ENTRY_HEADER 56

// Flag bits of a dictEntry.
enum : uint8_t {
    DE_DIM_MASK = 0x07, DE_ARRAY = 0x08, DE_TEMPORARY = 0x10, DE_LITERAL = 0x20, DE_STRING = 0x40, DE_FUNCTION = 0x80,
    DE_DIMENSIONED = 0x10, DE_DIMENSIONED_TWICE = 0x20, DE_REFERENCED = 0x40,
};

// Storage of a dictionary name of n characters (length byte, characters, padding).
inline int32_t nameStorageSize(int32_t n) { return n == 0 ? 0 : roundUp(n + 2, 4); }
// Entry size of a string scalar with its value in place.
inline int32_t inPlaceDataDictSize(int32_t length) { return roundUp(length + 58, 4); }
// Name storage of a length-prefixed name; 0 for none.
inline int32_t countedStringStorage(const uint8_t* name) { return name ? nameStorageSize(name[0]) : 0; }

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
    int16_t roomLength;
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
    // Named in more than one DIM statement.
    bool isDuplicate() const { return declared & DE_DIMENSIONED_TWICE; }
    void clearPassMarks() { declared &= static_cast<uint8_t>(~(DE_DIMENSIONED | DE_DIMENSIONED_TWICE | DE_REFERENCED)); }
    // Sets 0x10 for the first DIM naming the entry, 0x20 for a later one.
    void markDimStatement() { declared |= (declared & DE_DIMENSIONED) ? DE_DIMENSIONED_TWICE : DE_DIMENSIONED; }
    bool isStringScalar() const { return isString() && !isArray(); }
    // The longest value a string scalar's block holds.
    int32_t stringRoom() const { return roomLength ? roomLength : declaredLength; }

    // The characters of a string scalar's value, behind its int16 length.
    uint8_t* inPlaceValue() { return reinterpret_cast<uint8_t*>(this) + DICT_ENTRY_HEADER; }
    const uint8_t* inPlaceValue() const { return reinterpret_cast<const uint8_t*>(this) + DICT_ENTRY_HEADER; }
    // The array block, else the in-place value (the double, or the string's length word).
    uint8_t* dataPointer()
    {
        if (isArray())
            return static_cast<uint8_t*>(data);
        return isString() ? inPlaceValue() : reinterpret_cast<uint8_t*>(&value);
    }

    static int32_t sizeFor(bool stringScalar, int32_t length) { return stringScalar ? inPlaceDataDictSize(length) : DICT_ENTRY_HEADER; }
    // Storage by the declared shape and by the current shape.
    int32_t storageSize() const { return sizeFor(isString() && !isDeclaredArray(), declaredLength); }
    int32_t entrySize() const { return sizeFor(isStringScalar(), currentLength); }
    int32_t elementStorageSize() const { return isString() ? currentLength + 2 : 8; }
    int32_t elementSize() const { return isString() ? currentLength : 8; }
    // Product of the current dimensions, 1 for a scalar; -1 when a size is
    // negative or the product does not fit an int32.
    int32_t elementCount() const
    {
        if (!isArray())
            return 1;
        int64_t n = 1;
        for (int i = 0; i < dimCount(); i++) {
            if (currentDims[i] < 0)
                return -1;
            n *= currentDims[i];
            if (n > 0x7FFFFFFF)
                return -1;
        }
        return static_cast<int32_t>(n);
    }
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
inline void dictEntryData(dictEntry* entry, uint8_t** data, int32_t* elementSize, int32_t* count)
{
    *data = entry->dataPointer();
    *elementSize = entry->elementStorageSize();
    *count = entry->elementCount();
}
inline bool isString(const dictEntry* entry) { return entry->isString(); }
inline bool isLiteral(const dictEntry* entry) { return entry->isLiteral(); }
inline bool isFunction(const dictEntry* entry) { return entry->isFunction(); }
// An operand word below 256 holds a small code instead of a dictEntry pointer.
inline bool isImmediateArgument(uintptr_t word) { return word < 256; }
