// The key sort: the stable in-memory merge sort and the merge of runs from a
// work file, checked against the standard library's stable sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "core/errors.h"
#include "files/fileos.h"
#include "files/keysort.h"
#include "files/qkshare.h"
#include "support/testsupport.h"

namespace {

// Sort records of a 6-byte key and a record number.
constexpr int KEY = 6;
// Key digits fill bytes 0 to 5 and the number bytes 6 to 9, with no padding, so the number is not
// aligned and is read and written with memcpy.
constexpr int RECORD = KEY + 4;

// The same seed gives the same records, so a failing case can be repeated. distinctKeys must be 1
// to 1000000: zero would divide by zero, and larger keys would not fit six digits. Record numbers
// never repeat, so key and number together fix the expected order completely.
std::vector<uint8_t> makeRecords(int count, int distinctKeys, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> records(static_cast<size_t>(count) * RECORD);
    for (int i = 0; i < count; i++) {
        uint8_t* r = &records[static_cast<size_t>(i) * RECORD];
        int key = static_cast<int>(random() % static_cast<unsigned>(distinctKeys));
        // Key 42 becomes "000042". The terminating NUL lands on the first byte of the number
        // field, so the number has to be stored after the key.
        snprintf(reinterpret_cast<char*>(r), KEY + 1, "%06d", key);
        // High record numbers too: they compare unsigned.
        uint32_t number = (i % 7 == 0) ? 0x80000000u + static_cast<uint32_t>(i) : static_cast<uint32_t>(i + 1);
        memcpy(r + KEY, &number, 4);
    }
    return records;
}

// Cuts the buffer into one vector per record so that results compare record by record. The size
// must be a multiple of RECORD, or the last slice would reach past the end.
std::vector<std::vector<uint8_t>> split(const std::vector<uint8_t>& records)
{
    std::vector<std::vector<uint8_t>> out;
    for (size_t i = 0; i < records.size(); i += RECORD)
        out.emplace_back(records.begin() + static_cast<long>(i), records.begin() + static_cast<long>(i + RECORD));
    return out;
}

std::vector<std::vector<uint8_t>> oracle(const std::vector<uint8_t>& records)
{
    auto out = split(records);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        // The keys are zero-padded to one width, so byte order is also numeric order.
        int order = memcmp(a.data(), b.data(), KEY);
        if (order)
            return order < 0;
        uint32_t x, y;
        memcpy(&x, a.data() + KEY, 4);
        memcpy(&y, b.data() + KEY, 4);
        // Unsigned on purpose: 0x80000007 sorts after 1, where a signed comparison would put it
        // first.
        return x < y;
    });
    return out;
}

// Output callback for mergeRuns; state is the vector that receives the records. It copies the
// bytes, so nothing depends on how long the record pointer stays valid, and returns 0 to let the
// merge go on.
int collect(const uint8_t* record, void* state)
{
    static_cast<std::vector<std::vector<uint8_t>>*>(state)->emplace_back(record, record + RECORD);
    return 0;
}

class KeySortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // compareSortRecords gets two pointers and no length, so the key length reaches it through
        // this global. It is set again for each test because other tests change it.
        sortKeyLength = KEY;
        handle = fileOsOpen(dir.file("SORTWORK.WRK").c_str(), 2, OFW_REPLACE);
        ASSERT_GE(handle, 5);
    }
    // Runs before the members are destroyed, so the work file is closed while its folder object
    // still exists.
    void TearDown() override { fileOsClose(handle); }

    // Writes the records as runs of runLength (each sorted) and the end marker.
    int64_t writeRuns(const std::vector<uint8_t>& records, int runLength)
    {
        // A run is a 4-byte record count followed by its records. 40 records in runs of 10 take 4
        // + 100 bytes per run, so headers stand at 0, 104, 208 and 312, the end marker at 416, and
        // 420 is returned.
        int64_t offset = 0;
        int count = static_cast<int>(records.size() / RECORD);
        for (int first = 0; first < count; first += runLength) {
            // The last run takes what is left: 100 records in runs of 30 give 30, 30, 30 and 10.
            int n = std::min(runLength, count - first);
            // Sorting a copy leaves the caller's records in their original order.
            std::vector<uint8_t> run(records.begin() + first * RECORD, records.begin() + (first + n) * RECORD);
            EXPECT_EQ(mergeSortArray(run.data(), n, RECORD, compareSortRecords), 0);
            int32_t header = n;
            EXPECT_EQ(qkshareWriteAt(handle, &header, 4, offset), 4);
            EXPECT_EQ(qkshareWriteAt(handle, run.data(), static_cast<int64_t>(run.size()), offset + 4),
                      static_cast<int64_t>(run.size()));
            offset += 4 + static_cast<int64_t>(run.size());
        }
        // A count of zero marks the end. With no records the loop is skipped and the file is just
        // this marker.
        int32_t end = 0;
        EXPECT_EQ(qkshareWriteAt(handle, &end, 4, offset), 4);
        return offset + 4;
    }

    TempDir dir;
    int handle = -1;
};

TEST(MergeSortArray, SmallAndEqualElementsKeepTheirOrder)
{
    // Elements compare on their first byte only; the second shows the order they came in.
    auto byFirst = [](const void* a, const void* b) {
        return static_cast<int>(*static_cast<const uint8_t*>(a)) - static_cast<int>(*static_cast<const uint8_t*>(b));
    };
    struct Case {
        std::vector<uint8_t> input, expected;
    } cases[] = {
        {{}, {}},
        {{5, 0}, {5, 0}},
        {{5, 0, 3, 1}, {3, 1, 5, 0}},
        {{5, 0, 5, 1}, {5, 0, 5, 1}},
        {{2, 0, 1, 1, 2, 2}, {1, 1, 2, 0, 2, 2}},
        {{7, 0, 7, 1, 7, 2, 7, 3, 7, 4}, {7, 0, 7, 1, 7, 2, 7, 3, 7, 4}},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> data = c.input;
        // Elements are two bytes wide, so the count is half the size; the first case passes a
        // count of zero.
        EXPECT_EQ(mergeSortArray(data.data(), static_cast<int64_t>(data.size() / 2), 2, byFirst), 0);
        EXPECT_EQ(data, c.expected);
    }
}

TEST(MergeSortArray, MatchesAStableSortOfManyRecords)
{
    sortKeyLength = KEY;
    for (int count : {1, 2, 3, 17, 1000, 4099}) {
        // The + 1 keeps the number of keys above zero for a count of 1. For 1000 records it allows
        // 334 keys, so about three records share a key and the record number decides between them.
        auto records = makeRecords(count, count / 3 + 1, static_cast<unsigned>(count));
        auto expected = oracle(records);
        ASSERT_EQ(mergeSortArray(records.data(), count, RECORD, compareSortRecords), 0);
        EXPECT_EQ(split(records), expected) << count;
    }
}

// The radix sort of INDEX's runs orders sort records as compareSortRecords
// does: keys shorter than, as long as and longer than its 8-byte prefix,
// most sharing their first bytes, bytes of 0x80 and above, equal keys
// ordered by their record numbers taken unsigned, whatever order those came in.
TEST(SortKeyRecords, OrdersAsCompareSortRecords)
{
    const uint8_t alphabet[] = {0x00, 'A', 'B', 0x7F, 0x80, 0xC4, 0xFF};
    std::mt19937 random(7);
    for (int keyLength : {3, 8, 12}) {
        for (int count : {0, 1, 2, 47, 49, 5000}) {
            size_t size = static_cast<size_t>(keyLength) + 4;
            std::vector<uint8_t> records(static_cast<size_t>(count) * size);
            for (int i = 0; i < count; i++) {
                uint8_t* r = &records[static_cast<size_t>(i) * size];
                // All but the last two key bytes are mostly 'A'. With 12-byte keys about one
                // record in seven has eight leading 'A's, so many records tie on the prefix and
                // need the bytes after it.
                for (int b = 0; b < keyLength; b++)
                    r[b] = b < keyLength - 2 && random() % 4 != 0 ? 'A' : alphabet[random() % sizeof alphabet];
                // Just 200 different numbers can occur, so wholly identical records are possible;
                // their mutual order cannot be seen and does not matter.
                uint32_t number = random() % 3 == 0 ? 0x80000000u + static_cast<uint32_t>(random() % 100)
                                                    : static_cast<uint32_t>(random() % 100);
                memcpy(r + keyLength, &number, 4);
            }
            // Must precede the stable_sort below, whose comparator reads it; sortKeyRecords is
            // given the length as an argument as well.
            sortKeyLength = keyLength;
            std::vector<std::vector<uint8_t>> expected;
            for (int i = 0; i < count; i++)
                expected.emplace_back(records.begin() + static_cast<long>(i * size),
                                      records.begin() + static_cast<long>((i + 1) * size));
            std::stable_sort(expected.begin(), expected.end(), [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
                return compareSortRecords(a.data(), b.data()) < 0;
            });
            // Scratch space is as large as the records, with one entry per record. The sorted
            // result is expected back in records, not in scratch.
            std::vector<uint8_t> scratch(records.size());
            std::vector<SortEntry> entries(static_cast<size_t>(count));
            sortKeyRecords(records.data(), scratch.data(), entries.data(), count, keyLength);
            std::vector<std::vector<uint8_t>> got;
            for (int i = 0; i < count; i++)
                got.emplace_back(records.begin() + static_cast<long>(i * size), records.begin() + static_cast<long>((i + 1) * size));
            EXPECT_TRUE(got == expected) << keyLength << " " << count;
        }
    }
}

TEST_F(KeySortTest, MergesRunsInOnePassOrSeveral)
{
    // Memory, record count and run length: one run; five runs with 4 mergers
    // (two passes); many runs with small mergers; 2 MB and more (the large division).
    struct Case {
        int64_t memory;
        int count, runLength;
    } cases[] = {
        {100000, 500, 1000},
        {100000, 500, 100},
        {20000, 5000, 37},
        {3 * 1024 * 1024, 20000, 150},
        {60 * 1024 * 1024, 30000, 100},
    };
    // 5000 records in runs of 37 make 136 runs, the last holding 5 records.
    for (auto& c : cases) {
        auto records = makeRecords(c.count, c.count / 2 + 1, static_cast<unsigned>(c.runLength));
        auto expected = oracle(records);
        int64_t end = writeRuns(records, c.runLength);
        std::vector<uint8_t> memory(static_cast<size_t>(c.memory));
        std::vector<std::vector<uint8_t>> out;
        MergeOutput output{collect, &out};
        ASSERT_EQ(mergeRuns(handle, 0, end, memory.data(), c.memory, c.count, RECORD, 0, &output), 0)
            << c.count << " " << c.runLength;
        EXPECT_EQ(out, expected) << c.count << " " << c.runLength;
        // The cases share one handle and writeRuns starts again at offset 0, so the file is
        // truncated between them.
        EXPECT_EQ(fileOsTruncate(handle), 0);
    }
}

TEST_F(KeySortTest, EqualKeysComeOutByRecordNumber)
{
    std::vector<uint8_t> records;
    for (uint32_t n : {9u, 3u, 7u, 1u, 5u, 2u}) {
        uint8_t r[RECORD];
        memcpy(r, "SAMEKY", KEY);
        memcpy(r + KEY, &n, 4);
        records.insert(records.end(), r, r + RECORD);
    }
    // With one record per run there is nothing to sort inside a run, so the order comes entirely
    // from the merge.
    int64_t end = writeRuns(records, 1);
    std::vector<uint8_t> memory(50000);
    std::vector<std::vector<uint8_t>> out;
    MergeOutput output{collect, &out};
    ASSERT_EQ(mergeRuns(handle, 0, end, memory.data(), 50000, 6, RECORD, 0, &output), 0);
    std::vector<uint32_t> numbers;
    for (auto& r : out) {
        uint32_t n;
        memcpy(&n, r.data() + KEY, 4);
        numbers.push_back(n);
    }
    EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 2, 3, 5, 7, 9}));
}

TEST_F(KeySortTest, AnEmptySortOutputsNothing)
{
    int64_t end = writeRuns({}, 10);
    std::vector<uint8_t> memory(50000);
    std::vector<std::vector<uint8_t>> out;
    MergeOutput output{collect, &out};
    EXPECT_EQ(mergeRuns(handle, 0, end, memory.data(), 50000, 0, RECORD, 0, &output), 0);
    EXPECT_TRUE(out.empty());
}

TEST_F(KeySortTest, ADamagedWorkFileIsReportedNotTrusted)
{
    auto records = makeRecords(40, 10, 3);
    std::vector<uint8_t> memory(50000);
    std::vector<std::vector<uint8_t>> out;
    MergeOutput output{collect, &out};
    // A negative run count, a count that runs past the file, and counts that
    // promise more records than the runs hold.
    int64_t end = writeRuns(records, 10);
    int32_t negative = -5;
    // Offset 104 is the header of the second run, behind the first run's 4-byte count and 100
    // bytes of records.
    ASSERT_EQ(qkshareWriteAt(handle, &negative, 4, 4 + 10 * RECORD), 4);
    EXPECT_EQ(mergeRuns(handle, 0, end, memory.data(), 50000, 40, RECORD, 0, &output), -1);
    EXPECT_EQ(fileOsGetError(), ERR_DISK_FULL);

    // A million records would need 10,000,000 bytes, while the file has 420.
    int32_t huge = 1000000;
    ASSERT_EQ(qkshareWriteAt(handle, &huge, 4, 4 + 10 * RECORD), 4);
    EXPECT_EQ(mergeRuns(handle, 0, end, memory.data(), 50000, 40, RECORD, 0, &output), -1);
    EXPECT_EQ(fileOsGetError(), ERR_DISK_FULL);

    EXPECT_EQ(fileOsTruncate(handle), 0);
    end = writeRuns(records, 10);
    out.clear();
    // The headers are valid again here; just the promised total, 41 against 40 records present, is
    // wrong.
    EXPECT_EQ(mergeRuns(handle, 0, end, memory.data(), 50000, 41, RECORD, 0, &output), -1);
    EXPECT_EQ(fileOsGetError(), ERR_DISK_FULL);
}

TEST_F(KeySortTest, AnOutputFailureEndsTheMerge)
{
    auto records = makeRecords(100, 50, 4);
    int64_t end = writeRuns(records, 30);
    std::vector<uint8_t> memory(50000);
    int calls = 0;
    // The lambda captures nothing, so it converts to a plain function pointer, and the counter
    // travels through state. The fifth call returns -1.
    MergeOutput output{[](const uint8_t*, void* state) { return ++*static_cast<int*>(state) == 5 ? -1 : 0; }, &calls};
    EXPECT_EQ(mergeRuns(handle, 0, end, memory.data(), 50000, 100, RECORD, 0, &output), -1);
    // Exactly five calls show that the output is not called again once it has failed.
    EXPECT_EQ(calls, 5);
}

} // namespace
