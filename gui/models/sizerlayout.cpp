// sizerlayout.cpp - cell size from window size.
#include "gui/models/sizerlayout.h"

#include "core/basic.h"

// Divides the room inside a window into equal character cells and decides which axes scroll.
// computeSizerLayout works out the cell size without and with scroll bars, then picks one of these
// or the minimum for each axis. It takes its limits as arguments and does not read the two
// variables here.
int32_t minimumCellWidth = 0, minimumCellHeight = 0;

SizerLayout computeSizerLayout(int32_t width, int32_t height, int32_t decorationWidth, int32_t decorationHeight,
                               int32_t decorationWidthWithBars, int32_t decorationHeightWithBars, int32_t columns,
                               int32_t rows, int32_t minimumWidth, int32_t minimumHeight)
{
    ZV_ASSERT(columns > 0 && rows > 0);
    int32_t w1 = (width - decorationWidth) / columns, h1 = (height - decorationHeight) / rows;
    int32_t w2 = (width - decorationWidthWithBars) / columns, h2 = (height - decorationHeightWithBars) / rows;
    bool xSmall = w1 < minimumWidth;
    // With xSmall set, 240 pixels for 24 rows and a minimum of 10, h1 passes; if bars leave 225,
    // h2 is 9 and this axis scrolls too.
    bool ySmall = h1 < minimumHeight;
    // A scroll bar on one axis takes room from the other.
    if (xSmall && !ySmall)
        ySmall = h2 < minimumHeight;
    if (ySmall && !xSmall)
        xSmall = w2 < minimumWidth;
    SizerLayout layout;
    layout.scrollX = xSmall;
    layout.scrollY = ySmall;
    if (xSmall && ySmall) {
        layout.cellWidth = minimumWidth;
        layout.cellHeight = minimumHeight;
    } else if (xSmall) {
        layout.cellWidth = minimumWidth;
        layout.cellHeight = h2;
    } else if (ySmall) {
        layout.cellWidth = w2;
        layout.cellHeight = minimumHeight;
    } else {
        layout.cellWidth = w1;
        layout.cellHeight = h1;
    }
    // A window smaller than its decoration gives a zero or negative quotient.
    layout.cellWidth = maxOf(layout.cellWidth, 1);
    layout.cellHeight = maxOf(layout.cellHeight, 1);
    return layout;
}
