// mainframe.h - the main frame and the command console.
#pragma once

#include <cstdint>

#include "core/valuetypes.h"
#include "gui/toolkit/baseframe.h"
#include "gui/windows/mainwindows.h"

class ButtonRowWindow;
class SizerWindow;
class StatusLine;

// The one top-level frame of the screen side: the screen panel holding the
// character window (in its sizer) and the status bar. In GUI mode the
// character window lives in the command console instead.
class WinTerm : public BaseFrame {
public:
    WinTerm(const Attribute& start, int32_t columns, int32_t rows, const wxPoint& position, const wxSize& size,
            bool maximized, int32_t buttonRows = 0);
    ~WinTerm() override;

    void layoutContents(const wxSize& clientSize) override;
    void buildContents(const Attribute& start, int32_t columns, int32_t rows, int32_t buttonRows = 0);
    void destroyContents();
    // Builds the contents again: the terminal set up anew.
    void reconfigure(const Attribute& start, int32_t columns, int32_t rows, int32_t buttonRows);
    void saveSettings();
    wxWindow* inputWindow() const override;
    StatusLine* statusLine() const { return status; }
    BaseWindow* screenPanel() const { return panel; }
    ButtonRowWindow* buttonRow() const { return buttons; }

private:
    void onSaveSettings(wxCommandEvent& event);
    void onProgramMenu(wxCommandEvent& event);

    ButtonRowWindow* buttons = nullptr;
    BaseWindow* panel;
    StatusLine* status = nullptr;
    wxDECLARE_EVENT_TABLE();
};

class CommandConsole : public BaseFrame {
public:
    CommandConsole(const wxPoint& position, const wxSize& size, bool maximized);
    ~CommandConsole() override;
    void layoutContents(const wxSize& clientSize) override;
    void saveSettings();
    wxWindow* inputWindow() const override;
    BaseWindow* consolePanel() const { return panel; }

private:
    void onSaveSettings(wxCommandEvent& event);

    BaseWindow* panel;
    StatusLine* status = nullptr;
    wxDECLARE_EVENT_TABLE();
};

extern WinTerm* mainFrame;
extern CommandConsole* commandConsole;

// Makes the main frame with its character window of columns × rows cells
// (at least 80 × 24), placed as the settings store last saw it.
WinTerm* openMainFrame(const Attribute& start, int32_t columns, int32_t rows, int32_t buttonRows = 0);
// Destroys the frame's contents and the frame.
void closeMainFrame();
// The terminal set up again: when the GUI mode now wanted is not the one the
// frame was built for (the character window in the screen panel, or in the
// command console), the frame's contents are built again for it, with a
// character window of the same size.
void matchFrameToGuiMode();
// Reads "TerminalWindow": the saved placement; x and y replace the position
// unless they are 9999; maximize mode 0 takes the saved flag, 1 maximized,
// 2 not maximized. A position off every display comes back on the first.
void loadTerminalWindowSettings(int32_t x, int32_t y, int maximizeMode, wxPoint* position, wxSize* size,
                                bool* maximized);
void loadCommandConsoleSettings(wxPoint* position, wxSize* size, bool* maximized);
// Places the main frame and the command console (when there is one) as this
// session saved them; the frames are made before the session has its id.
void placeFramesAsSaved();

void setMainFrameTitle(const char* title);
void showMainFrameForDllMode();
// Shows and raises the command console when there is one, else the main frame.
void raiseActiveFrame();
// Hides the command console when there is one.
void hideCommandConsole();
// The frames take the picture file as their icon; a picture that cannot be
// loaded leaves the icon as it was. 0.
int setFrameIcon(const char* pictureName);
// Saves the console (when there is one) and the main frame.
void saveWindowSettings();
