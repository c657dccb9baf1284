// mainwindows.h - what the windows inside the main frame ask of the main
// frame and of the character window. The screen windows, the keyboard
// focus, the button row, the menus and the character window itself reach
// the frame through these entries, and the screen windows and the focus
// reach the character window through them, so that none of them includes
// the window it sits in; the entries are defined with the windows they
// reach (the main frame's in gui/windows/mainframe.cpp, the character
// window's in gui/windows/textwin.cpp).
#pragma once

class BaseFrame;
class BaseWindow;
class ButtonRowWindow;
class KeyForwarder;

// ---- the main frame ------------------------------------------------------------------

bool mainFrameExists();
// Whether the command console is there: in GUI mode it holds the character
// window, and the main frame's screen panel shows the program's windows.
bool commandConsoleExists();
// The frame whose menu bar holds the Preferences menu and the program's
// menus: the main frame, or none before it is made.
BaseFrame* menuBarFrame();
// The main frame's screen panel, the toolkit parent of the windows of window
// units opened in no other window; none without the frame.
BaseWindow* mainScreenPanel();
// The main frame's button row, or none.
ButtonRowWindow* mainButtonRow();

// ---- the character window ----------------------------------------------------------

// The character window, or none: the window of the main screen's keys
// outside GUI mode. Whether it is there: characterWindowShown
// (gui/controls/controlhost.h).
BaseWindow* characterWindow();
// The character window as the window that makes key codes of the keys and
// clicks the native controls and the screen windows do not take; none
// without it.
KeyForwarder* characterKeyForwarder();
