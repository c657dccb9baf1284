// A key file reached under a second name (a symbolic link to it, a hard
// link beside it) in one program, and the files a key file's journal opens
// when another user may write the folder: a link, a FIFO or a file of that
// user in the journal's place, and a journal whose pieces name other files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/errors.h"
#include "files/fileio.h"
#include "files/fileos.h"
#include "files/keyjournal.h"
#include "files/qkname.h"
#include "files/ufcb.h"
#include "support/keyedcrash.h"
#include "support/keyedtrialfolder.h"
#include "support/testsupport.h"

namespace {

using keyedcrash::Files;

const int RECORDS = 40;

struct KeyFileUnderTwoNames : KeyedTrialFolder {
    std::vector<std::string> keys = keyedcrash::keysOf(41, RECORDS + 4, 0);

    // crash.dat and crash.key with the first RECORDS keys' records, and
    // alias.key, a second name of crash.key (none for NO_SECOND_NAME).
    void makeFiles(keyedcrash::SecondName name)
    {
        for (const char* file : {"crash.dat", "crash.key", "crash.key-journal", "alias.key", "alias.key-journal"})
            unlink(file);
        defaultBtreeVersion = GetParam() == keyedcrash::V2 ? 2 : 1;
        ASSERT_EQ(keyedcrash::makeFiles(GetParam(), keys, RECORDS), "");
        if (name == keyedcrash::SYMBOLIC_LINK) {
            ASSERT_EQ(symlink("crash.key", "alias.key"), 0);
        } else if (name == keyedcrash::HARD_LINK) {
            ASSERT_EQ(link("crash.key", "alias.key"), 0);
        }
    }

    // What file number n's index holds, checked against the active records
    // expected: empty, or what differs.
    std::string indexHolds(int n, size_t active)
    {
        int scanned = keyedcrash::keyedScan(n);
        if (scanned != static_cast<int>(active))
            return "a keyed scan reads " + std::to_string(scanned) + " of " + std::to_string(active) + " records";
        int error = 0;
        size_t entries = keyedcrash::indexEntries(n, &error).size();
        if (error || entries != active)
            return "the index holds " + std::to_string(entries) + " entries (error " + std::to_string(error) +
                   ") for " + std::to_string(active) + " records";
        return keyedcrash::structuralCheck(GetParam(), findUfcb(n)->ufkbfcb);
    }
};

// The table of a key file opened under two names by one program (file
// number 1 by crash.key, file number 2 by alias.key, a symbolic or a hard
// link), both SHR or the first NOSHR: SHR, a WRITE, REWRITE and DELETE
// through file number 1 each answers 0 and is seen through file number 2,
// then one through file number 2 is seen through file number 1. NOSHR,
// the second OPEN answers 4148 under either name, as a second file number
// on one name does, and the statement through file number 1 goes through.
// Either way the key file holds one entry a record, and passes its check.
TEST_P(KeyFileUnderTwoNames, BothFileNumbersWorkAsTwoFileNumbersOnOneNameDo)
{
    const keyedcrash::Statement statements[] = {keyedcrash::STATEMENT_WRITE, keyedcrash::STATEMENT_REWRITE,
                                                keyedcrash::STATEMENT_DELETE};
    for (keyedcrash::SecondName name : {keyedcrash::SYMBOLIC_LINK, keyedcrash::HARD_LINK})
        for (keyedcrash::Statement statement : statements)
            for (bool shared : {false, true}) {
                std::string row = std::string(keyedcrash::kindName(GetParam())) + ", " +
                                  keyedcrash::secondNameText(name) + ", " + keyedcrash::statementName(statement) +
                                  (shared ? ", SHR" : ", NOSHR");
                makeFiles(name);
                Files files;
                std::string share = shared ? ", SHR" : "";
                ASSERT_EQ(Files::open(1, keyedcrash::openText(GetParam()) + (shared ? ", SHR" : ", NOSHR")), 0)
                    << row;
                // Held NOSHR, the key file opens on one file number only,
                // under either name.
                int second = Files::open(2, keyedcrash::openText(GetParam(), "alias.key") + share);
                if (!shared) {
                    EXPECT_EQ(second, ERR_FILE_IN_USE) << row;
                    EXPECT_EQ(Files::open(2, keyedcrash::openText(GetParam()) + share), ERR_FILE_IN_USE) << row;
                }
                ASSERT_EQ(second, shared ? 0 : ERR_FILE_IN_USE) << row;
                bool write = statement == keyedcrash::STATEMENT_WRITE;
                size_t active = RECORDS;
                for (int through : {1, 2}) {
                    int seenThrough = shared ? 3 - through : 1;
                    if (through == 2 && !shared)
                        break;
                    const std::string& key = write ? keys[static_cast<size_t>(RECORDS + through)] : keys[through * 7];
                    int error = 0;
                    if (through == 1) {
                        error = keyedcrash::makeStatement(statement, key, key);
                    } else if (write) {
                        error = keyedcrash::writeKeyed(2, key);
                    } else {
                        std::string record;
                        ASSERT_GT(keyedcrash::readKeyed(2, key, &record), 0) << row;
                        error = statement == keyedcrash::STATEMENT_DELETE
                                    ? fileio(findUfcb(2), FILEIO_DELETE_KEYED)
                                    : keyedcrash::rewriteKeyed(2, keyedcrash::rewrittenRecordOf(key));
                    }
                    ASSERT_EQ(error, 0) << row << ", through file number " << through;
                    active += write ? 1 : statement == keyedcrash::STATEMENT_DELETE ? -1 : 0;
                    std::string record;
                    int got = keyedcrash::readKeyed(seenThrough, key, &record);
                    if (statement == keyedcrash::STATEMENT_DELETE) {
                        EXPECT_EQ(got, -ERR_KEY_NOT_FOUND) << row << ", through file number " << through;
                    } else {
                        EXPECT_GT(got, 0) << row << ", through file number " << through;
                        EXPECT_EQ(record, write ? keyedcrash::recordOf(key) : keyedcrash::rewrittenRecordOf(key))
                            << row << ", through file number " << through;
                    }
                    EXPECT_EQ(indexHolds(seenThrough, active), "") << row << ", through file number " << through;
                }
            }
}

// A key file with a second name (a hard link) in another folder, where its
// journal would not be found: a keyed WRITE answers 4128 and changes
// neither file, whatever the name it is opened by. With that name gone, the
// WRITE goes through.
TEST_P(KeyFileUnderTwoNames, AChangeOfAKeyFileWithANameInAnotherFolderIsRefused)
{
    makeFiles(keyedcrash::NO_SECOND_NAME);
    ASSERT_EQ(mkdir("elsewhere", 0700), 0);
    ASSERT_EQ(link("crash.key", "elsewhere/crash.key"), 0);
    std::string key = readFile("crash.key");
    const std::string& added = keys[RECORDS];
    {
        Files files;
        ASSERT_EQ(Files::open(1, keyedcrash::openText(GetParam())), 0);
        EXPECT_EQ(keyedcrash::writeKeyed(1, added), ERR_KEY_JOURNAL);
        std::string record;
        EXPECT_EQ(keyedcrash::readKeyed(1, added, &record), -ERR_KEY_NOT_FOUND);
        EXPECT_EQ(indexHolds(1, RECORDS), "");
    }
    EXPECT_EQ(readFile("crash.key"), key);
    ASSERT_EQ(unlink("elsewhere/crash.key"), 0);
    Files files;
    ASSERT_EQ(Files::open(1, keyedcrash::openText(GetParam())), 0);
    EXPECT_EQ(keyedcrash::writeKeyed(1, added), 0);
    EXPECT_EQ(indexHolds(1, RECORDS + 1), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, KeyFileUnderTwoNames, ZV_KEY_KINDS);

// ---- files placed in a journal's place --------------------------------------

// What another user places under crash.key-journal: a symbolic link to a
// file the program's user must not write, a hard link of it, a FIFO, or a
// journal of that user's own (owned by uid 65534; the tests run as root
// where they plant it, and otherwise have no other user to plant it as).
enum Planted { PLANTED_SYMBOLIC_LINK, PLANTED_HARD_LINK, PLANTED_FIFO, PLANTED_OTHER_USERS };
const char* plantedName(Planted planted)
{
    return planted == PLANTED_SYMBOLIC_LINK ? "a symbolic link to another file"
           : planted == PLANTED_HARD_LINK   ? "a hard link of another file"
           : planted == PLANTED_FIFO        ? "a FIFO"
                                            : "a journal of another user";
}

const char VICTIM[] = "victim.txt";
const char VICTIM_BYTES[] = "a file the journal must never write\n";

struct PlantedJournal : KeyFileUnderTwoNames {
    // Plants the kind under crash.key-journal: false when it cannot be
    // planted here (no other user to own the file).
    bool plant(Planted planted)
    {
        unlink("crash.key-journal");
        writeFile(VICTIM, VICTIM_BYTES);
        switch (planted) {
        case PLANTED_SYMBOLIC_LINK: return symlink(VICTIM, "crash.key-journal") == 0;
        case PLANTED_HARD_LINK: return link(VICTIM, "crash.key-journal") == 0;
        case PLANTED_FIFO: return mkfifo("crash.key-journal", 0666) == 0;
        case PLANTED_OTHER_USERS:
            if (geteuid() != 0)
                return false;
            writeFile("crash.key-journal", std::string("ZVKEYJN0") + std::string(56, 'x'));
            return chown("crash.key-journal", 65534, 65534) == 0;
        }
        return false;
    }
    // Whether the planted file stands as planted, and the victim unchanged.
    std::string plantedStands(Planted planted)
    {
        struct stat st;
        if (lstat("crash.key-journal", &st) != 0)
            return "the planted file is gone";
        bool kind = planted == PLANTED_SYMBOLIC_LINK ? S_ISLNK(st.st_mode)
                    : planted == PLANTED_FIFO        ? S_ISFIFO(st.st_mode)
                                                     : S_ISREG(st.st_mode);
        if (!kind)
            return "the planted file was replaced";
        if (planted == PLANTED_OTHER_USERS &&
            (st.st_uid != 65534 || readFile("crash.key-journal") != std::string("ZVKEYJN0") + std::string(56, 'x')))
            return "the other user's journal was written";
        if (readFile(VICTIM) != VICTIM_BYTES)
            return "the other file was written";
        return "";
    }
};

// The table of files placed in a key file's journal's place, NOSHR and SHR:
// placed before the OPEN, the OPEN answers 4128 (the journal cannot be
// used); placed after the OPEN and before a keyed WRITE, the WRITE answers
// 4128 and adds nothing. Either way the placed file stands as it was and
// the file a link leads to is not written.
TEST_P(PlantedJournal, IsNeverOpenedThroughALinkNorTrustedNorWritten)
{
    for (Planted planted : {PLANTED_SYMBOLIC_LINK, PLANTED_HARD_LINK, PLANTED_FIFO, PLANTED_OTHER_USERS})
        for (const char* share : {", NOSHR", ", SHR"}) {
            std::string row = std::string(keyedcrash::kindName(GetParam())) + ", " + plantedName(planted) + share;
            makeFiles(keyedcrash::NO_SECOND_NAME);
            if (!plant(planted))
                continue;
            std::string key = readFile("crash.key");
            {
                Files files;
                EXPECT_EQ(Files::open(1, keyedcrash::openText(GetParam()) + share), ERR_KEY_JOURNAL) << row;
            }
            EXPECT_EQ(plantedStands(planted), "") << row << ", placed before the OPEN";
            EXPECT_EQ(readFile("crash.key"), key) << row;

            unlink("crash.key-journal");
            const std::string& added = keys[RECORDS];
            {
                Files files;
                ASSERT_EQ(Files::open(1, keyedcrash::openText(GetParam()) + share), 0) << row;
                ASSERT_TRUE(plant(planted)) << row;
                EXPECT_EQ(keyedcrash::writeKeyed(1, added), ERR_KEY_JOURNAL) << row;
            }
            EXPECT_EQ(plantedStands(planted), "") << row << ", placed before a WRITE";
            // With the placed file gone, the index is as it was.
            ASSERT_EQ(unlink("crash.key-journal"), 0) << row;
            Files files;
            ASSERT_EQ(Files::open(1, keyedcrash::openText(GetParam()) + share), 0) << row;
            std::string record;
            EXPECT_EQ(keyedcrash::readKeyed(1, added, &record), -ERR_KEY_NOT_FOUND) << row;
            EXPECT_EQ(indexHolds(1, RECORDS), "") << row;
        }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlantedJournal, ZV_KEY_KINDS);

// ---- journals whose pieces name other files ----------------------------------

// In a child process: opens the files with openText (and crash2.key as
// file number 3 when tied), opens a change of each key file held NOSHR,
// ties them, and saves in each journal old bytes (old) of the data file
// named dataName (opened for it; the files' own data file when empty) at
// offset; then the process ends with the change open, as a killed one
// leaves it. The child's exit status.
int leaveAChange(keyedcrash::Kind kind, const std::string& openText, const std::string& dataName, bool tied,
                 int64_t offset, const std::string& old)
{
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        Files files;
        if (Files::open(1, openText) != 0)
            _exit(3);
        if (tied && Files::open(3, keyedcrash::openText(kind, "crash2.key")) != 0)
            _exit(3);
        fcb* data = findUfcb(1)->uffcb;
        if (!dataName.empty()) {
            char name[FCB_NAME_SIZE] = {};
            snprintf(name, sizeof name, "%s", dataName.c_str());
            fcb* named = nullptr;
            char osPath[FILEOS_MAX_PATH];
            int found = findOrAddFcb(name, &named, 0, 0);
            if (found > 1 || qkNameToOsName(named->fileName, osPath, sizeof osPath) != 0)
                _exit(5);
            named->handle = static_cast<int16_t>(fileOsOpen(osPath, OS_ACCESS_READ_WRITE, OFW_EXISTING));
            if (named->handle <= 0)
                _exit(5);
            data = named;
        }
        std::vector<fcb*> keyFiles{findUfcb(1)->ufkbfcb};
        if (tied)
            keyFiles.push_back(findUfcb(3)->ufkbfcb);
        for (fcb* keyFile : keyFiles) {
            bool rolledBack = false;
            if (keyJournalHold(keyFile, false, &rolledBack) != 0)
                _exit(6);
        }
        if (tied && keyJournalTie(keyFiles[0], keyFiles.data() + 1, 1) != 0)
            _exit(7);
        for (fcb* keyFile : keyFiles)
            if (keyJournalSaveRecord(keyFile, data, offset, static_cast<int64_t>(old.size()),
                                     reinterpret_cast<const uint8_t*>(old.data()), nullptr, false) != 0)
                _exit(8);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// Where the trial's data file's last record has bytes of the key to put back.
int64_t lastRecordBytes(const std::string& data)
{
    return static_cast<int64_t>(data.size()) - 20;
}

struct ForgedJournal : KeyFileUnderTwoNames {};

// The table of journals whose data piece names a file other than the key
// file's data file, as someone who may write the folder can forge them: a
// file beside the key file, a file in another folder (named by its whole
// path). The next OPEN, NOSHR or SHR, answers 4128 and the other file keeps
// its bytes; the key file too.
TEST_P(ForgedJournal, ADataPieceNamingAnotherFileRefusesTheJournal)
{
    ASSERT_EQ(mkdir("other", 0700), 0);
    // Each file by its name in the language and on the disk.
    const std::pair<const char*, const char*> victims[] = {{"victim.dat", "victim.dat"},
                                                           {"other\\victim.dat", "other/victim.dat"}};
    for (const auto& [name, victim] : victims)
        for (const char* share : {"", ", SHR"}) {
            std::string row = std::string(keyedcrash::kindName(GetParam())) + ", naming " + victim + share;
            makeFiles(keyedcrash::NO_SECOND_NAME);
            writeFile(victim, VICTIM_BYTES);
            ASSERT_EQ(leaveAChange(GetParam(), keyedcrash::openText(GetParam()), name, false, 0, "FORGED"), 0) << row;
            std::string key = readFile("crash.key"), journal = readFile("crash.key-journal");
            Files files;
            EXPECT_EQ(Files::open(1, keyedcrash::openText(GetParam()) + share), ERR_KEY_JOURNAL) << row;
            EXPECT_EQ(readFile(victim), VICTIM_BYTES) << row;
            EXPECT_EQ(readFile("crash.key"), key) << row;
            EXPECT_EQ(readFile("crash.key-journal"), journal) << row;
        }
}

// The same change naming the key file's own data file is rolled back: the
// record's old bytes are put back over what the change wrote.
TEST_P(ForgedJournal, ADataPieceNamingTheDataFileIsRolledBack)
{
    makeFiles(keyedcrash::NO_SECOND_NAME);
    std::string data = readFile("crash.dat");
    int64_t at = lastRecordBytes(data);
    ASSERT_EQ(leaveAChange(GetParam(), keyedcrash::openText(GetParam()), "", false, at, data.substr(at, 6)), 0);
    writeFile("crash.dat", std::string(data).replace(static_cast<size_t>(at), 6, "NEWREC"));
    Files files;
    int64_t rollbacks = keyJournalCounts.rollbacks;
    ASSERT_EQ(Files::open(1, keyedcrash::openText(GetParam())), 0);
    EXPECT_EQ(keyJournalCounts.rollbacks, rollbacks + 1);
    EXPECT_EQ(readFile("crash.dat"), data);
}

// A change tied across two key files (crash.key's journal the commit
// journal, crash2.key's linked to it), with a FIFO placed in the place of
// either journal: opening the key file whose journal stands reads the
// other's place without blocking and answers 4128.
TEST_P(ForgedJournal, AFifoInATiedJournalsPlaceAnswers4128WithoutBlocking)
{
    for (const char* fifo : {"crash.key-journal", "crash2.key-journal"}) {
        makeFiles(keyedcrash::NO_SECOND_NAME);
        unlink("crash2.key");
        unlink("crash2.key-journal");
        ASSERT_EQ(keyedcrash::makeFiles(GetParam(), keys, RECORDS, true), "");
        std::string data = readFile("crash.dat");
        int64_t at = lastRecordBytes(data);
        ASSERT_EQ(leaveAChange(GetParam(), keyedcrash::openText(GetParam()), "", true, at, data.substr(at, 6)), 0)
            << fifo;
        ASSERT_EQ(unlink(fifo), 0) << fifo;
        ASSERT_EQ(mkfifo(fifo, 0666), 0) << fifo;
        std::string opened = std::string(fifo) == "crash.key-journal" ? "crash2.key" : "crash.key";
        Files files;
        EXPECT_EQ(Files::open(1, keyedcrash::openText(GetParam(), opened)), ERR_KEY_JOURNAL) << fifo;
        struct stat st;
        EXPECT_TRUE(lstat(fifo, &st) == 0 && S_ISFIFO(st.st_mode)) << fifo;
    }
}

// A data file and its key file in folders of their own (d/ and k/), the
// change left by a process working in the trial's folder; the next OPEN is
// made from another working folder that holds a file of the data file's
// name (d/crash.dat) and names the files through a folder of their own:
// the record is put back in the data file the change wrote, and the other
// file keeps its bytes.
TEST_P(ForgedJournal, ARecordIsPutBackInItsOwnDataFileWhateverTheWorkingFolder)
{
    ASSERT_EQ(mkdir("trial", 0700), 0);
    ASSERT_EQ(chdir("trial"), 0);
    ASSERT_EQ(mkdir("d", 0700), 0);
    ASSERT_EQ(mkdir("k", 0700), 0);
    defaultBtreeVersion = GetParam() == keyedcrash::V2 ? 2 : 1;
    {
        Files files;
        ASSERT_EQ(Files::open(1, "NAME=d\\crash.dat, KFNAME=k\\crash.key, RECL=24, REPLACE, KPS=1, KLN=8" +
                                     std::string(GetParam() == keyedcrash::ISAM ? ", ISAM" : "")),
                  0);
        for (int i = 0; i < RECORDS; i++)
            ASSERT_EQ(keyedcrash::writeKeyed(1, keys[static_cast<size_t>(i)]), 0);
        ASSERT_EQ(Files::close(1), 0);
    }
    std::string kind = GetParam() == keyedcrash::ISAM ? ", ISAM" : "";
    std::string data = readFile("d/crash.dat");
    int64_t at = lastRecordBytes(data);
    ASSERT_EQ(leaveAChange(GetParam(), "NAME=d\\crash.dat, KFNAME=k\\crash.key" + kind, "", false, at, data.substr(at, 6)),
              0);
    // The change's own write of the record, which the rollback takes back.
    writeFile("d/crash.dat", std::string(data).replace(static_cast<size_t>(at), 6, "NEWREC"));
    ASSERT_EQ(chdir(".."), 0);
    ASSERT_EQ(mkdir("d", 0700), 0);
    writeFile("d/crash.dat", VICTIM_BYTES);
    Files files;
    int64_t rollbacks = keyJournalCounts.rollbacks;
    ASSERT_EQ(Files::open(1, "NAME=trial\\d\\crash.dat, KFNAME=trial\\k\\crash.key" + kind), 0);
    EXPECT_EQ(keyJournalCounts.rollbacks, rollbacks + 1);
    EXPECT_EQ(readFile("trial/d/crash.dat"), data);
    EXPECT_EQ(readFile("d/crash.dat"), VICTIM_BYTES);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ForgedJournal, ZV_KEY_KINDS);

}  // namespace
