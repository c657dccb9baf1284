// btree2 - keyed writes (the record and its index entry) and random keyed
// reads on a warm file through a version-2 B-tree key file: 10^6 records of
// 128 bytes with 10-byte keys, in records per second, for a file open to
// this workstation alone (nodes kept in memory) and for a shared one (every
// node read from the file, the update marker taken per operation). When
// Berkeley DB is at hand the same keys go through its B-tree with a 64 MB
// cache and the ratios are printed. Beside the engine alone, the same work
// goes the way a program's keyed WRITE and READ go: through the file-action
// dispatcher on a file number whose data and key files are held NOSHR, as
// OPEN leaves them, NOSHR and SHR. The key file has its rollback journal, as
// OPEN gives it: a change of more than one write (a split, a node across a
// page boundary) or stored into the key file's mapping (NOSHR, and shared
// on a file system of this machine) writes the old nodes there first and
// clears it after; the share of WRITEs that did is printed. The shared file
// number's rates are also given as ratios to those of a file number held
// NOSHR on the same records in the same repetition (its peer). Each figure
// is the best of REPEATS runs; beside the rates, the processor time per
// write (user space and the system), which depends less on the machine's
// load. When LMDB is at hand the same keys go through it too (one
// transaction per write, no sync, as ours; every read in one read-only
// transaction, its fastest way), and the random reads of the NOSHR and SHR
// file numbers are given as ratios to its reads.
// Beside the SHR file number's locked reads, bare lock and unlock pairs of
// the system (F_OFD_SETLK) on the record locks' bytes of the same data file
// through a descriptor of its own: alone (what the two system calls of a
// locked READ cost on this machine), and each beside an INPUT SHR read (the
// least a locked READ can cost, with what the system calls do to the
// processor's caches).
// The shared file is also read whole in record order (READ without a key)
// through a read-ahead block, once as a file number opened INPUT NOSHR
// reads it and once as one opened INPUT SHR, which takes the file's change
// mark before each READ; the file has stood still for the two seconds
// after which a change mark is settled.
// ONLY names one run to make alone (engine, real, shared, realshared,
// berkeley, lmdb), for a profiler.
//   bench_btree2 [RECORDS [FOLDER [REPEATS [ONLY]]]]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <sys/resource.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/countedtext.h"
#include "core/zvalloc.h"
#include "files/btree.h"
#include "files/btree2.h"
#include "files/fileformat.h"
#include "files/fileio.h"
#include "files/fileos.h"
#include "files/keyjournal.h"
#include "files/qkshare.h"
#include "files/ufcb.h"
#include "keyedunit.h"

#ifdef ZV_HAVE_LIBDB
#include <db.h>
#endif
#ifdef ZV_HAVE_LMDB
#include <lmdb.h>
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

// Processor time used by this process so far, in microseconds: in user
// space and in the system on its behalf. Unlike the rates it hardly depends
// on what else the machine runs.
struct CpuUse {
    double user = 0, system = 0;
};
static CpuUse cpuNow()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    auto micros = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); };
    return {micros(r.ru_utime), micros(r.ru_stime)};
}

struct Figures {
    double writes = 0, reads = 0;
    CpuUse perWrite, perRead;   // processor time per write and per read, microseconds
    // A shared file's reads through a file number opened INPUT SHR, which
    // takes no record locks.
    double inputReads = 0;
    CpuUse perInputRead;
    // A bare lock and unlock of the system on the same data file.
    CpuUse perLockPair;
    // INPUT SHR reads, each beside a bare lock and unlock: the least a
    // locked read can cost, the system calls' effect on the caches included.
    CpuUse perInputReadAndPair;
    // Reads in record order through a read-ahead block, records per second:
    // a file number opened INPUT NOSHR, and one opened INPUT SHR.
    double orderReads = 0, sharedOrderReads = 0;
    static CpuUse perOperation(const CpuUse& cpuStart, size_t count)
    {
        CpuUse now = cpuNow();
        return {(now.user - cpuStart.user) / static_cast<double>(count), (now.system - cpuStart.system) / static_cast<double>(count)};
    }
    void writesDone(double start, const CpuUse& cpuStart, size_t count)
    {
        writes = static_cast<double>(count) / (nowSeconds() - start);
        perWrite = perOperation(cpuStart, count);
    }
    void readsDone(double start, const CpuUse& cpuStart, size_t count)
    {
        reads = static_cast<double>(count) / (nowSeconds() - start);
        perRead = perOperation(cpuStart, count);
    }
    void inputReadsDone(double start, const CpuUse& cpuStart, size_t count)
    {
        inputReads = static_cast<double>(count) / (nowSeconds() - start);
        perInputRead = perOperation(cpuStart, count);
    }
    void keepBest(const Figures& other)
    {
        bool first = writes == 0;
        writes = std::max(writes, other.writes);
        reads = std::max(reads, other.reads);
        inputReads = std::max(inputReads, other.inputReads);
        orderReads = std::max(orderReads, other.orderReads);
        sharedOrderReads = std::max(sharedOrderReads, other.sharedOrderReads);
        auto least = [first](CpuUse& mine, const CpuUse& theirs) {
            mine.user = first ? theirs.user : std::min(mine.user, theirs.user);
            mine.system = first ? theirs.system : std::min(mine.system, theirs.system);
        };
        least(perWrite, other.perWrite);
        least(perRead, other.perRead);
        least(perInputRead, other.perInputRead);
        least(perLockPair, other.perLockPair);
        least(perInputReadAndPair, other.perInputReadAndPair);
    }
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
    // The rollback journal beside the key file, as OPEN gives it.
    snprintf(keyFile.fileName, sizeof keyFile.fileName, ":%s", keyPath.c_str());
    if (keyJournalAttach(&keyFile, keys) != 0)
        exit(1);
    uint8_t record[RECORD_BYTES + 1];
    memset(record, 'x', sizeof record);
    record[0] = 0x20;
    Figures f;
    double start = nowSeconds();
    CpuUse cpuStart = cpuNow();
    for (size_t i = 0; i < order.size(); i++) {
        makeKey(order[i], reinterpret_cast<char*>(record + 1));
        int32_t n = static_cast<int32_t>(i + 1);
        fileOsSeek(data, DATA_HEADER + static_cast<int64_t>(i) * (RECORD_BYTES + 1), 0);
        if (fileOsWrite(data, record, sizeof record) != sizeof record) {
            fprintf(stderr, "record write failed\n");
            exit(1);
        }
        if (shared && updateMarkerTake(keys, MarkerOf::KEY_FILE) != 0)
            exit(1);
        int r = btree2Insert(&keyFile, record + 1, n);
        if (shared)
            updateMarkerGive(keys, MarkerOf::KEY_FILE);
        if (r != 0) {
            fprintf(stderr, "insert failed: %d\n", r);
            exit(1);
        }
    }
    f.writesDone(start, cpuStart, order.size());
    start = nowSeconds();
    cpuStart = cpuNow();
    BtreePosition pos{};
    pos.blevel = -1;
    uint8_t found[KEY_BYTES];
    for (uint32_t probe : probes) {
        char key[KEY_BYTES];
        makeKey(order[probe], key);
        int32_t n = 0;
        if (shared && updateMarkerTake(keys, MarkerOf::KEY_FILE) != 0)
            exit(1);
        int r = btree2Find(&keyFile, &pos, 107, reinterpret_cast<uint8_t*>(key), KEY_BYTES, found, 0, found, &n);
        if (shared)
            updateMarkerGive(keys, MarkerOf::KEY_FILE);
        fileOsSeek(data, DATA_HEADER + static_cast<int64_t>(n - 1) * (RECORD_BYTES + 1), 0);
        if (r != 0 || fileOsRead(data, record, sizeof record) != sizeof record || memcmp(record + 1, key, KEY_BYTES) != 0) {
            fprintf(stderr, "read failed: %d\n", r);
            exit(1);
        }
    }
    f.readsDone(start, cpuStart, probes.size());
    if (btree2Check(&keyFile) != 0)
        fprintf(stderr, "the index failed its check\n");
    keyJournalDetach(&keyFile);
    closeBtree2(&keyFile);
    keyFile.keyParts = nullptr;
    fileOsClose(keys);
    fileOsClose(data);
    fileOsDelete(dataPath.c_str());
    fileOsDelete(keyPath.c_str());
    return f;
}

// One bare lock and unlock of the system, the two system calls a locked
// READ makes, on the record lock's byte of record n through fd.
static void bareLockPair(int fd, int32_t n)
{
    struct flock range = {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(qkshareRecordLockOffset(n));
    range.l_len = 1;
    if (fcntl(fd, F_OFD_SETLK, &range) != 0) {
        fprintf(stderr, "bare lock failed\n");
        exit(1);
    }
    range.l_type = F_UNLCK;
    fcntl(fd, F_OFD_SETLK, &range);
}

// Every record of the data file in record order (READ 102) through a
// read-ahead block of 100 KB, as a file number opened INPUT with the share
// reads them: records per second.
static double readInRecordOrder(fcb* data, uint8_t share, size_t expected)
{
    ufcb* unit = ZV_NEW ufcb();
    unit->uffcb = data;
    unit->uftype = UFTYPE_INTERNAL;
    unit->ufaccess = ACCESS_SEQUENTIAL;
    unit->ufmode = OPEN_INPUT;
    unit->ufshare = share;
    unit->ufreclen = RECORD_BYTES;
    unit->ufrecbytes = RECORD_BYTES + 1;
    unit->uflinebuf = static_cast<uint8_t*>(ZV_CALLOC(1, RECORD_BYTES + 2));
    unit->ufreadahead = static_cast<uint8_t*>(ZV_MALLOC(100 * 1024));
    unit->ufreadaheadCapacity = 100 * 1024 / unit->ufrecbytes;
    data->filePos = -1;
    size_t count = 0;
    double start = nowSeconds();
    while (fileioRecord(unit, FILEIO_READ_NEXT) == 0)
        count++;
    double rate = static_cast<double>(count) / (nowSeconds() - start);
    if (count != expected) {
        fprintf(stderr, "read %zu records in record order, not %zu\n", count, expected);
        exit(1);
    }
    freeUfcb(unit);
    return rate;
}

// A program's way: a data file and a version-2 key file opened through the
// sharing layer as OPEN opens them, one keyed file number on them, keyed
// WRITE (142) with the record appended, then keyed READ (107) of random
// keys, each through fileio. Held NOSHR the file number takes no lock; held
// SHR it has record locking on, as OPEN gives it, and takes the update
// marker for every WRITE; a READ searches through the file's mapping
// without it, checked by the index's change counter, and locks its record
// (two system calls: the last record's lock given back, this one's taken).
// The shared file's reads are then made again as a file number opened
// INPUT SHR makes them, without record locks.
static Figures runRealPath(const std::vector<uint32_t>& order, const std::vector<uint32_t>& probes,
                           const std::string& folder, bool shared)
{
    std::string dataPath = folder + "/real.int";
    std::string keyPath = folder + "/real.key";
    auto openShared = [shared](const std::string& path) {
        // The leading colon names a path of this machine, outside the drive table.
        int handle = qkshareOpen((":" + path).c_str(), nullptr, 2, shared ? QKS_SHR_OUTPUT : QKS_NOSHR, OFW_REPLACE);
        if (handle < FILEOS_FIRST_HANDLE) {
            fprintf(stderr, "cannot make %s\n", path.c_str());
            exit(1);
        }
        return handle;
    };
    fcb data;
    data.kind = UFTYPE_INTERNAL;
    data.recordLength = RECORD_BYTES;
    data.handle = static_cast<int16_t>(openShared(dataPath));
    data.headerLength = static_cast<int16_t>(headerLengthForNewFile(RECORD_BYTES, 0, false, UFTYPE_INTERNAL));
    if (writeFileHeader(&data, data.handle, 1) != 0)
        exit(1);
    data.recordAreaEnd = data.headerLength;
    data.filePos = -1;
    data.writeAccess = 2;
    fcb keyFile;
    keyFile.handle = static_cast<int16_t>(openShared(keyPath));
    keyFile.kind = FCB_KIND_BTREE;
    keyFile.recordLength = BTREE2_NODE_BYTES;
    keyFile.keyParts = static_cast<KeyPart*>(ZV_CALLOC(2, sizeof(KeyPart)));
    keyFile.keyParts[0] = KeyPart{1, KEY_BYTES, 0};
    keyFile.keyParts[1].position = KEY_PART_END;
    keyFile.keyPartCount = 1;
    keyFile.btreeVersion = 2;
    uint8_t header[DATA_HEADER] = {};
    fileOsWrite(keyFile.handle, header, DATA_HEADER);
    if (createBtreeIndex(&keyFile, keyFile.handle) != 0 || openBtreeIndex(&keyFile, keyFile.handle) != 0) {
        fprintf(stderr, "cannot make the index\n");
        exit(1);
    }
    snprintf(keyFile.fileName, sizeof keyFile.fileName, ":%s", keyPath.c_str());
    if (keyJournalAttach(&keyFile, keyFile.handle) != 0)
        exit(1);
    ufcb* unit = keyedBenchUnit(&data, &keyFile, shared, RECORD_BYTES);

    uint8_t* record = unit->uflinebuf + 2;
    Figures f;
    double start = nowSeconds();
    CpuUse cpuStart = cpuNow();
    for (uint32_t value : order) {
        memset(record, 'x', RECORD_BYTES);
        makeKey(value, reinterpret_cast<char*>(record));
        setCountedLength(unit->uflinebuf, RECORD_BYTES);
        unit->ufcurrent = 0;
        if (int r = fileioRecord(unit, FILEIO_WRITE_KEYED)) {
            fprintf(stderr, "keyed write failed: %d\n", r);
            exit(1);
        }
    }
    f.writesDone(start, cpuStart, order.size());
    int16_t keyLength = KEY_BYTES;
    memcpy(unit->ufsearchkey, &keyLength, 2);
    int lockFd = -1;   // the data file through a descriptor of its own, for bare locks
    auto readAll = [&] {
        for (uint32_t probe : probes) {
            makeKey(order[probe], reinterpret_cast<char*>(unit->ufsearchkey + 2));
            if (lockFd >= 0)
                bareLockPair(lockFd, static_cast<int32_t>(probe) + 1);
            int r = fileioRecord(unit, FILEIO_READ_KEY_EQUAL);
            if (r != 0 || memcmp(record, unit->ufsearchkey + 2, KEY_BYTES) != 0) {
                fprintf(stderr, "keyed read failed: %d\n", r);
                exit(1);
            }
        }
    };
    start = nowSeconds();
    cpuStart = cpuNow();
    readAll();
    f.readsDone(start, cpuStart, probes.size());
    if (shared) {
        // The same reads as a file number opened INPUT SHR makes them: the
        // key file still shared, no record lock taken.
        releaseRecordLocks(unit);
        unit->ufmode = OPEN_INPUT;
        unit->ufshare = SHARE_SHR_INPUT;
        unit->uflocking = unit->uflockrequested = 0;
        start = nowSeconds();
        cpuStart = cpuNow();
        readAll();
        f.inputReadsDone(start, cpuStart, probes.size());
        lockFd = open(dataPath.c_str(), O_RDWR);
        if (lockFd < 0) {
            fprintf(stderr, "cannot open %s\n", dataPath.c_str());
            exit(1);
        }
        cpuStart = cpuNow();
        readAll();
        f.perInputReadAndPair = Figures::perOperation(cpuStart, probes.size());
        cpuStart = cpuNow();
        for (uint32_t probe : probes)
            bareLockPair(lockFd, static_cast<int32_t>(probe) + 1);
        f.perLockPair = Figures::perOperation(cpuStart, probes.size());
        close(lockFd);
    }
    if (btree2Check(&keyFile) != 0)
        fprintf(stderr, "the index failed its check\n");
    if (shared) {
        // A change mark is settled two seconds after the file's last change.
        usleep(2100000);
        f.orderReads = readInRecordOrder(&data, SHARE_NOSHR, order.size());
        f.sharedOrderReads = readInRecordOrder(&data, SHARE_SHR_INPUT, order.size());
    }
    releaseRecordLocks(unit);
    data.firstIndexUser = nullptr;
    freeUfcb(unit);
    keyJournalDetach(&keyFile);
    closeBtree2(&keyFile);
    ZV_FREE(keyFile.keyParts);
    keyFile.keyParts = nullptr;
    qkshareClose(keyFile.handle);
    qkshareClose(data.handle);
    fileOsDelete(dataPath.c_str());
    fileOsDelete(keyPath.c_str());
    return f;
}

// A peer's writes of every key in order, timed into f: each key with its
// record (the key, then 'x's) through put(key, record).
template <class Put>
[[maybe_unused]] static void timePeerWrites(const std::vector<uint32_t>& order, Figures& f, Put&& put)
{
    char record[RECORD_BYTES];
    memset(record, 'x', sizeof record);
    double start = nowSeconds();
    CpuUse cpuStart = cpuNow();
    for (uint32_t value : order) {
        char key[KEY_BYTES];
        makeKey(value, key);
        memcpy(record, key, KEY_BYTES);
        put(key, record);
    }
    f.writesDone(start, cpuStart, order.size());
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
    Figures f;
    timePeerWrites(order, f, [&](char* key, char* record) {
        DBT k{}, d{};
        k.data = key;
        k.size = KEY_BYTES;
        d.data = record;
        d.size = RECORD_BYTES;
        if (db->put(db, nullptr, &k, &d, 0) != 0)
            exit(1);
    });
    double start = nowSeconds();
    CpuUse cpuStart = cpuNow();
    for (uint32_t probe : probes) {
        char key[KEY_BYTES];
        makeKey(order[probe], key);
        DBT k{}, d{};
        k.data = key;
        k.size = KEY_BYTES;
        if (db->get(db, nullptr, &k, &d, 0) != 0 || memcmp(d.data, key, KEY_BYTES) != 0)
            exit(1);
    }
    f.readsDone(start, cpuStart, probes.size());
    db->close(db, 0);
    unlink(path.c_str());
    return f;
}
#endif

#ifdef ZV_HAVE_LMDB
static Figures runLmdb(const std::vector<uint32_t>& order, const std::vector<uint32_t>& probes, const std::string& folder)
{
    std::string path = folder + "/bench.mdb";
    unlink(path.c_str());
    std::string lock = path + "-lock";
    unlink(lock.c_str());
    MDB_env* env = nullptr;
    MDB_txn* txn = nullptr;
    MDB_dbi dbi = 0;
    auto fail = [](const char* what, int rc) {
        fprintf(stderr, "LMDB %s: %s\n", what, mdb_strerror(rc));
        exit(1);
    };
    if (int rc = mdb_env_create(&env))
        fail("create", rc);
    if (int rc = mdb_env_set_mapsize(env, static_cast<size_t>(order.size()) * 512 + (size_t{64} << 20)))
        fail("map size", rc);
    if (int rc = mdb_env_open(env, path.c_str(), MDB_NOSUBDIR | MDB_NOSYNC | MDB_NOMETASYNC, 0644))
        fail("open", rc);
    if (int rc = mdb_txn_begin(env, nullptr, 0, &txn))
        fail("begin", rc);
    if (int rc = mdb_dbi_open(txn, nullptr, 0, &dbi))
        fail("dbi", rc);
    mdb_txn_commit(txn);
    Figures f;
    timePeerWrites(order, f, [&](char* key, char* record) {
        MDB_val k{KEY_BYTES, key}, d{RECORD_BYTES, record};
        if (int rc = mdb_txn_begin(env, nullptr, 0, &txn))
            fail("begin", rc);
        if (int rc = mdb_put(txn, dbi, &k, &d, 0))
            fail("put", rc);
        if (int rc = mdb_txn_commit(txn))
            fail("commit", rc);
    });
    double start = nowSeconds();
    CpuUse cpuStart = cpuNow();
    if (int rc = mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn))
        fail("begin", rc);
    char copy[RECORD_BYTES];
    for (uint32_t probe : probes) {
        char key[KEY_BYTES];
        makeKey(order[probe], key);
        MDB_val k{KEY_BYTES, key}, d{};
        if (mdb_get(txn, dbi, &k, &d) != 0 || d.mv_size != RECORD_BYTES)
            fail("get", MDB_NOTFOUND);
        // A program's READ leaves the record in its own buffer.
        memcpy(copy, d.mv_data, RECORD_BYTES);
        if (memcmp(copy, key, KEY_BYTES) != 0)
            fail("get", MDB_CORRUPTED);
    }
    mdb_txn_abort(txn);
    f.readsDone(start, cpuStart, probes.size());
    mdb_env_close(env);
    unlink(path.c_str());
    unlink(lock.c_str());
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

    int repeats = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
    std::string only = argc > 4 ? argv[4] : "";
    auto runs = [&](const char* name) { return only.empty() || only == name; };
    size_t sharedCount = records / 10 > 0 ? records / 10 : records;
    std::vector<uint32_t> sharedOrder(order.begin(), order.begin() + static_cast<long>(sharedCount));
    std::vector<uint32_t> sharedProbes(probes.begin(), probes.begin() + static_cast<long>(sharedCount));
    for (auto& p : sharedProbes)
        p %= static_cast<uint32_t>(sharedCount);

    // The runs of one repetition follow each other, so a spell of load on
    // the machine falls on all of them alike.
    Figures ours, real, shared, realShared, realPeer, bdb, lmdb;
    for (int i = 0; i < repeats; i++) {
        if (runs("engine"))
            ours.keepBest(runOurs(order, probes, folder, false));
        if (runs("real"))
            real.keepBest(runRealPath(order, probes, folder, false));
        if (runs("shared"))
            shared.keepBest(runOurs(sharedOrder, sharedProbes, folder, true));
        if (runs("realshared")) {
            realShared.keepBest(runRealPath(sharedOrder, sharedProbes, folder, true));
            realPeer.keepBest(runRealPath(sharedOrder, sharedProbes, folder, false));
        }
#ifdef ZV_HAVE_LIBDB
        if (runs("berkeley"))
            bdb.keepBest(runBerkeley(order, probes, folder));
#endif
#ifdef ZV_HAVE_LMDB
        if (runs("lmdb"))
            lmdb.keepBest(runLmdb(order, probes, folder));
#endif
    }
    printf("%zu records of %d bytes, %d-byte keys, best of %d runs\n", records, RECORD_BYTES, KEY_BYTES, repeats);
    int64_t ourWrites = static_cast<int64_t>(repeats) * static_cast<int64_t>(
        (runs("engine") + runs("real")) * records + (runs("shared") + 2 * runs("realshared")) * sharedCount);
    if (ourWrites > 0)
        printf("journaled changes: %lld of %lld index inserts (%.1f%%)\n", static_cast<long long>(keyJournalCounts.changes),
               static_cast<long long>(ourWrites), 100.0 * static_cast<double>(keyJournalCounts.changes) / static_cast<double>(ourWrites));
    auto show = [&](const char* title, const Figures& f) {
        printf("%s\n", title);
        printf("  keyed writes   %10.0f records/s", f.writes);
#ifdef ZV_HAVE_LIBDB
        printf("   ratio (ours / Berkeley DB) %.2f", f.writes / bdb.writes);
#endif
        printf("\n  processor time per write: user %.2f us, system %.2f us", f.perWrite.user, f.perWrite.system);
        printf("\n  random reads   %10.0f records/s", f.reads);
#ifdef ZV_HAVE_LIBDB
        printf("   ratio (ours / Berkeley DB) %.2f", f.reads / bdb.reads);
#endif
        printf("\n  processor time per read: user %.2f us, system %.2f us\n", f.perRead.user, f.perRead.system);
    };
    show("version-2 B-tree engine alone, NOSHR (record write, then the index insert):", ours);
    show("keyed WRITE and READ through fileio, data and key file NOSHR:", real);
    printf("shared files (update marker taken per operation): %zu records\n", sharedCount);
    printf("  version-2 B-tree engine alone:  writes %10.0f records/s, random reads %10.0f records/s\n", shared.writes,
           shared.reads);
    printf("  keyed WRITE and READ through fileio, SHR, record locking on:\n");
    printf("                                  writes %10.0f records/s, random reads %10.0f records/s\n",
           realShared.writes, realShared.reads);
    printf("  the same reads through a file number opened INPUT SHR (no record lock):\n");
    printf("                                                              random reads %10.0f records/s\n",
           realShared.inputReads);
    printf("  the same through fileio, NOSHR: writes %10.0f records/s, random reads %10.0f records/s\n",
           realPeer.writes, realPeer.reads);
    if (realPeer.writes > 0 && realPeer.reads > 0) {
        printf("  ratio (SHR / NOSHR):            writes %10.2f,           random reads %10.2f\n",
               realShared.writes / realPeer.writes, realShared.reads / realPeer.reads);
        printf("  ratio (INPUT SHR / NOSHR):                                   random reads %10.2f\n",
               realShared.inputReads / realPeer.reads);
        printf("  reads in record order through a read-ahead block: INPUT NOSHR %10.0f records/s,\n"
               "                                                      INPUT SHR %10.0f records/s, ratio %.2f\n",
               realShared.orderReads, realShared.sharedOrderReads,
               realShared.sharedOrderReads / realShared.orderReads);
        // Processor time depends less on the machine's load than the rates do.
        auto total = [](const CpuUse& c) { return c.user + c.system; };
        printf("  processor time per operation, user + system:\n");
        printf("    SHR   write %6.2f + %6.2f us, read %6.2f + %6.2f us\n", realShared.perWrite.user,
               realShared.perWrite.system, realShared.perRead.user, realShared.perRead.system);
        printf("    INPUT SHR                     read %6.2f + %6.2f us\n", realShared.perInputRead.user,
               realShared.perInputRead.system);
        printf("    NOSHR write %6.2f + %6.2f us, read %6.2f + %6.2f us\n", realPeer.perWrite.user,
               realPeer.perWrite.system, realPeer.perRead.user, realPeer.perRead.system);
        // The least a locked READ can cost: its two system calls alone, and
        // each pair beside an INPUT SHR read; what SHR takes beyond the
        // latter is the runtime's own work for the lock.
        printf("    a bare lock and unlock of the system (F_OFD_SETLK) %6.2f + %6.2f us\n", realShared.perLockPair.user,
               realShared.perLockPair.system);
        printf("    INPUT SHR read, each beside a bare lock and unlock   read %6.2f + %6.2f us\n",
               realShared.perInputReadAndPair.user, realShared.perInputReadAndPair.system);
        printf("  ratio of processor time (INPUT SHR beside bare locks / SHR): random reads %.2f\n",
               total(realShared.perInputReadAndPair) / total(realShared.perRead));
        printf("  ratio of processor time (NOSHR / SHR): writes %.2f, random reads %.2f\n",
               total(realPeer.perWrite) / total(realShared.perWrite), total(realPeer.perRead) / total(realShared.perRead));
    }
#ifdef ZV_HAVE_LIBDB
    printf("Berkeley DB B-tree, 64 MB cache: %zu records\n", records);
    printf("  writes         %10.0f records/s\n", bdb.writes);
    printf("  processor time per write: user %.2f us, system %.2f us\n", bdb.perWrite.user, bdb.perWrite.system);
    printf("  random reads   %10.0f records/s\n", bdb.reads);
#else
    printf("Berkeley DB: not installed (libdb5.3-dev), no comparison\n");
#endif
#ifdef ZV_HAVE_LMDB
    printf("LMDB: %zu records\n", records);
    printf("  writes         %10.0f records/s\n", lmdb.writes);
    printf("  random reads   %10.0f records/s\n", lmdb.reads);
    printf("  processor time per read: user %.2f us, system %.2f us\n", lmdb.perRead.user, lmdb.perRead.system);
    if (lmdb.reads > 0) {
        // The SHR file number runs on fewer records: its ratio to LMDB goes
        // through its NOSHR peer on the same records.
        auto viaPeer = [&](double reads) { return realPeer.reads > 0 ? reads / realPeer.reads * real.reads / lmdb.reads : 0; };
        printf("  ratio of random reads (ours / LMDB): NOSHR %.2f, INPUT SHR %.2f, SHR with record locks %.2f\n"
               "  (a shared file's ratio is its ratio to its NOSHR peer times NOSHR's)\n",
               real.reads / lmdb.reads, viaPeer(realShared.inputReads), viaPeer(realShared.reads));
        auto total = [](const CpuUse& c) { return c.user + c.system; };
        if (total(real.perRead) > 0)
            printf("  ratio of processor time per read (LMDB / ours), NOSHR: %.2f\n", total(lmdb.perRead) / total(real.perRead));
    }
#else
    printf("LMDB: not installed (liblmdb-dev), no comparison\n");
#endif
    return 0;
}
