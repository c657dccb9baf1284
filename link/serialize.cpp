// serialize.cpp - field serialisers (big-endian on the wire) and the blob classes.
#include "link/serialize.h"

#include <cstdio>
#include <cstring>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/zvalloc.h"

// ---- primitives ---------------------------------------------------------

// Room for n more bytes: a write past the limit is a fault of this side, a
// read past it marks the pass failed.
static bool haveRoom(SerialCursor* cursor, int32_t n, int flags)
{
    // Measuring and freeing passes touch no buffer, so the limit, which is 0 in a default cursor,
    // does not apply to them.
    if (!(flags & (SER_WRITE | SER_READ)))
        return true;
    // One failure ends the whole pass: later reads and writes copy nothing, so a caller can run
    // through a full record and test failed once at the end.
    if (cursor->failed)
        return false;
    if (n < 0 || n > cursor->remaining()) {
        if (flags & SER_WRITE) {
            char text[100];
            snprintf(text, sizeof(text), "write of %i bytes with %i left", n, cursor->remaining());
            zvassert(text, "serialize", __LINE__);
        }
        return cursor->fail();
    }
    return true;
}

SerialCursor* serializeBytes(SerialCursor* cursor, void* data, int32_t n, int flags)
{
    if (n > 0 && haveRoom(cursor, n, flags)) {
        if (flags & SER_WRITE)
            memcpy(cursor->at(), data, n);
        if (flags & SER_READ)
            memcpy(data, cursor->at(), n);
    }
    // The offset moves whether or not anything was copied, which is how a measuring pass adds up
    // the size. After a failure it therefore no longer tells how much was really read. A negative
    // n never moves it back.
    cursor->offset += maxOf(n, 0);
    return cursor;
}

SerialCursor* serializeByte(SerialCursor* cursor, uint8_t* value, int flags)
{
    return serializeBytes(cursor, value, 1, flags);
}

// The unsigned value of n big-endian bytes, and back.
static uint64_t readBigEndian(const uint8_t* p, int n)
{
    // The first byte ends up highest: 01 02 gives 1, then 1 × 256 + 2 = 258.
    uint64_t v = 0;
    for (int i = 0; i < n; i++)
        v = (v << 8) | p[i];
    return v;
}

static void writeBigEndian(uint8_t* p, uint64_t v, int n)
{
    // Runs from the last byte to the first because the low byte is taken off each time: 258 in two
    // bytes stores 2 in p[1], then 1 in p[0].
    for (int i = n - 1; i >= 0; i--) {
        p[i] = static_cast<uint8_t>(v);
        v >>= 8;
    }
}

// Common path of the integer serialisers. value must point at a signed integer of exactly n bytes,
// with n being 2, 4 or 8. After a failed read it keeps what it held before.
static SerialCursor* serializeWord(SerialCursor* cursor, void* value, int n, int flags)
{
    if (haveRoom(cursor, n, flags)) {
        if (flags & SER_WRITE) {
            uint64_t v = 0;
            // Negative numbers travel as two's complement of their own width: the int16 -2 becomes
            // 0xFFFE, goes out as FF FE, and the cast back to int16 on reading gives -2 again.
            if (n == 2) v = static_cast<uint16_t>(*static_cast<int16_t*>(value));
            if (n == 4) v = static_cast<uint32_t>(*static_cast<int32_t*>(value));
            if (n == 8) v = static_cast<uint64_t>(*static_cast<int64_t*>(value));
            writeBigEndian(cursor->at(), v, n);
        }
        if (flags & SER_READ) {
            uint64_t v = readBigEndian(cursor->at(), n);
            if (n == 2) *static_cast<int16_t*>(value) = static_cast<int16_t>(v);
            if (n == 4) *static_cast<int32_t*>(value) = static_cast<int32_t>(v);
            if (n == 8) *static_cast<int64_t*>(value) = static_cast<int64_t>(v);
        }
    }
    cursor->offset += n;
    return cursor;
}

SerialCursor* serializeInt16(SerialCursor* cursor, int16_t* value, int flags)
{
    return serializeWord(cursor, value, 2, flags);
}

SerialCursor* serializeInt32(SerialCursor* cursor, int32_t* value, int flags)
{
    return serializeWord(cursor, value, 4, flags);
}

SerialCursor* serializeInt64(SerialCursor* cursor, int64_t* value, int flags)
{
    return serializeWord(cursor, value, 8, flags);
}

SerialCursor* serializeDouble(SerialCursor* cursor, double* value, int flags)
{
    int64_t bits;
    // The double is copied out before the flags are looked at, so value must point at a readable
    // double in every mode, measuring included.
    memcpy(&bits, value, 8);
    serializeWord(cursor, &bits, 8, flags);
    if ((flags & SER_READ) && !cursor->failed)
        memcpy(value, &bits, 8);
    return cursor;
}

int32_t SERIALIZE_STRING_LEN(const char* text)
{
    // An empty text gives 1 and a null one 0, so the length alone keeps the two apart.
    return text ? static_cast<int32_t>(strlen(text)) + 1 : 0;
}

SerialCursor* serializeCString(SerialCursor* cursor, char* text, int32_t capacity, int flags)
{
    // Without a measuring flag the size stays 0, so a pass that only frees neither copies nor
    // moves the cursor.
    int32_t size = 0;
    if (flags & SER_MEASURE_BUFFER) {
        // The text must end inside what remains, and fit where it goes.
        if (cursor->failed)
            return cursor;
        // The search is bounded by the bytes left, so a text without its NUL is refused instead of
        // being followed past the end. maxOf keeps a negative remainder from turning into a huge
        // unsigned count.
        const void* nul = memchr(cursor->at(), 0, maxOf(cursor->remaining(), 0));
        // The size includes the NUL: "abc" needs 4, so a capacity of 4 takes it and 3 refuses it.
        if (!nul || (size = static_cast<int32_t>(static_cast<const uint8_t*>(nul) - cursor->at()) + 1) > capacity) {
            cursor->fail();
            return cursor;
        }
    } else if (flags & SER_MEASURE_VALUE) {
        size = SERIALIZE_STRING_LEN(text);
    }
    return serializeBytes(cursor, text, size, flags);
}

SerialCursor* serializeCounted(SerialCursor* cursor, void* counted, int32_t capacity, int flags)
{
    uint8_t* p = static_cast<uint8_t*>(counted);
    if (flags & SER_MEASURE_BUFFER) {
        int16_t n = 0;
        // Read whatever the caller's flags are, because the length in the buffer decides how far
        // the cursor has to move.
        serializeInt16(cursor, &n, SER_READ);
        if (cursor->failed)
            return cursor;
        // capacity counts only the bytes behind the two-byte length. The test comes before the
        // length is stored, so a refused string leaves the target as it was.
        if (n < 0 || n > capacity || n > cursor->remaining()) {
            cursor->fail();
            return cursor;
        }
        if (flags & SER_READ)
            setCountedLength(p, n);
        return serializeBytes(cursor, p + 2, n, flags);
    }
    if (flags & SER_MEASURE_VALUE) {
        // A length beyond the capacity never leaves this side.
        int16_t n = static_cast<int16_t>(clampBetween(0, capacity, countedLength(p)));
        serializeInt16(cursor, &n, flags);
        return serializeBytes(cursor, p + 2, n, flags);
    }
    return cursor;
}

void checkSerializedLength(int32_t start, int32_t end, int32_t declared)
{
    int32_t measured = end - start;
    if (measured != declared) {
        char text[100];
        snprintf(text, sizeof(text), "lengths don't match spec is %i, measured is %i", declared, measured);
        zvassert(text, "serialize", __LINE__);
    }
}

// ---- SerializeObject and SerializeBuffer ---------------------------------

SerialCursor* SerializeObject::serialize(SerialCursor* cursor, int flags)
{
    serializeInt32(cursor, &length, flags);
    if (flags & SER_READ) {
        // The view points at the bytes in the buffer; nothing is copied.
        if (cursor->failed || length < 0 || length > cursor->remaining()) {
            // A refused blob becomes an empty view, so no length is left standing without bytes
            // behind it.
            length = 0;
            data = nullptr;
            cursor->fail();
            return cursor;
        }
        // The view is good only as long as the buffer it was read from. serializeBytes is not used
        // here, so the offset is advanced by hand.
        data = length ? cursor->at() : nullptr;
        cursor->offset += length;
        return cursor;
    }
    return serializeBytes(cursor, data, length, flags);
}

SerializeBuffer::~SerializeBuffer()
{
    ZV_FREE(data);
}

void SerializeBuffer::resize(int32_t newLength)
{
    if (newLength == length)
        return;
    // At least one byte is requested, since a reallocation to size 0 may free the block and answer
    // null, which the check below would take for a lack of memory. Bytes added by growing are
    // uninitialised.
    uint8_t* bytes = static_cast<uint8_t*>(ZV_REALLOC(data, maxOf(newLength, 1)));
    if (!bytes)
        zvassert("data", "serialize", __LINE__);
    data = bytes;
    length = newLength;
}

// ---- SerializeArray ------------------------------------------------------

SerializeArray::SerializeArray(const uint8_t* blob, int32_t size)
{
    SerialCursor cursor(blob, size);
    serialize(&cursor, SER_READING);
    // Leftover bytes count as malformed too: a count of 0 in a 5-byte blob ends at offset 4 and is
    // refused. freeAll also drops items read before the failure.
    if (cursor.failed || cursor.offset != size) {
        freeAll();
        valid = false;
    }
}

SerializeArray::~SerializeArray()
{
    freeAll();
}

void SerializeArray::freeAll()
{
    // Only the overrides are deleted; the items are views, and their bytes belong to someone else.
    for (int32_t i = 0; i < itemCount; i++)
        ZV_DELETE(overrides[i]);
    ZV_DELETE_ARRAY(items);
    ZV_FREE(overrides);
    // The cleared fields let freeAll run again, as it does when the destructor follows a refused
    // blob.
    items = nullptr;
    overrides = nullptr;
    itemCount = 0;
}

void SerializeArray::grow(int32_t newCount)
{
    if (newCount <= itemCount)
        return;
    SerializeObject* newItems = ZV_NEW_ARRAY(SerializeObject, newCount);
    // Zeroed memory matters: a null override is what makes get fall back to the item.
    SerializeObject** newOverrides = static_cast<SerializeObject**>(ZV_CALLOC(newCount, sizeof(SerializeObject*)));
    if (!newItems || !newOverrides)
        zvassert("data", "serialize", __LINE__);
    // The override pointers move to the new table and keep their objects, so only the old tables
    // are freed below. A pointer to an item obtained from get earlier is stale after this.
    for (int32_t i = 0; i < itemCount; i++) {
        newItems[i] = items[i];
        newOverrides[i] = overrides[i];
    }
    ZV_DELETE_ARRAY(items);
    ZV_FREE(overrides);
    items = newItems;
    overrides = newOverrides;
    itemCount = newCount;
}

SerialCursor* SerializeArray::serialize(SerialCursor* cursor, int flags)
{
    int32_t n = itemCount;
    serializeInt32(cursor, &n, flags);
    if (flags & SER_READ) {
        // Every item takes at least its 4-byte length: a count beyond that is
        // refused before anything is allocated for it.
        if (cursor->failed || n < 0 || n > cursor->remaining() / 4)
            return cursor->fail(), cursor;
        // Done only after the count was accepted, so a refused count leaves the previous contents
        // in place. With the old overrides gone, the items below are read into fresh views.
        freeAll();
        if (n > 0)
            grow(n);
    }
    for (int32_t i = 0; i < itemCount && !cursor->failed; i++)
        get(i)->serialize(cursor, flags);
    return cursor;
}

SerializeObject* SerializeArray::get(int32_t index)
{
    if (index < 0 || index >= itemCount)
        return nullptr;
    return overrides[index] ? overrides[index] : &items[index];
}

void SerializeArray::setCopy(int32_t index, const SerializeObject* blob)
{
    ZV_ASSERT(index >= 0);
    // An index past the end fills the gap with empty items: index 4 on an empty array makes five,
    // the first four of length 0.
    grow(index + 1);
    // The override has to go, or get would keep answering it instead of the new item.
    ZV_DELETE(overrides[index]);
    overrides[index] = nullptr;
    // Only length and pointer are taken over; the bytes must outlive their use through this array.
    items[index].length = blob->length;
    items[index].data = blob->data;
}

void SerializeArray::setPointer(int32_t index, SerializeObject* blob)
{
    ZV_ASSERT(index >= 0);
    grow(index + 1);
    // Setting the same pointer again must not delete the object that stays in use. A null blob
    // removes the override and brings the item back into view.
    if (overrides[index] != blob)
        ZV_DELETE(overrides[index]);
    overrides[index] = blob;
}

SerializeBuffer* SerializeArray::toBuffer()
{
    // Two passes over the same routine: the first finds the size, the second fills a buffer of
    // exactly that size. An empty array still gives 4 bytes, its count. The caller owns the
    // result.
    SerialCursor measure;
    serialize(&measure, SER_MEASURE);
    SerializeBuffer* buffer = ZV_NEW SerializeBuffer();
    buffer->resize(measure.offset);
    SerialCursor cursor(buffer->data, buffer->length);
    serialize(&cursor, SER_WRITING);
    checkSerializedLength(0, cursor.offset, buffer->length);
    return buffer;
}

// ---- counted strings -----------------------------------------------------

SerializeBuffer* countedToBuffer(const void* counted)
{
    // Casting const away is acceptable because the measuring and writing passes only read the
    // value.
    void* value = const_cast<void*>(counted);
    SerialCursor measure;
    serializeCounted(&measure, value, INT16_MAX, SER_MEASURE);
    SerializeBuffer* buffer = ZV_NEW SerializeBuffer();
    buffer->resize(measure.offset);
    SerialCursor cursor(buffer->data, buffer->length);
    serializeCounted(&cursor, value, INT16_MAX, SER_WRITING);
    return buffer;
}

void* blobToCounted(const uint8_t* blob, int32_t length, bool* wellFormed)
{
    if (wellFormed)
        *wellFormed = true;
    // An empty blob also answers null but leaves *wellFormed true, which separates it from a
    // malformed one.
    if (length <= 0)
        return nullptr;
    void* counted = ZV_MALLOC(maxOf(length, 2));
    if (!counted)
        zvassert("ret", "serialize", __LINE__);
    SerialCursor cursor(blob, length);
    // The two length bytes are not part of the capacity: a 5-byte blob has room for 3. A length of
    // 3 ends exactly at 5; a length of 2 ends at 4 and is refused below.
    serializeCounted(&cursor, counted, length - 2, SER_READING);
    if (cursor.failed || cursor.offset != length) {
        ZV_FREE(counted);
        if (wellFormed)
            *wellFormed = false;
        return nullptr;
    }
    return counted;
}

// ---- FontFlags --------------------------------------------------------------

int FontFlags::serialize(SerialCursor* cursor, int flags)
{
    int32_t start = cursor->offset;
    serializeInt16(cursor, &fontIdWord, flags);
    serializeInt16(cursor, &styleWord, flags);
    // The offset advances by both words even when a read fails, so this checks the list of fields
    // against the declared size, not the incoming data.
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
    // target is answered even when the bytes ran out; cursor->failed tells that case apart.
    return target;
}
