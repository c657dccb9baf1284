// menus - a program menu of many items in the real zvcombined: built with
// DISPLAY MENU, replaced by another of the same size (the first taken down,
// the second built), taken down by a menu of one item, and the run ended.
// Each size runs twice: every item a menu of the bar (top-level), and one
// menu holding the rest as its items (nested). The program times each step
// with its own clock (TIMER); the process's whole run is timed from here.
// Nested menus are built, replaced and taken down in time linear in their
// items: the time per item stays flat from size to size. A bar of top-level
// menus takes longer per menu the more it holds, as the toolkit restyles
// the bar's other menus each time one is added or removed. Run it under
// Xvfb or on a desktop:
//
//   xvfb-run -a bench_menus [--sizes N,N,...]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "bench/zvcombinedrun.h"

namespace {

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

double nowSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::string program(int items, bool nested)
{
    const std::string n = std::to_string(items);
    std::string text = "10 DIM T$(" + n + ")*12, D$(" + n + ")*4, S$(" + n + ")*4, O$(1)*12, P$(1)*4, Q$(1)*4\n";
    if (nested)
        text += "20 T$(1) = \"Top\" : FOR I = 2 TO " + n + " : T$(I) = \"  Item\"&STR$(I) : NEXT I\n";
    else
        text += "20 FOR I = 1 TO " + n + " : T$(I) = \"M\"&STR$(I) : NEXT I\n";
    text += "30 O$(1) = \"One\"\n"
            "40 T0 = TIMER : DISPLAY MENU: MAT T$, MAT D$, MAT S$ : T1 = TIMER\n"
            "50 DISPLAY MENU: MAT T$, MAT D$, MAT S$ : T2 = TIMER\n"
            "60 DISPLAY MENU: MAT O$, MAT P$, MAT Q$ : T3 = TIMER\n"
            "70 DISPLAY MENU: MAT T$, MAT D$, MAT S$\n"
            "80 OPEN #1: \"NAME=menutime.txt, REPLACE\", DISPLAY, OUTPUT\n"
            "90 PRINT #1: IP((T1 - T0) * 1000000); IP((T2 - T1) * 1000000); IP((T3 - T2) * 1000000)\n"
            "100 CLOSE #1:\n";
    return text + "RUN\nSYSTEM\n";
}

void prepareFolder(const std::string& folder)
{
    writeText(folder + "/bench.sys", "LOGGING 0, " + folder + "/bench.log\n");
    // Today's date of last use and another live session: no start-up dialog.
    const time_t now = time(nullptr);
    struct tm today {};
    localtime_r(&now, &today);
    char text[80];
    snprintf(text, sizeof text, "[LastUsed]\nyear=%d\nmonth=%d\nday=%d\n", today.tm_year + 1900, today.tm_mon + 1,
             today.tm_mday);
    writeText(folder + "/.Zolvane!", text);
    writeText(folder + "/.zvsessions",
              "[screenKey]\nID8=" + std::to_string(getpid()) + "\n[wsidKey]\nID8=1\n[screenKeyType]\nID8=bench_menus\n");
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<int> sizes = {500, 2000, 5001};
    for (int k = 1; k < argc; k++) {
        if (strcmp(argv[k], "--sizes") == 0 && k + 1 < argc) {
            sizes.clear();
            for (const char* p = argv[++k]; *p;) {
                sizes.push_back(std::clamp(atoi(p), 1, 5001));
                p += strcspn(p, ",");
                p += *p == ',';
            }
        } else {
            fprintf(stderr, "usage: bench_menus [--sizes N,N,...]\n");
            return 2;
        }
    }
    if (!getenv("DISPLAY")) {
        fprintf(stderr, "bench_menus: no DISPLAY; zvcombined needs one (run under xvfb-run -a)\n");
        return 2;
    }
    char folderTemplate[] = "/tmp/bench_menus.XXXXXX";
    if (!mkdtemp(folderTemplate)) {
        perror("mkdtemp");
        return 1;
    }
    const std::string folder = folderTemplate;
    prepareFolder(folder);
    printf("%-10s %6s %12s %12s %12s %12s   (microseconds per item)\n", "menu", "items", "build", "replace",
           "take down", "whole run");
    for (const bool nested : {false, true}) {
        for (const int items : sizes) {
            writeText(folder + "/bench.prc", program(items, nested));
            unlink((folder + "/menutime.txt").c_str());
            const double start = nowSeconds();
            if (!runZvcombinedOnce(folder)) {
                fprintf(stderr, "bench_menus: zvcombined failed (see %s/bench.log)\n", folder.c_str());
                return 1;
            }
            const double whole = nowSeconds() - start;
            double build = 0, replace = 0, takeDown = 0;
            if (sscanf(readText(folder + "/menutime.txt").c_str(), "%lf %lf %lf", &build, &replace, &takeDown) != 3) {
                fprintf(stderr, "bench_menus: no figures from the program\n");
                return 1;
            }
            printf("%-10s %6d %12.2f %12.2f %12.2f %12.2f\n", nested ? "nested" : "top-level", items, build / items,
                   replace / items, takeDown / items, whole * 1e6 / items);
            fflush(stdout);
        }
    }
    for (const char* name : {"bench.prc", "bench.sys", "bench.log", ".Zolvane!", ".zvsessions", "menutime.txt",
                             "qkserver.dat", "zv-electric-fence-leaks.txt"})
        unlink((folder + "/" + name).c_str());
    rmdir(folder.c_str());
    return 0;
}
