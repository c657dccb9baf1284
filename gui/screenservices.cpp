// screenservices.cpp - the screen side's frame, status-line, start-up dialog
// and terminal services while no window stands behind them: requests
// complete at once, queries answer what the caller already holds.
#include "gui/screenservices.h"

#include "link/fieldsconfig.h"

bool canCloseMainWindow = true;

void initTerminal()
{
    setTerminalFieldsDefaults(&Clientfieldsconfig);
}

void hideCommandConsole() {}
void setCanCloseMainWindow(int flag) { canCloseMainWindow = flag != 0; }
void focusMainScreen() {}
void hideFrameContent() {}
void showFrameContent() {}
void showCommandLineText(ufcb* unit, const char* text, int length, int scrollFirst) {}

int openScreenWindow(ufcb* unit, ufcb* parent, const char* caption, int shadow, const Attribute* border,
                     const char* const texts[6], int leaveCoveredControls)
{
    return 0;
}

int tabWindowQuery(ufcb* unit, int tab)
{
    return tab;
}

int openTerminal(ufcb* unit, const int32_t values[8], const char* caption)
{
    return 0;
}

void configMessage(ufcb* unit, const char* text) {}
void configExit(int exitCode) {}
void configPrefix(ufcb* unit, const char* text) {}
void configPrint(ufcb* unit, int left, int top, const char* text) {}
void configWait(ufcb* unit, int seconds) {}
