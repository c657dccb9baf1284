// focusreturn_test.cpp - the keys typed after a window of the runtime's own
// has gone reach the program: after a message box, the help viewer, the file
// dialog and the print preview, each answered by a key, the keyboard focus is
// back on the window the program reads from, with the GUI on and off, with
// and without a window manager (the test runs both ways), while the pointer
// rests outside the main window. Nothing clicks or focuses a window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "screen/helpfile.h"
#include "support/privatecups.h"
#include "support/privatedisplay.h"
#include "support/testsupport.h"
#include "support/typedsession.h"

namespace {

// A line that writes the file name, so that the keys script knows where
// the program is.
std::string markLine(int lineNumber, const std::string& name)
{
    return std::to_string(lineNumber) + " OPEN #2: \"NAME=" + name +
           ",REPLACE\", DISPLAY, OUTPUT : PRINT #2: \"x\" : CLOSE #2:\n";
}

struct ShownWindow {
    const char* name;
    const char* statement;  // shows the window and waits until it goes
    const char* key;        // the key that answers or closes it
    bool ownWindow;         // it takes the focus from the main window (else it shows in it)
    bool ownWindowGuiOff;   // the same with the GUI off
};

// The help viewer shows in the command console with the GUI on, in the
// main window with it off; the file dialog is cancelled (error 622, taken by
// IOERR to the next line).
const ShownWindow SHOWN_WINDOWS[] = {
    {"message box", "LET X = MSGBOX(\"Go on with the week?\", \"Ask\", \"YN\", \"QST\")", "Return", true, true},
    {"help viewer", "LET H$ = HELP$(\"INTRO,t.qkh\")", "Escape", true, false},
    {"file dialog", "OPEN #3: \"NAME=SAVE:report.txt,REPLACE\", DISPLAY, OUTPUT IOERR @", "Escape", true, true},
    {"print preview",
     "OPEN #4: \"NAME=PREVIEW:/desk\", DISPLAY, OUTPUT : PRINT #4: \"one line\" : CLOSE #4:", "Escape", true,
     true},
};

// Every window in one run: its mark, the window, the next mark, then an
// input on a field of its own, whose typed text the program writes back.
std::string program()
{
    std::string text = "10 DIM A$*8, R$(4)*8, H$*20\n" + readyLine(20) + "30 RINPUT FIELDS \"3,2,V 8\": A$\n";
    int line = 100;
    int row = 1;
    for (const ShownWindow& w : SHOWN_WINDOWS) {
        std::string statement = w.statement;
        const size_t at = statement.find('@');
        if (at != std::string::npos)
            statement.replace(at, 1, std::to_string(line + 20));
        text += markLine(line, "show" + std::to_string(row) + ".txt");
        text += std::to_string(line + 10) + " " + statement + "\n";
        text += markLine(line + 20, "in" + std::to_string(row) + ".txt");
        text += std::to_string(line + 30) + " INPUT FIELDS \"" + std::to_string(4 + row) + ",2,V 8\": R$(" +
                std::to_string(row) + ")\n";
        line += 100;
        row++;
    }
    text += std::to_string(line) +
            " OPEN #2: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT : "
            "PRINT #2: A$&\"|\"&R$(1)&\"|\"&R$(2)&\"|\"&R$(3)&\"|\"&R$(4) : CLOSE #2:\n";
    return text + "RUN\nSYSTEM 7\n";
}

// The keys: the pointer goes to a corner outside the main window ($m) and
// stays there. For each window: once its mark is there (and, for a window
// of its own, once it has the focus) its key; once the program reads the
// next field and the focus is back on the main window, the row's text and
// Return. A focus that does not come back within ten seconds is written to
// focus-lost.txt and ends the run: the keys would go nowhere.
std::string keys(bool guiOn)
{
    std::string script = R"sh(m=$w
eval $(xdotool getwindowgeometry --shell $m)
px=1270; py=1014
if [ $px -ge $X ] && [ $px -lt $((X + WIDTH)) ] && [ $py -ge $Y ] && [ $py -lt $((Y + HEIGHT)) ]; then px=5; fi
xdotool mousemove $px $py
ty alpha
k Return
row() {
    for i in $(seq 1 600); do [ -f show$1.txt ] && break; sleep 0.1; done
    if [ "$3" = 1 ]; then
        for i in $(seq 1 600); do
            f=$(xdotool getwindowfocus 2>/dev/null)
            [ -n "$f" ] && [ "$f" != "$m" ] && [ "$(xdotool getwindowpid $f 2>/dev/null)" = "$pid" ] && break
            sleep 0.1
        done
    fi
    k $2
    for i in $(seq 1 600); do [ -f in$1.txt ] && break; sleep 0.1; done
    for i in $(seq 1 100); do [ "$(xdotool getwindowfocus 2>/dev/null)" = "$m" ] && break; sleep 0.1; done
    f=$(xdotool getwindowfocus 2>/dev/null)
    if [ "$f" != "$m" ]; then
        echo "after $4 the focus is on $f '$(xdotool getwindowname $f 2>/dev/null)', not the main window $m" > focus-lost.txt
        /usr/bin/import -window root shot.png 2>/dev/null
        kill $pid; exit 122
    fi
    ty row$1
    k Return
}
)sh";
    int row = 1;
    for (const ShownWindow& w : SHOWN_WINDOWS) {
        const bool own = guiOn ? w.ownWindow : w.ownWindowGuiOff;
        script += "row " + std::to_string(row++) + " " + w.key + " " + (own ? "1" : "0") + " '" + w.name + "'\n";
    }
    return script;
}

TEST(FocusAfterWindows, TheKeysTypedNextReachTheProgram)
{
    PrivateCups cups;
    JobListener desk;
    ASSERT_TRUE(cups.addQueue("desk", desk, "room 1", true));
    setenv("CUPS_SERVER", cups.server().c_str(), 1);
    for (const bool guiOn : {false, true}) {
        SCOPED_TRACE(guiOn ? "GUI on" : "GUI off");
        TempDir dir;
        HelpTopicSource intro;
        intro.name = "INTRO";
        intro.text = "Introduction\n";
        writeFile(dir.file("t.qkh"), writeHelpFile({intro}));
        const int code = runProgramTyped(dir, guiOn ? "" : "GUI OFF\n", program(), keys(guiOn));
        EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
        if (fileExists(dir.file("focus-lost.txt")))
            ADD_FAILURE() << readFile(dir.file("focus-lost.txt"));
        EXPECT_EQ(fileExists(dir.file("result.txt")) ? readFile(dir.file("result.txt")) : "",
                  "alpha|row1|row2|row3|row4\r\n");
        keepShotOnFailure(dir, std::string("FocusAfterWindows-") + (guiOn ? "GuiOn" : "GuiOff") +
                                   (underWindowManager() ? ".WindowManager" : ""));
    }
    unsetenv("CUPS_SERVER");
}

}  // namespace
