// End-to-end runs of the record statements through zvrun: programs that
// create, write, read, rewrite and delete records of internal, external,
// display and linked files, and the bytes those files hold afterwards.
#include <cstdint>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/testsupport.h"

namespace {

// Runs the program in the folder (its files stay there); the window's lines.
std::string runIn(const TempDir& dir, const std::string& program, int rows = 30)
{
    writeFile(dir.file("p.zv"), program);
    ProcessResult r = runProcess({zvrunPath(), "--rows", std::to_string(rows), dir.file("p.zv")}, dir.path());
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    // The window's empty rows above the output are left out.
    size_t start = r.standardOutput.find_first_not_of('\n');
    return start == std::string::npos ? r.standardOutput : r.standardOutput.substr(start);
}

int32_t int32At(const std::string& bytes, size_t offset)
{
    int32_t value = 0;
    if (offset + 4 <= bytes.size())
        memcpy(&value, bytes.data() + offset, 4);
    return value;
}

int16_t int16At(const std::string& bytes, size_t offset)
{
    int16_t value = 0;
    if (offset + 2 <= bytes.size())
        memcpy(&value, bytes.data() + offset, 2);
    return value;
}

std::string numberBytes(double value)
{
    return std::string(reinterpret_cast<const char*>(&value), 8);
}

// A record of the internal layout: the value count, then per value its
// length byte and bytes.
std::string stored(const std::string& text, double value)
{
    return std::string("\x02\x00", 2) + static_cast<char>(text.size()) + text + "\x08" + numberBytes(value);
}

TEST(Records, InternalFileWrittenReadRewrittenAndDeleted)
{
    TempDir dir;
    std::string out = runIn(dir,
        "10 OPEN #1: \"NAME=recs.int, RECL=32, REPLACE\", INTERNAL, OUTIN, RELATIVE\n"
        "20 WRITE #1: \"ALPHA\", 1\n"
        "30 PRINT FILE(1); REC(1)\n"
        "40 WRITE #1: \"BRAVO\", 2\n"
        "50 WRITE #1: \"CHARLIE\", 3\n"
        "60 READ #1, REC=1: A$, N\n"
        "70 PRINT A$; N; REC(1); FILE(1)\n"
        "80 REREAD #1: B$ : PRINT B$\n"
        "90 REWRITE #1: \"ALPHA2\", 11\n"
        "100 READ #1, REC=2: A$, N\n"
        "110 DELETE #1:\n"
        "120 RESTORE #1:\n"
        "130 READ #1: A$, N EOF 160\n"
        "140 PRINT A$; N; REC(1)\n"
        "150 GOTO 130\n"
        "160 PRINT \"EOF\"; FILE(1); REC(1)\n"
        "170 CLOSE #1:\n");
    EXPECT_EQ(out, " 0  1\nALPHA 1  1  0\nALPHA\nALPHA2 11  1\nCHARLIE 3  3\nEOF 10  3\n"
                   "ERR=4270 LINE=00130:01 STATUS=READY EXIT=0\n");
    std::string bytes = readFile(dir.file("recs.int"));
    ASSERT_EQ(bytes.size(), 33u + 3 * 33u);
    EXPECT_EQ(int32At(bytes, 0), 3);
    EXPECT_EQ(bytes[8], 4);
    EXPECT_EQ(int16At(bytes, 9), 32);
    EXPECT_EQ(int16At(bytes, 11), 33);
    auto record = [&](int n) { return bytes.substr(33 + (n - 1) * 33, 33); };
    std::string first = stored("ALPHA2", 11);
    EXPECT_EQ(record(1), " " + first + std::string(32 - first.size(), ' '));
    EXPECT_EQ(record(2)[0], 0x44);
    std::string third = stored("CHARLIE", 3);
    EXPECT_EQ(record(3), " " + third + std::string(32 - third.size(), ' '));
}

TEST(Records, PositioningAnExternalFile)
{
    TempDir dir;
    writeFile(dir.file("ext.dat"), "AAAABBBBCCCCDD");
    std::string out = runIn(dir,
        "10 OPEN #1: \"NAME=ext.dat, RECL=4\", EXTERNAL, OUTIN, RELATIVE\n"
        "20 FORM C 4\n"
        "30 RESTORE #1, LAST:\n"
        "40 READ #1, USING 20: A$ : PRINT A$; REC(1)\n"
        "50 READ #1, USING 20, FIRST: A$ : PRINT A$; REC(1)\n"
        "60 READ #1, USING 20: A$ : PRINT A$; REC(1)\n"
        "70 READ #1, USING 20, PRIOR: A$ : PRINT A$; REC(1)\n"
        "80 READ #1, USING 20, SAME: A$ : PRINT A$; REC(1)\n"
        "90 RESTORE #1, REC=3:\n"
        "100 READ #1, USING 20: A$ : PRINT A$; REC(1)\n"
        "110 REWRITE #1, USING 20: \"XXXX\"\n"
        "120 READ #1, USING 20: A$ IOERR 140\n"
        "130 STOP\n"
        "140 PRINT ERR; FILE(1); REC(1)\n"
        "150 WRITE #1, USING 20: \"EEEE\"\n"
        "160 PRINT FILE(1)\n"
        "170 CLOSE #1:\n");
    EXPECT_EQ(out, "CCCC 3\nAAAA 1\nBBBB 2\nAAAA 1\nAAAA 1\nCCCC 3\n 4271  20  4\n 0\n"
                   "ERR=4271 LINE=00120:01 STATUS=READY EXIT=0\n");
    EXPECT_EQ(readFile(dir.file("ext.dat")).substr(0, 12), "AAAABBBBXXXX");
}

TEST(Records, DisplayFileLinesThroughInputAndLinput)
{
    TempDir dir;
    std::string out = runIn(dir,
        "10 OPEN #1: \"NAME=text.txt, REPLACE\", DISPLAY, OUTPUT\n"
        "20 PRINT #1: \"one,1\"\n"
        "30 PRINT #1: \"two, \"\"quoted\"\", 2\"\n"
        "40 CLOSE #1:\n"
        "50 OPEN #1: \"NAME=text.txt\", DISPLAY, INPUT\n"
        "60 INPUT #1: A$, N : PRINT A$; N\n"
        "70 LINPUT #1: L$ : PRINT L$\n"
        "80 RESTORE #1:\n"
        "90 LINPUT #1: L$ : PRINT L$\n"
        "100 LINPUT #1: L$\n"
        "110 LINPUT #1: L$ EOF 130\n"
        "120 STOP\n"
        "130 PRINT \"EOF\"; FILE(1)\n");
    EXPECT_EQ(out, "one 1\ntwo, \"quoted\", 2\none,1\nEOF 10\nERR=4270 LINE=00110:01 STATUS=READY EXIT=0\n");
    EXPECT_EQ(readFile(dir.file("text.txt")), "one,1\r\ntwo, \"quoted\", 2\r\n");
}

// A quoted INPUT item reads the same wherever the display file's piece
// boundary falls in it. Each row's line stands after 0 to 2 x RECL bytes of
// other lines (every byte of the line then meets the boundary once), with a
// line behind it that LINPUT reads next; one pass reads the row with INPUT
// into C$*6, N$*40, CITY$*14, LIMIT, BAL (-1 left where INPUT sets none),
// another with LINPUT. Every offset must answer as the line read alone.
TEST(Records, QuotedInputItemsAreTheSameAtEveryPieceBoundary)
{
    const int recl = 40;
    struct Row {
        std::string line;       // the row's lines as stored
        std::string expected;   // C$|N$|CITY$|LIMIT|BAL|ERR|the next line
        std::string linput;     // what LINPUT reads of the first line
    };
    const std::string longItem = "LONG, ITEM " + std::string(29, 'L');   // as long as the record
    const std::vector<Row> rows = {
        {"\"C00104\",\"DELTA, WORKS\",\"GRAZ\",10000,-182.5\r\n", "C00104|DELTA, WORKS|GRAZ|10000|-182.5|0|END",
         "\"C00104\",\"DELTA, WORKS\",\"GRAZ\",10000,-182.5"},
        {"\"C00104\",\"DELTA, WORKS\",\"GRAZ\",10000,-182.5\n", "C00104|DELTA, WORKS|GRAZ|10000|-182.5|0|END",
         "\"C00104\",\"DELTA, WORKS\",\"GRAZ\",10000,-182.5"},
        {"\"\",\"\",'',0,1\r\n", "|||0|1|0|END", "\"\",\"\",'',0,1"},
        {"\"X\",\"SAY \"\"HI\"\", IT'S\",'A,\"B\"',2,3\r\n", "X|SAY \"HI\", IT'S|A,\"B\"|2|3|0|END",
         "\"X\",\"SAY \"\"HI\"\", IT'S\",'A,\"B\"',2,3"},
        {"\"X\",\"" + longItem + "\",\"Z\",4,5\r\n", "X|" + longItem + "|Z|4|5|0|END",
         "\"X\",\"" + longItem + "\",\"Z\",4,5"},
        {"AB/CD,N,CITY5678901234\r\n8,9\r\n", "AB/CD|N|CITY5678901234|8|9|0|END", "AB/CD,N,CITY5678901234"},
        {"\"Q\",\"R/S\",T,1/\r\n", "Q|R/S|T|1|-1|0|END", "\"Q\",\"R/S\",T,1/"},
        // Too long for C$ wherever it lies: 58 (C$ is shown as *), and LINPUT
        // reads the rest of the line behind the character that did not fit.
        {"\"C001045\",\"X\",\"Y\",1,2\r\n", "*|-|-|-1|-1|58|\",\"X\",\"Y\",1,2", "\"C001045\",\"X\",\"Y\",1,2"},
    };
    const int lastOffset = 2 * recl;
    TempDir dir;
    for (size_t r = 0; r < rows.size(); r++) {
        for (int k = 0; k <= lastOffset; k++) {
            // k bytes of other lines: one of k mod 16 bytes, then lines of 16.
            std::string other;
            if (k % 16)
                other += std::string(k % 16 - 1, 'Z') + "\n";
            for (int i = 0; i < k / 16; i++)
                other += std::string(15, 'Y') + "\n";
            writeFile(dir.file("r" + std::to_string(r + 1) + "k" + std::to_string(k) + ".txt"),
                      other + rows[r].line + "END\r\n");
        }
    }
    std::string program =
        "10 DIM C$*6, N$*40, CITY$*14, L$*80, F$*80\n"
        "20 OPEN #2: \"NAME=out.txt, REPLACE\", DISPLAY, OUTPUT\n"
        "30 FOR R = 1 TO " + std::to_string(rows.size()) + "\n"
        "40 FOR K = 0 TO " + std::to_string(lastOffset) + "\n"
        "50 N$ = \"NAME=r\" & STR$(R) & \"k\" & STR$(K) & \".txt, RECL=" + std::to_string(recl) + "\"\n"
        "60 OPEN #1: N$, DISPLAY, INPUT\n"
        "70 Q = INT(K / 16)\n"
        "80 IF K > Q * 16 THEN Q = Q + 1\n"
        "90 FOR I = 1 TO Q : LINPUT #1: F$ : NEXT I\n"
        "100 C$ = \"-\" : N$ = \"-\" : CITY$ = \"-\" : LIMIT = -1 : BAL = -1 : E = 0 : L$ = \"\"\n"
        "110 INPUT #1: C$, N$, CITY$, LIMIT, BAL ERROR 300\n"
        "120 LINPUT #1: L$ ERROR 125\n"
        "125 IF E THEN C$ = \"*\"\n"
        "130 PRINT #2: STR$(R) & \" \" & STR$(K) & \" \" & C$ & \"|\" & N$ & \"|\" & CITY$ & \"|\" & STR$(LIMIT) & \"|\" "
        "& STR$(BAL) & \"|\" & STR$(E) & \"|\" & L$\n"
        "140 CLOSE #1:\n"
        "150 OPEN #1: \"NAME=r\" & STR$(R) & \"k\" & STR$(K) & \".txt, RECL=" + std::to_string(recl) + "\", DISPLAY, INPUT\n"
        "160 FOR I = 1 TO Q : LINPUT #1: F$ : NEXT I\n"
        "170 LINPUT #1: L$\n"
        "180 PRINT #2: STR$(R) & \" \" & STR$(K) & \" LINPUT \" & L$\n"
        "190 CLOSE #1:\n"
        "200 NEXT K\n"
        "210 NEXT R\n"
        "220 CLOSE #2:\n"
        "230 STOP\n"
        "300 E = ERR : GOTO 120\n";
    std::string out = runIn(dir, program);
    // The run ends at STOP; ERR and LINE keep the last row's 58.
    EXPECT_EQ(out, "ERR=58 LINE=00110:01 STATUS=READY EXIT=0\n");
    std::string expected;
    for (size_t r = 0; r < rows.size(); r++)
        for (int k = 0; k <= lastOffset; k++) {
            std::string at = std::to_string(r + 1) + " " + std::to_string(k) + " ";
            expected += at + rows[r].expected + "\r\n" + at + "LINPUT " + rows[r].linput + "\r\n";
        }
    std::string got = readFile(dir.file("out.txt"));
    // The first line that differs, for a readable failure.
    size_t at = 0;
    while (at < got.size() && at < expected.size() && got[at] == expected[at])
        at++;
    size_t lineStart = expected.rfind('\n', at == 0 ? 0 : at - 1);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    EXPECT_EQ(got.substr(lineStart, 160), expected.substr(lineStart, 160));
    EXPECT_EQ(got.size(), expected.size());
}

TEST(Records, LinkedFileAndTheClosesThatDropAndFree)
{
    TempDir dir;
    std::string out = runIn(dir,
        "10 OPEN #1: \"NAME=link.int, RECL=16, REPLACE, LINKED\", INTERNAL, OUTIN, RELATIVE\n"
        "20 FORM POS 9, C 4\n"
        "30 WRITE #1, USING 20: \"ONE\"\n"
        "40 WRITE #1, USING 20: \"TWO\"\n"
        "50 WRITE #1, USING 20: \"SIX\"\n"
        "60 READ #1, USING 20, REC=2: A$ : PRINT A$; REC(1)\n"
        "70 DELETE #1:\n"
        "80 RESTORE #1, FIRST:\n"
        "90 READ #1, USING 20: A$ EOF 120\n"
        "100 PRINT A$; REC(1)\n"
        "110 GOTO 90\n"
        "120 CLOSE #1, DROP:\n"
        "130 OPEN #2: \"NAME=gone.int, RECL=16, REPLACE\", INTERNAL, OUTPUT\n"
        "140 WRITE #2: 1\n"
        "150 CLOSE #2, FREE:\n"
        "160 OPEN #3: \"NAME=gone.int\", INTERNAL, INPUT IOERR 180\n"
        "170 STOP\n"
        "180 PRINT ERR\n");
    EXPECT_EQ(out, "TWO  2\nONE  1\nSIX  3\n 4152\nERR=4152 LINE=00160:01 STATUS=READY EXIT=0\n");
    // DROP keeps the header and no record.
    std::string bytes = readFile(dir.file("link.int"));
    EXPECT_EQ(int32At(bytes, 0), 0);
    EXPECT_EQ(bytes.size(), static_cast<size_t>(int16At(bytes, 11)));
    EXPECT_FALSE(fileExists(dir.file("gone.int")));
}

} // namespace

namespace {

// LREC counts the records of an internal file with their status bytes, and
// asking for it leaves the file's position alone for the next read.
TEST(Records, LrecCountsInternalRecordsAndKeepsThePosition)
{
    TempDir dir;
    std::string out = runIn(dir,
                            "10 OPEN #1: \"NAME=c.dat,RECL=12,NEW\", INTERNAL, OUTIN, RELATIVE\n"
                            "20 FOR I = 1 TO 12\n30 WRITE #1, USING 40: I\n40 FORM N 4\n50 NEXT I\n"
                            "60 PRINT LREC(1)\n70 READ #1, USING 40, REC=1: A\n80 PRINT A\n",
                            4);
    EXPECT_EQ(out, " 12\n 1\nERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
}

// A NOREC exit on a read by number of a deleted record goes to its line
// with ERR 57; the statement's other exits are passed over.
TEST(Records, NorecExitOfADeletedRecordJumps)
{
    TempDir dir;
    std::string out = runIn(dir,
                            "10 OPEN #1: \"NAME=t.dat, RECL=20, REPLACE\", INTERNAL, OUTIN, RELATIVE\n"
                            "20 WRITE #1, USING 40: \"AA\", 1\n"
                            "25 WRITE #1, USING 40: \"BB\", 2\n"
                            "30 DELETE #1, REC=2:\n"
                            "35 READ #1, USING 40, REC=2: A$, N EOF 130, NOREC 120\n"
                            "36 PRINT \"READ\"\n"
                            "37 STOP\n"
                            "40 FORM C 10, N 5\n"
                            "120 PRINT \"NOREC\"; ERR\n"
                            "130 END\n",
                            4);
    EXPECT_EQ(out, "NOREC 57\nERR=57 LINE=00035:01 STATUS=READY EXIT=0\n");
}

}  // namespace
