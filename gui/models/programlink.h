// programlink.h - the screen side's few one-way messages to the program side
// that the terminal sends on its own (not as a reply to a request).
#pragma once

// The shell key (SHELLCALL): no command interpreter is started; returns at
// once.
void requestCommandShell();

// The DLL screen manager's commands for a unit that is one of its windows.
void dllScreenNewPage(int windowNumber);
void dllScreenCloseWindow(int windowNumber);
