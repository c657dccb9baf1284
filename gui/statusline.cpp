// statusline.cpp - status-line mode and slot texts.
#include "gui/statusline.h"

static int currentMode = 0;

void setStatusLineMode(int mode)
{
    currentMode = mode;
}

int statusLineMode()
{
    return currentMode;
}

void setStatusSlotText(int, const char*, const Attribute&) {}
