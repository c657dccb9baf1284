// keyedcrash.h - crash trials of keyed files: a writer process is killed
// (SIGKILL) at a random moment or at a chosen write system call while it
// makes keyed WRITEs (alone, or beside a second writer sharing the files
// that goes on to its end); then the files are opened again as a program
// opens them (no share keyword), possibly in a copy of the folder and after
// an open that replays the journal was itself killed, more WRITEs are made,
// every key whose WRITE returned must read back its own record, and the
// index must pass its structural check. Used by the bounded trial of the
// test command and by the full trial tool (zvkeycrash).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "compiler/pcb.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/btree.h"
#include "files/btree2.h"
#include "files/drives.h"
#include "files/fileformat.h"
#include "files/fileio.h"
#include "files/fileos.h"
#include "files/isam.h"
#include "files/keyjournal.h"
#include "files/qkuser.h"
#include "files/ufcb.h"
#include "support/userunits.h"

namespace keyedcrash {

enum Kind { V1, V2, ISAM };
inline const char* kindName(Kind kind) { return kind == V1 ? "B-tree v1" : kind == V2 ? "B-tree v2" : "ISAM"; }

// Clause codes of an OPEN's unit list.
enum : uint8_t { INTERNAL = 25, OUTIN = 28, KEYED = 31 };
const int RECL = 24;
const int KEY_BYTES = 8;

// File numbers opened in the current folder as a program's OPEN opens them.
struct Files : UserUnits {
    static int open(int n, const std::string& text) { return openNumber(n, text, {INTERNAL, OUTIN, KEYED}); }
    static int close(int n) { return findUfcb(n) ? closeUserFile(findUfcb(n), nullptr) : ERR_FILE_NOT_OPEN; }
};

// The record of a key: the key, then the key again, then its sum.
inline std::string recordOf(const std::string& key)
{
    unsigned sum = 0;
    for (char c : key)
        sum = sum * 31 + static_cast<unsigned char>(c);
    char tail[16];
    snprintf(tail, sizeof tail, "%08x", sum);
    return key + key + tail;
}

inline std::string keyOf(uint32_t value)
{
    char text[16];
    snprintf(text, sizeof text, "%08u", value % 100000000u);
    return text;
}

inline int writeKeyed(int n, const std::string& key)
{
    ufcb* unit = findUfcb(n);
    std::string record = recordOf(key);
    memcpy(unit->uflinebuf + 2, record.data(), RECL);
    setCountedLength(unit->uflinebuf, RECL);
    unit->ufcurrent = 0;
    return fileio(unit, FILEIO_WRITE_KEYED);
}

// The record KEY= finds and its number, or the error.
inline int readKeyed(int n, const std::string& key, std::string* record)
{
    ufcb* unit = findUfcb(n);
    if (!unit->ufsearchkey)
        unit->ufsearchkey = static_cast<uint8_t*>(ZV_CALLOC(1, RECL + 2));
    int16_t length = KEY_BYTES;
    memcpy(unit->ufsearchkey, &length, 2);
    memcpy(unit->ufsearchkey + 2, key.data(), KEY_BYTES);
    if (int error = fileio(unit, FILEIO_READ_KEY_EQUAL))
        return -error;
    record->assign(reinterpret_cast<const char*>(unit->uflinebuf + 2), RECL);
    return unit->ufcurrent;
}

// The OPEN of the trial's data file with one of its key files (crash.key,
// or the second, crash2.key), without the clauses that make the files.
inline std::string openText(Kind kind, const std::string& keyFile = "crash.key")
{
    return "NAME=crash.dat, KFNAME=" + keyFile + (kind == ISAM ? ", ISAM" : "");
}

// The ISAM key file's own check: whole records; a sorted area in order; the
// first live sorted record after each live overflow entry marked as having
// overflow entries before it.
inline std::string checkIsam(fcb* keyFile)
{
    int64_t size = fileOsLength(keyFile->handle);
    int bytes = keyFile->recordLength + 1;
    int64_t body = size - keyFile->headerLength;
    if (body < 0 || body % bytes != 0)
        return "the key file ends in a partial record";
    int32_t records = static_cast<int32_t>(body / bytes);
    int32_t sorted = keyFile->version;
    std::vector<uint8_t> all(static_cast<size_t>(body));
    if (body > 0 && (fileOsSeek(keyFile->handle, keyFile->headerLength, 0) < 0 ||
                     fileOsRead(keyFile->handle, all.data(), body) != body))
        return "the key file cannot be read";
    keyFile->filePos = -1;
    auto at = [&](int32_t n) { return all.data() + static_cast<size_t>(n - 1) * bytes; };
    int entry = keyFile->recordLength;   // key and record number
    for (int32_t n = 2; n <= sorted; n++)
        if (memcmp(at(n - 1) + 1, at(n) + 1, static_cast<size_t>(entry)) > 0)
            return "the sorted area is out of order";
    for (int32_t n = sorted + 1; n <= records; n++) {
        const uint8_t* o = at(n);
        if (isDeletedRecordStatus(o[0]))
            continue;
        for (int32_t m = 1; m <= sorted; m++) {
            const uint8_t* r = at(m);
            if (isDeletedRecordStatus(r[0]) || memcmp(r + 1, o + 1, static_cast<size_t>(entry)) < 0)
                continue;
            if (r[0] & ISAM_NO_OVERFLOW_BEFORE)
                return "an overflow entry lies before a sorted record marked as having none";
            break;
        }
    }
    return "";
}

inline std::string structuralCheck(Kind kind, fcb* keyFile)
{
    if (kind == ISAM)
        return checkIsam(keyFile);
    int r = kind == V2 ? btree2Check(keyFile) : btree1Check(keyFile, nullptr, nullptr);
    return r ? "the index fails its structural check (" + std::to_string(r) + ")" : "";
}

// Every key must read back its own record, each under its own record number.
inline std::string checkKeys(int n, const std::vector<std::string>& keys)
{
    std::set<int> numbers;
    for (const std::string& key : keys) {
        std::string record;
        int got = readKeyed(n, key, &record);
        if (got < 0)
            return "key " + key + " whose WRITE returned answers " + std::to_string(-got);
        if (record != recordOf(key))
            return "key " + key + " reads another record: " + record;
        if (!numbers.insert(got).second)
            return "record number " + std::to_string(got) + " is under two keys";
    }
    return "";
}

// How a writer is killed: at its killAtWrite-th write system call after its
// OPEN (a write across a page boundary is cut there, as the system leaves
// it), or killAfterMicros after it is ready; neither: it ends by itself.
struct Trial {
    Kind kind = V2;
    uint32_t seed = 1;
    int recordsBefore = 300;   // written and closed before the writer starts
    int writerRecords = 400;   // the most the writer makes
    int recordsAfter = 40;     // written after the reopen
    int64_t killAtWrite = 0;
    int killAfterMicros = 0;
    // Two writers open the files SHR: the one killed, and a second that
    // writes writerRecords keys of its own and ends by itself.
    bool sharedWriters = false;
    // The files are copied to new files (other inodes) before the reopen,
    // as cp -r, a restore or a move to another disk makes them.
    bool copiedBeforeReopen = false;
    // The first reopen, which replays the journal, is killed at its
    // killReplayAtWrite-th write call; the checks' reopen replays again.
    int64_t killReplayAtWrite = 0;
    // The trial ends when the writers have: the files stay as they left them.
    bool leftAsKilled = false;
};

struct Outcome {
    std::string failure;                 // empty: every check held
    int returned = 0;                    // WRITEs of the writer that returned
    bool killed = false;
    bool replayKilled = false;           // the replaying reopen was killed
    int64_t rollbacks = 0;               // journals the reopen rolled back
    std::vector<int64_t> writesPerWrite; // without a kill: write calls of each WRITE
    std::vector<bool> crossesPage;       // without a kill: whether a write call of each WRITE crossed a page boundary
};

namespace detail {
inline int64_t writeCount;
inline int64_t killAt;
inline bool crossed;
inline int64_t failAt;
inline bool failLasting;
// The write counted last by countWrites fails: the chosen one, or any from
// it on.
inline bool failWrites(int)
{
    return failAt > 0 && (writeCount == failAt || (failLasting && writeCount > failAt));
}
inline void countWrites(int fd, int64_t offset, const void* bytes, int64_t count)
{
    if (fd < 0)
        return;
    crossed = crossed || keyJournalCrossesPage(offset, count);
    if (++writeCount != killAt)
        return;
    int64_t page = KEY_JOURNAL_PAGE;
    int64_t cut = (offset / page + 1) * page - offset;
    if (cut < count && cut > 0) {
        ssize_t put = pwrite(fd, bytes, static_cast<size_t>(cut), offset);
        (void)put;
    }
    raise(SIGKILL);
}
inline void writeLine(int fd, const std::string& line)
{
    ssize_t put = write(fd, line.data(), line.size());
    (void)put;
}
// What a child process wrote to fd until its end (fd is closed here), and
// its wait status.
inline int readChildToEnd(pid_t child, int fd, std::string* answer)
{
    char buffer[4096];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        answer->append(buffer, static_cast<size_t>(got));
    close(fd);
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}
}  // namespace detail

inline std::vector<std::string> keysOf(uint32_t seed, int count, int skip)
{
    std::mt19937 rng(seed);
    std::vector<std::string> keys;
    std::set<std::string> seen;
    while (static_cast<int>(keys.size()) < skip + count) {
        std::string key = keyOf(rng());
        if (seen.insert(key).second)
            keys.push_back(key);
    }
    return std::vector<std::string>(keys.begin() + skip, keys.end());
}

// Makes the data file and its key file anew with the first count keys'
// records: empty, or what failed. secondKeyFile: a second key file,
// crash2.key, of the same kind on the record's bytes 9 to 16 is made
// beside the first (opened as file number 3 before the records are
// written, so that it takes each record's key); thirdKeyFile: a third,
// crash3.key, on bytes 5 to 12 (file number 5), overlapping both.
inline std::string makeFiles(Kind kind, const std::vector<std::string>& keys, int count, bool secondKeyFile = false,
                             bool thirdKeyFile = false)
{
    Files files;
    std::string text = openText(kind) + ", RECL=" + std::to_string(RECL) + ", REPLACE, KPS=1, KLN=" +
                       std::to_string(KEY_BYTES);
    if (int error = Files::open(1, text))
        return "the files cannot be made: " + std::to_string(error);
    std::string second = openText(kind, "crash2.key") + ", RECL=" + std::to_string(RECL) + ", KPS=" +
                         std::to_string(KEY_BYTES + 1) + ", KLN=" + std::to_string(KEY_BYTES) + ", NEW";
    if (secondKeyFile)
        if (int error = Files::open(3, second))
            return "the second key file cannot be made: " + std::to_string(error);
    std::string third = openText(kind, "crash3.key") + ", RECL=" + std::to_string(RECL) + ", KPS=5, KLN=" +
                        std::to_string(KEY_BYTES) + ", NEW";
    if (thirdKeyFile)
        if (int error = Files::open(5, third))
            return "the third key file cannot be made: " + std::to_string(error);
    for (int i = 0; i < count; i++)
        if (int error = writeKeyed(1, keys[static_cast<size_t>(i)]))
            return "a WRITE before the trial fails: " + std::to_string(error);
    Files::close(1);
    Files::close(3);
    Files::close(5);
    return "";
}

// A writer in a child process: opens file number 1 with text, is killed at
// its killAt-th write call (0 never), and makes keyed WRITEs of count keys
// from first; it writes "R" to fd when ready, then a line for each WRITE
// that returned: the key, its write calls, " crossed" when one crossed a
// page boundary. Its process id, or -1.
inline pid_t startWriter(const std::string& text, const std::vector<std::string>& keys, int first, int count,
                         int64_t killAt, int fd)
{
    fflush(nullptr);
    pid_t child = fork();
    if (child != 0)
        return child;
    Files files;
    if (Files::open(1, text) != 0)
        _exit(3);
    detail::writeCount = 0;
    detail::killAt = killAt;
    fileOsChangeHook = detail::countWrites;
    detail::writeLine(fd, "R\n");
    for (int i = 0; i < count; i++) {
        int64_t before = detail::writeCount;
        detail::crossed = false;
        const std::string& key = keys[static_cast<size_t>(first + i)];
        if (writeKeyed(1, key) != 0)
            _exit(4);
        detail::writeLine(fd, key + " " + std::to_string(detail::writeCount - before) +
                                  (detail::crossed ? " crossed\n" : "\n"));
    }
    _exit(0);
}

// What a writer reported on fd until its end: the keys whose WRITE returned
// go to returned, their figures to out. Kills the writer pid killAfterMicros
// after it is ready (0 never); false when it failed without being killed.
inline bool collectWriter(pid_t pid, int fd, int killAfterMicros, std::vector<std::string>* returned, Outcome* out,
                          bool* killed)
{
    std::string answer;
    char buffer[4096];
    bool ready = false;
    for (;;) {
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        answer.append(buffer, static_cast<size_t>(got));
        if (!ready && answer.find('\n') != std::string::npos) {
            ready = true;
            if (killAfterMicros > 0) {
                timespec pause{killAfterMicros / 1000000, (killAfterMicros % 1000000) * 1000L};
                nanosleep(&pause, nullptr);
                kill(pid, SIGKILL);
            }
        }
    }
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    *killed = WIFSIGNALED(status);
    if (!*killed && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
        out->failure = "a writer failed: status " + std::to_string(status);
        return false;
    }
    size_t at = answer.find('\n');
    while (at != std::string::npos && at + 1 < answer.size()) {
        size_t end = answer.find('\n', at + 1);
        if (end == std::string::npos)
            break;
        std::string line = answer.substr(at + 1, end - at - 1);
        returned->push_back(line.substr(0, KEY_BYTES));
        out->writesPerWrite.push_back(atoll(line.c_str() + KEY_BYTES + 1));
        out->crossesPage.push_back(line.find(" crossed") != std::string::npos);
        out->returned++;
        at = end;
    }
    return true;
}

// The trial's files copied to new files of the same names, as a copy of the
// folder holds them: the copies are made while the originals still stand,
// so that they take other inodes.
inline bool copyTrialFiles()
{
    for (const char* name : {"crash.dat", "crash.key", "crash.key-journal", "crash2.key", "crash2.key-journal"}) {
        std::string copy = std::string(name) + ".copy";
        FILE* from = fopen(name, "rb");
        if (!from)
            continue;
        FILE* to = fopen(copy.c_str(), "wb");
        char buffer[65536];
        size_t got;
        bool whole = to != nullptr;
        while (whole && (got = fread(buffer, 1, sizeof buffer, from)) > 0)
            whole = fwrite(buffer, 1, got, to) == got;
        fclose(from);
        if (to)
            whole = fclose(to) == 0 && whole;
        if (!whole || rename(copy.c_str(), name) != 0)
            return false;
    }
    return true;
}

// A reopen in a child process killed at its killAt-th write call: whether it
// was killed before its end.
inline bool killedReplay(const std::string& text, int64_t killAt)
{
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        detail::writeCount = 0;
        detail::killAt = killAt;
        fileOsChangeHook = detail::countWrites;
        Files files;
        _exit(Files::open(1, text) == 0 ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status);
}

// Runs one trial in the current folder (emptied of the trial's files first).
inline Outcome run(const Trial& trial)
{
    Outcome out;
    unlink("crash.dat");
    unlink("crash.key");
    unlink("crash.key-journal");
    defaultBtreeVersion = trial.kind == V2 ? 2 : 1;
    int writers = trial.sharedWriters ? 2 : 1;
    int total = trial.recordsBefore + writers * trial.writerRecords + trial.recordsAfter;
    std::vector<std::string> keys = keysOf(trial.seed, total, 0);
    std::vector<std::string> returned(keys.begin(), keys.begin() + trial.recordsBefore);
    out.failure = makeFiles(trial.kind, keys, trial.recordsBefore);
    if (!out.failure.empty())
        return out;
    std::string writerText = openText(trial.kind) + (trial.sharedWriters ? ", SHR" : "");
    int pipes[2][2];
    pid_t pids[2] = {-1, -1};
    for (int w = 0; w < writers; w++) {
        if (pipe(pipes[w]) != 0) {
            out.failure = "no pipe";
            return out;
        }
        pids[w] = startWriter(writerText, keys, trial.recordsBefore + w * trial.writerRecords, trial.writerRecords,
                              w == 0 ? trial.killAtWrite : 0, pipes[w][1]);
        close(pipes[w][1]);
        if (pids[w] < 0) {
            out.failure = "no fork";
            return out;
        }
    }
    bool otherKilled = false;
    if (!collectWriter(pids[0], pipes[0][0], trial.killAfterMicros, &returned, &out, &out.killed))
        return out;
    if (writers == 2) {
        Outcome other;
        if (!collectWriter(pids[1], pipes[1][0], 0, &returned, &other, &otherKilled)) {
            out.failure = "the writer that goes on: " + other.failure;
            return out;
        }
    }

    if (trial.leftAsKilled)
        return out;
    if (trial.copiedBeforeReopen && !copyTrialFiles()) {
        out.failure = "the files cannot be copied";
        return out;
    }
    if (trial.killReplayAtWrite > 0)
        out.replayKilled = killedReplay(openText(trial.kind), trial.killReplayAtWrite);
    Files files;
    int64_t rollbacksBefore = keyJournalCounts.rollbacks;
    if (int error = Files::open(2, openText(trial.kind))) {
        out.failure = "the reopen fails: " + std::to_string(error);
        return out;
    }
    out.rollbacks = keyJournalCounts.rollbacks - rollbacksBefore;
    for (int i = 0; i < trial.recordsAfter; i++) {
        const std::string& key = keys[static_cast<size_t>(trial.recordsBefore + writers * trial.writerRecords + i)];
        if (int error = writeKeyed(2, key)) {
            out.failure = "a WRITE after the reopen fails: " + std::to_string(error);
            return out;
        }
        returned.push_back(key);
    }
    out.failure = checkKeys(2, returned);
    if (out.failure.empty())
        out.failure = structuralCheck(trial.kind, findUfcb(2)->ufkbfcb);
    return out;
}


// ---- keyed statements killed at each of their writes ---------------------------
// A writer makes keyed changes of one kind to records the files hold (or,
// for WRITE, adds records) and is killed at a chosen write call of one of
// them; after a reopen every record targeted must stand as it was before
// its statement or as the statement left it (the old record under its old
// keys, or the new record under its new keys), the same in every index;
// every active record of the data file must be found by its key in every
// index at its own record number, a keyed scan of each index must read
// every active record, and each index must pass its check. The data file
// has one key file, or two: the second on the record's bytes 9 to 16,
// which a REWRITE keeping the first key changes. A change through one file
// number changes every index the process has open, and each key file has
// its own journal.

enum Statement { STATEMENT_WRITE, STATEMENT_REWRITE, STATEMENT_REWRITE_KEY, STATEMENT_DELETE };
inline const char* statementName(Statement statement)
{
    return statement == STATEMENT_WRITE          ? "WRITE"
           : statement == STATEMENT_REWRITE      ? "REWRITE"
           : statement == STATEMENT_REWRITE_KEY  ? "REWRITE of the key"
                                                 : "DELETE";
}

// The record a REWRITE that keeps the key gives: the key, then other bytes
// (the key reversed, so that a second index's key changes).
inline std::string rewrittenRecordOf(const std::string& key)
{
    std::string record = key + std::string(key.rbegin(), key.rend()) + "REWRITTN";
    return record.substr(0, RECL);
}

// The order in which the two key files are opened again after the kill:
// the first, then the second; or the second alone, checked alone (its
// journal recovered by a process that has not opened the first), and then
// the first.
enum ReopenOrder { REOPEN_FIRST_KEY_FILE_FIRST, REOPEN_SECOND_KEY_FILE_FIRST };
inline const char* reopenOrderName(ReopenOrder order)
{
    return order == REOPEN_FIRST_KEY_FILE_FIRST ? "the first key file reopened first"
                                                : "the second key file reopened first";
}

// A second name of the trial's key file, alias.key, made after the files:
// none, a symbolic link to crash.key, or a hard link of it.
enum SecondName { NO_SECOND_NAME, SYMBOLIC_LINK, HARD_LINK };
inline const char* secondNameText(SecondName name)
{
    return name == NO_SECOND_NAME ? "no second name" : name == SYMBOLIC_LINK ? "a symbolic link" : "a hard link";
}
const char SECOND_NAME[] = "alias.key";

struct StatementTrial {
    Kind kind = V1;
    Statement statement = STATEMENT_REWRITE_KEY;
    bool shared = false;       // the writer opens the files SHR
    uint32_t seed = 31;
    int recordsBefore = 120;   // written and closed before the writer starts
    int statements = 12;       // the writer's statements, each on its own record
    int64_t killAtWrite = 0;
    // The files are copied to new files before the reopen (Trial's).
    bool copiedBeforeReopen = false;
    // A second key file, crash2.key, of the first one's kind on the
    // record's bytes 9 to 16: the writer opens it as file number 3 beside
    // file number 1 (shared as file number 1 is) and makes its statements
    // through file number 1.
    bool secondKeyFile = false;
    // With the second, a third key file, crash3.key, on the record's bytes
    // 5 to 12 (across the first key and the second), opened by the writer
    // as file number 5 and by the reopen after the other two.
    bool thirdKeyFile = false;
    ReopenOrder reopenOrder = REOPEN_FIRST_KEY_FILE_FIRST;
    // With the second key file reopened first: before it opens the first,
    // the reopening process REWRITEs through the second alone the record the
    // killed statement targeted (its keys kept, its last bytes LATER_BYTES);
    // that REWRITE must stand once the first key file is opened.
    bool rewriteThroughTheSecond = false;
    // The key file's second name (one key file only): the writer opens the
    // key file under it and the reopen under crash.key, or the other way
    // round (writerUsesCrashKey).
    SecondName secondName = NO_SECOND_NAME;
    bool writerUsesCrashKey = false;
    // The second name is made only after the writer's end (the writer
    // then uses crash.key).
    bool secondNameAfterTheKill = false;
    // The writer's write calls fail (an I/O error) where it would be
    // killed: the failAtWrite-th only, or (failLasting) every one from it
    // on. The writer makes all its statements, each answering, and ends
    // without a CLOSE; a statement that answers 0 must stand, one that
    // answers an error must be undone.
    int64_t failAtWrite = 0;
    bool failLasting = false;
    // After the writer's end, before the reopen, the first program is a
    // reader through crash.key opened INPUT SHR: each target reads back as
    // before its statement or as the statement left it.
    bool inputReaderFirst = false;
};

// The last bytes of the record that the REWRITE through the second key file
// alone gives (neither a record's sum nor a REWRITE's own bytes).
const char LATER_BYTES[] = "LATERREW";

struct StatementOutcome {
    std::string failure;
    int returned = 0;
    bool killed = false;
    std::vector<int64_t> writesPerStatement;   // without a kill
    std::vector<int> answers;                  // with failing writes: what each statement answered
    bool rewroteThroughTheSecond = false;      // the REWRITE through the second key file alone was made
};

// An index of the trial's data file as the checks read it: the file number
// it is open as after the reopen, where its key lies in the record
// (counted from 1), and its key file.
struct IndexView {
    int n;
    int keyPosition;
    const char* keyFile;
};
inline const IndexView FIRST_INDEX{2, 1, "crash.key"};
inline const IndexView SECOND_INDEX{3, KEY_BYTES + 1, "crash2.key"};
inline const IndexView THIRD_INDEX{5, 5, "crash3.key"};

inline std::string keyIn(const IndexView& index, const std::string& record)
{
    return record.substr(static_cast<size_t>(index.keyPosition - 1), KEY_BYTES);
}

// A record the writer's statements target: the record before its statement
// and the one the statement leaves ("" where there is none: before a WRITE,
// after a DELETE); the state it must be found in (0 before, 1 after), or
// either for the statement killed (then the same in every index).
struct Target {
    std::string before, after;
    bool killed = false;
    int expected = 0;
};

inline Target targetOf(Statement statement, const std::string& key, const std::string& newKey)
{
    Target target;
    if (statement != STATEMENT_WRITE)
        target.before = recordOf(key);
    if (statement == STATEMENT_WRITE || statement == STATEMENT_REWRITE_KEY)
        target.after = recordOf(newKey);
    else if (statement == STATEMENT_REWRITE)
        target.after = rewrittenRecordOf(key);
    return target;
}

// The state of a target seen through an index: as before its statement (0:
// the record before under its key there, and the key after not there), as
// the statement left it (1: the other way round), or neither (-1, with what
// was found in *seen).
inline int recordState(const IndexView& index, const Target& target, std::string* seen)
{
    std::string oldKey = target.before.empty() ? "" : keyIn(index, target.before);
    std::string newKey = target.after.empty() ? "" : keyIn(index, target.after);
    std::string record, oldRecord, newRecord;
    int atOld = -ERR_KEY_NOT_FOUND, atNew = -ERR_KEY_NOT_FOUND;
    if (!oldKey.empty() && (atOld = readKeyed(index.n, oldKey, &record)) >= 0)
        oldRecord = record;
    if (newKey == oldKey) {
        atNew = atOld;
        newRecord = oldRecord;
    } else if (!newKey.empty() && (atNew = readKeyed(index.n, newKey, &record)) >= 0) {
        newRecord = record;
    }
    *seen = "old key " + oldKey + " " + std::to_string(atOld) + " " + oldRecord + ", new key " + newKey + " " +
            std::to_string(atNew) + " " + newRecord;
    bool sameKey = oldKey == newKey;
    bool oldGone = atOld == -ERR_KEY_NOT_FOUND;
    bool newGone = atNew == -ERR_KEY_NOT_FOUND;
    if (target.before.empty() ? newGone : atOld >= 0 && oldRecord == target.before && (sameKey || newGone))
        return 0;
    if (target.after.empty() ? oldGone : atNew >= 0 && newRecord == target.after && (sameKey || oldGone))
        return 1;
    return -1;
}

// The current record of file number n replaced by record, handed to the
// file layer as REWRITE hands it: in the output buffer that keyed file
// numbers of one data file share when there is one (the line buffer keeps
// the record as read, whose keys the change replaces; it takes the new
// record after), else in the line buffer.
inline int rewriteKeyed(int n, const std::string& record)
{
    ufcb* unit = findUfcb(n);
    uint8_t* buffer = unit->ufoutbuf ? unit->ufoutbuf : unit->uflinebuf;
    memcpy(buffer + 2, record.data(), RECL);
    setCountedLength(buffer, RECL);
    int error = fileio(unit, FILEIO_REWRITE_KEYED);
    if (error == 0 && buffer != unit->uflinebuf)
        memcpy(unit->uflinebuf, buffer, RECL + 2);
    return error;
}

// One statement of the trial on file number 1: target's key, and for a
// change of the key the new one.
inline int makeStatement(Statement statement, const std::string& key, const std::string& newKey)
{
    ufcb* unit = findUfcb(1);
    if (statement == STATEMENT_WRITE)
        return writeKeyed(1, key);
    std::string record;
    int got = readKeyed(1, key, &record);
    if (got < 0)
        return -got;
    if (statement == STATEMENT_DELETE)
        return fileio(unit, FILEIO_DELETE_KEYED);
    return rewriteKeyed(1, statement == STATEMENT_REWRITE ? rewrittenRecordOf(key) : recordOf(newKey));
}

// The keyed scan of file number n from the first key: the records it reads,
// or the error that stopped it (negated).
inline int keyedScan(int n)
{
    ufcb* unit = findUfcb(n);
    if (int error = fileio(unit, FILEIO_RESTORE_INDEX))
        return -error;
    int records = 0;
    for (;;) {
        int error = fileio(unit, FILEIO_READ_KEY_NEXT);
        if (error == ERR_END_OF_FILE)
            return records;
        if (error)
            return -error;
        records++;
    }
}

// The entries of the index of file number n in key order, each its key and
// the record number it names, those of deleted records too (which a keyed
// read passes over); a walk stopped by an error leaves it in *error.
inline std::vector<std::pair<std::string, int32_t>> indexEntries(int n, int* error)
{
    std::vector<std::pair<std::string, int32_t>> entries;
    ufcb* unit = findUfcb(n);
    if ((*error = fileio(unit, FILEIO_RESTORE_INDEX)) != 0)
        return entries;
    for (;;) {
        int answer = fileioRecord(unit, FILEIO_READ_KEY_NEXT, 0, KEYREAD_KEY_ONLY);
        if (answer == ERR_END_OF_FILE)
            return entries;
        if (answer) {
            *error = answer;
            return entries;
        }
        entries.emplace_back(std::string(reinterpret_cast<const char*>(unit->uflinebuf + 2), KEY_BYTES),
                             unit->ufcurrent);
    }
}

// The record of number r read through file number n, or "" with *error
// set (ERR_NO_SUCH_RECORD for a deleted one).
inline std::string recordAt(int n, int32_t r, int* error)
{
    ufcb* unit = findUfcb(n);
    unit->ufcurrent = r;
    *error = fileio(unit, FILEIO_READ_RECORD);
    return *error ? "" : std::string(reinterpret_cast<const char*>(unit->uflinebuf + 2), RECL);
}

// The checks after a reopen, through the indexes open on the data file:
// empty, or what failed. Each target stands in every index as it must (the
// one killed either way, but the same way in each); each index's keyed scan
// reads as many records as the data file holds active; every active record,
// read by its number, is found by KEY= of its key in each index at that
// number; each index holds no other entry (an entry of a record that is
// not active, which keyed reads pass over, included); each index passes
// its structural check.
inline std::string checkIndexes(Kind kind, Statement statement, const std::vector<IndexView>& indexes,
                                const std::vector<Target>& targets)
{
    for (size_t i = 0; i < targets.size(); i++) {
        const Target& target = targets[i];
        std::string what = std::string(statementName(statement)) + " " + std::to_string(i) +
                           (target.killed ? " (the one killed)" : "");
        int first = -1;
        std::string firstSeen;
        for (const IndexView& index : indexes) {
            std::string seen;
            int state = recordState(index, target, &seen);
            if (state < 0 || (!target.killed && state != target.expected))
                return what + " is left half done in " + index.keyFile + ": " + seen;
            if (first >= 0 && state != first)
                return what + " is left " + (first ? "done" : "undone") + " in " + indexes[0].keyFile + " (" +
                       firstSeen + ") but " + (state ? "done" : "undone") + " in " + index.keyFile + " (" + seen + ")";
            if (first < 0) {
                first = state;
                firstSeen = seen;
            }
        }
    }
    std::vector<int> scanned;
    for (const IndexView& index : indexes)
        scanned.push_back(keyedScan(index.n));
    std::map<int32_t, std::string> active;
    for (int32_t r = 1; r <= findUfcb(indexes[0].n)->uffcb->recordCount; r++) {
        int error = 0;
        std::string record = recordAt(indexes[0].n, r, &error);
        if (error == 0)
            active[r] = record;
        else if (error != ERR_NO_SUCH_RECORD)
            return "record " + std::to_string(r) + " cannot be read: " + std::to_string(error);
    }
    for (size_t k = 0; k < indexes.size(); k++) {
        const IndexView& index = indexes[k];
        if (scanned[k] < 0 || scanned[k] != static_cast<int>(active.size()))
            return std::string("a keyed scan of ") + index.keyFile + " reads " + std::to_string(scanned[k]) + " of " +
                   std::to_string(active.size()) + " active records";
        for (const auto& [number, record] : active) {
            std::string found;
            int got = readKeyed(index.n, keyIn(index, record), &found);
            if (got != number || found != record)
                return "record " + std::to_string(number) + " " + record + " is not found by its key in " +
                       index.keyFile + ": " + (got < 0 ? "error " + std::to_string(-got)
                                                       : "record " + std::to_string(got) + " " + found);
        }
        int error = 0;
        std::vector<std::pair<std::string, int32_t>> entries = indexEntries(index.n, &error);
        if (error)
            return std::string("the entries of ") + index.keyFile + " cannot be read: " + std::to_string(error);
        for (const auto& [key, number] : entries) {
            auto at = active.find(number);
            if (at == active.end() || keyIn(index, at->second) != key)
                return std::string(index.keyFile) + " holds key " + key + " for record " + std::to_string(number) +
                       (at == active.end() ? ", which is not active" : ", which is " + at->second);
        }
        if (entries.size() != active.size())
            return std::string(index.keyFile) + " holds " + std::to_string(entries.size()) + " entries for " +
                   std::to_string(active.size()) + " active records";
        std::string damage = structuralCheck(kind, findUfcb(index.n)->ufkbfcb);
        if (!damage.empty())
            return std::string(index.keyFile) + ": " + damage;
    }
    return "";
}

// The REWRITE through the second key file alone (file number 3, the first
// not open) of the target, found there in the state the checks saw: its
// keys kept, its last bytes LATER_BYTES. The target then stands in that
// state with the rewritten record, whose number goes to *number. Empty,
// or what failed.
inline std::string rewriteThroughTheSecondAlone(Target* target, int32_t* number)
{
    std::string seen;
    int state = recordState(SECOND_INDEX, *target, &seen);
    std::string& record = state == 0 ? target->before : target->after;
    if (state < 0 || record.empty())
        return "";
    std::string found;
    int got = readKeyed(SECOND_INDEX.n, keyIn(SECOND_INDEX, record), &found);
    if (got < 0)
        return "the record to REWRITE is not found in crash2.key: " + std::to_string(-got);
    record = record.substr(0, RECL - KEY_BYTES) + LATER_BYTES;
    if (int error = rewriteKeyed(SECOND_INDEX.n, record))
        return "the REWRITE through crash2.key alone fails: " + std::to_string(error);
    target->killed = false;
    target->expected = state;
    *number = got;
    return "";
}

// A program that opens crash.key INPUT SHR and reads each target by its
// keys: each stands as it must (the one killed either way). Empty, or what
// failed.
inline std::string readAsAnInputReader(Kind kind, const std::vector<Target>& targets)
{
    const int UNIT_INPUT = 26;
    const IndexView reader{4, 1, "crash.key opened INPUT SHR"};
    Files files;
    if (int error = openNumber(reader.n, openText(kind) + ", SHR", {INTERNAL, UNIT_INPUT, KEYED}))
        return "the open INPUT SHR fails: " + std::to_string(error);
    std::string failure;
    for (size_t i = 0; i < targets.size() && failure.empty(); i++) {
        std::string seen;
        int state = recordState(reader, targets[i], &seen);
        if (state < 0 || (!targets[i].killed && state != targets[i].expected))
            failure = "target " + std::to_string(i) + (targets[i].killed ? " (the one killed)" : "") +
                      " read through " + reader.keyFile + ": " + seen;
    }
    int closing = Files::close(reader.n);
    if (failure.empty() && closing)
        failure = "the CLOSE of the INPUT SHR reader fails: " + std::to_string(closing);
    return failure;
}

inline StatementOutcome runStatements(const StatementTrial& trial)
{
    StatementOutcome out;
    for (const char* name : {"crash.dat", "crash.key", "crash.key-journal", "crash2.key", "crash2.key-journal",
                             "crash3.key", "crash3.key-journal", "alias.key", "alias.key-journal"})
        unlink(name);
    defaultBtreeVersion = trial.kind == V2 ? 2 : 1;
    std::vector<std::string> keys = keysOf(trial.seed, trial.recordsBefore + 2 * trial.statements, 0);
    // The names the writer and the reopen give the key file.
    bool aliased = trial.secondName != NO_SECOND_NAME;
    bool writerUsesCrashKey = trial.writerUsesCrashKey || trial.secondNameAfterTheKill;
    std::string writerKey = aliased && !writerUsesCrashKey ? SECOND_NAME : "crash.key";
    std::string reopenKey = aliased && writerUsesCrashKey ? SECOND_NAME : "crash.key";
    auto makeSecondName = [&] {
        return trial.secondName == SYMBOLIC_LINK ? symlink("crash.key", SECOND_NAME) == 0
               : trial.secondName == HARD_LINK   ? link("crash.key", SECOND_NAME) == 0
                                                 : true;
    };
    // Targets: for WRITE new keys, else records written before; a change of
    // the key takes a new key for each.
    std::vector<std::string> targets, newKeys;
    for (int i = 0; i < trial.statements; i++) {
        size_t fresh = static_cast<size_t>(trial.recordsBefore + i);
        size_t old = static_cast<size_t>(i * (trial.recordsBefore / trial.statements));
        targets.push_back(trial.statement == STATEMENT_WRITE ? keys[fresh] : keys[old]);
        newKeys.push_back(trial.statement == STATEMENT_REWRITE_KEY ? keys[fresh + static_cast<size_t>(trial.statements)]
                                                                   : targets.back());
    }
    out.failure = makeFiles(trial.kind, keys, trial.recordsBefore, trial.secondKeyFile, trial.thirdKeyFile);
    if (!out.failure.empty())
        return out;
    if (!trial.secondNameAfterTheKill && !makeSecondName()) {
        out.failure = "the key file's second name cannot be made";
        return out;
    }
    int results[2];
    if (pipe(results) != 0) {
        out.failure = "no pipe";
        return out;
    }
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(results[0]);
        Files files;
        std::string share = trial.shared ? ", SHR" : "";
        if (Files::open(1, openText(trial.kind, writerKey) + share) != 0)
            _exit(3);
        if (trial.secondKeyFile && Files::open(3, openText(trial.kind, "crash2.key") + share) != 0)
            _exit(3);
        if (trial.thirdKeyFile && Files::open(THIRD_INDEX.n, openText(trial.kind, THIRD_INDEX.keyFile) + share) != 0)
            _exit(3);
        detail::writeCount = 0;
        detail::killAt = trial.killAtWrite;
        detail::failAt = trial.failAtWrite;
        detail::failLasting = trial.failLasting;
        fileOsChangeHook = detail::countWrites;
        fileOsWriteFails = detail::failWrites;
        for (int i = 0; i < trial.statements; i++) {
            int64_t before = detail::writeCount;
            int error = makeStatement(trial.statement, targets[static_cast<size_t>(i)], newKeys[static_cast<size_t>(i)]);
            if (error && trial.failAtWrite == 0) {
                detail::writeLine(results[1], "E" + std::to_string(error) + "\n");
                _exit(4);
            }
            detail::writeLine(results[1], std::to_string(detail::writeCount - before) + " " + std::to_string(error) + "\n");
        }
        _exit(0);
    }
    close(results[1]);
    std::string answer;
    int status = detail::readChildToEnd(child, results[0], &answer);
    out.killed = WIFSIGNALED(status);
    if (!out.killed && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
        out.failure = "the writer failed: status " + std::to_string(status) + " " + answer;
        return out;
    }
    for (size_t at = 0; at < answer.size();) {
        size_t end = answer.find('\n', at);
        if (end == std::string::npos)
            break;
        char* rest = nullptr;
        out.writesPerStatement.push_back(strtoll(answer.c_str() + at, &rest, 10));
        out.answers.push_back(static_cast<int>(strtol(rest, nullptr, 10)));
        out.returned++;
        at = end + 1;
    }
    std::vector<Target> expected;
    for (int i = 0; i < trial.statements; i++) {
        Target target = targetOf(trial.statement, targets[static_cast<size_t>(i)], newKeys[static_cast<size_t>(i)]);
        target.killed = i == out.returned;
        target.expected = i < out.returned && out.answers[static_cast<size_t>(i)] == 0 ? 1 : 0;
        expected.push_back(target);
    }
    if (trial.inputReaderFirst) {
        out.failure = readAsAnInputReader(trial.kind, expected);
        if (!out.failure.empty())
            return out;
    }

    if (trial.copiedBeforeReopen && !copyTrialFiles()) {
        out.failure = "the files cannot be copied";
        return out;
    }
    if (trial.secondNameAfterTheKill && !makeSecondName()) {
        out.failure = "the key file's second name cannot be made";
        return out;
    }
    Files files;
    std::vector<IndexView> indexes{FIRST_INDEX};
    if (trial.secondKeyFile)
        indexes.push_back(SECOND_INDEX);
    if (trial.thirdKeyFile)
        indexes.push_back(THIRD_INDEX);
    bool secondFirst = trial.secondKeyFile && trial.reopenOrder == REOPEN_SECOND_KEY_FILE_FIRST;
    int32_t rewritten = 0;
    if (secondFirst) {
        if (int error = Files::open(SECOND_INDEX.n, openText(trial.kind, SECOND_INDEX.keyFile))) {
            out.failure = "the reopen of crash2.key alone fails: " + std::to_string(error);
            return out;
        }
        out.failure = checkIndexes(trial.kind, trial.statement, {SECOND_INDEX}, expected);
        if (!out.failure.empty()) {
            out.failure = "with crash2.key reopened alone: " + out.failure;
            return out;
        }
        if (trial.rewriteThroughTheSecond && out.returned < trial.statements) {
            out.failure = rewriteThroughTheSecondAlone(&expected[static_cast<size_t>(out.returned)], &rewritten);
            if (!out.failure.empty())
                return out;
            out.rewroteThroughTheSecond = rewritten > 0;
        }
    }
    if (int error = Files::open(FIRST_INDEX.n, openText(trial.kind, reopenKey))) {
        out.failure = "the reopen fails: " + std::to_string(error);
        return out;
    }
    if (trial.secondKeyFile && !secondFirst)
        if (int error = Files::open(SECOND_INDEX.n, openText(trial.kind, SECOND_INDEX.keyFile))) {
            out.failure = "the reopen of crash2.key fails: " + std::to_string(error);
            return out;
        }
    if (trial.thirdKeyFile)
        if (int error = Files::open(THIRD_INDEX.n, openText(trial.kind, THIRD_INDEX.keyFile))) {
            out.failure = "the reopen of crash3.key fails: " + std::to_string(error);
            return out;
        }
    if (rewritten > 0) {
        int error = 0;
        std::string record = recordAt(FIRST_INDEX.n, rewritten, &error);
        const Target& target = expected[static_cast<size_t>(out.returned)];
        const std::string& later = target.expected == 0 ? target.before : target.after;
        if (record != later) {
            out.failure = "the REWRITE through crash2.key alone is undone when crash.key is opened: record " +
                          std::to_string(rewritten) + " reads " + (error ? "error " + std::to_string(error) : record) +
                          " for " + later;
            return out;
        }
    }
    out.failure = checkIndexes(trial.kind, trial.statement, indexes, expected);
    return out;
}

}  // namespace keyedcrash
