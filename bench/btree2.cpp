// btree2 - keyed writes (the record and its index entry) and random keyed
// reads on a warm file through a version-2 B-tree key file: 10^6 records of
// 128 bytes with 10-byte keys, in records per second, for a file open to
// this workstation alone (nodes kept in memory) and for a shared one (every
// node read from the file, the update marker taken per operation). When
// Berkeley DB is at hand the same keys go through its B-tree with a 64 MB
// cache and the ratios are printed.
//   bench_btree2 [RECORDS [FOLDER]]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/btree.h"
#include "files/btree2.h"
#include "files/fileos.h"
#include "files/ufcb.h"

#ifdef ZV_HAVE_LIBDB
#include <db.h>
#endif

#define RECORD_BYTES 128
#define KEY_BYTES 10
#define DATA_HEADER 256

static double nowSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

static void makeKey(uint32_t value, char* key)
{
    char text[24];
    snprintf(text, sizeof text, "%010u", value);
    memcpy(key, text, KEY_BYTES);
}

struct Figures {
    double writes = 0, reads = 0;
};

// The runtime's way: the data record at its place in the data file (status
// byte and 128 bytes), then its entry in the key file.
static Figures runOurs(const std::vector<uint32_t>& order, const std::vector<uint32_t>& probes, const std::string& folder,
                       bool shared)
{
    std::string dataPath = folder + (shared ? "/shared.int" : "/bench.int");
    std::string keyPath = folder + (shared ? "/shared.key" : "/bench.key");
    int data = fileOsOpen(dataPath.c_str(), 2, OFW_REPLACE);
    int keys = fileOsOpen(keyPath.c_str(), 2, OFW_REPLACE);
    if (data < 0 || keys < 0) {
        fprintf(stderr, "cannot make the files in %s\n", folder.c_str());
        exit(1);
    }
    char zero[DATA_HEADER] = {};
    fileOsWrite(keys, zero, DATA_HEADER);
    fileOsWrite(data, zero, DATA_HEADER);
    KeyPart parts[2];
    parts[0].position = 1;
    parts[0].length = KEY_BYTES;
    parts[1].position = KEY_PART_END;
    fcb keyFile;
    keyFile.keyParts = parts;
    keyFile.keyPartCount = 1;
    keyFile.handle = static_cast<int16_t>(keys);
    if (createBtree2(&keyFile, keys) != 0 || openBtree2(&keyFile, keys) != 0) {
        fprintf(stderr, "cannot make the index\n");
        exit(1);
    }
    btree2KeepNodes(&keyFile, shared ? 0 : 1);
    uint8_t record[RECORD_BYTES + 1];
    memset(record, 'x', sizeof record);
    record[0] = 0x20;
    Figures f;
    double start = nowSeconds();
    for (size_t i = 0; i < order.size(); i++) {
        makeKey(order[i], reinterpret_cast<char*>(record + 1));
        int32_t n = static_cast<int32_t>(i + 1);
        fileOsSeek(data, DATA_HEADER + static_cast<int64_t>(i) * (RECORD_BYTES + 1), 0);
        if (fileOsWrite(data, record, sizeof record) != sizeof record) {
            fprintf(stderr, "record write failed\n");
            exit(1);
        }
        if (shared && qkLock(keys, 1001) != 0)
            exit(1);
        int r = btree2Insert(&keyFile, record + 1, n);
        if (shared)
            qkUnlock(keys);
        if (r != 0) {
            fprintf(stderr, "insert failed: %d\n", r);
            exit(1);
        }
    }
    f.writes = static_cast<double>(order.size()) / (nowSeconds() - start);
    start = nowSeconds();
    BtreePosition pos{};
    pos.blevel = -1;
    uint8_t found[KEY_BYTES];
    for (uint32_t probe : probes) {
        char key[KEY_BYTES];
        makeKey(order[probe], key);
        int32_t n = 0;
        if (shared && qkLock(keys, 1001) != 0)
            exit(1);
        int r = btree2Find(&keyFile, &pos, 107, reinterpret_cast<uint8_t*>(key), KEY_BYTES, found, 0, found, &n);
        if (shared)
            qkUnlock(keys);
        fileOsSeek(data, DATA_HEADER + static_cast<int64_t>(n - 1) * (RECORD_BYTES + 1), 0);
        if (r != 0 || fileOsRead(data, record, sizeof record) != sizeof record || memcmp(record + 1, key, KEY_BYTES) != 0) {
            fprintf(stderr, "read failed: %d\n", r);
            exit(1);
        }
    }
    f.reads = static_cast<double>(probes.size()) / (nowSeconds() - start);
    if (btree2Check(&keyFile) != 0)
        fprintf(stderr, "the index failed its check\n");
    closeBtree2(&keyFile);
    keyFile.keyParts = nullptr;
    fileOsClose(keys);
    fileOsClose(data);
    fileOsDelete(dataPath.c_str());
    fileOsDelete(keyPath.c_str());
    return f;
}

#ifdef ZV_HAVE_LIBDB
static Figures runBerkeley(const std::vector<uint32_t>& order, const std::vector<uint32_t>& probes, const std::string& folder)
{
    std::string path = folder + "/bench.db";
    unlink(path.c_str());
    DB* db = nullptr;
    if (db_create(&db, nullptr, 0) != 0 || db->set_cachesize(db, 0, 64 * 1024 * 1024, 1) != 0
        || db->open(db, nullptr, path.c_str(), nullptr, DB_BTREE, DB_CREATE, 0644) != 0) {
        fprintf(stderr, "Berkeley DB cannot make its file\n");
        exit(1);
    }
    char record[RECORD_BYTES];
    memset(record, 'x', sizeof record);
    Figures f;
    double start = nowSeconds();
    for (uint32_t value : order) {
        char key[KEY_BYTES];
        makeKey(value, key);
        memcpy(record, key, KEY_BYTES);
        DBT k{}, d{};
        k.data = key;
        k.size = KEY_BYTES;
        d.data = record;
        d.size = RECORD_BYTES;
        if (db->put(db, nullptr, &k, &d, 0) != 0)
            exit(1);
    }
    f.writes = static_cast<double>(order.size()) / (nowSeconds() - start);
    start = nowSeconds();
    for (uint32_t probe : probes) {
        char key[KEY_BYTES];
        makeKey(order[probe], key);
        DBT k{}, d{};
        k.data = key;
        k.size = KEY_BYTES;
        if (db->get(db, nullptr, &k, &d, 0) != 0 || memcmp(d.data, key, KEY_BYTES) != 0)
            exit(1);
    }
    f.reads = static_cast<double>(probes.size()) / (nowSeconds() - start);
    db->close(db, 0);
    unlink(path.c_str());
    return f;
}
#endif

int main(int argc, char** argv)
{
    size_t records = argc > 1 ? static_cast<size_t>(atol(argv[1])) : 1000000;
    std::string folder = argc > 2 ? argv[2] : "/tmp";
    std::mt19937 rng(2024);
    std::vector<uint32_t> order(records);
    for (size_t i = 0; i < records; i++)
        order[i] = static_cast<uint32_t>(i * 7 + 3);
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<uint32_t> probes(records);
    for (auto& p : probes)
        p = static_cast<uint32_t>(rng() % records);

    Figures ours = runOurs(order, probes, folder, false);
    printf("version-2 B-tree, NOSHR:  %zu records of %d bytes, %d-byte keys\n", records, RECORD_BYTES, KEY_BYTES);
    printf("  keyed writes   %10.0f records/s\n", ours.writes);
    printf("  random reads   %10.0f records/s\n", ours.reads);
    size_t sharedCount = records / 10 > 0 ? records / 10 : records;
    std::vector<uint32_t> sharedOrder(order.begin(), order.begin() + static_cast<long>(sharedCount));
    std::vector<uint32_t> sharedProbes(probes.begin(), probes.begin() + static_cast<long>(sharedCount));
    for (auto& p : sharedProbes)
        p %= static_cast<uint32_t>(sharedCount);
    Figures shared = runOurs(sharedOrder, sharedProbes, folder, true);
    printf("version-2 B-tree, shared (update marker, nodes read each time): %zu records\n", sharedCount);
    printf("  keyed writes   %10.0f records/s\n", shared.writes);
    printf("  random reads   %10.0f records/s\n", shared.reads);
#ifdef ZV_HAVE_LIBDB
    Figures bdb = runBerkeley(order, probes, folder);
    printf("Berkeley DB B-tree, 64 MB cache: %zu records\n", records);
    printf("  writes         %10.0f records/s   ratio (ours / Berkeley DB) %.2f\n", bdb.writes, ours.writes / bdb.writes);
    printf("  random reads   %10.0f records/s   ratio (ours / Berkeley DB) %.2f\n", bdb.reads, ours.reads / bdb.reads);
#else
    printf("Berkeley DB: not installed (libdb5.3-dev), no comparison\n");
#endif
    return 0;
}
