// Tests of the terminal's character grid, without a window.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/zvalloc.h"
#include "gui/models/textgrid.h"

namespace {
// Records what the grid reports to its window.
struct RecordingView : GridView {
    // One cellsWritten call as received; left and right tell whether the cell just before or after
    // the written run is three-dimensional.
    struct Write { int32_t row, column, count; bool left, right; };
    std::vector<Write> writes;
    int whole = 0, scrolls = 0, carets = 0;
    void cellsWritten(int32_t r, int32_t c, int32_t n, bool l, bool rt) override { writes.push_back({r, c, n, l, rt}); }
    void gridChanged() override { whole++; }
    void rowsScrolled(int32_t, int32_t, int32_t, int32_t, bool) override { scrolls++; }
    void caretChanged() override { carets++; }
    bool setTerminalFont(const char*, bool) override { return false; }
    void setLineDrawStyle(int32_t) override {}
};

Attribute attr(int32_t flags)
{
    Attribute a;
    a.flags = flags;
    return a;
}

// The string gets its full length first, because readChars writes straight into its buffer.
std::string rowText(const TextGrid& grid, int row, int column, int count)
{
    std::string s(count, ' ');
    grid.readChars(row, column, count, reinterpret_cast<uint8_t*>(s.data()));
    return s;
}

const uint8_t* bytes(const char* s)
{
    return reinterpret_cast<const uint8_t*>(s);
}

class TextGridTest : public ::testing::Test {
protected:
    TextGrid grid{4, 10, attr(7)};
    RecordingView view;
    // The view is attached after the grid is built, so the recorded calls come from the test's own
    // actions.
    void SetUp() override { grid.setView(&view); }
};
}

TEST_F(TextGridTest, WritesAreCutAtTheLastCell)
{
    grid.putText(4, 0, 5, bytes("ABCDE"), attr(1), 0);   // index R × C
    EXPECT_TRUE(view.writes.empty());
    // Row 3, column 9 is index 39, the last of 40 cells, so one of the ten characters is written
    // and reported.
    grid.putText(3, 9, 10, bytes("0123456789"), attr(1), 0);
    ASSERT_EQ(view.writes.size(), 1u);
    EXPECT_EQ(view.writes[0].count, 1);
    EXPECT_EQ(grid.charAt(3, 9), '0');
    EXPECT_EQ(grid.attributeAt(3, 9).flags, 1);
}

TEST_F(TextGridTest, WriteAcrossRowsIsReportedPerRowAndOnlyThoseCells)
{
    // Two cells are left in row 0 from column 8; "YZ" continues at the start of row 1 as a second
    // report.
    grid.putText(0, 8, 4, bytes("WXYZ"), attr(2), 55);
    ASSERT_EQ(view.writes.size(), 2u);
    EXPECT_EQ(view.writes[0].row, 0);
    EXPECT_EQ(view.writes[0].column, 8);
    EXPECT_EQ(view.writes[0].count, 2);
    EXPECT_EQ(view.writes[1].row, 1);
    EXPECT_EQ(view.writes[1].column, 0);
    EXPECT_EQ(view.writes[1].count, 2);
    EXPECT_EQ(rowText(grid, 1, 0, 2), "YZ");
    EXPECT_EQ(grid.hotSpotAt(1, 1), 55);
}

TEST_F(TextGridTest, ThreeDimensionalNeighboursAreFlagged)
{
    grid.setAttributes(0, 3, 1, attr(ATTR_3D_CELL), 0);
    // Drops any report made by setAttributes, so that only the text write is counted.
    view.writes.clear();
    // The write covers columns 4 and 5: its left neighbour, column 3, has the flag and its right
    // one, column 6, has not.
    grid.putText(0, 4, 2, bytes("ab"), attr(7), 0);
    ASSERT_EQ(view.writes.size(), 1u);
    EXPECT_TRUE(view.writes[0].left);
    EXPECT_FALSE(view.writes[0].right);
}

TEST_F(TextGridTest, OverwritingFirstHalfOfDropButtonBlanksSecondHalf)
{
    grid.putDropButton(1, 4, attr(3), 0x4100);
    EXPECT_EQ(rowText(grid, 1, 4, 2), "\xFE\xFE");
    // Only column 4 is written, yet the button's other half in column 5 must turn blank, or half a
    // button would stay on the screen.
    grid.putText(1, 4, 1, bytes("x"), attr(7), 0);
    EXPECT_EQ(rowText(grid, 1, 4, 2), "x ");
    // A button in the last column is one cell.
    grid.putDropButton(2, 9, attr(3), 1);
    EXPECT_EQ(grid.charAt(2, 9), 254);
    // The cell that follows (2, 9) by index is the first of row 3; the button must not run over
    // into it.
    EXPECT_EQ(grid.charAt(3, 0), ' ');
    grid.clearDropButtonHotSpots();
    EXPECT_EQ(grid.hotSpotAt(2, 9), 0);
}

TEST_F(TextGridTest, FillWithoutAttributeKeepsEachCellsAttribute)
{
    // Three runs of equal attributes, columns 0 to 2, 3 to 6 and 7 to 9, give the three writes
    // expected below. Hot spot 9 is set so that its reset to 0 can be seen.
    const int32_t flags[10] = {1, 1, 1, 2, 2, 2, 2, 3, 3, 3};
    for (int k = 0; k < 10; k++)
        grid.setAttributes(2, k, 1, attr(flags[k]), 9);
    view.writes.clear();
    grid.fill(2, 0, 10, '*', nullptr);
    EXPECT_EQ(rowText(grid, 2, 0, 10), "**********");
    for (int k = 0; k < 10; k++) {
        EXPECT_EQ(grid.attributeAt(2, k).flags, flags[k]) << k;
        EXPECT_EQ(grid.hotSpotAt(2, k), 0);
    }
    EXPECT_EQ(view.writes.size(), 3u);   // one write per run
    Attribute reverse = attr(0x70);
    // Of the 99 cells asked for, only the five up to the end of the last row exist.
    grid.fill(3, 5, 99, '-', &reverse);
    EXPECT_EQ(rowText(grid, 3, 5, 5), "-----");
    EXPECT_EQ(grid.attributeAt(3, 9).flags, 0x70);
}

TEST_F(TextGridTest, ScrollUpBlanksWithBottomRightAndScrollDownWithTopLeft)
{
    for (int r = 0; r < 4; r++)
        grid.putText(r, 0, 10, bytes(std::string(10, 'a' + r).c_str()), attr(r + 1), 0);
    grid.setAttributes(3, 6, 1, attr(0x70), 0x300);   // bottom-right of the rectangle
    // Moves rows 1 to 3 up by one, in columns 2 to 6 only: row 1 keeps its 'b' outside them and
    // gets 'c' inside. The freed cells of row 3 take the attribute and hot spot that (3, 6) had
    // before the scroll.
    grid.scrollUp(1, 1, 2, 3, 6);
    EXPECT_EQ(rowText(grid, 1, 0, 10), "bbcccccbbb");
    EXPECT_EQ(rowText(grid, 3, 0, 10), "dd     ddd");
    EXPECT_EQ(grid.attributeAt(3, 2).flags, 0x70);
    EXPECT_EQ(grid.hotSpotAt(3, 4), 0x300);
    EXPECT_EQ(grid.attributeAt(0, 2).flags, 1);   // outside the rectangle

    grid.setAttributes(0, 0, 1, attr(0x17), 0);
    // Two rows down over the whole grid: the 'a' row goes from row 0 to row 2, and both freed rows
    // take the 0x17 of the top-left cell.
    grid.scrollDown(2, 0, 0, 3, 9);
    EXPECT_EQ(rowText(grid, 0, 0, 10), "          ");
    EXPECT_EQ(rowText(grid, 1, 0, 10), "          ");
    EXPECT_EQ(rowText(grid, 2, 0, 10), "aaaaaaaaaa");
    EXPECT_EQ(grid.attributeAt(1, 9).flags, 0x17);
    // Two calls but three reports, matching the 1 + 2 rows moved.
    EXPECT_EQ(view.scrolls, 3);
}

TEST_F(TextGridTest, DeleteAndInsertMoveCharactersAcrossFieldRows)
{
    // A field in columns 2..5 of rows 0 and 1.
    grid.putText(0, 2, 4, bytes("ABCD"), attr(1), 0);
    grid.putText(1, 2, 4, bytes("EFGH"), attr(2), 0);
    // The range runs from (0, 3) to (0, 5) and on through (1, 2) to (1, 4). 'E' moves up to the
    // end of row 0, (1, 4) becomes blank, and 'H' in (1, 5) lies beyond the range and stays.
    grid.deleteChar(0, 3, 2, 5, 5);   // the cell and 5 further cells
    EXPECT_EQ(rowText(grid, 0, 0, 10), "  ACDE    ");
    EXPECT_EQ(rowText(grid, 1, 0, 10), "  FG H    ");
    // The characters moved but the attributes did not: the blanked cell still has that of row 1.
    EXPECT_EQ(grid.attributeAt(1, 4).flags, 2);

    // D, E, F and G each move on one cell, and G lands on the blank in (1, 4). 'H' stays, so the 5
    // counts the starting cell here, unlike in deleteChar, where it counts the cells after it.
    grid.insertBlank(0, 4, 2, 5, 5);
    EXPECT_EQ(rowText(grid, 0, 0, 10), "  AC D    ");
    EXPECT_EQ(rowText(grid, 1, 0, 10), "  EFGH    ");   // the field's last blank is lost
}

TEST_F(TextGridTest, SaveAndRestoreWholeScreenAndRegion)
{
    // Each save allocates and its restore frees, so a saved screen can be restored once only; an
    // equal count at the end shows that nothing is left over.
    size_t before = zvAllocatedBlockCount();
    grid.putText(1, 1, 3, bytes("abc"), attr(5), 42);
    SavedScreen* whole = grid.saveScreen();
    SavedScreen* region = grid.saveRegion(1, 1, 2, 3);
    grid.clearScreen(attr(7));
    EXPECT_EQ(rowText(grid, 1, 1, 3), "   ");
    // The target has the same size as the saved region, two rows by three columns; hot spots and
    // attributes move with the characters.
    grid.restoreRegion(region, 2, 5, 3, 7);   // somewhere else
    EXPECT_EQ(rowText(grid, 2, 5, 3), "abc");
    EXPECT_EQ(grid.hotSpotAt(2, 6), 42);
    EXPECT_EQ(grid.attributeAt(2, 7).flags, 5);
    // Restored last, so it also wipes out the copy just placed at (2, 5).
    grid.restoreScreen(whole);
    EXPECT_EQ(rowText(grid, 1, 1, 3), "abc");
    EXPECT_EQ(rowText(grid, 2, 5, 3), "   ");
    EXPECT_EQ(zvAllocatedBlockCount(), before);   // restores free the blocks
    // A region reaching below the screen saves what lies on it.
    SavedScreen* low = grid.saveRegion(3, 0, 5, 2);
    // Given the same rectangle, the restore has to cut it to row 3 just as the save did.
    grid.restoreRegion(low, 3, 0, 5, 2);
    EXPECT_EQ(zvAllocatedBlockCount(), before);
}

TEST(TextGridCaret, ShapeGivesPixelGeometryOfTheCell)
{
    TextGrid grid(24, 80, Attribute());
    grid.setCellSize(8, 16);
    // The high byte is the first line, 11, and the low byte the last, 12, which makes a height of
    // 2. The top is 13 and not 11, so shape lines are not pixel offsets in the 16-pixel cell.
    grid.setCaretShape(0x0B0C);
    EXPECT_EQ(grid.caretHeight(), 2);
    EXPECT_EQ(grid.caretTop(), 13);
    EXPECT_EQ(grid.caretWidth(), 8);
    grid.moveCaret(30, 100);   // cut to the last row and column
    EXPECT_EQ(grid.caretPosition(), RowCol(23, 79));
    // The pixel position adds the caret's top to that of its row: 368 + 13 = 381.
    EXPECT_EQ(grid.caretPixelY(), 23 * 16 + 13);
    grid.setCaretShape(0x000D);   // a full block stays inside the cell
    EXPECT_EQ(grid.caretTop(), 0);
    EXPECT_EQ(grid.caretHeight(), 16);
}
