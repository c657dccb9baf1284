// mainframe.cpp - the main frame as the terminal code asks for it. No main
// frame is made: it does not exist, its title, placement and settings are
// left alone, and no key is a menu mnemonic.
#include "gui/mainframe.h"

bool mainFrameExists()
{
    return false;
}

void setMainFrameTitle(const char* title) {}
void showMainFrameForDllMode() {}
void saveWindowSettings() {}

bool isMenuMnemonic(int key)
{
    return false;
}
