// sizerwindow.cpp - the character window's scrolled holder.
#include "gui/windows/sizerwindow.h"

#include "core/basic.h"
#include "core/process.h"
#include "gui/toolkit/eventloop.h"

// Fits a grid of columns by rows cells into a scrolled window. The constructor measures the room
// the window's edges take without and with scroll bars; each size event hands both measures to
// computeSizerLayout, and the resulting cell size sets the virtual size, the scroll steps and the
// place of the registered area. pixelRectangle converts with that same layout, so its results go
// stale at the next resize.
wxBEGIN_EVENT_TABLE(SizerWindow, wxScrolledWindow)
    EVT_SIZE(SizerWindow::onSize)
wxEND_EVENT_TABLE()

SizerWindow::SizerWindow(wxWindow* parent, int32_t widthInChars, int32_t heightInChars)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(100, 100), wxHSCROLL | wxVSCROLL),
      columns(widthInChars), rows(heightInChars)
{
    if (widthInChars == 0)
        zvassert("widthInChars", "sizerwindow", __LINE__);
    if (heightInChars == 0)
        zvassert("heightInChars", "sizerwindow", __LINE__);
    // Must come before the large virtual size, which brings up both scroll bars.
    decoration = GetSize() - GetClientSize();
    SetVirtualSize(10000, 10000);
    SetScrollRate(10, 10);
    processEventsUntilIdle();
    decorationWithBars = GetSize() - GetClientSize();
    // Scroll bars that do not take room (overlay bars) leave both the same.
    if (decorationWithBars.x < decoration.x)
        decorationWithBars.x = decoration.x;
    if (decorationWithBars.y < decoration.y)
        decorationWithBars.y = decoration.y;
}

void SizerWindow::addSizedArea(SizedCells* area)
{
    // The area is not placed until the next resizeTo, which calls through this pointer.
    sizedArea = area;
}

void SizerWindow::removeSizedArea(SizedCells* area)
{
    if (sizedArea != area)
        zvassert("SizerWindow::sizedArea == sizedArea", "sizerwindow", __LINE__);
    sizedArea = nullptr;
}

wxRect SizerWindow::pixelRectangle(int32_t column, int32_t row, int32_t width, int32_t height, bool widen) const
{
    wxRect r(column * layout.cellWidth, row * layout.cellHeight, width * layout.cellWidth, height * layout.cellHeight);
    if (widen) {
        // With cells 8 wide, column 2 moves from 16 to 13; column 0 cannot move left and only
        // gains 3 on the right.
        int32_t shift = minOf(column * layout.cellWidth, 3);
        r.x -= shift;
        r.width += shift + 3;
    }
    return r;
}

void SizerWindow::resizeTo(const wxSize& size)
{
    layout = computeSizerLayout(size.x, size.y, decoration.x, decoration.y, decorationWithBars.x, decorationWithBars.y,
                                columns, rows, minimumCellWidth, minimumCellHeight);
    SetVirtualSize(layout.cellWidth * columns, layout.cellHeight * rows);
    SetScrollRate(layout.scrollX ? layout.cellWidth : 0, layout.scrollY ? layout.cellHeight : 0);
    int viewX, viewY;
    GetViewStart(&viewX, &viewY);
    // Children are placed relative to the scrolled view, so the area's origin is right only while
    // unscrolled.
    Scroll(0, 0);
    if (sizedArea)
        sizedArea->placeCells(pixelRectangle(0, 0, columns, rows, false), layout.cellWidth, layout.cellHeight);
    Scroll(viewX, viewY);
}

void SizerWindow::onSize(wxSizeEvent& event)
{
    resizeTo(event.GetSize());
    event.Skip();
}
