// The drive table and the translation of names between the language and the
// operating system.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core/config.h"
#include "files/drives.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkuser.h"
#include "support/testsupport.h"

namespace {

struct Names : ::testing::Test {
    void SetUp() override { fileNameCase = -1; }
    void TearDown() override
    {
        freeDriveTable();
        freeDriveCurrentDirs();
        fileNameCase = -1;
    }

    // The translation's result, or "error N".
    static std::string translate(int (*routine)(const char*, char*, int), const std::string& name, int size = 512)
    {
        char buffer[512];
        if (routine(name.c_str(), buffer, size) != 0)
            return "error " + std::to_string(fileOsGetError());
        return buffer;
    }
    static void define(int drive, std::string folder) { ASSERT_EQ(defineDrive(drive, folder.data()), 0) << folder; }
};

TEST_F(Names, DefineDriveKeepsOneFolderPerLetter)
{
    define(2, "/data/files");
    EXPECT_STREQ(qkGetDrive(2), "\\data\\files\\");
    char other[] = "/other/";
    EXPECT_EQ(defineDrive(2, other), -1);
    EXPECT_EQ(fileOsGetError(), 4184);
    EXPECT_STREQ(qkGetDrive(2), "\\data\\files\\");
    std::string fits(510, 'a'), tooLong(511, 'a');
    EXPECT_EQ(defineDrive(3, tooLong.data()), -1);   // with its "\" it would be 512
    EXPECT_EQ(fileOsGetError(), 4129);
    EXPECT_EQ(qkGetDrive(3), nullptr);
    define(3, fits);
    EXPECT_EQ(std::string(qkGetDrive(3)), fits + "\\");
    define(4, "d:/work/data");
    EXPECT_STREQ(qkGetDrive(4), "d:\\work\\data\\");
    define(5, "d:\\");
    EXPECT_STREQ(qkGetDrive(5), "d:\\");
    undefineDrive(2);
    EXPECT_EQ(qkGetDrive(2), nullptr);
    freeDriveTable();
    for (int drive = 0; drive < 26; drive++)
        EXPECT_EQ(qkGetDrive(drive), nullptr);
}

TEST_F(Names, LanguageNamesToSystemPaths)
{
    define(2, "/data/Files");
    define(3, "/");
    define(4, "d:\\");
    define(5, ".");
    struct { std::string name; std::string translated; } cases[] = {
        { "C:\\CUST.DAT", "/data/Files/cust.dat" },      // the folder as mapped, the rest folded
        { "c:\\SUB\\A.b", "/data/Files/sub/a.b" },
        { "C:\\", "/data/Files" },                       // the root of a drive is its folder
        { "D:\\", "/" }, { "D:\\ETC", "/etc" }, { "E:\\", "d:/" }, { "E:\\x", "d:/x" },
        { "F:\\A\\B.DAT", "./a/b.dat" }, { "F:\\", "." },
        { "G:\\X.DAT", "error 4203" },                   // no folder for G: path not found
        { ":/usr/Local/X", "/usr/Local/X" }, { ":c:\\temp\\x.txt", "c:\\temp\\x.txt" }, { "", "" },
        { "PRN:/10", "error 4152" }, { "preview:x", "error 4152" }, { "@:c:\\x", "error 626" },
        { "DEBUG:250", "error 626" }, { "debug:1", "error 626" },
    };
    for (auto& c : cases)
        EXPECT_EQ(translate(qkTranslateName, c.name), c.translated) << c.name;
    // "/data/Files/" and "cust.dat" make 20 characters and the NUL.
    EXPECT_EQ(translate(qkTranslateName, "C:\\CUST.DAT", 20), "error 4129");
    EXPECT_EQ(translate(qkTranslateName, "C:\\CUST.DAT", 21), "/data/Files/cust.dat");
    EXPECT_EQ(translate(qkTranslateName, ":" + std::string(511, 'a')), std::string(511, 'a'));
    EXPECT_EQ(translate(qkTranslateName, ":" + std::string(512, 'a')), "error 4129");

    fileNameCase = 0;
    EXPECT_EQ(translate(qkTranslateName, "C:\\Cust.Dat"), "/data/Files/Cust.Dat");
    fileNameCase = 1;
    EXPECT_EQ(translate(qkTranslateName, "C:\\Cust.Dat"), "/data/Files/CUST.DAT");
    fileNameCase = -1;

    struct { std::string name; std::string translated; } checked[] = {
        { "C:\\CUST.", "/data/Files/cust" }, { "C:\\CUST..", "/data/Files/cust.." },
        { "C:\\A\\.", "/data/Files/a/." }, { "C:\\DATA\\..", "/data/Files/data/.." },
        { "C:\\*.DAT", "error 600" }, { "C:\\A?", "error 600" }, { ":/tmp/a?*", "/tmp/a?*" },
        { ":/tmp/x.", "/tmp/x." }, { "G:\\*.DAT", "error 4203" },
    };
    for (auto& c : checked)
        EXPECT_EQ(translate(qkNameToOsName, c.name), c.translated) << c.name;
}

TEST_F(Names, SystemPathsToLanguageNames)
{
    TempDir dir;
    define(3, dir.path() + "/data");
    define(5, dir.path() + "/other");
    struct { std::string path; std::string name; } cases[] = {
        { dir.path() + "/data/sub/x.dat", "D:\\sub\\x.dat" },
        { dir.path() + "/data/./y", "D:\\y" },
        { dir.path() + "/other/z/../w", "F:\\w" },
        { dir.path() + "/third", ":" + dir.path() + "/third" },
        { "Q:\\unmapped", "Q:\\unmapped" },
    };
    for (auto& c : cases)
        EXPECT_EQ(translate(osNameToQkName, c.path), c.name) << c.path;
    EXPECT_EQ(translate(osNameToQkName, dir.path() + "/third", 10), "error 4215");
    // "D:\" and "ab" need 6 characters with the NUL.
    EXPECT_EQ(translate(osNameToQkName, dir.path() + "/data/ab", 5), "error 4215");
    EXPECT_EQ(translate(osNameToQkName, dir.path() + "/data/ab", 6), "D:\\ab");
    // A mapped letter's name goes to its path and comes back.
    EXPECT_EQ(translate(osNameToQkName, translate(qkTranslateName, "D:\\sub\\x.dat")), "D:\\sub\\x.dat");
}

// Drive letters are the ASCII letters whatever the locale: under a Latin-1
// one an accented letter before the colon is still no drive.
TEST_F(Names, DriveLettersAreAsciiUnderALatin1Locale)
{
    define(2, "/data");
    Latin1Locale latin1;
    ASSERT_TRUE(latin1.active());
    EXPECT_EQ(translate(qkTranslateName, "c:\\CUST.DAT"), "/data/cust.dat");
    // A system path, not a name on an unmapped drive.
    EXPECT_EQ(translate(osNameToQkName, "\xE9:\\x"), ":\xE9:\\x");
    // Folding leaves the bytes above ASCII alone.
    EXPECT_EQ(translate(qkTranslateName, "C:\\\xC9T\xC9"), "/data/\xC9t\xC9");
}

struct DriveStatements : Names {
    TempDir dir;
    void SetUp() override
    {
        Names::SetUp();
        freeDriveTable();
    }
};

TEST_F(DriveStatements, FirstStatementMapsTheLetterAndMakesItTheDefault)
{
    ASSERT_EQ(mkdir(dir.file("data").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(dir.file("data/sub").c_str(), 0777), 0);
    std::string statement = "e:, " + dir.path() + "/data , x, \\SUB";
    std::string mapped = dir.path() + "/data/";
    for (char& c : mapped)
        c = c == '/' ? '\\' : c;
    ASSERT_EQ(applyDriveStatement(statement.c_str()), 0);
    EXPECT_EQ(driveStatementSeen, 1);
    EXPECT_EQ(getDefaultDrive(), 4);
    EXPECT_EQ(std::string(qkGetDrive(4)), mapped);
    char folder[512];
    ASSERT_EQ(getDriveCurrentDir(4, folder, sizeof folder), 0);
    EXPECT_STREQ(folder, "\\sub\\");
    // The default start-up statement is not applied after a DRIVE statement.
    EXPECT_EQ(applyDefaultDrive(), 0);
    EXPECT_EQ(qkGetDrive(2), nullptr);
    // A second statement for the letter leaves the first mapping in force.
    EXPECT_EQ(applyDriveStatement("E:,/elsewhere,x,\\"), -1);
    EXPECT_EQ(fileOsGetError(), 4184);
    EXPECT_EQ(std::string(qkGetDrive(4)), mapped);
    // A later statement maps its letter without taking the default.
    std::string second = "F:," + dir.path() + ",x,\\";
    ASSERT_EQ(applyDriveStatement(second.c_str()), 0);
    EXPECT_EQ(getDefaultDrive(), 4);
}

TEST_F(DriveStatements, FailingStatementLeavesTheLetterUnmapped)
{
    struct { std::string statement; int error; } cases[] = {
        { "1:,/tmp,x,\\", 4180 }, { "", 4180 }, { "C:,/tmp", 4180 }, { "C:,/tmp,x", 4180 },
        { "C:," + std::string(512, 'a') + ",x,\\", 4180 },
        { "C:,/tmp,x,\\" + std::string(512, 'a'), 4129 },
        { "C:," + dir.path() + ",x,\\nothing", 4203 },                  // no such current folder
        { "C:," + dir.path() + "/none,x,\\", 4203 },                     // no such folder at all
        { "C:," + std::string(511, 'a') + ",x,\\", 4129 },               // no room for the "\"
    };
    for (auto& c : cases) {
        EXPECT_EQ(applyDriveStatement(c.statement.c_str()), -1) << c.statement;
        EXPECT_EQ(fileOsGetError(), c.error) << c.statement;
        EXPECT_EQ(qkGetDrive(2), nullptr) << c.statement;
        EXPECT_EQ(driveStatementSeen, 0) << c.statement;
    }
}

TEST_F(DriveStatements, StartUpDefaultMapsCToTheCurrentFolder)
{
    ASSERT_EQ(applyDefaultDrive(), 0);
    EXPECT_STREQ(qkGetDrive(2), ".\\");
    EXPECT_EQ(getDefaultDrive(), 2);
    char path[512];
    ASSERT_EQ(qkgetCurrentPath(path, sizeof path), 0);
    EXPECT_STREQ(path, "c:\\");
    // A bare name is a file in the current folder.
    char expanded[512], work[512];
    ASSERT_EQ(expandFileName("Cust.Dat", expanded, work, sizeof expanded), 0);
    EXPECT_STREQ(expanded, "c:\\cust.dat");
    EXPECT_EQ(translate(qkNameToOsName, expanded), "./cust.dat");
}

}  // namespace
