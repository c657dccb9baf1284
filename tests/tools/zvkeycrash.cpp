// zvkeycrash - the full crash trial of keyed files: for each kind of index
// (B-tree version 1, version 2, ISAM) a writer making keyed WRITEs is killed
// at every write call of every WRITE that splits a node or writes across a
// page boundary (such a write cut there, as the system leaves it), and at
// random moments;
// after each kill the files are opened again without a share keyword, more
// WRITEs are made, every key whose WRITE returned must read back its own
// record and the index must pass its structural check. Prints the figures
// and ends with 1 when any trial failed.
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
        printf("%s: %zu WRITEs, %d of them multi-write (splits), %d more with a write across a page boundary; "
               "%d kills at their write calls (%d killed), %lld journals rolled back, %d failed\n",
               kindName(kind), dry.writesPerWrite.size(), splits, crossing, kills, killed,
               static_cast<long long>(rollbacks), failed);
        printf("%s: %d kills at random moments (%d killed before the writer ended), %lld journals rolled back, "
               "%d failed\n",
               kindName(kind), randomKills, randomKilled, static_cast<long long>(randomRollbacks), randomFailed);
        failures += failed + randomFailed;
    }
    defaultBtreeVersion = 1;
    printf("%s\n", failures ? "FAILED" : "every returned WRITE survived every kill");
    return failures ? 1 : 0;
}
