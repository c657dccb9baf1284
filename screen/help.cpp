// help.cpp - the help-file viewer. No help files are read yet: the viewer
// shows nothing and the user chose no text.
#include "screen/help.h"

#include <cstring>

int showHelp(ufcb*, const uint8_t*, int32_t, uint8_t* answer)
{
    memset(answer, 0, 2);
    return 0;
}
