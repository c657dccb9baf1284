// windowframe.cpp - window frames. No frame is drawn: opening, closing and
// captioning a window's frame succeed without touching the grid, and no unit
// has a native window to destroy.
#include "gui/windowframe.h"

int openWindowFrame(ufcb* unit, int shadow, const char* border, const Attribute* attribute)
{
    return 0;
}

int closeWindowFrame(ufcb* unit, int flag)
{
    return 0;
}

int changeWindowCaption(ufcb* unit, int shadow, const char* border, const Attribute* attribute)
{
    return 0;
}

void destroyUnitWindow(ufcb* unit) {}
