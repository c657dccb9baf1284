// multivaluefields_test.cpp - the real zvcombined in GUI mode with a GRID
// and a COMBO field in the same FIELDS statements: a group of arrays for
// the grid and an array for the combo, "=", "+" and "-" in turn, then
// RINPUT of the grid's cells, the combo's text and a plain field, with the
// values back in the program's variables.
#include <gtest/gtest.h>
#include <string>

#include "support/testsupport.h"

namespace {

const char* const PROGRAM =
    "10 DIM H$(2)*8, W(2), F$(2)*8, N$(2)*8, A(2), L$(2)*8, N1$(1)*8, A1(1), L1$(1)*8\n"
    "20 DIM N2$(1)*8, A2(1), L2$(1)*8, RN$(4)*8, RA(4), X$*8, Y$*6\n"
    "30 H$(1)=\"Name\" : H$(2)=\"Amount\" : W(1)=10 : W(2)=8 : F$(1)=\"C 8\" : F$(2)=\"N 6\"\n"
    "40 N$(1)=\"R1\" : N$(2)=\"R2\" : A(1)=10 : A(2)=20 : L$(1)=\"red\" : L$(2)=\"green\"\n"
    "50 N1$(1)=\"LAST\" : A1(1)=99 : L1$(1)=\"last\" : N2$(1)=\"FIRST\" : A2(1)=1 : L2$(1)=\"first\"\n"
    "60 PRINT FIELDS \"2,2,GRID 6/40,HEADERS\": (MAT H$, MAT W, MAT F$)\n"
    "70 PRINT FIELDS \"2,2,GRID 6/40,=;10,2,COMBO 8,=\": (MAT N$, MAT A), MAT L$\n"
    "80 PRINT FIELDS \"2,2,GRID 6/40,+;10,2,COMBO 8,+\": (MAT N1$, MAT A1), MAT L1$\n"
    "90 PRINT FIELDS \"2,2,GRID 6/40,-;10,2,COMBO 8,-\": (MAT N2$, MAT A2), MAT L2$\n"
    "100 X$=\"blue\" : Y$=\"abc\"\n"
    "110 RINPUT FIELDS \"2,2,GRID 6/40,CELL,ALLR,NOWAIT;10,2,COMBO 8;12,2,C 6\": (MAT RN$, MAT RA), X$, Y$\n"
    "120 OPEN #1: \"name=out.txt,replace\", DISPLAY, OUTPUT\n"
    "130 FOR I=1 TO 4 : PRINT #1: RN$(I);RA(I) : NEXT I\n"
    "140 PRINT #1: X$;\"|\";Y$;\"|\";CURFLD\n"
    "150 CLOSE #1:\n"
    "RUN\nSYSTEM 7\n";

// The NOWAIT grid ends the input at once: every field goes back as the
// output statements left it.
TEST(MultiValueFields, AGridAndAComboFilledTogetherGiveTheirValuesBack)
{
    TempDir dir;
    writeFile(dir.file("run.prc"), PROGRAM);
    ProcessResult r = runZvcombined({"PROC", "run.prc"}, dir.path());
    EXPECT_EQ(r.exitCode, 7) << r.standardError;
    EXPECT_EQ(readFile(dir.file("out.txt")),
              "FIRST    1\r\nR1       10\r\nR2       20\r\nLAST     99\r\nblue|abc   | 1\r\n");
}

}  // namespace
