// The operating-system file layer's handles: the handle search in a fresh
// process, logical positions shared by two opens of one file, seeks,
// lengths and truncation, and writes through a read-only handle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "core/errors.h"
#include "files/fileos.h"
#include "support/testsupport.h"

namespace {

// Tests the handle layer from outside, by the results of its calls and the error number a failed
// call leaves behind. A failure answers -1, and its reason is read back with fileOsGetError right
// after it, before another call can change it. The tests of one process share the handle numbers,
// so exact numbers are checked only in a second process that one test starts, and the others close
// what they open.
int openDescriptors()
{
    int n = 0;
    DIR* fds = opendir("/proc/self/fd");
    // The count takes in "." and ".." and the descriptor of this listing itself, so only two
    // counts compared with each other mean anything.
    while (readdir(fds))
        n++;
    closedir(fds);
    return n;
}

// Runs only when started by FileOsHandles.SearchOfAFreshProcess, in a
// process of its own, where no handle has been taken yet.
TEST(FileOsFreshProcess, HandleSearch)
{
    const char* folder = getenv("ZV_FILEOS_FRESH_FOLDER");
    if (!folder)
        GTEST_SKIP() << "started alone by FileOsHandles.SearchOfAFreshProcess";
    struct rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    // The test holds 495 files open at once; a lower soft limit would fail the opens before the
    // handles run out. The soft limit can be raised as far as the hard one.
    if (limit.rlim_cur < 1024 && limit.rlim_max >= 1024) {
        limit.rlim_cur = 1024;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::string name = std::string(folder) + "/f";
    writeFile(name, "x");
    std::vector<int> handles;
    // The 495 opens take up the handles 5 to 499. The first gives 6, so index 493 gives 6 + 493 =
    // 499, and only the last comes round to 5.
    for (int i = 0; i < 495; i++)
        handles.push_back(fileOsOpen(name.c_str(), 0, OFW_EXISTING));
    EXPECT_EQ(handles.front(), 6);
    EXPECT_EQ(handles[493], 499);
    EXPECT_EQ(handles.back(), 5);   // the search wraps
    int descriptors = openDescriptors();
    EXPECT_EQ(fileOsOpen(name.c_str(), 0, OFW_EXISTING), -1);
    EXPECT_EQ(fileOsGetError(), 4160);
    EXPECT_EQ(openDescriptors(), descriptors);   // the system's open was closed again
    // The search goes on from the last handle given.
    ASSERT_EQ(fileOsClose(200), 0);
    ASSERT_EQ(fileOsClose(7), 0);
    // The last handle given was 5, so the search meets 7 before 200, although 200 was freed first.
    EXPECT_EQ(fileOsOpen(name.c_str(), 0, OFW_EXISTING), 7);
    EXPECT_EQ(fileOsOpen(name.c_str(), 0, OFW_EXISTING), 200);
    for (int h = FILEOS_FIRST_HANDLE; h <= FILEOS_LAST_HANDLE; h++)
        EXPECT_EQ(fileOsClose(h), 0) << h;
}

// Runs this same program again for the one test, because the numbers it expects hold only if no
// open came before. An exit code of 0 is not proof enough, since a skipped test gives it too: the
// output must show one test passed and none skipped.
TEST(FileOsHandles, SearchOfAFreshProcess)
{
    TempDir dir;
    setenv("ZV_FILEOS_FRESH_FOLDER", dir.path().c_str(), 1);
    ProcessResult run = runProcess({"/proc/self/exe", "--gtest_filter=FileOsFreshProcess.HandleSearch"}, dir.path());
    unsetenv("ZV_FILEOS_FRESH_FOLDER");
    EXPECT_EQ(run.exitCode, 0) << run.standardOutput << run.standardError;
    EXPECT_NE(run.standardOutput.find("[  PASSED  ] 1 test"), std::string::npos) << run.standardOutput;
    EXPECT_EQ(run.standardOutput.find("SKIPPED"), std::string::npos) << run.standardOutput;
}

TEST(FileOsHandles, HandlesThatAreNotOpen)
{
    for (int handle : {-1, 0, 4, 5, 499, 500, 11000}) {
        if (fileOsCheckHandle(handle) == 0)
            continue;   // taken by another test of this process
        // Cleared so that the 4206 below must come from the read.
        fileOsSetError(0);
        char byte;
        EXPECT_EQ(fileOsRead(handle, &byte, 1), -1) << handle;
        EXPECT_EQ(fileOsGetError(), 4206) << handle;
        EXPECT_EQ(fileOsClose(handle), -1) << handle;
        EXPECT_EQ(fileOsIsDiskFile(handle), -1) << handle;
    }
}

TEST(FileOsHandles, AccessAndCreateModes)
{
    TempDir dir;
    std::string name = dir.file("f");
    // Access 0 reads, 1 writes, 2 does both and 3 is refused. The 4152 for a missing file further
    // down also shows that neither refused open created one.
    EXPECT_EQ(fileOsOpen(name.c_str(), 3, OFW_REPLACE), -1);
    EXPECT_EQ(fileOsGetError(), 9201);
    EXPECT_EQ(fileOsOpen(name.c_str(), 1, OFW_OWN + 1), -1);
    EXPECT_EQ(fileOsGetError(), 9203);
    EXPECT_EQ(fileOsOpen(name.c_str(), 1, OFW_EXISTING), -1);
    EXPECT_EQ(fileOsGetError(), 4152);
    int handle = fileOsOpen(name.c_str(), 1, OFW_NEW);
    ASSERT_GE(handle, FILEOS_FIRST_HANDLE);
    EXPECT_EQ(fileOsWrite(handle, "hello", 5), 5);
    EXPECT_EQ(fileOsIsDiskFile(handle), 1);
    EXPECT_EQ(fileOsClose(handle), 0);
    EXPECT_EQ(fileOsOpen(name.c_str(), 1, OFW_NEW), -1);
    EXPECT_EQ(fileOsGetError(), 4150);
    handle = fileOsOpen(name.c_str(), 2, OFW_USE);
    EXPECT_EQ(fileOsLength(handle), 5);
    EXPECT_EQ(fileOsClose(handle), 0);
    handle = fileOsOpen(name.c_str(), 2, OFW_TRUNCATE);
    EXPECT_EQ(fileOsLength(handle), 0);
    EXPECT_EQ(fileOsClose(handle), 0);

    handle = fileOsOpen("/dev/null", 1, OFW_EXISTING);
    ASSERT_GE(handle, FILEOS_FIRST_HANDLE);
    EXPECT_EQ(fileOsIsDiskFile(handle), 0);
    EXPECT_EQ(fileOsClose(handle), 0);
}

TEST(FileOsHandles, EachHandleReadsAndWritesAtItsOwnPosition)
{
    TempDir dir;
    std::string name = dir.file("f");
    int a = fileOsOpen(name.c_str(), 2, OFW_REPLACE);
    int b = fileOsOpen(name.c_str(), 2, OFW_EXISTING);
    ASSERT_GE(a, FILEOS_FIRST_HANDLE);
    ASSERT_GE(b, FILEOS_FIRST_HANDLE);
    EXPECT_EQ(fileOsWrite(a, "0123456789", 10), 10);
    char buffer[16] = {};
    EXPECT_EQ(fileOsRead(b, buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // The write turns the file into 01ab456789 and leaves a at 4. b is at 4 too after its own
    // read, so going back 3 puts it at 1, where it reads 1ab; 6 of the 10 bytes then remain.
    EXPECT_EQ(fileOsSeek(a, 2, 0), 2);
    EXPECT_EQ(fileOsWrite(a, "ab", 2), 2);
    EXPECT_EQ(fileOsRead(a, buffer, 2), 2);   // a goes on after its write
    EXPECT_EQ(std::string(buffer, 2), "45");
    EXPECT_EQ(fileOsSeek(b, -3, 1), 1);
    EXPECT_EQ(fileOsRead(b, buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "1ab");
    EXPECT_EQ(fileOsRead(b, buffer, 16), 6);
    EXPECT_EQ(fileOsRead(b, buffer, 16), 0);   // end of file
    EXPECT_EQ(fileOsClose(a), 0);
    EXPECT_EQ(fileOsClose(b), 0);
}

TEST(FileOsHandles, SeeksLengthAndTruncation)
{
    TempDir dir;
    writeFile(dir.file("f"), std::string(100, 'x'));
    int handle = fileOsOpen(dir.file("f").c_str(), 2, OFW_EXISTING);
    ASSERT_GE(handle, FILEOS_FIRST_HANDLE);
    // Each row starts from the position the one before left: 40 and 5 onwards is 45, and 46 back
    // from there would be -1, so it fails and 45 stays. Origins 0, 1 and 2 count from the start,
    // the current position and the end. A position past the end, even beyond 32 bits, is allowed.
    const struct { int64_t offset; int origin; int64_t result; int64_t after; } seeks[] = {
        {40, 0, 40, 40}, {-1, 0, -1, 40}, {5, 1, 45, 45}, {-46, 1, -1, 45}, {0, 3, -1, 45},
        {-10, 2, 90, 90}, {7, 0, 7, 7}, {0, 2, 100, 100}, {1LL << 33, 0, 1LL << 33, 1LL << 33},
    };
    for (const auto& s : seeks) {
        EXPECT_EQ(fileOsSeek(handle, s.offset, s.origin), s.result) << s.offset << " " << s.origin;
        if (s.result < 0) {
            EXPECT_EQ(fileOsGetError(), 731);
        }
        EXPECT_EQ(fileOsSeek(handle, 0, 1), s.after) << s.offset << " " << s.origin;
    }
    EXPECT_EQ(fileOsSeek(handle, 30, 0), 30);
    EXPECT_EQ(fileOsLength(handle), 100);
    EXPECT_EQ(fileOsSeek(handle, 0, 1), 30);
    EXPECT_EQ(fileOsRewind(handle), 0);
    EXPECT_EQ(fileOsSeek(handle, 30, 0), 30);
    // Truncation also takes the position from 30 back to 0; otherwise the write below would leave
    // a gap of 30 zero bytes before ab.
    EXPECT_EQ(fileOsTruncate(handle), 0);
    EXPECT_EQ(fileOsSeek(handle, 0, 1), 0);
    EXPECT_EQ(fileOsLength(handle), 0);
    EXPECT_EQ(fileOsWrite(handle, "ab", 2), 2);
    EXPECT_EQ(fileOsClose(handle), 0);
    EXPECT_EQ(readFile(dir.file("f")), "ab");
}

TEST(FileOsHandles, AReadOnlyHandleRefusesWrites)
{
    TempDir dir;
    writeFile(dir.file("f"), "keep");
    int handle = fileOsOpen(dir.file("f").c_str(), 0, OFW_EXISTING);
    ASSERT_GE(handle, FILEOS_FIRST_HANDLE);
    EXPECT_EQ(fileOsWrite(handle, "lost", 4), -1);
    EXPECT_EQ(fileOsGetError(), 4205);
    EXPECT_EQ(fileOsClose(handle), 0);
    EXPECT_EQ(readFile(dir.file("f")), "keep");
}

TEST(FileOsHandles, FileTimesAtOpenAndSet)
{
    TempDir dir;
    writeFile(dir.file("f"), "x");
    const uint64_t march2024 = 133541226000000000ULL;   // 2024-03-05 14:30 UTC
    // The time is set by name before the open and read back through the handle, so the two ways
    // must agree to the last unit.
    ASSERT_EQ(fileOsSetFileTime(dir.file("f").c_str(), march2024), 0);
    int handle = fileOsOpen(dir.file("f").c_str(), 0, OFW_EXISTING);
    uint64_t lastWrite = 0;
    EXPECT_EQ(fileOsGetFileTime(handle, &lastWrite), 0);
    EXPECT_EQ(lastWrite, march2024);
    EXPECT_EQ(fileOsClose(handle), 0);
    EXPECT_EQ(fileOsSetFileTime(dir.file("missing").c_str(), march2024), -1);
    EXPECT_EQ(fileOsGetError(), 4152);
}

TEST(FileOsHandles, SerialPortSetUp)
{
    int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int handle = fileOsOpen(ptsname(master), 1, OFW_EXISTING);
    ASSERT_GE(handle, FILEOS_FIRST_HANDLE);
    // Terminal settings belong to the device, not to one open of it, so this descriptor sees what
    // was set through the handle.
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(slave, 0);
    EXPECT_EQ(fileOsIsDiskFile(handle), 0);
    // A pseudo-terminal keeps 8 bits without parity whatever it is told, so
    // only the stop bits, the parity check and the speed show here.
    const struct { char parity; int dataBits, stopBits; bool twoStops; } cases[] = {
        {'X', 8, 1, false}, {'E', 7, 2, true}, {'O', 9, 1, false},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(fileOsSetupComPort(handle, 4096, 9600, c.parity, c.dataBits, c.stopBits), 0) << c.parity;
        struct termios port;
        ASSERT_EQ(tcgetattr(slave, &port), 0);
        EXPECT_EQ((port.c_cflag & CSTOPB) != 0, c.twoStops) << c.parity;
        EXPECT_NE(port.c_iflag & INPCK, 0u) << c.parity;   // parity checking stays on
        EXPECT_EQ(cfgetospeed(&port), static_cast<speed_t>(B9600));
    }
    // The speed 12345 has no termios constant, unlike 9600, and the set-up fails.
    EXPECT_EQ(fileOsSetupComPort(handle, 4096, 12345, 'N', 8, 1), -1);
    EXPECT_EQ(fileOsClose(handle), 0);
    close(slave);
    close(master);
}

}  // namespace
