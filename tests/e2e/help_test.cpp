// The help viewer in the real zvcombined: a word that is no command, ended
// with the help key at the prompt, shows the command help file that lies
// beside the executable (each line cut at the window's edge); Escape gives
// the prompt back. The viewer opened by HELP$ from a program takes the keys
// typed to the focused window at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "screen/helpfile.h"
#include "support/privatedisplay.h"
#include "support/testsupport.h"
#include "support/typedsession.h"
#include "support/windowshot.h"

namespace {

// The text rows of a topic of the command help file's source, drawn from
// column 1 as the file's header asks.
std::vector<std::string> topicRows(const std::string& name)
{
    std::ifstream in(std::string(ZV_SOURCE_DIR) + "/screen/qkcmd.txt");
    std::vector<std::string> rows;
    bool inTopic = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".TOPIC ", 0) == 0) {
            inTopic = line.substr(7) == name;
            continue;
        }
        if (inTopic && !line.empty() && (line[0] == '.' || line[0] == '!'))
            continue;
        if (inTopic)
            rows.push_back(line.empty() ? "" : " " + line);
    }
    return rows;
}

ConsoleCells consoleCells(const std::vector<std::string>& rows, int caretRow, int caretColumn)
{
    ConsoleCells cells;
    cells.text = rows;
    cells.caretRow = caretRow;
    cells.caretColumn = caretColumn;
    return cells;
}

TEST(HelpProcess, AnUnknownWordShowsTheCommandHelp)
{
    TempDir dir;
    // The console on the main window, in the terminal's colours.
    writeFile(dir.file("gui.sys"), "GUI OFF\n");
    std::string script = "ZVARGS=-" + dir.file("gui.sys") + "\n" + TYPED_SCRIPT_HEAD +
                         "xdotool type --delay 20 'FOO'\nk F1\n"
                         "shot help\n"
                         "k Escape\nk BackSpace\nk BackSpace\nk BackSpace\n"
                         "t 'SYSTEM 3'\n" +
                         TYPED_SCRIPT_TAIL;
    std::vector<std::string> rows = topicRows("UNRECOGNIZED");
    ASSERT_GT(rows.size(), 23u);
    rows.resize(23);
    rows.push_back(std::string(40, ' ') + " Press F1 for related topics");
    int code = runTypedExpecting(dir, script, {{"help", consoleCells(rows, 23, 0)}});
    EXPECT_EQ(code, 3) << readFile(dir.file("out.txt"));
}

// The help screen as the viewer draws it: the topic's first 23 rows and
// its prompt.
std::vector<std::string> helpScreen(const std::string& name, const std::string& prompt)
{
    std::vector<std::string> rows = topicRows(name);
    rows.resize(23);
    rows.push_back(std::string(40, ' ') + prompt);
    return rows;
}

// The help key on a statement word shows the statement's topic, on an
// empty line the commands and on a command word the command's topic. Leaving the help with
// Escape gives the console back as it was: its lines, their colours and the
// typed line with the caret after it. With the GUI on (the command console)
// and off (the main window).
TEST(HelpProcess, HelpOnAWordAndTheHelpCommandGiveTheConsoleBackAsItWas)
{
    for (const char* configuration : {"", "GUI OFF\n"}) {
        SCOPED_TRACE(*configuration ? "GUI OFF" : "GUI ON");
        TempDir dir;
        writeFile(dir.file("gui.sys"), configuration);
        std::string script = "ZVARGS=-" + dir.file("gui.sys") + "\n" + TYPED_SCRIPT_HEAD +
                             "t 'PRINT 12345'\n"
                             "xdotool type --delay 20 'PRINT'\nk F1\n"
                             "shot word\n"
                             "k Escape\n"
                             "shot back\n"
                             "k BackSpace\nk BackSpace\nk BackSpace\nk BackSpace\nk BackSpace\n"
                             "k F1\n"
                             "shot menu\n"
                             "k Escape\n"
                             "xdotool type --delay 20 'RUN'\nk F1\n"
                             "shot run\n"
                             "k Escape\nk Escape\n"
                             "t 'SYSTEM 3'\n" +
                             TYPED_SCRIPT_TAIL;
        // The help pages in the terminal's colours, which the window in the
        // GUI mode draws them in only with the GUI off.
        const std::string related = " Press F1 for related topics";
        std::map<std::string, ConsoleCells> expected;
        if (*configuration) {
            expected["word"] = consoleCells(helpScreen("PRINT", related), 23, 0);
            expected["menu"] = consoleCells(helpScreen("CMDMENU", related), 23, 0);
            expected["run"] = consoleCells(helpScreen("RUN", related), 23, 0);
        }
        expected["back"] = consoleCells(bottomRows({"PRINT 12345", " 12345", "PRINT"}), 23, 5);
            int code = runTypedExpecting(dir, script, expected);
        EXPECT_EQ(code, 3) << readFile(dir.file("out.txt"));
    }
}

// After an error the help key on an empty line shows what the error
// number means, as long as the status line shows the error: after the
// failed line was rubbed out, and after Escape threw it away. LET CNT = 0
// names a variable like the function CNT, and the topic of 1026 says so.
// ERR4152 and the help key show the topic of 4152.
TEST(HelpProcess, TheHelpKeyAfterAnErrorExplainsItsNumber)
{
    for (const char* clearing : {"for i in $(seq 1 11); do k BackSpace; done\n", "k Escape\n"}) {
        SCOPED_TRACE(clearing);
        TempDir dir;
        writeFile(dir.file("gui.sys"), "GUI OFF\n");
        std::string script = "ZVARGS=-" + dir.file("gui.sys") + "\n" + TYPED_SCRIPT_HEAD +
                             "t 'LET CNT = 0'\n"
                             // The failing line stays to be corrected (keys
                             // typed before its failure are dropped): cleared,
                             // the line is empty.
                             "for i in $(seq 1 300); do grep -q 'Command error 1026' typed.log && break; "
                             "sleep 0.1; done\n" +
                             clearing +
                             "k F1\n"
                             "shot error\n"
                             "k Escape\n"
                             "xdotool type --delay 20 'ERR4152'\nk F1\n"
                             "shot named\n"
                             "k Escape\nk Escape\n"
                             "t 'SYSTEM 3'\n" +
                             TYPED_SCRIPT_TAIL;
        const std::string related = " Press F1 for related topics";
        std::vector<std::string> rows = topicRows("ERR1026");
        ASSERT_NE(std::find_if(rows.begin(), rows.end(),
                               [](const std::string& r) { return r.find("CNT is a function") != std::string::npos; }),
                  rows.end());
            int code = runTypedExpecting(dir, script,
                                     {{"error", consoleCells(helpScreen("ERR1026", related), 23, 0)},
                                      {"named", consoleCells(helpScreen("ERR4152", related), 23, 0)}});
        EXPECT_EQ(code, 3) << readFile(dir.file("out.txt"));
    }
}

// Two sessions of two servers (each a folder and a HOME of its own, with
// its own server file, on an X server of its own) read the command help at
// once: the first opens it with the help key on an empty line and keeps it
// shown while the second opens it the same way. Both show the command list,
// and neither is refused (4175 or any other error in its log). The second
// session is run by a process of its own, whose X server takes a display
// number of its own.
TEST(HelpProcess, SessionsOfTwoServersReadTheHelpAtOnce)
{
    TempDir meeting;
    const std::string first = meeting.file("first-shown"), second = meeting.file("second-shown");
    auto wait = [](const std::string& flag) {
        return "for i in $(seq 1 900); do [ -f " + flag + " ] && break; sleep 0.1; done\n";
    };
    TempDir dirs[2];
    for (TempDir& dir : dirs)
        writeFile(dir.file("gui.sys"), "GUI OFF\n");
    const std::string scripts[2] = {
        "ZVARGS=-" + dirs[0].file("gui.sys") + "\n" + TYPED_SCRIPT_HEAD +
            "k F1\n"
            "shot help\n"
            "touch " + first + "\n" + wait(second) +
            "k Escape\n"
            "t 'SYSTEM 3'\n" + TYPED_SCRIPT_TAIL,
        "ZVARGS=-" + dirs[1].file("gui.sys") + "\n" + TYPED_SCRIPT_HEAD + wait(first) +
            "k F1\n"
            "shot help\n"
            "touch " + second + "\n"
            "k Escape\n"
            "t 'SYSTEM 3'\n" + TYPED_SCRIPT_TAIL,
    };
    const ConsoleCells menu = consoleCells(helpScreen("CMDMENU", " Press F1 for related topics"), 23, 0);
    pid_t other = fork();
    if (other == 0) {
        const int code = runTypedExpecting(dirs[1], scripts[1], {{"help", menu}});
        _exit(code < 0 ? 255 : code);
    }
    ASSERT_GT(other, 0);
    int codes[2] = {runTypedExpecting(dirs[0], scripts[0], {{"help", menu}}), -1};
    int status = 0;
    if (waitpid(other, &status, 0) == other && WIFEXITED(status))
        codes[1] = WEXITSTATUS(status);
    WindowShot shot;
    ASSERT_TRUE(readPpm(dirs[1].file("help.ppm"), shot));
    EXPECT_EQ(compareConsoleCells(shot, menu), "");
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i == 0 ? "the first" : "the second");
        EXPECT_EQ(codes[i], 3) << readFile(dirs[i].file("out.txt"));
        const std::string log = readFile(dirs[i].file("typed.log"));
        EXPECT_EQ(log.find("Command error"), std::string::npos) << log;
    }
}

HelpTopicSource helpTopic(const std::string& name, const std::string& text,
                          std::vector<std::pair<std::string, std::string>> related)
{
    HelpTopicSource t;
    t.name = name;
    t.text = text;
    t.related = std::move(related);
    return t;
}

// A line that writes the file name, so that the keys script knows which
// HELP$ waits now.
std::string markLine(int lineNumber, const std::string& name)
{
    return std::to_string(lineNumber) + " OPEN #2: \"NAME=" + name +
           ",REPLACE\", DISPLAY, OUTPUT : PRINT #2: \"x\" : CLOSE #2:\n";
}

// Three viewers opened by HELP$ in a program with the GUI on (they show in
// the command console, which takes the focus for them), each answered by
// keys typed to the window that has the focus, with no click: Escape ends
// the first at once (its answer is empty); F1 opens the second's related
// topics and Enter takes the first, "*PICK", which ends the viewer with
// "PICK"; in the third the typed topic "next" is shown, whose related topic
// is "*TYPED". A key the viewer drops changes the answers (F1 and Enter on
// the first topic give "PICK").
TEST(HelpProcess, TheViewerOfAProgramTakesTypedKeysAtOnce)
{
    TempDir dir;
    writeFile(dir.file("t.qkh"), writeHelpFile({helpTopic("INTRO", "Introduction\n", {{"*PICK", "Pick me"}}),
                                                helpTopic("NEXT", "This is next\n", {{"*TYPED", "Typed"}})}));
    const std::string program = "10 DIM A$*20, B$*20, C$*20\n" + readyLine(20) +
                                "30 A$ = HELP$(\"INTRO,t.qkh\")\n" + markLine(40, "second.txt") +
                                "50 B$ = HELP$(\"INTRO,t.qkh\")\n" + markLine(60, "third.txt") +
                                "70 C$ = HELP$(\"INTRO,t.qkh\")\n"
                                "80 OPEN #3: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT\n"
                                "90 PRINT #3: \"[\";A$;\"|\";B$;\"|\";C$;\"]\"\n"
                                "100 CLOSE #3:\n"
                                "RUN\n"
                                "SYSTEM 7\n";
    // Each mark is waited for (a bounded wait, not a retry): the keys are for
    // the viewer it announces. A run whose keys went astray is ended.
    const std::string keys = "k Escape\n"
                             "for i in $(seq 1 300); do [ -f second.txt ] && break; sleep 0.1; done\n"
                             "k F1\nk Return\n"
                             "for i in $(seq 1 300); do [ -f third.txt ] && break; sleep 0.1; done\n"
                             "ty next\nk Return\n"
                             "sleep 1\n/usr/bin/import -window root shot.png\n"
                             "k F1\nk Return\n"
                             "for i in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done\n"
                             "kill $pid 2>/dev/null\n";
    const int code = runProgramTyped(dir, "", program, keys, "^Command Console$");
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(fileExists(dir.file("result.txt")) ? readFile(dir.file("result.txt")) : "", "[|PICK|TYPED]\r\n");
    keepShotOnFailure(dir, std::string("HelpProcess.TheViewerOfAProgramTakesTypedKeysAtOnce") +
                               (underWindowManager() ? ".WindowManager" : ""));
}

// HELP$ of a topic the help file does not hold is the help viewer's error
// 4273 at its line: it stops the program there, and ON ERROR takes it with
// ERR and LINE set, and CONTINUE goes on after it.
TEST(HelpProcess, HelpOfAMissingTopicIsAnErrorAtItsLine)
{
    TempDir dir;
    HelpTopicSource entry;
    entry.name = "ENTRY";
    entry.text = "Data entry\n";
    writeFile(dir.file("t.qkh"), writeHelpFile({entry}));
    const struct {
        const char* program;
        const char* output;
    } cases[] = {
        {"10 A$ = HELP$(\"NOPE,t.qkh\")\n20 PRINT \"AFTER\"\n", "ERR=4273 LINE=00010:01 STATUS=ERROR EXIT=0\n"},
        {"10 ON ERROR GOTO 100\n20 A$ = HELP$(\"NOPE,t.qkh\")\n30 PRINT \"AFTER\"\n40 STOP\n"
         "100 PRINT ERR; LINE\n110 CONTINUE\n",
         " 4273  20\nAFTER\nERR=4273 LINE=00020:01 STATUS=READY EXIT=0\n"},
    };
    for (const auto& c : cases) {
        writeFile(dir.file("p.zv"), c.program);
        ProcessResult r = runProcess({zvrunPath(), "--rows", "3", dir.file("p.zv")}, dir.path());
        EXPECT_EQ(r.exitCode, 0) << c.program << r.standardError;
        EXPECT_EQ(r.standardOutput, c.output) << c.program;
    }
}

}  // namespace
