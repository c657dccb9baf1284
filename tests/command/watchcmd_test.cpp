// BREAK and DISPLAY typed in a command session: line, clause, label,
// variable and element stops; DISPLAY lines on the console, in files and
// on the printer; the recorded requests replayed on LOAD.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "command/cmdmode.h"
#include "command/watchcmd.h"
#include "compiler/watches.h"
#include "core/errors.h"
#include "core/config.h"
#include "core/dictentry.h"
#include "files/printchannel.h"
#include "files/qkname.h"
#include "files/ufcb.h"
#include "session.h"

namespace {

class Watches : public CommandSession {
protected:
    void TearDown() override
    {
        freeBreakDisplayTables();
        CommandSession::TearDown();
    }

    static int count(void* list)
    {
        int n = 0;
        for (auto* d = static_cast<DisplayVariable*>(list); d; d = d->next)
            n++;
        return n;
    }

    static int tableEntries()
    {
        int n = 0;
        for (BreakDisplayTable* e = breakDisplayTables; e; e = e->next)
            n++;
        return n;
    }
};

TEST_F(Watches, BreakStopsAtALineAndClauseAndGoRunsOn)
{
    EXPECT_EQ(typeError("10 A=1 : B=2 : C=3\n20 D=4\nBREAK 10:2\nRUN\n"), 0);
    EXPECT_EQ(getCommandState(), 2);
    EXPECT_EQ(status(3), "00010:02") << screenText();
    // The stopped clause runs when the run goes on, without stopping again.
    EXPECT_EQ(typeError("GO\nPRINT D\n"), 0);
    EXPECT_EQ(getInterruptedRun(), nullptr);
    EXPECT_TRUE(screenHas(" 4")) << screenText();
}

TEST_F(Watches, BreakStopsBeforeALabelledLine)
{
    type("10 A=1\n20 LOOP1: B=2\n30 C=3\nBREAK LOOP1:\nRUN\n");
    EXPECT_EQ(status(3), "00020:01") << screenText();
    mainActionCode = MAIN_COMMAND;
    // Without the colon the word is a variable, and there is none of that name.
    EXPECT_EQ(typeError("BREAK LOOP1\n"), ERR_BAD_FORM_NUMBER);
}

TEST_F(Watches, BreakStopsWhenAVariableOrAnElementChanges)
{
    type("10 DIM A(3)\n20 A(1)=1\n30 A(2)=7\n40 X=5\n50 Y=1\nBREAK A(2)\nBREAK X\nRUN\n");
    // A(1) changes nothing watched; A(2) stops the run before line 40.
    EXPECT_EQ(status(3), "00040:01") << screenText();
    mainActionCode = MAIN_COMMAND;
    type("GO\n");
    EXPECT_EQ(status(3), "00050:01") << screenText();
    mainActionCode = MAIN_COMMAND;
    EXPECT_EQ(typeError("GO\n"), 0);
    EXPECT_EQ(getInterruptedRun(), nullptr);
}

TEST_F(Watches, BreakLineEntriesAreKeptOnceAndRemovedByOff)
{
    type("10 A=1\n");
    pcb* program = t.curpcb;
    // A one-shot entry for the line becomes the permanent one.
    auto* once = ZV_NEW BreakLine;
    once->line = 100;
    once->clause = 1;
    once->oneShot = 1;
    program->lineStops = once;
    EXPECT_EQ(typeError("BREAK 100\n"), 0);
    ASSERT_EQ(program->lineStops, once);
    EXPECT_EQ(once->next, nullptr);
    EXPECT_EQ(once->oneShot, 0);
    EXPECT_EQ(typeError("BREAK 100 OFF\n"), 0);
    EXPECT_EQ(program->lineStops, nullptr);
    EXPECT_EQ(typeError("BREAK 100 OFF\n"), ERR_BAD_FORM_NUMBER);
}

TEST_F(Watches, RequestsThatAreRefused)
{
    type("10 DEF FNA(Q) = Q\n20 X=1\n30 DIM A(2,2,2,2,2,2,2), N$*10\n");
    std::string longName(600, 'Z');
    struct Case {
        const char* text;
        int error;
    } cases[] = {
        {"BREAK X PRINT", ERR_BAD_STATEMENT_FORM},
        {"DISPLAY BEGIN", ERR_BAD_STATEMENT_FORM},
        {"DISPLAY X OFF PRINT", ERR_BAD_STATEMENT_FORM},
        {"DISPLAY X Y", ERR_BAD_STATEMENT_FORM},
        {"DISPLAY X PRINT PRINT", ERR_BAD_STATEMENT_FORM},
        {"BREAK >out.txt X", ERR_BAD_STATEMENT_FORM},
        {"BREAK", ERR_BAD_STATEMENT_FORM},
        {"BREAK ALL", ERR_BAD_STATEMENT_FORM},
        {"BREAK X BEGIN", ERR_BAD_STATEMENT_FORM},
        {"BREAK -P A -P B X", ERR_BAD_STATEMENT_FORM},
        {"BREAK ALL OFF", ERR_BAD_FORM_NUMBER},
        {"BREAK 100:", ERR_EXTRA_TEXT},
        {"BREAK 100:X", ERR_EXTRA_TEXT},
        {"BREAK NOWHERE:", ERR_EXTRA_TEXT},
        {"BREAK NOWHERE", ERR_BAD_FORM_NUMBER},
        {"DISPLAY FNA", ERR_BAD_FORM_NUMBER},
        {"DISPLAY A(1,2", ERR_BAD_FORM_NUMBER},
        {"DISPLAY A(1)X", ERR_BAD_FORM_NUMBER},
        {"DISPLAY X OFF", ERR_BAD_FORM_NUMBER},
        {"BREAK -P \"OPEN X", ERR_OPEN_QUOTE},
        // Too long a word and more subscripts than seven are refused.
        {"DISPLAY A(1,1,1,1,1,1,1,1)", ERR_BAD_FORM_NUMBER},
        {nullptr, ERR_BAD_FORM_NUMBER},
    };
    for (const Case& c : cases) {
        std::string text = c.text ? c.text : "DISPLAY " + longName;
        EXPECT_EQ(typeError(text + "\n"), c.error) << text;
    }
    // A failed request leaves nothing behind.
    EXPECT_EQ(t.curpcb->lineStops, nullptr);
    EXPECT_EQ(t.curpcb->variableStops, nullptr);
    EXPECT_EQ(t.curpcb->displayVariables, nullptr);
    EXPECT_EQ(tableEntries(), 0);
    // Seven subscripts and option words by prefix are accepted.
    EXPECT_EQ(typeError("DISPLAY A(1, 1,1,1,1,1,1) PRINTER\n"), 0);
    ASSERT_EQ(count(t.curpcb->displayVariables), 1);
    EXPECT_EQ(static_cast<DisplayVariable*>(t.curpcb->displayVariables)->toPrinter, 1);
    EXPECT_EQ(typeError("DISPLAY A(1,1,1,1,1,1,1) OFFSET\n"), 0);
    EXPECT_EQ(t.curpcb->displayVariables, nullptr);
}

TEST_F(Watches, DisplayWritesChangesToTheConsole)
{
    testing::internal::CaptureStdout();
    // A change is seen before the next clause: END lets the last one show.
    type("10 OPTION BASE 1\n20 DIM A(3,4)\n100 A(2,3)=5\n110 X=1 : X=2\n120 A(1,1)=9\n130 END\n"
         "DISPLAY X\nDISPLAY MAT A\nRUN\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The lines are the console's: they are on its window, one under the other.
    std::string out;
    for (const std::string& row : screen())
        out += row + "\n";
    EXPECT_NE(out.find("line 00100:01, A(2,3), value = 5\n"
                       "line 00110:01, X, value = 1\n"
                       "line 00110:02, X, value = 2\n"
                       "line 00120:01, A(1,1), value = 9\n"),
              std::string::npos)
        << out;
}

TEST_F(Watches, DisplayWritesExactLinesToAFile)
{
    write("old.txt", std::string("OLD\n\0\x1a\x1a", 7));
    type("10 OPTION BASE 1\n20 DIM A(3,4), B$*300\n100 A(2,3)=5\n110 A(3,1)=6\n120 B$=RPT$(\"Q\",300)\n"
         "130 N=1.5\n140 END\n"
         "DISPLAY A(2) >watch.txt\nDISPLAY B$ >>watch.txt\nDISPLAY N >>old.txt\nRUN\n");
    std::string b = "line 00120:01, B$, value = " + std::string(236 - 27, 'Q') + "...";
    ASSERT_EQ(b.size(), 239u);
    // The slice names its subscripts and the changed element's; the other row is not watched.
    EXPECT_EQ(read("watch.txt"), "line 00100:01, A(2)(2,3), value = 5\n" + b + "\n");
    // Appended after the last byte that is neither NUL nor Ctrl-Z.
    EXPECT_EQ(read("old.txt"), "OLD\nline 00130:01, N, value = 1.5\n");
}

TEST_F(Watches, AnElementWatchNamesItsElementOnce)
{
    type("10 OPTION BASE 1\n20 DIM A(3,4), V(5)\n100 A(2,3)=5\n110 V(4)=7\n120 END\n"
         "DISPLAY A(2,3) >one.txt\nDISPLAY A(2) >row.txt\nDISPLAY V(4) >vec.txt\nDISPLAY MAT V >all.txt\nRUN\n");
    // One element is named by its own subscripts; a slice or a whole array
    // adds those of the element that changed.
    EXPECT_EQ(read("one.txt"), "line 00100:01, A(2,3), value = 5\n");
    EXPECT_EQ(read("row.txt"), "line 00100:01, A(2)(2,3), value = 5\n");
    EXPECT_EQ(read("vec.txt"), "line 00110:01, V(4), value = 7\n");
    EXPECT_EQ(read("all.txt"), "line 00110:01, V(4), value = 7\n");
}

TEST_F(Watches, DisplayWritesToThePrinter)
{
    // A spool command keeps the printer's output in its spool file.
    spoolCommand = ZV_STRDUP("true");
    testing::internal::CaptureStdout();
    type("10 X=3\n20 X=4\n30 PAUSE\nDISPLAY X PRINT\nRUN\n");
    std::string console = testing::internal::GetCapturedStdout();
    // The printer unit was opened for the lines; they are in its spool file
    // while the run waits.
    ufcb* unit = findUfcb(255);
    ASSERT_NE(unit, nullptr);
    char spool[FCB_NAME_SIZE];
    ASSERT_TRUE(spoolFileName(unit, spool, sizeof spool));
    EXPECT_EQ(readFile(spool), "line 00010:01, X, value = 3\r\nline 00020:01, X, value = 4\r\n");
    EXPECT_EQ(console.find("line 000"), std::string::npos) << console;
    EXPECT_FALSE(screenHas("line 000"));
    mainActionCode = MAIN_COMMAND;
    type("GO\n");
    ZV_FREE(spoolCommand);
    spoolCommand = nullptr;
}

TEST_F(Watches, AFileRequestReplacedByPrintClosesTheFile)
{
    type("10 X=1\nDISPLAY X >one.txt\n");
    auto* d = static_cast<DisplayVariable*>(t.curpcb->displayVariables);
    ASSERT_NE(d, nullptr);
    int handle = d->fileHandle;
    ASSERT_GT(handle, 0);
    EXPECT_GE(qkLength(handle), 0);
    EXPECT_EQ(typeError("DISPLAY X\nDISPLAY X PRINT\n"), 0);
    ASSERT_EQ(count(t.curpcb->displayVariables), 1);
    d = static_cast<DisplayVariable*>(t.curpcb->displayVariables);
    EXPECT_EQ(d->toPrinter, 1);
    EXPECT_EQ(d->fileHandle, 0);
    EXPECT_EQ(tableEntries(), 1);
    // Nothing names the file any more: it is closed.
    EXPECT_LT(qkLength(handle), 0);
}

TEST_F(Watches, DisplayAllWatchesVariablesButNoFunctionOrLiteral)
{
    type("10 DEF FNA(Q) = Q + 1\n20 X = FNA(2)\n30 Y$ = \"LIT\"\nDISPLAY Y$ PRINT\nDISPLAY ALL\n");
    int variables = 0;
    for (auto* d = static_cast<DisplayVariable*>(t.curpcb->displayVariables); d; d = d->next) {
        dictEntry* entry = d->getEntry(t.curpcb);
        ASSERT_NE(entry, nullptr);
        EXPECT_FALSE(entry->isFunction());
        EXPECT_FALSE(entry->isLiteral());
        EXPECT_EQ(d->toPrinter, 0);
        variables++;
    }
    EXPECT_GE(variables, 3);   // X, Y$ and the parameter Q
    EXPECT_EQ(typeError("DISPLAY ALL OFF\n"), 0);
    EXPECT_EQ(t.curpcb->displayVariables, nullptr);
}

TEST_F(Watches, RequestsAreKeptAcrossLoad)
{
    type("10 X=1\n20 X=2\n30 Y=3\nSAVE W1\nBREAK 20\nDISPLAY X >w.txt\nBREAK 30 -P W2\n");
    EXPECT_EQ(tableEntries(), 3);
    mainActionCode = MAIN_COMMAND;
    // A new version of the program: the requests come back with it.
    type("LOAD W1\nRUN\n");
    EXPECT_EQ(status(3), "00020:01") << screenText();
    EXPECT_EQ(read("w.txt"), "line 00010:01, X, value = 1\n");
    mainActionCode = MAIN_COMMAND;
    type("GO\n");
    mainActionCode = MAIN_COMMAND;
    // The request recorded for W2 before it existed applies when it is loaded.
    type("CLEAR\n10 Z=1\n30 Z=2\nSAVE W2\nLOAD W2\nRUN\n");
    EXPECT_EQ(status(3), "00030:01") << screenText();
    ASSERT_NE(t.curpcb->lineStops, nullptr);
    EXPECT_EQ(static_cast<BreakLine*>(t.curpcb->lineStops)->line, 30);
    EXPECT_EQ(static_cast<BreakLine*>(t.curpcb->lineStops)->next, nullptr);
    // OFF with a pattern removes the recorded request of every matching name.
    mainActionCode = MAIN_COMMAND;
    EXPECT_EQ(typeError("BREAK 30 OFF -P W\n"), 0);
    EXPECT_EQ(t.curpcb->lineStops, nullptr);
    EXPECT_EQ(tableEntries(), 2);
}

TEST_F(Watches, LineReferencesAndClauseParts)
{
    type("10 A=1\n20 HERE: B=2 : C=3\n");
    struct Case {
        const char* text;
        bool needsColon;
        int error, used;
        int32_t line, clause;
    } cases[] = {
        {"100", true, 0, 3, 100, 1},      {"100:3", true, 0, 5, 100, 3},   {"100:", true, 1000, 0, 0, 0},
        {"HERE:", true, 0, 5, 20, 1},     {"HERE:2", true, 0, 6, 20, 2},   {"HERE", true, 0, 0, 0, 0},
        {"HERE", false, 0, 4, 20, 1},     {"THERE:", true, 1000, 0, 0, 0}, {"100:2X", true, 1000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int used = -1;
        int32_t line = -1, clause = -1;
        int error = parseLineReference(t.curpcb, c.text, c.needsColon, &used, &line, &clause);
        EXPECT_EQ(error, c.error) << c.text;
        if (!error) {
            EXPECT_EQ(used, c.used) << c.text;
            EXPECT_EQ(line, c.line) << c.text;
            if (c.line) {
                EXPECT_EQ(clause, c.clause) << c.text;
            }
        }
    }
}

TEST_F(Watches, AnElementThatLeavesItsArrayReportsOnce)
{
    type("10 DIM A(5)\n20 A(4)=1\n30 MAT A(2)\n40 X=1\n50 Y=1\nBREAK A(4)\nRUN\n");
    EXPECT_EQ(status(3), "00030:01") << screenText();
    mainActionCode = MAIN_COMMAND;
    // The redimension makes the element vanish: one more stop, then quiet.
    type("GO\n");
    EXPECT_EQ(status(3), "00040:01") << screenText();
    mainActionCode = MAIN_COMMAND;
    EXPECT_EQ(typeError("GO\n"), 0);
    EXPECT_EQ(getInterruptedRun(), nullptr);
}

} // namespace
