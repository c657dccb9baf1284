// debugcmd.cpp - the DEBUG command: its PROFILE subcommand starts and stops
// the profiler; the debugger's other subcommands are refused with 1001.
#include <cstring>
#include <strings.h>

#include "command/command.h"
#include "core/errors.h"
#include "interp/profiler.h"

int debugCommand(const char* argument, int, bool* stepStarted)
{
    *stepStarted = false;
    const char* s = argument;
    while (*s == ' ' || *s == '\t')
        s++;
    size_t n = 0;
    while (s[n] && s[n] != ' ' && s[n] != '\t')
        n++;
    if (n == 7 && strncasecmp(s, "PROFILE", 7) == 0)
        return profileCommand(s + n);
    return ERR_NOT_A_STATEMENT;
}
