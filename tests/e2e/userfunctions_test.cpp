// User functions as people write them, run by the real zvcombined from a
// procedure, entered and again from the program file they were saved to.
#include <gtest/gtest.h>

#include <string>

#include "support/testsupport.h"

namespace {

// An array parameter (MAT name) is the caller's array: the function sees its
// dimensions and elements and its writes reach the caller; MAT name is an
// argument in any expression (LET, IF, concatenation), not only in PRINT.
TEST(UserFunctionsProcess, AnArrayParameterIsTheCallersArray)
{
    TempDir dir;
    const std::string program =
        "10 DEF FNTOTAL(MAT AMOUNT)\n"
        "20   AMOUNT(UDIM(MAT AMOUNT)) = SUM(MAT AMOUNT)\n"
        "30   FNTOTAL = UDIM(MAT AMOUNT)\n"
        "40 FNEND\n"
        "50 DEF FNFIRST$(MAT NAME$) = NAME$(1)\n"
        "60 DIM PRICE(4), ITEM$(2)*10\n"
        "70 PRICE(1) = 2.5 : PRICE(2) = 4 : PRICE(3) = 1.25 : ITEM$(1) = \"SOAP\"\n"
        "80 OPEN #1: \"NAME=out.txt,USE\", DISPLAY, OUTPUT\n"
        "90 LET COUNT = FNTOTAL(MAT PRICE)\n"
        "100 IF FNFIRST$(MAT ITEM$) = \"SOAP\" THEN PRINT #1: COUNT; PRICE(4); FNFIRST$(MAT ITEM$) & \"!\"\n"
        "110 CLOSE #1:\n";
    writeFile(dir.file("fn.prc"), program + "RUN\nSAVE fn\nCLEAR\nLOAD fn\nRUN\nSYSTEM 3\n");
    ProcessResult r = runZvcombined({"PROC", "fn.prc"}, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3) << r.standardError;
    EXPECT_EQ(readFile(dir.file("out.txt")), " 4  7.75 SOAP!\r\n 4  7.75 SOAP!\r\n");
}

}  // namespace
