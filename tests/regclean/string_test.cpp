// String data and the string utilities.
#include <cstring>
#include <functional>
#include <string>

#include "regcleantest.h"
#include "regclean/framework/stringdata.h"
#include "regclean/framework/zafstring.h"

namespace {

using StringData = FrameworkTest;

// Exercises string data objects and the free string and system helpers by comparing results with
// fixed values. The notification test shares this counter with the callback below it, so it sets
// the counter to zero after registering and before the first counted edit. The other string data
// tests build their own objects and check text, buffer size and return codes after each call. The
// last tests call the comparison, conversion, environment and file helpers directly.
int notifications = 0;
void counted(ZafElement*, uint32_t) { notifications++; }

TEST_F(StringData, BufferSizesFollowTextAndMaximumLength)
{
    ZafStringData abc("abc");
    // An unlimited string gets spare room: 3 characters take 14 bytes and 300 take 311, both the
    // length plus 11. With a maximum, the buffer is exactly that plus the terminator, so 5 gives
    // 6.
    EXPECT_EQ(abc.BufferSize(), 14);
    ZafStringData limited("abcdefgh", 5);
    EXPECT_EQ(limited.BufferSize(), 6);
    EXPECT_STREQ(limited.Text(), "abcde");
    ZafStringData empty;
    EXPECT_EQ(empty.BufferSize(), 255);
    EXPECT_STREQ(empty.Text(), "");
    std::string long300(300, 'x');
    abc.SetText(long300.c_str());
    EXPECT_EQ(abc.BufferSize(), 311);
    EXPECT_EQ(abc.Text(), long300);
    ZafStringData cut("abcdef");
    EXPECT_EQ(cut.SetMaxLength(3), 3);
    EXPECT_STREQ(cut.Text(), "abc");
}

TEST_F(StringData, EditingOperations)
{
    // Each row runs on a fresh string. The rows fix the edge rules: a position past the end
    // inserts at the end, a length of -1 takes the whole text, a deletion stops at the end, and
    // Remove takes out just the first match.
    struct Case { const char* start; std::function<void(ZafStringData&)> edit; const char* expected; };
    const Case cases[] = {
        {"ab", [](ZafStringData& s) { s.Insert(99, "x", -1); }, "abx"},
        {"ab", [](ZafStringData& s) { s.Insert(1, "xyz", 2); }, "axyb"},
        {"abc", [](ZafStringData& s) { s.Delete(1, 99); }, "a"},
        {"abc", [](ZafStringData& s) { s.Delete(5, 1); }, "abc"},
        {"abcb", [](ZafStringData& s) { s.Remove("b"); }, "acb"},
        {"abc", [](ZafStringData& s) { s.Remove("q"); }, "abc"},
        {"abc", [](ZafStringData& s) { s.Replace(1, 1, "XY"); }, "aXYc"},
        {"abc", [](ZafStringData& s) { s.Append("def"); }, "abcdef"},
        {"abc", [](ZafStringData& s) { s.Append(nullptr); }, "abc"},
        {"abc", [](ZafStringData& s) { s.Clear(); }, ""},
    };
    for (const Case& c : cases) {
        ZafStringData s(c.start);
        c.edit(s);
        EXPECT_STREQ(s.Text(), c.expected) << c.start;
    }
}

TEST_F(StringData, InsertIntoALimitedStringCutsAtTheMaximum)
{
    ZafStringData s("abcd", 5);
    // The full result would be "abXYZcd", 7 characters. The maximum of 5 drops the old tail "cd",
    // not the inserted text.
    s.Insert(2, "XYZ");
    EXPECT_STREQ(s.Text(), "abXYZ");
}

TEST_F(StringData, EveryOperationNotifiesOnce)
{
    ZafStringData s("abc");

    ZafElement observer;
    s.AddNotification(&observer, counted, 2);
    notifications = 0;
    // Replace both removes and inserts, yet observers must hear of it once.
    s.Replace(0, 1, "z");
    EXPECT_EQ(notifications, 1);
    // The third argument set to true changes the character without notifying, so the count stays
    // at 1.
    s.SetChar(0, 'q', true);
    EXPECT_EQ(notifications, 1);
    s.SetChar(0, 'r');
    EXPECT_EQ(notifications, 2);
    // The observer is declared after the string and so is destroyed first; it is taken off before
    // that happens.
    s.SubtractNotification(&observer, nullptr);
}

TEST_F(StringData, SetCharGrowsOwnedTextAndRefusesWhatItMayNotReach)
{
    ZafStringData s;
    EXPECT_EQ(s.SetChar(300, 'x'), 0);
    // Growth follows the position written: 300 + 255 = 555 bytes. The length becomes 301, so the
    // gap before the new character counts as text.
    EXPECT_EQ(s.BufferSize(), 555);
    EXPECT_EQ(s.Length(), 301);
    EXPECT_EQ(s.Text()[300], 'x');
    ZafStringData limited("abc", 10);
    // 0 means done and 5 means refused. A string with a maximum does not grow past it.
    EXPECT_EQ(limited.SetChar(300, 'x'), 5);
    EXPECT_EQ(limited.SetChar(1, 'X'), 0);
    EXPECT_STREQ(limited.Text(), "aXc");
    // A negative position never reaches the buffer.
    EXPECT_EQ(s.SetChar(-1, 'x'), 5);
    EXPECT_EQ(limited.SetChar(-300, 'x'), 5);
    EXPECT_STREQ(limited.Text(), "aXc");
}

TEST_F(StringData, StaticDataStaysInTheCallersBuffer)
{
    char buffer[8] = "abc";
    // The maximum of 7 leaves the eighth byte of the buffer for the terminator.
    ZafStringData s(buffer, 7, true);
    EXPECT_EQ(s.Text(), buffer);
    s.SetText("a much longer text");
    EXPECT_STREQ(buffer, "a much ");
    // Position 7 holds the terminator, so it is refused although it lies inside the array.
    EXPECT_EQ(s.SetChar(7, 'x'), 5);
    s.Insert(0, "more text than fits");
    EXPECT_STREQ(buffer, "a much ");
    // Without a maximum length it holds no more than its text.
    char small[4] = "xyz";
    // With -1 the capacity comes from the initial text, here 3 characters, so "longer" is cut to
    // "lon".
    ZafStringData open(small, -1, true);
    open.SetText("longer");
    EXPECT_STREQ(small, "lon");
    open.Append("zzzz");
    EXPECT_STREQ(small, "lon");
    // Leaving static mode moves the text to a buffer of the object's own, which is why the next
    // Append can grow it to "long".
    EXPECT_FALSE(open.SetStaticData(false));
    EXPECT_NE(open.Text(), small);
    open.Append("g");
    EXPECT_STREQ(open.Text(), "long");
    ZafStringData nothing(true);
    EXPECT_EQ(nothing.Text(), nullptr);
    nothing.SetStaticData(false);
    EXPECT_STREQ(nothing.Text(), "");
}

TEST_F(StringData, CompareAndCopies)
{
    ZafStringData s("\xE9t\xE9");
    EXPECT_EQ(s.Compare("\xC9T\xC9", true), 0);
    EXPECT_EQ(s.Compare("A"), 1);   // unsigned bytes: 233 after 65
    EXPECT_EQ(zafStrCmp("\xE9", "A") < 0, true);   // signed bytes: before
    ZafStringData limited("abcdef", 4);
    ZafData* copy = limited.Duplicate();
    // Duplicate returns the base type; ClassCast checks the class id, and the result is the same
    // object, so it is deleted once, through copy.
    auto* text = static_cast<ZafStringData*>(ClassCast(copy, ZafStringData::classID));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->Text(), "abcd");
    EXPECT_EQ(text->MaxLength(), 4);
    EXPECT_NE(text->Text(), limited.Text());
    EXPECT_TRUE(text->IsA(ZafFormatData::classID));
    delete copy;
}

TEST(StringUtilities, Comparisons)
{
    EXPECT_EQ(zafStrCmp(nullptr, ""), 0);
    EXPECT_EQ(zafStrCmp(nullptr, nullptr), 0);
    // Null compares as an empty string, so the result is the difference to the terminator: 97 - 0.
    EXPECT_EQ(zafStrCmp("a", nullptr), 97);
    EXPECT_EQ(zafStrCmp(nullptr, "a"), -97);
    EXPECT_LT(zafStrCmp("\x80", "A"), 0);
    EXPECT_EQ(zafStrNCmp("abcx", "abcy", 3), 0);
    EXPECT_EQ(zafStrNCmp("abc", "xyz", 0), 0);
    EXPECT_EQ(zafStrICmp("\xC4pfel", "\xE4PFEL"), 0);
    // 0xD7 and 0xF7 are 0x20 apart like a letter pair, so folding by that distance alone would
    // wrongly make them equal.
    EXPECT_NE(zafStrICmp("\xD7", "\xF7"), 0);   // the multiplication sign has no case
    char text[] = "MIXED \xC4\xD6\xDC";
    EXPECT_STREQ(zafStrLwr(text), "mixed \xE4\xF6\xFC");
    EXPECT_EQ(zafStrDup(nullptr), nullptr);
    EXPECT_EQ(zafStrColl("a", "b"), -1);
    EXPECT_EQ(zafStrColl("b", "b"), 0);
}

TEST(StringUtilities, ItoaAndCharacterClasses)
{
    char buffer[40];
    EXPECT_STREQ(zafItoa(-42, buffer, 10, 0), "-42");
    EXPECT_STREQ(zafItoa(255, buffer, 16, 4), "00ff");
    EXPECT_STREQ(zafItoa(0, buffer, 10, 0), "0");
    // Base 10 keeps the sign, while base 16 shows the 32-bit pattern.
    EXPECT_STREQ(zafItoa(-1, buffer, 16, 0), "ffffffff");
    for (int c : {9, 10, 13, 32, 160})
        EXPECT_TRUE(zafIsSpace(c)) << c;
    EXPECT_FALSE(zafIsSpace(8));
    EXPECT_TRUE(zafIsUpper(0xC0));
    EXPECT_FALSE(zafIsUpper(0xD7));
    EXPECT_EQ(zafToLower('A'), 'a');
    EXPECT_EQ(zafToUpper(0xFE), 0xDE);
    // 0xFF has no capital within Latin-1, so it stays as it is, unlike 0xFE, which drops by 0x20.
    EXPECT_EQ(zafToUpper(0xFF), 0xFF);
    EXPECT_EQ(zafToUpper(0xF7), 0xF7);
}

using OperatingSystemWrappers = FrameworkTest;

TEST_F(OperatingSystemWrappers, EnvironmentAndCurrentFolder)
{
    setenv("ZAF_TEST_VALUE", std::string(2000, 'v').c_str(), 1);
    const char* value = zafGetEnv("ZAF_TEST_VALUE");
    ASSERT_NE(value, nullptr);
    // The value is cut to 1023 characters, not rejected.
    EXPECT_EQ(strlen(value), 1023u);
    unsetenv("ZAF_TEST_VALUE");
    EXPECT_EQ(zafGetEnv("ZAF_TEST_VALUE"), nullptr);
    char cwd[256];
    ASSERT_NE(zafGetCwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(cwd[0], '/');
    // A name longer than the 256-byte buffers is no name to open.
    EXPECT_EQ(zafFOpen(std::string(400, 'n').c_str(), "r"), nullptr);
    FILE* f = zafFOpen("/dev/null", "r");
    ASSERT_NE(f, nullptr);
    fclose(f);
}

}   // namespace
