// The operating-system file layer: full paths, sizes and free space, the
// thread's last error; the dispatcher's refresh of a file's size.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/errors.h"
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
    EXPECT_EQ(fileOsGetError(), ERR_FILE_NOT_FOUND);
    // The file's own failed look-up leaves no error when its folder answers.
    setRuntimeError(4129);
    EXPECT_EQ(fileOsFreeSpace(dir.file("not-yet").c_str(), &bytes), 0);
    EXPECT_EQ(fileOsGetError(), 4129);
}

TEST(FileOsLastError, OneStoreReadThroughTheMappingTable)
{
    const struct { int code; int number; int systemCode; } cases[] = {
        {OS_ERROR_FILE_NOT_FOUND, ERR_FILE_NOT_FOUND, 0},
        {OS_ERROR_PATH_NOT_FOUND, ERR_FILE_NOT_FOUND, 0},
        {OS_ERROR_LOCK_VIOLATION, ERR_LOCK_CONFLICT, 0},
        {OS_ERROR_FILE_EXISTS, ERR_FILE_EXISTS, 0},
        {12345, ERR_OS_OTHER, 12345},
        {4129 | OS_RUNTIME_ERROR_TAG, 4129, 0},
        {0, 0, 0},
    };
    for (const auto& c : cases) {
        setLastOsError(0);
        osSetLastError(c.code);
        EXPECT_EQ(fileOsGetError(), c.number) << c.code;
        EXPECT_EQ(getLastOsError(), c.systemCode) << c.code;
    }

    fileOsSetError(ERR_NAME_TOO_LONG);
    EXPECT_EQ(osGetLastError(), ERR_NAME_TOO_LONG | OS_RUNTIME_ERROR_TAG);
    setRuntimeError(0);
    EXPECT_EQ(osGetLastError(), 0);

    TempDir dir;
    EXPECT_EQ(fileOsOpen(dir.file("missing").c_str(), OS_ACCESS_READ, OS_OPEN_EXISTING), -1);
    EXPECT_EQ(osGetLastError(), OS_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(fileOsGetError(), ERR_FILE_NOT_FOUND);
}

TEST(FileOsLastError, EachThreadHasItsOwn)
{
    setRuntimeError(4129);
    setLastOsError(77);
    int seenCode = -1, seenSystem = -1;
    std::thread other([&] {
        seenCode = osGetLastError();
        seenSystem = getLastOsError();
        setRuntimeError(ERR_OUT_OF_MEMORY);
        setLastOsError(88);
    });
    other.join();
    EXPECT_EQ(seenCode, 0);
    EXPECT_EQ(seenSystem, 0);
    EXPECT_EQ(fileOsGetError(), 4129);
    EXPECT_EQ(getLastOsError(), 77);
}

TEST(FileIo, RefreshedSizeGivesTheRecordCount)
{
    TempDir dir;
    writeFile(dir.file("f"), std::string(15 + 3 * 40 + 7, 'x'));   // header, three records and a part
    fcb file;
    file.headerLength = 15;
    file.recordLength = 40;
    file.handle = static_cast<int16_t>(fileOsOpen(dir.file("f").c_str(), OS_ACCESS_READ, OS_OPEN_EXISTING));
    ASSERT_GE(file.handle, FILEOS_FIRST_HANDLE);
    ufcb unit;
    unit.uffcb = &file;
    EXPECT_EQ(fileio(&unit, FILEIO_REFRESH_SIZE, nullptr), 0);
    EXPECT_EQ(file.fileSize, 142);
    EXPECT_EQ(file.recordCount, 3);
    fileOsClose(file.handle);
    unit.uffcb = nullptr;
}

}  // namespace
