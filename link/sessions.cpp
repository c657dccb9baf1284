// sessions.cpp - the session text of [SESSION] and SESSION$.
#include "link/sessions.h"

#include <cstdio>

#include "link/fieldsconfig.h"

int formatSessionId(char* text)
{
    int width = fieldsconfig.wsid > 99 ? 3 : 2;
    snprintf(text, 8, "%0*d%d", width, static_cast<int>(fieldsconfig.wsid) % 1000,
             static_cast<int>(fieldsconfig.sessionID) % 10);
    return width + 1;
}
