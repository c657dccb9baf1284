// quietstderr_test.cpp - the real zvcombined on an X server of the test's
// own, with and without a window manager: started to its prompt, and running
// a program whose screen holds check boxes and radio buttons, it writes
// nothing to standard error; the start-up log goes to the LOGGING file.
#include <gtest/gtest.h>

#include <string>

#include "support/privatedisplay.h"
#include "support/testsupport.h"
#include "support/typedsession.h"

namespace {

// Runs the procedure in zvcombined on a display of its own (under openbox
// when the test runs under a window manager), typing the keys into the
// window that has the focus once the file the program writes is there;
// what it wrote to standard error.
std::string standardErrorOf(TempDir& dir, const std::string& procedure, const std::string& focused,
                            const std::string& keys, int code)
{
    writeFile(dir.file("zv.sys"), "LOGGING 10, " + dir.file("zv.log") + "\n");
    writeFile(dir.file("run.prc"), procedure);
    const std::string script = "\"$ZV\" -zv.sys PROC run.prc &\npid=$!\n"
                               "for i in $(seq 1 600); do [ -f ready.txt ] && break; sleep 0.1; done\nsleep 1\n" +
                               focusedWindowWait(focused) + keys + "\nwait $pid\n";
    PrivateDisplay display;
    if (display.name.empty()) {
        ADD_FAILURE() << "no X server could be started";
        return "";
    }
    markUsedToday(dir.path());
    markAnotherSessionLive(dir.path());
    ProcessResult r = runProcess({"/usr/bin/env", "DISPLAY=" + display.name, "ZV=" + zvcombinedPath(), "/bin/sh",
                                  "-c", script},
                                 dir.path(), "", 300);
    EXPECT_EQ(r.exitCode, code) << r.standardError;
    const std::string log = readFile(dir.file("zv.log"));
    EXPECT_NE(log.find("Log level set to 10."), std::string::npos) << log;
    EXPECT_NE(log.find("Startup processing has finished."), std::string::npos) << log;
    return r.standardError;
}

TEST(QuietStandardError, AtThePrompt)
{
    TempDir dir;
    const std::string err = standardErrorOf(dir,
                                            "OPEN #1: \"NAME=ready.txt,REPLACE\", DISPLAY, OUTPUT\n"
                                            "CLOSE #1:\n",
                                            "^Command Console$", "xdotool type --delay 20 'SYSTEM 6'\nxdotool key Return\n", 6);
    EXPECT_EQ(err, "");
}

// The window system makes both frames (the console and the program's
// window) smaller than their menu bars, as a window manager may do for a
// moment while a frame is shown or resized, and then larger again: the
// bars keep the room their items take, and nothing is written.
TEST(QuietStandardError, WhileBothFramesAreMadeSmallerThanTheirMenuBars)
{
    TempDir dir;
    const std::string err = standardErrorOf(
        dir,
        "OPEN #1: \"NAME=ready.txt,REPLACE\", DISPLAY, OUTPUT\n"
        "CLOSE #1:\n",
        "^Command Console$",
        "m=$(xdotool search --onlyvisible --pid $pid --name '^Zolvane!$' | head -1)\n"
        "for x in $w $m; do for s in '40 30' '12 8' '700 500'; do xdotool windowsize $x $s; sleep 0.5; done; done\n"
        "xdotool type --delay 20 'SYSTEM 6'\nxdotool key Return\n",
        6);
    EXPECT_EQ(err, "");
}

TEST(QuietStandardError, WithCheckBoxesAndRadioButtons)
{
    TempDir dir;
    const std::string err =
        standardErrorOf(dir,
                        "10 DIM A$*8, B$*8, C$*8\n"
                        "20 LET A$=\"Paid\" : LET B$=\"^Cash\" : LET C$=\"Card\"\n"
                        "30 PRINT FIELDS \"2,10,CHECK 8;3,10,RADIO 8,1;4,10,RADIO 8,1\": A$,B$,C$\n" +
                            readyLine(40) +
                            "50 RINPUT FIELDS \"2,10,CHECK 8;3,10,RADIO 8,1;4,10,RADIO 8,1\": A$,B$,C$\n"
                            "RUN\nSYSTEM 7\n",
                        "^Zolvane!$", "xdotool key space\nsleep 0.5\nxdotool key Return\n", 7);
    EXPECT_EQ(err, "");
}

// Radio buttons and a check box whose captions fill their fields, on two
// tab pages turned to in turn, in windows of several sizes: each caption's
// smaller font is fitted before its box is sized, and the box is never
// laid out below the least size the toolkit draws that caption in.
TEST(QuietStandardError, WithRadioButtonsOnTabPagesTurnedToInWindowsOfSeveralSizes)
{
    TempDir dir;
    const std::string err = standardErrorOf(
        dir,
        "10 DIM E$*12, F$*12, A$*8, N$*10, G$*4, H$*4\n"
        "20 LET E$=\"^Express dlv\" : LET F$=\"Standard dlv\" : LET A$=\"Paid now\" : LET G$=\"^Yes\" : "
        "LET H$=\"No\"\n"
        "30 OPEN #3: \"SROW=3,SCOL=2,ROWS=16,COLS=60,TAB=Order\", DISPLAY, OUTPUT\n"
        "40 OPEN #4: \"SROW=3,SCOL=2,ROWS=16,COLS=60,TAB=Delivery\", DISPLAY, OUTPUT\n" +
            readyLine(50) +
            "60 FOR I=1 TO 4\n"
            "70 RINPUT #3, FIELDS \"2,10,C 10;4,10,RADIO 12,1;5,10,RADIO 12,1;6,10,CHECK 8\": N$,E$,F$,A$\n"
            "80 LET X=CURTAB(4,1)\n"
            "90 RINPUT #4, FIELDS \"2,10,C 10;4,10,RADIO 4,2;5,10,RADIO 4,2;7,50,RADIO 12,3;8,50,RADIO 12,3\": "
            "N$,G$,H$,E$,F$\n"
            "100 LET X=CURTAB(3,1)\n"
            "110 NEXT I\n"
            "RUN\nSYSTEM 7\n",
        "^Zolvane!$",
        "for s in '1260 1000' '700 500' '400 300' '900 700'; do xdotool windowsize $w $s; sleep 1; "
        "xdotool key Return; sleep 1; xdotool key Return; sleep 1; done\n",
        7);
    EXPECT_EQ(err, "");
}

// A window shrunk far below its cells' room (the cells a few pixels each)
// and grown again lays its controls out without a warning: check boxes,
// radio buttons, a text box, a combo box and a button keep the smallest
// size the toolkit draws them in.
TEST(QuietStandardError, WhileTheWindowShrinksAndGrows)
{
    TempDir dir;
    const std::string err =
        standardErrorOf(dir,
                        "10 DIM A$*8, B$*8, C$*8, N$*20, L$(2)*8\n"
                        "20 LET A$=\"Paid\" : LET B$=\"^Cash\" : LET C$=\"Card\"\n"
                        "25 LET L$(1)=\"Box\" : LET L$(2)=\"Crate\"\n"
                        "30 PRINT FIELDS \"6,10,COMBO 8,=\": MAT L$\n"
                        "35 PRINT FIELDS \"1,2,C 6;7,10,C 8,,B20\": \"Name:\", \"Save\"\n" +
                            readyLine(40) +
                            "50 RINPUT FIELDS \"1,10,C 20;2,10,CHECK 8;3,10,RADIO 8,1;4,10,RADIO 8,1\": N$,A$,B$,C$\n"
                            "RUN\nSYSTEM 7\n",
                        "^Zolvane!$",
                        "for s in '300 250' '200 150' '120 90' '700 500'; do xdotool windowsize $w $s; sleep 1; done\n"
                        "xdotool key Return\n",
                        7);
    EXPECT_EQ(err, "");
}

// A LIST of more rows than it shows, on a tab page, in a window shrunk far
// below its cells and grown again: the grid keeps the least size its
// scroll bars are drawn in.
TEST(QuietStandardError, WithAListOnATabPageWhileTheWindowShrinksAndGrows)
{
    TempDir dir;
    const std::string err =
        standardErrorOf(dir,
                        listOnTabPagesProgram() + "RUN\nSYSTEM 7\n",
                        "^Zolvane!$",
                        "for s in '600 400' '400 300' '300 250' '200 150' '800 600'; do "
                        "xdotool windowsize $w $s; sleep 1; done\n"
                        "xdotool key Return\n",
                        7);
    EXPECT_EQ(err, "");
}

// The same LIST on a tab page with a button row under the screen, in a
// window shrunk step by step until neither the buttons nor the tab pages
// have their least size, and grown again: a button without room for its
// frame is hidden until the row gives it room again, and the tab pages keep
// the least size the toolkit draws them in.
TEST(QuietStandardError, WithAListOnATabPageAndAButtonRowWhileTheWindowShrinksAndGrows)
{
    TempDir dir;
    const std::string err =
        standardErrorOf(dir,
                        listOnTabPagesProgram(
                            "35 OPEN #0: \"SROW=1,SCOL=1,ROWS=24,COLS=80,BUTTONROWS=1\", DISPLAY, OUTPUT\n"
                            "75 DISPLAY BUTTONS \"1,2,C 8,,B2;1,12,C 8,,B3;1,22,C 8,,B4;1,32,C 8,,B5;"
                            "1,42,C 8,,B6;1,52,C 8,,B7;1,62,C 8,,B8;1,72,C 8,,B9\": \"Save\", \"Print\", "
                            "\"Find\", \"Next\", \"Prior\", \"Delete\", \"Help\", \"Quit\"\n") +
                            "RUN\nSYSTEM 7\n",
                        "^Zolvane!$",
                        "for s in '600 400' '400 300' '300 250' '200 150' '120 90' '800 600'; do "
                        "xdotool windowsize $w $s; sleep 1; done\n"
                        "xdotool key Return\n",
                        7);
    EXPECT_EQ(err, "");
}

// A GRID of 500 rows scrolled by Page Down and the wheel after a cell was
// edited (the cell editor then hidden in the grid's window): nothing is
// written to standard error at any scroll step.
TEST(QuietStandardError, WhileAGridScrollsAfterACellEdit)
{
    TempDir dir;
    const std::string err = standardErrorOf(
        dir,
        "10 DIM H$(2)*8, W(2), F$(2)*8, N$(500)*8, A(500), K(1)\n"
        "20 H$(1)=\"Name\" : H$(2)=\"Amount\" : F$(1)=\"V 8\" : F$(2)=\"N 6\" : W(1)=10 : W(2)=10\n"
        "30 FOR I = 1 TO 500 : N$(I) = \"R\"&STR$(I) : A(I) = I : NEXT I\n"
        "40 PRINT FIELDS \"1,1,GRID 10/40,HEADERS\": (MAT H$, MAT W, MAT F$)\n"
        "50 PRINT FIELDS \"1,1,GRID 10/40,=\": (MAT N$, MAT A)\n" +
            readyLine(60) +
            "70 INPUT FIELDS \"1,1,GRID 10/40,CNT,CHG\": MAT K\n"
            "80 OPEN #2: \"NAME=changed.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #2: K(1) : CLOSE #2:\n"
            "RUN\nSYSTEM 7\n",
        "^Zolvane!$",
        "xdotool type ZZ\nxdotool key Return\n"
        "for k in 1 2 3 4; do xdotool key Next; done\n"
        "xdotool mousemove --window $w 100 80 click 5 click 5 click 4\n"
        "xdotool key Return\n",
        7);
    EXPECT_EQ(err, "");
    EXPECT_EQ(fileExists(dir.file("changed.txt")) ? readFile(dir.file("changed.txt")) : "", " 1\r\n");
}

}  // namespace

namespace {

// A batch run whose home folder does not exist (a service user's
// "/nonexistent") runs as any other and writes nothing to standard error:
// its log says once, at level 0, that nothing of the user's settings is
// kept, and nothing is made where the home would be.
TEST(QuietStandardError, ABatchRunWithoutAHomeFolder)
{
    TempDir dir;
    const std::string home = dir.file("no-such-home");
    writeFile(dir.file("zv.sys"), "LOGGING 0, " + dir.file("zv.log") + " UNATTENDED\n");
    writeFile(dir.file("run.prc"), "10 OPEN #1: \"NAME=done.txt,REPLACE\", DISPLAY, OUTPUT\n"
                                   "20 PRINT #1: \"DONE\"\n"
                                   "30 CLOSE #1:\n"
                                   "RUN\nSYSTEM 6\n");
    ProcessResult r = runProcess({zvcombinedPath(), "-" + dir.file("zv.sys"), "PROC", "run.prc"}, dir.path(), "",
                                 120, {"HOME=" + home});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 6) << r.standardError;
    EXPECT_EQ(r.standardError, "");
    EXPECT_EQ(readFile(dir.file("done.txt")), "DONE\r\n");
    const std::string log = readFile(dir.file("zv.log"));
    const std::string line = "The home folder " + home + " does not exist: nothing of the user's settings";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    EXPECT_FALSE(fileExists(home));
}

}  // namespace
