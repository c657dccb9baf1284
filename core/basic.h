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

#define ZV_ASSERT(expr) ZV_ASSERT_TEXT(expr, #expr)
#define ZV_ASSERT_TEXT(expr, text)                                             \
    do {                                                                       \
        if (!(expr)) {                                                         \
            char zvSrcName_[64];                                               \
            zvassert(text, zvSourceName(__FILE__, zvSrcName_, sizeof(zvSrcName_)), __LINE__); \
        }                                                                      \
    } while (0)

// An invariant of a struct with states, asserted by its check routine in
// the test build (ZV_CHECK_INVARIANTS); the release build does not evaluate
// it, but still names what it reads (an unevaluated operand), so that a
// variable that serves only the invariants is not an unused one there.
#ifdef ZV_CHECK_INVARIANTS
#define ZV_INVARIANT(expr) ZV_ASSERT_TEXT(expr, #expr)
#else
#define ZV_INVARIANT(expr) ((void)sizeof((expr) ? 1 : 0))
#endif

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

char* bytesToCString(const char* bytes, int n);
int copyBytesToCString(const char* bytes, int n, char* buffer);

// Value rounded up to a multiple of a power of two.
inline int32_t roundUp(int32_t value, int32_t powerOfTwo) { return (value + powerOfTwo - 1) & ~(powerOfTwo - 1); }
// Value with the bits of mask set (flag) or cleared.
inline int32_t setOrClearBits(int32_t value, int32_t mask, bool flag) { return flag ? (value | mask) : (value & ~mask); }
