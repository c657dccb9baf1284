// Text scanning, numbers, byte order and unique names.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/basic.h"
#include "core/byteorder.h"
#include "core/common.h"
#include "core/errors.h"
#include "core/scanning.h"
#include "files/qkname.h"
#include "support/testsupport.h"

namespace {

TEST(CommonScanning, Table)
{
    const char* text = " , ,x";
    // The count of 3 is blank, comma, blank: one comma at most is consumed, so an empty item
    // between two commas stays visible to the caller.
    EXPECT_EQ(skipBlanksAndComma(text) - text, 3);   // stops at the second comma
    EXPECT_EQ(skipBlanks(" \tX") [0], 'X');
    // The literal is split because a hex escape takes in every hex digit behind it, and C and D
    // are hex digits. The expected end at 2 shows that the byte E9 ends a token.
    const char token[] = "AB\xE9" "CD";
    EXPECT_EQ(findTokenEnd(token) - token, 2);
    EXPECT_EQ(findTokenEnd("AB,C")[0], ',');
    // A match ignores case and returns the keyword's length, 6 here; a text shorter than the
    // keyword gives 0.
    EXPECT_EQ(startsWithKeyword("status all", "STATUS"), 6);
    EXPECT_EQ(startsWithKeyword("stat", "STATUS"), 0);
    const char hay[] = "Hello World";
    EXPECT_EQ(findSubstring(hay, "WORLD"), hay + 6);
    EXPECT_EQ(findSubstring(hay, ""), hay);
    EXPECT_EQ(findSubstring(hay, "xyz"), nullptr);
}

TEST(CommonNumbers, ParseNumberToken)
{
    // The count includes blanks on both sides: " 12  x" uses 1 + 2 + 2 = 5 characters. Digits
    // running into a letter use 0 and leave the value at its preset -1, whereas empty or blank
    // text also uses 0 but stores 0.
    const struct { const char* text; int used; int32_t value; } cases[] = {
        {"12,", 2, 12}, {" 12  x", 5, 12}, {"12x", 0, -1}, {"", 0, 0}, {"  ", 0, 0},
    };
    for (const auto& c : cases) {
        int32_t value = -1;
        EXPECT_EQ(parseNumberToken(c.text, &value), c.used) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(CommonNumbers, ParseHex)
{
    // With length 0 the scan finds its own end and takes up to four digits, so "1B000 " is refused
    // as a whole and not cut to 1B00. With a length given, every character in it must be a digit.
    // Lower case is refused in both forms, although hexDigitValue takes it.
    const struct { const char* text; int length; int digits; int32_t value; } cases[] = {
        {"1B00 ", 0, 4, 0x1B00}, {"1B000 ", 0, 0, 0}, {"1b00", 0, 0, 0}, {"FF", 0, 2, 0xFF},
        {"00AB", 4, 4, 0xAB}, {"00ab", 4, 0, 0}, {"4G", 2, 0, 0},
    };
    for (const auto& c : cases) {
        int32_t value = 0;
        EXPECT_EQ(parseHex(c.text, &value, c.length), c.digits) << c.text;
        // The value is compared on success alone; the table makes no promise about it after a
        // refusal.
        if (c.digits) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    EXPECT_EQ(hexDigitValue('f'), 15);
    EXPECT_EQ(hexDigitValue('g'), -1);
}

TEST(CommonNumbers, ScaleAndOnOff)
{
    double v = 1234;
    scaleByPowerOfTen(-3, &v);
    EXPECT_DOUBLE_EQ(v, 1.234);
    v = 7;
    scaleByPowerOfTen(0, &v);
    // Exact comparison, because an exponent of 0 must leave the value unchanged; the scaled
    // results may differ by rounding.
    EXPECT_EQ(v, 7);
    v = 1;
    scaleByPowerOfTen(250, &v);
    EXPECT_DOUBLE_EQ(v, 1e250);
    int32_t flag = -1;
    EXPECT_TRUE(parseOnOff("on", &flag));
    EXPECT_EQ(flag, 1);
    EXPECT_TRUE(parseOnOff("OFF", &flag));
    EXPECT_EQ(flag, 0);
    // Text that is neither word counts as on, and leading blanks are skipped before the
    // comparison.
    EXPECT_EQ(parseOnOffDefaultOn("  maybe"), 1);
    EXPECT_EQ(parseOnOffDefaultOn("  off"), 0);
}

TEST(CommonBytes, Swaps)
{
    EXPECT_EQ(swapBytes16(0x1234), 0x3412);
    EXPECT_EQ(swapBytes32(0x12345678u), 0x78563412u);
    EXPECT_EQ(swappedDouble(swappedDouble(3.5)), 3.5);
    uint8_t data[4] = {1, 2, 3, 4};
    reverseBytes4(data);
    EXPECT_EQ(data[0], 4);
    EXPECT_EQ(data[3], 1);
}

TEST(CommonOther, ApplicationName)
{
    EXPECT_STREQ(getApplicationName(), "Zolvane!");
    EXPECT_EQ(setApplicationName("Payroll"), 0);
    // The limit is 100 characters: 101 are refused and the name set before stays in force.
    EXPECT_EQ(setApplicationName(std::string(101, 'x').c_str()), ERR_NAME_TOO_LONG);
    EXPECT_STREQ(getApplicationName(), "Payroll");
    EXPECT_EQ(setApplicationName(std::string(100, 'y').c_str()), 0);
    // The name outlives a single call, so freeing it also puts the default back for tests that run
    // later in the same process.
    freeApplicationName();
    EXPECT_STREQ(getApplicationName(), "Zolvane!");
    EXPECT_STREQ(getReleaseText(), "Release 4.18b");
}

class UniqueNames : public ::testing::Test {
protected:
    TempDir dir;
    std::string base() const { return dir.file("report"); }
    void take(int from, int to)
    {
        for (int n = from; n <= to; n++)
            writeFile(base() + "." + std::to_string(n), "x");
    }
    // The name buffer is both input and output: uniqueNumberedName replaces the base name in it
    // with the numbered one. The result skips the leading ":" so that it can be compared with
    // base().
    int run(std::string* result)
    {
        // The folder is the operating system's: its files go by ":" names.
        char name[600];
        std::string full = ":";
        full.append(base());
        snprintf(name, sizeof name, "%s", full.c_str());
        int code = uniqueNumberedName(name);
        *result = name + 1;
        return code;
    }
};

TEST_F(UniqueNames, FirstFreeNumber)
{
    std::string name;
    EXPECT_EQ(run(&name), 0);
    EXPECT_EQ(name, base() + ".0");
    // With 0 to 98 present, 99 is the last number left. Once that is taken too, the call fails and
    // the buffer still holds the ".99" name.
    take(0, 98);
    EXPECT_EQ(run(&name), 0);
    EXPECT_EQ(name, base() + ".99");
    take(99, 99);
    EXPECT_EQ(run(&name), ERR_NO_UNIQUE_NAME);
    EXPECT_EQ(name, base() + ".99");
}

}  // namespace
