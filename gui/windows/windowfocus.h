// windowfocus.h - the keyboard focus among the windows: the target window
// (the target itself: gui/toolkit/baseframe.h), the main screen's window that takes
// the program's keys, and the way back to it.
#pragma once

#include "gui/controls/controlhost.h"

class BaseWindow;
class wxWindow;

// Window number 0's screen window in GUI mode, the main screen window, or
// none: the screen windows set it when it opens and forget it when it goes.
extern BaseWindow* mainScreenWindow;

// Makes the window the target and gives it the focus; a character or main
// screen window that stops being the target stops taking the focus. None
// forgets the target.
void setFocusTarget(wxWindow* window);
// The window takes the focus from now on and becomes the target.
void focusWindowOf(BaseWindow* window);
// The main screen window in GUI mode, else the character window.
void focusMainScreen();
// The window of the main screen that takes the program's keys: the main
// screen window in GUI mode, else the character window.
BaseWindow* mainInputWindow();
// leaveFocus, which the native controls call: gui/controls/controlhost.h.
