// splash.h - the start-up dialog: a picture, the configuration messages and
// the buttons "Ok" and "Wait", shown modally at the end of start-up.
#pragma once

#include <string>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

class StartupFrame : public wxDialog {
public:
    explicit StartupFrame(const wxPoint& position);
    ~StartupFrame() override;
    StartupFrame(const StartupFrame&) = delete;
    StartupFrame& operator=(const StartupFrame&) = delete;

    // Shows the dialog modally; with seconds other than -1 it closes itself
    // after that many seconds. The modal result.
    int showFor(int seconds);
    void startCloseTimer(int seconds);
    void refresh();
    // Appends indent blanks (0 to 9), the text and "\r\n": 0, or 1 when the
    // message cannot grow.
    int addIndentedLine(const char* text, int indent);
    // Puts the text and "\r\n" in front of the message.
    void prefixLine(const char* text);
    // A static text at a place of the dialog; rows count three pixels.
    void printAt(int left, int top, const char* text);
    const std::string& message() const { return messageText; }
    // Whether "startup.bmp" was loaded (else the runtime's own picture shows).
    bool hasPicture() const { return picture; }

    void onOk(wxCommandEvent& event);
    void onWait(wxCommandEvent& event);
    void onTimer(wxTimerEvent& event);

private:
    wxTextCtrl* textControl = nullptr;
    wxButton* okButton = nullptr;
    wxButton* waitButton = nullptr;
    std::string messageText;
    wxTimer* closeTimer = nullptr;
    bool picture = false;
    // The place read from the store, which the dialog opens at.
    wxPoint storedPosition;

    // Moves the dialog to its stored place, within the display's client area.
    void place();

    wxDECLARE_EVENT_TABLE();
};

// The stored position of the dialog, (0, 0) when none is stored, and its store.
wxPoint loadStartupDialogPosition();
void saveStartupDialogPosition(const wxPoint& position);
