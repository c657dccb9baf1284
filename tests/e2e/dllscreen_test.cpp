// A window of the DLL screen manager from a program in the real zvcombined:
// a recording manager (vava_mgr.so) receives the commands of the window's
// OPEN, a PRINT FIELDS and an INPUT FIELDS, whose input reaches the
// program; without a manager the OPEN fails with 331.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

const std::string program = "5 ON ERROR GOTO 100\n"
                            "10 OPEN #3: \"SROW=1,SCOL=1,EROW=5,ECOL=30,FORM=orders\", DISPLAY, OUTPUT\n"
                            "20 PRINT #3, FIELDS \"1,1,C 10\": \"Total\"\n"
                            "30 INPUT #3, FIELDS \"2,1,C 10\": A$\n"
                            "40 CLOSE #3:\n"
                            "100 OPEN #2: \"NAME=out.txt,REPLACE\", DISPLAY, OUTPUT\n"
                            "110 PRINT #2: ERR; A$\n"
                            "RUN\nSYSTEM\n";

std::string folderOf(const std::string& path)
{
    return path.substr(0, path.rfind('/'));
}

TEST(DllScreenManager, RecordsTheCommandsOfAWindowAndItsFields)
{
    TempDir dir;
    setenv("FAKEVAVA_LOG", dir.file("manager.log").c_str(), 1);
    setenv("LD_LIBRARY_PATH", folderOf(ZV_FAKE_SCREEN_MANAGER).c_str(), 1);
    ProcessResult r = runZvcombined({}, dir.path(), program);
    unsetenv("LD_LIBRARY_PATH");
    unsetenv("FAKEVAVA_LOG");
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    EXPECT_EQ(readFile(dir.file("out.txt")), " 0 typed\r\n");
    std::vector<std::string> commands = splitLines(readFile(dir.file("manager.log")));
    ASSERT_EQ(commands.size(), 10u) << readFile(dir.file("manager.log"));
    EXPECT_EQ(commands[0], "3 OPEN-WINDOW 'SROW=1,SCOL=1,EROW=5,ECOL=30,FORM=orders'");
    EXPECT_EQ(commands[1].rfind("0 CUR-DIR '/", 0), 0u) << commands[1];
    EXPECT_EQ(commands[2], "idle 0 routine");
    const std::vector<std::string> fields = {
        "3 LABEL-SPEC '1,1,C 10' 'LABEL' 'Total'",
        "3 CURFLD 1",
        "3 TEXT-SPEC '2,1,C 10' 'TEXT'",
        "3 INPUT '2,1,C 10'",
        "3 WAIT 99000",
        "3 READ ''*",
        "3 CLOSE-WINDOW ''",
    };
    EXPECT_EQ(std::vector<std::string>(commands.begin() + 3, commands.end()), fields);
}

TEST(DllScreenManager, WithoutOneTheWindowFailsWith331)
{
    TempDir dir;
    ProcessResult r = runZvcombined({}, dir.path(), program);
    EXPECT_EQ(r.exitCode, 0) << r.standardError;
    EXPECT_EQ(readFile(dir.file("out.txt")), " 331\r\n");
}

}  // namespace
