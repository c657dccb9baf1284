// screenactions.h - the screen action codes: what one screen action asks of
// the character terminal on a window unit (request SCREENACTIONCALL, or at
// once on the screen side). An odd code takes a position, which the terminal
// resolves before it acts; the actions with text take a counted one
// (SCREEN_PRINT_COUNTED, SCREEN_READ_TEXT, SCREEN_PRINT_COUNTED_ATTRIBUTE) or a
// NUL-terminated one.
#pragma once

#include <cstdint>

#include "core/valuetypes.h"

enum : int {
    SCREEN_WRITE_CHAR = 17,                // one character at the position; answers the new cursor
    SCREEN_READ_CARET = 32,                // answers the caret's packed screen cell
    SCREEN_SCROLL_UP = 48,
    SCREEN_SCROLL_DOWN = 64,
    SCREEN_BELL = 80,
    SCREEN_SIZE = 96,                      // answers (rows - 1) × 256 + (columns - 1)
    SCREEN_UNIT_FLAG = 112,                // sets or clears the unit's flag bit 0x80
    SCREEN_CARET_SHAPE = 128,              // applies the configured caret shape
    SCREEN_PLACE_CURSOR = 129,
    SCREEN_FONT = 144,                     // a font specification (text)
    SCREEN_CLEAR_SCREEN = 145,
    SCREEN_LINE_DRAW_STYLE = 160,          // applies the configured line-drawing style
    SCREEN_CLEAR_WINDOW = 161,             // the window, or a rectangle of it
    SCREEN_FILL_CHARACTERS = 177,
    SCREEN_FILL_ATTRIBUTES = 193,
    SCREEN_PRINT_COUNTED = 225,            // a counted text in the start cell's attribute
    SCREEN_PRINT = 241,                    // the same with a NUL-terminated text
    SCREEN_READ_TEXT = 257,                // reads characters back into a counted buffer
    SCREEN_DELETE_CHAR = 273,
    SCREEN_INSERT_BLANK = 289,
    SCREEN_PRINT_COUNTED_ATTRIBUTE = 305,  // a counted text in the given attribute
    SCREEN_PRINT_ATTRIBUTE = 321,          // the same with a NUL-terminated text
    SCREEN_CLEAR_DROP_BUTTONS = 322,
    SCREEN_DROP_BUTTON = 323,
    SCREEN_READ_ATTRIBUTE = 337,           // copies a cell's attribute, then inserts a blank
    SCREEN_PRINT_CLEARING = 353,           // prints, clearing behind each line and the text
    SCREEN_CURSOR_ON = 512,
    SCREEN_CURSOR_OFF = 528,
    SCREEN_STATUS_MESSAGE = 544,
    SCREEN_STATUS_FIELDS = 560,
    SCREEN_SAVE = 768,                     // the whole screen into the unit's saved contents
    SCREEN_RESTORE = 784,
    SCREEN_RESET_CONSOLE = 1280,           // the unit becomes the whole screen
    SCREEN_CLOSE_DLL_WINDOW = 1296,
    SCREEN_WINDOW_OPEN = 1536,             // the window's frame (border specification)
    SCREEN_WINDOW_CLOSE = 1552,
    SCREEN_WINDOW_CAPTION = 1568,
    SCREEN_CONSOLE_MODE = 1792,            // shows or hides the main frame for the DLL-screen mode
    SCREEN_RELEASE_UNIT = 2048,            // drops the unit's field controls and native window
    SCREEN_SAVE_SETTINGS = 2304,           // saves the window settings
    SCREEN_APPLICATION_NAME = 4096,
    SCREEN_MIN_CELL_SIZE = 4352,
};

// ---- the operands of each family of actions ---------------------------------
//
// An entry per family (gui/windows/screenaction.h on the screen side, the remoteScreen
// stubs of link/remote.h on the program side) takes the action's code and
// the operands of its family, and no others.

// Printing a text (SCREEN_PRINT_COUNTED, SCREEN_PRINT,
// SCREEN_PRINT_COUNTED_ATTRIBUTE, SCREEN_PRINT_ATTRIBUTE, SCREEN_PRINT_CLEARING)
// over a field of count cells.
struct ScreenText {
    const char* text = nullptr;            // counted for the two COUNTED actions, else NUL-terminated
    int32_t count = 0;
    const Attribute* attribute = nullptr;  // the ATTRIBUTE and CLEARING actions need one
    int32_t hotSpot = 0;                   // the hot-spot value of the cells written
};

// Cells from a position (SCREEN_WRITE_CHAR, SCREEN_FILL_CHARACTERS,
// SCREEN_FILL_ATTRIBUTES, SCREEN_DELETE_CHAR, SCREEN_INSERT_BLANK,
// SCREEN_DROP_BUTTON).
struct ScreenCells {
    int32_t count = 0;                     // cells the action spans
    uint8_t character = 0;                 // SCREEN_WRITE_CHAR, SCREEN_FILL_CHARACTERS
    const Attribute* attribute = nullptr;  // SCREEN_FILL_ATTRIBUTES, SCREEN_DROP_BUTTON
    int32_t hotSpot = 0;                   // SCREEN_DROP_BUTTON
};

// What SCREEN_CLEAR_WINDOW clears: the whole window with its field controls,
// or a rectangle of absolute screen cells.
struct ScreenArea {
    bool wholeWindow = true;
    RowCol topLeft, bottomRight;
    static ScreenArea rectangle(RowCol topLeft, RowCol bottomRight) { return ScreenArea{false, topLeft, bottomRight}; }
};

// A window's frame (SCREEN_WINDOW_OPEN, SCREEN_WINDOW_CAPTION): the border
// specification with its caption, the frame's attribute, the shadow flag.
struct ScreenFrame {
    const char* border = nullptr;
    const Attribute* attribute = nullptr;
    int32_t shadow = 0;
};

// One action as it travels (SCREENACTIONCALL) and as the dispatcher takes
// it: each family's operands in the request's slots. count1 and count2 are
// the action's two numbers; text is counted or NUL-terminated as the code
// asks (screenActionDataIsCounted).
struct ScreenActionMessage {
    RowCol position;
    int32_t count1 = 0, count2 = 0;
    const Attribute* attribute = nullptr;
    const char* text = nullptr;
    int32_t hotSpot = 0;

    ScreenActionMessage() = default;
    explicit ScreenActionMessage(RowCol at) : position(at) {}
    ScreenActionMessage(RowCol at, const ScreenText& text);
    ScreenActionMessage(int code, RowCol at, const ScreenCells& cells);
    ScreenActionMessage(RowCol at, const ScreenArea& area);
    explicit ScreenActionMessage(const ScreenFrame& frame);
};

// The operands of the flag actions (SCREEN_UNIT_FLAG, SCREEN_WINDOW_CLOSE),
// which travel as the position.
inline RowCol screenFlagPosition(bool flag) { return RowCol(0, flag ? 1 : 0); }

// True when the code belongs to the family.
bool isScreenTextAction(int code);
bool isScreenCellsAction(int code);
// The actions with no operands besides the unit.
bool isScreenCommandAction(int code);
// SCREEN_FONT, SCREEN_STATUS_MESSAGE, SCREEN_APPLICATION_NAME: a text alone.
bool isScreenSettingAction(int code);
