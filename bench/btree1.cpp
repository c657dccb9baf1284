// Version-1 B-tree key files: keyed WRITE and random keyed READ over 10^6
// records of 128 bytes with 10-byte keys, through the entry points the
// dispatcher calls, and the number of keys at which a tree of the longest
// version-1 keys reaches its depth limit. Prints figures.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/btree.h"
#include "files/fileformat.h"
#include "files/fileio.h"
#include "files/recordio.h"
#include "files/fileos.h"
#include "files/ufcb.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Makes a new, empty version-1 key file with one key part and returns its control block, which
// freeKeyBlock must release. Ends the program when the index cannot be created.
fcb* keyBlock(const std::string& path, int keyLength, int position)
{
    fcb* kf = new fcb();
    kf->kind = FCB_KIND_BTREE;
    kf->recordLength = static_cast<int16_t>(btree1NodeSize(keyLength));
    // Two entries for one part: the second only carries KEY_PART_END, which closes the list.
    kf->keyParts = static_cast<KeyPart*>(ZV_CALLOC(2, sizeof(KeyPart)));
    kf->keyParts[0].position = static_cast<int16_t>(position);
    kf->keyParts[0].length = static_cast<uint8_t>(keyLength);
    kf->keyParts[1].position = KEY_PART_END;
    kf->keyPartCount = 1;
    kf->keyPartsLength = keyLength;
    kf->handle = static_cast<int16_t>(fileOsOpen(path.c_str(), OS_ACCESS_READ_WRITE, OFW_REPLACE));
    // The file gets 256 zero bytes as its header before the index is created in it.
    std::vector<uint8_t> header(256, 0);
    fileOsWrite(kf->handle, header.data(), 256);
    if (createBtreeIndex(kf, kf->handle) != 0) {
        fprintf(stderr, "cannot create %s\n", path.c_str());
        exit(1);
    }
    return kf;
}

// Undoes keyBlock. The work area and key parts go back through ZV_FREE and the block itself
// through delete, each matching its allocation, and the members go before the block that points to
// them.
void freeKeyBlock(fcb* kf)
{
    fileOsClose(kf->handle);
    ZV_FREE(kf->indexWork);
    ZV_FREE(kf->keyParts);
    delete kf;
}

// Declared ahead because keyedFile falls back on it.
void indexAlone(const std::string& folder, int records);

// Builds the data file, key file and file number by hand, without OPEN, then times keyed writes in
// random order and random keyed reads on the same files, first NOSHR and then shared.
void keyedFile(const std::string& folder, int records)
{
    const int recl = 128, keyLength = 10;
    std::string dataPath = folder + "/bench.int", keyPath = folder + "/bench.key";
    fcb* data = new fcb();
    data->kind = UFTYPE_INTERNAL;
    data->recordLength = recl;
    data->handle = static_cast<int16_t>(fileOsOpen(dataPath.c_str(), OS_ACCESS_READ_WRITE, OFW_REPLACE));
    data->headerLength = static_cast<int16_t>(headerLengthForNewFile(recl, 0, false, UFTYPE_INTERNAL));
    writeFileHeader(data, data->handle, 1);
    data->recordAreaEnd = data->headerLength;
    data->filePos = -1;
    data->writeAccess = 2;
    // Position 1 is the record's first byte: the loop below puts the key at the very start of each
    // record.
    fcb* kf = keyBlock(keyPath, keyLength, 1);
    ufcb* unit = ZV_NEW ufcb();
    unit->uffcb = data;
    unit->ufkbfcb = kf;
    unit->ufreclen = recl;
    // One byte more than the record itself, so 129 bytes for a record of 128.
    unit->ufrecbytes = recl + 1;
    unit->ufaccess = ACCESS_KEYED;
    unit->uftype = UFTYPE_INTERNAL;
    unit->ufmode = OPEN_OUTIN;
    // The line buffer starts with a two-byte length, so the record's 128 bytes begin at offset 2.
    // The search key is laid out the same way: 2 + 10 bytes.
    unit->uflinebuf = static_cast<uint8_t*>(ZV_CALLOC(1, recl + 8));
    unit->ufsearchkey = static_cast<uint8_t*>(ZV_CALLOC(1, keyLength + 2));
    data->firstIndexUser = unit;

    std::vector<int> order(static_cast<size_t>(records));
    for (int i = 0; i < records; i++)
        order[static_cast<size_t>(i)] = i;
    // A fixed seed, so that repeated runs insert the keys in the same order and their figures can
    // be compared.
    std::mt19937 rng(42);
    std::shuffle(order.begin(), order.end(), rng);

    Clock::time_point start = Clock::now();
    int written = 0;
    for (int i = 0; i < records; i++) {
        int16_t length = recl;
        memcpy(unit->uflinebuf, &length, 2);
        memset(unit->uflinebuf + 2, ' ', recl);
        char text[16];
        // Zero padding gives exactly ten characters and makes text order equal number order: 42
        // becomes 0000000042.
        snprintf(text, sizeof text, "%010d", order[static_cast<size_t>(i)]);
        memcpy(unit->uflinebuf + 2, text, keyLength);
        unit->ufcurrent = 0;
        int answer = fileioRecord(unit, FILEIO_WRITE);
        // The key is entered only once its record has been written, so a failed write leaves no
        // entry without a record.
        if (answer == 0)
            answer = addKeysOfRecord(unit);
        if (answer) {
            printf("keyed WRITE stopped at record %d with error %d\n", i + 1, answer);
            // Only a refusal of the very first record switches to the index alone; a later error
            // just ends the writing, and the figures cover what was written.
            if (i == 0 && answer == ERR_BAD_FILE_ACTION)
                indexAlone(folder, records);
            break;
        }
        written++;
    }
    double writeSeconds = secondsSince(start);
    // With no record written there is no time per record to divide out.
    if (written)
        printf("version 1, keyed WRITE: %d records of %d bytes, 10-byte keys: %.2f s, %.1f us a record\n", written,
               recl, writeSeconds, writeSeconds * 1e6 / written);

    int64_t entries = 0;
    int depth = 0;
    // Checks the finished tree and supplies the entry count and depth printed next; the entries
    // should equal the records written.
    int check = btree1Check(kf, &entries, &depth);
    printf("version 1 index: %lld entries, %d levels, %lld bytes, check %d\n", static_cast<long long>(entries), depth,
           static_cast<long long>(fileOsLength(kf->handle)), check);

    const int reads = written < 200000 ? written : 200000;
    // The test of written also keeps the modulo below from dividing by zero.
    for (int shared = 0; shared <= 1 && written; shared++) {
        unit->ufshare = shared ? SHARE_SHR_OUTPUT : SHARE_NOSHR;
        start = Clock::now();
        int found = 0;
        for (int i = 0; i < reads; i++) {
            char text[16];
            // Draws from the numbers below written. After a full run each of them is a stored key,
            // so found should equal reads; if the writing stopped early, some draws can miss.
            snprintf(text, sizeof text, "%010d", static_cast<int>(rng() % static_cast<unsigned>(written)));
            int16_t length = keyLength;
            memcpy(unit->ufsearchkey, &length, 2);
            memcpy(unit->ufsearchkey + 2, text, keyLength);
            // A key that is not found is not an error here; it is only left out of the count.
            if (readByKey(unit, FILEIO_READ_KEY_EQUAL & 0xFF, KEYREAD_RECORD, readIndexedRecord) == 0)
                found++;
        }
        double readSeconds = secondsSince(start);
        printf("version 1, random keyed READ (%s): %d reads, %d found: %.2f s, %.1f us a read\n",
               shared ? "shared, update marker and header read each time" : "NOSHR", reads, found, readSeconds,
               readSeconds * 1e6 / reads);
    }
    // data still points to the file number, so the link is cut before the unit is freed.
    data->firstIndexUser = nullptr;
    freeUfcb(unit);
    freeKeyBlock(kf);
    fileOsClose(data->handle);
    delete data;
}

// The index alone, for when the data records cannot be written: an entry per
// record in random order, then random lookups of mode 107.
void indexAlone(const std::string& folder, int records)
{
    const int keyLength = 10;
    fcb* kf = keyBlock(folder + "/alone.key", keyLength, 1);
    std::vector<int> order(static_cast<size_t>(records));
    for (int i = 0; i < records; i++)
        order[static_cast<size_t>(i)] = i;
    // The same seed as in keyedFile, so both insert the keys in the same order.
    std::mt19937 rng(42);
    std::shuffle(order.begin(), order.end(), rng);
    char text[16];
    Clock::time_point start = Clock::now();
    for (int i = 0; i < records; i++) {
        snprintf(text, sizeof text, "%010d", order[static_cast<size_t>(i)]);
        // Record numbers start at 1, hence i + 1; with no data file behind them they are only
        // values stored with the keys.
        if (btree1Insert(kf, 0, reinterpret_cast<const uint8_t*>(text), i + 1) != 0) {
            printf("insertion %d failed\n", i + 1);
            break;
        }
    }
    double seconds = secondsSince(start);
    printf("version 1, index alone, insertions (NOSHR): %d keys: %.2f s, %.1f us a key\n", records, seconds,
           seconds * 1e6 / records);
    for (int shared = 0; shared <= 1; shared++) {
        Btree1Position pos;
        uint8_t found[keyLength];
        int32_t record = 0;
        int reads = records < 200000 ? records : 200000, hits = 0;
        start = Clock::now();
        for (int i = 0; i < reads; i++) {
            snprintf(text, sizeof text, "%010d", static_cast<int>(rng() % static_cast<unsigned>(records)));
            // All numbers below records were inserted unless the loop above broke off, so hits
            // should equal reads.
            if (btree1Find(kf, shared, &pos, 107, reinterpret_cast<const uint8_t*>(text), keyLength, 0, found,
                           &record) == 0)
                hits++;
        }
        seconds = secondsSince(start);
        printf("version 1, index alone, random lookups (%s): %d, %d found: %.2f s, %.1f us a lookup\n",
               shared ? "shared" : "NOSHR", reads, hits, seconds, seconds * 1e6 / reads);
    }
    freeKeyBlock(kf);
}

// Random insertions of the longest keys a version-1 node of 512 bytes takes
// three of, until the tree reaches its depth limit.
void depthLimit(const std::string& folder)
{
    // Three such keys take 492 of the node's 512 bytes. With so few keys a node, the tree gains
    // levels after far fewer insertions than with short keys.
    const int keyLength = 164;
    fcb* kf = keyBlock(folder + "/deep.key", keyLength, 1);
    std::mt19937_64 rng(7);
    std::vector<uint8_t> key(static_cast<size_t>(keyLength), ' ');
    int32_t inserted = 0;
    int answer = 0;
    Clock::time_point start = Clock::now();
    // The bound ends the run even if no insertion is refused; the answer printed is then 0.
    while (inserted < 20000000) {
        // Twenty digits hold the largest 64-bit number. Only the first 21 bytes change, digits and
        // terminator; the remaining blanks are the same in each key, so the digits alone decide
        // the order.
        snprintf(reinterpret_cast<char*>(key.data()), 24, "%020llu", static_cast<unsigned long long>(rng()));
        answer = btree1Insert(kf, 0, key.data(), inserted + 1);
        if (answer)
            break;
        inserted++;
    }
    int64_t entries = 0;
    int depth = 0;
    btree1Check(kf, &entries, &depth);
    // inserted counts the successes only, so the refused key is the one after that number.
    printf("version 1, %d-byte keys (%d a node): the insertion after %d random keys answers %d at %d levels "
           "(%.1f s)\n",
           keyLength, btree1MaxKeys(keyLength, btree1NodeSize(keyLength)), inserted, answer, depth,
           secondsSince(start));
    freeKeyBlock(kf);
}

} // namespace

// Arguments are the record count, 1000000 by default, and the word nodepth, which leaves out the
// long depth run.
int main(int argc, char** argv)
{
    int records = argc > 1 ? atoi(argv[1]) : 1000000;
    // A writable array, because mkdtemp replaces the X's in place with the name of the folder it
    // creates.
    char folder[] = "/tmp/bench_btree1_XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    keyedFile(folder, records);
    if (argc <= 2 || strcmp(argv[2], "nodepth") != 0)
        depthLimit(folder);
    std::string command = std::string("rm -rf ") + folder;
    // The exit status reports whether the work folder could be removed, not how the benchmarks
    // went.
    return system(command.c_str()) == 0 ? 0 : 1;
}
