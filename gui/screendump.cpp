// screendump.cpp - the screen text dump of the print-screen key: the key is
// taken, and nothing is dumped or printed.
#include "gui/screendump.h"

void dumpScreenText(bool fromControl) {}
