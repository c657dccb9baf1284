// Numbers at the edges of the doubles, run by the real zvcombined from a
// procedure: a value that overflowed to infinity has no digits, so every
// text form of it fails with the conversion error instead of showing (or
// writing to a file) a 0; digits beyond the doubles read as no number; ROUND
// to more or fewer decimals than a double can scale keeps the value or
// gives 0.
#include <gtest/gtest.h>

#include <string>

#include "support/testsupport.h"

namespace {

TEST(NumberEdges, AnInfiniteValueFailsEveryTextFormAndRoundKeepsItsRange)
{
    TempDir dir;
    writeFile(dir.file("edges.prc"),
              "10 OPEN #1: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
              "20 ON ERROR GOTO 900\n"
              "30 X = EXP(1000)\n"
              "40 PRINT #1: \"STR$ \";STR$(X)\n"
              "50 PRINT #1: \"PRINT\";X\n"
              "60 PRINT #1, USING 70: X\n"
              "70 FORM \"USING \",N 10\n"
              "80 PRINT #1: \"CNVRT$ \";CNVRT$(\"PIC(ZZZ#)\",X)\n"
              "90 OPEN #2: \"NAME=n.int,RECL=10,REPLACE\", INTERNAL, OUTPUT\n"
              "100 WRITE #2, USING 110: X\n"
              "110 FORM N 10\n"
              "120 PRINT #1: \"LREC\";LREC(2)\n"
              "125 PRINT #1: \"VAL\";VAL(RPT$(\"9\",400))\n"
              "130 PRINT #1: \"ROUND\";ROUND(1,400);ROUND(5,-400);ROUND(1E300,20);ROUND(2.5,0)\n"
              "140 CLOSE #1: : CLOSE #2:\n"
              "150 STOP\n"
              "900 PRINT #1: \"ERR\";ERR;LINE\n"
              "910 CONTINUE\n"
              "RUN\n"
              "SYSTEM 3\n");
    ProcessResult r = runZvcombined({"PROC", "edges.prc"}, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3) << r.standardError;
    EXPECT_EQ(readFile(dir.file("out.txt")),
              "ERR 2  40\r\n"      // STR$ overflows
              "PRINT\r\n"
              "ERR 726  50\r\n"    // PRINT cannot show it
              "ERR 726  60\r\n"    // nor PRINT USING
              "ERR 2  80\r\n"      // nor CNVRT$
              "ERR 726  100\r\n"   // and WRITE writes no record of it
              "LREC 0\r\n"
              "ERR 2  125\r\n"    // 400 digits are no number for VAL
              "ROUND 1  0  1E+300  3\r\n");
}

}  // namespace
