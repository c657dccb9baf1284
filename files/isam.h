// isam.h - ISAM index files: a sorted area of key records and an unsorted
// overflow behind it.
//
// An ISAM key file is an internal file (kind 4) whose records are key
// records of key length + 4 bytes: status byte, key, data record number (in
// the file's byte order). Its header's version word counts the records of
// the sorted area; the records after them are the overflow, appended by WRITE.
#pragma once

#include <cstdint>
#include <vector>

#include "files/fileactions.h"
#include "files/keyengine.h"

struct fcb;
struct ufcb;

// Status bits of a key record.
enum : uint8_t {
    ISAM_NO_OVERFLOW_BEFORE = 0x01,   // no overflow entry sorts before this sorted record
    ISAM_FIRST_OF_GROUP = 0x02,       // the first sorted record of a group of equal keys
    ISAM_LIVE = 0x20,                 // set on every record written as live
    ISAM_DELETED = 0x44,              // either bit marks a deleted record
};
// Status bytes as written: INDEX's first of a group and repeated key, WRITE's overflow record.
#define ISAM_STATUS_FIRST '#'
#define ISAM_STATUS_REPEATED '!'
#define ISAM_STATUS_OVERFLOW ' '

// Read modes and the steps of searchIsam.
enum : int {
    ISAM_CURRENT = 104,
    ISAM_PREVIOUS = 105,
    ISAM_KEY_EQUAL = 107,
    ISAM_KEY_NOT_LESS = 108,
    ISAM_LAST = 109,
    ISAM_NEXT = 110,
};

// Bytes of a file number's ISAM state for a key file (kept in uflastkey):
// capacity (int32), in-overflow flag (int32), the current key record
// (status, key, record number in machine order), the sorted position (int32).
int isamStateBytes(const fcb* keyFile);

// Builds the probe table of an open key file: 0, 9000 (the handle is then
// closed), 4146 (a probe record could not be locked), 4126 (the sorted area
// is longer than the file) or the file layer's error for a short read.
int openIsamIndex(fcb* keyFile, int handle);
int readByKeyIsam(ufcb* keyUnit, int mode, KeyRead keyRead, IndexedRecordReader readRecord);
// The keys of a keyed WRITE's record, written already as record ufcurrent
// from the line buffer: its entry appended to every ISAM key file of the
// data file, the caller holding their markers (IsamKeyMarkers). A failure
// takes the entries already added out again; the record is the caller's to
// take back. 0 or the error.
int addIsamKeys(ufcb* unit);
// The update markers of ISAM key files, given back when it goes. lock takes
// each in turn and rolls back the change a dead process left in it; on a
// failure none is held. lockForWrite takes those of every ISAM key file of
// unit's data file when changes through unit take them (unless NOSHR
// without record locking: two workstations that append at once would
// compute the same key record number); a keyed WRITE holds them from before
// its record is written to its last entry. 0, 61 or the recovery's error.
class IsamKeyMarkers {
public:
    IsamKeyMarkers() = default;
    IsamKeyMarkers(const IsamKeyMarkers&) = delete;
    IsamKeyMarkers& operator=(const IsamKeyMarkers&) = delete;
    ~IsamKeyMarkers() { release(); }
    int lock(const std::vector<fcb*>& files);
    int lockForWrite(ufcb* unit);
    void release();

private:
    std::vector<fcb*> held;
};
// DELETE of record ufcurrent: its entry, built from the record as stored,
// is marked deleted in every ISAM key file of the data file once all are
// found; an entry missing is 4272 with nothing changed.
int deleteIsamKeys(ufcb* unit);
// REWRITE of one changed key of record ufcurrent: the old key record is
// marked deleted and the new one (after its int16 length) appended. keyRecord is the
// old key record's number in the key file, or 0 to search for it; both key
// records are in their stored form (status byte, key, record number).
int rewriteIsamKey(int32_t keyRecord, const uint8_t* oldKeyRecord, const uint8_t* newKeyRecord, int keyLength,
                   fcb* keyFile, ufcb* unit);
void resetIsamPosition(ufcb* unit);
// One ISAM key file's entry of record `record` whose data bytes are `data`,
// through the key file's own file number (its update marker): append it,
// mark it deleted, or look for it (keyRecord: where it is thought to lie, or
// 0). 0, 4272 when it is missing, or the error.
// Forgets what the process keeps of an ISAM index (where its gap lies)
// after its key file was rolled back.
void forgetIsamCopies(fcb* keyFile);
int addIsamRecordKey(ufcb* keyUnit, const uint8_t* data, int32_t record);
int removeIsamRecordKey(ufcb* keyUnit, const uint8_t* data, int32_t record);
int findIsamRecordKey(ufcb* keyUnit, const uint8_t* data, int32_t record, int32_t keyRecord);

// The search and step engine. mode: 107 or 108 search for key (keyLength
// bytes, already converted by the key-part rules; with matchRecord set the
// key is whole and followed by a record number in machine order, which must
// match too); 104, 105, 109, 110 step from the state. On success the state
// holds the entry, and its key-file and data record numbers are returned.
// 0, 4270 (no further entry), 4272 (no entry for the key) or the file
// layer's error.
int searchIsam(fcb* keyFile, int mode, const uint8_t* key, int keyLength, uint8_t* state, int32_t* keyRecord,
               int32_t* dataRecord, int matchRecord);

// The key-record operations under the entry points; the caller holds the
// update marker where other workstations may change the file.
// Appends an overflow entry (key, then the data record number in machine
// order) and marks its gap: 0, 4271 or the file layer's error.
int appendIsamKey(fcb* keyFile, const uint8_t* entry, int32_t* keyRecord);
// Marks key record n deleted and passes on its overflow mark: 0, 4271 or the
// file layer's error.
int removeIsamKey(fcb* keyFile, int32_t keyRecord);
// The live key record of this entry (key and record number): 0, or 4272.
int findIsamKey(fcb* keyFile, const uint8_t* entry, int32_t* keyRecord);
