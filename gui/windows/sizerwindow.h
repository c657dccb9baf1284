// sizerwindow.h - the scrolled window that holds the character window and
// gives its cells their pixel size.
#pragma once

#include <wx/scrolwin.h>

#include "gui/models/sizerlayout.h"

// What a SizerWindow asks of the window it holds; the character window
// implements it.
class SizedCells {
public:
    // The window goes to its pixels and its cells take their new size.
    virtual void placeCells(const wxRect& pixels, int32_t cellWidth, int32_t cellHeight) = 0;

protected:
    ~SizedCells() = default;
};

class SizerWindow : public wxScrolledWindow {
public:
    SizerWindow(wxWindow* parent, int32_t columns, int32_t rows);

    void addSizedArea(SizedCells* area);
    void removeSizedArea(SizedCells* area);
    int32_t cellWidth() const { return layout.cellWidth; }
    int32_t cellHeight() const { return layout.cellHeight; }
    const SizerLayout& currentLayout() const { return layout; }
    // The pixels of a cell rectangle; widen reaches up to 3 pixels to the
    // left and 3 to the right (for glyphs that overhang their cell).
    wxRect pixelRectangle(int32_t column, int32_t row, int32_t width, int32_t height, bool widen) const;
    // Recomputes the cell size for a window size and lays the area out again.
    void resizeTo(const wxSize& size);

private:
    void onSize(wxSizeEvent& event);

    SizedCells* sizedArea = nullptr;
    int32_t columns, rows;
    wxSize decoration, decorationWithBars;
    SizerLayout layout;
    wxDECLARE_EVENT_TABLE();
};
