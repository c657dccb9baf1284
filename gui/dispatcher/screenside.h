// screenside.h - handlers of the screen side that the remote calls reach.
#pragma once

#include "core/valuetypes.h"
#include "gui/windows/screenaction.h"

struct ufcb;

// The "Error" message box; with retry Yes/No (1 for Yes), else OK (0).
int showErrorBox(ufcb* unit, const char* message, int retry);
// Tears the screen side down and flushes the resulting events.
void shutdownScreen();
