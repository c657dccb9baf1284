// screenwindow_test.cpp - the screen windows of window units in GUI mode,
// opened and closed through the remote calls the program side sends: their
// cells, border box, caption, colours, and the handle the unit keeps.
// One main frame serves every test of the suite.
#include <string>
#include <wx/fileconf.h>
#include <wx/statbox.h>

#include <gtest/gtest.h>

#include "files/ufcb.h"
#include "gui/eventloop.h"
#include "guiframe.h"
#include "gui/mainframe.h"
#include "gui/screencontrol.h"
#include "gui/screenservices.h"
#include "gui/screenwindow.h"
#include "gui/textwin.h"
#include "link/fieldsconfig.h"
#include "link/handles.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "screen/palette.h"
#include "support/testsupport.h"

namespace {

// Tests windows end to end: a unit record is filled in, the remote open call is sent, and the
// resulting window is looked up through the handle the unit keeps. Expected pixel positions are
// computed from the current cell size, so they hold for whatever size the character window has.
// Each test opens through the fixture's helpers, which need the unit's number, place and size set
// first. The main frame outlives the single tests, so every unit is closed again after each one.
// This constant holds the eight frame bytes that come before the caption in a border text.
const std::string SINGLE_BOX = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3";

class WxScreenWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { session = new GuiFrameSession; }
    static void TearDownTestSuite() { delete session; }
    void TearDown() override
    {
        // The list is evaluated before the loop variable exists, so &unit in it means the
        // fixture's member, while unit in the body is the pointer. Both units are closed whatever
        // the test did, also when it never opened the child or has already closed the window
        // itself.
        for (ufcb* unit : {&unit, &child})
            remoteScreenAction(unit, SCREEN_WINDOW_CLOSE, RowCol(0, 1), 0, 0, nullptr, 0);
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
    static void open(ufcb& u, ufcb* parent, int bordered, const std::string& text)
    {
        Attribute border;
        border.flags = 0x30;
        const char* texts[6] = {"", "", "", "", "", nullptr};
        u.ufborder = static_cast<uint8_t>(bordered);
        remoteOpenWindow(&u, parent, bordered, &border, text.c_str(), texts, 0);
        // Lets pending toolkit events run, so that callers read sizes and positions after they
        // have settled.
        processEventsUntilIdle();
    }
    // Asks the live grid each time instead of assuming a font size, which keeps the expected
    // rectangles valid on differing displays.
    static wxSize cell()
    {
        return wxSize(textWin->grid().cellPixelWidth(), textWin->grid().cellPixelHeight());
    }

    static GuiFrameSession* session;
    ufcb unit, child;
};

GuiFrameSession* WxScreenWindow::session = nullptr;

// Checks one window of 4 rows by 20 columns at row 5, column 10. The border adds one cell on each
// side, so the outer window starts at row 4, column 9 and measures 6 by 22 cells, while the
// interior keeps the size that was asked for.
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
    // The interior's position is relative to the outer window, hence one cell in and one cell down
    // rather than the screen position.
    EXPECT_EQ(window->interior()->GetRect(), wxRect(c.x, c.y, 20 * c.x, 4 * c.y));
    EXPECT_EQ(window->controlParent(), window->interior());
    CellRectangle inside = window->cellRectangle();
    EXPECT_EQ(inside.row, 5);
    EXPECT_EQ(inside.column, 10);
    EXPECT_EQ(inside.width, 20);
    EXPECT_EQ(inside.height, 4);
    EXPECT_EQ(window->windowNumber(), 3);

    ASSERT_NE(window->border(), nullptr);
    // wxWidgets reads a single ampersand in a label as a mnemonic mark, so a literal one is stored
    // doubled.
    EXPECT_EQ(window->border()->GetLabel(), "Title && Co");
    EXPECT_TRUE(window->border()->HasFlag(wxALIGN_CENTRE_HORIZONTAL));
    // The box is drawn through the middle of the border cells. With cells of 8 x 16 it starts at x
    // = 4 and is 176 - 8 = 168 wide and 96 - 8 = 88 high. Halving c.x before doubling it keeps
    // both sides equal for odd widths: 9 gives 4 on each side.
    EXPECT_EQ(window->border()->GetRect(), wxRect(c.x / 2, 0, 22 * c.x - 2 * (c.x / 2), 6 * c.y - c.y / 2));
    ASSERT_NE(window->windowCaptionText(), nullptr);

    Attribute frame, field;
    // The same attribute values that open() and windowUnit() gave the window, so the colours are
    // compared with what was sent.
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
    // The handle and the child count must be taken while the window still exists. After the close,
    // the old pointer serves only as a value to look up.
    uint32_t handle = screenObjectHandle(window);
    size_t children = mainFrame->screenPanel()->GetChildren().size();

    ASSERT_EQ(remoteScreenAction(&unit, SCREEN_WINDOW_CLOSE, RowCol(0, 1), 0, 0, nullptr, 0), 0);
    EXPECT_EQ(unit.ufscreenWindow, nullptr);
    EXPECT_EQ(liveScreenWindow(window), nullptr);
    EXPECT_EQ(screenObjectFromHandle(handle), nullptr);
    EXPECT_EQ(mainFrame->screenPanel()->GetChildren().size(), children - 1);

    // Releasing the unit destroys its window as well.
    open(unit, nullptr, 0, "");
    // The unit keeps its number, place and size from above, so it can be opened again without
    // another windowUnit() call.
    ASSERT_NE(liveScreenWindow(unit.ufscreenWindow), nullptr);
    remoteScreenAction(&unit, SCREEN_RELEASE_UNIT, RowCol(), 0, 0, nullptr, 0);
    EXPECT_EQ(unit.ufscreenWindow, nullptr);
    // Same count as after the first close: the second window came and went without leaving a child
    // behind.
    EXPECT_EQ(mainFrame->screenPanel()->GetChildren().size(), children - 1);
}

TEST_F(WxScreenWindow, CaptionMarkersAlignAndCaptionActionReplacesTheCaption)
{
    // A leading < or > selects the side and is not shown; without one the caption is centred. The
    // byte C4 inside a caption appears as a space. That literal is split in two because a hex
    // escape takes every hex digit that follows, so an unsplit B would become part of the escape.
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
        // wxALIGN_LEFT is zero in wxWidgets, so HasFlag could never report it. Left alignment
        // shows only in the absence of the other two flags.
        if (k.alignment == wxALIGN_LEFT)
            EXPECT_FALSE(window->border()->HasFlag(wxALIGN_RIGHT | wxALIGN_CENTRE_HORIZONTAL)) << k.caption;
        else
            EXPECT_TRUE(window->border()->HasFlag(k.alignment)) << k.caption;
        remoteScreenAction(&unit, SCREEN_WINDOW_CLOSE, RowCol(0, 1), 0, 0, nullptr, 0);
    }

    windowUnit(unit, 5, RowCol(3, 3), RowCol(3, 3), 5, 30);
    open(unit, nullptr, 1, SINGLE_BOX + "One");
    Attribute border;
    border.flags = 0x30;
    std::string two = SINGLE_BOX + ">Two";
    // The new text has the same form as at open, frame bytes first and then an optional marker, so
    // the alignment changes along with the words.
    ASSERT_EQ(remoteScreenActionAttr(&unit, SCREEN_WINDOW_CAPTION, RowCol(0, 0), 0, &border, two.c_str(), 0), 0);
    ScreenWindow* window = liveScreenWindow(unit.ufscreenWindow);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->border()->GetLabel(), "Two");
    EXPECT_TRUE(window->border()->HasFlag(wxALIGN_RIGHT));
    // The frame bytes alone leave the window without a caption.
    ASSERT_EQ(remoteScreenActionAttr(&unit, SCREEN_WINDOW_CAPTION, RowCol(0, 0), 0, &border, SINGLE_BOX.c_str(), 0),
              0);
    ASSERT_NE(window->border(), nullptr);
    EXPECT_EQ(window->windowCaptionText(), nullptr);
}

TEST_F(WxScreenWindow, WindowInsideAParentCountsFromItsInteriorAsASibling)
{
    windowUnit(unit, 6, RowCol(2, 4), RowCol(2, 4), 10, 40);
    open(unit, nullptr, 1, SINGLE_BOX + "Parent");
    // The child's position (1, 2) counts from the parent's interior origin (2, 4), which gives the
    // absolute origin (3, 6) that the rectangle below is checked against.
    windowUnit(child, 7, RowCol(1, 2), RowCol(3, 6), 3, 8);
    child.ufparent = &unit;
    open(child, &unit, 0, "");
    ScreenWindow* parent = liveScreenWindow(unit.ufscreenWindow);
    ScreenWindow* window = liveScreenWindow(child.ufscreenWindow);
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(window, nullptr);
    wxSize c = cell();
    // Both windows share one toolkit parent; the nesting exists in the units only, so the child's
    // pixels count from the screen panel.
    EXPECT_EQ(window->GetParent(), parent->GetParent());
    EXPECT_EQ(window->GetRect(), wxRect(6 * c.x, 3 * c.y, 8 * c.x, 3 * c.y));
    EXPECT_EQ(window->interior(), nullptr);
    EXPECT_EQ(window->border(), nullptr);
    // Without a border there is no separate interior, and controls go straight onto the window.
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
    // At most 40 rounds with a pause of 50 ms each, so about two seconds of waiting before the
    // test gives up.
    for (int i = 0; i < 40 && !focused; i++) {
        wxMilliSleep(50);
        mainFrame->Raise();
        processEventsUntilIdle();
        focusMainScreen();
        focused = wxWindow::FindFocus() == window;
    }
    EXPECT_TRUE(focused);
    // Closed here rather than left to TearDown, because the next line checks that the global
    // pointer is cleared with the window.
    remoteScreenAction(&unit, SCREEN_WINDOW_CLOSE, RowCol(0, 1), 0, 0, nullptr, 0);
    EXPECT_EQ(mainScreenWindow, nullptr);
}

}  // namespace
