// runb.cpp - array dimensioning at run time.
#include "core/errors.h"
#include "interp/run.h"

int dimArray(int index, int count, dictEntry** table)
{
    (void)index;
    (void)table;
    RpnWord word;
    for (int i = 0; i < count; i++)
        popOperand(&word);
    return ERR_BAD_OPERAND_CODE;
}
