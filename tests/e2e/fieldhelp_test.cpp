// fieldhelp_test.cpp - the help key inside INPUT FIELDS of the real
// zvcombined (keys typed with xdotool on an X server of the test's own): a
// field without a help text asks the program for help; a program with no
// ON HELP shows the HELPDFLT topic in the help viewer, whose page the
// window shows; Escape goes back to the field, whose editing goes on. Once
// with the GUI off and once with it on.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "screen/helpfile.h"
#include "support/privatedisplay.h"
#include "support/testsupport.h"
#include "support/typedsession.h"
#include "support/windowshot.h"

namespace {

// The screen grabbed in two runs of the program made from the field's help
// clause: without the help, then with it (HELP "HELPTEXT"). A grab is taken
// once two in a row are alike and, with the help, once it differs from the
// screen without it. The caret does not blink, so that the two runs show
// the field alike. Each run must end with 7 and write RESULT.
template <typename Program>
void grabWithoutAndWithHelp(const Program& program, const std::string& helpText, const std::string& keys,
                            const std::string& result, const std::string& shotName, WindowShot* without,
                            WindowShot* with)
{
    auto steadyLook = [](WindowShot* kept, const WindowShot* other) {
        return [kept, other](const std::string&, const WindowShot& shot) -> std::string {
            const bool steady = shot.rgb == kept->rgb && shot.width == kept->width;
            *kept = shot;
            return steady && (!other || shot.rgb != other->rgb) ? "1 1" : "";
        };
    };
    for (bool help : {false, true}) {
        TempDir dir;
        mkdir(dir.file(".config").c_str(), 0700);
        mkdir(dir.file(".config/gtk-3.0").c_str(), 0700);
        writeFile(dir.file(".config/gtk-3.0/settings.ini"), "[Settings]\ngtk-cursor-blink=false\n");
        const std::string text = help ? ", HELP \"" + helpText + "\"" : "";
        WindowShot* kept = help ? with : without;
        int code = runProgramTyped(dir, "", program(text), keys, "^Zolvane", steadyLook(kept, help ? without : nullptr));
        EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
        EXPECT_EQ(readFile(dir.file("result.txt")), result);
        keepShotOnFailure(dir, shotName + (help ? "-help" : "-without") + (underWindowManager() ? ".WindowManager" : ""));
    }
}

const std::string HELP_PROGRAM =
    "10 DIM A$*10, B$*10\n" +
    readyLine(20) +
    "30 INPUT FIELDS \"5,10,C 10;6,10,C 10\": A$, B$\n"
    "40 OPEN #1: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #1: A$;\"|\";B$;\"|\";FKEY : CLOSE #1:\n"
    "RUN\n"
    "SYSTEM 7\n";

// "ab" in the first field, the help key (Ctrl+Y), the viewer's page grabbed,
// Escape, then End (the field is entered again with its text marked), "c",
// Tab, "xy" and Enter.
const char* const HELP_KEYS =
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
    "k Return\n";

struct HelpMode {
    const char* name;
    const char* configuration;
    bool characterWindow;   // the grabbed window is the character window
};

// A case is named by what it is in the list of tests and in failures.
void PrintTo(const HelpMode& helpMode, std::ostream* os)
{
    *os << helpMode.name;
}

class FieldHelpProcess : public ::testing::TestWithParam<HelpMode> {};

TEST_P(FieldHelpProcess, TheHelpKeyInAFieldShowsTheDefaultTopicAndEditingGoesOn)
{
    TempDir dir;
    HelpTopicSource entry;
    entry.name = "ENTRY";
    entry.text = "Data entry\n\nType the customer's name and town.\n";
    writeFile(dir.file("entry.qkh"), writeHelpFile({entry}));
    int code = runProgramTyped(dir, std::string(GetParam().configuration) + "HELPDFLT entry.qkh,ENTRY\n",
                               HELP_PROGRAM, HELP_KEYS);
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

// The share in thousandths of dark pixels in the window's part right of the
// column, above its middle: text shown on the light background there.
int darkShareRightOf(const WindowShot& shot, int column, int columns)
{
    int dark = 0, all = 0;
    for (int y = 0; y < shot.height / 2; y++)
        for (int x = shot.width * column / columns; x < shot.width; x++, all++) {
            const uint32_t p = shot.pixel(x, y);
            dark += (p >> 16) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100;
        }
    return all ? static_cast<int>(1000LL * dark / all) : 0;
}

// With the GUI on, a field's help that does not fit beside the field inside
// its small window opens over the console, right of the window, where its
// text shows; the input goes on.
TEST(FieldHelpWindow, AHelpTooLargeForTheFieldsWindowOpensOverTheConsole)
{
    TempDir dir;
    const std::string program =
        "10 DIM A$*10\n"
        "20 OPEN #1: \"SROW=5,SCOL=5,EROW=6,ECOL=20\", DISPLAY, OUTPUT\n" +
        readyLine(30) +
        "40 INPUT #1, FIELDS \"1,2,C 10\", HELP \"1R'A help text wider than the window'\": A$\n"
        "50 OPEN #2: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #2: A$;\"|\";FKEY : CLOSE #2:\n"
        "RUN\n"
        "SYSTEM 7\n";
    // The main window, not the command console (which the search by name
    // finds too), is grabbed.
    const char* keys = "ty abc\n"
                       "sleep 1\n"
                       "for x in $(xdotool search --onlyvisible --pid $pid --name '^Zolvane'); do\n"
                       "  [ \"$(xdotool getwindowname $x)\" = 'Zolvane!' ] && m=$x\n"
                       "done\n"
                       "xdotool windowraise $m\n"
                       "w=$m\n"
                       "look main\n"
                       "/usr/bin/import -window root shot.png\n"
                       "k Return\n";
    // The field's window ends in column 20; the help's text lies right of
    // it. The main window is looked at until it shows some (it may still be
    // painting the help when first grabbed).
    int share = -1;
    auto look = [&share](const std::string&, const WindowShot& shot) -> std::string {
        share = darkShareRightOf(shot, 21, 80);
        return share > 0 && share < 100 ? "1 1" : "";
    };
    int code = runProgramTyped(dir, "", program, keys, "^Zolvane", look);
    EXPECT_EQ(code, 7) << readFile(dir.file("out.txt"));
    EXPECT_EQ(readFile(dir.file("result.txt")), "abc       | 0\r\n");
    EXPECT_GT(share, 0);
    EXPECT_LT(share, 100);
    keepShotOnFailure(dir, "FieldHelpWindow");
}

// An order entry screen whose first field's help, placed right of the field
// (the place a help takes without one asked for), would cover the name
// field below and the check box beside it: it goes where it covers neither
// (above the field), and every pixel the screen's controls and labels show
// without the help still shows with it. The caret does not blink, so that
// the two runs show the first field alike.
TEST(FieldHelpWindow, KeepsClearOfTheOtherFieldsControls)
{
    auto program = [](const std::string& help) {
        return "10 DIM C$*6, N$*30, R$*8\n"
               "20 LET R$=\"Rush\"\n"
               "30 PRINT FIELDS \"10,2,C 9;11,2,C 9\": \"Customer:\", \"Name:\"\n" +
               readyLine(40) +
               "50 RINPUT FIELDS \"10,12,C 6;11,12,C 30;9,24,CHECK 8\"" + help + ": C$,N$,R$\n"
               "60 OPEN #2: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #2: FKEY : CLOSE #2:\n"
               "RUN\n"
               "SYSTEM 7\n";
    };
    const char* keys = "look screen\n/usr/bin/import -window root shot.png\nk Return\n";
    WindowShot without, with;
    grabWithoutAndWithHelp(program, "1'Customer number\\nfrom the list\\nor a new one'", keys, " 0\r\n",
                           "FieldHelpWindow", &without, &with);
    ASSERT_EQ(with.width, without.width);
    ASSERT_EQ(with.height, without.height);
    ASSERT_GT(without.width, 0);
    // The panel's face is the colour of its empty lower part; everything
    // else the upper part (the fields' rows, above the status bar and its
    // clock) shows without the help is a control, a label or the menu bar.
    const uint32_t face = without.pixel(without.width / 2, without.height * 3 / 4);
    int covered = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < without.height * 2 / 3; y++)
        for (int x = 0; x < without.width; x++)
            if (without.pixel(x, y) != face && with.pixel(x, y) != without.pixel(x, y) && covered++ == 0) {
                firstX = x;
                firstY = y;
            }
    EXPECT_EQ(covered, 0) << "the help covers controls' pixels, the first at " << firstX << "," << firstY;
}

// With the GUI off, a help box below a field that ends at the screen's
// right edge is drawn in character cells moved left, its frame inside the
// screen (no cell of column 0 takes a piece of it); it covers part of a
// protected field, whose cells beside it still show; once the input goes on
// to the next field the box goes and every cell it covered shows again.
TEST(FieldHelpWindow, WithTheGuiOffAHelpBoxAtTheRightEdgeStaysInsideAndWhatItCoveredComesBack)
{
    const std::string text = "Type the customer's name as on invoices.";
    const std::string program =
        "10 DIM A$*40, P$*20, B$*5\n"
        "15 PRINT NEWPAGE\n"
        "20 LET P$=\"Protected field text\"\n" +
        readyLine(30) +
        "40 RINPUT FIELDS \"1,41,C 40;3,30,C 20,P;20,1,C 5\", HELP \"1B/" + text + "/\": A$, P$, B$\n"
        "50 OPEN #2: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #2: A$;\"|\";B$;\"|\";FKEY : CLOSE #2:\n"
        "RUN\n"
        "SYSTEM 7\n";
    // The box: the text in row 2 from column 39 (left-aligned with the
    // field, moved left so that the frame's right side stands in the last
    // column), the frame in rows 1 and 3 and columns 38 and 79, in single
    // lines.
    ConsoleCells with;
    with.text.assign(4, "");
    with.text[1] = std::string(38, ' ') + "\xDA" + std::string(40, '\xC4') + "\xBF";
    with.text[2] = std::string(29, ' ') + "Protected" + "\xB3" + text + "\xB3";
    with.text[3] = std::string(38, ' ') + "\xC0" + std::string(40, '\xC4') + "\xD9";
    with.caretRow = 0;
    with.caretColumn = 40;
    ConsoleCells without;
    without.text.assign(3, "");
    without.text[2] = std::string(29, ' ') + "Protected field text";
    without.caretRow = 19;
    without.caretColumn = 0;
    const std::map<std::string, ConsoleCells> expected = {{"help", with}, {"after", without}};
    std::map<std::string, std::string> differences;
    auto look = [&](const std::string& name, const WindowShot& shot) -> std::string {
        differences[name] = compareConsoleCells(shot, expected.at(name));
        return differences[name].empty() ? "1 1" : "";
    };
    TempDir dir;
    const char* configuration = "GUI OFF\nDATAHILITE OFF\nFIELDHELP N=/RGB:, BORDER=S/RGB:\n";
    const char* keys = "look help\nk Tab\nlook after\nk Return\n";
    EXPECT_EQ(runProgramTyped(dir, configuration, program, keys, "^Zolvane", look), 7)
        << readFile(dir.file("out.txt"));
    EXPECT_EQ(differences["help"], "") << "the help box inside the screen";
    EXPECT_EQ(differences["after"], "") << "the cells under the box shown again";
    EXPECT_EQ(fileExists(dir.file("result.txt")) ? readFile(dir.file("result.txt")) : "",
              std::string(40, ' ') + "|     | 0\r\n");
}

// The rectangle of a grab that a grid's lines (pure blue) span: left, top,
// right, bottom; all -1 when it shows none.
struct PixelBox {
    int left = -1, top = -1, right = -1, bottom = -1;
};
PixelBox gridLinesBox(const WindowShot& shot)
{
    PixelBox box;
    for (int y = 0; y < shot.height; y++)
        for (int x = 0; x < shot.width; x++)
            if (shot.pixel(x, y) == 0x0000FF) {
                box.left = box.left < 0 ? x : std::min(box.left, x);
                box.top = box.top < 0 ? y : box.top;
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

struct GridHelpCase {
    const char* name;
    const char* size;   // the main window's "WIDTH HEIGHT"
    bool tabPage;       // the grid and the customer field on a tab page
};

void PrintTo(const GridHelpCase& help, std::ostream* os)
{
    *os << help.name;
}

class FieldHelpBesideAGrid : public ::testing::TestWithParam<GridHelpCase> {};

// An order screen whose GRID of 40 lines fills the lower part of the
// console or of a tab page, under a customer field: the grid's help, shown
// as the input enters it, lies where it hides none of the grid's rows:
// every pixel inside the grid's lines shows alike with and without the
// help, at a small window's size and at a usual one (a tab page's fields
// lie below its tabs, lower than their cells on the screen say). The window is sized while the program waits on a
// first input, before the grid and its help are made.
TEST_P(FieldHelpBesideAGrid, HidesNoRowOfTheGrid)
{
    const bool page = GetParam().tabPage;
    const std::string file = page ? "#3, " : "";
    const std::string grid = page ? "4,2,GRID 10/60" : "10,2,GRID 10/60";
    auto program = [&](const std::string& help) {
        return "10 DIM H$(2)*8, W(2), F$(2)*8, N$(40)*8, A(40), C$*10, X$*1, S(1)\n"
               "20 H$(1)=\"Item\" : H$(2)=\"Qty\" : W(1)=20 : W(2)=10 : F$(1)=\"C 8\" : F$(2)=\"N 6\"\n"
               "30 FOR I=1 TO 40 : N$(I)=\"Item\"&STR$(I) : A(I)=I : NEXT I\n" +
               readyLine(40) +
               "50 INPUT FIELDS \"1,1,C 1\": X$\n" +
               (page ? "55 OPEN #3: \"SROW=3,SCOL=2,ROWS=16,COLS=70,TAB=Lines\", DISPLAY, OUTPUT\n"
                       "56 OPEN #4: \"SROW=3,SCOL=2,ROWS=16,COLS=70,TAB=Notes\", DISPLAY, OUTPUT\n"
                     : "") +
               "60 PRINT " + file + "FIELDS \"2,2,C 10\": \"Customer:\"\n"
               "70 PRINT " + file + "FIELDS \"" + grid + ",HEADERS\": (MAT H$, MAT W, MAT F$)\n"
               "80 PRINT " + file + "FIELDS \"" + grid + ",=\": (MAT N$, MAT A)\n"
               "90 INPUT " + file + "FIELDS \"" + grid + ",SUB,CUR;2,14,C 10\"" + help + ": MAT S, C$\n"
               "100 OPEN #2: \"NAME=result.txt,REPLACE\", DISPLAY, OUTPUT : PRINT #2: S(1);FKEY : CLOSE #2:\n"
               "RUN\n"
               "SYSTEM 7\n";
    };
    const std::string keys = std::string("xdotool windowsize $w ") + GetParam().size +
                             "\nsleep 1\nk Return\nlook screen\n/usr/bin/import -window root shot.png\nk Return\n";
    WindowShot without, with;
    grabWithoutAndWithHelp(program, "1'Items of the order:\\nUp and Down move,\\nEnter ends'", keys, " 1  0\r\n",
                           std::string("FieldHelpBesideAGrid") + GetParam().name, &without, &with);
    ASSERT_EQ(with.width, without.width);
    ASSERT_EQ(with.height, without.height);
    const PixelBox box = gridLinesBox(without);
    ASSERT_GE(box.left, 0) << "the grid shows no lines";
    int hidden = 0, firstX = -1, firstY = -1;
    for (int y = box.top; y <= box.bottom; y++)
        for (int x = box.left; x <= box.right; x++)
            if (with.pixel(x, y) != without.pixel(x, y) && hidden++ == 0) {
                firstX = x;
                firstY = y;
            }
    EXPECT_EQ(hidden, 0) << "the help hides the grid's pixels, the first at " << firstX << "," << firstY;
    EXPECT_NE(with.rgb, without.rgb) << "the help shows";
}

INSTANTIATE_TEST_SUITE_P(Sizes, FieldHelpBesideAGrid,
                         ::testing::Values(GridHelpCase{"Small", "400 300", false},
                                           GridHelpCase{"SmallTabPage", "400 300", true},
                                           GridHelpCase{"UsualTabPage", "800 600", true}),
                         [](const ::testing::TestParamInfo<GridHelpCase>& info) { return info.param.name; });

}  // namespace
