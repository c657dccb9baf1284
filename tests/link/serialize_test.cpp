// serialize_test.cpp - byte images of the primitives and the blob classes.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/zvalloc.h"
#include "link/serialize.h"

using Bytes = std::vector<uint8_t>;

// Runs the same pass twice: first on a cursor with no bytes behind it, which only adds up the
// offset, then on one over a buffer of exactly that size. The two offsets must agree, so an image
// taken here also checks that measuring and writing count the same bytes. The pass must therefore
// have no side effects that change its second run.
template <class Pass>
static Bytes image(Pass pass)
{
    SerialCursor measure;
    pass(&measure, SER_MEASURE);
    Bytes bytes(measure.offset);
    SerialCursor cursor(bytes.data(), static_cast<int32_t>(bytes.size()));
    pass(&cursor, SER_WRITING);
    EXPECT_EQ(cursor.offset, measure.offset);
    return bytes;
}

TEST(Serialize, PrimitiveByteImages)
{
    int32_t thousand = 1000;
    // 1000 is 0x03E8, and the wire carries the most significant byte first.
    EXPECT_EQ(image([&](SerialCursor* c, int f) { serializeInt32(c, &thousand, f); }), (Bytes{0x00, 0x00, 0x03, 0xE8}));
    int16_t minusTwo = -2;
    EXPECT_EQ(image([&](SerialCursor* c, int f) { serializeInt16(c, &minusTwo, f); }), (Bytes{0xFF, 0xFE}));
    double one = 1.0;
    EXPECT_EQ(image([&](SerialCursor* c, int f) { serializeDouble(c, &one, f); }),
              (Bytes{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
    // The length is converted on the way out: 3, 0 in memory becomes 0, 3 on the wire, while the
    // letters are copied as they are.
    uint8_t counted[] = {3, 0, 'a', 'b', 'c'};   // int16 length 3 in host order
    EXPECT_EQ(image([&](SerialCursor* c, int f) { serializeCounted(c, counted, 100, f); }),
              (Bytes{0x00, 0x03, 'a', 'b', 'c'}));
    char empty[] = "";
    EXPECT_EQ(image([&](SerialCursor* c, int f) { serializeCString(c, empty, 1, f); }), (Bytes{0}));
    // A null string writes nothing at all, whereas the empty string above still writes its NUL, so
    // the measured lengths are 0 and 1. "ab" counts 3 for the same reason.
    EXPECT_TRUE(image([&](SerialCursor* c, int f) { serializeCString(c, nullptr, 0, f); }).empty());
    EXPECT_EQ(SERIALIZE_STRING_LEN(nullptr), 0);
    EXPECT_EQ(SERIALIZE_STRING_LEN("ab"), 3);
}

TEST(Serialize, ReadsBackWhatWasWritten)
{
    // An int16, an int32, a double and "hi" with its NUL, 2 + 4 + 8 + 3 = 17 bytes. Nothing in the
    // bytes marks the types, so the reads below must keep this order.
    Bytes bytes = {0xFF, 0xFE, 0x00, 0x00, 0x03, 0xE8, 0xC0, 0x00, 0, 0, 0, 0, 0, 0, 'h', 'i', 0};
    SerialCursor cursor(bytes.data(), static_cast<int32_t>(bytes.size()));
    int16_t s;
    int32_t w;
    double d;
    char text[3];
    serializeInt16(&cursor, &s, SER_READING);
    serializeInt32(&cursor, &w, SER_READING);
    serializeDouble(&cursor, &d, SER_READING);
    serializeCString(&cursor, text, sizeof(text), SER_READING);
    EXPECT_FALSE(cursor.failed);
    EXPECT_EQ(s, -2);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(d, -2.0);
    EXPECT_STREQ(text, "hi");
}

// Every reader checks a length against what remains before it reads.
TEST(Serialize, ReadersRefuseWhatDoesNotFit)
{
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t capacity;
        bool counted;
    };
    const Case cases[] = {
        {"int32 cut short", {0, 0, 1}, 0, false},
        {"counted length beyond the bytes", {0, 9, 'a'}, 100, true},
        {"counted length negative", {0xFF, 0xFF}, 100, true},
        {"counted length beyond the capacity", {0, 3, 'a', 'b', 'c'}, 2, true},
    };
    for (const Case& c : cases) {
        // A new cursor for each case keeps one refusal from showing up in the next.
        SerialCursor cursor(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        uint8_t target[8] = {};
        if (c.counted) {
            serializeCounted(&cursor, target, c.capacity, SER_READING);
        } else {
            int32_t w;
            serializeInt32(&cursor, &w, SER_READING);
        }
        EXPECT_TRUE(cursor.failed) << c.what;
    }
    // A C string without its NUL, or longer than its room.
    Bytes noNul = {'a', 'b'};
    // Two bytes would fit the room of eight, so only the missing NUL can cause this failure.
    SerialCursor a(noNul.data(), 2);
    char room[8];
    serializeCString(&a, room, sizeof(room), SER_READING);
    EXPECT_TRUE(a.failed);
    Bytes tooLong = {'a', 'b', 'c', 0};
    SerialCursor b(tooLong.data(), 4);
    // The capacity passed in decides, not the real size of the array: "abc" needs four bytes with
    // its NUL and is given three.
    serializeCString(&b, room, 3, SER_READING);
    EXPECT_TRUE(b.failed);
}

TEST(SerializeArray, ByteImagesAndOverrides)
{
    SerializeArray empty;
    SerializeBuffer* emptyImage = empty.toBuffer();
    EXPECT_EQ(Bytes(emptyImage->data, emptyImage->data + emptyImage->length), (Bytes{0, 0, 0, 0}));
    ZV_DELETE(emptyImage);

    SerializeArray list;
    uint8_t ab[] = {'a', 'b'};
    SerializeObject first(ab, 2), second;
    list.setCopy(0, &first);
    list.setCopy(1, &second);
    SerializeBuffer* listImage = list.toBuffer();
    // The count comes first, then each item as its length and its bytes. The default object
    // becomes a length of 0 with nothing after it.
    EXPECT_EQ(Bytes(listImage->data, listImage->data + listImage->length),
              (Bytes{0, 0, 0, 2, 0, 0, 0, 2, 'a', 'b', 0, 0, 0, 0}));

    // Read back: the items point into the blob.
    SerializeArray read(listImage->data, listImage->length);
    ASSERT_TRUE(read.isValid());
    ASSERT_EQ(read.count(), 2);
    // Offset 8 skips the count and the first length, four bytes each. The items are not copies, so
    // the blob may be deleted only after the last look at them.
    EXPECT_EQ(read.get(0)->data, listImage->data + 8);
    EXPECT_EQ(read.get(1)->length, 0);
    EXPECT_EQ(read.get(2), nullptr);
    ZV_DELETE(listImage);

    // An override wins over the item copied earlier.
    SerializeBuffer* replacement = ZV_NEW SerializeBuffer();
    replacement->resize(1);
    replacement->data[0] = 'z';
    list.setPointer(0, replacement);
    EXPECT_EQ(list.get(0), replacement);
    // The latest call wins in both directions: this displaces the override, and the item points at
    // the caller's own array again.
    list.setCopy(0, &first);
    EXPECT_EQ(list.get(0)->data, ab);
}

TEST(SerializeArray, RefusesMalformedBlobs)
{
    const Bytes cases[] = {
        {0, 0, 0},                                 // count cut short
        {0xFF, 0xFF, 0xFF, 0xFF},                  // negative count
        {0x7F, 0xFF, 0xFF, 0xFF},                  // count far beyond the bytes
        {0, 0, 0, 1, 0, 0, 0, 5, 'a'},             // item longer than what remains
        {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE},      // negative item length
        {0, 0, 0, 0, 9},                           // bytes left over
    };
    for (const Bytes& bytes : cases) {
        SerializeArray list(bytes.data(), static_cast<int32_t>(bytes.size()));
        // A refused blob leaves an empty list, not the items read before the error.
        EXPECT_FALSE(list.isValid());
        EXPECT_EQ(list.count(), 0);
    }
}

TEST(Serialize, CountedStringBlobs)
{
    uint8_t counted[] = {3, 0, 'a', 'b', 'c'};
    SerializeBuffer* buffer = countedToBuffer(counted);
    bool wellFormed;
    // The returned block belongs to the caller and is released with ZV_FREE. Since null can mean
    // either no string or a malformed blob, the flag has to be checked to tell them apart.
    void* back = blobToCounted(buffer->data, buffer->length, &wellFormed);
    ASSERT_TRUE(wellFormed);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(memcmp(back, counted, sizeof(counted)), 0);
    ZV_FREE(back);
    ZV_DELETE(buffer);
    EXPECT_EQ(blobToCounted(nullptr, 0, &wellFormed), nullptr);
    EXPECT_TRUE(wellFormed);
    const uint8_t lying[] = {0, 7, 'a'};
    EXPECT_EQ(blobToCounted(lying, sizeof(lying), &wellFormed), nullptr);
    EXPECT_FALSE(wellFormed);
}
