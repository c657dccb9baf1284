// qkname.h - the file front end: files by name and by handle wherever they
// live (this machine, the screen side, the debugger's channels, the console,
// the printer device file), and the translation of the language's names into
// operating-system paths and back.
//
// Every routine answers -1 on failure (64-bit -1 for positions and sizes)
// and leaves the language's error number as the thread's last error, read
// back with fileOsGetError.
#pragma once

#include <cstdint>

#include "files/fileos.h"

class PrintJob;
struct PrinterDialogChoice;
struct ufcb;

// ---- the handle space --------------------------------------------------------
//   5 .. 499       a local file of the operating-system layer
//   500 .. 999     a file open on the screen side ("@:" names)
//   1000 .. 10999  debugger channel (handle - 1000)
//   11000          the console, file number 0
//   11001          the printer device file
#define QK_FIRST_REMOTE_HANDLE 500
#define QK_LAST_REMOTE_HANDLE 999
#define QK_FIRST_DEBUG_HANDLE 1000
#define QK_LAST_DEBUG_HANDLE 10999
#define QK_CONSOLE_HANDLE 11000
#define QK_PRINTER_HANDLE 11001

bool isRemoteHandle(int handle);
bool isDebugChannelHandle(int handle);
// A handle of the screen side, a debugger channel, the console or the
// printer device file: bytes only, with no position, size or locks.
bool isNonDiskHandle(int handle);
int debugChannelHandle(int channel);

// The printer device file: file number 254, open while a printer device
// name is open through qkOpen; none otherwise.
extern ufcb* printerDeviceUnit;

// ---- services of the layers above files -------------------------------------
// The screen side, the debugger link, command mode's text output and the
// substitution list live above this layer; the top layer installs them at
// start-up. A service left unset is not there: what needs it fails with 626.
struct QkNameHooks {
    // Remote calls to the screen side; each answers as the requester decodes
    // the reply: the value, or -1 with the screen side's error as the last error.
    int (*clientOpen)(const char* name, int access, int createMode) = nullptr;           // CLIENTOPENCALL
    int64_t (*clientRead)(int handle, void* buffer, int64_t count) = nullptr;             // CLIENTREADCALL
    int64_t (*clientWrite)(int handle, const void* bytes, int64_t count) = nullptr;       // CLIENTWRITECALL
    int (*clientClose)(int handle) = nullptr;                                             // CLIENTCLOSECALL
    int (*clientDelete)(const char* name) = nullptr;                                      // CLIENTDELETECALL
    int (*clientListDirectory)(const char* pattern, int kind, fileOsDirEntry** entries, int* count) = nullptr;
    int (*clientFreeSpace)(const char* name, double* freeBytes) = nullptr;                // CLIENTFREESPACECALL
    int (*clientIsDirectory)(const char* name) = nullptr;                                 // CLIENTISDIRCALL
    // FILEDIALOGCALL: the screen side's result (0 when the user chose) and the
    // chosen file as a name of the language.
    int (*fileDialog)(const char* name, const char* defaultPath, char* chosen, int size) = nullptr;
    // Bytes to a debugger channel: the count, or -1 with the last error.
    int64_t (*writeDebuggerChannel)(int channel, const void* bytes, int64_t count) = nullptr;
    // Text records onto a display unit (a line feed ends a record, a carriage
    // return is dropped), not flushed: 0 or an error number.
    int (*writeTextRecords)(ufcb* unit, const char* bytes, int count) = nullptr;
    // Opens a printer device name as file number 254 into *slot, closes it:
    // 0 or an error number.
    int (*openCommandOutputFile)(const char* name, ufcb** slot, int mode) = nullptr;
    int (*closeCommandOutputFile)(ufcb** slot) = nullptr;
    // Applies the substitution list to a name in place (at most maxLength
    // characters): 0, or -1 when a replacement does not fit.
    int (*applySubstitutions)(char* text, int maxLength) = nullptr;
    // Shows a text in status-line field 1.
    void (*showStatusText)(const char* text) = nullptr;
    // Tells the screen side that a window or screen file number is gone.
    void (*releaseScreenUnit)(ufcb* unit) = nullptr;
    // Told the number of bytes of a partial record (a read that answers
    // 4271); the program side sets CNT.
    void (*partialRecordCount)(int32_t bytes) = nullptr;
    // The name of the current program, for the copies PRINTDIR asks for and
    // the print job's document; none when no program is current.
    const char* (*currentProgramName)() = nullptr;
    // The screen side's printing: its printer dialog, and the native print
    // job it makes (printjob.h).
    int (*printerSetupDialog)(PrinterDialogChoice* choice) = nullptr;
    PrintJob* (*nativePrintJobMaker)(int kind, int copies, const char* documentName) = nullptr;
};
extern QkNameHooks qkNameHooks;

// ---- a name classified ------------------------------------------------------------
// What an expanded name of the language stands for. The prefixes are
// compared without regard to case ("@:" exactly) and in this order, so a
// name has one kind.
enum QkNameKind : int {
    QKNAME_LOCAL,    // "X:\..." on a drive letter (and the empty name)
    QKNAME_SYSTEM,   // ":" and an operating-system name
    QKNAME_CLIENT,   // "@:", a name on the screen side
    QKNAME_DEBUG,    // "DEBUG:n", a debugger channel
    QKNAME_PRINTER,  // "PRN:", "WIN:", "PREVIEW:", "DIRECT:"
    QKNAME_CONSOLE,  // "CON:" or ":CON:", the console
    QKNAME_DIALOG,   // "OPEN:", "SAVE:", a name the user chooses
};

// A name classified once, for the routines below that take it in place of
// the text: they then neither test its prefixes nor translate it again.
struct QkName {
    QkNameKind kind = QKNAME_LOCAL;
    int drive = -1;                   // a local name's drive index, else -1
    char name[FILEOS_MAX_PATH] = {};  // the expanded name
    // The operating-system path as qkNameToOsName gives it; when there is
    // none, osPathError holds the last error its translation left (0 when
    // there is a path).
    char osPath[FILEOS_MAX_PATH] = {};
    int osPathError = 0;
};

// Classifies an expanded name: 0, or -1 with 4129 when it does not fit.
int qkNameClassify(const char* expanded, QkName* result);
// Expands a name as expandFileName does and classifies it: 0, or -1 with
// the expansion's error.
int qkNameExpand(const char* name, QkName* result);

// ---- translation --------------------------------------------------------------
// A name of the language as an operating-system path. A ":" name is the
// operating system's own and loses only its colon. An expanded name "X:\..."
// on a mapped letter becomes the letter's folder followed by the rest, with
// "/" for "\" and the rest in the case fileNameCase gives; the root of a
// mapped letter is the folder without its separator. 0, or -1 with: 4152 a
// printer name, or a letter the drive table does not map (as the system's
// "path not found"); 626 a client or debugger name; 4129 no room.
int qkTranslateName(const char* name, char* buffer, int size);
// qkTranslateName, then for names that are not ":" names: 600 for a
// wildcard; one final "." (not after "." or a separator) removed.
int qkNameToOsName(const char* name, char* buffer, int size);
// An operating-system path as a name of the language: under the first mapped
// drive whose folder holds it "X:\rest"; else the path itself when it starts
// with an unmapped drive letter, or ":" and the path. 0, or -1 with the last
// error (4215 when it does not fit).
int osNameToQkName(const char* path, char* buffer, int size);

// ---- the client current folder --------------------------------------------------
// The screen side's folder for "@:" names and client system commands
// (CLIENT_CURRENT_DIR), kept with a trailing backslash; none until set.
// 0, or 9000 when no copy can be made (the previous folder is then gone).
int setClientCurrentDir(const char* folder);
const char* clientCurrentDir();
void freeClientCurrentDir();
// A client name as a local path into buffer (size bytes): "@::" and a path
// is that path; "@:" and a path is the client current folder followed by the
// path without one leading backslash, or the path alone (or ".") when no
// folder is set. 0, or -1 with the last error 4129 when it does not fit.
int clientPathToLocal(const char* name, char* buffer, int size);
// The screen side's operating-system path of a client name: the local path
// clientPathToLocal makes, through this machine's drive table when it
// begins with a drive letter ("C:\\DATA\\x.dat"), else with "/" for every
// "\\". 0, or -1 with the last error (4129, or the drive table's error).
int clientOsPath(const char* name, char* buffer, int size);

// ---- files by name ------------------------------------------------------------
// Opens a file by the language's name: a handle of the space above. nameOut
// (512 characters, or none) receives the name actually used: for "OPEN:" and
// "SAVE:" names the one the user chose.
int qkOpen(const char* name, char* nameOut, int access, int createMode);
int qkOpen(const QkName& name, char* nameOut, int access, int createMode);
// Asks the user for a file ("OPEN:" or "SAVE:" followed by the default
// name); the chosen name of the language goes to nameOut (512 characters).
int qkAskFileName(const char* name, char* nameOut);
int qkDelete(const char* name);
int qkDelete(const QkName& name);
// Kind 1 files, 2 folders, 3 both; wildcards allowed. The array is the
// caller's to free.
int qkListDirectory(const char* pattern, int kind, fileOsDirEntry** entries, int* count);
int qkFreeSpace(const char* name, double* freeBytes);
// 1 a folder, 0 not one, -1 on failure.
int qkIsDirectory(const char* name);
// 1 when the two names of the language (expanded as expandFileName does)
// name one existing file of this machine, whatever their spelling: letter
// case, folders, drive letters or links; else 0. The last error stays.
int qkSameFile(const char* nameA, const char* nameB);
// mode 1 replaces an existing target.
int qkRename(const char* oldName, const char* newName, int mode);
int qkMakeDirectory(const char* name);
int qkRemoveDirectory(const char* name);
int qkSetAttributes(const char* name, int attributes);
int qkSetFileTime(const char* name, const int64_t* time);
// 1 unless the name is a device name, -1 on failure.
int qkIsPlainName(const char* name);
int qkIsPlainName(const QkName& name);

// ---- files by handle -----------------------------------------------------------
// Only local files are read, positioned, measured, emptied, locked and
// timed; any other handle fails with 626.
int64_t qkWrite(int handle, const void* bytes, int64_t count);
int64_t qkRead(int handle, void* buffer, int64_t count);
int qkClose(int handle);
// 1 for a local disk file, 0 for any other handle.
int qkIsDiskFile(int handle);
int64_t qkSeek(int handle, int64_t offset, int origin);
int64_t qkLength(int handle);
int qkRewind(int handle);
int qkTruncate(int handle);
int qkGetFileTime(int handle, int64_t* time);
// tag: QK_LOCK_HELD for a lock kept as long as its holder wants it,
// QK_LOCK_BRIEF for one given back within the operation that takes it
// (fileOsLockBrief).
enum { QK_LOCK_HELD = 0, QK_LOCK_BRIEF = 1 };
int qkLockBytes(int handle, int64_t offset, int64_t length, int seconds, int triesPerSecond, int tag);
int qkUnlockBytes(int handle, int64_t offset, int64_t length);
// Whether a lock taken through handle overlaps the bytes (none off the machine).
bool qkHoldsBytes(int handle, int64_t offset, int64_t length);

// Appends ".0" to ".99" to name (a buffer with room for 3 more characters)
// and leaves there the first that does not exist: 0, or 4261 when all do.
int uniqueNumberedName(char* name);
