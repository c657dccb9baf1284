// The command loop in process: lines typed (from a text) and keys pushed
// into the key queue, classified into program lines, commands, immediate
// statements and printed expressions; runs stopped by errors and resumed.
#include "session.h"

#include "core/errors.h"

namespace {

TEST_F(CommandSession, EnterListRunStopFixAndGo)
{
    int code = type("10 LET A=6\n"
                    "20 PRINT \"FIRST\";A\n"
                    "30 LET C=SQR(-A)\n"
                    "40 PRINT \"DONE\";C\n"
                    "LIST\n"
                    "RUN\n");
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(screenHas("00010 LET A=6")) << screenText();
    EXPECT_TRUE(screenHas("00040 PRINT \"DONE\";C")) << screenText();
    EXPECT_TRUE(screenHas("FIRST 6")) << screenText();
    // Stopped at line 30 with its error in the status line; the run waits for GO.
    EXPECT_EQ(status(2), " 403");
    EXPECT_EQ(status(3), "00030:01");
    EXPECT_EQ(getCommandState(), 2);
    ASSERT_NE(getInterruptedRun(), nullptr);
    mainActionCode = MAIN_COMMAND;
    code = type("30 LET C=SQR(A-2)\n"
                "GO\n"
                "SYSTEM 7\n");
    EXPECT_EQ(code, 7);
    EXPECT_TRUE(screenHas("DONE 2")) << screenText();
    EXPECT_EQ(getInterruptedRun(), nullptr);
}

TEST_F(CommandSession, NumberAloneIsPrintedExpressionPrintedStatementRuns)
{
    int code = type("100 PRINT \"KEPT\"\n"
                    "100\n"
                    "2+3*4\n"
                    "LET Z=7\n"
                    "PRINT Z*2\n"
                    "RUN\n"
                    "SYSTEM 3\n");
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(screenHas(" 100")) << screenText();
    EXPECT_TRUE(screenHas(" 14")) << screenText();
    EXPECT_TRUE(screenHas(" 14")) << screenText();
    // Line 100 is still there: RUN printed it.
    EXPECT_TRUE(screenHas("KEPT")) << screenText();
}

TEST_F(CommandSession, RunWhileInterruptedIs2108)
{
    type("10 PAUSE\n20 PRINT \"AFTER\"\nRUN\n");
    ASSERT_EQ(getCommandState(), 2);
    mainActionCode = MAIN_COMMAND;
    type("RUN\n");
    EXPECT_EQ(lastErrorShown, ERR_SAVE_WHILE_INTERRUPTED);
    EXPECT_EQ(status(2), "2108");
    mainActionCode = MAIN_COMMAND;
    EXPECT_EQ(type("GO\nSYSTEM\n"), 0);
    EXPECT_TRUE(screenHas("AFTER")) << screenText();
}

TEST_F(CommandSession, ErrorsRingAndShowTheirNumberAndTheLineStays)
{
    type("10 PRIMT X\n");
    EXPECT_NE(lastErrorShown, 0);
    EXPECT_EQ(status(2), std::string(4 - std::to_string(lastErrorShown).size(), ' ') + std::to_string(lastErrorShown));
    // The failing line is kept in the history for correction.
    EXPECT_STREQ(newestLogCommand(), "10 PRIMT X");
}

TEST_F(CommandSession, ListRangesSearchReplaceAndFile)
{
    type("10 PRINT \"alpha\"\n"
         "20 PRINT \"Beta\"\n"
         "30 PRINT \"gamma beta\"\n"
         "40 REM end\n"
         "LIST 20 30 >part.txt\n"
         "LIST 'BETA' >>search.txt\n"
         "LIST \"gamma\" REPLACE \"delta\" >replaced.txt\n"
         "LIST 'beta' ~\"gamma\" >not.txt\n"
         "LIST 30 >one.txt\n"
         "LIST 40 20\n");
    EXPECT_EQ(read("part.txt"), "00020 PRINT \"Beta\"\r\n00030 PRINT \"gamma beta\"\r\n");
    EXPECT_EQ(read("search.txt"), "00020 PRINT \"Beta\"\r\n00030 PRINT \"gamma beta\"\r\n");
    EXPECT_EQ(read("replaced.txt"), "00030 PRINT \"delta beta\"\r\n");
    EXPECT_EQ(read("not.txt"), "00020 PRINT \"Beta\"\r\n");
    EXPECT_EQ(read("one.txt"), "00030 PRINT \"gamma beta\"\r\n");
    EXPECT_EQ(lastErrorShown, ERR_RANGE_END_BEFORE_START);
    // LIST shows, it does not change the program.
    mainActionCode = MAIN_COMMAND;
    type("LIST >all.txt\n");
    EXPECT_NE(read("all.txt").find("gamma beta"), std::string::npos);
}

TEST_F(CommandSession, DelRemovesLinesAndNeedsAnExistingSingleLine)
{
    type("10 PRINT 1\n20 PRINT 2\n30 PRINT 3\n40 PRINT 4\nDEL 20 30\nLIST >left.txt\nDEL 25\n");
    EXPECT_EQ(read("left.txt"), "00010 PRINT 1\r\n00040 PRINT 4\r\n");
    EXPECT_EQ(lastErrorShown, ERR_DEL_BOUND_NOT_FOUND);
}

TEST_F(CommandSession, ConfigAppliesAStatement)
{
    optionSet[29] = 0;
    type("CONFIG OPTION 29\n");
    EXPECT_EQ(optionSet[29], 1);
    optionSet[29] = 0;
    mainActionCode = MAIN_COMMAND;
    type("CONFIG " + std::string(129, 'X') + "\n");
    EXPECT_EQ(lastErrorShown, ERR_LISTING_OVERFLOW);
}

TEST_F(CommandSession, TimeAndDateAloneArePrinted)
{
    type("DATE\n");
    ASSERT_FALSE(screenText().empty());
    bool dated = false;
    for (const std::string& row : screen())
        dated |= row.size() == 8 && row[2] == '/' && row[5] == '/';
    EXPECT_TRUE(dated) << screenText();
}

TEST_F(CommandSession, SortAndIndexAbbreviatedAreExpressions)
{
    // SOR and IND abbreviate no command: they are variables, printed.
    type("SOR\nIND+2\n");
    EXPECT_TRUE(screenHas(" 0")) << screenText();
    EXPECT_TRUE(screenHas(" 2")) << screenText();
    EXPECT_EQ(lastErrorShown, 0);
}

TEST_F(CommandSession, GoWithoutInterruptedRunIs2102)
{
    type("GO\n");
    EXPECT_EQ(lastErrorShown, ERR_GO_NOT_INTERRUPTED);
}

TEST_F(CommandSession, HistoryKeepsMaxrecallLines)
{
    maxRecall = 3;
    type("PRINT 1\nPRINT 2\nPRINT 3\nPRINT 4\nPRINT 5\n");
    EXPECT_EQ(logCommandCount(), 3);
    EXPECT_STREQ(recallLogCommand(true), "PRINT 5");
    EXPECT_STREQ(recallLogCommand(false), "PRINT 4");
    EXPECT_STREQ(recallLogCommand(false), "PRINT 3");
    EXPECT_STREQ(recallLogCommand(false), "PRINT 5");
}

TEST_F(CommandSession, SilentExecuteIsNotRecorded)
{
    type("EXECUTE \"*PRINT 1\"\nEXECUTE \"PRINT 2\"\n");
    // The silent one leaves neither its line nor its text; the other both.
    EXPECT_EQ(logCommandCount(), 2);
    EXPECT_STREQ(nthLogCommand(1), "PRINT 2");
    EXPECT_STREQ(nthLogCommand(2), "EXECUTE \"PRINT 2\"");
    EXPECT_TRUE(screenHas(" 1")) << screenText();
    EXPECT_TRUE(screenHas(" 2")) << screenText();
}

TEST_F(CommandSession, RunStatusChangesAreShownOnce)
{
    setRunStatusField("RENUM");
    setRunStatusWithText(RUNSTAT_READY);
    EXPECT_EQ(status(0), "READY");
    setRunStatusField("LIST");
    setRunStatusWithText(RUNSTAT_READY);
    EXPECT_EQ(status(0), "READY");
}

// ---- keys pushed into the key queue ------------------------------------------------------

int32_t systemKeys()
{
    static const char* text = "SYSTEM 99\r";
    static int at = 0;
    int32_t key = text[at] == '\r' ? 13 : text[at];
    at = text[at + 1] ? at + 1 : 0;
    return key;
}

class CommandKeys : public CommandSession {
protected:
    void SetUp() override
    {
        CommandSession::SetUp();
        savedExhausted = keysExhaustedKey;
        keysExhaustedKey = systemKeys;
    }
    void TearDown() override
    {
        keysExhaustedKey = savedExhausted;
        CommandSession::TearDown();
    }
    int32_t (*savedExhausted)() = nullptr;

    std::vector<int32_t> join(std::initializer_list<std::vector<int32_t>> parts)
    {
        std::vector<int32_t> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    }
};

constexpr int32_t F(int n) { return n * 256; }

TEST_F(CommandKeys, RecallKeysBringBackCommands)
{
    // F3 recalls the newest line, F2 steps to older ones, wrapping around.
    int code = keys(join({text("PRINT \"ONE\""), text("PRINT \"TWO\""), {F(3)}, {F(2)}, text(""),
                          text("SYSTEM 4")}));
    EXPECT_EQ(code, 4);
    // F2 after F3 brought back the older line, which ran again.
    EXPECT_EQ(logCommandCount(), 3);
    EXPECT_STREQ(nthLogCommand(1), "PRINT \"ONE\"");
    EXPECT_STREQ(nthLogCommand(2), "PRINT \"TWO\"");
}

TEST_F(CommandKeys, ListKeysPutListOnTheLine)
{
    int code = keys(join({text("10 PRINT 1"), text("20 PRINT 2"), {F(5)}, text(""), text("SYSTEM 5")}));
    EXPECT_EQ(code, 5);
    EXPECT_TRUE(screenHas("00020 PRINT 2")) << screenText();
    EXPECT_STREQ(nthLogCommand(1), "LIST 1-");
}

TEST_F(CommandKeys, AutoOffersTheNextNumber)
{
    int code = keys(join({text("AUTO 100,5"), text("PRINT 1"), text("PRINT 2"), text(""),
                          text("LIST >auto.txt"), text("SYSTEM 6")}));
    EXPECT_EQ(code, 6);
    EXPECT_EQ(read("auto.txt"), "00100 PRINT 1\r\n00105 PRINT 2\r\n");
    EXPECT_EQ(commandMode.autoLine, 0);
}

TEST_F(CommandKeys, Option54EndsAtTheFirstPrompt)
{
    EXPECT_EXIT(
        {
            optionSet[54] = 1;
            unattendedMode = 1;
            // Exit processing frees the console's line buffer as start-up made it.
            uint8_t* line = static_cast<uint8_t*>(ZV_MALLOC(COLUMNS + 2));
            memcpy(line, consoleUfcb.uflinebuf, COLUMNS + 2);
            consoleUfcb.uflinebuf = line;
            keys({});
        },
        ::testing::ExitedWithCode(0), "Attempt to enter command mode not allowed from program");
}

}  // namespace
