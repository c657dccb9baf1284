// zvshell.cpp - system commands.
#include "core/zvshell.h"

void disconnectCommandDrives() {}
