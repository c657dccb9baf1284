// runa.cpp - the execution loop, stacks and end of run.
#include <cstring>
#include <initializer_list>

#include "command/command.h"
#include "core/qkexit.h"
#include "core/zvalloc.h"
#include "interp/run.h"

StackArea flowStack, rpnStack, workStack, forStack;

void executeProgram()
{
    setRunStatus(RUNSTAT_READY);
    mainActionCode = MAIN_COMMAND;
}

int endProgramRun(int mode)
{
    setRunStatus(RUNSTAT_READY);
    return 0;
}

void freeChainBuffers() {}

void fillStackPattern(StackArea& area)
{
    memset(area.start, 0xCC, static_cast<size_t>(area.end - area.start));
}

void freeInterpreterStacks()
{
    for (StackArea* area : {&flowStack, &rpnStack, &workStack, &forStack}) {
        ZV_FREE(area->start);
        *area = StackArea();
    }
}
