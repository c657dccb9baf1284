// The development tools as a programmer meets them at the prompt: a jump to
// a line that is gone, stepping under STEP, one-shot breaks on RUN and GO,
// and the trace of a run kept in the run's own output file.
#include "session.h"

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "core/config.h"
#include "core/errors.h"
#include "core/utils.h"

namespace {

class DevelopmentTools : public CommandSession {
protected:
    void TearDown() override
    {
        ZV_FREE(editorCommand);
        editorCommand = nullptr;
        editorNoWait = 0;
        CommandSession::TearDown();
    }

    // Types the lines at the prompt; the error the last failing line showed
    // (0 when none).
    int command(const std::string& lines)
    {
        lastErrorShown = 0;
        mainActionCode = MAIN_COMMAND;
        type(lines);
        return lastErrorShown;
    }

    // Whether a row of the console holds exactly the text: a program's
    // output, not the echo of a typed line that names it.
    static bool rowShown(const std::string& text)
    {
        std::vector<std::string> rows = screen();
        return std::find(rows.begin(), rows.end(), text) != rows.end();
    }

    // The editor EDIT starts: a script that deletes line 30 of the edit file.
    void editorDeletingLine30()
    {
        std::string path = file("editor.sh");
        writeFile(path, "#!/bin/sh\ngrep -v '^0*30 ' \"$1\" > \"$1.new\" && mv \"$1.new\" \"$1\"\n");
        chmod(path.c_str(), 0755);
        editorCommand = ZV_STRDUP(path.c_str());
        editorNoWait = 1;
    }
};

const char* const JUMP_PROGRAM = "10 GOTO 30\n20 PRINT \"A\"\n30 PRINT \"B\"\n40 PRINT \"C\"\n50 END\n";

// After a run, a GOTO whose line is taken away fails as an unresolved
// reference (213) at the next RUN, whichever command took the line: it never
// falls through into the line that followed the deleted one. A line entered
// again under the number, typed or merged, is the one the GOTO reaches.
TEST_F(DevelopmentTools, AJumpToALineTakenAwayAfterARunIsUnresolved)
{
    command("35 PRINT \"M\"\nSAVE other\nCLEAR\n30 PRINT \"MERGED\"\nSAVE back\nCLEAR\n");
    ASSERT_EQ(lastErrorShown, 0) << screenText();
    editorDeletingLine30();
    const struct {
        const char* change;
        int error;
        const char* printed;   // by the second run; none when it is refused
    } cases[] = {
        {"DEL 30\n", ERR_UNRESOLVED_REFERENCE, nullptr},
        {"DEL 25 35\n", ERR_UNRESOLVED_REFERENCE, nullptr},
        {"EDIT\n", ERR_UNRESOLVED_REFERENCE, nullptr},
        {"DEL 30\nMERGE other\n", ERR_UNRESOLVED_REFERENCE, nullptr},
        {"DEL 30\nRENUM\n", ERR_UNRESOLVED_REFERENCE, nullptr},
        {"RENUM 100 10\nDEL 120\n", ERR_UNRESOLVED_REFERENCE, nullptr},
        {"DEL 30\n30 PRINT \"NEW\"\n", 0, "NEW\r\nC\r\n"},
        {"DEL 30\nMERGE back\n", 0, "MERGED\r\nC\r\n"},
        {"30 PRINT \"REPLACED\"\n", 0, "REPLACED\r\nC\r\n"},
        {"RENUM 100 10\n", 0, "B\r\nC\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        EXPECT_EQ(command(std::string("CLEAR\n") + JUMP_PROGRAM + "RUN >first.txt\n"), 0) << screenText();
        EXPECT_EQ(read("first.txt"), "B\r\nC\r\n");
        unlink(file("second.txt").c_str());
        EXPECT_EQ(command(std::string(c.change) + "RUN >second.txt\n"), c.error) << screenText();
        if (c.printed)
            EXPECT_EQ(read("second.txt"), c.printed);
        else
            EXPECT_FALSE(fileExists(file("second.txt")));
    }
    // The refused RENUM changed nothing.
    command(std::string("CLEAR\n") + JUMP_PROGRAM + "RUN >first.txt\nDEL 30\nRENUM\nLIST >left.txt\n");
    EXPECT_EQ(read("left.txt"), "00010 GOTO 30\r\n00020 PRINT \"A\"\r\n00040 PRINT \"C\"\r\n00050 END\r\n");
}

const char* const FOUR_LINES = "10 PRINT \"ONE\"\n20 PRINT \"TWO\"\n30 PRINT \"THREE\"\n40 PRINT \"FOUR\"\n";
const char* const PRINTED[] = {"ONE", "TWO", "THREE", "FOUR"};

// RUN STEP stops before the first line with the status STEP; each empty line
// then runs one line and stops again with STEP, to the program's end.
TEST_F(DevelopmentTools, RunStepGoesOnOneLineForEveryEmptyLine)
{
    command(std::string(FOUR_LINES) + "RUN STEP\n");
    EXPECT_EQ(getRunStatus(), RUNSTAT_STEP);
    EXPECT_EQ(status(0), "STEP");
    EXPECT_EQ(status(3), "00010:01");
    EXPECT_FALSE(rowShown("ONE")) << screenText();
    for (int step = 0; step < 4; step++) {
        SCOPED_TRACE(step);
        command("\n");
        EXPECT_TRUE(rowShown(PRINTED[step])) << screenText();
        if (step < 3) {
            EXPECT_FALSE(rowShown(PRINTED[step + 1])) << screenText();
            EXPECT_EQ(getRunStatus(), RUNSTAT_STEP);
            EXPECT_EQ(status(3), "000" + std::to_string(step + 2) + "0:01");
        }
    }
    EXPECT_EQ(getInterruptedRun(), nullptr);
    EXPECT_EQ(getRunStatus(), RUNSTAT_READY);
}

// A break stops with STEP, and the empty line steps on from there line by
// line; GO typed as a word leaves stepping and runs to the end.
TEST_F(DevelopmentTools, StepsGoOnFromABreakUntilGo)
{
    command(std::string(FOUR_LINES) + "BREAK 20\nRUN\n");
    EXPECT_EQ(getRunStatus(), RUNSTAT_STEP);
    EXPECT_EQ(status(3), "00020:01");
    EXPECT_TRUE(rowShown("ONE")) << screenText();
    EXPECT_FALSE(rowShown("TWO")) << screenText();
    for (int step = 1; step < 3; step++) {
        SCOPED_TRACE(step);
        command("\n");
        EXPECT_TRUE(rowShown(PRINTED[step])) << screenText();
        EXPECT_FALSE(rowShown(PRINTED[step + 1])) << screenText();
        EXPECT_EQ(getRunStatus(), RUNSTAT_STEP);
        EXPECT_EQ(status(3), "000" + std::to_string(step + 2) + "0:01");
    }
    command("GO\n");
    EXPECT_TRUE(rowShown("FOUR")) << screenText();
    EXPECT_EQ(getInterruptedRun(), nullptr);
}

// "." and a line reference on RUN or GO stops the run there once, with the
// status STEP; GO runs on, and the next run passes the line. STEP given
// before it is cleared: the run goes as far as the break.
TEST_F(DevelopmentTools, ADotAndALineReferenceBreakOnce)
{
    const struct {
        const char* options;
        const char* stopsAt;    // the status line's place; none when the run goes through
        const char* printed;    // before the stop
        int error;
    } cases[] = {
        {".30", "00030:01", "ONE\r\nTWO\r\n", 0},
        {".THIRD", "00030:01", "ONE\r\nTWO\r\n", 0},
        {".third:", "00030:01", "ONE\r\nTWO\r\n", 0},
        {".30:2", "00030:02", "ONE\r\nTWO\r\nTHREE\r\n", 0},
        {"STEP .40", "00040:01", "ONE\r\nTWO\r\nTHREE\r\n", 0},
        {"20 .30", "00030:01", "TWO\r\n", 0},
        {".99", nullptr, "ONE\r\nTWO\r\nTHREE\r\nFOUR\r\n", 0},
        {".NOWHERE", nullptr, nullptr, ERR_EXTRA_TEXT},
        {".30X", nullptr, nullptr, ERR_EXTRA_TEXT},
        {".", nullptr, nullptr, ERR_EXTRA_TEXT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        unlink(file("out.txt").c_str());
        command("CLEAR\n10 PRINT \"ONE\"\n20 PRINT \"TWO\"\n30 THIRD: PRINT \"THREE\" : LET X=1\n40 PRINT \"FOUR\"\n");
        EXPECT_EQ(command("RUN " + std::string(c.options) + " >out.txt\n"), c.error) << screenText();
        if (!c.printed) {
            EXPECT_FALSE(fileExists(file("out.txt")));
            continue;
        }
        EXPECT_EQ(read("out.txt"), c.printed);
        if (!c.stopsAt) {
            EXPECT_EQ(getInterruptedRun(), nullptr);
            continue;
        }
        EXPECT_EQ(getRunStatus(), RUNSTAT_STEP);
        EXPECT_EQ(status(3), c.stopsAt);
        EXPECT_EQ(command("GO\n"), 0);
        EXPECT_EQ(getInterruptedRun(), nullptr);
        std::string whole = read("out.txt");
        EXPECT_EQ(whole.substr(whole.size() - 6), "FOUR\r\n");
        // The break is gone: the next run goes through.
        command("RUN >again.txt\n");
        EXPECT_EQ(getInterruptedRun(), nullptr);
        EXPECT_EQ(read("again.txt"), "ONE\r\nTWO\r\nTHREE\r\nFOUR\r\n");
    }
    // GO takes one too, from a stop.
    command("CLEAR\n" + std::string(FOUR_LINES) + "BREAK 20\nRUN >out.txt\nGO .40\n");
    EXPECT_EQ(read("out.txt"), "ONE\r\nTWO\r\nTHREE\r\n");
    EXPECT_EQ(getRunStatus(), RUNSTAT_STEP);
    EXPECT_EQ(status(3), "00040:01");
}

// RUN TRACE >file: every traced line number is in the run's file by the
// run's end, without a PRINT behind it; a run stopped on an error has its
// numbers in its file at the stop, and the next run's file holds none of them.
TEST_F(DevelopmentTools, TheTraceOfARunIsInItsOwnFile)
{
    command("10 LET A=1\n20 LET B=2\n30 END\nRUN TRACE >short.txt\n");
    EXPECT_EQ(read("short.txt"), "00010 00020 00030\r\n");
    command("CLEAR\n10 PRINT \"A\"\n20 LET B=2\nRUN TRACE >printed.txt\n");
    EXPECT_EQ(read("printed.txt"), "00010 A\r\n00020\r\n");
    command("CLEAR\n10 LET A=1\n20 LET C=SQR(-1)\n30 PRINT \"AFTER\"\nRUN TRACE >stopped.txt\n");
    EXPECT_EQ(lastErrorShown, 403);
    EXPECT_EQ(read("stopped.txt"), "00010 00020\r\n");
    command("GO END\nCLEAR\n10 PRINT \"NEXT\"\nRUN >next.txt\n");
    EXPECT_EQ(read("next.txt"), "NEXT\r\n");
    EXPECT_EQ(read("stopped.txt"), "00010 00020\r\n");
}

}  // namespace
