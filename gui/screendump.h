// screendump.h - the screen's text, dumped and printed.
#pragma once

// Dumps the screen text and prints it; in GUI mode with fromControl the text
// image built from the field controls is used instead.
void dumpScreenText(bool fromControl);
