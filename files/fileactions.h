// fileactions.h - the codes of the file-action dispatcher (fileio.h) and
// what the record actions and the key engines below it share: the record-
// lock caller ids, what a keyed read leaves, the room of a key record.
#pragma once

// Action codes: the high four bits select the class, the low four the
// variant; in OPEN to FREE, DELETE, WRITE and REWRITE the bit 0x08 marks the
// variant that involves the key file.
enum : int {
    FILEIO_KEYED = 0x08,

    FILEIO_OPEN = 0x10,             // fcb, share type: an existing file
    FILEIO_CREATE_NEW = 0x11,       // a file that must not exist
    FILEIO_CREATE_REPLACE = 0x12,   // create, replacing an existing one
    FILEIO_OPEN_OR_CREATE = 0x13,   // open, create when missing (USE)
    FILEIO_OPEN_KEYFILE = 0x18,     // 0x18 to 0x1B: as 0x10 to 0x13 for a key file with its index
    FILEIO_CLOSE = 0x20,            // fcb, header-lock flag
    FILEIO_CLOSE_KEYFILE = 0x28,
    FILEIO_DROP = 0x30,             // fcb: empty the file
    FILEIO_DROP_KEYFILE = 0x38,
    FILEIO_FREE = 0x40,             // fcb: delete the file
    FILEIO_FREE_KEYFILE = 0x48,

    FILEIO_RESTORE = 0x50,          // ufcb: back to the beginning
    FILEIO_RESTORE_PRIOR = 0x51,
    FILEIO_RESTORE_RECORD = 0x53,
    FILEIO_RESTORE_CURRENT_OR_NEXT = 0x54,
    FILEIO_RESTORE_LAST = 0x55,
    FILEIO_RESTORE_END = 0x56,
    FILEIO_RESTORE_INDEX = 0x58,
    FILEIO_RESTORE_KEY_PRIOR = 0x59,
    FILEIO_RESTORE_KEY_EQUAL = 0x5B,
    FILEIO_RESTORE_KEY_NOT_LESS = 0x5C,
    FILEIO_RESTORE_KEY_LAST = 0x5D,

    FILEIO_READ_PRIOR = 0x61,
    FILEIO_READ_RECORD = 0x63,      // record ufcurrent
    FILEIO_READ_CURRENT_OR_NEXT = 0x64,
    FILEIO_READ_LAST = 0x65,
    FILEIO_READ_NEXT = 0x66,
    FILEIO_READ_LINE = 0x67,        // the next bytes of a display or external file
    FILEIO_READ_KEY_AGAIN = 0x68,   // 0x68 to 0x6E: through the index
    FILEIO_READ_KEY_PRIOR = 0x69,
    FILEIO_READ_KEY_EQUAL = 0x6B,
    FILEIO_READ_KEY_NOT_LESS = 0x6C,
    FILEIO_READ_KEY_LAST = 0x6D,
    FILEIO_READ_KEY_NEXT = 0x6E,

    FILEIO_DELETE = 0x76,           // record ufcurrent
    FILEIO_DELETE_KEYED = 0x7E,     // and its entries in every key file
    FILEIO_WRITE = 0x86,            // the record, status byte active
    FILEIO_WRITE_RAW = 0x87,        // the line buffer of a display file
    FILEIO_WRITE_STATUS = 0x88,     // the record with the status byte the caller placed
    FILEIO_WRITE_KEYED = 0x8E,      // the record and its keys
    FILEIO_REWRITE = 0x96,          // record ufcurrent, replacing changed keys
    FILEIO_REWRITE_KEYED = 0x9E,    // the old key of this file number's key file from uflastkey

    FILEIO_RELEASE_LOCKS = 0xA0,    // ufcb: release every record lock of the file number
    FILEIO_REFRESH_SIZE = 0xA1,     // fcb: the record count from the file size
    FILEIO_EXISTS = 0xA2,           // a name: 1 folder, 2 file that can be opened, 0 neither
    FILEIO_END_LOCKING = 0xA4,      // ufcb: locking as requested again, every record lock released
};

// Record-lock caller ids (lockRecord's callerId).
enum : int {
    LOCKID_RECORD_RESERVE_APPEND = 12001,
    LOCKID_RECORD_FREE_SLOT = 12002,
    LOCKID_RECORD_READ = 12004,
};

// What a keyed read leaves in the record buffer.
enum KeyRead : int {
    KEYREAD_RECORD = 0,     // the data record the entry names
    KEYREAD_KEY_ONLY = 1,   // the entry itself: the key and its 4-byte record number
};

// The room of the new key record REWRITE hands the index code, its int16
// length included: a lead byte, the key bytes and the record number (4 bytes,
// in the key file's order) follow the length. The old key record it hands has
// the same form without the length.
#define KEY_RECORD_BYTES 1024
