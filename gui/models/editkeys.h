// editkeys.h - the key codes of the key queue that the field editor and
// the controls' key translations act on (the codes both sides share:
// link/keycodes.h).
#pragma once

#include <cstdint>

enum : int32_t {
    KEY_PAGE_UP = 2, KEY_COPY = 3, KEY_DELETE = 4, KEY_END = 5, KEY_PAGE_DOWN = 6, KEY_BACK_TAB = 7,
    KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_DOWN = 10, KEY_UP = 11, KEY_RIGHT = 12, KEY_LEFT = 14,
    KEY_FIELD_MINUS = 15, KEY_INSERT = 17, KEY_CTRL_R = 18, KEY_CTRL_T = 20, KEY_FIELD_PLUS = 21, KEY_PASTE = 22,
    KEY_HOME = 23, KEY_CUT = 24, KEY_UNDO = 26,
    KEY_CTRL_RIGHT = 0x7500, KEY_CTRL_LEFT = 0x7600, KEY_SHIFT_HOME = 0x7700, KEY_SHIFT_END = 0x7800,
    KEY_WHEEL_UP = 0x7C00, KEY_WHEEL_DOWN = 0x7D00, KEY_SHIFT_PAGE_UP = 0x8900, KEY_SHIFT_PAGE_DOWN = 0x8A00,
    KEY_SHIFT_LEFT = 0xA000, KEY_SHIFT_RIGHT = 0xA100, KEY_SHIFT_UP = 0xA200, KEY_SHIFT_DOWN = 0xA300,
    KEY_CLICK = 0xB000, KEY_DOUBLE_CLICK = 0xB100, KEY_MOUSE_B2 = 0xB200, KEY_MOUSE_B3 = 0xB300,
    KEY_RIGHT_CLICK = 0xB400, KEY_RIGHT_DOUBLE_CLICK = 0xB500, KEY_LEFT_UP = 0xB600, NO_KEY = -1,
};
