// End-to-end runs of LIBRARY: functions linked from other program files,
// their calls and errors, RELEASE, resident libraries across CHAIN, and
// the libraries a run leaves behind.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/testsupport.h"

namespace {

ProcessResult zvrunIn(const TempDir& dir, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv{zvrunPath()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProcess(argv, dir.path());
}

// The console's lines that are not empty, and the outcome line.
std::vector<std::string> shown(const ProcessResult& r)
{
    std::vector<std::string> lines = splitLines(r.standardOutput);
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    return lines;
}

// Saves the program text as the program file NAME.zv in the folder.
void saveProgram(const TempDir& dir, const std::string& name, const std::string& text)
{
    writeFile(dir.file(name + ".txt"), text);
    ProcessResult r = zvrunIn(dir, {"--rows", "2", "--save", name, dir.file(name + ".txt")});
    ASSERT_EQ(r.standardOutput.rfind("COMPILE", 0), std::string::npos) << r.standardOutput;
    ASSERT_EQ(r.standardOutput.rfind("SAVE", 0), std::string::npos) << r.standardOutput;
}

std::vector<std::string> run(const TempDir& dir, const std::string& text, std::vector<std::string> options = {})
{
    writeFile(dir.file("main.txt"), text);
    std::vector<std::string> arguments{"--rows", "6"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back(dir.file("main.txt"));
    return shown(zvrunIn(dir, arguments));
}

const char* const LIBRARY_TEXT =
    "10 DEF FNADD(A, B) = A + B + K\n"
    "20 DEF FNNAME$*20(&N$)\n"
    "30 N$ = N$ & \"!\" : FNNAME$ = \"LIB:\" & N$\n"
    "40 FNEND\n"
    "50 DEF FNDIV(X) = 1 / X\n"
    "60 DEF FNCOUNT\n"
    "70 K = K + 1 : FNCOUNT = K\n"
    "80 FNEND\n";

// A function named in LIBRARY runs in the library: its parameters, its own
// variables, a by-reference argument that reaches the caller, and the
// caller's expression going on with the value.
TEST(Library, FunctionsFromAnotherProgramFile)
{
    TempDir dir;
    saveProgram(dir, "lib", LIBRARY_TEXT);
    EXPECT_EQ(run(dir, "10 LIBRARY \"LIB\": FNADD, FNNAME$\n"
                       "20 K = 100 : N$ = \"X\"\n"
                       "30 PRINT FNADD(2, 3) * 10; FNNAME$(N$); N$; K\n"),
              (std::vector<std::string>{" 50 LIB:X!X! 100", "ERR=0 LINE=00000:00 STATUS=READY EXIT=0"}));
    // The library's name with its extension names the same file; without a
    // name, the first loaded program that defines it, once the call has
    // loaded the library.
    EXPECT_EQ(run(dir, "10 LIBRARY \"lib.zv\": FNADD\n20 PRINT FNADD(1, 1)\n30 LIBRARY : FNADD\n40 PRINT FNADD(2, 2)\n"),
              (std::vector<std::string>{" 2", " 4", "ERR=0 LINE=00000:00 STATUS=READY EXIT=0"}));
}

// A library named alone is loaded at once; one named with its functions is
// loaded at the first call. Errors of linking and loading stop the run at
// the LIBRARY statement or at the call.
TEST(Library, LinkingAndLoadingErrors)
{
    TempDir dir;
    saveProgram(dir, "lib", LIBRARY_TEXT);
    struct Case { const char* program; const char* outcome; } cases[] = {
        {"10 LIBRARY \"LIB\":\n20 LIBRARY : FNADD\n30 PRINT FNADD(1, 2)\n", "ERR=0 LINE=00000:00 STATUS=READY EXIT=0"},
        {"10 LIBRARY \"LIB\": FNNONE\n20 PRINT FNNONE(1)\n", "ERR=2272 LINE=00020:01 STATUS=ERROR EXIT=0"},
        {"10 LIBRARY \"LIB\":\n20 LIBRARY \"LIB\": FNNONE\n", "ERR=2272 LINE=00020:01 STATUS=ERROR EXIT=0"},
        {"10 LIBRARY \"NONE\": FNADD\n20 PRINT FNADD(1, 2)\n", "ERR=2270 LINE=00020:01 STATUS=ERROR EXIT=0"},
        {"10 LIBRARY \"NONE\":\n", "ERR=2270 LINE=00010:01 STATUS=ERROR EXIT=0"},
        {"10 LIBRARY : FNADD\n", "ERR=2272 LINE=00010:01 STATUS=ERROR EXIT=0"},
        {"10 LIBRARY \"LIB\": FNADD\n20 PRINT FNADD(1)\n", "ERR=301 LINE=00020:01 STATUS=ERROR EXIT=0"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = run(dir, c.program);
        ASSERT_FALSE(lines.empty()) << c.program;
        EXPECT_EQ(lines.back(), c.outcome) << c.program;
    }
}

// LIBRARY RELEASE names the library after the word: the function is
// linked with the library marked to go when nothing links to it, and a
// library that retains its values refuses the mark.
TEST(Library, ReleaseLinkageWithALibraryName)
{
    TempDir dir;
    saveProgram(dir, "lib", LIBRARY_TEXT);
    saveProgram(dir, "keep", std::string("5 OPTION RETAIN\n") + LIBRARY_TEXT);
    const std::string ready = "ERR=0 LINE=00000:00 STATUS=READY EXIT=0";
    EXPECT_EQ(run(dir, "10 LIBRARY RELEASE, \"LIB\": FNADD\n20 PRINT FNADD(1, 2)\n"),
              (std::vector<std::string>{" 3", ready}));
    EXPECT_EQ(run(dir, "10 L$ = \"LIB\"\n20 LIBRARY RELEASE, L$: FNADD, FNCOUNT\n30 PRINT FNADD(2, 2); FNCOUNT\n"),
              (std::vector<std::string>{" 4  1", ready}));
    EXPECT_EQ(run(dir, "10 LIBRARY RELEASE, \"KEEP\": FNCOUNT\n", {"--resident", "keep"}),
              (std::vector<std::string>{"ERR=2278 LINE=00010:01 STATUS=ERROR EXIT=0"}));
    // The statement lists back as it was written and runs from a saved file.
    saveProgram(dir, "rel", "10 LIBRARY RELEASE, \"LIB\": FNADD\n20 PRINT FNADD(5, 5)\n");
    EXPECT_EQ(shown(zvrunIn(dir, {"--rows", "6", "--load", "rel"})), (std::vector<std::string>{" 10", ready}));
}

// An error inside a library function stops the run there, at the
// library's line.
TEST(Library, AnErrorInsideALibraryFunction)
{
    TempDir dir;
    saveProgram(dir, "lib", LIBRARY_TEXT);
    EXPECT_EQ(run(dir, "10 LIBRARY \"LIB\": FNDIV\n20 PRINT FNDIV(4)\n30 PRINT FNDIV(0)\n"),
              (std::vector<std::string>{" 0.25", "ERR=6 LINE=00050:03 STATUS=ERROR EXIT=0"}));
}

// A library loaded with LOAD RESIDENT stays across CHAIN, with its values
// when it retains them and reset when it does not; one named only by
// LIBRARY goes at the end of the run and is loaded afresh by the next one.
TEST(Library, ResidentLibrariesStayAcrossRuns)
{
    TempDir dir;
    saveProgram(dir, "lib", LIBRARY_TEXT);
    saveProgram(dir, "keep", std::string("5 OPTION RETAIN\n") + LIBRARY_TEXT);
    saveProgram(dir, "next", "10 LIBRARY \"KEEP\": FNCOUNT\n20 LIBRARY \"LIB\": FNADD\n"
                             "30 PRINT \"NEXT\"; FNCOUNT; FNADD(0, 0)\n");
    const std::string first = "10 LIBRARY \"KEEP\": FNCOUNT\n20 LIBRARY \"LIB\": FNADD\n"
                              "30 PRINT \"FIRST\"; FNCOUNT; FNCOUNT; FNADD(1, 1)\n40 CHAIN \"NEXT\"\n";
    const std::string ready = "ERR=0 LINE=00000:00 STATUS=READY EXIT=0";
    EXPECT_EQ(run(dir, first, {"--resident", "keep"}), (std::vector<std::string>{"FIRST 1  2  2", "NEXT 3  0", ready}));
    // Without OPTION RETAIN the resident library starts each run afresh.
    saveProgram(dir, "count", "10 LIBRARY \"LIB\": FNCOUNT\n20 PRINT \"COUNT\"; FNCOUNT\n");
    EXPECT_EQ(run(dir, "10 LIBRARY \"LIB\": FNCOUNT\n20 PRINT FNCOUNT; FNCOUNT\n30 CHAIN \"COUNT\"\n", {"--resident", "lib"}),
              (std::vector<std::string>{" 1  2", "COUNT 1", ready}));
    EXPECT_EQ(run(dir, "10 LIBRARY \"LIB\": FNCOUNT\n20 PRINT FNCOUNT; FNCOUNT\n30 CHAIN \"COUNT\"\n"),
              (std::vector<std::string>{" 1  2", "COUNT 1", ready}));
}

}  // namespace
