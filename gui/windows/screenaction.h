// screenaction.h - the character terminal's screen actions on a window unit.
//
// Positions given to an action are 0-based and relative to the unit's window
// origin; row -1 marks a special code in the column: -1 the unit's cursor,
// -2 where the last output ended. Results that are positions are packed as
// row × 256 + column.
#pragma once

#include <cstdint>

#include "core/valuetypes.h"
#include "gui/models/sizerlayout.h"
#include "gui/models/textgrid.h"
#include "gui/controls/unitcells.h"
#include "link/screenactions.h"

struct ufcb;

// One screen action (link/screenactions.h) with its operands in the
// message's slots: the decoded SCREENACTIONCALL, and what the entries of the
// families come to. The read-back actions read into nothing here: they have
// their own entries. Without a unit the action works on a temporary one that
// covers the whole screen.
int screenAction(ufcb* unit, int action, const ScreenActionMessage& message);

// The entries of the cells' families (printing, writing and placing the
// cursor, reading back): gui/controls/unitcells.h.

// SCREEN_CLEAR_WINDOW, then the cursor to position; the cursor packed.
int screenClearWindow(ufcb* unit, RowCol position, const ScreenArea& area);
// An action with no operands (isScreenCommandAction): SCREEN_READ_CARET
// answers the caret packed, SCREEN_SIZE the screen's size, the others 0.
int screenCommand(ufcb* unit, int action);
// SCREEN_UNIT_FLAG: sets or clears the unit's flag bit 0x80; 0.
int screenUnitFlag(ufcb* unit, bool set);
// SCREEN_WINDOW_OPEN, SCREEN_WINDOW_CAPTION: the window's frame; 0 or the
// frame's error.
int screenWindowFrame(ufcb* unit, int action, const ScreenFrame& frame);
// SCREEN_WINDOW_CLOSE: the window's cells given back (giveBack) or dropped.
int screenWindowClose(ufcb* unit, bool giveBack);
// SCREEN_FONT (0, or -1 for a specification refused), SCREEN_STATUS_MESSAGE,
// SCREEN_APPLICATION_NAME (0): a text alone.
int screenSetting(ufcb* unit, int action, const char* text);
// SCREEN_MIN_CELL_SIZE: the smallest cell, in pixels; 0.
int screenMinimumCellSize(ufcb* unit, int32_t height, int32_t width);

// Resets the unit to the whole screen: no saved contents, output position 0,
// origin (0, 0), size R × C, no border.
void resetConsoleGeometry(ufcb* unit);
// The main frame's title; nothing while there is no main frame.
void setFrameTitle(const char* text);

// A window unit's place on the screen in linear cell indexes.
struct UnitSpan {
    int32_t screenWidth;    // C
    int32_t originIndex;    // the window's top-left interior cell
    int32_t endIndex;       // just past the window's last cell
    int32_t width, height;  // window columns and rows
    explicit UnitSpan(const ufcb* unit);
    // The first cell of the window row that ends at out.
    int32_t rowStart(int32_t out) const { return out - width; }
};

// Writes a text the way a character terminal does (SCREEN_PRINT_COUNTED,
// SCREEN_PRINT, SCREEN_PRINT_COUNTED_ATTRIBUTE, SCREEN_PRINT_ATTRIBUTE and
// SCREEN_PRINT_CLEARING): from index i, whose window row ends at out, over a
// field of count cells; leaves the unit's output position where the text ended.
void printWindowText(ufcb* unit, int action, int32_t count, const Attribute* attribute, const uint8_t* text,
                     int32_t length, int32_t i, int32_t out, int32_t hotSpot);
// The attribute of the codes 224 to 239 (code - 224: 8 reverse, 4 highlight,
// 2 blink, 1 underline) from the SCREEN attributes.
Attribute attributeForCode(int code);
