// server.cpp - the server file qkserver.dat: workstation ids registered in
// it, user records, and the liveness of each registration proven by locks;
// and the opening and closing of file numbers.
//
// qkserver.dat, 65,024 bytes, little-endian:
//
//   offset         size  content
//   0              4     int32 version code: 2, 4, 5 or 6 for OPTION 33 30, 31, 32, 64
//   4              20    blanks
//   24 + n         1     map entry of workstation id n (0 to 999): "X" registered
//                        ("x" reads as "X"), anything else free
//   1024 + 64 x n  64    user record of id n: the login name of its holder,
//                        NUL-terminated, at most 63 characters; a new file
//                        holds 63 blanks and a NUL in each
//
// Its lock space (raw offsets, never moved by OPTION 33), far beyond the data:
//
//   offset                                length      meaning
//   0                                     1024        header: held while it is read, changed, written
//   0x30000000                            1           in-process byte: one assignment or release at a time
//   0x30000000 + g x 9000 + w x 9 + s     1           session byte of id w (0 to 999), session s (1 to 9),
//                                                     region g (0 to 99): held for its process's life
//   0                                     0x300DBBA1  first-user probe: header, in-process byte, all regions
//
// A process's locks die with it, so a session byte that can be taken belongs
// to no living registration, whatever the map says.
#include "files/server.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <unistd.h>

#include "core/basic.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "files/qkuser.h"
#include "files/ufcb.h"

#define SERVER_HEADER_SIZE 1024
#define SERVER_MAP_OFFSET 24
#define SERVER_IDS 1000
#define USER_RECORDS_OFFSET 1024
#define SERVER_FILE_SIZE (USER_RECORDS_OFFSET + USER_RECORD_SIZE * SERVER_IDS)
#define SERVER_FILE_NAME "qkserver.dat"

#define LOCK_HEADER_LENGTH 1024
#define LOCK_IN_PROCESS 0x30000000LL
#define LOCK_REGION_SIZE 9000
#define LOCK_REGIONS 100
#define LOCK_PROBE_LENGTH (LOCK_IN_PROCESS + LOCK_REGIONS * LOCK_REGION_SIZE + 1)
// Seconds the header and the in-process byte are waited for by everything
// but the caller's own first wait.
#define SERVER_LOCK_SECONDS 20

static_assert(SERVER_FILE_SIZE == 65024, "the server file's size");
static_assert(LOCK_PROBE_LENGTH == 0x300DBBA1, "the first-user probe");

int serverFileHandle = 0;
char* qkServerPath = nullptr;
int32_t g_lockOffset = -1;

// The id this process registered and the offset of its session byte.
static int assignedWsid = -1;
static int64_t sessionByteOffset = -1;

static int64_t sessionOffset(int wsid, int session)
{
    return LOCK_IN_PROCESS + static_cast<int64_t>(g_lockOffset) * LOCK_REGION_SIZE +
           static_cast<int64_t>(wsid) * QK_MAX_SESSIONS + session;
}

static bool isMarked(const char* header, int wsid)
{
    char entry = header[SERVER_MAP_OFFSET + wsid];
    return entry == 'X' || entry == 'x';
}

static int32_t versionCode()
{
    switch (lockSpaceOption) {
    case 1: return 2;
    case 2: return 4;
    case 3: return 5;
    case 4: return 6;
    }
    fatalError("Undefined large file option", 99, false);
    return 0;
}

static int64_t readAt(void* buffer, int64_t count, int64_t offset)
{
    return qkshareReadAt(serverFileHandle, buffer, count, offset);
}

static int64_t writeAt(const void* bytes, int64_t count, int64_t offset)
{
    return qkshareWriteAt(serverFileHandle, bytes, count, offset);
}

// Opens the server file of qkServerPath, or makes it empty when it is
// missing: 0, or -5 with what failed in reason. The file is never deleted,
// so every workstation that has it open works on the one file the others see.
static int openServerFile(char* reason, size_t reasonSize)
{
    if (serverFileHandle)
        return 0;
    char name[ZV_MAX_PATH];
    QkName server;
    if (configuredFolderFile(qkServerPath, SERVER_FILE_NAME, name, sizeof name) != 0 ||
        qkNameExpand(name, &server) != 0) {
        snprintf(reason, reasonSize, "It is no folder name of the language or of the system: error %d.", fileOsGetError());
        return -5;
    }
    if (server.osPathError) {
        snprintf(reason, reasonSize, "%.400s names no file of this system: system error %d.", server.name,
                 server.osPathError);
        return -5;
    }
    int handle = fileOsOpen(server.osPath, OS_ACCESS_READ_WRITE, OFW_EXISTING);
    // Two workstations may make it at once: the one that comes second opens
    // what the first made.
    if (handle < 0 && fileOsGetError() == ERR_FILE_NOT_FOUND)
        handle = fileOsOpen(server.osPath, OS_ACCESS_READ_WRITE, OFW_USE);
    if (handle < 0) {
        osExplainOpenFailure(server.osPath, reason, reasonSize);
        return -5;
    }
    // The first user writes the file anew: a file of another user that is
    // no server file (another size) is not the runtime's to overwrite.
    int64_t size = fileOsLength(handle);
    if (size != 0 && size != SERVER_FILE_SIZE && fileOsIsOwnFile(handle) != 1) {
        fileOsClose(handle);
        snprintf(reason, reasonSize, "%.400s is no server file (%lld bytes) and belongs to another user.",
                 server.osPath, static_cast<long long>(size));
        return -5;
    }
    serverFileHandle = handle;
    return 0;
}

static int closeServerFile()
{
    int result = 0;
    if (serverFileHandle && fileOsClose(serverFileHandle) != 0)
        result = fileOsGetError();
    serverFileHandle = 0;
    g_lockOffset = -1;
    return result;
}

// Empties the open server file and writes it anew through the same handle:
// 0, -33 when it cannot be emptied, -31 for a short write. The caller holds
// the first-user probe, so no workstation reads it meanwhile.
static int rewriteServerFile()
{
    if (fileOsTruncate(serverFileHandle) != 0)
        return -33;
    char* image = static_cast<char*>(ZV_MALLOC(SERVER_FILE_SIZE));
    if (!image)
        return -31;
    memset(image, ' ', SERVER_FILE_SIZE);
    int32_t version = versionCode();
    memcpy(image, &version, sizeof version);   // little-endian, as the machine is
    for (int n = 0; n < SERVER_IDS; n++)
        image[USER_RECORDS_OFFSET + USER_RECORD_SIZE * n + USER_RECORD_SIZE - 1] = 0;
    int64_t written = writeAt(image, SERVER_FILE_SIZE, 0);
    ZV_FREE(image);
    return written == SERVER_FILE_SIZE ? 0 : -31;
}

// The header into a 1024-byte buffer: 0, -3 when fewer bytes are read, -4
// for the version code of another OPTION 33.
static int readServerHeader(char* header)
{
    if (readAt(header, SERVER_HEADER_SIZE, 0) != SERVER_HEADER_SIZE)
        return -3;
    int32_t version;
    memcpy(&version, header, sizeof version);
    return version == versionCode() ? 0 : -4;
}

static int lockServer(int64_t offset, int64_t length, int seconds)
{
    return qkshareLock(serverFileHandle, offset, length, seconds);
}

static void unlockServer(int64_t offset, int64_t length)
{
    qkshareUnlock(serverFileHandle, offset, length);
}

int qkGetLockOffset()
{
    // The regions lie at the server file's own offsets, whatever OPTION 33 says.
    char marks[LOCK_REGIONS];
    int held = qkCountLockedRegions(serverFileHandle, LOCK_IN_PROCESS + 1, LOCK_REGIONS, LOCK_REGION_SIZE, marks);
    if (held > 1)
        return -31;
    if (held == 1) {
        g_lockOffset = static_cast<int32_t>(static_cast<char*>(memchr(marks, 1, LOCK_REGIONS)) - marks);
        return 0;
    }
    srand(static_cast<unsigned>(time(nullptr)));
    g_lockOffset = rand() % LOCK_REGIONS;
    return 0;
}

int qkCountUsers(char* header)
{
    int users = 0;
    for (int n = 0; n < SERVER_IDS; n++) {
        if (!isMarked(header, n))
            continue;
        if (lockServer(sessionOffset(n, 1), QK_MAX_SESSIONS, 0) != 0) {
            users++;
            continue;
        }
        unlockServer(sessionOffset(n, 1), QK_MAX_SESSIONS);
        header[SERVER_MAP_OFFSET + n] = ' ';
    }
    return users;
}

bool qkIsNewUser(int wsid, int session)
{
    for (int s = 1; s <= QK_MAX_SESSIONS; s++) {
        if (s == session)
            continue;
        if (lockServer(sessionOffset(wsid, s), 1, 0) != 0)
            return false;
        unlockServer(sessionOffset(wsid, s), 1);
    }
    return true;
}

// The id's holder as the user record names it, or dashes.
static void holderName(int wsid, char* name)
{
    char record[USER_RECORD_SIZE];
    if (qkReadUserRecord(wsid, record) != 0) {
        strcpy(name, "----------");
        return;
    }
    memcpy(name, record, USER_RECORD_SIZE);
    name[USER_RECORD_SIZE - 1] = 0;
}

int qkSetID(int requestedId, int session, int increment, char* message, char* header)
{
    int first = requestedId < 0 ? 1 : requestedId;
    int id = first;
    int result = -2;
    int lastTried = id;
    if (BETWEEN(0, QK_MAX_WSID, id) && lockServer(sessionOffset(id, session), 1, 0) == 0) {
        result = 0;
    } else if (increment != 0) {
        for (int next = id + increment; BETWEEN(0, QK_MAX_WSID, next); next += increment) {
            lastTried = next;
            if (isMarked(header, next))
                continue;
            if (lockServer(sessionOffset(next, session), 1, 0) != 0) {
                result = -31;
                break;
            }
            id = next;
            result = 0;
            break;
        }
    }
    if (result == -2 && increment != 0) {
        snprintf(message, WSID_MESSAGE_SIZE, "All wsid's tried by %d %d are in use.  Last attempted ID was %d.\n",
                 first, increment, lastTried);
        return -1;
    }
    if (result == -2) {
        char name[USER_RECORD_SIZE];
        holderName(id, name);
        snprintf(message, WSID_MESSAGE_SIZE, "The requested Workstation ID (%d) is already in use by %s.\n", id,
                 name);
        return -1;
    }
    if (result == -31) {
        snprintf(message, WSID_MESSAGE_SIZE,
                 "Found a Workstation ID assigned where none was expected.\nError Code is %d\n", -31);
        return -31;
    }
    header[SERVER_MAP_OFFSET + id] = 'X';
    assignedWsid = id;
    sessionByteOffset = sessionOffset(id, session);
    return 0;
}

// The first user: nobody holds a byte of the probe, so the file's content
// is nobody's and is written anew. The probe stays held until the new
// content is complete, so a workstation starting meanwhile waits for it.
static int takeFirstUse(char* message)
{
    if (lockServer(0, LOCK_PROBE_LENGTH, 0) != 0)
        return 0;
    int rewritten = rewriteServerFile();
    int unlocked = qkshareUnlock(serverFileHandle, 0, LOCK_PROBE_LENGTH);
    if (rewritten == -33) {
        snprintf(message, WSID_MESSAGE_SIZE, "Error: First user couldn't remove or truncate existing qkserver file.");
        return -33;
    }
    if (rewritten != 0) {
        snprintf(message, WSID_MESSAGE_SIZE, "Couldn't open qkserver.\nError Code is %d\n", rewritten);
        return rewritten;
    }
    if (unlocked != 0) {
        snprintf(message, WSID_MESSAGE_SIZE, "Unlock failure recreating qkserver.");
        return -33;
    }
    return 0;
}

// Steps 5 to 11 of the assignment, the in-process byte held.
static int registerWorkstation(char* message, int requestedId, int session, int maxUsers, int* assignedId,
                               int* userCount, int increment)
{
    if (g_lockOffset < 0 && qkGetLockOffset() != 0) {
        snprintf(message, WSID_MESSAGE_SIZE, "Couldn't get lock offset.\n");
        return -31;
    }
    if (lockServer(0, LOCK_HEADER_LENGTH, SERVER_LOCK_SECONDS) != 0) {
        snprintf(message, WSID_MESSAGE_SIZE, "Couldn't lock server header.\n");
        return -31;
    }
    char header[SERVER_HEADER_SIZE];
    int result = readServerHeader(header);
    if (result == -4)
        snprintf(message, WSID_MESSAGE_SIZE, "Wrong version of qkserver.dat\n");
    else if (result != 0)
        snprintf(message, WSID_MESSAGE_SIZE, "Couldn't read server header.\n");
    if (result == 0) {
        *userCount = qkCountUsers(header);
        result = qkSetID(requestedId, session, increment, message, header);
    }
    if (result == 0) {
        // Asked of the id actually taken, which an increment may have moved.
        bool newUser = qkIsNewUser(assignedWsid, session);
        if (newUser)
            (*userCount)++;
        if (newUser && *userCount > maxUsers) {
            // The header is not written back, so the map never shows the id.
            unlockServer(sessionByteOffset, 1);
            assignedWsid = -1;
            sessionByteOffset = -1;
            snprintf(message, WSID_MESSAGE_SIZE, "Too many users on the system.\nUser count is %d.\n", *userCount);
            result = *userCount;
        } else if (writeAt(header, SERVER_HEADER_SIZE, 0) != SERVER_HEADER_SIZE) {
            // An id the map does not show would be handed out twice.
            unlockServer(sessionByteOffset, 1);
            assignedWsid = -1;
            sessionByteOffset = -1;
            snprintf(message, WSID_MESSAGE_SIZE, "Couldn't write server header.\n");
            result = -31;
        } else {
            *assignedId = assignedWsid;
        }
    }
    unlockServer(0, LOCK_HEADER_LENGTH);
    return result;
}

int assignWSID(char* message, int requestedId, int session, int maxUsers, int lockSeconds, int* assignedId,
               int* userCount, int increment)
{
    ZV_ASSERT(qkServerPath && strlen(qkServerPath) <= ZV_MAX_PATH);
    ZV_ASSERT(message && assignedId && userCount);
    ZV_ASSERT(BETWEEN(1, QK_MAX_SESSIONS, session));
    ZV_ASSERT(maxUsers > 0);
    message[0] = 0;
    *assignedId = -1;
    *userCount = 0;
    char reason[WSID_MESSAGE_SIZE / 2];
    int opened = openServerFile(reason, sizeof reason);
    if (opened == -5) {
        // The message names what failed: the folder's name, the folder
        // itself, or the file in it, in the system's words.
        snprintf(message, WSID_MESSAGE_SIZE, "Couldn't open qkserver at PATH=%.300s. \n%s", qkServerPath, reason);
        return -5;
    }
    // Asked before the probe: this process's own session byte must never let
    // it take itself for the first user.
    if (assignedWsid >= 0) {
        *assignedId = assignedWsid;
        snprintf(message, WSID_MESSAGE_SIZE, "WSID previously assigned.\n");
        return -1;
    }
    if (int first = takeFirstUse(message))
        return first;
    if (lockServer(LOCK_IN_PROCESS, 1, lockSeconds) != 0) {
        snprintf(message, WSID_MESSAGE_SIZE, "Couldn't lock 'in process'.\n");
        return -showSystemError(ERR_SERVER_BUSY);
    }
    int result = registerWorkstation(message, requestedId, session, maxUsers, assignedId, userCount, increment);
    unlockServer(LOCK_IN_PROCESS, 1);
    return result;
}

int releaseWSID()
{
    if (!serverFileHandle)
        return 0;
    if (sessionByteOffset >= 0)
        unlockServer(sessionByteOffset, 1);
    if (assignedWsid >= 0 && g_lockOffset >= 0 && lockServer(LOCK_IN_PROCESS, 1, SERVER_LOCK_SECONDS) == 0) {
        int64_t sessions = sessionOffset(assignedWsid, 1);
        // Another session of the id still alive keeps its mark.
        if (lockServer(sessions, QK_MAX_SESSIONS, 0) == 0) {
            char header[SERVER_HEADER_SIZE];
            if (lockServer(0, LOCK_HEADER_LENGTH, SERVER_LOCK_SECONDS) == 0) {
                if (readServerHeader(header) == 0) {
                    header[SERVER_MAP_OFFSET + assignedWsid] = ' ';
                    writeAt(header, SERVER_HEADER_SIZE, 0);
                }
                unlockServer(0, LOCK_HEADER_LENGTH);
            }
            unlockServer(sessions, QK_MAX_SESSIONS);
        }
        unlockServer(LOCK_IN_PROCESS, 1);
    }
    assignedWsid = -1;
    sessionByteOffset = -1;
    return closeServerFile();
}

void freeServerPath()
{
    ZV_FREE(qkServerPath);
    qkServerPath = nullptr;
}

// This session's record while no server file is open.
static char sessionUserRecord[USER_RECORD_SIZE];
static bool sessionUserRecordSet = false;

static int64_t userRecordOffset(int wsid)
{
    return USER_RECORDS_OFFSET + static_cast<int64_t>(USER_RECORD_SIZE) * wsid;
}

int qkReadUserRecord(int wsid, char* buffer)
{
    if (serverFileHandle) {
        if (!BETWEEN(0, QK_MAX_WSID, wsid) || readAt(buffer, USER_RECORD_SIZE, userRecordOffset(wsid)) != USER_RECORD_SIZE)
            return -3;
        return 0;
    }
    if (!sessionUserRecordSet) {
        strncpy(sessionUserRecord, osUserName(), USER_RECORD_SIZE - 1);
        sessionUserRecordSet = true;
    }
    memcpy(buffer, sessionUserRecord, USER_RECORD_SIZE);
    return 0;
}

int qkWriteUserRecord(int wsid, const char* text)
{
    if (serverFileHandle) {
        if (!BETWEEN(0, QK_MAX_WSID, wsid) || writeAt(text, USER_RECORD_SIZE, userRecordOffset(wsid)) != USER_RECORD_SIZE)
            return -3;
        return 0;
    }
    memcpy(sessionUserRecord, text, USER_RECORD_SIZE);
    sessionUserRecordSet = true;
    return 0;
}
