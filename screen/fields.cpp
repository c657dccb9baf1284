// fields.cpp - the FIELDS and LINPUT entries of the screen side.
//
// No field is drawn or edited yet: both statements complete at once and
// leave their data as it came.
#include "screen/fields.h"

int processFields(ufcb* unit, int flags, dictEntry* specifications, dictEntry* attributes, dictEntry* help,
                  int form, uintptr_t* argumentsBegin, uintptr_t* argumentsEnd)
{
    return 0;
}

int linputWindow(ufcb* unit, int kind, int a, int b, void* line, int c)
{
    return 0;
}
