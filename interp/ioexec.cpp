// ioexec.cpp - the I/O statement executor: the statements of class 16.
#include "interp/run.h"

int executeIoStatement(const uint8_t* statement, int token)
{
    (void)statement;
    (void)token;
    return 0;
}
