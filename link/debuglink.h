// debuglink.h - the link to an external debugger.
#pragma once

#include <cstdint>

// Serves a connected debugger without waiting; true while one is connected.
bool pollDebugger();
// One key the main keyboard wait returns before any other; -1 for none.
extern int32_t injectedKey;

// Break reports to the connected debugger; nothing when none is connected.
void sendLineBreak(int32_t line, int32_t clause);
void sendVariableBreak(const uint8_t* name);
void sendFunctionBreak(const uint8_t* name);
