// The three kinds of key file (B-tree version 1, version 2, ISAM) through the
// file-action dispatcher: one table of read modes run against each kind, and
// a data file whose key files are of different kinds kept whole by WRITE,
// DELETE and REWRITE, whichever kind the writing file number's key file is.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <poll.h>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/btree.h"
#include "files/btree2.h"
#include "files/fileformat.h"
#include "files/fileio.h"
#include "files/fileos.h"
#include "files/isam.h"
#include "files/keyjournal.h"
#include "files/qkshare.h"
#include "files/ufcb.h"
#include "keyedfixture.h"
#include "support/fileholder.h"
#include "support/testsupport.h"

namespace {

const char* kindName(Kind k) { return k == V1 ? "version 1" : k == V2 ? "version 2" : "ISAM"; }

const int SAME = 1 << 30;   // the same answer for every kind

// One read step: the action, its search key, and the answer per kind (a
// record number, or an error negated).
struct Step {
    int action;
    const char* search;
    int v1, v2 = SAME, isam = SAME;
    int expected(Kind k) const { return k == V1 || v2 == SAME ? v1 : k == V2 ? v2 : isam == SAME ? v1 : isam; }
};

// Actions on the file before reads: write a record, delete a data record
// alone, or take an entry out of the index alone.
struct Scenario {
    const char* name;
    std::vector<const char*> records;
    std::vector<int32_t> deletedAlone;
    std::vector<Step> steps;
};

const int E_EOF = -ERR_END_OF_FILE, E_NOKEY = -ERR_KEY_NOT_FOUND, E_NOCURRENT = -ERR_NO_CURRENT_RECORD;

// Keys are 4 bytes at position 1: "K" is "K   ".
const std::vector<Scenario> readScenarios = {
    {"empty index", {}, {}, {
        {FILEIO_READ_KEY_EQUAL, "K", E_NOKEY},
        {FILEIO_READ_KEY_NOT_LESS, "", E_NOKEY},
        {FILEIO_READ_KEY_LAST, "", E_EOF},
        {FILEIO_READ_KEY_NEXT, "", E_EOF},
        {FILEIO_READ_KEY_PRIOR, "", E_EOF},
        {FILEIO_READ_KEY_AGAIN, "", E_NOCURRENT, E_NOCURRENT, E_EOF},
    }},
    // Every record deleted through the index: a sequential read is at its end.
    {"emptied by DELETE", {"K   a", "J   b"}, {}, {
        {FILEIO_READ_KEY_EQUAL, "K", 1},
        {FILEIO_DELETE_KEYED, "", 1},
        {FILEIO_READ_KEY_EQUAL, "J", 2},
        {FILEIO_DELETE_KEYED, "", 2},
        {FILEIO_RESTORE_INDEX, "", 0},
        {FILEIO_READ_KEY_NEXT, "", E_EOF},
        {FILEIO_READ_KEY_LAST, "", E_EOF},
        {FILEIO_READ_KEY_PRIOR, "", E_EOF},
        {FILEIO_READ_KEY_NOT_LESS, "", E_NOKEY},
    }},
    {"one entry", {"K   one"}, {}, {
        {FILEIO_READ_KEY_PRIOR, "", E_EOF, 1, E_EOF},    // no position: the last entry in version 2
        {FILEIO_RESTORE_INDEX, "", 0},
        {FILEIO_READ_KEY_NEXT, "", 1},
        {FILEIO_READ_KEY_NEXT, "", E_EOF},
        {FILEIO_READ_KEY_PRIOR, "", E_EOF},
        {FILEIO_READ_KEY_AGAIN, "", 1},
        {FILEIO_READ_KEY_EQUAL, "J", E_NOKEY},
        {FILEIO_READ_KEY_EQUAL, "K", 1},
        {FILEIO_READ_KEY_NOT_LESS, "A", 1},
        {FILEIO_READ_KEY_NOT_LESS, "K   ", 1},
        {FILEIO_READ_KEY_NOT_LESS, "Z", E_NOKEY},
        {FILEIO_READ_KEY_LAST, "", 1},
    }},
    {"duplicate keys", {"K   a", "J   b", "K   c", "K   d", "L   e"}, {}, {
        {FILEIO_READ_KEY_EQUAL, "K", 1},
        {FILEIO_READ_KEY_NEXT, "", 3},
        {FILEIO_READ_KEY_NEXT, "", 4},
        {FILEIO_READ_KEY_NEXT, "", 5},
        {FILEIO_READ_KEY_NEXT, "", E_EOF},
        {FILEIO_READ_KEY_AGAIN, "", 5},
        {FILEIO_READ_KEY_PRIOR, "", 4},
        {FILEIO_READ_KEY_PRIOR, "", 3},
        {FILEIO_READ_KEY_PRIOR, "", 1},
        {FILEIO_READ_KEY_PRIOR, "", 2},
        {FILEIO_READ_KEY_PRIOR, "", E_EOF},
        {FILEIO_READ_KEY_AGAIN, "", 2},
        {FILEIO_READ_KEY_NOT_LESS, "K", 1},
        {FILEIO_READ_KEY_NOT_LESS, "KA", 5},
        {FILEIO_READ_KEY_EQUAL, "KA", E_NOKEY},
        {FILEIO_READ_KEY_LAST, "", 5},
        {FILEIO_RESTORE_INDEX, "", 0},
        {FILEIO_READ_KEY_NEXT, "", 2},
    }},
    {"deleted records", {"K   a", "J   b", "K   c", "K   d", "L   e"}, {1, 3, 5}, {
        {FILEIO_READ_KEY_EQUAL, "K", 4},
        {FILEIO_READ_KEY_PRIOR, "", 2},
        {FILEIO_READ_KEY_NEXT, "", 4},
        {FILEIO_READ_KEY_NEXT, "", E_EOF},
        {FILEIO_READ_KEY_LAST, "", 4},
        {FILEIO_READ_KEY_NOT_LESS, "K", 4},
        {FILEIO_READ_KEY_NOT_LESS, "KZ", E_NOKEY},
        {FILEIO_RESTORE_INDEX, "", 0},
        {FILEIO_READ_KEY_NEXT, "", 2},
    }},
};

TEST(KeyedKinds, ReadModesOnEveryKindOfIndex)
{
    for (Kind kind : {V1, V2, ISAM})
        for (const Scenario& s : readScenarios) {
            Keyed f;
            ufcb* u = f.addKey(kind, 1, 4);
            for (const char* r : s.records)
                ASSERT_EQ(f.write(u, r), 0) << kindName(kind) << ", " << s.name;
            for (int32_t r : s.deletedAlone)
                ASSERT_EQ(f.deleteRecordAlone(u, r), 0);
            for (size_t i = 0; i < s.steps.size(); i++)
                EXPECT_EQ(f.read(u, s.steps[i].action, s.steps[i].search), s.steps[i].expected(kind))
                    << kindName(kind) << ", " << s.name << ", step " << i;
        }
}

// Mode 104 after another file number took the current entry out: version 1
// goes on to the next greater key, version 2 finds nothing, and ISAM reads
// the record its state names.
TEST(KeyedKinds, ReadAgainAfterTheCurrentEntryWentAway)
{
    for (Kind kind : {V1, V2, ISAM}) {
        Keyed f;
        ufcb* u = f.addKey(kind, 1, 4);
        for (const char* r : {"J   a", "K   b", "K   c", "L   d"})
            ASSERT_EQ(f.write(u, r), 0);
        ASSERT_EQ(f.read(u, FILEIO_READ_KEY_EQUAL, "K"), 2);
        f.dropEntry(0, "K", 2);
        int expected = kind == V1 ? 4 : kind == V2 ? E_NOKEY : 2;
        EXPECT_EQ(f.read(u, FILEIO_READ_KEY_AGAIN), expected) << kindName(kind);
    }
}

// Key files of all three kinds on one data file: whichever kind writes, every
// key file receives, loses and changes its entries.
TEST(KeyedKinds, EveryKeyFileOfTheDataFileFollowsWriteDeleteAndRewrite)
{
    for (Kind writer : {V1, V2, ISAM}) {
        Keyed f;
        std::vector<Kind> order = {V1, V2, ISAM};
        std::rotate(order.begin(), std::find(order.begin(), order.end(), writer), order.end());
        for (size_t i = 0; i < order.size(); i++)
            f.addKey(order[i], static_cast<int>(1 + 4 * i), 4);
        ufcb* w = f.units[0];
        ASSERT_EQ(f.write(w, "ANNAOSLO0001"), 0) << kindName(writer);
        ASSERT_EQ(f.write(w, "BERTROME0002"), 0);
        for (size_t i = 0; i < 3; i++) {
            EXPECT_TRUE(f.holds(i, std::string("ANNAOSLO0001").substr(4 * i, 4), 1)) << kindName(writer) << i;
            EXPECT_TRUE(f.holds(i, std::string("BERTROME0002").substr(4 * i, 4), 2)) << kindName(writer) << i;
        }
        // each file number reads through its own key file
        EXPECT_EQ(f.read(f.units[1], FILEIO_READ_KEY_EQUAL, "ROME"), 2);
        EXPECT_EQ(f.read(f.units[2], FILEIO_READ_KEY_EQUAL, "0001"), 1);

        // REWRITE through the third file number changes all three keys
        ufcb* r = f.units[2];
        ASSERT_EQ(f.read(r, FILEIO_READ_KEY_EQUAL, "0002"), 2);
        Keyed::setRecord(r, "CARLPISA0003");
        ASSERT_EQ(fileio(r, FILEIO_REWRITE_KEYED), 0) << kindName(writer);
        for (size_t i = 0; i < 3; i++) {
            EXPECT_FALSE(f.holds(i, std::string("BERTROME0002").substr(4 * i, 4), 2)) << kindName(writer) << i;
            EXPECT_TRUE(f.holds(i, std::string("CARLPISA0003").substr(4 * i, 4), 2)) << kindName(writer) << i;
        }

        // DELETE through the second file number takes record 1 out of all three
        ufcb* d = f.units[1];
        ASSERT_EQ(f.read(d, FILEIO_READ_KEY_EQUAL, "OSLO"), 1);
        ASSERT_EQ(fileio(d, FILEIO_DELETE_KEYED), 0) << kindName(writer);
        for (size_t i = 0; i < 3; i++)
            EXPECT_FALSE(f.holds(i, std::string("ANNAOSLO0001").substr(4 * i, 4), 1)) << kindName(writer) << i;
        EXPECT_FALSE(f.recordActive(1));
        for (ufcb* u : f.units)
            EXPECT_EQ(f.read(u, FILEIO_READ_KEY_LAST), 2) << kindName(writer);
    }
}

// KREC after a keyed read names the key-file record that holds the entry
// read: an ISAM key record (overflow records in the order written), the leaf
// node of a B-tree (the root leaf while one node holds every entry, later
// leaves after splits). Key-only reads and steps set it too.
TEST(KeyedKinds, KrecNamesTheKeyRecordOfTheEntryRead)
{
    for (Kind kind : {V1, V2, ISAM}) {
        SCOPED_TRACE(kindName(kind));
        Keyed f;
        ufcb* u = f.addKey(kind, 1, 4);
        for (const char* record : {"K3  c", "K1  a", "K2  b"})
            ASSERT_EQ(f.write(u, record), 0);
        struct Read {
            int action;
            const char* search;
            int record, krecIsam, krecTree;
        };
        for (const Read& r : std::vector<Read>{{FILEIO_READ_KEY_EQUAL, "K1", 2, 2, 1},
                                               {FILEIO_READ_KEY_NEXT, "", 3, 3, 1},
                                               {FILEIO_READ_KEY_EQUAL, "K3", 1, 1, 1},
                                               {FILEIO_READ_KEY_PRIOR, "", 3, 3, 1}}) {
            u->ufkrec = 0;
            ASSERT_EQ(f.read(u, r.action, r.search), r.record) << r.search;
            EXPECT_EQ(u->ufkrec, kind == ISAM ? r.krecIsam : r.krecTree) << r.action << r.search;
        }
        u->ufkrec = 0;
        ASSERT_EQ(f.read(u, FILEIO_READ_KEY_EQUAL, "K2", KEYREAD_KEY_ONLY), 3);
        EXPECT_EQ(u->ufkrec, kind == ISAM ? 3 : 1);

        // Enough entries to split: the first and the last key lie in different leaves.
        for (int i = 0; i < 300; i++)
            ASSERT_EQ(f.write(u, "M" + std::to_string(1000 + i)), 0);
        ASSERT_EQ(f.read(u, FILEIO_READ_KEY_EQUAL, "K1"), 2);
        int32_t first = u->ufkrec;
        ASSERT_EQ(f.read(u, FILEIO_READ_KEY_LAST), 303);
        EXPECT_GE(first, 1);
        EXPECT_NE(u->ufkrec, first);
        if (kind == ISAM) {
            EXPECT_EQ(u->ufkrec, 303);
        }
    }
}

// Runs a case on a fresh data file with a key file of each kind in turn,
// its file number holding it NOSHR and then SHR.
void onEveryKindAndShare(const std::function<void(Keyed& f, ufcb* u, Kind kind, uint8_t share)>& body)
{
    for (Kind kind : {V1, V2, ISAM})
        for (uint8_t share : {uint8_t(SHARE_NOSHR), uint8_t(SHARE_SHR_OUTPUT)}) {
            SCOPED_TRACE(std::string(kindName(kind)) + (share ? " SHR" : " NOSHR"));
            Keyed f;
            ufcb* u = f.addKey(kind, 1, 4);
            u->ufshare = share;
            body(f, u, kind, share);
        }
}

// A full disk, played by a file-size limit (the process ignores SIGXFSZ, so
// a write past the limit fails with EFBIG, as one on a full disk fails with
// ENOSPC): the WRITE fails with 4239 and leaves the data file as it was, so
// that once there is room again a shared WRITE appends (no partial record
// stands in its way) and a NOSHR WRITE takes the next record number.
TEST(KeyedKinds, AWriteOnAFullDiskLeavesTheFileAsItWas)
{
    onEveryKindAndShare([](Keyed& f, ufcb* u, Kind kind, uint8_t share) {
        for (const char* record : {"K1  a", "K2  b", "K3  c"})
            ASSERT_EQ(f.write(u, record), 0);
        std::string before = readFile(f.dir.file("d.int"));
        {
            // Room for part of one more record only.
            FileSizeLimit full(before.size() + RECL / 2);
            EXPECT_EQ(f.write(u, "K4  d"), ERR_DISK_FULL);
        }
        EXPECT_EQ(readFile(f.dir.file("d.int")), before);
        EXPECT_EQ(f.read(u, FILEIO_READ_KEY_EQUAL, "K4"), E_NOKEY);
        ASSERT_EQ(f.write(u, "K5  e"), 0);
        u->ufshare = share ? SHARE_NOSHR : SHARE_SHR_OUTPUT;
        ASSERT_EQ(f.write(u, "K6  f"), 0);
        int expected = 1;
        for (const char* key : {"K1", "K2", "K3", "K5", "K6"}) {
            ASSERT_EQ(f.read(u, FILEIO_READ_KEY_EQUAL, key), expected) << key;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(u->uflinebuf + 2), 2), key);
            expected++;
        }
        EXPECT_EQ(readFile(f.dir.file("d.int")).size(), before.size() + 2 * (RECL + 1));
    });
}

// Another program cuts the data file short under its key files, and a
// program that opens it afterwards appends two records at the cut end, under
// the numbers the index still gives the cut keys. A key never leads to a
// record that does not carry it: READ, and the READ that positions a REWRITE
// or DELETE, of a key whose record was cut away (now another key's, or
// beyond the end) answer 4123 and change nothing; the keys of the records
// that are there read as before; a scan of the index stops with 4123 at the
// first cut key instead of returning other keys' records.
TEST(KeyedKinds, AKeyWhoseRecordWasCutAwayAnswers4123)
{
    onEveryKindAndShare([](Keyed& f, ufcb* u, Kind kind, uint8_t share) {
        for (const char* record : {"K1  a", "K2  b", "K3  c", "K4  d", "K5  e", "K6  f"})
            ASSERT_EQ(f.write(u, record), 0);
        std::string path = f.dir.file("d.int");
        ASSERT_EQ(truncate(path.c_str(), f.data->headerLength + 3 * (RECL + 1)), 0);
        ASSERT_EQ(fileioRefreshSize(f.data), 0);   // as the next OPEN takes the count
        ASSERT_EQ(f.write(u, "N1  g"), 0);
        ASSERT_EQ(u->ufcurrent, 4);
        ASSERT_EQ(f.write(u, "N2  h"), 0);
        std::string written = readFile(path);
        for (const char* cut : {"K4", "K5", "K6"}) {
            EXPECT_EQ(f.read(u, FILEIO_READ_KEY_EQUAL, cut), -ERR_INDEX_DAMAGED) << cut;
            EXPECT_EQ(f.read(u, FILEIO_READ_KEY_NOT_LESS, cut), -ERR_INDEX_DAMAGED) << cut;
        }
        // DELETE and REWRITE go through the READ that finds the record.
        EXPECT_EQ(f.read(u, FILEIO_READ_KEY_EQUAL, "K4"), -ERR_INDEX_DAMAGED);
        EXPECT_EQ(readFile(path), written);
        int expected = 1;
        for (const char* key : {"K1", "K2", "K3", "N1", "N2"}) {
            ASSERT_EQ(f.read(u, FILEIO_READ_KEY_EQUAL, key), expected) << key;
            EXPECT_EQ(std::string(reinterpret_cast<char*>(u->uflinebuf + 2), 2), key);
            expected++;
        }
        // The scan: K1 to K3, then the first cut key.
        ASSERT_EQ(fileio(u, FILEIO_RESTORE_INDEX), 0);
        std::vector<int> scanned;
        int answer = 0;
        while ((answer = f.read(u, FILEIO_READ_KEY_NEXT)) > 0)
            scanned.push_back(answer);
        EXPECT_EQ(scanned, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(answer, -ERR_INDEX_DAMAGED);
        // The current record is still the last one read: a DELETE of it
        // deletes K3, nothing else.
        EXPECT_EQ(u->ufcurrent, 3);
        EXPECT_TRUE(f.recordActive(4));
        EXPECT_TRUE(f.recordActive(5));
    });
}

// A record cut short at the end of the data file (its writer died in the
// middle of the write) is no record: a shared WRITE writes over it, as a
// NOSHR one does, under the next whole record's number.
TEST(KeyedKinds, ASharedWriteGoesOverARecordCutShort)
{
    onEveryKindAndShare([](Keyed& f, ufcb* u, Kind kind, uint8_t share) {
        for (const char* record : {"K1  a", "K2  b", "K3  c"})
            ASSERT_EQ(f.write(u, record), 0);
        std::string whole = readFile(f.dir.file("d.int"));
        writeFile(f.dir.file("d.int"), whole + " K9  half");
        ASSERT_EQ(f.write(u, "K4  d"), 0);
        EXPECT_EQ(u->ufcurrent, 4);
        ASSERT_EQ(f.write(u, "K5  e"), 0);
        EXPECT_EQ(readFile(f.dir.file("d.int")).size(), whole.size() + 2 * (RECL + 1));
        int expected = 1;
        for (const char* key : {"K1", "K2", "K3", "K4", "K5"})
            EXPECT_EQ(f.read(u, FILEIO_READ_KEY_EQUAL, key), expected++) << key;
    });
}

// A full disk met where the key file grows (a node appended by a split, a
// key record appended) fails the WRITE with 4239, the error of a full disk,
// whatever the kind; the index stays whole and takes the WRITE once there
// is room.
TEST(KeyedKinds, AFullDiskWhereTheKeyFileGrowsIs4239)
{
    onEveryKindAndShare([](Keyed& f, ufcb* u, Kind kind, uint8_t share) {
        // The journal an OPEN gives the key file takes back a change cut short.
        snprintf(f.keys[0]->fileName, sizeof f.keys[0]->fileName, ":%s", f.dir.file("k0.key").c_str());
        ASSERT_EQ(keyJournalAttach(f.keys[0], f.keys[0]->handle), 0);
        std::vector<std::string> written;
        int failed = 0;
        {
            // Room for the key file as it is: the data file stays smaller.
            FileSizeLimit full(static_cast<int64_t>(readFile(f.dir.file("k0.key")).size()) + 2);
            for (int i = 0; i < 400 && failed == 0; i++) {
                std::string key = "K" + std::to_string(100 + i);
                failed = f.write(u, key + "x");
                if (failed == 0)
                    written.push_back(key);
            }
        }
        EXPECT_EQ(failed, ERR_DISK_FULL);
        ASSERT_EQ(f.write(u, "Z999z"), 0);
        written.push_back("Z999");
        for (const std::string& key : written)
            EXPECT_GT(f.read(u, FILEIO_READ_KEY_EQUAL, key), 0) << key;
        if (kind == V2) {
            EXPECT_EQ(btree2Check(f.keys[0]), 0);
        }
        keyJournalDetach(f.keys[0]);
    });
}

// A WRITE whose key cannot be built for one key file (a bad date part)
// leaves no entry in the key files of the other kinds and no record, whichever
// kind writes and wherever in the chain the failing key file lies.
TEST(KeyedKinds, AWriteThatFailsInAnyKeyFileLeavesNothingBehind)
{
    optionSet[27] = 0;
    for (Kind writer : {V1, V2, ISAM})
        for (Kind failing : {V1, V2, ISAM}) {
            if (failing == writer)
                continue;
            Keyed f;
            f.addKey(writer, 1, 4);
            Kind third = writer != V1 && failing != V1 ? V1 : writer != V2 && failing != V2 ? V2 : ISAM;
            f.addKey(third, 5, 4);
            f.addKey(failing, 9, 6, KEYFLAG_YEAR);
            ufcb* w = f.units[0];
            std::string what = std::string(kindName(writer)) + " writes, " + kindName(failing) + " fails";
            ASSERT_EQ(f.write(w, "ANNAOSLO991231"), 0) << what;
            EXPECT_EQ(f.write(w, "BERTROMExx1231"), ERR_BAD_DATE_KEY) << what;
            EXPECT_FALSE(f.holds(0, "BERT", 2)) << what;
            EXPECT_FALSE(f.holds(1, "ROME", 2)) << what;
            EXPECT_FALSE(f.recordActive(2)) << what;
            EXPECT_TRUE(f.holds(0, "ANNA", 1)) << what;
            // the refused WRITE took no slot: the data file holds one record
            EXPECT_EQ(readFile(f.dir.file("d.int")).size(), static_cast<size_t>(f.data->headerLength + RECL + 1))
                << what;
            // a retry after the date is put right: one record with its three keys, the second
            ASSERT_EQ(f.write(w, "BERTROME001231"), 0) << what;
            int32_t n = w->ufcurrent;
            EXPECT_EQ(n, 2) << what;
            EXPECT_TRUE(f.holds(0, "BERT", n)) << what;
            EXPECT_TRUE(f.holds(1, "ROME", n)) << what;
            EXPECT_TRUE(f.holds(2, "001231", n)) << what;
            EXPECT_EQ(f.read(f.units[1], FILEIO_READ_KEY_EQUAL, "ROME"), n) << what;
            EXPECT_EQ(f.read(f.units[1], FILEIO_READ_KEY_NEXT), E_EOF) << what;
        }
}

// DELETE finds the record's entry in every key file before it marks the
// record deleted: a key file that lacks it answers 4272 and nothing changes.
// Held SHR, a version-2 key file is searched without its update marker.
TEST(KeyedKinds, DeleteChecksEveryKeyFileBeforeTheRecordIsDeleted)
{
    for (uint8_t share : {uint8_t(SHARE_NOSHR), uint8_t(SHARE_SHR_OUTPUT)})
        for (Kind deleter : {V1, V2, ISAM})
            for (Kind lacking : {V1, V2, ISAM}) {
                Keyed f;
                f.addKey(deleter, 1, 4);
                if (lacking != deleter)
                    f.addKey(lacking, 5, 4);
                for (ufcb* keyed : f.units)
                    keyed->ufshare = share;
                size_t lackingFile = lacking == deleter ? 0 : 1;
                ufcb* u = f.units[0];
                ASSERT_EQ(f.write(u, "ANNAOSLO"), 0);
                ASSERT_EQ(f.write(u, "BERTROME"), 0);
                std::string what = std::string(kindName(deleter)) + " deletes, " + kindName(lacking) + " lacks" +
                                   (share ? ", SHR" : ", NOSHR");
                f.dropEntry(lackingFile, lackingFile == 0 ? "BERT" : "ROME", 2);
                u->ufcurrent = 2;
                u->uffirst = 0;
                EXPECT_EQ(fileio(u, FILEIO_DELETE_KEYED), ERR_KEY_NOT_FOUND) << what;
                EXPECT_TRUE(f.recordActive(2)) << what;
                if (lackingFile == 1) {
                    EXPECT_TRUE(f.holds(0, "BERT", 2)) << what;
                }
                // a record already deleted answers 57 and changes nothing
                ASSERT_EQ(f.deleteRecordAlone(u, 2), 0);
                u->ufcurrent = 2;
                EXPECT_EQ(fileio(u, FILEIO_DELETE_KEYED), ERR_NO_SUCH_RECORD) << what;
                EXPECT_TRUE(f.holds(0, "ANNA", 1)) << what;
            }
}

// One workstation's view of a keyed file made by a fixture: handles,
// blocks and a shared keyed file number of its own, so that its locks meet
// those of another process.
struct Station {
    fcb data;
    fcb key;
    ufcb* unit = nullptr;
    KeyPart parts[2] = {};
    int open(const Keyed& f)
    {
        data.kind = UFTYPE_INTERNAL;
        data.recordLength = RECL;
        data.headerLength = f.data->headerLength;
        data.filePos = -1;
        data.writeAccess = 2;
        data.handle = static_cast<int16_t>(fileOsOpen(f.dir.file("d.int").c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING));
        key.kind = FCB_KIND_BTREE;
        key.recordLength = f.keys[0]->recordLength;
        parts[0] = f.keys[0]->keyParts[0];
        parts[1].position = KEY_PART_END;
        key.keyParts = parts;
        key.keyPartCount = 1;
        key.handle = static_cast<int16_t>(fileOsOpen(f.dir.file("k0.key").c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING));
        if (data.handle < FILEOS_FIRST_HANDLE || key.handle < FILEOS_FIRST_HANDLE)
            return -1;
        if (int error = openBtreeIndex(&key, key.handle))
            return error;
        unit = ZV_NEW ufcb();
        unit->uffcb = &data;
        unit->ufkbfcb = &key;
        unit->uftype = UFTYPE_INTERNAL;
        unit->ufaccess = ACCESS_KEYED;
        unit->ufmode = OPEN_OUTIN;
        unit->ufshare = SHARE_SHR_OUTPUT;
        unit->uflocking = unit->uflockrequested = 1;
        unit->ufreclen = RECL;
        unit->ufrecbytes = RECL + 1;
        unit->ufwait = 15;
        unit->uflinebuf = static_cast<uint8_t*>(ZV_CALLOC(1, RECL + 2));
        unit->ufsearchkey = static_cast<uint8_t*>(ZV_CALLOC(1, RECL + 2));
        data.firstIndexUser = unit;
        return 0;
    }
    ~Station()
    {
        if (unit)
            freeUfcb(unit);
        if (key.btreeVersion == 2)
            closeBtree2(&key);
        else
            ZV_FREE(key.indexWork);
        key.keyParts = nullptr;
        if (key.handle >= FILEOS_FIRST_HANDLE)
            fileOsClose(key.handle);
        if (data.handle >= FILEOS_FIRST_HANDLE)
            fileOsClose(data.handle);
    }
};

std::string numbered(int n)
{
    char text[16];
    snprintf(text, sizeof text, "K%06d", n);
    return text;
}

// While another process WRITEs keyed records, a file number steps through
// the index with keyed next-steps: it sees every record that was there
// before once, in order, and none twice.
TEST(KeyedKinds, AReaderStepsWhileAnotherProcessWrites)
{
    for (Kind kind : {V1, V2}) {
        Keyed f;
        ufcb* u = f.addKey(kind, 1, 8);
        const int before = 600, during = 600;
        for (int i = 0; i < before; i++)
            ASSERT_EQ(f.write(u, numbered(2 * i)), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int code = 0;
            {
                Station writer;
                if (writer.open(f) != 0)
                    code = 2;
                for (int i = 0; i < during && code == 0; i++) {
                    Keyed::setRecord(writer.unit, numbered(2 * i + 1));
                    writer.unit->ufcurrent = 0;
                    if (fileio(writer.unit, FILEIO_WRITE_KEYED) != 0)
                        code = 3;
                    fileio(writer.unit, FILEIO_RELEASE_LOCKS);
                }
            }
            _exit(code);
        }
        Station reader;
        ASSERT_EQ(reader.open(f), 0);
        std::vector<std::pair<std::string, int32_t>> seen;
        ASSERT_EQ(fileio(reader.unit, FILEIO_RESTORE_INDEX), 0);
        for (;;) {
            int r = fileio(reader.unit, FILEIO_READ_KEY_NEXT);
            if (r == ERR_END_OF_FILE)
                break;
            ASSERT_EQ(r, 0) << kindName(kind);
            seen.emplace_back(std::string(reinterpret_cast<char*>(countedBytes(reader.unit->uflinebuf)), 7),
                              reader.unit->ufcurrent);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << kindName(kind);
        for (size_t i = 1; i < seen.size(); i++)
            ASSERT_LT(seen[i - 1], seen[i]) << kindName(kind) << " " << i;
        std::set<std::pair<std::string, int32_t>> got(seen.begin(), seen.end());
        for (int i = 0; i < before; i++)
            EXPECT_EQ(got.count({numbered(2 * i), i + 1}), 1u) << kindName(kind) << " " << i;
        // afterwards every record of both is found by its key
        for (int i = 0; i < 2 * before; i += 97)
            EXPECT_GT(f.read(reader.unit, FILEIO_READ_KEY_EQUAL, numbered(i)), 0) << kindName(kind) << " " << i;
    }
}

// The record number a Station reads by key, or the error negated.
int readByKey(Station& s, const std::string& key)
{
    int16_t length = static_cast<int16_t>(key.size());
    memcpy(s.unit->ufsearchkey, &length, 2);
    memcpy(s.unit->ufsearchkey + 2, key.data(), key.size());
    int answer = fileio(s.unit, FILEIO_READ_KEY_EQUAL);
    return answer ? -answer : s.unit->ufcurrent;
}

int writeRecord(Station& s, const std::string& text)
{
    Keyed::setRecord(s.unit, text);
    s.unit->ufcurrent = 0;
    int answer = fileio(s.unit, FILEIO_WRITE_KEYED);
    fileio(s.unit, FILEIO_RELEASE_LOCKS);
    return answer;
}

// Reads the record of key and deletes it with its entries.
int deleteByKey(Station& s, const std::string& key)
{
    int found = readByKey(s, key);
    if (found <= 0)
        return found == 0 ? -1 : found;
    int answer = fileio(s.unit, FILEIO_DELETE_KEYED);
    fileio(s.unit, FILEIO_RELEASE_LOCKS);
    return answer ? -answer : 0;
}

void sendByte(int fd, char c) { ASSERT_EQ(write(fd, &c, 1), 1); }
char takeByte(int fd)
{
    char c = 0;
    return read(fd, &c, 1) == 1 ? c : 0;
}

// Two processes take turns on one shared keyed file, each with a file
// number of its own: what one WRITEs the other READs at once, what one
// DELETEs the other finds gone at once, through leaf splits and the root
// splits of a tree that grows from one leaf to three levels while each
// process last saw it smaller.
TEST(KeyedKinds, TwoSharedProcessesTakingTurnsSeeEachOthersChangesAtOnce)
{
    for (Kind kind : {V1, V2}) {
        Keyed f;
        f.addKey(kind, 1, 8);
        const int rounds = 400;
        int toChild[2], toParent[2];
        ASSERT_EQ(pipe(toChild), 0);
        ASSERT_EQ(pipe(toParent), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Round i: the parent's record P of i is there, the child's C of
            // i - 1 is gone; the child writes C of i and deletes P of i - 1.
            int code = 0;
            {
                Station s;
                if (s.open(f) != 0)
                    code = 2;
                for (int i = 0; i < rounds && code == 0; i++) {
                    if (takeByte(toChild[0]) != 'p')
                        code = 3;
                    else if (readByKey(s, "P" + numbered(i).substr(1)) <= 0)
                        code = 4;
                    else if (i > 0 && readByKey(s, "C" + numbered(i - 1).substr(1)) != -ERR_KEY_NOT_FOUND)
                        code = 5;
                    else if (writeRecord(s, "C" + numbered(i).substr(1)) != 0)
                        code = 6;
                    else if (i > 0 && deleteByKey(s, "P" + numbered(i - 1).substr(1)) != 0)
                        code = 7;
                    char c = 'c';
                    if (write(toParent[1], &c, 1) != 1)
                        code = 8;
                }
            }
            _exit(code);
        }
        Station s;
        ASSERT_EQ(s.open(f), 0);
        // Round i: the parent writes P of i and deletes C of i - 1, then
        // finds the child's C of i there and P of i - 1 gone.
        for (int i = 0; i < rounds; i++) {
            ASSERT_EQ(writeRecord(s, "P" + numbered(i).substr(1)), 0) << kindName(kind) << " " << i;
            if (i > 0) {
                ASSERT_EQ(deleteByKey(s, "C" + numbered(i - 1).substr(1)), 0) << kindName(kind) << " " << i;
            }
            sendByte(toChild[1], 'p');
            ASSERT_EQ(takeByte(toParent[0]), 'c') << kindName(kind) << " " << i;
            EXPECT_GT(readByKey(s, "C" + numbered(i).substr(1)), 0) << kindName(kind) << " " << i;
            if (i > 0) {
                EXPECT_EQ(readByKey(s, "P" + numbered(i - 1).substr(1)), -ERR_KEY_NOT_FOUND) << kindName(kind) << " " << i;
            }
            // Every P of an earlier round is gone.
            if (i % 50 == 49) {
                for (int j = 0; j < i; j += 7)
                    EXPECT_EQ(readByKey(s, "P" + numbered(j).substr(1)), -ERR_KEY_NOT_FOUND) << kindName(kind) << " " << j;
            }
        }
        int status = 0;
        waitpid(child, &status, 0);
        close(toChild[0]);
        close(toChild[1]);
        close(toParent[0]);
        close(toParent[1]);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << kindName(kind);
    }
}

// The writer process of the next test: before it rewrites the root of a
// tree of two or more levels (the last write of a leaf split, made after the
// leaf itself), it tells the reader and lets it read for a while.
int splitSignal = -1, splitAnswer = -1, splitPauses = 0;
void pauseBeforeTheRoot(int, int64_t offset, const void* bytes, int64_t count)
{
    if (offset != 512 || count != 1024 || !bytes || splitPauses >= 6)
        return;
    int16_t leafFlag;
    memcpy(&leafFlag, static_cast<const uint8_t*>(bytes) + 4, 2);
    if (leafFlag != 0)
        return;
    splitPauses++;
    char c = static_cast<char>('0' + splitPauses);
    if (write(splitSignal, &c, 1) != 1)
        return;
    // The reader answers once it has read; a reader that waits for this
    // change to end cannot, so the pause also ends by itself.
    pollfd answer{splitAnswer, POLLIN, 0};
    while (poll(&answer, 1, 500) == 1) {
        char got = 0;
        if (read(splitAnswer, &got, 1) != 1 || got == c)
            break;
    }
}

// A keyed READ through a file number held SHR for update locks the record
// it reads against every other workstation until its next READ gives the
// lock back; READ ... RESERVE keeps the locks already held, READ ...
// RELEASE takes none, and a file number opened INPUT SHR takes none.
TEST(KeyedKinds, ASharedKeyedReadLocksItsRecordAgainstOtherWorkstations)
{
    for (Kind kind : {V1, V2}) {
        Keyed f;
        ufcb* u = f.addKey(kind, 1, 8);
        for (int i = 0; i < 3; i++)
            ASSERT_EQ(f.write(u, numbered(i)), 0);
        Station s;
        ASSERT_EQ(s.open(f), 0);
        FileHolder other;
        ASSERT_TRUE(other.open(f.dir.file("d.int"), 2, QKS_SHR_OUTPUT));
        std::string handle = std::to_string(other.handle);
        // Which of records 1 to 3 the other workstation finds locked.
        auto lockedForOther = [&] {
            std::vector<int> held;
            for (int record = 1; record <= 3; record++) {
                long long answer = other.ask("lockrec " + handle + " " + std::to_string(record) + " 0");
                if (answer == 0)
                    EXPECT_EQ(other.ask("unlockrec " + handle + " " + std::to_string(record)), 0);
                else
                    held.push_back(record);
            }
            return held;
        };
        struct Case {
            int key;
            int32_t clause;
            bool input;   // the file number as one opened INPUT SHR
            std::vector<int> held;
        };
        const Case cases[] = {
            {1, 0, false, {2}},
            {2, 0, false, {3}},
            {0, LOCKCLAUSE_RESERVE, false, {1, 3}},
            {1, 0, false, {2}},
            {0, LOCKCLAUSE_RELEASE, false, {}},
            {2, 0, false, {3}},
            {1, 0, true, {}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kindName(kind)) + " key " + std::to_string(c.key) + " clause " +
                         std::to_string(c.clause) + (c.input ? " INPUT" : ""));
            if (c.input) {
                ASSERT_EQ(fileio(s.unit, FILEIO_RELEASE_LOCKS), 0);
                s.unit->ufmode = OPEN_INPUT;
                s.unit->ufshare = SHARE_SHR_INPUT;
                s.unit->uflocking = s.unit->uflockrequested = 0;
            }
            s.unit->uflockclause = c.clause;
            EXPECT_EQ(readByKey(s, numbered(c.key)), c.key + 1);
            EXPECT_EQ(lockedForOther(), c.held);
        }
    }
}

// A reader of a shared version-2 key file reads while another process is in
// the middle of a leaf split (the leaf rewritten, its parent not yet): it
// finds every record that was there before, never the half-made tree.
TEST(KeyedKinds, AReaderInTheMiddleOfAnotherProcesssSplitFindsEveryRecord)
{
    Keyed f;
    ufcb* u = f.addKey(V2, 1, 8);
    const int before = 300;
    for (int i = 0; i < before; i++)
        ASSERT_EQ(f.write(u, numbered(2 * i)), 0);
    int signal[2], answer[2];
    ASSERT_EQ(pipe(signal), 0);
    ASSERT_EQ(pipe(answer), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 0;
        {
            Station writer;
            if (writer.open(f) != 0)
                code = 2;
            splitSignal = signal[1];
            splitAnswer = answer[0];
            fileOsChangeHook = pauseBeforeTheRoot;
            // Two records after each one there: every leaf splits.
            for (int i = 0; i < before && code == 0; i++)
                for (const char* last : {"a", "b"})
                    if (writeRecord(writer, numbered(2 * i + 1) + last) != 0)
                        code = 3;
            fileOsChangeHook = nullptr;
        }
        close(signal[1]);
        _exit(code);
    }
    close(signal[1]);
    Station reader;
    ASSERT_EQ(reader.open(f), 0);
    int pauses = 0, missing = 0;
    char c;
    while (read(signal[0], &c, 1) == 1) {
        pauses++;
        for (int i = 0; i < before; i++)
            if (readByKey(reader, numbered(2 * i)) != i + 1)
                missing++;
        sendByte(answer[1], c);
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(signal[0]);
    close(answer[0]);
    close(answer[1]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(pauses, 6);
    EXPECT_EQ(missing, 0);
}

uint32_t storedCounter(const std::string& path)
{
    std::string bytes = readFile(path);
    uint32_t value = 0;
    if (bytes.size() >= BTREE_CHANGE_COUNTER_OFFSET + 4)
        memcpy(&value, bytes.data() + BTREE_CHANGE_COUNTER_OFFSET, 4);
    return value;
}

// The change counter of a shared version-2 key file: every shared change
// raises it by two, a READ leaves it, and a counter left odd by a writer
// that died sends readers to the update marker, where the next one makes it
// even again; the reads in between find what the index holds.
TEST(KeyedKinds, TheChangeCounterOfASharedKeyFile)
{
    Keyed f;
    ufcb* u = f.addKey(V2, 1, 8);
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(f.write(u, numbered(i)), 0);
    std::string path = f.dir.file("k0.key");
    EXPECT_EQ(storedCounter(path), 0u);   // changes made NOSHR leave it
    Station s;
    ASSERT_EQ(s.open(f), 0);
    EXPECT_EQ(readByKey(s, numbered(10)), 11);
    EXPECT_EQ(storedCounter(path), 0u);
    ASSERT_EQ(writeRecord(s, numbered(100)), 0);
    EXPECT_EQ(storedCounter(path), 2u);
    ASSERT_EQ(deleteByKey(s, numbered(5)), 0);
    EXPECT_EQ(storedCounter(path), 4u);
    EXPECT_EQ(readByKey(s, numbered(100)), 101);
    EXPECT_EQ(readByKey(s, numbered(5)), -ERR_KEY_NOT_FOUND);
    EXPECT_EQ(storedCounter(path), 4u);
    // A writer died between its two stores.
    int handle = fileOsOpen(path.c_str(), OS_ACCESS_READ_WRITE, OFW_EXISTING);
    ASSERT_GE(handle, FILEOS_FIRST_HANDLE);
    uint32_t odd = 7;
    ASSERT_EQ(fileOsSeek(handle, BTREE_CHANGE_COUNTER_OFFSET, 0), BTREE_CHANGE_COUNTER_OFFSET);
    ASSERT_EQ(fileOsWrite(handle, &odd, 4), 4);
    fileOsClose(handle);
    EXPECT_EQ(readByKey(s, numbered(20)), 21);
    EXPECT_EQ(storedCounter(path), 8u);
    EXPECT_EQ(readByKey(s, numbered(30)), 31);
    EXPECT_EQ(storedCounter(path), 8u);
}

// A Station whose key file has its rollback journal, as OPEN gives it.
struct JournaledStation : Station {
    int open(const Keyed& f)
    {
        if (int error = Station::open(f))
            return error;
        snprintf(key.fileName, sizeof key.fileName, ":%s", f.dir.file("k0.key").c_str());
        return keyJournalAttach(&key, key.handle);
    }
    ~JournaledStation() { keyJournalDetach(&key); }
};

// Writes records through s from number `from` on until one of them
// journals its change: the next number, or -1 when a write fails.
int writeUntilJournaled(JournaledStation& s, int from)
{
    int64_t changes = keyJournalCounts.changes;
    for (; keyJournalCounts.changes == changes; from++)
        if (writeRecord(s, numbered(from)) != 0)
            return -1;
    return from;
}

// At its tornAt-th store of a node within one page (a write there could not
// be cut), the process stores half of it and dies.
int tornAt = 1;
void tearANodeStore(int fd, int64_t offset, const void* bytes, int64_t count)
{
    static int stores = 0;
    if (offset < BTREE2_FIRST_NODE_OFFSET || count != BTREE2_NODE_BYTES || keyJournalCrossesPage(offset, count) ||
        ++stores < tornAt)
        return;
    ssize_t put = pwrite(fd, bytes, static_cast<size_t>(count / 2), offset);
    (void)put;
    raise(SIGKILL);
}

// The next user after a sharing writer of f died inside a change (status
// as waitpid gave it): it rolls the change back, once, and finds the index
// whole, with records 0 to before - 1 at their numbers.
void expectTheNextUserRollsBack(const Keyed& f, int status, int before, JournaledStation& next)
{
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended with " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    int64_t rollbacks = keyJournalCounts.rollbacks;
    ASSERT_EQ(next.open(f), 0);
    EXPECT_EQ(readByKey(next, numbered(0)), 1);
    EXPECT_EQ(keyJournalCounts.rollbacks, rollbacks + 1);
    EXPECT_EQ(btree2Check(&next.key), 0);
    for (int i = 0; i < before; i++)
        EXPECT_EQ(readByKey(next, numbered(i)), i + 1) << i;
}

// A shared key file emptied under its user (a DROP) loses its journal
// with nothing else read from the file's header.
TEST(KeyedKinds, AnEmptiedSharedKeyFileLosesItsJournal)
{
    Keyed f;
    f.addKey(V2, 1, 8);
    JournaledStation s;
    ASSERT_EQ(s.open(f), 0);
    ASSERT_GE(writeUntilJournaled(s, 0), 0);
    std::string journal = f.dir.file("k0.key") + KEY_JOURNAL_SUFFIX;
    ASSERT_TRUE(fileExists(journal));
    ASSERT_EQ(fileOsSetLength(s.key.handle, 0), 0);
    keyJournalDiscard(&s.key);
    EXPECT_FALSE(fileExists(journal));
}

// A sharing process takes the key file's length before its change from its
// own last change while the change counter shows that no process has
// changed the file since. Once another process has made the file longer,
// a change of the first that is rolled back cuts the file back to the
// length it had with the other's nodes, and the other's records stay.
TEST(KeyedKinds, ASharedChangeRolledBackAfterAnotherUserGrewTheKeyFileKeepsTheOtherUsersNodes)
{
    Keyed f;
    f.addKey(V2, 1, 8);
    JournaledStation first, other;
    ASSERT_EQ(first.open(f), 0);
    ASSERT_EQ(other.open(f), 0);
    ASSERT_EQ(writeRecord(first, numbered(0)), 0);
    ASSERT_EQ(writeRecord(first, numbered(1)), 0);
    int64_t before = fileOsLength(first.key.handle);
    const int written = 300;
    for (int i = 2; i < written; i++)
        ASSERT_EQ(writeRecord(other, numbered(i)), 0) << i;
    int64_t grown = fileOsLength(other.key.handle);
    ASSERT_GT(grown, before);
    // An entry past every other lands in a leaf the other process appended.
    bool rolledBack = false;
    ASSERT_EQ(keyJournalHold(&first.key, true, &rolledBack), 0);
    EXPECT_FALSE(rolledBack);
    std::string record = "Z0000000" + std::string(RECL - 8, ' ');
    ASSERT_EQ(addRecordKey(first.unit, reinterpret_cast<const uint8_t*>(record.data()), 1), 0);
    keyJournalLetGo(&first.key, false, &rolledBack);
    EXPECT_TRUE(rolledBack);
    EXPECT_EQ(fileOsLength(first.key.handle), grown);
    EXPECT_EQ(btree2Check(&other.key), 0);
    for (int i = 0; i < written; i++)
        EXPECT_GT(readByKey(other, numbered(i)), 0) << i;
    EXPECT_EQ(readByKey(other, "Z0000000"), -ERR_KEY_NOT_FOUND);
    // The first process's next change sees the whole file.
    ASSERT_EQ(writeRecord(first, numbered(written)), 0);
    EXPECT_GT(readByKey(other, numbered(written)), 0);
    EXPECT_EQ(btree2Check(&other.key), 0);
}

// A process sharing a version-2 key file keeps its journal open (and mapped)
// between changes. Another process that closes the file deletes the
// journal, one that opens it cuts the journal to nothing; either way the
// next change of the first process still goes into the journal that has
// the file's name, so that when it dies inside that change (half a node
// stored) the next user finds the journal and rolls the change back.
TEST(KeyedKinds, ASharedChangeAfterAnotherUserClosedOrOpenedTheFileIsRolledBack)
{
    for (bool otherCloses : {true, false}) {
        SCOPED_TRACE(otherCloses ? "the other user closes" : "the other user opens");
        Keyed f;
        ufcb* u = f.addKey(V2, 1, 8);
        const int before = 200;
        for (int i = 0; i < before; i++)
            ASSERT_EQ(f.write(u, numbered(i)), 0);
        std::string journal = f.dir.file("k0.key") + KEY_JOURNAL_SUFFIX;
        fflush(nullptr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int code = 0;
            JournaledStation first;
            int next = first.open(f) == 0 ? writeUntilJournaled(first, 1000) : -1;
            {
                JournaledStation other;
                if (next < 0 || other.open(f) != 0)
                    _exit(2);
                if (otherCloses) {
                    next = writeUntilJournaled(other, next);
                } else {
                    // An OPEN rolls back what a dead process left, under the marker.
                    bool rolledBack = false;
                    if (qkLock(other.key.handle) != 0 || keyJournalRecover(&other.key, &rolledBack) != 0)
                        code = 3;
                    qkUnlock(other.key.handle);
                }
            }
            if (code != 0 || next < 0)
                _exit(code ? code : 4);
            fileOsChangeHook = tearANodeStore;
            writeRecord(first, numbered(next));
            _exit(5);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(fileExists(journal));
        JournaledStation next;
        expectTheNextUserRollsBack(f, status, before, next);
    }
}

// A sharing writer stores the nodes it rewrites in place into a mapping of
// the key file, where its death can cut a store at any byte: killed with
// half a node stored, it leaves the journal that puts the whole old node
// back for the next user, and every WRITE it returned stays.
TEST(KeyedKinds, ASharedWriterKilledHalfwayThroughANodeStoreIsRolledBack)
{
    Keyed f;
    ufcb* u = f.addKey(V2, 1, 8);
    const int before = 200;
    for (int i = 0; i < before; i++)
        ASSERT_EQ(f.write(u, numbered(i)), 0);
    int returned[2];
    ASSERT_EQ(pipe(returned), 0);
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(returned[0]);
        JournaledStation writer;
        if (writer.open(f) != 0)
            _exit(2);
        tornAt = 40;
        fileOsChangeHook = tearANodeStore;
        for (int i = 0; i < before; i++) {
            if (writeRecord(writer, numbered(1000 + i)) != 0)
                _exit(3);
            sendByte(returned[1], 'w');
        }
        _exit(4);
    }
    close(returned[1]);
    int count = 0;
    while (takeByte(returned[0]) == 'w')
        count++;
    close(returned[0]);
    int status = 0;
    waitpid(child, &status, 0);
    JournaledStation next;
    expectTheNextUserRollsBack(f, status, before, next);
    if (HasFatalFailure())
        return;
    for (int i = 0; i < count; i++)
        EXPECT_EQ(readByKey(next, numbered(1000 + i)), before + 1 + i) << i;
}

// Another program cuts the key file of a shared keyed file to nothing while
// this process holds it mapped (the change counter, the journal mark and the
// nodes): a WRITE, a READ and a DELETE then find the index damaged, and the
// process goes on.
TEST(KeyedKinds, AKeyFileCutToNothingUnderItsMappingIsAnError)
{
    Keyed f;
    ufcb* u = f.addKey(V2, 1, 8);
    for (int i = 0; i < 100; i++)
        ASSERT_EQ(f.write(u, numbered(i)), 0);
    Station s;
    ASSERT_EQ(s.open(f), 0);
    snprintf(s.key.fileName, sizeof s.key.fileName, ":%s", f.dir.file("k0.key").c_str());
    ASSERT_EQ(keyJournalAttach(&s.key, s.key.handle), 0);
    ASSERT_EQ(writeRecord(s, numbered(100)), 0);
    ASSERT_EQ(writeRecord(s, numbered(101)), 0);
    ASSERT_EQ(readByKey(s, numbered(10)), 11);
    ASSERT_EQ(truncate(f.dir.file("k0.key").c_str(), 0), 0);
    EXPECT_EQ(writeRecord(s, numbered(102)), ERR_INDEX_DAMAGED);
    EXPECT_EQ(readByKey(s, numbered(20)), -ERR_INDEX_DAMAGED);
    EXPECT_EQ(deleteByKey(s, numbered(30)), -ERR_INDEX_DAMAGED);
    keyJournalDetach(&s.key);
}

} // namespace
