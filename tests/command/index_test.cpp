// INDEX: builds into ISAM and both B-tree versions compared entry by entry
// with a sorted copy of the keys, duplicate and bad keys, REPLACE, REORG,
// VERIFY and the command's options.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "command/index.h"
#include "compiler/pcb.h"
#include "core/basic.h"
#include "core/config.h"
#include "interp/config.h"
#include "core/errors.h"
#include "files/drives.h"
#include "files/fileio.h"
#include "files/qkuser.h"
#include "files/ufcb.h"
#include "interp/closefile.h"
#include "interp/openfile.h"
#include "support/testsupport.h"
#include "support/userfiles.h"

namespace {

enum : uint8_t { UNIT_INTERNAL = 25, UNIT_INPUT = 26, UNIT_OUTPUT = 27, UNIT_OUTIN = 28, UNIT_KEYED = 31 };
constexpr int RECL = 24;

using Entry = std::pair<std::string, int32_t>;

struct IndexTest : UserFileTest {
    void TearDown() override
    {
        UserFileTest::TearDown();
        optionSet[5] = 0;
        maxSortMemory = 8;
        collateAlternate = 0;
    }

    // A data file of count records whose bytes 1 to 10 are a key drawn from
    // distinct values; the keys as they were written, by record number.
    std::vector<Entry> writeData(const std::string& name, int count, int distinct, unsigned seed)
    {
        std::mt19937 random(seed);
        std::vector<Entry> entries;
        EXPECT_EQ(open(1, "NAME=" + name + ",RECL=24,REPLACE", {UNIT_INTERNAL, UNIT_OUTPUT}), 0);
        ufcb* unit = findUfcb(1);
        for (int i = 1; i <= count; i++) {
            char record[64];
            unsigned key = static_cast<unsigned>(random() % static_cast<unsigned>(distinct));
            snprintf(record, sizeof record, "K%09uPAYLOAD%07d", key, i);
            memcpy(unit->uflinebuf + 2, record, RECL);
            unit->ufcurrent = 0;
            EXPECT_EQ(fileio(unit, FILEIO_WRITE), 0);
            entries.emplace_back(std::string(record, 10), i);
        }
        EXPECT_EQ(closeUserFile(unit, nullptr), 0);
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    // Every entry of the index in key order, read through a keyed file number.
    std::vector<Entry> readIndex(const std::string& data, const std::string& index)
    {
        std::vector<Entry> entries;
        int error = open(2, "NAME=" + data + ",KFNAME=" + index, {UNIT_INTERNAL, UNIT_INPUT, UNIT_KEYED});
        EXPECT_EQ(error, 0);
        if (error)
            return entries;
        ufcb* unit = findUfcb(2);
        int r;
        while ((r = fileio(unit, FILEIO_READ_KEY_NEXT)) == 0)
            entries.emplace_back(std::string(reinterpret_cast<char*>(unit->uflinebuf + 2), 10), unit->ufcurrent);
        EXPECT_EQ(r, ERR_END_OF_FILE);
        closeUserFile(unit, nullptr);
        return entries;
    }

    static int index(const std::string& command, const char** message = nullptr)
    {
        IndexSettings s;
        int error = parseIndexCommand(command.c_str(), s);
        s.messages = false;
        const char* shown = nullptr;
        if (!error)
            error = runIndexBuild(s, &shown);
        closeIndexListing(s);
        if (message)
            *message = shown;
        return error;
    }
};

TEST_F(IndexTest, BuildsEveryKindInKeyOrderFromSeveralRuns)
{
    // 2 MB of sort memory holds about 75,000 sort records a run: the larger
    // files are sorted in runs and merged.
    maxSortMemory = 2;
    struct Case {
        const char* option;
        int version;
        int count;
    } cases[] = {{"ISAM", 0, 100000}, {"BTREE", 1, 30000}, {"BTREE", 2, 100000}, {"ISAM", 0, 0}};
    for (auto& c : cases) {
        defaultBtreeVersion = c.version == 2 ? 2 : 1;
        auto expected = writeData("D.DAT", c.count, c.count + 1, static_cast<unsigned>(c.count + c.version));
        ASSERT_EQ(index(std::string("D.DAT D.IDX 1 10 REPLACE DUPKEYS ") + c.option), 0) << c.option << c.version;
        EXPECT_EQ(readIndex("D.DAT", "D.IDX"), expected) << c.option << c.version;
    }
}

// OPTION 22 of the configuration: INDEX builds version-2 B-tree key files.
TEST_F(IndexTest, OptionTwentyTwoBuildsVersionTwoKeyFiles)
{
    auto expected = writeData("O.DAT", 500, 400, 3);
    writeFile(dir.file("option.sys"), "OPTION 22\n");
    ASSERT_EQ(processConfigStatements(dir.file("option.sys").c_str()), 0);
    ASSERT_EQ(index("O.DAT O.IDX 1 10 REPLACE DUPKEYS BTREE"), 0);
    EXPECT_EQ(static_cast<int>(readFile(dir.file("o.idx")).at(256 + 252)), 2);
    EXPECT_EQ(readIndex("O.DAT", "O.IDX"), expected);
}

TEST_F(IndexTest, DuplicatesGive7603WithACompleteIndex)
{
    for (const char* kind : {"ISAM", "BTREE"}) {
        auto expected = writeData("DUP.DAT", 300, 60, 7);
        EXPECT_EQ(index(std::string("DUP.DAT DUP.IDX 1 10 REP ") + kind), ERR_INDEX_DUPLICATE_KEYS) << kind;
        EXPECT_EQ(readIndex("DUP.DAT", "DUP.IDX"), expected) << kind;
        // Listed: every key of a duplicate group with its record number.
        EXPECT_EQ(index(std::string("DUP.DAT DUP.IDX 1 10 REP DUP LISTDUPKEYS >DUPS.TXT ") + kind), 0);
        // Every entry of a key that occurs more than once, and no other.
        std::string listed;
        for (size_t i = 0; i < expected.size(); i++) {
            bool before = i > 0 && expected[i - 1].first == expected[i].first;
            bool after = i + 1 < expected.size() && expected[i + 1].first == expected[i].first;
            if (before || after)
                listed += expected[i].first + "    " + std::to_string(expected[i].second) + "\r\n";
        }
        // Names are folded to lower case on this file system.
        EXPECT_EQ(readFile(dir.file("dups.txt")), listed + "\x1a") << kind;
    }
}

TEST_F(IndexTest, ReplaceKeepsTheOldIndexUntilTheNewOneIsComplete)
{
    auto expected = writeData("R.DAT", 500, 1000000000, 3);
    ASSERT_EQ(index("R.DAT R.IDX 1 10 BTREE"), 0);
    // A second build without REPLACE refuses to overwrite; a REPLACE whose
    // data file cannot be read leaves the old index as it was.
    EXPECT_NE(index("R.DAT R.IDX 1 10 BTREE"), 0);
    EXPECT_NE(index("MISSING.DAT R.IDX 1 10 REPLACE BTREE"), 0);
    EXPECT_EQ(readIndex("R.DAT", "R.IDX"), expected);
    EXPECT_TRUE(namesStartingWith(dir.path(), "r.idx.new").empty());
    EXPECT_TRUE(fileExists(dir.file("r.idx")));
}

TEST_F(IndexTest, ReorgAndVerify)
{
    defaultBtreeVersion = 2;
    auto expected = writeData("V.DAT", 2000, 1000000000, 9);
    ASSERT_EQ(index("V.DAT V.IDX 1 10 BTREE DUP"), 0);
    const char* message = nullptr;
    EXPECT_EQ(index("V.DAT V.IDX 1 10 VERIFY", &message), 0);
    EXPECT_STREQ(message, "Index File verify successful.");
    EXPECT_EQ(index("V.DAT V.IDX 1 10 REORG DUP"), 0);
    EXPECT_EQ(readIndex("V.DAT", "V.IDX"), expected);
    // Key start 0 and length 0 take the existing index's key.
    EXPECT_EQ(index("V.DAT V.IDX 0 0 DUP"), 0);
    EXPECT_EQ(readIndex("V.DAT", "V.IDX"), expected);
    // An ISAM index is not examined, and VERIFY says so.
    ASSERT_EQ(index("V.DAT VI.IDX 1 10 ISAM DUP"), 0);
    EXPECT_EQ(index("V.DAT VI.IDX 1 10 ISAM VERIFY", &message), 0);
    EXPECT_STREQ(message, "ISAM Index File not verified.");
}

// REORG of a B-tree that passes its structural check ends at once: the
// key file stays as it was, every key in it.
TEST_F(IndexTest, ReorgOfASoundBtreeLeavesItAsItIs)
{
    for (int version : {1, 2}) {
        defaultBtreeVersion = version == 2 ? 2 : 1;
        // A key file grown by keyed writes in random order has half-empty nodes.
        std::string keyName = "G" + std::to_string(version) + ".IDX";
        ASSERT_EQ(open(3, "NAME=G.DAT,RECL=24,REPLACE,KFNAME=" + keyName + ",KPS=1,KLN=10",
                       {UNIT_INTERNAL, UNIT_OUTPUT, UNIT_KEYED}), 0);
        ufcb* unit = findUfcb(3);
        std::mt19937 random(static_cast<unsigned>(version));
        std::vector<Entry> expected;
        for (int i = 1; i <= 3000; i++) {
            char record[64];
            snprintf(record, sizeof record, "K%09uPAYLOAD%07d", static_cast<unsigned>(random() % 1000000000u), i);
            memcpy(unit->uflinebuf + 2, record, RECL);
            unit->ufcurrent = 0;
            ASSERT_EQ(fileio(unit, FILEIO_WRITE_KEYED), 0);
            expected.emplace_back(std::string(record, 10), i);
        }
        ASSERT_EQ(closeUserFile(unit, nullptr), 0);
        std::sort(expected.begin(), expected.end());
        std::string lower = "g" + std::to_string(version) + ".idx";
        std::string grown = readFile(dir.file(lower));
        ASSERT_EQ(index("G.DAT " + keyName + " 1 10 REORG"), 0) << version;
        EXPECT_TRUE(readFile(dir.file(lower)) == grown) << version;
        EXPECT_EQ(readIndex("G.DAT", keyName), expected) << version;
    }
}

// REORG of an ISAM index with an overflow area sorts the key file's own live
// key records: it does not read the data file at all.
TEST_F(IndexTest, ReorgOfIsamSortsItsOwnKeyRecords)
{
    auto expected = writeData("I.DAT", 2000, 1000000000, 11);
    ASSERT_EQ(index("I.DAT I.IDX 1 10 ISAM"), 0);
    // Keyed writes fill the overflow area; a keyed delete marks a key record.
    ASSERT_EQ(open(4, "NAME=I.DAT,KFNAME=I.IDX", {UNIT_INTERNAL, UNIT_OUTIN, UNIT_KEYED}), 0);
    ufcb* unit = findUfcb(4);
    for (int i = 1; i <= 300; i++) {
        char record[64];
        snprintf(record, sizeof record, "J%09dPAYLOAD%07d", (i * 7919) % 1000, 2000 + i);
        memcpy(unit->uflinebuf + 2, record, RECL);
        unit->ufcurrent = 0;
        ASSERT_EQ(fileio(unit, FILEIO_WRITE_KEYED), 0);
        expected.emplace_back(std::string(record, 10), 2000 + i);
    }
    ASSERT_EQ(fileio(unit, FILEIO_READ_KEY_NEXT), 0);
    int32_t gone = unit->ufcurrent;
    ASSERT_EQ(fileio(unit, FILEIO_DELETE_KEYED), 0);
    ASSERT_EQ(closeUserFile(unit, nullptr), 0);
    std::sort(expected.begin(), expected.end());
    expected.erase(std::find_if(expected.begin(), expected.end(), [&](const Entry& e) { return e.second == gone; }));

    ASSERT_EQ(rename(dir.file("i.dat").c_str(), dir.file("away.dat").c_str()), 0);
    EXPECT_EQ(index("I.DAT I.IDX 1 10 REORG"), 0);
    ASSERT_EQ(rename(dir.file("away.dat").c_str(), dir.file("i.dat").c_str()), 0);
    EXPECT_EQ(readIndex("I.DAT", "I.IDX"), expected);
    // One sorted area holding every live entry, no overflow area.
    ASSERT_EQ(open(5, "NAME=I.DAT,KFNAME=I.IDX", {UNIT_INTERNAL, UNIT_INPUT, UNIT_KEYED}), 0);
    fcb* key = findUfcb(5)->ufkbfcb;
    EXPECT_EQ(key->recordCount, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(key->version, key->recordCount);
    closeUserFile(findUfcb(5), nullptr);
    // Without an overflow area REORG leaves the file as it is.
    std::string before = readFile(dir.file("i.idx"));
    EXPECT_EQ(index("I.DAT I.IDX 1 10 REORG"), 0);
    EXPECT_EQ(readFile(dir.file("i.idx")), before);
}

// NATIVE keys are built without the collating translation, and the new key
// file says so, so that keyed reads do not translate their search keys.
TEST_F(IndexTest, NativeKeysAreMarkedInTheNewFile)
{
    auto expected = writeData("N.DAT", 200, 1000000000, 5);
    collateAlternate = 1;
    for (const char* kind : {"ISAM", "BTREE"}) {
        for (bool native : {false, true}) {
            ASSERT_EQ(index(std::string("N.DAT N.IDX 1 10 REPLACE ") + kind + (native ? " NATIVE" : "")), 0);
            ASSERT_EQ(open(6, "NAME=N.DAT,KFNAME=N.IDX", {UNIT_INTERNAL, UNIT_INPUT, UNIT_KEYED}), 0);
            EXPECT_EQ(findUfcb(6)->ufkbfcb->collate, native ? 0 : 1) << kind << native;
            closeUserFile(findUfcb(6), nullptr);
            if (native) {
                EXPECT_EQ(readIndex("N.DAT", "N.IDX"), expected) << kind;
            }
        }
    }
}

// -M makes the key file as a temporary key file, which replaces an existing one.
TEST_F(IndexTest, TemporaryKeyFileReplaces)
{
    auto expected = writeData("M.DAT", 300, 1000000000, 8);
    ASSERT_EQ(index("M.DAT M.IDX 1 10 BTREE"), 0);
    EXPECT_NE(index("M.DAT M.IDX 1 10 BTREE"), 0);
    EXPECT_EQ(index("M.DAT M.IDX 1 10 BTREE -M"), 0);
    EXPECT_EQ(readIndex("M.DAT", "M.IDX"), expected);
    // As with REPLACE, a build that fails leaves the old key file.
    EXPECT_NE(index("MISSING.DAT M.IDX 1 10 BTREE -M"), 0);
    EXPECT_EQ(readIndex("M.DAT", "M.IDX"), expected);
    EXPECT_TRUE(namesStartingWith(dir.path(), "m.idx.new").empty());
}

// A data file that is no internal file is 7609: a display file, and a
// B-tree key file, whose header is an internal file's but whose body holds
// nodes; an ISAM key file is an internal file and serves.
TEST_F(IndexTest, ADataFileThatIsNoInternalFileIs7609)
{
    writeData("D.DAT", 50, 40, 5);
    for (int version : {1, 2}) {
        defaultBtreeVersion = version;
        ASSERT_EQ(index("D.DAT B.IDX 1 10 REPLACE DUPKEYS BTREE"), 0) << version;
        EXPECT_EQ(index("B.IDX X.IDX 1 10 REPLACE DUPKEYS"), ERR_INDEX_DATA_NOT_INTERNAL) << version;
        EXPECT_EQ(index("B.IDX X.IDX 1 4 REPLACE DUPKEYS BTREE"), ERR_INDEX_DATA_NOT_INTERNAL) << version;
        EXPECT_FALSE(fileExists(dir.file("x.idx"))) << version;
    }
    defaultBtreeVersion = 1;
    writeFile(dir.file("t.txt"), "a line of text\r\n");
    EXPECT_EQ(index("T.TXT X.IDX 1 4 REPLACE DUPKEYS"), ERR_INDEX_DATA_NOT_INTERNAL);
    ASSERT_EQ(index("D.DAT I.IDX 1 10 REPLACE DUPKEYS ISAM"), 0);
    EXPECT_EQ(index("I.IDX X.IDX 1 10 REPLACE DUPKEYS"), 0);
}

TEST_F(IndexTest, CommandTextIsCheckedWhole)
{
    std::string longName(600, 'A');
    struct Case {
        std::string command;
        int error;
    } cases[] = {
        {longName + " X.IDX 1 10", ERR_INDEX_DATA_NAME},
        {"D.DAT " + longName + " 1 10", ERR_INDEX_INDEX_NAME},
        {"D.DAT", ERR_INDEX_INDEX_NAME},
        {"D.DAT X.IDX 1/5 10", ERR_INDEX_ARGUMENTS},
        {"D.DAT X.IDX 1 10 -" + longName, ERR_INDEX_WORK_FOLDER},
        {"D.DAT X.IDX 1 10 RE", ERR_INDEX_OPTION},
        {"D.DAT X.IDX 1 10 VERIFY REPLACE", ERR_INDEX_OPTION},
        {"D.DAT X.IDX 1 10 SHR", ERR_INDEX_SHARED_BUILD},
        // Options past the 119th character still count.
        {"D.DAT X.IDX 1 10 " + std::string(120, ' ') + "NONSENSE", ERR_INDEX_OPTION},
    };
    for (auto& c : cases) {
        IndexSettings s;
        EXPECT_EQ(parseIndexCommand(c.command.c_str(), s), c.error) << c.command.substr(0, 80);
    }
    IndexSettings s;
    ASSERT_EQ(parseIndexCommand("d.dat x.idx 1/20 10/5U REP DUP SHRI", s), 0);
    EXPECT_EQ(s.partCount, 2);
    EXPECT_EQ(s.starts[1], 20);
    EXPECT_EQ(s.lengths[1], 5);
    EXPECT_NE(s.flags[1], 0);
    EXPECT_TRUE(s.replace && s.dupKeys && s.shri);
}

} // namespace
