// run.h - the interpreter: execution loop, stacks and end of run.
#pragma once

#include <cstdint>

// Runs the current program from its current line until it hands control back.
void executeProgram();
// Ends the program run; mode 2 closes all of the run's files.
int endProgramRun(int mode);
void freeChainBuffers();

// The four interpreter stack areas (allocated by start-up).
struct StackArea {
    uint8_t* start = nullptr;
    uint8_t* end = nullptr;
    uint8_t* base = nullptr;
    uint8_t* next = nullptr;
};
extern StackArea flowStack, rpnStack, workStack, forStack;
// Fills an area with 0xCC so the deepest use can be found later.
void fillStackPattern(StackArea& area);
void freeInterpreterStacks();
