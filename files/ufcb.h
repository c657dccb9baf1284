// ufcb.h - control blocks of open file numbers (ufcb) and of open
// operating-system files (fcb), the two lists that hold them, and the rules by
// which an fcb is shared.
#pragma once

#include <cstdint>

#include "core/valuetypes.h"
#include "files/fileos.h"

class PrintJob;
struct KeyedChange;
struct KeyPosition;
struct SavedScreen;
struct ufcb;

// uftype values; a communication port is a display file number whose ufformat is UFFORMAT_ASYNC.
enum : uint8_t { UFTYPE_EXTERNAL = 1, UFTYPE_INTERNAL = 4, UFTYPE_DISPLAY = 5, UFTYPE_COMM = 65, UFTYPE_WINDOW = 128 };
// fcb kinds beyond the uftype values: a B-tree key file.
enum : uint8_t { FCB_KIND_BTREE = 7 };
#define UFFORMAT_ASYNC 65
// ufmode values (bits).
enum : uint8_t { OPEN_INPUT = 1, OPEN_OUTPUT = 2, OPEN_OUTIN = 3 };
// ufaccess values.
enum : uint8_t { ACCESS_SEQUENTIAL = 0, ACCESS_RELATIVE = 1, ACCESS_KEYED = 2 };
// ufshare values as stored.
enum : uint8_t {
    SHARE_NOSHR = 0,
    SHARE_SHRI_INPUT = 1,
    SHARE_SHRI_OUTPUT = 2,
    SHARE_SHR_INPUT = 3,
    SHARE_SHR_OUTPUT = 4,
    SHARE_NO_KEYWORD = 0x10,   // a keyed OPEN without a share keyword
};
// uflockclause values with a meaning of their own.
enum : int32_t { LOCKCLAUSE_RELEASE = 23, LOCKCLAUSE_RESERVE = 39 };
// The console unit's file number while the GUI is on: file number 0 is then
// a window over the console.
enum : int32_t { CONSOLE_GUI_FILE_NUMBER = 225 };

#define MAX_KEY_PARTS 6
// The position of the entry that ends a key-part table.
#define KEY_PART_END 3500
// Room for an expanded name with its NUL.
#define FCB_NAME_SIZE 512

// One entry of a key-part table (4 bytes): where the part starts in the
// record (from 1), its length and its flag letters (KEYFLAG_*).
struct KeyPart {
    int16_t position = 0;
    uint8_t length = 0;
    uint8_t flags = 0;
};
static_assert(sizeof(KeyPart) == 4);

// One open operating-system file, shared by every file number that opens
// the same expanded name as data file or as key file.
struct fcb {
    int32_t recordCount = 0;
    int32_t version = 0;
    uint8_t kind = 0;               // 0 before the header is read or the file made; 1, 4, 5, 7, 65, 128
    int16_t recordLength = 0;
    int16_t headerLength = 0;
    uint8_t keyPartCount = 0;
    uint8_t headerFlags = 0;
    int64_t filePos = 0;            // -1: set the position again before the next transfer
    int16_t handle = 0;             // 0 when not open
    char fileName[FCB_NAME_SIZE] = {};   // a printer's: its spool file, once open
    char* printerName = nullptr;         // a printer's display name; none for other files
    uint8_t lockable = 0;
    fcb* next = nullptr;
    void* indexWork = nullptr;      // owned by the index code, freed at physical close
    KeyPart* keyParts = nullptr;    // the parts, then an entry whose position is KEY_PART_END
    int32_t created = 0;
    int32_t writeAccess = 0;        // 2 open for OUTPUT or OUTIN
    int32_t useCount = 0;
    ufcb* firstIndexUser = nullptr;
    int32_t dropPending = 0;        // 1 when the CLOSE that ends the last use drops or frees the file
    int32_t tempKeyFile = 0;
    int32_t chainDeleted = 0;       // 4 when the deleted-record chain is kept
    int32_t lockWait = 0;           // WAIT=: seconds a lock is waited for
    // A communication port's settings from its OPEN, used when it opens.
    int32_t portQueueSize = 0;      // BUFSIZE=
    int32_t portBaud = 0;           // BAUD=
    int32_t portParity = 0;         // PARITY=: the letter
    int32_t dataBits = 0;           // DATABITS=
    int32_t portStopBits = 0;       // STOPBITS=
    int32_t keyFlagged = 0;
    int32_t collate = 0;
    int32_t keyPartsLength = 0;
    int64_t recordAreaEnd = 0;
    int32_t deletedHead = 0;
    int32_t btreeVersion = 0;
    int32_t objectFile = 0;
    int32_t swapped = 0;            // the header is stored in the other byte order
    char* host = nullptr;
    // Kept beside the stored fields.
    int32_t keyPartTableSize = 0;   // bytes allocated for keyParts
    int64_t fileSize = 0;           // bytes on file, as last refreshed
    int32_t lineCount = 0;          // printed lines since the last form feed
    void* journal = nullptr;        // a key file's rollback journal (keyjournal.h)
    // A data file's keyed change under way (keyedchange.h), whose journals
    // take the old bytes of every write over the file's bytes.
    KeyedChange* keyedChange = nullptr;
    // The file mapped for reading its records, and for seeing where a
    // shared append landed without asking the system: one mapping, so that
    // a page an append brought in is mapped once for both; it goes at the
    // physical close.
    ReadView recordView;
};
// The open-file list; its head is the console's block.
extern fcb* fcbList;

// One open file number.
struct ufcb {
    ufcb();
    ~ufcb();

    int32_t ufrecbytes = 0;         // bytes of one record as stored
    int32_t ufautoclose = 0;        // 1: the end of a run closes it
    int32_t ufrows = 0;             // windows: rows; display files: the page length
    int32_t ufcopies = 0;
    int32_t ufconv = 0;             // the CONV= character of the OPEN, 0 none
    int32_t ufverify = 0;
    fcb* uffcb = nullptr;           // the data file
    fcb* ufkbfcb = nullptr;         // the key file
    ufcb* ufnext = nullptr;
    uint8_t* uflinebuf = nullptr;   // record buffer: int16 length (for output: the print position), then the bytes
    const uint8_t* uftranslate = nullptr; // TRANSLATE=: 256 bytes for reading, then optionally 256 for writing
    int32_t ufnbr = 0;              // file number; 0 for the console
    uint8_t* ufreadahead = nullptr;
    int32_t ufreadaheadCapacity = 0;
    int32_t ufreadaheadLast = -1;
    int32_t ufreadaheadFirst = 0;
    // A file number opened INPUT SHR, which others may write: the data
    // file's change mark taken before the block was read, and whether it was
    // settled (osChangeMarkIsSettled). The block serves a READ only while
    // the file shows that mark and it was settled; otherwise it is read again.
    OsChangeMark ufreadaheadMark;
    bool ufreadaheadSettled = false;
    int16_t ufreclen = 0;
    int16_t ufpageoflow = 0;        // PAGEOFLOW=: the line count that ends a page of a display file, 0 none
    int16_t ufbykey = 0;            // 1: the current record was reached through the key file; a read by number clears it
    uint8_t ufshare = 0;
    uint8_t ufaccess = ACCESS_SEQUENTIAL;
    uint8_t uftype = 0;
    uint8_t ufmode = 0;
    int32_t ufcurrent = 0;          // current record number (REC), or byte position
    int32_t ufsavedcurrent = 0;
    int32_t uffirst = 0;
    int32_t ufthisrec = 0;
    int32_t* uflocked = nullptr;    // record numbers held locked, -1 in a free slot
    int32_t ufnextrec = 0;
    int32_t ufprevrec = 0;
    int32_t ufkrec = 0;             // key record number (KREC)
    int32_t uflockedcount = 0;
    int32_t ufwait = 0;
    int32_t uflocking = 0;
    int32_t uflockrequested = 0;
    int32_t uflockclause = 0;
    int32_t ufbytemode = 0;
    int32_t ufformat = 0;           // UFFORMAT_ASYNC for FORMAT=ASYNC
    int32_t ufeol = 2;              // line endings: 0 none, 1 LF, 2 CR LF
    int32_t ufretry = 0;
    int32_t uflinked = 0;           // a linked file: its chain lives in the data file
    int32_t ufreuse = 0;
    uint8_t* ufoutbuf = nullptr;
    uint8_t* ufsearchkey = nullptr;
    uint8_t* uflastkey = nullptr;
    KeyPosition* ufkw = nullptr;    // the place in a B-tree key file (keyengine.h), made at the first keyed action
    ufcb* ufnextindex = nullptr;
    SavedScreen* ufssave = nullptr; // the screen saved under the window, or none
    Attribute ufattr;               // the window's N= attribute
    ufcb* ufparent = nullptr;       // the window named by PARENT=; none for file number 0
    RowCol ufwinorg;                // a window's absolute top-left
    RowCol ufwinsize;               // and size
    RowCol ufwinpos;                // top-left inside the parent window
    uint8_t ufflagByte = 0;         // bit 0x80 set and cleared by a screen action
    uint8_t ufborder = 0;           // 1 border, 2 shadow asked, 4 right shadow fits, 8 bottom shadow fits
    uint8_t ufdllScreen = 0;        // shown by the DLL screen manager
    uint8_t ufinitPending = 0;      // the printer type's [INIT+] is still to be sent
    uint8_t ufresetPending = 0;     // its [RESET+] is to be sent at CLOSE
    int32_t ufprn_table = 0;        // attached printer type, 0 none
    int32_t ufprintMode = 0;        // a printer's print mode (PRINT_MODE_*), 0 for other units
    PrintJob* ufprintJob = nullptr; // a printer's print job from OPEN to CLOSE; owned

    // Kept beside the stored fields by the interpreter and the screen side.
    uint8_t ufstatus = 0;           // I/O status of the last statement (FILE)
    uint8_t ufreclenChanged = 0;    // RLN gave the file number a record length of its own
    RowCol ufcursor;                // cursor inside the window (travels packed)
    uint8_t ufcaptionStyle = 0;
    uint8_t uflastControl = 0;      // last bell, line feed or form feed printed
    int16_t ufoutpos = 0;           // linear screen index where the last output ended
    int32_t uffill = 0;             // the FILL= character of the OPEN, 0 none
    int32_t ufwinLineCount = 0;     // lines printed in a window since its last form feed
    int16_t ufinputPos = 1;         // read position in the line buffer, from 1
    int16_t ufinputLength = 0;      // characters of the input line
    // The position state; interp/recordstmt.h names its values and states
    // what holds together with ufrestored, the locks and ufkw.
    uint8_t ufpositionState = 2;    // 0 record positioned, 1 taken into an I/O list, 2 nothing pending, 3 positioned and locked
    uint8_t ufrestored = 0;         // a RESTORE positioned the keyed file at record ufsavedcurrent
    int16_t uftranslateLength = 0;  // 256, or 512 with the writing half
    void* ufscreenWindow = nullptr; // the screen side's window object
};

// The console's unit, file number 0; built before the program's entry runs.
extern ufcb consoleUfcb;

// The first file number in the list with this number, or none.
ufcb* findUfcb(int32_t fileNumber);
// The first file number whose data file (not key file) is this block, or none.
ufcb* findUfcbByFile(const fcb* file);

// The block of the file named by name (a buffer of FCB_NAME_SIZE bytes,
// expanded in place unless objectFile is set): 0 a new block was made and
// appended to the open-file list, 1 an open block of the same expanded name,
// or of a disk file the name reaches as well (a link), is shared, 4148 a file number open on it conflicts with share, 9000 no
// memory, or the error of the name expansion. Nothing is linked on failure.
int findOrAddFcb(char* name, fcb** result, int share, int objectFile);
// Unlinks a block from the open-file list and frees it with what it owns.
void removeFcb(fcb* file);
// Sizes the block's key-part table for bytes (at least room for its parts
// and the end entry) and ends it after keyPartCount parts: 0, or 9000 with
// the table unchanged.
int resizeKeyPartTable(fcb* file, int bytes);

// Appends a file number at the end of the list, which keeps the order of opening.
void appendUfcb(ufcb* unit);
// Takes a file number out of the list (never the head).
void unlinkUfcb(ufcb* unit);
// Frees a file number's block and what it owns; 0.
int freeUfcb(ufcb* unit);
// A file number whose OPEN failed after it was appended: takes out exactly
// this block, whatever stands before or after it, and frees it.
void discardUfcb(ufcb* unit);

// FILE$(n): the name of the file open on a file number; none when the number
// is not open or is one the runtime keeps for itself.
const char* getOpenFileName(int32_t fileNumber);
// FILE$: the name of the file involved in the last file error ("" before any).
void setLastErrorFileName(const char* name);
const char* lastErrorFileName();
// The file whose access last failed with 61 or 4148.
void setLastLockedFileName(const char* name);
const char* lastLockedFileName();

// The output record buffer of keyed OUTIN file numbers on one data file: one
// for the process, at least bytes long; a longer request moves every file
// number on the old buffer to the new one. None when memory is short. A
// file number's free lets go of it; the last one frees it.
uint8_t* shareOutputBuffer(int bytes);

// The last row and column of the unit's window.
RowCol& unitWindowEnd(RowCol& result, const ufcb* unit);
