// filedialog_test.cpp - "OPEN:" and "SAVE:" names in the real zvcombined: the
// file dialog, found on the X server of the test's own (under openbox too) as
// the program's window with the dialog's caption that takes the keyboard
// focus, answers keys typed without a click; the program reads back the file
// chosen, or the cancel as error 622.
#include <gtest/gtest.h>

#include <string>

#include "support/testsupport.h"
#include "support/typedsession.h"

namespace {

// The script lines that wait (up to a minute) until the program's window
// captioned as the dialog has the keyboard focus, and make it $w; nothing
// clicks or focuses it. Without it the script ends with 121, telling what
// had the focus.
std::string focusedDialogWait(const std::string& caption)
{
    return "b=\n"
           "for i in $(seq 1 600); do\n"
           "    f=$(xdotool getwindowfocus 2>/dev/null)\n"
           "    if [ -n \"$f\" ] && xdotool search --all --onlyvisible --pid $pid --name '^" +
           caption +
           "$' 2>/dev/null | grep -qx \"$f\"; then\n"
           "        b=$f; break\n"
           "    fi\n"
           "    sleep 0.1\n"
           "done\n"
           "if [ -z \"$b\" ]; then\n"
           "    {\n"
           "        echo \"focused: $f $(xdotool getwindowname $f 2>/dev/null)\"\n"
           "        xdotool search --all --onlyvisible --pid $pid --name '^" +
           caption +
           "$' 2>/dev/null\n"
           "    } > dialog-wait.txt 2>&1\n"
           "    /usr/bin/import -window root shot.png 2>/dev/null\n"
           "    kill $pid; exit 121\n"
           "fi\n"
           "w=$b\n"
           "sleep 0.5\n";
}

struct DialogCase {
    const char* name;
    const char* open;     // the OPEN statement's name and the rest of its statement
    const char* caption;  // the dialog's caption
    const char* after;    // the line that reads what the dialog gave
    const char* keys;     // what the user types into it
    const char* answer;   // what the program writes back
};

// Ctrl+L opens the chooser's location entry, where a name is typed; Escape
// cancels.
const DialogCase DIALOG_CASES[] = {
    {"open", "\"NAME=OPEN:*.txt\", DISPLAY, INPUT IOERR 90", "Open",
     "50 LINPUT #1: L$", "k ctrl+l\nty chosen.txt\nsleep 0.5\nk Return\n", "first line\r\n"},
    {"save", "\"NAME=SAVE:report.txt,REPLACE\", DISPLAY, OUTPUT IOERR 90", "Save",
     "50 LET L$=\"not cancelled\"", "k Escape\n", " 622\r\n"},
};

TEST(FileDialogFocus, TheDialogTakesTheKeysTypedWithoutAClick)
{
    for (const DialogCase& c : DIALOG_CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFile(dir.file("chosen.txt"), "first line\r\nsecond line\r\n");
        // The input on the main window first, so that the dialog opens over
        // a screen as in a program.
        const std::string program = std::string("10 DIM A$*5, L$*40\n") + readyLine(20) +
                                    "30 INPUT FIELDS \"20,2,C 5\": A$\n"
                                    "40 OPEN #1: " +
                                    c.open +
                                    "\n" + c.after +
                                    "\n"
                                    "60 OPEN #2: \"NAME=answer.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #2: L$ : "
                                    "CLOSE #2:\n"
                                    "70 END\n"
                                    "90 OPEN #2: \"NAME=answer.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #2: ERR : "
                                    "CLOSE #2:\n"
                                    "100 END\n"
                                    "RUN\n"
                                    "SYSTEM 7\n";
        const std::string keys = "k Return\n" + focusedDialogWait(c.caption) + c.keys;
        EXPECT_EQ(runProgramTyped(dir, "", program, keys), 7) << readFile(dir.file("out.txt"));
        if (fileExists(dir.file("dialog-wait.txt")))
            ADD_FAILURE() << "the file dialog did not take the focus:\n" << readFile(dir.file("dialog-wait.txt"));
        EXPECT_EQ(readFile(dir.file("answer.txt")), c.answer);
        keepShotOnFailure(dir, std::string("FileDialogFocus-") + c.name);
    }
}

}  // namespace
