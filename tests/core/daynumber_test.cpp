// Day numbers, date parts and date masks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/config.h"
#include "core/utils.h"
#include "core/daynumber.h"

namespace {

// Compares the conversions between day numbers, date parts, date numbers, texts and masks with
// worked values, and turns day numbers into parts and back. Day 1 is 1900-01-01 and earlier days
// run down through 0 into negative numbers, yet 0 is also the result for no date. The base
// century, base year and two options are global, so the fixture saves them before a test and puts
// them back after it.
struct DateOptions : ::testing::Test {
    void SetUp() override
    {
        saved[0] = optionSet[18];
        saved[1] = optionSet[21];
        saved[2] = baseCentury;
        saved[3] = baseYear;
    }
    void TearDown() override
    {
        // Googletest runs this even when an ASSERT ends the test early, so a changed option never
        // reaches the next test.
        optionSet[18] = saved[0];
        optionSet[21] = saved[1];
        baseCentury = saved[2];
        baseYear = saved[3];
    }
    int32_t saved[4];
};

std::string format(int32_t dayNumber, const char* mask)
{
    char out[64];
    EXPECT_EQ(formatDayNumber(dayNumber, mask, out, sizeof out), 0);
    return out;
}

std::string normalized(const char* mask)
{
    char out[64];
    EXPECT_EQ(normalizeDateMask(mask, static_cast<int>(strlen(mask)), out, sizeof out), 0);
    return out;
}

TEST_F(DateOptions, DayNumbersFromParts)
{
    // The counts can be worked by hand: 1900 to 1999 holds 100 * 365 days and 24 leap days, 36524
    // in all, and 29 February lies 59 days after 1 January. An expected 0 means the parts are
    // refused.
    struct { int32_t c, y, m, d, expected; } cases[] = {
        { 19, 0, 1, 1, 1 },
        { 19, 99, 12, 31, 36524 },       // the last day before century 20
        { 20, 0, 1, 1, 36525 },
        { 20, 0, 2, 29, 36525 + 59 },    // 2000 is a leap year
        { 19, 0, 2, 29, 0 },             // 1900 is not
        { 20, 4, 2, 29, 36525 + 4 * 365 + 1 + 59 },
        { 21, 0, 2, 29, 0 },
        { 17, 0, 1, 1, -73047 },
        { 23, 99, 12, 31, 182621 },
        { 24, 0, 1, 1, 0 },
        { 16, 99, 12, 31, 0 },
        { 19, 0, 13, 1, 0 },
        { 19, 0, 4, 31, 0 },
        { 19, 0, 0, 1, 0 },
        { 19, 0, 1, 0, 0 },
        { 19, 126, 12, 9, 46364 },       // whole hundreds of the year go to the century: 2026-12-09
        { 20, 26, 12, -1, 46356 },       // day -1 is the first
    };
    for (auto& t : cases)
        EXPECT_EQ(dayNumberFromParts(t.c, t.y, t.m, t.d), t.expected) << t.c << " " << t.y << " " << t.m << " " << t.d;
}

TEST_F(DateOptions, BaseYearChoosesTheCentury)
{
    baseCentury = 19;
    baseYear = 50;
    // Century -1 asks for the base rule: a year below baseYear falls in the century after
    // baseCentury, others in baseCentury itself. With 19 and 50, year 49 is 2049 and year 50 is
    // 1950.
    EXPECT_EQ(dayNumberFromParts(-1, 49, 1, 1), dayNumberFromParts(20, 49, 1, 1));
    EXPECT_EQ(dayNumberFromParts(-1, 50, 1, 1), dayNumberFromParts(19, 50, 1, 1));
    baseYear = 0;
    EXPECT_EQ(dayNumberFromParts(-1, 49, 1, 1), dayNumberFromParts(19, 49, 1, 1));
    EXPECT_EQ(dayNumberFromParts(-1, 1999, 3, 1), dayNumberFromParts(19, 99, 3, 1));
}

TEST_F(DateOptions, PartsRoundTripOverTheWholeRange)
{
    int32_t c, y, m, d;
    for (int32_t n = FIRST_DAY_NUMBER; n <= LAST_DAY_NUMBER; n++) {
        // Zero cannot show a round trip: with option 21 off its parts are all zero, and
        // dayNumberFromParts also returns 0 for a failure.
        if (n == 0)
            continue;
        partsFromDayNumber(n, &c, &y, &m, &d);
        ASSERT_EQ(dayNumberFromParts(c, y, m, d), n) << n;
    }
    partsFromDayNumber(FIRST_DAY_NUMBER - 1, &c, &y, &m, &d);
    // A real date has a month and a day of at least 1, so the sum 0 shows that the parts left by
    // the loop were cleared.
    EXPECT_EQ(c + y + m + d, 0);
    partsFromDayNumber(LAST_DAY_NUMBER + 1, &c, &y, &m, &d);
    EXPECT_EQ(c + y + m + d, 0);
}

TEST_F(DateOptions, DayZeroIsNoDateUnlessOption21)
{
    int32_t c, y, m, d;
    partsFromDayNumber(0, &c, &y, &m, &d);
    EXPECT_EQ(c + y + m + d, 0);
    EXPECT_EQ(format(0, "M/D/CY"), "00/00/0000");
    // Option 21 makes 0 an ordinary day, the one before day 1.
    optionSet[21] = 1;
    partsFromDayNumber(0, &c, &y, &m, &d);
    EXPECT_EQ(c * 1000000 + y * 10000 + m * 100 + d, 18991231);
    EXPECT_EQ(format(0, "M/D/Y"), "12/31/99");
}

TEST_F(DateOptions, Formatting)
{
    EXPECT_EQ(format(1, "DAY"), "Monday");
    // The weekday follows from the count alone, so day 0 has one although its date parts are zero.
    EXPECT_EQ(format(0, "D3"), "Sun");
    EXPECT_EQ(format(-1, "DAY"), "Saturday");
    EXPECT_EQ(format(46364, "Y/M/D"), "26/12/09");
    EXPECT_EQ(format(46364, "CY-M-D"), "2026-12-09");
    EXPECT_EQ(format(46364, "DAY, MONTH D, CY"), "Wednesday, December 09, 2026");
    EXPECT_EQ(format(46364, "D3 M3 D"), "Wed Dec 09");
    EXPECT_EQ(format(46364, "C C"), "20 00");   // a second C writes 0
    EXPECT_EQ(format(99999999, "M/D/Y"), "00/00/00");
    // Without a buffer the result is the parts joined as digits, two for each: 12, 09 and 26 give
    // 120926. Separators and month names add nothing.
    EXPECT_EQ(formatDayNumber(46364, "M/D/Y", nullptr, 0), 120926);
    EXPECT_EQ(formatDayNumber(46364, "CYMD", nullptr, 0), 20261209);
    EXPECT_EQ(formatDayNumber(46364, "MONTH D", nullptr, 0), 9);
    char small[5];
    formatDayNumber(46364, "CY-M-D", small, sizeof small);
    EXPECT_STREQ(small, "2026");   // cut, never past the buffer
}

TEST(DateMasks, Normalizing)
{
    EXPECT_EQ(normalized("mmddyy"), "MDY");
    EXPECT_EQ(normalized("MONTH D, CCYY"), "MONTH D, CY");
    EXPECT_EQ(normalized("MM/DD/CCYY"), "M/D/CY");
    EXPECT_EQ(normalized("M//M"), "M//M");     // literals never count as a repeat
    char out[4];
    // Space is judged by the mask as written out: M/D/Y needs 5 characters and a terminator, too
    // many for 4 bytes, while MMDDYY shrinks to MDY and just fits.
    EXPECT_EQ(normalizeDateMask("M/D/Y", 5, out, sizeof out), 411);
    EXPECT_EQ(normalizeDateMask("MMDDYY", 6, out, sizeof out), 0);
    EXPECT_STREQ(out, "MDY");
}

TEST_F(DateOptions, DayNumbersFromDateNumbers)
{
    baseCentury = 19;
    baseYear = 0;
    int32_t dec31 = dayNumberFromParts(19, 99, 12, 31);
    EXPECT_EQ(dayNumberFromValue(991231, "YMD"), dec31);
    EXPECT_EQ(dayNumberFromValue(19991231, "YMD"), dec31);      // read again as CYMD
    EXPECT_EQ(dayNumberFromValue(20261209, "Y/M/D"), 46364);
    EXPECT_EQ(dayNumberFromValue(120926, "M/D/Y"), dayNumberFromParts(19, 26, 12, 9));
    EXPECT_EQ(dayNumberFromValue(-1, "YMD"), 0);
    EXPECT_EQ(dayNumberFromValue(12311999, "MDY"), dec31);      // the century goes in front of Y
    EXPECT_EQ(dayNumberFromValue(1231, "MD"), dayNumberFromParts(19, 0, 12, 31));   // no Y: year 0
    // MD takes 1231 and leaves 20, but without a Y in the mask there is no place for a century, so
    // the value is refused.
    EXPECT_EQ(dayNumberFromValue(201231, "MD"), 0);
    EXPECT_EQ(dayNumberFromValue(1201991231, "CYMD"), 0);       // leftover with C
    EXPECT_EQ(dayNumberFromValue(991331, "YMD"), 0);
    optionSet[18] = 1;
    EXPECT_EQ(dayNumberFromValue(19991231, "YMD"), dec31);      // extra digits ignored
}

TEST_F(DateOptions, DayNumbersFromTexts)
{
    baseCentury = 19;
    baseYear = 50;
    struct { const char* text; const char* mask; int32_t c, y, m, d; } cases[] = {
        { "12/31/99", "M/D/Y", 19, 99, 12, 31 },
        { "12/31/49", "M/D/Y", 20, 49, 12, 31 },
        { "2026-12-09", "CY-M-D", 20, 26, 12, 9 },
        { "December 09, 2026", "MONTH D, CY", 20, 26, 12, 9 },
        { "wed dec 09 26", "D3 M3 D Y", 20, 26, 12, 9 },
        { "Wednesday 09 DEC 26", "DAY D M3 Y", 20, 26, 12, 9 },
    };
    for (auto& t : cases)
        EXPECT_EQ(dayNumberFromText(t.text, static_cast<int>(strlen(t.text)), t.mask),
                  dayNumberFromParts(t.c, t.y, t.m, t.d)) << t.text;
    EXPECT_EQ(dayNumberFromText("02/30/99", 8, "M/D/Y"), 0);
    // Parts the text leaves out (it ends, or only blanks follow) are today's.
    EXPECT_EQ(dayNumberFromText("12/03", 5, "M/D/Y"), dayNumberFromParts(-1, -1, 12, 3));
    EXPECT_EQ(dayNumberFromText("12/03   ", 8, "M/D/Y"), dayNumberFromParts(-1, -1, 12, 3));
    EXPECT_EQ(dayNumberFromText("December", 8, "MONTH D, CY"), dayNumberFromParts(-1, -1, 12, -1));
    // A part whose place holds something else is no date: never the 1st of
    // the month, nor today's month or year.
    struct { const char* text; const char* mask; } notDates[] = {
        { "1x/31/99", "M/D/Y" }, { "12/3", "M/D/Y" }, { "12/9/26", "M/D/Y" }, { "12/09/2", "M/D/Y" },
        { " 9/12/26", "D/M/Y" }, { "December 9, 2026", "MONTH D, CY" }, { "Decembre 09, 2026", "MONTH D, CY" },
        { "Dez 09 26", "M3 D Y" }, { "Wendsday 09 DEC 26", "DAY D M3 Y" },
    };
    // Number parts must fill two digits: in 12/9/26 the place of D holds "9/", and in 12/09/2 the
    // year is one digit short. Names must be spelled in full as the mask asks.
    for (auto& t : notDates)
        EXPECT_EQ(dayNumberFromText(t.text, static_cast<int>(strlen(t.text)), t.mask), 0) << t.text;
    // A text in which the mask finds no part at all is no date.
    EXPECT_EQ(dayNumberFromText("Smarch 1 99", 11, "MONTH D Y"), 0);
    // Filling in every part from today would turn any text into a date, so at least one must be
    // found.
    EXPECT_EQ(dayNumberFromText("ab/cd/ef", 8, "M/D/Y"), 0);
}

}  // namespace
