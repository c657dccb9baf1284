// sessions.h - the session table of this computer.
#pragma once

#include <cstdint>

// Live sessions on this computer; the first one's workstation id, -1 when none.
int countLiveSessions(int wsidUnique, int32_t* firstWsid);
// The first free session id, 0 when none is free.
int firstUnusedSessionId(int wsidUnique);
