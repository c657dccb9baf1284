// openfile.h - OPEN of a file number: the option string, the checks of its
// combination, the file number's control block, and the data, key, window,
// port and printer opens behind it.
#pragma once

#include <cstdint>

struct ufcb;

// The request the runtime's own file numbers (200 to 299 but 254 and 255)
// give instead of an option string.
struct OpenFileRequest {
    char name[512];
    char keyName[512];
    int32_t recordLength;
    const int32_t* keyPositions;    // six each; read only for file number 202
    const int32_t* keyLengths;
    const int32_t* keyFlags;
    int16_t pageOverflow;
    uint8_t unused[6];
    int16_t mode;                   // as ufmode
    int16_t type;                   // as uftype; for 202 also the index kind
    int16_t access;                 // as ufaccess
    int16_t share;                  // as the share keywords give it
    int16_t createMode;             // 0 open, 1 NEW, 2 REPLACE, 3 USE, 4 REPLACE with a work key file
};

// Opens a file number. With a unit list (the OPEN's clause words, the last
// with bit 0x40) the option is a counted string; without one a NUL-ended
// text, or an OpenFileRequest for the runtime's own numbers. 0 with the
// file number at the end of the list, or an error number with nothing of it
// left behind.
int openUserFile(const void* option, const uint8_t* unitList, int fileNumber);

// A window shown by the DLL screen manager: the option string (counted) and
// the file number go to it; its error.
int openDllScreenWindow(int fileNumber, const uint8_t* option, const uint8_t* unitList);
