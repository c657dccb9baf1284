// screenservices.h - services of the main frame, status line, start-up dialog
// and terminal that the remote actions call on the screen side.
#pragma once

#include <cstdint>

#include "core/valuetypes.h"

struct ufcb;

// The screen side's terminal set-up at start-up: the screen side's settings
// record gets its defaults.
void initTerminal();

// Main frame and command console.
void hideCommandConsole();
extern bool canCloseMainWindow;
void setCanCloseMainWindow(int flag);
void focusMainScreen();
void hideFrameContent();
void showFrameContent();
void showCommandLineText(ufcb* unit, const char* text, int length, int scrollFirst);

// Windows. An opened window gets no native window: openScreenWindow answers 0.
int openScreenWindow(ufcb* unit, ufcb* parent, const char* caption, int shadow, const Attribute* border,
                     const char* const texts[6], int leaveCoveredControls);
int tabWindowQuery(ufcb* unit, int tab);
// The main terminal window from the values of OPEN #0: no window is made; 0.
int openTerminal(ufcb* unit, const int32_t values[8], const char* caption);

// Start-up dialog.
void configMessage(ufcb* unit, const char* text);
void configExit(int exitCode);
void configPrefix(ufcb* unit, const char* text);
void configPrint(ufcb* unit, int left, int top, const char* text);
void configWait(ufcb* unit, int seconds);
