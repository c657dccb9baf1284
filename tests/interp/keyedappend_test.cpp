// A shared keyed WRITE beside a file number of the same data file that
// appends without the key files (another program's OPEN with no KFNAME):
// the slot the WRITE's journals name is the one its record takes, so that a
// death between the record and its keys takes the record back, and never
// leaves it active with no key while the other record stands.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "core/errors.h"
#include "files/fileformat.h"
#include "files/fileos.h"
#include "files/qkshare.h"
#include "support/keyedcrash.h"
#include "support/keyedtrialfolder.h"
#include "support/testsupport.h"

namespace {

using keyedcrash::Files;
using keyedcrash::RECL;

struct KeyedAppend : KeyedTrialFolder {};

// The other program: a process of its own with its own open of the data
// file appends one record at the end under the file's header lock, as a
// shared append without key files does.
const std::string OTHER_RECORD = std::string(1, char(RECORD_ACTIVE)) + "OTHER-APPENDED-RECORD-XX";

// Forked before the test opens the files, so that it holds none of their
// descriptors (an inherited one would keep the writer's update markers
// held after the writer's death): it waits for go, appends, and says so on
// done.
void appendAsAnotherProgram(int go, int done)
{
    char byte = 0;
    if (read(go, &byte, 1) != 1)
        _exit(1);
    int fd = ::open("crash.dat", O_RDWR | O_CLOEXEC);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(qkshareUpdateMarkerOffset());
    lock.l_len = 1;
    if (fd < 0 || fcntl(fd, F_OFD_SETLKW, &lock) != 0)
        _exit(2);
    off_t end = lseek(fd, 0, SEEK_END);
    bool put = end > 0 && pwrite(fd, OTHER_RECORD.data(), OTHER_RECORD.size(), end) ==
                              static_cast<ssize_t>(OTHER_RECORD.size());
    lock.l_type = F_UNLCK;
    fcntl(fd, F_OFD_SETLK, &lock);
    close(fd);
    _exit(put && write(done, &byte, 1) == 1 ? 0 : 3);
}

// The writer's write calls in its WRITE: at the first (a journal's, where
// the journal is written rather than stored into memory, else the record's)
// the other program appends first, or, where the writer holds the data
// file's header lock, waits for it; the writer is killed at its first write
// call after its record's, its first of the keys.
namespace hook {
std::string record;
int stage;
int go, done;
int dataHandle;
void onWrite(int fd, int64_t, const void* bytes, int64_t count)
{
    if (fd < 0)
        return;
    if (stage == 2) {
        raise(SIGKILL);
        return;
    }
    bool ours = count == RECL + 1 && memcmp(static_cast<const char*>(bytes) + 1, record.data(), RECL) == 0;
    if (stage == 0) {
        char byte = 1;
        if (write(go, &byte, 1) != 1)
            _exit(6);
        // Until the other record has landed, or cannot land before this one.
        struct pollfd landed = {done, POLLIN, 0};
        while (poll(&landed, 1, 1) == 0 && !qkMarkerHeld(dataHandle))
            landed.revents = 0;
        stage = 1;
    }
    if (ours)
        stage = 2;
}
}  // namespace hook

TEST_P(KeyedAppend, AnotherProgramsAppendNeverTakesTheSlotAKilledWriteJournaled)
{
    keyedcrash::Kind kind = GetParam();
    defaultBtreeVersion = kind == keyedcrash::V2 ? 2 : 1;
    std::string text = keyedcrash::openText(kind);
    {
        Files files;
        ASSERT_EQ(Files::open(1, text + ", RECL=" + std::to_string(RECL) + ", REPLACE, KPS=1, KLN=8"), 0);
        for (int i = 0; i < 10; i++)
            ASSERT_EQ(keyedcrash::writeKeyed(1, keyedcrash::keyOf(1000 + static_cast<uint32_t>(i))), 0);
        Files::close(1);
    }
    std::string writerKey = keyedcrash::keyOf(5555);
    int go[2], done[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(done), 0);
    fflush(nullptr);
    pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0)
        appendAsAnotherProgram(go[0], done[1]);
    pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        Files files;
        if (Files::open(1, text + ", SHR") != 0)
            _exit(3);
        hook::record = keyedcrash::recordOf(writerKey);
        hook::go = go[1];
        hook::done = done[0];
        hook::dataHandle = findUfcb(1)->uffcb->handle;
        fileOsChangeHook = hook::onWrite;
        int error = keyedcrash::writeKeyed(1, writerKey);
        _exit(error ? 4 : 5);
    }
    for (int fd : {go[0], go[1], done[0], done[1]})
        close(fd);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFSIGNALED(status)) << "the writer ended with " << WEXITSTATUS(status);
    // The other program's append, which may have waited for the writer's death.
    ASSERT_EQ(waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other program's append failed: " << status;

    Files files;
    ASSERT_EQ(Files::open(2, text), 0);
    std::string found;
    EXPECT_EQ(keyedcrash::readKeyed(2, writerKey, &found), -ERR_KEY_NOT_FOUND);
    // No active record holds the killed WRITE's record: its slot was taken back.
    ufcb* unit = findUfcb(2);
    int others = 0;
    for (int32_t r = 1; r <= unit->uffcb->recordCount; r++) {
        unit->ufcurrent = r;
        if (fileio(unit, FILEIO_READ_RECORD) != 0)
            continue;
        std::string record(reinterpret_cast<const char*>(unit->uflinebuf + 2), RECL);
        EXPECT_NE(record, keyedcrash::recordOf(writerKey)) << "record " << r << " is active with no key";
        others += record == OTHER_RECORD.substr(1);
    }
    EXPECT_EQ(others, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KeyedAppend, ZV_KEY_KINDS);

}  // namespace
