// The help viewer in the real zvcombined: a word that is no command, ended
// with the help key at the prompt, shows the command help file that lies
// beside the executable (each line cut at the window's edge); Escape gives
// the prompt back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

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
    int code = runTyped(dir, script);
    EXPECT_EQ(code, 3) << readFile(dir.file("out.txt"));
    std::vector<std::string> rows = topicRows("UNRECOGNIZED");
    ASSERT_GT(rows.size(), 23u);
    rows.resize(23);
    rows.push_back(std::string(40, ' ') + " Press F1 for related topics");
    WindowShot shot;
    ASSERT_TRUE(readPpm(dir.file("help.ppm"), shot));
    ConsoleCells expected;
    expected.text = rows;
    expected.caretRow = 23;
    expected.caretColumn = 0;
    EXPECT_EQ(compareConsoleCells(shot, expected), "");
}

}  // namespace
