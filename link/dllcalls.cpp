// dllcalls.cpp - native DLL calls and the DLL screen manager. No DLL is loaded:
// a call of a known kind with arguments completes at once without effect,
// any other call is refused, and screen-manager requests succeed untouched.
#include "link/actionnumbers.h"
#include "link/dllcalls.h"

#include "core/errors.h"

// Kinds of DLLFUNCTIONCALL.
enum { DLL_KIND_NATIVE = 128, DLL_KIND_MSG = 129 };

int dllFunctionCall(uintptr_t* arguments, int32_t count, int32_t* result, int kind)
{
    if (count <= 0 || (kind != DLL_KIND_NATIVE && kind != DLL_KIND_MSG))
        return ERR_DLL_REFUSED;
    return 0;
}

int dllScreenFields(ufcb* unit, int flags, dictEntry* specifications, dictEntry* attributes, dictEntry* help,
                    int waitSeconds, uintptr_t* argumentsBegin, uintptr_t* argumentsEnd)
{
    return 0;
}

int dllOpenWindow(int windowNumber, const void* specification)
{
    return 0;
}
