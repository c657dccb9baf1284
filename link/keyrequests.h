// keyrequests.h - the kinds of a keyboard request: what the program side asks
// of the screen side's keyboard routine (KEYBOARDCALL), with its argument.
// The keys themselves are the codes of link/keycodes.h.
#pragma once

enum : int {
    KEYBOARD_NEXT_KEY = 1,          // the next key without waiting; -1 when none
    KEYBOARD_WAIT_KEY = 2,          // waits for a key: argument seconds, negative none, 0 no limit
    KEYBOARD_FLUSH = 3,             // empties the type-ahead ring and the waiting keys
    KEYBOARD_WAIT_KEY_ALIAS = 4,    // the same as KEYBOARD_WAIT_KEY
    KEYBOARD_NOTHING = 6,           // does nothing, answers 0
    KEYBOARD_NOTHING_ALIAS = 7,     // the same as KEYBOARD_NOTHING
    KEYBOARD_POLL = 9,              // moves waiting keys into the ring; 1 after the attention key
    KEYBOARD_POLL_CONDITIONS = 10,  // the same, stopping at a key that raises an ON condition
    KEYBOARD_DROP_THROUGH = 11,     // drops the ring's keys up to and including the argument key
};
