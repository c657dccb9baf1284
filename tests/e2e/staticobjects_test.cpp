// staticobjects_test.cpp - the screen side's static objects (event tables,
// status-line records, status attributes and the list of status lines) are
// whole before the program's entry runs and gone only after everything that
// uses them: a whole run of zvcombined that uses each of them starts with
// the sanitizers' initialisation-order check on and ends without a report.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "support/testsupport.h"

namespace {

// A status line of eight fields, a grid, a window with a caption and a
// message in the status line, then the end of the process.
const char* const PROGRAM =
    "10 DIM H$(2)*8, W(2), F$(2)*8, N$(3)*8, A(3)\n"
    "20 H$(1)=\"Name\" : H$(2)=\"Amount\" : W(1)=12 : W(2)=8 : F$(1)=\"C 8\" : F$(2)=\"N 6\"\n"
    "30 N$(1)=\"a\" : N$(2)=\"b\" : N$(3)=\"c\" : A(1)=1 : A(2)=2 : A(3)=3\n"
    "40 PRINT FIELDS \"2,2,GRID 8/30,HEADERS\": (MAT H$, MAT W, MAT F$)\n"
    "50 PRINT FIELDS \"2,2,GRID 8/30,=\": (MAT N$, MAT A)\n"
    "60 OPEN #3: \"SROW=12,SCOL=10,EROW=16,ECOL=40,BORDER=S,CAPTION=Totals\", DISPLAY, OUTPUT\n"
    "70 PRINT #3, FIELDS \"1,1,C 10,R\": \"hello\"\n"
    "80 CLOSE #3:\n"
    "90 OPEN #1: \"name=ran.txt,replace\", DISPLAY, OUTPUT\n"
    "100 PRINT #1: \"ran\"\n"
    "110 CLOSE #1:\n"
    "RUN\n"
    "SYSTEM 7\n";

TEST(StaticObjects, ARunThatUsesThemStartsInOrderAndEndsWithoutAReport)
{
    TempDir dir;
    writeFile(dir.file("zv.sys"), "STATUSLINE ON\n");
    markUsedToday(dir.path());
    markAnotherSessionLive(dir.path());
    const char* inherited = getenv("ASAN_OPTIONS");
    const std::string options = std::string(inherited ? inherited : "") +
                                ":check_initialization_order=1:strict_init_order=1";
    const ProcessResult r = runProcess({zvcombinedPath(), "-zv.sys"}, dir.path(), PROGRAM, 120,
                                       {"ZV_STDIN=1", "ASAN_OPTIONS=" + options});
    EXPECT_EQ(r.exitCode, 7) << r.standardError;
    EXPECT_TRUE(fileExists(dir.file("ran.txt")));
    for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error"})
        EXPECT_EQ(r.standardError.find(report), std::string::npos) << report << "\n" << r.standardError;
}

}  // namespace
