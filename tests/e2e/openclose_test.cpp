// OPEN and CLOSE statements in programs run end to end through zvrun.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

std::string zvrunTool()
{
    if (const char* path = getenv("ZVRUN"))
        return path;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
    return dir.substr(0, dir.rfind('/') + 1) + "zvrun";
}

ProcessResult runIn(const TempDir& dir, const std::string& program)
{
    writeFile(dir.file("p.zv"), program);
    return runProcess({zvrunTool(), "--rows", "4", dir.file("p.zv")}, dir.path());
}

TEST(OpenClose, StatementsRunCleanAndActOnTheFiles)
{
    TempDir dir;
    writeFile(dir.file("x.txt"), "");
    EXPECT_EQ(runIn(dir, "10 OPEN #1: \"NAME=x.txt\", DISPLAY, OUTPUT\n20 CLOSE #1:\n30 END\n").standardOutput,
              "ERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
    EXPECT_EQ(runIn(dir, "10 OPEN #1: \"NAME=x.txt\", DISPLAY, OUTPUT\n20 PRINT #1: \"hello\"\n30 CLOSE #1:\n")
                  .standardOutput,
              "ERR=0 LINE=00000:00 STATUS=READY EXIT=0\n");
    EXPECT_EQ(readFile(dir.file("x.txt")), "hello\r\n");

    // Created, closed, opened twice, FREE refused while shared, then done.
    ProcessResult r = runIn(dir, "10 OPEN #2: \"NAME=y.dat, RECL=20, NEW\", INTERNAL, OUTPUT\n"
                                 "20 CLOSE #2:\n"
                                 "30 OPEN #2: \"NAME=y.dat\", INTERNAL, INPUT\n"
                                 "40 OPEN #2: \"NAME=y.dat\", INTERNAL, INPUT\n");
    EXPECT_EQ(r.standardOutput, "ERR=610 LINE=00040:01 STATUS=ERROR EXIT=0\n");
    r = runIn(dir, "10 OPEN #2: \"NAME=y.dat\", INTERNAL, INPUT\n20 CLOSE #2, FREE:\n30 CLOSE #2:\n");
    EXPECT_EQ(r.standardOutput, "ERR=704 LINE=00030:01 STATUS=ERROR EXIT=0\n");
    EXPECT_FALSE(fileExists(dir.file("y.dat")));
}

// A file that statements typed at the prompt opened and wrote is complete
// when SYSTEM ends the process.
TEST(OpenClose, AFileOpenedAtThePromptIsCompleteAfterSystem)
{
    TempDir dir;
    ProcessResult r = runZvcombined({}, dir.path(),
                                    "OPEN #1: \"NAME=typed.txt,REPLACE\", DISPLAY, OUTPUT\n"
                                    "PRINT #1: \"typed line\"\n"
                                    "SYSTEM\n");
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    EXPECT_EQ(readFile(dir.file("typed.txt")), "typed line\r\n");
}

TEST(OpenClose, AWindowsBorderIsChecked)
{
    TempDir dir;
    struct Case {
        const char* border;
        const char* result;
    };
    const Case cases[] = {
        {"NONE", "ERR=0 LINE=00000:00 STATUS=READY EXIT=0\n"},
        {"Q", "ERR=868 LINE=00010:01 STATUS=ERROR EXIT=0\n"},
        {"", "ERR=868 LINE=00010:01 STATUS=ERROR EXIT=0\n"},
    };
    for (const Case& c : cases) {
        std::string program = std::string("10 OPEN #1: \"SROW=2, SCOL=2, EROW=3, ECOL=20, CAPTION=Hi, BORDER=") +
                              c.border + "\", DISPLAY, OUTPUT\n20 CLOSE #1:\n";
        std::string out = runIn(dir, program).standardOutput;
        EXPECT_EQ(out.substr(out.rfind("ERR=")), c.result) << c.border;
    }
}

TEST(OpenClose, ClosingAFramedWindowGivesBackTheTextUnderIt)
{
    TempDir dir;
    const std::string text = "10 PRINT \"0123456789012345678901234567890\"\n"
                             "20 PRINT \"abcdefghijabcdefghijabcdefghijabcdef\"\n"
                             "30 PRINT \"ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEF\"\n"
                             "40 PRINT \"klmnopqrstklmnopqrstklmnopqrstklmnop\"\n";
    const std::string window = "50 OPEN #1: \"SROW=2, SCOL=3, EROW=3, ECOL=12, BORDER=S, CAPTION=Hi\", DISPLAY, OUTPUT\n";
    auto run = [&](const std::string& program) {
        writeFile(dir.file("p.zv"), program);
        ProcessResult r = runProcess({zvrunTool(), "--rows", "6", dir.file("p.zv")}, dir.path());
        EXPECT_EQ(readFile(dir.file("zv-electric-fence-leaks.txt")), "0 blocks never freed\n") << program;
        return r.standardOutput;
    };
    std::string plain = run(text);
    ASSERT_NE(plain.find("ABCDEFGHIJ"), std::string::npos);
    // CLOSE, and the end of a run that left the window open, put the text
    // back; DROP leaves the frame on the screen.
    EXPECT_EQ(run(text + window + "60 CLOSE #1:\n"), plain);
    EXPECT_EQ(run(text + window), plain);
    std::string framed = run(text + window + "60 CLOSE #1, DROP:\n");
    EXPECT_NE(framed.find("Hi"), std::string::npos);
    EXPECT_EQ(framed.substr(framed.find("klmnop")), plain.substr(plain.find("klmnop")));
    // A window without a border gives back its own cells.
    EXPECT_EQ(run(text + "50 OPEN #1: \"SROW=2, SCOL=3, EROW=3, ECOL=12, CAPTION=Hi\", DISPLAY, OUTPUT\n"
                         "60 PRINT #1: \"xyz\"\n70 CLOSE #1:\n"),
              plain);
}

// A file made under a reservation (RESERVE in the OPEN, or PROTECT ...,
// RESERVE before it) is the program's: its own OPEN finds it after the
// CLOSE, and neither PROTECT ..., RELEASE nor the end of the run deletes it.
TEST(OpenClose, AFileMadeUnderAReservationKeepsItsRecords)
{
    const std::string body = "30 FOR I = 1 TO 10\n"
                             "40 WRITE #1, USING 200: I\n"
                             "50 NEXT I\n"
                             "60 CLOSE #1:\n"
                             "70 OPEN #1: \"NAME=new.int\", INTERNAL, INPUT\n"
                             "80 READ #1, USING 200: N\n"
                             "90 CLOSE #1:\n";
    struct Case {
        const char* name;
        std::string program;
    };
    const Case cases[] = {
        {"RESERVE in the OPEN, released", "20 OPEN #1: \"NAME=new.int, RECL=32, REPLACE, RESERVE\", INTERNAL, OUTPUT\n" + body +
                                              "100 EXECUTE \"PROTECT new.int, RELEASE\"\n"},
        {"RESERVE in the OPEN, left to the end of the run",
         "20 OPEN #1: \"NAME=new.int, RECL=32, REPLACE, RESERVE\", INTERNAL, OUTPUT\n" + body},
        {"PROTECT first, released", "10 EXECUTE \"PROTECT new.int, RESERVE\"\n"
                                    "20 OPEN #1: \"NAME=new.int, RECL=32, REPLACE\", INTERNAL, OUTPUT\n" + body +
                                    "100 EXECUTE \"PROTECT new.int, RELEASE\"\n"},
        {"PROTECT first, left to the end of the run", "10 EXECUTE \"PROTECT new.int, RESERVE\"\n"
                                                      "20 OPEN #1: \"NAME=new.int, RECL=32, NEW\", INTERNAL, OUTPUT\n" +
                                                          body},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ProcessResult r = runIn(dir, c.program + "200 FORM N 4\n");
        EXPECT_EQ(r.standardOutput, "ERR=0 LINE=00000:00 STATUS=READY EXIT=0\n") << c.name;
        ASSERT_TRUE(fileExists(dir.file("new.int"))) << c.name;
        std::string stored = readFile(dir.file("new.int"));
        ASSERT_GE(stored.size(), 10u * 33) << c.name;
        // Ten records of 33 bytes (a status byte, then 32) after the header.
        size_t header = stored.size() - 10 * 33;
        for (size_t n = 0; n < 10; n++)
            EXPECT_EQ(stored[header + n * 33], ' ') << c.name << ", record " << n + 1;
    }
}

// CLOSE #n, RELEASE: gives the file's reservation up (STATUS FILES lists it
// no more); a CLOSE without RELEASE keeps it to the end of the run.
TEST(OpenClose, CloseWithReleaseGivesUpTheReservation)
{
    TempDir dir;
    const std::string open = "10 OPEN #1: \"NAME=r.int, RECL=8, REPLACE, RESERVE\", INTERNAL, OUTPUT\n";
    auto listing = [&](const std::string& close) {
        writeFile(dir.file("p.zv"), open + close + "30 EXECUTE \"STATUS FILES\"\n");
        return runProcess({zvrunTool(), "--rows", "24", dir.file("p.zv")}, dir.path()).standardOutput;
    };
    std::string kept = listing("20 CLOSE #1:\n");
    EXPECT_NE(kept.find("Filename Reserved"), std::string::npos) << kept;
    std::string released = listing("20 CLOSE #1, RELEASE:\n");
    EXPECT_EQ(released.find("Filename Reserved"), std::string::npos) << released;
    EXPECT_NE(released.find("ERR=0 "), std::string::npos) << released;
    EXPECT_TRUE(fileExists(dir.file("r.int")));
}

} // namespace
