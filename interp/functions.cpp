// functions.cpp - the numeric and string built-in functions.
#include "core/errors.h"
#include "interp/run.h"

// Until a function exists its call is malformed code for this runtime.
static int unavailableFunction(int count)
{
    RpnWord word;
    for (int i = 0; i < count; i++)
        popOperand(&word);
    return ERR_BAD_OPERAND_CODE;
}

int numericFunction(int function, int count)
{
    (void)function;
    return unavailableFunction(count);
}

int stringFunction(int function, int count)
{
    (void)function;
    return unavailableFunction(count);
}
