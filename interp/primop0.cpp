// primop0.cpp - the primitive-operation executor: the statements of class 0.
//
// LET needs nothing here: its assignments are operators of the expression.
#include "interp/run.h"

#define STMT_PAUSE 4

int executePrimitive(const uint8_t* statement, int token)
{
    (void)statement;
    if ((token & 0x3F) == STMT_PAUSE)
        return -1;
    return 0;
}
