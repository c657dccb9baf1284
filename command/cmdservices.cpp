// cmdservices.cpp - the entry points of the commands that the dispatcher
// routes to other facilities: RENUM, EDIT, BREAK and DISPLAY, DEBUG. Each
// refuses its command with 1001.
#include "command/command.h"
#include "core/errors.h"

int renumCommand(const char*)
{
    return ERR_NOT_A_STATEMENT;
}

int editCommand(const char*)
{
    return ERR_NOT_A_STATEMENT;
}

int breakDisplayCommand(int, const char*)
{
    return ERR_NOT_A_STATEMENT;
}

int debugCommand(const char*, int, bool* stepStarted)
{
    *stepStarted = false;
    return ERR_NOT_A_STATEMENT;
}
