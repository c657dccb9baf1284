// pcb.h - program control blocks.
#pragma once

#include <cstdint>

struct pcb {
    char* progname = nullptr;
    int32_t line_lim = 0;
    int32_t dict_lim = 0;
    // ON table: 0-10 condition targets (0 SOFLOW), 12 ERR, 13-22 FNKEY 1-10,
    // 23 FNKEY 99, 24 EVENT; a target is a line index, -2 the system default,
    // -3 ignore.
    int16_t onTable[25] = {-2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, 0, 0,
                           -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2, -2};
    // The numeric element that screen input reports its error into; none when null.
    int16_t* inputErrorVariable = nullptr;
    pcb* next = nullptr;
};

// Every loaded program and library, first to last.
extern pcb* programList;

// A new control block with room for the lines and dictionary entries, named
// with the text, linked at the end of programList; none when out of memory.
pcb* allocatePCB(int32_t lines, int32_t dictionaryEntries, const char* name);
void freePCBTables(pcb* program);
