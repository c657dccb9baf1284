// remote.cpp - program-side stubs of the remote calls.
//
// Both sides live in this process and a request is handled at once on the
// calling thread.
#include "link/remote.h"

#include <csignal>

#include "gui/screenside.h"

int remoteScreenAction(ufcb* unit, int action, RowCol position, int count1, int count2, const char* text, int flag)
{
    return screenAction(unit, action, position, count1, count2, nullptr, text, flag);
}

int remoteShowErrorBox(ufcb* unit, const char* message, int retry)
{
    return showErrorBox(unit, message, retry);
}

void remoteShutdownScreen()
{
    shutdownScreen();
}

int StartSockets()
{
    // A peer that goes away must not end the process with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    return 0;
}

bool pollDebugger()
{
    return false;
}
