// keyspec_test.cpp - key parts of field and button specifications, read
// and written back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/errors.h"
#include "screen/keyspec.h"

namespace {

// Each row is parsed with its full length. On success the code and the count of characters read
// are compared; trailing text is no error, so "5x" gives key 5 with one character used.
TEST(KeySpec, EveryKeyPartGivesItsCodeOrError853)
{
    // A function key's code is its number times 256, so "f93" gives 93 * 256 = 23808, while key 0
    // is held as 10000 * 256 and "0" and "10000" give the same code. The letter after which hex
    // digits follow may be in either case, but the digits must be upper case.
    struct Case {
        const char* text;
        int error;
        int32_t code;
        int used;
    } cases[] = {
        {"1", 0, 1 << 8, 1},
        {"F1", 0, 1 << 8, 2},
        {"f93", 0, 93 << 8, 3},
        {"0", 0, 10000 << 8, 1},
        {"F0", 0, 10000 << 8, 2},
        {"512", 0, 512 << 8, 3},
        {"513", ERR_KEY_SPEC, 0, 0},
        {"999", ERR_KEY_SPEC, 0, 0},
        {"1000", 0, 1000 << 8, 4},
        {"10000", 0, 10000 << 8, 5},
        {"10001", ERR_KEY_SPEC, 0, 0},
        {"X0D", 0, 13, 3},
        {"x0D", 0, 13, 3},
        {"X0d", ERR_KEY_SPEC, 0, 0},
        {"X1B00", 0, 6912, 5},
        {"X1B41", 0, 0x1B41, 5},
        {"X1B4", 0, 0x1B, 3},          // not four digits: the first two
        {"FX0D", 0, 13, 4},
        {"X", ERR_KEY_SPEC, 0, 0},
        {"X0", ERR_KEY_SPEC, 0, 0},
        {"XG0", ERR_KEY_SPEC, 0, 0},
        {"-1", 0, -1, 2},
        {"F-1", 0, -1, 3},
        {"-2", ERR_KEY_SPEC, 0, 0},
        {"", ERR_KEY_SPEC, 0, 0},
        {"F", ERR_KEY_SPEC, 0, 0},
        {"A", ERR_KEY_SPEC, 0, 0},
        {"5x", 0, 5 << 8, 1},
        // At most nine characters are looked at: later digits are not read.
        {"F00000000012", 0, 10000 << 8, 9},
        {"0000000012", 0, 1 << 8, 9},
        {"99999999999999999999", ERR_KEY_SPEC, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects -7, so a value left from before the call cannot pass for a result.
        int32_t code = -7;
        int used = -7;
        EXPECT_EQ(c.error, parseKeySpec(c.text, static_cast<int>(strlen(c.text)), &code, &used));
        if (!c.error) {
            EXPECT_EQ(c.code, code);
            EXPECT_EQ(c.used, used);
        } else {
            // A refused text must leave both outputs as the caller set them.
            EXPECT_EQ(-7, code);
            EXPECT_EQ(-7, used);
        }
    }
}

// The length decides, not the terminating null: two characters of "X1B41" are too few, three give
// 0x1B, and "12," cut to one character is key 1.
TEST(KeySpec, TheLengthBoundsWhatIsRead)
{
    int32_t code = 0;
    int used = 0;
    EXPECT_EQ(ERR_KEY_SPEC, parseKeySpec("X1B41", 2, &code, &used));
    EXPECT_EQ(0, parseKeySpec("X1B41", 3, &code, &used));
    EXPECT_EQ(0x1B, code);
    EXPECT_EQ(0, parseKeySpec("12,", 1, &code, &used));
    EXPECT_EQ(1 << 8, code);
}

TEST(KeySpec, FormatWritesWhatParseReads)
{
    // A code whose low byte is zero is written as a function key: 0x1B00 is 27 * 256, hence "F27".
    // Others become two or four hex digits taken from the low 16 bits, so 0x100FF loses its top
    // bit and gives "XFF".
    struct Case {
        int32_t code;
        const char* text;
    } cases[] = {
        {0x5D00, "F93"}, {13, "X0D"}, {0x1B41, "X1B41"}, {0x1B00, "F27"}, {10000 << 8, "F0"}, {1000 << 8, "F1000"},
        {0xFF, "XFF"}, {0x100FF, "XFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[16];
        char* end = formatKeySpec(buffer, sizeof buffer, c.code);
        EXPECT_STREQ(c.text, buffer);
        // The returned pointer stands on the terminating null, so a caller can append there.
        EXPECT_EQ(buffer + strlen(c.text), end);
    }
    // 0x100FF is not among these codes, as its text reads back as 0xFF.
    for (int32_t code : {0x5D00, 13, 0x1B41, 10000 << 8, 512 << 8, 0x0A}) {
        char buffer[16];
        formatKeySpec(buffer, sizeof buffer, code);
        int32_t back = 0;
        int used = 0;
        ASSERT_EQ(0, parseKeySpec(buffer, static_cast<int>(strlen(buffer)), &back, &used)) << buffer;
        EXPECT_EQ(code, back);
        EXPECT_EQ(static_cast<int>(strlen(buffer)), used);
    }
}

TEST(KeySpec, FormatCutsTheTextToTheBuffer)
{
    // The size counts the terminating null: four bytes hold "X1B" and one byte holds only the
    // null.
    char buffer[4] = {'a', 'b', 'c', 'd'};
    char* end = formatKeySpec(buffer, 4, 0x1B41);
    EXPECT_STREQ("X1B", buffer);
    EXPECT_EQ(buffer + 3, end);
    end = formatKeySpec(buffer, 1, 13);
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(buffer, end);
    // With size 0 not even the null may be written; the marker shows it.
    buffer[0] = 'z';
    EXPECT_EQ(buffer, formatKeySpec(buffer, 0, 13));
    EXPECT_EQ('z', buffer[0]);
}

TEST(KeySpec, FunctionKeyCodesAndNormalisation)
{
    struct Case {
        int32_t code;
        bool isFkey;
        int32_t number;
    } cases[] = {
        {1 << 8, true, 1}, {93 << 8, true, 93}, {9999 << 8, true, 9999}, {10000 << 8, true, 0},
        {20000 << 8, true, 0}, {0, false, 0}, {13, false, 0}, {0x1B41, false, 0}, {-1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The number stays -5 when the code is no function key; 10000 and above are reported as
        // key 0.
        int32_t number = -5;
        EXPECT_EQ(c.isFkey, fkeyOfKeyCode(c.code, &number));
        EXPECT_EQ(c.isFkey ? c.number : -5, number);
    }
    // Only -1 is turned into 0; -2 passes unchanged.
    EXPECT_EQ(0, normalizeKeyCode(-1));
    EXPECT_EQ(0, normalizeKeyCode(0));
    EXPECT_EQ(-2, normalizeKeyCode(-2));
    EXPECT_EQ(13, normalizeKeyCode(13));
    // The samples stand at the edges of the two valid ranges, 0 to 512 and 1000 to 10000.
    for (int32_t n : {0, 1, 512, 1000, 10000})
        EXPECT_TRUE(isValidFunctionKeyNumber(n)) << n;
    for (int32_t n : {-1, 513, 999, 10001})
        EXPECT_FALSE(isValidFunctionKeyNumber(n)) << n;
}

}  // namespace
