// zvshell.h - system commands.
#pragma once

// Cancels the network connections made for commands run from network
// folders. No command makes one, so there is none to cancel.
void disconnectCommandDrives();
