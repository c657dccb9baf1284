// debuglink.cpp - the debugger link: no debugger connects yet.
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
