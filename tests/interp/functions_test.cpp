// Built-in function calls as the execution loop makes them: arguments on the
// operand stack, one result pushed or an error number.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "callfixture.h"
#include "compiler/statement.h"
#include "core/basic.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "files/ufcb.h"
#include "interp/conditions.h"
#include "interp/numfunc.h"
#include "interp/run.h"
#include "interp/strfunc.h"
#include "link/fieldformat.h"
#include "link/fieldsconfig.h"

namespace {

// Checks built-in functions by calling them by numeric code with a list of arguments and comparing
// the one value that comes back: a number, a string or an error number made with E. Most tests are
// tables of such calls, run through num for numeric results, str for string results, or call where
// a flag picks between them. The fixture puts the runtime's global state, such as field settings,
// fuzz and random seed, at known values before a test and restores or clears it afterwards. A
// second fixture adds array entries, which are handed to a call beside its ordinary arguments.
class Functions : public FunctionCallFixture {
protected:
    void SetUp() override
    {
        FunctionCallFixture::SetUp();
        // Several rows lie just inside this tolerance: -2.9999999 has the integer part -3,
        // 2.0000001 has the ceiling 2, and an array element of 7.0000001 is found when 7 is
        // searched for.
        fuzzEpsilon = 5e-7;
        randomSeed = 0;
        // The copy must be taken before the next line overwrites the settings with the program
        // defaults.
        savedSettings = *getFieldsConfig();
        setProgramFieldsDefaults(getFieldsConfig());
    }
    void TearDown() override
    {
        FunctionCallFixture::TearDown();
        randomSeed = 0;
        // Some tests set environment names through NF_SETENV; the table is emptied so that a later
        // test does not find them.
        freeEnvTable();
        *getFieldsConfig() = savedSettings;
    }

    // Tests write to the shared settings directly, so TearDown needs the whole structure back, not
    // just chosen fields.
    FieldsConfig savedSettings;
};

TEST_F(Functions, NumericTable)
{
    // ROUND sends halves away from zero, and a negative count of places rounds left of the point:
    // 1234.5678 at -2 gives 1200. REM keeps the sign of the dividend (-7 by 2 gives -1) while MOD
    // gives 1, since -7 + 8 = 1, and a zero divisor gives 0. POS with start 3 finds the second BC
    // at 5, and start -1 also gives 5, searching from the end. An argument of the wrong type or a
    // missing one answers 9302, and codes that have no numeric function here answer 302.
    struct { int code; std::vector<Value> args; Value expected; } cases[] = {
        { NF_LEN, { S("") }, 0.0 }, { NF_LEN, { S("abc") }, 3.0 },
        { NF_ORD, { S("A") }, 65.0 }, { NF_ORD, { S("") }, 0.0 },
        { NF_PI, {}, 3.14159265358979 }, { NF_INF, {}, 1e307 },
        { NF_ROUND, { 2.5, 0.0 }, 3.0 }, { NF_ROUND, { -2.5, 0.0 }, -3.0 }, { NF_ROUND, { 1234.5678, -2.0 }, 1200.0 },
        { NF_REM, { -7.0, 2.0 }, -1.0 }, { NF_MOD, { -7.0, 2.0 }, 1.0 }, { NF_MOD, { 5.0, 0.0 }, 0.0 },
        { NF_IP, { -2.9999999 }, -3.0 }, { NF_FP, { -2.5 }, -0.5 }, { NF_CEIL, { 2.0000001 }, 2.0 },
        { NF_MIN, { 3.0, -1.0, 7.0 }, -1.0 }, { NF_MAX, { 3.0, -1.0, 7.0 }, 7.0 },
        { NF_SQR, { -1.0 }, E(403) }, { NF_LOG, { 0.0 }, E(402) },
        { NF_POS, { S("ABCABC"), S("BC") }, 2.0 }, { NF_POS, { S("ABCABC"), S("BC"), 3.0 }, 5.0 },
        { NF_POS, { S("ABCABC"), S("BC"), -1.0 }, 5.0 }, { NF_POS, { S("ABC"), S("") }, 0.0 },
        { NF_TRUNC, { 1.5 }, E(302) }, { NF_DEG, { 1.0 }, E(302) }, { NF_RAD, { 1.0 }, E(302) },
        { NF_BELL, {}, E(302) }, { NF_NEWPAGE, {}, E(302) }, { 0x50, {}, E(302) }, { 0x90, {}, E(302) },
        { 75, { 1.0 }, E(302) }, { NF_SHIFT, {}, 0.0 },
        { NF_SETENV, { S("A B"), S("x") }, E(904) }, { NF_SETENV, { S("GUIMODE"), S("x") }, E(902) },
        { NF_SETENV, { S("OTHER") }, E(903) }, { NF_SETENV, { S("ZV_FN_TEST"), S("v") }, 0.0 },
        { NF_DAYS, { 1000000000.0 }, 0.0 },
        { NF_LEN, { 5.0 }, E(9302) },   // not the compiler's code
        { NF_SQR, {}, E(9302) },
    };
    for (auto& c : cases)
        EXPECT_EQ(num(c.code, c.args), c.expected) << "code " << c.code;
}

TEST_F(Functions, RndWithoutRandomize)
{
    // From the zero seed that SetUp leaves, the first draw is a fixed value; the second, identical
    // call must differ, which shows that drawing moves the generator on.
    EXPECT_EQ(num(NF_RND), Value(0.131313));
    EXPECT_NE(num(NF_RND), Value(0.131313));
}

TEST_F(Functions, FunctionKeys)
{
    // The calls depend on their order. A key set through FKEY as 120 reads as 0 through CMDKEY,
    // but 5 set through CMDKEY is read back by FKEY.
    EXPECT_EQ(num(NF_FKEY, { 120.0 }), Value(120.0));
    EXPECT_EQ(num(NF_CMDKEY), Value(0.0));
    EXPECT_EQ(num(NF_CMDKEY, { 5.0 }), Value(5.0));
    EXPECT_EQ(num(NF_FKEY), Value(5.0));
    // The key number outlives the call that set it, so it is cleared for the tests that follow.
    resetFunctionKey();
}

TEST_F(Functions, StringTable)
{
    // Pad and trim characters must be a single character, else 410. UNHEX ignores trailing blanks
    // but refuses an odd number of digits. Case changes leave bytes beyond ASCII alone. SREP from
    // position 2 of aaaa keeps the first a, replaces the next two and has one left over, giving
    // aba. SUBSTRING takes its end as inclusive and clamps both ends to the text. CHR cuts 65.9
    // down to 65, while RPT takes 0.9999995 as one copy. The SYSERR texts are Windows wording,
    // whatever the host system says.
    struct { int code; std::vector<Value> args; Value expected; } cases[] = {
        { SF_LTRM, { S("  A ") }, S("A ") }, { SF_RTRM, { S("xxAxx"), S("x") }, S("xxA") },
        { SF_TRIM, { S("--A--"), S("-") }, S("A") }, { SF_TRIM, { S("A"), S("ab") }, E(410) },
        { SF_HEX, { S("AB") }, S("4142") }, { SF_UNHEX, { S("4142  ") }, S("AB") }, { SF_UNHEX, { S("414") }, E(410) },
        { SF_UPRC, { S("ab\xE9") }, S("AB\xE9") }, { SF_LWRC, { S("AB\xC9") }, S("ab\xC9") },
        { SF_LPAD, { S("7"), 3.0, S("0") }, S("007") }, { SF_RPAD, { S("ABCD"), 2.0 }, S("ABCD") },
        { SF_LPAD, { S("7"), 3.0, S("00") }, E(410) },
        { SF_RPT, { S("ab"), 3.0 }, S("ababab") }, { SF_RPT, { S("x"), 0.9999995 }, S("x") },
        { SF_RPT, { S("ab"), 20000.0 }, E(108) },
        { SF_SREP, { S("aaaa"), S("aa"), S("b") }, S("bb") }, { SF_SREP, { S("aaaa"), 2.0, S("aa"), S("b") }, S("aba") },
        { SF_SUBSTRING, { S("ABCDE"), 2.0, 4.0 }, S("BCD") }, { SF_SUBSTRING, { S("ABCDE"), 0.0, 99.0 }, S("ABCDE") },
        { SF_CHR, { 65.9 }, S("A") },
        { SF_MIN, { S("b"), S("a"), S("c") }, S("a") }, { SF_MAX, { S("b"), S("a"), S("c") }, S("c") },
        { SF_MIN, {}, E(301) },
        { SF_BELL, {}, S("\x07") }, { SF_NEWPAGE, {}, S("\x0C") },
        { SF_ENV, { S("ZV_SURELY_UNSET_NAME") }, S("") },
        { SF_UPSI, {}, E(302) }, { SF_CFIELDS, {}, E(302) }, { SF_CONFIG, {}, E(302) }, { SF_XPOS, {}, E(302) },
        { SF_LINESTATUS, {}, E(302) }, { 0x80, {}, E(302) },
        { SF_HEX, { 1.0 }, E(9302) },
        { SF_SYSERR, { 2.0 }, S("The system cannot find the file specified.") },
        { SF_SYSERR, { 40.0 }, S("FormatMessage failed 40.") },
    };
    for (auto& c : cases)
        EXPECT_EQ(str(c.code, c.args), c.expected) << "code " << c.code;
}

TEST_F(Functions, PicAndEnvThroughTheCalls)
{
    // PIC with an argument changes the program's currency symbol, so the symbol is kept here and
    // put back after the three PIC calls.
    char saved = programinputstate.currencySymbol;
    EXPECT_EQ(str(SF_PIC, { S("#") }), S("#"));
    // Without an argument PIC only reports the symbol, here the one set by the call before.
    EXPECT_EQ(str(SF_PIC), S("#"));
    EXPECT_EQ(str(SF_PIC, { S("ab") }), E(410));
    programinputstate.currencySymbol = saved;
    EXPECT_EQ(num(NF_SETENV, { S("Zv_Fn"), S("value") }), Value(0.0));
    // The name was set as Zv_Fn: the lookup ignores case and the blanks around the name.
    EXPECT_EQ(str(SF_ENV, { S("  ZV_FN ") }), S("value"));
}

TEST_F(Functions, CformCompilesAForm)
{
    char text[] = "FORM C 10,N 5.2";
    uint8_t compiled[512];
    ASSERT_EQ(compileForm(text, compiled, sizeof compiled, false), 0);
    // The first compiled byte counts the bytes after it, so the whole form is that count plus one.
    std::string expected(reinterpret_cast<char*>(compiled), compiled[0] + 1);
    // CFORM answers the same bytes with a zero where the count stood.
    expected[0] = 0;
    EXPECT_EQ(str(SF_CFORM, { S("form c 10,n 5.2") }), Value(expected));
    EXPECT_EQ(str(SF_CFORM, { S("FORM C 10,QQQ") }), E(801));
    EXPECT_EQ(str(SF_CFORM, { S("C 10") }), E(801));
}

TEST_F(Functions, NumbersAsTextAndBack)
{
    // The first member picks the numeric or the string call. BH 2 stores 258 as two bytes, high
    // byte first: 1 * 256 + 2. With a list or a repeated group CNVRT uses only the first field, so
    // 3*N 2,C 4 gives two characters. A number too wide for its field answers error 2 here because
    // no current file supplies a fill character.
    struct { bool numeric; int code; std::vector<Value> args; Value expected; } cases[] = {
        { false, SF_STR, { 1.5 }, S("1.5") }, { false, SF_STR, { 2.0 }, S("2") },
        { false, SF_STR, { -0.25 }, S("-.25") }, { false, SF_STR, { 0.0 }, S("0") },
        { false, SF_STR, { 100.0 }, S("100") }, { false, SF_STR, { 1234567.125 }, S("1234567.125") },
        { false, SF_STR, { 1e25 }, E(2) }, { false, SF_STR, { S("1") }, E(9302) },
        { true, NF_VAL, { S("") }, 0.0 }, { true, NF_VAL, { S("12") }, 12.0 }, { true, NF_VAL, { S(" -3.5 ") }, -3.5 },
        { true, NF_VAL, { S("12A") }, E(2) }, { true, NF_VAL, { S("A") }, E(2) }, { true, NF_VAL, { 1.0 }, E(9302) },
        { false, SF_CNVRT, { S("N 6.2"), 3.14159 }, S("  3.14") },
        { false, SF_CNVRT, { S("n 3"), -7.0 }, S(" -7") },
        { false, SF_CNVRT, { S("ZD 3"), 12.0 }, S("012") },
        { false, SF_CNVRT, { S("PIC(ZZ#.##)"), 5.5 }, S("  5.50") },
        { false, SF_CNVRT, { S("BH 2"), 258.0 }, S("\x01\x02") },
        { false, SF_CNVRT, { S("3*N 2,C 4"), 12.0 }, S("12") },
        { false, SF_CNVRT, { S("2*(N 4,C 1)"), 7.0 }, S("   7") },
        { false, SF_CNVRT, { S("N 2"), 123.0 }, E(2) },
        { false, SF_CNVRT, { S("C 10"), 1.0 }, E(2) }, { false, SF_CNVRT, { S("POS 3"), 1.0 }, E(2) },
        { false, SF_CNVRT, { S("N 5,QQQ"), 1.0 }, E(801) },
        { false, SF_CNVRT, { 1.0, 1.0 }, E(9302) },
    };
    for (auto& c : cases)
        EXPECT_EQ(call(c.numeric, c.code, c.args), c.expected) << "code " << c.code;
    std::string d = std::get<std::string>(str(SF_CNVRT, { S("D"), 0.5 }));
    // The copy below reads eight bytes, so a wrong size has to stop the test here.
    ASSERT_EQ(d.size(), 8u);
    double back;
    memcpy(&back, d.data(), 8);
    EXPECT_EQ(back, 0.5);
}

TEST_F(Functions, StrFollowsTheDecimalsAndPointOfTheSettings)
{
    FieldsConfig* settings = getFieldsConfig();
    // The settings are read at each call, so a change shows in the next one: 2/3 at two decimals
    // gives 0.67.
    settings->rd = 2;
    EXPECT_EQ(str(SF_STR, { 2.0 / 3 }), S("0.67"));
    settings->decimalPoint = ',';
    settings->thousandsSeparator = '.';
    EXPECT_EQ(str(SF_STR, { 1.5 }), S("1,5"));
    // Trailing zeros are dropped only after the decimal point; the zero of 10 stays.
    EXPECT_EQ(str(SF_STR, { 10.0 }), S("10"));
}

TEST_F(Functions, TooLargeANumberTakesTheFillOfTheCurrentFile)
{
    ufcb unit{};
    unit.uffill = '*';
    currentIoUnit = &unit;
    Value text = str(SF_STR, { 1e25 });
    Value converted = str(SF_CNVRT, { S("N 3"), 1234.0 });
    // The unit is a local variable, so the global pointer is cleared before the checks; the last
    // check also needs no file to be current, and the same call then answers error 2 instead of
    // the fill.
    currentIoUnit = nullptr;
    EXPECT_EQ(text, Value(std::string(29, '*')));   // the blank first position dropped
    EXPECT_EQ(converted, S(" **"));
    EXPECT_EQ(str(SF_CNVRT, { S("N 3"), 1234.0 }), E(2));
}

TEST_F(Functions, FileFunctionsOfNumbersNotOpenAndOfOpenFiles)
{
    fcb file;
    file.lineCount = 12;
    ufcb display, window, internal;
    display.ufnbr = 3;
    display.uftype = UFTYPE_DISPLAY;
    display.ufreclen = 132;
    display.ufrows = 66;
    display.uffcb = &file;
    window.ufnbr = 5;
    window.uftype = UFTYPE_WINDOW;
    window.ufwinLineCount = 4;
    internal.ufnbr = 200;   // the runtime's own number: never found
    display.ufnext = &window;
    window.ufnext = &internal;
    // The fixture's own list of files is set aside while the three local units, chained 3, 5, 200,
    // stand in for it.
    ufcb* saved = t.tufcb;
    t.tufcb = &display;
    // A file number that is not found gives -1 rather than an error. The number is rounded before
    // the lookup, so 2.5 finds file 3. RLN accepts a second argument of 0 on the display file, but
    // 10 answers 721.
    struct { int code; std::vector<Value> args; Value expected; } cases[] = {
        { NF_FILE, { 9.0 }, -1.0 }, { NF_REC, { 9.0 }, -1.0 }, { NF_LREC, { 9.0 }, -1.0 }, { NF_KLN, { 9.0, 1.0 }, -1.0 },
        { NF_FREESP, { 9.0 }, -1.0 }, { NF_KREC, { 9.0 }, -1.0 }, { NF_VERSION, { 9.0 }, -1.0 },
        { NF_FILE, { 200.0 }, -1.0 }, { NF_LINES, { 200.0 }, -1.0 },
        { NF_LINES, { 2.5 }, 12.0 }, { NF_LINES, { 5.0 }, 4.0 }, { NF_LINESPP, { 3.0 }, 66.0 },
        { NF_RLN, { 3.0 }, 132.0 }, { NF_RLN, { 3.0, 0.0 }, 132.0 },
        { NF_FILE, { 3.0 }, 0.0 }, { NF_KREC, { 3.0 }, 12.0 },   // a display file's KREC is its LINES
        { NF_FREESP, { 5.0 }, -1.0 }, { NF_KREC, { 5.0 }, -1.0 }, { NF_KLN, { 5.0 }, -1.0 },
        { NF_VERSION, { 3.0 }, E(721) }, { NF_RLN, { 3.0, 10.0 }, E(721) },
        { NF_FILE, { S("3") }, E(9302) }, { NF_LINES, {}, E(9302) },
    };
    for (auto& c : cases)
        EXPECT_EQ(num(c.code, c.args), c.expected) << "code " << c.code;
    // The units live on this test's stack, so the list must stop pointing to them before the
    // fixture is torn down.
    t.tufcb = saved;
    display.uffcb = nullptr;
    display.ufnext = window.ufnext = nullptr;
}

TEST_F(Functions, DatesThroughTheCalls)
{
    // Day 1 is 1 January 1900, and the DAYS call below turns the same date back into 1.
    EXPECT_EQ(num(NF_DATE, { 1.0, S("CYMD") }), Value(19000101.0));
    EXPECT_EQ(str(SF_DATE, { 1.0, S("M/D/CY") }), S("01/01/1900"));
    EXPECT_EQ(str(SF_DATE, { 1.0, S("*MM/DD/CC/YY") }), E(411));
    EXPECT_EQ(num(NF_DAYS, { S("01/01/1900"), S("M/D/CY") }), Value(1.0));
    // The clock's value cannot be predicted, so only the shape is checked: eight characters with a
    // colon at the third.
    Value time = str(SF_TIME);
    ASSERT_TRUE(std::holds_alternative<std::string>(time));
    EXPECT_EQ(std::get<std::string>(time).size(), 8u);
    EXPECT_EQ(std::get<std::string>(time)[2], ':');
}

// Arrays built by hand: numbers {4, 7.0000001, 9} as 3 x 1, and strings of
// length 3 {"ab", "abc", "ab"}.
struct Arrays : Functions {
    void SetUp() override
    {
        Functions::SetUp();
        numbers.setArray(true);
        numbers.setDimCount(2);
        numbers.currentDims[0] = 3;
        numbers.currentDims[1] = 1;
        numbers.data = numberData;
        strings.setArray(true);
        strings.setString(true);
        strings.setDimCount(1);
        strings.currentDims[0] = 3;
        // The slot size follows from this length: a two-byte count and three characters make five
        // bytes.
        strings.currentLength = strings.declaredLength = 3;
        strings.data = stringData;
        const char* texts[] = { "ab", "abc", "ab" };
        for (int i = 0; i < 3; i++) {
            // Elements start at bytes 0, 5 and 10, which fills the 15 bytes of stringData; no
            // terminator is stored, the count alone ends the text.
            uint8_t* slot = stringData + 5 * i;
            int16_t n = static_cast<int16_t>(strlen(texts[i]));
            setCountedLength(slot, n);
            memcpy(countedBytes(slot), texts[i], n);
        }
    }
    void TearDown() override
    {
        // UdimSrchSum switches this global to 0, and a test stopped before switching it back would
        // leave it so.
        currentBase = 1;
        // The data belongs to the fixture's member arrays, so the entries let go of it before they
        // are destroyed.
        numbers.data = strings.data = nullptr;
        Functions::TearDown();
    }
    dictEntry numbers{}, strings{};
    double numberData[3] = { 4, 7.0000001, 9 };
    uint8_t stringData[15] = {};
};

TEST_F(Arrays, UdimSrchSum)
{
    EXPECT_EQ(call(true, NF_UDIM, {}, &numbers), Value(3.0));
    EXPECT_EQ(call(true, NF_UDIM, { 2.0 }, &numbers), Value(1.0));
    // The array has two dimensions, so 3 and 0 both fall outside the valid range 1 to 2.
    EXPECT_EQ(call(true, NF_UDIM, { 3.0 }, &numbers), E(121));
    EXPECT_EQ(call(true, NF_UDIM, { 0.0 }, &numbers), E(121));
    EXPECT_EQ(call(true, NF_UDIM, { S("1") }, &numbers), E(304));
    // The base shifts subscripts, not contents: with three elements the upper bound becomes 2, and
    // the 7.0000001 in second place is reported as 1 instead of 2.
    currentBase = 0;
    EXPECT_EQ(call(true, NF_UDIM, {}, &numbers), Value(2.0));
    EXPECT_EQ(call(true, NF_SRCH, { 7.0 }, &numbers), Value(1.0));   // fuzzy equal, base 0
    currentBase = 1;
    EXPECT_EQ(call(true, NF_SRCH, { 7.0 }, &numbers), Value(2.0));
    EXPECT_EQ(call(true, NF_SRCH, { 8.0 }, &numbers), Value(-1.0));
    EXPECT_EQ(call(true, NF_SRCH, { S("x") }, &numbers), E(304));
    EXPECT_EQ(call(true, NF_SRCH, { S("ab") }, &strings), Value(1.0));
    // The search starts at subscript 2 and so passes over the equal first element.
    EXPECT_EQ(call(true, NF_SRCH, { S("ab"), 2.0 }, &strings), Value(3.0));
    EXPECT_EQ(call(true, NF_SRCH, { S("abc") }, &strings), Value(2.0));
    // Whole elements are compared, so a text that is only the beginning of one is not found.
    EXPECT_EQ(call(true, NF_SRCH, { S("a") }, &strings), Value(-1.0));
    // The expected sum is added in element order, so that exact comparison of the doubles holds.
    EXPECT_EQ(call(true, NF_SUM, {}, &numbers), Value(4 + 7.0000001 + 9));
    EXPECT_EQ(call(true, NF_SUM, {}, &strings), E(105));
    dictEntry scalar{};
    scalar.setNumericLiteral(1);
    EXPECT_EQ(call(true, NF_SUM, {}, &scalar), E(105));
    EXPECT_EQ(call(true, NF_UDIM, {}, &scalar), E(121));
}

TEST_F(Functions, ResultsNeedRoomOnTheWorkStack)
{
    // Room for the two arguments and a result of about 120 characters.
    workStack.end = workStack.base + 300;
    // The result would take 200 characters, which do not fit beside the arguments below the
    // lowered end.
    EXPECT_EQ(str(SF_RPT, { S("ab"), 100.0 }), E(9001));
    EXPECT_LE(workStack.next, workStack.base + 116 + 8);   // nothing of the result is kept
    // Twenty characters fit under the same limit, so the failed call has left the stack usable.
    EXPECT_EQ(str(SF_RPT, { S("ab"), 10.0 }), S("abababababababababab"));
}

}  // namespace
