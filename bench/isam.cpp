// isam - the ISAM index of 10^6 records with 10-byte keys: random keyed reads
// on a freshly built index (everything in the sorted area), keyed writes of
// 10% more records into the overflow, and random keyed reads again, which
// now scan the overflow wherever a write marked the sorted record they land
// on. The figures are the index's own work: the data records behind the keys
// are not read or written.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/zvalloc.h"
#include "files/fileformat.h"
#include "files/fileos.h"
#include "files/isam.h"
#include "files/ufcb.h"

#define RECORDS 1000000
// With RECORDS at 1,000,000 this is 100,000, so the key list made in main holds 1,100,000 entries.
#define WRITTEN_SINCE (RECORDS / 10)
#define KEY_BYTES 10
#define READS 20000

static int64_t nowNanoseconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Equal keys are ordered by record number, so repeats of a key stand in the sorted area with their
// records ascending, and the sort gives the same result whatever order it meets them in.
struct Key {
    char bytes[KEY_BYTES];
    int32_t record;
    bool operator<(const Key& o) const
    {
        int c = memcmp(bytes, o.bytes, KEY_BYTES);
        return c != 0 ? c < 0 : record < o.record;
    }
};

// Random reads of keys known to be there; microseconds per read, and the
// number found.
static double randomReads(fcb* file, const std::vector<Key>& keys, size_t present, std::mt19937& random, int* found)
{
    // Sized from the index itself, so the file must be open as an index before this is called. It
    // is allocated before the clock starts.
    std::vector<uint8_t> state(static_cast<size_t>(isamStateBytes(file)));
    *found = 0;
    int64_t start = nowNanoseconds();
    for (int i = 0; i < READS; i++) {
        // Only the first present entries are drawn from, so present must not exceed the keys
        // already in the index.
        const Key& k = keys[random() % present];
        int32_t keyRecord, dataRecord;
        if (searchIsam(file, 107, reinterpret_cast<const uint8_t*>(k.bytes), KEY_BYTES, state.data(), &keyRecord,
                       &dataRecord, 0) == 0)
            ++*found;
    }
    // Nanoseconds to microseconds, then per read: 60,000,000 ns over 20,000 reads gives 3 us.
    return static_cast<double>(nowNanoseconds() - start) / 1000.0 / READS;
}

int main()
{
    char folder[] = "/tmp/zv-bench-isam-XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    std::string path = std::string(folder) + "/k.int";
    // The fixed seed gives the same keys and the same picks on each run, so figures can be
    // compared between runs.
    std::mt19937 random(7);
    std::vector<Key> keys(RECORDS + WRITTEN_SINCE);
    for (size_t i = 0; i < keys.size(); i++) {
        // Nine digits and the terminating null fill the 10 bytes exactly; the next line puts a
        // letter over the null. 1234567 becomes 001234567 and then, say, 001234567Q, so a key is
        // not a C string.
        snprintf(keys[i].bytes, sizeof keys[i].bytes, "%09u", static_cast<unsigned>(random() % 1000000000u));
        keys[i].bytes[KEY_BYTES - 1] = static_cast<char>('A' + random() % 26);
        keys[i].record = static_cast<int32_t>(i + 1);
    }
    // A sorted copy: keys keeps its order of making, and its tail stays the part to be written
    // later.
    std::vector<Key> sorted(keys.begin(), keys.begin() + RECORDS);
    std::sort(sorted.begin(), sorted.end());

    fcb* file = new fcb;
    file->kind = UFTYPE_INTERNAL;
    // The key and its 4-byte record number, 14 bytes. An entry of the sorted area has a status
    // byte in front, which makes 15.
    file->recordLength = KEY_BYTES + 4;
    file->keyPartCount = 1;
    file->headerLength = static_cast<int16_t>(headerLengthForNewFile(file->recordLength, 1, false, UFTYPE_INTERNAL));
    resizeKeyPartTable(file, file->headerLength - 15);
    file->keyParts[0] = KeyPart{1, KEY_BYTES, 0};
    file->keyPartsLength = KEY_BYTES;
    file->version = RECORDS;
    file->recordCount = RECORDS;
    file->lockWait = 15;
    int handle = fileOsOpen(path.c_str(), OS_ACCESS_READ_WRITE, OFW_REPLACE);
    if (handle < 0 || writeFileHeader(file, handle, 1) != 0)
        return 1;
    // The sorted area as INDEX writes it.
    std::vector<uint8_t> area;
    area.reserve(static_cast<size_t>(RECORDS) * (KEY_BYTES + 5));
    for (size_t i = 0; i < sorted.size(); i++) {
        // Only the first of a run of equal keys is marked as first: keys A, A, B give first,
        // repeated, first. The test for 0 keeps the comparison from reaching before the start.
        bool first = i == 0 || memcmp(sorted[i].bytes, sorted[i - 1].bytes, KEY_BYTES) != 0;
        area.push_back(first ? ISAM_STATUS_FIRST : ISAM_STATUS_REPEATED);
        area.insert(area.end(), sorted[i].bytes, sorted[i].bytes + KEY_BYTES);
        area.insert(area.end(), reinterpret_cast<uint8_t*>(&sorted[i].record),
                    reinterpret_cast<uint8_t*>(&sorted[i].record) + 4);
    }
    if (fileOsWrite(handle, area.data(), static_cast<int64_t>(area.size())) != static_cast<int64_t>(area.size()))
        return 1;
    file->handle = static_cast<int16_t>(handle);
    if (openIsamIndex(file, handle) != 0)
        return 1;

    int found = 0;
    double builtRead = randomReads(file, keys, RECORDS, random, &found);
    printf("ISAM, %d records, %d-byte keys, index built\n", RECORDS, KEY_BYTES);
    printf("  random keyed READ: %.2f us per read (%d of %d found)\n", builtRead, found, READS);

    int64_t start = nowNanoseconds();
    for (size_t i = RECORDS; i < keys.size(); i++) {
        // Key, then record number, with no status byte, unlike the entries built for the sorted
        // area.
        uint8_t entry[KEY_BYTES + 4];
        memcpy(entry, keys[i].bytes, KEY_BYTES);
        memcpy(entry + KEY_BYTES, &keys[i].record, 4);
        int32_t keyRecord;
        if (appendIsamKey(file, entry, &keyRecord) != 0)
            return 1;
    }
    double writeMicros = static_cast<double>(nowNanoseconds() - start) / 1000.0 / WRITTEN_SINCE;
    printf("  keyed WRITE into the overflow: %.2f us per write (%d writes)\n", writeMicros, WRITTEN_SINCE);

    // The written keys now count as present, so about one pick in eleven is a key from the
    // overflow.
    double overflowRead = randomReads(file, keys, keys.size(), random, &found);
    printf("ISAM with %d records (10%%) written since the index was built\n", WRITTEN_SINCE);
    printf("  random keyed READ: %.2f us per read (%d of %d found)\n", overflowRead, found, READS);
    printf("  the overflow makes a read %.1f times slower\n", overflowRead / builtRead);

    fileOsClose(handle);
    ZV_FREE(file->keyParts);
    ZV_FREE(file->indexWork);
    delete file;
    unlink(path.c_str());
    // The folder must be empty to be removed, so the file goes first.
    rmdir(folder);
    return 0;
}
