// sessions.h - the session table of this computer: the sessions one user
// runs at once, numbered 1 to 9, each with the workstation id it uses.
#pragma once

#include <cstdint>
#include <string>

#include "files/server.h"

// One slot of the table. On this platform a session's "window" is its
// process: the handle is the process id and the class is the process's
// command name, so a slot whose process ended, or whose id now belongs to
// another program, is free again.
struct SessionSlot {
    int32_t handle = 0;
    int32_t wsid = 0;
    std::string windowClass;
};

struct SessionTable {
    SessionSlot slots[QK_MAX_SESSIONS];
};

// The store's file: "zvsessions" in the user's home folder.
std::string sessionStorePath();
// Whether the user's home folder, where the per-user stores live, exists.
// Without it (a service user's "/nonexistent") the stores are kept in
// memory only, for the run, and nothing is written.
bool userSettingsKept();
void loadSessionTable(SessionTable& table);
void saveSessionTable(const SessionTable& table);
bool isSessionLive(const SessionTable& table, int slot);

// Live sessions of this user; *firstWsid is the first live slot's
// workstation id, -1 when none. With WSID=UNIQUE none are counted.
int countLiveSessions(int wsidUnique, int32_t* firstWsid);
// The first free session id, 0 when all nine are live; 1 with WSID=UNIQUE.
// The slot is taken for this process at once, so that two processes started
// together never receive the same number.
int firstUnusedSessionId(int wsidUnique);
// Records this process in slot id - 1 with its workstation id (0 frees the
// slot); the store is written only when the slot changes.
void registerSession(int id, int32_t wsid);
