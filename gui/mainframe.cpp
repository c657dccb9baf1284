// mainframe.cpp - the main frame; not created yet.
#include "gui/mainframe.h"

bool mainFrameExists()
{
    return false;
}

void setMainFrameTitle(const char*) {}
void showMainFrameForDllMode() {}
void saveWindowSettings() {}

bool isMenuMnemonic(int)
{
    return false;
}
