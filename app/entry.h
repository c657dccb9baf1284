// entry.h - process entry: the application object and the services the layers
// below call above themselves.
#pragma once

// Installs what core, the remote layer and command mode call above
// themselves (event pumps, the debugger poll, the fatal-error box, exit
// processing). The process's main and every test program call it first.
void installRuntimeHooks();

int combinedEntryCode(int argc, char** argv);
