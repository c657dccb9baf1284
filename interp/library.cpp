// library.cpp - finding a library program among the programs in memory.
#include <cstring>
#include <strings.h>

#include "compiler/pcb.h"
#include "interp/run.h"

pcb* findLibraryProgram(const char* name)
{
    size_t length = strlen(name);
    const char* dot = strrchr(name, '.');
    if (dot && !strchr(dot, '\\') && !strchr(dot, '/') && strcasecmp(dot + 1, "zv") == 0)
        length = static_cast<size_t>(dot - name);   // NAME.zv is the program NAME
    for (pcb* p = programList ? programList->next : nullptr; p; p = p->next) {
        size_t whole = strlen(p->progname);
        size_t base = static_cast<size_t>(p->baseNameLength);
        if ((whole == length || base == length) && strncmp(p->progname, name, length) == 0)
            return p;
    }
    return nullptr;
}
