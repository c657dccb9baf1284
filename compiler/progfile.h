// progfile.h - the program file: one binary file holding a program's object
// code, line table, dictionary and (unless saved as object only) its source
// records, read back without recompiling.
//
// Layout (little-endian, sections without gaps): a 32-byte header; the code
// section (each chained line's length byte and code, a source record kept
// with its code following it on an even offset); the line table (14-byte
// entries written, 16 accepted); the dictionary data (each entry's name and
// stored record); the dictionary offset table (int32 per index, -1 free);
// the source section. A file written in the other byte order (its header
// size reads 00 20) is read as well: each of its integers is turned round
// as its section is read.
#pragma once

#include <cstdint>

#include "compiler/pcb.h"

struct dictEntry;

#define PROGRAM_FILE_MARK 10
#define PROGRAM_FORMAT_NUMBER 37
#define PROGRAM_FORMAT_OLDEST 30
#define PROGRAM_HEADER_SIZE 32
#define PROGRAM_LINE_ENTRY 14
#define PROGRAM_LINE_ENTRY_WIDE 16
#define PROGRAM_WRITE_BUFFER 32000
// Header flag of a program saved as object only (in the editFlags byte).
#define PROGRAM_OBJECT_ONLY 0x20

// Writes t.curpcb at the handle's current position. 0, or an error number:
// the last error of a failed write, 9000, 9111 or 9112.
int saveProgramFile(int handle, bool objectOnly);
// Reads a program file into the empty program. libraryKind 0 the main
// program, 1 a resident library, other values another library. Nothing of
// the program changes unless the whole file was read and checked. 0, or an
// error number (4122, 2240, 2280, 2278, 9999, 9309, 9000, the last error).
int loadProgramFile(int handle, pcb* program, int libraryKind, bool withoutSource, bool mark, const char* name);
// Appends to the write buffer of the writer; 1 on a short write, else 0.
int writeBuffered(const void* bytes, int32_t length);
// Writes one name and stored record; *written gets the bytes written (name
// and record), *nameLength the name's length.
int writeDictEntry(const uint8_t* name, const dictEntry* entry, int32_t* written, int32_t* nameLength);
// Rebuilds one dictionary entry (zeroed first) and its name from a stored
// record of recordBytes bytes: 0, or -1 for an invalid record. The name
// characters stand in front of the record; *name gets a counted copy in the
// storage it points at (left alone for a literal).
int readDictEntry(pcb* program, const uint8_t* record, int32_t recordBytes, uint8_t* name, dictEntry* entry);
// The storage a stored record needs in memory: its name and its entry.
void storedEntrySizes(const uint8_t* record, int32_t* nameStorage, int32_t* entryStorage);
// Size of the stored record of an entry in the file.
int32_t storedRecordSize(const dictEntry* entry);
// Reads the source section of the program's file when the program was
// loaded without reading it: 0, or a negated error number (9987, 2130,
// 9000, the last error).
int loadProgramSource(pcb* program);
// The entry's source record (its rows byte), or null.
const uint8_t* lineSourceText(pcb* program, const linetbl* entry);
