// Dates read from texts as people type them, run by the real zvcombined from
// a procedure: a text whose day, month or year is not what the mask asks
// for is no date (DAYS gives 0), never the 1st of the month or this year's;
// a text that ends early leaves the rest to today.
#include <gtest/gtest.h>

#include <string>

#include "support/testsupport.h"

namespace {

TEST(DateTexts, ATextThatDoesNotFitTheMaskIsNoDate)
{
    TempDir dir;
    writeFile(dir.file("dates.prc"),
              "10 OPEN #1: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
              "20 PRINT #1: DAYS(\"December 09, 2026\",\"MONTH D, CCYY\"); DAYS(\"December 9, 2026\",\"MONTH D, CCYY\")\n"
              "30 PRINT #1: DAYS(\"12/09/2026\",\"MM/DD/CCYY\"); DAYS(\"12/9/2026\",\"MM/DD/CCYY\")\n"
              "40 PRINT #1: DAYS(\"Dec 09 26\",\"M3 D Y\"); DAYS(\"Dez 09 26\",\"M3 D Y\")\n"
              "50 PRINT #1: DATE$(DAYS(\"12/09\",\"M/D/Y\"),\"M/D\"); DATE(DAYS(\"12/09\",\"M/D/Y\"),\"Y\") - DATE(\"Y\")\n"
              "60 CLOSE #1:\n"
              "RUN\n"
              "SYSTEM 3\n");
    ProcessResult r = runZvcombined({"PROC", "dates.prc"}, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3) << r.standardError;
    EXPECT_EQ(readFile(dir.file("out.txt")),
              " 46364  0\r\n"
              " 46364  0\r\n"
              " 9839  0\r\n"
              "12/09 0\r\n");
}

}  // namespace
