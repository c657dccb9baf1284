// Procedure files in process: the line reader, nesting, SKIP, PROCERR, ECHO,
// FILEREF and the temporary ".$$$" procedures.
#include "session.h"

#include <regex>

#include "core/errors.h"
#include "files/qkname.h"
#include "files/qkshare.h"

namespace {

class TextLines : public CommandSession {
protected:
    // Every result and line readTextLine gives for the file's bytes.
    std::vector<std::pair<int, std::string>> lines(const std::string& bytes, int capacity = 100)
    {
        write("lines.txt", bytes);
        int handle = qkOpen(file("lines.txt").insert(0, ":").c_str(), nullptr, 0, 0);
        EXPECT_GE(handle, 0);
        std::vector<std::pair<int, std::string>> out;
        for (int i = 0; i < 20; i++) {
            char buffer[200];
            int r = readTextLine(handle, buffer, capacity);
            out.push_back({r, buffer});
            if (r == 1 || r < 0)
                break;
        }
        qkClose(handle);
        return out;
    }
};

TEST_F(TextLines, LinesBlanksContinuationsAndTheEnd)
{
    using L = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(lines("AB\r\n\nC D  \nlast"), (L{{3, "AB"}, {0, ""}, {4, "C D"}, {5, "last"}, {1, ""}}));
    // A line of blanks is one blank, not an empty line.
    EXPECT_EQ(lines("   \nX\n"), (L{{2, " "}, {2, "X"}, {1, ""}}));
    // "!:" at a line's end continues it on the next line.
    EXPECT_EQ(lines("PRINT 1 !:\nPRINT X\n"), (L{{18, "PRINT 1 !:PRINT X"}, {1, ""}}));
    // A TAB is 8 blanks, fewer when the buffer is nearly full.
    EXPECT_EQ(lines("A\tB\n"), (L{{11, "A        B"}, {1, ""}}));
    EXPECT_EQ(lines("AB\tC\n", 6), (L{{3, "AB"}, {2, "C"}, {1, ""}}));
    // Ctrl-Z ends a line; reading goes on after it.
    EXPECT_EQ(lines("AB\x1a" "CD\n"), (L{{3, "AB"}, {3, "CD"}, {1, ""}}));
}

TEST_F(CommandSession, NestingToNineAndTheTenthIs2100)
{
    for (int i = 1; i <= 10; i++)
        write("p" + std::to_string(i) + ".prc",
              i < 10 ? "SUBPROC p" + std::to_string(i + 1) + ".prc\nPRINT \"BACK" + std::to_string(i) + "\"\n"
                     : "PRINT \"TENTH\"\n");
    type("PROC p1.prc\n");
    EXPECT_EQ(lastErrorShown, ERR_PROC_TOO_DEEP);
    EXPECT_EQ(procLevel, 9);
    EXPECT_FALSE(screenHas("TENTH")) << screenText();
    // The error paused the procedures: GO goes on with them.
    mainActionCode = MAIN_COMMAND;
    type("GO\n");
    EXPECT_TRUE(screenHas("BACK9")) << screenText();
    EXPECT_TRUE(screenHas("BACK1")) << screenText();
    EXPECT_EQ(procLevel, 0);
}

TEST_F(CommandSession, SkipToALabelAndOverLines)
{
    write("skip.prc", "SKIP DONE\nPRINT \"SKIPPED\"\n:DONE\nSKIP 1\nPRINT \"OVER\"\nPRINT \"REACHED\"\n");
    type("PROC skip.prc\n");
    EXPECT_FALSE(screenHas("SKIPPED")) << screenText();
    EXPECT_FALSE(screenHas("OVER")) << screenText();
    EXPECT_TRUE(screenHas("REACHED")) << screenText();
}

TEST_F(CommandSession, SkipLabelSearchWrapsToTheStart)
{
    write("wrap.prc", ":TOP\nLET N=N+1\nSKIP OUT IF N>2\nSKIP TOP\n:OUT\nPRINT \"LOOPED\";N\n");
    type("PROC wrap.prc\n");
    EXPECT_TRUE(screenHas("LOOPED 3")) << screenText();
}

TEST_F(CommandSession, SkipIfRunsAsAnExecute)
{
    write("cond.prc", "LET X=9\nSKIP BIG IF X>5\nPRINT \"SMALL\"\n:BIG\nPRINT \"END\"\n");
    type("PROC cond.prc\n");
    EXPECT_FALSE(screenHas("SMALL")) << screenText();
    EXPECT_TRUE(screenHas("END")) << screenText();
}

TEST_F(CommandSession, SkipToAMissingLabelPausesTheProcedure)
{
    write("missing.prc", "SKIP NOWHERE\nPRINT \"AFTER\"\n");
    type("PROC missing.prc\n");
    EXPECT_EQ(lastErrorShown, ERR_LINE_NOT_FOUND);
    EXPECT_EQ(procLevel, 1);
    EXPECT_TRUE(procFlags & PROCF_PAUSED);
    // GO goes on with the line after the SKIP.
    mainActionCode = MAIN_COMMAND;
    type("GO\n");
    EXPECT_TRUE(screenHas("AFTER")) << screenText();
}

TEST_F(CommandSession, ProcerrReturnWithRemStoresFailingLinesAsRemarks)
{
    write("rem.prc", "PROCERR RETURN\nPROCERR REM\n00100 PRINT (X\n110 PRINT \"OK\"\nDEL 999\nPRINT \"GOES ON\"\n"
                     "LIST >rem.txt\n");
    type("PROC rem.prc\n");
    std::string listing = read("rem.txt");
    EXPECT_TRUE(std::regex_search(listing, std::regex("00100 REM ERROR +[0-9]+ PRINT \\(X"))) << listing;
    EXPECT_NE(listing.find("00110 PRINT \"OK\""), std::string::npos) << listing;
    EXPECT_TRUE(screenHas("GOES ON")) << screenText();
    EXPECT_EQ(procLevel, 0) << screenText();
}

TEST_F(CommandSession, ProcerrReturnEndsTheLevelOnAFailingLine)
{
    write("ret.prc", "PROCERR RETURN\n100 PRIMT X\nPRINT \"NOT REACHED\"\n");
    type("PROC ret.prc\nPRINT \"TYPED\"\n");
    EXPECT_FALSE(screenHas("NOT REACHED")) << screenText();
    EXPECT_TRUE(screenHas("TYPED")) << screenText();
    EXPECT_EQ(procLevel, 0);
}

TEST_F(CommandSession, ProcerrWithAnotherWordIs1022)
{
    type("PROCERR MAYBE\n");
    EXPECT_EQ(lastErrorShown, ERR_MISSING_KEYWORD);
}

TEST_F(CommandSession, EchoAndNoecho)
{
    write("echo.prc", "REM SHOWN\nPROC NOECHO\nREM HIDDEN\nPROC ECHO\nREM AGAIN\n");
    type("PROC echo.prc\n");
    EXPECT_TRUE(screenHas("REM SHOWN")) << screenText();
    EXPECT_FALSE(screenHas("REM HIDDEN")) << screenText();
    EXPECT_TRUE(screenHas("REM AGAIN")) << screenText();
}

TEST_F(CommandSession, LastLineRunRunsAtTheOuterLevelAndProcChains)
{
    write("chain.prc", "10 PRINT \"PROGRAM\";PROCLVL\nPROC next.prc\n");
    write("next.prc", "RUN\n");
    type("PROC chain.prc\n");
    EXPECT_TRUE(screenHas("PROGRAM 0")) << screenText();
}

TEST_F(CommandSession, TemporaryProceduresAreDeletedAtTheirEnd)
{
    write("work.$$$", "PRINT \"TEMP\"\n");
    write("keep.prc", "PRINT \"KEEP\"\n");
    type("SUBPROC work.$$$\nSUBPROC keep.prc\n");
    EXPECT_TRUE(screenHas("TEMP")) << screenText();
    EXPECT_FALSE(fileExists(file("work.$$$")));
    EXPECT_TRUE(fileExists(file("keep.prc")));
}

TEST_F(CommandSession, SkipOutsideAProcedureIs1001)
{
    type("SKIP 2\n");
    EXPECT_EQ(lastErrorShown, ERR_NOT_A_STATEMENT);
}

TEST_F(CommandSession, FileRefModes)
{
    int used = 0, handle = -1, mode = 0;
    // ">>" on a file that does not exist makes it.
    ASSERT_EQ(openFileRef(">>new.txt", &used, &handle, &mode), 0);
    EXPECT_EQ(mode, 3);
    EXPECT_EQ(used, 9);
    qkWrite(handle, "A", 1);
    qkshareClose(handle);
    ASSERT_EQ(openFileRef(">>new.txt", &used, &handle), 0);
    qkWrite(handle, "B", 1);
    qkshareClose(handle);
    EXPECT_EQ(read("new.txt"), "AB");
    ASSERT_EQ(openFileRef(">new.txt", &used, &handle), 0);
    qkshareClose(handle);
    EXPECT_EQ(read("new.txt"), "");
    EXPECT_EQ(openFileRef("~new.txt", &used, &handle), 0);
    EXPECT_FALSE(fileExists(file("new.txt")));
    EXPECT_EQ(openFileRef("<new.txt", &used, &handle), ERR_FILE_NOT_FOUND);
}

TEST_F(CommandSession, ListToAFileThatFailsLeavesNoFile)
{
    // A listing that runs into a line too long for its replacement stops,
    // and the file it made is gone.
    std::string longText(700, 'a');
    type("10 REM " + longText + "\nLIST \"aaaaaaaaaa\" REPLACE \"bbbbbbbbbbbbbbbbbbbb\" >gone.txt\n");
    EXPECT_EQ(lastErrorShown, ERR_LISTING_OVERFLOW);
    EXPECT_FALSE(fileExists(file("gone.txt")));
}

// A procedure started with "PROC *" keeps its lines out of the history, the
// PROC line itself in: the last line, which runs after its level has ended,
// and a CLEAR PROC that ends the level from inside stay out too; the lines
// typed after it, and those of a procedure without "*", are recorded.
TEST_F(CommandSession, AStarredProcedureStaysOutOfTheHistory)
{
    write("p.prc", "PRINT 1\n10 PRINT \"A\"\nPRINT 2\n");
    write("c.prc", "PRINT 4\nCLEAR PROC\nPRINT 5\n");
    write("n.prc", "PRINT 6\n");
    type("PRINT 0\nPROC *p.prc\nPRINT 3\nPROC *c.prc\nPRINT 7\nPROC n.prc\nPRINT 8\n");
    EXPECT_EQ(lastErrorShown, 0) << screenText();
    EXPECT_FALSE(screenHas(" 5")) << screenText();
    const std::vector<std::string> history = {"PRINT 8",      "PRINT 6", "PROC n.prc",   "PRINT 7",
                                              "PROC *c.prc", "PRINT 3", "PROC *p.prc", "PRINT 0"};
    ASSERT_EQ(logCommandCount(), static_cast<int>(history.size()));
    for (size_t i = 0; i < history.size(); i++)
        EXPECT_EQ(nthLogCommand(static_cast<int>(i) + 1), history[i]) << i + 1;
}

}  // namespace
