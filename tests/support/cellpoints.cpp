// cellpoints.cpp - screen cells in a grab of the main window.
#include "support/cellpoints.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "support/windowshot.h"

namespace {

// The cell area of a grab: its top (below the menu bar) and the size of a
// cell.
struct CellArea {
    int top = 0, cellWidth = 0, cellHeight = 0;
};

}  // namespace

// Holds when red, green and blue are each at most 192; the top byte is ignored.
static bool dark(uint32_t p)
{
    return (p >> 16 & 0xFF) <= 192 && (p >> 8 & 0xFF) <= 192 && (p & 0xFF) <= 192;
}

static CellArea darkCellArea(const WindowShot& shot)
{
    CellArea area;
    while (area.top < shot.height && !dark(shot.pixel(0, area.top)))
        area.top++;
    // With no dark pixel in the column the cell size stays 0, and cellArea turns to panelCellArea.
    if (area.top >= shot.height)
        return area;
    int down = 0, across = 0;
    while (area.top + down < shot.height && dark(shot.pixel(0, area.top + down)))
        down++;
    while (across < shot.width && dark(shot.pixel(across, area.top)))
        across++;
    // The dark run spans 80 columns and 24 rows, so 640 by 384 pixels give cells of 8 by 16; a run
    // under 80 pixels across gives width 0.
    area.cellWidth = across / 80;
    area.cellHeight = down / 24;
    return area;
}

static CellArea panelCellArea(const WindowShot& shot)
{
    CellArea area;
    const uint32_t panel = shot.pixel(0, shot.height - 1);
    area.top = shot.height - 1;
    while (area.top > 0 && shot.pixel(0, area.top - 1) == panel)
        area.top--;
    area.cellWidth = shot.width / 80;
    // The left edge of column 7, which crosses text boxes that start at column 2.
    const int x = 6 * area.cellWidth;
    int first = area.top;
    while (first < shot.height && shot.pixel(x, first) == panel)
        first++;
    int last = first;
    // Up to three panel-coloured pixels in a row count as a gap within the boxes; a fourth ends
    // the scan, with last on the final box pixel.
    for (int y = first; y < shot.height && y < first + 200; y++)
        if (shot.pixel(x, y) != panel)
            last = y;
        else if (y > last + 3)
            break;
    area.cellHeight = (last - first + 1) / 2;
    // The boxes begin two cells below the top.
    if (area.cellHeight <= 0 || std::abs(area.top + 2 * area.cellHeight - first) > 2)
        area.cellHeight = 0;
    return area;
}

// The window keeps its size through a run: the first area found serves
// every later grab.
static CellArea cellArea(const WindowShot& shot)
{
    static CellArea found;
    if (found.cellHeight > 0)
        return found;
    CellArea area = darkCellArea(shot);
    if (area.cellWidth <= 0 || area.cellHeight <= 0)
        area = panelCellArea(shot);
    // Only a complete size is kept, so after a failure the next grab is measured afresh.
    if (area.cellWidth > 0 && area.cellHeight > 0)
        found = area;
    return area;
}

std::string pointOf(const std::string& name, const WindowShot& shot)
{
    const CellArea area = cellArea(shot);
    if (area.cellWidth <= 0 || area.cellHeight <= 0)
        return "";
    int r = 0, c = 0, j = 0;
    // With top 28 and cells of 8 by 16, cell_3_2 gives x 8 + 4 = 12 and y 28 + 32 + 8 = 68.
    if (sscanf(name.c_str(), "cell_%d_%d", &r, &c) == 2)
        return std::to_string((c - 1) * area.cellWidth + area.cellWidth / 2) + " " +
               std::to_string(area.top + (r - 1) * area.cellHeight + area.cellHeight / 2);
    if (sscanf(name.c_str(), "button_%d", &r) == 1) {
        const int y = area.top + (r - 1) * area.cellHeight + area.cellHeight / 2;
        const uint32_t panel = shot.pixel(0, shot.height - 1);
        // Stopping above 4 keeps x - 4 at least 1.
        for (int x = shot.width / 2; x > 4; x--)
            if (shot.pixel(x, y) != panel)
                return std::to_string(x - 4) + " " + std::to_string(y);
        return "";
    }
    if (sscanf(name.c_str(), "row_%d_%d_%d", &r, &c, &j) == 3) {
        // With cells 16 high and top 28 the pitch is 14, so row_5_2_0 gives y 28 + 64 + 16 + 4 + 7
        // = 119.
        const int pitch = area.cellHeight - 2;
        return std::to_string((c - 1) * area.cellWidth + 3 * area.cellWidth) + " " +
               std::to_string(area.top + (r - 1) * area.cellHeight + area.cellHeight + 4 + j * pitch + pitch / 2);
    }
    return "";
}
