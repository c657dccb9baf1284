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

} // namespace
