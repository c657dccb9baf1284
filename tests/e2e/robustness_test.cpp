// Malformed program texts end in a compile error or a runtime error number,
// never in a write outside a buffer or a crash (the test build runs with
// AddressSanitizer, which ends the tool with a report on the first fault).
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/testsupport.h"

namespace {

std::string repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; i++)
        result += text;
    return result;
}

// The last line zvrun wrote: the run's outcome.
std::string outcomeOf(const ProcessResult& r)
{
    std::string out = r.standardOutput;
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out.substr(out.rfind('\n') == std::string::npos ? 0 : out.rfind('\n') + 1);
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
        {"nested string functions around an argument that fails both ways",
         "10 A$ = \"AB\"\n20 PRINT " + repeat("STR$(", 60) + "A$; FN" + repeat(")", 60) + "\n", "COMPILE 20 1026"},
        {"string and numeric functions nested in turn around a bad argument",
         "10 X = " + repeat("LEN(STR$(", 30) + "1; 2" + repeat("))", 30) + "\n", "COMPILE 10 1026"},
    };
    for (const MalformedCase& c : cases) {
        TempDir dir;
        writeFile(dir.file("p.zv"), c.program);
        ProcessResult r = runProcess({zvrunPath(), "--rows", "2", dir.file("p.zv")}, dir.path());
        EXPECT_EQ(r.exitCode, 0) << c.what << "\n" << r.standardError;
        EXPECT_EQ(outcomeOf(r), c.outcome) << c.what;
    }
}

// Masks whose literals no key can type, or which under SELECT would choose
// for the user, never keep the field editor from reading keys: Enter, or
// attention when the keys run out, ends every input.
TEST(Robustness, MaskedFieldsWithUntypableLiteralsReadTheirKeys)
{
    const struct {
        const char* what;
        std::string program;
        std::string keys;
        std::string outcome;
    } cases[] = {
        {"FMT(29) under SELECT", "10 INPUT SELECT \"1,1,FMT(29)\": A$\n20 PRINT \"[\"; A$; \"]\"\n", "\\r",
         "ERR=0 LINE=00000:00 STATUS=READY EXIT=0"},
        {"FMT(2-9) under SELECT", "10 INPUT SELECT \"1,1,FMT(2-9)\": A$\n", "\\r", "ERR=0 LINE=00000:00 STATUS=READY EXIT=0"},
        {"FMT(250-99) under SELECT without keys", "10 INPUT SELECT \"1,1,FMT(250-99)\": A$\n", "",
         "ERR=0 LINE=00000:00 STATUS=ATTN EXIT=0"},
        {"PIC with Escape in RINPUT", "10 RINPUT FIELDS \"1,1,PIC(X\" & CHR$(27) & \")\": A$\n", "\\r",
         "ERR=0 LINE=00000:00 STATUS=READY EXIT=0"},
        {"PIC with Escape under SELECT", "10 X = 1\n20 INPUT SELECT \"1,1,PIC(#.\" & CHR$(27) & \"#)\": X\n", "\\r",
         "ERR=0 LINE=00000:00 STATUS=READY EXIT=0"},
        {"PIC with Escape without keys", "10 RINPUT FIELDS \"1,1,PIC(#.\" & CHR$(27) & \"#)\": X\n", "",
         "ERR=0 LINE=00000:00 STATUS=ATTN EXIT=0"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir.file("p.zv"), c.program);
        ProcessResult r = runProcess({zvrunPath(), "--keys", c.keys, dir.file("p.zv")}, dir.path());
        EXPECT_EQ(r.exitCode, 0) << c.what << "\n" << r.standardError;
        EXPECT_EQ(outcomeOf(r), c.outcome) << c.what << "\n" << r.standardOutput;
    }
}

// A run that leaves blocks of the allocator behind names them in its report.
// Runs that end every way a run can end: at the end, on an error inside a
// function with parameters, on attention while it waits for a key, with
// files open and a printer unit used.
TEST(Robustness, RunsLeaveNoBlockBehind)
{
    const char* const programs[] = {
        "10 DIM A(3), B$*40\n20 B$ = RPT$(\"Q\", 30)\n30 MAT A = (2)\n40 PRINT SUM(A); LEN(B$)\n",
        "10 DEF FNQ(X) = 1 / 0\n20 Y = FNQ(1)\n",
        "10 DEF FNQ(X) = FNQ(X)\n20 Y = FNQ(1)\n",
        "10 OPEN #1: \"NAME=r.int, RECL=32, REPLACE\", INTERNAL, OUTIN, RELATIVE\n20 WRITE #1: \"A\", 1\n"
        "30 OPEN #2: \"NAME=d.txt, REPLACE\", DISPLAY, OUTPUT\n40 PRINT #2: \"X\"\n50 INPUT A\n",
        "10 PRINT #255: \"P\"\n20 X = 1 / 0\n",
        "20 B$ = RPT$(\"Q\", 300)\n10 DIM B$*300\n30 GOSUB 40\n40 RETURN\n50 RETURN\n",
    };
    for (const char* program : programs) {
        TempDir dir;
        writeFile(dir.file("p.zv"), program);
        ProcessResult r =
            runProcess({"/usr/bin/env", "TMPDIR=" + dir.path(), zvrunPath(), "--rows", "2", dir.file("p.zv")}, dir.path());
        EXPECT_EQ(r.exitCode, 0) << program << r.standardError;
        EXPECT_EQ(readFile(dir.file("zv-electric-fence-leaks.txt")), "0 blocks never freed\n") << program;
    }
    TempDir dir;
    ProcessResult r = runZvcombined({}, dir.path(), "SYSTEM 5\n");
    EXPECT_EQ(r.exitCode, 5) << r.standardError;
    EXPECT_EQ(readFile(dir.file("zv-electric-fence-leaks.txt")), "0 blocks never freed\n");
}

// Each damaged program file of the fuzz fixtures (tests/fuzz/damaged), LOADed
// and RUN in zvcombined, then STATUS or LIST at the prompt and the end of the
// session: the session ends with the code SYSTEM gives, whatever the run
// left behind (a run stopped inside a function call keeps its parameters
// bound until exit processing frees the programs), and leaves no block.
TEST(Robustness, DamagedProgramFilesEndTheSessionCleanly)
{
    const std::string fixtures = std::string(ZV_SOURCE_DIR) + "/tests/fuzz/damaged";
    std::vector<std::string> names;
    if (DIR* folder = opendir(fixtures.c_str())) {
        while (dirent* e = readdir(folder))
            if (std::string(e->d_name).size() > 3 && std::string(e->d_name).rfind(".zv") == strlen(e->d_name) - 3)
                names.push_back(e->d_name);
        closedir(folder);
    }
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 14u) << fixtures;
    for (const std::string& name : names) {
        for (const char* command : {"STATUS", "LIST"}) {
            SCOPED_TRACE(name + " then " + command);
            TempDir dir;
            writeFile(dir.file("damaged.zv"), readFile(fixtures + "/" + name));
            ProcessResult r =
                runZvcombined({}, dir.path(), std::string("LOAD damaged\nRUN\n") + command + "\nSYSTEM 3\n", 120);
            EXPECT_FALSE(r.timedOut);
            EXPECT_EQ(r.exitCode, 3) << r.standardError;
            EXPECT_EQ(readFile(dir.file("zv-electric-fence-leaks.txt")), "0 blocks never freed\n");
        }
    }
}

// Every run the tests start is checked for a report that names a block.
TEST(Robustness, ALeakReportThatNamesABlockFailsTheTest)
{
    TempDir dir;
    writeFile(dir.file("zv-electric-fence-leaks.txt"), "0 blocks never freed\n");
    EXPECT_NONFATAL_FAILURE(
        runProcess({"/bin/sh", "-c", "printf '1 blocks never freed\\nx.cpp line 3: 8 bytes\\n' >zv-electric-fence-leaks.txt"},
                   dir.path()),
        "x.cpp line 3: 8 bytes");
    // A report an earlier run left is not taken for the next run's.
    runProcess({"/bin/true"}, dir.path());
    EXPECT_FALSE(fileExists(dir.file("zv-electric-fence-leaks.txt")));
}

}  // namespace
