// sessions.cpp - the session table. No other session on this computer is
// looked for: none counts as live, and session id 1 is always free.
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
