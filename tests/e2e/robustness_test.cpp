// Malformed program texts end in a compile error or a runtime error number,
// never in a write outside a buffer or a crash (the test build runs with
// AddressSanitizer, which ends the tool with a report on the first fault).
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/testsupport.h"

namespace {

std::string zvrunPath()
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, n) : std::string();
    return dir.substr(0, dir.rfind('/') + 1) + "zvrun";
}

std::string repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; i++)
        result += text;
    return result;
}

struct MalformedCase {
    const char* what;
    std::string program;
    std::string outcome;   // the last line zvrun writes
};

TEST(Robustness, MalformedProgramsEndInAnErrorNumber)
{
    const MalformedCase cases[] = {
        {"long expression", "10 X = " + repeat("1 + ", 256) + "1\n", "COMPILE 10 1050"},
        {"long string literal", "10 PRINT \"" + std::string(512, 'A') + "\"\n", "COMPILE 10 1050"},
        {"long file-number expression", "10 PRINT #" + repeat("1 + ", 260) + "1: 2\n", "COMPILE 10 1050"},
        {"long ON selector", "10 ON " + repeat("1 + ", 260) + "1 GOTO 10\n", "COMPILE 10 1050"},
        {"long MAT scalar", "10 DIM A(2)\n20 MAT A = (1)" + std::string(200, 'X') + "\n", "COMPILE 20 1050"},
        {"WHILE cut short", "10 WH\n", "COMPILE 10 1000"},
        {"UNTIL cut short", "10 UN\n", "COMPILE 10 1000"},
        {"UNT", "10 UNT\n", "COMPILE 10 1000"},
        {"WHIL", "10 WHIL\n", "COMPILE 10 1000"},
        {"DIM after the first use", "20 B$ = RPT$(\"Q\", 300)\n30 PRINT LEN(B$)\n10 DIM B$*300\n",
         "ERR=0 LINE=00000:00 STATUS=READY EXIT=0"},
        {"error inside a function with parameters", "10 DEF FNQ(X) = 1 / 0\n20 Y = FNQ(1)\n",
         "ERR=6 LINE=00010:03 STATUS=ERROR EXIT=0"},
        {"recursion", "10 DEF FNQ(X) = FNQ(X)\n20 Y = FNQ(1)\n", "ERR=9002 LINE=00010:03 STATUS=ERROR EXIT=0"},
        {"array too large", "10 DIM A(300,300)\n20 A(300,300) = 1\n", "ERR=2083 LINE=00000:00 STATUS=ERROR EXIT=0"},
        {"nested string functions", "10 X$ = " + repeat("STR$(", 26) + "1" + repeat(")", 26) + "\n", "COMPILE 10 1042"},
        {"deeply nested string functions", "10 X$ = " + repeat("STR$(", 190) + "1" + repeat(")", 190) + "\n",
         "COMPILE 10 1050"},
    };
    for (const MalformedCase& c : cases) {
        TempDir dir;
        writeFile(dir.file("p.zv"), c.program);
        ProcessResult r = runProcess({zvrunPath(), "--rows", "2", dir.file("p.zv")}, dir.path());
        EXPECT_EQ(r.exitCode, 0) << c.what << "\n" << r.standardError;
        std::string out = r.standardOutput;
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        std::string last = out.substr(out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1);
        EXPECT_EQ(last, c.outcome) << c.what;
    }
}

}  // namespace
