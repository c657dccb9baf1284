// fieldcontrols.cpp - the list of field controls and the current input
// window. No native control is made for a field, so the list is empty and
// deleting or scrolling finds nothing.
#include "gui/fieldcontrols.h"

#include <type_traits>   // wx/weakref.h uses it without including it
#include <wx/window.h>
#include <wx/weakref.h>

bool focusReturning = false;

// A weak reference: the recorded window may be destroyed by its parent
// before anyone clears the record.
static wxWeakRef<wxWindow> inputWindow;

void deleteAllFieldControls() {}
void deleteWindowFieldControls(int windowNumber) {}
void scrollFieldControlsUp(int windowNumber) {}
void scrollFieldControlsDown(int windowNumber, int lastRow) {}

void setCurrentInputWindow(wxWindow* window)
{
    inputWindow = window;
}

wxWindow* currentInputWindow()
{
    return inputWindow.get();
}

void restoreInputFocus()
{
    wxWindow* window = inputWindow.get();
    if (!window)
        return;
    focusReturning = true;
    window->SetFocus();
    focusReturning = false;
}
