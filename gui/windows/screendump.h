// screendump.h - the screen text dump of the print-screen key (Ctrl+P):
// the character grid and the status line, as printable text, printed by
// the program side through file number 254.
#pragma once

#include <cstdint>

class Attribute;

// Dumps the screen's text and has it printed. fromControl: the key came
// from a field's native control; in GUI mode the fields' text is dumped
// then (screenTextDump).
void dumpScreenText(bool fromControl);
// The text of every field, window by window, with a header line for each
// window, sent to the print-screen request (GUI mode, a key from a field).
void screenTextDump();

// Turns the cells of the grid into printable text, in place: a cell whose
// foreground and background colours are the same (invisible text) becomes
// a blank, and so does a character below 32 or above 126 other than the
// ten box-drawing characters 179, 192, 193, 217, 195, 197, 180, 218, 194
// and 191.
void printableScreenText(uint8_t* chars, const Attribute* attributes, int32_t count);
