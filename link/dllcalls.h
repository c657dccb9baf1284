// dllcalls.h - native DLL calls and the DLL screen manager, as the remote actions reach them.
// The interface a library implements is include/zvdll.h.
#pragma once

#include <cstdint>

#include "include/zvdll.h"
#include "link/operands.h"

struct ufcb;
struct dictEntry;

// A native DLL call (kind 128) or an MSG verb (kind 129) with the argument
// operands; fills the 16-byte result block; an error number: 320 for no
// arguments, more than 1000 or another kind; 331 when the library cannot
// be loaded or its name is no string or has 96 characters or more; 332
// likewise for the function (88); else the function's own result. A call
// runs on the DLL worker thread while this thread pumps events.
int dllFunctionCall(const Operand* arguments, int32_t count, int32_t* result, int kind);
// The MSG verbs (kind 129), run on this thread with every argument's
// record; errorOut is word 0 of the result block. The verb's result.
using MsgFunction = int (*)(int count, ZvDllArg* arguments, int32_t* errorOut);
void installMsgFunction(MsgFunction function);
// Calls a function of a library (loaded on first use and cached, up to nine
// libraries) with count argument records.
int callDllFunction(const char* dllName, const char* functionName, int count, ZvDllArg* records, int32_t* result);
// Unloads every cached library, calling its end hook (the screen side shuts down).
void remoteUnloadAllDlls();
// The records of the arguments from first up to count, each pointing at its
// variable's data; a code becomes a numeric literal of its value, held in
// codes. False for an argument whose data cannot be described.
bool buildArgumentRecords(const Operand* arguments, int32_t first, int32_t count, ZvDllArg* records, double* codes);
// More argument records than any call passes: a request above it is refused.
#define DLL_MAX_ARGUMENT_RECORDS 1000
