// dllcalls.h - native DLL calls and the DLL screen manager, as the remote actions reach them.
#pragma once

#include <cstdint>

struct ufcb;
struct dictEntry;

// A native DLL call (kind 128) or an MSG verb (kind 129) with the argument
// words; fills the 16-byte result block; an error number.
int dllFunctionCall(uintptr_t* arguments, int32_t count, int32_t* result, int kind);
// A FIELDS statement on a window shown by the DLL screen manager, with the
// same operands as the screen side's processFields.
int dllScreenFields(ufcb* unit, int flags, dictEntry* specifications, dictEntry* attributes, dictEntry* help,
                    int waitSeconds, uintptr_t* argumentsBegin, uintptr_t* argumentsEnd);
// Opens a DLL-screen window from its counted specification; the manager's result.
int dllOpenWindow(int windowNumber, const void* specification);
