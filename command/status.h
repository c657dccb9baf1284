// status.h - the STATUS listings: the output routine every line goes
// through, and the listers of the subjects that have files of their own
// (the configuration, the files and their users).
#pragma once

#include <cstdint>

class Attribute;

// The console unit's file number, or a file handle: the listing goes to the
// file when handle is not 0. Every "\n" becomes "\r\n" in a file; on the
// console the text is wrapped at the window's width and, with paging on,
// a key is awaited after each windowful. 1 when the listing is to stop
// (the user ended it at a pause), else 0. Texts of any length are written
// in pieces that fit the work buffer, never cut.
int statusOutput(int unit, int handle, const char* text);
// printf into a work buffer, then statusOutput.
int statusPrintf(int unit, int handle, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Paging: 0 off, positive the lines since the last pause, negative after
// the user ended the listing.
extern int16_t statusPageLines;

// The whole listing of the text after the word STATUS into handle (0 for the
// console): 0, also when the user stopped it, or an error number.
int statusListing(const char* cursor, int* outHandle);

// The letter case of a STYLE setting (STYLE_CLEAR ...): "CLEAR", "LOWER",
// "MIXED" or "UPPER".
const char* styleCaseText(uint8_t style);
// The FOREGROUND/BACKGROUND line of an attribute behind prefix, and its flag
// line when it is a password, transparent or sunken attribute.
int statusAttributeLines(int unit, int handle, const char* prefix, const Attribute& attribute);

// STATUS CONFIG: 0, or 1 when the listing was stopped.
int statusConfig(int unit, int handle);

// STATUS FILES: key paths, drives, open file numbers, reservations and the
// retry statistics. Non-zero to stop.
int statusFiles(int unit, int handle);
// The open file numbers (only those of the data file named, when name is
// given) and the reserved names.
int statusOpenFiles(int unit, int handle, const char* name);
int statusIoRetries(int unit, int handle);
// The workstations that have the file open, found by probing its lock space.
int statusFileUsers(const char* name, bool withSessions, int unit, int handle);
// FILES or LOCKS with a file name: every open file whose name holds the text
// (its users with LOCKS, else its file numbers); with LOCKS and no open file
// matching, the users of the named file. 0, 1 to stop, or 1000.
int statusFilteredFiles(int unit, int handle, const char* filter, bool files, bool locks);
// text shortened to width characters: its first three, "...", its last
// width - 7. out holds width + 1 bytes.
void shortenForColumn(const char* text, int width, char* out);
