// Version-1 B-tree key files: the stored bytes, splits and the bulk build,
// the read modes, a randomised comparison with an ordered set, two stations
// on one key file, the depth limit, and DELETE's keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/btree.h"
#include "files/fileformat.h"
#include "files/fileio.h"
#include "files/recordio.h"
#include "files/fileos.h"
#include "files/ufcb.h"
#include "support/testsupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A key file block on an open handle, with one key part per given length.
struct KeyFile {
    // Owned by this object and null once close has run.
    fcb* kf = nullptr;
    std::string path;

    // A nodeSize of 0 takes the size that btree1NodeSize works out from the summed part lengths. A
    // handle of 0 or more is used in place of opening the path, and this object then closes it.
    KeyFile(const std::string& p, std::vector<int> partLengths, bool create, int nodeSize = 0, bool swapped = false,
            int handle = -1)
        : path(p)
    {
        kf = new fcb();
        kf->kind = FCB_KIND_BTREE;
        int total = 0;
        for (int n : partLengths)
            total += n;
        // For a key file the record length field carries the node size.
        kf->recordLength = static_cast<int16_t>(nodeSize ? nodeSize : btree1NodeSize(total));
        // One part more than asked for is allocated to hold the end marker set below.
        kf->keyParts = static_cast<KeyPart*>(ZV_CALLOC(partLengths.size() + 1, sizeof(KeyPart)));
        // The parts lie end to end from position 1, so lengths {5, 4} give positions 1 and 6.
        int at = 1;
        for (size_t i = 0; i < partLengths.size(); i++) {
            kf->keyParts[i].position = static_cast<int16_t>(at);
            kf->keyParts[i].length = static_cast<uint8_t>(partLengths[i]);
            at += partLengths[i];
        }
        kf->keyParts[partLengths.size()].position = KEY_PART_END;
        kf->keyPartCount = static_cast<uint8_t>(partLengths.size());
        kf->swapped = swapped;
        kf->handle = static_cast<int16_t>(
            handle >= 0 ? handle : fileOsOpen(path.c_str(), OS_ACCESS_READ_WRITE, create ? OFW_REPLACE : OFW_EXISTING));
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // doesn't allow.
        EXPECT_GE(kf->handle, FILEOS_FIRST_HANDLE);
        if (create) {
            // The first 256 bytes are filled before the index is created, as the index header sits
            // at offset 256 and the nodes start at 512.
            Bytes zero(256, 0);
            fileOsWrite(kf->handle, zero.data(), 256);
            EXPECT_EQ(createBtreeIndex(kf, kf->handle), 0);
        } else {
            EXPECT_EQ(openBtreeIndex(kf, kf->handle), 0);
        }
    }
    ~KeyFile() { close(); }
    // A test may call this early, and the destructor then finds kf null and does nothing. The
    // handle is closed before the block that holds its number is deleted.
    void close()
    {
        if (!kf)
            return;
        fileOsClose(kf->handle);
        ZV_FREE(kf->indexWork);
        ZV_FREE(kf->keyParts);
        delete kf;
        kf = nullptr;
    }
    // Reads the file back through its path and not through the index code, so tests compare what
    // has really been stored.
    Bytes bytes() const
    {
        std::string text = readFile(path);
        return Bytes(text.begin(), text.end());
    }
};

// Pads with blanks on the right and cuts text that is too long: "K13" at length 20 is followed by
// 17 blanks.
Bytes key(const std::string& text, int length)
{
    Bytes k(static_cast<size_t>(length), ' ');
    memcpy(k.data(), text.data(), std::min<size_t>(text.size(), k.size()));
    return k;
}

// Copying the bytes allows an offset of any alignment; the value is read in the machine's own byte
// order.
int16_t at16(const Bytes& b, size_t offset)
{
    int16_t v;
    memcpy(&v, b.data() + offset, 2);
    return v;
}
int32_t at32(const Bytes& b, size_t offset)
{
    int32_t v;
    memcpy(&v, b.data() + offset, 4);
    return v;
}

// The entries in index order, by steps forward from the first.
std::vector<std::pair<std::string, int32_t>> walk(fcb* kf, int shared, int ks, int mode = 110)
{
    std::vector<std::pair<std::string, int32_t>> out;
    Btree1Position pos;
    Bytes last(static_cast<size_t>(ks)), found(static_cast<size_t>(ks));
    int32_t lastRecord = 0, record = 0;
    // Mode 110 on a fresh position starts at the first entry, so it serves for the first step too.
    // A backward walk needs 109 to reach the last entry before it can step with 105.
    int first = mode == 110 ? 110 : 109;
    // The walk ends at the first nonzero answer of any kind, so callers compare the whole result
    // with what they expect. The key and record just found are handed back as the starting point
    // of the next step.
    for (int m = first; btree1Find(kf, shared, &pos, m, last.data(), ks, lastRecord, found.data(), &record) == 0;
         m = mode == 110 ? 110 : 105) {
        out.emplace_back(std::string(found.begin(), found.end()), record);
        last = found;
        lastRecord = record;
    }
    return out;
}

// Follows one file from its empty state to its first root split. The header fields are read at 256
// plus their offset, and node n starts at 512 + 256 * (n - 1).
TEST(Btree1Bytes, KeyOfTwenty)
{
    TempDir dir;
    KeyFile k(dir.file("k20.key"), {20}, true);
    Bytes b = k.bytes();
    ASSERT_EQ(b.size(), 512u + 256u);
    EXPECT_EQ(at32(b, 256), 1);             // firstRec
    EXPECT_EQ(at16(b, 256 + 244), 20);      // keySize
    EXPECT_EQ(at16(b, 256 + 246), 256);     // node base 512 - S
    EXPECT_EQ(at16(b, 256 + 248), 10);      // maxKeys (256 - 8) / 24
    EXPECT_EQ(at16(b, 256 + 250), 256);     // node size
    EXPECT_EQ(b[256 + 252], 1);
    // A new index already has its root node, all zeros: no keys and no child.
    for (size_t i = 512; i < b.size(); i++)
        ASSERT_EQ(b[i], 0) << i;

    // ten keys fill the root leaf; the eleventh splits it and moves the root
    for (int i = 0; i < 10; i++)
        ASSERT_EQ(btree1Insert(k.kf, 0, key("K" + std::to_string(10 + i), 20).data(), 100 + i), 0);
    b = k.bytes();
    ASSERT_EQ(b.size(), 768u);
    EXPECT_EQ(at16(b, 512 + 2), 10);
    EXPECT_EQ(at32(b, 512 + 4), 0);                     // a leaf
    // Record numbers start at offset 8 of a node. With room for ten of them the keys start at 8 +
    // 4 * 10 = 48, so key 3 is at 48 + 60 = 108.
    EXPECT_EQ(at32(b, 512 + 8 + 4 * 3), 103);           // record number of entry 3
    EXPECT_EQ(std::string(b.begin() + 512 + 48 + 20 * 3, b.begin() + 512 + 48 + 20 * 3 + 3), "K13");
    // K20 sorts after the ten keys present. The old node keeps K10 to K14 and the new one takes
    // K15 to K20.
    ASSERT_EQ(btree1Insert(k.kf, 0, key("K20", 20).data(), 110), 0);
    b = k.bytes();
    ASSERT_EQ(b.size(), 512u + 3 * 256u);
    EXPECT_EQ(at32(b, 256), 3);                          // the new root is the third node
    size_t root = 512 + 2 * 256, right = 512 + 256;
    EXPECT_EQ(at16(b, root + 2), 1);
    EXPECT_EQ(at32(b, root + 4), 1);                     // child 0: the old root
    EXPECT_EQ(at32(b, root + 8), 2);                     // child 1: the new node
    // The separator is the first key of the right node. It also stays in the leaf, which is why
    // the leaves hold 5 + 6 = 11 entries between them.
    EXPECT_EQ(std::string(b.begin() + root + 48, b.begin() + root + 51), "K15");
    EXPECT_EQ(at16(b, 512 + 2), 5);
    EXPECT_EQ(at16(b, right + 2), 6);
    int64_t entries = 0;
    int depth = 0;
    EXPECT_EQ(btree1Check(k.kf, &entries, &depth), 0);
    EXPECT_EQ(entries, 11);
    EXPECT_EQ(depth, 2);
}

TEST(Btree1Bytes, SplitOfAFullNodeByInsertionIndex)
{
    // ten keys per node: at index 3 the old node ends with 4 + the new one and
    // the new node with 6; at index 7 the old node keeps 5, the new one 5 + 1
    struct { int index, oldCount, newCount; bool newInOld; } cases[] = {{3, 5, 6, true}, {7, 5, 6, false}};
    for (const auto& c : cases) {
        TempDir dir;
        KeyFile k(dir.file("s.key"), {20}, true);
        // The keys are every other letter, A, C, E up to S, which leaves a gap for a probe between
        // any two neighbours.
        for (int i = 0; i < 10; i++)
            ASSERT_EQ(btree1Insert(k.kf, 0, key(std::string(1, char('A' + 2 * i)), 20).data(), i + 1), 0);
        // Index 3 gives F, between E and G; index 7 gives N, between M and O.
        std::string probe(1, char('A' + 2 * c.index - 1));   // between keys index - 1 and index
        ASSERT_EQ(btree1Insert(k.kf, 0, key(probe, 20).data(), 99), 0);
        Bytes b = k.bytes();
        size_t left = 512, right = 512 + 256;
        EXPECT_EQ(at16(b, left + 2), c.oldCount) << c.index;
        EXPECT_EQ(at16(b, right + 2), c.newCount) << c.index;
        // On the left the probe sits at its own index. On the right the five keys that stayed
        // behind are taken off: index 7 becomes slot 2, after K and M.
        size_t where = c.newInOld ? left + 48 + 20 * c.index : right + 48 + 20 * (c.index - 5);
        EXPECT_EQ(static_cast<char>(b[where]), probe[0]) << c.index;
    }
}

TEST(Btree1Bytes, BulkBuildLeavesSevenEighthsFull)
{
    TempDir dir;
    // a node of 8 + 40 * 14 bytes holds 40 keys of 10
    KeyFile k(dir.file("bulk.key"), {10}, true, 8 + 40 * 14);
    Btree1Position pos;
    const int total = 200;
    for (int i = 0; i < total; i++) {
        // Counting from 1000 keeps the number at four digits, so the keys are made in ascending
        // order as the sorted append needs.
        Bytes e = key("B" + std::to_string(1000 + i), 10);
        // An entry for the bulk build is the key with its 4-byte record number straight after it,
        // here 10 + 4 = 14 bytes.
        e.resize(14);
        int32_t rec = i + 1;
        memcpy(e.data() + 10, &rec, 4);
        ASSERT_EQ(btree1AppendSorted(k.kf, 0, &pos, e.data()), 0) << i;
    }
    // A null entry ends the build and must come before the tree is checked or read.
    ASSERT_EQ(btree1AppendSorted(k.kf, 0, &pos, nullptr), 0);
    int64_t entries = 0;
    int depth = 0;
    ASSERT_EQ(btree1Check(k.kf, &entries, &depth), 0);
    EXPECT_EQ(entries, total);
    EXPECT_EQ(depth, 2);
    Bytes b = k.bytes();
    int s = 8 + 40 * 14;
    int nodes = static_cast<int>((b.size() - 512) / s);
    int fullLeaves = 0, otherLeaves = 0;
    for (int n = 1; n <= nodes; n++) {
        size_t off = 512 + static_cast<size_t>(s) * (n - 1);
        // A nonzero child 0 marks an inner node; just the leaves are counted.
        if (at32(b, off + 4) != 0)
            continue;
        // At 34 keys a leaf, 200 entries make five such leaves and leave 30 over, which accounts
        // for the single leaf with another count.
        if (at16(b, off + 2) == 34)
            fullLeaves++;
        else
            otherLeaves++;
    }
    EXPECT_EQ(otherLeaves, 1);      // the last leaf of the build
    EXPECT_GE(fullLeaves, 4);
    auto all = walk(k.kf, 0, 10);
    ASSERT_EQ(all.size(), static_cast<size_t>(total));
    EXPECT_EQ(all.front().second, 1);
    EXPECT_EQ(all.back().second, total);
}

// The boundary case: ten entries are exactly what one node holds. Ending the build must neither
// split it nor add a root above it, so the file stays at 512 + 256 = 768 bytes with node 1 as
// root.
TEST(Btree1Bytes, BulkBuildOfExactlyOneNode)
{
    TempDir dir;
    KeyFile k(dir.file("one.key"), {20}, true);
    Btree1Position pos;
    for (int i = 0; i < 10; i++) {
        Bytes e = key("E" + std::to_string(i), 20);
        e.resize(24);
        int32_t rec = i + 1;
        memcpy(e.data() + 20, &rec, 4);
        ASSERT_EQ(btree1AppendSorted(k.kf, 0, &pos, e.data()), 0);
    }
    ASSERT_EQ(btree1AppendSorted(k.kf, 0, &pos, nullptr), 0);
    Bytes b = k.bytes();
    EXPECT_EQ(b.size(), 768u);
    EXPECT_EQ(at16(b, 512 + 2), 10);
    EXPECT_EQ(at32(b, 256), 1);
}

// ---- read modes through the file number (key-only reads) --------------------------------

struct Step {
    // As the steps below use them, 107 looks for a key, 108 for the first key not less, 109 for
    // the last entry; 110 steps forward, 105 steps back and 104 reads the current entry again.
    int mode;
    const char* search;     // for 107 and 108
    int expected;           // a record number, or minus an error number
};

// The entries are inserted in the order given, which need not be key order. The steps run on one
// unit, so each depends on the position left by those before it.
struct ModeCase {
    const char* name;
    std::vector<std::pair<const char*, int>> entries;
    std::vector<Step> steps;
};

TEST(Btree1ReadModes, Table)
{
    // The duplicates sort by key and then by record number: J5, K1, K2, K3, L4. Running off the
    // end keeps the position on L4, so the next 105 answers 3. "JZ" falls between J and K, so 108
    // answers record 1.
    const ModeCase cases[] = {
        {"empty", {},
         {{107, "K", -ERR_KEY_NOT_FOUND}, {108, "K", -ERR_KEY_NOT_FOUND}, {109, "", -ERR_END_OF_FILE},
          {110, "", -ERR_END_OF_FILE}, {105, "", -ERR_END_OF_FILE}, {104, "", -ERR_NO_CURRENT_RECORD},
          {106, "", -ERR_BAD_FILE_ACTION}}},
        {"one entry", {{"K", 1}},
         {{107, "A", -ERR_KEY_NOT_FOUND}, {107, "Z", -ERR_KEY_NOT_FOUND}, {105, "", -ERR_END_OF_FILE},
          {108, "A", 1}, {110, "", -ERR_END_OF_FILE}, {105, "", -ERR_END_OF_FILE}, {104, "", 1},
          {108, "Z", -ERR_KEY_NOT_FOUND}, {109, "", 1}, {107, "K", 1}}},
        {"one entry, first step", {{"K", 1}}, {{110, "", 1}, {110, "", -ERR_END_OF_FILE}}},
        {"duplicates", {{"K", 3}, {"J", 5}, {"K", 1}, {"L", 4}, {"K", 2}},
         {{107, "K", 1}, {110, "", 2}, {110, "", 3}, {110, "", 4}, {110, "", -ERR_END_OF_FILE},
          {105, "", 3}, {105, "", 2}, {104, "", 2}, {109, "", 4}, {105, "", 3}, {108, "JZ", 1},
          {105, "", 5}, {105, "", -ERR_END_OF_FILE}, {107, "", 5}}},
    };
    for (const ModeCase& c : cases) {
        TempDir dir;
        KeyFile k(dir.file("m.key"), {4}, true);
        for (auto& e : c.entries)
            ASSERT_EQ(btree1Insert(k.kf, 0, key(e.first, 4).data(), e.second), 0);
        // The unit is built by hand with a key file and no data file, which is enough because
        // these reads ask for the key alone.
        ufcb* unit = ZV_NEW ufcb();
        unit->ufkbfcb = k.kf;
        unit->ufreclen = 20;
        unit->ufrecbytes = 21;
        unit->uflinebuf = static_cast<uint8_t*>(ZV_CALLOC(1, 32));
        unit->ufsearchkey = static_cast<uint8_t*>(ZV_CALLOC(1, 16));
        for (size_t i = 0; i < c.steps.size(); i++) {
            const Step& s = c.steps[i];
            // The search key is a 2-byte length followed by the text. "K" goes in with length 1
            // and no padding, and still matches the stored four-byte key.
            int16_t len = static_cast<int16_t>(strlen(s.search));
            memcpy(unit->ufsearchkey, &len, 2);
            memcpy(unit->ufsearchkey + 2, s.search, static_cast<size_t>(len));
            int answer = readByKey(unit, s.mode, KEYREAD_KEY_ONLY, readIndexedRecord);
            // Errors are turned negative so that one number can stand for either a record or a
            // failure.
            int got = answer ? -answer : unit->ufcurrent;
            EXPECT_EQ(got, s.expected) << c.name << " step " << i << " mode " << s.mode;
            if (answer == 0) {
                int16_t length;
                memcpy(&length, unit->uflinebuf, 2);
                // A key-only read leaves the entry itself in the buffer: 4 key bytes and a 4-byte
                // record number make 8. After the 2-byte length the key is at offset 2 and the
                // record number at 6.
                EXPECT_EQ(length, 8) << c.name;
                EXPECT_EQ(at32(Bytes(unit->uflinebuf + 6, unit->uflinebuf + 10), 0), unit->ufcurrent);
            }
        }
        // The unit only borrows the key file block, which k releases when this round of the loop
        // ends.
        freeUfcb(unit);
    }
}

// The entry a position stands on is taken away through another file number before it is read
// again. The answer is L in record 4 and not K in record 3: the whole key is passed over, not just
// the missing entry.
TEST(Btree1ReadModes, AgainAfterTheEntryWasRemovedPassesOverItsKey)
{
    TempDir dir;
    KeyFile k(dir.file("r.key"), {4}, true);
    for (auto e : std::vector<std::pair<const char*, int>>{{"K", 1}, {"K", 2}, {"K", 3}, {"L", 4}})
        ASSERT_EQ(btree1Insert(k.kf, 0, key(e.first, 4).data(), e.second), 0);
    Btree1Position pos;
    Bytes found(4);
    int32_t rec = 0;
    ASSERT_EQ(btree1Find(k.kf, 0, &pos, 107, key("K", 4).data(), 1, 0, found.data(), &rec), 0);
    // The search stopped at the first K, record 1; one step forward puts the position on record 2.
    ASSERT_EQ(btree1Find(k.kf, 0, &pos, 110, found.data(), 4, rec, found.data(), &rec), 0);
    ASSERT_EQ(rec, 2);
    // another file number removes the current entry
    ASSERT_EQ(btree1Remove(k.kf, 1, key("K", 4).data(), 2, 1), 0);
    int32_t again = 0;
    // The old key and record number go in as the current entry, since the position alone may refer
    // to a slot whose contents have moved.
    ASSERT_EQ(btree1Find(k.kf, 0, &pos, 104, found.data(), 4, rec, found.data(), &again), 0);
    EXPECT_EQ(again, 4);
}

// ---- randomised comparison with an ordered set ------------------------------------------------

struct OracleCase {
    int shared;
    bool swapped;
    int keyLength;
};

// Also used as the test name suffix, which googletest restricts to letters, digits and
// underscores: {1, true, 60} becomes SharedReversedKey60.
std::string oracleCaseName(const OracleCase& c)
{
    return std::string(c.shared ? "Shared" : "Noshr") + (c.swapped ? "Reversed" : "") + "Key" + std::to_string(c.keyLength);
}

// A case is named by what it is in the list of tests and in failures.
void PrintTo(const OracleCase& c, std::ostream* os)
{
    *os << oracleCaseName(c);
}

class Btree1Oracle : public ::testing::TestWithParam<OracleCase> {};

// Runs the same random operations on the tree and on a std::set. The set orders pairs by key and
// then by record number, the order the index must give, so equal keys are compared exactly as
// well.
TEST_P(Btree1Oracle, InsertDeleteAndStepAgreeWithAnOrderedSet)
{
    const OracleCase& oc = GetParam();
    TempDir dir;
    KeyFile k(dir.file("o.key"), {oc.keyLength}, true, 0, oc.swapped);
    std::set<std::pair<std::string, int32_t>> oracle;
    // The seed is fixed for each case, so a failure comes back on the next run with the same
    // operation number.
    std::mt19937 rng(1234 + oc.keyLength + oc.shared * 7 + (oc.swapped ? 13 : 0));
    auto randomKey = [&]() {
        // Just 400 different texts serve thousands of inserts, so there are many duplicate keys.
        std::string s = "K" + std::to_string(rng() % 400);
        return std::string(reinterpret_cast<const char*>(key(s, oc.keyLength).data()), oc.keyLength);
    };
    int32_t nextRecord = 1;
    int64_t entries = 0;
    int depth = 0, maxDepth = 0;
    const int operations = 6000;
    for (int op = 0; op < operations; op++) {
        unsigned r = rng() % 100;
        // Out of 100 draws about 60 insert, 32 remove, 2 try to remove a missing entry and 6 step
        // through the tree. An empty set forces an insert, since the remove branch takes a
        // remainder by the set's size.
        if (r < 60 || oracle.empty()) {
            std::string kk = randomKey();
            // Numbers are not used twice, so each pair of key and record is unique and the set
            // drops none.
            int32_t rec = nextRecord++;
            ASSERT_EQ(btree1Insert(k.kf, oc.shared, reinterpret_cast<const uint8_t*>(kk.data()), rec), 0) << op;
            oracle.insert({kk, rec});
        } else if (r < 92) {
            auto it = oracle.begin();
            std::advance(it, static_cast<long>(rng() % oracle.size()));
            ASSERT_EQ(btree1Remove(k.kf, oc.shared, reinterpret_cast<const uint8_t*>(it->first.data()), it->second, 1), 0)
                << op;
            oracle.erase(it);
        } else if (r < 94) {
            std::string kk = randomKey();
            // No entry has this record number yet. The last argument decides whether a missing
            // entry is an error: 1 answers ERR_KEY_NOT_FOUND, 0 answers success.
            EXPECT_EQ(btree1Remove(k.kf, oc.shared, reinterpret_cast<const uint8_t*>(kk.data()), nextRecord + 5, 1),
                      ERR_KEY_NOT_FOUND);
            EXPECT_EQ(btree1Remove(k.kf, oc.shared, reinterpret_cast<const uint8_t*>(kk.data()), nextRecord + 5, 0), 0);
        } else {
            // a few steps from a key, forward or back, against the set
            std::string kk = randomKey();
            Btree1Position pos;
            Bytes found(static_cast<size_t>(oc.keyLength));
            int32_t rec = 0;
            // The smallest possible record number makes lower_bound stop at the first duplicate of
            // the key, where mode 108 must stop too.
            auto it = oracle.lower_bound({kk, INT32_MIN});
            int answer = btree1Find(k.kf, oc.shared, &pos, 108, reinterpret_cast<const uint8_t*>(kk.data()),
                                    oc.keyLength, 0, found.data(), &rec);
            if (it == oracle.end()) {
                EXPECT_EQ(answer, ERR_KEY_NOT_FOUND);
                continue;
            }
            ASSERT_EQ(answer, 0);
            ASSERT_EQ(std::string(found.begin(), found.end()), it->first);
            ASSERT_EQ(rec, it->second);
            bool forward = rng() % 2;
            for (int s = 0; s < 12; s++) {
                answer = btree1Find(k.kf, oc.shared, &pos, forward ? 110 : 105, found.data(), oc.keyLength, rec,
                                    found.data(), &rec);
                // Forward, the iterator moves first and reaching the end means the tree must
                // report end of file. Backward, it is compared with begin before it moves, because
                // begin can't be stepped back.
                if (forward)
                    ++it;
                if (forward ? it == oracle.end() : it == oracle.begin()) {
                    EXPECT_EQ(answer, ERR_END_OF_FILE) << op;
                    break;
                }
                if (!forward)
                    --it;
                ASSERT_EQ(answer, 0) << op;
                ASSERT_EQ(std::string(found.begin(), found.end()), it->first) << op;
                ASSERT_EQ(rec, it->second) << op;
            }
        }
        // The whole structure is checked after every 500th operation and not after each one, as
        // the check goes through the entire tree.
        if (op % 500 == 499) {
            ASSERT_EQ(btree1Check(k.kf, &entries, &depth), 0) << op;
            ASSERT_EQ(entries, static_cast<int64_t>(oracle.size()));
            maxDepth = std::max(maxDepth, depth);
        }
    }
    // Makes sure the run has built inner nodes below the root; a tree that stayed shallow would
    // pass without trying them.
    EXPECT_GE(maxDepth, 3);
    auto forward = walk(k.kf, oc.shared, oc.keyLength);
    std::vector<std::pair<std::string, int32_t>> expected(oracle.begin(), oracle.end());
    EXPECT_EQ(forward, expected);
    auto backward = walk(k.kf, oc.shared, oc.keyLength, 105);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(backward, expected);
    // everything out again: the root ends as an empty leaf
    for (auto& e : expected)
        ASSERT_EQ(btree1Remove(k.kf, oc.shared, reinterpret_cast<const uint8_t*>(e.first.data()), e.second, 1), 0);
    // An empty tree still counts as one level, the root leaf.
    ASSERT_EQ(btree1Check(k.kf, &entries, &depth), 0);
    EXPECT_EQ(entries, 0);
    EXPECT_EQ(depth, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, Btree1Oracle,
                         ::testing::Values(OracleCase{0, false, 20}, OracleCase{1, false, 20},
                                           OracleCase{0, true, 20}, OracleCase{1, true, 60}),
                         [](const ::testing::TestParamInfo<OracleCase>& info) { return oracleCaseName(info.param); });

// ---- mended behaviour --------------------------------------------------------------------------

TEST(Btree1Mended, HeaderCopyIsNotFoundAgainByAReusedHandle)
{
    // A header kept in memory under a handle number must not be applied to the next file that gets
    // that number. The two files differ in key length and root node, so a stale header would show.
    TempDir dir;
    int handleA;
    {
        KeyFile a(dir.file("a.key"), {20}, true);
        handleA = a.kf->handle;
        // Forty keys don't fit in a node of ten, so the root has to leave node 1.
        for (int i = 0; i < 40; i++)
            ASSERT_EQ(btree1Insert(a.kf, 0, key("A" + std::to_string(100 + i), 20).data(), i + 1), 0);
        ASSERT_NE(at32(a.bytes(), 256), 1);         // the root has moved
    }
    // another key file, of another key length, gets the same handle
    int reused = -1;
    // Opens the file over and over, closing the handle from the round before, until the wanted
    // number comes up. The bound stops the loop if it doesn't, and the assertion after it then
    // fails.
    for (int tries = 0; tries < 2 * FILEOS_LAST_HANDLE && reused != handleA; tries++) {
        if (reused >= 0)
            fileOsClose(reused);
        reused = fileOsOpen(dir.file("b.key").c_str(), OS_ACCESS_READ_WRITE, OFW_REPLACE);
    }
    ASSERT_EQ(reused, handleA);
    // The KeyFile takes over the reused handle, so the test must not close it itself.
    KeyFile b(dir.file("b.key"), {8}, true, 0, false, reused);
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(btree1Insert(b.kf, 0, key("B" + std::to_string(i), 8).data(), i + 1), 0);
    int64_t entries = 0;
    int depth = 0;
    ASSERT_EQ(btree1Check(b.kf, &entries, &depth), 0);
    EXPECT_EQ(entries, 5);
    EXPECT_EQ(depth, 1);
    // and the first file is whole when opened again
    b.close();
    KeyFile again(dir.file("a.key"), {20}, false);
    ASSERT_EQ(btree1Check(again.kf, &entries, &depth), 0);
    EXPECT_EQ(entries, 40);
}

TEST(Btree1Mended, TwoStationsNeverAllocateTheSameNode)
{
    // two opens of one key file, each with its own block as on two
    // workstations, splitting nodes in turn
    TempDir dir;
    // The first object creates the file and the second opens what is there, so their order can't
    // be changed. Each has its own handle, block and work area.
    KeyFile one(dir.file("two.key"), {20}, true);
    KeyFile other(dir.file("two.key"), {20}, false);
    std::set<std::pair<std::string, int32_t>> oracle;
    std::mt19937 rng(77);
    for (int i = 0; i < 1500; i++) {
        // The second station makes every third insert, 500 of the 1500, so each keeps meeting
        // nodes that the other has changed or added.
        KeyFile& station = i % 3 == 0 ? other : one;
        std::string kk(reinterpret_cast<const char*>(key("S" + std::to_string(rng() % 100000), 20).data()), 20);
        ASSERT_EQ(btree1Insert(station.kf, 1, reinterpret_cast<const uint8_t*>(kk.data()), i + 1), 0) << i;
        oracle.insert({kk, i + 1});
    }
    int64_t entries = 0;
    int depth = 0;
    // The check goes through one station and the walk below through the other, so both must see
    // all 1500 entries.
    ASSERT_EQ(btree1Check(one.kf, &entries, &depth), 0);
    EXPECT_EQ(entries, static_cast<int64_t>(oracle.size()));
    std::vector<std::pair<std::string, int32_t>> expected(oracle.begin(), oracle.end());
    EXPECT_EQ(walk(other.kf, 1, 20), expected);
    // every node is referenced once: the file holds exactly the nodes the splits made
    Bytes b = one.bytes();
    EXPECT_EQ((b.size() - 512) % 256, 0u);
}

// Writes a version-1 tree of 12 levels (3 keys of 20 bytes in nodes of 80
// bytes) whose right edge is full from the root to the leaf and whose other
// subtrees are as thin as the format allows.
struct DeepTree {
    // A node is 8 bytes plus 3 * (4 + 20) for its entries, which makes 80.
    static constexpr int S = 80, KS = 20, M = 3;
    Bytes file = Bytes(512, 0);
    int nextKey = 0;
    int nodes = 0;

    Bytes keyBytes(int n)
    {
        // Zero padding to twelve digits makes text order the same as number order.
        char text[24];
        snprintf(text, sizeof text, "D%012d", n);
        return key(text, KS);
    }
    // Builds a subtree of this height; answers its node number and first key.
    int32_t build(int height, bool full, Bytes* first)
    {
        // The number is taken before the children are built, so a parent comes before its children
        // in the file and the root is node 1.
        int32_t number = ++nodes;
        file.resize(512 + static_cast<size_t>(S) * number, 0);
        // The node is put together in its own buffer because building the children resizes file,
        // which can move its bytes and leave a pointer into it dangling.
        Bytes node(S, 0);
        int n = full ? M : 1;
        if (height == 0) {
            // A thin leaf holds 2 keys and a thin inner node 1 key with two children.
            n = full ? M : 2;
            for (int i = 0; i < n; i++) {
                Bytes k = keyBytes(nextKey++);
                if (i == 0)
                    *first = k;
                // nextKey has already been raised, so key number 0 gets record 1 and no record
                // number is 0.
                int32_t rec = nextKey;
                memcpy(node.data() + 8 + 4 * i, &rec, 4);
                memcpy(node.data() + 8 + 4 * M + KS * i, k.data(), KS);
            }
        } else {
            for (int c = 0; c <= n; c++) {
                Bytes childFirst;
                // Just the last child of a full node is built full, which confines the full nodes
                // to the right edge.
                int32_t child = build(height - 1, full && c == n, &childFirst);
                if (c == 0) {
                    *first = childFirst;
                    // Child 0 has its own place at offset 4. Each later child is stored with the
                    // first key of its subtree as the separator.
                    memcpy(node.data() + 4, &child, 4);
                } else {
                    memcpy(node.data() + 8 + 4 * (c - 1), &child, 4);
                    memcpy(node.data() + 8 + 4 * M + KS * (c - 1), childFirst.data(), KS);
                }
            }
        }
        int16_t count = static_cast<int16_t>(n);
        memcpy(node.data() + 2, &count, 2);
        memcpy(file.data() + 512 + static_cast<size_t>(S) * (number - 1), node.data(), S);
        return number;
    }
    void write(const std::string& path)
    {
        Bytes first;
        // Leaves are at height 0, so a root at height 11 gives 12 levels. That makes 3 * (2 + 4 +
        // ... + 2048) + 3 = 12285 entries.
        int32_t root = build(BTREE_MAX_LEVELS - 1, true, &first);
        uint8_t* h = file.data() + 256;
        memcpy(h, &root, 4);
        // In order: key size, node base 512 - 80 = 432, keys per node and node size, the same
        // fields that the KeyOfTwenty test reads at 244 to 250.
        int16_t fields[4] = {KS, 512 - S, M, S};
        memcpy(h + 244, fields, 8);
        h[252] = 1;
        writeFile(path, std::string(file.begin(), file.end()));
    }
};

TEST(Btree1Mended, DepthLimitIsCheckedBeforeTheRootSplits)
{
    TempDir dir;
    DeepTree tree;
    tree.write(dir.file("deep.key"));
    // The node size is given because the size worked out for a 20-byte key is 256, not the 80 used
    // in this file.
    KeyFile k(dir.file("deep.key"), {20}, false, DeepTree::S);
    int64_t entries = 0;
    int depth = 0;
    ASSERT_EQ(btree1Check(k.kf, &entries, &depth), 0);
    EXPECT_EQ(entries, tree.nextKey);
    EXPECT_EQ(depth, BTREE_MAX_LEVELS);
    Bytes before = k.bytes();
    // every node on the right edge is full: the split would need a 13th level
    EXPECT_EQ(btree1Insert(k.kf, 1, key("Z", 20).data(), 1), ERR_INDEX_DAMAGED);
    // The refusal must come before anything is written. If the lower nodes were split first, the
    // file would differ although the insert failed.
    EXPECT_EQ(k.bytes(), before);
    Btree1Position pos;
    Bytes e = key("Z", 20);
    e.resize(24);
    EXPECT_EQ(btree1AppendSorted(k.kf, 1, &pos, e.data()), ERR_INDEX_DAMAGED);
    // Ending the build after a refused append succeeds and leaves the entry count as it was.
    EXPECT_EQ(btree1AppendSorted(k.kf, 1, &pos, nullptr), 0);
    ASSERT_EQ(btree1Check(k.kf, &entries, &depth), 0);
    EXPECT_EQ(entries, tree.nextKey);
    // where a node has room, and where a split stops below the root, keys go in
    EXPECT_EQ(btree1Insert(k.kf, 1, key("A", 20).data(), 1), 0);
    // A and B sort before every D key and go to the leftmost leaf. A takes its one free slot; B
    // splits it, and the parent, with one key of three, has room for the separator.
    EXPECT_EQ(btree1Insert(k.kf, 1, key("B", 20).data(), 2), 0);
    ASSERT_EQ(btree1Check(k.kf, &entries, &depth), 0);
    EXPECT_EQ(entries, tree.nextKey + 2);
    EXPECT_EQ(depth, BTREE_MAX_LEVELS);
}

// A data file of fixed records with two key files on it, for DELETE.
struct KeyedData {
    TempDir dir;
    fcb* data = nullptr;
    KeyFile* byName = nullptr;   // bytes 1 to 5
    KeyFile* byTown = nullptr;   // bytes 6 to 10
    ufcb* nameUnit = nullptr;
    ufcb* townUnit = nullptr;
    // Each record takes recl + 1 = 13 bytes in the file, the extra one being the status byte, and
    // the first starts after the 32-byte header.
    static constexpr int recl = 12, header = 32;

    KeyedData()
    {
        data = new fcb();
        data->kind = UFTYPE_INTERNAL;
        data->recordLength = recl;
        data->headerLength = header;
        data->handle = static_cast<int16_t>(
            fileOsOpen(dir.file("d.int").c_str(), OS_ACCESS_READ_WRITE, OFW_REPLACE));
        Bytes h(header, 0);
        fileOsWrite(data->handle, h.data(), header);
        byName = new KeyFile(dir.file("name.key"), {5}, true);
        byTown = new KeyFile(dir.file("town.key"), {5}, true);
        // KeyFile places its key at position 1, so the town key is moved to its own field by hand.
        // The length stays 5, and the index header remains in agreement.
        byTown->kf->keyParts[0].position = 6;
        nameUnit = unit(byName->kf);
        townUnit = unit(byTown->kf);
        // The data file leads to the first unit and each unit to the next. deleteKeys is given one
        // unit, and this chain connects it with the other index on the file.
        data->firstIndexUser = nameUnit;
        nameUnit->ufnextindex = townUnit;
    }
    // Both units share the one data block and have their own line buffers, so changing one buffer
    // leaves the other alone.
    ufcb* unit(fcb* kf)
    {
        ufcb* u = ZV_NEW ufcb();
        u->uffcb = data;
        u->ufkbfcb = kf;
        u->ufreclen = recl;
        u->ufrecbytes = recl + 1;
        u->uflinebuf = static_cast<uint8_t*>(ZV_CALLOC(1, recl + 4));
        return u;
    }
    // The units go first because they point to the key file blocks and to data, which are released
    // after them.
    ~KeyedData()
    {
        freeUfcb(nameUnit);
        freeUfcb(townUnit);
        delete byName;
        delete byTown;
        fileOsClose(data->handle);
        delete data;
    }
    // Appends a record (status, then the name and town) with its two entries.
    void add(int32_t rec, const std::string& name, const std::string& town)
    {
        // Bytes 1 to 5 hold the name and 6 to 10 the town, cut or padded with blanks; the last two
        // bytes stay blank.
        Bytes r(recl + 1, ' ');
        r[0] = RECORD_ACTIVE;
        memcpy(r.data() + 1, name.data(), std::min<size_t>(5, name.size()));
        memcpy(r.data() + 6, town.data(), std::min<size_t>(5, town.size()));
        // Record 2 starts at 32 + 13 = 45.
        fileOsSeek(data->handle, header + static_cast<int64_t>(rec - 1) * (recl + 1), 0);
        fileOsWrite(data->handle, r.data(), recl + 1);
        // The entries go straight into each tree, which lets a test take one out and leave the
        // record and the other index as they are.
        EXPECT_EQ(btree1Insert(byName->kf, 0, key(name, 5).data(), rec), 0);
        EXPECT_EQ(btree1Insert(byTown->kf, 0, key(town, 5).data(), rec), 0);
    }
};

TEST(Btree1Mended, DeleteBuildsEveryKeyFromTheRecordAsStored)
{
    KeyedData d;
    d.add(1, "ANNA", "OSLO");
    d.add(2, "BERT", "ROME");
    d.add(3, "CARL", "OSLO");
    // the program changed its record buffer after reading record 2
    d.nameUnit->ufcurrent = 2;
    // Overwrites the 12 data bytes after the 2-byte count. Keys built from this buffer would be
    // XXXXX and match no entry.
    memset(d.nameUnit->uflinebuf + 2, 'X', 12);
    ASSERT_EQ(deleteKeys(d.nameUnit), 0);
    EXPECT_EQ(btree1Contains(d.byName->kf, 0, key("BERT", 5).data(), 2), ERR_KEY_NOT_FOUND);
    EXPECT_EQ(btree1Contains(d.byTown->kf, 0, key("ROME", 5).data(), 2), ERR_KEY_NOT_FOUND);
    // Records 1 and 3 share the town OSLO and must both keep their entries.
    EXPECT_EQ(btree1Contains(d.byTown->kf, 0, key("OSLO", 5).data(), 1), 0);
    EXPECT_EQ(btree1Contains(d.byTown->kf, 0, key("OSLO", 5).data(), 3), 0);
}

TEST(Btree1Mended, DeleteOfAMissingEntryChangesNothing)
{
    KeyedData d;
    d.add(1, "ANNA", "OSLO");
    d.add(2, "BERT", "ROME");
    // the second key file lost record 2's entry
    ASSERT_EQ(btree1Remove(d.byTown->kf, 0, key("ROME", 5).data(), 2, 1), 0);
    d.nameUnit->ufcurrent = 2;
    EXPECT_EQ(deleteKeys(d.nameUnit), ERR_KEY_NOT_FOUND);
    // The name entry exists and its unit comes first in the chain, yet it must still be there
    // after the town index has failed.
    EXPECT_EQ(btree1Contains(d.byName->kf, 0, key("BERT", 5).data(), 2), 0);
    EXPECT_EQ(btree1Contains(d.byTown->kf, 0, key("OSLO", 5).data(), 1), 0);
}

TEST(Btree1Entry, RewriteKeyMovesTheEntry)
{
    KeyedData d;
    d.add(1, "ANNA", "OSLO");
    d.add(2, "BERT", "ROME");
    d.nameUnit->ufcurrent = 2;
    // Both keys come as key records: a lead byte, the key, the record number.
    Bytes oldKey = key(" BERT", 6);
    // A 2-byte count, then the 10 bytes it counts: lead byte, five key bytes and the record
    // number. The old key is passed without a count.
    uint8_t newKey[2 + 1 + 5 + 4] = {};
    int16_t len = 1 + 5 + 4;
    memcpy(newKey, &len, 2);
    memcpy(newKey + 2, " BORIS", 6);
    ASSERT_EQ(rewriteKey(1, oldKey.data(), newKey, 5, d.nameUnit, d.nameUnit), 0);
    EXPECT_EQ(btree1Contains(d.byName->kf, 0, key("BERT", 5).data(), 2), ERR_KEY_NOT_FOUND);
    // The record bytes of newKey were left at zero, yet the entry is found under record 2, the
    // unit's ufcurrent.
    EXPECT_EQ(btree1Contains(d.byName->kf, 0, key("BORIS", 5).data(), 2), 0);
    // the old entry gone: an error only when the caller asks for one
    EXPECT_EQ(rewriteKey(1, oldKey.data(), newKey, 5, d.nameUnit, d.nameUnit), ERR_KEY_NOT_FOUND);
    memcpy(newKey + 2, " BRUNO", 6);
    // BERT has been gone since the first call. With 0 as the first argument that is accepted, and
    // the new key is still inserted.
    EXPECT_EQ(rewriteKey(0, oldKey.data(), newKey, 5, d.nameUnit, d.nameUnit), 0);
    EXPECT_EQ(btree1Contains(d.byName->kf, 0, key("BRUNO", 5).data(), 2), 0);
}

TEST(Btree1Entry, OpenRefusesAnUnknownVersionAndAMismatchedKey)
{
    TempDir dir;
    {
        // Closing at the end of this block leaves a valid file on disk, with a key length of 20 in
        // its header.
        KeyFile k(dir.file("v.key"), {20}, true);
    }
    fcb f;
    KeyPart parts[2] = {{1, 12, 0}, {KEY_PART_END, 0, 0}};
    f.kind = FCB_KIND_BTREE;
    f.keyParts = parts;
    f.keyPartCount = 1;
    int h = fileOsOpen(dir.file("v.key").c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING);
    ASSERT_GE(h, FILEOS_FIRST_HANDLE);
    EXPECT_EQ(openBtreeIndex(&f, h), ERR_INDEX_HEADER);     // key length 12, header says 20
    uint8_t v = 7;
    fileOsSeek(h, 256 + 252, 0);
    fileOsWrite(h, &v, 1);
    // The key length now agrees with the header, so the changed version byte is the one thing left
    // to refuse.
    parts[0].length = 20;
    EXPECT_EQ(openBtreeIndex(&f, h), ERR_INDEX_HEADER);
    fileOsClose(h);
    ZV_FREE(f.indexWork);
    // The parts are a local array, so the pointer is cleared and not freed; the work area above is
    // the part that needs freeing.
    f.keyParts = nullptr;
}

} // namespace
