// The status line of the real zvcombined, grabbed from its window and
// compared with the runtime's own status bar made in the test for the texts
// it should show: an error number with what it means beside it, the run
// state after a stopped run was ended; and a narrow window's bar, whose
// fields show no text over one another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/common.h"
#include "support/privatedisplay.h"
#include "support/testsupport.h"
#include "support/typedsession.h"
#include "support/windowshot.h"

namespace {

// What the command help file's index of errors says of the number, as the
// source of the help file writes it (".RELATED ERRnnnn nnnn meaning").
std::string indexMeaning(int number)
{
    char item[32];
    snprintf(item, sizeof item, ".RELATED ERR%04d %d ", number, number);
    std::ifstream in(std::string(ZV_SOURCE_DIR) + "/screen/qkcmd.txt");
    bool inIndex = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(".TOPIC ", 0) == 0)
            inIndex = line == ".TOPIC ERRORS";
        else if (inIndex && line.rfind(item, 0) == 0)
            return line.substr(strlen(item));
    }
    return std::string();
}

// The error field's text: the number as the status line writes it, and its
// meaning.
std::string errorField(int number)
{
    char shown[16];
    snprintf(shown, sizeof shown, "%4d", number);
    return std::string(shown) + "  " + indexMeaning(number);
}

ShotCheck statusShows(const std::map<int, std::string>& texts)
{
    return [texts](const WindowShot& shot) { return compareStatusFields(shot, texts); };
}

const std::string STOPPED_PROGRAM_ERROR = errorField(403);

// While the status line shows an error number it shows what the number
// means beside it, in the room field 1's own text leaves: a command's error
// (GO without a stopped run, 2102, beside the release that field 1 shows
// from the start) and a program's (SQR of a negative number, 403, in a run
// that stopped). The meaning goes with the number once a line works. With
// the GUI on (the command console) and off (the main window).
TEST(StatusLineProcess, AnErrorNumberShowsWithItsMeaning)
{
    ASSERT_NE(indexMeaning(2102), "");
    ASSERT_NE(indexMeaning(403), "");
    for (const char* configuration : {"", "GUI OFF\n"}) {
        SCOPED_TRACE(*configuration ? "GUI OFF" : "GUI ON");
        TempDir dir;
        writeFile(dir.file("gui.sys"), configuration);
        const std::string script = "ZVARGS=-" + dir.file("gui.sys") + "\n" + TYPED_SCRIPT_HEAD +
                                   "t GO\n"
                                   "shot command\n"
                                   "k Escape\n"
                                   "t '10 PRINT SQR(-1)'\n"
                                   "t RUN\n"
                                   "shot program\n"
                                   "k Escape\n"
                                   "t 'PRINT 1'\n"
                                   "shot cleared\n"
                                   "t 'SYSTEM 3'\n" +
                                   TYPED_SCRIPT_TAIL;
        const int code = runTypedChecking(dir, script,
                                          {{"command", statusShows({{1, getReleaseText()}, {2, errorField(2102)}})},
                                           {"program", statusShows({{0, "ERROR"}, {1, ""}, {2, STOPPED_PROGRAM_ERROR}})},
                                           {"cleared", statusShows({{1, ""}, {2, ""}})}});
        EXPECT_EQ(code, 3) << readFile(dir.file("out.txt"));
    }
}

// CLEAR, and LOAD of another program, end the run that stopped on its
// error: the run state shows READY again, and GO answers 2102, as no run
// waits for it (LOAD names the program it loaded in field 1).
TEST(StatusLineProcess, ClearAndLoadEndTheStoppedRun)
{
    const struct {
        const char* command;
        const char* field1;
    } rows[] = {{"CLEAR", ""}, {"LOAD other", "c:\\other.zv"}};
    for (const auto& [command, field1] : rows) {
        SCOPED_TRACE(command);
        TempDir dir;
        writeFile(dir.file("gui.sys"), "");
        const std::string script = "ZVARGS=-" + dir.file("gui.sys") + "\n" + TYPED_SCRIPT_HEAD +
                                   "t '10 PRINT \"OTHER\"'\n"
                                   "t 'SAVE other'\n"
                                   "t CLEAR\n"
                                   "t '10 PRINT SQR(-1)'\n"
                                   "t RUN\n"
                                   "shot stopped\n"
                                   "k Escape\n"
                                   "t '" + std::string(command) + "'\n"
                                   "shot ended\n"
                                   "t GO\n"
                                   "shot go\n"
                                   "k Escape\n"
                                   "t 'SYSTEM 3'\n" +
                                   TYPED_SCRIPT_TAIL;
        const int code = runTypedChecking(dir, script,
                                          {{"stopped", statusShows({{0, "ERROR"}, {2, STOPPED_PROGRAM_ERROR}})},
                                           {"ended", statusShows({{0, "READY"}, {2, ""}})},
                                           {"go", statusShows({{0, "READY"}, {1, field1}, {2, errorField(2102)}})}});
        EXPECT_EQ(code, 3) << readFile(dir.file("out.txt"));
        EXPECT_TRUE(fileExists(dir.file("other.zv")));
    }
}

// RUN typed through EXECUTE at the prompt, itself or by a procedure the
// EXECUTE starts, is refused while the EXECUTE's statement stands: the status
// line shows 2108 with its meaning and READY, no run of the program waits,
// and GO answers 2102.
TEST(StatusLineProcess, RunThroughAnExecuteAtThePromptIsRefused)
{
    ASSERT_NE(indexMeaning(2108), "");
    for (const char* execute : {"EXECUTE \"RUN\"", "EXECUTE \"PROC again\""}) {
        SCOPED_TRACE(execute);
        TempDir dir;
        writeFile(dir.file("gui.sys"), "");
        writeFile(dir.file("again"), "RUN\n");
        const std::string script = "ZVARGS=-" + dir.file("gui.sys") + "\n" + TYPED_SCRIPT_HEAD +
                                   "t '10 PRINT SQR(-1)'\n"
                                   "t '" + std::string(execute) + "'\n"
                                   "shot execute\n"
                                   "k Escape\n"
                                   "t GO\n"
                                   "shot go\n"
                                   "k Escape\n"
                                   "t 'SYSTEM 3'\n" +
                                   TYPED_SCRIPT_TAIL;
        const int code = runTypedChecking(dir, script,
                                          {{"execute", statusShows({{0, "READY"}, {2, errorField(2108)}})},
                                           {"go", statusShows({{0, "READY"}, {2, errorField(2102)}})}});
        EXPECT_EQ(code, 3) << readFile(dir.file("out.txt"));
    }
}

}  // namespace

namespace {

// The columns of the status bar (the window's bottom rows) with ink: pixels
// much darker than the bar's ground.
std::vector<bool> inkedBarColumns(const WindowShot& shot)
{
    std::vector<bool> inked(static_cast<size_t>(shot.width), false);
    for (int y = std::max(shot.height - 22, 0); y < shot.height - 2; y++)
        for (int x = 0; x < shot.width; x++) {
            const uint32_t p = shot.pixel(x, y);
            if (((p >> 16) * 3 + ((p >> 8) & 0xFF) * 6 + (p & 0xFF)) / 10 < 150)
                inked[static_cast<size_t>(x)] = true;
        }
    return inked;
}

}  // namespace

// In a window 400 pixels wide the eight fields have their least widths, the
// last ones none: a field too narrow for its text (field 1's "Ctrl+A stops
// the run" has 10 pixels) and the empty fields after it (the error and the
// line, to the program name's field at about 206 pixels) show no ink, no
// piece of a text spilled over from a neighbour; the run state shows whole
// in field 0.
TEST(StatusLineProcess, ANarrowWindowShowsNoTextOverAnotherField)
{
    TempDir dir;
    const std::string program = "10 DIM A$*10\n20 A$=\"red\"\n" + readyLine(30) +
                                "40 RINPUT FIELDS \"3,2,C 10\": A$\nRUN\nSYSTEM 7\n";
    std::vector<uint8_t> previous;
    std::string seen = "not looked at";
    auto look = [&](const std::string&, const WindowShot& shot) -> std::string {
        // The look counts once the window has its new width and two grabs
        // in a row agree.
        if (!sameAsLastGrab(previous, shot.rgb) || shot.width != 400)
            return "";
        const std::vector<bool> inked = inkedBarColumns(shot);
        seen.clear();
        if (std::find(inked.begin(), inked.begin() + 60, true) == inked.begin() + 60)
            seen += "no run state in field 0; ";
        for (int x = 72; x <= 200; x++)
            if (inked[static_cast<size_t>(x)])
                seen += std::to_string(x) + " ";
        return "1 1";
    };
    const char* keys = "xdotool windowsize $w 400 300\n"
                       "look narrow\n"
                       "/usr/bin/import -window root shot.png\n"
                       "k Return\n";
    EXPECT_EQ(runProgramTyped(dir, "", program, keys, "^Zolvane", look), 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(seen, "") << "ink in the status bar's columns";
    keepShotOnFailure(dir, std::string("NarrowStatusBar") + (underWindowManager() ? ".WindowManager" : ""));
}
