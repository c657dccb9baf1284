// fields.h - [R]INPUT/PRINT FIELDS and LINPUT on the screen side, which read
// the keyboard and draw through the screen actions.
#pragma once

#include <cstdint>

struct ufcb;
struct dictEntry;

// A FIELDS statement on a window: specifications, attributes and help
// values, how long an input may wait and the argument words. No field is
// drawn or edited: 0, with the argument words as they came.
int processFields(ufcb* unit, int flags, dictEntry* specifications, dictEntry* attributes, dictEntry* help,
                  int waitSeconds, uintptr_t* argumentsBegin, uintptr_t* argumentsEnd);
// Line input on a window (kind 0 the command line, 1 LINPUT, 2 the help
// prompt) of length characters into a counted line buffer whose length word
// is its room, waiting waitSeconds (0 without limit, -1 not at all). The
// field length, -1 for a window too small, -10000 for help, or minus an error.
int linputWindow(ufcb* unit, int kind, int length, int cursor, void* line, int waitSeconds);
