// basic.h - shared macros, range tests, key codes and the per-process run state.
#pragma once

#include <cstdint>
#include <cstddef>

#define ZV_MAX_PATH 512

struct ufcb;
struct pcb;

// The per-process run state read by almost every subsystem.
struct tcb {
    ufcb* tufcb = nullptr;   // console unit, head of the chain of open file numbers
    pcb* curpcb = nullptr;   // the current program
};
extern tcb t;

// Assertions are always fatal: they end the process through the crash path.
[[noreturn]] void zvassert(const char* expression, const char* file, int line);
const char* zvSourceName(const char* path, char* buffer, size_t size);

#define ZV_ASSERT(expr)                                                        \
    do {                                                                       \
        if (!(expr)) {                                                         \
            char zvSrcName_[64];                                               \
            zvassert(#expr, zvSourceName(__FILE__, zvSrcName_, sizeof(zvSrcName_)), __LINE__); \
        }                                                                      \
    } while (0)

// Inclusive range test; the argument order is always low, high, value.
#define BETWEEN(low, high, value) ((low) <= (value) && (value) <= (high))

inline int32_t minOf(int32_t a, int32_t b) { return a < b ? a : b; }
inline int32_t maxOf(int32_t a, int32_t b) { return a > b ? a : b; }
inline int32_t clampBetween(int32_t low, int32_t high, int32_t value) { return maxOf(minOf(value, high), low); }
// Units of size b needed to hold a.
inline int32_t ceilDiv(int32_t a, int32_t b) { return a > 0 ? (a - 1) / b + 1 : 0; }
inline bool sameTruth(int32_t a, int32_t b) { return (a == 0) == (b == 0); }

// Key codes: a character code in the low byte, or a special key number
// shifted left by 8 (low byte 0).
inline int32_t makeSpecialKeyCode(int32_t n) { return (n & 0xFFFFFF) << 8; }
inline bool isSpecialKeyCode(int32_t code) { return code != 0 && (code & 0xFF) == 0; }

// Character classes of the terminal's code page 437.
inline bool isLineDrawChar(int c) { return BETWEEN(176, 223, c & 0xFF); }
inline bool isAttributeCodeChar(int c) { return BETWEEN(224, 239, c & 0xFF); }

// File-number classes.
inline bool isUnit254or255(int32_t n) { return n == 254 || n == 255; }
inline bool isInternalUnitNumber(int32_t n) { return BETWEEN(200, 299, n) && !isUnit254or255(n); }
inline bool isUserUnitNumber(int32_t n) { return BETWEEN(0, 999, n) && !isInternalUnitNumber(n); }

// Fields of an object-code token byte.
inline int codeByteValue(uint8_t b) { return b & 0x3F; }
inline int codeBytePointerBits(uint8_t b) { return b & 0xC0; }

// Counted strings: an int16 length (read as signed) followed by the bytes.
inline int16_t countedLength(const void* counted) {
    const uint8_t* p = static_cast<const uint8_t*>(counted);
    int16_t n;
    __builtin_memcpy(&n, p, 2);
    return n;
}
inline const char* countedBytes(const void* counted) { return static_cast<const char*>(counted) + 2; }

char* countedToCString(const void* counted);
char* bytesToCString(const char* bytes, int n);
int copyBytesToCString(const char* bytes, int n, char* buffer);
int copyCountedToCString(const void* counted, char* buffer);
int cStringToCounted(const char* text, void* counted);
void* duplicateCounted(const void* counted);

// ---- dictionary entries ---------------------------------------------------

// Flag-byte bits of a dictEntry (the low three bits count its dimensions).
enum : uint8_t {
    DE_DIM_MASK = 0x07, DE_ARRAY = 0x08, DE_TEMPORARY = 0x10, DE_LITERAL = 0x20, DE_STRING = 0x40, DE_FUNCTION = 0x80,
};
#define DE_MAX_DIMS 7
#define DE_HEADER_SIZE 56

// One dictionary entry (variable, literal or user function): a 56-byte
// header, followed for a string scalar by its value (int16 length and bytes).
struct dictEntry {
    uint8_t deKind;                      // implicit-dimension kind
    uint8_t deFlags;                     // DE_* bits and the current dimension count
    uint8_t deDeclared;                  // declared dimension count and array bit, use marks
    uint8_t deSpare;
    int16_t deDeclaredLength;            // declared string length
    int16_t deLength;                    // current string length
    int16_t deDeclaredDims[DE_MAX_DIMS];
    int16_t deDims[DE_MAX_DIMS];         // current dimension sizes
    int16_t deFunction;                  // a user function's definition index
    uint8_t* deData;                     // an array's element block
    double deValue;                      // a numeric scalar's value

    bool isArray() const { return (deFlags & DE_ARRAY) != 0; }
    int dimCount() const { return deFlags & DE_DIM_MASK; }
    // The array block, else the in-place value (the double, or the string's length word).
    uint8_t* dataPointer() {
        if (isArray())
            return deData;
        if (deFlags & DE_STRING)
            return reinterpret_cast<uint8_t*>(this) + DE_HEADER_SIZE;
        return reinterpret_cast<uint8_t*>(&deValue);
    }
    // Product of the current dimensions, 1 for a scalar; -1 when a size is
    // negative or the product does not fit an int32.
    int32_t elementCount() const {
        if (!isArray())
            return 1;
        int64_t n = 1;
        for (int i = 0; i < dimCount(); i++) {
            if (deDims[i] < 0)
                return -1;
            n *= deDims[i];
            if (n > 0x7FFFFFFF)
                return -1;
        }
        return static_cast<int32_t>(n);
    }
    // Storage of one element: 8 for a number, current length + 2 for a string.
    int32_t elementStorageSize() const { return (deFlags & DE_STRING) ? deLength + 2 : 8; }
};
static_assert(sizeof(dictEntry) == DE_HEADER_SIZE, "a dictEntry header is 56 bytes");

inline bool isString(const dictEntry* entry) { return (entry->deFlags & DE_STRING) != 0; }
inline bool isLiteral(const dictEntry* entry) { return (entry->deFlags & DE_LITERAL) != 0; }
inline bool isFunction(const dictEntry* entry) { return (entry->deFlags & DE_FUNCTION) != 0; }
// Size of a string scalar entry with its value in place.
inline int32_t inPlaceDataDictSize(int32_t length) { return (length + 58 + 3) & ~3; }
inline void dictEntryData(dictEntry* entry, uint8_t** data, int32_t* elementSize, int32_t* elementCount)
{
    *data = entry->dataPointer();
    *elementSize = entry->elementStorageSize();
    *elementCount = entry->elementCount();
}
// An operand word below 256 holds a small code instead of a dictEntry pointer.
inline bool isImmediateArgument(uintptr_t word) { return word < 256; }
