// dllcalls.cpp - native DLL calls and the DLL screen manager: none is loaded yet,
// so every request completes at once without effect.
#include "link/dllcalls.h"

int dllFunctionCall(uintptr_t* arguments, int32_t count, int32_t* result, int kind)
{
    return 0;
}

int dllScreenFields(ufcb* unit, int flags, dictEntry* specifications, dictEntry* attributes, dictEntry* help,
                    int form, uintptr_t* argumentsBegin, uintptr_t* argumentsEnd)
{
    return 0;
}

int dllOpenWindow(int windowNumber, const void* specification)
{
    return 0;
}
