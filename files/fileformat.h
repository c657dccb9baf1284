// fileformat.h - the stored forms of the files behind file numbers: the
// header and records of internal and key files, links and the chain of
// deleted records, external records, the key builder and translate tables.
#pragma once

#include <cstdint>

struct fcb;
struct KeyPart;

#define HEADER_FIXED_BYTES 15
#define HEADER_MAX_LENGTH 256
// Header flags.
enum : uint8_t { HEADER_COLLATE_MASK = 0x0F, HEADER_KEY_FLAGS = 0x10, HEADER_CHAIN = 0x20 };
// chainDeleted of a block whose file keeps the deleted-record chain.
#define CHAIN_DELETED_KEPT 4
// Key-part flag letters: u, y, b, p.
enum : uint8_t { KEYFLAG_UPPER = 1, KEYFLAG_YEAR = 2, KEYFLAG_BINARY = 4, KEYFLAG_PACKED = 8 };
// Status byte of an internal record.
enum : uint8_t { RECORD_ACTIVE = 0x20, RECORD_DELETED = 0x44 };
// The year conversion's forms of a date part.
enum { DATEKEY_CHARACTER = 0, DATEKEY_BINARY = 1, DATEKEY_PACKED = 2 };
// Bytes of a translate table file: the input table, then optionally the output table.
#define TRANSLATE_TABLE_BYTES 256

inline bool isDeletedRecordStatus(uint8_t status) { return (status & 0x44) != 0; }


// The header length of a new internal or key file (kind 4 or 7).
int headerLengthForNewFile(int recordLength, int keyPartCount, bool chain, int kind);
// Whether the block's header has room for the chain word after its key parts.
bool headerHasChainRoom(const fcb* file);
// Where the chain word (CHAIN_WORD_BYTES, the first deleted record's
// number) lies in the header: after the key parts.
#define CHAIN_WORD_BYTES 4
int chainWordOffset(const fcb* file);
// Makes the block keep the deleted-record chain (a LINKED open, or OPTION 51
// for a writer): 0, or 4122 when the file was made without room for the
// chain word, whose place then belongs to the first record.
int keepDeletedChain(fcb* file);

// Reads the 15 fixed bytes: 0, or 4122 (short read, a header length that
// fits neither byte order, a kind that is not 4 or 7, more than 6 key parts,
// key parts that do not fit the header). Sets swapped, collate, keyFlagged
// and chainDeleted (only when the header has room for the chain word).
int readFileHeader(fcb* file, int handle);
// Reads the key-part area after the fixed bytes, whole, and the chain word
// when the chain is kept: 0, 4122 (short read, a part outside the record)
// or 9000. Fills the key-part table, keyPartsLength and deletedHead.
int readHeaderKeyParts(fcb* file, int handle);
// Rewinds and writes the whole header (with native set, in this machine's
// order, else in the file's own): 0, or 1 on a short write. filePos becomes
// the header length.
int writeFileHeader(fcb* file, int handle, int native);
// The same for the 15 fixed bytes; filePos becomes 15.
int rewriteFixedHeader(fcb* file, int handle, int native);

// Where record n (from 1) starts: internal and key files after the header
// with a status byte per record, external files without either.
int64_t recordOffset(const fcb* file, int32_t n);
// Bytes of one stored record.
int32_t storedRecordBytes(const fcb* file);
// The records a file of size bytes holds.
int32_t recordsInFile(const fcb* file, int64_t size);
// 0, or 4126 when the header counts more records than size bytes hold.
int checkHeaderRecordCount(const fcb* file, int64_t size);

// The chain word of a file that keeps the deleted-record chain: read into
// deletedHead, or written from it. 0, or -1 with the last error (a short
// transfer leaves it as it was). filePos becomes -1.
int readChainWord(fcb* file, int handle);
int writeChainWord(fcb* file, int handle);

// Links of linked files, chain links and the chain word: big-endian int32.
int32_t getLink(const uint8_t* bytes);
void putLink(uint8_t* bytes, int32_t value);

// Whether every key part of the block lies within a record of recordLength
// data bytes: the key builder reads those bytes of every record.
bool keyPartsFitRecord(const fcb* file, int recordLength);
// Builds the key of a record: the parts one after the other, then the
// record number (4 bytes, reversed when reversed is set), the character
// parts through the alternate collating table when collate (the key file's
// collating choice) is set. The key length without the record number, or
// -4120 for a bad date part.
int buildRecordKey(uint8_t* key, const uint8_t* record, const KeyPart* parts, int partCount, int32_t recordNumber,
                   int reversed, int32_t collate);
// The key INDEX with BADKEYS gives a record whose date part is bad, and
// through which a keyed read reaches it: as buildRecordKey, the bad part
// left as it is. The key length.
int buildRecordKeyWithBadDate(uint8_t* key, const uint8_t* record, const KeyPart* parts, int partCount,
                              int32_t recordNumber, int reversed, int32_t collate);
// Byte comparison over length; when equal and withRecord is set, the record
// numbers after the keys decide. Negative, 0 or positive.
int compareKeys(const uint8_t* a, const uint8_t* b, int length, int withRecord);
// Consumes the flag letters b, p, u, y (either case) at *cursor; their bits.
int parseKeyFlags(const char** cursor);
// The year conversion of a date part whose first two digits are its year.
void convertDateKeyField(uint8_t* field, int length, int conversionType);
// Turns length bytes of a key part by its flags as keys are built: upper
// case, the year of a date part (only when the part is whole), then the
// alternate collating table where collate is set.
void convertKeyPartBytes(uint8_t flags, uint8_t* bytes, int length, bool whole, int32_t collate);

// The output table of a translate table file that holds only the input
// table: the inverse of input, identity where input does not reach.
void makeOutputTranslateTable(const uint8_t* input, uint8_t* output);
