// terminalsetup.h - terminal set-up on the screen side.
#pragma once

// The PROMPT of shells started from the runtime: left as the environment
// has it.
void setShellPrompt();
