// fakescreenmanager.cpp - a DLL screen manager for the tests of the bridge,
// built as "vava_mgr.so" (its SONAME too, so that a test that loaded it by
// its path has it found by name). It writes each command it receives as a
// line to the file FAKEVAVA_LOG names: the window number, the command word
// and the values ("'text'" for a string's first element with "[n]" after it
// for an array of n, numbers as they are, "*" for a variable rather than a
// literal). "READ" fills the variables it is given; window 13 fails its
// "INPUT" with 901; "WAIT" lasts FAKEVAVA_WAIT_MS milliseconds, calling the
// runtime's idle routine meanwhile.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "include/zvdll.h"

namespace {

ZvIdleRoutine idle = nullptr;

void logLine(const std::string& line)
{
    if (const char* path = getenv("FAKEVAVA_LOG")) {
        if (FILE* f = fopen(path, "a")) {
            fprintf(f, "%s\n", line.c_str());
            fclose(f);
        }
    }
}

std::string text(const ZvDllArg& a)
{
    int16_t length;
    memcpy(&length, a.data, sizeof length);
    if (length < 0 || length > a.elementSize - 2)
        length = 0;
    return std::string(static_cast<const char*>(a.data) + 2, static_cast<size_t>(length));
}

std::string describe(const ZvDllArg& a)
{
    std::string s;
    if (a.type == ZVDLL_STRING) {
        s = "'" + text(a) + "'";
    } else {
        double v;
        memcpy(&v, a.data, sizeof v);
        char number[32];
        snprintf(number, sizeof number, "%g", v);
        s = number;
    }
    if (a.count != 1)
        s += "[" + std::to_string(a.count) + "]";
    if (!a.literal)
        s += "*";
    return s;
}

// Fills a variable's elements: strings "typed" (as much as fits), numbers 42.
void fill(ZvDllArg& a)
{
    auto* bytes = static_cast<uint8_t*>(a.data);
    for (int e = 0; e < a.count; e++, bytes += a.elementSize) {
        if (a.type == ZVDLL_NUMERIC) {
            double v = 42;
            memcpy(bytes, &v, sizeof v);
            continue;
        }
        const char typed[] = "typed";
        int16_t n = static_cast<int16_t>(a.elementSize - 2 < 5 ? a.elementSize - 2 : 5);
        memcpy(bytes, &n, sizeof n);
        memcpy(bytes + 2, typed, static_cast<size_t>(n));
    }
}

}  // namespace

extern "C" {

int ZV_VB(int count, ZvDllArg* arguments, int32_t result[4])
{
    if (count < 2)
        return 1;
    double window;
    memcpy(&window, arguments[0].data, sizeof window);
    std::string word = text(arguments[1]);
    std::string line = std::to_string(static_cast<int>(window)) + " " + word;
    for (int i = 2; i < count; i++)
        line += " " + describe(arguments[i]);
    logLine(line);
    result[3] = -1;
    if (word == "INPUT" && window == 13)
        result[0] = 901;
    if (word == "WAIT") {
        int ms = getenv("FAKEVAVA_WAIT_MS") ? atoi(getenv("FAKEVAVA_WAIT_MS")) : 0;
        for (int waited = 0; waited < ms; waited += 10) {
            if (idle)
                idle();
            else
                usleep(10000);
        }
    }
    if (word == "READ") {
        for (int i = 2; i < count; i++)
            if (!arguments[i].literal)
                fill(arguments[i]);
        result[1] = count - 2;
        result[2] = 2;
        result[3] = 0;
    }
    return 0;
}

int setQkIdleProc(int count, ZvDllArg*, int32_t result[4])
{
    idle = ZVDLL_IDLE_ROUTINE(result);
    logLine("idle " + std::to_string(count) + (idle ? " routine" : " none"));
    if (idle)
        idle();
    return 0;
}

}  // extern "C"
