// screendump.h - the screen text dump of the print-screen key.
#pragma once

// The print-screen key (fromControl: it came from a field control). Nothing
// is dumped or printed.
void dumpScreenText(bool fromControl);
