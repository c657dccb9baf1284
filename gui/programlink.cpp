// programlink.cpp - least forms of the screen side's own messages to the
// program side; the remote-call layer carries them.
#include "gui/programlink.h"

void requestCommandShell() {}

void dllScreenNewPage(int) {}

void dllScreenCloseWindow(int) {}
