// remote.h - the program side's stubs of the remote calls to the screen side.
#pragma once

#include "core/valuetypes.h"

struct ufcb;

// Screen action request (3/4) on a unit; the screen side's result.
int remoteScreenAction(ufcb* unit, int action, RowCol position, int count1, int count2, const char* text, int flag);
// Error box request (63/64): 1 when the user asked for a retry, else 0.
int remoteShowErrorBox(ufcb* unit, const char* message, int retry);
// One-way shut-down of the screen side (25).
void remoteShutdownScreen();

// Starts the socket layer once; 0 on success.
int StartSockets();
// Serves a connected debugger without waiting; true while one is connected.
bool pollDebugger();
