// benchsupport.h - what the sorting benchmarks share: a clock, the folder
// and console they work in, OPEN of a file number through OPEN's own
// routine, the records they sort, and GNU sort run on a text file.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "app/entry.h"
#include "core/basic.h"
#include "files/drives.h"
#include "files/fileio.h"
#include "files/ufcb.h"
#include "interp/closefile.h"
#include "interp/openfile.h"

inline double nowSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Processor time (user space and the system on its behalf) in seconds of
// a rusage: unlike the wall clock it hardly depends on what else the
// machine runs.
inline double processorSeconds(const rusage& use)
{
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// This process's processor time so far, in seconds.
inline double processorNow()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return processorSeconds(use);
}

// A timed piece of work: its wall-clock and its processor seconds.
struct BenchTime {
    double wall = 0, processor = 0;
};

// Times work() by the wall clock and by this process's processor time.
template <class Work> BenchTime timeWork(Work&& work)
{
    double start = nowSeconds(), cpuStart = processorNow();
    work();
    return {nowSeconds() - start, processorNow() - cpuStart};
}

// "ratio wall W, processor P" of ours to theirs.
inline void printRatios(const char* what, const BenchTime& ours, const BenchTime& theirs)
{
    printf("ratio %s: %.2f by the wall clock, %.2f by processor time\n", what,
           theirs.wall > 0 ? ours.wall / theirs.wall : 0.0, theirs.processor > 0 ? ours.processor / theirs.processor : 0.0);
}

inline int openUnit(int n, const std::string& text, std::vector<uint8_t> units)
{
    std::vector<uint8_t> counted(2 + text.size());
    counted[0] = static_cast<uint8_t>(text.size());
    counted[1] = static_cast<uint8_t>(text.size() >> 8);
    memcpy(counted.data() + 2, text.data(), text.size());
    units.back() |= 0x40;
    return openUserFile(counted.data(), units.data(), n);
}

// Works in folder with the runtime's hooks installed and, as file number 0,
// a window console as command mode has it: false when there is no folder.
inline bool enterBenchFolder(const std::string& folder)
{
    if (chdir(folder.c_str()) != 0) {
        fprintf(stderr, "no folder %s\n", folder.c_str());
        return false;
    }
    installRuntimeHooks();
    static ufcb head;
    static fcb console;
    console.kind = UFTYPE_WINDOW;
    strcpy(console.fileName, ":CON:");
    head.uffcb = &console;
    t.tufcb = &head;
    fcbList = &console;
    applyDefaultDrive();
    return true;
}

// Writes that many internal records of 64 bytes (a random 10-digit key, then
// the record's number) through file number 1 opened with openText, and the
// same records as lines of linesName for GNU sort: 0, or -1 when the file
// cannot be made.
inline int writeBenchRecords(const std::string& openText, const char* linesName, int records)
{
    if (openUnit(1, openText, {25, 27}) != 0)
        return -1;
    std::mt19937 random(12345);
    ufcb* unit = findUfcb(1);
    FILE* lines = fopen(linesName, "w");
    for (int i = 1; i <= records; i++) {
        char record[65];
        snprintf(record, sizeof record, "%010u%-54d", static_cast<unsigned>(random()), i);
        memcpy(unit->uflinebuf + 2, record, 64);
        unit->ufcurrent = 0;
        fileioRecord(unit, FILEIO_WRITE);
        fprintf(lines, "%s\n", record);
    }
    fclose(lines);
    closeUserFile(unit, nullptr);
    // Both files go to the disk before anything is timed: their writeback
    // is neither sort's work.
    sync();
    return 0;
}

// GNU sort of input into output, single-threaded: its wall-clock time and
// the processor time of its process.
inline BenchTime runGnuSort(const std::string& input, const std::string& output)
{
    double start = nowSeconds();
    pid_t child = fork();
    if (child == 0) {
        setenv("LC_ALL", "C", 1);
        execlp("sort", "sort", "-s", "-k1.1,1.10", "--parallel=1", "-o", output.c_str(), input.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage use{};
    wait4(child, &status, 0, &use);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "GNU sort failed\n");
        exit(1);
    }
    return {nowSeconds() - start, processorSeconds(use)};
}
