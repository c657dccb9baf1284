// windowfocus.cpp - the keyboard focus among the windows.
#include "gui/windows/windowfocus.h"

#include <wx/window.h>

#include "gui/toolkit/baseframe.h"
#include "gui/windows/mainwindows.h"
#include "link/fieldsconfig.h"

BaseWindow* mainScreenWindow = nullptr;

namespace {

bool isMainWindow(wxWindow* window)
{
    return window &&
           (window == static_cast<wxWindow*>(characterWindow()) || window == static_cast<wxWindow*>(mainScreenWindow));
}

}  // namespace

void setFocusTarget(wxWindow* window)
{
    wxWindow* previous = focusTarget();
    replaceFocusTarget(window);
    if (!window)
        return;
    if (isMainWindow(previous) && previous != window)
        static_cast<BaseWindow*>(previous)->setAcceptsFocus(false);
    // Always asked for: the toolkit's own record of the focus can name a
    // window that was destroyed (a new one may even sit at its address, as
    // the character window rebuilt by an OPEN #0 does), and then says the
    // new window holds a focus it never got. Asking a window that holds the
    // focus changes nothing.
    refocus();
}

void focusWindowOf(BaseWindow* window)
{
    if (!window)
        return;
    window->setAcceptsFocus(true);
    setFocusTarget(window);
}

BaseWindow* mainInputWindow()
{
    if ((Clientfieldsconfig.guiFlags & GUI_ON) && mainScreenWindow)
        return mainScreenWindow;
    return characterWindow();
}

void focusMainScreen()
{
    focusWindowOf(mainInputWindow());
}

void leaveFocus(wxWindow* window)
{
    if (isFocusTarget(window))
        focusMainScreen();
}
