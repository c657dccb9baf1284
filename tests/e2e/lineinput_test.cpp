// lineinput_test.cpp - a program's INPUT and command mode's line in the real
// zvcombined, with clicks, keys and the clipboard through an X server of the
// test's own: with the GUI on, a click that lands on no field leaves the
// input waiting and the window closed during an INPUT ends the run without
// an error reaching the program; with the GUI on and off, a block of three
// lines pasted at the prompt is entered line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/testsupport.h"
#include "support/typedsession.h"
#include "support/windowshot.h"

namespace {

struct Mode {
    const char* name;
    const char* configuration;
};

// A case is named by what it is in the list of tests and in failures.
void PrintTo(const Mode& mode, std::ostream* os)
{
    *os << mode.name;
}

const Mode MODES[] = {{"GuiOn", ""}, {"GuiOff", "GUI OFF\n"}};

std::string modeName(const ::testing::TestParamInfo<Mode>& info)
{
    return info.param.name;
}

// The program waits in INPUT for a number; an error the INPUT answers goes
// to error.txt, the number read to result.txt.
const std::string INPUT_PROGRAM = "5 ON ERROR GOTO 90\n" + readyLine(10) +
                                  "20 INPUT X\n"
                                  "30 OPEN #1: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT\n"
                                  "40 PRINT #1: \"got\";X\n"
                                  "50 CLOSE #1:\n"
                                  "60 STOP\n"
                                  "90 OPEN #1: \"NAME=error.txt,REPLACE\", DISPLAY, OUTPUT\n"
                                  "100 PRINT #1: \"error\";ERR\n"
                                  "110 CLOSE #1:\n"
                                  "RUN\n"
                                  "SYSTEM 7\n";

// The INPUT's line is typed in the command console, which has the focus.
const char* const CONSOLE = "^Command Console$";

// A click on empty cells of the main window, one back on the console, then
// "42" and Enter there.
TEST(LineInput, AClickOnNoFieldLeavesTheInputWaiting)
{
    TempDir dir;
    const std::string keys =
        "m=$(xdotool search --all --onlyvisible --pid $pid --name '^Zolvane!$' | head -1)\n"
        "xdotool mousemove --window $m 600 250 click 1\nsleep 1\n"
        "xdotool mousemove --window $w 100 100 click 1\nsleep 0.5\n"
        "ty 42\nk Return\n";
    const int code = runProgramTyped(dir, "", INPUT_PROGRAM, keys, CONSOLE);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_FALSE(fileExists(dir.file("error.txt"))) << readFile(dir.file("error.txt"));
    EXPECT_EQ(fileExists(dir.file("result.txt")) ? readFile(dir.file("result.txt")) : "", "got 42\r\n");
}

// Alt+F4 while the program waits ends the run with 20, as at the prompt; the
// INPUT answers nothing to the program first.
TEST(LineInput, ClosingTheWindowDuringInputEndsTheRunWithoutAnError)
{
    TempDir dir;
    const int code = runProgramTyped(dir, "", INPUT_PROGRAM, "k alt+F4\n", CONSOLE);
    EXPECT_EQ(code, 20) << readFile(dir.file("out.txt"));
    EXPECT_FALSE(fileExists(dir.file("error.txt"))) << readFile(dir.file("error.txt"));
    EXPECT_FALSE(fileExists(dir.file("result.txt")));
}

class PastedLines : public ::testing::TestWithParam<Mode> {};

// Three program lines on the clipboard, pasted at the prompt with Ctrl+V:
// each is entered in turn, so the program RUN then has all three.
TEST_P(PastedLines, AreEnteredOneByOneAtThePrompt)
{
    TempDir dir;
    writeFile(dir.file("run.sys"), GetParam().configuration);
    const std::string script =
        "ZVARGS='-" + dir.file("run.sys") + "'\n" + TYPED_SCRIPT_HEAD +
        "printf '10 OPEN #1: \"NAME=pasted.txt,REPLACE\", DISPLAY, OUTPUT\\n"
        "20 PRINT #1: \"two\" : CLOSE #1:\\n30 PRINT \"three\"\\n' | xclip -selection clipboard -i\n"
        "sleep 0.5\nk ctrl+v\nsleep 1\nt RUN\n"
        "for i in $(seq 1 100); do [ -f pasted.txt ] && break; sleep 0.1; done\n"
        "sleep 0.5\nt 'SYSTEM 7'\n" +
        TYPED_SCRIPT_TAIL;
    const int code = runTyped(dir, script);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(fileExists(dir.file("pasted.txt")) ? readFile(dir.file("pasted.txt")) : "", "two\r\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, PastedLines, ::testing::ValuesIn(MODES), modeName);

// LINPUT behind a prompt keeps the whole reply, typed at once or after the
// attention key, STATUS and GO at the prompt, and echoes it right behind
// the prompt, where the program's screen had it.
class LineInputBehindAPrompt : public ::testing::TestWithParam<Mode> {};

TEST_P(LineInputBehindAPrompt, TheWholeReplyIsKeptAfterAttentionToo)
{
    const std::string program = "10 DIM K$*10\n" + readyLine(20) +
                                "30 PRINT \"New customer number: \";\n"
                                "40 LINPUT K$\n"
                                "50 OPEN #1: \"NAME=reply.txt,REPLACE\", DISPLAY, OUTPUT\n"
                                "60 PRINT #1: K$;\"|\"\n"
                                "70 CLOSE #1:\n"
                                "RUN\n"
                                "SYSTEM 7\n";
    const struct {
        const char* name;
        const char* keys;
    } cases[] = {
        {"typed at once", ""},
        {"after attention, STATUS and GO", "k ctrl+a\nsleep 1\nty STATUS\nk Return\nsleep 1\nty GO\nk Return\nsleep 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string keys = std::string(c.keys) + "ty 100001\nsleep 1\n\"$SHOT\" $w reply.ppm\nk Return\n";
        const int code = runProgramTyped(dir, GetParam().configuration, program, keys,
                                         *GetParam().configuration ? "^Zolvane" : CONSOLE);
        EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
        EXPECT_EQ(fileExists(dir.file("reply.txt")) ? readFile(dir.file("reply.txt")) : "", "100001|\r\n");
        WindowShot shot;
        ASSERT_TRUE(readPpm(dir.file("reply.ppm"), shot));
        ConsoleCells expected;
        // The procedure's lines as command mode showed them, the RUN, and the
        // reply right behind the prompt.
        std::vector<std::string> lines;
        size_t from = 0;
        for (size_t end; (end = program.find('\n', from)) != std::string::npos; from = end + 1)
            lines.push_back(program.substr(from, end - from));
        lines.back() = "New customer number: 100001";   // in place of SYSTEM 7
        expected.text = bottomRows(lines);
        expected.caretRow = 23;
        expected.caretColumn = 27;
        EXPECT_EQ(compareConsoleCells(shot, expected), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, LineInputBehindAPrompt, ::testing::ValuesIn(MODES), modeName);

}  // namespace
