// statusline.h - the status line below the terminal.
#pragma once

#include "core/valuetypes.h"

// Modes: 0 none, 1 eight fields, 2 message.
void setStatusLineMode(int mode);
int statusLineMode();
// Puts a text into one of the ten slots.
void setStatusSlotText(int slot, const char* text, const Attribute& attribute);
