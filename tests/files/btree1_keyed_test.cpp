// Keyed files with version-1 indexes through the file-action dispatcher:
// keyed reads that pass over deleted records, a WRITE whose second key fails,
// and DELETE with its keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/btree.h"
#include "files/fileformat.h"
#include "files/fileio.h"
#include "files/fileos.h"
#include "files/qkshare.h"
#include "files/ufcb.h"
#include "keyedfixture.h"
#include "support/testsupport.h"

namespace {

// Version-1 key files on the data file.
struct KeyedFile : Keyed {
    ufcb* addKey(int position, int length, uint8_t flags = 0) { return Keyed::addKey(V1, position, length, flags); }
    // The key is padded with blanks to the full length of the index's first key part, because
    // entries are stored at that length. A key longer than the part would make the subtraction
    // wrap round, so callers pass at most that many characters.
    bool contains(size_t keyFile, const std::string& key, int32_t record)
    {
        std::string k = key + std::string(keys[keyFile]->keyParts[0].length - key.size(), ' ');
        return btree1Contains(keys[keyFile], 0, reinterpret_cast<const uint8_t*>(k.data()), record) == 0;
    }
};

TEST(Btree1Keyed, ReadModesPassOverDeletedRecords)
{
    KeyedFile f;
    ufcb* u = f.addKey(1, 4);
    for (const char* text : {"J   one", "K   two", "K   three", "K   four", "L   five"})
        ASSERT_EQ(f.write(u, text), 0);
    EXPECT_EQ(std::string(countedBytes(u->uflinebuf), 4), "L   ");
    // Record 3 goes but its index entry is left behind, so the later reads must meet that entry
    // and step over it.
    ASSERT_EQ(f.deleteRecordAlone(u, 3), 0);
    // Each step starts from the position the one before it left, so the order of the rows matters.
    // Going forward, K gives record 2, then 4 and 5 without 3; going back from 5 gives 4, then 2.
    // A negative value is an error number.
    struct { int action; const char* search; int expected; } steps[] = {
        {FILEIO_READ_KEY_EQUAL, "K", 2},  {FILEIO_READ_KEY_NEXT, "", 4},   {FILEIO_READ_KEY_NEXT, "", 5},
        {FILEIO_READ_KEY_NEXT, "", -ERR_END_OF_FILE},                        {FILEIO_READ_KEY_LAST, "", 5},
        {FILEIO_READ_KEY_PRIOR, "", 4},   {FILEIO_READ_KEY_PRIOR, "", 2},  {FILEIO_READ_KEY_AGAIN, "", 2},
    };
    for (size_t i = 0; i < std::size(steps); i++)
        EXPECT_EQ(f.read(u, steps[i].action, steps[i].search), steps[i].expected) << "step " << i;
    EXPECT_EQ(u->ufbykey, 1);
    // the record read is the entry's
    EXPECT_EQ(std::string(countedBytes(u->uflinebuf), 7), "K   two");

    ASSERT_EQ(f.deleteRecordAlone(u, 2), 0);
    ASSERT_EQ(f.deleteRecordAlone(u, 4), 0);
    // With records 2, 3 and 4 deleted no K is left to read, so an equal read fails while a
    // not-less read goes on to L in record 5.
    EXPECT_EQ(f.read(u, FILEIO_READ_KEY_EQUAL, "K"), -ERR_KEY_NOT_FOUND);
    EXPECT_EQ(f.read(u, FILEIO_READ_KEY_NOT_LESS, "K"), 5);
    ASSERT_EQ(f.deleteRecordAlone(u, 5), 0);
    // The last index entries now belong to deleted records, so the read has to work back to J in
    // record 1.
    EXPECT_EQ(f.read(u, FILEIO_READ_KEY_LAST), 1);
    EXPECT_EQ(f.read(u, FILEIO_READ_KEY_NEXT), -ERR_END_OF_FILE);
    EXPECT_EQ(f.read(u, FILEIO_READ_KEY_NOT_LESS, "K"), -ERR_KEY_NOT_FOUND);
}

TEST(Btree1Keyed, AWriteWhoseSecondKeyFailsLeavesNeitherKeyNorRecord)
{
    KeyedFile f;
    ufcb* byName = f.addKey(1, 4);
    f.addKey(5, 6, KEYFLAG_YEAR);           // a date part: digits, "/" and blanks only
    optionSet[27] = 0;
    ASSERT_EQ(f.write(byName, "ANNA991231"), 0);
    // The name key is good and the date key is refused for its "xx", so the failure comes from the
    // second index alone.
    EXPECT_EQ(f.write(byName, "BERTxx1231"), ERR_BAD_DATE_KEY);
    EXPECT_FALSE(f.contains(0, "BERT", 2));
    EXPECT_TRUE(f.contains(0, "ANNA", 1));
    // Record 2 is the number the failed write would have taken after ANNA's 1.
    byName->ufcurrent = 2;
    EXPECT_EQ(fileio(byName, FILEIO_READ_RECORD), ERR_NO_SUCH_RECORD);
    // a retry after the date is put right adds one record with both keys
    ASSERT_EQ(f.write(byName, "BERT001231"), 0);
    // The number is taken from the unit, so the check holds whichever record number the retry was
    // given.
    EXPECT_TRUE(f.contains(0, "BERT", byName->ufcurrent));
    EXPECT_EQ(f.read(byName, FILEIO_READ_KEY_EQUAL, "BERT"), byName->ufcurrent);
}

TEST(Btree1Keyed, DeleteTakesTheKeysOfTheRecordAsStoredOutOfEveryIndex)
{
    KeyedFile f;
    ufcb* byName = f.addKey(1, 4);
    ufcb* byTown = f.addKey(5, 4);
    ASSERT_EQ(f.write(byName, "ANNAOSLO"), 0);
    ASSERT_EQ(f.write(byName, "BERTROME"), 0);
    ASSERT_EQ(f.read(byTown, FILEIO_READ_KEY_EQUAL, "ROME"), 2);
    // the program changes its record buffer before it deletes
    memcpy(countedBytes(byTown->uflinebuf), "ZZZZZZZZ", 8);
    ASSERT_EQ(fileio(byTown, FILEIO_DELETE_KEYED), 0);
    // The entries must be found under BERT and ROME although the buffer now reads ZZZZ in both key
    // fields.
    EXPECT_FALSE(f.contains(0, "BERT", 2));
    EXPECT_FALSE(f.contains(1, "ROME", 2));
    EXPECT_TRUE(f.contains(0, "ANNA", 1));
    EXPECT_TRUE(f.contains(1, "OSLO", 1));
    EXPECT_EQ(f.read(byName, FILEIO_READ_KEY_LAST), 1);
}

} // namespace
