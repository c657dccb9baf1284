// attributes.cpp - attribute specifications. Every text gives the SCREEN N
// attribute, no field flags and no cursor position.
#include "link/attributes.h"

#include "core/valuetypes.h"
#include "link/fieldsconfig.h"

int parseAttributeSpec(int32_t* cursorPos, Attribute* attribute, int32_t* flags, const char* text)
{
    *attribute = fieldsconfig.screenN;
    *flags = 0;
    *cursorPos = 0;
    return 0;
}
