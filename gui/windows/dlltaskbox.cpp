// dlltaskbox.cpp - the DLL screen manager's wait box and timer, and the
// main frame's reactions to the manager's windows.
#include "gui/windows/dlltaskbox.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "gui/models/keyqueue.h"
#include "gui/windows/mainframe.h"
#include "link/dllscreen.h"
#include "link/fieldsconfig.h"
#include "link/keycodes.h"

namespace {

enum { ID_DLL_CANCEL = 5101 };
enum { DLL_WAIT_MILLISECONDS = 3000 };
// CONSOLE_ON is never tested by name: it takes the branches left over, where the main frame is
// shown. CONSOLE_OFF hides the frame while a DLL window is open; CONSOLE_OFF_ALWAYS keeps it
// hidden and uses the timed wait box when no DLL window is open.
enum { CONSOLE_ON = 1, CONSOLE_OFF = 2, CONSOLE_OFF_ALWAYS = 3 };

class DllTaskBox : public wxDialog {
public:
    DllTaskBox()
        : wxDialog(nullptr, wxID_ANY, "Processing", wxDefaultPosition, wxDefaultSize,
                   wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(this, wxID_ANY, "Processing, Please wait."), 0, wxALL | wxALIGN_CENTER, 10);
        sizer->Add(new wxButton(this, ID_DLL_CANCEL, "Cancel"), 0, wxALL | wxALIGN_CENTER, 10);
        SetSizerAndFit(sizer);
        Centre();
    }

private:
    void onCancel(wxCommandEvent&) { cancelDllTask(); }
    // The event is not skipped, so the box goes through closeDllTaskBox, which also clears
    // taskBox.
    void onClose(wxCloseEvent&) { cancelDllTask(); }
    DECLARE_EVENT_TABLE()
};

BEGIN_EVENT_TABLE(DllTaskBox, wxDialog)
    EVT_BUTTON(ID_DLL_CANCEL, DllTaskBox::onCancel)
    EVT_CLOSE(DllTaskBox::onClose)
END_EVENT_TABLE()

class DllTimer : public wxTimer {
public:
    void Notify() override { showDllTaskBox(); }
};

// Stays set after its single shot has fired, so startDllTimer does nothing until stopDllTimer has
// cleared it.
DllTimer* dllTimer = nullptr;
DllTaskBox* taskBox = nullptr;

void closeDllTaskBox()
{
    if (!taskBox)
        return;
    // wxWidgets delays the deletion of a top-level window until pending events are handled, so the
    // box's own handlers can get here.
    taskBox->Destroy();
    taskBox = nullptr;
}

int consoleMode()
{
    return Clientfieldsconfig.consoleMode;
}

}  // namespace

void startDllTimer()
{
    if (dllTimer)
        return;
    dllTimer = new DllTimer();
    dllTimer->StartOnce(DLL_WAIT_MILLISECONDS);
}

void stopDllTimer()
{
    // Deleting a wxTimer also stops it, so a wait shorter than 3000 ms never shows the box.
    delete dllTimer;
    dllTimer = nullptr;
    closeDllTaskBox();
}

void showDllTaskBox()
{
    if (taskBox)
        return;
    taskBox = new DllTaskBox();
    taskBox->Show();
}

void cancelDllTask()
{
    // The task is not ended here; the request goes through the key queue, and dllTimer is left as
    // it is.
    appendKeyToQueue(KEY_ATTENTION);
    closeDllTaskBox();
}

wxDialog* dllTaskBox()
{
    return taskBox;
}

void onDllWindowOpened()
{
    if (consoleMode() == CONSOLE_OFF && mainFrame)
        mainFrame->Hide();
    else if (consoleMode() == CONSOLE_OFF_ALWAYS)
        stopDllTimer();
}

void onDllWindowsClosed()
{
    if (consoleMode() == CONSOLE_OFF_ALWAYS)
        startDllTimer();
    else if (mainFrame)
        mainFrame->showAndRaiseFrame();
}

void showMainFrameForDllMode()
{
    if (!mainFrame)
        return;
    if (consoleMode() == CONSOLE_OFF_ALWAYS) {
        mainFrame->Hide();
        // With a DLL window already open the wait box is not wanted; onDllWindowsClosed starts the
        // timer later.
        if (!anyDllWindowOpen())
            startDllTimer();
        return;
    }
    if (consoleMode() == CONSOLE_OFF && anyDllWindowOpen())
        mainFrame->Hide();
    else
        mainFrame->showAndRaiseFrame();
    stopDllTimer();
}
