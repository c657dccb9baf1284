// programlink.cpp - the screen side's own messages: the shell request
// returns at once, and the DLL screen manager's window commands go to the
// bridge.
#include "gui/models/programlink.h"

#include "link/dllscreen.h"

void requestCommandShell() {}

void dllScreenNewPage(int windowNumber)
{
    dllNewPage(windowNumber);
}

void dllScreenCloseWindow(int windowNumber)
{
    dllCloseWindow(windowNumber);
}
