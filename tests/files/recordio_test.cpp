// Record actions on internal, external, display and linked files: reads,
// writes, rewrites and deletes with the bytes they leave on file, the
// positioning actions, the null-record check, block writes against single
// writes, record locks within one process
// and between processes, and appends by two processes to one shared file.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/basic.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/fileformat.h"
#include "files/fileio.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "files/recordio.h"
#include "files/ufcb.h"
#include "support/testsupport.h"

namespace {

// The defaults describe a new, unlinked internal file of 16-byte records held NOSHR without record
// locking. Tests name just the fields they change, and designated initializers have to follow the
// order of declaration here.
struct UnitOptions {
    uint8_t type = UFTYPE_INTERNAL;
    int reclen = 16;
    // True replaces whatever file has the name and writes a fresh header. False opens the existing
    // file and, for an internal file, takes the header from it.
    bool create = true;
    bool shared = false;
    bool linked = false;
    bool locking = false;
    int wait = 15;
};

// A file number opened on a file of the temporary folder the way OPEN leaves
// one: its block, the header of an internal file, the record buffer.
ufcb* openUnit(const std::string& path, const UnitOptions& options, fcb* sharedFile = nullptr)
{
    // With a block passed in, the whole opening part is skipped: the new file number shares that
    // block and its handle, and only the use count goes up.
    fcb* file = sharedFile;
    if (!file) {
        char name[FCB_NAME_SIZE] = {};
        snprintf(name, sizeof name, "%s", path.c_str());
        EXPECT_EQ(findOrAddFcb(name, &file, SHARE_NOSHR, 1), 0);
        file->objectFile = 0;
        file->kind = options.type;
        file->recordLength = static_cast<int16_t>(options.reclen);
        int handle = qkshareOpen((":" + path).c_str(), nullptr, 2, options.shared ? QKS_SHR_OUTPUT : QKS_NOSHR,
                                 options.create ? OFW_REPLACE : OFW_EXISTING);
        EXPECT_GE(handle, FILEOS_FIRST_HANDLE);
        file->handle = static_cast<int16_t>(handle);
        if (options.type == UFTYPE_INTERNAL) {
            if (options.create) {
                // The header length, and for a linked file the chain of deleted records, are
                // settled before writeFileHeader runs, because the header is written from this
                // block.
                file->headerLength =
                    static_cast<int16_t>(headerLengthForNewFile(options.reclen, 0, options.linked, UFTYPE_INTERNAL));
                if (options.linked) {
                    EXPECT_EQ(keepDeletedChain(file), 0);
                }
                EXPECT_EQ(writeFileHeader(file, handle, 1), 0);
            } else {
                EXPECT_EQ(readFileHeader(file, handle), 0);
            }
            // A slot is one flag byte plus the data, so three records of 16 bytes end at the
            // header length plus 3 * 17 = 51.
            file->recordAreaEnd = file->headerLength + int64_t{file->recordCount} * (options.reclen + 1);
        } else {
            // These files have no header here, so the records start at byte 0. The division drops
            // a short last record from the count: 10 bytes with records of 4 give a count of 2,
            // while recordAreaEnd stays at 10.
            file->recordAreaEnd = fileOsLength(handle);
            file->recordCount = static_cast<int32_t>(file->recordAreaEnd / options.reclen);
        }
        file->filePos = -1;
        file->writeAccess = 2;
    }
    // One use for each file number on the block. closeUnit takes it back and closes the handle
    // when the count reaches 0.
    file->useCount++;
    auto* unit = ZV_NEW ufcb();
    unit->uffcb = file;
    unit->uftype = options.type;
    unit->ufreclen = static_cast<int16_t>(options.reclen);
    // The distance between records on file. An internal record has a flag byte in front of its
    // data, the other types have none.
    unit->ufrecbytes = options.type == UFTYPE_INTERNAL ? options.reclen + 1 : options.reclen;
    unit->ufmode = OPEN_OUTIN;
    unit->ufshare = options.shared ? SHARE_SHR_OUTPUT : SHARE_NOSHR;
    unit->uflinked = options.linked;
    unit->uflocking = unit->uflockrequested = options.locking;
    unit->ufwait = options.wait;
    unit->ufretry = 5;
    // Two bytes more than the record, which leaves room for the length that setCountedLength keeps
    // with the text. The buffer starts with a length of 1, the same length RESTORE leaves.
    unit->uflinebuf = static_cast<uint8_t*>(ZV_CALLOC(1, static_cast<size_t>(options.reclen) + 2));
    setCountedLength(unit->uflinebuf, 1);
    if (!t.tufcb)
        t.tufcb = &consoleUfcb;
    appendUfcb(unit);
    return unit;
}

// The order matters: locks are released while the handle is still open, the block is unlinked
// before it is freed, and uffcb is read before freeUfcb. The handle is closed only with the last
// file number on it, so a unit opened on a shared block does not close the file under the other
// one.
void closeUnit(ufcb* unit)
{
    releaseRecordLocks(unit);
    unlinkUfcb(unit);
    fcb* file = unit->uffcb;
    if (--file->useCount == 0) {
        qkshareClose(file->handle);
        removeFcb(file);
    }
    freeUfcb(unit);
}

// Puts data (padded with blanks) in the record buffer.
void setRecord(ufcb* unit, const std::string& data)
{
    // Filling with blanks first removes what the previous record left in the buffer. "one" in a
    // 16-byte record becomes 3 letters and 13 blanks, data longer than the record is cut to
    // ufreclen, and 0x00 bytes within data are kept because its size is used.
    memset(countedBytes(unit->uflinebuf), ' ', static_cast<size_t>(unit->ufreclen));
    memcpy(countedBytes(unit->uflinebuf), data.data(), std::min<size_t>(data.size(), unit->ufreclen));
    setCountedLength(unit->uflinebuf, unit->ufreclen);
}

std::string record(const ufcb* unit)
{
    // Takes the full record length whatever length the buffer states, so the fill bytes after a
    // short read can be checked too.
    return std::string(countedBytes(unit->uflinebuf), static_cast<size_t>(unit->ufreclen));
}

std::string padded(const std::string& text, size_t length)
{
    // The text may not be longer than length: the subtraction is unsigned and would wrap to a huge
    // count.
    return text + std::string(length - text.size(), ' ');
}

// Decodes a link with the product's own getLink, so the tests do not depend on the byte order of
// the stored number.
int32_t linkAt(const std::string& bytes, size_t offset)
{
    return getLink(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}

// A current record of 0 asks WRITE for a new record instead of a given slot. After success
// ufcurrent holds the number the record got, which in a linked file can be that of a deleted
// record used again.
int append(ufcb* unit, const std::string& data)
{
    unit->ufcurrent = 0;
    setRecord(unit, data);
    return fileio(unit, FILEIO_WRITE);
}

// The action starts from record n, so FILEIO_READ_NEXT with n = 1 looks for the record after 1.
// The same helper serves for deletes and for positioning actions.
int readAt(ufcb* unit, int32_t n, int action = FILEIO_READ_RECORD)
{
    unit->ufcurrent = n;
    return fileio(unit, action);
}

// The byte count of the last short read, stored by the hook that SetUp installs. -1 means that no
// short read has been reported.
int32_t partialCount = -1;

// Holds the temporary folder and the file numbers a test opens, and puts the process-wide switches
// back after each test, so that one test's null-record check or option 14 does not reach the next.
class RecordActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests run as workstation 7. Child processes take 8 or 9 before they open a file, so
        // that each process is a workstation of its own.
        setWorkstationIdentity(7, 1);
        g_lockOffset = -1;
        setLockSpaceOption(2);
        qkNameHooks.partialRecordCount = [](int32_t bytes) { partialCount = bytes; };
        partialCount = -1;
    }
    void TearDown() override
    {
        // File numbers are closed before qkshareReleaseAll. A test that closes one itself must
        // take it out of units first, or it would be freed a second time here.
        for (ufcb* unit : units)
            closeUnit(unit);
        qkNameHooks.partialRecordCount = nullptr;
        nullRecordCheck = 0;
        optionSet[14] = 0;
        qkshareReleaseAll();
    }
    // Opens in the test's folder and leaves the closing to TearDown. Child processes call openUnit
    // directly instead, since they end without running TearDown.
    ufcb* open(const std::string& name, const UnitOptions& options, fcb* sharedFile = nullptr)
    {
        units.push_back(openUnit(dir.file(name), options, sharedFile));
        return units.back();
    }
    // Reads the file anew by its path, so a comparison sees what has reached the file and not what
    // a record buffer or block holds.
    std::string bytes(const std::string& name) { return readFile(dir.file(name)); }

    TempDir dir;
    std::vector<ufcb*> units;
};

TEST_F(RecordActions, InternalWritesReadsAndDeletesWithTheRecordLayout)
{
    ufcb* unit = open("a.int", {});
    // The header length is taken from the block, so the offsets below count from the first
    // record's flag byte and hold for whatever length the header has.
    int header = unit->uffcb->headerLength;
    for (const char* text : {"one", "two", "three"})
        ASSERT_EQ(append(unit, text), 0);
    EXPECT_EQ(unit->ufcurrent, 3);
    EXPECT_EQ(unit->uffcb->recordCount, 3);
    std::string stored = bytes("a.int");
    // Each slot is 17 bytes: a flag, which is a blank for an active record, then 16 bytes of data.
    // Record 3 therefore starts 2 * 17 = 34 bytes after the header.
    ASSERT_EQ(stored.size(), static_cast<size_t>(header + 3 * 17));
    EXPECT_EQ(stored.substr(header, 17), " " + padded("one", 16));
    EXPECT_EQ(stored.substr(header + 34, 17), " " + padded("three", 16));

    EXPECT_EQ(readAt(unit, 2), 0);
    EXPECT_EQ(record(unit), padded("two", 16));
    EXPECT_EQ(countedLength(unit->uflinebuf), 16);

    ASSERT_EQ(readAt(unit, 2, FILEIO_DELETE), 0);
    // Record 2's flag byte lies one slot, 17 bytes, after the header. A second delete finds the
    // flag already set, answers that there is no such record and changes no byte.
    EXPECT_EQ(static_cast<uint8_t>(bytes("a.int")[header + 17]), RECORD_DELETED);
    std::string afterDelete = bytes("a.int");
    EXPECT_EQ(readAt(unit, 2, FILEIO_DELETE), ERR_NO_SUCH_RECORD);
    EXPECT_EQ(bytes("a.int"), afterDelete);

    EXPECT_EQ(readAt(unit, 2), ERR_NO_SUCH_RECORD);
    // Record 2 is deleted: a read of exactly that record fails, while the current-or-next read
    // moves on to record 3.
    EXPECT_EQ(readAt(unit, 2, FILEIO_READ_CURRENT_OR_NEXT), 0);
    EXPECT_EQ(unit->ufcurrent, 3);
    EXPECT_EQ(record(unit), padded("three", 16));
    // From record 1 the next read passes over the deleted slot to 3, and from 3 the prior read
    // passes over it to 1. Running off either end gives the same end-of-file error.
    EXPECT_EQ(readAt(unit, 1, FILEIO_READ_NEXT), 0);
    EXPECT_EQ(unit->ufcurrent, 3);
    EXPECT_EQ(fileio(unit, FILEIO_READ_NEXT), ERR_END_OF_FILE);
    EXPECT_EQ(readAt(unit, 3, FILEIO_READ_PRIOR), 0);
    EXPECT_EQ(unit->ufcurrent, 1);
    EXPECT_EQ(fileio(unit, FILEIO_READ_PRIOR), ERR_END_OF_FILE);
}

TEST_F(RecordActions, WriteNeedsAFreeSlotInsideTheFile)
{
    ufcb* unit = open("w.int", {});
    ASSERT_EQ(append(unit, "one"), 0);
    ASSERT_EQ(append(unit, "two"), 0);
    std::string before = bytes("w.int");
    setRecord(unit, "over");
    // A WRITE to a given record number needs a deleted slot. Record 1 is active and so is refused
    // as used; record 5 lies beyond the two records of the file and does not exist. Neither
    // attempt may change the file.
    unit->ufcurrent = 1;
    EXPECT_EQ(fileio(unit, FILEIO_WRITE), ERR_RECORD_SLOT_USED);
    unit->ufcurrent = 5;
    EXPECT_EQ(fileio(unit, FILEIO_WRITE), ERR_NO_SUCH_RECORD);
    EXPECT_EQ(bytes("w.int"), before);

    // Deleting record 1 frees its slot, and the same WRITE that was refused above then succeeds in
    // place.
    ASSERT_EQ(readAt(unit, 1, FILEIO_DELETE), 0);
    setRecord(unit, "again");
    unit->ufcurrent = 1;
    EXPECT_EQ(fileio(unit, FILEIO_WRITE), 0);
    EXPECT_EQ(readAt(unit, 1), 0);
    EXPECT_EQ(record(unit), padded("again", 16));
}

TEST_F(RecordActions, RewriteReplacesTheRecordAndRefusesADeletedOne)
{
    ufcb* unit = open("r.int", {});
    ASSERT_EQ(append(unit, "one"), 0);
    ASSERT_EQ(append(unit, "two"), 0);
    // The read makes record 1 the current one, and the REWRITE below replaces the current record.
    ASSERT_EQ(readAt(unit, 1), 0);
    setRecord(unit, "ONE");
    EXPECT_EQ(fileio(unit, FILEIO_REWRITE), 0);
    EXPECT_EQ(readAt(unit, 1), 0);
    EXPECT_EQ(record(unit), padded("ONE", 16));

    // A deleted slot is open to WRITE but not to REWRITE, so REWRITE cannot bring a deleted record
    // back. The comparison of the bytes shows that the refusal comes before anything is stored.
    ASSERT_EQ(readAt(unit, 2, FILEIO_DELETE), 0);
    std::string before = bytes("r.int");
    setRecord(unit, "back");
    unit->ufcurrent = 2;
    EXPECT_EQ(fileio(unit, FILEIO_REWRITE), ERR_NO_SUCH_RECORD);
    EXPECT_EQ(bytes("r.int"), before);
}

// A key file whose update fails: the data record goes back to what it was.
TEST_F(RecordActions, RewritePutsTheOldRecordBackWhenAKeyCannotBeReplaced)
{
    ufcb* unit = open("k.int", {});
    ASSERT_EQ(append(unit, "key1 data"), 0);
    // A key file block with no opened file behind it, so an attempt to replace a key in it has to
    // fail. Its one key part covers 4 bytes from byte 1 of the record, "key1" at first; the
    // KEY_PART_END entry ends the list and is not counted.
    fcb keyFile;
    KeyPart parts[2] = {{1, 4, 0}, {KEY_PART_END, 0, 0}};
    keyFile.kind = FCB_KIND_BTREE;
    keyFile.keyParts = parts;
    keyFile.keyPartCount = 1;
    unit->ufkbfcb = &keyFile;
    unit->uffcb->firstIndexUser = unit;
    ASSERT_EQ(readAt(unit, 1), 0);

    setRecord(unit, "key1 changed");   // the same key: the key file is not asked
    EXPECT_EQ(fileio(unit, FILEIO_REWRITE), 0);
    std::string before = bytes("k.int");
    // Now the key bytes go from "key1" to "key2", so the key file has to be updated. That fails,
    // and the data file must again hold "key1 changed", the record from the REWRITE before.
    setRecord(unit, "key2 changed");
    int error = fileio(unit, FILEIO_REWRITE);
    EXPECT_NE(error, 0);
    EXPECT_EQ(bytes("k.int"), before);
    // keyFile lives on this function's stack, so both pointers to it are cleared before TearDown
    // closes the unit.
    unit->ufkbfcb = nullptr;
    unit->uffcb->firstIndexUser = nullptr;
}

TEST_F(RecordActions, ExternalShortLastRecordIsPaddedWithItsCount)
{
    // Ten bytes in records of 4 give "abcd", "efgh" and a last record of just "ij".
    writeFile(dir.file("e.ext"), "abcdefghij");
    ufcb* unit = open("e.ext", {.type = UFTYPE_EXTERNAL, .reclen = 4, .create = false});
    EXPECT_EQ(readAt(unit, 1), 0);
    EXPECT_EQ(record(unit), "abcd");
    EXPECT_EQ(fileio(unit, FILEIO_READ_NEXT), 0);
    EXPECT_EQ(record(unit), "efgh");
    EXPECT_EQ(fileio(unit, FILEIO_READ_NEXT), ERR_PARTIAL_RECORD);
    // The missing two bytes are filled with 0x00, and the hook is told that 2 bytes were real. The
    // explicit length 4 keeps the zero bytes in the expected string. The short record still counts
    // as read, so the next read meets the end of the file.
    EXPECT_EQ(record(unit), std::string("ij\0\0", 4));
    EXPECT_EQ(partialCount, 2);
    EXPECT_EQ(fileio(unit, FILEIO_READ_NEXT), ERR_END_OF_FILE);

    setRecord(unit, "wxyz");
    // An external record has no flag byte that could mark it deleted, so a WRITE to a record
    // number inside the file finds the slot used.
    unit->ufcurrent = 1;
    EXPECT_EQ(fileio(unit, FILEIO_WRITE), ERR_RECORD_SLOT_USED);
}

TEST_F(RecordActions, DisplayLinesAreWrittenReadAndRestoredBeforeACtrlZTail)
{
    // The two lines take 7 + 8 = 15 bytes. After them come two Ctrl-Z bytes and three zero bytes,
    // which do not count as text.
    writeFile(dir.file("d.txt"), std::string("first\r\nsecond\r\n") + "\x1a\x1a" + std::string(3, '\0'));
    ufcb* unit = open("d.txt", {.type = UFTYPE_DISPLAY, .reclen = 80, .create = false});
    ASSERT_EQ(fileio(unit, FILEIO_RESTORE_END), 0);
    // For a display file ufcurrent is a byte position: 15 is the place of the first Ctrl-Z. The
    // next line therefore starts there and overwrites the tail, and the text becomes 15 + 7 = 22
    // bytes.
    EXPECT_EQ(unit->ufcurrent, 15);
    memcpy(countedBytes(unit->uflinebuf), "third\r\n", 7);
    setCountedLength(unit->uflinebuf, 7);
    ASSERT_EQ(fileio(unit, FILEIO_WRITE_RAW), 0);
    EXPECT_EQ(bytes("d.txt").substr(0, 22), "first\r\nsecond\r\nthird\r\n");

    // Byte position 0 is the start of the file. The line is returned with its CR and LF.
    unit->ufcurrent = 0;
    ASSERT_EQ(fileio(unit, FILEIO_READ_LINE), 0);
    EXPECT_EQ(std::string(countedBytes(unit->uflinebuf), countedLength(unit->uflinebuf)).substr(0, 7), "first\r\n");

    // A file with nothing before its Ctrl-Z ends at position 0. The 9 put in ufcurrent first shows
    // that the action sets the position and does not just leave it.
    writeFile(dir.file("empty.txt"), std::string("\x1a", 1));
    ufcb* empty = open("empty.txt", {.type = UFTYPE_DISPLAY, .reclen = 80, .create = false});
    empty->ufcurrent = 9;
    ASSERT_EQ(fileio(empty, FILEIO_RESTORE_END), 0);
    EXPECT_EQ(empty->ufcurrent, 0);
}

TEST_F(RecordActions, RestorePositions)
{
    ufcb* unit = open("p.int", {});
    for (const char* text : {"one", "two", "three"})
        ASSERT_EQ(append(unit, text), 0);
    // With record 3 deleted, the last record of the file is 2, although the file still has three
    // slots.
    ASSERT_EQ(readAt(unit, 3, FILEIO_DELETE), 0);
    // RESTORE goes before the first record: the current number is 0 and the buffer is back to
    // length 1, so that the next READ_NEXT gives record 1.
    EXPECT_EQ(fileio(unit, FILEIO_RESTORE), 0);
    EXPECT_EQ(unit->ufcurrent, 0);
    EXPECT_EQ(countedLength(unit->uflinebuf), 1);
    EXPECT_EQ(fileio(unit, FILEIO_READ_NEXT), 0);
    EXPECT_EQ(unit->ufcurrent, 1);
    EXPECT_EQ(readAt(unit, 2, FILEIO_RESTORE_RECORD), 0);
    EXPECT_EQ(record(unit), padded("two", 16));
    // Both ways to the last record, positioning and reading, must step back over the deleted slot
    // 3 to record 2.
    EXPECT_EQ(fileio(unit, FILEIO_RESTORE_LAST), 0);
    EXPECT_EQ(unit->ufcurrent, 2);
    EXPECT_EQ(fileio(unit, FILEIO_READ_LAST), 0);
    EXPECT_EQ(unit->ufcurrent, 2);
}

TEST_F(RecordActions, LinkedFileKeepsItsLinksAndReusesDeletedRecords)
{
    ufcb* unit = open("l.int", {.linked = true});
    int header = unit->uffcb->headerLength;
    nullRecordCheck = 1;   // a record alone in its chain has both links 0
    // In a linked file the first 8 bytes of the data hold two links of 4 bytes each, so the text
    // keeps them blank for the WRITE to fill and puts its letter at index 8.
    ASSERT_EQ(append(unit, "        A"), 0);
    ASSERT_EQ(append(unit, "        B"), 0);
    ASSERT_EQ(append(unit, "        C"), 0);
    std::string stored = bytes("l.int");
    // The next link comes right after the flag byte and the previous link 4 bytes later: for
    // record 2 they are at header + 18 and header + 22. Both lambdas refer to stored, so they read
    // the new bytes each time stored is loaded again.
    auto next = [&](int n) { return linkAt(stored, header + (n - 1) * 17 + 1); };
    auto previous = [&](int n) { return linkAt(stored, header + (n - 1) * 17 + 5); };
    // Each append went in after the record before it, and a link of 0 marks either end of the
    // chain.
    EXPECT_EQ(next(1), 2);
    EXPECT_EQ(previous(1), 0);
    EXPECT_EQ(next(2), 3);
    EXPECT_EQ(previous(2), 1);
    EXPECT_EQ(next(3), 0);
    EXPECT_EQ(previous(3), 2);

    // The record is read before it is deleted. The delete joins its neighbours, 1 and 3, to each
    // other and puts number 2 in the header as the deleted record to use next.
    ASSERT_EQ(readAt(unit, 2), 0);
    ASSERT_EQ(fileio(unit, FILEIO_DELETE), 0);
    stored = bytes("l.int");
    EXPECT_EQ(next(1), 3);
    EXPECT_EQ(previous(3), 1);
    EXPECT_EQ(linkAt(stored, HEADER_FIXED_BYTES), 2);   // the chain word

    // The next append takes the deleted record back: after record 1, before 3.
    ASSERT_EQ(readAt(unit, 1), 0);
    // The 0 asks for a new record but does not give up the place in the chain: the record goes in
    // after record 1, the one read last.
    unit->ufcurrent = 0;
    setRecord(unit, "        D");
    ASSERT_EQ(fileio(unit, FILEIO_WRITE), 0);
    EXPECT_EQ(unit->ufcurrent, 2);
    stored = bytes("l.int");
    // The file is still three slots long, as D took the slot of B. The chain word is 0 again
    // because no deleted record is left.
    EXPECT_EQ(stored.size(), static_cast<size_t>(header + 3 * 17));
    EXPECT_EQ(linkAt(stored, HEADER_FIXED_BYTES), 0);
    EXPECT_EQ(next(1), 2);
    EXPECT_EQ(previous(2), 1);
    EXPECT_EQ(next(2), 3);
    EXPECT_EQ(previous(3), 2);

    ASSERT_EQ(readAt(unit, 1), 0);
    // Reads along the chain from record 1 and collects the letter that follows the 8 link bytes.
    std::string order;
    do
        order += record(unit)[8];
    while (fileio(unit, FILEIO_READ_NEXT) == 0);
    EXPECT_EQ(order, "ADC");
}

// Two opens of one shared linked file, as two workstations: each relinks
// from the links as stored, not from those it read before the other changed them.
TEST_F(RecordActions, LinkedWriteAndDeleteRelinkFromTheLinksAsStored)
{
    ufcb* a = open("sl.int", {.shared = true, .linked = true});
    for (const char* text : {"        1", "        2", "        3"})
        ASSERT_EQ(append(a, text), 0);
    // The second unit goes through its own openUnit with create off, so the three records stay and
    // it has its own record buffer and position.
    ufcb* b = open("sl.int", {.create = false, .shared = true, .linked = true});
    // Walks the chain through b from record 1 and gives the letters in link order, or an empty
    // text when record 1 cannot be read. It moves b's position, so b has to read its record again
    // before the next insert.
    auto chain = [&] {
        std::string order;
        if (readAt(b, 1) != 0)
            return order;
        do
            order += record(b)[8];
        while (fileio(b, FILEIO_READ_NEXT) == 0);
        return order;
    };

    ASSERT_EQ(readAt(a, 1), 0);     // a holds: after 1 comes 2
    ASSERT_EQ(readAt(b, 1), 0);
    b->ufcurrent = 0;
    setRecord(b, "        X");
    // X becomes record 4, and the stored chain is now 1, 4, 2, 3, while a still has 2 as the
    // record after 1.
    ASSERT_EQ(fileio(b, FILEIO_WRITE), 0);
    a->ufcurrent = 0;
    setRecord(a, "        Y");
    // Y becomes record 5 between 1 and 4. Had a used the link it read earlier, it would have
    // joined 5 to 2 and X would have dropped out of the chain.
    ASSERT_EQ(fileio(a, FILEIO_WRITE), 0);
    EXPECT_EQ(chain(), "1YX23");

    ASSERT_EQ(readAt(a, 2), 0);     // a holds: around 2 lie X and 3
    ASSERT_EQ(readAt(b, 2), 0);
    b->ufcurrent = 0;
    setRecord(b, "        Z");
    // Z becomes record 6 between 2 and 3, so the neighbours of record 2 are now 4 and 6, not the 4
    // and 3 that a has read.
    ASSERT_EQ(fileio(b, FILEIO_WRITE), 0);
    a->ufcurrent = 2;
    // The delete must join X to Z. With the links from a's earlier read it would join X to 3 and
    // lose Z.
    ASSERT_EQ(fileio(a, FILEIO_DELETE), 0);
    EXPECT_EQ(chain(), "1YXZ3");
}

TEST_F(RecordActions, TheNullRecordCheck)
{
    ufcb* unit = open("n.int", {});
    // The check is off here, so a record that starts with eight zero bytes can get into the file
    // for the read below to find.
    ASSERT_EQ(append(unit, std::string(8, '\0') + "tail"), 0);
    nullRecordCheck = 1;
    EXPECT_EQ(readAt(unit, 1), ERR_NULL_READ);
    EXPECT_EQ(append(unit, std::string(8, '\0') + "tail"), ERR_NULL_WRITE);
    // The refused append left the current number at 0, so record 1 is named again for the REWRITE.
    // Read, write and rewrite each have their own error number.
    unit->ufcurrent = 1;
    setRecord(unit, std::string(8, '\0'));
    EXPECT_EQ(fileio(unit, FILEIO_REWRITE), ERR_NULL_REWRITE);
    // Seven zero bytes and an "x" pass: the check needs all of the first eight bytes to be zero.
    EXPECT_EQ(append(unit, std::string(7, '\0') + "x"), 0);
}

TEST_F(RecordActions, ABlockWriteLeavesWhatOneWriteARecordLeaves)
{
    // Each case writes the same data record by record to one file and in one block to another,
    // then compares errors, counts and all bytes.
    struct Case {
        UnitOptions options;
        int records;
        int nullAt;   // a record whose first 8 bytes are 0x00, or -1
        bool check;   // the null-record check on
    };
    UnitOptions shared, locking, linked;
    shared.shared = true;
    locking.locking = true;
    linked.linked = true;
    const Case cases[] = {
        {{}, 3, -1, false},
        {{}, 20000, -1, false},   // more than one transfer
        {{}, 40, 25, true},       // the records before the null one are written
        {{}, 40, 25, false},
        {shared, 30, -1, false},
        {locking, 30, -1, false},
        {linked, 30, 10, true},
    };
    for (const Case& c : cases) {
        std::string data;
        for (int i = 0; i < c.records; i++) {
            char text[32];
            // "record " and nine digits make exactly 16 characters, the record length. A null
            // record keeps the last 8 of them and has zeros in place of the first 8.
            snprintf(text, sizeof text, "record %09d", i);
            data += i == c.nullAt ? std::string(8, '\0') + std::string(text + 8, 8) : std::string(text, 16);
        }
        nullRecordCheck = c.check ? 1 : 0;
        ufcb* one = open("one.int", c.options);
        ufcb* block = open("block.int", c.options);
        int oneError = 0;
        // Stops at the first error, as the block write should. nullAt counts from 0, so in the
        // case with 25 the null record is number 26 and 25 records come before it.
        for (int i = 0; i < c.records && !oneError; i++) {
            setRecord(one, data.substr(static_cast<size_t>(i) * 16, 16));
            // Names the record after the last one written, so here the WRITE gets a number instead
            // of the 0 that append uses.
            one->ufcurrent++;
            oneError = fileio(one, FILEIO_WRITE);
        }
        int blockError = writeRecordBlock(block, reinterpret_cast<const uint8_t*>(data.data()), c.records);
        EXPECT_EQ(blockError, oneError) << c.records;
        EXPECT_EQ(block->uffcb->recordCount, one->uffcb->recordCount) << c.records;
        EXPECT_EQ(block->uffcb->recordAreaEnd, one->uffcb->recordAreaEnd) << c.records;
        // The single writes raise ufcurrent before the call, so after a failed one it is already a
        // step ahead. The positions are compared only when all went well.
        if (!oneError) {
            EXPECT_EQ(block->ufcurrent, one->ufcurrent) << c.records;
        }
        EXPECT_EQ(bytes("block.int"), bytes("one.int")) << c.records;
        // Both files are closed and units is emptied, so that TearDown does not free them again
        // and the next case can replace the files under the same names.
        for (ufcb* unit : {one, block})
            closeUnit(unit);
        units.clear();
    }
}

// A block write that fails on a full disk leaves the file as it was: no
// partial record at its end.
TEST_F(RecordActions, ABlockWriteOnAFullDiskLeavesTheFileAsItWas)
{
    ufcb* block = open("full.int", {});
    std::string data;
    for (int i = 0; i < 200; i++) {
        char text[32];
        snprintf(text, sizeof text, "record %09d", i);
        data += std::string(text, 16);
    }
    // Five records go in first, so there is a count, a position and a file end for the failed
    // write to go back to.
    ASSERT_EQ(writeRecordBlock(block, reinterpret_cast<const uint8_t*>(data.data()), 5), 0);
    std::string before = bytes("full.int");
    {
        // The 200 records need 3400 bytes and the limit leaves 1000: that is 58 whole slots (986
        // bytes) and 14 bytes of another, so a write that just stopped there would leave a partial
        // record. The limit ends with this block, before the file is read and written again.
        FileSizeLimit full(static_cast<int64_t>(before.size()) + 1000);
        EXPECT_EQ(writeRecordBlock(block, reinterpret_cast<const uint8_t*>(data.data()), 200), ERR_DISK_FULL);
    }
    EXPECT_EQ(bytes("full.int"), before);
    EXPECT_EQ(block->uffcb->recordCount, 5);
    EXPECT_EQ(block->ufcurrent, 5);
    // The same data now goes in after record 5, which shows that the failed attempt left the
    // block's count and file end fit for use.
    ASSERT_EQ(writeRecordBlock(block, reinterpret_cast<const uint8_t*>(data.data()), 200), 0);
    EXPECT_EQ(bytes("full.int").size(), before.size() + 200 * 17);
}

TEST_F(RecordActions, DeleteAndRewriteNeedTheRecordLockedWhileLocking)
{
    ufcb* unit = open("lk.int", {.shared = true, .locking = true});
    ASSERT_EQ(append(unit, "one"), 0);
    // With this clause the read gives the record but keeps no lock on it, so the REWRITE and the
    // DELETE that follow are refused although the record is current.
    unit->uflockclause = LOCKCLAUSE_RELEASE;
    ASSERT_EQ(readAt(unit, 1), 0);
    unit->uflockclause = 0;
    EXPECT_EQ(fileio(unit, FILEIO_REWRITE), ERR_RECORD_NOT_LOCKED);
    EXPECT_EQ(fileio(unit, FILEIO_DELETE), ERR_RECORD_NOT_LOCKED);
    // With the clause back at 0 the read keeps its lock, which can be seen from outside this file
    // number.
    ASSERT_EQ(readAt(unit, 1), 0);
    EXPECT_TRUE(lockHeldFromOutside(dir.file("lk.int"), static_cast<int64_t>(qkshareRecordLockOffset(1))));
    // The REWRITE succeeds under the lock and also releases it, so another REWRITE would need a
    // new read first.
    EXPECT_EQ(fileio(unit, FILEIO_REWRITE), 0);
    EXPECT_FALSE(lockHeldFromOutside(dir.file("lk.int"), static_cast<int64_t>(qkshareRecordLockOffset(1))));
}

TEST_F(RecordActions, Option14LetsASecondFileNumberShareALock)
{
    ufcb* first = open("o.int", {.shared = true, .locking = true, .wait = 0});
    ASSERT_EQ(append(first, "one"), 0);
    // The second file number shares the first one's block and handle, so the conflict below is
    // between two file numbers of one process on the same open file.
    ufcb* second = open("o.int", {.shared = true, .locking = true, .wait = 0}, first->uffcb);
    ASSERT_EQ(readAt(first, 1), 0);
    // Without the option, the second file number is refused like a stranger. Setting option 14
    // lets the same read succeed while the first number's lock is still in place.
    EXPECT_EQ(readAt(second, 1), ERR_RECORD_LOCKED);
    optionSet[14] = 1;
    EXPECT_EQ(readAt(second, 1), 0);
    // The lock stays while either file number still holds it.
    fileio(first, FILEIO_RELEASE_LOCKS);
    EXPECT_TRUE(lockHeldFromOutside(dir.file("o.int"), static_cast<int64_t>(qkshareRecordLockOffset(1))));
    fileio(second, FILEIO_RELEASE_LOCKS);
    EXPECT_FALSE(lockHeldFromOutside(dir.file("o.int"), static_cast<int64_t>(qkshareRecordLockOffset(1))));
}

// A file held NOSHR has nobody to guard its appends and reads against: they
// take neither the update marker nor a record lock, so a lock byte held
// through another descriptor delays nothing.
TEST_F(RecordActions, AFileHeldNoshrAppendsAndReadsWithoutTakingALock)
{
    // A wait of 0 leaves no time for a held lock to go away, so an action that did try one of the
    // lock bytes would show up as an error.
    ufcb* unit = open("alone.int", {.wait = 0});
    ASSERT_EQ(append(unit, "one"), 0);
    // A separate open of the file, because the lock below belongs to the open file description. It
    // therefore conflicts with locks taken elsewhere in this same process, which ordinary fcntl
    // locks of one process do not.
    int other = ::open(dir.file("alone.int").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    // The update marker, the record read below, and the record the append is about to make.
    for (uint64_t offset : {qkshareUpdateMarkerOffset(), qkshareRecordLockOffset(1), qkshareRecordLockOffset(2)}) {
        // Starts all zero, as F_OFD_SETLK requires l_pid to be 0.
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        lock.l_start = static_cast<off_t>(offset);
        lock.l_len = 1;
        ASSERT_EQ(fcntl(other, F_OFD_SETLK, &lock), 0);
    }
    EXPECT_EQ(append(unit, "two"), 0);
    EXPECT_EQ(unit->ufcurrent, 2);
    EXPECT_EQ(readAt(unit, 1), 0);
    EXPECT_EQ(record(unit), padded("one", 16));
    EXPECT_EQ(readAt(unit, 2), 0);
    EXPECT_EQ(record(unit), padded("two", 16));
    close(other);
}

// A child process that runs body and exits with its result.
pid_t inChild(const std::function<int()>& body)
{
    // The child starts with a copy of the parent's memory, including its open units. It leaves
    // with _exit, so neither the fixture's clean-up nor the test framework's end runs twice, and
    // the system drops its handles and locks. An exit status holds 8 bits, so body should return
    // small numbers.
    pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    return pid;
}

int childResult(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit status and gives -1, so a crash does not pass for the
    // 0 of success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(RecordActions, AReadOfARecordAnotherProcessHoldsWaitsAndGives61)
{
    // A wait of 2 keeps the refused read short. The child opens with the default wait, but meets
    // no lock.
    ufcb* unit = open("s.int", {.shared = true, .locking = true, .wait = 2});
    ASSERT_EQ(append(unit, "one"), 0);
    // Two pipes keep the processes in step: through ready the child says that it has read the
    // record, and through done the parent lets it end.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    std::string path = dir.file("s.int");
    pid_t child = inChild([&] {
        setWorkstationIdentity(8, 1);
        ufcb* other = openUnit(path, {.create = false, .shared = true, .locking = true});
        int error = readAt(other, 1);
        char byte = error ? 'x' : 'r';
        if (write(ready[1], &byte, 1) != 1)
            return 2;
        // The child stays here with the record locked until the parent's read has been refused.
        // Without this pause it could end first and the lock would be gone.
        if (read(done[0], &byte, 1) != 1)
            return 3;
        return error;
    });
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'r');
    EXPECT_EQ(readAt(unit, 1), ERR_RECORD_LOCKED);
    ASSERT_EQ(write(done[1], "d", 1), 1);
    // The child's end releases its lock, so the parent waits for the child before it reads the
    // record again.
    EXPECT_EQ(childResult(child), 0);
    EXPECT_EQ(readAt(unit, 1), 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
}

// Neither process locks records: the header lock alone keeps their appends
// apart, for records of 8 bytes (a header of 9) and of 64 (a header of 65).
TEST_F(RecordActions, TwoProcessesAppendingToOneSharedFileWriteDistinctRecords)
{
    const int each = 10000;
    for (int reclen : {8, 64}) {
        std::string name = "both" + std::to_string(reclen) + ".int";
        std::string path = dir.file(name);
        // Creates the file with its header and closes it, so that both writers open an existing
        // file and neither replaces the other's work.
        closeUnit(openUnit(path, {.reclen = reclen, .shared = true}));
        auto writer = [&](int wsid, char tag) {
            // The values are copied into the body. Each child opens the file for itself after the
            // fork, so it has its own handle and its own block with its own record count.
            return inChild([=] {
                setWorkstationIdentity(wsid, 1);
                ufcb* unit = openUnit(path, {.reclen = reclen, .create = false, .shared = true});
                for (int i = 0; i < each; i++) {
                    char text[16];
                    // A tag and seven digits make 8 characters, which just fill the smaller
                    // record. No two texts are alike, so an overwritten record shows up as a
                    // missing one.
                    snprintf(text, sizeof text, "%c%07d", tag, i);
                    if (append(unit, text) != 0)
                        return 1;
                }
                return 0;
            });
        };
        // Both children are started before either is waited for, so that their appends can
        // overlap.
        pid_t a = writer(8, 'a'), b = writer(9, 'b');
        EXPECT_EQ(childResult(a), 0) << reclen;
        EXPECT_EQ(childResult(b), 0) << reclen;

        ufcb* unit = open(name, {.reclen = reclen, .create = false, .shared = true});
        // The last record number shows that no slot was lost or added, and the set shows that all
        // 20000 texts are there: a text found twice would count once.
        ASSERT_EQ(fileio(unit, FILEIO_READ_LAST), 0) << reclen;
        EXPECT_EQ(unit->ufcurrent, 2 * each) << reclen;
        std::set<std::string> seen;
        unit->ufcurrent = 0;
        while (fileio(unit, FILEIO_READ_NEXT) == 0)
            seen.insert(record(unit));
        EXPECT_EQ(seen.size(), static_cast<size_t>(2 * each)) << reclen;
    }
}

// After another process's appends (its file number left open, or its
// header written again as a CLOSE writes it) the next append goes after
// theirs.
TEST_F(RecordActions, AnAppendAfterAnotherProcesssAppendsGoesAfterThem)
{
    for (bool peerWritesHeader : {false, true}) {
        std::string name = peerWritesHeader ? "rewritten.int" : "appended.int";
        // Opened before the child starts, so this unit's own count is 1 while the file grows to
        // three records. An append that trusted that count would overwrite "two".
        ufcb* unit = open(name, {.reclen = 64, .shared = true});
        ASSERT_EQ(append(unit, "one"), 0);
        std::string path = dir.file(name);
        pid_t child = inChild([&] {
            setWorkstationIdentity(8, 1);
            ufcb* other = openUnit(path, {.reclen = 64, .create = false, .shared = true});
            if (append(other, "two") != 0 || append(other, "three") != 0)
                return 1;
            // In the second round the child also writes the header from its own block, so the
            // append has to cope with a header changed by another process as well.
            return peerWritesHeader && writeFileHeader(other->uffcb, other->uffcb->handle, 1) != 0 ? 1 : 0;
        });
        ASSERT_EQ(childResult(child), 0) << name;
        ASSERT_EQ(append(unit, "four"), 0) << name;
        EXPECT_EQ(unit->ufcurrent, 4) << name;
        const char* expected[] = {"one", "two", "three", "four"};
        for (int32_t n = 1; n <= 4; n++) {
            ASSERT_EQ(readAt(unit, n), 0) << name << " " << n;
            EXPECT_EQ(record(unit), padded(expected[n - 1], 64)) << name << " " << n;
        }
    }
}

// Another program cuts a shared data file shorter (to its header, to half,
// to nothing) under one writer process, or under two that took turns
// appending: each writer's next WRITEs answer 4126, its READ and DELETE of a
// record cut away 57, the process goes on, and nothing is written past the file's
// end, so no slot of zeros appears. Records of 32 bytes and of 64 (whose
// header is longer than 55 bytes) alike.
TEST_F(RecordActions, AWriteToASharedFileCutShortByAnotherProgramAnswers4126)
{
    const int records = 100;
    // In each case whole records go: all 100 of them, the last 50, or all of them together with
    // the header.
    enum Cut { TO_THE_HEADER, TO_HALF, TO_NOTHING };
    for (int reclen : {32, 64})
        for (Cut cut : {TO_THE_HEADER, TO_HALF, TO_NOTHING})
            for (int writers : {1, 2}) {
                std::string name = "cut" + std::to_string(reclen) + "-" + std::to_string(cut) + "-" +
                                   std::to_string(writers) + ".int";
                std::string path = dir.file(name);
                std::string label = name;
                closeUnit(openUnit(path, {.reclen = reclen, .shared = true}));
                const int64_t header = headerLengthForNewFile(reclen, 0, false, UFTYPE_INTERNAL);
                const int64_t slot = reclen + 1;
                // The number of records left after the cut, so kept + 1 is the first one cut away.
                // With records of 32 bytes the half cut leaves the header and 50 * 33 = 1650
                // bytes.
                const int32_t kept = cut == TO_HALF ? records / 2 : 0;
                const int64_t cutTo = cut == TO_NOTHING ? 0 : header + kept * slot;
                // turn[w]: writer w may append (a byte each time) or, once all
                // records are written, try again after the cut (byte 'c').
                // done: each writer's byte after its share, then its results.
                int turn[2][2], done[2];
                ASSERT_EQ(pipe(turn[0]), 0);
                ASSERT_EQ(pipe(turn[1]), 0);
                ASSERT_EQ(pipe(done), 0);
                std::vector<pid_t> children;
                for (int w = 0; w < writers; w++)
                    children.push_back(inChild([&, w] {
                        setWorkstationIdentity(8 + w, 1);
                        ufcb* unit = openUnit(path, {.reclen = reclen, .create = false, .shared = true});
                        char byte = 0;
                        // With two writers, one takes the even values of i and the other the odd
                        // ones, so both have written near the end of the file when it is cut.
                        for (int i = w; i < records; i += writers) {
                            if (read(turn[w][0], &byte, 1) != 1 || append(unit, "r" + std::to_string(i)) != 0)
                                return 2;
                            // Hands the turn to the other writer, or back to itself when there is
                            // just one. No byte is sent after the last record, so the next byte a
                            // writer finds in its pipe is the 'c' sent after the cut.
                            int next = (w + 1) % writers;
                            if (i + 1 < records && write(turn[next][1], "t", 1) != 1)
                                return 3;
                        }
                        // The writer keeps its unit open across the cut, so its block still has
                        // the count and file end from before.
                        if (write(done[1], "d", 1) != 1 || read(turn[w][0], &byte, 1) != 1 || byte != 'c')
                            return 4;
                        // The elements of a braced list are evaluated from left to right, so the
                        // two appends run before the read and the delete. The second append shows
                        // that the first failure did not make the unit accept the shorter file.
                        int results[4] = {append(unit, "after"), append(unit, "again"), readAt(unit, kept + 1),
                                          readAt(unit, kept + 1, FILEIO_DELETE)};
                        return write(done[1], results, sizeof results) == sizeof results ? 0 : 5;
                    }));
                // Gives the first writer its first turn. From then on the writers pass it between
                // themselves.
                ASSERT_EQ(write(turn[0][1], "t", 1), 1);
                char byte = 0;
                // One byte from each writer means that all records are written. Only then is the
                // full length checked and the file cut.
                for (int w = 0; w < writers; w++)
                    ASSERT_EQ(read(done[0], &byte, 1), 1) << label;
                ASSERT_EQ(static_cast<int64_t>(bytes(name).size()), header + records * slot) << label;
                ASSERT_EQ(truncate(path.c_str(), cutTo), 0);
                // The writers are let go one at a time, and the results of one are read before the
                // next starts, so the results in the shared pipe belong to writer w.
                for (int w = 0; w < writers; w++) {
                    ASSERT_EQ(write(turn[w][1], "c", 1), 1);
                    int results[4] = {};
                    ASSERT_EQ(read(done[0], results, sizeof results), static_cast<ssize_t>(sizeof results)) << label;
                    EXPECT_EQ(results[0], ERR_HEADER_COUNT) << label << ", writer " << w;
                    EXPECT_EQ(results[1], ERR_HEADER_COUNT) << label << ", writer " << w;
                    EXPECT_EQ(results[2], ERR_NO_SUCH_RECORD) << label << ", writer " << w;
                    EXPECT_EQ(results[3], ERR_NO_SUCH_RECORD) << label << ", writer " << w;
                }
                for (pid_t child : children)
                    EXPECT_EQ(childResult(child), 0) << label;
                std::string stored = bytes(name);
                EXPECT_EQ(static_cast<int64_t>(stored.size()), cutTo) << label << ": written past the end";
                // Looks at each remaining slot's flag byte. After the cut to nothing the file is
                // empty and the loop does not run.
                for (int64_t at = header; at < static_cast<int64_t>(stored.size()); at += slot)
                    EXPECT_EQ(stored[static_cast<size_t>(at)], static_cast<char>(RECORD_ACTIVE)) << label << " at " << at;
                for (int fd : {turn[0][0], turn[0][1], turn[1][0], turn[1][1], done[0], done[1]})
                    close(fd);
            }
}

// Another program cuts a shared data file while two writer processes append
// to it as fast as they can: to its header, after a record, and in the
// middle of a record, each cut below the last record each writer has
// written, for records of 32 and of 64 bytes. A WRITE lands at the file's
// real end or answers 4126, so every slot left is a whole written record
// (never a slot of zeros), nothing lies past the cut, and each writer meets
// the cut at its next WRITE and at every one after.
TEST_F(RecordActions, ACutUnderBusyWritersLeavesNoSlotOfZeros)
{
    enum Cut { TO_THE_HEADER, AFTER_A_RECORD, INSIDE_A_RECORD };
    for (int reclen : {32, 64})
        for (Cut cut : {TO_THE_HEADER, AFTER_A_RECORD, INSIDE_A_RECORD}) {
            std::string name = "busy" + std::to_string(reclen) + "-" + std::to_string(cut) + ".int";
            std::string path = dir.file(name);
            std::string label = name;
            closeUnit(openUnit(path, {.reclen = reclen, .shared = true}));
            const int64_t header = headerLengthForNewFile(reclen, 0, false, UFTYPE_INTERNAL);
            const int64_t slot = reclen + 1;
            // report: each writer's record number after its 1000th WRITE.
            int report[2];
            ASSERT_EQ(pipe(report), 0);
            std::vector<pid_t> children;
            for (int w = 0; w < 2; w++)
                children.push_back(inChild([&, w] {
                    setWorkstationIdentity(8 + w, 1);
                    ufcb* unit = openUnit(path, {.reclen = reclen, .create = false, .shared = true});
                    // Writes until a WRITE fails; then every later one must fail too.
                    int error = 0;
                    // The upper bound lets the child end even if its writes never meet the cut. In
                    // that case error is 0 and the return below gives 10, which fails the test.
                    for (int64_t i = 0; i < 2000000 && error == 0; i++) {
                        error = append(unit, "w" + std::to_string(w) + "-" + std::to_string(i));
                        // Reports after the 1000th good WRITE and then goes straight on, so that
                        // the cut falls among running writes.
                        if (i == 999 && error == 0 && write(report[1], &unit->ufcurrent, 4) != 4)
                            return 3;
                    }
                    // The sum is never 0 and fits an exit status, and its value gives a hint of
                    // the error met.
                    if (error != ERR_HEADER_COUNT)
                        return 10 + (error % 100);
                    // Writes nothing more on success: once the cut has been met, each further
                    // WRITE must be refused and not start again at the new end.
                    for (int i = 0; i < 3; i++)
                        if (append(unit, "after") != ERR_HEADER_COUNT)
                            return 2;
                    return 0;
                }));
            int32_t reached[2] = {};
            // The two numbers may come in either order, which does not matter as only the smaller
            // one is used.
            ASSERT_EQ(read(report[0], &reached[0], 4), 4) << label;
            ASSERT_EQ(read(report[0], &reached[1], 4), 4) << label;
            // One below the smaller reported number, so the cut removes a record that each writer
            // knows it has written. Neither can then take the shortened file for the one it left.
            const int64_t kept = std::min(reached[0], reached[1]) - 1;
            // The third kind keeps half a record's length of the next slot: with records of 32
            // bytes, 16 of its 33 bytes.
            const int64_t cutTo = cut == TO_THE_HEADER    ? header
                                  : cut == AFTER_A_RECORD ? header + kept * slot
                                                          : header + kept * slot + reclen / 2;
            ASSERT_EQ(truncate(path.c_str(), cutTo), 0);
            for (pid_t child : children)
                EXPECT_EQ(childResult(child), 0) << label;
            close(report[0]);
            close(report[1]);
            std::string stored = bytes(name);
            EXPECT_EQ(static_cast<int64_t>(stored.size()), cutTo) << label << ": written past the cut";
            int64_t zeros = 0;
            // Counts whole slots only, so the piece of a record left by a cut inside one is passed
            // over. A slot the file system had filled with zeros would have 0 as its flag and be
            // counted.
            for (int64_t at = header; at + slot <= static_cast<int64_t>(stored.size()); at += slot)
                zeros += stored[static_cast<size_t>(at)] != static_cast<char>(RECORD_ACTIVE);
            EXPECT_EQ(zeros, 0) << label;
        }
}

// A record read from the file's mapping answers as a read through the
// handle (the view refused) answers: after another program cut the file in
// the middle of a record, at a record's end, in a page, at a page's start,
// to its header and to nothing, for records before, at and after the cut;
// and a record another process writes is read as it wrote it.
TEST_F(RecordActions, ARecordReadFromTheMappingAnswersAsAReadThroughTheHandle)
{
    const int64_t page = osMappingPageBytes();
    for (bool shared : {false, true}) {
        std::string name = shared ? "viewshr.int" : "view.int";
        std::string path = dir.file(name);
        ufcb* unit = open(name, {.reclen = 64, .shared = shared});
        const int32_t count = 400;
        for (int32_t n = 1; n <= count; n++)
            ASSERT_EQ(append(unit, "record " + std::to_string(n)), 0);
        const std::string original = bytes(name);
        const int64_t header = unit->uffcb->headerLength;
        // The file offset of record n's flag byte; its data starts one byte later.
        auto at = [&](int32_t n) { return header + int64_t{n - 1} * unit->ufrecbytes; };
        // A reference to the view kept in the file's block, so the test can see whether a read has
        // mapped the file and can force the next one through the handle.
        ReadView& view = unit->uffcb->recordView;
        // Every record but those of the last page comes from the view.
        ASSERT_EQ(readAt(unit, 2), 0);
        ASSERT_NE(view.view, nullptr) << name;

        int other = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(other, 0);
        // The child writes through the descriptor it inherited, past the flag byte of record 5.
        // The parent's next read must show these bytes although its view was made before.
        pid_t writer = inChild([&] {
            std::string changed(64, 'w');
            return pwrite(other, changed.data(), changed.size(), at(5) + 1) == 64 ? 0 : 1;
        });
        ASSERT_EQ(childResult(writer), 0);
        ASSERT_EQ(readAt(unit, 5), 0);
        EXPECT_EQ(record(unit), std::string(64, 'w')) << name;
        ASSERT_NE(view.view, nullptr) << name;

        struct Answer {
            int error;
            std::string record;
            int32_t partial;
            bool operator==(const Answer&) const = default;
        };
        auto answer = [&](int32_t n) {
            // Clears the traces of the last read: a read that fails without filling the buffer
            // then leaves blanks and -1, not an older answer that could match by chance.
            partialCount = -1;
            setRecord(unit, "");
            int error = readAt(unit, n);
            return Answer{error, record(unit), partialCount};
        };
        // With pages of 4096 bytes and a header of 65, the cut at 3 * page = 12288 leaves 3 bytes
        // of record 189, which starts at 65 + 188 * 65 = 12285.
        const int64_t cuts[] = {at(300) + 20, at(301), 3 * page + 100, 3 * page, header, 0};
        for (int64_t cut : cuts) {
            // The record in which the cut falls, or the first one after it: at(300) + 20 gives 300
            // and at(301) gives 301. Taking at least the header length makes the cut to nothing
            // give 1 and not a number below it.
            int32_t cutRecord = static_cast<int32_t>((std::max(cut, header) - header) / unit->ufrecbytes + 1);
            for (int32_t n : {1, cutRecord - 1, cutRecord, cutRecord + 1, count}) {
                // A cut at the header makes cutRecord - 1 zero, which is no record number.
                if (n < 1 || n > count)
                    continue;
                // The whole file again, its view made over all of it, then the cut.
                ASSERT_EQ(pwrite(other, original.data(), original.size(), 0), static_cast<ssize_t>(original.size()));
                // Record 330 lies well before the last page, so this read maps the restored file.
                // The cut below then comes when the view already exists, which is the case under
                // test.
                ASSERT_EQ(readAt(unit, count - 70), 0);
                ASSERT_NE(view.view, nullptr);
                ASSERT_EQ(ftruncate(other, cut), 0);
                // Touching a mapped page that lies wholly past the file's new end raises SIGBUS on
                // Linux, so this read must notice the cut before it uses the view.
                Answer viewed = answer(n);
                // Drops the view and marks it refused for this handle, so that the same record is
                // now read through the handle. The second drop, after that read, lets the next
                // round map the file again.
                readViewDrop(&view);
                view.handle = unit->uffcb->handle;
                view.refused = true;
                Answer handled = answer(n);
                readViewDrop(&view);
                EXPECT_TRUE(viewed == handled) << name << ": cut at " << cut << ", record " << n << ": "
                                               << viewed.error << " against " << handled.error << ", partial "
                                               << viewed.partial << " against " << handled.partial;
                // Besides agreeing, both answers must be right: a slot wholly before the cut reads
                // well, one the cut goes through is partial, and one at or after the cut does not
                // exist. For the cut at at(300) + 20 these are records 299, 300 and 301.
                if (at(n) + unit->ufrecbytes <= cut)
                    EXPECT_EQ(viewed.error, 0);
                else if (at(n) < cut)
                    EXPECT_EQ(viewed.error, ERR_PARTIAL_RECORD);
                else
                    EXPECT_EQ(viewed.error, ERR_NO_SUCH_RECORD);
            }
        }
        close(other);
    }
}

TEST_F(RecordActions, ReadingTheLastRecordOfASharedFileSeesAnotherProcessAppend)
{
    ufcb* unit = open("g.int", {.shared = true});
    ASSERT_EQ(append(unit, "one"), 0);
    ASSERT_EQ(readAt(unit, 1), 0);
    std::string path = dir.file("g.int");
    pid_t child = inChild([&] {
        setWorkstationIdentity(8, 1);
        ufcb* other = openUnit(path, {.create = false, .shared = true});
        return append(other, "two") == 0 && append(other, "three") == 0 ? 0 : 1;
    });
    ASSERT_EQ(childResult(child), 0);
    // This unit last knew of one record. To answer 3, the action has to find the file's present
    // end and not use the count in its own block.
    ASSERT_EQ(fileio(unit, FILEIO_READ_LAST), 0);
    EXPECT_EQ(unit->ufcurrent, 3);
    EXPECT_EQ(record(unit), padded("three", 16));
}

TEST_F(RecordActions, ActionsTheRecordCodeDoesNotKnowAnswer719)
{
    ufcb* unit = open("x.int", {});
    // The file is empty, but the answer does not depend on that: an unknown action is refused as
    // such, whereas the keyed delete below is known and fails just because there is no record to
    // delete.
    for (int action : {0x52, 0x57, 0x5A, 0x5E, 0x60, 0x62, 0x6A, 0x70, 0x77, 0x80, 0x90, 0x97, 0xA3})
        EXPECT_EQ(fileio(unit, action), ERR_BAD_FILE_ACTION) << action;
    EXPECT_EQ(fileio(unit, FILEIO_DELETE_KEYED), ERR_NO_SUCH_RECORD);
}

}  // namespace
