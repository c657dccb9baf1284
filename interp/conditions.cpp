// conditions.cpp - error-exit lookup and the function-key word.
#include "interp/conditions.h"

#include "compiler/pcb.h"
#include "core/basic.h"

int32_t lastFunctionKey = 0;
bool errorPositionTaken = false;

int32_t findErrorExit(int32_t* condition, int32_t* position)
{
    if (position)
        *position = 0;
    if (!t.curpcb || !BETWEEN(0, 24, *condition))
        return EXIT_SYSTEM_DEFAULT;
    return t.curpcb->onTable[*condition];
}

void takeErrorPosition()
{
    errorPositionTaken = true;
}
