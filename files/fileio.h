// fileio.h - the file-action dispatcher: the one entry through which every
// action on a file passes, and its typed entries. Its codes are
// fileactions.h's; the actions on the records of a file number and their
// record locks are recordio.h's.
#pragma once

#include <cstdint>

#include "files/fileactions.h"
#include "files/recordio.h"

struct fcb;
struct ufcb;

// object: a ufcb, an fcb or a NUL-terminated name as the action asks;
// argument: the action's int (share type, header-lock flag, key-check flag).
// 0, a runtime error number, or for FILEIO_EXISTS the test's result. The
// runtime calls the typed entries below; they take the action's object.
int fileio(void* object, int action, int argument = 0);

// FILEIO_OPEN to FILEIO_OPEN_KEYFILE + 3 with the share type.
int fileioOpen(fcb* file, int action, int share);
// FILEIO_CLOSE (with the header-lock flag), FILEIO_DROP, FILEIO_FREE and
// their key-file variants: the actions that end or empty a whole file.
int fileioClose(fcb* file, int action, int headerLock = 0);
// FILEIO_REFRESH_SIZE: the record count from the file size.
int fileioRefreshSize(fcb* file);
// The actions on the records of a file number (FILEIO_RESTORE to
// FILEIO_END_LOCKING); keyRead says what a read through the index leaves.
int fileioRecord(ufcb* unit, int action, int argument = 0, KeyRead keyRead = KEYREAD_RECORD);
// FILEIO_WRITE_RAW of other bytes than the line buffer's (translated in
// place by the file's output table).
int fileioWriteBytes(ufcb* unit, uint8_t* bytes, int length);
// FILEIO_EXISTS of a name of the language (":" before an operating-system
// path; a client name is looked at on the screen side): 1 folder, 2 file
// that can be opened, 0 neither.
int fileioExists(const char* name);
