// sockets.h - the socket layer.
#pragma once

// Starts the socket layer once; 0 on success.
int StartSockets();
