// grid - a GRID of 10,000 rows and 10 columns (five string and five numeric
// columns) in the real zvcombined: its rows filled from ten arrays with "=",
// the screen drawn, and every cell read back into ten arrays with CELL,ALLR.
// The program times each step with its own clock (TIMER) and writes the
// figures to a file; the best of the runs is printed, in seconds and per
// row. Run it under Xvfb or on a desktop:
//
//   xvfb-run -a bench_grid [--runs R] [--rows N]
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

constexpr int COLUMNS = 10;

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

// The columns' arrays: A1$ .. A5$ strings of 8, B1 .. B5 numbers.
std::string arrays(const char* prefix)
{
    std::string list;
    for (int c = 1; c <= COLUMNS / 2; c++)
        list += std::string(c > 1 ? ", " : "") + "MAT " + prefix + "A" + std::to_string(c) + "$, MAT " + prefix +
                "B" + std::to_string(c);
    return "(" + list + ")";
}

std::string program(int rows)
{
    const std::string n = std::to_string(rows);
    // A DIM bound has four digits at most: the arrays are made larger by
    // MAT, one a line.
    std::string dims = "1 DIM H$(10)*8, W(10), F$(10)*8, K(1)";
    std::string text;
    int line = 2;
    for (const char* prefix : {"", "R"}) {
        for (int c = 1; c <= COLUMNS / 2; c++) {
            const std::string a = std::string(prefix) + "A" + std::to_string(c) + "$", b =
                std::string(prefix) + "B" + std::to_string(c);
            dims += ", " + a + "(1)*8, " + b + "(1)";
            text += std::to_string(line++) + " MAT " + a + "(" + n + ")\n";
            text += std::to_string(line++) + " MAT " + b + "(" + n + ")\n";
        }
    }
    text = dims + "\n" + text;
    text += "100 FOR I = 1 TO 10 : H$(I) = \"Col\"&STR$(I) : W(I) = 7 : NEXT I\n";
    text += "110 FOR I = 1 TO 9 STEP 2 : F$(I) = \"V 8\" : F$(I + 1) = \"N 8\" : NEXT I\n";
    text += "120 FOR I = 1 TO " + n + "\n";
    for (int c = 1; c <= COLUMNS / 2; c++)
        text += "13" + std::to_string(c) + " A" + std::to_string(c) + "$(I) = \"R\"&STR$(I) : B" + std::to_string(c) +
                "(I) = I * " + std::to_string(c) + "\n";
    text += "140 NEXT I\n";
    text += "150 LET G$ = \"1,1,GRID 20/78\"\n";
    text += "160 PRINT FIELDS G$&\",HEADERS\": (MAT H$, MAT W, MAT F$)\n";
    text += "170 T0 = TIMER\n";
    text += "180 PRINT FIELDS G$&\",=\": " + arrays("") + "\n";
    text += "190 T1 = TIMER\n";
    // An input statement shows what is pending on the screen first.
    text += "200 INPUT FIELDS G$&\",CNT,SEL,NOWAIT\": MAT K\n";
    text += "210 T2 = TIMER\n";
    text += "220 INPUT FIELDS G$&\",CELL,ALLR,NOWAIT\": " + arrays("R") + "\n";
    text += "230 T3 = TIMER\n";
    text += "240 E = 0 : FOR I = 1 TO " + n + " : IF RA5$(I) <> A5$(I) OR RB5(I) <> B5(I) THEN E = E + 1\n";
    text += "250 NEXT I\n";
    text += "260 OPEN #1: \"NAME=gridtime.txt, REPLACE\", DISPLAY, OUTPUT\n";
    text += "270 PRINT #1: IP((T1 - T0) * 1000000); IP((T2 - T0) * 1000000); IP((T3 - T2) * 1000000); E\n";
    text += "280 CLOSE #1:\n";
    return text + "RUN\nSYSTEM\n";
}

void prepareFolder(const std::string& folder, int rows)
{
    writeText(folder + "/bench.prc", program(rows));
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
              "[screenKey]\nID8=" + std::to_string(getpid()) + "\n[wsidKey]\nID8=1\n[screenKeyType]\nID8=bench_grid\n");
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    int rows = 10000;
    for (int k = 1; k < argc; k++) {
        if (strcmp(argv[k], "--runs") == 0 && k + 1 < argc) {
            runs = std::max(1, atoi(argv[++k]));
        } else if (strcmp(argv[k], "--rows") == 0 && k + 1 < argc) {
            rows = std::clamp(atoi(argv[++k]), 1, 30000);
        } else {
            fprintf(stderr, "usage: bench_grid [--runs R] [--rows N]\n");
            return 2;
        }
    }
    if (!getenv("DISPLAY")) {
        fprintf(stderr, "bench_grid: no DISPLAY; zvcombined needs one (run under xvfb-run -a)\n");
        return 2;
    }
    char folderTemplate[] = "/tmp/bench_grid.XXXXXX";
    if (!mkdtemp(folderTemplate)) {
        perror("mkdtemp");
        return 1;
    }
    const std::string folder = folderTemplate;
    prepareFolder(folder, rows);
    double fill = -1, shown = -1, readBack = -1;
    long mismatches = -1;
    for (int run = 0; run < runs; run++) {
        unlink((folder + "/gridtime.txt").c_str());
        if (!runZvcombinedOnce(folder)) {
            fprintf(stderr, "bench_grid: zvcombined failed (see %s/bench.log)\n", folder.c_str());
            return 1;
        }
        double t1 = 0, t2 = 0, t3 = 0;
        long e = 0;
        if (sscanf(readText(folder + "/gridtime.txt").c_str(), "%lf %lf %lf %ld", &t1, &t2, &t3, &e) != 4) {
            fprintf(stderr, "bench_grid: no figures from the program\n");
            return 1;
        }
        auto best = [](double& kept, double micros) { kept = kept < 0 ? micros / 1e6 : std::min(kept, micros / 1e6); };
        best(fill, t1);
        best(shown, t2);
        best(readBack, t3);
        mismatches = e;
    }
    printf("GRID of %d rows x %d columns, best of %d runs\n", rows, COLUMNS, runs);
    printf("  fill with \"=\":              %8.3f s  %7.2f us/row\n", fill, fill * 1e6 / rows);
    printf("  fill and first paint:        %8.3f s  %7.2f us/row\n", shown, shown * 1e6 / rows);
    printf("  read back with CELL,ALLR:    %8.3f s  %7.2f us/row\n", readBack, readBack * 1e6 / rows);
    printf("  rows read back differently:  %ld\n", mismatches);
    std::string remove = folder;
    for (const char* name : {"bench.prc", "bench.sys", "bench.log", ".Zolvane!", ".zvsessions", "gridtime.txt",
                             "qkserver.dat", "zv-electric-fence-leaks.txt"})
        unlink((folder + "/" + name).c_str());
    rmdir(folder.c_str());
    return 0;
}
