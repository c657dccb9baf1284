// fieldexits.h - the exit codes of the field editor: the answer of an edit
// or a line input that tells its caller which key ended it. Function keys
// 1 to 99 end with their number; the others are listed here.
#pragma once

enum : int {
    EXIT_ENTER = 0, EXIT_HELP_VIEWER_LEFT = 13, EXIT_HELP_VIEWER_RIGHT = 14, EXIT_PAGE_UP = 90, EXIT_PAGE_DOWN = 91, EXIT_ESCAPE = 99, EXIT_HELP = 100,
    EXIT_TIMED_OUT = 101, EXIT_UP = 102, EXIT_LEFT_AT_START = 103, EXIT_DOWN = 104, EXIT_CTRL_R = 105,
    EXIT_CTRL_T = 106, EXIT_ADVANCE = 107, EXIT_NEAREST_LEFT = 108, EXIT_NEAREST_RIGHT = 109, EXIT_TAB = 110,
    EXIT_BACK_TAB = 111, EXIT_HOME_AT_START = 112, EXIT_END_AT_END = 113, EXIT_FIELD_PLUS = 114,
    EXIT_FIELD_MINUS = 115, EXIT_RIGHT_AT_END = 116, EXIT_CTRL_RIGHT = 117, EXIT_CTRL_LEFT = 118, EXIT_HOME = 122,
    EXIT_END = 123, EXIT_WHEEL_UP = 124, EXIT_WHEEL_DOWN = 125, EXIT_PASTE_LINES = 132, EXIT_CLICK = 200,
    EXIT_DOUBLE_CLICK = 201, EXIT_SELECT_LETTER = 256,
};
// Exit codes of a native control's own choice: a check box or radio button
// clicked (205), an item picked from a combo box's list (208), each when the
// field has no function key of its own. Like a click, such a choice moves
// the input to the control's field and the input goes on there, unless the
// field being edited ends the input on every move (an EXIT field, or a
// changed CHGEXIT one): the input then ends, and FKEY tells the choice.
enum : int { EXIT_BOX_CLICKED = 205, EXIT_ITEM_PICKED = 208 };
// Exit codes of the GRID and LIST controls: moves that keep the selection
// (126, 127), Shift with an arrow or a page key (133 to 138), a click that
// chose another cell (206), a key that starts editing the cell (207), and
// the value the last-row leave group names beside them.
enum : int {
    EXIT_UP_KEEPING = 126, EXIT_DOWN_KEEPING = 127, EXIT_SHIFT_LEFT = 133, EXIT_SHIFT_RIGHT = 134,
    EXIT_SHIFT_UP = 135, EXIT_SHIFT_DOWN = 136, EXIT_SHIFT_PAGE_UP = 137, EXIT_SHIFT_PAGE_DOWN = 138,
    EXIT_CELL_CHOSEN = 206, EXIT_EDIT_CELL = 207, EXIT_LAST_ROW_GROUP = 32000,
};
