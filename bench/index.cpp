// index - INDEX of 10^6 records of 64 bytes on a 10-byte key into a
// version-2 B-tree key file, beside GNU sort single-threaded on the same
// records as text lines (LC_ALL=C sort -s -k1.1,1.10 --parallel=1), in
// seconds and as ratios by the wall clock and by processor time (user and
// system; the load of the machine moves it less).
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
    int error = 0;
    BenchTime ours = timeWork([&] { error = runIndexBuild(settings, &message); });
    if (error) {
        fprintf(stderr, "INDEX failed: %d\n", error);
        return 1;
    }
    BenchTime gnu = runGnuSort("benchix.txt", "benchix.sorted");
    printf("INDEX of %d records (10-byte key, %d MB sort memory) into a version-2 B-tree: %.3f s, processor %.3f s\n",
           records, static_cast<int>(maxSortMemory), ours.wall, ours.processor);
    printf("GNU sort (LC_ALL=C sort -s -k1.1,1.10 --parallel=1) of the same records: %.3f s, processor %.3f s\n",
           gnu.wall, gnu.processor);
    printRatios("INDEX / GNU sort", ours, gnu);
    // The file layer folds names to lower case on this file system.
    unlink("benchix.dat");
    unlink("benchix.idx");
    unlink("benchix.txt");
    unlink("benchix.sorted");
    return 0;
}
