// interp - the interpreter's speed on three loops: 10^7 iterations of a
// numeric loop (FOR I = 1 TO N / X = X + I * 2 / NEXT I), 10^6 of a string
// loop (a substring taken and assigned, a concatenation, LEN and a
// comparison) and 10^6 of a substring loop (substrings inside expressions:
// joined, compared, measured by LEN). Each loop runs in the real zvcombined (its window and event
// loop live: run this under Xvfb or on a desktop), in zvrun (the interpreter
// without an event loop) and, when it is installed, in Brandy (the Debian
// package "brandy"; sbrandy, its text build, is preferred) and in Lua 5.4
// (the package "lua5.4"; its variables globals but the loop's own, its
// numbers floating point as the runtime's are). Each loop's time
// is taken two ways, each the best of three runs (--runs), the runners
// taking turns:
// - by the process: the run with the loop less the run without it, so that
//   start-up and loading do not count (their spread on a loaded machine
//   stays in the figure);
// - by the program itself: the clock read before and after the loop (TIMER,
//   Brandy's TIME in hundredths, Lua's processor clock), written to a file
//   the benchmark reads.
// Prints seconds and the ratios to Brandy's and to Lua's time.
//
//   bench_interp [--runs R] [--scale S] [--cpu] [--loop NAME]
//
// --scale divides the iteration counts (for a quick look); --loop runs the
// loop of that name (numeric, string, substr) alone; --cpu measures
// the processor time of the runs instead of the wall time (the program's own
// figure stays the wall time of its loop).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

int64_t nowNanoseconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Processor time (user and system) in place of the wall time: steadier on a
// busy machine, and the event pump's system calls still count.
bool cpuTime = false;

// Runs argv in folder with HOME there and standard input from /dev/null;
// the wall time (or processor time) in seconds, or -1 when it did not end
// with exit code 0.
double timedRun(const std::vector<std::string>& argv, const std::string& folder)
{
    int64_t start = nowNanoseconds();
    pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        setenv("HOME", folder.c_str(), 1);
        unsetenv("XDG_CONFIG_HOME");
        // Brandy's SDL window is not needed to time it.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        int in = open("/dev/null", O_RDONLY);
        int out = open((folder + "/output.txt").c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    double seconds = static_cast<double>(nowNanoseconds() - start) / 1e9;
    if (cpuTime)
        seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "bench_interp: %s ended with status %d; its output:\n%s\n", argv[0].c_str(), status,
                readText(folder + "/output.txt").c_str());
        return -1;
    }
    return seconds;
}

struct Loop {
    const char* name;
    long iterations;
    // The program text with {N} for the iteration count; the form for the
    // runtime (numbered lines), for Brandy and for Lua.
    const char* zolvane;
    const char* brandy;
    const char* lua;
};

// The loop's own time goes to looptime.txt in microseconds.
#define ZV_LOOP_TIME "OPEN #1: \"NAME=looptime.txt, REPLACE\", DISPLAY, OUTPUT\n" \
                     "1020 PRINT #1: IP((T1 - T0) * 1000000)\n1030 CLOSE #1:\n"
#define BRANDY_LOOP_TIME "T = TIME - T0\nF = OPENOUT \"looptime.txt\"\nBPUT#F, STR$(T * 10000)\nCLOSE#F\n"
#define LUA_LOOP_TIME "T = os.clock() - T0\nF = io.open(\"looptime.txt\", \"w\")\n" \
                      "F:write(string.format(\"%d\", math.floor(T * 1000000)))\nF:close()\n"
const Loop LOOPS[] = {
    {"numeric", 10000000,
     "10 X = 0\n20 N = {N}\n25 T0 = TIMER\n30 FOR I = 1 TO N\n40 X = X + I * 2\n50 NEXT I\n1000 T1 = TIMER\n"
     "1010 " ZV_LOOP_TIME,
     "X = 0\nN = {N}\nT0 = TIME\nFOR I = 1 TO N\nX = X + I * 2\nNEXT I\n" BRANDY_LOOP_TIME,
     "X = 0.0\nN = {N}\nT0 = os.clock()\nfor I = 1, N do\nX = X + I * 2\nend\n" LUA_LOOP_TIME},
    {"string", 1000000,
     "10 DIM S$*40, T$*40\n20 S$ = \"ABCDEFGHIJ\"\n30 C = 0\n40 N = {N}\n45 T0 = TIMER\n50 FOR I = 1 TO N\n"
     "60 T$ = S$(3:6)\n70 T$(2:3) = \"XY\"\n80 T$ = T$ & \"Z\"\n90 IF LEN(T$) = 5 THEN C = C + 1\n100 NEXT I\n"
     "1000 T1 = TIMER\n1010 " ZV_LOOP_TIME,
     "S$ = \"ABCDEFGHIJ\"\nC = 0\nN = {N}\nT0 = TIME\nFOR I = 1 TO N\nT$ = MID$(S$, 3, 4)\nMID$(T$, 2, 2) = \"XY\"\n"
     "T$ = T$ + \"Z\"\nIF LEN(T$) = 5 THEN C = C + 1\nNEXT I\n" BRANDY_LOOP_TIME,
     "S = \"ABCDEFGHIJ\"\nC = 0\nN = {N}\nT0 = os.clock()\nfor I = 1, N do\nT = string.sub(S, 3, 6)\n"
     "T = string.sub(T, 1, 1) .. \"XY\" .. string.sub(T, 4)\nT = T .. \"Z\"\nif #T == 5 then C = C + 1 end\nend\n"
     LUA_LOOP_TIME},
    {"substr", 1000000,
     "10 DIM S$*40, T$*40\n20 S$ = \"ABCDEFGHIJ\"\n30 C = 0\n40 N = {N}\n45 T0 = TIMER\n50 FOR I = 1 TO N\n"
     "60 T$ = S$(2:3) & S$(5:7)\n70 IF S$(4:4) = \"D\" THEN C = C + 1\n80 C = C + LEN(S$(3:8))\n90 NEXT I\n"
     "1000 T1 = TIMER\n1010 " ZV_LOOP_TIME,
     "S$ = \"ABCDEFGHIJ\"\nC = 0\nN = {N}\nT0 = TIME\nFOR I = 1 TO N\nT$ = MID$(S$, 2, 2) + MID$(S$, 5, 3)\n"
     "IF MID$(S$, 4, 1) = \"D\" THEN C = C + 1\nC = C + LEN(MID$(S$, 3, 6))\nNEXT I\n" BRANDY_LOOP_TIME,
     "S = \"ABCDEFGHIJ\"\nC = 0\nN = {N}\nT0 = os.clock()\nfor I = 1, N do\n"
     "T = string.sub(S, 2, 3) .. string.sub(S, 5, 7)\nif string.sub(S, 4, 4) == \"D\" then C = C + 1 end\n"
     "C = C + #string.sub(S, 3, 8)\nend\n" LUA_LOOP_TIME},
};

std::string withCount(const char* text, long n)
{
    std::string s = text;
    size_t at = s.find("{N}");
    return s.replace(at, 3, std::to_string(n));
}

// The runners: each writes the program into folder and gives the command.
enum Runner { ZVCOMBINED, ZVRUN, BRANDY, LUA, RUNNERS };
const char* const RUNNER_NAMES[] = {"zvcombined", "zvrun", "brandy", "lua5.4"};
#define LUA_PATH "/usr/bin/lua5.4"

bool installed(Runner runner, const std::string& brandy)
{
    return runner == BRANDY ? !brandy.empty() : runner != LUA || access(LUA_PATH, X_OK) == 0;
}

std::vector<std::string> prepare(Runner runner, const Loop& loop, long n, const std::string& folder,
                                 const std::string& brandy)
{
    switch (runner) {
    case ZVCOMBINED: {
        writeText(folder + "/bench.prc", withCount(loop.zolvane, n) + "RUN\nSYSTEM 0\n");
        // Today's date of last use and another live session: no start-up
        // dialog keeps the run waiting.
        time_t now = time(nullptr);
        struct tm today {};
        localtime_r(&now, &today);
        char text[80];
        snprintf(text, sizeof text, "[LastUsed]\nyear=%d\nmonth=%d\nday=%d\n", today.tm_year + 1900,
                 today.tm_mon + 1, today.tm_mday);
        writeText(folder + "/.Zolvane!", text);
        writeText(folder + "/.zvsessions", "[screenKey]\nID8=" + std::to_string(getpid()) +
                                               "\n[wsidKey]\nID8=1\n[screenKeyType]\nID8=bench_interp\n");
        return {ZV_ZVCOMBINED, "PROC", "bench.prc"};
    }
    case ZVRUN:
        writeText(folder + "/bench.zv", withCount(loop.zolvane, n));
        return {ZV_ZVRUN, "bench.zv"};
    case LUA:
        writeText(folder + "/bench.lua", withCount(loop.lua, n));
        return {LUA_PATH, "bench.lua"};
    default:
        writeText(folder + "/bench.bas", withCount(loop.brandy, n));
        return {brandy, "-quit", "bench.bas"};
    }
}

struct Timing {
    double process = -1;   // the run's time
    double loop = -1;      // the loop's time as the program measured it
    void keepBest(const Timing& other)
    {
        if (other.process >= 0)
            process = process < 0 ? other.process : std::min(process, other.process);
        if (other.loop >= 0)
            loop = loop < 0 ? other.loop : std::min(loop, other.loop);
    }
};

// One run's figures; -1 when the run failed.
Timing timeOnce(Runner runner, const Loop& loop, long n, const std::string& folder, const std::string& brandy)
{
    unlink((folder + "/looptime.txt").c_str());
    Timing one;
    one.process = timedRun(prepare(runner, loop, n, folder, brandy), folder);
    std::string text = readText(folder + "/looptime.txt");
    if (one.process >= 0 && !text.empty())
        one.loop = strtod(text.c_str(), nullptr) / 1e6;
    return one;
}

std::string findBrandy()
{
    for (const char* path : {"/usr/bin/sbrandy", "/usr/bin/tbrandy", "/usr/bin/brandy"})
        if (access(path, X_OK) == 0)
            return path;
    return "";
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 3;
    long scale = 1;
    const char* only = nullptr;
    for (int k = 1; k < argc; k++) {
        if (strcmp(argv[k], "--runs") == 0 && k + 1 < argc)
            runs = std::max(1, atoi(argv[++k]));
        else if (strcmp(argv[k], "--cpu") == 0)
            cpuTime = true;
        else if (strcmp(argv[k], "--scale") == 0 && k + 1 < argc)
            scale = std::max(1L, atol(argv[++k]));
        else if (strcmp(argv[k], "--loop") == 0 && k + 1 < argc)
            only = argv[++k];
        else {
            fprintf(stderr, "usage: bench_interp [--runs R] [--scale S] [--cpu] [--loop NAME]\n");
            return 2;
        }
    }
    if (!getenv("DISPLAY"))
        fprintf(stderr, "bench_interp: no DISPLAY; zvcombined needs one (run under xvfb-run -a)\n");
    char folderTemplate[] = "/tmp/bench_interp.XXXXXX";
    if (!mkdtemp(folderTemplate))
        return 1;
    std::string folder = folderTemplate;
    std::string brandy = findBrandy();
    if (brandy.empty())
        printf("brandy is not installed: no ratios to it (apt-get install brandy)\n");
    if (!installed(LUA, brandy))
        printf("lua5.4 is not installed: no ratios to it (apt-get install lua5.4)\n");
    printf("%-8s %-11s %12s %10s %8s %8s %10s %8s %8s\n", "loop", "runner", "iterations", "process s", "/ brandy",
           "/ lua", "in loop s", "/ brandy", "/ lua");
    fflush(stdout);
    for (const Loop& loop : LOOPS) {
        if (only && strcmp(only, loop.name) != 0)
            continue;
        long n = loop.iterations / scale;
        // The runners take turns, so that a spell in which the machine is
        // slower falls on all of them alike.
        Timing full[RUNNERS], empty[RUNNERS], timing[RUNNERS];
        bool failed[RUNNERS] = {};
        for (int k = 0; k < runs; k++) {
            for (int r = 0; r < RUNNERS; r++) {
                if (!installed(static_cast<Runner>(r), brandy) || failed[r])
                    continue;
                Timing one = timeOnce(static_cast<Runner>(r), loop, n, folder, brandy);
                Timing none = timeOnce(static_cast<Runner>(r), loop, 0, folder, brandy);
                failed[r] = one.process < 0 || none.process < 0;
                full[r].keepBest(one);
                empty[r].keepBest(none);
            }
        }
        for (int r = 0; r < RUNNERS; r++) {
            if (failed[r])
                continue;
            if (full[r].process >= 0 && empty[r].process >= 0)
                timing[r].process = std::max(full[r].process - empty[r].process, 1e-6);
            if (full[r].loop > 0)
                timing[r].loop = full[r].loop;
        }
        auto show = [](double seconds, double brandySeconds, double luaSeconds) {
            auto ratio = [seconds](double to) {
                if (seconds >= 0 && to > 0)
                    printf(" %8.2f", seconds / to);
                else
                    printf(" %8s", "-");
            };
            if (seconds < 0)
                printf(" %10s", "-");
            else
                printf(" %10.3f", seconds);
            ratio(brandySeconds);
            ratio(luaSeconds);
        };
        for (int r = 0; r < RUNNERS; r++) {
            if (timing[r].process < 0 && timing[r].loop < 0)
                continue;
            printf("%-8s %-11s %12ld", loop.name, RUNNER_NAMES[r], n);
            show(timing[r].process, timing[BRANDY].process, timing[LUA].process);
            show(timing[r].loop, timing[BRANDY].loop, timing[LUA].loop);
            printf("\n");
        }
        fflush(stdout);
    }
    std::string command = "rm -rf '" + folder + "'";
    return system(command.c_str()) == 0 ? 0 : 1;
}
