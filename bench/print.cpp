// print - native printing ("WIN:") of a text report of 100 pages of 60
// lines: the job laid out and its pages drawn as the PostScript document
// sent to the printer, timed in the process; beside CUPS's own text filter
// (texttopdf) printing the same lines as a PDF, and the ratio of the two.
// The best of the runs is printed. Run it under Xvfb or on a desktop:
//
//   xvfb-run -a bench_print [--runs R] [--pages N]
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <vector>

#include "core/zvalloc.h"
#include "print/nwprinting.h"
#include "print/printjobs.h"

namespace {

const char* const TEXT_FILTER = "/usr/lib/cups/filter/texttopdf";

double nowSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A report's lines: an invoice register of 60 lines a page, a form feed
// between pages; lineEnd ends each line.
std::string report(int pages, const char* lineEnd)
{
    std::string text;
    char line[160];
    for (int page = 1; page <= pages; page++) {
        if (page > 1)
            text += "\f";
        for (int row = 1; row <= 60; row++) {
            const int n = (page - 1) * 60 + row;
            snprintf(line, sizeof line, "%06d  C%04d  CUSTOMER NAME %-12d  03/15/2019  NET 30  %10d.%02d  OPEN%s", n,
                     n % 9973, n * 7 % 100000, n * 37 % 100000, n % 100, lineEnd);
            text += line;
        }
    }
    return text;
}

// The native job with its document kept instead of sent to a printer.
class KeptJob : public NWPrinting {
public:
    KeptJob() : NWPrinting(1, "bench") { useDefaultPrinter(); }
    int outputPages() override { return renderPostScript(&document, 1, pageCount); }
    std::string document;
};

// Seconds for one native job of the text: from the data to the document.
double printNative(const std::string& text, int* pages, size_t* bytes)
{
    KeptJob job;
    char* copy = static_cast<char*>(ZV_MALLOC(text.size() + 1));
    memcpy(copy, text.data(), text.size());
    const double start = nowSeconds();
    const int result = job.printBuffer(copy, static_cast<int>(text.size()));
    const double seconds = nowSeconds() - start;
    *pages = job.pageCount;
    *bytes = job.document.size();
    return result == 0 ? seconds : -1;
}

// Seconds for the text filter to turn the file into a PDF (written to
// /dev/null), as the print scheduler runs it; -1 when it fails.
double printFilter(const std::string& file)
{
    const double start = nowSeconds();
    const pid_t child = fork();
    if (child == 0) {
        const int out = open("/dev/null", O_WRONLY);
        dup2(out, 1);
        setenv("CHARSET", "utf-8", 1);
        setenv("CONTENT_TYPE", "text/plain", 1);
        unsetenv("PPD");
        execl(TEXT_FILTER, "texttopdf", "1", "bench", "bench", "1", "", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return nowSeconds() - start;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 5, pages = 100;
    for (int k = 1; k + 1 < argc; k += 2) {
        if (strcmp(argv[k], "--runs") == 0)
            runs = std::max(1, atoi(argv[k + 1]));
        else if (strcmp(argv[k], "--pages") == 0)
            pages = std::max(1, atoi(argv[k + 1]));
    }
    if (access(TEXT_FILTER, X_OK) != 0) {
        fprintf(stderr, "no %s (package cups-filters)\n", TEXT_FILTER);
        return 1;
    }
    if (!startPrintingToolkit()) {
        fprintf(stderr, "the toolkit did not start (no display?)\n");
        return 1;
    }
    char folder[] = "/tmp/bench_printXXXXXX";
    if (!mkdtemp(folder))
        return 1;
    const std::string file = std::string(folder) + "/report.txt";
    const std::string filterText = report(pages, "\n");
    FILE* out = fopen(file.c_str(), "w");
    if (!out)
        return 1;
    fwrite(filterText.data(), 1, filterText.size(), out);
    fclose(out);
    const std::string nativeText = report(pages, "\r\n");

    double bestNative = 1e9, bestFilter = 1e9;
    int printed = 0;
    size_t bytes = 0;
    for (int run = 0; run < runs; run++) {
        // The two take turns, so that a busy moment of the machine falls on both.
        const double native = printNative(nativeText, &printed, &bytes);
        const double filter = printFilter(file);
        if (native < 0 || filter < 0) {
            fprintf(stderr, "a print failed (native %.3f, filter %.3f)\n", native, filter);
            return 1;
        }
        bestNative = std::min(bestNative, native);
        bestFilter = std::min(bestFilter, filter);
    }
    unlink(file.c_str());
    rmdir(folder);
    printf("native WIN: print   %4d pages  %8.3f s  %6.2f ms a page  (%zu bytes of PostScript)\n", printed,
           bestNative, bestNative * 1000 / std::max(printed, 1), bytes);
    printf("texttopdf           %4d pages  %8.3f s  %6.2f ms a page\n", pages, bestFilter,
           bestFilter * 1000 / pages);
    printf("ratio native / texttopdf: %.2f x (best of %d runs)\n", bestNative / bestFilter, runs);
    stopPrintingToolkit();
    return 0;
}
