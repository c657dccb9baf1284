// sharedkeyed - a program's keyed changes of a shared file: WRITE, REWRITE
// that changes the key, and DELETE, each a statement of its own, through
// the file-action dispatcher on a data file of 128-byte records with one
// 10-byte key file of each kind (version 1, version 2, ISAM), opened SHR
// through the sharing layer with record locking on, as OPEN gives them, its
// rollback journal attached, with a second process holding both files open
// SHR as well; beside each, the same statements held NOSHR (the peer).
// Beside them SQLite in WAL mode with synchronous=OFF, when its development
// files are installed: a table of the records with an index on the key,
// one autocommit statement per change (INSERT, UPDATE of the key by key,
// DELETE by key), with a second process holding a connection open.
//
// Beside them the system calls alone that a shared keyed statement of a
// version-2 key file makes (CALLS): the same locks, lengths and writes on
// the same kind of files, with nothing of the runtime around them, so that
// the runtime's own share of a statement is seen against the floor its
// system calls set.
//
// A program REWRITEs and DELETEs the record it has just READ by key; SQLite
// finds the row by its key inside the statement. Both are given: the
// statement alone (the READ and the statement, less the READs alone) and
// the READ with it, which is what an UPDATE or DELETE by key does.
//
// Each figure is processor time (user + system) per statement, which the
// machine's load moves less than the wall clock, the median of REPEATS
// repetitions; every repetition runs each engine and SQLite in turn, so a
// spell of load falls on all alike. The load average is printed before and
// after.
//
// ONLY names one engine to run alone (v1, v2, isam, calls, sqlite), once, for a
// system-call trace: a line "phase NAME" goes to the standard error before
// each phase, so that `strace -o FILE bench_sharedkeyed N /tmp 1 v2` shows
// which system calls each phase made (bench/README.md). A list of engines
// separated by commas (v2,sqlite) runs those alone, REPEATS times, side by
// side as the whole run does.
//   bench_sharedkeyed [RECORDS [FOLDER [REPEATS [ONLY]]]]
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "core/countedtext.h"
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
#include "keyedunit.h"

#ifdef ZV_HAVE_SQLITE
#include <sqlite3.h>
#endif

#define RECORD_BYTES 128
#define KEY_BYTES 10

enum Engine { V1, V2, ISAM, CALLS, SQLITE, ENGINES };
static const char* const ENGINE_NAMES[ENGINES] = {"v1", "v2", "isam", "calls", "sqlite"};
static const char* const ENGINE_TITLES[ENGINES] = {"B-tree version 1", "B-tree version 2", "ISAM",
                                                   "System calls alone (v2 SHR)", "SQLite WAL, synchronous=OFF"};

// Processor time of this process so far, user and system, in microseconds.
static double cpuNow()
{
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    auto micros = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); };
    return micros(r.ru_utime) + micros(r.ru_stime);
}

static void phase(bool traced, const char* name)
{
    if (traced)
        fprintf(stderr, "phase %s\n", name);
}

static void makeKey(uint32_t value, uint8_t* key)
{
    char text[24];
    snprintf(text, sizeof text, "%010u", value);
    memcpy(key, text, KEY_BYTES);
}

// Per statement, microseconds of processor time.
struct Figures {
    double write = 0, read = 0, readRewrite = 0, readDelete = 0;
    double rewrite() const { return readRewrite - read; }
    double remove() const { return readDelete - read; }
};

[[noreturn]] static void fail(const char* what, int code)
{
    fprintf(stderr, "%s failed: %d\n", what, code);
    exit(1);
}

// A process that holds the files open until its parent closes the pipe.
struct SecondProcess {
    pid_t pid = -1;
    int pipeEnd = -1;
    template <class Open>
    void start(Open&& open)
    {
        int ends[2];
        if (pipe(ends) != 0)
            fail("pipe", errno);
        pid = fork();
        if (pid == 0) {
            close(ends[1]);
            open();
            char c;
            while (read(ends[0], &c, 1) > 0) {
            }
            _exit(0);
        }
        close(ends[0]);
        pipeEnd = ends[1];
    }
    ~SecondProcess()
    {
        if (pid > 0) {
            close(pipeEnd);
            waitpid(pid, nullptr, 0);
        }
    }
};

// The runtime's way, on the kind's key file.
static Figures runOurs(Engine kind, bool shared, const std::vector<uint32_t>& order, const std::string& folder,
                       bool traced)
{
    std::string dataPath = folder + "/sharedkeyed.int";
    std::string keyPath = folder + "/sharedkeyed.key";
    int type = shared ? QKS_SHR_OUTPUT : QKS_NOSHR;
    auto openShared = [type](const std::string& path, int createMode) {
        // The leading colon names a path of this machine, outside the drive table.
        int handle = qkshareOpen((":" + path).c_str(), nullptr, 2, type, createMode);
        if (handle < FILEOS_FIRST_HANDLE)
            fail(path.c_str(), handle);
        return handle;
    };
    fcb data;
    data.kind = UFTYPE_INTERNAL;
    data.recordLength = RECORD_BYTES;
    data.handle = static_cast<int16_t>(openShared(dataPath, OFW_REPLACE));
    data.headerLength = static_cast<int16_t>(headerLengthForNewFile(RECORD_BYTES, 0, false, UFTYPE_INTERNAL));
    if (writeFileHeader(&data, data.handle, 1) != 0)
        fail("data file header", 0);
    data.recordAreaEnd = data.headerLength;
    data.filePos = -1;
    data.writeAccess = 2;

    fcb keyFile;
    keyFile.handle = static_cast<int16_t>(openShared(keyPath, OFW_REPLACE));
    if (kind == ISAM) {
        keyFile.kind = UFTYPE_INTERNAL;
        keyFile.recordLength = KEY_BYTES + 4;
        keyFile.keyPartCount = 1;
        keyFile.headerLength = static_cast<int16_t>(headerLengthForNewFile(KEY_BYTES + 4, 1, false, UFTYPE_INTERNAL));
        if (resizeKeyPartTable(&keyFile, keyFile.headerLength - 15) != 0)
            fail("key part table", 0);
        keyFile.keyParts[0] = KeyPart{1, KEY_BYTES, 0};
        keyFile.keyPartsLength = KEY_BYTES;
        keyFile.lockWait = 15;
        if (writeFileHeader(&keyFile, keyFile.handle, 1) != 0 || openIsamIndex(&keyFile, keyFile.handle) != 0)
            fail("ISAM index", 0);
    } else {
        keyFile.kind = FCB_KIND_BTREE;
        keyFile.recordLength = static_cast<int16_t>(kind == V1 ? btree1NodeSize(KEY_BYTES) : BTREE2_NODE_BYTES);
        keyFile.keyParts = static_cast<KeyPart*>(ZV_CALLOC(2, sizeof(KeyPart)));
        keyFile.keyParts[0] = KeyPart{1, KEY_BYTES, 0};
        keyFile.keyParts[1].position = KEY_PART_END;
        keyFile.keyPartCount = 1;
        keyFile.btreeVersion = kind == V2 ? 2 : 1;
        uint8_t header[256] = {};
        fileOsWrite(keyFile.handle, header, sizeof header);
        if (createBtreeIndex(&keyFile, keyFile.handle) != 0 || openBtreeIndex(&keyFile, keyFile.handle) != 0)
            fail("B-tree index", 0);
    }
    snprintf(keyFile.fileName, sizeof keyFile.fileName, ":%s", keyPath.c_str());
    if (int r = keyJournalAttach(&keyFile, keyFile.handle))
        fail("journal", r);

    ufcb* unit = keyedBenchUnit(&data, &keyFile, shared, RECORD_BYTES);

    SecondProcess other;
    if (shared)
        other.start([&] {
            qkshareOpen((":" + dataPath).c_str(), nullptr, 2, QKS_SHR_OUTPUT, OFW_EXISTING);
            qkshareOpen((":" + keyPath).c_str(), nullptr, 2, QKS_SHR_OUTPUT, OFW_EXISTING);
        });

    auto* record = reinterpret_cast<uint8_t*>(countedBytes(unit->uflinebuf));
    int16_t keyLength = KEY_BYTES;
    memcpy(unit->ufsearchkey, &keyLength, 2);
    auto readKey = [&](uint32_t value) {
        makeKey(value, unit->ufsearchkey + 2);
        if (int r = fileioRecord(unit, FILEIO_READ_KEY_EQUAL))
            fail("keyed READ", r);
    };
    // The REWRITE gives each record a key no other record has.
    auto movedKey = [](uint32_t value) { return value + 2000000000u; };
    size_t n = order.size();
    Figures f;

    phase(traced, "WRITE");
    double start = cpuNow();
    for (uint32_t value : order) {
        memset(record, 'x', RECORD_BYTES);
        makeKey(value, record);
        setCountedLength(unit->uflinebuf, RECORD_BYTES);
        unit->ufcurrent = 0;
        if (int r = fileioRecord(unit, FILEIO_WRITE_KEYED))
            fail("keyed WRITE", r);
    }
    f.write = (cpuNow() - start) / static_cast<double>(n);

    phase(traced, "READ+REWRITE");
    start = cpuNow();
    for (uint32_t value : order) {
        readKey(value);
        makeKey(movedKey(value), record);
        setCountedLength(unit->uflinebuf, RECORD_BYTES);
        if (int r = fileioRecord(unit, FILEIO_REWRITE_KEYED))
            fail("keyed REWRITE", r);
    }
    f.readRewrite = (cpuNow() - start) / static_cast<double>(n);

    phase(traced, "READ");
    start = cpuNow();
    for (uint32_t value : order)
        readKey(movedKey(value));
    f.read = (cpuNow() - start) / static_cast<double>(n);

    phase(traced, "READ+DELETE");
    start = cpuNow();
    for (uint32_t value : order) {
        readKey(movedKey(value));
        if (int r = fileioRecord(unit, FILEIO_DELETE_KEYED))
            fail("keyed DELETE", r);
    }
    f.readDelete = (cpuNow() - start) / static_cast<double>(n);
    phase(traced, "end");

    releaseRecordLocks(unit);
    data.firstIndexUser = nullptr;
    freeUfcb(unit);
    keyJournalDetach(&keyFile);
    if (kind == V2)
        closeBtree2(&keyFile);
    else
        ZV_FREE(keyFile.indexWork);
    keyFile.indexWork = nullptr;
    ZV_FREE(keyFile.keyParts);
    keyFile.keyParts = nullptr;
    qkshareClose(keyFile.handle);
    qkshareClose(data.handle);
    fileOsDelete(dataPath.c_str());
    fileOsDelete(keyPath.c_str());
    return f;
}

// The system calls of a shared keyed statement on a version-2 key file as
// a trace of the runtime shows them, alone: each file opened twice (the
// runtime takes its update markers through a second open), the markers and
// record locks as open-file-description locks at the runtime's offsets.
// WRITE: the key file's marker and the data file's header lock taken, the
// data file's length, the record appended, both given back. READ: the
// record's lock taken, the last one given back. REWRITE: the marker, the
// record written, the marker given back. DELETE: the marker, the status
// byte written, the record's lock and the marker given back.
static Figures runCalls(const std::vector<uint32_t>& order, const std::string& folder, bool traced)
{
    std::string dataPath = folder + "/sharedkeyed.calls";
    std::string keyPath = folder + "/sharedkeyed.callskey";
    int data = open(dataPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int key = open(keyPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    int dataTwin = open(dataPath.c_str(), O_RDWR | O_CLOEXEC);
    int keyTwin = open(keyPath.c_str(), O_RDWR | O_CLOEXEC);
    if (data < 0 || key < 0 || dataTwin < 0 || keyTwin < 0)
        fail("open", errno);
    SecondProcess other;
    other.start([&] {
        open(dataPath.c_str(), O_RDWR);
        open(keyPath.c_str(), O_RDWR);
    });
    const off_t marker = static_cast<off_t>(qkshareUpdateMarkerOffset());
    auto lock = [](int fd, short type, off_t start, off_t length) {
        struct flock range {};
        range.l_type = type;
        range.l_whence = SEEK_SET;
        range.l_start = start;
        range.l_len = length;
        if (fcntl(fd, F_OFD_SETLK, &range) != 0)
            fail("lock", errno);
    };
    auto recordLock = [&](uint32_t n) { return marker - 4 - static_cast<off_t>(n % 1000000); };
    const int64_t header = 256, bytes = RECORD_BYTES + 1;
    uint8_t record[RECORD_BYTES + 1];
    memset(record, 'x', sizeof record);
    size_t n = order.size();
    Figures f;

    phase(traced, "WRITE");
    double start = cpuNow();
    for (size_t i = 0; i < n; i++) {
        lock(keyTwin, F_WRLCK, marker, 1);
        lock(dataTwin, F_WRLCK, marker, 1);
        struct stat st;
        if (fstat(data, &st) != 0)
            fail("fstat", errno);
        iovec v{record, static_cast<size_t>(bytes)};
        if (pwritev2(data, &v, 1, 0, RWF_APPEND) != bytes)
            fail("append", errno);
        lock(dataTwin, F_UNLCK, 0, 0);
        lock(keyTwin, F_UNLCK, 0, 0);
    }
    f.write = (cpuNow() - start) / static_cast<double>(n);

    auto at = [&](size_t i) { return static_cast<off_t>(header + bytes * static_cast<int64_t>(order[i] % n)); };
    phase(traced, "READ+REWRITE");
    start = cpuNow();
    for (size_t i = 0; i < n; i++) {
        if (i > 0)
            lock(data, F_UNLCK, recordLock(order[i - 1]), 1);
        lock(data, F_WRLCK, recordLock(order[i]), 1);
        lock(keyTwin, F_WRLCK, marker, 1);
        if (pwrite(data, record, static_cast<size_t>(bytes), at(i)) != bytes)
            fail("rewrite", errno);
        lock(keyTwin, F_UNLCK, 0, 0);
    }
    lock(data, F_UNLCK, recordLock(order[n - 1]), 1);
    f.readRewrite = (cpuNow() - start) / static_cast<double>(n);

    phase(traced, "READ");
    start = cpuNow();
    for (size_t i = 0; i < n; i++) {
        if (i > 0)
            lock(data, F_UNLCK, recordLock(order[i - 1]), 1);
        lock(data, F_WRLCK, recordLock(order[i]), 1);
    }
    lock(data, F_UNLCK, recordLock(order[n - 1]), 1);
    f.read = (cpuNow() - start) / static_cast<double>(n);

    phase(traced, "READ+DELETE");
    start = cpuNow();
    const uint8_t deleted = 'D';
    for (size_t i = 0; i < n; i++) {
        lock(data, F_WRLCK, recordLock(order[i]), 1);
        lock(keyTwin, F_WRLCK, marker, 1);
        if (pwrite(data, &deleted, 1, at(i)) != 1)
            fail("delete", errno);
        lock(data, F_UNLCK, recordLock(order[i]), 1);
        lock(keyTwin, F_UNLCK, 0, 0);
    }
    f.readDelete = (cpuNow() - start) / static_cast<double>(n);
    phase(traced, "end");
    for (int fd : {data, key, dataTwin, keyTwin})
        close(fd);
    unlink(dataPath.c_str());
    unlink(keyPath.c_str());
    return f;
}

#ifdef ZV_HAVE_SQLITE
static Figures runSqlite(const std::vector<uint32_t>& order, const std::string& folder, bool traced)
{
    std::string path = folder + "/sharedkeyed.db";
    for (const char* end : {"", "-wal", "-shm"})
        unlink((path + end).c_str());
    sqlite3* db = nullptr;
    auto check = [&](int rc, const char* what) {
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
            fprintf(stderr, "SQLite %s: %s\n", what, sqlite3_errmsg(db));
            exit(1);
        }
    };
    check(sqlite3_open(path.c_str(), &db), "open");
    check(sqlite3_exec(db,
                       "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"
                       "CREATE TABLE t(k BLOB NOT NULL, v BLOB NOT NULL); CREATE INDEX tk ON t(k);",
                       nullptr, nullptr, nullptr),
          "schema");
    SecondProcess other;
    other.start([&] {
        sqlite3* second = nullptr;
        sqlite3_open(path.c_str(), &second);
        sqlite3_exec(second, "SELECT count(*) FROM t", nullptr, nullptr, nullptr);
    });
    sqlite3_stmt *insert = nullptr, *select = nullptr, *update = nullptr, *remove = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO t(k, v) VALUES(?1, ?2)", -1, &insert, nullptr), "prepare");
    check(sqlite3_prepare_v2(db, "SELECT v FROM t WHERE k = ?1", -1, &select, nullptr), "prepare");
    check(sqlite3_prepare_v2(db, "UPDATE t SET k = ?1, v = ?2 WHERE k = ?3", -1, &update, nullptr), "prepare");
    check(sqlite3_prepare_v2(db, "DELETE FROM t WHERE k = ?1", -1, &remove, nullptr), "prepare");
    uint8_t key[KEY_BYTES], moved[KEY_BYTES], record[RECORD_BYTES], copy[RECORD_BYTES];
    auto run = [&](sqlite3_stmt* s, const char* what) {
        int rc = sqlite3_step(s);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            check(rc, what);
        if (rc == SQLITE_ROW) {
            // A program's READ leaves the record in its own buffer.
            if (sqlite3_column_bytes(s, 0) != RECORD_BYTES)
                fail("SQLite select", 0);
            memcpy(copy, sqlite3_column_blob(s, 0), RECORD_BYTES);
        }
        sqlite3_reset(s);
        if (s != select && sqlite3_changes(db) != 1)
            fail(what, sqlite3_changes(db));
    };
    size_t n = order.size();
    Figures f;
    memset(record, 'x', sizeof record);

    phase(traced, "WRITE");
    double start = cpuNow();
    for (uint32_t value : order) {
        makeKey(value, key);
        memcpy(record, key, KEY_BYTES);
        sqlite3_bind_blob(insert, 1, key, KEY_BYTES, SQLITE_STATIC);
        sqlite3_bind_blob(insert, 2, record, RECORD_BYTES, SQLITE_STATIC);
        run(insert, "insert");
    }
    f.write = (cpuNow() - start) / static_cast<double>(n);

    phase(traced, "READ+REWRITE");
    start = cpuNow();
    for (uint32_t value : order) {
        makeKey(value, key);
        makeKey(value + 2000000000u, moved);
        memcpy(record, moved, KEY_BYTES);
        sqlite3_bind_blob(update, 1, moved, KEY_BYTES, SQLITE_STATIC);
        sqlite3_bind_blob(update, 2, record, RECORD_BYTES, SQLITE_STATIC);
        sqlite3_bind_blob(update, 3, key, KEY_BYTES, SQLITE_STATIC);
        run(update, "update");
    }
    f.readRewrite = (cpuNow() - start) / static_cast<double>(n);

    phase(traced, "READ");
    start = cpuNow();
    for (uint32_t value : order) {
        makeKey(value + 2000000000u, moved);
        sqlite3_bind_blob(select, 1, moved, KEY_BYTES, SQLITE_STATIC);
        run(select, "select");
    }
    f.read = (cpuNow() - start) / static_cast<double>(n);

    phase(traced, "READ+DELETE");
    start = cpuNow();
    for (uint32_t value : order) {
        makeKey(value + 2000000000u, moved);
        sqlite3_bind_blob(remove, 1, moved, KEY_BYTES, SQLITE_STATIC);
        run(remove, "delete");
    }
    f.readDelete = (cpuNow() - start) / static_cast<double>(n);
    phase(traced, "end");
    for (sqlite3_stmt* s : {insert, select, update, remove})
        sqlite3_finalize(s);
    sqlite3_close(db);
    for (const char* end : {"", "-wal", "-shm"})
        unlink((path + end).c_str());
    return f;
}
#endif

static double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

static std::string loadAverage()
{
    char text[128] = {};
    FILE* f = fopen("/proc/loadavg", "r");
    if (f) {
        if (!fgets(text, sizeof text, f))
            text[0] = 0;
        fclose(f);
    }
    std::string s(text);
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

int main(int argc, char** argv)
{
    size_t records = argc > 1 ? static_cast<size_t>(atol(argv[1])) : 20000;
    std::string folder = argc > 2 ? argv[2] : "/tmp";
    int repeats = argc > 3 ? std::max(1, atoi(argv[3])) : 5;
    std::string only = argc > 4 ? argv[4] : "";
    // A list of engines ("v2,sqlite") runs those, repeated, side by side; one engine alone runs once, traced.
    bool traced = !only.empty() && only.find(',') == std::string::npos;
    auto named = [&](const char* engine) {
        std::string list = "," + only + ",";
        return list.find("," + std::string(engine) + ",") != std::string::npos;
    };
    std::mt19937 rng(2024);
    std::vector<uint32_t> order(records);
    for (size_t i = 0; i < records; i++)
        order[i] = static_cast<uint32_t>(i * 7 + 3);
    std::shuffle(order.begin(), order.end(), rng);

    bool runs[ENGINES];
    for (int e = 0; e < ENGINES; e++)
        runs[e] = only.empty() || named(ENGINE_NAMES[e]);
#ifndef ZV_HAVE_SQLITE
    runs[SQLITE] = false;
#endif
    if (traced)
        repeats = 1;
    std::string loadBefore = loadAverage();
    // [engine][shared][repetition]
    std::vector<Figures> seen[ENGINES][2];
    for (int i = 0; i < repeats; i++)
        for (int e = 0; e < ENGINES; e++) {
            if (!runs[e])
                continue;
#ifdef ZV_HAVE_SQLITE
            if (e == SQLITE) {
                seen[e][1].push_back(runSqlite(order, folder, traced));
                continue;
            }
#endif
            if (e == CALLS) {
                seen[e][1].push_back(runCalls(order, folder, traced));
                continue;
            }
            seen[e][1].push_back(runOurs(static_cast<Engine>(e), true, order, folder, traced));
            if (!traced)
                seen[e][0].push_back(runOurs(static_cast<Engine>(e), false, order, folder, false));
        }
    if (traced)
        return 0;
    printf("%zu records of %d bytes, %d-byte keys; processor time (user + system) per statement, us,\n"
           "median of %d repetitions; load average before: %s, after: %s\n",
           records, RECORD_BYTES, KEY_BYTES, repeats, loadBefore.c_str(), loadAverage().c_str());
    auto medianOf = [&](int e, int shared, auto field) {
        std::vector<double> v;
        for (const Figures& f : seen[e][shared])
            v.push_back(field(f));
        return v.empty() ? 0.0 : median(v);
    };
    struct Column {
        const char* name;
        double (*field)(const Figures&);
    };
    static const Column columns[] = {
        {"WRITE", [](const Figures& f) { return f.write; }},
        {"READ", [](const Figures& f) { return f.read; }},
        {"REWRITE", [](const Figures& f) { return f.rewrite(); }},
        {"READ+REWRITE", [](const Figures& f) { return f.readRewrite; }},
        {"DELETE", [](const Figures& f) { return f.remove(); }},
        {"READ+DELETE", [](const Figures& f) { return f.readDelete; }},
    };
    printf("%-36s", "");
    for (const Column& c : columns)
        printf(" %13s", c.name);
    printf("\n");
    for (int e = 0; e < ENGINES; e++)
        for (int shared = 1; shared >= 0; shared--) {
            if (seen[e][shared].empty())
                continue;
            std::string title = std::string(ENGINE_TITLES[e]) + (e >= CALLS ? "" : shared ? ", SHR" : ", NOSHR");
            printf("%-36s", title.c_str());
            for (const Column& c : columns)
                printf(" %13.2f", medianOf(e, shared, c.field));
            printf("\n");
        }
    if (!seen[SQLITE][1].empty()) {
        // SQLite's UPDATE and DELETE find the row by its key themselves: the
        // like of a program's READ and REWRITE, READ and DELETE.
        printf("ratio of processor time, SHR / SQLite (WRITE / INSERT, READ+REWRITE / UPDATE, READ+DELETE / DELETE):\n");
        auto ratio = [&](int e, double (*field)(const Figures&)) {
            return medianOf(e, 1, field) / medianOf(SQLITE, 1, field);
        };
        for (int e = 0; e < SQLITE; e++)
            if (!seen[e][1].empty())
                printf("  %-20s WRITE %5.2f   REWRITE %5.2f   DELETE %5.2f\n", ENGINE_TITLES[e],
                       ratio(e, columns[0].field), ratio(e, columns[3].field), ratio(e, columns[5].field));
    } else {
        printf("SQLite: not installed (libsqlite3-dev), no comparison\n");
    }
    return 0;
}
