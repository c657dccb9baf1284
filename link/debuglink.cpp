// debuglink.cpp - the debugger link. No debugger connects to this build: the
// poll answers that none is connected, break reports go nowhere and no key is
// injected into the keyboard wait.
#include "link/debuglink.h"

int32_t injectedKey = -1;

bool pollDebugger()
{
    return false;
}

void sendLineBreak(int32_t line, int32_t clause)
{
    (void)line;
    (void)clause;
}

void sendVariableBreak(const uint8_t* name)
{
    (void)name;
}

void sendFunctionBreak(const uint8_t* name)
{
    (void)name;
}
