// serialize.h - field serialisers and the blob classes shared by the remote
// calls and the debugger link.
//
// One routine per structure measures, writes, reads and frees it, so the
// order of its fields is written down once. On the wire every multi-byte
// integer is big-endian:
//
//   byte            1 byte
//   int16           2 bytes
//   int32           4 bytes
//   int64, double   8 bytes (a double travels by its bit pattern)
//   C string        the bytes and the terminating NUL (nothing for a null text)
//   counted string  int16 length, then that many bytes
//   SerializeObject int32 length, then that many bytes
//   SerializeArray  int32 count, then count SerializeObjects
#pragma once

#include <cstdint>

#include "core/valuetypes.h"

// Flag word of every serialiser (bits may be combined).
enum : int {
    SER_MEASURE_BUFFER = 1,  // lengths of variable items come from the serialised bytes
    SER_MEASURE_VALUE = 2,   // lengths of variable items come from the value in memory
    SER_WRITE = 4,
    SER_READ = 8,
    SER_FREE = 16,           // release what a read allocated inside the value
};
// The usual combinations.
enum : int {
    SER_MEASURE = SER_MEASURE_VALUE,
    SER_WRITING = SER_MEASURE_VALUE | SER_WRITE,
    SER_READING = SER_MEASURE_BUFFER | SER_READ,
};

// Where a pass over a structure stands. A measuring pass has no buffer and
// only counts; a write never passes the limit (the buffer was sized by a
// measuring pass, so that would be a fault here); a read that would pass the
// limit, or that meets a length it cannot accept, reads nothing more and
// marks the cursor failed, so bytes from the other side are never read past
// their end and never trusted.
struct SerialCursor {
    uint8_t* buffer = nullptr;
    int32_t offset = 0;
    int32_t limit = 0;
    bool failed = false;

    SerialCursor() = default;   // measuring
    SerialCursor(uint8_t* bytes, int32_t length) : buffer(bytes), limit(length) {}
    SerialCursor(const uint8_t* bytes, int32_t length) : buffer(const_cast<uint8_t*>(bytes)), limit(length) {}
    int32_t remaining() const { return limit - offset; }
    uint8_t* at() const { return buffer + offset; }
    // Marks the pass failed; always answers false.
    bool fail() { failed = true; return false; }
};

// Each primitive copies what the flags ask for and advances the cursor by the
// field's size in every mode, so measuring and writing end at the same offset.
SerialCursor* serializeBytes(SerialCursor* cursor, void* data, int32_t n, int flags);
SerialCursor* serializeByte(SerialCursor* cursor, uint8_t* value, int flags);
SerialCursor* serializeInt16(SerialCursor* cursor, int16_t* value, int flags);
SerialCursor* serializeInt32(SerialCursor* cursor, int32_t* value, int flags);
SerialCursor* serializeInt64(SerialCursor* cursor, int64_t* value, int flags);
SerialCursor* serializeDouble(SerialCursor* cursor, double* value, int flags);
// A C string: capacity is the room of text for a read (the NUL included).
SerialCursor* serializeCString(SerialCursor* cursor, char* text, int32_t capacity, int flags);
// A counted string in memory (int16 length in host order, then the bytes);
// a read refuses a length outside 0 to capacity, a write sends at most
// capacity bytes. The free pass does nothing.
SerialCursor* serializeCounted(SerialCursor* cursor, void* counted, int32_t capacity, int flags);

// strlen + 1, or 0 for a null text: the parameter length of a C string.
int32_t SERIALIZE_STRING_LEN(const char* text);

// Asserts that a fixed record came out at its declared size.
void checkSerializedLength(int32_t start, int32_t end, int32_t declared);

// A view of one blob; it owns nothing. On read its data points into the
// buffer read from.
class SerializeObject {
public:
    int32_t length = 0;
    uint8_t* data = nullptr;

    SerializeObject() = default;
    SerializeObject(uint8_t* bytes, int32_t size) : length(size), data(bytes) {}
    SerializeObject(const SerializeObject&) = default;
    SerializeObject& operator=(const SerializeObject&) = default;
    virtual ~SerializeObject() = default;
    virtual SerialCursor* serialize(SerialCursor* cursor, int flags);
};

// A blob that owns its bytes.
class SerializeBuffer : public SerializeObject {
public:
    SerializeBuffer() = default;
    SerializeBuffer(const SerializeBuffer&) = delete;
    SerializeBuffer& operator=(const SerializeBuffer&) = delete;
    ~SerializeBuffer() override;
    // Reallocates the bytes to newLength; no change when that is the length already.
    void resize(int32_t newLength);
};

// A counted array of blobs. Items are views copied in (setCopy); an override
// set with setPointer is owned by the array and takes the item's place.
class SerializeArray : public SerializeObject {
public:
    SerializeArray() = default;
    // Reads an array from a received blob; its items point into the blob.
    // A blob that is not exactly one well-formed array leaves the array
    // empty and isValid() false.
    SerializeArray(const uint8_t* blob, int32_t size);
    SerializeArray(const SerializeArray&) = delete;
    SerializeArray& operator=(const SerializeArray&) = delete;
    ~SerializeArray() override;

    SerialCursor* serialize(SerialCursor* cursor, int flags) override;
    int32_t count() const { return itemCount; }
    bool isValid() const { return valid; }
    // The override at the index when one is set, else the item; none outside the array.
    SerializeObject* get(int32_t index);
    void setCopy(int32_t index, const SerializeObject* blob);
    void setPointer(int32_t index, SerializeObject* blob);
    // A new buffer holding the array's serialised form.
    SerializeBuffer* toBuffer();

private:
    void grow(int32_t newCount);
    void freeAll();

    int32_t itemCount = 0;
    SerializeObject* items = nullptr;
    SerializeObject** overrides = nullptr;
    bool valid = true;
};

// A counted string as a buffer of its wire form.
SerializeBuffer* countedToBuffer(const void* counted);
// A received counted string as a fresh counted string of exactly the blob's
// size (the caller frees it with ZV_FREE); none for an empty blob, and none
// with *wellFormed false when the blob is not one counted string.
void* blobToCounted(const uint8_t* blob, int32_t length, bool* wellFormed = nullptr);

// The 4 bytes of a FontFlags: 4, or 0 (writing nothing) without one.
int serializeFontFlags(FontFlags* fontFlags, SerialCursor* cursor);
// Null for length 0; otherwise reads both words into target.
FontFlags* deserializeFontFlags(FontFlags* target, SerialCursor* cursor, int length);
