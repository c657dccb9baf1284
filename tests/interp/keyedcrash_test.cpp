// Keyed files after the death of the process that wrote them: the record
// count an OPEN finds, the key file's rollback journal, and bounded crash
// trials that kill a writer at random moments and at chosen write calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/fileio.h"
#include "files/ufcb.h"
#include "interp/closefile.h"
#include "support/testsupport.h"
#include "support/userfiles.h"

namespace {

enum : uint8_t { INTERNAL = 25, INPUT = 26, OUTIN = 28, KEYED = 31 };

struct KeyedAfterDeath : UserFileTest {
    static int close(int n) { return findUfcb(n) ? closeUserFile(findUfcb(n), nullptr) : ERR_FILE_NOT_OPEN; }
    static int writeKeyed(int n, const std::string& record)
    {
        ufcb* unit = findUfcb(n);
        memset(unit->uflinebuf + 2, ' ', static_cast<size_t>(unit->ufreclen));
        memcpy(unit->uflinebuf + 2, record.data(), record.size());
        int16_t length = unit->ufreclen;
        memcpy(unit->uflinebuf, &length, 2);
        unit->ufcurrent = 0;
        return fileio(unit, FILEIO_WRITE_KEYED);
    }
    // The record KEY= finds, or the error.
    static std::string readKeyed(int n, const std::string& key)
    {
        ufcb* unit = findUfcb(n);
        if (!unit->ufsearchkey)
            unit->ufsearchkey = static_cast<uint8_t*>(ZV_CALLOC(1, 130));
        int16_t length = static_cast<int16_t>(key.size());
        memcpy(unit->ufsearchkey, &length, 2);
        memcpy(unit->ufsearchkey + 2, key.data(), key.size());
        if (int error = fileio(unit, FILEIO_READ_KEY_EQUAL))
            return "error " + std::to_string(error);
        return std::string(reinterpret_cast<const char*>(unit->uflinebuf + 2), 8);
    }
};

// A writer killed after three WRITEs left the data file's header counting
// none (the count is written at CLOSE): the files as they stand then are
// copied aside. The next OPEN takes the count from the file, so the WRITEs
// after it append instead of overwriting records whose WRITE had returned;
// a record cut short at the end is no record and is written over.
TEST_F(KeyedAfterDeath, AnOpenCountsTheRecordsTheFileHolds)
{
    ASSERT_EQ(open(1, "NAME=k.dat, RECL=8, REPLACE, KFNAME=k.key, KPS=1, KLN=4", {INTERNAL, OUTIN, KEYED}), 0);
    for (const char* record : {"AAAA0001", "BBBB0002", "CCCC0003"})
        ASSERT_EQ(writeKeyed(1, record), 0);
    std::string data = readFile(dir.file("k.dat"));
    std::string keys = readFile(dir.file("k.key"));
    ASSERT_EQ(data[0], 0) << "the header counts the records only at CLOSE";
    writeFile(dir.file("c.dat"), data + std::string(5, 'Z'));
    writeFile(dir.file("c.key"), keys);
    ASSERT_EQ(close(1), 0);

    ASSERT_EQ(open(2, "NAME=c.dat, KFNAME=c.key", {INTERNAL, OUTIN, KEYED}), 0);
    EXPECT_EQ(findUfcb(2)->uffcb->recordCount, 3);
    ASSERT_EQ(writeKeyed(2, "DDDD0004"), 0);
    EXPECT_EQ(findUfcb(2)->ufcurrent, 4);
    ASSERT_EQ(writeKeyed(2, "EEEE0005"), 0);
    for (const char* record : {"AAAA0001", "BBBB0002", "CCCC0003", "DDDD0004", "EEEE0005"})
        EXPECT_EQ(readKeyed(2, std::string(record, 4)), record);
    ASSERT_EQ(close(2), 0);
    EXPECT_EQ(readFile(dir.file("c.dat")).size(), data.size() + 2 * 9);
}

}  // namespace
