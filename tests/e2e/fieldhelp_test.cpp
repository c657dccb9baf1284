// fieldhelp_test.cpp - the help key inside INPUT FIELDS of the real
// zvcombined (keys typed with xdotool on an X server of the test's own): a
// field without a help text asks the program for help; a program with no
// ON HELP shows the HELPDFLT topic in the help viewer, whose page the
// window shows; Escape goes back to the field, whose editing goes on. Once
// with the GUI off and once with it on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/helpfile.h"
#include "support/testsupport.h"
#include "support/typedsession.h"
#include "support/windowshot.h"

namespace {

const char* const HELP_PROGRAM =
    "10 DIM A$*10, B$*10\n"
    "20 OPEN #2: \"NAME=ready.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #2: \"ready\" : CLOSE #2:\n"
    "30 INPUT FIELDS \"5,10,C 10;6,10,C 10\": A$, B$\n"
    "40 OPEN #1: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #1: A$;\"|\";B$;\"|\";FKEY : CLOSE #1:\n"
    "RUN\n"
    "SYSTEM 7\n";

// "ab" in the first field, the help key (Ctrl+Y), the viewer's page grabbed,
// Escape, then End (the field is entered again with its text marked), "c",
// Tab, "xy" and Enter.
const char* const HELP_KEYS =
    "\"$ZV\" $ZVARGS &\n"
    "pid=$!\n"
    "for i in $(seq 1 900); do [ -f ready.txt ] && break; sleep 0.1; done\n"
    "sleep 1.5\n"
    "w=$(xdotool search --onlyvisible --pid $pid --name '^Zolvane' | head -1)\n"
    "[ -n \"$w\" ] || { kill $pid; exit 120; }\n"
    "xdotool windowraise $w\n"
    "xdotool mousemove --window $w 650 300 click 1\n"
    "sleep 0.5\n"
    "k() { xdotool key \"$1\"; sleep 0.2; }\n"
    "xdotool type --delay 40 ab\n"
    "k ctrl+y\n"
    "sleep 1.5\n"
    "\"$SHOT\" $w help.ppm\n"
    "k Escape\n"
    "sleep 0.5\n"
    "k End\n"
    "xdotool type --delay 40 c\n"
    "k Tab\n"
    "xdotool type --delay 40 xy\n"
    "k Return\n"
    "wait $pid\n";

struct HelpMode {
    const char* name;
    const char* configuration;
    bool characterWindow;   // the grabbed window is the character window
};

class FieldHelpProcess : public ::testing::TestWithParam<HelpMode> {};

TEST_P(FieldHelpProcess, TheHelpKeyInAFieldShowsTheDefaultTopicAndEditingGoesOn)
{
    TempDir dir;
    writeFile(dir.file("help.sys"), std::string(GetParam().configuration) + "HELPDFLT entry.qkh,ENTRY\n");
    HelpTopicSource entry;
    entry.name = "ENTRY";
    entry.text = "Data entry\n\nType the customer's name and town.\n";
    writeFile(dir.file("entry.qkh"), writeHelpFile({entry}));
    writeFile(dir.file("run.prc"), HELP_PROGRAM);
    std::string script = "ZVARGS='-" + dir.file("help.sys") + " PROC run.prc'\nSHOT='" + windowShotToolPath() +
                         "'\n" + HELP_KEYS;
    int code = runTyped(dir, script);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(readFile(dir.file("result.txt")), "abc       |xy        | 0\r\n");

    // With the GUI on the window found first need not be the character
    // window: the page is compared with the GUI off.
    if (!GetParam().characterWindow)
        return;
    WindowShot shot;
    ASSERT_TRUE(readPpm(dir.file("help.ppm"), shot));
    ConsoleCells expected;
    expected.text = {"Data entry", "", "Type the customer's name and town."};
    expected.text.resize(23);
    expected.text.push_back(std::string(40, ' ') + " Press F2 to exit");
    expected.caretRow = 23;
    expected.caretColumn = 0;
    EXPECT_EQ(compareConsoleCells(shot, expected), "");
}

INSTANTIATE_TEST_SUITE_P(Modes, FieldHelpProcess,
                         ::testing::Values(HelpMode{"GuiOff", "GUI OFF\n", true}, HelpMode{"GuiOn", "", false}),
                         [](const ::testing::TestParamInfo<HelpMode>& info) { return info.param.name; });

}  // namespace
