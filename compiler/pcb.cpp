// pcb.cpp - program control blocks and their tables.
#include "compiler/pcb.h"

#include "core/zvalloc.h"

pcb* programList = nullptr;

pcb* allocatePCB(int32_t lines, int32_t dictionaryEntries, const char* name)
{
    pcb* program = ZV_NEW pcb;
    program->progname = ZV_STRDUP(name);
    program->line_lim = lines;
    program->dict_lim = dictionaryEntries;
    pcb** tail = &programList;
    while (*tail)
        tail = &(*tail)->next;
    *tail = program;
    return program;
}

void freePCBTables(pcb* program)
{
    ZV_FREE(program->progname);
    program->progname = nullptr;
}
