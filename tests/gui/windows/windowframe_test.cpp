// windowframe_test.cpp - frames of window units on the character grid:
// border, caption, shadow and the cells given back at closing.
#include <string>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "gui/windows/windowframe.h"
#include "../terminalfixture.h"

namespace {

// The single-line box characters and a caption.
std::string singleBox(const std::string& caption)
{
    // The eight edge characters run clockwise from the top left corner: corner, top, corner,
    // right, corner, bottom, corner, left. The caption follows directly after them.
    return std::string("\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3") + caption;
}

// Runs the frame routines on one window unit, over a grid whose rows are each filled with their
// own letter, so any cell shows whether it was drawn over, kept or restored.
class WindowFrameTest : public TerminalTest {
protected:
    void SetUp() override
    {
        TerminalTest::SetUp();
        border.flags = 0x1E;
        // Something under every window to see it come back.
        for (int r = 0; r < 24; r++) {
            // Row 0 holds 'a', row 4 'e' and row 23 'x'; the literals expected below rely on this.
            std::string row(80, static_cast<char>('a' + r));
            terminalGrid->putText(r, 0, 80, reinterpret_cast<const uint8_t*>(row.data()), unit.ufattr, 0);
        }
    }
    void TearDown() override
    {
        // Some tests end with their window still open, so the cells saved at opening are released
        // here, before the base fixture is torn down.
        freeSavedScreen(unit.ufssave);
        unit.ufssave = nullptr;
        TerminalTest::TearDown();
    }
    // The position matters only when closing: a non-zero packed value asks for the covered cells
    // back, while the default leaves the screen alone.
    int action(int code, int shadow, const std::string& spec, RowCol position = RowCol())
    {
        if (code == SCREEN_WINDOW_CLOSE)
            return screenWindowClose(&unit, position.packed() != 0);
        return screenWindowFrame(&unit, code, {.border = spec.c_str(), .attribute = &border, .shadow = shadow});
    }
    Attribute border;
};

TEST_F(WindowFrameTest, BorderFlagsFollowTheRoomForTheShadow)
{
    // In the flags, 1 stands for a border, 2 for a shadow asked for, 4 for its right column and 8
    // for its bottom row. An empty specification gives 0 even when a shadow is requested. In the
    // first case the interior ends at row 21 and the border at 22, so a shadow on row 23, the last
    // one, is already refused.
    struct Case { int row, column, rows, columns, shadow; const char* spec; int flags; } cases[] = {
        {15, 5, 7, 40, 1, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3", 1 | 2 | 4},  // bottom row does not fit
        {5, 5, 5, 10, 1, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3", 1 | 2 | 4 | 8},
        {5, 5, 5, 10, 0, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3", 1},
        {5, 5, 5, 10, 1, "", 0},
        {2, 40, 5, 38, 1, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3", 1 | 2 | 8},   // end column 77 + 3 is not below 80
    };
    for (const Case& c : cases) {
        window(c.row, c.column, c.rows, c.columns);
        setBorderFlags(&unit, c.shadow, c.spec);
        EXPECT_EQ(unit.ufborder, c.flags) << c.row << "," << c.column;
    }
}

TEST_F(WindowFrameTest, OpeningDrawsBorderCaptionAndRightShadowOnly)
{
    window(15, 5, 7, 40);
    ASSERT_EQ(action(SCREEN_WINDOW_OPEN, 1, singleBox("Title")), 0);
    // Centring rounds down on the left: (40 - 5) / 2 = 17 line characters before the caption,
    // which leaves 18 after it.
    EXPECT_EQ(text(14, 4, 42), "\xDA" + std::string(17, '\xC4') + "Title" + std::string(18, '\xC4') + "\xBF");
    EXPECT_EQ(text(18, 4, 1), "\xB3");
    EXPECT_EQ(text(18, 45, 1), "\xB3");
    EXPECT_EQ(text(22, 4, 42), "\xC0" + std::string(40, '\xC4') + "\xD9");
    EXPECT_EQ(flagsAt(14, 4), 0x1E);
    // The right shadow column darkens and keeps its characters.
    for (int r = 15; r <= 22; r++) {
        EXPECT_EQ(flagsAt(r, 46), 8) << r;
        EXPECT_EQ(text(r, 46, 1), std::string(1, static_cast<char>('a' + r)));
    }
    // No bottom shadow: row 23 is untouched.
    EXPECT_EQ(flagsAt(23, 10), 0x1F);
    // The interior is not cleared by the frame.
    EXPECT_EQ(text(16, 10, 3), "qqq");
}

TEST_F(WindowFrameTest, BottomShadowCoversOneRowBelowTheFrame)
{
    window(5, 5, 5, 10);
    ASSERT_EQ(action(SCREEN_WINDOW_OPEN, 1, singleBox("")), 0);
    // The frame's bottom edge is row 10. The shadow below it starts one column right of the
    // frame's left edge (4) and ends under the right shadow column (16).
    for (int c = 5; c <= 16; c++)
        EXPECT_EQ(flagsAt(11, c), 8) << c;
    EXPECT_EQ(flagsAt(11, 4), 0x1F);
    EXPECT_EQ(flagsAt(11, 17), 0x1F);
}

TEST_F(WindowFrameTest, CaptionPlacement)
{
    // Offsets count from the first interior column, 5. The marker is not drawn but counts in the
    // length for '>': 10 - 6 - 1 = 3 puts "Right" in columns 8 to 12. A centred "Mid" gets (10 -
    // 3) / 2 = 3.
    struct Case { const char* caption; int offset; std::string shown; } cases[] = {
        {"<Left", 1, "Left"},
        {">Right", 10 - 6 - 1, "Right"},
        {"Mid", 3, "Mid"},
        {"ABCDEFGHIJKLMN", 0, "ABCDEFGHIJ"},   // cut to the width, right after the corner
        {">ABCDEFGHI", 0, "ABCDEFGHI"},        // one short of the width keeps off the corner
    };
    for (const Case& c : cases) {
        window(5, 5, 5, 10);
        ASSERT_EQ(action(SCREEN_WINDOW_OPEN, 0, singleBox(c.caption)), 0);
        EXPECT_EQ(text(4, 5 + c.offset, static_cast<int>(c.shown.size())), c.shown) << c.caption;
        EXPECT_EQ(text(4, 4, 1), "\xDA") << c.caption;
        EXPECT_EQ(text(4, 15, 1), "\xBF") << c.caption;
        // All cases share one unit, so each window is closed, with its cells put back, before the
        // next one opens.
        ASSERT_EQ(action(SCREEN_WINDOW_CLOSE, 0, "", RowCol(0, 1)), 0);
    }
}

TEST_F(WindowFrameTest, ClosingGivesBackWhatWasUnderTheFrameAndShadow)
{
    window(5, 5, 5, 10);
    ASSERT_EQ(action(SCREEN_WINDOW_OPEN, 1, singleBox("T")), 0);
    // Text written inside the window after opening must vanish as well, since the saved area
    // includes the interior.
    terminalGrid->putText(5, 5, 3, reinterpret_cast<const uint8_t*>("xyz"), border, 0);
    ASSERT_EQ(action(SCREEN_WINDOW_CLOSE, 0, "", RowCol(0, 1)), 0);
    EXPECT_EQ(unit.ufssave, nullptr);
    // The range spans the top border (4) to the bottom shadow (11), and column 17 lies just
    // outside the shadow.
    for (int r = 4; r <= 11; r++) {
        EXPECT_EQ(text(r, 0, 80), std::string(80, static_cast<char>('a' + r))) << r;
        for (int c = 4; c <= 17; c++)
            EXPECT_EQ(flagsAt(r, c), 0x1F) << r << "," << c;
    }
}

TEST_F(WindowFrameTest, ClosingWithPositionZeroLeavesTheScreenAsItIs)
{
    window(5, 5, 5, 10);
    ASSERT_EQ(action(SCREEN_WINDOW_OPEN, 0, singleBox("")), 0);
    ASSERT_EQ(action(SCREEN_WINDOW_CLOSE, 0, ""), 0);
    // The saved cells are released even though they are not put back.
    EXPECT_EQ(unit.ufssave, nullptr);
    EXPECT_EQ(text(4, 4, 1), "\xDA");
}

TEST_F(WindowFrameTest, CaptionChangeNeedsTheShadowTheWindowWasOpenedWith)
{
    window(5, 5, 5, 10);
    ASSERT_EQ(action(SCREEN_WINDOW_OPEN, 0, singleBox("One")), 0);
    EXPECT_EQ(action(SCREEN_WINDOW_CAPTION, 1, singleBox("Two")), ERR_BORDER_SPEC);
    EXPECT_EQ(text(4, 8, 3), "One");
    EXPECT_EQ(action(SCREEN_WINDOW_CAPTION, 0, singleBox("<Two")), 0);
    // The whole top edge is redrawn: "One" stood in columns 8 to 10, and column 9 is a line
    // character again.
    EXPECT_EQ(text(4, 5, 5), "\xC4Two\xC4");
}

TEST_F(WindowFrameTest, ShortSpecificationIsRefusedAndSavesNothing)
{
    window(5, 5, 5, 10);
    // Three of the eight edge characters are too few, and the refusal comes before any cell is
    // saved or drawn.
    EXPECT_EQ(action(SCREEN_WINDOW_OPEN, 0, "\xDA\xC4\xBF"), ERR_BORDER_SPEC);
    EXPECT_EQ(unit.ufssave, nullptr);
    EXPECT_EQ(text(4, 4, 3), "eee");
}

TEST_F(WindowFrameTest, WindowWithoutBorderSavesOnlyItsCells)
{
    window(5, 5, 5, 10);
    ASSERT_EQ(action(SCREEN_WINDOW_OPEN, 1, ""), 0);
    EXPECT_EQ(unit.ufborder, 0);
    ASSERT_NE(unit.ufssave, nullptr);
    // The saved area equals the window itself, with no extra rows or columns for a border or for
    // the requested shadow.
    EXPECT_EQ(unit.ufssave->top, 5);
    EXPECT_EQ(unit.ufssave->rows, 5);
    EXPECT_EQ(unit.ufssave->columns, 10);
    EXPECT_EQ(text(4, 4, 3), "eee");
}

}  // namespace
