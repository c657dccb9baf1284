// sessions.cpp - the session table: this process is the only session.
#include "link/sessions.h"

int countLiveSessions(int wsidUnique, int32_t* firstWsid)
{
    *firstWsid = -1;
    return 0;
}

int firstUnusedSessionId(int wsidUnique)
{
    return 1;
}
