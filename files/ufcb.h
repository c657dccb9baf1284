// ufcb.h - control blocks of open file numbers and open operating-system files.
#pragma once

#include <cstdint>

#include "core/valuetypes.h"

struct SavedScreen;

// uftype values.
enum : uint8_t { UFTYPE_EXTERNAL = 1, UFTYPE_INTERNAL = 4, UFTYPE_DISPLAY = 5, UFTYPE_COMM = 65, UFTYPE_WINDOW = 128 };
// Open modes (bits).
enum : uint8_t { OPEN_INPUT = 1, OPEN_OUTPUT = 2, OPEN_OUTIN = 3 };
// Access byte.
enum : uint8_t { ACCESS_SEQUENTIAL = 0, ACCESS_RELATIVE = 1, ACCESS_KEYED = 2 };
#define MAX_KEY_PARTS 6

// One part of a key: where it starts in the record (from 1) and its length.
struct KeyPart {
    int16_t start = 0;
    uint8_t length = 0;
};

// One open operating-system data or key file, shared by every unit that opens it.
struct fcb {
    int32_t fcbRecordCount = 0;
    uint8_t fcbKind = 0;            // 4 internal, 5 display, 7 key, 128 window or console
    int16_t fcbRecordLength = 0;
    int16_t fcbHeaderLength = 0;
    int32_t fcbVersion = 0;         // VERSION of an internal file
    uint8_t fcbKeyPartCount = 0;
    KeyPart fcbKeyParts[MAX_KEY_PARTS];
    int32_t fcbKeyLength = 0;       // the whole key
    int64_t fcbSize = 0;            // bytes on file, as last refreshed
    int16_t fcbHandle = 0;
    int32_t fcbLineCount = 0;       // printed lines since the last form feed
    uint8_t fcbByteSwap = 0;        // the file was written in the other byte order
    uint8_t fcbObject = 0;          // opened with OBJECT=: records carry no value count
    char* fcbName = nullptr;
    fcb* fcbNext = nullptr;
};
extern fcb* fcbList;

// One open file number.
struct ufcb {
    ufcb();
    ~ufcb();

    int32_t ufnbr = 0;              // file number; 0 for the console
    uint8_t uftype = 0;
    uint8_t ufopenMode = 0;
    uint8_t ufaccess = ACCESS_SEQUENTIAL;
    uint8_t uflinked = 0;           // a linked file: its chain lives in the data file
    uint8_t ufstatus = 0;           // I/O status of the last statement (FILE)
    int32_t ufrec = 0;              // current record number (REC)
    int32_t ufkrec = 0;             // key record number (KREC)
    int16_t ufreclen = 0;
    uint8_t ufreclenChanged = 0;    // RLN gave the file number a record length of its own
    uint8_t* uflinebuf = nullptr;   // int16 length (for output: the print position), then the bytes
    fcb* uffcb = nullptr;           // the data file
    fcb* ufkbfcb = nullptr;         // the key file
    Attribute ufattr;
    RowCol ufwinorg;                // a window unit's origin
    RowCol ufwinsize;               // and size
    RowCol ufcursor;                // cursor inside the window (travels packed)
    int32_t ufword24 = 0;
    // Window state that the screen side keeps up to date.
    RowCol ufwinpos;                // OPEN position inside the parent window
    uint8_t ufborder = 0;           // 1 border, 2 shadow asked, 4 right shadow fits, 8 bottom shadow fits
    uint8_t ufcaptionStyle = 0;
    uint8_t ufdllScreen = 0;        // shown by the DLL screen manager
    uint8_t uflastControl = 0;      // last bell, line feed or form feed printed
    uint8_t ufflagByte = 0;         // bit 0x80 set and cleared by a screen action
    int16_t ufoutpos = 0;           // linear screen index where the last output ended
    int32_t ufconv = 0;             // the CONV= character of the OPEN, 0 none
    int32_t uffill = 0;             // the FILL= character of the OPEN, 0 none
    // Printed lines.
    int16_t ufprn_table = 0;        // attached printer type, 0 none
    uint8_t ufinitPending = 0;      // the type's [INIT+] is still to be sent
    uint8_t ufresetPending = 0;     // its [RESET+] is to be sent at CLOSE
    int16_t uflpp = 0;              // lines per page (a window: its row count)
    int16_t ufpageoflow = 0;        // PAGEOFLOW=: the line count that ends a page of a display file, 0 none
    uint8_t ufeolMode = 2;          // line endings: 0 none, 1 LF, other CR LF
    uint8_t ufasync = 0;            // opened with ASYNC
    int32_t ufrecordCount = 0;      // records written
    int32_t ufwinLineCount = 0;     // lines printed in a window since its last form feed
    // Text input.
    int16_t ufinputPos = 1;         // read position in the line buffer, from 1
    int16_t ufinputLength = 0;      // characters of the input line
    // Records.
    uint8_t ufpositionState = 2;    // 0 record positioned, 1 taken into an I/O list, 2 nothing pending, 3 positioned and locked
    const uint8_t* uftranslate = nullptr; // TRANSLATE=: 256 bytes for reading, then optionally 256 for writing
    int16_t uftranslateLength = 0;  // 256, or 512 with the writing half
    void* ufscreenWindow = nullptr; // the screen side's window object
    SavedScreen* ufssave = nullptr; // the screen saved under the window, or none
    ufcb* ufnext = nullptr;
};

// The console's unit, file number 0; built before the program's entry runs.
extern ufcb consoleUfcb;

ufcb* findUfcb(int32_t fileNumber);

// FILE$(n): the name of the file open on a file number; none when the number
// is not open or is one the runtime keeps for itself.
const char* getOpenFileName(int32_t fileNumber);
// FILE$: the name of the file involved in the last file error ("" before any).
void setLastErrorFileName(const char* name);
const char* lastErrorFileName();

// The last row and column of the unit's window.
RowCol& unitWindowEnd(RowCol& result, const ufcb* unit);

// Writes the unit's print line (its int16 length, then the characters,
// trailing blanks left out) to standard output and empties it; 0.
int flushPrintLine(ufcb* unit, int mode);
