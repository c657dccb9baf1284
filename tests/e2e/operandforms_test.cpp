// Every operand form in every list of the grammar, run through the real
// compiler and interpreter (zvrun): statement x operand form x value or
// target. Each case shows the value where it belongs, or the error number
// the language gives for that form; a system error (920, 9301, 9302) is
// never one of them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/testsupport.h"

namespace {

// The arrays and scalars every case starts with: one- and two-dimensional,
// string and numeric, and the subscripts I and J as variables.
const char* const PRELUDE =
    "10 DIM A$(3)*8, N(3), B$(2,2)*4, M(2,2), S$*8, L$*12\n"
    "20 A$(2) = \"B-220\" : N(2) = 17 : B$(1,2) = \"xy\" : M(2,1) = 5 : I = 2 : J = 1 : S$ = \"s\" : X = 3\n";

// A file of internal records for the record statements.
const char* const OPEN_RECORDS = "30 OPEN #1: \"NAME=r.int,RECL=64,REPLACE\", INTERNAL, OUTIN, RELATIVE\n";

// A window of its own on the console.
const char* const OPEN_WINDOW = "30 OPEN #3: \"SROW=3,SCOL=2,EROW=4,ECOL=40\", DISPLAY, OUTPUT\n";

// One row of a table. The tables fill it by position, so the order of the fields is part of every
// row. The first two strings are used only in failure messages; the other three decide what is run
// and what must come out.
struct Case {
    const char* statement;   // the statement (or kind of statement) under test
    const char* form;        // the operand form and whether it gives or takes a value
    std::string lines;       // the lines after the prelude
    // What is typed while the program runs; "" for a program that reads nothing, never null, since
    // runCase looks at the first character. The backslash is doubled in the C++ source, so zvrun
    // itself receives the text \r or \x09 and turns it into a key.
    const char* keys;
    // Compared as a whole, so it holds each row the program shows and the status line at the end.
    // A program refused when its lines are entered has only its "COMPILE line error" row, with no
    // status line after it.
    std::string outcome;     // zvrun's output without its empty rows
};

// zvrun's output with the empty rows of the console left out.
std::string withoutEmptyRows(const std::string& text)
{
    // Only rows of no characters at all are dropped; a row that splitLines gives back with blanks
    // in it stays. The order of the rows is still compared, but not how far down the screen they
    // stand: "\n\nab\n\nERR=0\n" and "ab\nERR=0\n" both become "ab\nERR=0\n".
    std::string kept;
    for (const std::string& row : splitLines(text))
        if (!row.empty())
            kept += row + "\n";
    // Each row that is kept ends in one newline, also a last row that had none, so the expected
    // texts in the tables must all end in "\n".
    return kept;
}

// Runs the prelude and the case's lines as typed, and again from the program
// file they were saved to: both runs must show the same.
std::string runCase(const Case& c)
{
    const std::string program = std::string(PRELUDE) + c.lines;
    // Both runs are given these same options. The screen size and the keys must not differ between
    // them, or their outputs could not be compared character by character below.
    std::vector<std::string> options{"--rows", "8"};
    // Without keys the option is left out altogether, rather than passed with an empty argument.
    if (*c.keys) {
        options.push_back("--keys");
        options.push_back(c.keys);
    }
    // A new directory for each case, which is also the working directory of the run. Names such as
    // r.int and t.txt are relative and recur in many cases, so a shared directory would let one
    // case meet the files of another.
    TempDir dir;
    writeFile(dir.file("p.zv"), program);
    std::vector<std::string> argv{zvrunPath()};
    // The tool and the common options. Both command lines start as copies of this one, so they
    // differ only in what follows: the source file with --save, or --load with the name of the
    // saved program.
    argv.insert(argv.end(), options.begin(), options.end());
    std::vector<std::string> entered = argv;
    // The name after --save has no extension; the saved program is picked up below as saved.zv in
    // the working directory. The source file is still run by this command, and its output is the
    // one that is judged.
    entered.insert(entered.end(), {"--save", "saved", dir.file("p.zv")});
    ProcessResult r = runProcess(entered, dir.path());
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the output begins with "COMPILE". Such a program never ran, and the second run is skipped
    // for it. A program that stopped with a run-time error, such as ERR=726, still goes through
    // both runs and must stop in the same way.
    if (r.standardOutput.rfind("COMPILE", 0) != 0) {
        // The second run gets a directory that holds nothing but the saved program. If it shared
        // the first one, the r.int or t.txt written there would already exist, and a program that
        // failed to write its file could still read the old one.
        TempDir loading;
        writeFile(loading.file("saved.zv"), readFile(dir.file("saved.zv")));
        std::vector<std::string> loaded = argv;
        loaded.insert(loaded.end(), {"--load", "saved"});
        // This compares the raw outputs, empty rows included, so it is stricter than the
        // comparison with the table: the text must also stand on the same screen rows. It is an
        // EXPECT, so after a difference the function still returns and the caller checks the first
        // run against the expected outcome as well.
        EXPECT_EQ(runProcess(loaded, loading.path()).standardOutput, r.standardOutput)
            << c.statement << " / " << c.form << ": the run of the saved program file";
    }
    return withoutEmptyRows(r.standardOutput);
}

// The status line of a program that ran to its end without an error. EXIT=0 does not tell success
// from failure, as it also stands in the expected lines of programs that stop with an error; ERR
// and STATUS do.
const char* const READY = "ERR=0 LINE=00000:00 STATUS=READY EXIT=0\n";

// Runs every row of a table. The checks are EXPECTs, so one wrong row does not hide those after
// it, and each message carries the statement and the operand form because all rows share a single
// test name.
void runTable(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        const std::string outcome = runCase(c);
        EXPECT_EQ(outcome, c.outcome) << c.statement << " / " << c.form << ":\n" << c.lines;
        // The two checks from here on look at the output and not at the table, so they also fail
        // when a system error has been written into a row as its expected outcome, which the
        // equality check above would accept. The blank after 920 keeps the match to that exact
        // number.
        EXPECT_EQ(outcome.find("ERR=920 "), std::string::npos) << c.statement << " / " << c.form;
        // No blank after the digits here: the prefix catches 9301 and 9302 together, along with
        // any other number that begins with 930.
        EXPECT_EQ(outcome.find("ERR=930"), std::string::npos) << c.statement << " / " << c.form;
    }
}

// Puts the status line of a good run after the rows a case shows. Nothing is inserted between
// them, so the argument must end in a newline: "s 3\n" gives the row "s 3" and then the ERR=0 row.
std::string ready(const std::string& shown)
{
    return shown + READY;
}

// Values: PRINT, PRINT USING and PRINT to a display file.
TEST(OperandForms, PrintLists)
{
    // How the expected rows are spaced: PRINT puts a blank before and after a number and none
    // around a string, so A$(2); N(2) gives "B-220 17". A range or MAT N without USING takes one
    // row per element. With "FORM C 6,N 4" the widths decide: "B-220" is filled to 6 columns and
    // 17 is set right in 4, which leaves three blanks between them.
    runTable({
        {"PRINT", "scalars", "30 PRINT S$; X\n", "", ready("s 3\n")},
        {"PRINT", "elements, constant subscripts", "30 PRINT A$(2); N(2)\n", "", ready("B-220 17\n")},
        {"PRINT", "elements, variable subscripts", "30 PRINT A$(I); N(I)\n", "", ready("B-220 17\n")},
        {"PRINT", "two-dimensional elements", "30 PRINT B$(1,2); M(I,J)\n", "", ready("xy 5\n")},
        {"PRINT", "a range (a column)", "30 PRINT N(2:3)\n", "", ready(" 17\n 0\n")},
        {"PRINT", "a whole array", "30 PRINT MAT N\n", "", ready(" 0\n 17\n 0\n")},
        {"PRINT", "expressions of elements", "30 PRINT A$(I)&\"!\"; N(I)+1\n", "", ready("B-220! 18\n")},
        {"PRINT USING", "elements", "30 PRINT USING \"FORM C 6,N 4\": A$(I), N(I)\n", "", ready("B-220   17\n")},
        {"PRINT USING", "two-dimensional elements", "30 PRINT USING \"FORM C 4,N 3\": B$(1,2), M(I,J)\n", "",
         ready("xy    5\n")},
        {"PRINT USING", "a whole array", "30 PRINT USING \"FORM 3*N 3\": MAT N\n", "", ready("  0 17  0\n")},
        {"PRINT USING", "a range", "30 PRINT USING \"FORM 2*N 3\": N(2:3)\n", "", ready(" 17  0\n")},
        {"PRINT USING", "a number for a C item", "30 PRINT USING \"FORM C 6\": N(I)\n", "",
         "ERR=726 LINE=00030:01 STATUS=ERROR EXIT=0\n"},
        {"PRINT #file", "elements, read back by LINPUT #file into an element",
         "30 OPEN #2: \"NAME=t.txt,REPLACE\", DISPLAY, OUTPUT\n40 PRINT #2: A$(I); N(I)\n50 CLOSE #2:\n"
         "60 OPEN #2: \"NAME=t.txt\", DISPLAY, INPUT\n70 LINPUT #2: A$(3)\n80 PRINT A$(3)\n",
         "", ready("B-220 17\n")},
    });
}

// Targets: INPUT, LINPUT and RINPUT from the keyboard. A target that cannot
// receive a value is refused when the line is entered (1032); LINPUT and
// RINPUT take one string (1030 for a number when entered), and as their
// operand is no list, A$(1:2) there is the scalar A$'s substring.
TEST(OperandForms, InputLinputAndRinputLists)
{
    runTable({
        {"INPUT", "elements", "30 INPUT A$(I), N(I)\n40 PRINT A$(2); N(2)\n", "Q,5\\r", ready("Q,5\nQ 5\n")},
        {"INPUT", "two-dimensional elements", "30 INPUT B$(1,2), M(I,J)\n40 PRINT B$(1,2); M(2,1)\n", "Q,5\\r",
         ready("Q,5\nQ 5\n")},
        {"INPUT", "scalars", "30 INPUT S$, X\n40 PRINT S$; X\n", "q,4\\r", ready("q,4\nq 4\n")},
        {"INPUT", "a whole array", "30 INPUT MAT N\n40 PRINT N(1); N(2); N(3)\n", "1,2,3\\r",
         ready("1,2,3\n 1  2  3\n")},
        {"INPUT", "a range", "30 INPUT N(2:3)\n40 PRINT N(1); N(2); N(3)\n", "8,9\\r", ready("8,9\n 0  8  9\n")},
        {"INPUT", "a range of a string array", "30 INPUT A$(1:2)\n40 PRINT A$(1); A$(2)\n", "a,b\\r",
         ready("a,b\nab\n")},
        {"INPUT", "text into a numeric element", "30 INPUT N(2)\n", "abc\\r",
         "abc\nERR=726 LINE=00030:01 STATUS=ERROR EXIT=0\n"},
        {"INPUT", "an expression of an element", "30 INPUT A$(I)&\"\"\n", "", "COMPILE 30 1032\n"},
        {"INPUT", "a numeric expression", "30 INPUT N(I)+1\n", "", "COMPILE 30 1032\n"},
        {"INPUT", "a literal", "30 INPUT 5\n", "", "COMPILE 30 1032\n"},
        {"LINPUT", "an element", "30 LINPUT A$(I)\n40 PRINT A$(2)\n", "a b\\r", ready("a b\na b\n")},
        {"LINPUT", "a two-dimensional element", "30 LINPUT B$(I,J)\n40 PRINT B$(2,1)\n", "a b\\r",
         ready("a b\na b\n")},
        {"LINPUT", "a scalar", "30 LINPUT S$\n40 PRINT S$\n", "a b\\r", ready("a b\na b\n")},
        {"LINPUT", "a numeric element", "30 LINPUT N(I)\n", "", "COMPILE 30 1030\n"},
        {"LINPUT", "a whole array", "30 LINPUT MAT A$\n", "", "COMPILE 30 1030\n"},
        {"LINPUT", "A$(1:2): the scalar's substring, no range", "30 LINPUT A$(1:2)\n40 PRINT A$; \"|\"; A$(1)\n",
         "ab\\r", ready("ab\nab|\n")},
        {"LINPUT", "an expression", "30 LINPUT A$(I)&\"\"\n", "", "COMPILE 30 1032\n"},
        {"RINPUT", "an element (End, then a letter)", "30 RINPUT A$(I)\n40 PRINT A$(2)\n", "\\x05Z\\r",
         ready("B-220Z\nB-220Z\n")},
        {"RINPUT", "a two-dimensional element", "30 RINPUT B$(1,2)\n40 PRINT B$(1,2)\n", "\\x05Z\\r",
         ready("xyZ\nxyZ\n")},
        {"RINPUT", "a numeric element", "30 RINPUT N(I)\n", "", "COMPILE 30 1030\n"},
    });
}

// Targets: READ of DATA; values and targets of the record statements, with
// and without USING, and whole arrays in both directions.
TEST(OperandForms, DataAndRecordLists)
{
    const std::string records = OPEN_RECORDS;
    // The values are read back into other variables, or into N after MAT N = (0) has cleared it,
    // so what is printed must have come from the record. In the REWRITE row the record first holds
    // "B-220" and 17. A$(1) was never assigned and N(I)+1 is 18, so the later READ has to give
    // "[]" and 18.
    runTable({
        {"READ", "elements of DATA", "30 READ A$(I), N(I), B$(1,2), M(I,J)\n40 PRINT A$(2); N(2); B$(1,2); M(2,1)\n"
                                     "90 DATA \"d1\", 4, \"d2\", 6\n",
         "", ready("d1 4 d2 6\n")},
        {"READ", "a whole array of DATA", "30 READ MAT N\n40 PRINT N(1); N(2); N(3)\n90 DATA 1, 2, 3\n", "",
         ready(" 1  2  3\n")},
        {"READ", "a range of DATA", "30 READ N(2:3)\n40 PRINT N(1); N(2); N(3)\n90 DATA 8, 9\n", "",
         ready(" 0  8  9\n")},
        {"READ", "scalars of DATA", "30 READ S$, X\n40 PRINT S$; X\n90 DATA q, 4\n", "", ready("q 4\n")},
        {"READ", "text of DATA into a numeric element", "30 READ N(I)\n90 DATA q\n", "",
         "ERR=2 LINE=00030:01 STATUS=ERROR EXIT=0\n"},
        {"READ", "an expression", "30 READ A$(I)&\"\"\n90 DATA q\n", "", "COMPILE 30 1032\n"},
        {"WRITE, READ #file", "elements, one- and two-dimensional",
         records + "40 WRITE #1: A$(I), N(I), B$(1,2), M(I,J)\n50 READ #1, REC=1: A$(3), N(3), B$(2,2), M(1,1)\n"
                   "60 PRINT A$(3); N(3); B$(2,2); M(1,1)\n",
         "", ready("B-220 17 xy 5\n")},
        {"WRITE, READ #file, USING", "elements",
         records + "35 F: FORM C 8, N 4, C 4, N 3\n40 WRITE #1, USING F: A$(I), N(I), B$(1,2), M(I,J)\n"
                   "50 READ #1, USING F, REC=1: A$(3), N(3), B$(2,2), M(1,1)\n60 PRINT A$(3); N(3); B$(2,2); M(1,1)\n",
         "", ready("B-220    17 xy   5\n")},
        {"WRITE, READ #file", "whole arrays",
         records + "40 WRITE #1: MAT N\n45 MAT N = (0)\n50 READ #1, REC=1: MAT N\n60 PRINT N(1); N(2); N(3)\n", "",
         ready(" 0  17  0\n")},
        {"WRITE, READ #file, USING", "whole arrays",
         records + "40 WRITE #1, USING \"FORM 3*N 3\": MAT N\n45 MAT N = (0)\n"
                   "50 READ #1, USING \"FORM 3*N 3\", REC=1: MAT N\n60 PRINT N(1); N(2); N(3)\n",
         "", ready(" 0  17  0\n")},
        {"WRITE #file", "a range, read back into scalars",
         records + "40 WRITE #1: N(2:3)\n50 READ #1, REC=1: X, Y\n60 PRINT X; Y\n", "", ready(" 17  0\n")},
        {"REWRITE #file", "an element and an expression of one",
         records + "40 WRITE #1: A$(I), N(I)\n50 REWRITE #1, REC=1: A$(1), N(I)+1\n60 READ #1, REC=1: A$(3), N(3)\n"
                   "70 PRINT \"[\"&A$(3)&\"]\"; N(3)\n",
         "", ready("[] 18\n")},
        {"READ #file", "a string into a numeric element", records + "40 WRITE #1: S$, X\n50 READ #1, REC=1: N(I)\n", "",
         "ERR=726 LINE=00050:01 STATUS=ERROR EXIT=0\n"},
        {"WRITE #file, USING", "a numeric element for a C item", records + "40 WRITE #1, USING \"FORM C 8\": N(I)\n", "",
         "ERR=726 LINE=00040:01 STATUS=ERROR EXIT=0\n"},
        {"READ #file", "an expression", records + "40 WRITE #1: A$(2)\n50 READ #1, REC=1: A$(I)&\"\"\n", "",
         "COMPILE 50 1032\n"},
        {"REREAD #file", "elements", records + "40 WRITE #1: \"zz\", 4\n50 READ #1, REC=1: S$\n60 REREAD #1: A$(I), N(I)\n"
                                              "70 PRINT A$(2); N(2)\n",
         "", ready("zz 4\n")},
        {"INPUT #file", "elements from a display file",
         "30 OPEN #2: \"NAME=t.txt,REPLACE\", DISPLAY, OUTPUT\n40 PRINT #2: \"q,5\"\n50 CLOSE #2:\n"
         "60 OPEN #2: \"NAME=t.txt\", DISPLAY, INPUT\n70 INPUT #2: A$(I), N(I)\n80 PRINT A$(2); N(2)\n",
         "", ready("q 5\n")},
    });
}

// Values in FIELDS lists, on the console (with and without #0) and on a
// window's file number: elements beside scalars, ranges, whole arrays,
// groups and expressions.
TEST(OperandForms, PrintFieldsLists)
{
    // The window starts at screen row 3, column 2, and field positions given with #3 count from
    // its own corner. Field 1,1 therefore lies in screen column 2, which is why the expected row
    // of the window case starts with a blank.
    const std::string window = OPEN_WINDOW;
    // A field specification is "row,column,format", and values are dealt out to the fields in
    // order. A group in parentheses goes element by element across its arrays: A$(1), N(1), A$(2),
    // N(2) and so on, so each screen row shows one pair. With C 8 at column 1 and N 3 at column
    // 10, "B-220" ends in column 5 and 17 stands in columns 11 and 12, five blanks apart.
    runTable({
        {"PRINT FIELDS", "elements, constant and variable subscripts",
         "30 PRINT FIELDS \"1,1,C 8;1,10,N 3\": A$(2), N(I)\n", "", ready("B-220     17\n")},
        {"PRINT #0, FIELDS", "two-dimensional elements", "30 PRINT #0, FIELDS \"1,1,C 4;1,6,N 2\": B$(1,2), M(I,J)\n", "",
         ready("xy    5\n")},
        {"PRINT #window, FIELDS", "elements, read back from the window's cells",
         window + "40 PRINT #3, FIELDS \"1,1,C 8;1,10,N 3\": A$(I), N(2)\n50 INPUT #3, FIELDS \"1,1,C 12\": L$\n"
                  "60 PRINT \"[\"&L$&\"]\"\n",
         "\\r", ready(" B-220     17\n[B-220     17]\n")},
        {"PRINT FIELDS", "a range", "30 PRINT FIELDS \"1,1,N 3;2,1,N 3\": N(2:3)\n", "", ready(" 17\n  0\n")},
        {"PRINT FIELDS", "a whole array", "30 PRINT FIELDS \"1,1,N 3;2,1,N 3;3,1,N 3\": MAT N\n", "",
         ready("  0\n 17\n  0\n")},
        {"PRINT FIELDS", "a group of arrays",
         "30 PRINT FIELDS \"1,1,C 8;1,10,N 3;2,1,C 8;2,10,N 3;3,1,C 8;3,10,N 3\": (MAT A$, MAT N)\n", "",
         ready("           0\nB-220     17\n           0\n")},
        {"PRINT FIELDS", "a group of ranges",
         "30 PRINT FIELDS \"1,1,C 8;1,10,N 3;2,1,C 8;2,10,N 3\": (MAT A$(2:3), MAT N(2:3))\n", "",
         ready("B-220     17\n           0\n")},
        {"PRINT FIELDS", "a group of elements", "30 PRINT FIELDS \"1,1,C 8;1,10,N 3\": (MAT A$(2), MAT N(I))\n", "",
         ready("B-220     17\n")},
        {"PRINT FIELDS", "a scalar, expressions and an element together",
         "30 PRINT FIELDS \"1,1,C 2;1,4,C 9;1,14,N 3;1,18,C 8\": S$, A$(I)&\"!\", N(I)+1, A$(2)\n", "",
         ready("s  B-220!     18 B-220\n")},
        {"PRINT FIELDS", "a numeric element for a C field", "30 PRINT FIELDS \"1,1,C 3\": N(I)\n", "",
         "ERR=726 LINE=00030:01 STATUS=ERROR EXIT=0\n"},
        {"PRINT FIELDS", "more elements than fields", "30 PRINT FIELDS \"1,1,C 8\": A$(1), A$(2)\n", "",
         "ERR=852 LINE=00030:01 STATUS=ERROR EXIT=0\n"},
        {"PRINT FIELDS", "a subscript out of range", "30 PRINT FIELDS \"1,1,C 8\": A$(0)\n", "",
         "ERR=122 LINE=00030:01 STATUS=ERROR EXIT=0\n"},
        {"PRINT FIELDS", "one subscript of a two-dimensional array", "30 PRINT FIELDS \"1,1,C 8\": B$(1)\n", "",
         "ERR=123 LINE=00030:01 STATUS=ERROR EXIT=0\n"},
    });
}

// Targets in FIELDS lists: INPUT FIELDS and RINPUT FIELDS (which shows the
// values first), with and without a file number.
TEST(OperandForms, InputAndRinputFieldsLists)
{
    const std::string window = OPEN_WINDOW;
    // \x09 goes on to the next field and \r ends the input. A C field hands over its full width:
    // "new" typed into C 8 arrives as "new" and five blanks, which the printed "|" makes visible.
    // In the RINPUT rows \x05 moves behind the text shown, so Z is added to "B-220"; the digit
    // typed into the number's field without it leaves 1 and nothing of the old 17.
    runTable({
        {"INPUT FIELDS", "an element", "30 INPUT FIELDS \"1,1,C 8\": A$(3)\n40 PRINT A$(3); \"|\"\n", "new\\r",
         ready("new     |\n")},
        {"INPUT FIELDS", "elements, one- and two-dimensional",
         "30 INPUT FIELDS \"1,1,N 3;2,1,C 4;3,1,N 2\": N(I), B$(1,2), M(I,J)\n40 PRINT N(2); B$(1,2); \"|\"; M(2,1)\n",
         "9\\x09ab\\x097\\r", ready("ab\n 7\n 9 ab  | 7\n")},
        {"INPUT #window, FIELDS", "elements",
         window + "40 INPUT #3, FIELDS \"2,1,C 8;2,10,N 3\": A$(3), N(3)\n50 PRINT A$(3); N(3)\n", "w3\\x094\\r",
         ready("w3       4\n")},
        {"INPUT FIELDS", "scalars", "30 INPUT FIELDS \"1,1,C 3;1,5,N 2\": S$, X\n40 PRINT S$; X\n", "ab\\x097\\r",
         ready("ab  7\n")},
        {"INPUT FIELDS", "a range", "30 INPUT FIELDS \"1,1,N 3;2,1,N 3\": N(2:3)\n40 PRINT N(1); N(2); N(3)\n",
         "8\\x099\\r", ready("  9\n 0  8  9\n")},
        {"INPUT FIELDS", "a whole array",
         "30 INPUT FIELDS \"1,1,N 3;2,1,N 3;3,1,N 3\": MAT N\n40 PRINT N(1); N(2); N(3)\n", "1\\x092\\x093\\r",
         ready("  2\n  3\n 1  2  3\n")},
        {"INPUT FIELDS", "a group of arrays",
         "30 INPUT FIELDS \"1,1,C 3;1,5,N 2;2,1,C 3;2,5,N 2;3,1,C 3;3,5,N 2\": (MAT A$, MAT N)\n"
         "40 PRINT A$(1); N(1); A$(2); N(2); A$(3); N(3)\n",
         "a\\x091\\x09b\\x092\\x09c\\x093\\r", ready("b    2\nc    3\na   1 b   2 c   3\n")},
        {"INPUT FIELDS", "a group of ranges",
         "30 INPUT FIELDS \"1,1,C 8;1,10,N 3;2,1,C 8;2,10,N 3\": (MAT A$(1:2), MAT N(1:2))\n"
         "40 PRINT A$(1); N(1); A$(2); N(2)\n",
         "a\\x099\\x09b\\x098\\r", ready("b          8\na        9 b        8\n")},
        {"INPUT FIELDS", "a group whose member is no whole array",
         "30 INPUT FIELDS \"1,1,C 3;1,5,N 2\": (MAT A$, N(1:2))\n", "", "COMPILE 30 1033\n"},
        {"INPUT FIELDS", "a numeric element for a C field", "30 INPUT FIELDS \"1,1,C 3\": N(I)\n", "ab\\r",
         "ERR=726 LINE=00030:01 STATUS=ERROR EXIT=0\n"},
        {"INPUT FIELDS", "text into a numeric element", "30 INPUT FIELDS \"1,1,N 3\": N(I)\n", "ab\\r",
         " ab\nERR=2 LINE=00030:01 STATUS=ERROR EXIT=0\n"},
        {"INPUT FIELDS", "an expression of an element", "30 INPUT FIELDS \"1,1,C 3\": A$(I)&\"\"\n", "",
         "COMPILE 30 1032\n"},
        {"INPUT FIELDS", "a literal", "30 INPUT FIELDS \"1,1,C 3\": \"x\"\n", "", "COMPILE 30 1032\n"},
        {"RINPUT FIELDS", "elements (End, a letter; the next field, a digit)",
         "30 RINPUT FIELDS \"1,1,C 8;1,10,N 3\": A$(I), N(2)\n40 PRINT A$(2); N(2)\n", "\\x05Z\\x091\\r",
         ready("B-220Z   1\n")},
        {"RINPUT #0, FIELDS", "a two-dimensional element with expressions as subscripts",
         "30 RINPUT #0, FIELDS \"1,1,C 4\": B$(I-1,I)\n40 PRINT B$(1,2)\n", "\\x05Z\\r", ready("xyZ\n")},
    });
}

// Substrings: as values in every list, and as targets of every list that
// receives values. A substring target receives its value as the substring
// assignment L$(B:E) = value would: replacing, inserting (an end before the
// start) or appending (a start past the text). The element's substring
// A$(2)(2:3) is no form of the grammar.
TEST(OperandForms, SubstringLists)
{
    const std::string records = std::string("25 L$ = \"abcd\"\n") + OPEN_RECORDS;
    const std::string window = std::string("25 L$ = \"abcd\"\n") + "26 OPEN #3: \"SROW=3,SCOL=2,EROW=4,ECOL=40\", DISPLAY, OUTPUT\n";
    // Replacing changes the length: "XYZ" into L$(2:3) of "abcd" gives "aXYZd". In the row with
    // substrings past the text and inserting, "xy" goes to L$(9:9) and is appended, giving
    // "abcdxy"; then "x" goes to L$(1:0) and is put in front, giving "xabcdxy". S$ holds 8
    // characters, so "abcdef" with two of them replaced by "12345" would need 9 and stops with
    // ERR=4.
    runTable({
        {"PRINT", "substrings, constant and variable positions", "25 L$ = \"abcd\"\n30 PRINT L$(2:3); L$(I:9); L$(5:6)\n", "",
         ready("bcbcd\n")},
        {"PRINT USING", "a substring", "25 L$ = \"abcd\"\n30 PRINT USING \"FORM C 3,C 2\": L$(2:3), L$(3:I)\n", "",
         ready("bc\n")},
        {"PRINT FIELDS", "a substring", "25 L$ = \"abcd\"\n30 PRINT FIELDS \"1,1,C 3\": L$(I:3)\n", "", ready("bc\n")},
        {"WRITE #file", "a substring, read back", records + "40 WRITE #1: L$(2:3)\n50 READ #1, REC=1: S$\n60 PRINT S$\n", "",
         ready("bc\n")},
        {"INPUT", "a substring", "25 L$ = \"abcd\"\n30 INPUT L$(2:3)\n40 PRINT L$\n", "XYZ\\r", ready("XYZ\naXYZd\n")},
        {"INPUT", "a substring past the text (appends)", "25 L$ = \"ab\"\n30 INPUT L$(5:6)\n40 PRINT L$\n", "Q\\r",
         ready("Q\nabQ\n")},
        {"INPUT", "a substring whose end lies before its start (inserts)",
         "25 L$ = \"abcd\"\n30 INPUT L$(3:0)\n40 PRINT L$\n", "Q\\r", ready("Q\nabQcd\n")},
        {"INPUT", "two substrings of one string, in the list's order",
         "25 L$ = \"abcd\"\n30 INPUT L$(1:1), L$(I:I)\n40 PRINT L$\n", "X,YY\\r", ready("X,YY\nXYYcd\n")},
        {"INPUT", "a substring of an element", "30 INPUT A$(I)(2:3), S$(1:1)\n40 PRINT A$(2); S$\n", "x,y\\r",
         "COMPILE 30 1000\n"},
        {"INPUT", "a substring and an element whose subscript calls a function",
         "25 L$ = \"abcd\"\n30 INPUT L$(2:3), A$(FNX)\n40 PRINT L$; A$(3)\n50 STOP\n60 DEF FNX\n70 X$ = L$(1:1)\n"
         "80 FNX = 3\n90 FNEND\n",
         "q,r\\r", ready("q,r\naqdr\n")},
        {"INPUT", "a substring and an element whose subscript calls a function that joins a substring",
         "25 L$ = \"abcd\"\n30 INPUT L$(2:3), A$(FNX)\n40 PRINT L$; A$(3)\n50 STOP\n60 DEF FNX\n"
         "70 X$ = L$(1:1) & \"z\"\n80 FNX = 3\n90 FNEND\n",
         "q,r\\r", ready("q,r\naqdr\n")},
        {"INPUT", "a substring and an element whose subscript calls a function that reads into a substring",
         "25 L$ = \"abcd\"\n30 INPUT L$(2:3), A$(FNX)\n40 PRINT L$; A$(3); S$\n50 STOP\n60 DEF FNX\n"
         "70 READ S$(1:1)\n80 FNX = 3\n90 FNEND\n95 DATA m\n",
         "q,r\\r", ready("q,r\naqdrm\n")},
        {"INPUT", "a substring and a number that is text (the string stays)",
         "25 L$ = \"abcd\"\n30 INPUT L$(2:3), X\n", "q,r\\r", "q,r\nERR=726 LINE=00030:01 STATUS=ERROR EXIT=0\n"},
        {"LINPUT", "a substring", "25 L$ = \"ab\"\n30 LINPUT L$(2:2)\n40 PRINT L$\n", "x y\\r", ready("x y\nax y\n")},
        {"RINPUT", "a substring (End, then a letter)", "25 L$ = \"abcd\"\n30 RINPUT L$(2:3)\n40 PRINT L$\n", "\\x05Z\\r",
         ready("bcZ\nabcZd\n")},
        {"READ", "substrings of DATA", "25 L$ = \"abcd\"\n30 READ L$(2:3), L$(9:9), S$(1:0)\n40 PRINT L$; S$\n"
                                       "90 DATA \"QQQ\", x, y\n",
         "", ready("aQQQdxys\n")},
        {"READ", "a substring that makes its string too long",
         "25 S$ = \"abcdef\"\n30 READ S$(2:3)\n90 DATA 12345\n", "", "ERR=4 LINE=00030:01 STATUS=ERROR EXIT=0\n"},
        {"READ #file", "a substring", records + "40 WRITE #1: \"xyz\"\n50 READ #1, REC=1: L$(2:3)\n60 PRINT L$\n", "",
         ready("axyzd\n")},
        {"READ #file, USING", "substrings, past the text and inserting",
         records + "40 WRITE #1, USING \"FORM C 3\": \"xyz\"\n50 READ #1, USING \"FORM C 2\", REC=1: L$(9:9)\n"
                   "60 REREAD #1, USING \"FORM C 1\": L$(1:0)\n70 PRINT L$\n",
         "", ready("xabcdxy\n")},
        {"INPUT FIELDS", "a substring", "25 L$ = \"abcd\"\n30 INPUT FIELDS \"1,1,C 3\": L$(2:3)\n40 PRINT L$\n", "new\\r",
         ready("anewd\n")},
        {"INPUT #window, FIELDS", "a substring and an element",
         window + "40 INPUT #3, FIELDS \"2,1,C 2;2,4,C 8\": L$(5:5), A$(3)\n50 PRINT L$; A$(3)\n", "w3\\x09z\\r",
         ready("abcdw3z\n")},
        {"RINPUT FIELDS", "a substring (End, then a letter)",
         "25 L$ = \"abcd\"\n30 RINPUT FIELDS \"1,1,C 3\": L$(2:3)\n40 PRINT L$\n", "\\x05Z\\r", ready("abcZd\n")},
    });
}

// The functions that take an array take it as MAT name; the plain name is
// the scalar of that name.
TEST(OperandForms, FunctionsThatTakeArrays)
{
    // In the first row A$ has 3 elements, the second dimension of B$ is 2, the elements of N add
    // up to 17, and both searches find their value at subscript 2. The plain name compiles and
    // fails only at run time, with a number that depends on the function: 121 for UDIM, 304 for
    // SRCH and 105 for SUM. A search value of the wrong kind is refused on entry instead.
    runTable({
        {"UDIM, SUM, SRCH", "MAT name",
         "30 PRINT UDIM(MAT A$); UDIM(MAT B$,2); SUM(MAT N); SRCH(MAT A$,\"B-220\"); SRCH(MAT N,17)\n", "",
         ready(" 3  2  17  2  2\n")},
        {"UDIM, SUM", "a range", "30 PRINT SUM(N(2:3)); UDIM(N(2:3))\n", "", ready(" 17  2\n")},
        {"UDIM", "a plain name (the scalar)", "30 PRINT UDIM(A$)\n", "", "ERR=121 LINE=00030:01 STATUS=ERROR EXIT=0\n"},
        {"UDIM", "an element", "30 PRINT UDIM(A$(2))\n", "", "ERR=121 LINE=00030:01 STATUS=ERROR EXIT=0\n"},
        {"UDIM", "a dimension beyond the array's", "30 PRINT UDIM(MAT B$,3)\n", "",
         "ERR=121 LINE=00030:01 STATUS=ERROR EXIT=0\n"},
        {"UDIM", "an array as the dimension", "30 PRINT UDIM(MAT N,MAT N)\n", "",
         "ERR=304 LINE=00030:01 STATUS=ERROR EXIT=0\n"},
        {"SRCH", "a plain name (the scalar)", "30 PRINT SRCH(A$,\"B-220\")\n", "",
         "ERR=304 LINE=00030:01 STATUS=ERROR EXIT=0\n"},
        {"SRCH", "a value of the other kind", "30 PRINT SRCH(MAT A$,17)\n", "", "COMPILE 30 1042\n"},
        {"SUM", "a plain name (the scalar)", "30 PRINT SUM(N)\n", "", "ERR=105 LINE=00030:01 STATUS=ERROR EXIT=0\n"},
        {"PRINTER_LIST", "a plain name (the scalar)", "30 PRINT PRINTER_LIST(S$)\n", "",
         "ERR=304 LINE=00030:01 STATUS=ERROR EXIT=0\n"},
    });
}

// A comparison belongs to the expression it stands in. Inside a subscript,
// a substring position or a function argument it gives that expression its
// value 1 or 0, and never stands in for the comparison that a string operand
// of the enclosing condition or numeric expression must make itself (1040;
// 1026 for LET, whose operand is either kind); a function argument that
// holds one is a number. One comparison per parenthesis level.
TEST(OperandForms, ComparisonsInNestedOperands)
{
    const std::string T = ready("T\n");
    const std::string F = ready("F\n");
    const std::string IF_1040 = "COMPILE 30 1040\n";
    const std::string LET_1026 = "COMPILE 30 1026\n";
    // The three functions differ in the kinds they take and give. This one is number to number:
    // X>2 is 1, so FNA(X>2) is 2.
    const char* const FNA = "30 DEF FNA(V) = V*2\n";
    // String to string, so a comparison, being a number, does not fit its parameter. The rows that
    // pass one are refused with 1040 in an IF and 1026 in a LET, where the built-in UPRC$ gives
    // 1042.
    const char* const FNB = "30 DEF FNB$(V$) = V$&\"!\"\n";
    // Number to string: it accepts a comparison as its argument, but its result must still be
    // compared, as in FNC$(S$="s")="1".
    const char* const FNC = "30 DEF FNC$(V) = STR$(V)\n";
    const auto ifThen = [](const std::string& condition) {
        return "40 IF " + condition + " THEN PRINT \"T\" ELSE PRINT \"F\"\n";
    };
    const auto fn = [&](const char* def, const std::string& line) { return std::string(def) + line; };
    // Overwrites the first two characters, the "40" that ifThen wrote, so the line must start with
    // a two-digit number. The parameter is a copy, and the changed copy is what is returned.
    const auto at30 = [](std::string line) { return line.replace(0, 2, "30"); };
    // With the prelude's values both S$="s" and X>2 are 1, so A$((S$="s")+1) is A$(2), "B-220",
    // and B$(S$="s",(X>2)+1) is B$(1,2), "xy". In the last row A$(2) < S$ is 1, STR$ makes it "1",
    // and "s" > "1" prints 1. Parentheses open a new level: (X>2)>0 is accepted, while X>2>1 is
    // refused.
    runTable({
        // String array, one subscript.
        {"IF", "string element, comparison only in its subscript", at30(ifThen("A$(S$=\"s\")")), "", IF_1040},
        {"LET", "string element, comparison only in its subscript", "30 LET Z = A$(S$=\"s\")\n", "", LET_1026},
        {"IF", "string element compared, comparison in its subscript", at30(ifThen("A$((S$=\"s\")+1)=\"B-220\"")),
         "", T},
        {"IF", "string element compared, comparison in its subscript, on the right",
         at30(ifThen("\"B-220\"=A$((S$=\"s\")+1)")), "", T},
        {"LET", "string element compared, comparison in its subscript",
         "30 LET Z = A$((S$=\"s\")+1)=\"B-220\" : PRINT Z\n", "", ready(" 1\n")},
        // Numeric array, one subscript.
        {"IF", "numeric element, comparison in its subscript", at30(ifThen("N((S$=\"s\")+1)")), "", T},
        {"LET", "numeric element, comparison in its subscript", "30 LET Z = N((X>2)+1) : PRINT Z\n", "",
         ready(" 17\n")},
        // Two subscripts.
        {"IF", "two-dimensional string element, comparisons only in its subscripts", at30(ifThen("B$(S$=\"s\",X>2)")),
         "", IF_1040},
        {"IF", "two-dimensional string element compared, comparisons in its subscripts",
         at30(ifThen("B$(S$=\"s\",(X>2)+1)=\"xy\"")), "", T},
        {"IF", "two-dimensional numeric element, comparison in a subscript", at30(ifThen("M(I,S$=\"s\")=5")), "", T},
        // Built-in numeric functions.
        {"IF", "numeric function, comparison in its argument", at30(ifThen("ABS(X>2)")), "", T},
        {"IF", "numeric function, string comparison as a numeric argument", at30(ifThen("MAX(S$=\"s\",0)=1")), "", T},
        {"IF", "string-argument function given a comparison", at30(ifThen("LEN(S$=\"s\")")), "", "COMPILE 30 1042\n"},
        // Built-in string functions.
        {"IF", "string function compared, comparison in its argument", at30(ifThen("STR$(S$=\"s\")=\"1\"")), "", T},
        {"LET", "string function compared, comparison in its argument", "30 LET Z = STR$(S$=\"s\")=\"1\" : PRINT Z\n",
         "", ready(" 1\n")},
        {"IF", "string function compared, string argument", at30(ifThen("UPRC$(S$)=\"S\"")), "", T},
        {"IF", "string function not compared, comparison in its argument", at30(ifThen("UPRC$(S$=\"s\")")), "",
         "COMPILE 30 1042\n"},
        {"LET", "string function of a string given a comparison", "30 LET Z = UPRC$(S$=\"s\")=\"1\"\n", "",
         "COMPILE 30 1042\n"},
        // User functions.
        {"IF", "numeric user function, comparison in its argument", fn(FNA, ifThen("FNA(X>2)=2")), "", T},
        {"IF", "numeric user function, string comparison in its argument", fn(FNA, ifThen("FNA(S$=\"s\")")), "", T},
        {"IF", "string user function not compared, comparison in its argument", fn(FNB, ifThen("FNB$(S$=\"s\")")),
         "", "COMPILE 40 1040\n"},
        {"LET", "string user function not compared, comparison in its argument",
         fn(FNB, "40 LET Z = FNB$(S$=\"s\")\n"), "", "COMPILE 40 1026\n"},
        {"IF", "string user function compared, string argument", fn(FNB, ifThen("FNB$(S$)=\"s!\"")), "", T},
        {"IF", "string user function compared, comparison in its argument", fn(FNC, ifThen("FNC$(S$=\"s\")=\"1\"")),
         "", T},
        // Substrings.
        {"IF", "substring compared, comparison in its position", at30(ifThen("S$(1:X>2)=\"s\"")), "", T},
        {"IF", "substring, comparison only in its position", at30(ifThen("S$(1:S$=\"s\")")), "", IF_1040},
        {"LET", "substring, comparison only in its position", "30 LET Z = S$(1:S$=\"s\")\n", "", LET_1026},
        {"IF", "substring not compared", at30(ifThen("S$(1:1)")), "", IF_1040},
        // Parentheses.
        {"LET", "a parenthesised comparison", "30 LET Z = (X>2) : PRINT Z\n", "", ready(" 1\n")},
        {"LET", "a comparison", "30 LET Z = S$=\"s\" : PRINT Z\n", "", ready(" 1\n")},
        {"IF", "a parenthesised string comparison", at30(ifThen("(S$=\"s\")")), "", T},
        {"IF", "a parenthesised string without comparison", at30(ifThen("(S$)")), "", IF_1040},
        {"IF", "a parenthesised comparison compared", at30(ifThen("(X>2)>0")), "", T},
        {"IF", "two comparisons on one level", at30(ifThen("X>2>1")), "", IF_1040},
        {"IF", "two comparisons on one level of a subscript", at30(ifThen("N(X>2>0)")), "", IF_1040},
        // AND and OR.
        {"IF", "AND, a string element whose comparison is in its subscript", at30(ifThen("A$(S$=\"s\") AND X>1")), "",
         IF_1040},
        {"IF", "AND, the same on the right", at30(ifThen("X>1 AND A$(S$=\"s\")")), "", IF_1040},
        {"IF", "OR, comparisons inside and outside the elements", at30(ifThen("N(S$=\"s\")=0 OR A$(X>2)=\"B-220\"")),
         "", T},
        {"IF", "AND with a parenthesised OR", at30(ifThen("X>1 AND (A$(S$=\"s\")=\"\" OR 0)")), "", T},
        // PRINT items.
        {"PRINT", "elements and a function, comparisons inside", "30 PRINT N((S$=\"s\")+1); A$((X>2)+1); STR$(X>2)\n",
         "", ready(" 17 B-2201\n")},
        {"PRINT", "a string comparison, comparison in a function's argument", "30 PRINT S$ > STR$(A$(2) < S$)\n", "",
         ready(" 1\n")},
    });
}

}  // namespace
