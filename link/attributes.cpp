// attributes.cpp - attribute specifications. Every text gives the SCREEN N
// attribute, no field flags and no cursor position.
#include "link/attributes.h"

#include <cctype>
#include <cstring>

#include "core/valuetypes.h"
#include "link/fieldsconfig.h"

int parseAttributeSpec(int32_t* cursorPos, Attribute* attribute, int32_t* flags, const char* text)
{
    *attribute = fieldsconfig.screenN;
    *flags = 0;
    *cursorPos = 0;
    return 0;
}

int parseBorderAttribute(const char* text, Attribute* attribute, int32_t* flags)
{
    int32_t cursorPos;
    return parseAttributeSpec(&cursorPos, attribute, flags, text);
}

bool checkListName(const char* name)
{
    size_t length = strlen(name);
    if (length == 0 || length > 12)
        return false;
    for (size_t i = 0; i < length; i++) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (!isalnum(c) && c != '_' && c != '-')
            return false;
    }
    return true;
}
