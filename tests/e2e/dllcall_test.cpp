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
    };
    for (auto& c : cases)
        EXPECT_EQ(runWithDll(dir, c.call), c.written) << c.call;
}

}  // namespace
