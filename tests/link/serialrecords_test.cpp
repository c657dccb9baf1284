// serialrecords_test.cpp - fixed record layouts and program values on the wire.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/ufcb.h"
#include "link/fieldsconfig.h"
#include "link/serialize.h"
#include "link/serialrecords.h"
#include "link/statusline.h"

using Bytes = std::vector<uint8_t>;

// Puts a wire word together by hand, high byte first, so the layout checks do not depend on the
// readers under test. The cast to uint32_t keeps a first byte of 0x80 or more from being shifted
// into the sign bit of an int.
static int32_t wordAt(const uint8_t* p, int offset)
{
    return static_cast<int32_t>((uint32_t(p[offset]) << 24) | (p[offset + 1] << 16) | (p[offset + 2] << 8) | p[offset + 3]);
}

// The final cast restores the sign: 0xFF, 0xFE becomes 0xFFFE and then -2.
static int16_t shortAt(const uint8_t* p, int offset)
{
    return static_cast<int16_t>((p[offset] << 8) | p[offset + 1]);
}

static Bytes bytesOf(const SerializeBuffer* buffer)
{
    return Bytes(buffer->data, buffer->data + buffer->length);
}

TEST(SerialRecords, AttributeAndPosition)
{
    Attribute attribute;
    attribute.flags = 0x3007;
    attribute.foreground = 0x112233;
    attribute.background = -1;
    attribute.font.setFontId(5);
    attribute.font.setStyle(FONT_BOLD);
    uint8_t bytes[ATTRIBUTE_RECORD_SIZE];
    // Three words at 0, 4 and 8 and two shorts at 12 and 14 make the 16 bytes. The writer returns
    // the number of bytes written, the reader its target.
    ASSERT_EQ(writeAttributeRecord(&attribute, bytes), 16);
    EXPECT_EQ(wordAt(bytes, 0), 0x3007);
    EXPECT_EQ(wordAt(bytes, 4), 0x112233);
    EXPECT_EQ(wordAt(bytes, 8), -1);
    EXPECT_EQ(shortAt(bytes, 12), 5);
    EXPECT_EQ(shortAt(bytes, 14), FONT_BOLD);
    Attribute back;
    ASSERT_EQ(readAttributeRecord(&back, bytes, 16), &back);
    EXPECT_EQ(back.flags, 0x3007);
    EXPECT_TRUE(back.font.equals(attribute.font));
    // An absent attribute writes nothing and returns 0, and a length of 0 reads back as null. A
    // record one byte short is refused in the same way.
    EXPECT_EQ(writeAttributeRecord(nullptr, bytes), 0);
    EXPECT_EQ(readAttributeRecord(&back, bytes, 0), nullptr);
    EXPECT_EQ(readAttributeRecord(&back, bytes, 15), nullptr);

    // Negative coordinates have to keep their sign on the wire.
    RowCol position(24, -2);
    uint8_t pos[POSITION_RECORD_SIZE];
    ASSERT_EQ(writePositionRecord(&position, pos), 8);
    EXPECT_EQ(wordAt(pos, 0), 24);
    EXPECT_EQ(wordAt(pos, 4), -2);
}

TEST(SerialRecords, UnitRecordLayout)
{
    ufcb unit;
    unit.ufwinpos.set(1, 2);
    unit.ufwinorg.set(3, 4);
    unit.ufwinsize.set(5, 6);
    unit.ufborder = 0x0B;
    unit.ufcaptionStyle = 2;
    unit.ufdllScreen = 1;
    unit.uftype = UFTYPE_WINDOW;
    unit.uflastControl = 10;
    unit.ufflagByte = 0x80;
    unit.ufreclen = 80;
    unit.ufoutpos = 1999;
    unit.ufcursor.set(3, 7);
    unit.ufconv = '~';
    // Only the address of this local matters: it is compared after the round trip and nothing
    // reads the int through it.
    int window = 0;
    unit.ufscreenWindow = &window;
    unit.ufnbr = 17;
    unit.ufattr.flags = 0x3470;
    uint8_t bytes[UNIT_RECORD_SIZE];
    // Six words, six single bytes, three shorts, four words and the 16-byte attribute: 24 + 6 + 6
    // + 16 + 16 = 68.
    ASSERT_EQ(writeUnitRecord(&unit, bytes), 68);
    const int words[][2] = {{0, 1}, {4, 2}, {8, 3}, {12, 4}, {16, 5}, {20, 6}, {36, '~'}, {44, 0}, {48, 17}, {52, 0x3470}};
    for (const auto& w : words)
        EXPECT_EQ(wordAt(bytes, w[0]), w[1]) << "offset " << w[0];
    const uint8_t expectedBytes[] = {0x0B, 2, 1, UFTYPE_WINDOW, 10, 0x80};
    EXPECT_EQ(memcmp(bytes + 24, expectedBytes, 6), 0);
    EXPECT_EQ(shortAt(bytes, 30), 80);
    EXPECT_EQ(shortAt(bytes, 32), 1999);
    // The cursor is packed into one short with the row in the high byte: row 3, column 7 gives
    // 775.
    EXPECT_EQ(shortAt(bytes, 34), 3 * 256 + 7);
    // The window travels as a non-zero handle. Its value is left open here, because only the
    // reader has to turn it back into the pointer.
    EXPECT_NE(wordAt(bytes, 40), 0);

    // Into a fresh block: everything from the record, the window as it was.
    ufcb fresh;
    // The mode is not part of the record. Setting it beforehand shows that reading with true
    // clears the block first, while the read with false further down leaves the caller's mode
    // alone.
    fresh.ufmode = OPEN_OUTIN;
    ASSERT_EQ(readUnitRecord(&fresh, bytes, 68, true), &fresh);
    EXPECT_EQ(fresh.ufmode, 0);
    EXPECT_EQ(fresh.ufscreenWindow, &window);
    EXPECT_EQ(fresh.ufcursor, RowCol(3, 7));
    EXPECT_EQ(fresh.ufoutpos, 1999);
    // Over a caller's block: members outside the record stay.
    ufcb caller;
    caller.ufmode = OPEN_OUTIN;
    readUnitRecord(&caller, bytes, 68, false);
    EXPECT_EQ(caller.ufmode, OPEN_OUTIN);
    EXPECT_EQ(caller.ufnbr, 17);
    // A handle nobody gave out never becomes a pointer.
    bytes[40] = 0x7F;
    // The block still holds the window from the earlier read, so a null afterwards proves that an
    // unknown handle clears the pointer and does not merely leave it unset.
    readUnitRecord(&fresh, bytes, 68, true);
    EXPECT_EQ(fresh.ufscreenWindow, nullptr);
    EXPECT_EQ(writeUnitRecord(nullptr, bytes), 0);
    EXPECT_EQ(readUnitRecord(&fresh, bytes, 0, true), nullptr);
}

TEST(SerialRecords, InputStateLayout)
{
    inputstate state{};
    // The position in this table gives each word its value, 100 upwards, so the wire checks can
    // name a member by its index. Reordering the table would break the order list below.
    int32_t* words[] = {&state.attention, &state.inputKind, &state.cnt, &state.fkey, &state.curfldExtra,
                        &state.curfldRequest, &state.curfldIndex, &state.mainActionCode, &state.soflowTarget,
                        &state.fieldError, &state.nxtfld, &state.curfld, &state.currow, &state.curcol,
                        &state.curfldValue, &state.curfldFlags};
    for (int i = 0; i < 16; i++)
        *words[i] = 100 + i;
    state.currencySymbol = '$';
    state.curfldAttribute.flags = 0x1234;
    uint8_t bytes[INPUTSTATE_RECORD_SIZE];
    ASSERT_EQ(writeInputStateRecord(&state, bytes), 81);
    // This single byte shifts all that follows: the sixteen words start at 1 and end at 65, where
    // the attribute's 16 bytes begin, for 81 in all.
    EXPECT_EQ(bytes[0], '$');
    // Wire order: words 0-3, 12-13, 4-11, 14-15.
    const int order[] = {0, 1, 2, 3, 12, 13, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15};
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(wordAt(bytes, 1 + 4 * i), 100 + order[i]) << "wire word " << i;
    EXPECT_EQ(wordAt(bytes, 65), 0x1234);
    inputstate back{};
    ASSERT_EQ(readInputStateRecord(&back, bytes, 81), &back);
    // The current column is entry 13 of the table, hence 113.
    EXPECT_EQ(back.curcol, 113);
    EXPECT_EQ(back.currencySymbol, '$');
}

TEST(SerialRecords, StatusLineLayout)
{
    StatusLineSettings settings;
    constructStatusLineSettings(&settings);
    settings.mode = 2;
    settings.attributes[9].flags = 0x77;
    // Each text is filled with its own letter to its full room in memory, which is longer than the
    // first field on the wire. The letters then show where a field starts and whether a long text
    // spills into the next one.
    for (int i = 0; i < STATUS_FIELD_COUNT; i++)
        memset(settings.texts[i], 'A' + i, STATUS_TEXT_SIZE - 1);
    uint8_t bytes[STATUSLINE_RECORD_SIZE];
    ASSERT_EQ(writeStatusLineRecord(&settings, bytes), 325);
    // Attribute 9 starts at 9 * 16 = 144. The ten attributes end at 160, where the mode follows,
    // and the texts begin at 164.
    EXPECT_EQ(wordAt(bytes, 144), 0x77);
    EXPECT_EQ(wordAt(bytes, 160), 2);
    // The gap between two starts is the width of a field: field 0 has 172 - 164 = 8 bytes. Here
    // they are all letters, without a NUL, so the reader has to end the text itself.
    const int starts[][2] = {{0, 164}, {1, 172}, {2, 202}, {3, 207}, {4, 216}, {5, 225}, {6, 228}, {7, 238}, {9, 244}};
    for (const auto& s : starts)
        EXPECT_EQ(bytes[s[1]], 'A' + s[0]) << "field " << s[0];
    EXPECT_EQ(bytes[323], 'A' + 9);
    EXPECT_EQ(bytes[324], 0);
    StatusLineSettings back;
    constructStatusLineSettings(&back);
    ASSERT_EQ(readStatusLineRecord(&back, bytes, 325), &back);
    EXPECT_EQ(strlen(back.texts[0]), 8u);   // only the field's width came over
    EXPECT_EQ(strlen(back.texts[9]), 80u);  // and every text ends inside its field
}

TEST(SerialRecords, FieldsConfigLayout)
{
    FieldsConfig config;
    // The two sets of defaults supply the expected values that are not assigned below, such as
    // 0x3008 and 0x2B. Changing a default therefore changes this test too.
    setTerminalFieldsDefaults(&config);
    setProgramFieldsDefaults(&config);
    config.wsid = 42;
    config.sessionID = 3;
    config.cursorShape = 0x0B0C;
    strcpy(config.consoleName, ":CON:");
    strcpy(config.loginName, "alice");
    config.dataHiliteAttribute.flags = 0x99;
    config.arrayBase = 1;
    config.mouseInField = 1;
    // Set on the sending side only. The receiving block has 0 and must still have it after the
    // read, which shows that this member is not in the record.
    config.nwpAlignChars = 1;
    uint8_t bytes[FIELDSCONFIG_RECORD_SIZE];
    ASSERT_EQ(writeFieldsConfigRecord(&config, bytes), 372);
    EXPECT_EQ(wordAt(bytes, 0), 0x3008);      // SCREEN H first
    // Attributes take 16 bytes each, so this one ends at 176 and the plain words come after it.
    EXPECT_EQ(wordAt(bytes, 160), 0x99);      // DATAHILITE attribute last
    EXPECT_EQ(wordAt(bytes, 180), 1);         // 3D_FIELDS
    EXPECT_EQ(wordAt(bytes, 184), 'Y');
    EXPECT_EQ(wordAt(bytes, 200), 20);        // OPTION 13
    EXPECT_EQ(wordAt(bytes, 204), '3');
    EXPECT_EQ(wordAt(bytes, 220), 6);         // RD
    EXPECT_EQ(wordAt(bytes, 228), 42);
    EXPECT_EQ(wordAt(bytes, 232), 3);
    EXPECT_EQ(wordAt(bytes, 236), -1);
    EXPECT_EQ(wordAt(bytes, 244), 3);         // GRAPHIC_LINEDRAW
    EXPECT_EQ(wordAt(bytes, 248), 1);
    EXPECT_EQ(wordAt(bytes, 252), 0x0B0C);
    // From here on the record holds texts and single bytes, so offsets are no longer multiples of
    // four.
    EXPECT_STREQ(reinterpret_cast<char*>(bytes + 256), ":CON:");
    EXPECT_EQ(bytes[272], 0xDA);
    EXPECT_STREQ(reinterpret_cast<char*>(bytes + 282), "alice");
    EXPECT_EQ(bytes[347], ',');
    EXPECT_EQ(bytes[348], '.');
    EXPECT_EQ(bytes[350], 0x2B);
    EXPECT_EQ(bytes[361], 2);
    EXPECT_EQ(bytes[362], 1);
    EXPECT_EQ(bytes[364], 1);
    EXPECT_EQ(bytes[365], 2);
    EXPECT_EQ(bytes[366], 1);                 // array base
    EXPECT_EQ(bytes[371], 1);                 // OPTION 53, the last byte

    FieldsConfig back;
    setProgramFieldsDefaults(&back);
    back.nwpAlignChars = 0;
    ASSERT_TRUE(deserializeFieldsConfig(&back, bytes, 372));
    EXPECT_EQ(back.wsid, 42);
    EXPECT_STREQ(back.loginName, "alice");
    EXPECT_EQ(back.nwpAlignChars, 0);   // OPTION 55 never travels
    // The length must match the whole record; one byte less is refused.
    EXPECT_FALSE(deserializeFieldsConfig(&back, bytes, 371));
}

// A zeroed header is already a numeric scalar: no flag bits, no dimensions, and the value kept in
// the entry itself.
static dictEntry* numberEntry(double value)
{
    dictEntry* entry = static_cast<dictEntry*>(ZV_CALLOC(1, DICT_ENTRY_HEADER));
    entry->value = value;
    return entry;
}

// The characters live in the same block as the header, so one ZV_FREE releases both. The text must
// not be longer than the capacity, as nothing here checks it.
static dictEntry* stringEntry(int16_t capacity, const char* text)
{
    dictEntry* entry = static_cast<dictEntry*>(ZV_CALLOC(1, inPlaceDataDictSize(capacity)));
    entry->flag = DE_STRING;
    entry->currentLength = entry->declaredLength = capacity;
    int16_t n = static_cast<int16_t>(strlen(text));
    setCountedLength(entry->dataPointer(), n);
    memcpy(countedBytes(entry->dataPointer()), text, n);
    return entry;
}

// Builds a numeric array of one dimension holding 1, 2, 3 and so on. The low bits of the flag
// count the dimensions, and the doubles sit in a block of their own that must be freed separately.
static dictEntry* arrayEntry(int16_t size)
{
    dictEntry* entry = static_cast<dictEntry*>(ZV_CALLOC(1, DICT_ENTRY_HEADER));
    entry->flag = DE_ARRAY | 1;
    entry->currentDims[0] = size;
    entry->data = static_cast<uint8_t*>(ZV_CALLOC(size, 8));
    for (int i = 0; i < size; i++) {
        double v = i + 1;
        memcpy(static_cast<uint8_t*>(entry->data) + 8 * i, &v, 8);
    }
    return entry;
}

static void freeEntry(dictEntry* entry)
{
    // The block of values goes first, because its address is stored in the entry.
    if (entry->isArray())
        ZV_FREE(entry->data);
    ZV_FREE(entry);
}

TEST(ProgramValues, ByteImagesAndRoundTrips)
{
    dictEntry* number = numberEntry(2.0);
    dictEntry* text = stringEntry(10, "AB");
    dictEntry* array = arrayEntry(3);
    SerializeBuffer* numberBytes = serializeVariable(number);
    // One flag byte and a two-byte length make the header, then come the eight bytes of the
    // double. 2.0 is 0x40 followed by seven zeros.
    EXPECT_EQ(bytesOf(numberBytes), (Bytes{0x00, 0x00, 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0}));
    SerializeBuffer* textBytes = serializeVariable(text);
    // Flag 0x40, capacity 10, length 2 and the letters. The unused eight characters of the
    // capacity are not sent, yet the capacity is, so the reader can rebuild the full room.
    EXPECT_EQ(bytesOf(textBytes), (Bytes{0x40, 0x00, 0x0A, 0x00, 0x02, 'A', 'B'}));
    SerializeBuffer* arrayBytes = serializeVariable(array);
    // Header 3, one dimension 2 and three doubles 24. The first byte, 0x09, is the array bit 0x08
    // with a dimension count of 1.
    ASSERT_EQ(arrayBytes->length, 29);
    EXPECT_EQ(Bytes(arrayBytes->data, arrayBytes->data + 5), (Bytes{0x09, 0x00, 0x00, 0x00, 0x03}));

    dictEntry* read;
    // The reader allocates the variable, and the caller gives it back with releaseVariable.
    ASSERT_EQ(readVariable(numberBytes->data, numberBytes->length, &read), 0);
    EXPECT_EQ(read->value, 2.0);
    releaseVariable(read);
    ASSERT_EQ(readVariable(textBytes->data, textBytes->length, &read), 0);
    EXPECT_EQ(read->currentLength, 10);
    EXPECT_EQ(countedLength(read->dataPointer()), 2);
    EXPECT_EQ(memcmp(countedBytes(read->dataPointer()), "AB", 2), 0);
    releaseVariable(read);
    ASSERT_EQ(readVariable(arrayBytes->data, arrayBytes->length, &read), 0);
    EXPECT_EQ(read->elementCount(), 3);
    double third;
    memcpy(&third, static_cast<uint8_t*>(read->data) + 16, 8);
    EXPECT_EQ(third, 3.0);
    releaseVariable(read);

    // Copy-back into the program's own variable.
    dictEntry* target = arrayEntry(3);
    // Clearing the target first makes the comparison below prove that the values really arrived.
    memset(target->data, 0, 24);
    ASSERT_EQ(copyVariableBack(arrayBytes->data, arrayBytes->length, target), 0);
    EXPECT_EQ(memcmp(target->data, array->data, 24), 0);
    // A scalar does not match an array target, so it is refused.
    EXPECT_EQ(copyVariableBack(numberBytes->data, numberBytes->length, target), ERR_SYSTEM);
    freeEntry(target);

    // No bytes is a valid absent variable: the result is 0 and the pointer null.
    EXPECT_EQ(readVariable(nullptr, 0, &read), 0);
    EXPECT_EQ(read, nullptr);
    ZV_DELETE(numberBytes);
    ZV_DELETE(textBytes);
    ZV_DELETE(arrayBytes);
    freeEntry(number);
    freeEntry(text);
    freeEntry(array);
}

// An element of an array (a descriptor flagged as an array without
// dimensions, its value in the array's block) goes as the scalar it is, and
// the value coming back lands in the array's block.
TEST(ProgramValues, AnElementGoesAsAScalar)
{
    dictEntry* numbers = arrayEntry(3);
    dictEntry* element = static_cast<dictEntry*>(ZV_CALLOC(1, DICT_ENTRY_HEADER));
    element->flag = DE_ARRAY | DE_TEMPORARY;
    // Points at the second double, which is 2.0. The descriptor borrows this address and does not
    // own it.
    element->data = static_cast<uint8_t*>(numbers->data) + 8;
    SerializeBuffer* bytes = serializeVariable(element);
    // The array bit is removed on the wire while the temporary bit stays, so the other side sees
    // an ordinary scalar.
    EXPECT_EQ(bytesOf(bytes), (Bytes{DE_TEMPORARY, 0x00, 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0}));
    const Operand words[] = {Operand::variableOf(element)};
    SerializeBuffer* list = serializeArguments(words, 1);
    std::vector<Operand> read;
    ASSERT_EQ(readArguments(list->data, list->length, &read), 0);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_FALSE(read[0].variable()->isArray());
    EXPECT_EQ(read[0].variable()->value, 2.0);
    // Stands for a change made by the receiver. It touches only the copy; the array changes when
    // the list is written back through the original operands.
    read[0].variable()->value = 7.0;
    SerializeBuffer* changed = serializeArguments(read.data(), 1);
    // The serialized list holds its own bytes, so the values it was made from can be released
    // before it is used.
    releaseArguments(&read);
    ASSERT_EQ(writeBackArguments(changed->data, changed->length, words, 1), 0);
    double second;
    memcpy(&second, static_cast<uint8_t*>(numbers->data) + 8, 8);
    EXPECT_EQ(second, 7.0);

    // A string element: its capacity is the array's element length.
    uint8_t block[2 * (2 + 6)] = {};
    setCountedLength(block + 8, 3);
    memcpy(block + 10, "B-2", 3);
    dictEntry* text = static_cast<dictEntry*>(ZV_CALLOC(1, DICT_ENTRY_HEADER));
    text->flag = DE_STRING | DE_ARRAY | DE_TEMPORARY;
    text->currentLength = text->declaredLength = 6;
    text->data = block + 8;
    SerializeBuffer* textBytes = serializeVariable(text);
    EXPECT_EQ(bytesOf(textBytes), (Bytes{DE_STRING | DE_TEMPORARY, 0x00, 0x06, 0x00, 0x03, 'B', '-', '2'}));
    dictEntry* value;
    ASSERT_EQ(readVariable(textBytes->data, textBytes->length, &value), 0);
    // Shortens the text from three characters to two, so that the new length has to travel back
    // along with the letters.
    setCountedLength(value->dataPointer(), 2);
    memcpy(countedBytes(value->dataPointer()), "ok", 2);
    SerializeBuffer* back = serializeVariable(value);
    releaseVariable(value);
    ASSERT_EQ(copyVariableBack(back->data, back->length, text), 0);
    EXPECT_EQ(countedLength(block + 8), 2);
    EXPECT_EQ(memcmp(block + 10, "ok", 2), 0);
    EXPECT_EQ(countedLength(block), 0);   // the element before it is untouched

    ZV_DELETE(back);
    ZV_DELETE(textBytes);
    ZV_FREE(text);
    ZV_DELETE(changed);
    ZV_DELETE(list);
    ZV_DELETE(bytes);
    // Freed without its data, which lies inside the block of the array released next.
    ZV_FREE(element);
    freeEntry(numbers);
}

// Values from the other side are checked before anything is allocated or copied.
TEST(ProgramValues, RefusesMalformedValues)
{
    // In the first case all five letters are present, but the capacity is only 2. In the fourth,
    // 32767 * 32767 elements of eight bytes exceed 32 bits, so a size worked out in an int32 would
    // overflow before it could be compared.
    const Bytes cases[] = {
        {0x40, 0x00, 0x02, 0x00, 0x05, 'A', 'B', 'C', 'D', 'E'},  // text longer than its capacity
        {0x40, 0xFF, 0xFF, 0x00, 0x00},                            // negative capacity
        {0x09, 0x00, 0x00, 0xFF, 0xFF},                            // negative dimension
        {0x0A, 0x00, 0x00, 0x7F, 0xFF, 0x7F, 0xFF},                // product far beyond the bytes
        {0x09, 0x00, 0x00, 0x00, 0x03, 0, 0, 0, 0, 0, 0, 0, 0},    // three elements, one sent
        {0x01, 0x00, 0x00, 0x00, 0x01},                            // dimensions without the array bit
        {0x08, 0x00, 0x00},                                        // array without dimensions
        {0x80, 0x00, 0x00},                                        // a user function
        {0x00, 0x00, 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0, 0xEE},       // bytes left over
        {0x00, 0x00},                                              // header cut short
    };
    for (const Bytes& bytes : cases) {
        // Starts as a non-null value that is never followed, so that the null check below shows a
        // failed read clearing the caller's pointer.
        dictEntry* read = reinterpret_cast<dictEntry*>(1);
        EXPECT_EQ(readVariable(bytes.data(), static_cast<int32_t>(bytes.size()), &read), ERR_SYSTEM);
        EXPECT_EQ(read, nullptr);
    }
}

TEST(ProgramValues, ArgumentLists)
{
    dictEntry* number = numberEntry(2.0);
    const Operand words[] = {Operand::codeOf(7), Operand::variableOf(number)};
    SerializeBuffer* list = serializeArguments(words, 2);
    // The count, then each operand as its length and its bytes: the code 7 takes one byte, the
    // number its eleven, 24 bytes in all.
    Bytes expected = {0, 0, 0, 2, 0, 0, 0, 1, 7, 0, 0, 0, 11, 0x00, 0x00, 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytesOf(list), expected);

    std::vector<Operand> read;
    ASSERT_EQ(readArguments(list->data, list->length, &read), 0);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], Operand::codeOf(7));
    ASSERT_FALSE(read[1].isCode());
    EXPECT_EQ(read[1].variable()->value, 2.0);
    read[1].variable()->value = 5.0;
    SerializeBuffer* changed = serializeArguments(read.data(), static_cast<int32_t>(read.size()));
    // Frees the variables that the read allocated and empties the vector too.
    releaseArguments(&read);
    EXPECT_TRUE(read.empty());

    // The returned value reaches the program's variable; a list that does
    // not match the operands changes nothing.
    ASSERT_EQ(writeBackArguments(changed->data, changed->length, words, 2), 0);
    EXPECT_EQ(number->value, 5.0);
    // A known value before the refusals: the first list has more items than operands, the second
    // has the right count but the code and the variable in each other's place. Neither may write
    // anything, even for an item that would fit.
    number->value = 1.0;
    EXPECT_EQ(writeBackArguments(changed->data, changed->length, words, 1), ERR_SYSTEM);
    const Operand swapped[] = {Operand::variableOf(number), Operand::codeOf(7)};
    EXPECT_EQ(writeBackArguments(changed->data, changed->length, swapped, 2), ERR_SYSTEM);
    EXPECT_EQ(number->value, 1.0);
    ZV_DELETE(changed);
    ZV_DELETE(list);
    freeEntry(number);
}

TEST(SerialRecords, DirectoryEntryRoundTrip)
{
    fileOsDirEntry entry{};
    strcpy(entry.name, "report.txt");
    strcpy(entry.shortName, "REPORT.TXT");
    // Larger than 32 bits can hold, so a size cut to one word would be noticed.
    entry.size = 5000000000LL;
    entry.year = 2024;
    entry.minute = 59;
    entry.readOnly = 1;
    entry.kind = 8;
    SerializeBuffer* buffer = serializeDirEntry(&entry);
    // The two elevens are the names, ten characters and a NUL each. The length thus varies with
    // the names, unlike that of the fixed records.
    EXPECT_EQ(buffer->length, 8 + 10 + 4 + 4 + 11 + 11);
    fileOsDirEntry back;
    ASSERT_EQ(readDirEntry(&back, buffer->data, buffer->length), &back);
    EXPECT_STREQ(back.name, "report.txt");
    EXPECT_EQ(back.size, 5000000000LL);
    EXPECT_EQ(back.minute, 59);
    // Without its last byte the entry is incomplete, and the reader returns null.
    EXPECT_EQ(readDirEntry(&back, buffer->data, buffer->length - 1), nullptr);
    ZV_DELETE(buffer);
}
