// server.h - the multi-user server file qkserver.dat with the workstation
// ids registered in it, and the opening and closing of file numbers.
#pragma once

#include <cstdint>

// Handle of the open server file; 0 when it is not open.
extern int serverFileHandle;
// The folder of the server file (QKSERVER), a name of the language.
extern char* qkServerPath;
// The region of 9000 session bytes in the server file, and of the type locks
// in data files, that this process's workstations share; -1 until chosen.
extern int32_t g_lockOffset;

#define QK_MAX_SESSIONS 9
#define QK_MAX_WSID 999
// Room the message buffer of assignWSID needs.
#define WSID_MESSAGE_SIZE 1024

// Registers this process in the server file under a workstation id: the
// requested one (a negative request asks for 1), or with a non-zero
// increment the next free one stepping by it. lockSeconds is the wait for
// the in-process byte. 0 with *assignedId and *userCount (the workstations
// logged on, this one included); the user count, positive, when this
// workstation would make more than maxUsers (nothing is registered then);
// or a negative code with the reason in message: -1 id in use or already assigned (then *assignedId is the
// earlier id), -3 header unreadable, -4 wrong version, -5 the server file
// cannot be opened, -31 a lock, region or consistency failure, -33 the first
// user cannot rewrite the file, -4179 the in-process byte stayed busy. The
// server file stays open until releaseWSID.
int assignWSID(char* message, int requestedId, int session, int maxUsers, int lockSeconds, int* assignedId,
               int* userCount, int increment);
// Gives up this process's session byte, clears the id's map entry when no
// other session of the id is alive, and closes the server file: 0, or the
// error of the close.
int releaseWSID();
void freeServerPath();

// Steps of the registration, with the server file open. A header is the
// file's first 1024 bytes.
// 0 with g_lockOffset set to the one region held, or to a random region
// when none is held; -31 when more than one region is held.
int qkGetLockOffset();
// The ids marked in the header whose sessions are alive; the marks of ids
// none of whose sessions is alive are cleared in the header.
int qkCountUsers(char* header);
// True when no session of the id but this one is alive.
bool qkIsNewUser(int wsid, int session);
// Takes the session byte of an id and marks it in the header: 0, or -1 with
// the reason in message (in use, all tried), or -31 (a free id whose
// session byte is held).
int qkSetID(int requestedId, int session, int increment, char* message, char* header);

#define USER_RECORD_SIZE 64
// The 64-byte user record of a workstation id (0 to 999) in the server file:
// 0, or -3 when fewer than 64 bytes are read or written. Without a server
// file the record is this session's, and starts as the system's login name.
int qkReadUserRecord(int wsid, char* buffer);
int qkWriteUserRecord(int wsid, const char* text);
