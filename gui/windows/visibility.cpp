// visibility.cpp - forced visibility: copies of native controls between
// overlapping GUI windows, so that what a window covers or uncovers shows as
// it would in character mode.
//
// A run is a maximal sequence of neighbouring cells of one row with the same
// map value; each run that qualifies becomes one piece of its control
// (makePieceControl): one row high, as wide as the run, its data from the
// run's offset in the control (row offset × width + column offset).
#include "gui/windows/visibility.h"

#include "core/basic.h"
#include "gui/controls/nativecontrol.h"
#include "gui/controls/screencontrol.h"
#include "gui/windows/screenwindow.h"
#include "screen/controltypes.h"

namespace {

// A window's cells: from its absolute origin, as wide and high as inside
// its border.
struct WindowCells {
    RowCol topLeft, bottomRight;
};

WindowCells cellsOf(ScreenWindow* window)
{
    const RowCol at = window->absolutePosition();
    const CellRectangle inside = window->cellRectangle();
    WindowCells cells;
    cells.topLeft = at;
    cells.bottomRight.set(at.row + inside.height - 1, at.column + inside.width - 1);
    return cells;
}

// A window of its own on the screen: neither the interior of a bordered
// window nor a tab page, whose notebook shows one page of several on the
// same cells.
bool isGuiWindow(ScreenWindow* window)
{
    return window->screenWindow() == window && window->windowNumber() != INTERIOR_WINDOW &&
           window->controlTypeOf() == CONTROL_GUI_WINDOW;
}

// The native controls now: pieces made while walking them are not walked.
std::vector<zvNativeControl*> nativeControls()
{
    std::vector<zvNativeControl*> all;
    for (zvSizedArea* area : mainControlContainer()->areas())
        if (zvNativeControl* native = zvNativeControl::asNativeControl(area))
            all.push_back(native);
    return all;
}

bool stillThere(zvNativeControl* native)
{
    for (zvSizedArea* area : mainControlContainer()->areas())
        if (zvNativeControl::asNativeControl(area) == native)
            return true;
    return false;
}

struct Area {
    RowCol topLeft, bottomRight;
    int32_t width() const { return bottomRight.column - topLeft.column + 1; }
    int32_t at(const std::vector<int32_t>& map, int32_t row, int32_t column) const
    {
        return map[static_cast<size_t>((row - topLeft.row) * width() + column - topLeft.column)];
    }
};

// Calls piece(row, first column, count, value) for each run of the map over
// the cells of the control that lie in the area.
template <typename Piece>
void forEachRun(zvNativeControl* native, const Area& area, const std::vector<int32_t>& map, Piece piece)
{
    RowCol top, bottom;
    native->cornerCells(&top, &bottom);
    const int32_t firstRow = maxOf(top.row, area.topLeft.row), lastRow = minOf(bottom.row, area.bottomRight.row);
    const int32_t firstColumn = maxOf(top.column, area.topLeft.column);
    const int32_t lastColumn = minOf(bottom.column, area.bottomRight.column);
    for (int32_t row = firstRow; row <= lastRow; row++) {
        for (int32_t column = firstColumn; column <= lastColumn;) {
            const int32_t value = area.at(map, row, column);
            int32_t end = column + 1;
            while (end <= lastColumn && area.at(map, row, end) == value)
                end++;
            piece(row, column, end - column, value);
            column = end;
        }
    }
}

// A piece of the control over count cells from the absolute cell, in the
// window whose absolute origin is origin.
void pieceOf(zvNativeControl* native, ScreenWindow* window, RowCol origin, int32_t row, int32_t column,
             int32_t count)
{
    RowCol top, bottom;
    native->cornerCells(&top, &bottom);
    const int32_t width = bottom.column - top.column + 1;
    const int32_t offset = (row - top.row) * width + column - top.column;
    native->makePieceControl(window, RowCol(row - origin.row, column - origin.column), count, offset);
}

}  // namespace

ScreenWindow* windowAtCell(RowCol cell, RowCol* origin, CellRectangle* cells)
{
    ScreenWindow* found = nullptr;
    for (ScreenWindow* window : liveScreenWindows()) {
        if (!isGuiWindow(window))
            continue;
        const WindowCells in = cellsOf(window);
        if (cell.row >= in.topLeft.row && cell.row <= in.bottomRight.row && cell.column >= in.topLeft.column &&
            cell.column <= in.bottomRight.column) {
            found = window;
            *origin = in.topLeft;
            *cells = window->cellRectangle();
        }
    }
    return found;
}

std::vector<int32_t> coverageMap(int32_t leftOut, RowCol topLeft, RowCol bottomRight)
{
    const Area area{topLeft, bottomRight};
    const int32_t rows = maxOf(bottomRight.row - topLeft.row + 1, 0), columns = maxOf(area.width(), 0);
    std::vector<int32_t> map(static_cast<size_t>(rows) * static_cast<size_t>(columns), 0);
    for (ScreenWindow* window : liveScreenWindows()) {
        if (!isGuiWindow(window) || window->windowNumber() == leftOut)
            continue;
        const WindowCells in = cellsOf(window);
        for (int32_t row = maxOf(in.topLeft.row, topLeft.row); row <= minOf(in.bottomRight.row, bottomRight.row); row++)
            for (int32_t column = maxOf(in.topLeft.column, topLeft.column);
                 column <= minOf(in.bottomRight.column, bottomRight.column); column++)
                map[static_cast<size_t>((row - topLeft.row) * columns + column - topLeft.column)] =
                    window->windowNumber();
    }
    return map;
}

std::vector<ScreenWindow*> windowTable()
{
    std::vector<ScreenWindow*> table(VISIBILITY_WINDOWS, nullptr);
    for (ScreenWindow* window : liveScreenWindows())
        if (isGuiWindow(window) && window->windowNumber() >= 0 && window->windowNumber() < VISIBILITY_WINDOWS)
            table[static_cast<size_t>(window->windowNumber())] = window;
    return table;
}

void copyCoveredControls(ScreenWindow* newWindow)
{
    const WindowCells in = cellsOf(newWindow);
    const Area area{in.topLeft, in.bottomRight};
    const int32_t number = newWindow->windowNumber();
    // What was topmost at each cell before the window opened.
    const std::vector<int32_t> map = coverageMap(number, in.topLeft, in.bottomRight);
    for (zvNativeControl* native : nativeControls()) {
        if (!controlKindHas(native->controlTypeOf(), KIND_COPIED_ON_TOP) || native->screenNumOf() == number)
            continue;
        const int32_t own = native->screenNumOf();
        forEachRun(native, area, map, [&](int32_t row, int32_t column, int32_t count, int32_t value) {
            if (value == own)
                pieceOf(native, newWindow, in.topLeft, row, column, count);
        });
    }
}

void copyControlsBeneath(ScreenWindow* closingWindow)
{
    enum { NOTHING_TO_DO = INTERIOR_WINDOW };
    const WindowCells in = cellsOf(closingWindow);
    const Area area{in.topLeft, in.bottomRight};
    const int32_t number = closingWindow->windowNumber();
    // The window beneath each cell; nothing where another window lies on
    // the closing one.
    std::vector<int32_t> map = coverageMap(number, in.topLeft, in.bottomRight);
    const std::vector<int32_t> top = coverageMap(-1, in.topLeft, in.bottomRight);
    for (size_t i = 0; i < map.size(); i++)
        if (top[i] != number)
            map[i] = NOTHING_TO_DO;
    const std::vector<ScreenWindow*> table = windowTable();
    // The controls beneath lose the columns the pieces will cover. Tab pages
    // and containers are never cut: window files may still use their pages.
    for (zvNativeControl* native : nativeControls()) {
        if (isWindowFrameType(native->controlTypeOf()) || native->screenNumOf() == number || !stillThere(native))
            continue;
        const int32_t own = native->screenNumOf();
        RowCol controlTop, controlBottom;
        native->cornerCells(&controlTop, &controlBottom);
        const int32_t overlapLeft = maxOf(controlTop.column, in.topLeft.column);
        const int32_t overlapRight = minOf(controlBottom.column, in.bottomRight.column);
        bool cut = false;
        forEachRun(native, area, map, [&](int32_t, int32_t, int32_t, int32_t value) {
            if (cut || value != own)
                return;
            cut = true;
            const int32_t firstColumn = native->screenControl()->column + overlapLeft - controlTop.column;
            native->cutColumns(firstColumn, overlapRight - overlapLeft + 1);
        });
    }
    for (zvNativeControl* native : nativeControls()) {
        if (!controlKindHas(native->controlTypeOf(), KIND_COPIED_ON_TOP) || native->screenNumOf() != number)
            continue;
        forEachRun(native, area, map, [&](int32_t row, int32_t column, int32_t count, int32_t value) {
            if (value == NOTHING_TO_DO || value < 0 || value >= VISIBILITY_WINDOWS)
                return;
            ScreenWindow* beneath = table[static_cast<size_t>(value)];
            if (beneath)
                pieceOf(native, beneath, cellsOf(beneath).topLeft, row, column, count);
        });
    }
}
