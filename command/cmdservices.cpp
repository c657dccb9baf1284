// cmdservices.cpp - the entry point of the command that the dispatcher
// routes to another facility: STATUS. It refuses its command with 1001.
#include "command/command.h"
#include "core/errors.h"

int statusCommand(const char*)
{
    return ERR_NOT_A_STATEMENT;
}
