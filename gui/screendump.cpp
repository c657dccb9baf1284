// screendump.cpp - screen text dump; not printed yet.
#include "gui/screendump.h"

void dumpScreenText(bool) {}
