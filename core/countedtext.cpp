// countedtext.cpp - counted texts: copies to and from C strings, comparison,
// justification into a field and array elements.
#include "core/countedtext.h"

#include "core/basic.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/scanning.h"
#include "core/zvalloc.h"

// Moves texts between C strings and the counted form, compares counted texts and fits them into
// fields. The functions that write into a caller's buffer do not check its room, so the caller
// must size it. countedToCString and duplicateCounted hand out new memory that the caller owns.
char* countedToCString(const void* counted)
{
    return bytesToCString(countedBytes(counted), countedLength(counted));
}

int copyCountedToCString(const void* counted, char* buffer)
{
    return copyBytesToCString(countedBytes(counted), countedLength(counted), buffer);
}

int cStringToCounted(const char* text, void* counted)
{
    // The length word is an int16, so the text may have at most 32767 characters.
    int16_t n = static_cast<int16_t>(strlen(text));
    setCountedLength(counted, n);
    memcpy(countedBytes(counted), text, n);
    return n;
}

void* duplicateCounted(const void* counted)
{
    int n = countedLength(counted);
    void* copy = ZV_MALLOC(n + 2);
    if (copy)
        memcpy(copy, counted, n + 2);
    return copy;
}

int compareCountedNoCase(const void* a, const void* b)
{
    int na = countedLength(a), nb = countedLength(b);
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(countedBytes(a));
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(countedBytes(b));
    for (int i = 0; i < minOf(na, nb); i++) {
        int d = asciiLower(pa[i]) - asciiLower(pb[i]);
        if (d)
            return d;
    }
    // When one text begins the other, the shorter comes first: "AB" against "abc" gives 2 - 3 =
    // -1.
    return na - nb;
}

int compareCounted(const void* a, const void* b, bool alternateCollating)
{
    int na = countedLength(a), nb = countedLength(b);
    // Unsigned bytes keep 128 to 255 above ASCII and valid as indexes into the collating table.
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(countedBytes(a));
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(countedBytes(b));
    for (int i = 0; i < minOf(na, nb); i++) {
        if (pa[i] == pb[i])
            continue;
        if (alternateCollating)
            return alternateCollatingTable[pa[i]] - alternateCollatingTable[pb[i]];
        return pa[i] - pb[i];
    }
    return na - nb;
}

int justifyIntoField(int kind, int width, char* out, const void* counted, bool ignoreSoflow)
{
    if (width < 1)
        width = 1;
    const char* bytes = countedBytes(counted);
    int length = maxOf(countedLength(counted), 0);
    while (length > 0 && *bytes == ' ') {
        bytes++;
        length--;
    }
    while (length > 0 && bytes[length - 1] == ' ')
        length--;
    if (length > width) {
        // Tested after trimming, so outer blanks never cause an overflow, and before out is
        // written, so a refused text leaves the field unchanged.
        if (!ignoreSoflow)
            return ERR_STRING_OVERFLOW;
        length = width;
    }
    memset(out, ' ', width);
    // A 4-byte text in width 7 starts at 1 when centred, the odd blank going right, and at 3 when
    // right-aligned.
    int offset = kind == 10 ? (width - length) / 2 : kind == 11 ? width - length : 0;
    memcpy(out + offset, bytes, length);
    return 0;
}

void storeCountedElement(const char* text, int elementSize, uint8_t** cursor)
{
    int16_t n = static_cast<int16_t>(strlen(text));
    setCountedLength(*cursor, n);
    // The NUL is copied but not counted: "AB" stores length 2 and fills 5 bytes, so an element
    // needs the text length plus 3.
    memcpy(countedBytes(*cursor), text, n + 1);
    *cursor += elementSize;
}
