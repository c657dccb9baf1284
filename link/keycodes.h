// keycodes.h - the key codes that both sides act on: the screen side's
// keyboard routine and field editor produce them, the program side's ON
// conditions, keyboard polls and the debugger link answer them. A key is a
// character code in the low byte or a function-key number shifted left by
// 8 bits.
#pragma once

#include <cstdint>

enum : int32_t {
    KEY_ATTENTION = 1,          // Ctrl+A: the run stops
    KEY_ENTER = 13,
    KEY_HELP = 25,              // Ctrl+Y: field help; ends a poll for ON-condition keys
    KEY_FNKEY_1 = 0x0100,       // function keys 1 to 10 raise ON FNKEY 1 to 10
    KEY_FNKEY_10 = 0x0A00,
    KEY_EVENT = 0x6200,         // the EVENT key: ON EVENT
    KEY_ESCAPE = 0x6300,        // Escape, function key 99: ON FNKEY 99
};
