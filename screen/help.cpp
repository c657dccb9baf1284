// help.cpp - the help-file viewer. It reads no help file: a topic shows
// nothing, and the answer is the empty text (the user chose nothing).
#include "screen/help.h"

#include <cstring>

int showHelp(ufcb* window, const uint8_t* topic, int32_t pages, uint8_t* answer)
{
    memset(answer, 0, 2);
    return 0;
}
