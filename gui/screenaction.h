// screenaction.h - the character terminal's screen actions on a window unit.
//
// Positions given to an action are 0-based and relative to the unit's window
// origin; row -1 marks a special code in the column: -1 the unit's cursor,
// -2 where the last output ended. Results that are positions are packed as
// row × 256 + column.
#pragma once

#include <cstdint>

#include "core/valuetypes.h"
#include "gui/sizerlayout.h"
#include "gui/textgrid.h"

struct ufcb;

// One screen action (link/screenactions.h). text is a counted string for
// SCREEN_PRINT_COUNTED and SCREEN_PRINT_COUNTED_ATTRIBUTE, else
// NUL-terminated. The read-back actions read into nothing here: they have
// their own entries below.
int screenAction(ufcb* unit, int action, RowCol position, int count1, int count2, const Attribute* attribute,
                 const char* text, int hotSpot);
// SCREEN_READ_TEXT: count characters from position into the counted buffer,
// whose length is its capacity; an escape character comes with its
// attribute byte. The bytes written, or minus them when the buffer filled
// first.
int screenReadText(ufcb* unit, RowCol position, int count, char* counted);
// SCREEN_READ_ATTRIBUTE: the attribute of the cell at position into *read,
// then count + 1 blanks inserted there, as SCREEN_INSERT_BLANK does; 0.
int screenReadAttribute(ufcb* unit, RowCol position, int count, Attribute* read);
// The same action performed on this side at once, with no attribute.
int localScreenAction(ufcb* unit, int action, RowCol position, int count1, int count2, const char* text, int hotSpot);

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
