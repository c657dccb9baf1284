// Cell size from window size, and the character window inside its holder.
#include <gtest/gtest.h>

#include <wx/frame.h>

#include "gui/windows/screenaction.h"
#include "gui/models/sizerlayout.h"
#include "gui/windows/sizerwindow.h"
#include "gui/windows/textwin.h"

TEST(SizerLayoutTest, CellsFillTheWindowUntilTheMinimum)
{
    struct {
        int32_t width, height, minW, minH;
        int32_t cellW, cellH;
        bool scrollX, scrollY;
    } cases[] = {
        // 80 x 25 cells, decoration 4 x 4 without bars, 20 x 20 with bars.
        {804, 404, 0, 0, 10, 16, false, false},
        {804, 404, 8, 16, 10, 16, false, false},
        {404, 450, 8, 16, 8, 17, true, false},    // narrow: minimum width, height less the bar
        {404, 404, 8, 16, 8, 16, true, true},     // the horizontal bar makes the height too small as well
        {804, 204, 8, 16, 9, 16, false, true},    // low: minimum height, width loses the bar's room
        {404, 204, 8, 16, 8, 16, true, true},
        {804, 300, 10, 16, 10, 16, true, true},   // the vertical bar makes the width too small as well
    };
    for (auto& c : cases) {
        SizerLayout l = computeSizerLayout(c.width, c.height, 4, 4, 20, 20, 80, 25, c.minW, c.minH);
        EXPECT_EQ(l.cellWidth, c.cellW) << c.width << "x" << c.height;
        EXPECT_EQ(l.cellHeight, c.cellH) << c.width << "x" << c.height;
        EXPECT_EQ(l.scrollX, c.scrollX) << c.width << "x" << c.height;
        EXPECT_EQ(l.scrollY, c.scrollY) << c.width << "x" << c.height;
    }
}

TEST(WxSizerWindow, TextWinTakesItsCellSizeFromTheHolder)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "sizer");
    auto* sizer = new SizerWindow(frame, 80, 25);
    auto* win = new TextWin(sizer, 25, 80, Attribute());
    minimumCellWidth = 4;
    minimumCellHeight = 8;
    sizer->resizeTo(wxSize(800 + 40, 400 + 40));
    EXPECT_GE(sizer->cellWidth(), 9);
    EXPECT_EQ(win->grid().cellPixelWidth(), sizer->cellWidth());
    EXPECT_EQ(win->GetSize().x, sizer->cellWidth() * 80);
    EXPECT_EQ(win->GetSize().y, sizer->cellHeight() * 25);

    // Below the minimum the cell keeps the minimum width and the view scrolls by whole cells.
    minimumCellWidth = 12;
    sizer->resizeTo(wxSize(500, 440));
    EXPECT_EQ(sizer->cellWidth(), 12);
    EXPECT_TRUE(sizer->currentLayout().scrollX);
    int stepX = 0, stepY = 0;
    sizer->GetScrollPixelsPerUnit(&stepX, &stepY);
    EXPECT_EQ(stepX, 12);

    wxRect r = sizer->pixelRectangle(1, 0, 2, 1, true);
    EXPECT_EQ(r.x, 12 - 3);
    EXPECT_EQ(r.width, 24 + 6);
    minimumCellWidth = minimumCellHeight = 0;
    delete frame;   // at once: the grid it holds must not outlive the test
}
