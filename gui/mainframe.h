// mainframe.h - the main frame as the terminal code sees it.
#pragma once

bool mainFrameExists();
void setMainFrameTitle(const char* title);
void showMainFrameForDllMode();
void saveWindowSettings();
// Whether the key (any case) is the mnemonic of one of the program's menus.
bool isMenuMnemonic(int key);
