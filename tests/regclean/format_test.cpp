// The format and scan engines with the integer, real and text conversions,
// under the built-in United States conventions and under a German locale.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "regcleantest.h"
#include "regclean/framework/format.h"
#include "regclean/framework/stringdata.h"

namespace {

// The US conventions are set after the base set-up, so the dollar sign, the comma groups and the
// decimal point in the expected texts below do not depend on the locale the tests are started
// under.
class FormatEngine : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        useUSLocale();
    }
    // The arguments go on to a variadic call unchecked, so a caller must pass exactly the type
    // that the letter and size flags take. The result becomes a std::string before the local
    // buffer goes, which also makes EXPECT_EQ compare contents and not pointers. An expected text
    // must stay below 512 characters, or it would be cut.
    template <typename... Args>
    static std::string format(const char* spec, Args... args)
    {
        char buffer[512];
        zafSprintf(buffer, sizeof buffer, spec, args...);
        return buffer;
    }
};

TEST_F(FormatEngine, Integers)
{
    struct Case { const char* format; int value; const char* expected; };
    // Several rows differ from the C library or show a wrap: "% d" puts no blank before 42, and
    // "%@d" writes a negative number in parentheses. With "%hd" 70000 keeps its low 16 bits, 70000
    // - 65536 = 4464. In "%08.3d" the precision switches zero padding off, so 7 becomes 007 and
    // then gets five blanks.
    const Case cases[] = {
        {"%d", -42, "-42"}, {"%+d", 42, "+42"}, {"% d", 42, "42"}, {"%i", 7, "7"},
        {"%5d", 42, "   42"}, {"%-5d|", 42, "42   |"}, {"%05d", -42, "-0042"}, {"%.5d", 42, "00042"},
        {"%08.3d", 7, "     007"}, {"%.0d", 0, ""}, {"%#o", 8, "010"}, {"%o", 8, "10"}, {"%#x", 255, "0xff"},
        {"%#x", 0, "0"}, {"%X", 255, "FF"}, {"%#06x", 255, "0x00ff"}, {"%u", -1, "4294967295"},
        {"%hd", 70000, "4464"}, {"%hu", -1, "65535"}, {"%@d", -5, "(5)"}, {"%$d", 5, "$5"},
        {"%$d", -5, "-$5"}, {"%,d", 1234567, "1,234,567"}, {"%,d", -999, "-999"}, {"%,d", 1000, "1,000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format(c.format, c.value), c.expected) << c.format << " of " << c.value;
    EXPECT_EQ(format("[%*d]", 4, 7), "[   7]");
    // A negative width taken from the arguments means left-justified in its absolute value, just
    // as "%-4d" would.
    EXPECT_EQ(format("[%*d]", -4, 7), "[7   ]");
    EXPECT_EQ(format("[%.*d]", 3, 7), "[007]");
    // 5000000000 - 4294967296 leaves 705032704.
    EXPECT_EQ(format("%ld", 5000000000L), "705032704");   // 32 bits, as the framework's integers
}

TEST_F(FormatEngine, Reals)
{
    struct Case { const char* format; double value; const char* expected; };
    const double inf = std::numeric_limits<double>::infinity();
    // Ties round away from zero on the decimal digits: 0.125 gives 0.13, 2.5 gives 3 and 2.25
    // gives 2.3, where rounding to even would give 0.12, 2 and 2.2. A value that rounds to zero
    // loses its minus, as -0.001 does with two digits. NaN ignores the width of 10. "%g" changes
    // to an exponent once it reaches the precision of 6: 100000 has exponent 5 and stays plain,
    // 1234567 has 6.
    const Case cases[] = {
        {"%f", 1.5, "1.500000"}, {"%e", 0, "0.000000e+00"}, {"%g", 0.00001, "1e-05"}, {"%G", 1e-10, "1E-10"},
        {"%.30f", 0.5, "0.500000000000000000000000000000"}, {"%f", inf, "+Inf"}, {"%f", -inf, "-Inf"},
        {"%10f", std::nan(""), "NaN"}, {"%.2f", 0.125, "0.13"}, {"%.0f", 2.5, "3"}, {"%.2f", -0.001, "0.00"},
        {"%.1f", 9.96, "10.0"}, {"%.2e", 9.999, "1.00e+01"}, {"%e", 123.456, "1.234560e+02"},
        {"%E", -0.5, "-5.000000E-01"}, {"%g", 100000, "100000"}, {"%g", 1234567, "1.23457e+06"},
        {"%g", 0.5, "0.5"}, {"%g", 0, "0"}, {"%#.0f", 3, "3."}, {"%10.2f", 3.14159, "      3.14"},
        {"%-8.1f|", 2.25, "2.3     |"}, {"%08.2f", -1.5, "-0001.50"}, {"%+.1f", 1, "+1.0"},
        {"%$.2f", -1.5, "-$1.50"}, {"%@.1f", -2, "(2.0)"}, {"%,.2f", 1234567.891, "1,234,567.89"},
        {"%.3f", 1e21, "1000000000000000000000.000"}, {"%.0e", 5e-324, "5e-324"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format(c.format, c.value), c.expected) << c.format << " of " << c.value;
}

TEST_F(FormatEngine, TextConversions)
{
    struct Case { const char* format; const char* value; const char* expected; };
    // The zero flag pads text as well, a precision cuts it, and a null pointer prints as a word
    // instead of being read.
    const Case cases[] = {
        {"%5s", "ab", "   ab"}, {"%-5s|", "ab", "ab   |"}, {"%05s", "ab", "000ab"}, {"%.1s", "abc", "a"},
        {"%s", nullptr, "(null)"}, {"<%s>", "", "<>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format(c.format, c.value), c.expected) << c.format;
    EXPECT_EQ(format("%c%3c", 'x', 'y'), "x  y");
}

TEST_F(FormatEngine, PercentUnregisteredLettersAndCounts)
{
    EXPECT_EQ(format("100%%"), "100%");
    // A letter without a registered conversion is printed as itself, while a specification that
    // ends before its letter, as in the next check, prints nothing.
    EXPECT_EQ(format("%k"), "k");
    EXPECT_EQ(format("cut %-5"), "cut ");
    int32_t n = 0;
    int16_t h = 0;
    // "%n" stores the count of characters written so far and prints nothing: 3 after abc, then 5
    // once 12 has followed. The h flag makes the destination 16 bits wide, so the pointer types
    // must match.
    EXPECT_EQ(format("abc%n%d%hn", &n, 12, &h), "abc12");
    EXPECT_EQ(n, 3);
    EXPECT_EQ(h, 5);
}

TEST_F(FormatEngine, OutputIsCutAtTheBuffersCapacity)
{
    char buffer[8];
    // With no zero left in the buffer, EXPECT_STREQ can succeed only if the call wrote the
    // terminator itself.
    memset(buffer, 'q', sizeof buffer);
    // The return value is the count of characters stored without the terminator, 7 of the 12 here,
    // and not the length the full text would need as with snprintf.
    EXPECT_EQ(zafSprintf(buffer, sizeof buffer, "%s", "abcdefghijkl"), 7);
    EXPECT_STREQ(buffer, "abcdefg");
    // The padding alone overfills the buffer, so neither the digit nor the text after it arrives.
    EXPECT_EQ(zafSprintf(buffer, sizeof buffer, "%1000000d|%s", 1, "tail"), 7);
    EXPECT_STREQ(buffer, "       ");
    // The full number has 301 digits before its decimal point; the first seven are kept.
    EXPECT_EQ(zafSprintf(buffer, sizeof buffer, "%.24f", 1e300), 7);
    EXPECT_STREQ(buffer, "1000000");
    // A capacity of one has room for the terminator alone.
    EXPECT_EQ(zafSprintf(buffer, 1, "abc"), 0);
    EXPECT_STREQ(buffer, "");
}

// Each runs in a process of its own, started afresh, so no conversion is
// registered before the test's own statements.
TEST(FormatConversions, MoreThanFortyRegistrationsAreRefused)
{
    // The fast style would fork the running process together with whatever earlier tests had
    // registered; this style executes the test program again for the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Each table takes 40 entries: 14 + 26 for output and 17 + 23 for input. The bound of 100 ends
    // the loops even if a registration is never refused. The child's findings reach the parent
    // through its exit status, so both counts are folded into 0 or 1.
    EXPECT_EXIT(
        {
            RegisterIntegerConversions();
            RegisterRealConversions();
            RegisterStringConversions();
            int accepted = 0;
            while (RegisterOutputConversion('k', nullptr) && accepted < 100)
                accepted++;
            int acceptedInput = 0;
            while (RegisterInputConversion('k', nullptr) && acceptedInput < 100)
                acceptedInput++;
            // The built-in conversions hold 14 output and 17 input entries.
            std::exit(accepted == 26 && acceptedInput == 23 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FormatConversions, AScanBeforeAnyFormatKnowsEveryLetter)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No registration and no format call comes first in the child, so the scan has to make its
    // letters known by itself.
    EXPECT_EXIT(
        {
            int32_t a = 0;
            double d = 0;
            std::exit(zafScan("12 2.5", "%d %lf", &a, &d) == 2 && a == 12 && d == 2.5 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Deriving from FormatEngine brings the US conventions along, so a dot is the decimal point in
// these inputs.
class ScanEngine : public FormatEngine {};

TEST_F(ScanEngine, Integers)
{
    int32_t a = -1, b = -1;
    // A number must end at a blank, at the end of the input or at the literal the format expects
    // next. Letters directly behind the digits make the conversion fail, where sscanf would assign
    // 12.
    EXPECT_EQ(zafScan("12abc", "%d", &a), 0);
    EXPECT_EQ(zafScan("12 abc", "%d", &a), 1);
    EXPECT_EQ(a, 12);
    // Parentheses mean a negative number, the counterpart of the "%@d" output.
    EXPECT_EQ(zafScan("(12)", "%d", &a), 1);
    EXPECT_EQ(a, -12);
    EXPECT_EQ(zafScan("-0", "%d", &a), 1);
    EXPECT_EQ(a, 0);
    // The 9 is no octal digit, and the field is refused as a whole instead of giving 1.
    EXPECT_EQ(zafScan("19", "%o", &a), 0);
    // "%i" takes the base from the prefix: 0x1F is 31, and 017 is octal, 8 + 7 = 15.
    EXPECT_EQ(zafScan("0x1F 017", "%i %i", &a, &b), 2);
    EXPECT_EQ(a, 31);
    EXPECT_EQ(b, 15);
    EXPECT_EQ(zafScan("ff", "%x", &a), 1);
    EXPECT_EQ(a, 255);
    // A starred conversion reads its field but takes no argument and is not counted.
    EXPECT_EQ(zafScan("1 2", "%*d %d", &b), 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(zafScan("5%", "%d%%", &a), 1);
    EXPECT_EQ(zafScan("5,6", "%d,%d", &a, &b), 2);
    EXPECT_EQ(b, 6);
    int16_t h = 0;
    EXPECT_EQ(zafScan("70000", "%hd", &h), 1);
    EXPECT_EQ(h, 4464);
    long l = 0;
    // On a 64-bit little-endian platform, storing only the low four bytes would leave 4294967289
    // here, so this also shows that the whole long is written.
    EXPECT_EQ(zafScan("-7", "%ld", &l), 1);
    EXPECT_EQ(l, -7);
    // A format that breaks off after a percent sign gives -1, even though the number before it was
    // read.
    EXPECT_EQ(zafScan("12", "%d%", &a), -1);
    EXPECT_EQ(zafScan("x", "%y", &a), 0);
    int32_t n = 0;
    // "%n" is not counted as an assignment. It gives the input position, two blanks and two
    // digits, without the blank that follows.
    EXPECT_EQ(zafScan("  42 ", " %d%n", &a, &n), 1);
    EXPECT_EQ(n, 4);
}

TEST_F(ScanEngine, Reals)
{
    double d = 0;
    float f = 0;
    EXPECT_EQ(zafScan("1.5e3", "%lf", &d), 1);
    EXPECT_EQ(d, 1500.0);
    // Without the l flag the destination is a float; a double there would get only half its bytes
    // written.
    EXPECT_EQ(zafScan("1.5e3", "%f", &f), 1);
    EXPECT_EQ(f, 1500.0f);
    EXPECT_EQ(zafScan("(2.25)", "%lf", &d), 1);
    EXPECT_EQ(d, -2.25);
    EXPECT_EQ(zafScan("-1e-2", "%lg", &d), 1);
    EXPECT_EQ(d, -0.01);
    EXPECT_EQ(zafScan("0", "%lf", &d), 1);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(zafScan("1.5x", "%lf", &d), 0);
    EXPECT_EQ(zafScan(".", "%lf", &d), 0);
    // The capital letter takes a double without needing the l flag.
    EXPECT_EQ(zafScan("3.25", "%E", &d), 1);
    EXPECT_EQ(d, 3.25);
}

TEST_F(ScanEngine, Texts)
{
    char word[32] = "", rest[32] = "";
    int32_t n = 0;
    // "%s" skips leading blanks, and they count for "%n": two blanks and two letters make 4.
    EXPECT_EQ(zafScan("  ab cd", "%s%n", word, &n), 1);
    EXPECT_STREQ(word, "ab");
    EXPECT_EQ(n, 4);
    EXPECT_EQ(zafScan("x", "%[0-9]", word), 0);
    EXPECT_EQ(zafScan("123abc", "%[0-9]%s", word, rest), 2);
    EXPECT_STREQ(word, "123");
    EXPECT_STREQ(rest, "abc");
    // A closing bracket that stands first in the set is a member of it, and the second one ends
    // the set.
    EXPECT_EQ(zafScan("ab]c", "%[]ab]", word), 1);
    EXPECT_STREQ(word, "ab]");
    EXPECT_EQ(zafScan("hello world", "%[^ ]", word), 1);
    EXPECT_STREQ(word, "hello");
    EXPECT_EQ(zafScan("abcdef", "%3c", word), 1);
    // The three characters are compared by length because "%3c" is not expected to end them with a
    // zero; word still holds the tail of an earlier result.
    EXPECT_EQ(std::string(word, 3), "abc");
    EXPECT_EQ(zafScan("abcdef", "%2s", word), 1);
    EXPECT_STREQ(word, "ab");
    EXPECT_EQ(zafScan("a-z", "%[z-a]", word), 1);   // not a range: z, minus and a
    EXPECT_STREQ(word, "a-z");
}

TEST_F(ScanEngine, StringDataReadsAndWritesThroughFormatLines)
{
    ZafStringData text("hello");
    char buffer[64];
    // Only the first line of the format is used: two brackets and a field of 8 make 10 characters.
    EXPECT_EQ(text.FormattedText(buffer, sizeof buffer, "[%8s]\nsecond line"), 10);
    EXPECT_STREQ(buffer, "[   hello]");
    // The five letters and their terminator need 6 bytes. Here the call gives 0 instead of a cut
    // text.
    EXPECT_EQ(text.FormattedText(buffer, 5, "%s"), 0);
    EXPECT_EQ(text.FormattedText(buffer, sizeof buffer, "plain"), 5);
    EXPECT_EQ(text.FormattedText(nullptr, 10, "%s"), 0);
    // The first line does not match; the second assigns.
    EXPECT_EQ(text.SetFormattedText("value", "x%s\n%s"), 0);
    EXPECT_STREQ(text.Text(), "value");
    std::string longValue(300, 'w');
    text.SetFormattedText(longValue.c_str(), "%s");
    EXPECT_EQ(text.Text(), longValue);
    EXPECT_EQ(text.SetFormattedText(nullptr, "%s"), 0);
}

TEST(FormatLine, CutsAtSixtyThreeCharacters)
{
    char line[ZAF_FORMAT_LINE_SIZE];
    std::string text = std::string(100, 'a') + "\nnext";
    // The line is cut, but the result still points behind the newline: the 37 letters that did not
    // fit are skipped and not taken for the next line.
    const char* rest = FormatLine(line, text.c_str());
    EXPECT_EQ(strlen(line), 63u);
    EXPECT_STREQ(rest, "next");
    // Null means that no further line follows, which is how a caller walking the lines knows to
    // stop.
    EXPECT_EQ(FormatLine(line, rest), nullptr);
    EXPECT_STREQ(line, "next");
    EXPECT_EQ(FormatLine(line, ""), nullptr);
    EXPECT_STREQ(line, "");
}

// The German conventions of a locale in code page 850: decimal comma, digit
// groups of three joined by dots, the currency after the amount.
class GermanLocale : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The locale has to be in force before I18nInitialize, which takes the conventions from
        // it.
        useTestLocale("de_DE.IBM850");
        zafDataManager = new ZafDataManager;
        I18nInitialize(nullptr);
    }
};

TEST_F(GermanLocale, FormatsWithTheLocalesDecimalPointAndGrouping)
{
    struct Case { const char* format; double value; const char* expected; };
    // Grouping appears only with the comma flag, whatever the locale's separator is: 1234.5 stays
    // 1234,50 without it. The currency follows the amount after a blank, while the minus stays in
    // front.
    const Case cases[] = {
        {"%.2f", 1234.5, "1234,50"}, {"%,.2f", 1234567.891, "1.234.567,89"}, {"%g", 0.5, "0,5"},
        {"%e", 1500, "1,500000e+03"}, {"%$.2f", -1234.5, "-1234,50 EUR"}, {"%,$.2f", 1234.5, "1.234,50 EUR"},
        {"%,.0f", 999, "999"}, {"%,.1f", -1000, "-1.000,0"},
    };
    char buffer[128];
    for (const Case& c : cases) {
        zafSprintf(buffer, sizeof buffer, c.format, c.value);
        EXPECT_STREQ(buffer, c.expected) << c.format << " of " << c.value;
    }
    zafSprintf(buffer, sizeof buffer, "%,d|%$d", 1234567, 5);
    EXPECT_STREQ(buffer, "1.234.567|5 EUR");
}

TEST_F(GermanLocale, ScansTheLocalesDecimalPoint)
{
    double d = 0;
    EXPECT_EQ(zafScan("1,5", "%lf", &d), 1);
    EXPECT_EQ(d, 1.5);
    // The dot only separates groups in this locale, so it is left over behind the 1 and the field
    // is refused.
    EXPECT_EQ(zafScan("1.5", "%lf", &d), 0);
}

}   // namespace
