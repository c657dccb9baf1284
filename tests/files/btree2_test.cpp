// Version-2 B-tree key files: the stored bytes, searches and steps against an
// ordered set as oracle, splits and merges down to depth 4, the bulk build,
// the structural check, failed writes, files of the other byte order, a
// reader and a writer in two processes, and the BTREE_VERIFY list.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/errors.h"
#include "files/btree.h"
#include "files/btree2.h"
#include "files/fileos.h"
#include "files/keyjournal.h"
#include "files/qkshare.h"
#include "files/ufcb.h"
#include "support/testsupport.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Entry = std::pair<std::string, int32_t>;

int16_t get16(const uint8_t* p)
{
    int16_t v;
    memcpy(&v, p, 2);
    return v;
}
int32_t get32(const uint8_t* p)
{
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}
void put16(uint8_t* p, int v)
{
    int16_t x = static_cast<int16_t>(v);
    memcpy(p, &x, 2);
}
void put32(uint8_t* p, int32_t v) { memcpy(p, &v, 4); }

// A key file of the temporary folder with one key part of the given length.
struct KeyFile {
    TempDir dir;
    std::string path;
    fcb file;
    KeyPart parts[2];
    int keyLength;

    explicit KeyFile(int length, int swapped = 0, const std::string& name = "k.key") : keyLength(length)
    {
        path = dir.file(name);
        parts[0].position = 1;
        parts[0].length = static_cast<uint8_t>(length);
        parts[1].position = KEY_PART_END;
        file.keyParts = parts;
        file.keyPartCount = 1;
        file.swapped = swapped;
        writeFile(path, std::string(256, '\0'));
        file.handle = static_cast<int16_t>(fileOsOpen(path.c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING));
        EXPECT_GE(file.handle, FILEOS_FIRST_HANDLE);
        EXPECT_EQ(0, createBtree2(&file, file.handle));
        EXPECT_EQ(0, openBtree2(&file, file.handle));
    }
    ~KeyFile()
    {
        closeBtree2(&file);
        file.keyParts = nullptr;
        if (file.handle)
            fileOsClose(file.handle);
    }
    // Closes and opens the key file again, with a fresh work area.
    void reopen()
    {
        closeBtree2(&file);
        fileOsClose(file.handle);
        file.handle = static_cast<int16_t>(fileOsOpen(path.c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING));
        ASSERT_EQ(0, openBtree2(&file, file.handle));
    }
    std::string key(const std::string& text) const
    {
        std::string k = text;
        k.resize(static_cast<size_t>(keyLength), ' ');
        return k;
    }
    int insert(const std::string& k, int32_t rec)
    {
        return btree2Insert(&file, reinterpret_cast<const uint8_t*>(k.data()), rec);
    }
    int remove(const std::string& k, int32_t rec)
    {
        return btree2Delete(&file, reinterpret_cast<const uint8_t*>(k.data()), rec);
    }
    Bytes bytes() const
    {
        std::string s = readFile(path);
        return Bytes(s.begin(), s.end());
    }
};

// A reading position with the entry it stands on.
struct Cursor {
    BtreePosition pos{};
    std::string key;
    int32_t rec = 0;
    Cursor() { pos.blevel = -1; }

    int find(KeyFile& kf, int mode, const std::string& search = "")
    {
        std::string found(static_cast<size_t>(kf.keyLength), '\0');
        std::string last = key.empty() ? std::string(static_cast<size_t>(kf.keyLength), '\0') : key;
        int32_t foundRec = 0;
        int r = btree2Find(&kf.file, &pos, mode, reinterpret_cast<const uint8_t*>(search.data()),
                           static_cast<int>(search.size()), reinterpret_cast<const uint8_t*>(last.data()), rec,
                           reinterpret_cast<uint8_t*>(found.data()), &foundRec);
        if (r == 0) {
            key = found;
            rec = foundRec;
        }
        return r;
    }
};

// The tree read from the file's bytes by the test's own reader (machine
// order): per level, the entry counts of its nodes from left to right.
struct Shape {
    std::vector<std::vector<int>> levels;
    std::vector<Entry> entries;
};

void walk(const Bytes& b, int keySize, int maxKeys, int maxInner, int32_t n, size_t level, Shape* shape)
{
    size_t at = 512 + 1024 * static_cast<size_t>(n - 1);
    ASSERT_LE(at + 1024, b.size());
    const uint8_t* node = b.data() + at;
    int count = get16(node + 2);
    if (shape->levels.size() <= level)
        shape->levels.resize(level + 1);
    shape->levels[level].push_back(count);
    if (get16(node + 4) == 1) {
        for (int i = 0; i < count; i++) {
            const uint8_t* k = node + 8 + 4 * maxKeys + keySize * i;
            shape->entries.emplace_back(std::string(reinterpret_cast<const char*>(k), static_cast<size_t>(keySize - 4)),
                                        get32(node + 8 + 4 * i));
        }
        return;
    }
    for (int i = 0; i <= count; i++)
        walk(b, keySize, maxKeys, maxInner, get32(node + 1020 - 4 * maxInner + 4 * i), level + 1, shape);
}

Shape shapeOf(const KeyFile& kf)
{
    Bytes b = kf.bytes();
    Shape shape;
    int keySize = get16(b.data() + 256 + 244);
    walk(b, keySize, get16(b.data() + 256 + 250), get16(b.data() + 256 + 248), 1, 0, &shape);
    return shape;
}

// Keys order as their bytes do, unsigned, whether they first differ within
// their first eight bytes or after them: keys of every byte value, short and
// long, inserted in random order, are walked in that order and found again.
TEST(Btree2Order, KeysOrderAsUnsignedBytesWhereverTheyDiffer)
{
    for (int keyLength : {3, 8, 12}) {
        SCOPED_TRACE(keyLength);
        KeyFile kf(keyLength);
        btree2KeepNodes(&kf.file, 1);
        std::mt19937 rng(static_cast<unsigned>(keyLength));
        auto byte = [&]() {
            static const uint8_t edges[] = {0x00, 0x01, 0x7F, 0x80, 0x81, 0xFE, 0xFF};
            return static_cast<char>(rng() % 2 ? edges[rng() % 7] : rng() % 256);
        };
        // Longer keys share one of a few first eight bytes and differ after them.
        std::vector<std::string> prefixes(6);
        for (std::string& p : prefixes)
            for (int i = 0; i < 8; i++)
                p += byte();
        std::set<std::string> keys;   // std::string orders as unsigned bytes, as memcmp does
        while (keys.size() < 3000) {
            std::string k = keyLength > 8 ? prefixes[rng() % prefixes.size()] : "";
            while (k.size() < static_cast<size_t>(keyLength))
                k += byte();
            keys.insert(k);
        }
        std::vector<std::string> order(keys.begin(), keys.end());
        std::shuffle(order.begin(), order.end(), rng);
        for (size_t i = 0; i < order.size(); i++)
            ASSERT_EQ(0, kf.insert(order[i], static_cast<int32_t>(i + 1)));
        ASSERT_EQ(0, btree2Check(&kf.file));
        Cursor c;
        auto expected = keys.begin();
        for (int r = c.find(kf, 110); r == 0; r = c.find(kf, 110), ++expected) {
            ASSERT_NE(expected, keys.end());
            ASSERT_EQ(c.key, *expected);
        }
        EXPECT_EQ(expected, keys.end());
        for (const std::string& k : keys) {
            Cursor probe;
            ASSERT_EQ(0, probe.find(kf, 107, k));
            ASSERT_EQ(probe.key, k);
        }
    }
}

TEST(Btree2Format, HeaderAndNodeBytesForATenByteKey)
{
    KeyFile kf(10);
    Bytes b = kf.bytes();
    ASSERT_EQ(512u + 1024u, b.size());
    const uint8_t* h = b.data() + 256;
    EXPECT_EQ(1, get32(h));
    // The file's identity, then reserved zero bytes.
    EXPECT_NE(Bytes(8, 0), Bytes(h + 4, h + 12));
    for (int i = 12; i < 244; i++)
        ASSERT_EQ(0, h[i]) << i;
    EXPECT_EQ(14, get16(h + 244));   // keySize: 10 + 4
    EXPECT_EQ(46, get16(h + 248));   // 1012 / 22
    EXPECT_EQ(56, get16(h + 250));   // 1016 / 18
    EXPECT_EQ(2, h[252]);
    EXPECT_EQ(0, h[253] | h[254] | h[255] | h[246] | h[247]);

    ASSERT_EQ(0, kf.insert(kf.key("BRAVO"), 7));
    ASSERT_EQ(0, kf.insert(kf.key("ALPHA"), 9));
    ASSERT_EQ(0, kf.insert(kf.key("BRAVO"), 3));
    b = kf.bytes();
    Bytes node(1024, 0);
    put16(node.data(), 3);     // three rewrites in place
    put16(node.data() + 2, 3);
    put16(node.data() + 4, 1);
    const char* keys[] = {"ALPHA     ", "BRAVO     ", "BRAVO     "};
    int32_t recs[] = {9, 3, 7};
    for (int i = 0; i < 3; i++) {
        put32(node.data() + 8 + 4 * i, recs[i]);
        memcpy(node.data() + 8 + 4 * 56 + 14 * i, keys[i], 10);
        put32(node.data() + 8 + 4 * 56 + 14 * i + 10, recs[i]);
    }
    EXPECT_EQ(node, Bytes(b.begin() + 512, b.end()));
}

// A two-level file composed here byte by byte is read back by the engine.
void composeTwoLevels(KeyFile& kf, bool swapped)
{
    const int keySize = 14, maxKeys = 56, maxInner = 46, children = 1020 - 4 * maxInner;
    ASSERT_EQ(836, children);
    auto order32 = [&](int32_t v) { return swapped ? static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(v))) : v; };
    auto order16 = [&](int v) { return swapped ? static_cast<int>(static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(v)))) : v; };
    Bytes b(512 + 3 * 1024, 0);
    uint8_t* h = b.data() + 256;
    put32(h, order32(1));
    put16(h + 244, order16(keySize));
    put16(h + 248, order16(maxInner));
    put16(h + 250, order16(maxKeys));
    h[252] = 2;
    // Leaves: node 2 holds keys 000..055 (full), node 3 keys 056..059.
    for (int leaf = 0; leaf < 2; leaf++) {
        uint8_t* n = b.data() + 512 + 1024 * (leaf + 1);
        int count = leaf == 0 ? maxKeys : 4;
        put16(n + 2, order16(count));
        put16(n + 4, order16(1));
        for (int i = 0; i < count; i++) {
            int v = leaf * maxKeys + i;
            char k[24];
            snprintf(k, sizeof k, "K%03d      ", v % 1000);
            put32(n + 8 + 4 * i, order32(1000 + v));
            memcpy(n + 8 + 4 * maxKeys + keySize * i, k, 10);
            put32(n + 8 + 4 * maxKeys + keySize * i + 10, order32(1000 + v));
        }
        if (swapped && count == maxKeys)
            for (int j = 0; j < 2; j++)   // the word after the last record number: the first of entry 0
                std::swap(n[8 + 4 * maxKeys + j], n[8 + 4 * maxKeys + 3 - j]);
    }
    uint8_t* root = b.data() + 512;
    put16(root + 2, order16(1));
    put32(root + 8, order32(1000 + maxKeys));
    memcpy(root + 8 + 4 * maxInner, "K056      ", 10);
    put32(root + 8 + 4 * maxInner + 10, order32(1000 + maxKeys));
    put32(root + children, order32(2));
    put32(root + children + 4, order32(3));
    writeFile(kf.path, std::string(b.begin(), b.end()));
}

class Btree2ByteOrder : public ::testing::TestWithParam<int> {};

TEST_P(Btree2ByteOrder, AComposedFileIsReadInOrderBothWays)
{
    int swapped = GetParam();
    KeyFile kf(10, swapped);
    composeTwoLevels(kf, swapped != 0);
    kf.reopen();
    EXPECT_EQ(0, btree2Check(&kf.file));
    Cursor c;
    for (int v = 0; v < 60; v++) {
        ASSERT_EQ(0, c.find(kf, 110)) << v;
        char k[24];
        snprintf(k, sizeof k, "K%03d      ", v % 1000);
        EXPECT_EQ(std::string(k), c.key);
        EXPECT_EQ(1000 + v, c.rec);
    }
    EXPECT_EQ(ERR_END_OF_FILE, c.find(kf, 110));
    for (int v = 58; v >= 0; v--) {
        ASSERT_EQ(0, c.find(kf, 105)) << v;
        EXPECT_EQ(1000 + v, c.rec);
    }
    EXPECT_EQ(ERR_END_OF_FILE, c.find(kf, 105));
    Cursor k;
    ASSERT_EQ(0, k.find(kf, 107, "K05"));
    EXPECT_EQ(1050, k.rec);
}

TEST_P(Btree2ByteOrder, WhatTheEngineWritesItReadsBackAfterReopening)
{
    int swapped = GetParam();
    KeyFile kf(10, swapped);
    std::set<Entry> oracle;
    std::mt19937 rng(7);
    for (int i = 0; i < 400; i++) {
        std::string k = kf.key(std::to_string(rng() % 1000));
        int32_t rec = static_cast<int32_t>(rng() % 100000) + 1;
        if (oracle.insert({k, rec}).second) {
            ASSERT_EQ(0, kf.insert(k, rec));
        }
    }
    kf.reopen();
    ASSERT_EQ(0, btree2Check(&kf.file));
    Cursor c;
    for (const Entry& e : oracle) {
        ASSERT_EQ(0, c.find(kf, 110));
        EXPECT_EQ(e, Entry(c.key, c.rec));
    }
    EXPECT_EQ(ERR_END_OF_FILE, c.find(kf, 110));
    if (swapped) {
        Bytes b = kf.bytes();
        EXPECT_EQ(14, static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(get16(b.data() + 256 + 244)))));
        const uint8_t* root = b.data() + 512;
        ASSERT_EQ(0, static_cast<int16_t>(__builtin_bswap16(static_cast<uint16_t>(get16(root + 4)))));   // inner
        int32_t child0 = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(get32(root + 836))));
        EXPECT_GE(child0, 2);   // child numbers are stored reversed like record numbers
        EXPECT_LT(child0, 100);
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, Btree2ByteOrder, ::testing::Values(0, 1));

TEST(Btree2Engine, EmptyIndexDuplicatesAndMissingEntries)
{
    KeyFile kf(4);
    for (int mode : {107, 108}) {
        Cursor c;
        EXPECT_EQ(ERR_KEY_NOT_FOUND, c.find(kf, mode, "AB")) << mode;
    }
    for (int mode : {109, 105, 110}) {
        Cursor c;
        EXPECT_EQ(ERR_END_OF_FILE, c.find(kf, mode)) << mode;
    }
    Cursor none;
    EXPECT_EQ(ERR_NO_CURRENT_RECORD, none.find(kf, 104));
    EXPECT_EQ(ERR_BAD_FILE_ACTION, none.find(kf, 106));
    EXPECT_EQ(ERR_KEY_NOT_FOUND, kf.remove("ABCD", 1));
    ASSERT_EQ(0, kf.insert("ABCD", 1));
    EXPECT_EQ(ERR_RECORD_EXISTS, kf.insert("ABCD", 1));
    EXPECT_EQ(0, kf.insert("ABCD", 2));
    Cursor c;
    ASSERT_EQ(0, c.find(kf, 107, "AB"));
    EXPECT_EQ(1, c.rec);   // the lowest record number of the equal keys
    ASSERT_EQ(0, c.find(kf, 110));
    EXPECT_EQ(2, c.rec);
    EXPECT_EQ(ERR_KEY_NOT_FOUND, Cursor().find(kf, 107, "AC"));
    EXPECT_EQ(ERR_KEY_NOT_FOUND, Cursor().find(kf, 108, "B"));
    ASSERT_EQ(0, kf.remove("ABCD", 1));
    ASSERT_EQ(0, kf.remove("ABCD", 2));
    Shape s = shapeOf(kf);
    EXPECT_EQ(std::vector<int>{0}, s.levels[0]);   // the root leaf is left empty
    EXPECT_EQ(ERR_END_OF_FILE, Cursor().find(kf, 109));
    EXPECT_EQ(ERR_END_OF_FILE, Cursor().find(kf, 110));
}

// Random inserts and deletes against an ordered set, with the structural
// check after every operation, a position stepped between the operations
// and searches compared with the oracle.
void randomAgainstOracle(int keyLength, int initialFull, int operations, unsigned seed)
{
    KeyFile kf(keyLength);
    btree2KeepNodes(&kf.file, 1);
    std::set<Entry> oracle;
    std::mt19937 rng(seed);
    int alphabet = keyLength == 1 ? 40 : 400;
    auto randomKey = [&]() {
        std::string k = std::to_string(rng() % static_cast<unsigned>(alphabet));
        k.resize(static_cast<size_t>(keyLength), '.');
        if (keyLength == 1)
            k[0] = static_cast<char>('0' + rng() % 40);
        return k;
    };
    if (initialFull > 0) {
        for (int i = 0; i < initialFull; i++)
            oracle.insert({randomKey(), static_cast<int32_t>(i + 1)});
        for (const Entry& e : oracle)
            ASSERT_EQ(0, btree2Append(&kf.file, reinterpret_cast<const uint8_t*>(e.first.data()), e.second));
        ASSERT_EQ(0, btree2Append(&kf.file, nullptr, 0));
        ASSERT_EQ(0, btree2Check(&kf.file));
    }
    Cursor walker;
    size_t deepest = 0;
    for (int op = 0; op < operations; op++) {
        bool insert = oracle.empty() || rng() % 100 < 60;
        if (insert) {
            Entry e{randomKey(), static_cast<int32_t>(rng() % 5000000) + 1};
            bool fresh = oracle.insert(e).second;
            ASSERT_EQ(fresh ? 0 : ERR_RECORD_EXISTS, kf.insert(e.first, e.second)) << op;
        } else {
            auto it = oracle.begin();
            std::advance(it, static_cast<long>(rng() % oracle.size()));
            Entry e = *it;
            oracle.erase(it);
            ASSERT_EQ(0, kf.remove(e.first, e.second)) << op;
            ASSERT_EQ(ERR_KEY_NOT_FOUND, kf.remove(e.first, e.second)) << op;
        }
        ASSERT_EQ(0, btree2Check(&kf.file)) << "after operation " << op;
        // The walker steps once after each change: it sees the entry that
        // follows its last one in the oracle, whatever changed meanwhile.
        int r = walker.find(kf, 110);
        auto next = walker.rec == 0 ? oracle.begin() : oracle.upper_bound({walker.key, walker.rec});
        if (r == ERR_END_OF_FILE || r == ERR_KEY_NOT_FOUND) {
            ASSERT_TRUE(walker.pos.blevel < 0 || next == oracle.end() || r == ERR_KEY_NOT_FOUND) << op;
            walker = Cursor();
        } else {
            ASSERT_EQ(0, r);
            if (walker.pos.blevel >= 0 && static_cast<size_t>(walker.pos.blevel) + 1 > deepest)
                deepest = static_cast<size_t>(walker.pos.blevel) + 1;
            ASSERT_NE(oracle.end(), oracle.find({walker.key, walker.rec})) << op;
        }
        if (op % 7 == 0 && !oracle.empty()) {
            std::string probe = randomKey().substr(0, static_cast<size_t>(std::max(1, keyLength / 2)));
            Cursor c;
            auto lower = oracle.lower_bound({probe, INT32_MIN});
            r = c.find(kf, 108, probe);
            if (lower == oracle.end()) {
                ASSERT_EQ(ERR_KEY_NOT_FOUND, r);
                continue;
            }
            ASSERT_EQ(0, r);
            ASSERT_EQ(*lower, Entry(c.key, c.rec));
            auto it = lower;
            for (int s = 0; s < 3; s++) {
                ++it;
                r = c.find(kf, 110);
                if (it == oracle.end()) {
                    ASSERT_EQ(ERR_END_OF_FILE, r);
                    break;
                }
                ASSERT_EQ(0, r);
                ASSERT_EQ(*it, Entry(c.key, c.rec));
            }
            Cursor b;
            ASSERT_EQ(0, b.find(kf, 108, probe));
            it = lower;
            for (int s = 0; s < 3; s++) {
                r = b.find(kf, 105);
                if (it == oracle.begin()) {
                    ASSERT_EQ(ERR_END_OF_FILE, r);
                    break;
                }
                --it;
                ASSERT_EQ(0, r);
                ASSERT_EQ(*it, Entry(b.key, b.rec));
            }
        }
    }
    Shape s = shapeOf(kf);
    EXPECT_EQ(std::vector<Entry>(oracle.begin(), oracle.end()), s.entries);
    Cursor last;
    if (!oracle.empty()) {
        ASSERT_EQ(0, last.find(kf, 109));
        EXPECT_EQ(*oracle.rbegin(), Entry(last.key, last.rec));
    }
    EXPECT_GE(s.levels.size(), 4u) << "depth reached";
    (void)deepest;
}

TEST(Btree2Random, KeyOf124BytesGrowsFromEmptyToDepthFour)
{
    randomAgainstOracle(124, 0, 3000, 11);
}

// Key lengths 10 and 1 start from a bulk-built tree whose nodes are all
// full at depth 3, so the first inserts split up to the root.
TEST(Btree2Random, KeyOf10BytesFromAFullDepthThreeTree)
{
    randomAgainstOracle(10, 56 * 47 * 47, 300, 12);
}

TEST(Btree2Random, KeyOf1ByteFromAFullDepthThreeTree)
{
    randomAgainstOracle(1, 112 * 78 * 78, 120, 13);
}

TEST(Btree2Random, KeyOf10BytesShrinksBackToALeaf)
{
    KeyFile kf(10);
    std::vector<int32_t> recs;
    for (int i = 1; i <= 3000; i++) {
        ASSERT_EQ(0, kf.insert(kf.key(std::to_string(i % 97)), i));
        recs.push_back(i);
    }
    std::mt19937 rng(5);
    std::shuffle(recs.begin(), recs.end(), rng);
    for (size_t i = 0; i < recs.size(); i++) {
        ASSERT_EQ(0, kf.remove(kf.key(std::to_string(recs[i] % 97)), recs[i])) << i;
        if (i % 50 == 0) {
            ASSERT_EQ(0, btree2Check(&kf.file)) << i;
        }
    }
    Shape s = shapeOf(kf);
    ASSERT_EQ(1u, s.levels.size());
    EXPECT_EQ(std::vector<int>{0}, s.levels[0]);
}

// Changes inside the position's leaf leave the root untouched: the step
// still notices them and neither repeats nor skips an entry.
TEST(Btree2Steps, ChangesInTheLeafBelowAnUnchangedRoot)
{
    KeyFile kf(10);
    for (int i = 0; i < 200; i++)
        ASSERT_EQ(0, kf.insert(kf.key(std::to_string(1000 + 2 * i)), i + 1));
    Bytes all = kf.bytes();
    Bytes rootBefore(all.begin() + 512, all.begin() + 1536);
    Cursor c;
    ASSERT_EQ(0, c.find(kf, 107, "1100"));
    ASSERT_EQ(51, c.rec);
    // Another file number adds an entry before the current one, in its leaf.
    ASSERT_EQ(0, kf.insert(kf.key("1099"), 900));
    ASSERT_EQ(0, c.find(kf, 110));
    EXPECT_EQ(kf.key("1102"), c.key);
    all = kf.bytes();
    EXPECT_EQ(rootBefore, Bytes(all.begin() + 512, all.begin() + 1536));
    // And removes the entry before the current one.
    ASSERT_EQ(0, kf.remove(kf.key("1100"), 51));
    ASSERT_EQ(0, c.find(kf, 110));
    EXPECT_EQ(kf.key("1104"), c.key);
    // Previous steps: the current entry itself is gone.
    ASSERT_EQ(0, kf.remove(kf.key("1104"), 53));
    ASSERT_EQ(0, c.find(kf, 105));
    EXPECT_EQ(kf.key("1102"), c.key);
}

TEST(Btree2Bulk, OneFullLeafAndOneMore)
{
    for (int count : {56, 57}) {
        KeyFile kf(10);
        for (int i = 0; i < count; i++) {
            std::string k = kf.key("K" + std::to_string(100 + i));
            ASSERT_EQ(0, btree2Append(&kf.file, reinterpret_cast<const uint8_t*>(k.data()), i + 1));
        }
        ASSERT_EQ(0, btree2Append(&kf.file, nullptr, 0));
        ASSERT_EQ(0, btree2Check(&kf.file));
        Shape s = shapeOf(kf);
        if (count == 56) {
            EXPECT_EQ(1u, s.levels.size());
            EXPECT_EQ(std::vector<int>{56}, s.levels[0]);
            EXPECT_EQ(512u + 1024u, kf.bytes().size());
        } else {
            ASSERT_EQ(2u, s.levels.size());
            EXPECT_EQ(std::vector<int>{1}, s.levels[0]);
            EXPECT_EQ((std::vector<int>{29, 28}), s.levels[1]);   // the last leaf is balanced with its neighbour
        }
        EXPECT_EQ(static_cast<size_t>(count), s.entries.size());
    }
}

TEST(Btree2Bulk, NoNodeBelowTheMinimumOnAnyLevel)
{
    // 56 x 47 leaves fill one inner node at level 1; 3 entries more start a
    // new leaf and a new inner node with one child.
    for (int count : {56 * 47 + 3, 56 * 47 * 47 + 1, 1000}) {
        KeyFile kf(10);
        for (int i = 0; i < count; i++) {
            char k[24];
            snprintf(k, sizeof k, "%010d", i % 1000000000);
            ASSERT_EQ(0, btree2Append(&kf.file, reinterpret_cast<const uint8_t*>(k), i + 1));
        }
        ASSERT_EQ(0, btree2Append(&kf.file, nullptr, 0));
        ASSERT_EQ(0, btree2Check(&kf.file));
        Shape s = shapeOf(kf);
        ASSERT_EQ(static_cast<size_t>(count), s.entries.size());
        for (size_t level = 1; level < s.levels.size(); level++) {
            bool leaves = level + 1 == s.levels.size();
            int minimum = leaves ? 28 : 46 / 2 - 1;
            for (int n : s.levels[level])
                EXPECT_GE(n, minimum) << "count " << count << " level " << level;
        }
        Cursor c;
        ASSERT_EQ(0, c.find(kf, 109));
        EXPECT_EQ(count, c.rec);
    }
}

TEST(Btree2Check, FindsDisorderAndAForeignHeader)
{
    KeyFile kf(10);
    for (int i = 0; i < 200; i++)
        ASSERT_EQ(0, kf.insert(kf.key(std::to_string(1000 + i)), i + 1));
    ASSERT_EQ(0, btree2Check(&kf.file));
    Bytes b = kf.bytes();
    // Swap the first key bytes of two entries of node 2 (a leaf).
    uint8_t* leaf = b.data() + 512 + 1024;
    ASSERT_EQ(1, get16(leaf + 4));
    std::swap_ranges(leaf + 232, leaf + 242, leaf + 232 + 14 * 3);
    writeFile(kf.path, std::string(b.begin(), b.end()));
    kf.reopen();
    EXPECT_EQ(ERR_INDEX_DAMAGED, btree2Check(&kf.file));
    EXPECT_EQ(ERR_INDEX_DAMAGED, verifyBtree2File(&kf.file));
    // A node count beyond the node's room is not trusted.
    put16(leaf + 2, 300);
    writeFile(kf.path, std::string(b.begin(), b.end()));
    kf.reopen();
    EXPECT_EQ(ERR_INDEX_DAMAGED, btree2Check(&kf.file));
    Cursor c;
    int r = 0;
    for (int i = 0; i < 300 && r == 0; i++)
        r = c.find(kf, 110);
    EXPECT_EQ(ERR_INDEX_DAMAGED, r);
    // A key file whose header was made for another key length.
    kf.parts[0].length = 12;
    closeBtree2(&kf.file);
    EXPECT_EQ(ERR_INDEX_HEADER, openBtree2(&kf.file, kf.file.handle));
    kf.parts[0].length = 10;
}

TEST(Btree2Check, KeySizeLimit)
{
    KeyFile ok(124);
    Bytes b = ok.bytes();
    EXPECT_EQ(7, get16(b.data() + 256 + 248));
    EXPECT_EQ(7, get16(b.data() + 256 + 250));
    fcb tooLong;
    KeyPart parts[2];
    parts[0].position = 1;
    parts[0].length = 125;
    parts[1].position = KEY_PART_END;
    tooLong.keyParts = parts;
    tooLong.keyPartCount = 1;
    EXPECT_EQ(-1, createBtree2(&tooLong, ok.file.handle));
}

// A write that fails part-way through a split leaves the file as it was.
class Btree2FailedWrite : public ::testing::TestWithParam<int> {};

TEST_P(Btree2FailedWrite, SplitLeavesTheIndexAsItWas)
{
    int allowedNodes = GetParam();   // nodes that may still be appended before the file is full
    KeyFile kf(10);
    // A full root leaf: the next insert splits the root (two appends).
    for (int i = 0; i < 56; i++)
        ASSERT_EQ(0, kf.insert(kf.key(std::to_string(100 + i)), i + 1));
    Bytes before = kf.bytes();
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = before.size() + 1024 * static_cast<size_t>(allowedNodes) + 100;   // a short write after that
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    int r = kf.insert(kf.key("150x"), 999);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(ERR_DISK_FULL, r);
    EXPECT_EQ(before, kf.bytes());
    kf.reopen();
    EXPECT_EQ(0, btree2Check(&kf.file));
    EXPECT_EQ(0, kf.insert(kf.key("150x"), 999));
    EXPECT_EQ(0, btree2Check(&kf.file));
    EXPECT_EQ(2u, shapeOf(kf).levels.size());
}

INSTANTIATE_TEST_SUITE_P(Appends, Btree2FailedWrite, ::testing::Values(0, 1));

TEST(Btree2FailedWriteDeep, ALeafSplitUnderAnInnerNode)
{
    KeyFile kf(10);
    for (int i = 0; i < 300; i++)
        ASSERT_EQ(0, kf.insert(kf.key(std::to_string(1000 + i)), i + 1));
    // Fill the rightmost leaf, then a split of it fails on its append.
    int extra = 0;
    for (;; extra++) {
        Bytes b = kf.bytes();
        size_t nodes = (b.size() - 512) / 1024;
        ASSERT_EQ(0, kf.insert(kf.key(std::to_string(2000 + extra)), 5000 + extra));
        if ((kf.bytes().size() - 512) / 1024 != nodes)
            break;
    }
    Bytes before = kf.bytes();
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = before.size() + 10;
    // Keep inserting at the end until one needs a new node.
    int r = 0;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    for (int i = 0; i < 100 && r == 0; i++)
        r = kf.insert(kf.key(std::to_string(3000 + i)), 9000 + i);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(ERR_DISK_FULL, r);
    EXPECT_EQ(before.size(), kf.bytes().size());
    kf.reopen();
    EXPECT_EQ(0, btree2Check(&kf.file));
}

// Writes at or past byte offset 'limit' of any file fail (a short write
// where a node crosses it), for the life of the object.
struct WriteLimit {
    rlimit old{};
    explicit WriteLimit(size_t limit)
    {
        signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = limit;
        EXPECT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    }
    ~WriteLimit()
    {
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, SIG_DFL);
    }
};

size_t nodeAt(int32_t n) { return 512 + 1024 * static_cast<size_t>(n - 1); }

// A node rewritten in place that fails part-way gets its old bytes back.
TEST(Btree2FailedRewrite, FailsHalfWayThroughANode)
{
    KeyFile kf(10);
    for (int i = 0; i < 200; i++)
        ASSERT_EQ(0, kf.insert(kf.key(std::to_string(1000 + 2 * i)), i + 1));
    Cursor c;
    ASSERT_EQ(0, c.find(kf, 110));
    int32_t leaf = c.pos.brec[c.pos.blevel];
    Bytes before = kf.bytes();
    ASSERT_LT(get16(before.data() + nodeAt(leaf) + 2), 56);   // room: no split
    int r;
    {
        WriteLimit limit(nodeAt(leaf) + 300);
        r = kf.insert(kf.key("1001"), 999);
    }
    EXPECT_EQ(ERR_DISK_FULL, r);
    EXPECT_EQ(before, kf.bytes());
    kf.reopen();
    EXPECT_EQ(0, btree2Check(&kf.file));
    EXPECT_EQ(0, kf.insert(kf.key("1001"), 999));
    EXPECT_EQ(0, btree2Check(&kf.file));
}

// A delete whose leaf is rewritten and whose inner node then fails to be
// rewritten: the leaf is written back as it was.
TEST(Btree2FailedRewrite, ADeleteWhoseInnerNodeFails)
{
    KeyFile kf(10);
    for (int i = 0; i < 3000; i++)
        ASSERT_EQ(0, kf.insert(kf.key(std::to_string(100000 + i)), i + 1));
    Bytes b = kf.bytes();
    const int keySize = 14, maxKeys = 56, maxInner = 1012 / (keySize + 8), children = 1020 - 4 * maxInner;
    const uint8_t* root = b.data() + nodeAt(1);
    ASSERT_EQ(0, get16(root + 4));
    int32_t inner = get32(root + children);   // the root's first child, an inner node
    const uint8_t* innerNode = b.data() + nodeAt(inner);
    ASSERT_EQ(0, get16(innerNode + 4));
    int32_t leaf = get32(innerNode + children + 4);   // its second child, a leaf written before it
    ASSERT_LT(leaf, inner);
    const uint8_t* leafNode = b.data() + nodeAt(leaf);
    ASSERT_EQ(1, get16(leafNode + 4));
    // The leaf's first entry: its separator lives in the inner node.
    std::string first(reinterpret_cast<const char*>(leafNode + 8 + 4 * maxKeys), 10);
    int32_t rec = get32(leafNode + 8);
    int r;
    {
        WriteLimit limit(nodeAt(inner) + 200);
        r = kf.remove(first, rec);
    }
    EXPECT_EQ(ERR_DISK_FULL, r);
    EXPECT_EQ(b, kf.bytes());
    kf.reopen();
    EXPECT_EQ(0, btree2Check(&kf.file));
    EXPECT_EQ(0, kf.remove(first, rec));
    EXPECT_EQ(0, btree2Check(&kf.file));
}

// With nodes kept in memory (a file open to this workstation alone), a write
// that fails leaves the kept nodes as the file has them: the operations that
// follow, without a reopen, see the index as it was before.
TEST(Btree2FailedWriteKept, TheKeptNodesStayAsTheFileHasThem)
{
    struct Case {
        const char* name;
        int entries;        // inserted before the failing insert, in ascending order
        int limitFromEnd;   // the write limit past the file's end, or -1: half-way through the first leaf
    } cases[] = {
        {"leaf rewritten in place", 200, -1},
        {"root split, first append short", 56, 100},
        {"root split, second append short", 56, 1024 + 100},
    };
    for (int swapped : {0, 1})
        for (const Case& cs : cases) {
            SCOPED_TRACE(std::string(cs.name) + (swapped ? ", other byte order" : ""));
            KeyFile kf(10, swapped);
            btree2KeepNodes(&kf.file, 1);
            std::vector<Entry> added;
            for (int i = 0; i < cs.entries; i++) {
                added.emplace_back(kf.key(std::to_string(1000 + 2 * i)), i + 1);
                ASSERT_EQ(0, kf.insert(added.back().first, added.back().second));
            }
            Cursor c;
            ASSERT_EQ(0, c.find(kf, 110));
            Bytes before = kf.bytes();
            size_t limit = cs.limitFromEnd < 0 ? nodeAt(c.pos.brec[c.pos.blevel]) + 300
                                               : before.size() + static_cast<size_t>(cs.limitFromEnd);
            Entry failing{kf.key("1001"), 999};   // goes into the first leaf
            int r;
            {
                WriteLimit cut(limit);
                r = kf.insert(failing.first, failing.second);
            }
            ASSERT_EQ(ERR_DISK_FULL, r);
            EXPECT_EQ(before, kf.bytes());
            EXPECT_EQ(0, btree2Check(&kf.file));
            EXPECT_EQ(ERR_KEY_NOT_FOUND, btree2Contains(&kf.file, reinterpret_cast<const uint8_t*>(failing.first.data()),
                                                        failing.second));
            for (const Entry& e : added)
                ASSERT_EQ(0, btree2Contains(&kf.file, reinterpret_cast<const uint8_t*>(e.first.data()), e.second));
            ASSERT_EQ(0, kf.insert(failing.first, failing.second));
            added.push_back(failing);
            std::sort(added.begin(), added.end());
            if (!swapped) {
                EXPECT_EQ(added, shapeOf(kf).entries);
            }
            kf.reopen();
            EXPECT_EQ(0, btree2Check(&kf.file));
            for (const Entry& e : added)
                ASSERT_EQ(0, btree2Contains(&kf.file, reinterpret_cast<const uint8_t*>(e.first.data()), e.second));
        }
}

// A node's 16-bit change counter comes back to the same value after 65,536
// rewrites; a reader's next step between them still neither repeats nor
// skips an entry. The file is changed by hand the way such rewrites leave it.
TEST(Btree2Steps, ACounterThatCameRoundIsNotTrusted)
{
    struct Case {
        const char* name;
        bool insert;   // an entry added before the reader's, else one removed
    } cases[] = {{"insert", true}, {"delete", false}};
    for (auto& cs : cases) {
        KeyFile kf(10);
        for (int i = 0; i < 200; i++)
            ASSERT_EQ(0, kf.insert(kf.key(std::to_string(1000 + 2 * i)), i + 1));
        Cursor c;
        ASSERT_EQ(0, c.find(kf, 110));
        for (int i = 0; i < 5; i++)
            ASSERT_EQ(0, c.find(kf, 110));
        ASSERT_EQ(kf.key("1010"), c.key);
        int32_t leaf = c.pos.brec[c.pos.blevel];
        int counter = get16(kf.bytes().data() + nodeAt(leaf));
        if (cs.insert)
            ASSERT_EQ(0, kf.insert(kf.key("1001"), 999));
        else
            ASSERT_EQ(0, kf.remove(kf.key("1002"), 2));
        Bytes b = kf.bytes();
        put16(b.data() + nodeAt(leaf), counter);
        writeFile(kf.path, std::string(b.begin(), b.end()));
        kf.reopen();
        ASSERT_EQ(0, c.find(kf, 110)) << cs.name;
        EXPECT_EQ(kf.key("1012"), c.key) << cs.name;
        ASSERT_EQ(0, c.find(kf, 105)) << cs.name;
        EXPECT_EQ(kf.key("1010"), c.key) << cs.name;
    }
}

// A path of 12 full levels: the root may not split, and nothing changes.
TEST(Btree2Limits, TheDepthLimitIsCheckedBeforeTheRootSplits)
{
    KeyFile kf(124);
    const int keySize = 128, maxKeys = 7, maxInner = 7, children = 1020 - 4 * maxInner;
    Bytes b = kf.bytes();
    b.resize(512 + 12 * 1024, 0);
    for (int level = 0; level < 12; level++) {
        uint8_t* n = b.data() + 512 + 1024 * level;
        bool leaf = level == 11;
        int most = leaf ? maxKeys : maxInner;
        put16(n + 2, most);
        put16(n + 4, leaf ? 1 : 0);
        for (int i = 0; i < most; i++) {
            std::string k = std::string(1, static_cast<char>('B' + i)) + std::string(123, ' ');
            put32(n + 8 + 4 * i, 10 + i);
            memcpy(n + 8 + 4 * most + keySize * i, k.data(), 124);
            put32(n + 8 + 4 * most + keySize * i + 124, 10 + i);
        }
        if (!leaf)
            for (int i = 0; i <= maxInner; i++)
                put32(n + children + 4 * i, level + 2);   // every child is the next level's node
    }
    writeFile(kf.path, std::string(b.begin(), b.end()));
    kf.reopen();
    EXPECT_EQ(ERR_INDEX_DAMAGED, kf.insert(kf.key("A"), 1));
    EXPECT_EQ(b, kf.bytes());
}

// A shared key file's nodes are read from a mapping of the file that
// reaches far past its end: a child number pointing past the end (or a
// file another process has grown since the last look) is looked up in the
// file's length first, so damage is reported and never touched.
// A key file held alone, its nodes kept and rewritten in place through a
// mapping, which another program cuts to nothing: the next insert goes on
// through the handle, the process lives, and the check finds the damage.
TEST(Btree2FailedRewrite, AFileCutToNothingUnderTheMappingIsDamage)
{
    KeyFile kf(10);
    snprintf(kf.file.fileName, sizeof kf.file.fileName, ":%s", kf.path.c_str());
    ASSERT_EQ(0, keyJournalAttach(&kf.file, kf.file.handle));
    btree2KeepNodes(&kf.file, 1);
    for (int i = 0; i < 200; i++)
        ASSERT_EQ(0, kf.insert(kf.key(std::to_string(1000 + 2 * i)), i + 1));
    ASSERT_EQ(0, kf.insert(kf.key("1001"), 999));   // rewrites the first leaf in place
    ASSERT_EQ(0, truncate(kf.path.c_str(), 0));
    int r = kf.insert(kf.key("1003"), 998);
    EXPECT_TRUE(r == 0 || r == ERR_INDEX_DAMAGED) << r;
    btree2KeepNodes(&kf.file, 0);
    EXPECT_NE(0, btree2Check(&kf.file));
    keyJournalDetach(&kf.file);
}

TEST(Btree2Shared, AChildPastTheEndOfTheFileIsDamageNotARead)
{
    KeyFile kf(10);
    for (int i = 0; i < 200; i++)
        ASSERT_EQ(0, kf.insert(kf.key(std::to_string(1000 + i)), i + 1));
    Cursor c;
    ASSERT_EQ(0, c.find(kf, 110));   // the mapping is made and the length learnt
    Bytes b = kf.bytes();
    ASSERT_EQ(0, get16(b.data() + nodeAt(1) + 4));   // the root is an inner node
    const int maxInner = 1012 / (14 + 8), children = 1020 - 4 * maxInner;
    int32_t past = static_cast<int32_t>((b.size() - 512) / 1024) + 40;
    put32(b.data() + nodeAt(1) + children, past);    // the first child lies past the end
    writeFile(kf.path, std::string(b.begin(), b.end()));
    EXPECT_EQ(ERR_INDEX_DAMAGED, c.find(kf, 105));
    EXPECT_EQ(ERR_INDEX_DAMAGED, kf.insert(kf.key("0999"), 999));
    // The file grows to hold that node: the next search finds it there.
    Bytes grown = b;
    grown.resize(nodeAt(past) + 1024, 0);
    memcpy(grown.data() + nodeAt(past), b.data() + nodeAt(2), 1024);
    writeFile(kf.path, std::string(grown.begin(), grown.end()));
    Cursor first;
    EXPECT_EQ(0, first.find(kf, 110));
    const int maxKeys = 1016 / (14 + 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + nodeAt(2) + 8 + 4 * maxKeys), 10), first.key);
}

// A reader steps through the index while another process inserts: it sees
// every entry that was there before, in order, none twice.
TEST(Btree2Shared, AReaderStepsWhileAWriterInserts)
{
    KeyFile kf(10);
    for (int i = 0; i < 2000; i++)
        ASSERT_EQ(0, kf.insert(kf.key(std::to_string(100000 + 2 * i)), i + 1));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int handle = fileOsOpen(kf.path.c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING);
        fcb mine;
        mine.keyParts = kf.parts;
        mine.keyPartCount = 1;
        mine.handle = static_cast<int16_t>(handle);
        if (handle < 0 || openBtree2(&mine, handle) != 0)
            _exit(2);
        std::mt19937 rng(3);
        int code = 0;
        for (int i = 0; i < 2000 && code == 0; i++) {
            std::string k = kf.key(std::to_string(100000 + 2 * static_cast<int>(rng() % 2000) + 1));
            if (qkLock(handle) != 0)
                code = 3;
            int r = btree2Insert(&mine, reinterpret_cast<const uint8_t*>(k.data()), 10000 + i);
            qkUnlock(handle);
            if (r != 0)
                code = 4;
        }
        closeBtree2(&mine);
        mine.keyParts = nullptr;
        fileOsClose(handle);
        _exit(code);
    }
    int handle = fileOsOpen(kf.path.c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING);
    ASSERT_GE(handle, FILEOS_FIRST_HANDLE);
    kf.file.handle = static_cast<int16_t>(handle);   // a handle of its own, so the two processes' locks meet
    Cursor c;
    std::vector<Entry> seen;
    for (;;) {
        ASSERT_EQ(0, qkLock(handle));
        int r = c.find(kf, 110);
        qkUnlock(handle);
        if (r == ERR_END_OF_FILE)
            break;
        ASSERT_EQ(0, r);
        seen.emplace_back(c.key, c.rec);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    for (size_t i = 1; i < seen.size(); i++)
        ASSERT_LT(seen[i - 1], seen[i]) << i;
    std::set<Entry> got(seen.begin(), seen.end());
    for (int i = 0; i < 2000; i++)
        EXPECT_EQ(1u, got.count({kf.key(std::to_string(100000 + 2 * i)), i + 1})) << i;
    kf.reopen();
    EXPECT_EQ(0, btree2Check(&kf.file));
}

TEST(Btree2VerifyList, NamesAreAddedOnceAndRemoved)
{
    EXPECT_EQ(0, addBtreeVerifyFile("/data/CUST.INT"));
    EXPECT_EQ(1, addBtreeVerifyFile("/data/CUST.INT"));
    EXPECT_EQ(1, isBtreeVerifyFile("/data/CUST.INT"));
    EXPECT_EQ(0, isBtreeVerifyFile("/data/OTHER.INT"));
    ufcb unit;
    fcb data;
    strcpy(data.fileName, "/data/CUST.INT");
    unit.uffcb = &data;
    markBtreeVerifyOnOpen(&unit);
    EXPECT_EQ(1, unit.ufverify);
    unit.uffcb = nullptr;
    EXPECT_EQ(0, removeBtreeVerifyFile("/data/CUST.INT"));
    EXPECT_EQ(1, removeBtreeVerifyFile("/data/CUST.INT"));
    EXPECT_EQ(0, isBtreeVerifyFile("/data/CUST.INT"));
    for (int i = 0; i < BTREE_VERIFY_SLOTS; i++)
        ASSERT_EQ(0, addBtreeVerifyFile(("/f" + std::to_string(i)).c_str()));
    EXPECT_EQ(1, addBtreeVerifyFile("/one-more"));
    for (int i = 0; i < BTREE_VERIFY_SLOTS; i++)
        ASSERT_EQ(0, removeBtreeVerifyFile(("/f" + std::to_string(i)).c_str()));
}

}  // namespace
