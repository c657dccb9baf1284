// programlink.cpp - the screen side's own messages to the program side. None
// is sent: the shell request returns at once and the DLL screen manager's
// commands go nowhere, as no DLL screen manager is loaded.
#include "gui/programlink.h"

void requestCommandShell() {}

void dllScreenNewPage(int windowNumber) {}

void dllScreenCloseWindow(int windowNumber) {}
