// Sharing between workstations: the share matrix across processes and
// between file numbers of one process, the share errors, the lock offsets as
// another process sees them, record locks handed over, reservations with
// their placeholder, the in-use refusals, and the copy and drop of data files.
#include <gtest/gtest.h>

#include <cerrno>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/config.h"
#include "core/errors.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "support/fileholder.h"
#include "support/testsupport.h"

namespace {

// Builds the one-line request that a helper workstation carries out on its side. Its answer is the
// handle, or the error with a minus sign, so a refused open reads as -ERR_FILE_IN_USE.
std::string openCommand(const std::string& name, int access, int type, int createMode = OFW_EXISTING)
{
    return "open " + name + " " + std::to_string(access) + " " + std::to_string(type) + " " +
           std::to_string(createMode);
}


// The error of an open, 0 when it succeeds (and the open is closed again).
int openError(const std::string& name, int access, int type, int createMode = OFW_EXISTING)
{
    // The error is read straight after the failed open, before another call can replace it. A
    // successful open is closed at once, so this probe leaves no lock behind for the next check.
    int handle = qkshareOpen(name.c_str(), nullptr, access, type, createMode);
    if (handle < 0)
        return fileOsGetError();
    qkshareClose(handle);
    return 0;
}

int accessFor(int type)
{
    // The two input types open with access 0 and the other three with access 2, so a type number
    // alone is enough to make a matching open.
    return type == QKS_SHRI_INPUT || type == QKS_SHR_INPUT ? 0 : 2;
}

// Whether a second open of type column may join an open of type row.
const bool conflicts[5][5] = {
    //  0      1      2      3      4
    {true, true, true, true, true},       // 0 NOSHR
    {true, false, true, false, true},     // 1 SHRI input
    {true, true, true, false, true},      // 2 SHRI output
    {true, false, false, false, false},   // 3 SHR input
    {true, true, true, false, false},     // 4 SHR output
};

// Starts each test as workstation 7, session 1, with a file of 100 bytes. Identity, region and
// lock option belong to the whole process and some tests change them, so they are set here and not
// left to what ran before.
class QkShare : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The helper processes start as workstation 5 or 6, so their share locks fall on other
        // bytes than those of this process.
        setWorkstationIdentity(7, 1);
        g_lockOffset = -1;
        setLockSpaceOption(2);
        path = dir.file("data");
        // The library gets the name with a colon in front, while the plain path is for the test's
        // own reads, writes and lock checks. The two are not interchangeable.
        name = ":" + path;
        writeFile(path, std::string(100, 'd'));
    }
    void TearDown() override
    {
        // The lock option decides at which offsets the locks lie, so reservations are given back
        // while the option they were taken under still stands.
        qkshareReleaseAll();
        setLockSpaceOption(2);
        g_lockOffset = -1;
    }
    // Returns the handle, or a negative value with the code in fileOsGetError. The caller owns the
    // handle and has to close it.
    int openFor(int type) { return qkshareOpen(name.c_str(), nullptr, accessFor(type), type, OFW_EXISTING); }

    TempDir dir;
    std::string path, name;
};

TEST_F(QkShare, ShareMatrixAcrossProcesses)
{
    for (int held = 0; held < 5; held++)
        for (int next = 0; next < 5; next++) {
            // A new process for each cell, so no lock from the cell before can decide the result.
            // The helper holds the row's type and this process tries the column's: with 1 held, a
            // type 3 open gets in and a type 2 open gets ERR_FILE_IN_USE.
            Workstation other;
            ASSERT_TRUE(other.start(5, 1));
            ASSERT_GE(other.ask(openCommand(name, accessFor(held), held)), FILEOS_FIRST_HANDLE);
            int handle = openFor(next);
            int error = handle < 0 ? fileOsGetError() : 0;
            EXPECT_EQ(error, conflicts[held][next] ? ERR_FILE_IN_USE : 0) << "held " << held << ", then " << next;
            if (handle >= 0)
                qkshareClose(handle);
            other.finish();
        }
}

TEST_F(QkShare, ShareMatrixBetweenFileNumbersOfOneProcess)
{
    for (int held = 0; held < 5; held++)
        for (int next = 0; next < 5; next++) {
            // No second process takes part, so a conflict has to be found between two handles of
            // the same session. The same table applies as across processes.
            int first = openFor(held);
            ASSERT_GE(first, 0);
            int second = openFor(next);
            EXPECT_EQ(second < 0 ? fileOsGetError() : 0, conflicts[held][next] ? ERR_FILE_IN_USE : 0)
                << "held " << held << ", then " << next;
            if (second >= 0)
                qkshareClose(second);
            qkshareClose(first);
        }
}

TEST_F(QkShare, AWorkstationThatEndsOrIsKilledLetsTheNextOneIn)
{
    // Neither round sends a close or an unlock, so the type lock and the lock on record 3 have to
    // disappear with the process, whether it ends normally or by SIGKILL.
    for (bool killed : {false, true}) {
        Workstation other;
        ASSERT_TRUE(other.start(5, 1));
        long long handle = other.ask(openCommand(name, 2, QKS_NOSHR));
        ASSERT_GE(handle, FILEOS_FIRST_HANDLE);
        ASSERT_EQ(other.ask("lockrec " + std::to_string(handle) + " 3 0"), 0);
        // Shows that the file really was blocked; without it, the successful open below would
        // prove nothing.
        EXPECT_EQ(openError(name, 0, QKS_SHR_INPUT), ERR_FILE_IN_USE);
        if (killed)
            kill(other.pid, SIGKILL);
        other.finish();
        int mine = openFor(QKS_SHR_OUTPUT);
        ASSERT_GE(mine, 0) << (killed ? "killed" : "ended");
        EXPECT_EQ(qkshareLockRecord(mine, 3, 0), 0);
        qkshareClose(mine);
    }
}

TEST_F(QkShare, AFifthOpenOfOneTypeInOneSessionIsRefused)
{
    // Four opens of one type fill the slots of a session. The fifth fails for want of a slot, not
    // because of a conflict, since input opens of type 3 may share.
    int handles[4];
    for (int& handle : handles) {
        handle = openFor(QKS_SHR_INPUT);
        ASSERT_GE(handle, 0);
    }
    EXPECT_EQ(openError(name, 0, QKS_SHR_INPUT), ERR_SHARE_SLOTS_FULL);
    // Another session of the same workstation has slots of its own.
    setWorkstationIdentity(7, 2);
    EXPECT_EQ(openError(name, 0, QKS_SHR_INPUT), 0);
    // These handles were opened as session 1 and are closed while the identity says session 2, so
    // closing can't rely on the current identity matching the one at open.
    for (int handle : handles)
        qkshareClose(handle);
}

TEST_F(QkShare, LocksOfOtherProgramsRefuseTheFirstOpen)
{
    // A region takes 216000 bytes, so region 3 starts 648000 above the base 0x7E000000 and region
    // 4 starts 864000 above it. A lock in some other region gives ERR_OTHER_SERVER_REGION, and one
    // in the region of this process is an ordinary conflict.
    struct Case {
        uint64_t offset;
        int region;
        int error;
    } cases[] = {
        {0x3FFDA800 + 0x100, 0, ERR_OLD_SHARE_AREA},                  // the old-share area
        {0x7E000000ULL + 3 * 216000 + 10, 0, ERR_OTHER_SERVER_REGION},  // type locks of region 3
        {0x7E000000ULL + 10, 4, ERR_OTHER_SERVER_REGION},               // of region 0, seen from region 4
        {0x7E000000ULL + 4 * 216000 + 40, 4, ERR_FILE_IN_USE},          // type 0 in this process's own region
    };
    for (const Case& c : cases) {
        Workstation other;
        ASSERT_TRUE(other.start(5, 1));
        // The helper locks one byte at the raw offset of the plain path, without going through a
        // share open, as a foreign program would.
        ASSERT_EQ(other.ask("plant " + path + " " + std::to_string(c.offset) + " 1"), 0);
        // Set just for this open and put back to -1 before the next row, because the region
        // decides which planted locks count as its own.
        g_lockOffset = c.region;
        EXPECT_EQ(openError(name, 0, QKS_SHR_INPUT), c.error) << std::hex << c.offset;
        g_lockOffset = -1;
    }
}

TEST_F(QkShare, TypeLockOffsetsSeenFromOutside)
{
    struct Case {
        int option;
        uint64_t shareTypeByte;   // workstation 5, session 1, type 3, region 0
        // With options 1 to 3, record 7 lies 11 bytes below the base of the type locks: 0x7E000000
        // - 11 = 0x7DFFFFF5. Option 4 places records upwards from 0x4100000000000000, so record 7
        // ends in 7.
        uint64_t recordSeven;
    } cases[] = {
        {1, 0x3E000000ULL + 108000 + 180, 0x3E000000ULL - 11},
        {2, 0x7E000000ULL + 108000 + 180, 0x7DFFFFF5ULL},
        {3, 0xFE000000ULL + 108000 + 180, 0xFE000000ULL - 11},
        {4, 0x4000000000000000ULL + 0x7E000000ULL + 108000 + 180, 0x4100000000000007ULL},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(setLockSpaceOption(c.option), 0);
        Workstation other;
        ASSERT_TRUE(other.start(5, 1));
        // The option has to be set in the helper as well, since it is the helper that takes the
        // locks and its process has a setting of its own.
        ASSERT_EQ(other.ask("option " + std::to_string(c.option)), 0);
        long long handle = other.ask(openCommand(name, 0, QKS_SHR_INPUT));
        ASSERT_GE(handle, FILEOS_FIRST_HANDLE);
        ASSERT_EQ(other.ask("lockrec " + std::to_string(handle) + " 7 0"), 0);
        EXPECT_TRUE(lockHeldFromOutside(path, c.shareTypeByte)) << "OPTION " << c.option;
        // The bytes on both sides must be free, which pins down the length of the lock as well as
        // its place. Type 3 starts 108000 into the region, which makes 36000 bytes a type.
        EXPECT_FALSE(lockHeldFromOutside(path, c.shareTypeByte - 1));
        EXPECT_FALSE(lockHeldFromOutside(path, c.shareTypeByte + 1));
        EXPECT_TRUE(lockHeldFromOutside(path, c.recordSeven)) << "OPTION " << c.option;
        EXPECT_FALSE(lockHeldFromOutside(path, c.recordSeven - 1));
    }
    setLockSpaceOption(4);
    // The lock on the share set moves with the option too: for option 4 it lies two bytes below
    // the type locks at 0x400000007E000000.
    EXPECT_EQ(qkshareShareSetOffset(), 0x400000007DFFFFFEULL);
}

TEST_F(QkShare, TheRegionOfTheServerFileMovesTheTypeLocks)
{
    Workstation other;
    ASSERT_TRUE(other.start(5, 1));
    ASSERT_EQ(other.ask("region 2"), 2);
    ASSERT_GE(other.ask(openCommand(name, 2, QKS_NOSHR)), FILEOS_FIRST_HANDLE);
    // Region 2 moves the lock by 2 * 216000 = 432000 bytes. The next check makes sure that the
    // place in region 0 was not locked as well.
    EXPECT_TRUE(lockHeldFromOutside(path, 0x7E000000ULL + 2 * 216000 + 180));
    EXPECT_FALSE(lockHeldFromOutside(path, 0x7E000000ULL + 180));
}

TEST_F(QkShare, ARecordLockIsTakenWhenTheOtherWorkstationGivesItUp)
{
    int handle = openFor(QKS_SHR_OUTPUT);
    ASSERT_GE(handle, 0);
    Workstation other;
    ASSERT_TRUE(other.start(5, 1));
    long long otherHandle = other.ask(openCommand(name, 2, QKS_SHR_OUTPUT));
    ASSERT_GE(otherHandle, FILEOS_FIRST_HANDLE);
    ASSERT_EQ(other.ask("lockrec " + std::to_string(otherHandle) + " 12 0"), 0);
    // A wait of 0 fails at once. Record 13 being free shows that the lock covers one record and
    // not its neighbour.
    EXPECT_EQ(qkshareLockRecord(handle, 12, 0), ERR_RECORD_LOCKED);
    EXPECT_EQ(qkshareLockRecord(handle, 13, 0), 0);
    // Released while this workstation waits: the wait ends with the lock.
    pid_t releaser = fork();
    if (releaser == 0) {
        usleep(200000);
        std::string unlock = "unlockrec " + std::to_string(otherHandle) + " 12\n";
        // _exit and not a return: the child holds a copy of the fixture, and running its
        // destructors would delete the temporary folder under the parent.
        _exit(write(other.toChild, unlock.data(), unlock.size()) == static_cast<ssize_t>(unlock.size()) ? 0 : 1);
    }
    int64_t passes = fileOsLockPasses;
    EXPECT_EQ(qkshareLockRecord(handle, 12, 30), 0);
    // The wait value is 30, so fewer than 31 passes mean that the lock was obtained when it came
    // free and not after the wait had run out.
    EXPECT_LT(fileOsLockPasses - passes, 31);
    waitpid(releaser, nullptr, 0);
    EXPECT_EQ(qkshareUnlockRecord(handle, 12), 0);
    // The first unlock gave the lock back, so a second one has nothing to release and reports an
    // error.
    EXPECT_EQ(qkshareUnlockRecord(handle, 12), ERR_RECORD_LOCKED);
    qkshareClose(handle);
}

// The update marker is one lock of the handle that takes it: a second
// qkLock through that handle is refused, as another file number of the same
// file is, and one qkUnlock gives it back.
TEST_F(QkShare, TheUpdateMarkerIsOneLockOfItsHandle)
{
    int holder = openFor(QKS_SHR_OUTPUT);
    int other = openFor(QKS_SHR_OUTPUT);
    ASSERT_GE(holder, 0);
    ASSERT_GE(other, 0);
    uint64_t marker = qkshareUpdateMarkerOffset();
    ASSERT_EQ(qkLock(holder), 0);
    EXPECT_TRUE(qkMarkerHeld(holder));
    EXPECT_FALSE(qkMarkerHeld(other));
    EXPECT_EQ(qkLock(holder), ERR_RECORD_LOCKED);
    EXPECT_TRUE(qkMarkerHeld(holder));
    // An ordinary lock at the marker's offset meets the marker, so the two kinds of call exclude
    // each other on that byte.
    EXPECT_EQ(qkshareLock(other, marker, 1, 0), ERR_RECORD_LOCKED);
    EXPECT_EQ(qkUnlock(holder), 0);
    EXPECT_FALSE(qkMarkerHeld(holder));
    EXPECT_EQ(qkshareLock(other, marker, 1, 0), 0);
    EXPECT_EQ(qkshareUnlock(other, marker, 1), 0);
    qkshareClose(other);
    qkshareClose(holder);
}

TEST_F(QkShare, ReserveOfAMissingNameHoldsAHiddenPlaceholder)
{
    std::string missing = dir.file("later.dat");
    std::string missingName = ":" + missing;
    ASSERT_EQ(qkshareReserve(missingName.c_str()), 0);
    // The length is given because the text contains zero bytes: 8 characters up to the newline, a
    // 1 and six zeros make 15.
    EXPECT_EQ(readFile(missing), std::string("RESERVE\n\1\0\0\0\0\0\0", 15));
    // The placeholder is on the disk, but existence checks, opens without create and directory
    // listings all treat the name as missing. The open leaves the placeholder in place because its
    // reservation is still live.
    EXPECT_EQ(qkshareFileExists(missingName.c_str()), 0);
    EXPECT_EQ(openError(missingName, 2, QKS_NOSHR), ERR_FILE_NOT_FOUND);
    EXPECT_TRUE(fileExists(missing));

    fileOsDirEntry* entries = nullptr;
    int count = 0;
    std::string pattern = ":" + dir.path() + "/*";
    ASSERT_EQ(qkshareListDirectory(pattern.c_str(), 1, &entries, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(entries[0].name, "data");
    // The listing allocates the array and the caller has to free it with ZV_FREE.
    ZV_FREE(entries);

    // Another workstation meets the reservation.
    Workstation other;
    ASSERT_TRUE(other.start(5, 1));
    EXPECT_EQ(other.ask(openCommand(missingName, 2, QKS_SHR_OUTPUT, OFW_USE)), -ERR_FILE_IN_USE);
    other.finish();

    // The name is made under the reservation: the file is the program's, its
    // own opens find it, and the release gives up the name, not the data.
    int made = qkshareOpen(missingName.c_str(), nullptr, 2, QKS_SHR_OUTPUT, OFW_REPLACE);
    ASSERT_GE(made, 0);
    EXPECT_EQ(qkWrite(made, "real", 4), 4);
    // A release is refused as long as a handle opened under the reservation is still open; the
    // same call succeeds after the close.
    EXPECT_EQ(qkshareRelease(missingName.c_str()), -1);
    EXPECT_EQ(fileOsGetError(), ERR_FILE_IN_USE);
    qkshareClose(made);
    EXPECT_EQ(qkshareFileExists(missingName.c_str()), 1);
    EXPECT_EQ(openError(missingName, 0, QKS_SHR_INPUT), 0);
    EXPECT_EQ(qkshareRelease(missingName.c_str()), 0);
    EXPECT_EQ(readFile(missing), "real");
}

// A file made under a reservation stays when the reservation ends, released
// by name or with every other at the end of a run, even when what was made
// is as long as a placeholder or empty; only the placeholder as written goes.
TEST_F(QkShare, AFileMadeUnderAReservationOutlivesTheReservation)
{
    struct Case {
        const char* what;
        std::string content;
        bool releaseAll;
    };
    // As long as a placeholder and equal to it in the first 14 bytes; just the last one is X and
    // not zero. Judging by length or by the opening text would delete this data.
    const std::string lookalike("RESERVE\n\1\0\0\0\0\0X", 15);
    for (const Case& c : {Case{"data", "ten bytes!", false}, Case{"data at the end of a run", "ten bytes!", true},
                          Case{"nothing written", "", false}, Case{"fifteen bytes", lookalike, true}}) {
        std::string made = dir.file("made.dat");
        std::string madeName = ":" + made;
        ASSERT_EQ(qkshareReserve(madeName.c_str()), 0) << c.what;
        int handle = qkshareOpen(madeName.c_str(), nullptr, 2, QKS_NOSHR, OFW_NEW);
        ASSERT_GE(handle, 0) << c.what;
        EXPECT_EQ(qkWrite(handle, c.content.data(), static_cast<int64_t>(c.content.size())),
                  static_cast<int64_t>(c.content.size()));
        qkshareClose(handle);
        if (c.releaseAll)
            qkshareReleaseAll();
        else
            EXPECT_EQ(qkshareRelease(madeName.c_str()), 0) << c.what;
        ASSERT_TRUE(fileExists(made)) << c.what;
        EXPECT_EQ(readFile(made), c.content) << c.what;
        // The next round reserves the same name and needs it to be missing again.
        unlink(made.c_str());
    }
}

TEST_F(QkShare, ReleaseDeletesThePlaceholderAndListingOfOnlyPlaceholdersIsEmpty)
{
    std::string missing = dir.file("later.dat");
    std::string missingName = ":" + missing;
    ASSERT_EQ(qkshareReserve(missingName.c_str()), 0);
    // Removes the ordinary file, so that the placeholder is all that is left to match. The listing
    // then fails with ERR_FILE_NOT_FOUND and does not succeed with a count of 0.
    unlink(path.c_str());
    fileOsDirEntry* entries = nullptr;
    int count = 0;
    std::string pattern = ":" + dir.path() + "/*";
    EXPECT_EQ(qkshareListDirectory(pattern.c_str(), 1, &entries, &count), -1);
    EXPECT_EQ(fileOsGetError(), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(qkshareRelease(missingName.c_str()), 0);
    EXPECT_FALSE(fileExists(missing));
}

TEST_F(QkShare, AReservedFileOpensOnSeveralFileNumbersAndHoldsRelease)
{
    // Reserving a file that exists writes no placeholder. The content is the same 100 bytes after
    // the release.
    ASSERT_EQ(qkshareReserve(name.c_str()), 0);
    int reader = qkshareOpen(name.c_str(), nullptr, 0, QKS_SHR_INPUT, OFW_EXISTING);
    int writer = qkshareOpen(name.c_str(), nullptr, 2, QKS_SHR_OUTPUT, OFW_EXISTING);
    ASSERT_GE(reader, 0);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(openError(name, 0, QKS_SHRI_INPUT), ERR_FILE_IN_USE);   // meets the type-4 open
    EXPECT_EQ(qkshareRelease(name.c_str()), -1);
    EXPECT_EQ(fileOsGetError(), ERR_FILE_IN_USE);
    qkshareClose(reader);
    qkshareClose(writer);
    EXPECT_EQ(qkshareRelease(name.c_str()), 0);
    EXPECT_EQ(readFile(path), std::string(100, 'd'));
}

// How many of the next truncations the system refuses (this test program is
// linked with its ftruncate wrapped).
int refusedTruncations = 0;

}  // namespace

// With the GNU linker's --wrap=ftruncate, calls to ftruncate go to __wrap_ftruncate, and
// __real_ftruncate names the system's function. The linker matches plain names, so both need C
// linkage and must stand outside the unnamed namespace.
extern "C" int __real_ftruncate(int fd, off_t length);
extern "C" int __wrap_ftruncate(int fd, off_t length)
{
    // Each refusal uses up one count, so a test sets exactly how many attempts fail before the
    // real call works again. EACCES is what the opens below report as ERR_ACCESS_DENIED.
    if (refusedTruncations > 0) {
        refusedTruncations--;
        errno = EACCES;
        return -1;
    }
    return __real_ftruncate(fd, length);
}

namespace {

// A reserved file that an open cannot empty is emptied once its reservation
// is given up, and the name is reserved again with the opens made under it;
// when it cannot be emptied even then, the open fails and nothing is lost.
TEST_F(QkShare, AReservedFileThatWillNotEmptyIsReleasedEmptiedAndReservedAgain)
{
    ASSERT_EQ(qkshareReserve(name.c_str()), 0);
    int reader = qkshareOpen(name.c_str(), nullptr, 0, QKS_SHR_INPUT, OFW_EXISTING);
    ASSERT_GE(reader, 0);
    // One refusal fails the first attempt to empty the file; the second, made after the
    // reservation is given up, succeeds. The count of 0 afterwards shows that the first attempt
    // did take place.
    refusedTruncations = 1;
    int writer = qkshareOpen(name.c_str(), nullptr, 2, QKS_SHR_OUTPUT, OFW_REPLACE);
    ASSERT_GE(writer, 0) << fileOsGetError();
    EXPECT_EQ(refusedTruncations, 0);
    EXPECT_EQ(readFile(path), "");
    // Still reserved, with both opens counted under the reservation.
    Workstation other;
    ASSERT_TRUE(other.start(5, 1));
    EXPECT_EQ(other.ask(openCommand(name, 0, QKS_SHR_INPUT)), -ERR_FILE_IN_USE);
    EXPECT_EQ(openError(name, 0, QKS_SHRI_INPUT), ERR_FILE_IN_USE);
    // Refused because the reader and the writer both still count under the renewed reservation,
    // including the reader opened before it was given up and taken again.
    EXPECT_EQ(qkshareRelease(name.c_str()), -1);
    qkshareClose(reader);
    qkshareClose(writer);
    EXPECT_EQ(qkshareRelease(name.c_str()), 0);
    EXPECT_EQ(other.ask(openCommand(name, 0, QKS_SHR_INPUT)) >= FILEOS_FIRST_HANDLE, true);
    other.finish();

    writeFile(path, "keep");
    ASSERT_EQ(qkshareReserve(name.c_str()), 0);
    // Both attempts fail this time, so the open has to fail, with the content still there and the
    // reservation back in force against the third workstation.
    refusedTruncations = 2;
    EXPECT_EQ(openError(name, 2, QKS_SHR_OUTPUT, OFW_REPLACE), ERR_ACCESS_DENIED);
    refusedTruncations = 0;
    EXPECT_EQ(readFile(path), "keep");
    Workstation third;
    ASSERT_TRUE(third.start(6, 1));
    EXPECT_EQ(third.ask(openCommand(name, 0, QKS_SHR_INPUT)), -ERR_FILE_IN_USE);
    third.finish();
}

TEST_F(QkShare, DeleteOfAReservedFileLeavesAPlaceholderAndTheReservation)
{
    ASSERT_EQ(qkshareReserve(name.c_str()), 0);
    EXPECT_EQ(qkshareDelete(name.c_str()), 0);
    // The 100 bytes are replaced by a placeholder of 15, which keeps the name taken on disk while
    // the library reports it as missing.
    EXPECT_EQ(readFile(path).size(), 15u);
    EXPECT_EQ(qkshareFileExists(name.c_str()), 0);
    Workstation other;
    ASSERT_TRUE(other.start(5, 1));
    EXPECT_EQ(other.ask(openCommand(name, 2, QKS_SHR_OUTPUT, OFW_USE)), -ERR_FILE_IN_USE);
    other.finish();
    qkshareReleaseAll();
    EXPECT_FALSE(fileExists(path));
}

TEST_F(QkShare, AFileThatOnlyStartsLikeAPlaceholderIsAFile)
{
    // 15 bytes like a placeholder and 9 more. The extra length makes it a normal file, so it must
    // exist, open, be listed and keep its content.
    std::string look = std::string("RESERVE\n\1\0\0\0\0\0\0", 15) + "more data";
    writeFile(path, look);
    EXPECT_EQ(qkshareFileExists(name.c_str()), 1);
    int handle = openFor(QKS_SHR_INPUT);
    ASSERT_GE(handle, 0);
    qkshareClose(handle);
    fileOsDirEntry* entries = nullptr;
    int count = 0;
    std::string pattern = ":" + dir.path() + "/*";
    ASSERT_EQ(qkshareListDirectory(pattern.c_str(), 1, &entries, &count), 0);
    EXPECT_EQ(count, 1);
    ZV_FREE(entries);
    EXPECT_EQ(readFile(path), look);
}

TEST_F(QkShare, AStalePlaceholderIsRemovedByAnOpenWithoutCreate)
{
    // Written by hand, with no reservation behind it. Unlike the live placeholder in the earlier
    // test, this one is deleted by the open that reports the file as missing.
    writeFile(path, std::string("RESERVE\n\1\0\0\0\0\0\0", 15));
    EXPECT_EQ(openError(name, 2, QKS_SHR_OUTPUT), ERR_FILE_NOT_FOUND);
    EXPECT_FALSE(fileExists(path));
}

TEST_F(QkShare, ReleaseAllGivesBackEveryReservation)
{
    // One name is missing and one exists. Releasing both deletes the placeholder of the first, and
    // leaves the second free for another workstation to open as NOSHR.
    std::string missingName = ":" + dir.file("later.dat");
    ASSERT_EQ(qkshareReserve(missingName.c_str()), 0);
    ASSERT_EQ(qkshareReserve(name.c_str()), 0);
    qkshareReleaseAll();
    EXPECT_FALSE(fileExists(dir.file("later.dat")));
    Workstation other;
    ASSERT_TRUE(other.start(5, 1));
    EXPECT_GE(other.ask(openCommand(name, 2, QKS_NOSHR)), FILEOS_FIRST_HANDLE);
}

TEST_F(QkShare, FileOperationsAreRefusedWhileAnotherProcessHasTheFileOpen)
{
    std::string copyName = ":" + dir.file("copy");
    std::string otherName = ":" + dir.file("other");
    writeFile(dir.file("other"), "other");
    // Each operation would change or remove the file that the helper has open, as source or as
    // target. All have to return -1 before touching either file.
    struct Op {
        const char* what;
        std::function<int()> run;
    } ops[] = {
        {"delete", [&] { return qkshareDelete(name.c_str()); }},
        {"rename", [&] { return qkshareRename(name.c_str(), copyName.c_str(), 0); }},
        {"rename onto", [&] { return qkshareRename(otherName.c_str(), name.c_str(), 1); }},
        {"copy onto", [&] { return qkshareCopyFile(otherName.c_str(), name.c_str(), 0, 0, 0); }},
        {"drop", [&] { return qkshareDropByName(name.c_str()); }},
    };
    for (const Op& op : ops) {
        Workstation other;
        ASSERT_TRUE(other.start(5, 1));
        ASSERT_GE(other.ask(openCommand(name, 0, QKS_SHR_INPUT)), FILEOS_FIRST_HANDLE);
        EXPECT_EQ(op.run(), -1) << op.what;
        EXPECT_EQ(fileOsGetError(), ERR_FILE_IN_USE) << op.what;
        EXPECT_EQ(readFile(path), std::string(100, 'd')) << op.what;
        EXPECT_EQ(readFile(dir.file("other")), "other") << op.what;
        other.finish();
    }
    // With the helpers gone, the same kinds of operation work. The order matters: the copy creates
    // the target, the rename with 1 replaces it, and the delete removes the result.
    EXPECT_EQ(qkshareCopyFile(otherName.c_str(), copyName.c_str(), 0, 0, 0), 0);
    EXPECT_EQ(readFile(dir.file("copy")), "other");
    EXPECT_EQ(qkshareRename(name.c_str(), copyName.c_str(), 1), 0);
    EXPECT_EQ(readFile(dir.file("copy")), std::string(100, 'd'));
    EXPECT_EQ(qkshareDelete(copyName.c_str()), 0);
    EXPECT_FALSE(fileExists(dir.file("copy")));
}

TEST_F(QkShare, CreateModesThatEmptyAFileDoNotEmptyOneInUse)
{
    for (int createMode : {OFW_TEMPORARY, OFW_REPLACE, OFW_TRUNCATE}) {
        Workstation other;
        ASSERT_TRUE(other.start(5, 1));
        ASSERT_GE(other.ask(openCommand(name, 0, QKS_SHR_INPUT)), FILEOS_FIRST_HANDLE);
        // The share check has to come before the file is emptied; the other way round, a refused
        // open would already have destroyed the 100 bytes.
        EXPECT_EQ(openError(name, 2, QKS_SHR_OUTPUT, createMode), ERR_FILE_IN_USE) << createMode;
        EXPECT_EQ(readFile(path), std::string(100, 'd')) << createMode;
    }
    // With nobody else in, the same opens empty it and keep their own type.
    int handle = qkshareOpen(name.c_str(), nullptr, 2, QKS_SHR_OUTPUT, OFW_TEMPORARY);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(readFile(path), "");
    // Type 3 may join type 4 but not type 0, so this shows that the open was not left exclusive
    // after emptying the file.
    EXPECT_EQ(openError(name, 0, QKS_SHR_INPUT), 0);
    qkshareClose(handle);
    std::string fresh = ":" + dir.file("fresh");
    handle = qkshareOpen(fresh.c_str(), nullptr, 2, QKS_SHR_OUTPUT, OFW_REPLACE);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(openError(fresh, 0, QKS_SHR_INPUT), 0);
    EXPECT_EQ(openError(fresh, 0, QKS_SHRI_INPUT), ERR_FILE_IN_USE);
    qkshareClose(handle);
    EXPECT_EQ(openError(fresh, 2, QKS_NOSHR, OFW_NEW), ERR_FILE_EXISTS);
}

// An internal file: header of 32 bytes, records of 4 data bytes.
std::string internalFile(const std::string& statuses, uint8_t flags, uint32_t chainHead)
{
    // Each record is a status byte and 4 data bytes, so three statuses give 32 + 3 * 5 = 47 bytes.
    // The data stays at 4 bytes for up to nine records, since the number after "rec" then has one
    // digit.
    std::string bytes(32, '\0');
    uint32_t count = static_cast<uint32_t>(statuses.size());
    // The count is stored in the machine's own byte order, and recordCountOf reads it back the
    // same way. The chain head below is stored with its highest byte first.
    memcpy(&bytes[0], &count, 4);
    bytes[8] = 4;
    bytes[9] = 4;    // record length
    bytes[11] = 32;  // header length
    bytes[14] = static_cast<char>(flags);
    bytes[15] = static_cast<char>(chainHead >> 24);
    bytes[16] = static_cast<char>(chainHead >> 16);
    bytes[17] = static_cast<char>(chainHead >> 8);
    bytes[18] = static_cast<char>(chainHead);
    for (size_t i = 0; i < statuses.size(); i++)
        bytes += std::string(1, statuses[i]) + "rec" + std::to_string(i + 1);
    return bytes;
}

uint32_t recordCountOf(const std::string& bytes)
{
    uint32_t count = 0;
    memcpy(&count, bytes.data(), 4);
    return count;
}

TEST_F(QkShare, ACopyThatDropsDeletedRecordsLeavesThemOut)
{
    // Records 2 and 4, with status 0x44 and 0x04, are left out. Two records of 5 bytes remain, and
    // the count in the header has to drop from 4 to 2.
    writeFile(path, internalFile(std::string("\x20\x44\x20\x04", 4), 0, 0));
    std::string copyName = ":" + dir.file("copy");
    ASSERT_EQ(qkshareCopyFile(name.c_str(), copyName.c_str(), 0, 1, 0), 0);
    std::string copy = readFile(dir.file("copy"));
    ASSERT_EQ(copy.size(), 32u + 2 * 5);
    EXPECT_EQ(recordCountOf(copy), 2u);
    EXPECT_EQ(copy.substr(32), std::string("\x20rec1\x20rec3", 10));
}

TEST_F(QkShare, ACopyWithANewRecordLengthClearsTheDeletedChain)
{
    writeFile(path, internalFile(std::string("\x20\x44\x20", 3), 0x20, 2));
    std::string copyName = ":" + dir.file("copy");
    // The last argument is the new record length. Each record grows to 1 + 6 bytes, with rec1
    // padded by two blanks. All three records are kept, the one with status 0x44 too, but the
    // chain head of 2 is set to zero.
    ASSERT_EQ(qkshareCopyFile(name.c_str(), copyName.c_str(), 0, 0, 6), 0);
    std::string copy = readFile(dir.file("copy"));
    ASSERT_EQ(copy.size(), 32u + 3 * 7);
    EXPECT_EQ(recordCountOf(copy), 3u);
    EXPECT_EQ(copy[9], 6);
    EXPECT_EQ(copy.substr(15, 4), std::string(4, '\0'));
    EXPECT_EQ(copy.substr(32, 7), std::string("\x20rec1  ", 7));
}

TEST_F(QkShare, ACopyDoesNotDropRecordsOfAFileThatKeepsItsChain)
{
    writeFile(path, internalFile(std::string("\x20\x44\x20", 3), 0x20, 2));
    std::string copyName = ":" + dir.file("copy");
    // The same request works on the file without flag 0x20 and chain head above. Here it fails,
    // and no partly written target may be left behind.
    EXPECT_EQ(qkshareCopyFile(name.c_str(), copyName.c_str(), 0, 1, 0), -1);
    EXPECT_FALSE(fileExists(dir.file("copy")));
}

TEST_F(QkShare, DropKeepsTheHeaderWithNoRecordsAndNoChain)
{
    writeFile(path, internalFile(std::string("\x20\x44\x20", 3), 0x20, 2));
    // The file shrinks from 47 bytes to its 32-byte header. Count and chain head become zero,
    // because no records are left for them to refer to, while the flag byte keeps its 0x20.
    ASSERT_EQ(qkshareDropByName(name.c_str()), 0);
    std::string dropped = readFile(path);
    ASSERT_EQ(dropped.size(), 32u);
    EXPECT_EQ(recordCountOf(dropped), 0u);
    EXPECT_EQ(dropped.substr(15, 4), std::string(4, '\0'));
    EXPECT_EQ(dropped[14], 0x20);
}

}  // namespace
