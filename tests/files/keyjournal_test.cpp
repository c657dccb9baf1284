// The rollback journal of a key file after the death of the process that
// made a change: a key file held NOSHR keeps its journal mapped into memory,
// a shared one writes it; either way what the dead process stored stays in
// the journal, and the next user puts the old bytes back.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "core/errors.h"
#include "core/logger.h"
#include "files/keyformat.h"
#include "files/fileos.h"
#include "files/keyjournal.h"
#include "files/keyjournalint.h"
#include "files/qkshare.h"
#include "files/ufcb.h"
#include "support/testsupport.h"

namespace {

// Two regions of the key file a change writes over: the second crosses a
// page boundary.
const int64_t FIRST_AT = 100, FIRST_LENGTH = 50;
const int64_t SECOND_AT = KEY_JOURNAL_PAGE - 96, SECOND_LENGTH = 200;
const int64_t KEY_FILE_BYTES = 2 * KEY_JOURNAL_PAGE;

// How the writer ends: killed inside its change after both regions are
// written; killed with the second piece of the journal cut short (the
// second region not yet written); or killed after the change is complete
// and a write of its own changed the first region again.
enum Ending { INSIDE, SECOND_PIECE_CUT, AFTER_THE_CHANGE };

struct Case {
    const char* name;
    bool shared;
    Ending ending;
    int64_t diskRoom;   // the most any file may grow to, or 0
    bool rolledBack;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

struct KeyJournalAfterDeath : ::testing::TestWithParam<Case> {
    TempDir dir;
    std::string keyPath = dir.file("k.key");

    // A key file opened as the runtime opens one, with its journal.
    static void openKeyFile(fcb* keyFile, const std::string& path)
    {
        snprintf(keyFile->fileName, sizeof keyFile->fileName, ":%s", path.c_str());
        int handle = fileOsOpen(path.c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING);
        ASSERT_GE(handle, FILEOS_FIRST_HANDLE);
        keyFile->handle = static_cast<int16_t>(handle);
        ASSERT_EQ(keyJournalAttach(keyFile, handle), 0);
        ASSERT_NE(keyFile->journal, nullptr);
    }
    static bool writeRegion(int handle, int64_t at, int64_t length, char fill)
    {
        std::string bytes(static_cast<size_t>(length), fill);
        return fileOsSeek(handle, at, 0) == at && fileOsWrite(handle, bytes.data(), length) == length;
    }

    // The writer's side, in a child process: 0 when it came to its end.
    static int writer(const std::string& path, const Case& c)
    {
        fcb keyFile;
        openKeyFile(&keyFile, path);
        if (::testing::Test::HasFailure())
            return 2;
        if (c.diskRoom > 0) {
            static FileSizeLimit* full = new FileSizeLimit(c.diskRoom);
            (void)full;
        }
        std::string old(static_cast<size_t>(SECOND_LENGTH), 'o');
        int handle = keyFile.handle;
        if (keyJournalBegin(&keyFile, KEY_JOURNAL_NO_APPEND, c.shared) != 0 ||
            keyJournalSave(&keyFile, FIRST_AT, FIRST_LENGTH, nullptr) != 0 || !writeRegion(handle, FIRST_AT, FIRST_LENGTH, 'n'))
            return 3;
        if (keyJournalSave(&keyFile, SECOND_AT, SECOND_LENGTH, reinterpret_cast<const uint8_t*>(old.data())) != 0)
            return 4;
        if (c.ending == SECOND_PIECE_CUT)
            return 0;
        if (!writeRegion(handle, SECOND_AT, SECOND_LENGTH, 'n'))
            return 5;
        if (c.ending == INSIDE)
            return 0;
        if (keyJournalEnd(&keyFile, true) != 0 || !writeRegion(handle, FIRST_AT, FIRST_LENGTH, 'l'))
            return 6;
        return 0;
    }

    // Runs writer in a child process killed where its case ends: the key
    // file and its journal stay as the dead writer left them.
    static void killWriter(const std::string& path, const Case& c)
    {
        fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int end = writer(path, c);
            if (end != 0)
                _exit(end);
            raise(SIGKILL);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended with " << WEXITSTATUS(status);
    }
};

TEST_P(KeyJournalAfterDeath, TheNextUserPutsTheOldBytesBack)
{
    const Case& c = GetParam();
    writeFile(keyPath, std::string(static_cast<size_t>(KEY_FILE_BYTES), 'o'));
    ASSERT_NO_FATAL_FAILURE(killWriter(keyPath, c));
    ASSERT_TRUE(fileExists(keyPath + "-journal"));
    if (c.ending == SECOND_PIECE_CUT) {
        // The last byte of the journal's second piece never arrived.
        std::string journal = readFile(keyPath + "-journal");
        size_t last = journal.find(std::string(static_cast<size_t>(SECOND_LENGTH), 'o'));
        ASSERT_NE(last, std::string::npos);
        journal[last + SECOND_LENGTH - 1] = 0;
        writeFile(keyPath + "-journal", journal);
    }

    fcb keyFile;
    openKeyFile(&keyFile, keyPath);
    bool rolledBack = false;
    EXPECT_EQ(keyJournalRecover(&keyFile, &rolledBack), 0);
    EXPECT_EQ(rolledBack, c.rolledBack);
    std::string now = readFile(keyPath);
    std::string expected(static_cast<size_t>(KEY_FILE_BYTES), 'o');
    if (c.ending == AFTER_THE_CHANGE) {
        expected.replace(FIRST_AT, FIRST_LENGTH, std::string(FIRST_LENGTH, 'l'));
        expected.replace(SECOND_AT, SECOND_LENGTH, std::string(SECOND_LENGTH, 'n'));
    }
    EXPECT_EQ(now, expected);
    keyJournalDetach(&keyFile);
    fileOsClose(keyFile.handle);
    EXPECT_FALSE(fileExists(keyPath + "-journal")) << "the journal is deleted with the last user";
}

INSTANTIATE_TEST_SUITE_P(
    Endings, KeyJournalAfterDeath,
    ::testing::Values(Case{"NoshrKilledInsideTheChange", false, INSIDE, 0, true},
                      Case{"SharedKilledInsideTheChange", true, INSIDE, 0, true},
                      Case{"NoshrKilledWithThePieceCut", false, SECOND_PIECE_CUT, 0, true},
                      Case{"NoshrKilledAfterTheChange", false, AFTER_THE_CHANGE, 0, false},
                      Case{"NoshrWithNoRoomToReserveTheJournal", false, INSIDE, KEY_FILE_BYTES + 4096, true}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The journal of a writer killed inside its change, as another program may
// leave it: cut to nothing, or zero bytes only, it holds no change; with
// its first 8 bytes zeroed it is damaged (4128, the journal and the key
// file stay as they are, and the journal outlives the key file's close)
// unless the key file shows that no change was under way, each old piece
// still in place; with the cleared mark in front it holds no change.
TEST(KeyJournalAsFound, OnlyAJournalThatHoldsNoChangeOrAKeyFileAsBeforeLetsTheKeyFileBeUsed)
{
    TempDir dir;
    std::string keyPath = dir.file("k.key");
    std::string journalPath = keyPath + "-journal";
    std::string before(static_cast<size_t>(KEY_FILE_BYTES), 'o');
    writeFile(keyPath, before);
    ASSERT_NO_FATAL_FAILURE(KeyJournalAfterDeath::killWriter(keyPath, Case{"", false, INSIDE, 0, true}));
    std::string journal = readFile(journalPath);
    std::string left = readFile(keyPath);
    ASSERT_EQ(journal.compare(0, 7, "ZVKEYJN"), 0);
    ASSERT_NE(left, before);
    std::string zeroed = journal, cleared = journal;
    zeroed.replace(0, 8, 8, '\0');
    cleared.replace(0, 8, "ZVKEYJN0");
    const struct {
        const char* name;
        std::string journal, key;
        int recovered;
    } cases[] = {
        {"cut to nothing", "", left, 0},
        {"zero bytes only", std::string(journal.size(), '\0'), left, 0},
        {"first bytes zeroed, the key file as the writer left it", zeroed, left, ERR_KEY_JOURNAL},
        {"first bytes zeroed, the key file as before the change", zeroed, before, 0},
        {"first bytes damaged otherwise, the key file as left", "\x7f" + zeroed.substr(1), left, ERR_KEY_JOURNAL},
        {"cleared", cleared, left, 0},
    };
    for (const auto& c : cases) {
        writeFile(keyPath, c.key);
        writeFile(journalPath, c.journal);
        fcb keyFile;
        KeyJournalAfterDeath::openKeyFile(&keyFile, keyPath);
        ASSERT_FALSE(::testing::Test::HasFailure());
        bool rolledBack = true;
        EXPECT_EQ(keyJournalRecover(&keyFile, &rolledBack), c.recovered) << c.name;
        EXPECT_FALSE(rolledBack) << c.name;
        EXPECT_EQ(readFile(keyPath), c.key) << c.name;
        keyJournalDetach(&keyFile);
        fileOsClose(keyFile.handle);
        if (c.recovered != 0) {
            EXPECT_EQ(readFile(journalPath), c.journal) << c.name;
        }
    }
}

// The journal of a writer killed inside its change, both pieces saved, one
// byte of a piece changed by another program: in the first piece, which the
// second follows, it is damage (4128, journal and key file kept as they are);
// in the last piece it is the torn piece of a writer that died while saving
// it, and the first piece is rolled back.
TEST(KeyJournalAsFound, APieceThatFailsItsChecksumIsDamageUnlessItIsTheLast)
{
    TempDir dir;
    std::string keyPath = dir.file("k.key");
    std::string journalPath = keyPath + "-journal";
    std::string before(static_cast<size_t>(KEY_FILE_BYTES), 'o');
    writeFile(keyPath, before);
    ASSERT_NO_FATAL_FAILURE(KeyJournalAfterDeath::killWriter(keyPath, Case{"", false, INSIDE, 0, true}));
    const std::string journal = readFile(journalPath);
    const std::string left = readFile(keyPath);
    // The pieces' old bytes: 50 and then 200 bytes 'o', each after its 16-byte head.
    size_t first = journal.find(std::string(FIRST_LENGTH, 'o'));
    size_t second = journal.find(std::string(SECOND_LENGTH, 'o'), first + FIRST_LENGTH);
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    struct {
        const char* name;
        size_t at;
        int recovered;
        std::string key;
    } cases[] = {
        {"a byte of the first piece", first + 10, ERR_KEY_JOURNAL, left},
        {"a byte of the first piece's head", first - 12, ERR_KEY_JOURNAL, left},
        {"a byte of the last piece", second + 10, 0, [&] {
             std::string k = left;
             k.replace(FIRST_AT, FIRST_LENGTH, std::string(FIRST_LENGTH, 'o'));
             return k;
         }()},
    };
    for (const auto& c : cases) {
        std::string damaged = journal;
        damaged[c.at] = static_cast<char>(damaged[c.at] ^ 0x5A);
        writeFile(keyPath, left);
        writeFile(journalPath, damaged);
        fcb keyFile;
        KeyJournalAfterDeath::openKeyFile(&keyFile, keyPath);
        ASSERT_FALSE(::testing::Test::HasFailure());
        bool rolledBack = false;
        EXPECT_EQ(keyJournalRecover(&keyFile, &rolledBack), c.recovered) << c.name;
        EXPECT_EQ(rolledBack, c.recovered == 0) << c.name;
        EXPECT_EQ(readFile(keyPath), c.key) << c.name;
        if (c.recovered != 0) {
            EXPECT_EQ(readFile(journalPath), damaged) << c.name;
        }
        keyJournalDetach(&keyFile);
        fileOsClose(keyFile.handle);
        if (c.recovered != 0) {
            EXPECT_EQ(readFile(journalPath), damaged) << c.name << ": the journal outlives the close";
        }
    }
}

// A whole piece of the journal's change, its checksum holding, that is of no
// kind the layout has (a data piece whose kind byte names none, or a kind
// whose bytes do not fit it): whether last or not, the journal is not used
// (4128), and it and the key file stay as they are. The same piece torn
// (cut short, or a byte of it changed) last in the journal is the piece of
// a writer that died while saving it: dropped, and the change before it is
// rolled back. A journal refused so says why in the log.
TEST(KeyJournalAsFound, AWholePieceOfAnUnknownKindRefusesTheJournalATornOneIsDropped)
{
    TempDir dir;
    std::string keyPath = dir.file("k.key");
    std::string journalPath = keyPath + "-journal";
    std::string before(static_cast<size_t>(KEY_FILE_BYTES), 'o');
    writeFile(keyPath, before);
    ASSERT_NO_FATAL_FAILURE(KeyJournalAfterDeath::killWriter(keyPath, Case{"", false, INSIDE, 0, true}));
    const std::string journal = readFile(journalPath);
    const std::string left = readFile(keyPath);
    ASSERT_GE(journal.size(), static_cast<size_t>(HEADER_BYTES));
    const uint64_t number = get64(reinterpret_cast<const uint8_t*>(journal.data()) + 32);
    // The journal as the writer left it: its header and two whole pieces,
    // the second ending where the writer's journal ends (a mapped journal
    // keeps zero bytes of its room after it).
    size_t second = journal.find(std::string(SECOND_LENGTH, 'o'), journal.find(std::string(FIRST_LENGTH, 'o')) + FIRST_LENGTH);
    ASSERT_NE(second, std::string::npos);
    const size_t end = second + SECOND_LENGTH, secondHead = second - PIECE_HEAD_BYTES;
    // A data piece at offset 0 of the data file with this kind byte and
    // these bytes after a one-byte name, its checksum made for the change.
    auto dataPiece = [&](uint8_t kind, const std::string& rest) {
        std::string bytes = std::string(1, static_cast<char>(kind)) + std::string("\1\0x", 3) + rest;
        uint8_t head[PIECE_HEAD_BYTES] = {};
        put64(head, DATA_PIECE_BIT);
        put32(head + 8, static_cast<uint32_t>(bytes.size()));
        put32(head + 12, keyjournal::pieceChecksum(number, head, reinterpret_cast<const uint8_t*>(bytes.data()),
                                                   static_cast<int64_t>(bytes.size())));
        return std::string(reinterpret_cast<const char*>(head), PIECE_HEAD_BYTES) + bytes;
    };
    const std::string unknown = dataPiece(9, "old bytes"), keyFileKind = dataPiece(0, "old bytes"),
                      linkUnfit = dataPiece(static_cast<uint8_t>(PieceKind::LINK), "too short"),
                      recordFits = dataPiece(static_cast<uint8_t>(PieceKind::RECORD), "old bytes");
    std::string tornByte = unknown;
    tornByte[PIECE_HEAD_BYTES + 6] ^= 0x5A;
    auto last = [&](const std::string& piece) { return journal.substr(0, end) + piece; };
    auto beforeSecond = [&](const std::string& piece) {
        return journal.substr(0, secondHead) + piece + journal.substr(secondHead, end - secondHead);
    };
    const struct {
        const char* name;
        std::string journal;
        int recovered;
    } cases[] = {
        {"a kind byte of no kind, last", last(unknown), ERR_KEY_JOURNAL},
        {"a kind byte of no kind, before the last piece", beforeSecond(unknown), ERR_KEY_JOURNAL},
        {"the key file's kind stored as a data piece's, last", last(keyFileKind), ERR_KEY_JOURNAL},
        {"a link whose bytes do not fit a link, last", last(linkUnfit), ERR_KEY_JOURNAL},
        {"a kind byte of no kind, before a record's piece", last(unknown + recordFits), ERR_KEY_JOURNAL},
        {"a kind byte of no kind, last, cut short", last(unknown.substr(0, unknown.size() - 1)), 0},
        {"a kind byte of no kind, last, a byte changed", last(tornByte), 0},
        {"the last known piece cut short", journal.substr(0, end - 1), 0},
    };
    const std::string logPath = dir.file("zv.log");
    ASSERT_EQ(setLogFile(logPath.c_str()), 0);
    struct CloseLog {
        ~CloseLog() { closeLogFile(); }
    } closeLog;
    for (const auto& c : cases) {
        writeFile(keyPath, left);
        writeFile(journalPath, c.journal);
        fcb keyFile;
        KeyJournalAfterDeath::openKeyFile(&keyFile, keyPath);
        ASSERT_FALSE(::testing::Test::HasFailure());
        bool rolledBack = false;
        const size_t logged = readFile(logPath).size();
        EXPECT_EQ(keyJournalRecover(&keyFile, &rolledBack), c.recovered) << c.name;
        EXPECT_EQ(rolledBack, c.recovered == 0) << c.name;
        const std::string why = "The key file journal " + journalPath +
                                " is not used: it holds a whole piece of a kind this runtime does not know.";
        EXPECT_EQ(readFile(logPath).substr(logged).find(why) != std::string::npos, c.recovered != 0)
            << c.name << ": " << readFile(logPath).substr(logged);
        std::string expected = left;
        if (c.recovered == 0) {
            // Torn, the last piece is dropped: the pieces before it go back.
            expected.replace(FIRST_AT, FIRST_LENGTH, std::string(FIRST_LENGTH, 'o'));
            if (c.journal.size() >= end)
                expected.replace(SECOND_AT, SECOND_LENGTH, std::string(SECOND_LENGTH, 'o'));
        }
        EXPECT_EQ(readFile(keyPath), expected) << c.name;
        keyJournalDetach(&keyFile);
        fileOsClose(keyFile.handle);
        if (c.recovered != 0) {
            EXPECT_EQ(readFile(journalPath), c.journal) << c.name << ": the journal outlives the close";
        }
    }
}

// Key markers before the header lock: a key file's update marker and then a
// data file's header lock are both had, and given back in turn; a key
// file's marker taken while this process holds a data file's header lock
// ends the process in the test build, by its handle or as the marker of a
// key file with a journal. A key file without one (no keyed change holds
// it) has its marker taken inside the header lock, as its engines do.
TEST(KeyMarkerOrder, AKeyFilesMarkerTakenUnderADataFilesHeaderLockIsCaught)
{
    TempDir dir;
    writeFile(dir.file("d.dat"), std::string(64, 'd'));
    writeFile(dir.file("k.key"), std::string(64, 'k'));
    int data = fileOsOpen(dir.file("d.dat").c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING);
    int key = fileOsOpen(dir.file("k.key").c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING);
    ASSERT_GE(data, FILEOS_FIRST_HANDLE);
    ASSERT_GE(key, FILEOS_FIRST_HANDLE);
    ASSERT_EQ(updateMarkerTake(key, MarkerOf::KEY_FILE), 0);
    ASSERT_EQ(updateMarkerTake(data, MarkerOf::DATA_FILE), 0);
    updateMarkerGive(data, MarkerOf::DATA_FILE);
    updateMarkerGive(key, MarkerOf::KEY_FILE);
    EXPECT_FALSE(qkMarkerHeld(key));
    EXPECT_FALSE(qkMarkerHeld(data));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            updateMarkerTake(data, MarkerOf::DATA_FILE);
            updateMarkerTake(key, MarkerOf::KEY_FILE);
        },
        "headerLocksHeld == 0");
    fcb journaled;
    KeyJournalAfterDeath::openKeyFile(&journaled, dir.file("k.key"));
    ASSERT_FALSE(::testing::Test::HasFailure());
    EXPECT_DEATH(
        {
            updateMarkerTake(data, MarkerOf::DATA_FILE);
            keyMarkerTake(&journaled);
        },
        "headerLocksHeld == 0");
    keyJournalDetach(&journaled);
    fileOsClose(journaled.handle);
    fcb alone;
    alone.handle = static_cast<int16_t>(key);
    ASSERT_EQ(updateMarkerTake(data, MarkerOf::DATA_FILE), 0);
    EXPECT_EQ(keyMarkerTake(&alone), 0);
    keyMarkerGive(&alone);
    updateMarkerGive(data, MarkerOf::DATA_FILE);
    fileOsClose(key);
    fileOsClose(data);
}

// Beside a version-2 key file whose journal mark is set (a sharing process
// was in the middle of a change), a journal of 0 bytes or of zero bytes only
// has lost that change: 4128, the journal and the mark kept. With the mark
// clear such a journal holds no change; a cleared journal beside a set mark
// holds none either, and the mark is cleared.
TEST(KeyJournalAsFound, AnEmptyJournalBesideASetMarkIsDamage)
{
    TempDir dir;
    std::string keyPath = dir.file("k.key");
    std::string journalPath = keyPath + "-journal";
    auto keyFileWith = [](bool marked) {
        std::string key(static_cast<size_t>(KEY_FILE_BYTES), 'o');
        key.replace(BTREE_JOURNAL_MARK_OFFSET, BTREE_JOURNAL_MARK_BYTES, std::string("\1\0\0\0", 4));
        if (!marked)
            key.replace(BTREE_JOURNAL_MARK_OFFSET, BTREE_JOURNAL_MARK_BYTES, std::string(4, '\0'));
        key[BTREE_VERSION_OFFSET] = 2;
        return key;
    };
    const struct {
        const char* name;
        bool marked;
        std::string journal;
        int recovered;
        bool markAfter;
    } cases[] = {
        {"0 bytes, mark set", true, "", ERR_KEY_JOURNAL, true},
        {"zero bytes only, mark set", true, std::string(4096, '\0'), ERR_KEY_JOURNAL, true},
        {"0 bytes, mark clear", false, "", 0, false},
        {"zero bytes only, mark clear", false, std::string(4096, '\0'), 0, false},
        {"cleared, mark set", true, std::string("ZVKEYJN0") + std::string(40, '\0'), 0, false},
    };
    for (const auto& c : cases) {
        writeFile(keyPath, keyFileWith(c.marked));
        writeFile(journalPath, c.journal);
        fcb keyFile;
        keyFile.kind = FCB_KIND_BTREE;
        KeyJournalAfterDeath::openKeyFile(&keyFile, keyPath);
        ASSERT_FALSE(::testing::Test::HasFailure());
        bool rolledBack = true;
        EXPECT_EQ(keyJournalRecover(&keyFile, &rolledBack), c.recovered) << c.name;
        EXPECT_FALSE(rolledBack) << c.name;
        std::string key = readFile(keyPath);
        EXPECT_EQ(key[BTREE_JOURNAL_MARK_OFFSET] != 0, c.markAfter) << c.name;
        if (c.recovered != 0) {
            EXPECT_EQ(readFile(journalPath), c.journal) << c.name;
        }
        keyJournalDetach(&keyFile);
        fileOsClose(keyFile.handle);
    }
}

// Another program cuts the journal of a key file held NOSHR to nothing while
// the runtime has it mapped: the change that meets the missing pages fails
// with 50 and writes nothing, the process goes on, and the next change maps
// the journal afresh. A cut between a change's pieces and its end fails the
// end alike.
TEST(KeyJournalCutShort, AChangeOnAJournalCutUnderItsMappingFailsAndTheNextOneWorks)
{
    TempDir dir;
    std::string keyPath = dir.file("k.key");
    std::string journalPath = keyPath + "-journal";
    writeFile(keyPath, std::string(static_cast<size_t>(KEY_FILE_BYTES), 'o'));
    fcb keyFile;
    KeyJournalAfterDeath::openKeyFile(&keyFile, keyPath);
    ASSERT_FALSE(::testing::Test::HasFailure());
    auto change = [&](bool cutBeforeTheEnd) {
        int saved = keyJournalSave(&keyFile, FIRST_AT, FIRST_LENGTH, nullptr);
        if (saved == 0 && cutBeforeTheEnd) {
            EXPECT_EQ(truncate(journalPath.c_str(), 0), 0);
        }
        int ended = keyJournalEnd(&keyFile, saved == 0);
        return saved != 0 ? saved : ended;
    };
    ASSERT_EQ(keyJournalBegin(&keyFile, KEY_JOURNAL_NO_APPEND, false), 0);
    ASSERT_EQ(change(false), 0);

    ASSERT_EQ(truncate(journalPath.c_str(), 0), 0);
    ASSERT_EQ(keyJournalBegin(&keyFile, KEY_JOURNAL_NO_APPEND, false), 0);
    EXPECT_EQ(change(false), ERR_WRITE_INCOMPLETE);
    ASSERT_EQ(keyJournalBegin(&keyFile, KEY_JOURNAL_NO_APPEND, false), 0);
    EXPECT_EQ(change(false), 0);

    ASSERT_EQ(keyJournalBegin(&keyFile, KEY_JOURNAL_NO_APPEND, false), 0);
    EXPECT_NE(change(true), 0);
    ASSERT_EQ(keyJournalBegin(&keyFile, KEY_JOURNAL_NO_APPEND, false), 0);
    EXPECT_EQ(change(false), 0);

    EXPECT_EQ(readFile(keyPath), std::string(static_cast<size_t>(KEY_FILE_BYTES), 'o'));
    keyJournalDetach(&keyFile);
    fileOsClose(keyFile.handle);
}

// A writer killed inside a change that saved a data record's old bytes
// beside the key file's: the record it rewrote and the key bytes it wrote
// both go back at the next recovery; the slot of an append it journaled
// but never wrote stays unwritten (the data file keeps its length), and one
// that landed is marked as the journal says.
TEST(KeyJournalRecord, TheRecordGoesBackWithTheKeysAndAnAppendOnlyWhereItLanded)
{
    TempDir dir;
    std::string keyPath = dir.file("k.key"), dataPath = dir.file("d.int");
    std::string keyBefore(static_cast<size_t>(KEY_FILE_BYTES), 'o'), dataBefore(100, 'd');
    const int64_t RECORD_AT = 10, RECORD_BYTES = 20;
    for (bool landed : {false, true}) {
        writeFile(keyPath, keyBefore);
        writeFile(dataPath, dataBefore);
        fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            fcb keyFile, dataFile;
            KeyJournalAfterDeath::openKeyFile(&keyFile, keyPath);
            snprintf(dataFile.fileName, sizeof dataFile.fileName, ":%s", dataPath.c_str());
            int data = fileOsOpen(dataPath.c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING);
            if (::testing::Test::HasFailure() || data < FILEOS_FIRST_HANDLE)
                _exit(2);
            dataFile.handle = static_cast<int16_t>(data);
            std::string old(static_cast<size_t>(RECORD_BYTES), 'd'), deleted(static_cast<size_t>(RECORD_BYTES), 'x'),
                appended(static_cast<size_t>(RECORD_BYTES), 'a');
            auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
            if (keyJournalBegin(&keyFile, KEY_JOURNAL_NO_APPEND, false) != 0 ||
                keyJournalSaveRecord(&keyFile, &dataFile, RECORD_AT, RECORD_BYTES, bytes(old), nullptr, false) != 0 ||
                keyJournalSaveRecord(&keyFile, &dataFile, 100, RECORD_BYTES, bytes(deleted), bytes(appended), true) != 0 ||
                !KeyJournalAfterDeath::writeRegion(data, RECORD_AT, RECORD_BYTES, 'N') ||
                (landed && !KeyJournalAfterDeath::writeRegion(data, 100, RECORD_BYTES, 'a')) ||
                keyJournalSave(&keyFile, FIRST_AT, FIRST_LENGTH, nullptr) != 0 ||
                !KeyJournalAfterDeath::writeRegion(keyFile.handle, FIRST_AT, FIRST_LENGTH, 'n'))
                _exit(3);
            raise(SIGKILL);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended with " << WEXITSTATUS(status);
        ASSERT_NE(readFile(dataPath).substr(RECORD_AT, RECORD_BYTES), std::string(RECORD_BYTES, 'd'));
        fcb keyFile;
        KeyJournalAfterDeath::openKeyFile(&keyFile, keyPath);
        bool rolledBack = false;
        EXPECT_EQ(keyJournalRecover(&keyFile, &rolledBack), 0) << landed;
        EXPECT_TRUE(rolledBack) << landed;
        EXPECT_EQ(readFile(keyPath), keyBefore) << landed;
        EXPECT_EQ(readFile(dataPath), dataBefore + (landed ? std::string(RECORD_BYTES, 'x') : "")) << landed;
        keyJournalDetach(&keyFile);
        fileOsClose(keyFile.handle);
    }
}

// A keyed change of a data file with two key files, its journals tied: the
// writer is killed before the first (commit) journal is cleared, or after
// it and before the second is. Whichever key file is recovered first, the
// two key files and the record end all old or all new; a record another
// file number changed between the two recoveries keeps that change; a
// commit journal that cannot be read leaves the second journal in doubt.
TEST(KeyJournalTie, TwoJournalsStandOrFallTogetherWhicheverIsRecoveredFirst)
{
    enum Ending { BEFORE_COMMIT, AFTER_COMMIT };
    struct Row {
        const char* name;
        Ending ending;
        bool secondFirst;        // the second key file's journal is recovered first
        bool recordChangedBetween;  // ... and the record changed before the first's
        bool commitDamaged;      // the commit journal's header spoilt before the second's recovery
    };
    const Row rows[] = {
        {"killed before the commit, first recovered first", BEFORE_COMMIT, false, false, false},
        {"killed before the commit, second recovered first", BEFORE_COMMIT, true, false, false},
        {"killed after the commit, first recovered first", AFTER_COMMIT, false, false, false},
        {"killed after the commit, second recovered first", AFTER_COMMIT, true, false, false},
        {"killed before the commit, the record changed between", BEFORE_COMMIT, true, true, false},
        {"killed before the commit, the commit journal damaged", BEFORE_COMMIT, true, false, true},
    };
    const int64_t RECORD_AT = 10, RECORD_BYTES = 20;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        std::string keyPaths[2] = {dir.file("k1.key"), dir.file("k2.key")}, dataPath = dir.file("d.int");
        std::string keyBefore(static_cast<size_t>(KEY_FILE_BYTES), 'o'), dataBefore(100, 'd');
        for (const std::string& path : keyPaths)
            writeFile(path, keyBefore);
        writeFile(dataPath, dataBefore);
        fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            fcb keyFiles[2], dataFile;
            for (int k = 0; k < 2; k++)
                KeyJournalAfterDeath::openKeyFile(&keyFiles[k], keyPaths[k]);
            snprintf(dataFile.fileName, sizeof dataFile.fileName, ":%s", dataPath.c_str());
            int data = fileOsOpen(dataPath.c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING);
            // (The parent's earlier rows may have failed: the child's own opens are checked.)
            if (!keyFiles[0].journal || !keyFiles[1].journal || data < FILEOS_FIRST_HANDLE)
                _exit(2);
            dataFile.handle = static_cast<int16_t>(data);
            std::string old(static_cast<size_t>(RECORD_BYTES), 'd'), written(static_cast<size_t>(RECORD_BYTES), 'N');
            auto bytes = [](const std::string& text) { return reinterpret_cast<const uint8_t*>(text.data()); };
            fcb* second = &keyFiles[1];
            if (keyJournalBegin(&keyFiles[0], KEY_JOURNAL_NO_APPEND, false) != 0 ||
                keyJournalBegin(&keyFiles[1], KEY_JOURNAL_NO_APPEND, false) != 0 ||
                keyJournalTie(&keyFiles[0], &second, 1) != 0)
                _exit(3);
            for (fcb& keyFile : keyFiles)
                if (keyJournalSaveRecord(&keyFile, &dataFile, RECORD_AT, RECORD_BYTES, bytes(old), bytes(written),
                                         false) != 0)
                    _exit(4);
            if (!KeyJournalAfterDeath::writeRegion(data, RECORD_AT, RECORD_BYTES, 'N'))
                _exit(5);
            for (fcb& keyFile : keyFiles)
                if (keyJournalSave(&keyFile, FIRST_AT, FIRST_LENGTH, nullptr) != 0 ||
                    !KeyJournalAfterDeath::writeRegion(keyFile.handle, FIRST_AT, FIRST_LENGTH, 'n'))
                    _exit(6);
            if (row.ending == AFTER_COMMIT && keyJournalEnd(&keyFiles[0], true) != 0)
                _exit(7);
            raise(SIGKILL);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended with " << WEXITSTATUS(status);

        std::string keyAfter = keyBefore;
        keyAfter.replace(static_cast<size_t>(FIRST_AT), static_cast<size_t>(FIRST_LENGTH),
                         static_cast<size_t>(FIRST_LENGTH), 'n');
        std::string dataAfter = dataBefore;
        dataAfter.replace(static_cast<size_t>(RECORD_AT), static_cast<size_t>(RECORD_BYTES),
                          static_cast<size_t>(RECORD_BYTES), 'N');
        if (row.commitDamaged) {
            std::string journal = readFile(keyPaths[0] + KEY_JOURNAL_SUFFIX);
            journal[20] = static_cast<char>(journal[20] ^ 0x55);
            writeFile(keyPaths[0] + KEY_JOURNAL_SUFFIX, journal);
        }
        // What a file holds, in a word: the failure message stays short.
        auto state = [](const std::string& path, const std::string& before, const std::string& after) {
            std::string now = readFile(path);
            return now == before ? "old" : now == after ? "new" : "neither";
        };
        auto recover = [&](int k, int expected) {
            fcb keyFile;
            KeyJournalAfterDeath::openKeyFile(&keyFile, keyPaths[k]);
            bool rolledBack = false;
            EXPECT_EQ(keyJournalRecover(&keyFile, &rolledBack), expected) << "key file " << k + 1;
            keyJournalDetach(&keyFile);
            fileOsClose(keyFile.handle);
        };
        if (row.commitDamaged) {
            recover(1, ERR_KEY_JOURNAL);
            EXPECT_STREQ(state(keyPaths[1], keyBefore, keyAfter), "new");
            EXPECT_STREQ(state(dataPath, dataBefore, dataAfter), "new");
            continue;
        }
        const char* expected = row.ending == AFTER_COMMIT ? "new" : "old";
        if (row.secondFirst) {
            recover(1, 0);
            EXPECT_STREQ(state(keyPaths[1], keyBefore, keyAfter), expected) << "second key file alone";
            EXPECT_STREQ(state(dataPath, dataBefore, dataAfter), expected) << "record after the second alone";
            if (row.recordChangedBetween) {
                int data = fileOsOpen(dataPath.c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING);
                ASSERT_TRUE(KeyJournalAfterDeath::writeRegion(data, RECORD_AT, RECORD_BYTES, 'L'));
                fileOsClose(data);
                dataBefore.replace(static_cast<size_t>(RECORD_AT), static_cast<size_t>(RECORD_BYTES),
                                   static_cast<size_t>(RECORD_BYTES), 'L');
            }
        }
        recover(0, 0);
        recover(1, 0);
        EXPECT_STREQ(state(keyPaths[0], keyBefore, keyAfter), expected) << "first key file";
        EXPECT_STREQ(state(keyPaths[1], keyBefore, keyAfter), expected) << "second key file";
        EXPECT_STREQ(state(dataPath, dataBefore, dataAfter), expected) << "record";
    }
}

}  // namespace
