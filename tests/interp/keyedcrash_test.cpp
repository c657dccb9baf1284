// Keyed files after the death of the process that wrote them: the record
// count an OPEN finds, the key file's rollback journal, and bounded crash
// trials that kill a writer at random moments and at chosen write calls.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/btree.h"
#include "files/fileio.h"
#include "files/keyjournal.h"
#include "files/qkshare.h"
#include "files/ufcb.h"
#include "interp/closefile.h"
#include "support/keyedcrash.h"
#include "support/keyedtrialfolder.h"

namespace keyedcrash {

// A case is named by its kind of index in the list of tests and in failures.
void PrintTo(Kind kind, std::ostream* os)
{
    *os << kindName(kind);
}

}  // namespace keyedcrash
#include "support/testsupport.h"
#include "support/userfiles.h"

namespace {

enum : uint8_t { INTERNAL = 25, INPUT = 26, OUTIN = 28, KEYED = 31 };

struct KeyedAfterDeath : UserFileTest {
    static int close(int n) { return findUfcb(n) ? closeUserFile(findUfcb(n), nullptr) : ERR_FILE_NOT_OPEN; }
    static int writeKeyed(int n, const std::string& record)
    {
        ufcb* unit = findUfcb(n);
        memset(unit->uflinebuf + 2, ' ', static_cast<size_t>(unit->ufreclen));
        memcpy(unit->uflinebuf + 2, record.data(), record.size());
        int16_t length = unit->ufreclen;
        memcpy(unit->uflinebuf, &length, 2);
        unit->ufcurrent = 0;
        return fileio(unit, FILEIO_WRITE_KEYED);
    }
    // The record KEY= finds, or the error.
    static std::string readKeyed(int n, const std::string& key)
    {
        ufcb* unit = findUfcb(n);
        if (!unit->ufsearchkey)
            unit->ufsearchkey = static_cast<uint8_t*>(ZV_CALLOC(1, 130));
        int16_t length = static_cast<int16_t>(key.size());
        memcpy(unit->ufsearchkey, &length, 2);
        memcpy(unit->ufsearchkey + 2, key.data(), key.size());
        if (int error = fileio(unit, FILEIO_READ_KEY_EQUAL))
            return "error " + std::to_string(error);
        return std::string(reinterpret_cast<const char*>(unit->uflinebuf + 2), 8);
    }
};

// A writer killed after three WRITEs left the data file's header counting
// none (the count is written at CLOSE): the files as they stand then are
// copied aside. The next OPEN takes the count from the file, so the WRITEs
// after it append instead of overwriting records whose WRITE had returned;
// a record cut short at the end is no record and is written over.
TEST_F(KeyedAfterDeath, AnOpenCountsTheRecordsTheFileHolds)
{
    ASSERT_EQ(open(1, "NAME=k.dat, RECL=8, REPLACE, KFNAME=k.key, KPS=1, KLN=4", {INTERNAL, OUTIN, KEYED}), 0);
    for (const char* record : {"AAAA0001", "BBBB0002", "CCCC0003"})
        ASSERT_EQ(writeKeyed(1, record), 0);
    std::string data = readFile(dir.file("k.dat"));
    std::string keys = readFile(dir.file("k.key"));
    ASSERT_EQ(data[0], 0) << "the header counts the records only at CLOSE";
    writeFile(dir.file("c.dat"), data + std::string(5, 'Z'));
    writeFile(dir.file("c.key"), keys);
    ASSERT_EQ(close(1), 0);

    ASSERT_EQ(open(2, "NAME=c.dat, KFNAME=c.key", {INTERNAL, OUTIN, KEYED}), 0);
    EXPECT_EQ(findUfcb(2)->uffcb->recordCount, 3);
    ASSERT_EQ(writeKeyed(2, "DDDD0004"), 0);
    EXPECT_EQ(findUfcb(2)->ufcurrent, 4);
    ASSERT_EQ(writeKeyed(2, "EEEE0005"), 0);
    for (const char* record : {"AAAA0001", "BBBB0002", "CCCC0003", "DDDD0004", "EEEE0005"})
        EXPECT_EQ(readKeyed(2, std::string(record, 4)), record);
    ASSERT_EQ(close(2), 0);
    EXPECT_EQ(readFile(dir.file("c.dat")).size(), data.size() + 2 * 9);
}

// The bounded crash trial: for each kind of index, a writer killed at every
// write call of one WRITE that splits a node (a write across a page boundary
// cut there), at the write calls of two WRITEs that do not split and of one
// that writes a node across a page boundary, and at random moments; after each kill a reopen without a share keyword, more
// WRITEs, every returned key read back and the structural check.
struct CrashTrial : KeyedTrialFolder {};

// A trial of this kind, seed and number of the writer's records (two
// writers sharing the files when shared), and its run without a kill.
keyedcrash::Trial dryRun(keyedcrash::Kind kind, uint32_t seed, int writerRecords, keyedcrash::Outcome* dry,
                         bool shared = false)
{
    keyedcrash::Trial trial;
    trial.kind = kind;
    trial.seed = seed;
    trial.writerRecords = writerRecords;
    trial.sharedWriters = shared;
    *dry = keyedcrash::run(trial);
    return trial;
}

TEST_P(CrashTrial, EveryReturnedWriteSurvivesAKill)
{
    keyedcrash::Outcome dry;
    keyedcrash::Trial trial = dryRun(GetParam(), 7, 120, &dry);
    ASSERT_EQ(dry.failure, "");
    ASSERT_EQ(dry.returned, trial.writerRecords);
    // Write calls before each WRITE of the writer, and the WRITEs that split
    // (the most write calls).
    std::vector<int64_t> start{0};
    for (int64_t n : dry.writesPerWrite)
        start.push_back(start.back() + n);
    size_t split = 10, plain = 10;
    for (size_t i = 10; i < dry.writesPerWrite.size(); i++) {
        if (dry.writesPerWrite[i] > dry.writesPerWrite[split])
            split = i;
        if (dry.writesPerWrite[i] < dry.writesPerWrite[plain])
            plain = i;
    }
    if (trial.kind != keyedcrash::ISAM) {
        ASSERT_GT(dry.writesPerWrite[split], dry.writesPerWrite[plain]) << "no WRITE of the trial splits a node";
    }
    std::vector<size_t> chosen{split, plain, plain + 1};
    // A WRITE that rewrites a node across a page boundary, cut there.
    for (size_t i = 10; i < dry.writesPerWrite.size(); i++)
        if (dry.crossesPage[i] && dry.writesPerWrite[i] == dry.writesPerWrite[plain]) {
            chosen.push_back(i);
            break;
        }
    // An ISAM key file grows by one key record per WRITE: the WRITEs whose
    // record crosses a page boundary are among these.
    if (trial.kind == keyedcrash::ISAM)
        for (size_t i = 10; i < 20; i++)
            chosen.push_back(i);
    std::set<int64_t> kills;
    for (size_t i : chosen)
        for (int64_t w = start[i] + 1; w <= start[i + 1]; w++)
            kills.insert(w);
    int rolledBack = 0;
    for (int64_t w : kills) {
        trial.killAtWrite = w;
        keyedcrash::Outcome out = keyedcrash::run(trial);
        EXPECT_TRUE(out.killed) << "write " << w;
        EXPECT_EQ(out.failure, "") << keyedcrash::kindName(trial.kind) << ", killed at write " << w;
        rolledBack += static_cast<int>(out.rollbacks);
    }
    if (trial.kind != keyedcrash::ISAM) {
        EXPECT_GT(rolledBack, 0) << "no kill fell inside a journaled change";
    }
    trial.killAtWrite = 0;
    for (int micros : {300, 1500, 4000, 9000}) {
        trial.killAfterMicros = micros;
        trial.seed++;
        keyedcrash::Outcome out = keyedcrash::run(trial);
        EXPECT_EQ(out.failure, "") << keyedcrash::kindName(trial.kind) << ", killed after " << micros << " us";
    }
}

// A writer in a child process: opens file number 2 with openText, takes
// hook as the change hook and makes keyed WRITEs of keys 300 to 599,
// reporting each that returned. The keys whose WRITE returned (the 300
// written before, then the writer's), and how the child ended in *status.
std::vector<std::string> keysWrittenByAChild(const std::vector<std::string>& keys, const std::string& openText,
                                             void (*hook)(int, int64_t, const void*, int64_t), int* status)
{
    int results[2];
    if (pipe(results) != 0)
        return {};
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(results[0]);
        if (keyedcrash::Files::open(2, openText) != 0)
            _exit(3);
        keyJournalCounts.changes = 0;
        fileOsChangeHook = hook;
        for (int i = 300; i < 600; i++) {
            if (keyedcrash::writeKeyed(2, keys[static_cast<size_t>(i)]) != 0)
                _exit(4);
            ssize_t put = write(results[1], keys[static_cast<size_t>(i)].data(), 8);
            (void)put;
        }
        _exit(0);
    }
    close(results[1]);
    std::vector<std::string> returned(keys.begin(), keys.begin() + 300);
    char key[8];
    while (read(results[0], key, 8) == 8)
        returned.emplace_back(key, 8);
    close(results[0]);
    *status = 0;
    if (child > 0)
        waitpid(child, status, 0);
    return returned;
}

// The journal mark in a version-2 key file's B-tree header.
std::string journalMark(const std::string& keyPath)
{
    return readFile(keyPath).substr(BTREE_JOURNAL_MARK_OFFSET, BTREE_JOURNAL_MARK_BYTES);
}

// Processes sharing a key file: the writer dies inside a split while a
// reader holds the file open; the reader's next operation finds the journal
// under the update marker and rolls it back before it reads the index.
TEST_F(CrashTrial, ASharedUserRollsBackTheJournalOfAWriterThatDied)
{
    defaultBtreeVersion = 2;
    keyedcrash::Files files;
    std::vector<std::string> keys = keyedcrash::keysOf(5, 600, 0);
    ASSERT_EQ(keyedcrash::Files::open(1, "NAME=crash.dat, KFNAME=crash.key, RECL=24, REPLACE, KPS=1, KLN=8"), 0);
    for (int i = 0; i < 300; i++)
        ASSERT_EQ(keyedcrash::writeKeyed(1, keys[static_cast<size_t>(i)]), 0);
    ASSERT_EQ(keyedcrash::Files::close(1), 0);
    ASSERT_EQ(keyedcrash::Files::open(1, "NAME=crash.dat, KFNAME=crash.key, SHR"), 0);
    // Killed at the first write after its first journal: inside a change.
    auto killInsideAChange = [](int fd, int64_t, const void*, int64_t) {
        if (fd >= 0 && keyJournalCounts.changes > 0)
            raise(SIGKILL);
    };
    int status = 0;
    std::vector<std::string> returned =
        keysWrittenByAChild(keys, "NAME=crash.dat, KFNAME=crash.key, SHR", killInsideAChange, &status);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    ASSERT_TRUE(fileExists(dir.file("crash.key-journal")));
    // The dead writer marked the key file before its journal took the
    // change; the mark is what sends the reader to the journal.
    EXPECT_EQ(journalMark(dir.file("crash.key")), std::string("\1\0\0\0", 4));
    int64_t rollbacks = keyJournalCounts.rollbacks;
    EXPECT_EQ(keyedcrash::checkKeys(1, returned), "");
    EXPECT_EQ(keyJournalCounts.rollbacks, rollbacks + 1);
    EXPECT_EQ(journalMark(dir.file("crash.key")), std::string(4, '\0')) << "the mark goes with the rollback";
    EXPECT_EQ(keyedcrash::writeKeyed(1, keys[599]), 0);
    EXPECT_EQ(keyedcrash::structuralCheck(keyedcrash::V2, findUfcb(1)->ufkbfcb), "");
}

// A live process's journal is never rolled back: another process that opens
// the key file meanwhile waits for the update marker, and by then the change
// is complete and its journal cleared.
TEST_F(CrashTrial, AnOpenWaitsForALiveChangeInsteadOfRollingItBack)
{
    defaultBtreeVersion = 2;
    keyedcrash::Files files;
    ASSERT_EQ(keyedcrash::Files::open(1, "NAME=live.dat, KFNAME=live.key, RECL=24, REPLACE, KPS=1, KLN=8"), 0);
    ASSERT_EQ(keyedcrash::writeKeyed(1, "00000001"), 0);
    ASSERT_EQ(keyedcrash::Files::close(1), 0);
    ASSERT_EQ(keyedcrash::Files::open(1, "NAME=live.dat, KFNAME=live.key, SHR"), 0);
    fcb* keyFile = findUfcb(1)->ufkbfcb;
    const int64_t at = 300;   // reserved bytes of the B-tree header
    ASSERT_EQ(qkLock(keyFile->handle), 0);
    ASSERT_EQ(keyJournalBegin(keyFile, -1, true), 0);
    ASSERT_EQ(keyJournalSave(keyFile, at, 8, nullptr), 0);
    ASSERT_EQ(qkshareWriteAt(keyFile->handle, "NEWBYTES", 8, at), 8);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (keyedcrash::Files::open(2, "NAME=live.dat, KFNAME=live.key, SHR") != 0)
            _exit(3);
        char seen[8];
        int handle = findUfcb(2)->ufkbfcb->handle;
        _exit(qkshareReadAt(handle, seen, 8, at) == 8 && memcmp(seen, "NEWBYTES", 8) == 0 ? 0 : 4);
    }
    usleep(300000);
    EXPECT_EQ(keyJournalEnd(keyFile, true), 0);
    qkUnlock(keyFile->handle);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the open rolled back a live process's change";
}

// A writer holding the files NOSHR stores the nodes it rewrites in place
// into a mapping of the key file, where the death of the process can cut a
// store at any byte: a writer killed with half a node stored leaves the
// journal that puts the whole old node back at the next open.
TEST_F(CrashTrial, AWriterKilledHalfwayThroughANodeStoreIsRolledBack)
{
    defaultBtreeVersion = 2;
    keyedcrash::Files files;
    std::vector<std::string> keys = keyedcrash::keysOf(7, 600, 0);
    ASSERT_EQ(keyedcrash::Files::open(1, "NAME=torn.dat, KFNAME=torn.key, RECL=24, REPLACE, KPS=1, KLN=8"), 0);
    for (int i = 0; i < 300; i++)
        ASSERT_EQ(keyedcrash::writeKeyed(1, keys[static_cast<size_t>(i)]), 0);
    ASSERT_EQ(keyedcrash::Files::close(1), 0);
    // The 40th store of a node the key file holds already, within one page
    // (a write there could not be cut): half of it arrives, then the
    // process dies.
    auto killHalfwayThroughANode = [](int fd, int64_t offset, const void* bytes, int64_t count) {
        static int nodeStores = 0;
        struct stat st;
        if (fd < 0 || count != BTREE2_NODE_BYTES || keyJournalCrossesPage(offset, count) || fstat(fd, &st) != 0 ||
            offset + count > st.st_size || ++nodeStores < 40)
            return;
        ssize_t put = pwrite(fd, bytes, static_cast<size_t>(count / 2), offset);
        (void)put;
        raise(SIGKILL);
    };
    int status = 0;
    std::vector<std::string> returned =
        keysWrittenByAChild(keys, "NAME=torn.dat, KFNAME=torn.key", killHalfwayThroughANode, &status);
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    ASSERT_LT(returned.size(), keys.size());
    int64_t rollbacks = keyJournalCounts.rollbacks;
    ASSERT_EQ(keyedcrash::Files::open(1, "NAME=torn.dat, KFNAME=torn.key"), 0);
    EXPECT_EQ(keyJournalCounts.rollbacks, rollbacks + 1);
    EXPECT_EQ(keyedcrash::checkKeys(1, returned), "");
    EXPECT_EQ(keyedcrash::writeKeyed(1, keys[599]), 0);
    EXPECT_EQ(keyedcrash::structuralCheck(keyedcrash::V2, findUfcb(1)->ufkbfcb), "");
}

// A process at its limit of open files opens a shared key file; its first
// WRITE needs the journal, which cannot be opened: the WRITE answers 4320
// (SYSERR 4, too many open files) before the data record is written (the
// slot it takes is journaled first): the index and the data file are as
// they were. With one descriptor given back the same WRITE goes through,
// and every key reads back.
TEST_F(CrashTrial, AWriteThatCannotOpenItsJournalAnswers4320AndChangesNothing)
{
    defaultBtreeVersion = 2;
    std::vector<std::string> keys = keyedcrash::keysOf(29, 301, 0);
    {
        keyedcrash::Files files;
        ASSERT_EQ(keyedcrash::Files::open(1, "NAME=full.dat, KFNAME=full.key, RECL=24, REPLACE, KPS=1, KLN=8"), 0);
        for (int i = 0; i < 300; i++)
            ASSERT_EQ(keyedcrash::writeKeyed(1, keys[static_cast<size_t>(i)]), 0);
        ASSERT_EQ(keyedcrash::Files::close(1), 0);
    }
    std::string data = readFile(dir.file("full.dat"));
    std::string key = readFile(dir.file("full.key"));
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
            _exit(2);
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 256);
        if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
            _exit(2);
        keyedcrash::Files files;
        if (keyedcrash::Files::open(1, "NAME=full.dat, KFNAME=full.key, SHR") != 0)
            _exit(3);
        std::vector<int> held;
        for (int fd; (fd = dup(0)) >= 0;)
            held.push_back(fd);
        if (held.empty())
            _exit(4);
        if (keyedcrash::writeKeyed(1, keys[300]) != ERR_OS_OTHER || getLastOsError() != 4)
            _exit(5);
        close(held.back());
        std::string record;
        if (readFile("full.dat") != data)
            _exit(10);
        if (readFile("full.key").size() != key.size())
            _exit(11);
        if (keyedcrash::readKeyed(1, keys[300], &record) != -ERR_KEY_NOT_FOUND)
            _exit(12);
        if (keyedcrash::writeKeyed(1, keys[300]) != 0)
            _exit(7);
        if (!keyedcrash::checkKeys(1, keys).empty())
            _exit(8);
        _exit(keyedcrash::structuralCheck(keyedcrash::V2, findUfcb(1)->ufkbfcb).empty() ? 0 : 9);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The write calls of the WRITE of a dry run that makes the most of them (a
// split), as kill points of its trial.
std::vector<int64_t> writesOfTheLongestWrite(const keyedcrash::Outcome& dry)
{
    std::vector<int64_t> start{0};
    for (int64_t n : dry.writesPerWrite)
        start.push_back(start.back() + n);
    size_t longest = 10;
    for (size_t i = 10; i < dry.writesPerWrite.size(); i++)
        if (dry.writesPerWrite[i] > dry.writesPerWrite[longest])
            longest = i;
    std::vector<int64_t> kills;
    for (int64_t w = start[longest] + 1; w <= start[longest + 1]; w++)
        kills.push_back(w);
    return kills;
}

// Whether a journal's first bytes are the mark of one that holds a change.
bool holdsAChange(const std::string& journal)
{
    return journal.size() >= 48 && (journal.compare(0, 8, "ZVKEYJN3") == 0 || journal.compare(0, 8, "ZVKEYJN2") == 0);
}

// After a kill the data folder is copied (new inodes, as cp -r, a restore or
// a move makes): the journal of a B-tree key file follows it by the key
// file's identity and is rolled back there. An ISAM key file has no
// identity: its journal cannot be matched in a copy, and the reopen fails
// with 4128 rather than emptying it.
TEST_P(CrashTrial, AJournalIsRolledBackInACopyOfTheFolder)
{
    keyedcrash::Outcome dry;
    keyedcrash::Trial trial = dryRun(GetParam(), 9, 120, &dry);
    ASSERT_EQ(dry.failure, "");
    trial.copiedBeforeReopen = true;
    int64_t rollbacks = 0;
    for (int64_t w : writesOfTheLongestWrite(dry)) {
        trial.killAtWrite = w;
        keyedcrash::Outcome out = keyedcrash::run(trial);
        if (trial.kind == keyedcrash::ISAM && out.failure == "the reopen fails: " + std::to_string(ERR_KEY_JOURNAL))
            continue;
        EXPECT_EQ(out.failure, "") << keyedcrash::kindName(trial.kind) << ", killed at write " << w;
        rollbacks += out.rollbacks;
    }
    if (trial.kind != keyedcrash::ISAM) {
        EXPECT_GT(rollbacks, 0) << "no kill fell inside a journaled change";
    }
}

// The reopen that rolls a journal back is itself killed at each of its write
// calls in turn (after the first two kills of a split that leave a journal):
// the next reopen rolls the same journal back again.
TEST_P(CrashTrial, ARollbackKilledHalfwayIsRolledBackAgain)
{
    keyedcrash::Outcome dry;
    keyedcrash::Trial trial = dryRun(GetParam(), 13, 120, &dry);
    ASSERT_EQ(dry.failure, "");
    int tried = 0, journals = 0;
    for (int64_t w : writesOfTheLongestWrite(dry)) {
        trial.killAtWrite = w;
        trial.killReplayAtWrite = 0;
        if (keyedcrash::run(trial).rollbacks == 0)
            continue;
        if (++journals > 2)
            break;
        for (trial.killReplayAtWrite = 1;; trial.killReplayAtWrite++) {
            keyedcrash::Outcome out = keyedcrash::run(trial);
            EXPECT_EQ(out.failure, "") << keyedcrash::kindName(trial.kind) << ", killed at write " << w
                                       << ", the rollback killed at its write " << trial.killReplayAtWrite;
            if (!out.replayKilled)
                break;
            tried++;
            ASSERT_LT(trial.killReplayAtWrite, 200);
        }
    }
    if (trial.kind != keyedcrash::ISAM) {
        EXPECT_GT(tried, 0) << "no rollback was killed";
    }
}

// Two writers share the files; one is killed at chosen write calls and at
// random moments while the other goes on to its end, rolling back what the
// dead one left under the update marker.
TEST_P(CrashTrial, OneSharedWriterKilledWhileTheOtherGoesOn)
{
    keyedcrash::Outcome dry;
    keyedcrash::Trial trial = dryRun(GetParam(), 17, 100, &dry, true);
    ASSERT_EQ(dry.failure, "");
    ASSERT_EQ(dry.returned, trial.writerRecords);
    int64_t writes = 0;
    for (int64_t n : dry.writesPerWrite)
        writes += n;
    for (int64_t w = 5; w < writes; w += std::max<int64_t>(1, writes / 12)) {
        trial.killAtWrite = w;
        keyedcrash::Outcome out = keyedcrash::run(trial);
        EXPECT_EQ(out.failure, "") << keyedcrash::kindName(trial.kind) << ", killed at write " << w;
    }
    trial.killAtWrite = 0;
    for (int micros : {500, 3000, 8000}) {
        trial.killAfterMicros = micros;
        trial.seed++;
        keyedcrash::Outcome out = keyedcrash::run(trial);
        EXPECT_EQ(out.failure, "") << keyedcrash::kindName(trial.kind) << ", killed after " << micros << " us";
    }
}

// A journal that cannot be used is never emptied: its first bytes damaged,
// or written for another key file (one made anew under the name). The OPEN
// fails with 4128 naming the journal, and the journal stays as it was.
TEST_F(CrashTrial, AJournalThatCannotBeUsedFailsTheOpenAndStays)
{
    keyedcrash::Outcome dry;
    keyedcrash::Trial trial = dryRun(keyedcrash::V2, 21, 120, &dry);
    ASSERT_EQ(dry.failure, "");
    std::string journal, data, key;
    trial.leftAsKilled = true;
    // The last kill that leaves a change: the key file has changed by then.
    int64_t last = 0;
    for (int64_t w : writesOfTheLongestWrite(dry)) {
        trial.killAtWrite = w;
        ASSERT_EQ(keyedcrash::run(trial).failure, "");
        if (fileExists(dir.file("crash.key-journal")) && holdsAChange(readFile(dir.file("crash.key-journal"))))
            last = w;
    }
    ASSERT_GT(last, 0) << "no kill left a journal with a change";
    trial.killAtWrite = last;
    ASSERT_EQ(keyedcrash::run(trial).failure, "");
    journal = readFile(dir.file("crash.key-journal"));
    data = readFile(dir.file("crash.dat"));
    key = readFile(dir.file("crash.key"));
    std::string damaged = journal;
    damaged.replace(0, 6, "\x7f\x45LF\x02\x01");
    std::string otherKeyFile;
    {
        keyedcrash::Files files;
        ASSERT_EQ(keyedcrash::Files::open(1, "NAME=other.dat, KFNAME=other.key, RECL=24, REPLACE, KPS=1, KLN=8"), 0);
        ASSERT_EQ(keyedcrash::Files::close(1), 0);
        otherKeyFile = readFile(dir.file("other.key"));
    }
    const struct {
        const char* name;
        std::string journal, key;
    } cases[] = {{"first bytes damaged", damaged, key}, {"another key file's", journal, otherKeyFile}};
    for (const auto& c : cases) {
        writeFile(dir.file("crash.dat"), data);
        writeFile(dir.file("crash.key"), c.key);
        writeFile(dir.file("crash.key-journal"), c.journal);
        keyedcrash::Files files;
        setLastErrorFileName("");
        EXPECT_EQ(keyedcrash::Files::open(1, "NAME=crash.dat, KFNAME=crash.key"), ERR_KEY_JOURNAL) << c.name;
        std::string named = lastErrorFileName();
        EXPECT_NE(named.find("crash.key-journal"), std::string::npos) << c.name << ": " << named;
        EXPECT_EQ(readFile(dir.file("crash.key-journal")), c.journal) << c.name;
        EXPECT_EQ(readFile(dir.file("crash.key")), c.key) << c.name;
    }
}

// A writer holding the files NOSHR dies inside a change (a node split; for
// ISAM a key record written across a page boundary), and then the first 8
// bytes of its journal are zeroed. That is no cleared journal: the OPEN
// fails with 4128, rolls nothing back and keeps the journal, unless the key
// file itself shows that no change was under way (the writer died before
// it wrote there); then the OPEN goes on without a rollback, every returned
// key reads back, the index passes its check and the CLOSE deletes the
// journal.
TEST_P(CrashTrial, AJournalWithItsFirstBytesZeroedFailsTheOpenUnlessTheKeyFileShowsNoChange)
{
    keyedcrash::Outcome dry;
    keyedcrash::Trial trial = dryRun(GetParam(), 23, 120, &dry);
    ASSERT_EQ(dry.failure, "");
    trial.leftAsKilled = true;
    std::vector<int64_t> start{0};
    for (int64_t n : dry.writesPerWrite)
        start.push_back(start.back() + n);
    std::vector<size_t> order(dry.writesPerWrite.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return dry.crossesPage[a] + dry.writesPerWrite[a] > dry.crossesPage[b] + dry.writesPerWrite[b];
    });
    int refused = 0, opened = 0;
    for (size_t i = 0; i < order.size() && i < 4 && refused == 0; i++)
        for (int64_t w = start[order[i]] + 1; w <= start[order[i] + 1]; w++) {
            trial.killAtWrite = w;
            keyedcrash::Outcome out = keyedcrash::run(trial);
            ASSERT_EQ(out.failure, "");
            std::string journal =
                fileExists(dir.file("crash.key-journal")) ? readFile(dir.file("crash.key-journal")) : "";
            if (!holdsAChange(journal))
                continue;
            std::string key = readFile(dir.file("crash.key"));
            std::string zeroed = journal;
            zeroed.replace(0, 8, 8, '\0');
            writeFile(dir.file("crash.key-journal"), zeroed);
            keyedcrash::Files files;
            int64_t rollbacks = keyJournalCounts.rollbacks;
            int error = keyedcrash::Files::open(1, keyedcrash::openText(trial.kind));
            EXPECT_EQ(keyJournalCounts.rollbacks, rollbacks) << "killed at write " << w;
            if (error == ERR_KEY_JOURNAL) {
                refused++;
                EXPECT_EQ(readFile(dir.file("crash.key-journal")), zeroed) << "killed at write " << w;
                EXPECT_EQ(readFile(dir.file("crash.key")), key) << "killed at write " << w;
                continue;
            }
            ASSERT_EQ(error, 0) << "killed at write " << w;
            opened++;
            std::vector<std::string> keys = keyedcrash::keysOf(trial.seed, trial.recordsBefore + out.returned, 0);
            EXPECT_EQ(keyedcrash::checkKeys(1, keys), "") << "killed at write " << w;
            EXPECT_EQ(keyedcrash::structuralCheck(trial.kind, findUfcb(1)->ufkbfcb), "") << "killed at write " << w;
            ASSERT_EQ(keyedcrash::Files::close(1), 0);
            EXPECT_FALSE(fileExists(dir.file("crash.key-journal"))) << "killed at write " << w;
        }
    EXPECT_GT(refused, 0) << "no kill left a change in the key file (" << opened << " before one)";
}

// The write calls of the statement in the middle of a dry run, each a kill
// point of its trial.
std::vector<int64_t> writesOfTheMiddleStatement(const keyedcrash::StatementOutcome& dry)
{
    int64_t start = 0;
    size_t chosen = dry.writesPerStatement.size() / 2;
    for (size_t i = 0; i < chosen; i++)
        start += dry.writesPerStatement[i];
    std::vector<int64_t> kills;
    for (int64_t w = start + 1; w <= start + dry.writesPerStatement[chosen]; w++)
        kills.push_back(w);
    return kills;
}

const keyedcrash::Statement ALL_STATEMENTS[] = {keyedcrash::STATEMENT_WRITE, keyedcrash::STATEMENT_REWRITE,
                                                keyedcrash::STATEMENT_REWRITE_KEY, keyedcrash::STATEMENT_DELETE};

// What the statement in the middle meets at a write call of its own: the
// writer killed there, or the write failed by the disk (an I/O error), that
// once or from there on; the writer then goes on with its statements.
enum Meets { KILLED, FAILED_ONCE, FAILED_FROM_THERE_ON };

std::string meetsName(Meets meets)
{
    return meets == KILLED ? "killed" : meets == FAILED_ONCE ? "the write failed once" : "writes failing from there on";
}

// The trial's statement in the middle meets meets at each of its write
// calls (counted by a run without either), each checked; what the trial
// does after it (a failure named with row) is the caller's: each outcome
// goes to afterEach.
template <typename AfterEach>
void killAtEachWriteOfTheMiddleStatement(keyedcrash::StatementTrial trial, const std::string& row,
                                         AfterEach afterEach, Meets meets = KILLED)
{
    keyedcrash::StatementOutcome dry = keyedcrash::runStatements(trial);
    ASSERT_EQ(dry.failure, "") << row;
    ASSERT_EQ(dry.returned, trial.statements) << row;
    std::vector<int64_t> kills = writesOfTheMiddleStatement(dry);
    ASSERT_FALSE(kills.empty()) << row;
    for (int64_t w : kills) {
        trial.killAtWrite = meets == KILLED ? w : 0;
        trial.failAtWrite = meets == KILLED ? 0 : w;
        trial.failLasting = meets == FAILED_FROM_THERE_ON;
        keyedcrash::StatementOutcome out = keyedcrash::runStatements(trial);
        EXPECT_EQ(out.killed, meets == KILLED) << row << ", write " << w;
        if (meets != KILLED) {
            EXPECT_EQ(out.returned, trial.statements) << row << ", " << meetsName(meets) << " at write " << w;
        }
        EXPECT_EQ(out.failure, "") << row << ", " << meetsName(meets) << " at write " << w;
        afterEach(out);
    }
}

void killAtEachWriteOfTheMiddleStatement(const keyedcrash::StatementTrial& trial, const std::string& row,
                                         Meets meets = KILLED)
{
    killAtEachWriteOfTheMiddleStatement(trial, row, [](const keyedcrash::StatementOutcome&) {}, meets);
}

// The table of keyed statements, through the kill matrix: for this kind of
// index, NOSHR and SHR, each of WRITE, REWRITE keeping the key, REWRITE
// changing it and DELETE, a writer killed at each write call of one of its
// statements, or each such write failed by the disk, once or from there
// on, the writer going on with its statements. After the reopen every
// record targeted stands as before its statement or as the statement left
// it (never the new key at the old record, nor the old key at the new); a
// statement that answered stands, one that failed is undone; a keyed scan
// reads every active record of the data file, and the index passes its
// check. Shared, a kill is also followed first by a reader through a file
// number opened INPUT SHR, which reads every target as it must stand.
void statementTable(keyedcrash::Kind kind, Meets meets)
{
    for (bool shared : {false, true})
        for (keyedcrash::Statement statement : ALL_STATEMENTS)
            for (bool inputReaderFirst : {false, true}) {
                if (inputReaderFirst && (!shared || meets != KILLED))
                    continue;
                keyedcrash::StatementTrial trial;
                trial.kind = kind;
                trial.shared = shared;
                trial.statement = statement;
                trial.inputReaderFirst = inputReaderFirst;
                killAtEachWriteOfTheMiddleStatement(trial,
                                                    std::string(keyedcrash::kindName(trial.kind)) +
                                                        (shared ? " SHR " : " NOSHR ") +
                                                        keyedcrash::statementName(statement) + ", " + meetsName(meets) +
                                                        (inputReaderFirst ? ", an INPUT SHR reader first" : ""),
                                                    meets);
            }
}

// The table's rows in three tests, one for each way the statement meets
// its write calls, each within a test's time.
TEST_P(CrashTrial, AKeyedStatementKilledAtEachOfItsWritesLeavesTheOldRecordOrTheNew)
{
    statementTable(GetParam(), KILLED);
}

TEST_P(CrashTrial, AKeyedStatementWhoseWriteFailsOnceAnswersTheTruth)
{
    statementTable(GetParam(), FAILED_ONCE);
}

TEST_P(CrashTrial, AKeyedStatementWhoseWritesFailFromThereOnAnswersTheTruth)
{
    statementTable(GetParam(), FAILED_FROM_THERE_ON);
}

// A REWRITE that changes the key, killed at each of its writes, with the
// files replaced by copies (new inodes, as a copied or restored folder holds
// them) before the reopen: the journal of a B-tree key file follows its
// identity and names the data file by its name beside the key file, so the
// record is put back in the copy with its key.
TEST_F(CrashTrial, AChangeOfTheKeyIsRolledBackInACopyOfTheFolder)
{
    for (keyedcrash::Kind kind : {keyedcrash::V1, keyedcrash::V2}) {
        keyedcrash::StatementTrial trial;
        trial.kind = kind;
        trial.statement = keyedcrash::STATEMENT_REWRITE_KEY;
        trial.copiedBeforeReopen = true;
        killAtEachWriteOfTheMiddleStatement(trial, keyedcrash::kindName(kind));
    }
}

// The table of a key file reached under a second name, alias.key (a
// symbolic link to it, or a hard link beside it): for this kind of index,
// NOSHR and SHR, a writer opens the key file under one name and is killed
// at each write call of a REWRITE that changes the key; the next OPEN names
// the key file by its other name. The journal belongs to the key file, not
// to the name it was opened by: the reopen rolls it back, every record
// targeted stands old or new, a keyed scan reads every active record and
// the index passes its check.
TEST_P(CrashTrial, AKeyFileKilledUnderOneNameIsRolledBackWhenOpenedUnderTheOther)
{
    for (keyedcrash::SecondName name : {keyedcrash::SYMBOLIC_LINK, keyedcrash::HARD_LINK})
        for (bool writerUsesCrashKey : {false, true})
            for (bool shared : {false, true}) {
                keyedcrash::StatementTrial trial;
                trial.kind = GetParam();
                trial.shared = shared;
                trial.statement = keyedcrash::STATEMENT_REWRITE_KEY;
                trial.secondName = name;
                trial.writerUsesCrashKey = writerUsesCrashKey;
                killAtEachWriteOfTheMiddleStatement(
                    trial, std::string(keyedcrash::kindName(trial.kind)) + ", " + keyedcrash::secondNameText(name) +
                               (shared ? ", SHR, " : ", NOSHR, ") +
                               (writerUsesCrashKey ? "killed under crash.key, opened under alias.key"
                                                   : "killed under alias.key, opened under crash.key"));
            }
}

// A writer killed at each write call of a REWRITE that changes the key,
// the key file of one name then; a hard link alias.key is made before the
// next OPEN, which names the key file by it. Its journal now goes under the
// first of the names, alias.key-journal, and the OPEN rolls back the one
// left under crash.key as well.
TEST_P(CrashTrial, AJournalLeftBeforeTheKeyFileWasGivenASecondNameIsRolledBack)
{
    for (bool shared : {false, true}) {
        keyedcrash::StatementTrial trial;
        trial.kind = GetParam();
        trial.shared = shared;
        trial.statement = keyedcrash::STATEMENT_REWRITE_KEY;
        trial.secondName = keyedcrash::HARD_LINK;
        trial.secondNameAfterTheKill = true;
        killAtEachWriteOfTheMiddleStatement(trial, std::string(keyedcrash::kindName(trial.kind)) +
                                                       (shared ? ", SHR" : ", NOSHR"));
    }
}

// The table of keyed statements on a data file with two key files (the
// second on the record's bytes 9 to 16, whose key every statement here
// changes, a REWRITE keeping the first key too), or three (the third on
// bytes 5 to 12, across the other two): for this kind of index, NOSHR and
// SHR, each statement and each order of the reopen, a writer with every
// key file open makes its statements through the first and meets meets at
// each write call of the one in the middle. After the reopen every record
// targeted stands as before its statement or as it left it, the same in
// every index; every active record is found by its key in each index at
// its own number, a keyed scan of each reads every active record, and each
// passes its check. With the second key file reopened first, its journal
// is recovered by a process that has not opened the first, and it is
// checked alone before the first is opened.
void severalKeyFileTable(keyedcrash::Kind kind, Meets meets, int keyFiles)
{
    for (bool shared : {false, true})
        for (keyedcrash::Statement statement : ALL_STATEMENTS)
            for (keyedcrash::ReopenOrder order :
                 {keyedcrash::REOPEN_FIRST_KEY_FILE_FIRST, keyedcrash::REOPEN_SECOND_KEY_FILE_FIRST}) {
                keyedcrash::StatementTrial trial;
                trial.kind = kind;
                trial.shared = shared;
                trial.statement = statement;
                trial.secondKeyFile = true;
                trial.thirdKeyFile = keyFiles == 3;
                trial.reopenOrder = order;
                killAtEachWriteOfTheMiddleStatement(trial,
                                                    std::string(keyedcrash::kindName(trial.kind)) +
                                                        (keyFiles == 3 ? ", three key files" : ", two key files") +
                                                        (shared ? ", SHR, " : ", NOSHR, ") +
                                                        keyedcrash::statementName(statement) + ", " +
                                                        keyedcrash::reopenOrderName(order) + ", " + meetsName(meets),
                                                    meets);
            }
}

// The table's rows in tests of their own, each within a test's time.
TEST_P(CrashTrial, AKeyedStatementOnTwoKeyFilesKilledAtEachOfItsWritesLeavesTheOldRecordOrTheNewInBoth)
{
    severalKeyFileTable(GetParam(), KILLED, 2);
}

TEST_P(CrashTrial, AKeyedStatementOnTwoKeyFilesWhoseWriteFailsOnceAnswersTheTruth)
{
    severalKeyFileTable(GetParam(), FAILED_ONCE, 2);
}

TEST_P(CrashTrial, AKeyedStatementOnTwoKeyFilesWhoseWritesFailFromThereOnAnswersTheTruth)
{
    severalKeyFileTable(GetParam(), FAILED_FROM_THERE_ON, 2);
}

TEST_P(CrashTrial, AKeyedStatementOnThreeKeyFilesWhoseWriteFailsOnceAnswersTheTruth)
{
    severalKeyFileTable(GetParam(), FAILED_ONCE, 3);
}

TEST_P(CrashTrial, AKeyedStatementOnThreeKeyFilesWhoseWritesFailFromThereOnAnswersTheTruth)
{
    severalKeyFileTable(GetParam(), FAILED_FROM_THERE_ON, 3);
}

// A statement on a data file with two key files is killed at each write
// call of the one in the middle; the process that opens the files again
// opens the second key file alone (its journal recovered there), REWRITEs
// through it the record the killed statement targeted (both keys kept, its
// last bytes changed), and then opens the first key file: the REWRITE
// stands, whatever the first key file's journal held, and both indexes
// agree with the data file.
TEST_P(CrashTrial, ARewriteThroughTheSecondKeyFileAloneStandsWhenTheFirstIsOpened)
{
    int rewrites = 0;
    for (bool shared : {false, true})
        for (keyedcrash::Statement statement : ALL_STATEMENTS) {
            keyedcrash::StatementTrial trial;
            trial.kind = GetParam();
            trial.shared = shared;
            trial.statement = statement;
            trial.secondKeyFile = true;
            trial.reopenOrder = keyedcrash::REOPEN_SECOND_KEY_FILE_FIRST;
            trial.rewriteThroughTheSecond = true;
            killAtEachWriteOfTheMiddleStatement(
                trial,
                std::string(keyedcrash::kindName(trial.kind)) + ", two key files" + (shared ? ", SHR, " : ", NOSHR, ") +
                    keyedcrash::statementName(statement),
                [&](const keyedcrash::StatementOutcome& out) { rewrites += out.rewroteThroughTheSecond; });
        }
    EXPECT_GT(rewrites, 0) << "no REWRITE was made through the second key file alone";
}

// The descriptors this process has open.
int openDescriptors()
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        count++;
    }
    return count;
}

bool everyWriteFails(int)
{
    return true;
}

// Under a lasting I/O error a keyed WRITE answers 4320 and the CLOSE of
// each file number, whose header cannot be written, answers 4320 too; the
// files are closed all the same: no handle and no block of theirs is left
// once the file numbers are closed, NOSHR and SHR, with two key files.
TEST_P(CrashTrial, ACloseThatCannotWriteItsHeaderClosesTheFilesAllTheSame)
{
    defaultBtreeVersion = GetParam() == keyedcrash::V2 ? 2 : 1;
    std::vector<std::string> keys = keyedcrash::keysOf(7, 24, 0);
    for (bool shared : {false, true}) {
        for (const char* name : {"crash.dat", "crash.key", "crash.key-journal", "crash2.key", "crash2.key-journal"})
            unlink(name);
        ASSERT_EQ(keyedcrash::makeFiles(GetParam(), keys, 20, true), "");
        int descriptors = openDescriptors();
        size_t blocks = zvAllocatedBlockCount();
        {
            keyedcrash::Files files;
            std::string share = shared ? ", SHR" : "";
            ASSERT_EQ(keyedcrash::Files::open(1, keyedcrash::openText(GetParam()) + share), 0);
            ASSERT_EQ(keyedcrash::Files::open(3, keyedcrash::openText(GetParam(), "crash2.key") + share), 0);
            fileOsWriteFails = everyWriteFails;
            for (size_t i = 20; i < 24; i++)
                EXPECT_EQ(keyedcrash::writeKeyed(1, keys[i]), ERR_OS_OTHER) << (shared ? "SHR" : "NOSHR");
            EXPECT_EQ(keyedcrash::Files::close(1), ERR_OS_OTHER);
            EXPECT_EQ(keyedcrash::Files::close(3), ERR_OS_OTHER);
            fileOsWriteFails = nullptr;
        }
        EXPECT_EQ(openDescriptors(), descriptors) << (shared ? "SHR" : "NOSHR");
        EXPECT_EQ(zvAllocatedBlockCount(), blocks) << (shared ? "SHR" : "NOSHR");
    }
    defaultBtreeVersion = 1;
}

INSTANTIATE_TEST_SUITE_P(Kinds, CrashTrial, ZV_KEY_KINDS);

}  // namespace
