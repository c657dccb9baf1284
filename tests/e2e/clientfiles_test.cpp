// Files named "@:" from a program in the real zvcombined: written, read back
// line by line, listed with DIR and deleted with FREE, all through the
// screen side's own file layer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "support/testsupport.h"

namespace {

TEST(ClientFiles, AProgramWritesReadsListsAndDeletesThem)
{
    TempDir dir;
    writeFile(dir.file("other.dat"), "12345");
    std::string input = "5 ON ERROR GOTO 900\n"
                        "10 OPEN #1: \"NAME=@:client.dat,REPLACE\", DISPLAY, OUTPUT\n"
                        "20 PRINT #1: \"line one\"\n"
                        "30 PRINT #1: \"line two\"\n"
                        "40 CLOSE #1:\n"
                        "50 OPEN #1: \"NAME=@:client.dat\", DISPLAY, INPUT\n"
                        "60 LINPUT #1: A$\n"
                        "70 LINPUT #1: B$\n"
                        "80 CLOSE #1:\n"
                        "90 EXECUTE \"DIR @:*.dat -B >list.txt\"\n"
                        "100 EXECUTE \"FREE @:client.dat\"\n"
                        "110 OPEN #2: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                        "120 PRINT #2: A$; \"/\"; B$\n"
                        "130 CLOSE #2:\n"
                        "140 STOP\n"
                        "900 OPEN #3: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                        "910 PRINT #3: ERR; LINE\n"
                        "RUN\nSYSTEM\n";
    ProcessResult r = runZvcombined({}, dir.path(), input);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    EXPECT_EQ(readFile(dir.file("out.txt")), "line one/line two\r\n");
    std::string listing = readFile(dir.file("list.txt"));
    EXPECT_NE(listing.find("client.dat"), std::string::npos) << listing;
    EXPECT_NE(listing.find("other.dat"), std::string::npos) << listing;
    EXPECT_FALSE(fileExists(dir.file("client.dat")));
}

// With CLIENT_CURRENT_DIR, "@:" names are in that folder as it is written,
// letter case and all, and EXISTS asks the screen side about them.
TEST(ClientFiles, TheClientFolderKeepsItsCaseAndExistsLooksThere)
{
    TempDir dir;
    std::string folder = dir.file("Client Files");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0755), 0);
    writeFile(dir.file("cfg.sys"), "CLIENT_CURRENT_DIR \"" + folder + "\"\n");
    writeFile(dir.file("here.txt"), "local only");
    std::string input = "5 ON ERROR GOTO 900\n"
                        "10 OPEN #1: \"NAME=@:notes.txt,REPLACE\", DISPLAY, OUTPUT\n"
                        "20 PRINT #1: \"kept\"\n"
                        "30 CLOSE #1:\n"
                        "40 A$ = STR$(EXISTS(\"@:notes.txt\")) & STR$(EXISTS(\"@:sub\")) & STR$(EXISTS(\"@:here.txt\"))\n"
                        "50 A$ = A$ & STR$(EXISTS(\"@:missing.txt\")) & STR$(EXISTS(\"here.txt\"))\n"
                        "60 OPEN #2: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                        "70 PRINT #2: A$\n"
                        "80 CLOSE #2:\n"
                        "90 STOP\n"
                        "900 OPEN #3: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                        "910 PRINT #3: ERR; LINE\n"
                        "RUN\nSYSTEM\n";
    ProcessResult r = runZvcombined({"-" + dir.file("cfg.sys")}, dir.path(), input);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    EXPECT_EQ(readFile(folder + "/notes.txt"), "kept\r\n");
    EXPECT_EQ(readFile(dir.file("out.txt")), "21002\r\n");
}

// An OPEN that a client file cannot serve leaves the file as it was: an
// internal or key file named "@:" is refused with 626 before anything is
// made or emptied, with REPLACE as without it, as DISPLAY OUTIN is with 615.
TEST(ClientFiles, ARefusedOpenMakesOrEmptiesNothing)
{
    const struct {
        std::string open;
        int error;
    } cases[] = {
        {"\"NAME=@:keep.dat,RECL=32,REPLACE\", INTERNAL, OUTPUT", 626},
        {"\"NAME=@:keep.dat,RECL=32\", INTERNAL, OUTPUT", 626},
        {"\"NAME=@:keep.dat\", INTERNAL, INPUT", 626},
        {"\"NAME=@:new.dat,RECL=32,REPLACE\", INTERNAL, OUTPUT", 626},
        {"\"NAME=@:new.dat,RECL=32,NEW\", INTERNAL, OUTPUT", 626},
        {"\"NAME=new.dat,KFNAME=@:new.key,RECL=32,KPS=1,KLN=4,REPLACE\", INTERNAL, OUTIN, KEYED", 626},
        {"\"NAME=@:keep.dat,REPLACE\", DISPLAY, OUTIN", 615},
        {"\"NAME=@:made.txt,REPLACE\", DISPLAY, OUTPUT", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.open);
        TempDir dir;
        writeFile(dir.file("keep.dat"), "fourteen bytes");
        std::string input = "10 ON ERROR GOTO 40\n"
                            "20 OPEN #1: " + c.open + "\n"
                            "30 CLOSE #1:\n"
                            "40 OPEN #2: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                            "50 PRINT #2: ERR\n"
                            "60 CLOSE #2:\n"
                            "RUN\nSYSTEM\n";
        ProcessResult r = runZvcombined({}, dir.path(), input);
        EXPECT_EQ(r.exitCode, 0) << r.standardError;
        EXPECT_EQ(readFile(dir.file("out.txt")), " " + std::to_string(c.error) + "\r\n");
        EXPECT_EQ(readFile(dir.file("keep.dat")), "fourteen bytes");
        EXPECT_FALSE(fileExists(dir.file("new.dat")));
        EXPECT_FALSE(fileExists(dir.file("new.key")));
        EXPECT_EQ(fileExists(dir.file("made.txt")), c.error == 0);
    }
}

}  // namespace
