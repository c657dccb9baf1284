/* zvdll.h - the interface of a native library that programs call with the
 * numeric function DLL:
 *
 *     X = DLL("mylib.dll", "myfunction", A, B$, MAT C)
 *
 * loads "mylib.dll" (on Linux "mylib.dll" and then "mylib.so", through the
 * dynamic loader's search path unless the name holds a "/") and calls
 *
 *     int myfunction(int count, ZvDllArg* arguments, int32_t result[4]);
 *
 * with the C calling convention on a worker thread of the runtime, one call
 * at a time. count is the number of arguments after the two names; each
 * argument record points straight at the program variable's data, which the
 * function may change in place (not a literal's). The value of DLL() in the
 * program is always 0; what the program sees comes from the return value and
 * from result:
 *
 *   - A return value from 320 to 449 is the program's error (its ON ERROR,
 *     ERR, or a stop with that number). Every other return value, 0, 1 or 5
 *     as much as any, means success: report a failure through result[0].
 *   - result[0], sent as 0: a number from 100 to 9999 is the program's error
 *     (checked after the return value), and CNT becomes result[1] + 3; 0 (or
 *     anything outside 100 to 9999) is success.
 *   - result[1], sent as 0: the argument the error is about (CNT - 3).
 *   - result[2], sent as 0: a field number above 0 becomes the current field
 *     (CURFLD) of a successful call.
 *   - result[3], sent as -1: a key code of 0 or more becomes the input
 *     state's key code after a successful call. -2 reports that the user
 *     interrupted the call: result[0] becomes 9999, whatever the function
 *     left there, and the run stops at the call as at the attention key. In
 *     unattended mode nobody can answer that stop: the process ends with 255
 *     and the log names the call and its line.
 *
 * A library may export "start_" followed by its file name without folder
 * and extension ("start_mylib"), called once after it is loaded, and
 * "end_mylib", called before it is unloaded when the screen side shuts down.
 * Both take no arguments and return nothing.
 *
 * The function must not touch the runtime's windows.
 */
#ifndef ZVDLL_H
#define ZVDLL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { ZVDLL_NUMERIC = 1, ZVDLL_STRING = 2 };

/* One argument: 24 bytes on x86-64 (the pointer is aligned to 8). */
typedef struct ZvDllArg {
    int32_t type;        /* ZVDLL_NUMERIC or ZVDLL_STRING */
    int32_t elementSize; /* 8 for a number (a double); for a string the
                            element's storage: its int16 length and its room */
    int32_t count;       /* 1 for a scalar, else the array's element count */
    int32_t literal;     /* 1 for a constant the function must not change */
    void* data;          /* the doubles, or the string elements one after
                            another, each an int16 length and its characters */
} ZvDllArg;

typedef int (*ZvDllFunction)(int count, ZvDllArg* arguments, int32_t result[4]);
typedef void (*ZvDllHook)(void);

/* The DLL screen manager "vava_mgr.dll" (on Linux "vava_mgr.so") exports
 *
 *     int ZV_VB(int count, ZvDllArg* arguments, int32_t result[4]);
 *     int setQkIdleProc(int count, ZvDllArg* arguments, int32_t result[4]);
 *
 * ZV_VB receives every command: argument 0 the window number (a number),
 * argument 1 the command word (a string: "OPEN-WINDOW", "CLOSE-WINDOW",
 * "NEWPAGE", "CUR-DIR", "CURFLD", "TEXT-SPEC", "INPUT", "WAIT", "READ" ...),
 * then the command's values, program variables among them, which the
 * manager may change in place. It answers in result: [0] its error number
 * (0 for success), [1] the count of fields read, [2] the current field,
 * [3] the function key that ended input (-1 for none).
 *
 * setQkIdleProc receives no arguments and the runtime's idle routine,
 * whose address does not fit one result word on a 64-bit system: its low
 * 32 bits are in result[2] and its high 32 bits in result[3]
 * (ZVDLL_IDLE_ROUTINE puts them together). The manager calls it while it
 * waits, so the runtime's windows stay live; it returns after about 10 ms. */
typedef void (*ZvIdleRoutine)(void);
#define ZVDLL_IDLE_ROUTINE(result) \
    ((ZvIdleRoutine)(uintptr_t)((uint64_t)(uint32_t)(result)[2] | (uint64_t)(uint32_t)(result)[3] << 32))

#ifdef __cplusplus
}
#endif

#endif
