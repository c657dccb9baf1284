// fieldcontrols.cpp - the terminal's view of the field controls (the list
// of linked screen controls) and the current input window.
#include "gui/fieldcontrols.h"

#include <type_traits>   // wx/weakref.h uses it without including it
#include <wx/window.h>
#include <wx/weakref.h>

#include "gui/screencontrol.h"

bool focusReturning = false;

// A weak reference: the recorded window may be destroyed by its parent
// before anyone clears the record.
static wxWeakRef<wxWindow> inputWindow;

void deleteAllFieldControls()
{
    destroyAllLinkedControls();
}

void deleteWindowFieldControls(int windowNumber)
{
    destroyWindowControls(windowNumber);
}

void scrollFieldControlsUp(int windowNumber)
{
    scrollControlsUp(windowNumber);
}

void scrollFieldControlsDown(int windowNumber, int lastRow)
{
    scrollControlsDown(windowNumber, lastRow);
}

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
