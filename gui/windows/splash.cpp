// splash.cpp - the start-up dialog.
#include "gui/windows/splash.h"

#include <cstdio>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/config.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "core/common.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "gui/toolkit/baseframe.h"
#include "screen/pictures.h"

enum {
    ID_STARTUP_DIALOG = 5999,
    ID_STARTUP_OK = 6000,
    ID_STARTUP_WAIT = 6001,
    ID_STARTUP_TEXT = 6002,
    ID_STARTUP_TIMER = 6003,
};

// The message may hold this many characters; the configuration reader
// stops long before.
static const size_t MESSAGE_LIMIT = 64 * 1024;

wxBEGIN_EVENT_TABLE(StartupFrame, wxDialog)
    EVT_BUTTON(ID_STARTUP_OK, StartupFrame::onOk)
    EVT_BUTTON(ID_STARTUP_WAIT, StartupFrame::onWait)
    EVT_TIMER(ID_STARTUP_TIMER, StartupFrame::onTimer)
wxEND_EVENT_TABLE()

wxPoint loadStartupDialogPosition()
{
    wxConfigBase* store = wxConfigBase::Get();
    int x = 0, y = 0;
    if (store && sscanf(store->Read("/Splash Screen/WindowPosition", "").utf8_str(), "%d,%d", &x, &y) != 2)
        x = y = 0;
    return wxPoint(x, y);
}

void saveStartupDialogPosition(const wxPoint& position)
{
    wxConfigBase* store = wxConfigBase::Get();
    if (!store)
        return;
    store->Write("/Splash Screen/WindowPosition", wxString::Format("%d,%d", position.x, position.y));
    store->Flush();
}

StartupFrame::StartupFrame(const wxPoint& position)
    : wxDialog(nullptr, ID_STARTUP_DIALOG, "", position, wxSize(650, 450), wxDEFAULT_DIALOG_STYLE, "dialog")
{
    closeTimer = new wxTimer(this, ID_STARTUP_TIMER);
    okButton = new wxButton(this, ID_STARTUP_OK, "Ok");
    okButton->SetDefault();
    waitButton = new wxButton(this, ID_STARTUP_WAIT, "Wait");
    textControl = new wxTextCtrl(this, ID_STARTUP_TEXT, "", wxDefaultPosition, wxSize(600, 75),
                                 wxTE_MULTILINE | wxTE_READONLY);
    wxBoxSizer* top = new wxBoxSizer(wxVERTICAL);
    // The executable's folder is the operating system's: a ":" name.
    const std::string pictureName = ":" + std::string(exeDir ? exeDir : "") + "startup.bmp";
    wxImage image;
    if (PictureSpec* startup = loadPicture(pictureName.c_str(), false)) {
        image = startup->makeImage(wxSize(250, 225));
        picture = true;
        ZV_DELETE(startup);
    }
    // The picture stands inside the dialog's margin, whole.
    top->Add(new wxStaticBitmap(this, wxID_ANY, picture ? wxBitmap(image) : drawRuntimeMark(wxSize(250, 225))), 0,
             wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, 10);
    const char* name = getApplicationName();
    top->Add(new wxStaticText(this, wxID_ANY,
                              wxString::FromUTF8(name ? name : "") + " " + wxString::FromUTF8(getReleaseText())),
             0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(textControl, 1, wxEXPAND | wxALL, 10);
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(okButton, 0, wxALL, 10);
    buttons->Add(waitButton, 0, wxALL, 10);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 0);
    SetSizer(top);
    top->SetSizeHints(this);
    Fit();
    // A position off every display (a removed monitor) is not kept.
    wxRect area = wxDisplay(static_cast<unsigned>(0)).GetClientArea();
    if (position.x < area.GetLeft() || position.x > area.GetRight() || position.y < area.GetTop() ||
        position.y > area.GetBottom())
        Centre(wxBOTH);
    else
        Move(position);
}

StartupFrame::~StartupFrame()
{
    delete closeTimer;
}

int StartupFrame::showFor(int seconds)
{
    refresh();
    startCloseTimer(seconds);
    return ShowModal();
}

void StartupFrame::startCloseTimer(int seconds)
{
    if (seconds != -1)
        closeTimer->StartOnce(seconds * 1000);
}

void StartupFrame::refresh()
{
    textControl->SetValue(wxString::FromUTF8(messageText.c_str()));
    // Without messages there is no text box to show.
    if (textControl->IsShown() != !messageText.empty()) {
        textControl->Show(!messageText.empty());
        GetSizer()->SetSizeHints(this);
        Fit();
    }
    if (wxTheApp)
        SetTitle(wxTheApp->GetAppName());
}

int StartupFrame::addIndentedLine(const char* text, int indent)
{
    if (indent < 0)
        indent = 0;
    if (indent > 9)
        indent = 9;
    std::string line = std::string(static_cast<size_t>(indent), ' ') + text + "\r\n";
    if (messageText.size() + line.size() > MESSAGE_LIMIT)
        return 1;
    messageText += line;
    return 0;
}

void StartupFrame::prefixLine(const char* text)
{
    std::string line = std::string(text) + "\r\n";
    if (messageText.size() + line.size() <= MESSAGE_LIMIT)
        messageText.insert(0, line);
}

void StartupFrame::printAt(int left, int top, const char* text)
{
    new wxStaticText(this, wxID_ANY, wxString::FromUTF8(text), wxPoint(left, top * 3));
}

void StartupFrame::onOk(wxCommandEvent&)
{
    saveStartupDialogPosition(GetPosition());
    closeTimer->Stop();
    // Ending the modal run hides the dialog.
    if (IsModal())
        EndModal(0);
    else
        Hide();
}

void StartupFrame::onWait(wxCommandEvent&)
{
    closeTimer->Stop();
}

void StartupFrame::onTimer(wxTimerEvent&)
{
    if (IsModal())
        EndModal(0);
}
