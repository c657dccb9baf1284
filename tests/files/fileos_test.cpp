// The operating-system file layer: full paths, sizes and free space; the
// dispatcher's refresh of a file's size.
#include <gtest/gtest.h>

#include <string>

#include "files/fileio.h"
#include "files/fileos.h"
#include "files/ufcb.h"
#include "support/testsupport.h"

namespace {

TEST(FileOs, FullPaths)
{
    char cwd[FILEOS_MAX_PATH];
    ASSERT_EQ(getCurrentWorkingDirectory(cwd, sizeof cwd), 0);
    struct { std::string path; std::string full; } cases[] = {
        { "/a/b/../c", "/a/c" }, { "/a/./b/", "/a/b/" }, { "/..", "/" }, { "/a/..", "/" },
        { "\\data\\x", "/data/x" }, { "x/y", std::string(cwd) + "x/y" }, { "//a//b", "/a/b" },
    };
    for (auto& c : cases) {
        char full[FILEOS_MAX_PATH];
        ASSERT_EQ(fileOsFullPath(c.path.c_str(), full, sizeof full), 0) << c.path;
        EXPECT_EQ(std::string(full), c.full) << c.path;
    }
    char small[6];
    EXPECT_EQ(fileOsFullPath("/abcdef", small, sizeof small), -1);
    EXPECT_EQ(fileOsGetError(), 4129);
}

TEST(FileOs, FreeSpaceOfAFileStillToBeMade)
{
    TempDir dir;
    double bytes = -1;
    EXPECT_EQ(fileOsFreeSpace(dir.file("not-yet").c_str(), &bytes), 0);
    EXPECT_GT(bytes, 0);
    EXPECT_EQ(fileOsFreeSpace("/no/such/folder/x", &bytes), -1);
}

TEST(FileIo, RefreshedSizeGivesTheRecordCount)
{
    TempDir dir;
    writeFile(dir.file("f"), std::string(15 + 3 * 40 + 7, 'x'));   // header, three records and a part
    fcb file;
    file.fcbHeaderLength = 15;
    file.fcbRecordLength = 40;
    file.fcbHandle = static_cast<int16_t>(fileOsOpen(dir.file("f").c_str(), 0, FILEOS_EXISTING));
    ASSERT_GE(file.fcbHandle, FILEOS_FIRST_HANDLE);
    ufcb unit;
    unit.uffcb = &file;
    EXPECT_EQ(fileio(&unit, FILEIO_REFRESH_SIZE, nullptr), 0);
    EXPECT_EQ(file.fcbSize, 142);
    EXPECT_EQ(file.fcbRecordCount, 3);
    fileOsClose(file.fcbHandle);
    unit.uffcb = nullptr;
}

}  // namespace
