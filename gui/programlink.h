// programlink.h - the screen side's few one-way messages to the program side
// that the terminal sends on its own (not as a reply to a request).
#pragma once

// KEYAVAILABLE: keys are waiting. Sent once until the program side's next
// keyboard request clears the announcement.
void announceFirstKey();
// Called when a keyboard request arrives: the next queued key is announced again.
void clearKeyAnnouncement();
// Whether keys have been announced since the last keyboard request.
bool isKeyAnnounced();

// SHELLCALL: the program side runs the saved command interpreter; returns
// when it has finished.
void requestCommandShell();

// The DLL screen manager's commands for a unit that is one of its windows.
void dllScreenNewPage(int windowNumber);
void dllScreenCloseWindow(int windowNumber);
