// Tests of the field-format conversions, both ways, as tables.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "files/ufcb.h"
#include "core/daynumber.h"
#include "link/fieldformat.h"
#include "interp/run.h"
#include "link/fieldsconfig.h"

namespace {

// Runs the field conversions in both directions: write turns a number into field bytes and read
// turns bytes back into a number. Both pass the fixture's settings and state, which a test may
// change between calls to see the effect on later ones. The fill character travels separately,
// through the global currentIoUnit, which write sets for one call and then clears. Tables of cases
// cover the formats, and smaller tests cover settings, byte order and the digit and day helpers.
struct FieldFormatTest : ::testing::Test {
    FieldsConfig settings{};
    inputstate state{};
    ufcb unit;

    void SetUp() override
    {
        settings.decimalPoint = '.';
        settings.thousandsSeparator = ',';
        settings.rd = 6;
        state.currencySymbol = '$';
        currentIoUnit = nullptr;
    }
    void TearDown() override { currentIoUnit = nullptr; }

    // The field written, or "<0>" when the conversion answered 0.
    std::string write(int code, double value, int width, int decimals = 0, const char* picture = nullptr,
                      int fill = 0, int byteSwap = 0)
    {
        unit.uffill = fill;
        // A unit is attached only when there is a fill character. With none, a value that does not
        // fit makes the conversion answer 0; with one, the field is filled instead.
        currentIoUnit = fill ? &unit : nullptr;
        uint8_t field[80];
        // Bytes the conversion leaves alone stay as question marks and so spoil the comparison. No
        // case may be wider than these 80 bytes.
        memset(field, '?', sizeof field);
        int n = numberToFieldText(code, field, &value, decimals, width, picture, &settings, &state, byteSwap);
        currentIoUnit = nullptr;
        if (n == 0)
            return "<0>";
        // The length comes from the answer, not from width, because some picture cases pass a
        // width with an extra bit set: 0x80 | 8 yields an 8-byte field. Giving the length also
        // keeps zero bytes inside binary and packed fields.
        return std::string(reinterpret_cast<char*>(field), n);
    }
    int read(int code, const std::string& field, double* value, int decimals = 0, const char* picture = nullptr,
             int byteSwap = 0)
    {
        // The string's size is the field width, so blanks and zero bytes count as part of the
        // field.
        return fieldTextToNumber(code, reinterpret_cast<const uint8_t*>(field.data()), value, decimals,
                                 (int)field.size(), picture, &settings, &state, byteSwap);
    }
};

// Expected fields with a zero byte must be built with an explicit length, since a plain literal
// would end at the first zero.
struct WriteCase {
    int code;
    int width, decimals;
    const char* picture;
    double value;
    int fill;
    std::string field;   // "<0>": does not fit
};

// Rounding works on the decimal value: 1.005 is stored as slightly less, yet must give 1.01.
// Scaled formats move the point first, so 2.58 with 2 decimals becomes 258, or bytes 02 01 with
// the low byte first. An overflow with a fill character blanks the first position and fills the
// rest, as 1234 in width 3 gives " **". A picture may first give up its comma for a digit: 123456
// fits "##,###" when a fill is set, but is refused without one.
TEST_F(FieldFormatTest, WritesEveryFormat)
{
    // Packed fields hold two digits a byte, with the sign in the last half-byte: -123 in 3 bytes
    // is 00 12 3D, and F marks a positive value. Two bytes hold only three digits, so 1234 is
    // refused. Zoned fields put a minus into the last digit, so 3 becomes L and 0 becomes }. Day
    // fields store the day number: 9839 is hex 266F, written 6F 26 00 or, for DH, 00 26 6F. A
    // negative value needs a sign place in its picture, so -42 does not fit "####".
    const WriteCase cases[] = {
        {FMT_N, 6, 2, nullptr, 1.005, 0, "  1.01"},
        {FMT_N, 6, 2, nullptr, -0.5, 0, "  -.50"},
        {FMT_N, 6, 2, nullptr, 0, 0, "  0.00"},
        {FMT_N, 6, 2, nullptr, -0.004, 0, "  0.00"},   // rounds to zero: no sign
        {FMT_N, 6, 2, nullptr, 9.996, 0, " 10.00"},     // carry out of the first digit
        {FMT_G, 6, 2, nullptr, 1.005, 0, "  1.01"},
        {FMT_NZ, 6, 2, nullptr, 0.004, 0, "      "},
        {FMT_GZ, 6, 2, nullptr, 0, 0, "      "},
        {FMT_NZ, 6, 2, nullptr, 12.5, 0, " 12.50"},
        {FMT_N, 3, 0, nullptr, 1234, '*', " **"},
        {FMT_N, 3, 0, nullptr, 1234, 0, "<0>"},
        {FMT_N, 3, 0, nullptr, -99, 0, "-99"},
        {FMT_N, 3, 0, nullptr, -100, 0, "<0>"},
        {FMT_N, 5, 0, nullptr, 42, 0, "   42"},
        {FMT_GF, 12, 0, nullptr, 1234.5, 0, "      1234.5"},
        {FMT_GF, 12, 0, nullptr, 1.5e20, 0, "     1.5E+20"},
        {FMT_GF, 12, 0, nullptr, 1e-7, 0, "        1E-7"},
        {FMT_GF, 12, 0, nullptr, 0, 0, "           0"},
        {FMT_GF, 12, 0, nullptr, 1.0 / 3, 0, "    0.333333"},
        {FMT_GF, 12, 0, nullptr, -2.5, 0, "        -2.5"},
        {FMT_GF, 4, 0, nullptr, 1.5e20, 0, "<0>"},
        {FMT_GF_FIXED, 24, 0, nullptr, 1.5e20, 0, "   150000000000000000000"},
        {FMT_PD, 3, 0, nullptr, -123, 0, std::string("\x00\x12\x3D", 3)},
        {FMT_PD, 3, 0, nullptr, 123, 0, std::string("\x00\x12\x3F", 3)},
        {FMT_PD, 2, 2, nullptr, -0.004, 0, std::string("\x00\x0D", 2)},
        {FMT_PD, 2, 0, nullptr, 1234, 0, "<0>"},
        {FMT_ZD, 4, 0, nullptr, -123, 0, "012L"},
        {FMT_ZD, 4, 0, nullptr, -120, 0, "012}"},
        {FMT_ZD, 4, 0, nullptr, 123, 0, "0123"},
        {FMT_ZD, 4, 1, nullptr, 12.34, 0, "0123"},
        {FMT_ZD, 2, 0, nullptr, 123, 0, "<0>"},
        {FMT_B, 1, 0, nullptr, -127.6, 0, "\x80"},
        {FMT_B, 1, 0, nullptr, -128.0, 0, "<0>"},    // the exact minimum is refused
        {FMT_BL, 1, 0, nullptr, -128.0, 0, "<0>"},
        {FMT_BH, 2, 0, nullptr, -32768.0, 0, "<0>"},
        {FMT_BH, 2, 0, nullptr, -32767.6, 0, std::string("\x80\x00", 2)},
        {FMT_B, 1, 1, nullptr, -12.8, 0, "<0>"},
        {FMT_B, 1, 0, nullptr, -128.5, 0, "<0>"},
        {FMT_B, 1, 0, nullptr, 127.5, 0, "<0>"},
        {FMT_B, 1, 0, nullptr, 127.4, 0, "\x7F"},
        {FMT_B, 4, 0, nullptr, -2147483648.0, 0, "<0>"},
        {FMT_B, 4, 0, nullptr, -2147483647.6, 0, std::string("\x00\x00\x00\x80", 4)},
        {FMT_B, 4, 0, nullptr, 2147483648.0, 0, "<0>"},
        {FMT_BH, 2, 0, nullptr, 258, 0, "\x01\x02"},
        {FMT_BL, 2, 0, nullptr, 258, 0, "\x02\x01"},
        {FMT_B, 2, 2, nullptr, 2.58, 0, "\x02\x01"},
        // 261209 under Y/M/D with BASEYEAR 1900 is 9 December 1926, day 9839.
        {FMT_DL, 3, 0, nullptr, 261209, 0, std::string("\x6F\x26\x00", 3)},
        {FMT_DT, 3, 0, nullptr, 261209, 0, std::string("\x6F\x26\x00", 3)},
        {FMT_DH, 3, 0, nullptr, 261209, 0, std::string("\x00\x26\x6F", 3)},
        {FMT_DL, 2, 0, nullptr, 261341, 0, std::string("\x00\x00", 2)},   // no 41st day: no date
        {FMT_PIC, 10, 2, "$$$,$$#.##", 1234.5, 0, " $1,234.50"},
        {FMT_PIC, 10, 2, "$$$,$$#.##", 5, 0, "     $5.00"},
        {FMT_PIC, 8, 2, "ZZ#.##CR", -12.34, 0, " 12.34CR"},
        {FMT_PIC, 8, 2, "ZZ#.##CR", 12.34, 0, " 12.34  "},
        {FMT_PIC, 6, 2, "###.##", 12.34, 0, "012.34"},
        {FMT_PIC, 4, 0, "ZZZZ", 0, 0, "    "},
        {FMT_PIC, 4, 0, "ZZZZ", 42, 0, "  42"},
        {FMT_PIC, 6, 0, "##,###", 123456, '*', "123456"},
        {FMT_PIC, 6, 0, "##,###", 123456, 0, "<0>"},
        {FMT_PIC, 6, 0, "##,###", 1234567, '*', " *****"},
        {FMT_PIC, 5, 0, "-####", -42, 0, "-0042"},
        {FMT_PIC, 5, 0, "####-", -42, 0, "0042-"},
        {FMT_PIC, 5, 0, "####-", 42, 0, "0042 "},
        {FMT_PIC, 4, 0, "####", -42, 0, "<0>"},   // no place for the sign
        {FMT_PIC, 8, 2, "**,*#.##", 12.5, 0, "***12.50"},
        {FMT_PIC, 5, 0, "(###)", -12, 0, "(012)"},
        {FMT_PIC, 5, 0, "(###)", 12, 0, " 012 "},
        {FMT_PIC, 5, 0, "(###)", -1234, '*', " *** "},   // the trailing sign position cleared
        {FMT_PIC, 0x80 | 8, 0x12, "#.##^^^^", 12345, 0, "1.23E+04"},
        {FMT_PIC, 0x80 | 7, 0x12, "#.##^^^", 1.5e-12, 0, "<0>"},
        // An infinite or undefined value has no digits: no field holds it.
        {FMT_N, 10, 0, nullptr, HUGE_VAL, 0, "<0>"},
        {FMT_N, 10, 2, nullptr, -HUGE_VAL, 0, "<0>"},
        {FMT_N, 6, 0, nullptr, NAN, 0, "<0>"},
        {FMT_N, 4, 0, nullptr, HUGE_VAL, '*', " ***"},
        {FMT_NZ, 6, 2, nullptr, HUGE_VAL, 0, "<0>"},
        {FMT_GF, 12, 0, nullptr, HUGE_VAL, 0, "<0>"},
        {FMT_GF, 12, 0, nullptr, NAN, 0, "<0>"},
        {FMT_GF_FIXED, 24, 0, nullptr, HUGE_VAL, 0, "<0>"},
        {FMT_PD, 4, 0, nullptr, HUGE_VAL, 0, "<0>"},
        {FMT_PD, 4, 0, nullptr, NAN, 0, "<0>"},
        {FMT_ZD, 4, 0, nullptr, -HUGE_VAL, 0, "<0>"},
        {FMT_B, 4, 0, nullptr, NAN, 0, "<0>"},
        {FMT_PIC, 4, 0, "ZZZZ", HUGE_VAL, 0, "<0>"},
        {FMT_PIC, 5, 0, "(###)", NAN, '*', " *** "},
    };
    for (const WriteCase& c : cases) {
        // A std::string cannot be made from a null pointer, so this copy serves the failure
        // message while the call below still passes the null on.
        std::string picture = c.picture ? c.picture : "";
        EXPECT_EQ(write(c.code, c.value, c.width, c.decimals, c.picture, c.fill), c.field)
            << "code " << c.code << " width " << c.width << "." << c.decimals << " " << picture << " value "
            << c.value;
    }
}

// A value with more digits than the picture has places: the answer is 0,
// and what the field got holds the value's digits (zeros past the ones
// converted), never a byte from beyond the digit string.
TEST_F(FieldFormatTest, APictureTooSmallTakesNothingFromBeyondTheDigits)
{
    uint8_t field[6];
    memset(field, '?', sizeof field);
    double value = 1234567;
    // With 2 decimals the value is 1234567.00. The picture has three places before the point, so
    // only the low digits 567 land there, although the answer reports failure.
    EXPECT_EQ(numberToFieldText(FMT_PIC, field, &value, 2, 6, "ZZ#.##", &settings, &state, 0), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(field), sizeof field), "567.00");
}

// A positive result equals the field's size in these cases, 0 means the content is no number, and
// a negative one points at a bad character: "A12" gives -1 and "12A" gives -3.
struct ReadCase {
    int code;
    int decimals;
    const char* picture;
    std::string field;
    int result;      // the conversion's answer
    double value;    // when result > 0
};

// Digits without a point take the given decimals, so "12345" with 2 is 123.45, while a point in
// the field overrides them, as in "12.3-". Blanks between digits are skipped in N fields, so "1 2"
// is 12 and then 0.12, but a zoned field accepts them only in front. An all-blank N field is a
// valid zero.
TEST_F(FieldFormatTest, ReadsEveryFormat)
{
    // In packed fields a last half-byte of C or F is plus, D or 0 is minus, and A is refused; a
    // field of zero bytes alone answers 0 all the same. A zoned sign counts only on the last
    // digit, so "1J23" fails. Binary values are signed: FF FE with the high byte first is -2, and
    // 2 decimals make it -0.02. Five binary bytes are too many.
    const ReadCase cases[] = {
        {FMT_N, 2, nullptr, "12345", 5, 123.45},
        {FMT_N, 2, nullptr, "12.3-", 5, -12.3},
        {FMT_N, 2, nullptr, "1 2", 3, 0.12},
        {FMT_N, 2, nullptr, "12-3", 0, 0},
        {FMT_N, 0, nullptr, "1E5 ", 0, 0},
        {FMT_N, 0, nullptr, "1E5", 3, 1e5},
        {FMT_N, 0, nullptr, "-2.5E-3", 7, -0.0025},
        {FMT_N, 0, nullptr, "E5", 0, 0},
        // Digits beyond the doubles are no number.
        {FMT_N, 0, nullptr, std::string(400, '9'), 0, 0},
        {FMT_GF, 2, nullptr, std::string(320, '1'), 0, 0},
        {FMT_N, 0, nullptr, "1E400", 0, 0},
        {FMT_N, 2, nullptr, "A12", -1, 0},
        {FMT_N, 2, nullptr, "12A", -3, 0},
        {FMT_N, 0, nullptr, "1..2", 0, 0},
        {FMT_N, 0, nullptr, "--1", 0, 0},
        {FMT_N, 0, nullptr, "1,234", 5, 1234},
        {FMT_N, 0, nullptr, "    ", 4, 0},
        {FMT_G, 0, nullptr, "+7", 2, 7},
        {FMT_GF, 0, nullptr, "1.5E+20", 7, 1.5e20},
        {FMT_PIC, 2, "$$$,$$#.##", " $1,234.50", 10, 1234.5},
        {FMT_PIC, 2, "ZZ#.##CR", " 12.34CR", 8, 12.34},
        {FMT_PIC, 0, "###D##", "123-45", 6, 12345},
        {FMT_PD, 0, nullptr, std::string("\x00\x12\x3C", 3), 3, 123},
        {FMT_PD, 0, nullptr, std::string("\x00\x12\x3D", 3), 3, -123},
        {FMT_PD, 0, nullptr, std::string("\x00\x12\x30", 3), 3, -123},
        {FMT_PD, 2, nullptr, std::string("\x00\x12\x3F", 3), 3, 1.23},
        {FMT_PD, 0, nullptr, std::string("\x00\x00\x00", 3), 0, 0},
        {FMT_PD, 0, nullptr, std::string("\x00\xA2\x3F", 3), -1, 0},
        {FMT_PD, 0, nullptr, std::string("\x00\x12\x3A", 3), 0, 0},
        {FMT_ZD, 0, nullptr, "012L", 4, -123},
        {FMT_ZD, 0, nullptr, "012}", 4, -120},
        {FMT_ZD, 0, nullptr, "012C", 4, 123},
        {FMT_ZD, 0, nullptr, " 123", 4, 123},
        {FMT_ZD, 0, nullptr, "1J23", 0, 0},
        {FMT_ZD, 0, nullptr, "1 23", 0, 0},
        {FMT_B, 0, nullptr, "\x80", 1, -128},
        {FMT_BL, 0, nullptr, "\x02\x01", 2, 258},
        {FMT_BH, 0, nullptr, "\x01\x02", 2, 258},
        {FMT_BH, 2, nullptr, "\xFF\xFE", 2, -0.02},
        {FMT_B, 0, nullptr, "\x01\x02\x03\x04\x05", 0, 0},
        {FMT_DL, 0, nullptr, std::string("\x6F\x26\x00", 3), 3, 261209},
        {FMT_DT, 0, nullptr, std::string("\x6F\x26\x00", 3), 3, 261209},
        {FMT_DH, 0, nullptr, std::string("\x00\x26\x6F", 3), 3, 261209},
    };
    for (const ReadCase& c : cases) {
        double value = -999;
        int result = read(c.code, c.field, &value, c.decimals, c.picture);
        EXPECT_EQ(result, c.result) << "code " << c.code << " [" << c.field << "]";
        // The value is compared only when both results are positive, so a wrong result is reported
        // once and not followed by a misleading value mismatch.
        if (c.result > 0 && result > 0) {
            EXPECT_NEAR(value, c.value, 1e-9) << "code " << c.code << " [" << c.field << "]";
        }
    }
}

TEST_F(FieldFormatTest, SettingsChangeReading)
{
    double value = 0;
    // With this setting a field without a point is taken as whole units, so the 2 decimals no
    // longer divide: 12345 stays 12345 instead of 123.45.
    settings.decimalRequired = 1;
    EXPECT_EQ(read(FMT_N, "12345", &value, 2), 5);
    EXPECT_EQ(value, 12345);
    EXPECT_EQ(read(FMT_N, "1 2", &value, 2), 3);
    EXPECT_EQ(value, 12);
    // Put back by hand, because the later steps use the same settings object.
    settings.decimalRequired = 0;

    // S36MODE: a last half-byte of 0 is no longer a sign.
    settings.s36Mode = 1;
    // Without the setting these bytes read as -123.
    EXPECT_EQ(read(FMT_PD, std::string("\x00\x12\x30", 3), &value), 0);
    settings.s36Mode = 0;

    // The inverted decimal point.
    settings.decimalPoint = ',';
    settings.thousandsSeparator = '.';
    // The point now groups thousands and the comma starts the decimals.
    EXPECT_EQ(read(FMT_N, "1.234,5", &value), 7);
    EXPECT_DOUBLE_EQ(value, 1234.5);
    EXPECT_EQ(write(FMT_N, 2.5, 6, 2), "  2,50");
    // The picture keeps its usual comma and point; only the characters written to the field are
    // exchanged.
    EXPECT_EQ(write(FMT_PIC, 1234.5, 10, 2, "$$$,$$#.##"), " $1.234,50");
}

TEST_F(FieldFormatTest, IeeeFieldsRoundTripAndSwap)
{
    const double values[] = {0, -1.5, 1e300, 3.25};
    for (double v : values) {
        for (int swap = 0; swap <= 1; swap++) {
            double back = 0;
            std::string l = write(FMT_L, v, 9, 0, nullptr, 0, swap);
            // This stops the test if the write failed, since the next line indexes the ninth byte.
            ASSERT_EQ(l.size(), 9u);
            // An L field is the eight bytes of the double and a zero byte, which stays last
            // whether or not the bytes are swapped.
            EXPECT_EQ(l[8], 0);
            EXPECT_EQ(read(FMT_L, l, &back, 0, nullptr, swap), 9);
            EXPECT_EQ(back, v);
            std::string d = write(FMT_D, v, 8, 0, nullptr, 0, swap);
            EXPECT_EQ(read(FMT_D, d, &back, 0, nullptr, swap), 8);
            EXPECT_EQ(back, v);
        }
    }
    std::string plain = write(FMT_D, 3.25, 8), swapped = write(FMT_D, 3.25, 8, 0, nullptr, 0, 1);
    // The round trips above would also pass if both directions ignored the flag, so this checks
    // that swapping really reverses all eight bytes.
    EXPECT_EQ(std::string(plain.rbegin(), plain.rend()), swapped);

    double back = 0;
    EXPECT_EQ(write(FMT_S, 3.25, 4).size(), 4u);
    EXPECT_EQ(read(FMT_S, write(FMT_S, 3.25, 4), &back), 4);
    // Four bytes hold single precision. 3.25 is exact there, so equality is fair; a value such as
    // 0.1 would come back changed.
    EXPECT_EQ(back, 3.25);
    settings.s36Mode = 1;
    // In this mode the field may be five bytes wide, with a zero byte after the four of the
    // number.
    std::string s36 = write(FMT_S, 3.25, 5);
    ASSERT_EQ(s36.size(), 5u);
    EXPECT_EQ(s36[4], 0);
    EXPECT_EQ(read(FMT_S, s36, &back), 5);
}

TEST_F(FieldFormatTest, BinaryByteSwapFlag)
{
    // B normally puts the low byte first, 02 01 for 258, and the flag turns that round.
    EXPECT_EQ(write(FMT_B, 258, 2, 0, nullptr, 0, 1), "\x01\x02");
    double value = 0;
    EXPECT_EQ(read(FMT_B, "\x01\x02", &value, 0, nullptr, 1), 2);
    EXPECT_EQ(value, 258);
    // DT ignores the flag on output; read with it, the day number stays unconverted.
    EXPECT_EQ(write(FMT_DT, 261209, 3, 0, nullptr, 0, 1), std::string("\x6F\x26\x00", 3));
    EXPECT_EQ(read(FMT_DT, std::string("\x00\x26\x6F", 3), &value, 0, nullptr, 1), 3);
    EXPECT_EQ(value, 9839);
}

TEST(DigitStrings, RoundingAndDecimalDigits)
{
    char digits[64];
    int dec;
    bool negative;
    // The digits carry no point or sign. The point belongs after the first 4 of them, so 123450
    // means 1234.50, and the sign comes back separately.
    toDecimalDigits(-1234.5, 6, digits, &dec, &negative);
    EXPECT_STREQ(digits, "123450");
    EXPECT_EQ(dec, 4);
    EXPECT_TRUE(negative);
    toDecimalDigits(0, 3, digits, &dec, &negative);
    EXPECT_STREQ(digits, "000");
    EXPECT_EQ(dec, 0);

    char a[] = "1249";
    // Rounding edits the array in place. The fourth digit, 9, lifts 124 to 125; only the three
    // kept digits are compared, as the rest is not part of the result.
    EXPECT_EQ(roundDigitString(a, 3), 0);
    EXPECT_EQ(std::string(a, 3), "125");
    char b[] = "9996";
    // The carry runs through all the nines and adds a digit in front, so 999 becomes 1000. The
    // answer 1 reports this, so that a caller can move the decimal point.
    EXPECT_EQ(roundDigitString(b, 3), 1);
    EXPECT_STREQ(b, "1000");
    char c[] = "5";
    // A negative digit count leaves the string untouched.
    EXPECT_EQ(roundDigitString(c, -1), 0);
    EXPECT_STREQ(c, "5");
    char d[] = "1111111111111119999";
    // The sixteenth digit, a 9, lifts the fifteenth from 1 to 2.
    EXPECT_EQ(roundDigitString(d, 17), 0);   // limited to 15
    EXPECT_EQ(std::string(d, 15), "111111111111112");
}

TEST(DayNumbers, PartsMasksAndValues)
{
    EXPECT_EQ(dayNumberFromParts(19, 0, 1, 1), 1);
    // 2000 is a leap year because 400 divides it; 1900 is not, so its 29 February gives 0.
    EXPECT_NE(dayNumberFromParts(20, 0, 2, 29), 0);
    EXPECT_EQ(dayNumberFromParts(19, 0, 2, 29), 0);
    EXPECT_EQ(dayNumberFromParts(24, 0, 1, 1), 0);
    // Century -1 means none was given, and year 99 is then taken as 1999.
    EXPECT_EQ(dayNumberFromParts(-1, 99, 12, 31), 36524);
    EXPECT_EQ(dayNumberFromValue(991231, "YMD"), 36524);
    EXPECT_EQ(dayNumberFromValue(19991231, "YMD"), 36524);   // read again as CYMD
    EXPECT_EQ(dayNumberFromValue(-1, "YMD"), 0);
    char text[40];
    formatDayNumber(1, "DAY", text, sizeof(text));
    EXPECT_STREQ(text, "Monday");
    formatDayNumber(0, "D3", text, sizeof(text));
    EXPECT_STREQ(text, "Sun");
    // Day 1 is a Monday and weekdays must also run backwards through 0, where a plain remainder
    // would turn negative.
    formatDayNumber(-1, "D3", text, sizeof(text));
    EXPECT_STREQ(text, "Sat");
    // With a null buffer no text is written and only the number is returned, here 12, 09 and 26
    // run together.
    EXPECT_EQ(formatDayNumber(46364, "M/D/Y", nullptr, 0), 120926);
    formatDayNumber(46364, "MONTH D, CY", text, sizeof(text));
    EXPECT_STREQ(text, "December 09, 2026");
}

}  // namespace
