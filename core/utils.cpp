// utils.cpp - shared value types: font flags, attributes, row/column pairs, counted strings.
#include <cstring>

#include "core/basic.h"
#include "core/valuetypes.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "link/serialize.h"

tcb t;

// ---- FontFlags ----------------------------------------------------------

int16_t FontFlags::pickGroup(const FontFlags& other, int16_t mask) const
{
    return static_cast<int16_t>((styleWord & mask) ? (styleWord & mask) : (other.styleWord & mask));
}

// this is the more specific font; the fallback fills in what it leaves open.
FontFlags FontFlags::merge(const FontFlags& fallback) const
{
    FontFlags result;
    if (fontIdWord != 0) {
        result.fontIdWord = fontIdWord;
        result.styleWord = styleWord;
    } else {
        result.fontIdWord = fallback.fontIdWord;
        result.styleWord = static_cast<int16_t>(pickGroup(fallback, FONT_SLANT_GROUP) | pickGroup(fallback, FONT_WEIGHT_GROUP)
                                                | (styleWord & 0x3000) | (fallback.styleWord & 0x3000));
    }
    result.styleWord = static_cast<int16_t>(result.styleWord | pickGroup(fallback, FONT_SIZE_GROUP) | pickGroup(fallback, FONT_WIDTH_GROUP));
    return result;
}

int FontFlags::serialize(SerialCursor* cursor, int flags)
{
    int32_t start = cursor->offset;
    serializeInt16(cursor, &fontIdWord, flags);
    serializeInt16(cursor, &styleWord, flags);
    checkSerializedLength(start, cursor->offset, SERIALIZE_FONT_FLAGS_LENGTH);
    return SERIALIZE_FONT_FLAGS_LENGTH;
}

int serializeFontFlags(FontFlags* fontFlags, SerialCursor* cursor)
{
    if (!fontFlags)
        return 0;
    return fontFlags->serialize(cursor, SER_MEASURE_VALUE | SER_WRITE);
}

FontFlags* deserializeFontFlags(FontFlags* target, SerialCursor* cursor, int length)
{
    if (length == 0)
        return nullptr;
    ZV_ASSERT(length == SERIALIZE_FONT_FLAGS_LENGTH);
    target->serialize(cursor, SER_MEASURE_BUFFER | SER_READ);
    return target;
}

// ---- Attribute ----------------------------------------------------------

AttributeColor Attribute::foregroundColor() const
{
    if (flags & ATTR_PROTECT)
        return {false, 16};
    if (flags & ATTR_FG_RGB)
        return {true, foreground};
    if (!(flags & ATTR_FG_WINDOWS))
        return {false, flags & ATTR_FG_PC};
    return {false, (flags & ATTR_HILITE) ? 19 : (flags & ATTR_SUNKEN) ? 25 : 21};
}

AttributeColor Attribute::backgroundColor() const
{
    if (flags & ATTR_PROTECT)
        return {false, 17};
    if (flags & ATTR_BG_RGB)
        return {true, background};
    if (!(flags & ATTR_BG_WINDOWS))
        return {false, (flags >> 4) & 0xF};
    return {false, (flags & ATTR_HILITE) ? 18 : (flags & ATTR_SUNKEN) ? 24 : 20};
}

// ---- RowCol -------------------------------------------------------------

RowCol& minRowCol(RowCol& result, const RowCol& a, const RowCol& b)
{
    result.set(minOf(a.row, b.row), minOf(a.column, b.column));
    return result;
}

RowCol& maxRowCol(RowCol& result, const RowCol& a, const RowCol& b)
{
    result.set(maxOf(a.row, b.row), maxOf(a.column, b.column));
    return result;
}

bool rectanglesOverlap(RowCol start1, RowCol end1, RowCol start2, RowCol end2)
{
    RowCol start, end;
    return maxRowCol(start, start1, start2).lessOrEqual(minRowCol(end, end1, end2));
}

RowCol& unitWindowEnd(RowCol& result, const ufcb* unit)
{
    RowCol sum;
    unit->ufwinorg.add(unit->ufwinsize, sum).subtract(RowCol(1, 1), result);
    return result;
}

// ---- counted strings ----------------------------------------------------

char* bytesToCString(const char* bytes, int n)
{
    char* text = static_cast<char*>(ZV_MALLOC(n + 1));
    if (text)
        copyBytesToCString(bytes, n, text);
    return text;
}

char* countedToCString(const void* counted)
{
    return bytesToCString(countedBytes(counted), countedLength(counted));
}

int copyBytesToCString(const char* bytes, int n, char* buffer)
{
    memcpy(buffer, bytes, n);
    buffer[n] = 0;
    return n;
}

int copyCountedToCString(const void* counted, char* buffer)
{
    return copyBytesToCString(countedBytes(counted), countedLength(counted), buffer);
}

int cStringToCounted(const char* text, void* counted)
{
    int16_t n = static_cast<int16_t>(strlen(text));
    memcpy(counted, &n, 2);
    memcpy(static_cast<char*>(counted) + 2, text, n);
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

// ---- work files and key mapping ----------------------------------------

int workFileName(char* buffer, size_t size, int n)
{
    return -1;
}

void clearKeyboardMapping() {}
