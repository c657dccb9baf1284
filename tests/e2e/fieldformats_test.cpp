// Numbers written to record fields and texts by FORM, through zvrun: each
// row of a table is a format and a value; the program writes the value,
// reads it back and shows the bytes the field got. Packed and zoned fields
// keep every digit they have room for, as the value has it; the decimal
// texts show 15 significant digits; a picture that begins with "*" fills
// its credit or debit positions with "*".
#include <string>

#include <gtest/gtest.h>

#include "support/testsupport.h"

namespace {

// Runs the program in a folder of its own; what it wrote to out.txt.
std::string outputOf(const std::string& program)
{
    TempDir dir;
    writeFile(dir.file("p.zv"), program);
    ProcessResult r = runProcess({zvrunPath(), "--rows", "4", dir.file("p.zv")}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    EXPECT_NE(r.standardOutput.find("STATUS=READY"), std::string::npos) << r.standardOutput;
    return readFile(dir.file("out.txt"));
}

// A row: the FORM item, the field's width in bytes, the value as typed, and
// what the program shows: the field's bytes in hexadecimal and whether the
// value read back is the value written ("SAME", else "DIFF" and the
// difference), or the error of the WRITE.
struct FormatRow {
    const char* item;
    int width;
    const char* value;
    const char* shown;
};

const FormatRow FORMAT_ROWS[] = {
    // PD w holds 2w - 1 digits: 15 in PD 8, 17 in PD 9, 19 in PD 10.
    {"PD 8", 8, "123456789012345", "123456789012345F SAME"},
    {"PD 8", 8, "999999999999999", "999999999999999F SAME"},
    {"PD 8", 8, "1000000000000000", "ERR 726"},
    {"PD 9", 9, "1234567890123456", "01234567890123456F SAME"},
    {"PD 9", 9, "-1234567890123456", "01234567890123456D SAME"},
    // 17 digits: the double nearest to them ends in 8.
    {"PD 9", 9, "12345678901234567", "12345678901234568F SAME"},
    {"PD 9.2", 9, "12345678901234.56", "01234567890123456F SAME"},
    {"PD 9", 9, "100000000000000000", "ERR 726"},
    {"PD 10.3", 10, "-1234567890123.456", "0001234567890123456D SAME"},
    // ZD keeps 16 significant digits; those after the 16th are "0".
    {"ZD 16", 16, "1234567890123456", "31323334353637383930313233343536 SAME"},
    {"ZD 16", 16, "-1234567890123456", "3132333435363738393031323334354F SAME"},
    {"ZD 16.2", 16, "12345678901234.56", "31323334353637383930313233343536 SAME"},
    {"ZD 16", 16, "123456789012345", "30313233343536373839303132333435 SAME"},
    {"ZD 16", 16, "9999999999999998", "39393939393939393939393939393938 SAME"},
    {"ZD 16", 16, "10000000000000000", "ERR 726"},
    {"ZD 17", 17, "12345678901234567", "3132333435363738393031323334353730 DIFF 2"},
    // Binary fields hold what their bytes hold.
    {"BH 4", 4, "2147483647", "7FFFFFFF SAME"},
    {"BH 4", 4, "2147483648", "ERR 726"},
    {"BH 4", 4, "-2147483647", "80000001 SAME"},
    {"B 4.2", 4, "-21474836.47", "01000080 SAME"},
    {"B 2", 2, "32767", "FF7F SAME"},
    {"B 2", 2, "32768", "ERR 726"},
    // Decimal text shows 15 significant digits, the rest as "0".
    {"N 16", 16, "123456789012345", "20313233343536373839303132333435 SAME"},
    {"N 15", 15, "999999999999999", "393939393939393939393939393939 SAME"},
    {"N 15", 15, "1000000000000000", "ERR 726"},
    {"N 17", 17, "1234567890123456", "2031323334353637383930313233343630 DIFF 4"},
    {"N 18.2", 18, "12345678901234.56", "2031323334353637383930313233342E3630 DIFF 0.04"},
};

TEST(FieldFormats, EachFormatKeepsTheDigitsItsFieldHolds)
{
    // Each row writes a record and reads it back, as the value and as its bytes.
    std::string program = "5 DIM F$*20, V$*30, B$*30, S$*40\n"
                          "10 OPEN #3: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                          "20 OPEN #1: \"NAME=t.int,RECL=20,REPLACE\", INTERNAL, OUTIN, RELATIVE\n"
                          "30 GOTO 1000\n"
                          "100 IF W = V THEN S$ = \"SAME\" ELSE S$ = \"DIFF \" & STR$(ROUND(W - V, 2))\n"
                          "110 PRINT #3: F$ & \"|\" & V$ & \"|\" & HEX$(B$) & \" \" & S$\n"
                          "120 RETURN\n"
                          "200 PRINT #3: F$ & \"|\" & V$ & \"|ERR \" & STR$(ERR)\n"
                          "210 RETURN\n";
    std::string expected;
    int line = 1000;
    for (const FormatRow& row : FORMAT_ROWS) {
        std::string item = row.item, number = std::to_string(line);
        auto next = [&](int step) { return std::to_string(line + step); };
        program += number + " F$ = \"" + item + "\" : V$ = \"" + row.value + "\" : V = VAL(V$)\n";
        program += next(1) + " WRITE #1, USING \"FORM " + item + "\": V IOERR " + next(5) + "\n";
        program += next(2) + " READ #1, USING \"FORM " + item + "\", REC=REC(1): W\n";
        program += next(3) + " REREAD #1, USING \"FORM C " + std::to_string(row.width) + "\": B$\n";
        program += next(4) + " GOSUB 100 : GOTO " + next(10) + "\n";
        program += next(5) + " GOSUB 200\n";
        expected += item + "|" + row.value + "|" + row.shown + "\r\n";
        line += 10;
    }
    program += std::to_string(line) + " CLOSE #1: : CLOSE #3:\n";
    EXPECT_EQ(outputOf(program), expected);
}

// The decimal texts (N, G, NZ, GZ, STR$, PIC) round at the 15th
// significant digit and write the digits after it as "0"; so do PRINT
// USING and CNVRT$.
TEST(FieldFormats, DecimalTextsShowFifteenSignificantDigits)
{
    std::string out = outputOf("10 OPEN #3: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                               "20 X = VAL(\"1234567890123456\") : Y = VAL(\"12345678901234567\")\n"
                               "30 PRINT #3: \"[\" & CNVRT$(\"N 17\", X) & \"]\"\n"
                               "40 PRINT #3: \"[\" & CNVRT$(\"G 17\", X) & \"]\"\n"
                               "50 PRINT #3: \"[\" & CNVRT$(\"NZ 17\", X) & \"]\"\n"
                               "60 PRINT #3: \"[\" & CNVRT$(\"GZ 17\", X) & \"]\"\n"
                               "70 PRINT #3: \"[\" & STR$(X) & \"]\"\n"
                               "80 PRINT #3: \"[\" & STR$(Y) & \"]\"\n"
                               "90 PRINT #3: \"[\" & CNVRT$(\"PIC(#################)\", X) & \"]\"\n"
                               "100 PRINT #3, USING 110: Y, -X\n"
                               "110 FORM \"[\", N 18, \"][\", PIC(-################), \"]\"\n"
                               "120 CLOSE #3:\n");
    EXPECT_EQ(out, "[ 1234567890123460]\r\n"
                   "[ 1234567890123460]\r\n"
                   "[ 1234567890123460]\r\n"
                   "[ 1234567890123460]\r\n"
                   "[1234567890123460]\r\n"
                   "[12345678901234600]\r\n"
                   "[01234567890123460]\r\n"
                   "[ 12345678901234600][-1234567890123460]\r\n");
}

// A picture that begins with "*" and ends in CR or DB fills the two sign
// positions with "*" for a value that is not negative.
TEST(FieldFormats, AnAsteriskPictureFillsItsCreditPositions)
{
    std::string out = outputOf("10 OPEN #3: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                               "20 PRINT #3: \"[\" & CNVRT$(\"PIC(**#.##CR)\", 1) & \"]\"\n"
                               "30 PRINT #3: \"[\" & CNVRT$(\"PIC(**#.##CR)\", -1) & \"]\"\n"
                               "40 PRINT #3: \"[\" & CNVRT$(\"PIC(**#.##DB)\", 12.5) & \"]\"\n"
                               "50 PRINT #3: \"[\" & CNVRT$(\"PIC(**#.##cr)\", 3) & \"]\"\n"
                               "60 PRINT #3: \"[\" & CNVRT$(\"PIC(ZZ#.##CR)\", 12.34) & \"]\"\n"
                               "70 PRINT #3, USING 80: 1, -2\n"
                               "80 FORM \"[\", PIC(**#.##DB), \"][\", PIC(**#.##DB), \"]\"\n"
                               "90 CLOSE #3:\n");
    EXPECT_EQ(out, "[**1.00**]\r\n"
                   "[**1.00CR]\r\n"
                   "[*12.50**]\r\n"
                   "[**3.00**]\r\n"
                   "[ 12.34  ]\r\n"
                   "[**1.00**][**2.00DB]\r\n");
}

}  // namespace
