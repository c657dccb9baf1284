// zvshell.h - system commands.
#pragma once

// Cancels the network connections made for commands run from network folders.
void disconnectCommandDrives();
