// The clock, work files and their deletion at exit, key mapping and text services.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/qkexit.h"
#include "app/startup.h"
#include "core/process.h"
#include "core/utils.h"
#include "core/valuetypes.h"
#include "support/testsupport.h"

namespace {

// File time of 1970-01-01 00:00:00 UTC.
const int64_t unixEpochFileTime = 116444736000000000LL;

TEST(Clock, CountsFromFourInTheMorningUtc)
{
    // File times count units of 100 nanoseconds, so four hours are 4 * 3600 * 10000000 units. The
    // clock's zero lies at 04:00 UTC on the epoch day, which puts midnight at -14400 seconds.
    EXPECT_EQ(fileTimeToClockSeconds(unixEpochFileTime + 4LL * 3600 * 10000000), 0.0);
    EXPECT_EQ(fileTimeToClockSeconds(unixEpochFileTime), -14400.0);
    // Despite its name, the result shares the 04:00 origin, hence the 14400 taken off time(). The
    // 5 seconds allow for the two clocks being read at different moments.
    EXPECT_NEAR(secondsSince1970(), static_cast<double>(time(nullptr)) - 14400.0, 5.0);
}

TEST(WorkFiles, Name)
{
    // The identity is process-wide and goes into each name: 7 as three digits, then 1, then the
    // unpadded file number 12, giving "w007112".
    setWorkstationIdentity(7, 1);
    char name[64];
    EXPECT_STREQ(workFileName(name, sizeof(name), "c:\\work\\", 12, ".wrk"), "c:\\work\\w007112.wrk");
    char small[8];
    workFileName(small, sizeof(small), "c:\\work\\", 12, ".wrk");
    // Eight bytes hold seven characters and the terminator: a longer name is cut, not written past
    // the buffer.
    EXPECT_EQ(strlen(small), 7u);
    setWorkstationIdentity(0, 0);
}

// Exit processing deletes work files 1, 2, ... and stops at the first gap.
TEST(WorkFiles, DeletionStopsAtTheFirstGap)
{
    TempDir dir;
    std::string folder = dir.path() + "/";
    setWorkstationIdentity(12, 3);
    char name[600];
    for (int n : {1, 2, 4})
        writeFile(workFileName(name, sizeof(name), folder.c_str(), n, ".wrk"), "work");
    // deleteWorkFiles finds its folder through this global, so it borrows the buffer of folder.
    // The old pointer has to go back before folder is destroyed, or the global would dangle.
    char* saved = workPath;
    workPath = folder.data();
    deleteWorkFiles();
    workPath = saved;
    EXPECT_FALSE(fileExists(workFileName(name, sizeof(name), folder.c_str(), 1, ".wrk")));
    EXPECT_FALSE(fileExists(workFileName(name, sizeof(name), folder.c_str(), 2, ".wrk")));
    EXPECT_TRUE(fileExists(workFileName(name, sizeof(name), folder.c_str(), 4, ".wrk")));
    // The same file as in the check above, with its name spelled out: 012, 3, then number 4.
    EXPECT_TRUE(fileExists(dir.file("w01234.wrk")));
    setWorkstationIdentity(0, 0);
}

TEST(Text, TrimAndUpper)
{
    // Tabs count as blanks. The text is cut in place and the new length returned, 0 when nothing
    // else was there.
    char blanks[] = " \t  \t";
    EXPECT_EQ(trimTrailingBlanks(blanks), 0);
    EXPECT_STREQ(blanks, "");
    char text[] = "ab c \t";
    EXPECT_EQ(trimTrailingBlanks(text), 4);
    EXPECT_EQ(upperCase(text), 4);
    EXPECT_STREQ(text, "AB C");
    char bounded[8];
    // The bound of 4 includes the terminator, so three characters are copied.
    copyTextBounded(bounded, "0123456789", 4);
    EXPECT_STREQ(bounded, "012");
    // Case is ignored. A match returns the name's length, and a text shorter than the name gives 0
    // even if it agrees so far.
    EXPECT_EQ(startsWithName("print x", 7, "PRINT", 5), 5);
    EXPECT_EQ(startsWithName("pri", 3, "PRINT", 5), 0);
    // Two terminated tokens lie back to back, and each call moves the cursor on to the next. The
    // literal is split because "\034" would be read as a single octal escape.
    char tokens[] = "12\0" "34";
    char* cursor = tokens;
    EXPECT_EQ(nextNumberToken(&cursor), 12);
    EXPECT_EQ(nextNumberToken(&cursor), 34);
}

TEST(ShareModes, Conflicts)
{
    // Modes 1 and 3 go together in either order, while a second mode of 0 conflicts with each mode
    // from 0 to 4.
    EXPECT_FALSE(isShareConflict(3, 1));
    EXPECT_TRUE(isShareConflict(2, 1));
    for (int mode = 0; mode <= 4; mode++)
        EXPECT_TRUE(isShareConflict(mode, 0));
    EXPECT_FALSE(isShareConflict(1, 3));
}

// An entry stores only where its codes start; they end where the next entry's begin. The table
// therefore needs one entry past keyMappingCount to close the last key's range. An unmapped key
// gives an empty list.
static std::vector<int> codesOf(int32_t key)
{
    for (int i = 0; i < keyMappingCount; i++)
        if (keyMappingTable[i].key == key)
            return std::vector<int>(keyMappingCodes + keyMappingTable[i].firstCode, keyMappingCodes + keyMappingTable[i + 1].firstCode);
    return {};
}

TEST(KeyMapping, DefineRedefineAndClear)
{
    clearKeyboardMapping();
    EXPECT_EQ(setKeyboardMapping("41 4243"), 0);
    EXPECT_EQ(codesOf(0x41), (std::vector<int>{0x42, 0x43}));
    // "6300" is one code here, 0x6300, whereas "4243" above made two.
    EXPECT_EQ(setKeyboardMapping("1B00 6300"), 0);
    EXPECT_EQ(codesOf(0x1B00), (std::vector<int>{0x6300}));
    // G is no hex digit. The call is refused, and the checks below still find the earlier mapping
    // of 1B00.
    EXPECT_EQ(setKeyboardMapping("4G"), -1);
    // Redefining keeps one entry for the key, placed last.
    EXPECT_EQ(setKeyboardMapping("41 44"), 0);
    ASSERT_EQ(keyMappingCount, 2);
    EXPECT_EQ(keyMappingTable[1].key, 0x41);
    EXPECT_EQ(codesOf(0x41), (std::vector<int>{0x44}));
    EXPECT_EQ(codesOf(0x1B00), (std::vector<int>{0x6300}));
    // CLEAR after a key removes that key alone; CLEAR by itself empties the table and leaves its
    // pointer null.
    EXPECT_EQ(setKeyboardMapping("41 CLEAR"), 0);
    EXPECT_EQ(keyMappingCount, 1);
    EXPECT_TRUE(codesOf(0x41).empty());
    EXPECT_EQ(setKeyboardMapping("CLEAR"), 0);
    EXPECT_EQ(keyMappingCount, 0);
    EXPECT_EQ(keyMappingTable, nullptr);
}

TEST(KeyMapping, AtMostTwoHundredCodes)
{
    std::string codes;
    for (int i = 0; i < 200; i++)
        codes += "42";
    // Each "42" is one code, so this is exactly 200; one more is refused.
    EXPECT_EQ(setKeyboardMapping(("41 " + codes).c_str()), 0);
    EXPECT_EQ(setKeyboardMapping(("41 " + codes + "42").c_str()), -1);
    clearKeyboardMapping();
}

TEST(FontText, FaceNameThenStyleWords)
{
    auto saved = coreHooks.fontFaceName;
    coreHooks.fontFaceName = [](int16_t id, char* out, int32_t size) {
        snprintf(out, static_cast<size_t>(size), "Face%d", id);
    };
    const struct {
        int16_t id, style;
        int32_t size;
        const char* text;
    } cases[] = {
        {0, FONT_BOLD | FONT_UNDER, 64, "BOLD:UNDER"},
        {0, 0, 64, ""},
        {3, FONT_BOLD | FONT_UNDER, 64, "Face3:BOLD:UNDER"},
        {3, 0, 64, "Face3"},
        // UNDER comes before SIZEGLYPH; every word in its group order.
        {0, FONT_SIZEGLYPH | FONT_UNDER | FONT_SMALL | FONT_NOWIDTH | FONT_SLANT | FONT_LIGHT, 64,
         "SMALL:NOWIDTH:SLANT:LIGHT:UNDER:SIZEGLYPH"},
        // A word that does not fit ends the text; the buffer is never passed.
        {0, FONT_MAX | FONT_WIDTH_PLUS | FONT_ITAL, 12, "MAX:WIDTH+"},
        {7, FONT_BOLD, 4, "Fac"},
    };
    for (const auto& c : cases) {
        char out[64];
        // Filling the buffer first makes a missing terminator show up as stray z characters in the
        // comparison.
        memset(out, 'z', sizeof out);
        int32_t n = fontFlagsText(FontFlags(c.id, c.style), out, c.size);
        EXPECT_STREQ(out, c.text) << c.id << " " << c.style;
        EXPECT_EQ(n, static_cast<int32_t>(strlen(c.text)));
    }
    // With no one to name the faces the style words stand alone.
    coreHooks.fontFaceName = nullptr;
    char out[64];
    fontFlagsText(FontFlags(3, FONT_BOLD), out, sizeof out);
    EXPECT_STREQ(out, "BOLD");
    coreHooks.fontFaceName = saved;
}

}  // namespace
