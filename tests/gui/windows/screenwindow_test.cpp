// screenwindow_test.cpp - the screen windows of window units in GUI mode,
// opened and closed through the remote calls the program side sends: their
// cells, border box, caption, colours, and the handle the unit keeps.
// One main frame serves every test of the suite.
#include <array>
#include <string>
#include <vector>
#include <wx/fileconf.h>
#include <wx/image.h>
#include <wx/statbox.h>
#include <wx/weakref.h>

#include <gtest/gtest.h>

#include "core/utils.h"
#include "files/ufcb.h"
#include "gui/controls/controlhost.h"
#include "gui/windows/controlfactory.h"
#include "gui/dispatcher/fields.h"
#include "gui/controls/fieldvalues.h"
#include "gui/toolkit/eventloop.h"
#include "../guiframe.h"
#include "gui/models/keyqueue.h"
#include "gui/windows/mainframe.h"
#include "gui/controls/nativecontrol.h"
#include "gui/controls/screencontrol.h"
#include "gui/windows/screenservices.h"
#include "gui/windows/screenwindow.h"
#include "gui/windows/textwin.h"
#include "gui/windows/windowfocus.h"
#include "gui/windows/windowframe.h"
#include "link/fieldsconfig.h"
#include "link/handles.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "../multivalues.h"
#include "screen/controltypes.h"
#include "screen/palette.h"
#include "support/testsupport.h"
#include "support/windowshot.h"

namespace {

const std::string SINGLE_BOX = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";

class WxScreenWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { session = new GuiFrameSession; }
    static void TearDownTestSuite() { delete session; }
    void TearDown() override
    {
        for (ufcb* unit : {&unit, &child, &pages[0], &pages[1], &pages[2]})
            remoteScreenWindowClose(unit, true);
        processEventsUntilIdle();
        EXPECT_EQ(mainControlContainer()->areaCount(), 0);
    }

    // A window unit: number, OPEN position (relative to its parent), the
    // absolute origin and the size; N= white on blue.
    static void windowUnit(ufcb& u, int number, RowCol at, RowCol origin, int rows, int columns)
    {
        u.ufnbr = number;
        u.uftype = UFTYPE_WINDOW;
        u.ufwinpos = at;
        u.ufwinorg = origin;
        u.ufwinsize.set(rows, columns);
        u.ufattr.flags = 0x1F;
    }
    // OPEN through the remote call: border flag and text as the file system
    // sends them; border attribute black on cyan.
    // The texts after the caption: FONT=, FONT.LABELS=, FONT.TEXT=,
    // FONT.BUTTONS=, TAB= and PICTURE=.
    static void open(ufcb& u, ufcb* parent, int bordered, const std::string& text,
                     std::array<const char*, 6> texts = {"", "", "", "", "", nullptr})
    {
        Attribute border;
        border.flags = 0x30;
        u.ufborder = static_cast<uint8_t>(bordered);
        u.ufparent = parent;
        remoteOpenWindow(&u, parent, bordered, &border, text.c_str(), texts.data(), 0);
        processEventsUntilIdle();
    }
    // The cells the controls and windows of the main frame lie on: its
    // screen panel divided by the character window's rows and columns.
    static wxSize cell() { return controlCellSize(); }

    static GuiFrameSession* session;
    // A window on a tab page: OPEN with TAB=caption.
    static void openPage(ufcb& u, int number, ufcb* parent, RowCol at, const char* caption)
    {
        windowUnit(u, number, at, at, 4, 20);
        open(u, parent, 0, "", {"", "", "", "", caption, nullptr});
    }
    static ScreenWindow* windowOf(ufcb& u) { return liveScreenWindow(u.ufscreenWindow); }
    static int tabContainerCount()
    {
        int count = 0;
        for (zvSizedArea* area : mainControlContainer()->areas())
            count += zvNativeControl::asNativeControl(area)->controlTypeOf() == CONTROL_TAB_CONTAINER;
        return count;
    }

    ufcb unit, child;
    ufcb pages[3];
};

GuiFrameSession* WxScreenWindow::session = nullptr;

TEST_F(WxScreenWindow, BorderedWindowLiesOnItsCellsWithBoxCaptionAndColours)
{
    windowUnit(unit, 3, RowCol(5, 10), RowCol(5, 10), 4, 20);
    open(unit, nullptr, 1, SINGLE_BOX + "Title & Co");
    ScreenWindow* window = liveScreenWindow(unit.ufscreenWindow);
    ASSERT_NE(window, nullptr);
    wxSize c = cell();
    EXPECT_EQ(window->GetParent(), mainFrame->screenPanel());
    // The border takes the ring of cells round the window.
    EXPECT_EQ(window->GetRect(), wxRect(9 * c.x, 4 * c.y, 22 * c.x, 6 * c.y));
    ASSERT_NE(window->interior(), nullptr);
    EXPECT_EQ(window->interior()->GetRect(), wxRect(c.x, c.y, 20 * c.x, 4 * c.y));
    EXPECT_EQ(window->controlParent(), window->interior());
    CellRectangle inside = window->cellRectangle();
    EXPECT_EQ(inside.row, 5);
    EXPECT_EQ(inside.column, 10);
    EXPECT_EQ(inside.width, 20);
    EXPECT_EQ(inside.height, 4);
    EXPECT_EQ(window->windowNumber(), 3);

    ASSERT_NE(window->border(), nullptr);
    EXPECT_EQ(window->border()->GetLabel(), "Title && Co");
    EXPECT_TRUE(window->border()->HasFlag(wxALIGN_CENTRE_HORIZONTAL));
    EXPECT_EQ(window->border()->GetRect(), wxRect(c.x / 2, 0, 22 * c.x - 2 * (c.x / 2), 6 * c.y - c.y / 2));
    ASSERT_NE(window->windowCaptionText(), nullptr);

    Attribute frame, field;
    frame.flags = 0x30;
    field.flags = 0x1F;
    EXPECT_EQ(window->GetBackgroundColour(), backgroundColour(frame));
    EXPECT_EQ(window->border()->GetForegroundColour(), foregroundColour(frame));
    EXPECT_EQ(window->interior()->GetBackgroundColour(), backgroundColour(field));
    EXPECT_EQ(window->interior()->GetForegroundColour(), foregroundColour(field));
}

TEST_F(WxScreenWindow, ClosingDestroysTheWindowAndItsHandle)
{
    windowUnit(unit, 4, RowCol(2, 2), RowCol(2, 2), 3, 10);
    open(unit, nullptr, 1, SINGLE_BOX);
    ScreenWindow* window = liveScreenWindow(unit.ufscreenWindow);
    ASSERT_NE(window, nullptr);
    uint32_t handle = screenObjectHandle(window);
    size_t children = mainFrame->screenPanel()->GetChildren().size();

    ASSERT_EQ(remoteScreenWindowClose(&unit, true), 0);
    EXPECT_EQ(unit.ufscreenWindow, nullptr);
    EXPECT_EQ(liveScreenWindow(window), nullptr);
    EXPECT_EQ(screenObjectFromHandle(handle), nullptr);
    EXPECT_EQ(mainFrame->screenPanel()->GetChildren().size(), children - 1);

    // Releasing the unit destroys its window as well.
    open(unit, nullptr, 0, "");
    ASSERT_NE(liveScreenWindow(unit.ufscreenWindow), nullptr);
    remoteScreenCommand(&unit, SCREEN_RELEASE_UNIT);
    EXPECT_EQ(unit.ufscreenWindow, nullptr);
    EXPECT_EQ(mainFrame->screenPanel()->GetChildren().size(), children - 1);
}

TEST_F(WxScreenWindow, CaptionMarkersAlignAndCaptionActionReplacesTheCaption)
{
    struct Case { const char* caption; long alignment; const char* shown; } cases[] = {
        {"<Left", wxALIGN_LEFT, "Left"},
        {">Right", wxALIGN_RIGHT, "Right"},
        {"Mid", wxALIGN_CENTRE_HORIZONTAL, "Mid"},
        {"A\xC4" "B", wxALIGN_CENTRE_HORIZONTAL, "A B"},
    };
    for (const Case& k : cases) {
        windowUnit(unit, 5, RowCol(3, 3), RowCol(3, 3), 5, 30);
        open(unit, nullptr, 1, SINGLE_BOX + k.caption);
        ScreenWindow* window = liveScreenWindow(unit.ufscreenWindow);
        ASSERT_NE(window, nullptr) << k.caption;
        ASSERT_NE(window->border(), nullptr) << k.caption;
        EXPECT_EQ(window->border()->GetLabel(), k.shown) << k.caption;
        if (k.alignment == wxALIGN_LEFT)
            EXPECT_FALSE(window->border()->HasFlag(wxALIGN_RIGHT | wxALIGN_CENTRE_HORIZONTAL)) << k.caption;
        else
            EXPECT_TRUE(window->border()->HasFlag(k.alignment)) << k.caption;
        remoteScreenWindowClose(&unit, true);
    }

    windowUnit(unit, 5, RowCol(3, 3), RowCol(3, 3), 5, 30);
    open(unit, nullptr, 1, SINGLE_BOX + "One");
    Attribute border;
    border.flags = 0x30;
    std::string two = SINGLE_BOX + ">Two";
    ASSERT_EQ(remoteScreenWindowFrame(&unit, SCREEN_WINDOW_CAPTION,
                                      {.border = two.c_str(), .attribute = &border, .shadow = 0}), 0);
    ScreenWindow* window = liveScreenWindow(unit.ufscreenWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->border()->GetLabel(), "Two");
    EXPECT_TRUE(window->border()->HasFlag(wxALIGN_RIGHT));
    // The frame bytes alone leave the window without a caption.
    ASSERT_EQ(remoteScreenWindowFrame(&unit, SCREEN_WINDOW_CAPTION,
                                      {.border = SINGLE_BOX.c_str(), .attribute = &border, .shadow = 0}),
              0);
    ASSERT_NE(window->border(), nullptr);
    EXPECT_EQ(window->windowCaptionText(), nullptr);
}

TEST_F(WxScreenWindow, WindowInsideAParentCountsFromItsInteriorAsASibling)
{
    windowUnit(unit, 6, RowCol(2, 4), RowCol(2, 4), 10, 40);
    open(unit, nullptr, 1, SINGLE_BOX + "Parent");
    windowUnit(child, 7, RowCol(1, 2), RowCol(3, 6), 3, 8);
    child.ufparent = &unit;
    open(child, &unit, 0, "");
    ScreenWindow* parent = liveScreenWindow(unit.ufscreenWindow);
    ScreenWindow* window = liveScreenWindow(child.ufscreenWindow);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(window, nullptr);
    wxSize c = cell();
    EXPECT_EQ(window->GetParent(), parent->GetParent());
    EXPECT_EQ(window->GetRect(), wxRect(6 * c.x, 3 * c.y, 8 * c.x, 3 * c.y));
    EXPECT_EQ(window->interior(), nullptr);
    EXPECT_EQ(window->border(), nullptr);
    EXPECT_EQ(window->controlParent(), window);
}

TEST_F(WxScreenWindow, WindowZeroBecomesTheMainScreenWindow)
{
    // The frame must be the active one for a child to hold the focus.
    mainFrame->Raise();
    mainFrame->SetFocus();
    processEventsUntilIdle();
    windowUnit(unit, 0, RowCol(0, 0), RowCol(0, 0), 24, 80);
    open(unit, nullptr, 0, "");
    ScreenWindow* window = liveScreenWindow(unit.ufscreenWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(mainScreenWindow, window);
    EXPECT_TRUE(window->AcceptsFocus());
    // Other tests' windows on the shared display may take the focus at any
    // moment: the focus is given again until it is seen on the window.
    bool focused = wxWindow::FindFocus() == window;
    for (int i = 0; i < 40 && !focused; i++) {
        wxMilliSleep(50);
        mainFrame->Raise();
        processEventsUntilIdle();
        focusMainScreen();
        focused = wxWindow::FindFocus() == window;
    }
    EXPECT_TRUE(focused);
    remoteScreenWindowClose(&unit, true);
    EXPECT_EQ(mainScreenWindow, nullptr);
}


// Windows opened with TAB= on the same cells of the same parent are pages of
// one notebook, which lies one cell round them; a rectangle one cell off
// gets a notebook of its own.
TEST_F(WxScreenWindow, TabWindowsOnTheSameCellsArePagesOfOneNotebook)
{
    openPage(pages[0], 2, nullptr, RowCol(5, 10), "One");
    openPage(pages[1], 3, nullptr, RowCol(5, 10), "Two & Co");
    openPage(pages[2], 4, nullptr, RowCol(5, 11), "Three");
    ScreenWindow* one = windowOf(pages[0]);
    ScreenWindow* two = windowOf(pages[1]);
    ScreenWindow* three = windowOf(pages[2]);
    ASSERT_TRUE(one && two && three);
    TabContainerWindow* tabs = one->tabContainer();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(two->tabContainer(), tabs);
    ASSERT_NE(three->tabContainer(), nullptr);
    EXPECT_NE(three->tabContainer(), tabs);
    EXPECT_EQ(tabContainerCount(), 2);

    int32_t r, c, w, h;
    tabs->cellRectangle(&r, &c, &w, &h);
    EXPECT_EQ(std::vector<int32_t>({r, c, w, h}), std::vector<int32_t>({4, 9, 22, 6}));
    const wxSize cells = cell();
    EXPECT_EQ(tabs->GetRect(), wxRect(9 * cells.x, 4 * cells.y, 22 * cells.x, 6 * cells.y));
    ASSERT_EQ(tabs->pageCount(), 2);
    EXPECT_EQ(tabs->notebookWindow()->GetPageText(1), "Two & Co");
    EXPECT_EQ(tabs->tabPageWindow(0), one);
    EXPECT_EQ(tabs->tabPageWindow(1), two);
    EXPECT_EQ(one->GetParent(), one->tabPage());
    EXPECT_EQ(one->GetSize(), wxSize(20 * cells.x, 4 * cells.y));
    // The fields count from the window's own cells on the screen.
    EXPECT_EQ(one->absolutePosition(), RowCol(5, 10));
    EXPECT_EQ(one->controlParent(), one);
    // The page's window lies a cell in from the container's corner, unless
    // the notebook's tabs take more room than a cell.
    const wxPoint corner = tabs->GetScreenPosition(), at = one->GetScreenPosition();
    EXPECT_GE(at.x, corner.x + cells.x);
    EXPECT_GE(at.y, corner.y + cells.y);
}

// CURTAB: a unit on a tab page answers the window of its container's
// selected page, and selects its own page when asked, without a key; the
// user's change of page queues FKEY 92 once and becomes CURTAB without a
// unit.
TEST_F(WxScreenWindow, CurtabAnswersAndSelectsPagesAndTheUsersChangeQueuesFkey92)
{
    openPage(pages[0], 2, nullptr, RowCol(3, 3), "One");
    openPage(pages[1], 3, nullptr, RowCol(3, 3), "Two");
    openPage(pages[2], 4, nullptr, RowCol(3, 3), "Three");
    TabContainerWindow* tabs = windowOf(pages[0])->tabContainer();
    ASSERT_NE(tabs, nullptr);
    terminalKeys.clear();
    lastTabWindow = 0;
    EXPECT_EQ(tabWindowQuery(&pages[2], 0), 2);
    EXPECT_EQ(tabWindowQuery(&pages[2], 1), 4);
    processEventsUntilIdle();
    EXPECT_EQ(tabs->notebookWindow()->GetSelection(), 2);
    EXPECT_EQ(tabWindowQuery(&pages[0], 0), 4);
    EXPECT_EQ(terminalKeys.waiting(), 0);
    EXPECT_EQ(tabWindowQuery(nullptr, 0), 0);
    EXPECT_EQ(remoteCurTab(&pages[1], 0), 4);

    // A page picked as the user picks it: the notebook's own change.
    tabs->notebookWindow()->SetSelection(1);
    processEventsUntilIdle();
    ASSERT_EQ(terminalKeys.waiting(), 1);
    EXPECT_EQ(terminalKeys.pop(), 92 * 256);
    EXPECT_EQ(terminalKeys.lastKeyRecord.control, tabs);
    EXPECT_EQ(lastTabWindow, 3);
    EXPECT_EQ(remoteCurTab(nullptr, 0), 3);
    EXPECT_EQ(remoteCurTab(&pages[0], 0), 3);
    // A window that is not on a tab page is its own tab.
    windowUnit(unit, 7, RowCol(12, 2), RowCol(12, 2), 3, 10);
    open(unit, nullptr, 0, "");
    EXPECT_EQ(remoteCurTab(&unit, 0), 7);
    EXPECT_EQ(remoteCurTab(&unit, 1), 7);
}

// INPUT FIELDS on a window whose page is not shown shows its page first,
// without a key; PRINT FIELDS leaves the pages as they are.
TEST_F(WxScreenWindow, InputOnATabPageWindowSelectsItsPage)
{
    openPage(pages[0], 2, nullptr, RowCol(3, 3), "One");
    openPage(pages[1], 3, nullptr, RowCol(3, 3), "Two");
    TabContainerWindow* tabs = windowOf(pages[0])->tabContainer();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabWindowQuery(&pages[1], 1), 3);
    processEventsUntilIdle();
    terminalKeys.clear();
    lastTabWindow = 0;
    const bool side = programSide;
    programSide = false;
    DefaultFieldSettings settings;
    TestArray specs = TestArray::strings({"1,1,C 5"}, 10), value = TestArray::strings({"abc"}, 5);
    Operand arguments[] = {value.operand()};
    EXPECT_EQ(processFields(&pages[0], FIELDS_PRINT, {&specs.entry}, -1, arguments, arguments + 1), 0);
    processEventsUntilIdle();
    EXPECT_EQ(tabs->notebookWindow()->GetSelection(), 1);
    // Enter ends the input; the page shown by then is the window's own.
    appendKeyToQueue(13);
    EXPECT_EQ(processFields(&pages[0], FIELDS_RINPUT, {&specs.entry}, -1, arguments, arguments + 1), 0);
    processEventsUntilIdle();
    EXPECT_EQ(tabs->notebookWindow()->GetSelection(), 0);
    EXPECT_EQ(terminalKeys.waiting(), 0);
    EXPECT_EQ(lastTabWindow, 0);
    programSide = side;
}

// Only the last page's window takes its container down: clearing the
// screen, clearing the parent's controls, a search for the parent's fields
// and closing the parent window leave it and its pages alone.
TEST_F(WxScreenWindow, NothingButTheLastPageTakesATabContainerDown)
{
    windowUnit(unit, 1, RowCol(2, 2), RowCol(2, 2), 16, 60);
    open(unit, nullptr, 1, SINGLE_BOX + "Parent");
    openPage(pages[0], 2, &unit, RowCol(2, 3), "One");
    openPage(pages[1], 3, &unit, RowCol(2, 3), "Two");
    TabContainerWindow* tabs = windowOf(pages[0])->tabContainer();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(windowOf(pages[1])->tabContainer(), tabs);
    EXPECT_EQ(tabs->screenNumOf(), 1);
    // The parent's interior starts at (2, 2): the pages at (4, 5).
    EXPECT_EQ(windowOf(pages[0])->absolutePosition(), RowCol(4, 5));
    int32_t r, c, w, h;
    tabs->cellRectangle(&r, &c, &w, &h);
    wxWeakRef<wxWindow> alive(tabs);

    destroyAllLinkedControls();
    destroyWindowControls(1);
    destroyWindowControls(0);
    EXPECT_EQ(findNativeControlAt(1, r, c), nullptr);
    tabs->destroyNative();
    processEventsUntilIdle();
    ASSERT_NE(alive.get(), nullptr);
    EXPECT_EQ(tabs->pageCount(), 2);

    remoteScreenWindowClose(&unit, true);
    processEventsUntilIdle();
    ASSERT_NE(alive.get(), nullptr);
    ASSERT_NE(windowOf(pages[0]), nullptr);
    ASSERT_NE(windowOf(pages[1]), nullptr);

    remoteScreenWindowClose(&pages[0], true);
    processEventsUntilIdle();
    ASSERT_NE(alive.get(), nullptr);
    EXPECT_EQ(tabs->pageCount(), 1);
    EXPECT_EQ(tabs->tabPageWindow(0), windowOf(pages[1]));
    EXPECT_EQ(tabWindowQuery(&pages[1], 0), 3);
    remoteScreenWindowClose(&pages[1], true);
    processEventsUntilIdle();
    EXPECT_EQ(alive.get(), nullptr);
    EXPECT_EQ(tabContainerCount(), 0);
}

// FONT= reaches every kind of control, FONT.LABELS=, FONT.TEXT= and
// FONT.BUTTONS= their kinds; a window inside a parent starts with the
// parent's fonts; the font request answers them by kind.
TEST_F(WxScreenWindow, WindowFontsReachTheirKindsOfControlAndTheFontRequest)
{
    windowUnit(unit, 5, RowCol(2, 2), RowCol(2, 2), 10, 50);
    open(unit, nullptr, 0, "", {"DejaVu Serif:ITAL", "DejaVu Sans:BOLD", "DejaVu Sans Mono", "", "", nullptr});
    ScreenWindow* window = windowOf(unit);
    ASSERT_NE(window, nullptr);
    auto name = [](ufcb* u, int kind) {
        char text[80];
        int32_t n = windowFontName(u, kind, text, sizeof text);
        return n < 0 ? std::to_string(n) : std::string(text, static_cast<size_t>(n));
    };
    EXPECT_EQ(name(&unit, 1), "DEJAVU SANS:BOLD");
    EXPECT_EQ(name(&unit, 2), "DEJAVU SANS MONO");
    EXPECT_EQ(name(&unit, 3), "DEJAVU SERIF:ITAL");
    EXPECT_EQ(name(&unit, 0), "-2");
    EXPECT_EQ(name(&unit, 4), "-2");
    char small[4];
    EXPECT_EQ(windowFontName(&unit, 1, small, sizeof small), -1);
    struct Slot { int type; const char* font; } slots[] = {
        {CONTROL_LABEL, "DEJAVU SANS:BOLD"}, {CONTROL_GUI_WINDOW, "DEJAVU SANS:BOLD"},
        {CONTROL_GRID, "DEJAVU SANS:BOLD"}, {CONTROL_LIST, "DEJAVU SANS:BOLD"}, {CONTROL_RADIO, "DEJAVU SANS:BOLD"},
        {CONTROL_CHECK_BOX, "DEJAVU SANS:BOLD"}, {CONTROL_INPUT_TEXT, "DEJAVU SANS MONO"},
        {CONTROL_PRINT_TEXT, "DEJAVU SANS MONO"}, {CONTROL_COMBO_BOX, "DEJAVU SANS MONO"},
        {CONTROL_DATA_HOLDER, "DEJAVU SANS MONO"}, {CONTROL_BUTTON, "DEJAVU SERIF:ITAL"},
        {CONTROL_PICTURE, "DEJAVU SERIF:ITAL"},
    };
    for (const Slot& slot : slots) {
        char text[80];
        fontFlagsText(window->fontGroup().at(slot.type), text, sizeof text);
        EXPECT_STREQ(text, slot.font) << slot.type;
    }

    // A text box of the window shows the text font, bold where the field's
    // attribute asks for it.
    auto* text = new LinkedScreenControl(nullptr, unit.ufnbr, 1, 1, 12, 1, 12, 12, 0, CONTROL_PRINT_TEXT, nullptr,
                                         false, 0, -1, false);
    text->showControl(&unit);
    ASSERT_NE(text->nativeControl, nullptr);
    Attribute bold;
    bold.flags = 0x07;
    bold.font = FontFlags(0, FONT_BOLD);
    text->paintFieldAttributes(&unit, bold);
    const wxFont font = text->nativeControl->asWindow()->GetFont();
    EXPECT_EQ(font.GetFaceName().Upper(), "DEJAVU SANS MONO");
    EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_BOLD);

    windowUnit(child, 6, RowCol(1, 1), RowCol(3, 3), 3, 20);
    open(child, &unit, 0, "", {"", "", "", "DejaVu Serif:BOLD", "", nullptr});
    EXPECT_EQ(name(&child, 1), "DEJAVU SANS:BOLD");
    EXPECT_EQ(name(&child, 3), "DEJAVU SERIF:BOLD");
    ufcb none;
    none.ufnbr = 9;
    EXPECT_EQ(name(&none, 1), "-2");
}


// A window's background picture as the X server shows it: tiled at its own
// size, or stretched over the window; a file that is no picture leaves the
// window's colour. Each case runs in a process of its own: the X server can
// hand a child window made after a closed one the closed one's pixels.
struct WxScreenWindowBackground : WxScreenWindow, ::testing::WithParamInterface<int> {};

TEST_P(WxScreenWindowBackground, PictureIsTiledOrStretchedOverTheWindow)
{
    TempDir dir;
    // The runtime's start registers every handler; the suite starts without.
    wxInitAllImageHandlers();
    // 8 × 8 pixels: the left half red, the right half blue.
    wxImage image(8, 8);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            image.SetRGB(x, y, x < 4 ? 255 : 0, 0, x < 4 ? 0 : 255);
    ASSERT_TRUE(image.SaveFile(dir.file("halves.png"), wxBITMAP_TYPE_PNG));
    writeFile(dir.file("broken.png"), "\x89PNG\r\n\x1a\n not a picture");
    const uint32_t red = 0xFF0000, blue = 0x0000FF;
    struct Case { std::string picture; std::vector<std::array<int, 2>> reds, blues; } cases[] = {
        // A picture is named as the program names files: ":" and a path of the system.
        {":" + dir.file("halves.png") + ":TILE", {{1, 1}, {9, 3}, {17, 12}}, {{5, 1}, {13, 6}, {21, 15}}},
        {":" + dir.file("halves.png"), {{2, 2}, {40, 30}}, {{-2, 2}, {-40, 30}}},
    };
    {
        const Case& k = cases[GetParam()];
        windowUnit(unit, 8, RowCol(2, 2), RowCol(2, 2), 6, 20);
        open(unit, nullptr, 0, "", {"", "", "", "", "", k.picture.c_str()});
        ScreenWindow* window = windowOf(unit);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->hasPicture()) << k.picture;
        const wxSize size = window->GetClientSize();
        WindowShot shot;
        ASSERT_TRUE(grabUntilShown(window, shot, [&](const WindowShot& s) {
            return s.width == size.x && s.pixel(1, 1) == red;
        }));
        ASSERT_EQ(shot.width, size.x);
        auto at = [&](const std::array<int, 2>& p) { return shot.pixel(p[0] < 0 ? size.x + p[0] : p[0], p[1]); };
        for (const auto& p : k.reds)
            EXPECT_EQ(at(p), red) << k.picture << " " << p[0] << "," << p[1];
        for (const auto& p : k.blues)
            EXPECT_EQ(at(p), blue) << k.picture << " " << p[0] << "," << p[1];
        remoteScreenWindowClose(&unit, true);
    }
    windowUnit(unit, 8, RowCol(2, 2), RowCol(2, 2), 6, 20);
    const std::string broken = ":" + dir.file("broken.png");
    open(unit, nullptr, 0, "", {"", "", "", "", "", broken.c_str()});
    ASSERT_NE(windowOf(unit), nullptr);
    EXPECT_FALSE(windowOf(unit)->hasPicture());
}

INSTANTIATE_TEST_SUITE_P(WxTiledAndStretched, WxScreenWindowBackground, ::testing::Values(0, 1));


// Clicks on a window, on its border box and keys on a notebook reach the
// key queue as the character window's, with the window or the container as
// their source.
TEST_F(WxScreenWindow, ClicksAndKeysOfWindowsBoxesAndNotebooksReachTheKeyQueue)
{
    windowUnit(unit, 3, RowCol(5, 10), RowCol(5, 10), 4, 20);
    open(unit, nullptr, 1, SINGLE_BOX + "Box");
    openPage(pages[0], 2, nullptr, RowCol(12, 10), "One");
    openPage(pages[1], 4, nullptr, RowCol(12, 10), "Two");
    ScreenWindow* window = windowOf(unit);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(window->border(), nullptr);
    TabContainerWindow* tabs = windowOf(pages[0])->tabContainer();
    ASSERT_NE(tabs, nullptr);
    // Between inputs nothing takes input: a click is the mouse's key.
    window->disableInput();
    window->interior()->disableInput();
    terminalKeys.clear();
    struct Click { wxWindow* target; zvNativeControl* source; } clicks[] = {
        {window->border(), window}, {window->interior(), window->interior()}, {window, window},
    };
    for (const Click& click : clicks) {
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetEventObject(click.target);
        click.target->GetEventHandler()->ProcessEvent(press);
        ASSERT_EQ(terminalKeys.waiting(), 1);
        EXPECT_EQ(terminalKeys.pop(), 0xB000);
        EXPECT_EQ(terminalKeys.lastKeyRecord.control, click.source);
    }
    wxKeyEvent down(wxEVT_KEY_DOWN), typed(wxEVT_CHAR);
    down.m_keyCode = 'X';
    typed.m_keyCode = 'x';
    for (wxKeyEvent* event : {&down, &typed}) {
        event->SetEventObject(tabs->notebookWindow());
        tabs->notebookWindow()->GetEventHandler()->ProcessEvent(*event);
    }
    ASSERT_EQ(terminalKeys.waiting(), 1);
    EXPECT_EQ(terminalKeys.pop(), 'x');
    EXPECT_EQ(terminalKeys.lastKeyRecord.control, tabs);
    // Ctrl+Tab on a page's window picks the next page, as a click would.
    wxKeyEvent next(wxEVT_KEY_DOWN);
    next.m_keyCode = WXK_TAB;
    next.m_controlDown = true;
    next.SetEventObject(windowOf(pages[0]));
    windowOf(pages[0])->GetEventHandler()->ProcessEvent(next);
    processEventsUntilIdle();
    ASSERT_EQ(terminalKeys.waiting(), 1);
    EXPECT_EQ(terminalKeys.pop(), 92 * 256);
    EXPECT_EQ(tabWindowQuery(&pages[0], 0), 4);
    terminalKeys.clear();
}

// The main frame taken down with windows and tab pages open (the screen's
// shutdown) takes their frame controls with them; the units' windows are
// no longer live.
TEST(WxScreenWindowShutdown, ClosingTheMainFrameTakesOpenWindowsAndPagesDown)
{
    ufcb units[3];
    {
        GuiFrameSession session;
        const char* texts[6] = {"", "", "", "", "One", nullptr};
        Attribute border;
        for (int k = 0; k < 3; k++) {
            units[k].ufnbr = 2 + k;
            units[k].uftype = UFTYPE_WINDOW;
            units[k].ufwinpos = units[k].ufwinorg = RowCol(3, 3);
            units[k].ufwinsize.set(4, 20);
            units[k].ufborder = k == 2 ? 1 : 0;
            remoteOpenWindow(&units[k], nullptr, 0, &border, k == 2 ? (SINGLE_BOX + "Box").c_str() : "",
                             k == 2 ? std::array<const char*, 6>{"", "", "", "", "", nullptr}.data() : texts, 0);
        }
        processEventsUntilIdle();
        for (ufcb& u : units)
            ASSERT_NE(liveScreenWindow(u.ufscreenWindow), nullptr);
        EXPECT_EQ(mainControlContainer()->areaCount(), 5);
    }
    for (ufcb& u : units)
        EXPECT_EQ(liveScreenWindow(u.ufscreenWindow), nullptr);
    EXPECT_EQ(mainControlContainer()->areaCount(), 0);
}

}  // namespace
