// zvshell.cpp - system commands: no network connection is made for a
// command, so there is none to cancel at exit.
#include "core/zvshell.h"

void disconnectCommandDrives() {}
