// The file-system commands through the real zvcombined's command mode, driven
// by a procedure file: files and folders made, copied, renamed, listed and
// typed, with the output redirected into files the test reads.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/fileholder.h"
#include "support/testsupport.h"

namespace {

using Lines = std::vector<std::string>;

// A file's lines without their line ends.
Lines linesOf(const std::string& path)
{
    Lines lines = splitLines(readFile(path));
    for (std::string& line : lines)
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    return lines;
}

TEST(FileSystemCommands, ASessionOnATemporaryFolder)
{
    // The server file qkserver.dat is made in the working folder at start-up:
    // the session's own files have another suffix, so its patterns match only them.
    TempDir dir;
    writeFile(dir.file("one.dta"), std::string(1500, '1'));
    writeFile(dir.file("two.dta"), "22");
    writeFile(dir.file("notes.txt"), "first line\r\nsecond line\r\n");
    writeFile(dir.file("session.prc"),
              "PROCERR RETURN\n"
              "MKDIR SUB\n"
              "COPY *.DTA SUB >copy.txt\n"
              "RENAME SUB\\*.DTA SUB\\*.BAK >>copy.txt\n"
              "DIR SUB -B >dir.txt\n"
              "DIR SUB\\ONE.BAK >full.txt\n"
              "DIR *.DTA -W >>dir.txt\n"
              "TYPE NOTES.TXT >type.txt\n"
              "COPY one.dta ONE.DTA\n"
              "CHDIR SUB\n"
              "COPY TWO.BAK THREE.BAK\n"
              "CHDIR C:\\\n"
              "FREE SUB\\*.*\n"
              "RMDIR SUB\n"
                            "SYSTEM 7\n");
    ProcessResult r = runZvcombined({"PROC", "session.prc"}, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 7) << r.standardError;
    EXPECT_NE(r.standardError.find("Command error 4299"), std::string::npos) << r.standardError;

    EXPECT_EQ(linesOf(dir.file("copy.txt")),
              (Lines{"c:\\one.dta copied to   c:\\sub\\one.dta", "c:\\two.dta copied to   c:\\sub\\two.dta",
                     "c:\\sub\\one.dta renamed to  c:\\sub\\one.bak",
                     "c:\\sub\\two.dta renamed to  c:\\sub\\two.bak"}));
    Lines listing = linesOf(dir.file("dir.txt"));
    ASSERT_EQ(listing.size(), 10u) << readFile(dir.file("dir.txt"));
    EXPECT_EQ(listing[0], "Directory of c:\\sub\\*.*");
    EXPECT_EQ(listing[1], ".");
    EXPECT_EQ(listing[2], "..");
    EXPECT_EQ(listing[3], "one.bak");
    EXPECT_EQ(listing[4], "two.bak");
    EXPECT_EQ(listing[5].substr(0, 28), " 4 Files, 1 Kilobytes Used, ");
    EXPECT_EQ(listing[6], "Directory of c:\\*.dta");
    EXPECT_EQ(listing[7], "one.dta             two.dta");
    EXPECT_EQ(listing[8], " ");
    EXPECT_EQ(listing[9].substr(0, 28), " 2 Files, 1 Kilobytes Used, ");

    Lines full = linesOf(dir.file("full.txt"));
    ASSERT_EQ(full.size(), 3u);
    EXPECT_EQ(full[0], "Directory of c:\\sub\\one.bak");
    EXPECT_EQ(full[1].substr(0, 26), "one       bak     1500    ");
    EXPECT_EQ(full[1].substr(45), "one.bak");

    EXPECT_EQ(readFile(dir.file("type.txt")), "first line\r\nsecond line\r\n");
    // The copy made with SUB as the current folder, and SUB gone after FREE and RMDIR.
    struct stat st;
    EXPECT_NE(stat(dir.file("sub").c_str(), &st), 0);
    EXPECT_FALSE(fileExists(dir.file("three.bak")));
}

TEST(FileSystemCommands, DropAndFreeOfAFileAnotherWorkstationHasOpenAreRefused)
{
    TempDir dir;
    writeFile(dir.file("held.dat"), "held");
    writeFile(dir.file("free.dat"), "free");
    writeFile(dir.file("session.prc"),
              "PROCERR RETURN\n"
              "DROP HELD.DAT\n"
              "FREE HELD.DAT\n"
              "FREE FREE.DAT\n"
              "SYSTEM 5\n");
    FileHolder other;
    ASSERT_TRUE(other.open(dir.file("held.dat")));
    ProcessResult r = runZvcombined({"PROC", "session.prc"}, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 5) << r.standardError;
    // The holder uses no server file, this runtime one in its folder: the
    // file's users are found either as another workstation (4148) or as
    // workstations of another server file (4175). Both refuse.
    EXPECT_NE(r.standardError.find("Command error 4148: FREE HELD.DAT"), std::string::npos) << r.standardError;
    bool dropRefused = r.standardError.find("Command error 4148: DROP HELD.DAT") != std::string::npos ||
                       r.standardError.find("Command error 4175: DROP HELD.DAT") != std::string::npos;
    EXPECT_TRUE(dropRefused) << r.standardError;
    EXPECT_EQ(readFile(dir.file("held.dat")), "held");
    EXPECT_FALSE(fileExists(dir.file("free.dat")));
}

} // namespace
