// dlltaskbox.h - the wait shown while the DLL screen manager has no window
// open: after three seconds a "Processing" box whose Cancel button sends
// the attention key.
#pragma once

class wxDialog;

// Starts the one-shot 3-second timer unless it runs.
void startDllTimer();
// Stops the timer and closes the box.
void stopDllTimer();
// Shows the box (not modal) unless it is shown.
void showDllTaskBox();
// Pushes the attention key into the key queue and closes the box.
void cancelDllTask();
// The box while it is shown, else none.
wxDialog* dllTaskBox();

// The main frame's part when the manager's first window opens and when its
// last one closes, as the CONSOLE setting asks: 1 ON, 2 OFF (the main frame
// hides while a manager window is open), 3 OFF ALWAYS (the main frame stays
// hidden and the wait runs while no manager window is open).
void onDllWindowOpened();
void onDllWindowsClosed();
