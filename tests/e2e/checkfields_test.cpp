// checkfields_test.cpp - check boxes, a radio group and a combo box of a
// program's screen in the real zvcombined, driven by keys typed through the
// X server: what the user chose comes back in the program's variables.
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "support/privatedisplay.h"
#include "support/testsupport.h"
#include "support/typedsession.h"

namespace {

// A script line that waits (up to a minute) for the program to write the
// file, which it does once its fields show, just before it waits for input,
// then a little more for the input to start.
std::string waitFor(const std::string& file)
{
    return "for i in $(seq 1 600); do [ -f " + file + " ] && break; sleep 0.1; done\nsleep 3\n";
}

// Runs the procedure in zvcombined on a display of its own, typing the keys
// (xdotool commands and waits, one a line) into the window that has the
// focus. What the program wrote to out.txt.
std::string runWithKeys(TempDir& dir, const std::string& procedure, const std::string& keys)
{
    writeFile(dir.file("zv.sys"), "LOGGING 10, " + dir.file("zv.log") + "\n");
    writeFile(dir.file("run.prc"), procedure);
    const std::string script = "\"$ZV\" -zv.sys PROC run.prc &\npid=$!\n"
                               "for i in $(seq 1 600); do grep -q 'Startup processing has finished' zv.log "
                               "2>/dev/null && break; sleep 0.1; done\n" +
                               focusedWindowWait("^Zolvane!$") + keys + "\nwait $pid\n";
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
    EXPECT_EQ(r.exitCode, 7) << r.standardError;
    return fileExists(dir.file("out.txt")) ? readFile(dir.file("out.txt")) : "";
}

const char* const SCREEN_PROGRAM =
    "10 DIM A$*8, B$*8, C$*8, L$(3)*8, X$*8\n"
    "20 LET A$=\"Paid\" : LET B$=\"^Cash\" : LET C$=\"Card\" : LET X$=\"blue\"\n"
    "30 LET L$(1)=\"red\" : LET L$(2)=\"green\" : LET L$(3)=\"blue\"\n"
    "40 PRINT FIELDS \"5,10,COMBO 8,=\": MAT L$\n"
    "45 PRINT FIELDS \"2,10,CHECK 8;3,10,RADIO 8,1;4,10,RADIO 8,1;5,10,COMBO 8\": A$,B$,C$,X$\n"
    "46 OPEN #2: \"name=first.txt,replace\", DISPLAY, OUTPUT\n"
    "47 CLOSE #2:\n"
    "50 RINPUT FIELDS \"2,10,CHECK 8;3,10,RADIO 8,1;4,10,RADIO 8,1;5,10,COMBO 8\": A$,B$,C$,X$\n"
    "60 OPEN #1: \"name=out.txt,replace\", DISPLAY, OUTPUT\n"
    "70 PRINT #1: A$;\"|\";B$;\"|\";C$;\"|\";X$;\"|\";FKEY\n"
    "75 OPEN #2: \"name=second.txt,replace\", DISPLAY, OUTPUT\n"
    "76 CLOSE #2:\n"
    "80 RINPUT FIELDS \"5,10,COMBO 8\": X$\n"
    "90 PRINT #1: X$;\"|\";FKEY\n"
    "100 CLOSE #1:\n"
    "RUN\nSYSTEM 7\n";

TEST(CheckFields, KeysChangeTheBoxesTheRadioGroupAndTheComboAndTheProgramReadsThemBack)
{
    TempDir dir;
    // Space checks the box (its click key, 205, ends nothing); Tab twice
    // to the second radio button, Space chooses it and clears the first;
    // Tab to the combo, "gr" typed over its text, Enter. Then the list
    // opened with Alt+Down, its second item chosen with Down and Enter, and
    // Enter.
    const std::string expected = "^Paid   |Cash    |^Card   |gr| 0\r\ngreen| 0\r\n";
    const std::string written =
        runWithKeys(dir, SCREEN_PROGRAM,
                    waitFor("first.txt") +
                        "xdotool key space\nsleep 0.5\nxdotool key Tab\nsleep 0.3\nxdotool key Tab\nsleep 0.3\n"
                        "xdotool key space\nsleep 0.5\nxdotool key Tab\nsleep 0.3\nxdotool type gr\nsleep 0.3\n"
                        "xdotool key Return\n" +
                        waitFor("second.txt") +
                        "xdotool key alt+Down\nsleep 1\nxdotool key Down\nsleep 0.5\nxdotool key Return\nsleep 1\n"
                        "xdotool key Return");
    EXPECT_EQ(written, expected);
}

// Fields with a key part: the choice a click, Space or the combo's list
// makes ends the input with the field's key at once, the other fields as
// they were.
const char* const KEY_PART_PROGRAM =
    "10 DIM A$*8, B$*8, X$*8, L$(3)*8\n"
    "20 LET A$=\"Paid\" : LET B$=\"Cash\" : LET X$=\"red\"\n"
    "30 LET L$(1)=\"red\" : LET L$(2)=\"green\" : LET L$(3)=\"blue\"\n"
    "40 PRINT FIELDS \"4,10,COMBO 8,=\": MAT L$\n"
    "45 PRINT FIELDS \"2,10,CHECK 8;3,10,RADIO 8,1;4,10,COMBO 8\": A$,B$,X$\n"
    "46 OPEN #2: \"name=first.txt,replace\", DISPLAY, OUTPUT\n"
    "47 CLOSE #2:\n"
    "50 RINPUT FIELDS \"2,10,CHECK 8,,33;3,10,RADIO 8,1,34;4,10,COMBO 8,,35\": A$,B$,X$\n"
    "60 OPEN #1: \"name=out.txt,replace\", DISPLAY, OUTPUT\n"
    "70 PRINT #1: A$;\"|\";B$;\"|\";X$;\"|\";FKEY\n"
    "80 CLOSE #1:\n"
    "RUN\nSYSTEM 7\n";

struct KeyPartCase {
    const char* name;
    const char* keys;   // xdotool lines after the input started
    const char* written;
};

const KeyPartCase KEY_PART_CASES[] = {
    {"Space on the check box", "xdotool key space\n", "^Paid   |Cash    |red| 33\r\n"},
    {"Space on the radio button", "xdotool key Tab\nsleep 0.3\nxdotool key space\n",
     "Paid    |^Cash   |red| 34\r\n"},
    {"an item chosen from the combo's list",
     "xdotool key Tab\nsleep 0.3\nxdotool key Tab\nsleep 0.3\nxdotool key alt+Down\nsleep 1\n"
     "xdotool key Down\nsleep 0.5\nxdotool key Return\n",
     "Paid    |Cash    |green| 35\r\n"},
};

TEST(CheckFields, WithAKeyPartTheChoiceEndsTheInputWithThatKey)
{
    for (const KeyPartCase& c : KEY_PART_CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        EXPECT_EQ(runWithKeys(dir, KEY_PART_PROGRAM, waitFor("first.txt") + c.keys), c.written);
    }
}

}  // namespace
