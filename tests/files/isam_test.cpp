// ISAM key files: status bytes and the sorted count as stored, gap marks and
// their hand-over on deletion, the read modes on small indexes, a randomised
// comparison with an ordered multimap while the overflow grows, DELETE's keys
// from the stored record, and two processes rewriting keys at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/btree.h"
#include "files/fileformat.h"
#include "files/fileio.h"
#include "files/recordio.h"
#include "files/fileos.h"
#include "files/isam.h"
#include "files/qkshare.h"
#include "files/ufcb.h"
#include "support/testsupport.h"

namespace {

using Entry = std::pair<std::string, int32_t>;   // key, data record number
using Bytes = std::vector<uint8_t>;

// Lays out an entry as a key file stores it after the status byte: the key, then the record number
// as four bytes in this machine's order. On a little-endian machine ("BB", 2) becomes 42 42 02 00
// 00 00.
Bytes entryBytes(const std::string& key, int32_t record)
{
    Bytes b(key.begin(), key.end());
    b.resize(key.size() + 4);
    memcpy(b.data() + key.size(), &record, 4);
    return b;
}

// A key record as the dispatcher hands it: status byte, key, record number.
Bytes keyRecordBytes(const std::string& key, int32_t record)
{
    Bytes b = entryBytes(key, record);
    b.insert(b.begin(), ' ');
    return b;
}

// The new key record as REWRITE hands it: its int16 length first.
Bytes countedKeyRecord(const Bytes& bytes)
{
    // The length counts the key record but not its own two bytes: the record for ("BB", 2) has 7
    // bytes, so the result has 9 and starts with the value 7.
    auto length = static_cast<int16_t>(bytes.size());
    Bytes counted(reinterpret_cast<uint8_t*>(&length), reinterpret_cast<uint8_t*>(&length) + 2);
    counted.insert(counted.end(), bytes.begin(), bytes.end());
    return counted;
}

// An ISAM key file made the way INDEX leaves it: the header with S in its
// version word, then the sorted records "#" (first of a group) or "!".
struct KeyFileMaker {
    // Owned here: make allocates it, and the destructor closes its handle and frees it. Blocks
    // that borrow the pointer must let go of it first.
    fcb* file = nullptr;
    std::string path;

    // keyPosition: where the key lies in the data record (from 1).
    void make(const std::string& name, int keyLength, std::vector<Entry> sorted, int keyPosition = 1, bool swapped = false)
    {
        path = name;
        // Pairs sort by key and then by record number, which is the order the index keeps among
        // equal keys. The rows of a test may therefore be given in any order.
        std::sort(sorted.begin(), sorted.end());
        file = new fcb;
        file->kind = UFTYPE_INTERNAL;
        // The record length covers the key and its number but not the status byte. On disk a
        // record takes recordLength + 1 bytes, and offsets throughout these tests count with that
        // extra byte.
        file->recordLength = static_cast<int16_t>(keyLength + 4);
        file->keyPartCount = 1;
        file->headerLength = static_cast<int16_t>(headerLengthForNewFile(keyLength + 4, 1, false, UFTYPE_INTERNAL));
        // The table needs its storage before the first key part can be stored in it.
        ASSERT_EQ(resizeKeyPartTable(file, file->headerLength - 15), 0);
        file->keyParts[0] = KeyPart{static_cast<int16_t>(keyPosition), static_cast<uint8_t>(keyLength), 0};
        file->keyPartsLength = keyLength;
        // For an ISAM key file this field holds the number of sorted records. Records after that
        // count form the overflow area, so the value must stay as it is while entries are
        // appended.
        file->version = static_cast<int32_t>(sorted.size());
        file->recordCount = file->version;
        file->swapped = swapped ? 1 : 0;
        file->lockWait = 15;
        int handle = fileOsOpen(path.c_str(), OS_ACCESS_READ_WRITE, OFW_REPLACE);
        ASSERT_GE(handle, FILEOS_FIRST_HANDLE);
        ASSERT_EQ(writeFileHeader(file, handle, swapped ? 0 : 1), 0);
        std::string previous;
        for (size_t i = 0; i < sorted.size(); i++) {
            // The status tells whether the key differs from the one before: AAA, BBB, BBB, CCC
            // gives "#", "#", "!", "#". The first record has no predecessor and is always "#".
            Bytes record{static_cast<uint8_t>(i == 0 || sorted[i].first != previous ? '#' : '!')};
            Bytes e = entryBytes(sorted[i].first, sorted[i].second);
            // In a file of the other byte order just the four bytes of the record number are
            // turned round; key bytes are compared as they stand and keep their order.
            if (swapped)
                std::reverse(e.end() - 4, e.end());
            record.insert(record.end(), e.begin(), e.end());
            ASSERT_EQ(fileOsWrite(handle, record.data(), static_cast<int64_t>(record.size())),
                      static_cast<int64_t>(record.size()));
            previous = sorted[i].first;
        }
        file->handle = static_cast<int16_t>(handle);
        // Comes last because opening checks the sorted count against the records that are really
        // in the file.
        ASSERT_EQ(openIsamIndex(file, handle), 0);
    }
    // Opens the same file again, as another file number's block would.
    void reopen()
    {
        ASSERT_EQ(openIsamIndex(file, file->handle), 0);
    }
    ~KeyFileMaker()
    {
        if (!file)
            return;
        if (file->handle)
            fileOsClose(file->handle);
        // The key parts and the index work area come from the ZV allocator, while the block itself
        // was made with new, so each must go back its own way.
        ZV_FREE(file->keyParts);
        ZV_FREE(file->indexWork);
        delete file;
    }
    // Reads the file afresh on each call, so the tests see what reached the disk and not what a
    // block holds in memory.
    std::string bytes() const { return readFile(path); }
    uint8_t status(int32_t n) const
    {
        // Records count from 1. With 3-byte keys recordLength is 7 and a slot takes 8 bytes, so
        // record 3 starts 16 bytes after the header. A number beyond the end of the file makes
        // at() throw.
        return static_cast<uint8_t>(bytes().at(static_cast<size_t>(file->headerLength + (n - 1) * (file->recordLength + 1))));
    }
    int32_t append(const std::string& key, int32_t record)
    {
        // Receives the number of the new key record, counted through the sorted area and the
        // overflow together: the first append to a file of four sorted records gives 5.
        int32_t n = 0;
        EXPECT_EQ(appendIsamKey(file, entryBytes(key, record).data(), &n), 0);
        return n;
    }
    int remove(const std::string& key, int32_t record)
    {
        int32_t n = 0;
        // Key and data record number together pick the entry, so one of several equal keys can be
        // removed. If there is no such entry, the error is returned before anything is changed.
        if (int error = findIsamKey(file, entryBytes(key, record).data(), &n))
            return error;
        return removeIsamKey(file, n);
    }
};

// A state and the steps on it; each answer is the entry reached, or the error.
struct Cursor {
    fcb* file;
    // Starts zeroed, which stands for "no position yet": a first ISAM_NEXT then gives the first
    // entry. The position lives here and not in the file block, so several cursors can walk one
    // index independently.
    Bytes state;
    int32_t keyRecord = 0;
    explicit Cursor(fcb* f) : file(f), state(static_cast<size_t>(isamStateBytes(f))) {}
    std::string go(int mode, const std::string& key = "")
    {
        int32_t data = 0;
        int error = searchIsam(file, mode, reinterpret_cast<const uint8_t*>(key.data()), static_cast<int>(key.size()),
                               state.data(), &keyRecord, &data, 0);
        // Errors and entries both come back as text, so a test can list them side by side: "4270"
        // for a failed step, "BBA/9" for key BBA of data record 9.
        if (error)
            return std::to_string(error);
        int keyLength = file->recordLength - 4;
        // The key of the entry reached starts at byte 9 of the state. It is read from there and
        // not from the search key, which may be just its beginning.
        return std::string(reinterpret_cast<const char*>(state.data() + 9), static_cast<size_t>(keyLength)) + "/" +
               std::to_string(data);
    }
};

struct Isam : ::testing::Test {
    TempDir dir;
};

TEST_F(Isam, StatusBytesAndSortedCountAsStored)
{
    KeyFileMaker k;
    k.make(dir.file("k.int"), 3, {{"BBB", 2}, {"AAA", 1}, {"BBB", 3}, {"CCC", 4}});
    std::string bytes = k.bytes();
    int32_t version;
    memcpy(&version, bytes.data() + 4, 4);
    EXPECT_EQ(version, 4);
    EXPECT_EQ(k.status(1), '#');
    EXPECT_EQ(k.status(2), '#');
    EXPECT_EQ(k.status(3), '!');
    EXPECT_EQ(k.status(4), '#');

    // A WRITE appends " " and clears bit 0x01 of the first sorted record after it.
    EXPECT_EQ(k.append("BBA", 9), 5);
    EXPECT_EQ(k.status(5), ' ');
    EXPECT_EQ(k.status(2), '#' & ~ISAM_NO_OVERFLOW_BEFORE);
    EXPECT_EQ(k.status(1), '#');
    // DELETE writes 0x44 and passes the mark on to the next live sorted record.
    EXPECT_EQ(k.remove("BBB", 2), 0);
    EXPECT_EQ(k.status(2), ISAM_DELETED);
    EXPECT_EQ(k.status(3), '!' & ~ISAM_NO_OVERFLOW_BEFORE);
    Cursor c(k.file);
    // Two characters are enough for a 3-byte key: "BB" matches by prefix. BBA comes from the
    // overflow and the next step returns to the sorted area, so the reader merges both.
    EXPECT_EQ(c.go(ISAM_KEY_EQUAL, "BB"), "BBA/9");
    EXPECT_EQ(c.go(ISAM_NEXT), "BBB/3");
    // Deleting an overflow record leaves the sorted marks alone.
    EXPECT_EQ(k.remove("BBA", 9), 0);
    EXPECT_EQ(k.status(5), ISAM_DELETED);
    EXPECT_EQ(k.status(4), '#');
    // A deleted entry can no longer be found, so a second removal is an error and not a silent
    // success.
    EXPECT_EQ(ERR_KEY_NOT_FOUND, k.remove("BBA", 9));
}

TEST_F(Isam, SecondWriteIntoTheSameGapMarksNothing)
{
    KeyFileMaker k;
    k.make(dir.file("k.int"), 1, {{"A", 1}, {"C", 2}, {"E", 3}});
    // B falls between A and C, so the mark is cleared on C, which is record 2.
    k.append("B", 4);
    EXPECT_EQ(k.status(2), '#' & ~ISAM_NO_OVERFLOW_BEFORE);
    // Put the mark back by hand: a WRITE that remembers its gap does not look again.
    int handle = k.file->handle;
    uint8_t hash = '#';
    // One slot past the header is record 2. The byte goes straight to the file, so the index's
    // remembered gap knows nothing of the change.
    ASSERT_EQ(qkshareWriteAt(handle, &hash, 1, k.file->headerLength + (k.file->recordLength + 1)), 1);
    // The same gap again: if the append had looked at the mark, record 2 would have lost its bit
    // once more.
    k.append("B", 5);
    EXPECT_EQ(k.status(2), '#');
    // Outside the gap the mark is set again.
    k.append("D", 6);
    EXPECT_EQ(k.status(3), '#' & ~ISAM_NO_OVERFLOW_BEFORE);
}

TEST_F(Isam, EqualKeysInBothAreasGiveTheLowestRecordNumber)
{
    // The remembered gap holds record numbers too: an entry of its low key
    // with a smaller record number sorts before a sorted record of that key.
    KeyFileMaker k;
    k.make(dir.file("k.int"), 1, {{"A", 5}, {"B", 1}});
    // A/9 sorts after A/5 and before B/1, and that gap is now remembered. A/2 has the same key but
    // belongs before A/5, so a comparison of keys alone would wrongly take it for an entry of the
    // remembered gap.
    k.append("A", 9);
    k.append("A", 2);
    Cursor c(k.file);
    EXPECT_EQ(c.go(ISAM_KEY_EQUAL, "A"), "A/2");
    EXPECT_EQ(c.go(ISAM_NEXT), "A/5");
    EXPECT_EQ(c.go(ISAM_NEXT), "A/9");
    EXPECT_EQ(c.go(ISAM_NEXT), "B/1");
    EXPECT_EQ(c.go(ISAM_NEXT), "4270");
    // The failed step past the end left the cursor on B/1, so one step back gives A/9. A cursor
    // moved beyond the last entry would have given B/1 again.
    EXPECT_EQ(c.go(ISAM_PREVIOUS), "A/9");
    EXPECT_EQ(c.go(ISAM_PREVIOUS), "A/5");
    EXPECT_EQ(c.go(ISAM_PREVIOUS), "A/2");
    EXPECT_EQ(c.go(ISAM_PREVIOUS), "4270");
}

// The read modes on small indexes: each row a file and a series of calls
// on one state, with the answers expected.
struct ModeCase {
    const char* name;
    // The three lists are applied in this order: the file is made from the sorted entries, then
    // overflow entries are appended, then entries are deleted from either area.
    std::vector<Entry> sorted;
    std::vector<Entry> overflow;
    std::vector<Entry> deleted;
    // Calls and answers run in parallel and share one cursor, so an answer depends on the calls
    // before it in the row.
    std::vector<std::pair<int, std::string>> calls;   // mode, search key
    std::vector<std::string> answers;
};

TEST_F(Isam, ReadModesOnSmallIndexes)
{
    // As the answers show, 107 finds a key by prefix and 108 the first key not less; 104 repeats
    // the current entry, 110 steps forward, 105 steps back and 109 goes to the last. In the row
    // "deleted entries" A/1 and BB/4 remain, so a search for "B" gives BB/4. Steps that fail leave
    // the position alone.
    const std::vector<ModeCase> cases = {
        {"empty", {}, {}, {},
         {{104, ""}, {110, ""}, {105, ""}, {109, ""}, {107, "A"}, {108, "A"}},
         {"4270", "4270", "4270", "4270", "4272", "4272"}},
        {"one sorted entry", {{"M", 1}}, {}, {},
         {{107, "M"}, {104, ""}, {110, ""}, {105, ""}, {109, ""}, {105, ""}, {108, "A"}, {108, "N"}, {107, "A"}},
         {"M/1", "M/1", "4270", "4270", "M/1", "4270", "M/1", "4272", "4272"}},
        {"one overflow entry", {}, {{"M", 1}}, {},
         {{110, ""}, {110, ""}, {109, ""}, {107, "M"}, {108, "N"}},
         {"M/1", "4270", "M/1", "M/1", "4272"}},
        {"duplicate keys", {{"K", 3}, {"K", 1}, {"L", 2}}, {{"K", 7}, {"J", 8}}, {},
         {{107, "K"}, {110, ""}, {110, ""}, {110, ""}, {105, ""}, {108, "K"}, {105, ""}, {109, ""}, {105, ""}},
         {"K/1", "K/3", "K/7", "L/2", "K/7", "K/1", "J/8", "L/2", "K/7"}},
        {"deleted entries", {{"A", 1}, {"B", 2}, {"C", 3}}, {{"BB", 4}}, {{"B", 2}, {"C", 3}},
         {{107, "B"}, {108, "B"}, {110, ""}, {109, ""}, {105, ""}, {105, ""}, {110, ""}},
         {"BB/4", "BB/4", "4270", "BB/4", "A/1", "4270", "BB/4"}},
    };
    for (const ModeCase& t : cases) {
        SCOPED_TRACE(t.name);
        KeyFileMaker k;
        int keyLength = 2;
        // Keys in the file have a fixed length of 2, so "K" is stored with a blank after it.
        // Search keys stay unpadded and match by prefix, and the blanks are taken out of each
        // answer before it is compared.
        auto pad = [&](std::string s) { s.resize(static_cast<size_t>(keyLength), ' '); return s; };
        std::vector<Entry> sorted;
        for (auto& [key, record] : t.sorted)
            sorted.emplace_back(pad(key), record);
        // The address difference is the row's index and gives every case a file of its own.
        k.make(dir.file(std::string("k") + std::to_string(&t - cases.data()) + ".int"), keyLength, sorted);
        for (auto& [key, record] : t.overflow)
            k.append(pad(key), record);
        for (auto& [key, record] : t.deleted)
            ASSERT_EQ(k.remove(pad(key), record), 0);
        Cursor c(k.file);
        for (size_t i = 0; i < t.calls.size(); i++) {
            std::string answer = c.go(t.calls[i].first, t.calls[i].second);
            answer.erase(std::remove(answer.begin(), answer.end(), ' '), answer.end());
            EXPECT_EQ(answer, t.answers[i]) << "call " << i << " mode " << t.calls[i].first;
        }
    }
}

// A randomised run against an ordered set: a sorted area, then WRITEs growing
// the overflow, deletions, searches and steps, with the index reopened now
// and then (a fresh probe table and no remembered gap).
TEST_F(Isam, RandomisedAgainstAnOrderedSet)
{
    // The seeds vary the shape of the index. Odd ones draw from 4 letters, giving 64 possible keys
    // and many duplicates; even ones draw from 12, giving 1728. Seed 3 starts with no sorted
    // records, so all of its entries are overflow.
    for (int seed = 1; seed <= 4; seed++) {
        SCOPED_TRACE(seed);
        std::mt19937 random(static_cast<unsigned>(seed));
        const int keyLength = 3;
        auto randomKey = [&]() {
            std::string key;
            for (int i = 0; i < keyLength; i++)
                key += static_cast<char>('a' + random() % (seed % 2 ? 4 : 12));
            return key;
        };
        // A set of pairs orders by key and then by record number, exactly the order the index
        // promises, so its iterators can predict every answer.
        std::set<Entry> oracle;
        std::vector<Entry> sorted;
        // Record numbers are never reused, so entries stay distinct even when their keys are equal
        // and the set drops none of them.
        int32_t next = 1;
        int initial = seed == 3 ? 0 : 300 + static_cast<int>(random() % 400);
        for (int i = 0; i < initial; i++)
            sorted.emplace_back(randomKey(), next++);
        oracle.insert(sorted.begin(), sorted.end());
        KeyFileMaker k;
        k.make(dir.file("r" + std::to_string(seed) + ".int"), keyLength, sorted);
        Cursor c(k.file);
        auto text = [](const Entry& e) { return e.first + "/" + std::to_string(e.second); };
        for (int step = 0; step < 1500; step++) {
            // Out of 100 draws, 35 append, 15 delete, 25 search, 3 go to the last entry, 2 reopen
            // and 1 walks the whole index; the other 19 do nothing. With nothing left to delete, a
            // delete draw becomes a search.
            int what = static_cast<int>(random() % 100);
            if (what < 35) {
                Entry e{randomKey(), next++};
                k.append(e.first, e.second);
                oracle.insert(e);
            } else if (what < 50 && !oracle.empty()) {
                auto it = oracle.begin();
                std::advance(it, static_cast<long>(random() % oracle.size()));
                ASSERT_EQ(k.remove(it->first, it->second), 0) << text(*it);
                oracle.erase(it);
            } else if (what < 75) {
                // Between one and three characters, so partial keys are searched as often as
                // chance gives them.
                std::string key = randomKey().substr(0, 1 + random() % keyLength);
                bool equal = random() % 2 == 0;
                // The lowest possible number places the bound before every entry with this key,
                // and a short key sorts before its extensions. For "ab" the bound may be abc/7,
                // which both modes accept, or acb/3, which only the not-less search may return.
                auto it = oracle.lower_bound(Entry{key, INT32_MIN});
                std::string expected = it == oracle.end() || (equal && it->first.compare(0, key.size(), key) != 0)
                                           ? "4272"
                                           : text(*it);
                ASSERT_EQ(c.go(equal ? ISAM_KEY_EQUAL : ISAM_KEY_NOT_LESS, key), expected) << key;
                // After a failed search the iterator may stand at the end or on an entry that does
                // not match, so there is nothing to step from.
                if (expected == "4272")
                    continue;
                // A few steps either way from the entry found.
                bool forward = random() % 2 == 0;
                for (int s = 0; s < 4; s++) {
                    std::string want;
                    if (forward) {
                        ++it;
                        want = it == oracle.end() ? "4270" : text(*it);
                    } else {
                        // At the front the iterator stays where it is and the step must fail;
                        // otherwise it moves back first and is then read.
                        want = it == oracle.begin() ? "4270" : text(*--it);
                    }
                    ASSERT_EQ(c.go(forward ? ISAM_NEXT : ISAM_PREVIOUS), want) << "step " << s;
                    // Going forward, the iterator now stands at the end of the set and must not be
                    // advanced again.
                    if (want == "4270")
                        break;
                }
            } else if (what < 78) {
                ASSERT_EQ(c.go(ISAM_LAST), oracle.empty() ? "4270" : text(*oracle.rbegin()));
            } else if (what < 80) {
                // The cursor c is kept across the reopening, so positions held by callers must not
                // depend on the index's working memory.
                k.reopen();
            } else if (what < 81) {
                // The whole index, front to back.
                Cursor walk(k.file);
                for (const Entry& e : oracle)
                    ASSERT_EQ(walk.go(ISAM_NEXT), text(e));
                ASSERT_EQ(walk.go(ISAM_NEXT), "4270");
            }
        }
    }
}

TEST_F(Isam, FileOfTheOtherByteOrderKeepsItsRecordNumbers)
{
    KeyFileMaker k;
    // The four bytes of the number all differ, so a swap that is left out or done twice would give
    // another value.
    k.make(dir.file("s.int"), 2, {{"AA", 0x01020304}, {"BB", 7}}, 1, true);
    k.append("AB", 0x0A0B0C0D);
    std::string bytes = k.bytes();
    size_t third = static_cast<size_t>(k.file->headerLength + 2 * (k.file->recordLength + 1));
    // The third record starts two slots of 7 bytes after the header; one status byte and two key
    // bytes precede its number. The file holds 0A 0B 0C 0D, whereas a little-endian machine keeps
    // 0D first in memory.
    EXPECT_EQ(bytes.substr(third + 3, 4), std::string("\x0A\x0B\x0C\x0D", 4));
    Cursor c(k.file);
    EXPECT_EQ(c.go(ISAM_KEY_EQUAL, "A"), "AA/" + std::to_string(0x01020304));
    EXPECT_EQ(c.go(ISAM_NEXT), "AB/" + std::to_string(0x0A0B0C0D));
}

TEST_F(Isam, SortedCountBeyondTheFileIsRefused)
{
    KeyFileMaker k;
    k.make(dir.file("k.int"), 2, {{"AA", 1}});
    // Only the block in memory is changed: it now claims five sorted records while the file holds
    // one. Opening must refuse this, or searches would probe beyond the end of the file.
    k.file->version = 5;
    EXPECT_EQ(openIsamIndex(k.file, k.file->handle), ERR_HEADER_COUNT);
}

// A data file of internal records behind one or two key files, and its file numbers.
struct KeyedData {
    // The data block is a plain member, unlike the key files' blocks, so the destructor frees just
    // its key part table and closes its handle.
    fcb data;
    KeyFileMaker first, second;
    // Declared after the key files and so destroyed before them. Both units borrow the key files'
    // blocks.
    ufcb unit, other;
    std::vector<std::string> records;
    std::string path;

    // Rows need at least four characters, as both keys are cut from them. Row i becomes data
    // record i + 1, and that number goes into both key files.
    void make(const std::string& folder, const std::vector<std::string>& rows, int recordLength)
    {
        path = folder + "/d.int";
        data.kind = UFTYPE_INTERNAL;
        data.recordLength = static_cast<int16_t>(recordLength);
        data.headerLength = static_cast<int16_t>(headerLengthForNewFile(recordLength, 0, false, UFTYPE_INTERNAL));
        data.recordCount = static_cast<int32_t>(rows.size());
        int handle = fileOsOpen(path.c_str(), OS_ACCESS_READ_WRITE, OFW_REPLACE);
        ASSERT_GE(handle, FILEOS_FIRST_HANDLE);
        ASSERT_EQ(writeFileHeader(&data, handle, 1), 0);
        for (const std::string& row : rows) {
            // The leading blank is the status byte. Shorter rows are filled with blanks so that
            // every slot has recordLength + 1 bytes.
            std::string record = " " + row;
            record.resize(static_cast<size_t>(recordLength + 1), ' ');
            ASSERT_EQ(fileOsWrite(handle, record.data(), static_cast<int64_t>(record.size())),
                      static_cast<int64_t>(record.size()));
        }
        data.handle = static_cast<int16_t>(handle);
        // For three rows of 6 bytes this is 21 bytes after the header. It must match what was just
        // written, since new records go to the end of the area.
        data.recordAreaEnd = data.headerLength + static_cast<int64_t>(rows.size()) * (recordLength + 1);
        data.lockWait = 15;
        // Key 1: bytes 1 and 2 of the record; key 2: bytes 3 and 4.
        std::vector<Entry> one, two;
        for (size_t i = 0; i < rows.size(); i++) {
            one.emplace_back(rows[i].substr(0, 2), static_cast<int32_t>(i + 1));
            two.emplace_back(rows[i].substr(2, 2), static_cast<int32_t>(i + 1));
        }
        // The last argument has to agree with the substrings above: keys are later built from the
        // data record by this position, and another value would look for entries that do not
        // exist.
        first.make(folder + "/k1.int", 2, one, 1);
        second.make(folder + "/k2.int", 2, two, 3);
        for (ufcb* u : {&unit, &other}) {
            u->uffcb = &data;
            u->ufreclen = static_cast<int16_t>(recordLength);
            u->ufrecbytes = recordLength + 1;
            u->ufaccess = ACCESS_KEYED;
            u->uftype = UFTYPE_INTERNAL;
            u->ufmode = OPEN_OUTIN;
            // Two more bytes than the record, because the buffer starts with an int16 length and
            // the data follows at offset 2.
            u->uflinebuf = static_cast<uint8_t*>(ZV_CALLOC(1, static_cast<size_t>(recordLength) + 2));
        }
        unit.ufkbfcb = first.file;
        other.ufkbfcb = second.file;
        unit.ufnbr = 1;
        other.ufnbr = 2;
        // Links both units to the data file. A write or delete through the first unit follows this
        // chain to the second key file, so leaving out a link would leave that file's keys behind.
        data.firstIndexUser = &unit;
        unit.ufnextindex = &other;
    }
    ~KeyedData()
    {
        for (ufcb* u : {&unit, &other}) {
            ZV_FREE(u->uflinebuf);
            ZV_FREE(u->uflastkey);
            // The units are destroyed after this body has run, so they must not keep pointers to
            // memory that is already released or that belongs to another member. The lines below
            // clear the borrowed blocks for the same reason.
            u->uflinebuf = u->uflastkey = nullptr;
        }
        unit.uffcb = other.uffcb = nullptr;
        unit.ufkbfcb = other.ufkbfcb = nullptr;
        unit.ufnextindex = nullptr;
        if (data.handle)
            fileOsClose(data.handle);
        ZV_FREE(data.keyParts);
        data.keyParts = nullptr;
    }
};

TEST_F(Isam, DeleteTakesEveryKeyFromTheRecordAsStored)
{
    KeyedData d;
    d.make(dir.path(), {"AAXX", "BBYY", "CCZZ"}, 6);
    // The record buffer holds something else: the keys come from the file.
    memcpy(d.unit.uflinebuf + 2, "QQQQQQ", 6);
    d.unit.ufcurrent = 2;
    // With 0 the unit has no key record number at hand, so the entry for BB has to be found by its
    // key.
    d.unit.uffirst = 0;
    ASSERT_EQ(deleteIsamKeys(&d.unit), 0);
    EXPECT_EQ(d.first.status(2), ISAM_DELETED);
    EXPECT_EQ(d.second.status(2), ISAM_DELETED);
    EXPECT_EQ(d.first.status(1), '#');
    EXPECT_EQ(d.second.status(3), '#');
}

TEST_F(Isam, DeleteWithAnEntryMissingChangesNothing)
{
    KeyedData d;
    d.make(dir.path(), {"AAXX", "BBYY", "CCZZ"}, 6);
    ASSERT_EQ(d.second.remove("YY", 2), 0);
    // Copies of both files, compared byte by byte after the failures, so even a changed status
    // byte would be noticed.
    std::string before = d.first.bytes();
    std::string data = readFile(d.path);
    d.unit.ufcurrent = 2;
    d.unit.uffirst = 2;
    // The first key file does hold BB, yet it must stay untouched: every entry has to be found
    // before the first one is marked as deleted.
    EXPECT_EQ(deleteIsamKeys(&d.unit), ERR_KEY_NOT_FOUND);
    EXPECT_EQ(d.first.bytes(), before);
    // Through the dispatcher the data record stays too.
    EXPECT_EQ(fileio(&d.unit, FILEIO_DELETE_KEYED), ERR_KEY_NOT_FOUND);
    EXPECT_EQ(d.first.bytes(), before);
    EXPECT_EQ(readFile(d.path), data);
    // A record whose entries are all there goes with them.
    d.unit.ufcurrent = 3;
    d.unit.uffirst = 0;
    ASSERT_EQ(fileio(&d.unit, FILEIO_DELETE_KEYED), 0);
    EXPECT_EQ(d.first.status(3), ISAM_DELETED);
    EXPECT_EQ(d.second.status(3), ISAM_DELETED);
}

TEST_F(Isam, RewriteReplacesTheKeyRecord)
{
    KeyedData d;
    d.make(dir.path(), {"AAXX", "BBYY", "CCZZ"}, 6);
    // The old key record is passed without a length and the new one with it; mixing up the two
    // forms would shift the key by two bytes.
    Bytes old = keyRecordBytes("BB", 2);
    Bytes newKey = countedKeyRecord(keyRecordBytes("ZA", 2));
    d.unit.ufcurrent = 2;
    ASSERT_EQ(rewriteIsamKey(0, old.data(), newKey.data(), 2, d.first.file, &d.unit), 0);
    // Three sorted records are in the file, so the new entry is appended as the fourth, and the
    // unit's position follows it there.
    EXPECT_EQ(d.unit.uffirst, 4);
    EXPECT_EQ(d.first.status(2), ISAM_DELETED);
    Cursor c(d.first.file);
    EXPECT_EQ(c.go(ISAM_KEY_EQUAL, "B"), "4272");
    EXPECT_EQ(c.go(ISAM_LAST), "ZA/2");
}

// Key-only reads: key, record number and sorted position, or only key and
// record number when the record buffer is shorter; a failed read leaves the
// position and the file number's record as they were.
TEST_F(Isam, KeyOnlyReadsFillTheRecordBuffer)
{
    // A key of 2 bytes and a number of 4 fill 6 bytes, so the first length has no room for the
    // position. With it 10 bytes are needed, which the second length offers.
    for (int recordLength : {6, 12}) {
        SCOPED_TRACE(recordLength);
        // A folder for each round, as KeyedData uses fixed file names. It is declared before d, so
        // the files are closed before the folder goes.
        TempDir folder;
        KeyedData d;
        std::vector<std::string> rows = {"AAXX", "BBYY", "CCZZ"};
        for (std::string& row : rows)
            row.resize(static_cast<size_t>(recordLength), '.');
        d.make(folder.path(), rows, recordLength);
        std::string search = counted("BB");
        // The unit keeps a bare pointer into this string, so the string must live as long as reads
        // may use it.
        d.unit.ufsearchkey = reinterpret_cast<uint8_t*>(search.data());
        ASSERT_EQ(readByKeyIsam(&d.unit, ISAM_KEY_EQUAL, KEYREAD_KEY_ONLY, readIndexedRecord), 0);
        int16_t length;
        memcpy(&length, d.unit.uflinebuf, 2);
        Bytes expected = entryBytes("BB", 2);
        if (recordLength >= 10) {
            // BB is the second sorted record; the position is the number of the key record, which
            // here happens to equal the data record number.
            int32_t position = 2;
            expected.insert(expected.end(), reinterpret_cast<uint8_t*>(&position), reinterpret_cast<uint8_t*>(&position) + 4);
        }
        ASSERT_EQ(length, static_cast<int16_t>(expected.size()));
        EXPECT_EQ(Bytes(d.unit.uflinebuf + 2, d.unit.uflinebuf + 2 + length), expected);
        EXPECT_EQ(d.unit.ufcurrent, 2);
        EXPECT_EQ(d.unit.uffirst, 2);
        EXPECT_EQ(d.unit.ufbykey, 1);

        std::string missing = counted("ZZ");
        d.unit.ufsearchkey = reinterpret_cast<uint8_t*>(missing.data());
        EXPECT_EQ(readByKeyIsam(&d.unit, ISAM_KEY_EQUAL, KEYREAD_KEY_ONLY, readIndexedRecord), ERR_KEY_NOT_FOUND);
        EXPECT_EQ(d.unit.ufcurrent, 2);
        // Carries on from BB to record 3: the failed search for ZZ has not moved the position.
        ASSERT_EQ(readByKeyIsam(&d.unit, ISAM_NEXT, KEYREAD_KEY_ONLY, readIndexedRecord), 0);
        EXPECT_EQ(d.unit.ufcurrent, 3);
        EXPECT_EQ(readByKeyIsam(&d.unit, ISAM_NEXT, KEYREAD_KEY_ONLY, readIndexedRecord), ERR_END_OF_FILE);
        resetIsamPosition(&d.unit);
        ASSERT_EQ(readByKeyIsam(&d.unit, ISAM_NEXT, KEYREAD_KEY_ONLY, readIndexedRecord), 0);
        EXPECT_EQ(d.unit.ufcurrent, 1);
        // The strings of this round are destroyed before d, so the unit must not be left pointing
        // into them.
        d.unit.ufsearchkey = nullptr;
    }
}

// Fills a unit's buffer the way a write expects it: the int16 length first, the data from offset
// 2. The text must not be longer than the unit's record length, because nothing is checked here.
void setRecord(ufcb* unit, const std::string& data)
{
    memcpy(unit->uflinebuf + 2, data.data(), data.size());
    auto length = static_cast<int16_t>(data.size());
    memcpy(unit->uflinebuf, &length, 2);
}

uint8_t storedStatus(const KeyedData& d, int32_t n)
{
    return static_cast<uint8_t>(readFile(d.path).at(static_cast<size_t>(d.data.headerLength + (n - 1) * (d.data.recordLength + 1))));
}

TEST_F(Isam, WriteThatFailsLeavesNeitherRecordNorKeys)
{
    KeyedData d;
    d.make(dir.path(), {"AA11", "BB22", "CC33"}, 4);
    // The second key file's part is a date: letters there fail the key builder.
    d.second.file->keyParts[0].flags = KEYFLAG_YEAR;
    setRecord(&d.unit, "DDxx");
    d.unit.ufcurrent = 0;
    // The first key, DD, could be built without trouble; the second, "xx", cannot. All keys
    // therefore have to be built before the data record or the first key is written.
    EXPECT_EQ(fileio(&d.unit, FILEIO_WRITE_KEYED), ERR_BAD_DATE_KEY);
    // Refused before anything is written: no slot at the data file's end.
    EXPECT_EQ(readFile(d.path).size(), static_cast<size_t>(d.data.headerLength + 3 * (d.data.recordLength + 1)));
    Cursor c(d.first.file);
    // No entry may be left that points to a record which was never written.
    EXPECT_EQ(c.go(ISAM_KEY_EQUAL, "DD"), "4272");

    // The retry finds the key once, on the record written this time.
    setRecord(&d.unit, "DD44");
    d.unit.ufcurrent = 0;
    // The second key is now "44", which the key builder accepts. The record takes slot 4, the very
    // one the failed attempt would have used.
    ASSERT_EQ(fileio(&d.unit, FILEIO_WRITE_KEYED), 0);
    EXPECT_EQ(d.unit.ufcurrent, 4);
    EXPECT_EQ(d.unit.uffirst, 4);
    EXPECT_EQ(storedStatus(d, 4), RECORD_ACTIVE);
    EXPECT_EQ(c.go(ISAM_KEY_EQUAL, "DD"), "DD/4");
    EXPECT_EQ(c.go(ISAM_NEXT), "4270");
    Cursor second(d.second.file);
    EXPECT_EQ(second.go(ISAM_KEY_EQUAL, "44"), "44/4");
}

// The keyed reads pass over data records deleted under their keys.
TEST_F(Isam, ReadModesPassOverDeletedDataRecords)
{
    KeyedData d;
    d.make(dir.path(), {"AA11", "BB22", "BB33", "CC44"}, 4);
    uint8_t deleted = RECORD_DELETED;
    // Marks records 2 and 4 as deleted in the data file alone; slots are 5 bytes, 4 of data and
    // the status. Their entries stay in both key files, so the reads do reach them and have to
    // pass over them.
    for (int32_t n : {2, 4})
        ASSERT_EQ(qkshareWriteAt(d.data.handle, &deleted, 1, d.data.headerLength + (n - 1) * 5), 1);
    d.data.filePos = -1;
    struct Call {
        int mode;
        const char* key;
        int answer;
        // The data record the unit must be on after the call; a call that fails has to leave it
        // unchanged.
        int32_t current;
    };
    // BB leads to record 2 first, which is deleted, so record 3 is returned. CC has just record 4
    // and is not found. The next step from 3 meets only the deleted 4 and reports the end; the
    // step back passes over 2 to record 1, and the last live record is 3.
    const std::vector<Call> calls = {
        {ISAM_KEY_EQUAL, "BB", 0, 3}, {ISAM_KEY_EQUAL, "CC", ERR_KEY_NOT_FOUND, 3}, {ISAM_KEY_NOT_LESS, "C", ERR_KEY_NOT_FOUND, 3},
        {ISAM_CURRENT, "", 0, 3},     {ISAM_NEXT, "", ERR_END_OF_FILE, 3},   {ISAM_PREVIOUS, "", 0, 1},
        {ISAM_PREVIOUS, "", ERR_END_OF_FILE, 1}, {ISAM_LAST, "", 0, 3},      {ISAM_NEXT, "", ERR_END_OF_FILE, 3},
    };
    for (size_t i = 0; i < calls.size(); i++) {
        std::string search = counted(calls[i].key);
        d.unit.ufsearchkey = reinterpret_cast<uint8_t*>(search.data());
        EXPECT_EQ(readByKeyIsam(&d.unit, calls[i].mode, KEYREAD_RECORD, readIndexedRecord), calls[i].answer) << "call " << i;
        EXPECT_EQ(d.unit.ufcurrent, calls[i].current) << "call " << i;
        if (calls[i].answer == 0) {
            const char* rows[] = {"AA11", "BB22", "BB33", "CC44"};
            // Compares the data as well as the number, so a record passed over must not leave its
            // contents in the buffer.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(d.unit.uflinebuf + 2), 4), rows[calls[i].current - 1]);
        }
        d.unit.ufsearchkey = nullptr;
    }
    resetIsamPosition(&d.unit);
    EXPECT_EQ(readByKeyIsam(&d.unit, ISAM_NEXT, KEYREAD_RECORD, readIndexedRecord), 0);
    EXPECT_EQ(d.unit.ufcurrent, 1);
}

// One process WRITEs new records through a keyed file number while another
// REWRITEs keys of the same key file: every key record lands in a slot of
// its own.
TEST_F(Isam, WriteAndRewriteInTwoProcessesLoseNothing)
{
    // The rows run from A000 to A799. The first key is the first two bytes, so a hundred records
    // share each of the keys A0 to A7 and the rewrites work among many duplicates.
    const int perProcess = 800;
    std::vector<std::string> rows;
    for (int i = 0; i < perProcess; i++) {
        char row[8];
        snprintf(row, sizeof row, "A%03d", i);
        rows.emplace_back(row);
    }
    KeyedData d;
    d.make(dir.path(), rows, 4);
    // A starting gate: each child blocks in read until every copy of the write end is closed, so
    // both begin their work together.
    int barrier[2];
    ASSERT_EQ(pipe(barrier), 0);
    pid_t children[2];
    for (int p = 0; p < 2; p++) {
        children[p] = fork();
        if (children[p] == 0) {
            // A child has to close its own copy of the write end, or its read would never see the
            // end of the pipe.
            close(barrier[1]);
            char none;
            (void)!read(barrier[0], &none, 1);
            // Handles inherited through fork share one file position with the parent and the other
            // child. Opening the files again gives this process a position of its own.
            d.data.handle = static_cast<int16_t>(fileOsOpen(d.path.c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING));
            for (KeyFileMaker* k : {&d.first, &d.second}) {
                k->file->handle = static_cast<int16_t>(fileOsOpen(k->path.c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING));
                if (k->file->handle < FILEOS_FIRST_HANDLE || openIsamIndex(k->file, k->file->handle) != 0)
                    _exit(2);
            }
            // Open for shared output, so the file layer has to reckon with another process
            // changing the same files.
            d.unit.ufshare = SHARE_SHR_OUTPUT;
            d.other.ufshare = SHARE_SHR_OUTPUT;
            int failures = 0;
            for (int i = 0; i < perProcess; i++) {
                char key[8];
                if (p == 0) {
                    snprintf(key, sizeof key, "W%03d", i);
                    setRecord(&d.unit, key);
                    d.unit.ufcurrent = 0;
                    failures += fileio(&d.unit, FILEIO_WRITE_KEYED) != 0;
                } else {
                    char old[8];
                    snprintf(old, sizeof old, "A%03d", i);
                    snprintf(key, sizeof key, "R%03d", i);
                    // The number picks the one entry among a hundred equal keys: for i = 250 the
                    // entry A2 of record 251 is replaced by R2 of record 251.
                    Bytes newKey = countedKeyRecord(keyRecordBytes(std::string(key, 2), i + 1));
                    d.unit.ufcurrent = i + 1;
                    failures += rewriteIsamKey(0, keyRecordBytes(std::string(old, 2), i + 1).data(), newKey.data(), 2,
                                               d.first.file, &d.unit) != 0;
                }
            }
            // The result travels in the exit status, as a failed expectation in a child would not
            // reach the parent: 1 means failed calls, 2 failed preparation. _exit skips
            // destructors, so the child does not remove the folder the parent still uses.
            _exit(failures == 0 ? 0 : 1);
        }
    }
    close(barrier[0]);
    // Closing the last write end lets both children go.
    close(barrier[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // The first key file's keys are the record's first two bytes.
    std::multiset<std::string> seen;
    Cursor walk(d.first.file);
    // The walk ends at the first "4270". Using a multiset means that an entry present twice is
    // counted twice and spoils the total.
    for (std::string got; (got = walk.go(ISAM_NEXT)) != "4270";)
        seen.insert(got);
    // The 800 entries rewritten from A to R and the 800 newly written W entries; an A entry left
    // over would raise the count.
    EXPECT_EQ(seen.size(), static_cast<size_t>(2 * perProcess));
    for (int i = 0; i < perProcess; i++) {
        // For i = 250 the group is 2, so R2/251 and W2/1051 are expected. Just one process adds
        // data records, so its writes take the numbers after 800 in order.
        std::string group = std::to_string(i / 100);
        EXPECT_EQ(seen.count("R" + group + "/" + std::to_string(i + 1)), 1u) << i;
        EXPECT_EQ(seen.count("W" + group + "/" + std::to_string(perProcess + i + 1)), 1u) << i;
    }
}

// Two processes rewrite keys of one shared key file at once: each rewrite
// deletes one entry and appends another under the update marker, so no
// appended entry overwrites another and every key stays findable.
TEST_F(Isam, TwoProcessesRewritingAtOnceLoseNothing)
{
    const int perProcess = 600;
    std::vector<Entry> sorted;
    for (int i = 0; i < 2 * perProcess; i++) {
        char key[8];
        // Keys alternate between the two processes, A for one and B for the other, so their
        // deletions interleave throughout the sorted area. For i = 5 this gives B002 with record
        // 6.
        snprintf(key, sizeof key, "%c%03d", i % 2 ? 'B' : 'A', i / 2);
        sorted.emplace_back(key, i + 1);
    }
    KeyFileMaker k;
    k.make(dir.file("shared.int"), 4, sorted);
    std::string path = k.path;
    // Both start together when the barrier pipe closes.
    int barrier[2];
    ASSERT_EQ(pipe(barrier), 0);
    pid_t children[2];
    for (int p = 0; p < 2; p++) {
        children[p] = fork();
        if (children[p] == 0) {
            close(barrier[1]);
            char none;
            (void)!read(barrier[0], &none, 1);
            int handle = fileOsOpen(path.c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING);
            k.file->handle = static_cast<int16_t>(handle);
            // Frees the child's own copy of the work area taken over from the parent, so that
            // opening builds a new one for this process.
            ZV_FREE(k.file->indexWork);
            k.file->indexWork = nullptr;
            if (handle < FILEOS_FIRST_HANDLE || openIsamIndex(k.file, handle) != 0)
                _exit(2);
            ufcb unit;
            unit.ufshare = SHARE_SHR_OUTPUT;   // record locking off: the marker is taken all the same
            unit.ufkbfcb = k.file;
            int failures = 0;
            for (int i = 0; i < perProcess; i++) {
                char oldKey[8], newKey[8];
                snprintf(oldKey, sizeof oldKey, "%c%03d", p ? 'B' : 'A', i);
                snprintf(newKey, sizeof newKey, "%c%03d", p ? 'D' : 'C', i);
                // Must repeat the numbering of the sorted rows, or the old entry is not found: p =
                // 1 and i = 2 give 6, the record of B002.
                int32_t record = 2 * i + p + 1;
                Bytes old = keyRecordBytes(oldKey, record);
                Bytes newRecord = countedKeyRecord(keyRecordBytes(newKey, record));
                unit.ufcurrent = record;
                // Failures are added up and the loop goes on, so that this process keeps competing
                // with the other one to the end.
                failures += rewriteIsamKey(0, old.data(), newRecord.data(), 4, k.file, &unit) != 0;
            }
            unit.ufkbfcb = nullptr;
            _exit(failures == 0 ? 0 : 1);
        }
    }
    close(barrier[0]);
    close(barrier[1]);
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    ASSERT_EQ(k.file->recordLength, 8);
    Cursor walk(k.file);
    std::set<std::string> seen;
    for (;;) {
        std::string got = walk.go(ISAM_NEXT);
        if (got == "4270")
            break;
        seen.insert(got);
    }
    // Two overlapping appends would leave fewer than 1200 different entries, and an old entry that
    // survived would leave more.
    EXPECT_EQ(seen.size(), static_cast<size_t>(2 * perProcess));
    for (int i = 0; i < 2 * perProcess; i++) {
        char key[8];
        snprintf(key, sizeof key, "%c%03d", i % 2 ? 'D' : 'C', i / 2);
        // A new cursor for each key, so a key must be found by the search itself, without help
        // from an earlier position. For i = 5 the answer is D002/6: the key has changed and the
        // record number has stayed.
        Cursor c(k.file);
        EXPECT_EQ(c.go(ISAM_KEY_EQUAL, key), std::string(key) + "/" + std::to_string(i + 1));
    }
}

} // namespace
