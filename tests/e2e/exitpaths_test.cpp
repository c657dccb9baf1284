// The ways out of the real zvcombined that end it from deep inside a call:
// the window closed with Alt+F4 (exit code 20) at the prompt and while a
// program runs, and each input an unattended run refuses (exit code 255),
// the printer dialog of "/select" in the middle of an OPEN among them.
// Every one must leave no block never freed in the allocator's report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/privatedisplay.h"
#include "support/testsupport.h"
#include "support/typedsession.h"
#include "support/windowshot.h"

namespace {

const char LEAK_REPORT[] = "zv-electric-fence-leaks.txt";
const char NO_LEAKS[] = "0 blocks never freed\n";

struct CloseCase {
    const char* name;
    const char* configuration;   // the configuration file's text; none: the default configuration
    const char* procedure;       // run with PROC; none: the prompt waits for a line
};

// A case is named by what it is in the list of tests and in failures.
void PrintTo(const CloseCase& closeCase, std::ostream* os)
{
    *os << closeCase.name;
}

class WindowClosedWithAltF4 : public ::testing::TestWithParam<CloseCase> {};

// The program marks that it runs, then loops until the window closes.
const char RUNNING_PROGRAM[] = "10 OPEN #1: \"NAME=running.txt, REPLACE\", DISPLAY, OUTPUT\n"
                               "20 CLOSE #1:\n"
                               "30 GOTO 30\n"
                               "RUN\n";
// The program marks that it runs, then waits in a field whose help box is
// up beside it.
const char HELP_BOX_PROGRAM[] = "10 OPEN #1: \"NAME=running.txt, REPLACE\", DISPLAY, OUTPUT\n"
                                "20 CLOSE #1:\n"
                                "30 INPUT FIELDS \"5,10,C 8\", HELP \"1R'Some help'\": A$\n"
                                "RUN\n";

TEST_P(WindowClosedWithAltF4, EndsWith20AndLeavesNoBlock)
{
    const CloseCase& c = GetParam();
    TempDir dir;
    std::string arguments;
    if (c.configuration) {
        writeFile(dir.file("zv.sys"), c.configuration);
        arguments = "-" + dir.file("zv.sys");
    }
    std::string waitForProgram;
    if (c.procedure) {
        writeFile(dir.file("run.prc"), c.procedure);
        arguments += " PROC run.prc";
        // A second more for the statement after the mark to be under way.
        waitForProgram = "for i in $(seq 1 100); do [ -f running.txt ] && break; sleep 0.1; done\nsleep 1\n";
    }
    std::string script = "ZVARGS='" + arguments + "'\n" + TYPED_SCRIPT_HEAD + waitForProgram + "k alt+F4\n" +
                         TYPED_SCRIPT_TAIL;
    int code = runTyped(dir, script);
    EXPECT_EQ(code, 20) << readFile(dir.file("out.txt"));
    EXPECT_EQ(readFile(dir.file(LEAK_REPORT)), NO_LEAKS);
}

INSTANTIATE_TEST_SUITE_P(Places, WindowClosedWithAltF4,
                         ::testing::Values(CloseCase{"AtThePrompt", nullptr, nullptr},
                                           CloseCase{"AtThePromptWithTheGuiOff", "GUI OFF\n", nullptr},
                                           CloseCase{"WhileAProgramRuns", nullptr, RUNNING_PROGRAM},
                                           CloseCase{"InAFieldWithItsHelpBoxAndTheGuiOff", "GUI OFF\n",
                                                     HELP_BOX_PROGRAM}),
                         [](const ::testing::TestParamInfo<CloseCase>& info) { return info.param.name; });

// With ZV_STDIN=1 and standard input open but silent, the prompt waiting for
// its next line leaves the window live: a line printed before the silence
// is painted (the window's picture changes from before it), and the close
// (Alt+F4 without a window manager, the manager's close under one) ends the
// run with 20 at once, no line having come: at the prompt, at the prompt of
// a run stopped by PAUSE, and while a program's INPUT FIELDS waits. With the
// GUI on and off.
TEST(SilentStandardInput, TheWindowRepaintsAndItsCloseActs)
{
    struct Place {
        const char* name;
        const char* lines;   // written before the close; the program marks that it is there
    };
    const Place places[] = {
        {"at the prompt", ""},
        {"at a run stopped by PAUSE",
         "10 OPEN #1: \"NAME=there.txt, REPLACE\", DISPLAY, OUTPUT\n20 CLOSE #1:\n30 PAUSE\n40 PRINT 1\nRUN\n"},
        {"while INPUT FIELDS waits",
         "10 OPEN #1: \"NAME=there.txt, REPLACE\", DISPLAY, OUTPUT\n20 CLOSE #1:\n"
         "30 INPUT FIELDS \"5,10,C 8\": A$\nRUN\n"},
    };
    for (const Place& place : places)
        for (const char* configuration : {"", "GUI OFF\n"}) {
            SCOPED_TRACE(std::string(place.name) + (*configuration ? ", GUI OFF" : ", GUI ON"));
            TempDir dir;
            writeFile(dir.file("zv.sys"), configuration);
            writeFile(dir.file("lines.txt"), place.lines);
            std::string head = TYPED_SCRIPT_HEAD;
            const std::string started = "\"$ZV\" $ZVARGS -typed.sys 0<&3 3<&- &";
            ASSERT_NE(head.find(started), std::string::npos);
            // The script holds the pipe open for writing and never closes it:
            // the input stays silent without ending.
            head.replace(head.find(started), started.size(),
                         "ZV_STDIN=1 \"$ZV\" $ZVARGS -typed.sys 0<silent.fifo 3<&- 4<&- &");
            // The program's lines, then a second more for the statement after
            // its mark to be under way.
            const std::string toPlace =
                *place.lines ? "cat lines.txt >&4\n"
                               "for i in $(seq 1 300); do [ -f there.txt ] && break; sleep 0.1; done\nsleep 1\n"
                             : "";
            const std::string script = "ZVARGS='-" + dir.file("zv.sys") + "'\n"
                                       "mkfifo silent.fifo\n"
                                       "exec 4<>silent.fifo\n" +
                                       head + "shot before\n"
                                              "echo 'PRINT \"SHOWN WHILE SILENT\"' >&4\n"
                                              "shot after\n" +
                                       toPlace + "k alt+F4\n" + TYPED_SCRIPT_TAIL;
            const std::string before = dir.file("before.ppm");
            int code = runTypedChecking(dir, script, {{"after", [&before](const WindowShot& shot) {
                                                          WindowShot earlier;
                                                          if (!readPpm(before, earlier))
                                                              return std::string("no picture before");
                                                          return earlier.rgb == shot.rgb && earlier.width == shot.width
                                                                     ? std::string("the printed line is not painted")
                                                                     : std::string();
                                                      }}});
            EXPECT_EQ(code, 20) << readFile(dir.file("out.txt"));
            EXPECT_EQ(fileExists(dir.file("there.txt")), *place.lines != 0);
            EXPECT_EQ(readFile(dir.file(LEAK_REPORT)), NO_LEAKS);
        }
}

// With ZV_STDIN=1 and standard input silent, a close before the console is
// up ends the start with 20, the console never shown and no block left: the
// main window shown while start-up is busy (reading its configuration, which
// comes through a pipe that stays open until the close is made), the
// start-up dialog of the first start of the day up, and the message box of
// an OPENDFLT the first OPEN #0 cannot take up. The ways: Alt+F4 without a
// window manager (while a dialog is up the keys are the dialog's, so only
// where the main window has them), and under one the main window's close
// box and the manager's close of the window (as a task bar asks for it).
// Under a manager that answers late (stopped while the program starts, going
// on once start-up waits for its configuration) the main window still comes
// up while start-up is busy.
TEST(SilentStandardInput, ACloseBeforeTheConsoleIsUpEndsTheStart)
{
    struct Moment {
        const char* name;
        const char* configuration;   // after the LOGGING line
        bool firstStartOfTheDay;     // the start-up dialog shows
        bool busy;                   // the configuration comes through a pipe held open until the close
        bool managerLate;            // the window manager goes on only once the configuration is being read
        const char* shown;           // shell test: the moment has come
    };
    const char* const readingConfiguration = "grep -q 'Logfile has been set' zv.log 2>/dev/null";
    const Moment moments[] = {
        {"start-up reading its configuration", "", false, true, false, readingConfiguration},
        {"start-up reading its configuration, the manager late", "", false, true, true, readingConfiguration},
        {"the start-up dialog up", "", true, false, false, "[ -n \"$(dialog '^Zolvane!$')\" ]"},
        {"the message box of a bad OPENDFLT up", "SCREEN OPENDFLT \"NOSUCH=1\"\n", false, false, false,
         "[ -n \"$(dialog '^Invalid OPENDFLT$')\" ]"},
    };
    struct Way {
        const char* name;
        bool underWindowManager;
        bool keys;           // needs the keyboard focus on the main window
        const char* close;   // shell lines; the main window is $main
    };
    const Way ways[] = {
        {"Alt+F4", false, true, "xdotool key alt+F4\n"},
        {"the close box", true, false,
         // The middle of the close box: the right end of the title bar the
         // manager's frame puts above the window.
         "eval $(xwininfo -id $main | sed -n -e 's/^ *Absolute upper-left X: *\\(-*[0-9]*\\)$/X=\\1/p' \\\n"
         "    -e 's/^ *Absolute upper-left Y: *\\(-*[0-9]*\\)$/Y=\\1/p' -e 's/^ *Width: *\\([0-9]*\\)$/W=\\1/p')\n"
         "set -- $(xprop -id $main _NET_FRAME_EXTENTS | sed 's/.*= //; s/,/ /g')\n"
         "xdotool mousemove $((X + W + $2 - 10)) $((Y - $3 / 2)) click 1\n"},
        {"the manager's close", true, false, "wmctrl -i -c $main\n"},
    };
    for (const Moment& moment : moments)
        for (const Way& way : ways) {
            if (way.underWindowManager != underWindowManager() || (way.keys && !moment.busy) ||
                (moment.managerLate && !underWindowManager()))
                continue;
            SCOPED_TRACE(std::string(moment.name) + ", " + way.name);
            TempDir dir;
            if (moment.firstStartOfTheDay)
                writeFile(dir.file(".Zolvane!"), "[LastUsed]\nyear=2000\nmonth=1\nday=1\n");
            const bool busy = moment.busy;
            std::string script =
                "mkfifo silent.fifo\n"
                "exec 4<>silent.fifo\n";
            // The manager (its process id is on the root window) stops
            // before the program starts.
            if (moment.managerLate)
                script += "manager=$(xprop -root _OPENBOX_PID | sed -n 's/^.* = \\([0-9]*\\)$/\\1/p')\n"
                          "[ -n \"$manager\" ] || { echo 'no manager to stop' > moment.txt; exit 120; }\n"
                          "kill -STOP $manager\n";
            if (busy)
                script += "mkfifo cfg.fifo\n"
                          "exec 5<>cfg.fifo\n"
                          "echo 'LOGGING 10, zv.log' >&5\n"
                          "ZV_STDIN=1 \"$ZV\" -cfg.fifo 0<silent.fifo 3<&- 4<&- 5<&- &\n";
            else
                script += "printf 'LOGGING 10, zv.log\\n" + std::string(moment.configuration) +
                          "' > zv.sys\n"
                          "ZV_STDIN=1 \"$ZV\" -zv.sys 0<silent.fifo 3<&- 4<&- &\n";
            script += "pid=$!\n";
            if (moment.managerLate)
                script += "for i in $(seq 1 600); do " + std::string(readingConfiguration) +
                          " && break; sleep 0.1; done\n"
                          "kill -CONT $manager\n";
            script += "dialog() {\n"
                      "    for x in $(xdotool search --all --onlyvisible --pid $pid --name \"$1\" 2>/dev/null); do\n"
                      "        xprop -id $x _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _DIALOG && echo $x\n"
                      "    done\n"
                      "}\n"
                      "main=\n"
                      "for i in $(seq 1 600); do\n"
                      "    for x in $(xdotool search --all --onlyvisible --pid $pid --name '^Zolvane!$' 2>/dev/null); do\n"
                      "        xprop -id $x _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NORMAL && main=$x\n"
                      "    done\n"
                      "    [ -n \"$main\" ] && " + std::string(moment.shown) + " && break\n"
                      "    main=\n"
                      "    sleep 0.1\n"
                      "done\n"
                      "[ -n \"$main\" ] || { echo 'the moment never came' > moment.txt; kill $pid; exit 120; }\n";
            if (way.keys)
                script += "for i in $(seq 1 600); do [ \"$(xdotool getwindowfocus 2>/dev/null)\" = \"$main\" ] && break; "
                          "sleep 0.1; done\n";
            script += way.close;
            if (busy)
                script += "exec 5>&-\n";
            script += "wait $pid\n";
            const int code = runTyped(dir, script);
            EXPECT_FALSE(fileExists(dir.file("moment.txt")))
                << readFile(dir.file("moment.txt")) << readFile(dir.file("zv.log"));
            EXPECT_EQ(code, 20) << readFile(dir.file("out.txt")) << readFile(dir.file("zv.log"));
            EXPECT_EQ(readFile(dir.file("zv.log")).find("Startup processing has finished."), std::string::npos)
                << readFile(dir.file("zv.log"));
            EXPECT_EQ(readFile(dir.file(LEAK_REPORT)), NO_LEAKS);
        }
}

// An unattended run ends with 255 where it would wait for a person, logs
// what it refused, runs nothing after it and leaves no block.
TEST(UnattendedRefusal, EndsWith255AndLeavesNoBlock)
{
    struct Case {
        const char* procedure;   // none: the prompt waits for a line
        const char* refused;
    };
    const Case cases[] = {
        {nullptr, "keyboard input"},
        {"10 INPUT A$\n", "keyboard input"},
        {"10 LINPUT A$\n", "keyboard input"},
        {"10 INPUT FIELDS \"1,1,C 5;2,1,PIC(##.#)\": A$, N\n", "keyboard input"},
        {"10 X = MSGBOX(\"Go on?\")\n", "message box"},
        // The printer dialog, asked for in the middle of the OPEN.
        {"10 OPEN #1: \"NAME=PRN:/select\", DISPLAY, OUTPUT\n", "printer selection"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir.file("zv.sys"), "LOGGING 10, " + dir.file("zv.log") + " UNATTENDED\n");
        markUsedToday(dir.path());
        markAnotherSessionLive(dir.path());
        std::vector<std::string> argv = {zvcombinedPath(), "-" + dir.file("zv.sys")};
        if (c.procedure) {
            writeFile(dir.file("run.prc"), std::string(c.procedure) +
                                               "20 OPEN #2: \"NAME=after.txt, REPLACE\", DISPLAY, OUTPUT\n"
                                               "RUN\nSYSTEM 7\n");
            argv.insert(argv.end(), {"PROC", "run.prc"});
        }
        std::string label = c.procedure ? c.procedure : "the prompt";
        // No print scheduler: the refusal comes before any printer is asked for.
        ProcessResult r = runProcess(argv, dir.path(), "", 120, {"CUPS_SERVER=" + dir.file("no-cups.sock")});
        ASSERT_FALSE(r.timedOut) << label << " waited for a person";
        EXPECT_EQ(r.exitCode, 255) << label << r.standardError;
        std::string log = readFile(dir.file("zv.log"));
        EXPECT_NE(log.find(std::string("Input attempted in unattended mode while processing ") + c.refused),
                  std::string::npos)
            << label << log;
        EXPECT_FALSE(fileExists(dir.file("after.txt"))) << label;
        EXPECT_EQ(readFile(dir.file(LEAK_REPORT)), NO_LEAKS) << label;
    }
}

// A batch run on a machine without a screen: DISPLAY unset, or naming a
// display nobody serves. It ends with 97 and says what it lacks and how such
// a run is made.
TEST(BatchRunWithoutADisplay, EndsWith97AndNamesDisplay)
{
    const char* const displays[] = {"", ":4711"};
    for (const char* display : displays) {
        TempDir dir;
        writeFile(dir.file("run.prc"), "SYSTEM 5\n");
        ProcessResult r = runProcess({zvcombinedPath(), "PROC", "run.prc"}, dir.path(), "", 120,
                                     {std::string("DISPLAY=") + display, "WAYLAND_DISPLAY="});
        ASSERT_FALSE(r.timedOut) << display;
        EXPECT_EQ(r.exitCode, 97) << display << r.standardError;
        EXPECT_NE(r.standardError.find("DISPLAY"), std::string::npos) << r.standardError;
        EXPECT_NE(r.standardError.find("xvfb-run"), std::string::npos) << r.standardError;
    }
}

// The procedure of the README passes a program's failure (STOP 3) on as its
// exit code; a program that ends well (STOP, END 0) gives 0.
TEST(BatchRun, AProgramsFailureReachesTheExitCodeThroughItsProcedure)
{
    struct Case {
        const char* program;
        int exitCode;
    };
    const Case cases[] = {{"10 STOP 3\n", 3}, {"10 STOP\n", 0}, {"10 PRINT 1\n20 END 0\n", 0}};
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir.file("zv.sys"), "LOGGING 10, " + dir.file("zv.log") + " UNATTENDED\n");
        markUsedToday(dir.path());
        markAnotherSessionLive(dir.path());
        writeFile(dir.file("run.prc"), std::string(c.program) +
                                           "RUN\n"
                                           "SKIP FAILED IF CODE <> 0\n"
                                           "SYSTEM 0\n"
                                           ":FAILED\n"
                                           "SYSTEM 3\n");
        ProcessResult r = runProcess({zvcombinedPath(), "-" + dir.file("zv.sys"), "PROC", "run.prc"}, dir.path(), "",
                                     120, {});
        ASSERT_FALSE(r.timedOut) << c.program;
        EXPECT_EQ(r.exitCode, c.exitCode) << c.program << r.standardError << readFile(dir.file("zv.log"));
        EXPECT_EQ(readFile(dir.file(LEAK_REPORT)), NO_LEAKS) << c.program;
    }
}

// Nine sessions of the user are running (the nine slots of the session
// table name live processes): a tenth start ends with 99, its log saying
// why, and leaves no crash dump and no block never freed.
TEST(BatchRun, ATenthSessionOfOneUserEndsWith99AndSaysWhy)
{
    TempDir dir;
    writeFile(dir.file("zv.sys"), "LOGGING 6, " + dir.file("zv.log") + " UNATTENDED\n");
    writeFile(dir.file("run.prc"), "SYSTEM 5\n");
    markUsedToday(dir.path());
    std::string name = readFile("/proc/self/comm");
    while (!name.empty() && name.back() == '\n')
        name.pop_back();
    std::string handles = "[screenKey]\n", wsids = "[wsidKey]\n", classes = "[screenKeyType]\n";
    for (int i = 0; i < 9; i++) {
        handles += "ID" + std::to_string(i) + "=" + std::to_string(getpid()) + "\n";
        wsids += "ID" + std::to_string(i) + "=" + std::to_string(i + 1) + "\n";
        classes += "ID" + std::to_string(i) + "=" + name + "\n";
    }
    writeFile(dir.file(".zvsessions"), handles + wsids + classes);
    ProcessResult r = runProcess({zvcombinedPath(), "-" + dir.file("zv.sys"), "PROC", "run.prc"}, dir.path(), "",
                                 120, {});
    ASSERT_FALSE(r.timedOut);
    const std::string log = readFile(dir.file("zv.log"));
    EXPECT_EQ(r.exitCode, 99) << r.standardError << log;
    EXPECT_NE(log.find("Nine sessions of this user are running already: end one of them, then start again."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("zvassertion"), std::string::npos) << log;
    EXPECT_EQ(log.find("Creating dump"), std::string::npos) << log;
    EXPECT_EQ(readFile(dir.file(LEAK_REPORT)), NO_LEAKS);
}

}  // namespace
