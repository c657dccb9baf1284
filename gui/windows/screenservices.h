// screenservices.h - services of the main frame, status line, start-up dialog
// and terminal that the remote actions call on the screen side.
#pragma once

#include <cstdint>

#include "core/valuetypes.h"

struct ufcb;

class StartupFrame;

// The screen side's terminal set-up at start-up: login name, first use of
// the day, the settings record's defaults, the console name and the hidden
// start-up dialog at its stored position.
void initTerminal();
// Set when the date stored in the configuration store is not today (UTC);
// today is stored then.
extern bool firstUseToday;
void checkFirstUseToday();
extern bool configMessagesShown;
extern StartupFrame* startupFrame;
// 20 when configuration messages were written, on the first start of the
// day or when asked; else 0.
int startupDialogWaitSeconds(int asked);

// Main frame and command console (hideCommandConsole: gui/windows/mainframe.h).
void setCanCloseMainWindow(int flag);
void hideFrameContent();
void showFrameContent();

// The main terminal window from the values of OPEN #0 (start row, start
// column, rows, columns, button rows, two spare values, maximize mode): the
// character window takes the rows and columns (at least 24 and 80), the
// frame's button row the button rows; no window is made; 0.
enum { OPEN_TERMINAL_ROWS = 2, OPEN_TERMINAL_COLUMNS = 3, OPEN_TERMINAL_BUTTON_ROWS = 4 };
int openTerminal(ufcb* unit, const int32_t values[8], const char* caption);

// Start-up dialog: messages collect in it while hidden; configWait shows it
// modally (never in unattended mode) and destroys it; configExit shows it
// until closed and ends the process with the code.
void configMessage(ufcb* unit, const char* text);
void configExit(int exitCode);
void configPrefix(ufcb* unit, const char* text);
void configPrint(ufcb* unit, int left, int top, const char* text);
void configWait(ufcb* unit, int seconds);
