// End-to-end runs of small programs through zvrun.
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/privatecups.h"
#include "support/testsupport.h"

namespace {

ProcessResult zvrunIn(const TempDir& dir, const std::vector<std::string>& options, const std::vector<std::string>& more)
{
    std::vector<std::string> argv{zvrunPath()};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), more.begin(), more.end());
    return runProcess(argv, dir.path());
}

// Every program run here is saved to a program file before it runs, and run
// again from that file in a folder of its own that holds the same program
// text: both runs must show the same.
ProcessResult zvrun(const std::string& program, const std::vector<std::string>& options = {})
{
    TempDir dir;
    writeFile(dir.file("p.zv"), program);
    ProcessResult r = zvrunIn(dir, options, {"--save", "saved", dir.file("p.zv")});
    if (r.standardOutput.rfind("COMPILE", 0) == 0)
        return r;
    TempDir loading;
    writeFile(loading.file("p.zv"), program);
    writeFile(loading.file("saved.zv"), readFile(dir.file("saved.zv")));
    ProcessResult loaded = zvrunIn(loading, options, {"--load", "saved"});
    EXPECT_EQ(loaded.standardOutput, r.standardOutput) << "run of the saved program file";
    return r;
}

TEST(Zvrun, AGroupOfArraysAfterFieldsFillsTheFieldsElementByElement)
{
    // The arrays' elements go to the fields in turn: A$(1), B(1), A$(2), B(2).
    const ProcessResult r = zvrun("10 DIM A$(2)*3, B(2)\n20 A$(1) = \"ab\" : A$(2) = \"cd\" : B(1) = 1 : B(2) = 2\n"
                                  "30 PRINT FIELDS \"1,1,C 3;1,5,N 2;2,1,C 3;2,5,N 2\": (MAT A$, MAT B)\n"
                                  "40 PRINT FIELDS \"1,1,C 3\": (MAT A$, MAT B)\n");
    EXPECT_EQ(r.standardOutput, "ab   1\ncd   2\nERR=852 LINE=00040:01 STATUS=ERROR EXIT=0\n");
}

TEST(Zvrun, PrintZonesAndTheOutcomeLine)
{
    ProcessResult r = zvrun("10 PRINT 1, 2, 3\r\n20 PRINT 5;6\n30 PRINT TAB(0);\"X\";\n40 PRINT \"Y\"\n",
                            {"--rows", "4"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.standardOutput, " 1                       2                       3\n 5  6\nXY\n"
                                "ERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
}

// EXECUTE hands its command to command mode, which runs it and goes on with
// the program: a CONFIG statement is applied and the run ends READY.
TEST(Zvrun, ExecuteRunsItsCommandAndTheProgramGoesOn)
{
    ProcessResult r = zvrun("10 EXECUTE \"CONFIG OPTION 22\"\n20 PRINT \"AFTER\"\n"
                            "30 EXECUTE \"CONFIG NOSUCH\" IOERR 50\n40 STOP\n50 PRINT ERR\n",
                            {"--rows", "3"});
    EXPECT_EQ(r.standardOutput, "AFTER\n 1006\nERR=1006 LINE=00030:01 STATUS=READY EXIT=0\n");
}

TEST(Zvrun, ErrorsOfDataAndInputAndCompiling)
{
    EXPECT_EQ(zvrun("10 READ A, B\n20 DATA 1\n", {"--rows", "2"}).standardOutput,
              "ERR=54 LINE=00010:01 STATUS=ERROR EXIT=0\n");
    EXPECT_EQ(zvrun("10 READ A\n20 DATA X\n", {"--rows", "2"}).standardOutput,
              "ERR=2 LINE=00010:01 STATUS=ERROR EXIT=0\n");
    // No keys at all: the read gets attention.
    EXPECT_EQ(zvrun("10 INPUT A\n", {"--rows", "2"}).standardOutput, "ERR=0 LINE=00000:00 STATUS=ATTN EXIT=0\n");
    EXPECT_EQ(zvrun("10 PRINT (\n").standardOutput, "COMPILE 10 1020\n");
    TempDir dir;
    EXPECT_EQ(runProcess({zvrunPath(), dir.file("missing.zv")}, dir.path()).exitCode, 2);
}

TEST(Zvrun, NumbersAsTextAndBack)
{
    ProcessResult r = zvrun("10 PRINT STR$(1.5)&\"/\"&STR$(-0.25)&\"/\"&STR$(2)\n20 PRINT CNVRT$(\"PIC(ZZ#.##)\", VAL(\" 12.5\"))\n"
                            "30 X = VAL(\"12A\")\n",
                            {"--rows", "3"});
    EXPECT_EQ(r.standardOutput, "1.5/-.25/2\n 12.50\nERR=2 LINE=00030:01 STATUS=ERROR EXIT=0\n");
}

// Functions called without arguments as the whole expression, or its start.
TEST(Zvrun, ExpressionsThatStartWithAFunction)
{
    ProcessResult r = zvrun("10 PRINT PI\n20 PRINT RND\n30 DEF FNA=7\n40 PRINT FNA; FNA*2\n50 X = PI : PRINT X\n"
                            "60 IF PI > 3 THEN PRINT \"Y\"\n",
                            {"--rows", "6"});
    EXPECT_EQ(r.standardOutput, " 3.141593\n 0.131313\n 7  14\n 3.141593\nY\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
}

TEST(Zvrun, WholeArraysInReadAndInputLists)
{
    ProcessResult r = zvrun("10 DIM B(2, 3), C(3)\n20 READ MAT B\n30 DATA 1, 2, 3, 4, 5, 6\n40 INPUT MAT C\n"
                            "50 PRINT B(1, 1); B(2, 3); C(1) + C(2) + C(3)\n",
                            {"--rows", "2", "--keys", "1,2,3\r"});
    EXPECT_EQ(r.standardOutput, " 1  6  6\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
}

// In a PRINT list NAME$(M:N) is a substring unless an array of that name
// exists; array ranges with constant bounds keep both bounds; the list's end
// ends the line after an array item too.
TEST(Zvrun, SubstringsAndArrayRangesInLists)
{
    ProcessResult r = zvrun("10 DIM X$*130, B$(4)*2, A(5)\n15 X$ = RPT$(\"a\", 124) & \"bcdefg\"\n"
                            "20 PRINT X$(125:130); X$(129:200)\n30 B$(2) = \"q\" : B$(3) = \"r\"\n40 PRINT B$(2:3)\n"
                            "50 FOR I = 1 TO 5 : A(I) = I : NEXT I\n60 PRINT SUM(A(2:4)); A(2:3)\n"
                            "70 PRINT USING \"FORM C 3\": X$(125:127)\n",
                            {"--rows", "7"});
    // A one-dimensional array (or range) prints as a column: each element is a row.
    EXPECT_EQ(r.standardOutput, "bcdefgfg\nq\nr\n 9  2\n 3\nbcd\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
}

// A comparison of strings in a PRINT list prints its truth value.
TEST(Zvrun, StringComparisonInAPrintList)
{
    EXPECT_EQ(zvrun("10 A$ = \"x\"\n20 PRINT A$ <> \"\"; A$ > \"y\"\n", {"--rows", "2"}).standardOutput,
              " 1  0\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
}

// A comparison of strings as a function's argument is a number: the string
// reading that stopped at the comparison is taken back.
TEST(Zvrun, StringComparisonsAsArguments)
{
    ProcessResult r = zvrun("10 DEF FNF(Z) = Z * 2 + 1\n20 DEF FNG$*20(Q$) = Q$ & \"!\"\n"
                            "30 PRINT FNF(S$ <> \"\"); FNF(FNG$(S$) <> \"\"); FNF((FNG$(S$) <> \"\")); "
                            "MAX(S$ & \"x\" <> \"x\", 7)\n",
                            {"--rows", "2"});
    EXPECT_EQ(r.standardOutput, " 1  3  3  7\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
}

// FILE(n) is the status of the unit's last I/O statement: 10 after an end of
// file (or of the DATA), 20 after another error, 0 after a good one.
TEST(Zvrun, FileStatusOfTheLastIoStatement)
{
    ProcessResult r = zvrun("10 ON ERROR GOTO 40\n20 READ A\n40 PRINT FILE(0); FILENUM\n50 IF ERR = 54 THEN INPUT X\n"
                            "60 PRINT FILE(0)\n",
                            {"--rows", "5", "--keys", "abc\r"});
    EXPECT_EQ(r.standardOutput, " 10  0\nabc\n 20  0\n 0\nERR=726 LINE=00050:02 STATUS=READY EXIT=0\n");
}

// A statement that fails before it takes a unit (a file number not open)
// leaves the status of the console's good PRINT alone.
TEST(Zvrun, FailureWithoutAUnitLeavesTheLastUnitsStatus)
{
    ProcessResult r = zvrun("10 ON ERROR GOTO 40\n20 PRINT \"A\"\n30 PRINT #5: \"B\"\n40 PRINT FILE(0); ERR\n",
                            {"--rows", "3"});
    EXPECT_EQ(r.standardOutput, "A\n 0  704\nERR=704 LINE=00030:01 STATUS=READY EXIT=0\n");
}

// SYSERR$ gives the system's text of each code the runtime keeps for an
// error reported as 4320, and "FormatMessage failed n." for any other code.
// Without an argument it describes the last such error, also after another
// error: a file name too long for the system is 4320 with SYSERR 206.
TEST(Zvrun, SyserrTextsAreThoseOfTheRuntimesCodes)
{
    const struct {
        int code;
        const char* text;
    } rows[] = {
        {0, "The operation completed successfully."},
        {2, "The system cannot find the file specified."},
        {3, "The system cannot find the path specified."},
        {4, "The system cannot open the file."},
        {5, "Access is denied."},
        {6, "The handle is invalid."},
        {8, "Not enough storage is available to process this command."},
        {18, "There are no more files."},
        {19, "The media is write protected."},
        {32, "The process cannot access the file because it is being used by another process."},
        {33, "The process cannot access the file because another process has locked a portion of the file."},
        {80, "The file exists."},
        {87, "The parameter is incorrect."},
        {112, "There is not enough space on the disk."},
        {183, "Cannot create a file when that file already exists."},
        {206, "The filename or extension is too long."},
        {31, "A device attached to the system is not functioning."},
        {1117, "The request could not be performed because of an I/O device error."},
        {1392, "The file or directory is corrupted and unreadable."},
        {1, "FormatMessage failed 1."},
        {40, "FormatMessage failed 40."},
        {9999, "FormatMessage failed 9999."},
    };
    std::string program = "10 DIM N$*300, T$*200\n"
                          "20 N$ = RPT$(\"A\", 300)\n"
                          "30 OPEN #1: \"NAME=\" & N$, DISPLAY, INPUT IOERR 50\n"
                          "40 STOP\n"
                          "50 PRINT ERR; SYSERR\n"
                          "60 T$ = SYSERR$ : PRINT T$\n"
                          "70 X = SQR(-1) ERROR 80\n"
                          "80 PRINT ERR; SYSERR\n"
                          "90 T$ = SYSERR$ : PRINT T$\n";
    std::string expected = " 4320  206\nThe filename or extension is too long.\n"
                           " 403  206\nThe filename or extension is too long.\n";
    int line = 100;
    for (const auto& row : rows) {
        program += std::to_string(line) + " T$ = SYSERR$(" + std::to_string(row.code) + ") : PRINT T$\n";
        expected += std::string(row.text) + "\n";
        line += 10;
    }
    // Rows enough for every line the program prints, none scrolled away; the
    // screen's rows above the first printed line stay empty.
    ProcessResult r = zvrun(program, {"--rows", "40", "--cols", "100"});
    std::string shown = r.standardOutput.substr(r.standardOutput.find_first_not_of('\n'));
    EXPECT_EQ(shown, expected + "ERR=403 LINE=00070:01 STATUS=READY EXIT=0\n");
}

TEST(Zvrun, HeaderOperandsOfPrintAndInput)
{
    // The file number and WAIT= lie on top of the list: a list item never
    // stands in for them.
    EXPECT_EQ(zvrun("10 A$ = \"AB\"\n20 PRINT #0: A$; 7\n", {"--rows", "2"}).standardOutput,
              "AB 7\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
    EXPECT_EQ(zvrun("10 PRINT #200: 1\n", {"--rows", "2"}).standardOutput,
              "ERR=706 LINE=00010:01 STATUS=ERROR EXIT=0\n");
    EXPECT_EQ(zvrun("10 PRINT #3: 0\n", {"--rows", "2"}).standardOutput,
              "ERR=704 LINE=00010:01 STATUS=ERROR EXIT=0\n");
}

TEST(Zvrun, TextInputFromTheKeys)
{
    struct Case {
        const char* program;
        const char* keys;
        const char* output;
    } cases[] = {
        // An empty answer is no number.
        {"10 INPUT A\n", "\\r", "ERR=501 LINE=00010:01 STATUS=ERROR EXIT=0\n"},
        // "/" ends the answer after the values it gave.
        {"10 INPUT A, B\n20 PRINT A + B\n", "1,2/\\r", "1,2/\n 3\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
        {"10 INPUT A$, B$\n20 PRINT A$;\"|\";B$\n", "\"say \"\"hi\"\"\",x\\r",
         "\"say \"\"hi\"\"\",x\nsay \"hi\"|x\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
        // LINPUT takes the line as typed; the keys echo behind the prompt.
        {"10 PRINT \"?\";\n20 LINPUT A$\n30 PRINT \"<\";A$;\">\"\n", "a,\"b\" c\\r",
         "?a,\"b\" c\n<a,\"b\" c>\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
        // Backspace takes back one character.
        {"10 LINPUT A$\n20 PRINT A$\n", "abX\\x08c\\r", "abc\nabc\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
        // The header's WAIT= lies on top of the list.
        {"10 INPUT #0, WAIT=5: A$\n20 PRINT A$\n", "XY\\r", "XY\nXY\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
        // Keys run out: attention; the window stays as it was for the input
        // to be read again on GO.
        {"10 LINPUT A$\n", "ab", "\n\nab\nERR=0 LINE=00000:00 STATUS=ATTN EXIT=0\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zvrun(c.program, {"--rows", "3", "--keys", c.keys}).standardOutput, c.output) << c.program;
    // The line starts one window row wide and grows upward a row at a time
    // as the text reaches its end (a row more once the cursor stands at its
    // end), up to the variable's length.
    EXPECT_EQ(zvrun("10 LINPUT A$\n20 PRINT LEN(A$)\n30 PRINT A$\n", {"--rows", "8", "--cols", "4", "--keys", "abcdefgh\\r"})
                  .standardOutput,
              "\nabcd\nefgh\n\n 8\nabcd\nefgh\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
    EXPECT_EQ(zvrun("10 DIM A$*6\n20 LINPUT A$\n30 PRINT LEN(A$)\n40 PRINT A$\n",
                    {"--rows", "8", "--cols", "4", "--keys", "abcdefgh\\r"})
                  .standardOutput,
              "\n\nabcd\nef\n 6\nabcd\nef\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
}

TEST(Zvrun, LineInputOnAWindow)
{
    // The event key 0x6200 in front keeps the keyboard poll of the first line
    // from taking the help key: it stops there, and the edit ignores it.
    struct Case {
        const char* program;
        const char* keys;
        const char* output;
    } cases[] = {
        // The help key ends LINPUT with 5 when the program traps HELP; the
        // variable keeps its value.
        {"10 ON HELP GOTO 100\n15 A$=\"old\"\n20 LINPUT A$\n30 STOP\n100 PRINT \"HELP \";A$;ERR\n",
         "\\u6200ab\\x19", "ab\nHELP old 5\nERR=5 LINE=00020:01 STATUS=READY EXIT=0\n"},
        // Otherwise the edit goes on.
        {"10 LINPUT A$\n20 PRINT A$\n", "\\u6200ab\\x19c\\r", "abc\nabc\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
        // A function key ends the line and is FKEY, as Enter's 0 is.
        {"10 LINPUT A$\n20 K=FKEY\n30 LINPUT B$\n40 PRINT K;FKEY\n", "\\u6200ab\\u0600cd\\r",
         "cd\n 6  0\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
        // WAIT=0 does not wait: 4145, and the old value stays.
        {"10 ON ERROR GOTO 100\n15 A$=\"old\"\n20 LINPUT WAIT=0: A$\n30 STOP\n100 PRINT A$;ERR\n", "",
         "\nold 4145\nERR=4145 LINE=00020:01 STATUS=READY EXIT=0\n"},
        {"10 ON ERROR GOTO 100\n15 A$=\"old\"\n20 RINPUT WAIT=0: A$\n30 STOP\n100 PRINT A$;ERR\n", "",
         "old\nold 4145\nERR=4145 LINE=00020:01 STATUS=READY EXIT=0\n"},
        // RINPUT shows the value and goes on behind it.
        {"10 A$=\"hello\"\n20 RINPUT A$\n30 PRINT \"<\";A$;\">\"\n", "xy\\r",
         "helloxy\n<helloxy>\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
        // The attention key ends the statement with 9999: the run stops, and
        // the window stays as it was for the input to be read again on GO.
        {"10 LINPUT A$\n20 PRINT A$\n", "\\u6200ab\\x01", "\n\nab\nERR=0 LINE=00000:00 STATUS=ATTN EXIT=0\n"},
        // An unquoted answer keeps the blank behind the comma.
        {"10 INPUT A$, B$\n20 PRINT \"<\";A$;\"|\";B$;\">\"\n", "a, x\\r",
         "a, x\n<a| x>\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zvrun(c.program, {"--rows", "3", "--cols", "20", "--keys", c.keys}).standardOutput, c.output)
            << c.program;
    // A value on more rows than the window has.
    EXPECT_EQ(zvrun("10 DIM A$*30\n15 A$=\"abcdefghijklmnopqrstuvwxyz\"\n20 RINPUT A$\n",
                    {"--rows", "2", "--cols", "10", "--keys", "x\\r"})
                  .standardOutput,
              "ERR=8002 LINE=00020:01 STATUS=ERROR EXIT=0\n");
}

TEST(Zvrun, PrintEndsOnPagesAndWindows)
{
    TempDir dir;
    PrivateCups cups;
    JobListener printer;
    ASSERT_TRUE(cups.addQueue("lp1", printer, "desk", true));
    // The default printer's page holds 60 lines: the 60th line ends the page.
    writeFile(dir.file("p.zv"), "10 ON PAGEOFLOW GOTO 100\n20 FOR I=1 TO 70\n30 PRINT #255: I\n40 NEXT I\n50 STOP\n"
                                "100 PRINT \"PAGE\";I\n");
    ProcessResult r = runProcess(
        {"/usr/bin/env", "CUPS_SERVER=" + cups.server(), zvrunPath(), "--rows", "2", dir.file("p.zv")}, dir.path());
    EXPECT_EQ(r.standardOutput, "PAGE 60\nERR=701 LINE=00030:01 STATUS=READY EXIT=0\n");
    // Text the screen moved past with a line feed, and a bell, leave the pending line.
    EXPECT_EQ(zvrun("10 PRINT \"ab\";CHR$(10);\"cd\";\n20 PRINT \"X\"\n30 PRINT CHR$(7);\"Q\";\n40 PRINT \"R\"\n",
                    {"--rows", "4"})
                  .standardOutput,
              "ab\ncdX\nQR\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
}

// CURFLD chooses the field input starts on; what was typed, CNT, FKEY, the
// current and next field and the cursor come back to the program; more
// values than fields is the statement's error.
TEST(Zvrun, FieldsHandValuesKeysAndTheCursorBack)
{
    EXPECT_EQ(zvrun("10 X=CURFLD(2)\n20 INPUT FIELDS \"1,1,C 3;2,1,N 5.1\": A$, N\n"
                    "30 PRINT \"[\"&A$&\"]\";N;CNT;FKEY;CURFLD;NXTFLD;CURROW;CURCOL\n"
                    "40 PRINT FIELDS \"3,1,C 3\": \"a\", \"b\"\n",
                    {"--rows", "5", "--keys", "12.5\\x0bxy\\u0500"})
                  .standardOutput,
              " 12.5\n\n\n[xy ] 12.5  2  5  1  1  1  3\nERR=852 LINE=00040:01 STATUS=ERROR EXIT=0\n");
}

// In the character window a field that runs past the row's end goes on
// in the next row, where its data, its control bytes and the typed keys go.
TEST(Zvrun, AFieldPastTheRowsEndGoesOnInTheNextRow)
{
    EXPECT_EQ(zvrun("10 PRINT FIELDS \"1,17,C 8\": \"ABCDE\"&CHR$(7)&\"GH\"\n20 INPUT FIELDS \"3,18,C 6\": A$\n"
                    "30 PRINT FIELDS \"5,1,C 6\": A$\n",
                    {"--rows", "6", "--cols", "20", "--keys", "xyz123\\r"})
                  .standardOutput,
              "                ABCD\nE\aGH\n                 xyz\n123\nxyz123\n"
              "ERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
}

TEST(Zvrun, FieldsMenusAndBordersReachTheScreen)
{
    // INPUT FIELDS edits what PRINT FIELDS drew (End, then two letters); the
    // screen side draws no frame or menu, and the program goes on.
    EXPECT_EQ(zvrun("10 PRINT FIELDS \"1,1,C 5\": \"ab\"\n20 INPUT FIELDS \"1,1,C 5\": A$\n25 PRINT A$;\"|\"\n"
                    "30 PRINT #0, BORDER \"S\": \"T\"\n"
                    "40 DISPLAY MENU: A$, B$, C$\n50 INPUT MENU TEXT: A$\n60 PRINT \"OK\"\n",
                    {"--rows", "3", "--keys", "\\x05cd\\r"})
                  .standardOutput,
              "abcd |\nOK\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
    // FIELDS only on windows: not on the printer (a default printer opens it).
    PrivateCups cups;
    JobListener printer;
    ASSERT_TRUE(cups.addQueue("lp1", printer, "desk", true));
    cups.useInThisProcess();
    EXPECT_EQ(zvrun("10 PRINT #255, FIELDS \"1,1,C 5\": \"ab\"\n", {"--rows", "2"}).standardOutput,
              "ERR=721 LINE=00010:01 STATUS=ERROR EXIT=0\n");
    // RINPUT shows a value, so its file must be a window.
    EXPECT_EQ(zvrun("10 RINPUT #255: A$\n", {"--rows", "2"}).standardOutput,
              "ERR=706 LINE=00010:01 STATUS=ERROR EXIT=0\n");
}

TEST(Zvrun, PrintToThePrinterWithoutAnOpen)
{
    TempDir dir;
    PrivateCups cups;
    JobListener printer;
    ASSERT_TRUE(cups.addQueue("lp1", printer, "desk", true));
    writeFile(dir.file("p.zv"), "10 PRINT #255: \"HELLO\"; 12\n20 PRINT #255: \"X  \"\n30 PRINT \"DONE\"\n");
    ProcessResult r = runProcess(
        {"/usr/bin/env", "CUPS_SERVER=" + cups.server(), zvrunPath(), "--rows", "2", dir.file("p.zv")}, dir.path());
    EXPECT_EQ(r.standardOutput, "DONE\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
    // The default printer received the printed lines, trimmed, and no
    // spool file is left.
    EXPECT_EQ(printer.jobs(1), std::vector<std::string>{"HELLO 12\r\nX\r\n"});
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().filename().string().rfind("qkspl", 0), 0u) << entry.path();
}

TEST(Zvrun, ARunThatStopsOnAnErrorLeavesNoPrinterOpen)
{
    TempDir dir;
    PrivateCups cups;
    JobListener printer;
    ASSERT_TRUE(cups.addQueue("lp1", printer, "desk", true));
    // The line printed last is still pending when the division stops the run.
    writeFile(dir.file("p.zv"), "10 PRINT #255: \"FIRST\"\n20 PRINT #255: \"LAST\";\n30 X = 1 / 0\n");
    ProcessResult r = runProcess(
        {"/usr/bin/env", "CUPS_SERVER=" + cups.server(), zvrunPath(), "--rows", "2", dir.file("p.zv")}, dir.path());
    EXPECT_EQ(r.standardOutput, "ERR=6 LINE=00030:01 STATUS=ERROR EXIT=0\n");
    // The exit closed the printer's file number: its whole output was printed.
    EXPECT_EQ(printer.jobs(1), std::vector<std::string>{"FIRST\r\nLAST\r\n"});
}

// Functions answered by the screen side and the file system, in a run.
TEST(Zvrun, FunctionsOfTheScreenSideAndTheFileSystem)
{
    ProcessResult r = zvrun("10 PRINT ENV$(\"FONT.GUIOFF\")\n"
                            "20 PRINT EXISTS(\".\"); EXISTS(\"p.zv\"); EXISTS(\"none\")\n"
                            "30 PRINT FILE(1); REC(1); KLN(1); FILE$(1)&\"|\"\n"
                            "40 PRINT MENU(2); MENU; MENU$&\"|\"\n"
                            "50 PRINT ZV_FILENAME$(\"/tmp/x\")\n"
                            "60 X = MSGBOX(\"text\", \"caption\", \"BAD\")\n",
                            {"--rows", "8"});
    std::vector<std::string> lines = splitLines(r.standardOutput);
    std::vector<std::string> expected{"SystemPC", " 1  2  0", " -1  -1  -1 |", " 2  2 |", ":/tmp/x",
                                      "ERR=810 LINE=00060:01 STATUS=ERROR EXIT=0"};
    for (const std::string& line : expected)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << r.standardOutput;
}

TEST(Zvrun, PrintUsingAFormLineOrAString)
{
    // A FORM line: positions, fields and a literal behind the last value; a
    // FORM text in a string: SKIP ends a line, a POS 0 at its end leaves the
    // line open for the next PRINT; compiled FORM code from CFORM$; one item
    // repeated for three values; a FORM whose widths come from a variable.
    ProcessResult r = zvrun("10 PRINT USING 20: \"AB\", 12.5, \"XY\"\n"
                            "20 FORM POS 3, C 5, N 8.2, X 2, C 2, \"!\"\n"
                            "30 PRINT USING \"FORM C 3, SKIP 1, PIC(ZZ#.##), POS 0\": \"Q\", 7\n"
                            "40 PRINT \"+\"\n"
                            "50 F$ = CFORM$(\"FORM C 2, N 3\")\n"
                            "60 PRINT USING F$: \"AB\", 5\n"
                            "70 PRINT USING \"FORM 3*CR 4\": \"A\", \"BB\", \"CCC\"\n"
                            "80 W = 3\n"
                            "90 PRINT USING \"FORM C W, X 1, N W\": \"ABC\", 7\n",
                            {"--rows", "7"});
    EXPECT_EQ(r.standardOutput, "  AB      12.50  XY!\nQ\n  7.00+\nAB  5\n   A  BB CCC\nABC   7\n"
                                "ERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
}

TEST(Zvrun, PrintUsingWalksTheFormOnAfterTheLastValue)
{
    // A trailing SKIP ends the lines itself; a group's ")" is stepped over
    // to the literal behind it; a list without values prints the FORM's
    // positions and literals.
    ProcessResult r = zvrun("10 PRINT USING \"FORM C 2, SKIP 2\": \"AB\"\n20 PRINT \"Z\"\n"
                            "30 PRINT USING \"FORM (C 2), 'E'\": \"CD\"\n"
                            "40 PRINT USING \"FORM POS 5, 'L', X 2, 'M'\":\n",
                            {"--rows", "6"});
    EXPECT_EQ(r.standardOutput, "AB\n\nZ\nCDE\n    L  M\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
}

TEST(Zvrun, PrintUsingErrors)
{
    struct Case {
        const char* program;
        const char* outcome;
    } cases[] = {
        {"10 PRINT USING 20: 1\n20 PRINT 5\n", "ERR=707 LINE=00010:01"},                   // not a FORM line
        {"10 PRINT USING \"FORM C 3,\": \"A\"\n", "ERR=801 LINE=00010:01"},                 // does not compile
        {"10 PRINT USING CHR$(0) & \"ABC\": \"A\"\n", "ERR=801 LINE=00010:01"},             // no compiled FORM
        // Compiled FORM code cut short: its end byte is missing.
        {"10 F$ = CFORM$(\"FORM C 2\")\n20 PRINT USING F$(1:LEN(F$) - 1): \"A\"\n", "ERR=801 LINE=00020:01"},
        {"10 PRINT USING \"FORM X 5\": \"A\"\n", "ERR=803 LINE=00010:01"},                  // no data item
        {"10 PRINT USING \"FORM PD 3\": 5\n", "ERR=816 LINE=00010:01"},                     // not printable
        {"10 PRINT USING \"FORM C 3\": 5\n", "ERR=726 LINE=00010:01"},                      // number into C
        {"10 PRINT USING \"FORM N 3\": \"A\"\n", "ERR=726 LINE=00010:01"},                  // string into N
        {"10 PRINT USING \"FORM CC 90\": \"A\"\n", "ERR=720 LINE=00010:01"},                // wider than the line
        {"10 PRINT USING \"FORM C 2\": \"ABC\"\n", "ERR=58 LINE=00010:01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zvrun(c.program, {"--rows", "2"}).standardOutput, std::string(c.outcome) + " STATUS=ERROR EXIT=0\n")
            << c.program;
}

// A PRINT that fails part-way writes nothing of its line to a display file:
// the text an earlier PRINT left open goes on with the next PRINT that
// works, and a failure after a SKIP leaves out the lines before it too. A
// WRITE that fails leaves the record read last for REREAD.
TEST(Zvrun, AFailingStatementWritesNothingOfItsLineOrRecord)
{
    TempDir dir;
    writeFile(dir.file("p.zv"), "10 OPEN #2: \"NAME=out.txt,NEW\", DISPLAY, OUTPUT\n"
                                "20 PRINT #2: \"FIRST\"\n"
                                "30 FORM C 5, PIC(ZZ#.##)\n"
                                "40 PRINT #2: \"KEPT \";\n"
                                "50 PRINT #2, USING 30: \"ABC\", 1234567 CONV 70\n"
                                "60 STOP\n"
                                "70 PRINT #2: \"AFTER\"\n"
                                "80 OPEN #3: \"NAME=rec.dat,RECL=8,NEW\", INTERNAL, OUTIN, RELATIVE\n"
                                "90 WRITE #3, USING \"FORM C 4, C 4\": \"AAAA\", \"BBBB\"\n"
                                "100 READ #3, USING \"FORM C 8\", REC=1: R$\n"
                                "110 WRITE #3, USING \"FORM C 4, N 4\": \"CCCC\", 123456 CONV 130\n"
                                "120 STOP\n"
                                "130 REREAD #3, USING \"FORM C 8\": R$\n"
                                "140 PRINT R$; LREC(3)\n"
                                "150 PRINT #2, USING \"FORM C 5, SKIP 1, C 2, N 2\": \"LINE1\", \"OK\", 123\n");
    ProcessResult r = zvrunIn(dir, {"--rows", "2"}, {dir.file("p.zv")});
    EXPECT_EQ(r.standardOutput, "AAAABBBB 1\nERR=726 LINE=00150:01 STATUS=ERROR EXIT=0\n");
    EXPECT_EQ(readFile(dir.file("out.txt")), "FIRST\r\nKEPT AFTER\r\n");
}

// PRINT FIELDS with a value its field cannot show draws none of its fields.
TEST(Zvrun, AFailingPrintFieldsDrawsNoField)
{
    EXPECT_EQ(zvrun("10 PRINT FIELDS \"1,1,C 3;2,1,N 2\": \"abc\", 123\n", {"--rows", "3"}).standardOutput,
              "ERR=726 LINE=00010:01 STATUS=ERROR EXIT=0\n");
}

TEST(Zvrun, PrintUsingAPictureOf130Characters)
{
    // The picture's width byte has its top bit set without being an exponent picture.
    ProcessResult r = zvrun("10 DIM F$*200\n20 F$ = \"FORM PIC(\" & RPT$(\"#\", 130) & \"), C 2\"\n"
                            "30 PRINT USING F$: 42, \"OK\"\n",
                            {"--rows", "2", "--cols", "140"});
    EXPECT_EQ(r.standardOutput, std::string(128, '0') + "42OK\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
}

}  // namespace

namespace {

// A program saved as text and as object only runs the same when loaded from
// either; a damaged program file is refused with 9309.
TEST(Zvrun, ProgramFilesOfEveryKind)
{
    TempDir dir;
    writeFile(dir.file("p.zv"), "10 DIM A$*8, B(3)\n20 A$ = \"AB\" : B(2) = 4\n30 DEF FNT(X) = X * B(2)\n"
                                "40 PRINT A$; FNT(2)\n");
    const std::string expected = "AB 8\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n";
    EXPECT_EQ(zvrunIn(dir, {"--rows", "2", "--save", "text SOURCE"}, {dir.file("p.zv")}).standardOutput, expected);
    EXPECT_EQ(zvrunIn(dir, {"--rows", "2", "--save", "obj OBJECT"}, {"--load", "text SOURCE"}).standardOutput, expected);
    EXPECT_EQ(zvrunIn(dir, {"--rows", "2"}, {"--load", "obj"}).standardOutput, expected);
    std::string bytes = readFile(dir.file("obj.zvo"));
    bytes[26] = 0;
    bytes[27] = 0;   // no lines
    writeFile(dir.file("bad.zv"), bytes);
    EXPECT_EQ(zvrunIn(dir, {"--rows", "2"}, {"--load", "bad"}).standardOutput, "LOAD 9309\n");
    EXPECT_EQ(zvrunIn(dir, {"--rows", "2"}, {"--load", "none"}).standardOutput, "LOAD 4152\n");
}


// CHAIN loads the named program file and runs it with the variables it
// lists; the others start afresh. A program file that is not there fails
// the CHAIN with the load's error; PROC= and SUBPROC= name procedure files,
// which are command mode's to run.
TEST(Zvrun, ChainLoadsTheProgramAndCarriesItsVariables)
{
    TempDir dir;
    writeFile(dir.file("p2.txt"), "10 PRINT \"IN 2:\"; A$; N; C\n20 CHAIN \"PROG3\"\n");
    writeFile(dir.file("p3.txt"), "10 PRINT \"IN 3:\"; A$; N\n");
    writeFile(dir.file("p1.txt"), "10 A$ = \"CARRIED\" : N = 42 : C = 9\n20 CHAIN \"PROG2\", A$, N\n");
    zvrunIn(dir, {"--rows", "2"}, {"--save", "prog2", dir.file("p2.txt")});
    zvrunIn(dir, {"--rows", "2"}, {"--save", "prog3", dir.file("p3.txt")});
    std::vector<std::string> lines = splitLines(zvrunIn(dir, {"--rows", "4"}, {dir.file("p1.txt")}).standardOutput);
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"IN 2:CARRIED 42  0", "IN 3: 0", "ERR=0 LINE=00000:00 STATUS=READY EXIT=0"}));
    // A program that is not there fails the CHAIN at its own line, where
    // ON ERROR takes it as any other error.
    writeFile(dir.file("p4.txt"), "10 A = 1\n20 CHAIN \"NONE\", A\n");
    EXPECT_EQ(zvrunIn(dir, {"--rows", "2"}, {dir.file("p4.txt")}).standardOutput, "ERR=4152 LINE=00020:01 STATUS=ERROR EXIT=0\n");
    writeFile(dir.file("p7.txt"), "5 ON ERROR GOTO 100\n10 A = 1\n30 CHAIN \"NONE\"\n40 STOP\n100 PRINT \"CAUGHT\"; ERR; LINE\n");
    EXPECT_EQ(zvrunIn(dir, {"--rows", "2"}, {dir.file("p7.txt")}).standardOutput,
              "CAUGHT 4152  30\nERR=4152 LINE=00030:01 STATUS=READY EXIT=0\n");
    for (const char* text : {"PROC=X", "SUBPROC=X"}) {
        writeFile(dir.file("p5.txt"), std::string("10 A = 1\n20 CHAIN \"") + text + "\", A\n");
        EXPECT_EQ(zvrunIn(dir, {"--rows", "2"}, {dir.file("p5.txt")}).standardOutput, "ERR=0 LINE=00000:00 STATUS=CHAIN EXIT=0\n") << text;
    }
    // A list that is an expression rather than variables is refused at the
    // CHAIN, whose program does not start; nothing is read past the clause.
    writeFile(dir.file("p6.txt"), "10 X = 1\n20 CHAIN \"PROG3\" X = PI : PRINT X\n");
    EXPECT_EQ(zvrunIn(dir, {"--rows", "2"}, {dir.file("p6.txt")}).standardOutput, "ERR=9310 LINE=00020:01 STATUS=ERROR EXIT=0\n");
}

// MAT in CHAIN's list hands over a whole array: a string array and a
// two-dimensional numeric array arrive with their sizes and every element,
// in the next program's arrays of the same names, whatever sizes its DIM
// gives them; a scalar listed beside them comes along too.
TEST(Zvrun, ChainCarriesWholeArraysWithTheirDimensions)
{
    TempDir dir;
    writeFile(dir.file("p2.txt"), "5 DIM A$(1)*2, B(1,1)\n"
                                  "10 PRINT UDIM(MAT A$); UDIM(MAT B, 1); UDIM(MAT B, 2); N\n"
                                  "20 PRINT A$(1); \"/\"; A$(2); \"/\"; A$(3); \"/\"; A$(4)\n"
                                  "30 PRINT B(1,1); B(2,3); SUM(MAT B)\n");
    zvrunIn(dir, {"--rows", "2"}, {"--save", "oe5", dir.file("p2.txt")});
    writeFile(dir.file("p1.txt"), "10 DIM A$(4)*12, B(2,3)\n"
                                  "20 A$(1) = \"DELTA, WORKS\" : A$(2) = \"\" : A$(3) = \"GRAZ\" : A$(4) = \"C00104\"\n"
                                  "30 FOR I = 1 TO 2 : FOR J = 1 TO 3 : B(I,J) = I * 10 + J : NEXT J : NEXT I\n"
                                  "40 N = 7\n"
                                  "50 CHAIN \"OE5\", MAT A$, N, MAT B\n");
    std::vector<std::string> lines = splitLines(zvrunIn(dir, {"--rows", "5"}, {dir.file("p1.txt")}).standardOutput);
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{" 4  2  3  7", "DELTA, WORKS//GRAZ/C00104", " 11  23  102",
                                               "ERR=0 LINE=00000:00 STATUS=READY EXIT=0"}));
}

}  // namespace

namespace {

std::vector<std::string> printedLines(const ProcessResult& r)
{
    std::vector<std::string> lines = splitLines(r.standardOutput);
    lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
    return lines;
}

// ERR is the last error that was not ignored: an error that ON ERROR IGNORE
// or another ON condition set to IGNORE passes over leaves it as it was.
TEST(Zvrun, AnIgnoredErrorLeavesErrAsItWas)
{
    struct Case {
        const char* name;
        const char* program;
        const char* printed;
    } cases[] = {
        {"ON ERROR IGNORE after a caught error",
         "10 ON ERROR GOTO 100\n20 X = 1 / 0\n30 STOP\n100 ON ERROR IGNORE\n110 X = VAL(\"A\")\n120 PRINT ERR\n", " 6"},
        {"ON ERROR IGNORE from the start", "10 ON ERROR IGNORE\n20 X = VAL(\"A\")\n30 PRINT ERR\n", " 0"},
        {"ON CONV IGNORE", "10 ON CONV IGNORE\n20 READ A\n30 DATA X\n40 PRINT ERR\n", " 0"},
        {"ON ERROR IGNORE after an exit clause", "10 READ A CONV 20\n20 ON ERROR IGNORE\n30 X = 1 / 0\n40 PRINT ERR\n50 DATA X\n",
         " 2"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines = printedLines(zvrun(c.program, {"--rows", "3"}));
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_EQ(lines[0], c.printed) << c.name;
    }
}

// An error exit with the target IGNORE goes on with the next clause of the
// line, leaves ERR as it was, and catches only its own condition.
TEST(Zvrun, AnErrorExitToIgnoreGoesOnWithTheNextClause)
{
    struct Case {
        const char* name;
        const char* program;
        const char* output;
    } cases[] = {
        {"CONV IGNORE on bad data", "10 READ A CONV IGNORE : PRINT \"NEXT\"; ERR\n20 DATA X\n",
         "NEXT 0\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
        {"ERR kept from a caught error", "10 X = 1 / 0 ZDIV 20\n20 READ A CONV IGNORE\n30 PRINT ERR\n40 DATA X\n",
         " 6\nERR=6 LINE=00010:01 STATUS=READY EXIT=0\n"},
        {"IGNORE in an EXIT list", "10 READ A EXIT 90\n20 PRINT ERR\n30 DATA X\n90 EXIT EOF 30, CONV IGNORE\n",
         " 0\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
        {"another condition is not caught", "10 READ A EOF IGNORE\n20 DATA X\n", "ERR=2 LINE=00010:01 STATUS=ERROR EXIT=0\n"},
        {"ERROR IGNORE catches any", "10 X = 1 / 0 ERROR IGNORE\n20 PRINT ERR\n", " 0\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
        {"ON ERROR IGNORE beside it", "10 ON ERROR IGNORE\n20 X = 1 / 0 CONV IGNORE\n30 PRINT \"ON\"; ERR\n",
         "ON 0\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zvrun(c.program, {"--rows", "2"}).standardOutput, c.output) << c.name;
}

// A record that does not convert: with CONV IGNORE the READ goes on, and the
// file's position has moved past that record.
TEST(Zvrun, ConvIgnoreOnAFileRecord)
{
    TempDir dir;
    writeFile(dir.file("ext.dat"), "AAAA1234");
    writeFile(dir.file("p.zv"), "10 OPEN #1: \"NAME=ext.dat, RECL=4\", EXTERNAL, INPUT, RELATIVE\n"
                                "20 FORM N 4\n"
                                "30 READ #1, USING 20: A CONV IGNORE\n"
                                "40 READ #1, USING 20: A\n"
                                "50 PRINT A; ERR\n");
    EXPECT_EQ(zvrunIn(dir, {"--rows", "2"}, {dir.file("p.zv")}).standardOutput,
              " 1234  0\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
}

// The whole-program pass takes OPTION BASE before any DIM is dimensioned, so
// a DIM on a line before the OPTION line has the program's base too.
TEST(Zvrun, OptionBaseAppliesToTheDimsOfEarlierLines)
{
    ProcessResult r = zvrun("10 DIM A(10)\n20 OPTION BASE 0\n30 A(0) = 1 : A(10) = 11\n40 PRINT A(0); A(10)\n50 A(11) = 1\n",
                            {"--rows", "2"});
    EXPECT_EQ(r.standardOutput, " 1  11\nERR=122 LINE=00050:01 STATUS=ERROR EXIT=0\n");
}

// zvrun prepares the runtime as start-up does without a configuration file:
// the default date mask answers today's date.
TEST(Zvrun, StartUpDefaultsWithoutAConfigurationFile)
{
    time_t now = time(nullptr);
    struct tm today {};
    localtime_r(&now, &today);
    char expected[16];
    strftime(expected, sizeof expected, "%y/%m/%d", &today);
    std::vector<std::string> lines = printedLines(zvrun("10 PRINT DATE$\n20 PRINT DATE > 0\n", {"--rows", "3"}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], expected);
    EXPECT_EQ(lines[1], " 1");
}

// S$ = S$ & X stores the joined text as the assignment of a new one would:
// whole when it fits, error 4 when it does not, cut after ON SOFLOW IGNORE.
// A substring assignment whose source is its own target takes the source as
// it was before the change.
TEST(Zvrun, AppendingAndSubstringAssignmentOnTheSameString)
{
    struct Case {
        const char* program;
        const char* output;
    } cases[] = {
        {"10 DIM S$*6\n20 S$ = \"AB\"\n30 S$ = S$ & \"CD\"\n40 S$ = S$ & S$(1:2)\n50 PRINT S$; LEN(S$)\n60 S$ = S$ & \"X\"\n",
         "ABCDAB 6\nERR=4 LINE=00060:01 STATUS=ERROR EXIT=0\n"},
        {"10 DIM S$*8\n20 S$ = \"ABCD\"\n30 S$ = S$ & S$\n40 PRINT S$\n", "ABCDABCD\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
        {"10 DIM S$*5\n20 ON SOFLOW IGNORE\n30 S$ = \"ABC\"\n40 S$ = S$ & S$\n50 PRINT S$\n",
         "ABCAB\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
        {"10 DIM A$*20, B$(2)*4\n20 A$ = \"ABCDE\"\n30 A$(2:3) = A$\n40 B$(1) = \"XY\"\n50 PRINT A$; LEN(A$); LEN(B$(1)); LEN(\"\")\n",
         "AABCDEDE 8  2  0\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zvrun(c.program, {"--rows", "2"}).standardOutput, c.output) << c.program;
}

// Loops whose assignments and NEXT run from their decoded form: results,
// errors and error exits as the token walk gives them, a NEXT reached from
// another loop of the same variable, and assignments the decoded form leaves
// to the walk (strings, overlong text).
TEST(Zvrun, DecodedAssignmentsAndNextInLoops)
{
    struct Case { const char* program; const char* output; };
    const Case cases[] = {
        {"10 ON ERROR GOTO 70\n20 X = 0 : Y = 1\n30 FOR I = 1 TO 9\n40 X = X + I ** 2 - I / 4\n"
         "50 Y = Y * 1E50\n60 NEXT I\n70 PRINT ERR; I; X\n",
         " 6  4  27.5\nERR=6 LINE=00050:01 STATUS=READY EXIT=0\n"},
        {"10 FOR I = 1 TO 2\n20 PRINT I;\n30 NEXT I\n40 FOR I = 5 TO 6\n50 PRINT I;\n"
         "60 IF K = 0 THEN K = 1 : GOTO 20\n70 NEXT I\n",
         "\n 1  2  5  5  6  5  6\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
        {"10 ON ERROR GOTO 60\n20 FOR I = 2 TO -1 STEP -1\n30 X = 1 / I\n40 PRINT X;\n50 NEXT I\n60 PRINT ERR; I\n",
         " 0.5  1  6  0\nERR=6 LINE=00030:01 STATUS=READY EXIT=0\n"},
        {"10 DIM A$*3, B$*5\n20 B$ = \"ABCDE\"\n30 FOR I = 1 TO 2\n40 A$ = B$\n50 NEXT I\n",
         "ERR=4 LINE=00040:01 STATUS=ERROR EXIT=0\n"},
        {"10 ON SOFLOW IGNORE\n20 DIM A$*3, B$*5\n30 B$ = \"ABCDE\" : T = 0\n40 FOR I = 1 TO 3\n50 A$ = B$\n"
         "60 T = T + I\n70 NEXT I\n80 PRINT A$; T; X; I\n",
         "ABC 6  0  4\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zvrun(c.program, {"--rows", "2"}).standardOutput, c.output) << c.program;
}

// Decoded expressions of one value, one operation and two operations in
// either order (LEN and comparisons among them), clauses that follow one
// another differently from round to round (an IF and its ELSE), and a
// second operation that the walk must run (a division by zero, a product
// too large): results and errors as the token walk gives them, nothing
// stored by a clause that fails.
TEST(Zvrun, DecodedExpressionShapesAndChangingPaths)
{
    ProcessResult r = zvrun("10 ON ERROR GOTO 200\n20 A = 3 : B = 4 : C = 0 : D$ = \"ABCDE\"\n30 FOR I = 1 TO 3\n"
                            "40 X = A * B + I\n50 Y = A + B * I\n60 Z = LEN(D$) - I ** 2\n70 W = A - I < B\n80 V = I\n"
                            "90 U = I / 4\n100 PRINT X; Y; Z; W; V; U\n"
                            "110 IF J THEN S = S + I : J = 0 ELSE T = T + I : J = 1\n120 NEXT I\n130 PRINT S; T\n"
                            "140 Q = A + B / C\n150 PRINT \"NOT HERE\"\n200 PRINT ERR; Q; R\n210 IF K THEN STOP\n"
                            "220 K = 1 : R = (A + B) * 1E200 * 1E200\n",
                            {"--rows", "8"});
    EXPECT_EQ(r.standardOutput, "\n 13  7  4  1  1  0.25\n 14  11  1  1  2  0.5\n 15  15  -4  1  3  0.75\n 2  4\n"
                                " 6  0  0\n 6  0  0\nERR=6 LINE=00220:02 STATUS=READY EXIT=0\n");
}

// Loops whose string clauses run from their decoded form (a substring taken
// and assigned, a substring assignment, an append, LEN and string
// comparisons in IF): results, cut texts, errors 4 and 6 where they arise,
// and the forms left to the walk (array elements, joins of three), as the
// token walk gives them.
TEST(Zvrun, DecodedStringClausesInLoops)
{
    struct Case { const char* program; const char* output; };
    const Case cases[] = {
        {"10 DIM S$*10, T$*6\n20 S$ = \"ABCDEFGHIJ\"\n30 FOR I = 1 TO 2\n40 T$ = S$(3:6) : PRINT T$;\n"
         "50 T$ = S$(0:2) : PRINT T$;\n60 T$ = S$(8:20) : PRINT T$;\n70 T$ = S$(5:3) : PRINT LEN(T$);\n"
         "80 T$ = S$(12:15) : PRINT LEN(T$);\n90 T$ = S$(-3:1.6) : PRINT T$;\n100 T$ = T$(2:2) : PRINT T$\n"
         "110 NEXT I\n120 T$ = S$(1:7)\n",
         "\n\n\nCDEFABHIJ 0  0 ABB\nCDEFABHIJ 0  0 ABB\nERR=4 LINE=00120:01 STATUS=ERROR EXIT=0\n"},
        {"10 ON SOFLOW IGNORE\n20 DIM S$*10, T$*4\n30 S$ = \"ABCDEFGHIJ\"\n40 FOR I = 1 TO 2\n"
         "50 T$ = S$(2:9) : PRINT T$; LEN(T$);\n60 T$ = T$ & \"XYZ\" : PRINT T$;\n"
         "70 T$(3:3) = \"1234\" : PRINT T$\n80 NEXT I\n",
         "\n\n\nBCDE 4 BCDEBC12\nBCDE 4 BCDEBC12\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
        {"10 DIM A$*20, B$*7\n20 FOR I = 1 TO 2\n30 A$ = \"ABCDE\" : A$(2:3) = \"XYZ\" : PRINT A$;\n"
         "40 A$(4:1) = \"Q\" : PRINT A$;\n50 A$ = \"ABCDE\" : A$(9:12) = \"12\" : PRINT A$;\n"
         "60 A$ = \"ABCDE\" : A$(4:9) = \"XY\" : PRINT A$;\n70 A$ = \"ABCDE\" : A$(0:1) = \"\" : PRINT A$;\n"
         "80 A$(2:2) = A$ : PRINT A$\n90 NEXT I\n100 ON ERROR GOTO 130\n"
         "110 B$ = \"ABCDE\" : B$(2:2) = \"WXYZ\"\n120 STOP\n130 PRINT ERR; B$\n",
         "\n\nAXYZDEAXYQZDEABCDE12ABCXYBCDEBBCDEDE\nAXYZDEAXYQZDEABCDE12ABCXYBCDEBBCDEDE\n 4 ABCDE\n"
         "ERR=4 LINE=00110:02 STATUS=READY EXIT=0\n"},
        {"10 DIM T$*5, U$*8\n20 ON ERROR GOTO 100\n30 FOR I = 1 TO 3\n40 T$ = T$ & \"AB\"\n"
         "50 U$ = U$ & U$ & \"C\"\n60 PRINT T$; \" \"; U$\n70 NEXT I\n80 STOP\n100 PRINT ERR; I; T$\n",
         "\n\nAB C\nABAB CCC\n 4  3 ABAB\nERR=4 LINE=00040:01 STATUS=READY EXIT=0\n"},
        {"10 DIM A$*8, B$*8\n20 A$ = \"ABC\" : B$ = \"ABD\" : C = 0\n30 FOR I = 1 TO 3\n"
         "40 IF LEN(A$) = 3 THEN C = C + 1\n50 IF LEN(A$) + I > 4 THEN PRINT \"GT\";\n"
         "60 IF A$ < B$ THEN PRINT \"LT\"; ELSE PRINT \"GE\";\n70 IF A$ = \"ABC\" THEN PRINT \"EQ\";\n"
         "80 IF A$ <> \"ABC \" THEN PRINT \"NE\";\n90 IF I / 3 >= 1 THEN PRINT \"LAST\";\n"
         "100 IF I - 2 THEN PRINT \"NZ\";\n110 IF I <= 1.0000001 THEN PRINT \"ONE\";\n"
         "120 IF LEN(B$) < I THEN PRINT \"SHORT\" ELSE PRINT \"LONG\"\n130 A$ = A$ & \"D\"\n140 NEXT I\n"
         "150 PRINT C\n",
         "\nLTEQNENZONELONG\nGTLTNELONG\nGTLTNELASTNZLONG\n 1\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
        {"10 DIM A$*8\n20 A$ = \"AB\"\n30 FOR I = 1 TO 2\n40 IF A$ = \"AB\" THEN GOTO 70\n"
         "50 PRINT \"NOT AB\"\n60 GOTO 80\n70 PRINT \"AB\"\n80 A$ = \"CD\"\n90 IF I = 1 THEN 100 ELSE 120\n"
         "100 PRINT \"I1\"\n110 NEXT I\n120 X = LEN(A$) * 2 + (I > 1)\n130 PRINT X\n"
         "140 IF X / 0 THEN PRINT \"NO\"\n",
         "\nAB\nI1\nNOT AB\n 5\nERR=6 LINE=00140:01 STATUS=ERROR EXIT=0\n"},
        {"10 DIM A$(3)*5, T$*5\n20 A$(1) = \"XYZ\" : T$ = \"ABCDE\"\n30 FOR I = 1 TO 2\n40 T$ = A$(1)\n"
         "50 T$(2:3) = A$(1)\n60 IF T$ = A$(1) THEN PRINT \"SAME\"; ELSE PRINT \"DIFF\";\n"
         "70 IF LEN(A$(1)) = 3 THEN PRINT T$;\n80 T$ = T$(1:2) & A$(1)\n90 PRINT T$\n100 NEXT I\n110 X = 5\n",
         "\n\n\nDIFFXXYZXXXYZ\nDIFFXXYZXXXYZ\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zvrun(c.program, {"--rows", "6"}).standardOutput, c.output) << c.program;
}

}  // namespace
