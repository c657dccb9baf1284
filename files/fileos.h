// fileos.h - the operating-system file layer: small handles 5 to 499 with a
// logical 64-bit position each, a retry schedule whose waits keep events
// flowing, byte-range locks tracked per open, mappings of a file whose
// accesses survive the file being cut short under them, directory listings
// with the layer's own wildcard matcher, and the mapping of the thread's
// last error into the language's numbers.
//
// Routines answer -1 on failure and leave the reason as the last error (kept
// by the platform layer, see core/platform/platform.h): the system's own code,
// or a runtime number set with fileOsSetError. Every success of an operation
// on a handle or a named file puts the last error back to what it was on
// entry, so it never disturbs an error a caller still holds. The listing and
// the path routines do not: a listing with a wildcard ends with the system's
// end-of-listing code, which reads back as 4152.
#pragma once

#include <cstdint>

#include "core/platform/platform.h"

#define FILEOS_FIRST_HANDLE 5
#define FILEOS_LAST_HANDLE 499
// Room for a name with its NUL.
#define FILEOS_MAX_PATH 512

// ---- the last error -----------------------------------------------------
// Sets the thread's last error to a runtime error number (0 clears it).
void fileOsSetError(int number);
// The thread's last error as the language's number: a runtime number as it
// was set, a system code through the two mapping tables; a system code without
// a number of its own answers 4320 and becomes the last unmapped code (what
// SYSERR reports).
int fileOsGetError();
// The last unmapped system code.
void setLastOsError(int code);
int getLastOsError();
// The untagged system code that the latest fileOsGetError met.
int fileOsLastRawError();

// ---- handles ------------------------------------------------------------
// access 0 reads, 1 and 2 read and write; createMode one of OFW_*.
int fileOsOpen(const char* path, int access, int createMode);
// A handle for a descriptor of a disk file the caller opened and checked
// itself (access as fileOsOpen's); the handle owns it from then on, and it is
// closed when no handle can be had. -1 on failure.
int fileOsAdopt(int fd, int access);
// Releases the handle's locks (oldest first), then closes; a failed close
// leaves the handle open.
int fileOsClose(int handle);
// Bytes read (0 at the end of the file) or written, or -1.
int64_t fileOsRead(int handle, void* buffer, int64_t count);
int64_t fileOsWrite(int handle, const void* bytes, int64_t count);
// Called, when set, before every write, rename and delete goes to the
// system: a write with the file's descriptor, the offset and the bytes; a
// rename or delete with descriptor -1 and no bytes. The crash trials count
// the calls there and end the process at a chosen one.
extern void (*fileOsChangeHook)(int fd, int64_t offset, const void* bytes, int64_t count);
// Called, when set, after the change hook for each write (not a store into
// a mapping): true makes it fail as the disk fails it (an I/O error)
// without reaching the file. The I/O error trials fail a chosen write
// there, or every write from a chosen one on.
extern bool (*fileOsWriteFails)(int fd);
// origin 0 the start, 1 the current position, 2 the end; the new position,
// or -1 (731 for another origin or a position before the start).
int64_t fileOsSeek(int handle, int64_t offset, int origin);
int64_t fileOsRewind(int handle);
// Size of an open file; the position stays where it was.
int64_t fileOsLength(int handle);
// Positions the handle at the end of its text: before the 0x00 and Ctrl-Z
// bytes that end a file written by older programs, so the next write goes
// over them. The new position, or -1.
int64_t fileOsSeekTextEnd(int handle);
// The change mark of an open file (its size and change times): 0, or -1.
int fileOsGetChangeMark(int handle, OsChangeMark* mark);
// The number of names (hard links) the open file has, or -1.
int fileOsLinkCount(int handle);
// The device and inode of the open file: 0, or -1.
int fileOsIdentity(int handle, uint64_t* device, uint64_t* inode);
// 1 when the open file still has its name (no process deleted it since it
// was opened), 0 when not, -1 on failure.
int fileOsIsLinked(int handle);
// 1 when the open file is this user's own, 0 when another user's, -1.
int fileOsIsOwnFile(int handle);
// Gives the open file, written to be renamed over oldPath, the old file's
// mode, group and owner as osKeepOwnershipOn does: 0, or -1.
int fileOsKeepOwnership(int handle, const char* oldPath);
// The same from the file open on oldHandle (the file the new one copies).
int fileOsKeepOwnershipOfFile(int handle, int oldHandle);
// Empties the file; the position becomes 0.
int fileOsTruncate(int handle);
// Cuts the file to length bytes (or extends it with zeros); the position stays.
int fileOsSetLength(int handle, int64_t length);
// Maps the first length bytes of a disk file into memory, shared with the
// file, with disk room reserved for them first (the file grows to length
// when shorter): a store there is at once the file's byte for every reader
// and stays when the process dies. Stores do not pass the change hook. The
// file must not be cut shorter than length while it is mapped. nullptr, with
// the last error, on failure.
uint8_t* fileOsMap(int handle, int64_t length);
// Maps the first length bytes of a disk file as it stands: nothing reserved,
// the length unchanged, so only bytes within the file may be stored there,
// each through fileOsStore. nullptr, with the last error, on failure (a file
// with holes is refused).
uint8_t* fileOsMapInPlace(int handle, int64_t length);
// Maps the first length bytes of a disk file of this machine for reading:
// every write into the file, by any process, shows there at once. length
// may reach past the end, but only bytes within the file may be read.
// nullptr, with the last error, on failure (a network file system).
const uint8_t* fileOsMapToRead(int handle, int64_t length);
void fileOsUnmap(const uint8_t* view, int64_t length);
// Runs access (a call without arguments) that loads or stores the count
// bytes at `at` of a mapping and nothing else mapped: true when it ran on
// the file's bytes; false when another program had cut the mapped file
// short under them, and access ran on over zeros in their place (what it
// loaded is of no use, what it stored is lost, and the mapping is to be
// given up).
template <class Access>
bool fileOsOnMapping(const uint8_t* at, int64_t count, Access&& access)
{
    OsMappingWatch watch;
    osWatchMapping(&watch, at, count);
    access();
    return osMappingUnharmed(&watch);
}
// Stores count bytes at offset of view, a mapping of handle's file made by
// fileOsMapInPlace; the change hook sees the store as a write. The bytes
// are stored before anything the caller does after: true, or false when
// the file was cut short under them (see fileOsOnMapping).
bool fileOsStore(int handle, uint8_t* view, int64_t offset, const void* bytes, int64_t count);
// ---- a view of a file's header ------------------------------------------
// The first bytes of a shared file, mapped so that the few words sharing
// processes keep there are loaded and stored without a system call. All
// zero is the state without a view. view, when set, maps the first bytes
// bytes of the file open on handle; refused is set once the system refused
// to map it, and then no view is made again until the caller starts afresh
// (a HeaderView{}). Each store passes the change hook, as fileOsStore's do.
// A load or store that finds the file cut short under the view drops it and
// refuses it from then on.
struct HeaderView {
    uint8_t* view = nullptr;
    int64_t bytes = 0;
    int32_t handle = 0;
    bool refused = false;
    int8_t seenByAll = 0;   // of the view's file: 1 yes, -1 no, 0 not yet learnt
};
// Ways a header view is made: any disk file that can be mapped in place, or
// only one the system also maps for reading (fileOsMapToRead), where every
// process reaches the file through this machine's page cache and so sees a
// store at once.
enum { HEADERVIEW_IN_PLACE, HEADERVIEW_SEEN_BY_ALL };
// True when the view of the first bytes bytes of handle's file stands,
// made now when there was none and none was refused; a view of another
// handle is dropped first. The last error stays as it was.
bool headerViewReady(HeaderView* header, int handle, int64_t bytes, int way);
// Loads the aligned word at offset of a view that stands: true, or false
// when there is no view (any more).
bool headerViewLoad64(HeaderView* header, int64_t offset, uint64_t* value);
// Copies count bytes at offset of a view that stands: true, or false when
// there is no view (any more).
bool headerViewRead(HeaderView* header, int64_t offset, void* bytes, int64_t count);
// Stores count bytes at offset of a view that stands, before anything the
// caller does after: true, or false when there is no view (any more).
bool headerViewStore(HeaderView* header, int64_t offset, const void* bytes, int64_t count);
// Whether a view that stands shows every process's stores at once (the
// file is reached through this machine's page cache), learnt once per view.
bool headerViewSeenByAll(HeaderView* header);
// Unmaps the view; a refusal stays.
void headerViewDrop(HeaderView* header);
// ---- a view of a file to read from ----------------------------------------
// A disk file of this machine mapped for reading, so that reads at many
// places of it (records by number) copy their bytes without a system call.
// Bytes are taken from the view only where the file was seen to reach past
// the page after them; that page is touched before and after the copy, so a
// file cut short under the view since (by any program) faults there or on
// the bytes' own pages, and the bytes are then read through the handle
// after all, as the file now stands. Bytes in the file's last page are always read
// through the handle. All zero is the state without a view; refused is set
// once the file cannot be mapped (a device, a network file system, where a
// mapping does not show another machine's writes), and then the bytes of
// that handle are always read through it.
struct ReadView {
    const uint8_t* view = nullptr;
    int64_t bytes = 0;      // mapped
    int64_t known = 0;      // the file's length as last learnt
    int32_t handle = 0;
    bool refused = false;
};
// Copies count bytes at offset of handle's file into out from the view,
// mapped or widened now where needed: true; false when the view does not
// show them, and the caller reads them through the handle. A view of
// another handle is dropped first. The last error stays as it was.
bool readViewCopy(ReadView* view, int handle, int64_t offset, void* out, int64_t count);
// Unmaps the view and forgets the handle.
void readViewDrop(ReadView* view);
// Whether the count bytes at offset of handle's file are bytes, looked at
// through view (mapped or widened now, past the file's end where needed;
// the view's known length is not used): 1 they are; 0 they are not, or
// the file ends before them; -1 the file cannot be mapped, and the caller
// asks the system. A view that met the file's end past its last page is
// given up. The last error stays as it was.
int readViewHolds(ReadView* view, int handle, int64_t offset, const void* bytes, int64_t count);

// Writes count bytes at the end of the file as it is at that moment: the
// system places them, so no gap opens where another program cut the file
// shorter than the caller knows. The positions stay. expectedEnd is where
// the caller believes the file ends (the change hook sees the write there).
// The bytes written (fewer on a full disk), or -1.
int64_t fileOsAppend(int handle, const void* bytes, int64_t count, int64_t expectedEnd);

// Locks a range for this handle. A range that overlaps one already locked
// through the same open fails at once with 4205; otherwise seconds x
// triesPerSecond + 1 passes are made, triesPerSecond apart, before the lock
// is given up with the system's code of the last try (a range another open
// holds reads back as 4320).
int fileOsLock(int handle, uint64_t offset, uint64_t length, int seconds, int triesPerSecond);
// fileOsLock for a lock given back within the operation that takes it (an
// update marker): taken, where the system allows, through a second open of
// the file kept for such locks, so that giving it back costs the system
// less. It excludes every other open's locks as fileOsLock's do, and is
// given back by fileOsUnlock or the handle's close like any other.
int fileOsLockBrief(int handle, uint64_t offset, uint64_t length, int seconds, int triesPerSecond);
// Whether another open, of this process or another, holds a lock on part of
// the range: 1, 0, or -1. The handle's own locks never count; nothing changes.
int fileOsRangeLockedElsewhere(int handle, uint64_t offset, uint64_t length);
// Unlocks a range locked through this layer (4276 when none overlaps it).
int fileOsUnlock(int handle, uint64_t offset, uint64_t length);
// Whether a lock taken through this handle overlaps the range.
bool fileOsHoldsLock(int handle, uint64_t offset, uint64_t length);
// 1 for a disk file, 0 for a device, -1 for a handle that is not open.
int fileOsIsDiskFile(int handle);
// 0 when the handle is open, else -1 (4206).
int fileOsCheckHandle(int handle);
// The last-write time taken at open (file time, 8 bytes); a device answers 0.
int fileOsGetFileTime(int handle, uint64_t* lastWrite);
int fileOsSetFileTime(const char* path, uint64_t lastWrite);
int fileOsSetupComPort(int handle, int queueSize, int baudRate, char parity, int dataBits, int stopBits);

// Retry statistics for STATUS: one row per operation, six counters (failures
// of the n-th try that were retried, or for the sixth that ended the
// retries) and the system code of the last counted failure.
enum { FILEOS_OPEN, FILEOS_CLOSE, FILEOS_READ, FILEOS_WRITE, FILEOS_SEEK, FILEOS_LOCK, FILEOS_UNLOCK };
#define FILEOS_RETRY_ROWS 7
#define FILEOS_RETRY_TRIES 6
extern int32_t fileOsRetryCounts[FILEOS_RETRY_ROWS][FILEOS_RETRY_TRIES + 1];
// Passes of fileOsLock made in this process.
extern int64_t fileOsLockPasses;

// ---- named files --------------------------------------------------------
int fileOsDelete(const char* path);
// With replace 1 a file of the new name is replaced in one step: at every
// moment one of the two files stands under that name.
int fileOsRename(const char* from, const char* to, int replace);
int fileOsMakeDirectory(const char* path);
int fileOsRemoveDirectory(const char* path);
int fileOsGetAttributes(const char* path, uint32_t* attributes);
int fileOsSetAttributes(const char* path, uint32_t attributes);
// 1 a folder, 0 not, -1 error.
int fileOsIsDirectory(const char* path);
// Free bytes on the file system of the path; 0 or -1.
int fileOsFreeSpace(const char* path, double* freeBytes);

// ---- directory listings -------------------------------------------------
// One entry of a directory listing (560 bytes).
struct fileOsDirEntry {
    char name[512];
    char shortName[16];                       // the name when it fits 8.3, else empty
    int64_t size;                             // low word, then high word
    int16_t year, month, day, hour, minute;   // last write, local time
    int32_t readOnly;
    int32_t kind;                             // 2 directory, 8 archive, combined
};
#define FILEOS_DIRECTORY 2
#define FILEOS_ARCHIVE 8

// Lists the entries whose names match the last segment of the path (a name,
// or a pattern with "*" and "?"), kind 0 all, 1 files only, 2 folders only,
// in name order without regard to case. 0 with a new array the caller frees
// with ZV_FREE, or -1 (4152 when nothing matched).
int fileOsListDirectory(const char* pattern, int kind, fileOsDirEntry** entries, int* count);
// A pattern that ends in "." matches no name that holds a "."; otherwise as
// fileOsWildcardMatch.
bool fileOsMatchName(const char* pattern, const char* name);
// "*" matches any run of characters, "?" any one, other characters compare
// without regard to case; where the name ends, what is left of the pattern
// matches only when it is made of "*" and "." alone (so star, dot, star takes
// names without an extension too). Time grows with name x pattern, whatever
// the number of stars.
bool fileOsWildcardMatch(const char* pattern, const char* name);

// ---- paths --------------------------------------------------------------
int getCurrentWorkingDirectory(char* buffer, int size);
// The full form of a path: a relative one is taken from the current folder,
// "." and ".." segments are resolved, and "\\" separates as "/" does. 0, or
// -1 (4129 when it does not fit).
int fileOsFullPath(const char* path, char* out, int size);
// The root of a path: "X:" for a drive letter, the server-and-share part of a
// network path, "/" for any other full path. 0 or -1.
int fileOsRootPath(const char* path, char* out, int size);
// Splits "\\server\share\rest" into "\\server\share" and "\rest" ("\" when
// nothing follows the share); "/" separates as "\" does. 0, or -1 with 4129
// (the path is as long as size or longer) or 4399 (not a network path).
int fileOsSplitUncPath(const char* path, char* share, char* rest, int size);
// The path with a separator at its end; -1 with 4129 when it does not fit.
int fileOsDirSeparate(const char* path, char* out, int size);
// The part after the last separator (the whole path when there is none).
const char* fileOsBaseName(const char* path);
// True when the path begins with a drive letter and ":", with two
// separators, or with "/".
bool fileOsIsRootedPath(const char* path);
// 1 unless the name is at least 4 characters long and has ":" as its 4th or
// 5th character (a device name such as "CON:" or "COM1:").
int fileOsIsPlainName(const char* name);
