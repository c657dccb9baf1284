// fieldcontrols.h - the native controls of printed fields, as the terminal
// sees them: they are deleted and moved with the window they sit on; and the
// record of the window that holds the keyboard focus.
#pragma once

class wxWindow;

void deleteAllFieldControls();
void deleteWindowFieldControls(int windowNumber);
// Controls that scroll with their window move one row; one on the row that
// leaves the window is destroyed.
void scrollFieldControlsUp(int windowNumber);
void scrollFieldControlsDown(int windowNumber, int lastRow);

// Set only while restoreInputFocus gives the focus back: the set-focus
// handlers that would move or queue something then do nothing.
extern bool focusReturning;
// Records the window that holds the keyboard focus (none clears the record);
// a recorded window that is destroyed is forgotten.
void setCurrentInputWindow(wxWindow* window);
wxWindow* currentInputWindow();
// Gives the focus back to the recorded window, with focusReturning set
// meanwhile; nothing without one.
void restoreInputFocus();
