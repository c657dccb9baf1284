// terminalsetup.h - terminal set-up on the screen side.
#pragma once

// Makes the PROMPT of shells started from the runtime show the application name.
void setShellPrompt();
