// The string built-in functions' results and error numbers, and ENV$/SETENV.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/common.h"
#include "core/config.h"
#include "core/errors.h"
#include "interp/conditions.h"
#include "files/printchannel.h"
#include "interp/printers.h"
#include "interp/strfunc.h"
#include "link/fieldsconfig.h"
#include "support/testsupport.h"

namespace {

// Runs a function into a buffer of room bytes: the text, or "error N", or
// "room N" when it asked for N bytes more than the room.
template <typename F>
std::string run(F f, int32_t room = 256)
{
    // The fill is a marker for the check on out[room] below. Room has to stay under 512, or that
    // check itself reads beyond the buffer.
    char out[512];
    memset(out, '#', sizeof out);
    int32_t n = f(out, room);
    if (n < 0)
        return "error " + std::to_string(-n);
    // A length above room is a request for a larger buffer, so out is not read. The text is taken
    // by length because the functions promise no terminator here.
    if (n > room)
        return "room " + std::to_string(n);
    EXPECT_EQ(out[room], '#') << "wrote past its room";
    return std::string(out, n);
}

int32_t len(const char* s) { return static_cast<int32_t>(strlen(s)); }

// A null pad stands for a call without the pad argument, which differs from an empty pad: the
// first trims blanks, the second trims nothing.
std::string trim(int code, const char* s, const char* pad = nullptr)
{
    int c = padCharacter(pad != nullptr, pad, pad ? len(pad) : 0);
    // Only values below -1 are negated error numbers. -1 is a valid answer and goes on to
    // trimFunction.
    if (c < -1)
        return "error " + std::to_string(-c);
    return run([&](char* out, int32_t room) { return trimFunction(code, s, len(s), c, out, room); });
}

TEST(StringFunctions, Trims)
{
    EXPECT_EQ(trim(SF_LTRM, "  A "), "A ");
    EXPECT_EQ(trim(SF_RTRM, "  A "), "  A");
    EXPECT_EQ(trim(SF_TRIM, "  A "), "A");
    EXPECT_EQ(trim(SF_RTRM, "xxAxx", "x"), "xxA");
    EXPECT_EQ(trim(SF_TRIM, "--A--", "-"), "A");
    EXPECT_EQ(trim(SF_LTRM, "   "), "");
    EXPECT_EQ(trim(SF_TRIM, "   "), "");
    EXPECT_EQ(trim(SF_TRIM, " A ", ""), " A ");     // an empty pad changes nothing
    // The pad must be a single character at most. The error comes from padCharacter, so
    // trimFunction is not reached.
    EXPECT_EQ(trim(SF_TRIM, "A", "ab"), "error 410");
}

TEST(StringFunctions, HexAndCase)
{
    auto hex = [](const char* s) { return run([&](char* o, int32_t r) { return hexFunction(s, len(s), o, r); }); };
    auto unhex = [](const char* s) { return run([&](char* o, int32_t r) { return unhexFunction(s, len(s), o, r); }); };
    EXPECT_EQ(hex("AB"), "4142");
    EXPECT_EQ(hex("\xFF\x01"), "FF01");
    // Trailing blanks are dropped before decoding, while the blank inside "41 42" below is an
    // error.
    EXPECT_EQ(unhex("4142  "), "AB");
    EXPECT_EQ(unhex("FF01"), "\xFF\x01");
    EXPECT_EQ(unhex(""), "");
    // Three digits leave half a byte over, which is an error rather than a padded digit.
    EXPECT_EQ(unhex("414"), "error 410");
    EXPECT_EQ(unhex("41g2"), "error 410");
    EXPECT_EQ(unhex("4a"), "error 410");      // upper-case digits only
    EXPECT_EQ(unhex("41 42"), "error 410");

    // Under a process locale with letters above 0x7F only ASCII letters change case.
    Latin1Locale latin1;
    ASSERT_TRUE(latin1.active());
    // In Latin-1 0xE9 and 0xC9 are the two cases of one letter, so a locale-aware toupper or
    // tolower would change one of them. The brace follows 'z' in ASCII and catches a range test
    // that goes one too far.
    const char mixed[] = "abZ1\xE9\xC9{";
    EXPECT_EQ(run([&](char* o, int32_t r) { return uprcFunction(mixed, len(mixed), o, r); }), "ABZ1\xE9\xC9{");
    EXPECT_EQ(run([&](char* o, int32_t r) { return lwrcFunction(mixed, len(mixed), o, r); }), "abz1\xE9\xC9{");
}

TEST(StringFunctions, RepeatAndPad)
{
    auto rpt = [](const char* s, double n) {
        return run([&](char* o, int32_t r) { return rptFunction(s, len(s), n, o, r); });
    };
    auto pad = [](int code, const char* s, double n, const char* p = nullptr) {
        int c = padCharacter(p != nullptr, p, p ? len(p) : 0);
        if (c < -1)
            return "error " + std::to_string(-c);
        return run([&](char* o, int32_t r) { return padFunction(code, s, len(s), n, c, o, r); });
    };
    EXPECT_EQ(rpt("ab", 3), "ababab");
    // A count just below a whole number is taken as that number, so 0.9999995 repeats once, while
    // 0.5 is cut to 0.
    EXPECT_EQ(rpt("x", 0.9999995), "x");
    EXPECT_EQ(rpt("x", 0.5), "");
    EXPECT_EQ(rpt("x", -3), "");
    // 2 * 16384 is 32768 bytes, one more than a signed 16-bit length can hold.
    EXPECT_EQ(rpt("ab", 16384), "error 108");
    // The size has to be judged while the count is still a double, since converting 1e300 to an
    // integer is undefined.
    EXPECT_EQ(rpt("ab", 1e300), "error 108");
    // 400 bytes are a legal result that merely exceeds the 256 of room, so the needed length comes
    // back instead of an error.
    EXPECT_EQ(rpt("ab", 200), "room 400");
    EXPECT_EQ(pad(SF_LPAD, "7", 3, "0"), "007");
    EXPECT_EQ(pad(SF_RPAD, "7", 3), "7  ");
    // The width is a minimum: a text already longer than 2 is returned whole, not cut.
    EXPECT_EQ(pad(SF_RPAD, "ABCD", 2), "ABCD");
    EXPECT_EQ(pad(SF_LPAD, "7", 3, ""), "7");
    EXPECT_EQ(pad(SF_LPAD, "7", 3, "00"), "error 410");
    // 40000 exceeds both the room and the length limit. The limit wins, so the caller is not asked
    // for a larger buffer.
    EXPECT_EQ(pad(SF_LPAD, "7", 40000), "error 108");
}

TEST(StringFunctions, ReplaceTranslateSubstring)
{
    auto srep = [](const char* s, int32_t start, const char* from, const char* to) {
        return run([&](char* o, int32_t r) { return srepFunction(s, len(s), start, from, len(from), to, len(to), o, r); });
    };
    EXPECT_EQ(srep("aaaa", 1, "aa", "b"), "bb");
    // Start counts from 1. The first "a" is copied as it is, the next two become "b", and the last
    // one is too short to match, giving "aba".
    EXPECT_EQ(srep("aaaa", 2, "aa", "b"), "aba");
    EXPECT_EQ(srep("abc", 1, "", "x"), "abc");
    EXPECT_EQ(srep("abcabc", 1, "b", "XYZ"), "aXYZcaXYZc");
    EXPECT_EQ(srep("abc", 9, "b", "X"), "abc");
    EXPECT_EQ(srep("abc", 1, "abcd", "X"), "abc");

    auto xlate = [](const char* s, const char* table, int32_t start) {
        return run([&](char* o, int32_t r) { return xlateFunction(s, len(s), table, len(table), start, o, r); });
    };
    // Each byte's value is a zero-based index into the table: 1 gives 'b' and 2 gives 'c'. 5 lies
    // beyond the three entries and stays unchanged.
    EXPECT_EQ(xlate("\x01\x02\x05", "abc", 1), "bc\x05");
    // Translation begins at the second byte, so the leading 1 is kept. The expected literal is
    // split because 'c' and 'b' are hex digits and would otherwise join the \x01 escape.
    EXPECT_EQ(xlate("\x01\x02\x01", "abc", 2), "\x01" "cb");

    auto sub = [](const char* s, int32_t m, int32_t n) {
        return run([&](char* o, int32_t r) { return substringFunction(s, len(s), m, n, o, r); });
    };
    // Both positions count from 1 and are inclusive, and positions outside the text are clamped,
    // as 0 to 99 below shows.
    EXPECT_EQ(sub("ABCDE", 2, 4), "BCD");
    EXPECT_EQ(sub("ABCDE", 4, 2), "");
    EXPECT_EQ(sub("ABCDE", 0, 99), "ABCDE");
    EXPECT_EQ(sub("ABCDE", 6, 9), "");
    EXPECT_EQ(sub("ABCDE", 1, 0), "");
}

TEST(StringFunctions, ChrAndTexts)
{
    EXPECT_EQ(chrFunction(65.9), 'A');
    // The fraction is cut toward zero, so -0.5 gives 0 and not 255. Larger codes wrap at 256: 321
    // - 256 = 65.
    EXPECT_EQ(chrFunction(-0.5), 0);
    EXPECT_EQ(chrFunction(321), 65);
    uint8_t saved = alternateCollatingTable[90];
    collateAlternate = 1;
    alternateCollatingTable[90] = 66;
    alternateCollatingTable[66] = 90;
    EXPECT_EQ(chrFunction(66), 90);      // the inverse of ORD's table
    // The flag and the table are globals, so they are put back by hand before other code depends
    // on them.
    collateAlternate = 0;
    alternateCollatingTable[66] = 66;
    alternateCollatingTable[90] = saved;

    EXPECT_EQ(run([](char* o, int32_t r) { return wsidText(7, o, r); }), "07");
    EXPECT_EQ(run([](char* o, int32_t r) { return wsidText(123, o, r); }), "123");
    EXPECT_EQ(run([](char* o, int32_t r) { return sessionText(7, 2, o, r); }), "072");
    EXPECT_EQ(run([](char* o, int32_t r) { return sessionText(123, 4, o, r); }), "1234");
    EXPECT_EQ(std::string("Release ") + versionText(), getReleaseText());
    EXPECT_LT(strlen(platformText()), 12u);

    char keys[2];
    EXPECT_EQ(keyBytes('A', keys), 1);
    EXPECT_EQ(keys[0], 'A');
    // The key number sits above the low eight bits. 3 comes back in the first byte, while 300 is
    // split high byte first: 1 * 256 + 44.
    EXPECT_EQ(keyBytes(3 << 8, keys), 2);
    EXPECT_EQ(keys[0], 3);
    EXPECT_EQ(lastFunctionKey, 3);
    EXPECT_EQ(keyBytes(300 << 8, keys), 2);
    EXPECT_EQ(keys[0], 1);
    EXPECT_EQ(static_cast<uint8_t>(keys[1]), 44);
    // A number this large still yields two bytes, but lastFunctionKey reads 0 rather than 10000.
    EXPECT_EQ(keyBytes(10000 << 8, keys), 2);
    EXPECT_EQ(lastFunctionKey, 0);
}

// The SETENV table and the process environment outlast a test, so both are cleared after each one.
// The entry counts expected below rely on that.
struct Env : ::testing::Test {
    void TearDown() override
    {
        freeEnvTable();
        unsetenv("ZV_TEST_ENV_VALUE");
    }
    static std::string env(const char* name, int32_t room = 256)
    {
        return run([&](char* o, int32_t r) { return envFunction(name, len(name), o, r); }, room);
    }
};

TEST_F(Env, TableAndProcessEnvironment)
{
    EXPECT_EQ(env("ZV_TEST_NOT_SET_ANYWHERE"), "");
    setenv("ZV_TEST_ENV_VALUE", "from the process", 1);
    EXPECT_EQ(env("  ZV_TEST_ENV_VALUE "), "from the process");
    // The table is searched before the process environment, and names are folded to upper case, so
    // setting another spelling replaces the same entry.
    EXPECT_EQ(setEnvValue("zv_test_env_value", "mine"), 0);
    EXPECT_EQ(env("ZV_TEST_ENV_VALUE"), "mine");
    EXPECT_STREQ(getenv("ZV_TEST_ENV_VALUE"), "from the process");   // SETENV never writes it
    EXPECT_EQ(setEnvValue("Zv_Test_Env_Value", "again"), 0);
    EXPECT_EQ(envEntryCount(), 1);
    EXPECT_STREQ(getEnvNameAt(0), "ZV_TEST_ENV_VALUE");
    char value[16];
    EXPECT_EQ(getEnvValueAt(0, value, sizeof value), 5);
    EXPECT_STREQ(value, "again");
    // getEnvValueAt needs room for the terminator: "again" takes 6 bytes, so 5 fail. envFunction
    // below writes no terminator and manages with 5.
    EXPECT_EQ(getEnvValueAt(0, value, 5), -1);
    EXPECT_EQ(getEnvNameAt(1), nullptr);
    EXPECT_EQ(env("ZV_TEST_ENV_VALUE", 4), "room 5");
    EXPECT_EQ(env("ZV_TEST_ENV_VALUE", 5), "again");
    for (int i = 0; i < 250; i++)   // the table grows past its first hundred
        ASSERT_EQ(setEnvValue(("N" + std::to_string(i)).c_str(), std::to_string(i).c_str()), 0);
    EXPECT_EQ(env("n249"), "249");
    EXPECT_EQ(env(std::string(1001, 'A').c_str()), "error 2");
    // The name limit of 1000 applies after the outer blanks are trimmed. These 1002 bytes pass and
    // merely find nothing set.
    EXPECT_EQ(env((" " + std::string(1000, 'A') + " ").c_str()), "");
}

TEST_F(Env, SetEnvErrors)
{
    // COLOR.EDIT contains a dot, yet gives 902 and not the 904 of A.B: reserved names are
    // recognised before the characters are checked.
    struct { const char* name; int error; } cases[] = {
        { "GUIMODE", 902 }, { "server_platform", 902 }, { "COLOR.EDIT", 902 },
        { "A B", 904 }, { "", 904 }, { "A.B", 904 }, { "OK-name_1", 0 },
    };
    for (auto& t : cases)
        EXPECT_EQ(setEnvValue(t.name, "x"), t.error) << t.name;
    EXPECT_EQ(setEnvOneArgument("OTHER"), 903);
}

// Names the screen side keeps go there and never into the table; with no
// answer from it a value reads as empty.
TEST_F(Env, NamesOfTheScreenSide)
{
    EXPECT_EQ(setEnvValue("clipboard", "copied"), 0);
    EXPECT_EQ(envEntryCount(), 0);
    EXPECT_EQ(env("COLOR.NORMAL"), "");
    // This name is accepted with one argument, where OTHER gets error 903.
    EXPECT_EQ(setEnvOneArgument("scrn_size_posn"), 0);
}

TEST_F(Env, ReservedNamesOfTheProgramSide)
{
    uint8_t savedFlags = fieldsconfig.guiFlags;
    fieldsconfig.guiFlags = GUI_ON;
    EXPECT_EQ(env("guimode"), "ON");
    fieldsconfig.guiFlags = 0;
    EXPECT_EQ(env("GUIMODE"), "OFF");
    fieldsconfig.guiFlags = savedFlags;
    lastTraySelected = 7;
    lastMediaSelected = -2;
    EXPECT_EQ(env("LAST_TRAY_SELECTED"), "7");
    EXPECT_EQ(env("Last_Media_Selected"), "-2");
    lastTraySelected = lastMediaSelected = 0;
    EXPECT_EQ(env("SERVER_PLATFORM"), platformText());
    EXPECT_EQ(env("OPEN#1.FONT.SOMETHING"), "");   // unknown OPEN# names fall to the environment
    EXPECT_EQ(reservedEnvIndex("font.guioff3d"), ENV_FONT_GUIOFF3D);
    EXPECT_EQ(reservedEnvIndex("FONT"), -1);
    char small[2];
    // Either setting, "ON" or "OFF", needs at least 3 bytes with its terminator, so 2 are too few.
    // -1 means no room, and -2 means no such name.
    EXPECT_EQ(getEnvValue("GUIMODE", small, sizeof small), -1);
    EXPECT_EQ(getEnvValue("NO_SUCH_NAME_HERE", small, sizeof small), -2);
}

}  // namespace
