// primop0.cpp - the primitive-operation executor: the statements of class 0.
//
// The assignments of LET are operators of the expression; the statement only
// drops the assignment's result.
#include "interp/run.h"

#define STMT_LET 1
#define STMT_PAUSE 4

int executePrimitive(const uint8_t* statement, int token)
{
    (void)statement;
    switch (token & 0x3F) {
    case STMT_LET: {
        RpnWord result;
        popOperand(&result);
        return 0;
    }
    case STMT_PAUSE:
        return -1;
    default:
        break;
    }
    return 0;
}
