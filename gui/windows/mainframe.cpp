// mainframe.cpp - the main frame and, in GUI mode, the command console:
// their contents, layout and saved placement.
#include "gui/windows/mainframe.h"

#include <wx/display.h>
#include <wx/menu.h>

#include "core/basic.h"
#include "core/common.h"
#include "core/process.h"
#include "gui/windows/buttonrow.h"
#include "gui/toolkit/eventloop.h"
#include "gui/controls/screencontrol.h"
#include "gui/windows/menus.h"
#include "gui/controls/nativecontrol.h"
#include "gui/windows/sizerwindow.h"
#include "gui/windows/statusbar.h"
#include "gui/toolkit/terminalfonts.h"
#include "gui/windows/textwin.h"
#include "gui/windows/windowfocus.h"
#include "gui/toolkit/windowsettings.h"
#include "gui/toolkit/wxtext.h"
#include "link/fieldsconfig.h"
#include "screen/palette.h"

WinTerm* mainFrame = nullptr;
CommandConsole* commandConsole = nullptr;

namespace {

SizerWindow* textSizer = nullptr;

// How long the console waits for a window manager to give the main frame
// the focus before it goes all the same: a manager acts within a few
// milliseconds, longer on a busy machine; one that never acts costs a run's
// start no more than this.
constexpr int CONSOLE_HANDOVER_MILLISECONDS = 1000;

bool guiMode()
{
    return Clientfieldsconfig.guiFlags & GUI_ON;
}

// A saved position off every display (a monitor since removed) comes back
// near the first display's corner.
void placeOnScreen(wxPoint* position)
{
    if (wxDisplay::GetFromPoint(*position + wxPoint(20, 20)) != wxNOT_FOUND)
        return;
    wxRect area = wxDisplay(0u).GetClientArea();
    *position = area.GetPosition() + wxPoint(10, 10);
}

// The console and the program's screen share one place: the console brought
// to the front takes the shown main window's place and size (or its
// maximized state), so that it covers it whole and one status bar shows,
// the console's, where the lines are typed. A console a little off the main
// window (a saved place of its own, a window manager's cascade) left the
// main window's status bar showing under its own.
void placeConsoleOverMainFrame()
{
    if (!commandConsole || !mainFrame || !mainFrame->IsShown() || mainFrame->IsIconized())
        return;
    if (mainFrame->IsMaximized()) {
        commandConsole->Maximize(true);
        return;
    }
    if (commandConsole->IsMaximized())
        commandConsole->Maximize(false);
    const wxRect place = mainFrame->GetRect();
    if (commandConsole->GetRect() != place)
        commandConsole->SetSize(place);
}

wxString frameTitle()
{
    const char* name = getApplicationName();
    return bytesToWx(name ? name : "");
}

}  // namespace

// ---- the main frame ---------------------------------------------------------------

wxBEGIN_EVENT_TABLE(WinTerm, BaseFrame)
    EVT_MENU(ID_SAVE_TERMINAL_SETTINGS, WinTerm::onSaveSettings)
    EVT_MENU_RANGE(MENU_FIRST_PROGRAM_ID, MENU_LAST_PROGRAM_ID, WinTerm::onProgramMenu)
wxEND_EVENT_TABLE()

void WinTerm::onSaveSettings(wxCommandEvent&)
{
    saveWindowSettings();
}

void WinTerm::onProgramMenu(wxCommandEvent& event)
{
    onMenuCommand(event.GetId());
}

WinTerm::WinTerm(const Attribute& start, int32_t columns, int32_t rows, const wxPoint& position, const wxSize& size,
                 bool maximized, int32_t buttonRows)
    : BaseFrame(frameTitle(), position, size, maximized)
{
    panel = new BaseWindow(contentPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel");
    // The bar is there before the frame is first shown, so the least size
    // the frame asks of a window manager holds it from the start.
    auto* bar = new wxMenuBar;
    createPreferencesMenu(bar, ID_SAVE_TERMINAL_SETTINGS);
    SetMenuBar(bar);
    status = new StatusLine(this, false);
    buildContents(start, columns, rows, buttonRows);
}

WinTerm::~WinTerm()
{
    delete status;
    if (mainFrame == this)
        mainFrame = nullptr;
}

void WinTerm::buildContents(const Attribute& start, int32_t columns, int32_t rows, int32_t buttonRows)
{
    buttons = new ButtonRowWindow(contentPanel, buttonRows);
    wxColour background = backgroundColour(Clientfieldsconfig.screenN);
    wxWindow* holder = panel;
    if (guiMode()) {
        wxPoint position;
        wxSize size;
        bool maximized;
        loadCommandConsoleSettings(&position, &size, &maximized);
        commandConsole = new CommandConsole(position, size, maximized);
        holder = commandConsole->consolePanel();
    }
    textSizer = new SizerWindow(holder, maxOf(columns, 80), maxOf(rows, 24));
    new TextWin(textSizer, maxOf(rows, 24), maxOf(columns, 80), start);
    if (commandConsole) {
        // The console's cells keep their own colours, not the program
        // screen's: the room its whole cells leave in the window shows in
        // the colour of its cells, so the console fills its window.
        const wxColour consoleBackground = backgroundColour(start);
        holder->SetBackgroundColour(consoleBackground);
        textSizer->SetBackgroundColour(consoleBackground);
    }
    panel->SetBackgroundColour(background);
    SetBackgroundColour(background);
    buttons->SetBackgroundColour(background);
    relayout();
    if (commandConsole)
        commandConsole->relayout();
}

void WinTerm::destroyContents()
{
    if (buttons) {
        buttons->Destroy();
        buttons = nullptr;
    }
    if (commandConsole) {
        if (!commandConsole->Destroy())
            zvassert("commandConsole -> Destroy()", "mainframe", __LINE__);
        commandConsole = nullptr;
    }
    delete textWin;
    if (textSizer) {
        textSizer->Destroy();
        textSizer = nullptr;
    }
    setFocusTarget(nullptr);
}

void WinTerm::reconfigure(const Attribute& start, int32_t columns, int32_t rows, int32_t buttonRows)
{
    hideContent();
    destroyContents();
    buildContents(start, columns, rows, buttonRows);
    showContent();
    // The frame stays active, so no activation hands the focus on: the
    // rebuilt screen takes the keys now, as the destroyed one did.
    focusMainScreen();
}

void WinTerm::layoutContents(const wxSize& clientSize)
{
    if (!buttons)
        return;
    const int32_t rowsHeight = minOf(buttons->rowCount() * buttons->rowHeightPixels(), clientSize.y);
    const int32_t top = clientSize.y - rowsHeight;
    panel->SetSize(0, 0, clientSize.x, top);
    buttons->SetSize(0, top, clientSize.x, rowsHeight);
    buttons->layoutButtons(buttons->GetSize() - windowBorderSize(buttons));
    if (textSizer && !commandConsole)
        textSizer->SetSize(0, 0, clientSize.x, top);
    // In GUI mode the controls' cells divide this frame's screen panel.
    if (commandConsole && textWin)
        layoutNativeControlsForCellSize();
}

wxWindow* WinTerm::inputWindow() const
{
    return mainInputWindow();
}

void WinTerm::saveSettings()
{
    saveFramePlacement("TerminalWindow", guiMode() ? nullptr : terminalFontName);
}

// ---- the command console ------------------------------------------------------------

wxBEGIN_EVENT_TABLE(CommandConsole, BaseFrame)
    EVT_MENU(ID_SAVE_CONSOLE_SETTINGS, CommandConsole::onSaveSettings)
wxEND_EVENT_TABLE()

void CommandConsole::onSaveSettings(wxCommandEvent&)
{
    saveWindowSettings();
}

CommandConsole::CommandConsole(const wxPoint& position, const wxSize& size, bool maximized)
    : BaseFrame("Command Console", position, size, maximized)
{
    panel = new BaseWindow(contentPanel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "panel");
    panel->SetBackgroundColour(backgroundColour(Clientfieldsconfig.screenN));
    auto* bar = new wxMenuBar;
    createPreferencesMenu(bar, ID_SAVE_CONSOLE_SETTINGS);
    SetMenuBar(bar);
    status = new StatusLine(this, true);
}

CommandConsole::~CommandConsole()
{
    delete status;
    if (commandConsole == this)
        commandConsole = nullptr;
}

void CommandConsole::layoutContents(const wxSize& clientSize)
{
    panel->SetSize(0, 0, clientSize.x, clientSize.y);
    if (textSizer && textSizer->GetParent() == panel)
        textSizer->SetSize(0, 0, clientSize.x, clientSize.y);
}

wxWindow* CommandConsole::inputWindow() const
{
    return textWin;
}

void CommandConsole::saveSettings()
{
    saveFramePlacement("CommandConsole", terminalFontName);
}

// ---- settings and services --------------------------------------------------------------

void loadTerminalWindowSettings(int32_t x, int32_t y, int maximizeMode, wxPoint* position, wxSize* size,
                                bool* maximized)
{
    bool saved = false;
    persistWindowSettings(true, "TerminalWindow", position, &saved, size, guiMode() ? nullptr : terminalFontName);
    if (x != 9999)
        position->x = x;
    if (y != 9999)
        position->y = y;
    *maximized = maximizeMode == 0 ? saved : maximizeMode == 1;
    placeOnScreen(position);
}

void loadCommandConsoleSettings(wxPoint* position, wxSize* size, bool* maximized)
{
    persistWindowSettings(true, "CommandConsole", position, maximized, size, terminalFontName);
    placeOnScreen(position);
}

void placeFramesAsSaved()
{
    wxPoint position;
    wxSize size;
    bool maximized = false;
    if (mainFrame) {
        loadTerminalWindowSettings(9999, 9999, 0, &position, &size, &maximized);
        mainFrame->placeAsSaved(position, size, maximized);
    }
    if (commandConsole) {
        loadCommandConsoleSettings(&position, &size, &maximized);
        commandConsole->placeAsSaved(position, size, maximized);
    }
}

WinTerm* openMainFrame(const Attribute& start, int32_t columns, int32_t rows, int32_t buttonRows)
{
    if (mainFrame)
        return mainFrame;
    wxPoint position;
    wxSize size;
    bool maximized;
    loadTerminalWindowSettings(9999, 9999, 0, &position, &size, &maximized);
    mainFrame = new WinTerm(start, columns, rows, position, size, maximized, buttonRows);
    return mainFrame;
}

void closeMainFrame()
{
    // The program menu's items point into the frame's bar.
    releaseMenus();
    if (!mainFrame)
        return;
    WinTerm* frame = mainFrame;
    frame->destroyContents();
    mainFrame = nullptr;
    frame->Destroy();
}

void matchFrameToGuiMode()
{
    if (!mainFrame || !textWin || (commandConsole != nullptr) == guiMode())
        return;
    const int32_t columns = textWin->grid().columnCount(), rows = textWin->grid().rowCount();
    const int32_t buttonRows = mainFrame->buttonRow() ? mainFrame->buttonRow()->rowCount() : 0;
    Attribute start;
    start.flags = 0x07;
    mainFrame->reconfigure(start, columns, rows, buttonRows);
    // The console appears with the frame: the prompt is typed there.
    if (commandConsole && mainFrame->IsShown()) {
        placeConsoleOverMainFrame();
        commandConsole->showAndRaiseFrame();
    }
}

bool mainFrameExists()
{
    return mainFrame != nullptr;
}

bool commandConsoleExists()
{
    return commandConsole != nullptr;
}

BaseFrame* menuBarFrame()
{
    return mainFrame;
}

BaseWindow* mainScreenPanel()
{
    return mainFrame ? mainFrame->screenPanel() : nullptr;
}

ButtonRowWindow* mainButtonRow()
{
    return mainFrame ? mainFrame->buttonRow() : nullptr;
}

void setMainFrameTitle(const char* title)
{
    if (mainFrame)
        mainFrame->SetTitle(bytesToWx(title));
}

void raiseActiveFrame()
{
    if (commandConsole) {
        placeConsoleOverMainFrame();
        commandConsole->showAndRaiseFrame();
        placeConsoleOverMainFrame();
        // The console's lines are typed there: its window takes the keys
        // again after the program's screen had them during the run.
        focusWindowOf(textWin);
    } else if (mainFrame)
        mainFrame->showAndRaiseFrame();
}

void hideCommandConsole()
{
    if (!commandConsole || !commandConsole->IsShown())
        return;
    // The main frame takes the keys before the console goes: a console
    // hidden while it holds the focus leaves the focus to the X server's
    // root, which hands the keys typed meanwhile (a line typed ahead of a
    // short run) to no window of ours. A console that holds the focus hands
    // it over itself, at once, every key typed before the move queued by
    // the console; the frame is then only brought to the front. Otherwise
    // (the frame not on the screen yet, the focus elsewhere) the frame asks
    // for the focus: without a window manager the request is carried out
    // before the console is unmapped; a window manager acts on it in its own
    // time, which is waited for a while.
    if (mainFrame && mainFrame->IsShown() && !unattendedMode) {
        const bool passed = passKeyboardFocus(commandConsole, mainFrame);
        mainFrame->showAndRaiseFrame();
        if (!passed)
            waitForFocusIn(mainFrame, CONSOLE_HANDOVER_MILLISECONDS);
    }
    commandConsole->Hide();
}

int setFrameIcon(const char* pictureName)
{
    // Icons are toolkit objects: without the toolkit running there is none to set.
    if (!isEventLoopActive())
        return 0;
    setFrameIconFromPicture(pictureName);
    if (commandConsole)
        commandConsole->applyIcon();
    if (mainFrame)
        mainFrame->applyIcon();
    return 0;
}

void saveWindowSettings()
{
    if (commandConsole)
        commandConsole->saveSettings();
    if (mainFrame)
        mainFrame->saveSettings();
}
