// keyedfixture.h - a data file of 16-byte records with key files of any
// kind on it, for the keyed-file tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/countedtext.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/btree.h"
#include "files/btree2.h"
#include "files/fileformat.h"
#include "files/fileio.h"
#include "files/fileos.h"
#include "files/isam.h"
#include "files/ufcb.h"
#include "support/testsupport.h"

namespace {

// Builds a keyed data file in a temporary directory by filling the control blocks by hand, so that
// tests can drive the file actions without an OPEN statement. The constructor makes the empty data
// file, and addKey then hangs key files on it, one fcb and one ufcb per call. Key files should be
// added before the first write, since addKey creates an empty index and enters no existing
// records. Reads and writes go through the dispatcher, while the entry helpers call the index
// routines directly to look at or change one key file alone.
const int RECL = 16;

// V1 and V2 both become FCB_KIND_BTREE and differ in btreeVersion; ISAM becomes UFTYPE_INTERNAL,
// which is how the entry helpers tell it apart later.
enum Kind { V1, V2, ISAM };

// A data file of 16-byte records with key files of any kind on it, each with
// its own keyed file number, chained the way OPEN leaves them.
struct Keyed {
    TempDir dir;
    fcb* data = nullptr;
    // Runs parallel to units: addKey appends to both, so index i names a key file and the file
    // number that uses it.
    std::vector<fcb*> keys;
    std::vector<ufcb*> units;

    Keyed()
    {
        data = new fcb();
        data->kind = UFTYPE_INTERNAL;
        data->recordLength = RECL;
        int handle = fileOsOpen(dir.file("d.int").c_str(), OS_ACCESS_READ_WRITE, OFW_REPLACE);
        EXPECT_GE(handle, FILEOS_FIRST_HANDLE);
        data->handle = static_cast<int16_t>(handle);
        data->headerLength = static_cast<int16_t>(headerLengthForNewFile(RECL, 0, false, UFTYPE_INTERNAL));
        EXPECT_EQ(writeFileHeader(data, handle, 1), 0);
        data->recordAreaEnd = data->headerLength;
        data->filePos = -1;
        data->writeAccess = 2;
    }
    // The file numbers go first because they point at the fcbs, and the data file goes last. As a
    // member, dir is destroyed only after this body, when the handles have been closed.
    ~Keyed()
    {
        for (ufcb* u : units)
            freeUfcb(u);
        for (fcb* kf : keys) {
            // An ISAM key file never has its btreeVersion set to 2 here, so it takes the other
            // branch along with version 1.
            if (kf->btreeVersion == 2)
                closeBtree2(kf);
            else
                ZV_FREE(kf->indexWork);
            fileOsClose(kf->handle);
            ZV_FREE(kf->keyParts);
            delete kf;
        }
        fileOsClose(data->handle);
        delete data;
    }
    // A key file of this kind over the record bytes [position, position + length) and its file number.
    ufcb* addKey(Kind kind, int position, int length, uint8_t flags = 0)
    {
        fcb* kf = new fcb();
        std::string name = dir.file("k" + std::to_string(keys.size()) + ".key");
        kf->handle = static_cast<int16_t>(fileOsOpen(name.c_str(), OS_ACCESS_READ_WRITE, OFW_REPLACE));
        EXPECT_GE(kf->handle, FILEOS_FIRST_HANDLE);
        if (kind == ISAM) {
            kf->kind = UFTYPE_INTERNAL;
            // Each key record is four bytes longer than the key: a 4-byte key gives 8-byte
            // records.
            kf->recordLength = static_cast<int16_t>(length + 4);
            kf->keyPartCount = 1;
            kf->headerLength = static_cast<int16_t>(headerLengthForNewFile(length + 4, 1, false, UFTYPE_INTERNAL));
            EXPECT_EQ(resizeKeyPartTable(kf, kf->headerLength - 15), 0);
            kf->keyParts[0] = KeyPart{static_cast<int16_t>(position), static_cast<uint8_t>(length), flags};
            kf->keyPartsLength = length;
            kf->lockWait = 15;
            EXPECT_EQ(writeFileHeader(kf, kf->handle, 1), 0);
            EXPECT_EQ(openIsamIndex(kf, kf->handle), 0);
        } else {
            kf->kind = FCB_KIND_BTREE;
            kf->recordLength = static_cast<int16_t>(kind == V1 ? btree1NodeSize(length) : BTREE2_NODE_BYTES);
            // Two entries for a single part: the second holds only the KEY_PART_END mark that
            // closes the list.
            kf->keyParts = static_cast<KeyPart*>(ZV_CALLOC(2, sizeof(KeyPart)));
            kf->keyParts[0] = KeyPart{static_cast<int16_t>(position), static_cast<uint8_t>(length), flags};
            kf->keyParts[1].position = KEY_PART_END;
            kf->keyPartCount = 1;
            kf->btreeVersion = kind == V2 ? 2 : 1;
            uint8_t header[256] = {};
            fileOsWrite(kf->handle, header, 256);
            EXPECT_EQ(createBtreeIndex(kf, kf->handle), 0);
            EXPECT_EQ(openBtreeIndex(kf, kf->handle), 0);
        }
        keys.push_back(kf);
        ufcb* unit = ZV_NEW ufcb();
        unit->uffcb = data;
        unit->ufkbfcb = kf;
        unit->uftype = UFTYPE_INTERNAL;
        unit->ufaccess = ACCESS_KEYED;
        unit->ufmode = OPEN_OUTIN;
        unit->ufreclen = RECL;
        // One byte more than the text, for the status byte in front of each record: 17 bytes on
        // disk for 16 of data.
        unit->ufrecbytes = RECL + 1;
        unit->ufwait = 15;
        // Two bytes of count precede the text, hence 18 bytes; the search key has the same layout.
        unit->uflinebuf = static_cast<uint8_t*>(ZV_CALLOC(1, RECL + 2));
        unit->ufsearchkey = static_cast<uint8_t*>(ZV_CALLOC(1, RECL + 2));
        // The data file points at the first file number and each one at the next, which is how a
        // write through one reaches the other key files.
        if (!units.empty())
            units.back()->ufnextindex = unit;
        else
            data->firstIndexUser = unit;
        units.push_back(unit);
        return unit;
    }
    static void setRecord(ufcb* unit, const std::string& text)
    {
        // Blanks first, so that a short text leaves nothing of the previous record; text beyond 16
        // bytes is cut off.
        memset(countedBytes(unit->uflinebuf), ' ', RECL);
        memcpy(countedBytes(unit->uflinebuf), text.data(), std::min<size_t>(text.size(), RECL));
        setCountedLength(unit->uflinebuf, RECL);
    }
    int write(ufcb* unit, const std::string& text)
    {
        setRecord(unit, text);
        // Cleared so that no earlier record number is carried into the WRITE; afterwards the tests
        // read the new record's number here.
        unit->ufcurrent = 0;
        return fileio(unit, FILEIO_WRITE_KEYED);
    }
    // The data record alone: its entries stay in the indexes.
    int deleteRecordAlone(ufcb* unit, int32_t record)
    {
        unit->ufcurrent = record;
        return fileio(unit, FILEIO_DELETE);
    }
    // The record number read, or the error negated.
    int read(ufcb* unit, int action, const std::string& search = "", KeyRead keyRead = KEYREAD_RECORD)
    {
        // The search text must fit the 16 bytes after the count, as its length is not checked
        // here.
        int16_t len = static_cast<int16_t>(search.size());
        memcpy(unit->ufsearchkey, &len, 2);
        memcpy(unit->ufsearchkey + 2, search.data(), search.size());
        int answer = fileioRecord(unit, action, 0, keyRead);
        return answer ? -answer : unit->ufcurrent;
    }
    // Whether key file i holds (key, record), whatever its kind.
    bool holds(size_t i, const std::string& key, int32_t record)
    {
        std::string record16(RECL, ' ');
        const KeyPart& part = keys[i]->keyParts[0];
        // Part positions count from 1: for a key at position 5, "ROME" fills bytes 4 to 7 of an
        // otherwise blank record.
        record16.replace(static_cast<size_t>(part.position - 1), key.size(), key);
        auto* bytes = reinterpret_cast<const uint8_t*>(record16.data());
        int answer = keys[i]->kind == UFTYPE_INTERNAL ? findIsamRecordKey(units[i], bytes, record, 0)
                                                       : findRecordKey(units[i], bytes, record);
        // Another error fails the test instead of passing for a missing entry.
        EXPECT_TRUE(answer == 0 || answer == ERR_KEY_NOT_FOUND) << answer;
        return answer == 0;
    }
    // Takes (key, record) out of key file i alone, as a damaged index would lack it.
    void dropEntry(size_t i, const std::string& key, int32_t record)
    {
        std::string record16(RECL, ' ');
        const KeyPart& part = keys[i]->keyParts[0];
        record16.replace(static_cast<size_t>(part.position - 1), key.size(), key);
        auto* bytes = reinterpret_cast<const uint8_t*>(record16.data());
        // The data record and the other key files keep their contents. A failed assertion only
        // leaves this helper, so the calling test runs on.
        ASSERT_EQ(keys[i]->kind == UFTYPE_INTERNAL ? removeIsamRecordKey(units[i], bytes, record)
                                                   : removeRecordKey(units[i], bytes, record),
                  0);
    }
    bool recordActive(int32_t record)
    {
        std::string bytes = readFile(dir.file("d.int"));
        // Record 2 starts 17 bytes after the header's end. Its first byte is the status, blank for
        // an active record; a record beyond the end of the file counts as not active.
        size_t at = static_cast<size_t>(data->headerLength + (record - 1) * (RECL + 1));
        return at < bytes.size() && bytes[at] == ' ';
    }
};

}  // namespace
