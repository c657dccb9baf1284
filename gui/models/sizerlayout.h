// sizerlayout.h - how big one character cell is for a window of a given size.
#pragma once

#include <cstdint>

// Smallest cell the character window shrinks to, in pixels (SCREEN_MIN_CELL_SIZE).
extern int32_t minimumCellWidth, minimumCellHeight;

struct SizerLayout {
    int32_t cellWidth = 0, cellHeight = 0;
    bool scrollX = false, scrollY = false;   // the axis is below the minimum cell size and scrolls
};

// The cell size for a window of width × height holding columns × rows cells,
// given the window's decoration (window size minus client size) without and
// with scroll bars and the minimum cell size. Cells fill the window until the
// minimum is reached on an axis; that axis then scrolls by whole cells.
SizerLayout computeSizerLayout(int32_t width, int32_t height, int32_t decorationWidth, int32_t decorationHeight,
                               int32_t decorationWidthWithBars, int32_t decorationHeightWithBars, int32_t columns,
                               int32_t rows, int32_t minimumWidth, int32_t minimumHeight);
