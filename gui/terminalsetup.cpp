// terminalsetup.cpp - terminal set-up on the screen side: the PROMPT of shells
// is left as the environment has it.
#include "gui/terminalsetup.h"

void setShellPrompt() {}
