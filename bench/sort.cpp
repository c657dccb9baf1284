// sort - SORT of 10^6 records of 64 bytes on a 10-byte key (ascending,
// character), written as a record-output file, beside GNU sort
// single-threaded on the same records as text lines
// (LC_ALL=C sort -s -k1.1,1.10 --parallel=1), in seconds and as ratios by
// the wall clock and by processor time (user and system; the load of the
// machine moves it less); the input is opened NOSHR. Then SORT of the same input opened SHR (read in
// one pass as NOSHR, others free to write it meanwhile) and with a buffer of
// 256 KB, and whether every output holds GNU sort's order.
//   bench_sort [RECORDS [FOLDER]]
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
#include "command/cmdmode.h"
#include "command/sort.h"
#include "core/basic.h"
#include "core/countedtext.h"
#include "core/process.h"
#include "files/drives.h"
#include "files/fileio.h"
#include "files/ufcb.h"
#include "interp/closefile.h"
#include "interp/openfile.h"

#define RECORD_BYTES 64

// Whether the output file holds GNU sort's lines, record for record.
static bool agreesWithGnuSort(const std::string& open, int records)
{
    if (openUnit(1, open, {25, 26}) != 0)
        return false;
    ufcb* unit = findUfcb(1);
    FILE* sorted = fopen("benchsrt.sorted", "r");
    bool agree = sorted != nullptr;
    int compared = 0;
    char line[RECORD_BYTES + 2];
    while (agree && fileioRecord(unit, FILEIO_READ_NEXT) == 0) {
        agree = fgets(line, sizeof line, sorted) && memcmp(line, countedBytes(unit->uflinebuf), RECORD_BYTES) == 0;
        compared++;
    }
    closeUserFile(unit, nullptr);
    if (sorted)
        fclose(sorted);
    return agree && compared == records;
}

int main(int argc, char** argv)
{
    int records = argc > 1 ? atoi(argv[1]) : 1000000;
    std::string folder = argc > 2 ? argv[2] : "/tmp";
    // SORT shows its summary through the screen side.
    if (!enterBenchFolder(folder))
        return 1;

    // The input file and the same records as lines for GNU sort.
    if (writeBenchRecords("NAME=BENCHSRT.DAT,RECL=64,REPLACE", "benchsrt.txt", records) != 0) {
        fprintf(stderr, "cannot make the input file\n");
        return 1;
    }
    FILE* control = fopen("benchsrt.srt", "w");
    fputs("FILE BENCHSRT.DAT,,,BENCHSRT.OUT,,,,,R,,NOSHR,REPLACE\r\nMASK 1,10,C,A\r\n", control);
    fclose(control);

    BenchTime ours = timeWork([] { runSort("SORT BENCHSRT.SRT -N"); });
    if (commandResult) {
        fprintf(stderr, "SORT failed: %d\n", static_cast<int>(commandResult));
        return 1;
    }
    control = fopen("benchsrt.srt", "w");
    fputs("FILE BENCHSRT.DAT,,,BENCHSRT.SHR,,,,,R,,SHR,REPLACE\r\nMASK 1,10,C,A\r\n", control);
    fclose(control);
    BenchTime shared = timeWork([] { runSort("SORT BENCHSRT.SRT -N"); });
    if (commandResult) {
        fprintf(stderr, "SORT of the shared input failed: %d\n", static_cast<int>(commandResult));
        return 1;
    }
    // A buffer of 256 KB: some 360 runs, merged in two passes.
    control = fopen("benchsrt.srt", "w");
    fputs("FILE BENCHSRT.DAT,,,BENCHSRT.RUN,,,,,R,,REPLACE\r\nMASK 1,10,C,A\r\n", control);
    fclose(control);
    sortBufferLimit = 256 * 1024;
    BenchTime merged = timeWork([] { runSort("SORT BENCHSRT.SRT -N"); });
    sortBufferLimit = 0;
    if (commandResult) {
        fprintf(stderr, "SORT with a small buffer failed: %d\n", static_cast<int>(commandResult));
        return 1;
    }
    BenchTime gnu = runGnuSort("benchsrt.txt", "benchsrt.sorted");
    // Both sorts are stable on the same key: their records must agree.
    bool agree = agreesWithGnuSort("NAME=BENCHSRT.OUT", records) && agreesWithGnuSort("NAME=BENCHSRT.SHR", records) &&
                 agreesWithGnuSort("NAME=BENCHSRT.RUN", records);
    printf("SORT of %d records of 64 bytes on a 10-byte key: %.3f s, processor %.3f s\n", records, ours.wall,
           ours.processor);
    printf("GNU sort (LC_ALL=C sort -s -k1.1,1.10 --parallel=1) of the same records: %.3f s, processor %.3f s\n",
           gnu.wall, gnu.processor);
    printRatios("SORT / GNU sort", ours, gnu);
    printf("SORT of the same input opened SHR: %.3f s, processor %.3f s\n", shared.wall, shared.processor);
    printRatios("SHR / NOSHR", shared, ours);
    printf("SORT of the same input with a buffer of 256 KB (runs merged in two passes): %.3f s, processor %.3f s\n",
           merged.wall, merged.processor);
    printRatios("to the first", merged, ours);
    printf("SORT's output %s GNU sort's\n", agree ? "agrees with" : "DIFFERS from");
    // The file layer folds names to lower case on this file system.
    unlink("benchsrt.dat");
    unlink("benchsrt.out");
    unlink("benchsrt.shr");
    unlink("benchsrt.run");
    unlink("benchsrt.srt");
    unlink("benchsrt.txt");
    unlink("benchsrt.sorted");
    return agree ? 0 : 1;
}
