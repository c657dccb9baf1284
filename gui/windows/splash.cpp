// splash.cpp - the start-up dialog.
#include "gui/windows/splash.h"

#include <algorithm>
#include <cstdio>
#include <gtk/gtk.h>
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

// The dialog has no parent: without wxDIALOG_NO_PARENT the toolkit gives a
// modal dialog the application's main window as its parent, and the dialog
// then opens centred over that window (or where a window manager puts it)
// instead of at its stored place.
StartupFrame::StartupFrame(const wxPoint& position)
    : wxDialog(nullptr, ID_STARTUP_DIALOG, "", position, wxSize(650, 450),
               wxDEFAULT_DIALOG_STYLE | wxDIALOG_NO_PARENT, "dialog"),
      storedPosition(position)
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
    place();
}

// The room a window manager's frame (title bar and borders) takes around
// a window, as a shown and framed window of the program has it; none
// without a manager. The dialog's own frame is known only after it shows.
static wxSize frameRoom()
{
    for (wxWindow* window : wxTopLevelWindows) {
        GtkWidget* widget = window->IsShown() ? window->GetHandle() : nullptr;
        if (!widget || !gtk_widget_get_mapped(widget))
            continue;
        GdkWindow* shown = gtk_widget_get_window(widget);
        if (!shown)
            continue;
        // Both sizes as the window system has them now: the toolkit's record
        // of a window's size waits for the notice of its last change, which
        // can still be on its way while the frame's is asked of the server.
        GdkRectangle frame;
        gdk_window_get_frame_extents(shown, &frame);
        int width, height;
        gdk_window_get_geometry(shown, nullptr, nullptr, &width, &height);
        const wxSize room(frame.width - width, frame.height - height);
        if (room.x > 0 || room.y > 0)
            return room;
    }
    return wxSize(0, 0);
}

void StartupFrame::place()
{
    const wxRect area = wxDisplay(static_cast<unsigned>(0)).GetClientArea();
    const wxSize size = GetSize() + frameRoom();
    wxPoint at;
    if (!area.Contains(storedPosition)) {
        // A position off every display (a removed monitor) is not kept.
        at = area.GetPosition() + wxPoint((area.width - size.x) / 2, (area.height - size.y) / 2);
    } else {
        // From a place near the screen's edge the dialog stays on the
        // screen whole, as far as it fits.
        at.x = std::min(storedPosition.x, area.GetRight() + 1 - size.x);
        at.y = std::min(storedPosition.y, area.GetBottom() + 1 - size.y);
    }
    at.x = std::max(at.x, area.GetLeft());
    at.y = std::max(at.y, area.GetTop());
    Move(at);
    // The toolkit leaves out a move to the place the dialog was created at,
    // which it never handed to the window system: the window would open
    // wherever the system puts it.
    gtk_window_move(GTK_WINDOW(GetHandle()), at.x, at.y);
}

StartupFrame::~StartupFrame()
{
    delete closeTimer;
}

int StartupFrame::showFor(int seconds)
{
    refresh();
    // The size is final now: the place is taken again for it.
    place();
    startCloseTimer(seconds);
    // The dialog takes the keys as soon as it shows, with or without a
    // window manager; a request made before the modal run is lost.
    CallAfter([this] { presentWithFocus(this); });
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
