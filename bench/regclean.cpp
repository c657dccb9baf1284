// regclean.cpp - zvregclean on unixODBC files of many data sources, on the
// null back-end: the cleanup window built and its tree filled, then every
// entry of the driver removed by one "Remove", each time against one read
// and parse of the same odbc.ini. Once with the data sources listed only by
// their sections (the listing made from them), once with a file's own
// [ODBC Data Sources] section as well.
//   bench_regclean [DATA-SOURCES]   (10,000 by default)
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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
        IniFile file = IniFile::parse(std::move(text));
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

void run(const fs::path& folder, int count, bool listing, char* program)
{
    writeFile(folder / "odbcinst.ini", "# drivers\n[Zolvane! ODBC Driver]\nDriver=/usr/lib/libzvodbc.so\n\n"
                                       "[Other Driver]\nDriver=/usr/lib/libother.so\n");
    writeFile(folder / "odbc.ini", dataSources(count, listing));
    double parse = parseSeconds(folder / "odbc.ini");

    openPlatform(Backend::Null);
    PlatformSetup* platform = new PlatformSetup;
    char* argv[] = {program, nullptr};
    ZafApplicationObject* application = new ZafApplicationObject(1, argv);
    ZafWindowManager* manager = ZafWindowObject::windowManager;

    double start = nowSeconds();
    CleanupWindow* tool = new CleanupWindow;
    manager->Add(tool);
    pump(manager);
    double shown = nowSeconds() - start;
    int before = rows(tool->EntryTree());

    for (ZafTreeItem* group = FirstItem(tool->EntryTree()); group; group = static_cast<ZafTreeItem*>(group->Next()))
        group->SetSelected(true);
    start = nowSeconds();
    tool->HandleEvent(ZafEvent(REMOVE_EVENT));
    pump(manager);
    double removed = nowSeconds() - start;
    int after = rows(tool->EntryTree());
    size_t left = IniFile::parse(readFile(folder / "odbc.ini")).sections.size();

    printf("%s, %d data sources of the driver (%zu bytes):\n", listing ? "with a listing section" : "listed by their sections",
           count, static_cast<size_t>(fs::file_size(folder / "odbc.ini")));
    printf("  one read and parse of odbc.ini   %8.4f s\n", parse);
    printf("  window built, %5d rows shown    %8.4f s  (%.1f parses)\n", before, shown, shown / parse);
    printf("  Remove of all, %d row left       %8.4f s  (%.1f parses), %zu sections of other drivers kept\n", after,
           removed, removed / parse, left);

    delete application;
    delete platform;
    closePlatform();
}

}   // namespace

int main(int argc, char** argv)
{
    int count = argc > 1 ? atoi(argv[1]) : 10000;
    char pattern[] = "/tmp/zvbench-regclean-XXXXXX";
    if (!mkdtemp(pattern)) {
        perror("mkdtemp");
        return 1;
    }
    fs::path folder = pattern;
    setenv("ODBCSYSINI", pattern, 1);
    run(folder, count, false, argv[0]);
    run(folder, count, true, argv[0]);
    fs::remove_all(folder);
    return 0;
}
