// BREAK, DISPLAY and DEBUG PROFILE in the real zvcombined, driven by a
// procedure file: a break kept across LOAD, DISPLAY lines in a file and a
// TIMED profile file.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "support/testsupport.h"

namespace {

TEST(WatchProcess, BreakAndDisplayOutliveLoadAndTheRunIsProfiled)
{
    TempDir dir;
    writeFile(dir.file("watch.prc"),
              "10 X=1\n"
              "20 X=2 : Y$=\"AB\"\n"
              "30 OPEN #1: \"name=done.txt,replace\", DISPLAY, OUTPUT\n"
              "40 PRINT #1: \"DONE\"\n"
              "50 CLOSE #1:\n"
              "SAVE WPROG\n"
              "DISPLAY X >disp.txt\n"
              "DISPLAY Y$ >>disp.txt\n"
              "BREAK 30\n"
              "LOAD WPROG\n"
              "DEBUG PROFILE TIMED prof.dat\n"
              "RUN\n"
              "DEBUG PROFILE STOP\n"
              "SYSTEM 5\n");
    // The break stops the run before line 30; GO from the input goes on.
    ProcessResult r = runZvcombined({"PROC", "watch.prc"}, dir.path(), "GO\n");
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 5) << r.standardError;
    EXPECT_EQ(readFile(dir.file("done.txt")), "DONE\r\n");
    EXPECT_EQ(readFile(dir.file("disp.txt")),
              "line 00010:01, X, value = 1\n"
              "line 00020:01, X, value = 2\n"
              "line 00020:02, Y$, value = AB\n");
    // One program record, then a position, time and end for each clause run.
    std::string profile = readFile(dir.file("prof.dat"));
    ASSERT_GE(profile.size(), 5u);
    EXPECT_EQ(profile[0], 1);
    EXPECT_EQ(profile.substr(1, 2), std::string("\0\1", 2));
    size_t nameLength = static_cast<uint8_t>(profile[3]) << 8 | static_cast<uint8_t>(profile[4]);
    std::string name = profile.substr(5, nameLength);
    for (char& c : name)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(name.find("WPROG"), std::string::npos) << name;
    std::string triples = profile.substr(5 + nameLength);
    // Triples of 18 bytes for clauses 10:1, 20:1, 20:2, 30:1, 40:1, 50:1;
    // the stop before 30:1 ends its timing, and GO times it again from the
    // start, so that the time at the prompt is not counted.
    ASSERT_EQ(triples.size(), 7u * 18);
    const int lines[7][2] = {{10, 1}, {20, 1}, {20, 2}, {30, 1}, {30, 1}, {40, 1}, {50, 1}};
    for (size_t i = 0; i < 7; i++) {
        std::string t = triples.substr(i * 18, 18);
        EXPECT_EQ(t[0], 3);
        EXPECT_EQ(t.substr(1, 2), std::string("\0\1", 2));
        EXPECT_EQ(static_cast<uint8_t>(t[6]), lines[i][0]) << i;
        EXPECT_EQ(static_cast<uint8_t>(t[7]), lines[i][1]) << i;
        EXPECT_EQ(t[8], 4);
        EXPECT_EQ(t[17], 6);
    }
}

// DEBUG STEP typed at the prompt: INTO LINE runs the line the run stands
// on and stops at the next line start; OVER LINE runs a line with its
// GOSUB and stops at the line after it. Each stop writes a mark into the
// program's own file.
TEST(WatchProcess, LineStepsStopAtTheNextLine)
{
    TempDir dir;
    std::string input = "10 OPEN #1: \"NAME=log.txt,REPLACE\", DISPLAY, OUTPUT\n"
                        "20 PRINT #1: \"20\"\n"
                        "30 GOSUB 100\n"
                        "40 PRINT #1: \"40\"\n"
                        "50 CLOSE #1:\n"
                        "60 STOP\n"
                        "100 PRINT #1: \"100\"\n"
                        "110 RETURN\n"
                        "BREAK 20\n"
                        "RUN\n"
                        "PRINT #1: \"a\"\n"
                        "DEBUG STEP INTO LINE\n"
                        "PRINT #1: \"b\"\n"
                        "DEBUG STEP OVER LINE\n"
                        "PRINT #1: \"c\"\n"
                        "GO\n"
                        "SYSTEM\n";
    ProcessResult r = runZvcombined({}, dir.path(), input);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    EXPECT_EQ(readFile(dir.file("log.txt")), "a\r\n20\r\nb\r\n100\r\nc\r\n40\r\n");
}

// A step into a recursive function stops at its DEF line; GO from there
// stops at the break of the very next level, none passed over.
TEST(WatchProcess, GoAfterAStepIntoAFunctionStopsAtTheNextBreak)
{
    TempDir dir;
    std::string input = "10 OPEN #1: \"NAME=log.txt,REPLACE\", DISPLAY, OUTPUT\n"
                        "20 X = FNFACT(4)\n"
                        "30 PRINT #1: \"X\"; X\n"
                        "40 CLOSE #1:\n"
                        "50 STOP\n"
                        "500 DEF FNFACT(N)\n"
                        "510 IF N <= 1 THEN FNFACT = 1 ELSE FNFACT = N * FNFACT(N - 1)\n"
                        "520 FNEND\n"
                        "BREAK 510\n"
                        "RUN\n"
                        "PRINT #1: N\n"
                        "\n"
                        "PRINT #1: N\n"
                        "GO\n"
                        "PRINT #1: N\n"
                        "GO\n"
                        "PRINT #1: N\n"
                        "GO\n"
                        "PRINT #1: N\n"
                        "GO\n"
                        "SYSTEM\n";
    ProcessResult r = runZvcombined({}, dir.path(), input);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    EXPECT_EQ(readFile(dir.file("log.txt")), " 4\r\n 3\r\n 3\r\n 2\r\n 1\r\nX 24\r\n");
}

// While a run stands inside a FOR loop, neither its FOR line nor the line
// the run stands on can be deleted, and the FOR line cannot be replaced:
// each answers 1150 and the loop runs on as written.
TEST(WatchProcess, TheLinesOfAStoppedLoopStay)
{
    TempDir dir;
    std::string input = "10 OPEN #1: \"NAME=log.txt,REPLACE\", DISPLAY, OUTPUT\n"
                        "20 FOR I = 1 TO 3\n"
                        "30 PRINT #1: I\n"
                        "40 NEXT I\n"
                        "50 CLOSE #1:\n"
                        "BREAK 30\n"
                        "RUN\n"
                        "DEL 20\n"
                        "20 FOR I = 1 TO 2\n"
                        "DEL 30\n"
                        "LIST >list.txt\n"
                        "GO\n"
                        "GO\n"
                        "GO\n"
                        "SYSTEM\n";
    ProcessResult r = runZvcombined({}, dir.path(), input);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    std::string listing = readFile(dir.file("list.txt"));
    EXPECT_NE(listing.find("FOR I = 1 TO 3"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("FOR I = 1 TO 2"), std::string::npos) << listing;
    EXPECT_NE(listing.find("PRINT #1: I"), std::string::npos) << listing;
    EXPECT_EQ(readFile(dir.file("log.txt")), " 1\r\n 2\r\n 3\r\n");
}

// RENUM moves a break with its line, in the program and in the request
// recorded for the program, which a LOAD of it replays.
TEST(WatchProcess, RenumMovesBreaksWithTheirLines)
{
    TempDir dir;
    std::string input = "10 OPEN #1: \"NAME=log.txt,USE\", DISPLAY, OUTPUT\n"
                        "20 PRINT #1: \"20\"\n"
                        "30 PRINT #1: \"30\"\n"
                        "40 CLOSE #1:\n"
                        "SAVE RPROG\n"
                        "BREAK 30\n"
                        "RENUM 1000 10\n"
                        "STATUS BREAKPOINTS >status.txt\n"
                        "RUN\n"
                        "PRINT #1: \"stop\"\n"
                        "GO\n"
                        "REPLACE RPROG\n"
                        "LOAD RPROG\n"
                        "RUN\n"
                        "PRINT #1: \"again\"\n"
                        "GO\n"
                        "SYSTEM\n";
    ProcessResult r = runZvcombined({}, dir.path(), input);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    EXPECT_EQ(readFile(dir.file("log.txt")), "20\r\nstop\r\n30\r\n20\r\nagain\r\n30\r\n");
    std::string status = readFile(dir.file("status.txt"));
    EXPECT_NE(status.find("BREAK LINE 01020:01"), std::string::npos) << status;
    EXPECT_NE(status.find("BREAK -p c:\\rprog.zv 1020\r\n"), std::string::npos) << status;
}

// DISPLAY of a whole array names each changed element as the program
// does, by the array's name and its subscripts.
TEST(WatchProcess, DisplayOfAnArrayNamesItsElements)
{
    TempDir dir;
    std::string input = "10 DIM A(2,3)\n"
                        "20 A(2,3) = 5\n"
                        "30 A(1,2) = 7\n"
                        "40 X = 1\n"
                        "DISPLAY MAT A >disp.txt\n"
                        "RUN\n"
                        "SYSTEM\n";
    ProcessResult r = runZvcombined({}, dir.path(), input);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    EXPECT_EQ(readFile(dir.file("disp.txt")),
              "line 00020:01, A(2,3), value = 5\n"
              "line 00030:01, A(1,2), value = 7\n");
}

} // namespace
