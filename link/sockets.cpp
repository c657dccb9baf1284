// sockets.cpp - start-up of the socket layer.
#include "link/sockets.h"

#include <csignal>

int StartSockets()
{
    // A peer that goes away must not end the process with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    return 0;
}
