// debuglink.cpp - the debugger link: no debugger connects yet.
#include "link/debuglink.h"

int32_t injectedKey = -1;

bool pollDebugger()
{
    return false;
}
