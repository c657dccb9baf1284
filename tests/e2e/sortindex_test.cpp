// SORT and INDEX run from a program by EXECUTE, in the real runtime: each
// command does its work and the program goes on after it, reads what it
// made (in order, and by key) and meets a failing command's error at its
// EXECUTE statement.
#include <gtest/gtest.h>

#include <string>

#include "support/testsupport.h"

namespace {

TEST(UtilityFromProgram, SortAndIndexByExecuteLetTheProgramGoOn)
{
    TempDir dir;
    std::string input = "10 OPEN #1: \"NAME=cust.dat,RECL=16,REPLACE\", INTERNAL, OUTPUT\n"
                        "20 FORM C 4, ZD 4, C 8\n"
                        "30 WRITE #1, USING 20: \"KARL\", -10, \"ROME\"\n"
                        "40 WRITE #1, USING 20: \"ANNA\", 7, \"OSLO\"\n"
                        "50 WRITE #1, USING 20: \"DORA\", -1, \"LIMA\"\n"
                        "60 WRITE #1, USING 20: \"BERT\", 250, \"PISA\"\n"
                        "70 WRITE #1, USING 20: \"EMIL\", -11, \"KIEL\"\n"
                        "80 CLOSE #1:\n"
                        "90 OPEN #2: \"NAME=by.srt,REPLACE\", DISPLAY, OUTPUT\n"
                        "100 PRINT #2: \"FILE cust.dat,,,sorted.dat,,,,,,,REPLACE\"\n"
                        "110 PRINT #2: \"MASK 5,4,ZD,A\"\n"
                        "120 CLOSE #2:\n"
                        "130 EXECUTE \"SORT by.srt -N\"\n"
                        "140 OPEN #3: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                        "150 OPEN #1: \"NAME=sorted.dat\", INTERNAL, INPUT\n"
                        "160 READ #1, USING 20: N$, V, C$ EOF 180\n"
                        "170 PRINT #3: N$ : GOTO 160\n"
                        "180 CLOSE #1:\n"
                        "190 EXECUTE \"INDEX cust.dat cust.key 1 4 -N\"\n"
                        "200 OPEN #1: \"NAME=cust.dat,KFNAME=cust.key\", INTERNAL, INPUT, KEYED\n"
                        "210 READ #1, USING 20, KEY=\"DORA\": N$, V, C$\n"
                        "220 PRINT #3: C$ & STR$(REC(1))\n"
                        "230 CLOSE #1:\n"
                        "240 EXECUTE \"SORT missing.srt -N\" ERROR 260\n"
                        "250 PRINT #3: \"NOT CAUGHT\"\n"
                        "260 PRINT #3: \"ERR \" & STR$(ERR)\n"
                        "270 CLOSE #3:\n"
                        "RUN\n"
                        "SYSTEM\n";
    ProcessResult r = runZvcombined({}, dir.path(), input);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    // Zoned fields as FORM ZD writes them sort by their values, the
    // negative ones first.
    EXPECT_EQ(readFile(dir.file("out.txt")), "EMIL\r\nKARL\r\nDORA\r\nANNA\r\nBERT\r\n"
                                             "LIMA    3\r\n"
                                             "ERR 7853\r\n");
}

}  // namespace
