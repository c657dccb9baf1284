// Files named "@:" from a program in the real zvcombined: written, read back
// line by line, listed with DIR and deleted with FREE, all through the
// screen side's own file layer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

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

// A client file takes every open form as a file of this machine does: each
// row opens a file in one state with one form and mode, writes a line when
// it opened for output, and closes; the error and the bytes left afterwards
// are the same for "@:" and a local name. All rows run in one program.
TEST(ClientFiles, EveryOpenFormActsAsOnALocalFile)
{
    const struct {
        const char* name;
        const char* bytes;  // nullptr: the file is missing
    } states[] = {
        {"missing", nullptr},
        {"empty", ""},
        {"lf", "line one\nline two\n"},
        {"crlf", "line one\r\nline two\r\n"},
    };
    const char* forms[] = {"", ",NEW", ",USE", ",REPLACE"};
    const char* modes[] = {"INPUT", "OUTPUT", "OUTIN"};
    TempDir dir;
    std::string client = dir.file("client");
    ASSERT_EQ(mkdir(client.c_str(), 0755), 0);
    writeFile(dir.file("cfg.sys"), "CLIENT_CURRENT_DIR \"" + client + "\"\n");
    struct Row {
        std::string file, label;
        const char* bytes;
    };
    std::vector<Row> rows;
    std::string program = "10 OPEN #2: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT\n";
    int line = 100;
    for (const auto& state : states)
        for (const char* form : forms)
            for (const char* mode : modes) {
                Row row{"f" + std::to_string(rows.size()) + ".txt",
                        std::string(state.name) + " " + form + " " + mode, state.bytes};
                if (state.bytes) {
                    writeFile(dir.file(row.file), state.bytes);
                    writeFile(client + "/" + row.file, state.bytes);
                }
                for (const std::string prefix : {"", "@:"}) {
                    int n = line;
                    std::string write = std::string(mode) == "INPUT" ? "REM" : "PRINT #1: \"appended line\"";
                    program += std::to_string(n) + " E = 0\n" + std::to_string(n + 1) + " OPEN #1: \"NAME=" +
                               prefix + row.file + form + "\", DISPLAY, " + mode + " IOERR " +
                               std::to_string(n + 5) + "\n" + std::to_string(n + 2) + " " + write + "\n" +
                               std::to_string(n + 3) + " CLOSE #1:\n" + std::to_string(n + 4) + " GOTO " +
                               std::to_string(n + 6) + "\n" + std::to_string(n + 5) + " E = ERR\n" +
                               std::to_string(n + 6) + " PRINT #2: \"" + prefix + row.file + "\"; E\n";
                    line += 10;
                }
                rows.push_back(row);
            }
    program += std::to_string(line) + " CLOSE #2:\nRUN\nSYSTEM\n";
    ProcessResult r = runZvcombined({"-" + dir.file("cfg.sys")}, dir.path(), program);
    ASSERT_EQ(r.exitCode, 0) << r.standardError;
    std::vector<std::string> results = splitLines(readFile(dir.file("result.txt")));
    ASSERT_EQ(results.size(), rows.size() * 2);
    for (size_t i = 0; i < rows.size(); i++) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.label);
        std::string localError = results[2 * i].substr(results[2 * i].find(' ') + 1);
        std::string clientError = results[2 * i + 1].substr(results[2 * i + 1].find(' ') + 1);
        EXPECT_EQ(clientError, localError);
        EXPECT_EQ(fileExists(client + "/" + row.file), fileExists(dir.file(row.file)));
        if (fileExists(dir.file(row.file))) {
            EXPECT_EQ(readFile(client + "/" + row.file), readFile(dir.file(row.file)));
        }
    }
    // The rows of the fault: an OUTPUT open of a file holding lines, plain
    // or with USE, writes after them.
    EXPECT_EQ(readFile(client + "/f25.txt"), "line one\nline two\nappended line\r\n");
    EXPECT_EQ(readFile(client + "/f31.txt"), "line one\nline two\nappended line\r\n");
    EXPECT_EQ(readFile(client + "/f37.txt"), "line one\r\nline two\r\nappended line\r\n");
}

}  // namespace
