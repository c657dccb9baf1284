// visibility.h - forced visibility (FORCE VISIBILITY): GUI windows imitate
// the overlapping of character mode with the native controls. A window that
// opens takes copies of the labels, text boxes, buttons, line drawings and
// combo buttons it covers; a window that closes leaves copies of its own in
// the windows beneath it, after the controls there were cut where the copies
// go. Cells here are absolute: rows and columns of the main frame's grid.
#pragma once

#include <cstdint>
#include <vector>

#include "core/valuetypes.h"

class ScreenWindow;
struct CellRectangle;

// Window numbers 0 to 999.
#define VISIBILITY_WINDOWS 1000

// The GUI window whose cells hold the absolute cell: the last one made;
// interiors of bordered windows and tab pages are not counted. Its absolute
// origin and its cells go to origin and cells. None when no window holds it.
ScreenWindow* windowAtCell(RowCol cell, RowCol* origin, CellRectangle* cells);
// For each cell of topLeft .. bottomRight, row by row: the number of the
// topmost GUI window holding it (0 when none), the window leftOut left out
// (-1 leaves none out).
std::vector<int32_t> coverageMap(int32_t leftOut, RowCol topLeft, RowCol bottomRight);
// The GUI window of each window number, none elsewhere.
std::vector<ScreenWindow*> windowTable();
// A GUI window was opened: it takes pieces of the controls it covers.
void copyCoveredControls(ScreenWindow* newWindow);
// A GUI window closes: its controls' pieces go to the windows beneath it,
// whose controls are cut where the pieces go.
void copyControlsBeneath(ScreenWindow* closingWindow);
