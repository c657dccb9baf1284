// index - INDEX of 10^6 records of 64 bytes on a 10-byte key into a
// version-2 B-tree key file, beside GNU sort single-threaded on the same
// records as text lines (LC_ALL=C sort -s -k1.1,1.10 --parallel=1), in
// seconds and as a ratio.
//   bench_index [RECORDS [FOLDER [MEGABYTES]]]
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/entry.h"
#include "bench/benchsupport.h"
#include "command/index.h"
#include "core/basic.h"
#include "core/config.h"
#include "files/drives.h"
#include "files/fileio.h"
#include "files/ufcb.h"
#include "interp/closefile.h"
#include "interp/openfile.h"

int main(int argc, char** argv)
{
    int records = argc > 1 ? atoi(argv[1]) : 1000000;
    std::string folder = argc > 2 ? argv[2] : "/tmp";
    maxSortMemory = argc > 3 ? atoi(argv[3]) : 8;
    // INDEX shows its progress on the status line through the screen side.
    if (!enterBenchFolder(folder))
        return 1;
    defaultBtreeVersion = 2;

    // The data file and the same records as lines for GNU sort.
    if (writeBenchRecords("NAME=BENCHIX.DAT,RECL=64,REPLACE", "benchix.txt", records) != 0) {
        fprintf(stderr, "cannot make the data file\n");
        return 1;
    }

    IndexSettings settings;
    if (parseIndexCommand("BENCHIX.DAT BENCHIX.IDX 1 10 REPLACE DUPKEYS BTREE", settings) != 0)
        return 1;
    settings.messages = false;
    const char* message = nullptr;
    double start = nowSeconds();
    int error = runIndexBuild(settings, &message);
    double ours = nowSeconds() - start;
    if (error) {
        fprintf(stderr, "INDEX failed: %d\n", error);
        return 1;
    }
    double gnu = runGnuSort("benchix.txt", "benchix.sorted");
    printf("INDEX of %d records (10-byte key, %d MB sort memory) into a version-2 B-tree: %.3f s\n", records,
           static_cast<int>(maxSortMemory), ours);
    printf("GNU sort (LC_ALL=C sort -s -k1.1,1.10 --parallel=1) of the same records: %.3f s\n", gnu);
    printf("ratio INDEX / GNU sort: %.2f\n", gnu > 0 ? ours / gnu : 0.0);
    // The file layer folds names to lower case on this file system.
    unlink("benchix.dat");
    unlink("benchix.idx");
    unlink("benchix.txt");
    unlink("benchix.sorted");
    return 0;
}
