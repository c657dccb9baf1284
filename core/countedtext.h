// countedtext.h - counted texts: an int16 length (read as signed), then the
// bytes. Program strings, array elements of strings and the line buffer of a
// unit all have this form; nothing else reads or writes their length word.
#pragma once

#include <cstdint>
#include <cstring>

// Counted text in memory:
//   offset  width  field
//    0      2      length (int16, host byte order)
//    2      n      the bytes (no NUL is implied)

inline int16_t countedLength(const void* counted)
{
    int16_t n;
    memcpy(&n, counted, 2);
    return n;
}
// Stores the length word; the bytes behind it are left as they are.
inline void setCountedLength(void* counted, int length)
{
    int16_t n = static_cast<int16_t>(length);
    memcpy(counted, &n, 2);
}
inline const char* countedBytes(const void* counted) { return static_cast<const char*>(counted) + 2; }
inline char* countedBytes(void* counted) { return static_cast<char*>(counted) + 2; }
// A counted text held as bytes, whole (length word first), as the char
// string the screen actions take.
inline const char* countedAsText(const uint8_t* counted)
{
    return static_cast<const char*>(static_cast<const void*>(counted));
}

// A NUL-terminated copy in new memory (ZV_FREE it), null when out of memory.
char* countedToCString(const void* counted);
// The bytes and a NUL into buffer; answers the length.
int copyCountedToCString(const void* counted, char* buffer);
// The text, without its NUL, as a counted text; answers the length.
int cStringToCounted(const char* text, void* counted);
// A copy of the length word and the bytes in new memory (ZV_FREE it).
void* duplicateCounted(const void* counted);

int compareCountedNoCase(const void* a, const void* b);
// Byte order; with alternateCollating, differing bytes are weighed through
// the alternate collating table (COLLATE ALTERNATE).
int compareCounted(const void* a, const void* b, bool alternateCollating);
// Kind 10 centres, 11 right-aligns, others left-align the counted text
// (without its outer blanks) in width blanks. 0, or 58 when it does not fit:
// with ignoreSoflow the text is cut to the width instead.
int justifyIntoField(int kind, int width, char* out, const void* counted, bool ignoreSoflow);
// The text as a counted text with a NUL behind it at *cursor, which moves on
// by elementSize.
void storeCountedElement(const char* text, int elementSize, uint8_t** cursor);
