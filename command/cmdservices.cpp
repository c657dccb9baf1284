// cmdservices.cpp - the entry points of the commands that the dispatcher
// routes to other facilities: RENUM and STATUS. Each refuses its command
// with 1001.
#include "command/command.h"
#include "core/errors.h"

int renumCommand(const char*)
{
    return ERR_NOT_A_STATEMENT;
}

int statusCommand(const char*)
{
    return ERR_NOT_A_STATEMENT;
}
