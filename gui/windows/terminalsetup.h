// terminalsetup.h - terminal set-up on the screen side.
#pragma once

class TextWin;

// The first set-up of the terminal window is still to come: until then the
// font names that configuration statements give wait for it.
extern bool firstTerminalSetUp;

// The PROMPT of shells started from the runtime: left as the environment
// has it.
void setShellPrompt();

// The font checks of the first set-up: a terminal font that is not
// installed gives way to "SystemPC", that one to "Terminal", and a 3-D font
// that is not installed to the terminal font, each change told in a
// "Startup Message" box unless quiet (GUI mode or unattended). With no
// usable font the user is told and the process ends with exit code 99.
void checkTerminalFonts(TextWin* window, bool quiet);
