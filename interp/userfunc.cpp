// userfunc.cpp - calls of user-defined functions and FNEND.
#include "core/errors.h"
#include "interp/run.h"

int callUserFunction(dictEntry** dictTable, linetbl* lineTable, int* count, const uint8_t** position, int function)
{
    (void)dictTable;
    (void)lineTable;
    (void)position;
    (void)function;
    RpnWord word;
    for (int i = 0; i < *count; i++)
        popOperand(&word);
    return -ERR_BAD_OPERAND_CODE;
}
