// qkshare.h - sharing of files between workstations and between the file
// numbers of one process: share types and record locks as one-byte locks in
// a lock space far beyond each file's data, this process's reservations
// (RESERVE and RELEASE), and the file operations that respect both.
//
// Lock operations answer 0 or 61; qkFileShareSet and qkshareReserve answer
// an error number; every other operation answers -1 (or 0 for "no") and
// leaves the reason as the last error.
#pragma once

#include <cstdint>

#include "files/fileos.h"

struct QkName;

// Share types of an open.
enum {
    QKS_NOSHR = 0,         // reads and writes, lets nobody else in
    QKS_SHRI_INPUT = 1,    // reads, lets others only read
    QKS_SHRI_OUTPUT = 2,   // writes, lets others only read
    QKS_SHR_INPUT = 3,     // reads, lets others read and write
    QKS_SHR_OUTPUT = 4,    // writes, lets others read and write
};
#define QKS_NUMOFTYPES 6
#define QKS_NUMOFREGIONS 100
#define QKS_SLOTS_PER_SESSION 4
#define QKS_SESSION_BYTES 4
#define QKS_WSID_BYTES 36
#define QKS_TYPE_BYTES 36000
#define QKS_REGION_BYTES 216000
#define QKS_OLD_SHARE_OFFSET 0x3FFDA800ULL
#define QKS_OLD_SHARE_LENGTH 0x23800ULL
// The lock-space offsets of OPTION 33 64.
#define QKS_HIGH_LOCK_BASE 0x4000000000000000ULL
#define QKS_HIGH_RECORD_BASE 0x4100000000000000ULL

// The region of this process's server file (0 to 99) in which its type
// locks lie; -1 until the server file chose one, which then reads as 0.
extern int g_lockOffset;

// ---- lock space -----------------------------------------------------------
uint64_t qkshareMapOffset(uint64_t offset);
uint64_t qkshareRecordLockOffset(int32_t recnum);
// The first type-lock byte of a session's slots of one share type.
uint64_t qkshareTypeLockOffset(int wsid, int session, int type);
uint64_t qkshareShareSetOffset();
uint64_t qkshareUpdateMarkerOffset();

int qkshareLock(int handle, uint64_t offset, uint64_t length, int seconds);
// qkshareLock for a lock given back within the operation that takes it.
int qkshareLockBrief(int handle, uint64_t offset, uint64_t length, int seconds);
int qkshareUnlock(int handle, uint64_t offset, uint64_t length);
int qkshareLockRange(int handle, uint32_t offset, uint32_t length, int seconds);
int qkshareUnlockRange(int handle, uint32_t offset, uint32_t length);
int qkshareLockRecord(int handle, int32_t recnum, int seconds);
int qkshareUnlockRecord(int handle, int32_t recnum);

// The update marker of a data or key file (the byte at lock top - 3), held
// while its header or index changes; what a shared keyed change does under
// it is told in keyjournal.h. qkLock answers 0, or 61 when the marker cannot
// be had in 15 seconds (a second qkLock through the handle that holds it is
// refused at once); qkUnlock 0 or 61.
int qkLock(int handle);
int qkUnlock(int handle);
// Whether this process holds the update marker through handle.
bool qkMarkerHeld(int handle);

// A further open with share type t of a file this process has open through
// handle: 0, or 4148 when an open of another workstation (or another open
// of this one) holds a share type that t meets. Nothing is taken.
int qkshareCheckFurtherOpen(int handle, int type);
// Applies share type t to the open: *slot is the slot byte the open holds
// (0 for none) and becomes the new one. 0, or 4146, 4147, 4148, 4149, 4175.
int qkFileShareSet(int handle, int type, uint64_t* slot);
// 0, or 61 when type locks of another region are held.
int qkCheckMultipleQKServers(int handle);
// Probes count units of unitSize bytes from base + first x unitSize: 0 when
// all are free, else 1 with marks[i] = 1 for every held unit i. The offsets
// are the file's own: OPTION 33 moves nothing here (a caller that probes
// the lock space maps its base with qkshareMapOffset itself).
int qkCheckForLockedRegions(int handle, uint64_t base, int first, int count, uint64_t unitSize, char* pchLockMarks);
// The number of held units; marks (or none) receive one byte per unit.
int qkCountLockedRegions(int handle, uint64_t base, int count, uint64_t unitSize, char* marks);

// ---- files ------------------------------------------------------------------
// createMode one of OFW_*; osName (512 characters, or none) receives the name opened.
int qkshareOpen(const char* name, char* osName, int access, int type, int createMode);
int qkshareOpen(const QkName& name, char* osName, int access, int type, int createMode);
// A work file in a folder others may write: made new, exclusively, never
// through a link, mode 0600, for this handle alone (OFW_WORK). A file of the
// name that an earlier run of this user left is removed first; any other
// (another user's file, a link) answers 4150 and is logged.
int qkshareOpenWorkFile(const char* name);
int qkshareClose(int handle);
int64_t qkshareReadAt(int handle, void* buffer, int64_t count, int64_t offset);
int64_t qkshareWriteAt(int handle, const void* bytes, int64_t count, int64_t offset);

// ---- reservations -------------------------------------------------------------
#define QKS_MAX_RESERVATIONS 500
#define QKS_MAX_RESERVED_NAME 511
#define QKS_PLACEHOLDER_BYTES 15
enum { QKS_RESERVED_FILE = 1, QKS_RESERVED_PLACEHOLDER = 2 };
struct QkShareRecord;
struct QkReservation {
    char name[QKS_MAX_RESERVED_NAME + 1];   // as the program gave it
    char osName[FILEOS_MAX_PATH];           // the path it stands for, compared without regard to case
    // QKS_RESERVED_PLACEHOLDER from the placeholder's writing until an open
    // under the reservation creates or replaces the file: a file made under
    // it is the program's, never deleted by the release.
    int state;                              // QKS_RESERVED_*
    int handle;                             // the exclusive open that holds it
    QkShareRecord* opens;                   // this process's opens of the name, newest first
};
int qkshareReserve(const char* name);
int qkshareRelease(const char* name);
void qkshareReleaseAll();
// The reservation held through handle index, or none.
const QkReservation* qkshareReservation(int index);

// ---- operations that respect sharing and reservations ---------------------------
int qkshareFileExists(const char* name);
int qkshareInUse(const char* name);
int qkshareDelete(const char* name);
int qkshareRename(const char* oldName, const char* newName, int replace);
int qkshareDropByName(const char* name);
int qkshareDropFile(int handle);
int qkshareCopyFile(const char* source, const char* destination, int shareChoice, int dropDeleted, int newRecordLength);
int qkshareListDirectory(const char* pattern, int kind, fileOsDirEntry** entries, int* count);
