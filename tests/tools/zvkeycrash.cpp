// zvkeycrash - the full crash trial of keyed files: for each kind of index
// (B-tree version 1, version 2, ISAM) a writer making keyed WRITEs is killed
// at every write call of every WRITE that splits a node or writes across a
// page boundary (such a write cut there, as the system leaves it), and at
// random moments;
// after each kill the files are opened again without a share keyword, more
// WRITEs are made, every key whose WRITE returned must read back its own
// record and the index must pass its structural check. The kills inside
// changes that were rolled back are tried again with the folder copied
// before the reopen (B-tree kinds: their journal follows the key file's
// identity), and with the reopen that rolls back killed at each of its write
// calls; and a writer sharing the files (SHR) with a second one that goes on
// is killed at spread write calls, at random moments, and at every write
// call of its WRITEs that split or cross a page boundary. Then the table of
// keyed statements: for each kind, NOSHR and SHR, and WRITE, REWRITE (the
// key kept), REWRITE of the key and DELETE, a writer making such statements
// is killed at every write call of each, and each such write call fails
// (an I/O error) once, and from there on; every record targeted must stand
// as before its statement or as the statement left it (as its answer
// says, where it answered), and a keyed scan must read every active
// record. The same table runs on a data file with two key files (the
// second on the record's bytes 9 to 16), the key files opened again in
// either order (the second alone first, its journal recovered before the
// first is opened), and once more with a REWRITE through the second alone,
// before the first is opened, of the record the killed statement targeted,
// which must stand; and with three key files (the third on bytes 5 to 12),
// opened again in either order. Prints the figures and ends with 1 when
// any trial failed.
//
//   zvkeycrash FOLDER [RANDOM_KILLS [WRITER_RECORDS [SEED]]]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "support/keyedcrash.h"

using namespace keyedcrash;

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "zvkeycrash FOLDER [RANDOM_KILLS [WRITER_RECORDS [SEED]]]\n");
        return 2;
    }
    if (chdir(argv[1]) != 0) {
        fprintf(stderr, "cannot enter %s\n", argv[1]);
        return 2;
    }
    int randomKills = argc > 2 ? atoi(argv[2]) : 100;
    int writerRecords = argc > 3 ? atoi(argv[3]) : 300;
    uint32_t seed = argc > 4 ? static_cast<uint32_t>(atoi(argv[4])) : 11;
    setvbuf(stdout, nullptr, _IOLBF, 0);
    int failures = 0;
    for (Kind kind : {V1, V2, ISAM}) {
        Trial trial;
        trial.kind = kind;
        trial.seed = seed;
        trial.writerRecords = writerRecords;
        Outcome dry = run(trial);
        if (!dry.failure.empty()) {
            printf("%s: the run without a kill fails: %s\n", kindName(kind), dry.failure.c_str());
            failures++;
            continue;
        }
        // The WRITEs that write more than the fewest write calls split a node;
        // those with a write across a page boundary rewrite a node there (or,
        // for ISAM, append a key record there).
        int64_t fewest = INT64_MAX;
        for (int64_t n : dry.writesPerWrite)
            fewest = std::min(fewest, n);
        std::vector<int64_t> start{0};
        for (int64_t n : dry.writesPerWrite)
            start.push_back(start.back() + n);
        int splits = 0, crossing = 0, kills = 0, killed = 0, failed = 0;
        int64_t rollbacks = 0;
        std::vector<int64_t> rolledBackAt;
        for (size_t i = 0; i < dry.writesPerWrite.size(); i++) {
            if (dry.writesPerWrite[i] == fewest && !dry.crossesPage[i])
                continue;
            if (dry.writesPerWrite[i] > fewest)
                splits++;
            else
                crossing++;
            for (int64_t w = start[i] + 1; w <= start[i + 1]; w++) {
                trial.killAtWrite = w;
                Outcome out = run(trial);
                kills++;
                killed += out.killed;
                rollbacks += out.rollbacks;
                if (out.rollbacks > 0)
                    rolledBackAt.push_back(w);
                if (!out.failure.empty()) {
                    failed++;
                    printf("%s: killed at write call %lld: %s\n", kindName(kind), static_cast<long long>(w),
                           out.failure.c_str());
                }
            }
        }
        trial.killAtWrite = 0;
        std::mt19937 rng(seed);
        int randomFailed = 0, randomKilled = 0;
        int64_t randomRollbacks = 0;
        for (int i = 0; i < randomKills; i++) {
            trial.seed = seed + 1 + static_cast<uint32_t>(i);
            trial.killAfterMicros = 100 + static_cast<int>(rng() % 20000);
            Outcome out = run(trial);
            randomKilled += out.killed;
            randomRollbacks += out.rollbacks;
            if (!out.failure.empty()) {
                randomFailed++;
                printf("%s: killed after %d us: %s\n", kindName(kind), trial.killAfterMicros, out.failure.c_str());
            }
        }
        trial.killAfterMicros = 0;
        trial.seed = seed;
        int copies = 0, copyFailed = 0, replays = 0, replayFailed = 0;
        for (int64_t w : rolledBackAt) {
            trial.killAtWrite = w;
            if (kind != ISAM) {
                trial.copiedBeforeReopen = true;
                Outcome out = run(trial);
                trial.copiedBeforeReopen = false;
                copies++;
                if (!out.failure.empty()) {
                    copyFailed++;
                    printf("%s: killed at write call %lld, folder copied: %s\n", kindName(kind),
                           static_cast<long long>(w), out.failure.c_str());
                }
            }
            for (trial.killReplayAtWrite = 1;; trial.killReplayAtWrite++) {
                Outcome out = run(trial);
                if (!out.failure.empty()) {
                    replayFailed++;
                    printf("%s: killed at write call %lld, its rollback at its write call %lld: %s\n",
                           kindName(kind), static_cast<long long>(w), static_cast<long long>(trial.killReplayAtWrite),
                           out.failure.c_str());
                }
                if (!out.replayKilled || trial.killReplayAtWrite > 1000)
                    break;
                replays++;
            }
            trial.killReplayAtWrite = 0;
        }
        trial.sharedWriters = true;
        trial.killAtWrite = 0;
        Outcome sharedDry = run(trial);
        int64_t sharedWrites = 0;
        for (int64_t n : sharedDry.writesPerWrite)
            sharedWrites += n;
        int sharedKills = 0, sharedFailed = 0, sharedChangeKills = 0, sharedChangeFailed = 0;
        if (!sharedDry.failure.empty()) {
            sharedFailed++;
            printf("%s: two SHR writers without a kill: %s\n", kindName(kind), sharedDry.failure.c_str());
        }
        // The killed writer at every write call of its WRITEs that took more
        // than the fewest or wrote across a page boundary without a kill
        // (the other writer's turns move them a little from run to run).
        std::vector<int64_t> sharedStart{0};
        for (int64_t n : sharedDry.writesPerWrite)
            sharedStart.push_back(sharedStart.back() + n);
        int64_t sharedFewest = INT64_MAX;
        for (int64_t n : sharedDry.writesPerWrite)
            sharedFewest = std::min(sharedFewest, n);
        for (size_t i = 0; i < sharedDry.writesPerWrite.size() && sharedDry.failure.empty(); i++) {
            if (sharedDry.writesPerWrite[i] == sharedFewest && !sharedDry.crossesPage[i])
                continue;
            for (int64_t w = sharedStart[i] + 1; w <= sharedStart[i + 1]; w++) {
                trial.killAtWrite = w;
                Outcome out = run(trial);
                sharedChangeKills++;
                if (!out.failure.empty()) {
                    sharedChangeFailed++;
                    printf("%s: two SHR writers, one killed at write call %lld of a change: %s\n", kindName(kind),
                           static_cast<long long>(w), out.failure.c_str());
                }
            }
        }
        for (int i = 0; i < randomKills && sharedDry.failure.empty(); i++) {
            trial.seed = seed + 1 + static_cast<uint32_t>(i);
            bool atWrite = i % 2 == 0;
            trial.killAtWrite = atWrite ? 1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(sharedWrites)) : 0;
            trial.killAfterMicros = atWrite ? 0 : 100 + static_cast<int>(rng() % 20000);
            Outcome out = run(trial);
            sharedKills++;
            if (!out.failure.empty()) {
                sharedFailed++;
                printf("%s: two SHR writers, one killed %s %lld: %s\n", kindName(kind),
                       atWrite ? "at write call" : "after us",
                       static_cast<long long>(atWrite ? trial.killAtWrite : trial.killAfterMicros), out.failure.c_str());
            }
        }
        printf("%s: %zu WRITEs, %d of them multi-write (splits), %d more with a write across a page boundary; "
               "%d kills at their write calls (%d killed), %lld journals rolled back, %d failed\n",
               kindName(kind), dry.writesPerWrite.size(), splits, crossing, kills, killed,
               static_cast<long long>(rollbacks), failed);
        printf("%s: %d kills at random moments (%d killed before the writer ended), %lld journals rolled back, "
               "%d failed\n",
               kindName(kind), randomKills, randomKilled, static_cast<long long>(randomRollbacks), randomFailed);
        printf("%s: %d kills with the folder copied before the reopen, %d failed; %d rollbacks killed halfway, "
               "%d failed; %d kills of one of two SHR writers, %d failed; %d kills of one of two SHR writers at "
               "the write calls of its changes, %d failed\n",
               kindName(kind), copies, copyFailed, replays, replayFailed, sharedKills, sharedFailed, sharedChangeKills,
               sharedChangeFailed);
        failures += failed + randomFailed + copyFailed + replayFailed + sharedFailed + sharedChangeFailed;
    }
    // A row of the table of keyed statements: its run without a kill, then a
    // kill at every write call of every statement of the writer, then each
    // such call failed by the disk (an I/O error) once, and from there on;
    // shared, each kill is followed first by an INPUT SHR reader too.
    auto statementRow = [&](StatementTrial trial, const std::string& row) {
        trial.killAtWrite = 0;
        StatementOutcome dry = runStatements(trial);
        if (!dry.failure.empty()) {
            printf("%s: the run without a kill fails: %s\n", row.c_str(), dry.failure.c_str());
            failures++;
            return;
        }
        int64_t writes = 0;
        for (int64_t n : dry.writesPerStatement)
            writes += n;
        int failed = 0, rewrites = 0;
        for (trial.killAtWrite = 1; trial.killAtWrite <= writes; trial.killAtWrite++) {
            StatementOutcome out = runStatements(trial);
            rewrites += out.rewroteThroughTheSecond;
            if (!out.failure.empty()) {
                failed++;
                printf("%s: killed at write call %lld: %s\n", row.c_str(), static_cast<long long>(trial.killAtWrite),
                       out.failure.c_str());
            }
            if (trial.shared && !trial.secondKeyFile) {
                StatementTrial read = trial;
                read.inputReaderFirst = true;
                StatementOutcome first = runStatements(read);
                if (!first.failure.empty()) {
                    failed++;
                    printf("%s: killed at write call %lld, an INPUT SHR reader first: %s\n", row.c_str(),
                           static_cast<long long>(trial.killAtWrite), first.failure.c_str());
                }
            }
        }
        trial.killAtWrite = 0;
        for (bool lasting : {false, true})
            for (trial.failAtWrite = 1; trial.failAtWrite <= writes; trial.failAtWrite++) {
                trial.failLasting = lasting;
                StatementOutcome out = runStatements(trial);
                if (!out.failure.empty()) {
                    failed++;
                    printf("%s: write call %lld failed%s: %s\n", row.c_str(), static_cast<long long>(trial.failAtWrite),
                           lasting ? " and every one after" : "", out.failure.c_str());
                }
            }
        printf("%s: %zu statements, %lld kills and twice as many I/O errors at their write calls", row.c_str(),
               dry.writesPerStatement.size(), static_cast<long long>(writes));
        if (trial.rewriteThroughTheSecond)
            printf(", %d REWRITEs through the second key file alone", rewrites);
        printf(", %d failed\n", failed);
        failures += failed;
    };
    const Statement statements[] = {STATEMENT_WRITE, STATEMENT_REWRITE, STATEMENT_REWRITE_KEY, STATEMENT_DELETE};
    // The table of keyed statements: kind x share x statement x every write
    // call of every statement of the writer.
    for (Kind kind : {V1, V2, ISAM})
        for (bool shared : {false, true})
            for (Statement statement : statements) {
                StatementTrial trial;
                trial.kind = kind;
                trial.shared = shared;
                trial.statement = statement;
                trial.seed = seed;
                statementRow(trial, std::string(kindName(kind)) + (shared ? " SHR " : " NOSHR ") +
                                        statementName(statement));
            }
    // The same table on a data file with two key files, for each order of
    // the reopen; and with the second key file reopened first, the record
    // of the statement killed REWRITten through it before the first is
    // opened. Then with three key files, for each order of the reopen.
    for (Kind kind : {V1, V2, ISAM})
        for (bool shared : {false, true})
            for (Statement statement : statements)
                for (int reopen = 0; reopen < 5; reopen++) {
                    StatementTrial trial;
                    trial.kind = kind;
                    trial.shared = shared;
                    trial.statement = statement;
                    trial.seed = seed;
                    trial.secondKeyFile = true;
                    trial.thirdKeyFile = reopen >= 3;
                    trial.reopenOrder = reopen % 3 == 0 ? REOPEN_FIRST_KEY_FILE_FIRST : REOPEN_SECOND_KEY_FILE_FIRST;
                    trial.rewriteThroughTheSecond = reopen == 2;
                    statementRow(trial, std::string(kindName(kind)) +
                                            (trial.thirdKeyFile ? ", three key files" : ", two key files") +
                                            (shared ? ", SHR, " : ", NOSHR, ") + statementName(statement) + ", " +
                                            reopenOrderName(trial.reopenOrder) +
                                            (trial.rewriteThroughTheSecond ? ", a REWRITE through it alone" : ""));
                }
    // The same table with the key file reached under a second name, a
    // symbolic or a hard link: killed under one name, opened next under the
    // other.
    for (Kind kind : {V1, V2, ISAM})
        for (bool shared : {false, true})
            for (Statement statement : statements)
                for (SecondName name : {SYMBOLIC_LINK, HARD_LINK})
                    for (bool writerUsesCrashKey : {false, true}) {
                        StatementTrial trial;
                        trial.kind = kind;
                        trial.shared = shared;
                        trial.statement = statement;
                        trial.seed = seed;
                        trial.secondName = name;
                        trial.writerUsesCrashKey = writerUsesCrashKey;
                        statementRow(trial, std::string(kindName(kind)) + ", " + secondNameText(name) +
                                                (shared ? ", SHR, " : ", NOSHR, ") + statementName(statement) +
                                                (writerUsesCrashKey ? ", killed under crash.key, opened under alias.key"
                                                                    : ", killed under alias.key, opened under crash.key"));
                    }
    defaultBtreeVersion = 1;
    printf("%s\n", failures ? "FAILED" : "every returned WRITE survived every kill");
    return failures ? 1 : 0;
}
