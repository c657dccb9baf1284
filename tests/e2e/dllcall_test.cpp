// The numeric function DLL from a program in the real zvcombined: the test
// library changes the program's variables in place; a missing library or
// function stops the program with 331 or 332.
#include <gtest/gtest.h>

#include <string>

#include "support/testsupport.h"

namespace {

// Runs the program lines and writes ERR and the values named to out.txt.
std::string runWithDll(const TempDir& dir, const std::string& call)
{
    std::string input = "5 DIM M(3)\n"
                        "10 LET N=2.5\n"
                        "12 LET A$=\"abc\"\n"
                        "14 LET M(2)=7\n"
                        "20 ON ERROR GOTO 40\n"
                        "30 " + call + "\n"
                        "40 OPEN #1: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                        "50 PRINT #1: ERR; N; A$; M(2)\n"
                        "60 CLOSE #1:\n"
                        "RUN\nSYSTEM\n";
    ProcessResult r = runZvcombined({}, dir.path(), input);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    return readFile(dir.file("out.txt"));
}

TEST(DllFunction, ChangesTheProgramsVariablesAndFailsWithItsErrors)
{
    TempDir dir;
    const std::string library = ZV_TEST_DLL;
    struct {
        std::string call;
        std::string written;
    } cases[] = {
        {"LET X=DLL(\"" + library + "\",\"transform\",N,A$,MAT M)", " 0  5 ABC 14\r\n"},
        {"LET X=DLL(\"" + dir.file("none.dll") + "\",\"transform\",N)", " 331  2.5 abc 7\r\n"},
        {"LET X=DLL(\"" + library + "\",\"missing\",N)", " 332  2.5 abc 7\r\n"},
        // An empty name names no library, not the runtime's own process.
        {"LET X=DLL(\"\",\"getpid\")", " 331  2.5 abc 7\r\n"},
        {"LET X=DLL(\"\",\"abort\")", " 331  2.5 abc 7\r\n"},
    };
    for (auto& c : cases)
        EXPECT_EQ(runWithDll(dir, c.call), c.written) << c.call;
}

// What a program sees of a library's answer, as include/zvdll.h says: only
// a return value from 320 to 449 is its error, whatever else the function
// returns is success; result word 0 from 100 to 9999 is an error of its own,
// with CNT the argument in result word 1 + 3.
TEST(DllFunction, OnlyReturnsFrom320To449AndResultWordsFrom100To9999AreErrors)
{
    TempDir dir;
    const std::string library = ZV_TEST_DLL;
    const struct {
        const char* returned;   // the return value, result word 0, result word 1
        const char* seen;       // ERR and CNT
    } cases[] = {
        {"0, 0, 0", " 0  0"},      {"1, 0, 0", " 0  0"},      {"5, 0, 0", " 0  0"},
        {"319, 0, 0", " 0  0"},    {"320, 0, 0", " 320  0"},  {"449, 0, 0", " 449  0"},
        {"450, 0, 0", " 0  0"},    {"-1, 0, 0", " 0  0"},     {"0, 99, 0", " 0  0"},
        {"0, 100, 2", " 100  5"},  {"0, 4152, 0", " 4152  3"}, {"0, 9998, 1", " 9998  4"},
        {"0, 10000, 0", " 0  0"},  {"400, 4152, 1", " 400  0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.returned);
        std::string input = "10 ON ERROR GOTO 30\n"
                            "20 LET X=DLL(\"" + library + "\",\"answer\"," + c.returned + ")\n"
                            "30 LET C=CNT\n"
                            "40 OPEN #1: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                            "50 PRINT #1: ERR; C\n"
                            "60 CLOSE #1:\n"
                            "RUN\nSYSTEM\n";
        ProcessResult r = runZvcombined({}, dir.path(), input);
        EXPECT_EQ(r.exitCode, 0) << r.standardError;
        EXPECT_EQ(readFile(dir.file("out.txt")), std::string(c.seen) + "\r\n");
    }
}

// A library that reports an interruption in an unattended run: nobody can
// answer the stop, the process ends with 255, and the log names the call
// and its line.
TEST(DllFunction, AnInterruptionInAnUnattendedRunNamesTheCallAndItsLine)
{
    TempDir dir;
    const std::string library = ZV_TEST_DLL;
    writeFile(dir.file("cfg.sys"), "LOGGING 10, " + dir.file("zv.log") + " UNATTENDED\n");
    writeFile(dir.file("run.prc"), "10 DIM A$*200\n"
                                   "20 LET A$=\"" + library + "\"\n"
                                   "30 LET X=DLL(A$, \"interrupted\", N)\n"
                                   "40 PRINT \"AFTER\"\n"
                                   "RUN\n"
                                   "SYSTEM 3\n");
    markUsedToday(dir.path());
    markAnotherSessionLive(dir.path());
    ProcessResult r = runProcess({zvcombinedPath(), "-" + dir.file("cfg.sys"), "PROC", "run.prc"}, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 255) << r.standardError;
    std::string log = readFile(dir.file("zv.log"));
    EXPECT_NE(log.find("Input attempted in unattended mode while processing the interruption that DLL(\"" + library +
                       "\", \"interrupted\", ...) reported at line 00030"),
              std::string::npos)
        << log;
}

}  // namespace
