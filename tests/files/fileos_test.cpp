// The operating-system file layer: the thread's last error and its mapping,
// full paths and free space, a view of a file's header; the dispatcher's
// refresh of a file's size.
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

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

TEST(FileOsLastError, SystemCodesReadBackThroughTheTwoTables)
{
    const struct { int code; int number; int unmapped; } cases[] = {
        {OS_ERROR_FILE_NOT_FOUND, 4152, 0}, {OS_ERROR_NO_MORE_FILES, 4152, 0}, {255, 4152, 0},
        {OS_ERROR_PATH_NOT_FOUND, 4203, 0}, {152, 4203, 0},
        {OS_ERROR_SHARING_VIOLATION, 4148, 0}, {128, 4148, 0},
        {OS_ERROR_FILE_EXISTS, 4150, 0}, {OS_ERROR_ALREADY_EXISTS, 4150, 0}, {35, 4150, 0},
        {OS_ERROR_ACCESS_DENIED, 4205, 0}, {130, 4205, 0}, {4330, 4205, 0}, {158, 4205, 0},
        {OS_ERROR_INVALID_HANDLE, 4206, 0}, {136, 4206, 0},
        {OS_ERROR_DISK_FULL, 4239, 0}, {1, 4501, 0}, {26, 4526, 0}, {129, 4204, 0}, {159, 4216, 0},
        {OS_ERROR_LOCK_VIOLATION, 4320, 33}, {131, 4320, 131}, {12345, 4320, 12345},
        {4129 | OS_RUNTIME_ERROR_TAG, 4129, 0}, {0, 0, 0},
    };
    for (const auto& c : cases) {
        setLastOsError(0);
        osSetLastError(c.code);
        EXPECT_EQ(fileOsGetError(), c.number) << c.code;
        EXPECT_EQ(getLastOsError(), c.unmapped) << c.code;
        if (c.code && !(c.code & OS_RUNTIME_ERROR_TAG)) {
            EXPECT_EQ(fileOsLastRawError(), c.code);
        }
    }

    fileOsSetError(4152);
    EXPECT_EQ(osGetLastError(), 4152 | OS_RUNTIME_ERROR_TAG);
    EXPECT_EQ(fileOsGetError(), 4152);
    setRuntimeError(0);
    EXPECT_EQ(osGetLastError(), 0);
}

// Every errno a file, folder, lock or process call can give becomes a system
// code of its own meaning: those the tables know as the language's errors,
// the rest 4320 with their code kept for SYSERR. None passes through as a
// code it is not (EIO is no access denial, EXDEV no missing file, ENXIO no
// bad handle).
TEST(FileOsLastError, EveryErrnoBecomesASystemCodeOfItsOwnMeaning)
{
    const struct { int err; int code; int number; } cases[] = {
        {ENOENT, 2, 4152}, {ENOTDIR, 3, 4203}, {EMFILE, 4, 4320}, {ENFILE, 4, 4320}, {EACCES, 5, 4205},
        {EPERM, 5, 4205}, {EISDIR, 5, 4205}, {EBADF, 6, 4206}, {ESRCH, 6, 4206}, {ECHILD, 6, 4206},
        {ENOMEM, 8, 4320}, {E2BIG, 10, 4320}, {EXDEV, 17, 4320}, {EROFS, 19, 4320}, {EBUSY, 32, 4148},
        {ETXTBSY, 32, 4148}, {EAGAIN, 33, 4320}, {ENOLCK, 36, 4320}, {EOPNOTSUPP, 50, 4320},
        {ENODEV, 50, 4320}, {ENXIO, 55, 4320}, {ENETDOWN, 59, 4320}, {ENETUNREACH, 59, 4320},
        {ENETRESET, 59, 4320}, {ECONNABORTED, 59, 4320}, {ECONNRESET, 59, 4320}, {ECONNREFUSED, 59, 4320},
        {EHOSTDOWN, 59, 4320}, {EHOSTUNREACH, 59, 4320}, {ENOLINK, 59, 4320}, {ECOMM, 59, 4320},
        {EREMOTEIO, 59, 4320}, {ENOTCONN, 59, 4320}, {ESTALE, 64, 4320}, {EEXIST, 80, 4150},
        {EINVAL, 87, 4320}, {ENOSPC, 112, 4239}, {EFBIG, 112, 4239}, {EDQUOT, 112, 4239},
        {ENOSYS, 120, 4320}, {ETIMEDOUT, 121, 4320}, {ERANGE, 122, 4320}, {ESPIPE, 132, 4205},
        {ENOTEMPTY, 145, 4320}, {ENOEXEC, 193, 4320}, {ENAMETOOLONG, 206, 4320}, {EOVERFLOW, 223, 4320},
        {EINTR, 995, 4320}, {ECANCELED, 995, 4320}, {EFAULT, 998, 4320}, {EIO, 1117, 4320},
        {EDEADLK, 1131, 4320}, {EMLINK, 1142, 4320}, {EUCLEAN, 1392, 4320}, {EBADMSG, 1392, 4320},
        {ELOOP, 1921, 4320}, {EHWPOISON, 31, 4320},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(osErrorFromErrno(c.err), c.code) << c.err;
        setLastOsError(0);
        osSetLastError(osErrorFromErrno(c.err));
        EXPECT_EQ(fileOsGetError(), c.number) << c.err;
        EXPECT_EQ(getLastOsError(), c.number == 4320 ? c.code : 0) << c.err;
    }
}

TEST(FileOsLastError, ASuccessPutsBackTheErrorItFound)
{
    TempDir dir;
    writeFile(dir.file("f"), "abcdef");
    int handle = fileOsOpen(dir.file("f").c_str(), 0, OFW_EXISTING);
    ASSERT_GE(handle, FILEOS_FIRST_HANDLE);
    EXPECT_EQ(fileOsOpen(dir.file("missing").c_str(), 0, OFW_EXISTING), -1);
    EXPECT_EQ(osGetLastError(), OS_ERROR_FILE_NOT_FOUND);
    char buffer[4];
    EXPECT_EQ(fileOsRead(handle, buffer, 4), 4);
    EXPECT_EQ(fileOsLock(handle, 0, 1, 0, 1), 0);
    EXPECT_EQ(fileOsUnlock(handle, 0, 1), 0);
    EXPECT_EQ(fileOsGetError(), 4152);
    fileOsSetError(4129);
    EXPECT_EQ(fileOsClose(handle), 0);
    EXPECT_EQ(fileOsGetError(), 4129);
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
    file.handle = static_cast<int16_t>(fileOsOpen(dir.file("f").c_str(), OS_ACCESS_READ, OFW_EXISTING));
    ASSERT_GE(file.handle, FILEOS_FIRST_HANDLE);
    ufcb unit;
    unit.uffcb = &file;
    EXPECT_EQ(fileio(&file, FILEIO_REFRESH_SIZE), 0);
    EXPECT_EQ(file.fileSize, 142);
    EXPECT_EQ(file.recordCount, 3);
    fileOsClose(file.handle);
    unit.uffcb = nullptr;
}

// The stores the change hook saw, as (offset, count).
std::vector<std::pair<int64_t, int64_t>> hookedStores;
void recordStore(int, int64_t offset, const void*, int64_t count) { hookedStores.emplace_back(offset, count); }

// A header view is made once for its handle, its stores pass the change
// hook, and a file cut short under it by another program makes a load or a
// store fail (the process goes on) and the view go for good.
TEST(FileOsHeaderView, AFileCutShortUnderTheViewEndsIt)
{
    TempDir dir;
    writeFile(dir.file("h"), std::string(512, '\0'));
    int handle = fileOsOpen(dir.file("h").c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING);
    ASSERT_GE(handle, FILEOS_FIRST_HANDLE);
    HeaderView header;
    ASSERT_TRUE(headerViewReady(&header, handle, 512, HEADERVIEW_SEEN_BY_ALL));
    const uint8_t* made = header.view;
    ASSERT_TRUE(headerViewReady(&header, handle, 512, HEADERVIEW_SEEN_BY_ALL));
    EXPECT_EQ(header.view, made);
    hookedStores.clear();
    fileOsChangeHook = recordStore;
    uint64_t end = 0x1122334455667788u, loaded = 0;
    EXPECT_TRUE(headerViewStore(&header, 48, &end, 8));
    fileOsChangeHook = nullptr;
    EXPECT_EQ(hookedStores, (std::vector<std::pair<int64_t, int64_t>>{{48, 8}}));
    EXPECT_TRUE(headerViewLoad64(&header, 48, &loaded));
    EXPECT_EQ(loaded, end);
    EXPECT_EQ(readFile(dir.file("h")).substr(48, 8), std::string(reinterpret_cast<const char*>(&end), 8));

    int outside = open(dir.file("h").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(outside, 0);
    ASSERT_EQ(ftruncate(outside, 0), 0);
    EXPECT_FALSE(headerViewLoad64(&header, 48, &loaded));
    EXPECT_EQ(header.view, nullptr);
    EXPECT_TRUE(header.refused);
    EXPECT_FALSE(headerViewReady(&header, handle, 512, HEADERVIEW_SEEN_BY_ALL));
    // A store meets the cut as well; the file stays as the other program left it.
    ASSERT_EQ(pwrite(outside, std::string(512, '\0').data(), 512, 0), 512);
    HeaderView again;
    ASSERT_TRUE(headerViewReady(&again, handle, 512, HEADERVIEW_IN_PLACE));
    ASSERT_EQ(ftruncate(outside, 0), 0);
    EXPECT_FALSE(headerViewStore(&again, 48, &end, 8));
    EXPECT_TRUE(again.refused);
    EXPECT_EQ(readFile(dir.file("h")), "");
    close(outside);
    headerViewDrop(&header);
    headerViewDrop(&again);
    fileOsClose(handle);
}

}  // namespace
