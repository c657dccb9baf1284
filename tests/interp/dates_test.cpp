// DATE, DAYS, DATE$ and TIME$ with the clock and the time zone fixed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/utils.h"
#include "interp/dates.h"
#include "core/daynumber.h"
#include "link/fieldsconfig.h"

namespace {

// 2026-12-09 12:00:00 UTC, day 46364.
const time_t NOON_2026_12_09 = 1796817600;

// Checks the date and time functions against a pinned clock. SetUp fixes the zone at UTC, the
// default mask at Y/M/D and the clock offset at noon; the tests then call dateFunction through
// numeric and dateText, with operands built by number and text. Zone, mask and offset are shared
// by the whole process, so TearDown restores the first two and zeroes the offset before another
// test runs.
struct Dates : ::testing::Test {
    void SetUp() override
    {
        const char* tz = getenv("TZ");
        // The value is copied because setenv may invalidate the pointer getenv gave. hadTz keeps
        // an unset variable apart from an empty one.
        savedTz = tz ? tz : "";
        hadTz = tz != nullptr;
        setenv("TZ", "UTC0", 1);
        tzset();
        strcpy(savedMask, fieldsconfig.dateFormat);
        setDefaultDateMask("Y/M/D");
        // The clock reads 9 December 2026, noon.
        dateTimeOffset = static_cast<int32_t>(NOON_2026_12_09 - time(nullptr));
    }
    void TearDown() override
    {
        dateTimeOffset = 0;
        strcpy(fieldsconfig.dateFormat, savedMask);
        if (hadTz)
            setenv("TZ", savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    static DateOperand number(double x)
    {
        DateOperand o;
        o.kind = DateOperand::NUMBER;
        o.number = x;
        return o;
    }
    // The operand borrows the bytes, so the string must outlive it. The length leaves out the
    // terminating zero.
    static DateOperand text(const char* s)
    {
        DateOperand o;
        o.kind = DateOperand::STRING;
        o.bytes = s;
        o.length = static_cast<int32_t>(strlen(s));
        return o;
    }
    // DATE or DAYS: the number, or the negated error.
    static double numeric(int kind, const DateOperand* a = nullptr, const DateOperand* b = nullptr)
    {
        // No case expects this start value, so a call that answers 0 without storing a number
        // shows up.
        double r = -12345;
        int e = dateFunction(kind, &r, sizeof r, a, b);
        return e ? e : r;
    }
    static std::string dateText(const DateOperand* a = nullptr, const DateOperand* b = nullptr)
    {
        char out[DATE_TEXT_BUFFER];
        int n = dateFunction(DATE_STRING_FUNCTION, out, sizeof out, a, b);
        if (n < 0)
            return "error " + std::to_string(-n);
        // A non-negative answer is the text's length without its terminating zero.
        EXPECT_EQ(n, static_cast<int>(strlen(out)));
        return out;
    }

    std::string savedTz;
    bool hadTz = false;
    char savedMask[10];
};

TEST_F(Dates, TodayFromTheClockPlusTheOffset)
{
    EXPECT_EQ(dayNumberAtTime(NOON_2026_12_09), 46364);
    // Noon leaves nearly twelve hours before a slow run could reach the next day.
    EXPECT_EQ(todayDayNumber(), 46364);
    EXPECT_EQ(dayNumberAtTime(0), dayNumberFromParts(19, 70, 1, 1));
    // EST5 is five hours behind UTC, so 03:00 UTC on the 9th still falls on the 8th. tzset makes
    // the C library take up the new zone.
    setenv("TZ", "EST5", 1);
    tzset();
    EXPECT_EQ(dayNumberAtTime(NOON_2026_12_09 - 9 * 3600), 46363);   // 22:00 the day before, local
}

TEST_F(Dates, DateAndDateText)
{
    EXPECT_EQ(numeric(DATE_FUNCTION), 261209);
    EXPECT_EQ(dateText(), "26/12/09");
    DateOperand day1 = number(1), mask = text("M/D/CY"), longMask = text("MONTH DD, CCYY (DAY)");
    // The number is the mask's digits run together: 01, 01 and 1900 make 01011900, which loses its
    // leading zero. The text form keeps it.
    EXPECT_EQ(numeric(DATE_FUNCTION, &day1, &mask), 1011900);
    EXPECT_EQ(dateText(&day1, &mask), "01/01/1900");
    EXPECT_EQ(dateText(&mask), "12/09/2026");                 // one string operand is the mask
    EXPECT_EQ(dateText(&longMask), "December 09, 2026 (Wednesday)");
    DateOperand zero = number(0), fraction = number(46364.9);
    EXPECT_EQ(dateText(&zero), "00/00/00");
    EXPECT_EQ(dateText(&fraction), "26/12/09");               // truncated
}

TEST_F(Dates, StarMakesTheDefaultMask)
{
    DateOperand star = text("*M/D/CY");
    // The new mask already applies to the call that sets it: 12, 09 and 2026 make 12092026.
    EXPECT_EQ(numeric(DATE_FUNCTION, &star), 12092026);
    EXPECT_STREQ(defaultDateMask(), "M/D/CY");
    EXPECT_EQ(dateText(), "12/09/2026");
    // Doubled letters shrink before the mask is stored: MM, DD and CCYY become M, D and CY, so the
    // default reads as before.
    DateOperand same = text("*MM/DD/CCYY");
    EXPECT_EQ(dateText(&same), "12/09/2026");
    EXPECT_STREQ(defaultDateMask(), "M/D/CY");
    DateOperand tooLong = text("*MM/DD/CC/YY");
    EXPECT_EQ(numeric(DATE_FUNCTION, &tooLong), -411);
    EXPECT_EQ(dateText(&tooLong), "error 411");
    EXPECT_STREQ(defaultDateMask(), "M/D/CY");
    std::string huge(300, 'X');
    DateOperand overflow = text(huge.c_str());
    EXPECT_EQ(numeric(DATE_FUNCTION, &overflow), -411);   // does not normalise into its buffer
}

TEST_F(Dates, Days)
{
    // A value that makes no date gives 0, not an error code. Numbers are split from the right:
    // 20261209 gives day 09, month 12 and year 26, and the 20 left over is the century.
    struct { DateOperand value; const char* mask; double expected; } cases[] = {
        { number(261209), nullptr, 9839 },           // BASEYEAR 1900: 26 is 1926
        { number(12092026), "M/D/CY", 46364 },
        { number(1000000000), nullptr, 0 },
        { number(99999999), nullptr, 0 },
        { number(-1), nullptr, 0 },
        { number(20261209), nullptr, 46364 },        // leftover digits: a century before Y
        { text("26/12/09"), "Y/M/D", 9839 },
        { text("2026/12/09"), "CY/M/D", 46364 },
        { text("December 9, 2026"), "MONTH D, CY", 0 },   // "9," is no day: no date
        { text("December 09, 2026"), "MONTH D, CY", 46364 },
        { text("99/99/99"), nullptr, 0 },
        { text("no date"), nullptr, 0 },
        { text("02/30/26"), "M/D/Y", 0 },
    };
    for (auto& c : cases) {
        // Without a mask a null pointer is passed, not this empty operand, so the default Y/M/D
        // applies.
        DateOperand mask = text(c.mask ? c.mask : "");
        EXPECT_EQ(numeric(DAYS_FUNCTION, &c.value, c.mask ? &mask : nullptr), c.expected)
            << (c.value.bytes ? c.value.bytes : std::to_string(c.value.number));
    }
    // A lone string is DAYS' day value, not its mask.
    DateOperand lone = text("26/12/09");
    EXPECT_EQ(numeric(DAYS_FUNCTION, &lone), 9839);
}

TEST_F(Dates, TimeOfDay)
{
    char out[9];
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds past noon.
    timeOfDayText(NOON_2026_12_09 + 3723, out);
    EXPECT_STREQ(out, "13:02:03");
    setenv("TZ", "EST5", 1);
    tzset();
    timeOfDayText(NOON_2026_12_09, out);
    EXPECT_STREQ(out, "07:00:00");
    // The TIME command moves the clock an hour ahead: TIME$ follows.
    dateTimeOffset = static_cast<int32_t>(NOON_2026_12_09 - time(nullptr)) + 3600;
    // The zone is still EST5, so 13:00 UTC reads 08:00. Only the hour is compared, because the
    // real clock keeps running.
    timeFunction(out);
    EXPECT_EQ(std::string(out, 3), "08:");
}

}  // namespace
