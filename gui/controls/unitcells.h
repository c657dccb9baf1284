// unitcells.h - the screen actions on the cells of a window unit through
// which a field's control writes and reads its text in character mode: the
// controls declare them here, and the terminal's screen actions
// (gui/windows/screenaction.cpp) define them. Positions are 0-based and relative
// to the unit's window origin, as gui/windows/screenaction.h has them.
#pragma once

#include "core/valuetypes.h"
#include "link/screenactions.h"

struct ufcb;

// Printing a text at position; 0.
int screenPrint(ufcb* unit, int action, RowCol position, const ScreenText& text);
// The cells from position; SCREEN_WRITE_CHAR answers the new cursor packed,
// the others 0.
int screenCells(ufcb* unit, int action, RowCol position, const ScreenCells& cells);
// SCREEN_PLACE_CURSOR, SCREEN_CLEAR_SCREEN: the cursor goes to position
// (after the screen is cleared); the cursor packed.
int screenPlace(ufcb* unit, int action, RowCol position);
// SCREEN_READ_TEXT: count characters from position into the counted buffer,
// whose length is its capacity; an escape character comes with its
// attribute byte. The bytes written, or minus them when the buffer filled
// first.
int screenReadText(ufcb* unit, RowCol position, int count, char* counted);
// SCREEN_READ_ATTRIBUTE: the attribute of the cell at position into *read,
// then count + 1 blanks inserted there, as SCREEN_INSERT_BLANK does; 0.
int screenReadAttribute(ufcb* unit, RowCol position, int count, Attribute* read);
