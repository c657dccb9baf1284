// windowframe.cpp - window frames; character-mode windows have none yet.
#include "gui/windowframe.h"

int openWindowFrame(ufcb*, int, const char*, const Attribute*)
{
    return 0;
}

int closeWindowFrame(ufcb*, int)
{
    return 0;
}

int changeWindowCaption(ufcb*, int, const char*, const Attribute*)
{
    return 0;
}

void destroyUnitWindow(ufcb*) {}
