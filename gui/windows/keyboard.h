// keyboard.h - the keyboard routine: the program side's one way to ask for
// keys, with its type-ahead ring between the key queue and the program.
#pragma once

#include <cstdint>

#include "gui/models/keyqueue.h"
#include "link/keycodes.h"

#define TYPE_AHEAD_SLOTS 129   // holds at most 128 keys

// Key codes the routine acts on by itself (the shared ones: link/keycodes.h).
enum : int32_t {
    KEY_SCREEN_DUMP = 16,
    KEY_LINE_DRAW_KEYPAD = 28,
    KEY_COMMAND_SHELL = 29,
    KEY_IGNORED = 30,
};

// Answers a keyboard request of the given kind (KEYBOARD_NEXT_KEY ...
// KEYBOARD_DROP_THROUGH, link/keyrequests.h) with its argument.
int keyboardRoutine(int kind, int argument);

// The common key source of kinds 1, 2 and 4: the ring first, then the
// terminal; handles the screen dump, line-drawing keypad and shell keys.
int32_t readKeyHandlingSpecials(bool wait);

// The next key from the terminal: a pushed-back key first, else the key
// queue's next key through expandKeyMacro; -1 when none and not waiting.
int32_t nextKey(bool noWait);
// popKey of the character window, waiting in 10 ms steps unless noWait.
int32_t waitTerminalKey(bool noWait);
int32_t expandKeyMacro(int32_t key);
// When set, a read that would wait on an empty terminal takes this key
// instead (a run without a user: the test runner answers attention).
extern int32_t (*keysExhaustedKey)();

// While set, keypad digits and the point type box-drawing characters.
extern int32_t lineDrawKeypadMode;

// The type-ahead ring, for the few who look into it.
int32_t typeAheadCount();
void clearTypeAhead();
