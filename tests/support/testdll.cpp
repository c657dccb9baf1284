// testdll.cpp - a native library for the tests of the DLL function, built
// as "zvtestdll.so" (no "lib" prefix, as a Windows library is named). Its
// functions show what arrives, change what they may, and report on
// themselves through their arguments.
#include <unistd.h>
#include <sys/syscall.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "include/zvdll.h"

namespace {
int starts = 0;

// The hooks leave a line in the file ZVTESTDLL_LOG names, which outlives
// the library's unloading.
void logHook(const char* line)
{
    if (const char* path = getenv("ZVTESTDLL_LOG")) {
        if (FILE* f = fopen(path, "a")) {
            fprintf(f, "%s\n", line);
            fclose(f);
        }
    }
}
}  // namespace

extern "C" {

void start_zvtestdll()
{
    starts++;
    logHook("start");
}
void end_zvtestdll() { logHook("end"); }

// Doubles every number and upper-cases every string it may change; puts
// the argument count in result word 1 and the records' shapes, four digits
// each (type, element size, count, literal), into the last argument when it
// is a string that has room.
int transform(int count, ZvDllArg* arguments, int32_t result[4])
{
    result[1] = count;
    for (int i = 0; i < count; i++) {
        ZvDllArg& a = arguments[i];
        if (a.literal)
            continue;
        auto* bytes = static_cast<uint8_t*>(a.data);
        for (int e = 0; e < a.count; e++, bytes += a.elementSize) {
            if (a.type == ZVDLL_NUMERIC) {
                double v;
                memcpy(&v, bytes, sizeof v);
                v *= 2;
                memcpy(bytes, &v, sizeof v);
            } else {
                int16_t length;
                memcpy(&length, bytes, sizeof length);
                for (int c = 0; c < length; c++)
                    bytes[2 + c] = static_cast<uint8_t>(toupper(bytes[2 + c]));
            }
        }
    }
    return 0;
}

// The records as text into the string in argument 0 ("type,size,count,literal;"
// for each of the others).
int describe(int count, ZvDllArg* arguments, int32_t*)
{
    if (count < 1 || arguments[0].type != ZVDLL_STRING)
        return 1;
    char text[400] = "";
    for (int i = 1; i < count; i++) {
        char one[64];
        snprintf(one, sizeof one, "%d,%d,%d,%d;", arguments[i].type, arguments[i].elementSize, arguments[i].count,
                 arguments[i].literal);
        strncat(text, one, sizeof text - strlen(text) - 1);
    }
    int16_t room = static_cast<int16_t>(arguments[0].elementSize - 2);
    int16_t length = static_cast<int16_t>(strlen(text) < static_cast<size_t>(room) ? strlen(text) : room);
    auto* bytes = static_cast<uint8_t*>(arguments[0].data);
    memcpy(bytes, &length, sizeof length);
    memcpy(bytes + 2, text, static_cast<size_t>(length));
    return 0;
}

// The start hook's count since loading and the calling thread's id, into
// the first two numbers of a numeric argument.
int report(int count, ZvDllArg* arguments, int32_t*)
{
    if (count < 1 || arguments[0].type != ZVDLL_NUMERIC || arguments[0].count < 2)
        return 1;
    double values[2] = {static_cast<double>(starts), static_cast<double>(syscall(SYS_gettid))};
    memcpy(arguments[0].data, values, sizeof values);
    return 0;
}

// Reports an interruption by the user, whatever it leaves in word 0.
int interrupted(int, ZvDllArg*, int32_t result[4])
{
    result[0] = 5;
    result[3] = -2;
    return 0;
}

// Answers what its numbers say: argument 0 is its return value, argument 1
// goes into result word 0 and argument 2 into result word 1.
int answer(int count, ZvDllArg* arguments, int32_t result[4])
{
    double values[3] = {0, 0, 0};
    for (int i = 0; i < count && i < 3; i++)
        if (arguments[i].type == ZVDLL_NUMERIC)
            memcpy(&values[i], arguments[i].data, sizeof values[i]);
    result[0] = static_cast<int32_t>(values[1]);
    result[1] = static_cast<int32_t>(values[2]);
    return static_cast<int>(values[0]);
}

// Sleeps for the milliseconds in its first argument; answers 77.
int slow(int count, ZvDllArg* arguments, int32_t*)
{
    double ms = 0;
    if (count > 0 && arguments[0].type == ZVDLL_NUMERIC)
        memcpy(&ms, arguments[0].data, sizeof ms);
    usleep(static_cast<useconds_t>(ms * 1000));
    return 77;
}
}
