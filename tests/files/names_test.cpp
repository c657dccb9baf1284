// The drive table and the translation of names between the language and the
// operating system.
#include <gtest/gtest.h>

#include <string>

#include "files/drives.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkuser.h"
#include "support/testsupport.h"

namespace {

struct Names : ::testing::Test {
    void TearDown() override { freeDriveTable(); }

    // The translation's result, or "error N".
    static std::string translate(int (*routine)(const char*, char*, int), const std::string& name, int size = 512)
    {
        char buffer[512];
        if (routine(name.c_str(), buffer, size) != 0)
            return "error " + std::to_string(fileOsGetError());
        return buffer;
    }
};

TEST_F(Names, DefineDriveKeepsOneFolderPerLetter)
{
    char folder[] = "/data/files";
    ASSERT_EQ(defineDrive(2, folder), 0);
    EXPECT_STREQ(qkGetDrive(2), "\\data\\files\\");
    char other[] = "/other/";
    EXPECT_EQ(defineDrive(2, other), -1);
    EXPECT_EQ(fileOsGetError(), 4184);
    EXPECT_STREQ(qkGetDrive(2), "\\data\\files\\");
    std::string tooLong(511, 'a');
    EXPECT_EQ(defineDrive(3, tooLong.data()), -1);   // with its "\" it would be 512
    EXPECT_EQ(fileOsGetError(), 4129);
    EXPECT_EQ(qkGetDrive(3), nullptr);
    undefineDrive(2);
    EXPECT_EQ(qkGetDrive(2), nullptr);
}

TEST_F(Names, LanguageNamesToSystemPaths)
{
    char data[] = "D:\\DATA";
    char root[] = "E:\\";
    ASSERT_EQ(defineDrive(2, data), 0);
    ASSERT_EQ(defineDrive(4, root), 0);
    struct { std::string name; std::string translated; } cases[] = {
        { "C:\\CUST.DAT", "D:\\DATA\\CUST.DAT" }, { "c:\\", "D:\\DATA" }, { "E:\\", "E:\\" },
        { "F:\\X", "F:\\X" },                            // no folder for F: the name is the path
        { ":/usr/local/x", "/usr/local/x" }, { "/tmp/x", "/tmp/x" }, { "", "" },
        { "PRN:/10", "error 4152" }, { "preview:x", "error 4152" }, { "@:c:\\x", "error 626" },
        { "DEBUG:250", "error 626" },
    };
    for (auto& c : cases)
        EXPECT_EQ(translate(qkTranslateName, c.name), c.translated) << c.name;
    EXPECT_EQ(translate(qkTranslateName, "C:\\CUST.DAT", 16), "error 4129");
    EXPECT_EQ(translate(qkTranslateName, "C:\\CUST.DAT", 17), "D:\\DATA\\CUST.DAT");

    struct { std::string name; std::string translated; } checked[] = {
        { "C:\\CUST.", "D:\\DATA\\CUST" }, { "C:\\CUST..", "D:\\DATA\\CUST.." }, { "C:\\A\\.", "D:\\DATA\\A\\." },
        { "C:\\*.DAT", "error 600" }, { ":/tmp/a?", "/tmp/a?" },
    };
    for (auto& c : checked)
        EXPECT_EQ(translate(qkNameToOsName, c.name), c.translated) << c.name;
}

TEST_F(Names, SystemPathsToLanguageNames)
{
    TempDir dir;
    std::string folder = dir.path() + "/data";
    ASSERT_EQ(defineDrive(3, folder.data()), 0);
    struct { std::string path; std::string name; } cases[] = {
        { dir.path() + "/data/sub/x.dat", "D:\\sub\\x.dat" },
        { dir.path() + "/data/./y", "D:\\y" },
        { dir.path() + "/other", ":" + dir.path() + "/other" },
        { "Q:\\unmapped", "Q:\\unmapped" },
    };
    for (auto& c : cases)
        EXPECT_EQ(translate(osNameToQkName, c.path), c.name) << c.path;
    EXPECT_EQ(translate(osNameToQkName, dir.path() + "/other", 10), "error 4215");
}

// Drive letters are the ASCII letters whatever the locale: under a Latin-1
// one an accented letter before the colon is still no drive.
TEST_F(Names, DriveLettersAreAsciiUnderALatin1Locale)
{
    char data[] = "D:\\DATA";
    ASSERT_EQ(defineDrive(2, data), 0);
    Latin1Locale latin1;
    ASSERT_TRUE(latin1.active());
    EXPECT_EQ(translate(qkTranslateName, "c:\\CUST.DAT"), "D:\\DATA\\CUST.DAT");
    EXPECT_EQ(translate(qkTranslateName, "\xE9:\\CUST.DAT"), "\xE9:\\CUST.DAT");
    EXPECT_EQ(translate(qkTranslateName, "\xC9:\\CUST.DAT"), "\xC9:\\CUST.DAT");
    // A system path, not a name on an unmapped drive.
    EXPECT_EQ(translate(osNameToQkName, "\xE9:\\x"), ":\xE9:\\x");
}

TEST_F(Names, ExpansionKeepsTheNameUntilDrivesAreConfigured)
{
    char output[16], work[16];
    ASSERT_EQ(expandFileName("cust.dat \t ", output, work, sizeof output), 0);
    EXPECT_STREQ(output, "cust.dat");
    EXPECT_EQ(expandFileName("a-name-of-sixteen", output, work, sizeof output), -1);
    EXPECT_EQ(fileOsGetError(), 4129);
    EXPECT_TRUE(isPrinterName("win:x"));
    EXPECT_TRUE(isRemotePath("@:x"));
    EXPECT_FALSE(isDebugName("DEBUG"));
}

}  // namespace
