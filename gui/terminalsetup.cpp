// terminalsetup.cpp - terminal set-up; the shell prompt is not set yet.
#include "gui/terminalsetup.h"

void setShellPrompt() {}
