// Version-2 key files through file numbers: keyed writes through several key
// files with the undoing of a failed one, DELETE's keys from the record as
// stored, REWRITE's order, keyed reads that pass over deleted records, reads
// of the key alone, search keys under the key parts' rules, and the warning
// of a check that fails after an update.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/btree2.h"
#include "files/fileformat.h"
#include "files/fileio.h"
#include "files/recordio.h"
#include "files/fileos.h"
#include "files/qkshare.h"
#include "files/ufcb.h"
#include "support/testsupport.h"

namespace {

#define RECLEN 20

// A data file of records of 20 bytes with two key files: positions 1 to 4
// and 11 to 16 (the second with the "u" flag).
struct KeyedFile {
    TempDir dir;
    fcb* data = nullptr;
    ufcb* unit = nullptr;
    struct Key {
        fcb file;
        KeyPart parts[2];
        ufcb* unit = nullptr;
    } keys[2];

    KeyedFile()
    {
        char name[FCB_NAME_SIZE] = {};
        snprintf(name, sizeof name, "%s", dir.file("d.int").c_str());
        EXPECT_EQ(0, findOrAddFcb(name, &data, SHARE_NOSHR, 1));
        data->objectFile = 0;
        data->kind = UFTYPE_INTERNAL;
        data->recordLength = RECLEN;
        int handle = qkshareOpen((":" + dir.file("d.int")).c_str(), nullptr, 2, QKS_NOSHR, OFW_REPLACE);
        EXPECT_GE(handle, FILEOS_FIRST_HANDLE);
        data->handle = static_cast<int16_t>(handle);
        data->headerLength = static_cast<int16_t>(headerLengthForNewFile(RECLEN, 0, false, UFTYPE_INTERNAL));
        EXPECT_EQ(0, writeFileHeader(data, handle, 1));
        data->recordAreaEnd = data->headerLength;
        data->filePos = -1;
        data->writeAccess = 2;
        data->useCount = 3;
        if (!t.tufcb)
            t.tufcb = &consoleUfcb;
        const int positions[2] = {1, 11}, lengths[2] = {4, 6};
        ufcb* previous = nullptr;
        for (int k = 0; k < 2; k++) {
            Key& key = keys[k];
            key.parts[0].position = static_cast<int16_t>(positions[k]);
            key.parts[0].length = static_cast<uint8_t>(lengths[k]);
            key.parts[0].flags = k == 1 ? KEYFLAG_UPPER : 0;
            key.parts[1].position = KEY_PART_END;
            key.file.keyParts = key.parts;
            key.file.keyPartCount = 1;
            std::string path = dir.file("k" + std::to_string(k) + ".key");
            writeFile(path, std::string(256, '\0'));
            key.file.handle = static_cast<int16_t>(fileOsOpen(path.c_str(), 2, OFW_EXISTING));
            EXPECT_EQ(0, createBtree2(&key.file, key.file.handle));
            EXPECT_EQ(0, openBtree2(&key.file, key.file.handle));
            key.unit = makeUnit();
            key.unit->ufkbfcb = &key.file;
            if (previous)
                previous->ufnextindex = key.unit;
            else
                data->firstIndexUser = key.unit;
            previous = key.unit;
        }
        unit = keys[0].unit;
    }
    ufcb* makeUnit()
    {
        auto* u = ZV_NEW ufcb();
        u->uffcb = data;
        u->uftype = UFTYPE_INTERNAL;
        u->ufreclen = RECLEN;
        u->ufrecbytes = RECLEN + 1;
        u->ufmode = OPEN_OUTIN;
        u->ufaccess = ACCESS_KEYED;
        u->ufshare = SHARE_NOSHR;
        u->uflinebuf = static_cast<uint8_t*>(ZV_CALLOC(1, RECLEN + 2));
        appendUfcb(u);
        return u;
    }
    ~KeyedFile()
    {
        for (Key& key : keys) {
            closeBtree2(&key.file);
            fileOsClose(key.file.handle);
            key.file.keyParts = nullptr;
            key.unit->ufkbfcb = nullptr;
            ZV_FREE(key.unit->ufsearchkey);
            key.unit->ufsearchkey = nullptr;
            unlinkUfcb(key.unit);
            freeUfcb(key.unit);
        }
        qkshareClose(data->handle);
        removeFcb(data);
    }
    void setRecord(ufcb* u, const std::string& text)
    {
        memset(countedBytes(u->uflinebuf), ' ', RECLEN);
        memcpy(countedBytes(u->uflinebuf), text.data(), std::min<size_t>(text.size(), RECLEN));
        setCountedLength(u->uflinebuf, RECLEN);
    }
    std::string record(ufcb* u) { return std::string(countedBytes(u->uflinebuf), RECLEN); }
    int write(const std::string& text)
    {
        setRecord(unit, text);
        unit->ufcurrent = 0;
        return fileioRecord(unit, FILEIO_WRITE_KEYED);
    }
    int has(int k, const std::string& key, int32_t rec)
    {
        return btree2Contains(&keys[k].file, reinterpret_cast<const uint8_t*>(key.data()), rec);
    }
    void search(ufcb* u, const std::string& text)
    {
        ZV_FREE(u->ufsearchkey);
        u->ufsearchkey = static_cast<uint8_t*>(ZV_CALLOC(1, text.size() + 2));
        setCountedLength(u->ufsearchkey, static_cast<int>(text.size()));
        memcpy(countedBytes(u->ufsearchkey), text.data(), text.size());
    }
};

TEST(Btree2Units, WriteAddsEveryKeyAndReadsFindThem)
{
    KeyedFile f;
    ASSERT_EQ(0, f.write("AAAA      smith     "));
    ASSERT_EQ(0, f.write("CCCC      jones     "));
    ASSERT_EQ(0, f.write("BBBB      brown     "));
    EXPECT_EQ(0, f.has(0, "BBBB", 3));
    EXPECT_EQ(0, f.has(1, "JONES ", 2));   // the "u" part is stored in upper case
    ufcb* byName = f.keys[1].unit;
    f.search(byName, "jon");
    ASSERT_EQ(0, readByKey2(byName, 107, KEYREAD_RECORD, readIndexedRecord));
    EXPECT_EQ(2, byName->ufcurrent);
    EXPECT_EQ("CCCC      jones     ", f.record(byName));
    ASSERT_EQ(0, readByKey2(byName, 110, KEYREAD_RECORD, readIndexedRecord));
    EXPECT_EQ("AAAA      smith     ", f.record(byName));
    EXPECT_EQ(ERR_END_OF_FILE, readByKey2(byName, 110, KEYREAD_RECORD, readIndexedRecord));
    EXPECT_EQ(1, byName->ufcurrent);  // a failed step leaves the position
    ASSERT_EQ(0, readByKey2(f.unit, 109, KEYREAD_RECORD, readIndexedRecord));
    EXPECT_EQ(2, f.unit->ufcurrent);
    ASSERT_EQ(0, readByKey2(f.unit, 105, KEYREAD_KEY_ONLY, readIndexedRecord));
    std::string keyOnly(countedBytes(f.unit->uflinebuf), 8);
    int32_t rec;
    memcpy(&rec, keyOnly.data() + 4, 4);
    EXPECT_EQ("BBBB", keyOnly.substr(0, 4));
    EXPECT_EQ(3, rec);
    EXPECT_EQ(8, countedLength(f.unit->uflinebuf));
}

TEST(Btree2Units, ReadsPassOverEntriesWhoseRecordIsDeleted)
{
    KeyedFile f;
    for (const char* r : {"AAAA      one       ", "BBBB      two       ", "CCCC      three     "})
        ASSERT_EQ(0, f.write(r));
    f.unit->ufcurrent = 2;
    ASSERT_EQ(0, fileio(f.unit, FILEIO_DELETE, 0));   // the record alone; its entries stay
    f.search(f.unit, "B");
    ASSERT_EQ(0, readByKey2(f.unit, 108, KEYREAD_RECORD, readIndexedRecord));
    EXPECT_EQ(3, f.unit->ufcurrent);
    EXPECT_EQ(ERR_KEY_NOT_FOUND, readByKey2(f.unit, 107, KEYREAD_RECORD, readIndexedRecord));
    resetPosition2(f.unit);
    ASSERT_EQ(0, readByKey2(f.unit, 110, KEYREAD_RECORD, readIndexedRecord));
    EXPECT_EQ(1, f.unit->ufcurrent);
    ASSERT_EQ(0, readByKey2(f.unit, 110, KEYREAD_RECORD, readIndexedRecord));
    EXPECT_EQ(3, f.unit->ufcurrent);
    ASSERT_EQ(0, readByKey2(f.unit, 105, KEYREAD_RECORD, readIndexedRecord));
    EXPECT_EQ(1, f.unit->ufcurrent);
}

// A WRITE that fails at the second key file takes its entry out of the
// first before the record goes, and reports the second one's error.
TEST(Btree2Units, AFailedWriteLeavesNoEntryBehind)
{
    KeyedFile f;
    ASSERT_EQ(0, btree2Insert(&f.keys[1].file, reinterpret_cast<const uint8_t*>("SMITH "), 1));
    EXPECT_EQ(ERR_RECORD_EXISTS, f.write("AAAA      smith     "));
    EXPECT_EQ(ERR_KEY_NOT_FOUND, f.has(0, "AAAA", 1));
    EXPECT_EQ(0, f.has(1, "SMITH ", 1));   // the entry that was there before stays
    f.unit->ufcurrent = 1;
    EXPECT_EQ(ERR_NO_SUCH_RECORD, fileio(f.unit, FILEIO_READ_RECORD, 0));
    EXPECT_EQ(0, btree2Check(&f.keys[0].file));
}

// DELETE takes the keys from the record as stored, whatever the buffer
// holds now, and changes nothing when an entry is missing.
TEST(Btree2Units, DeleteUsesTheStoredRecordAndChecksFirst)
{
    KeyedFile f;
    ASSERT_EQ(0, f.write("AAAA      smith     "));
    ASSERT_EQ(0, f.write("BBBB      jones     "));
    f.setRecord(f.unit, "ZZZZ      other     ");
    f.unit->ufcurrent = 1;
    ASSERT_EQ(0, deleteKeys2(f.unit));
    EXPECT_EQ(ERR_KEY_NOT_FOUND, f.has(0, "AAAA", 1));
    EXPECT_EQ(ERR_KEY_NOT_FOUND, f.has(1, "SMITH ", 1));
    ASSERT_EQ(0, btree2Delete(&f.keys[1].file, reinterpret_cast<const uint8_t*>("JONES "), 2));
    f.unit->ufcurrent = 2;
    EXPECT_EQ(ERR_KEY_NOT_FOUND, deleteKeys2(f.unit));
    EXPECT_EQ(0, f.has(0, "BBBB", 2));
}

// REWRITE adds the new entry before it removes the old one: a failure of
// either leaves the index as it was.
TEST(Btree2Units, RewriteAddsBeforeItRemoves)
{
    KeyedFile f;
    ASSERT_EQ(0, f.write("AAAA      smith     "));
    ASSERT_EQ(0, f.write("BBBB      jones     "));
    uint8_t newKey[2 + 1 + 4 + 4] = {};
    auto setNew = [&newKey](const std::string& key) {
        newKey[0] = static_cast<uint8_t>(key.size() + 5);
        newKey[1] = 0;
        newKey[2] = ' ';
        memcpy(newKey + 3, key.data(), key.size());
    };
    f.unit->ufcurrent = 1;
    setNew("DDDD");
    ASSERT_EQ(0, rewriteKey2(0, reinterpret_cast<const uint8_t*>(" AAAA"), newKey, 4, f.keys[0].unit, f.unit));
    EXPECT_EQ(0, f.has(0, "DDDD", 1));
    EXPECT_EQ(ERR_KEY_NOT_FOUND, f.has(0, "AAAA", 1));
    // The old entry is not there: the new one goes again.
    setNew("EEEE");
    EXPECT_EQ(ERR_KEY_NOT_FOUND, rewriteKey2(0, reinterpret_cast<const uint8_t*>(" AAAA"), newKey, 4, f.keys[0].unit, f.unit));
    EXPECT_EQ(ERR_KEY_NOT_FOUND, f.has(0, "EEEE", 1));
    EXPECT_EQ(0, f.has(0, "DDDD", 1));
    // The new entry cannot go in: the old one stays.
    ASSERT_EQ(0, btree2Insert(&f.keys[0].file, reinterpret_cast<const uint8_t*>("FFFF"), 1));
    setNew("FFFF");
    EXPECT_EQ(ERR_RECORD_EXISTS, rewriteKey2(0, reinterpret_cast<const uint8_t*>(" DDDD"), newKey, 4, f.keys[0].unit, f.unit));
    EXPECT_EQ(0, f.has(0, "DDDD", 1));
}

// With the verify flag a check that fails after the update is a warning of
// its own: the record and its entries are there.
TEST(Btree2Units, ACheckThatFailsAfterTheUpdateIsAWarning)
{
    KeyedFile f;
    f.unit->ufverify = 1;
    for (int i = 0; i < 120; i++) {
        char text[48];
        snprintf(text, sizeof text, "%04d      n%04d     ", (1000 + i) % 10000, i % 10000);
        ASSERT_EQ(0, f.write(text)) << i;
    }
    // Disorder two keys of the second key file's first leaf (never touched below).
    std::string path = f.dir.file("k1.key");
    std::string bytes = readFile(path);
    fileOsClose(f.keys[1].file.handle);
    closeBtree2(&f.keys[1].file);
    int keySize = 10, maxKeys = 1016 / 14;
    int32_t firstLeaf;
    int maxInner = 1012 / 18;
    memcpy(&firstLeaf, bytes.data() + 512 + 1020 - 4 * maxInner, 4);
    size_t leaf = 512 + 1024 * static_cast<size_t>(firstLeaf - 1) + 8 + 4 * maxKeys;
    std::swap(bytes[leaf + 4], bytes[leaf + static_cast<size_t>(keySize) * 2 + 4]);
    writeFile(path, bytes);
    f.keys[1].file.handle = static_cast<int16_t>(fileOsOpen(path.c_str(), 2, OFW_EXISTING));
    ASSERT_EQ(0, openBtree2(&f.keys[1].file, f.keys[1].file.handle));
    EXPECT_EQ(ERR_CHECK_AFTER_UPDATE, f.write("9999      zzzz      "));
    EXPECT_EQ(0, f.has(0, "9999", 121));
    EXPECT_EQ(0, f.has(1, "ZZZZ  ", 121));
    f.unit->ufcurrent = 121;
    EXPECT_EQ(0, fileio(f.unit, FILEIO_READ_RECORD, 0));
}

}  // namespace
