// User paths and file-name expansion: the default drive, the current folder
// of each drive, and every form of name a program can give.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "core/config.h"
#include "files/drives.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkuser.h"
#include "support/testsupport.h"

namespace {

// Checks how names turn into full paths on a drive table set up afresh for each test. SetUp maps
// C: to a temporary folder and makes \DATA its current folder, expand runs one name through
// expandFileName and folds result and error number into one string, and the tests vary the case
// setting, the buffer size, the substitutions and the current folder. The settings are globals, so
// TearDown puts back the ones that tests change, hooks and option 17 included.
struct UserPaths : ::testing::Test {
    TempDir dir;
    void SetUp() override
    {
        fileNameCase = -1;
        // Position N holds the drive letter for the digit N in a name such as CUST/SUB/N: 1 gives
        // A, 2 gives B, 3 gives C.
        strcpy(s23Drives, "ABCCCCCCC");
        // C: is the temporary folder with the current folder \DATA\, the default drive.
        ASSERT_EQ(mkdir(dir.file("data").c_str(), 0777), 0);
        // With fileNameCase at -1 the folder is stored in lower case, which matches the folder
        // made above; CaseFollowsFileNames relies on that stored form.
        std::string statement = "C:," + dir.path() + ",x,\\DATA";
        ASSERT_EQ(applyDriveStatement(statement.c_str()), 0);
    }
    void TearDown() override
    {
        freeDriveTable();
        freeDriveCurrentDirs();
        fileNameCase = -1;
        strcpy(s23Drives, "ABCCCCCCC");
        qkNameHooks = QkNameHooks();
        optionSet[17] = 0;
    }

    // The expansion, or "error N".
    static std::string expand(const std::string& name, int size = 512)
    {
        // Larger than the sizes the tests pass, so the limit that takes effect is the size
        // argument.
        char output[600], work[600];
        if (expandFileName(name.c_str(), output, work, size) != 0)
            return "error " + std::to_string(fileOsGetError());
        return output;
    }
};

TEST_F(UserPaths, ExpansionOfEveryFormOfName)
{
    char d[] = "/nowhere";
    // Drives are numbered from 0 for A:, so 3 is D:. It has no current folder set, and its names
    // expand from the root.
    ASSERT_EQ(defineDrive(3, d), 0);
    // In the slash form the name comes first, then the folder, then the digit for the drive:
    // CUST/SUB/2 takes B from s23Drives and becomes b:\sub\cust. Without a digit, or with one that
    // gives the default drive, a folder lacking a leading backslash is added to the current
    // folder, so CUST/SUB becomes c:\data\sub\cust. After // a printer name is cut to eight
    // characters. The results are in lower case because fileNameCase is -1.
    struct { std::string name; std::string expanded; } cases[] = {
        // bare names, from the default drive's current folder
        { "CUST.DAT", "c:\\data\\cust.dat" }, { "cust.dat  \t", "c:\\data\\cust.dat" },
        { "SUB\\X", "c:\\data\\sub\\x" }, { "\\CUST.DAT", "c:\\cust.dat" }, { "", "c:\\data" },
        // drive letters: the letter's own current folder
        { "D:X", "d:\\x" }, { "d:\\Y\\Z", "d:\\y\\z" }, { "C:", "c:\\data" }, { "C:\\", "c:\\" },
        { "Q:\\A", "q:\\a" },                                 // unmapped letters still expand
        // dot segments
        { "C:\\A\\..\\B", "c:\\b" }, { "C:\\A\\.", "c:\\a" }, { "C:\\..", "c:\\" }, { "..", "c:\\" },
        { "..\\..\\..\\X", "c:\\x" }, { ".\\X\\", "c:\\data\\x" }, { "C:\\A\\\\B", "c:\\a\\b" },
        // slash forms
        { "CUST/SUB/2", "b:\\sub\\cust" }, { "CUST/SUB", "c:\\data\\sub\\cust" }, { "CUST/\\SUB", "c:\\sub\\cust" },
        { "CUST/SUB\\/3", "c:\\data\\sub\\cust" }, { "\\CUST/SUB/1", "a:\\sub\\cust" }, { "CUST/", "c:\\data\\cust" },
        { "CUST/SUB/0", "error 4215" }, { "CUST/SUB/22", "error 4215" }, { "CUST/SUB/X", "error 4215" },
        { "LPTX//10", "PRN:lptx" }, { "ABCDEFGHIJ//10", "PRN:abcdefgh" }, { "X//11", ":AUX:" },
        // operating-system names, client names, devices
        { ":/Tmp/X.Dat", ":/Tmp/X.Dat" }, { "@:C:\\Some\\Name", "@:C:\\Some\\Name" },
        { "com1:", ":com1:" }, { "CON:", ":con:" }, { "\\\\Server\\Share\\X", ":\\\\server\\share\\x" },
        { "prn:/10", "PRN:/10" }, { "win:/lpt1", "WIN:/lpt1" }, { "PRN:", "error 609" }, { "preview:x", "error 609" },
        { "open:C:\\X", "OPEN:C:\\X" }, { "Save:y", "SAVE:y" }, { "debug:3", "DEBUG:3" },
        // no letter before the colon: no name of the language
        { "1:X", "error 4215" }, { "\xE9:X", "error 4215" }, { ":", ":" },
    };
    for (auto& c : cases)
        EXPECT_EQ(expand(c.name), c.expanded) << c.name;
}

TEST_F(UserPaths, CaseFollowsFileNames)
{
    // 0 keeps the letters of the name as typed, 1 turns them to capitals, and the -1 of SetUp
    // gives small letters.
    fileNameCase = 0;
    EXPECT_EQ(expand("Cust.Dat"), "C:\\data\\Cust.Dat");   // the current folder as it was stored
    EXPECT_EQ(expand("LptX//10"), "PRN:LptX");
    fileNameCase = 1;
    // The capitals apply to the stored current folder too, not only to the name given.
    EXPECT_EQ(expand("Cust.Dat"), "C:\\DATA\\CUST.DAT");
    EXPECT_EQ(expand("d:x"), "D:\\X");
    char path[512];
    ASSERT_EQ(qkgetCurrentPath(path, sizeof path), 0);
    EXPECT_STREQ(path, "C:\\DATA\\");
}

TEST_F(UserPaths, NamesLongerThanTheirBufferFail)
{
    // "c:\data\" is 8 characters: 503 more and the NUL fill 512.
    EXPECT_EQ(expand(std::string(503, 'a')), "c:\\data\\" + std::string(503, 'a'));
    // One character more makes 512 without the NUL, which no longer fits.
    EXPECT_EQ(expand(std::string(504, 'a')), "error 4129");
    EXPECT_EQ(expand(std::string(512, 'a')), "error 4129");
    EXPECT_EQ(expand(":" + std::string(511, 'a')), "error 4129");
    // The expanded name has 16 characters, so 17 bytes are the least that hold it with its NUL.
    EXPECT_EQ(expand("CUST.DAT", 16), "error 4129");
    EXPECT_EQ(expand("CUST.DAT", 17), "c:\\data\\cust.dat");
    // The expansion puts a colon in front: :com1: has 6 characters and needs 7 bytes, although the
    // name as given would fit in 6.
    EXPECT_EQ(expand("com1:", 6), "error 4129");
    char small[8];
    EXPECT_EQ(qkgetCurrentPath(small, sizeof small), -1);
    EXPECT_EQ(fileOsGetError(), 4129);
}

TEST_F(UserPaths, SubstitutionsApplyBeforeExpansion)
{
    // Edits the text in place: [DIR]\x becomes sub\x, which then expands from the current folder.
    // A result of -1 stands for a substitution that failed, and expandFileName reports it as error
    // 600.
    qkNameHooks.applySubstitutions = [](char* text, int maxLength) {
        std::string s = text;
        size_t at = s.find("[DIR]");
        if (at != std::string::npos)
            s.replace(at, 5, "sub");
        // Has to come before the copy, which would otherwise write past the caller's buffer.
        if (static_cast<int>(s.size()) > maxLength)
            return -1;
        strcpy(text, s.c_str());
        return s.find("[FULL]") == std::string::npos ? 0 : -1;
    };
    EXPECT_EQ(expand("[DIR]\\x"), "c:\\data\\sub\\x");
    EXPECT_EQ(expand("[FULL]"), "error 600");
    char output[512], work[512];
    // The hook is still installed, so the brackets left in the result show that this call goes
    // round it.
    ASSERT_EQ(expandFileNameNoSubst("[DIR]\\x", output, work, sizeof output), 0);
    EXPECT_STREQ(output, "c:\\data\\[dir]\\x");
}

TEST_F(UserPaths, CurrentFolderMustExist)
{
    ASSERT_EQ(mkdir(dir.file("data/sub").c_str(), 0777), 0);
    ASSERT_EQ(setDriveCurrentDir(2, "\\data\\sub"), 0);
    char folder[512];
    ASSERT_EQ(getDriveCurrentDir(2, folder, sizeof folder), 0);
    EXPECT_STREQ(folder, "\\data\\sub\\");
    EXPECT_EQ(expand("x"), "c:\\data\\sub\\x");
    // \data\sub\..\none comes down to \data\none, which does not exist, so it gives the same error
    // as \none. A name that is too long and one with a wildcard have errors of their own.
    struct { std::string folder; int error; } refused[] = {
        { "\\none", 4203 }, { "\\data\\sub\\..\\none", 4203 }, { "\\" + std::string(509, 'a'), 4129 },
        { "\\data\\*", 600 },
    };
    for (auto& c : refused) {
        EXPECT_EQ(setDriveCurrentDir(2, c.folder.c_str()), -1) << c.folder;
        EXPECT_EQ(fileOsGetError(), c.error) << c.folder;
        // A refused folder must leave the former one in place.
        ASSERT_EQ(getDriveCurrentDir(2, folder, sizeof folder), 0);
        EXPECT_STREQ(folder, "\\data\\sub\\") << c.folder;
    }
    // A file is no folder.
    writeFile(dir.file("data/f"), "x");
    EXPECT_EQ(setDriveCurrentDir(2, "\\data\\f"), -1);
    EXPECT_EQ(fileOsGetError(), 4203);
    // An unmapped letter has no folders at all.
    EXPECT_EQ(setDriveCurrentDir(6, "\\"), -1);
    EXPECT_EQ(fileOsGetError(), 4203);
    // Without a folder set the answer is the root, and two bytes are just enough for the backslash
    // and its NUL.
    ASSERT_EQ(getDriveCurrentDir(6, folder, 2), 0);
    EXPECT_STREQ(folder, "\\");
    EXPECT_EQ(getDriveCurrentDir(2, folder, 4), -1);
    EXPECT_EQ(fileOsGetError(), 4129);
}

TEST_F(UserPaths, NameTests)
{
    // The prefix counts only with its colon, in any letter case, so PRN alone is no printer. The
    // window printers win: and preview: are printers as well, while direct: is a printer without a
    // window.
    struct { const char* name; bool printer, window, dialog, debug, remote; } cases[] = {
        { "PRN:/10", true, false, false, false, false }, { "win:x", true, true, false, false, false },
        { "Preview:x", true, true, false, false, false }, { "direct:", true, false, false, false, false },
        { "PRN", false, false, false, false, false }, { "open:x", false, false, true, false, false },
        { "SAVE:", false, false, true, false, false }, { "debug:1", false, false, false, true, false },
        { "DEBUG", false, false, false, false, false }, { "@:x", false, false, false, false, true },
        { "@x:", false, false, false, false, false },
    };
    for (auto& c : cases) {
        EXPECT_EQ(isPrinterName(c.name), c.printer) << c.name;
        EXPECT_EQ(isWindowPrinterName(c.name), c.window) << c.name;
        EXPECT_EQ(isDialogName(c.name), c.dialog) << c.name;
        EXPECT_EQ(isDebugName(c.name), c.debug) << c.name;
        EXPECT_EQ(isRemotePath(c.name), c.remote) << c.name;
    }
    // The extension runs from the first dot of the last part, so a.tar.gz gives .tar.gz. A dot in
    // a folder does not count, and a name without one gives a null pointer.
    struct { const char* name; const char* part; const char* extension; } parts[] = {
        { "c:\\data\\cust.dat", "cust.dat", ".dat" }, { "c:\\a.b\\x", "x", nullptr },
        { ":/tmp/a.tar.gz", "a.tar.gz", ".tar.gz" }, { "@:c:\\x/y.z", "y.z", ".z" }, { "@:abc", "abc", nullptr },
        { "name", "name", nullptr },
    };
    for (auto& c : parts) {
        EXPECT_STREQ(fileNamePart(c.name), c.part) << c.name;
        EXPECT_STREQ(fileNameExtension(c.name), c.extension) << c.name;
    }
    char out[16];
    ASSERT_EQ(qkuserDirSeparate("c:\\data", out, sizeof out), 0);
    EXPECT_STREQ(out, "c:\\data\\");
    ASSERT_EQ(qkuserDirSeparate("c:\\data\\", out, sizeof out), 0);
    EXPECT_STREQ(out, "c:\\data\\");
    // An operating-system name takes the system's separator.
    ASSERT_EQ(qkuserDirSeparate(":/tmp", out, sizeof out), 0);
    EXPECT_STREQ(out, ":/tmp/");
    // 15 characters, the added separator and the NUL make 17 bytes, one more than out holds.
    EXPECT_EQ(qkuserDirSeparate("c:\\0123456789ab", out, sizeof out), -1);
    EXPECT_EQ(fileOsGetError(), 4129);
}

TEST_F(UserPaths, QuotedTokens)
{
    // used counts the characters taken from the text, quotes included but not the delimiter: "A
    // B",C gives a token of 3 characters and uses 5. Quotes may start inside a token, and the
    // other kind of quote within them is an ordinary character.
    struct { const char* text; const char* token; int used; int error; } cases[] = {
        { "\"A B\",C", "A B", 5, 0 }, { "A.DAT,B.DAT", "A.DAT", 5, 0 }, { "A.DAT B.DAT", "A.DAT", 5, 0 },
        { "'x,\"y' z", "x,\"y", 6, 0 }, { "a\"b c\"d e", "ab cd", 7, 0 }, { "", "", 0, 0 },
        { "\"open", "", 0, 1003 }, { "0123456789abcdef", "", 0, 4129 },
    };
    for (auto& c : cases) {
        char buffer[16];
        int used = -1;
        int result = splitQuoted(c.text, &used, buffer, sizeof buffer);
        if (c.error) {
            EXPECT_EQ(result, -1) << c.text;
            EXPECT_EQ(fileOsGetError(), c.error) << c.text;
            continue;
        }
        ASSERT_EQ(result, 0) << c.text;
        EXPECT_STREQ(buffer, c.token) << c.text;
        EXPECT_EQ(used, c.used) << c.text;
    }
    // With false, findQuote stops at the first quote of either kind and stores it in quote. With
    // true it looks for the kind already in quote, and so passes the one at 2 and stops at 4.
    char quote = 0;
    const char* text = "ab'c\"d";
    EXPECT_EQ(findQuote(text, &quote, false), text + 2);
    EXPECT_EQ(quote, '\'');
    quote = '"';
    EXPECT_EQ(findQuote(text, &quote, true), text + 4);
}

TEST_F(UserPaths, SystemErrorsInTheStatusLine)
{
    // Static because a lambda without captures can reach it only that way; the clear is needed as
    // its contents outlast one run of the test.
    static std::string shown;
    shown.clear();
    qkNameHooks.showStatusText = [](const char* text) { shown = text; };
    // Option 17 is still off, so nothing is shown, yet the number comes back unchanged.
    EXPECT_EQ(showSystemError(4152), 4152);
    EXPECT_EQ(shown, "");
    optionSet[17] = 1;
    // 4000 and 4500 lie just outside the range that is shown, whose ends 4001 and 4499 are checked
    // below.
    for (int n : {4000, 4500, 704}) {
        EXPECT_EQ(showSystemError(n), n);
        EXPECT_EQ(shown, "") << n;
    }
    EXPECT_EQ(showSystemError(4001), 4001);
    EXPECT_EQ(shown, "System Error  4001");
    EXPECT_EQ(showSystemError(4499), 4499);
    EXPECT_EQ(shown, "System Error  4499");
}

}  // namespace
