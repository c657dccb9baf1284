// physfile.h - the physical open and close of the data and key files behind
// file numbers, and the loading of translate tables.
#pragma once

#include <cstdint>

struct fcb;

// CLOSE option clause codes.
enum : int { CLOSE_OPTION_DROP = 21, CLOSE_OPTION_FREE = 22, CLOSE_OPTION_RELEASE = 23 };

// Closes one use of a data block (action 0x20) or key block (0x28). The last
// use closes the file (a nonzero closeValue holds the header lock while a
// writer's header is rewritten), empties it for DROP, deletes it for FREE,
// and frees the block. DROP or FREE while other file numbers use the block
// answer 4148 and change nothing. RELEASE gives up the reservation at any
// use. 0 or an error number.
int closePhysicalFile(int action, fcb* file, int option1, int option2, int closeValue);

// Opens a block for one more file number: the first use sets the block up and
// opens the file through fileio; a later use only checks that the request
// fits the file as open (4150, 4148, 608, 4124). keyPositions, keyLengths and
// keyFlags hold up to 6 parts, a position of 0 ending them, or are none.
// dataFile is 0 when the block is a key file. 0 or an error number.
int openPhysicalFile(fcb* file, int kind, int mode, int recordLength, int createMode, int share, int reserve,
                     const int32_t* keyPositions, const int32_t* keyLengths, const int32_t* keyFlags, int dataFile,
                     int modeByte);

// Reads a translate table file: *table (allocated here, the caller frees it
// with ZV_FREE) holds 256 bytes for INPUT (mode 1), else 512, the output half
// built as the inverse of the input half when the file holds only that.
// *length receives 256 or 512. 0, 603, 604, 9000 or the name's error.
int loadTranslateTable(const char* name, uint8_t** table, int* length, int mode);
