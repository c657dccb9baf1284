// recordio.h - the dispatcher's actions on the records of one file number.
#pragma once

#include <cstdint>

#include "files/fileactions.h"

struct fcb;
struct ufcb;

// RESTORE, READ, DELETE, WRITE and REWRITE of a file number, and the release
// of its record locks: 0 or a runtime error number. keyRead says what a read
// through the index leaves in the record buffer.
int recordFileAction(ufcb* unit, int action, int argument, KeyRead keyRead);
// Bytes written to a display file at its position, as its line buffer is by
// FILEIO_WRITE_RAW.
int recordWriteBytes(ufcb* unit, uint8_t* bytes, int length);

// WRITE (status byte active) of count records, ufreclen data bytes each one
// after another in data, as records ufcurrent + 1, ufcurrent + 2, ...: what
// that many WRITEs with ufcurrent advanced before each would do, in one
// transfer when the records go to the end of an internal file no other open
// can change and that takes no record locks. Leaves ufcurrent at the last
// record written. 0 or the error of the first record not written.
int writeRecordBlock(ufcb* unit, const uint8_t* data, int32_t count);

// READ of record ufcurrent for an index entry whose key bytes are key
// (keyLength of them, as the key file stores them): the record read, 0; 57
// for a deleted record, whose entry the index passes over; 4123, reading
// nothing into the file number's position, when the entry names a record
// beyond the data file's end or one that does not carry the key (the data
// file was cut short or written outside the index since the entry was made);
// or the read's own error.
int readIndexedRecord(ufcb* unit, const fcb* keyFile, const uint8_t* key, int keyLength);

// Record locks of a file number: 0, 9000, or the lock error (61).
int lockRecord(ufcb* unit, int32_t record, int callerId);
void unlockRecord(ufcb* unit, int32_t record);
void releaseRecordLocks(ufcb* unit);
