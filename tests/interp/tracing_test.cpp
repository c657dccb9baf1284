// Break points, watched variables and TRACE as a run meets them.
#include <vector>

#include "compiler/watches.h"
#include "core/countedtext.h"
#include "files/ufcb.h"
#include "gui/windows/screenaction.h"
#include "gui/toolkit/screensettings.h"
#include "gui/models/textgrid.h"
#include "programfixture.h"

namespace {

class Tracing : public ProgramFixture {
protected:
    // The console: a window over a 24 x 80 grid, as the screen side shows it.
    void SetUp() override
    {
        ProgramFixture::SetUp();
        screenSettings().screenN.flags = 0x07;
        screenRows = ROWS;
        screenColumns = COLUMNS;
        terminalGrid = new TextGrid(ROWS, COLUMNS, screenSettings().screenN);
        resetConsoleGeometry(&consoleUfcb);
        consoleUfcb.uftype = UFTYPE_WINDOW;
        consoleLine(80);
    }
    void TearDown() override
    {
        ZV_FREE(consoleUfcb.uflinebuf);
        consoleUfcb.uflinebuf = nullptr;
        consoleUfcb.uftype = 0;
        delete terminalGrid;
        terminalGrid = nullptr;
        screenRows = ROWS;
        screenColumns = COLUMNS;
        resetConsoleGeometry(&consoleUfcb);
        ProgramFixture::TearDown();
    }
    // The console's print line as start-up leaves it, width characters wide:
    // print position 1, all blank.
    void consoleLine(int width)
    {
        ZV_FREE(consoleUfcb.uflinebuf);
        consoleUfcb.ufreclen = static_cast<int16_t>(width);
        consoleUfcb.uflinebuf = static_cast<uint8_t*>(ZV_MALLOC(width + 3));
        setCountedLength(consoleUfcb.uflinebuf, 1);
        memset(consoleUfcb.uflinebuf + 2, ' ', width);
    }
    // The grid's rows, trailing blanks cut, without the blank rows at the end.
    static std::vector<std::string> screen()
    {
        std::vector<std::string> rows;
        std::string row(COLUMNS, ' ');
        for (int r = 0; r < ROWS; r++) {
            terminalGrid->readChars(r, 0, COLUMNS, reinterpret_cast<uint8_t*>(row.data()));
            size_t end = row.find_last_not_of(' ');
            rows.push_back(end == std::string::npos ? "" : row.substr(0, end + 1));
        }
        while (!rows.empty() && rows.back().empty())
            rows.pop_back();
        return rows;
    }
    static bool screenHas(const std::string& text)
    {
        for (const std::string& row : screen())
            if (row.find(text) != std::string::npos)
                return true;
        return false;
    }
    static constexpr int ROWS = 24, COLUMNS = 80;
    // GO and RUN as command mode gives them: a stop's attention flag is cleared first.
    int resume(int action = MAIN_GO)
    {
        runFlags &= static_cast<uint8_t>(~RUN_ATTENTION);
        return action == MAIN_RUN ? run() : go(action);
    }
    // The characters the print line holds (one fewer than its position).
    std::string printLine()
    {
        return std::string(countedBytes(consoleUfcb.uflinebuf), countedLength(consoleUfcb.uflinebuf) - 1);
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
    // The numbers are shown on the console's last row as they come; the
    // run's end writes those still collected as a line, and the window
    // scrolls past it.
    EXPECT_EQ(printLine(), "");
    std::vector<std::string> rows = screen();
    ASSERT_EQ(rows.size(), 23u) << testing::PrintToString(rows);
    EXPECT_EQ(rows[22], "00020 00030 00100 00110");
    // A record of 14 characters takes two numbers; the full line goes to the
    // console's window, which scrolls, and the third starts a new line.
    delete terminalGrid;
    terminalGrid = new TextGrid(ROWS, COLUMNS, screenSettings().screenN);
    consoleLine(14);
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(), RUNSTAT_READY);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(printLine(), "");
    rows = screen();
    ASSERT_EQ(rows.size(), 23u) << testing::PrintToString(rows);
    EXPECT_EQ(rows[21], "00020 00030");
    EXPECT_EQ(rows[22], "00100 00110");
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
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The lines went to the console's window, the last one scrolled up once.
    std::vector<std::string> rows = screen();
    ASSERT_EQ(rows.size(), 23u);
    std::string out;
    for (const std::string& row : rows)
        if (!row.empty())
            out += row + "\n";
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "line 00100:01, A(2,3), value = 5\n");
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
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    std::string out;
    for (const std::string& row : screen())
        out += row + "\n";
    runFlags = 0;
    EXPECT_NE(out.find("20 DEF FNA(Y) = Y * 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("30 HERE: Z = FNA(2)\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("10 X"), std::string::npos) << out;
    EXPECT_EQ(number("Z"), 4);
}

// A function's DEF line is listed when the function is entered and its
// FNEND line when the call ends, every call; the lines between are not.
TEST_F(Tracing, ListingShowsTheDefAndFnendLinesOfEveryCall)
{
    ASSERT_TRUE(enter({"10 X = 1", "20 Z = FNA(2) : Z = Z + FNA(1)", "30 STOP", "40 DEF FNA(Y)", "50 FNA = Y * 2",
                       "60 FNEND"}));
    runFlags = RUN_LIST_LABELS;
    EXPECT_EQ(run(), RUNSTAT_READY);
    runFlags = 0;
    std::vector<std::string> listed;
    for (const std::string& row : screen())
        if (!row.empty())
            listed.push_back(row);
    const std::vector<std::string> expected = {"40 DEF FNA(Y)", "60 FNEND", "40 DEF FNA(Y)", "60 FNEND"};
    ASSERT_EQ(listed.size(), expected.size()) << testing::PrintToString(listed);
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_NE(listed[i].find(expected[i]), std::string::npos) << listed[i];
    EXPECT_EQ(number("Z"), 6);
}

}  // namespace
