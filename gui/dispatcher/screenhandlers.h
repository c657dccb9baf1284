// screenhandlers.h - the screen side's part of the remote actions.
#pragma once

// Installs the screen side's handlers of the requests and one-way actions it
// runs, and its help viewer, with link; once at start-up, before the first
// remote call.
void registerScreenActionHandlers();
