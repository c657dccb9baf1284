// cellpoints.h - where a screen cell of zvcombined's main window lies in a
// grab of it, for tests that click on a field.
#pragma once

#include <string>

struct WindowShot;

// The answer of a look function (runProgramTyped) that clicks on cells:
// "cell_R_C", the middle of the screen's cell (1-based); "button_R", 4
// pixels inside the right end of what row R shows in the window's left half
// (the drop-down button of a combo box there); "row_R_C_J", the middle of
// data row J (0-based) of the LIST or GRID whose headings lie at cell R, C
// (the headings are a cell and 4 pixels high, the rows 2 pixels less than a
// cell). Empty while the cells cannot be found in the grab.
//
// The cells are found in the first grab that shows them, and that size
// serves the rest of the process: with the GUI off the screen's own dark
// colours reach from the first column down to the status bar and along the
// first row (which the screen leaves free); with it on, the cells lie on the
// panel's colour, which runs down the first column to the window's bottom,
// and the first grab must show two text boxes at rows 3 and 4 from column 2
// (two cells high).
std::string pointOf(const std::string& name, const WindowShot& shot);
