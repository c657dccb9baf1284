// checkfields_test.cpp - check boxes, a radio group and a combo box of a
// program's screen in the real zvcombined, driven by keys typed through the
// X server: what the user chose comes back in the program's variables.
#include <gtest/gtest.h>
#include <string>

#include "support/privatedisplay.h"
#include "support/testsupport.h"

namespace {

// Runs the procedure in zvcombined on a display of its own, typing the keys
// (xdotool commands, one a line) into its window once the program waits.
// What the program wrote to out.txt.
std::string runWithKeys(TempDir& dir, const std::string& procedure, const std::string& keys)
{
    writeFile(dir.file("zv.sys"), "LOGGING 10, " + dir.file("zv.log") + "\n");
    writeFile(dir.file("run.prc"), procedure);
    const std::string script =
        "\"$ZV\" -zv.sys PROC run.prc &\npid=$!\n"
        "for i in $(seq 1 600); do grep -q 'Startup processing has finished' zv.log 2>/dev/null && break; sleep 0.1; "
        "done\n"
        "sleep 2\nw=$(xdotool search --onlyvisible --pid $pid --name '^Zolvane!$' | tail -1)\n"
        "[ -n \"$w\" ] || { kill $pid; exit 120; }\n"
        "xdotool windowraise $w\nxdotool windowfocus --sync $w\nsleep 1\n" +
        keys + "\nwait $pid\n";
    std::string written;
    // On a loaded machine typed keys now and then do not reach the window:
    // such a run is made again on a new server.
    for (int attempt = 0; attempt < 3 && written.empty(); attempt++) {
        PrivateDisplay display;
        if (display.name.empty())
            continue;
        markUsedToday(dir.path());
        markAnotherSessionLive(dir.path());
        ProcessResult r = runProcess({"/usr/bin/env", "DISPLAY=" + display.name, "ZV=" + zvcombinedPath(),
                                      "/bin/sh", "-c", script},
                                     dir.path(), "", 120);
        EXPECT_EQ(r.exitCode, 7) << r.standardError;
        written = readFile(dir.file("out.txt"));
    }
    return written;
}

const char* const SCREEN_PROGRAM =
    "10 DIM A$*8, B$*8, C$*8, L$(3)*8, X$*8\n"
    "20 LET A$=\"Paid\" : LET B$=\"^Cash\" : LET C$=\"Card\" : LET X$=\"blue\"\n"
    "30 LET L$(1)=\"red\" : LET L$(2)=\"green\" : LET L$(3)=\"blue\"\n"
    "40 PRINT FIELDS \"5,10,COMBO 8,=\": MAT L$\n"
    "50 RINPUT FIELDS \"2,10,CHECK 8;3,10,RADIO 8,1;4,10,RADIO 8,1;5,10,COMBO 8\": A$,B$,C$,X$\n"
    "60 OPEN #1: \"name=out.txt,replace\", DISPLAY, OUTPUT\n"
    "70 PRINT #1: A$;\"|\";B$;\"|\";C$;\"|\";X$;\"|\";FKEY\n"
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
    const std::string written =
        runWithKeys(dir, SCREEN_PROGRAM,
                    "xdotool key space\nsleep 0.5\nxdotool key Tab\nsleep 0.3\nxdotool key Tab\nsleep 0.3\n"
                    "xdotool key space\nsleep 0.5\nxdotool key Tab\nsleep 0.3\nxdotool type gr\nsleep 0.3\n"
                    "xdotool key Return\nsleep 1.5\n"
                    "xdotool key alt+Down\nsleep 1\nxdotool key Down\nsleep 0.5\nxdotool key Return\nsleep 1\n"
                    "xdotool key Return");
    EXPECT_EQ(written, "^Paid   |Cash    |^Card   |gr| 0\r\ngreen| 0\r\n");
}

}  // namespace
