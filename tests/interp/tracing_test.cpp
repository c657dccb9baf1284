// Break points, watched variables and TRACE as a run meets them.
#include "compiler/watches.h"
#include "core/countedtext.h"
#include "files/ufcb.h"
#include "programfixture.h"

namespace {

class Tracing : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        consoleLine(80);
    }
    void TearDown() override
    {
        ZV_FREE(consoleUfcb.uflinebuf);
        consoleUfcb.uflinebuf = nullptr;
        ProgramFixture::TearDown();
    }
    // The console's print line as start-up leaves it, width characters wide.
    void consoleLine(int width)
    {
        ZV_FREE(consoleUfcb.uflinebuf);
        consoleUfcb.ufreclen = static_cast<int16_t>(width);
        consoleUfcb.uflinebuf = static_cast<uint8_t*>(ZV_MALLOC(width + 3));
        setCountedLength(consoleUfcb.uflinebuf, 0);
        memset(consoleUfcb.uflinebuf + 2, ' ', width);
    }
    // GO and RUN as command mode gives them: a stop's attention flag is cleared first.
    int resume(int action = MAIN_GO)
    {
        runFlags &= static_cast<uint8_t>(~RUN_ATTENTION);
        return action == MAIN_RUN ? run() : go(action);
    }
    std::string printLine()
    {
        return std::string(countedBytes(consoleUfcb.uflinebuf), countedLength(consoleUfcb.uflinebuf));
    }
    void breakAt(int32_t line, int32_t clause, bool oneShot)
    {
        BreakLine* entry = ZV_NEW BreakLine;
        entry->line = line;
        entry->clause = clause;
        entry->oneShot = oneShot ? 1 : 0;
        entry->next = static_cast<BreakLine*>(program()->lineStops);
        program()->lineStops = entry;
    }
    BreakPointVariable* breakOn(const char* name)
    {
        BreakPointVariable* v = ZV_NEW BreakPointVariable;
        v->setWholeVariable(index(name));
        v->next = static_cast<BreakPointVariable*>(program()->variableStops);
        program()->variableStops = v;
        return v;
    }
    DisplayVariable* display(const char* name)
    {
        DisplayVariable* d = ZV_NEW DisplayVariable;
        d->setWholeVariable(index(name));
        d->next = static_cast<DisplayVariable*>(program()->displayVariables);
        program()->displayVariables = d;
        return d;
    }
};

TEST_F(Tracing, TraceCollectsLineNumbersUntilTheRecordIsFull)
{
    ASSERT_TRUE(enter({"10 TRACE ON", "20 X = 1", "30 GOTO 100", "100 Y = 2", "110 TRACE OFF", "120 Z = 3"}));
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(), RUNSTAT_READY);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(printLine(), "00020 00030 00100 00110 ");
    // A record of 14 characters takes two numbers; the third starts a new line.
    consoleLine(14);
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(), RUNSTAT_READY);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "00020 00030\n");
    EXPECT_EQ(printLine(), "00100 00110 ");
}

TEST_F(Tracing, BreakAtALineAndClause)
{
    ASSERT_TRUE(enter({"10 X = 1", "100 X = 2 : Y = 2 : Z = 2"}));
    breakAt(100, 2, false);
    EXPECT_EQ(run(), RUNSTAT_STEP);
    EXPECT_EQ(number("X"), 2);
    EXPECT_EQ(number("Y"), 0);
    // GO runs the clause it stopped at without stopping again.
    EXPECT_EQ(resume(), RUNSTAT_READY);
    EXPECT_EQ(number("Y"), 2);
    EXPECT_EQ(number("Z"), 2);
    EXPECT_NE(program()->lineStops, nullptr);
    EXPECT_EQ(resume(MAIN_RUN), RUNSTAT_STEP);   // a permanent break stops every run
}

TEST_F(Tracing, AOneShotBreakDisappears)
{
    ASSERT_TRUE(enter({"10 X = 1", "20 Y = 2"}));
    breakAt(20, 1, true);
    breakAt(99, 1, false);
    EXPECT_EQ(run(), RUNSTAT_STEP);
    EXPECT_EQ(number("Y"), 0);
    EXPECT_EQ(findBreakLine(program(), 20, 1, false), nullptr);
    EXPECT_NE(findBreakLine(program(), 99, 1, false), nullptr);
    EXPECT_EQ(resume(), RUNSTAT_READY);
    EXPECT_EQ(resume(MAIN_RUN), RUNSTAT_READY);
    EXPECT_EQ(number("Y"), 2);
}

TEST_F(Tracing, VariableBreaksReportOneAtATime)
{
    ASSERT_TRUE(enter({"10 Y = 1 : Z = 1", "20 W = 1"}));
    breakOn("Z");
    breakOn("Y");
    EXPECT_EQ(run(), RUNSTAT_STEP);   // before Z = 1: Y changed
    EXPECT_EQ(number("Z"), 0);
    EXPECT_EQ(resume(), RUNSTAT_STEP);    // before line 20: Z changed
    EXPECT_EQ(number("Z"), 1);
    EXPECT_EQ(number("W"), 0);
    EXPECT_EQ(resume(), RUNSTAT_READY);
    EXPECT_EQ(number("W"), 1);
}

TEST_F(Tracing, DisplayWritesEveryChangedElement)
{
    ASSERT_TRUE(enter({"10 DIM A(3, 4), B$*300", "100 A(2, 3) = 5", "110 X = 1", "120 B$ = RPT$(\"Q\", 300)",
                       "130 X = 2"}));
    display("MAT A");
    DisplayVariable* text = display("B$");
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(), RUNSTAT_READY);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "line 00100:01, MAT A(2,3), value = 5\n");
    // The long string: 239 characters at most, cut with "...".
    char line[260] = "line 00120:01, B$";
    formatWatchValue(text, variable("B$"), variable("B$")->dataPointer(), 0, 1, line);
    EXPECT_EQ(strlen(line), 239u);
    EXPECT_EQ(std::string(line).substr(0, 32), "line 00120:01, B$, value = QQQQQ");
    EXPECT_EQ(std::string(line).substr(236), "...");
    EXPECT_NE(out.find("line 00120:01, B$, value = QQQ"), std::string::npos);
    // Written as lines of the console's record length, never past its line buffer.
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1)
        EXPECT_LE(end - at, 80u);
}

TEST_F(Tracing, AFunctionBreakStopsInsideTheFunction)
{
    ASSERT_TRUE(enter({"10 DEF FNA(X)", "20 FNA = X * 2", "30 FNEND", "40 Y = FNA(4) + 1"}));
    breakOn("FNA");
    EXPECT_EQ(run(), RUNSTAT_STEP);
    EXPECT_EQ(flowStack.next, flowStack.start + sizeof(FlowFrame));
    EXPECT_EQ(resume(), RUNSTAT_READY);
    EXPECT_EQ(number("Y"), 9);
}

TEST_F(Tracing, ListingShowsFunctionAndLabelledLinesAsTheyRun)
{
    ASSERT_TRUE(enter({"10 X = 1", "20 DEF FNA(Y) = Y * 2", "30 HERE: Z = FNA(2)"}));
    runFlags = RUN_LIST_LABELS;
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(), RUNSTAT_READY);
    std::string out = testing::internal::GetCapturedStdout();
    runFlags = 0;
    EXPECT_NE(out.find("20 DEF FNA(Y) = Y * 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("30 HERE: Z = FNA(2)\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("10 X"), std::string::npos) << out;
    EXPECT_EQ(number("Z"), 4);
}

}  // namespace
