// qkos.h - the file-system commands of command mode (COPY, DIR, CHDIR, MKDIR,
// RMDIR, DROP, FREE, RENAME, TYPE, TIME, DATE, VERIFY) and their one entry,
// through which other parts of the runtime run them too.
#pragma once

#include <cstdint>

#include "files/fileos.h"

struct ufcb;
struct tm;

enum : int {
    FSCMD_COPY = 10,
    FSCMD_DIR = 11,
    FSCMD_CHDIR = 12,
    FSCMD_MKDIR = 13,
    FSCMD_RMDIR = 14,
    FSCMD_DROP = 19,
    FSCMD_FREE = 20,
    FSCMD_RENAME = 21,
    FSCMD_TYPE = 33,
    FSCMD_TIME = 41,
    FSCMD_DATE = 42,
    FSCMD_VERIFY = 52,
};

// Runs one command on the text after its keyword: names, then options after
// "-", "PRINT", ">" or ">>". 0 or an error number; a failure makes the
// command's first name the last error file name (and, for 61 and 4148, the
// last locked file name) and, unless N was given, shows the messages of the
// common failures in status-line field 1.
int fileSystemCommand(int code, const char* text);

// ---- services of the layers above files -------------------------------------
// The console, the keyboard and the run state live above this layer; command
// mode installs them. The output file of ">", ">>" and PRINT goes through
// qkNameHooks' openCommandOutputFile and closeCommandOutputFile.
struct QkosHooks {
    int (*consoleRows)() = nullptr;
    void (*scrollUp)(int lines) = nullptr;                // screen action 48
    // Writes length bytes on the console's bottom row from column (241).
    void (*printBottomRow)(int column, const char* text, int length) = nullptr;
    void (*echoKey)(int column, int key) = nullptr;       // screen action 17
    // Waits for a key with the cursor at column of the bottom row: the key
    // code (1 the attention key), negative when no key can come.
    int (*readKey)(int column) = nullptr;
    // The page pause's wait for a key: as readKey, with the cursor at the
    // window's first cell.
    int (*waitForKey)() = nullptr;
    int (*pollAttention)() = nullptr;                     // 1 after the attention key
    int (*runStatus)() = nullptr;
    // True when a failure may show its message in the status line.
    bool (*statusMessageAllowed)() = nullptr;
    // Text records onto a display unit; with flush the last partial record
    // is written too: 0 or an error number.
    int (*writeTextRecords)(ufcb* unit, const char* text, int length, int flush) = nullptr;
    // length bytes as one record with no line ending: 0 or an error number.
    int (*writeRawRecord)(ufcb* unit, const char* bytes, int length) = nullptr;
};
extern QkosHooks qkosHooks;

// ---- the pieces, for their own callers and tests ----------------------------
// Resets the option state (every command starts from it); parses one
// option token into it: 0 or an error number.
void resetFsOptions();
int parseFsOptions(const char* token);
// The output of the command in progress: 1 when the user stopped it at a
// page pause, else 0.
int fsOutputLine(int length, const char* text, int lineEnds);
// 1 yes, 0 no, -1 stop; asked only while V is set.
int fsConfirm(const char* prompt, int column);
// Joins a name to a pattern's folder (folder set: the pattern is the folder)
// into out: 0, or 4129 when it does not fit in size.
int joinEntryName(const char* pattern, char* out, const char* entryName, int folder, int size);
// The target name a wildcard pattern makes of a source file name: 0, or -1
// with 4129 as the last error when it does not fit in size.
int applyNamePattern(const char* sourceName, const char* targetPattern, char* out, int size);
// One DIR line for an entry under the options of the command in progress
// (line holds 501 bytes): the line's length.
int formatDirectoryLine(char* line, const fileOsDirEntry* entry);
// Sets the DATE and TIME commands' clock offset to make the clock read the
// local time wanted when the system clock reads now: 0, or 1038.
int setClockOffset(const struct tm* wanted, int64_t now);
