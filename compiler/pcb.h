// pcb.h - program control blocks.
#pragma once

#include <cstdint>

struct pcb {
    char* progname = nullptr;
    int32_t line_lim = 0;
    int32_t dict_lim = 0;
    pcb* next = nullptr;
};

// Every loaded program and library, first to last.
extern pcb* programList;

// A new control block with room for the lines and dictionary entries, named
// with the text, linked at the end of programList; none when out of memory.
pcb* allocatePCB(int32_t lines, int32_t dictionaryEntries, const char* name);
void freePCBTables(pcb* program);
