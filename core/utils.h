// utils.h - clock, work-file names, key mapping and small text services.
#pragma once

#include <cstddef>
#include <cstdint>

// Seconds the DATE and TIME commands add to the clock.
extern int32_t dateTimeOffset;
// Seconds since 1970-01-01 04:00:00 UTC, fraction included: the runtime's
// clock starts four hours after the usual epoch.
double secondsSince1970();
// Converts a file time (100-ns units since 1601-01-01) to the clock.
double fileTimeToClockSeconds(int64_t fileTime);

int upperCase(char* text);
// Removes trailing characters at or below blank; the new length.
int trimTrailingBlanks(char* text);
// Reads the number at *cursor and moves past it (and past one NUL after it).
int32_t nextNumberToken(char** cursor);

// True when a new open in share mode newMode conflicts with a unit already
// open on the file in share mode openMode (both 0..4).
bool isShareConflict(int newMode, int openMode);

// The workstation id and session number this runtime runs under.
int32_t currentWsid();
int32_t currentSessionId();
void setWorkstationIdentity(int32_t wsid, int32_t session);

// "%sw%03d%1d%d%s": folder, workstation id, session, sequence, extension.
// Returns the buffer; a name that does not fit is cut (and ends with a NUL).
char* workFileName(char* buffer, size_t size, const char* folder, int sequence, const char* extension);
// True for a name that workFileName makes (".$$$" or ".wrk"), in any folder.
bool isWorkFileName(const char* name);
// The smaller of bytes and the memory the system has available.
int64_t capToAvailableMemory(int64_t bytes);

// The key-mapping table of the KEYBOARD statement: keyMappingCount entries
// of {key, index of its first code}, then a closing entry with the index
// one past the last code.
struct KeyMapping {
    int32_t key;
    int32_t firstCode;
};
extern int32_t keyMappingCount;
extern KeyMapping* keyMappingTable;
extern int16_t* keyMappingCodes;
// KEYBOARD text: "CLEAR", "key CLEAR" or "key codes"; 0, or -1 for bad text.
int setKeyboardMapping(const char* text);
void clearKeyboardMapping();
// Reads a 2- or 4-digit key code; the digits read, 0 when not valid.
int parseKeyCode(const char* text, int32_t* code);

// Plain text services.
char* copyText(char* destination, const char* source);
char* appendText(char* destination, const char* source);
size_t textLength(const char* text);
int compareBytesNoCase(const void* a, const void* b, size_t n);
int compareTextNoCase(const char* a, const char* b);
int compareBytes(const void* a, const void* b, size_t n);
// Copies at most n - 1 characters and always ends the copy with a NUL at n - 1.
char* copyTextBounded(char* destination, const char* source, size_t n);
int startsWithName(const char* text, int textLength, const char* name, int nameLength);
char* findLastChar(const char* text, int c);

class FontFlags;
// The listing text of font flags in out (size bytes): the face name of a
// font id other than 0 (from coreHooks.fontFaceName), then the style words
// MAX, LARGE, MEDIUM, SMALL, WIDTH+, WIDTH, WIDTH-, NOWIDTH, ITAL, SLANT,
// BOLD, LIGHT, UNDER, SIZEGLYPH of the bits set, joined by ":"; a word that
// does not fit ends the text. Its length.
int32_t fontFlagsText(const FontFlags& flags, char* out, int32_t size);
