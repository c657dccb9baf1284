// screenservices.cpp - the screen side's frame, focus, status-line, start-up
// dialog and terminal services; those with no window behind them complete
// at once, and their queries answer what the caller already holds.
#include "gui/windows/screenservices.h"

#include <ctime>
#include <wx/config.h>

#include "core/basic.h"
#include "core/platform/platform.h"
#include "files/ufcb.h"
#include "core/process.h"
#include "core/utils.h"
#include "gui/windows/mainframe.h"
#include "gui/windows/buttonrow.h"
#include "gui/windows/menus.h"
#include "gui/windows/screenwindow.h"
#include "gui/toolkit/screensettings.h"
#include "gui/toolkit/sessions.h"
#include "gui/windows/splash.h"
#include "gui/toolkit/terminalfonts.h"
#include "gui/windows/terminalsetup.h"
#include "gui/models/textgrid.h"
#include "gui/windows/textwin.h"
#include "link/fieldsconfig.h"

bool firstUseToday = false;
bool configMessagesShown = false;
StartupFrame* startupFrame = nullptr;

void checkFirstUseToday()
{
    wxConfigBase* store = wxConfigBase::Get();
    if (!store)
        return;
    time_t now = time(nullptr);
    struct tm today {};
    localtime_r(&now, &today);
    int year = today.tm_year > 59 ? today.tm_year + 1900 : today.tm_year + 2000;
    long storedYear = store->ReadLong("/LastUsed/year", 0), storedMonth = store->ReadLong("/LastUsed/month", 0),
         storedDay = store->ReadLong("/LastUsed/day", 0);
    if (storedYear == year && storedMonth == today.tm_mon + 1 && storedDay == today.tm_mday)
        return;
    store->Write("/LastUsed/year", static_cast<long>(year));
    store->Write("/LastUsed/month", static_cast<long>(today.tm_mon + 1));
    store->Write("/LastUsed/day", static_cast<long>(today.tm_mday));
    store->Flush();
    firstUseToday = true;
}

void initTerminal()
{
    copyTextBounded(Clientfieldsconfig.loginName, osUserName(), sizeof Clientfieldsconfig.loginName);
    checkFirstUseToday();
    setTerminalFieldsDefaults(&Clientfieldsconfig);
    takeScreenSettings(Clientfieldsconfig);
    setShellPrompt();
    copyTextBounded(Clientfieldsconfig.consoleName, ":CON:", sizeof Clientfieldsconfig.consoleName);
    if (!startupFrame)
        startupFrame = new StartupFrame(loadStartupDialogPosition());
}

int startupDialogWaitSeconds(int asked)
{
    return configMessagesShown || firstUseToday || asked ? 20 : 0;
}

static void destroyStartupFrame()
{
    if (startupFrame) {
        startupFrame->Destroy();
        startupFrame = nullptr;
    }
}

void setCanCloseMainWindow(int flag) { canCloseMainWindow = flag != 0; }
void hideFrameContent()
{
    if (mainFrame)
        mainFrame->hideContent();
}

void showFrameContent()
{
    if (mainFrame)
        mainFrame->showContent();
}

// Every OPEN #0 looks the fonts up again by their names; the first also
// makes sure that the window has fonts it can paint with.
int openTerminal(ufcb* unit, const int32_t values[8], const char* caption)
{
    matchFrameToGuiMode();
    // The session's id is known from the first OPEN #0 on: the frames take
    // the places this session saved.
    if (firstTerminalSetUp)
        placeFramesAsSaved();
    // The screen has at least 24 rows of 80 columns, the button row the rows
    // the OPEN asks for; a change of either rebuilds the frame's contents.
    const int32_t rows = maxOf(values[OPEN_TERMINAL_ROWS], 24), columns = maxOf(values[OPEN_TERMINAL_COLUMNS], 80);
    const int32_t buttonRows = maxOf(values[OPEN_TERMINAL_BUTTON_ROWS], 0);
    screenRows = rows;
    screenColumns = columns;
    if (mainFrame && textWin && mainFrame->buttonRow() &&
        (mainFrame->buttonRow()->rowCount() != buttonRows || textWin->grid().rowCount() != rows ||
         textWin->grid().columnCount() != columns)) {
        Attribute start;
        start.flags = 0x07;
        mainFrame->reconfigure(start, columns, rows, buttonRows);
    }
    if (textWin) {
        const bool first = firstTerminalSetUp;
        firstTerminalSetUp = false;
        if (first && !threeDFontName[0])
            copyTextBounded(threeDFontName, terminalFontName, FONT_NAME_SIZE);
        textWin->reloadFonts();
        if (first)
            checkTerminalFonts(textWin, (Clientfieldsconfig.guiFlags & GUI_ON) || unattendedMode);
        if (!(textWin->isCurrentFontGood() && textWin->isCurrent3dFontGood()))
            zvassert("textWin -> isCurrentFontGood() && textWin -> isCurrent3dFontGood()", "screenservices",
                     __LINE__);
    }
    // CURSOR in the configuration file came before the window existed.
    if (textWin)
        textWin->grid().setCaretShape(screenSettings().caretShape);
    if (Clientfieldsconfig.sessionID >= 1 && Clientfieldsconfig.wsid >= 1)
        registerSession(Clientfieldsconfig.sessionID, Clientfieldsconfig.wsid);
    createMenuBar();
    return 0;
}

void configMessage(ufcb*, const char* text)
{
    if (!startupFrame)
        return;
    if (!configMessagesShown) {
        startupFrame->addIndentedLine("Configuration Messages:", 4);
        configMessagesShown = true;
    }
    startupFrame->addIndentedLine(text ? text : "", 4);
}

void configExit(int exitCode)
{
    if (!unattendedMode && startupFrame)
        startupFrame->showFor(-1);
    destroyStartupFrame();
    exitRuntime(exitCode);
}

void configPrefix(ufcb*, const char* text)
{
    if (startupFrame)
        startupFrame->prefixLine(text ? text : "");
}

void configPrint(ufcb*, int left, int top, const char* text)
{
    if (startupFrame)
        startupFrame->printAt(left, top, text ? text : "");
}

void configWait(ufcb*, int asked)
{
    // The workstation id is known now: sessions starting later see it.
    if (Clientfieldsconfig.sessionID >= 1 && Clientfieldsconfig.wsid >= 1)
        registerSession(Clientfieldsconfig.sessionID, Clientfieldsconfig.wsid);
    int seconds = unattendedMode ? 0 : startupDialogWaitSeconds(asked);
    if (seconds && startupFrame)
        startupFrame->showFor(seconds);
    destroyStartupFrame();
}
