// regclean.cpp - zvregclean on unixODBC files of many data sources: the
// cleanup window built and its tree shown, a Remove of one entry with the
// refill, and then of every entry of the driver, each by the wall clock and
// by this process's processor time, beside one read and parse of the same
// odbc.ini. Once with the data sources listed only by their sections (the
// listing made from them), once with a file's own [ODBC Data Sources]
// section as well; on the null back-end and, where $DISPLAY names an X
// server, on it, where every picture the window presents goes to the
// server; at each number of data sources given, each in a new process of
// its own, with the time per 1,000 data sources, which stays flat while the
// work grows linearly, and the fresh pages of memory each step touched.
//   bench_regclean [DATA-SOURCES...]   (1,000, 10,000 and 30,000 by default)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "regclean/cleanup/cleanup.h"
#include "regclean/framework/application.h"
#include "regclean/framework/event.h"
#include "regclean/framework/treelist.h"
#include "regclean/framework/windowmanager.h"
#include "regclean/platform/odbcini.h"
#include "regclean/platform/window.h"

namespace fs = std::filesystem;

namespace {

double nowSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// This process's processor time so far (user space and the system on its
// behalf), in seconds: unlike the wall clock it hardly depends on what else
// the machine runs.
double processorNow()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// The pages this process has touched for the first time so far (its minor
// page faults): fresh memory costs processor time at its first touch, in
// a virtual machine much of it.
long freshPagesNow()
{
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_minflt;
}

// A timed piece of work: its wall-clock and its processor seconds, and the
// fresh pages it touched.
struct Took {
    double wall = 0, processor = 0;
    long freshPages = 0;
};

template <class Work> Took timeWork(Work&& work)
{
    double start = nowSeconds(), cpuStart = processorNow();
    long pagesStart = freshPagesNow();
    work();
    return {nowSeconds() - start, processorNow() - cpuStart, freshPagesNow() - pagesStart};
}

void writeFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// count data sources of the driver, every tenth of them followed by one of
// another driver, each under a comment; one of the others holds a
// connection string of 3,000 bytes.
std::string dataSources(int count, bool listing)
{
    std::string list = "[ODBC Data Sources]\n", sections;
    for (int i = 0; i < count; i++) {
        std::string n = std::to_string(i);
        list += "Zv" + n + " = Zolvane! ODBC Driver\n";
        sections += "; ledger " + n + "\n[Zv" + n + "]\nDriver   = Zolvane! ODBC Driver\nDatabase = /data/zv" + n + "\n\n";
        if (i % 10 == 0) {
            list += "Other" + n + "=Other Driver\n";
            sections += "[Other" + n + "]\nDriver=Other Driver\n";
            sections += i == 0 ? "Connection=" + std::string(3000, 'c') + "\n\n" : "\n";
        }
    }
    return "; data sources of this machine\n" + (listing ? list + "\n" : "") + sections;
}

// One read and parse of the file, the best of five.
double parseSeconds(const fs::path& path)
{
    double best = 1e9;
    for (int run = 0; run < 5; run++) {
        double start = nowSeconds();
        std::string text;
        readIniFile(path.string(), text);
        IniFile file = IniFile::parse(std::move(text), IniRules::DATA_SOURCES);
        double took = nowSeconds() - start;
        if (file.sections.empty())
            fprintf(stderr, "no sections read\n");
        best = std::min(best, took);
    }
    return best;
}

void pump(ZafWindowManager* manager)
{
    ZafEvent event;
    while (ZafWindowObject::eventManager->GetEvent(event, ZAF_QUEUE_NO_WAIT) == 0)
        manager->HandleEvent(event);
}

int rows(ZafTreeList* tree)
{
    int n = 0;
    for (ZafTreeItem* item = FirstItem(tree); item; item = NextItem(item))
        n++;
    return n;
}

void report(const char* what, const Took& took, double parse, int count)
{
    printf("  %-34s %8.4f s, processor %8.4f s (%.2f ms per 1,000), %6.1f parses, %6ld fresh pages\n", what,
           took.wall, took.processor, took.processor * 1e6 / count, took.processor / parse, took.freshPages);
}

// The files as a user's machine holds them, written before the tool's
// process starts: none of their making's memory is left to the tool.
void writeFiles(const fs::path& folder, int count, bool listing)
{
    writeFile(folder / "odbcinst.ini", "# drivers\n[Zolvane! ODBC Driver]\nDriver=/usr/lib/libzvodbc.so\n\n"
                                       "[Other Driver]\nDriver=/usr/lib/libother.so\n");
    writeFile(folder / "odbc.ini", dataSources(count, listing));
}

bool run(const fs::path& folder, int count, bool listing, Backend backend, char* program)
{
    if (!openPlatform(backend))
        return false;
    PlatformSetup* platform = new PlatformSetup;
    char* argv[] = {program, nullptr};
    ZafApplicationObject* application = new ZafApplicationObject(1, argv);
    ZafWindowManager* manager = ZafWindowObject::windowManager;

    CleanupWindow* tool = nullptr;
    Took shown = timeWork([&] {
        tool = new CleanupWindow;
        manager->Add(tool);
        pump(manager);
    });
    int before = rows(tool->EntryTree());

    // One data source from the middle of the tree.
    ZafTreeItem* middle = FirstItem(tool->EntryTree());
    for (int i = 0; middle && i < before / 2; i++)
        middle = NextItem(middle);
    if (middle)
        middle->SetSelected(true);
    Took one = timeWork([&] {
        tool->HandleEvent(ZafEvent(REMOVE_EVENT));
        pump(manager);
    });
    int afterOne = rows(tool->EntryTree());

    for (ZafTreeItem* group = FirstItem(tool->EntryTree()); group; group = static_cast<ZafTreeItem*>(group->Next()))
        group->SetSelected(true);
    Took all = timeWork([&] {
        tool->HandleEvent(ZafEvent(REMOVE_EVENT));
        pump(manager);
    });
    int after = rows(tool->EntryTree());
    size_t left = IniFile::parse(readFile(folder / "odbc.ini"), IniRules::DATA_SOURCES).sections.size();
    // After the tool's work, whose memory it would make ready beforehand.
    writeFile(folder / "odbc.ini", dataSources(count, listing));
    double parse = parseSeconds(folder / "odbc.ini");

    printf("%s back-end, %s, %d data sources of the driver (%zu bytes):\n", backend == Backend::X11 ? "X11" : "null",
           listing ? "with a listing section" : "listed by their sections", count,
           static_cast<size_t>(dataSources(count, listing).size()));
    printf("  one read and parse of odbc.ini     %8.4f s\n", parse);
    report(("window built, " + std::to_string(before) + " rows shown").c_str(), shown, parse, count);
    report(("Remove of one, " + std::to_string(afterOne) + " rows shown").c_str(), one, parse, count);
    report(("Remove of all, " + std::to_string(after) + " row left").c_str(), all, parse, count);
    printf("  %zu sections of other drivers kept\n", left);

    delete application;
    delete platform;
    closePlatform();
    return true;
}

}   // namespace

// The word by which the benchmark starts itself again for one run:
// bench_regclean RUN_ONE FOLDER COUNT LISTING BACKEND.
const char* const RUN_ONE = "--one-run";

int main(int argc, char** argv)
{
    if (argc == 6 && strcmp(argv[1], RUN_ONE) == 0) {
        bool opened = run(argv[2], atoi(argv[3]), atoi(argv[4]) != 0, atoi(argv[5]) ? Backend::X11 : Backend::Null,
                          argv[0]);
        fflush(stdout);
        return opened ? 0 : 3;
    }
    std::vector<int> counts;
    for (int i = 1; i < argc; i++)
        counts.push_back(atoi(argv[i]));
    if (counts.empty())
        counts = {1000, 10000, 30000};
    char pattern[] = "/tmp/zvbench-regclean-XXXXXX";
    if (!mkdtemp(pattern)) {
        perror("mkdtemp");
        return 1;
    }
    fs::path folder = pattern;
    setenv("ODBCSYSINI", pattern, 1);
    std::vector<Backend> backends = {Backend::Null};
    if (getenv("DISPLAY"))
        backends.push_back(Backend::X11);
    // Each in a new process of this program, as a user starts zvregclean:
    // the window's first build meets memory as fresh as a new process has
    // it, with nothing of the files' making left in it.
    for (Backend backend : backends)
        for (bool listing : {false, true})
            for (int count : counts) {
                writeFiles(folder, count, listing);
                fflush(stdout);
                pid_t child = fork();
                if (child == 0) {
                    std::string n = std::to_string(count), l = listing ? "1" : "0";
                    std::string b = backend == Backend::X11 ? "1" : "0";
                    execl("/proc/self/exe", argv[0], RUN_ONE, pattern, n.c_str(), l.c_str(), b.c_str(), nullptr);
                    perror("exec");
                    _exit(1);
                }
                int status = 0;
                if (child < 0 || waitpid(child, &status, 0) < 0) {
                    perror("fork");
                    return 1;
                }
                if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
                    fprintf(stderr, "the X server named by $DISPLAY did not open\n");
                else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                    fprintf(stderr, "a run ended abnormally (status %d)\n", status);
            }
    fs::remove_all(folder);
    return 0;
}
