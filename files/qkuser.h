// qkuser.h - user paths and file-name expansion: the default drive, the
// current folder of every drive letter, and the expansion of any name a
// program or command gives into the one canonical form the drive table and
// the file front end understand.
//
// The canonical (expanded) form of a file is a drive letter, ":", "\" and a
// path without "." or ".." segments and without a trailing "\" (a drive root
// keeps its "\"), in the case fileNameCase gives. Names that are not files
// keep a form of their own: ":" and an operating-system name, "@:" client
// names as given, device names with their prefix in upper case.
//
// Failures answer -1 and leave the language's error number as the thread's
// last error: 4129 no room, 4203 no such folder, 9000 no memory, 600 the
// substitution list could not be applied, 609 a printer name without its
// "/" part, 4215 a drive that is neither a letter nor a slash-form number 1
// to 9, 1003 a quote without its closing quote.
#pragma once

// ---- drives and folders ---------------------------------------------------------
void setDefaultDrive(int drive);
// The default drive's index; asking before one is assigned is an internal error.
int getDefaultDrive();
// Whether start-up (or a DRIVE statement) has set the default drive: before
// that no name can be expanded.
bool defaultDriveAssigned();
// Makes folder ("\" or "\DATA", from the drive's root) the drive's current
// folder; it must exist. The old folder stays when this fails.
int setDriveCurrentDir(int drive, const char* folder);
// The drive's current folder ("\" when none was set), ending in "\", in the
// case fileNameCase gives.
int getDriveCurrentDir(int drive, char* buffer, int size);
// The default drive's letter, ":" and its current folder ("c:\data\").
int qkgetCurrentPath(char* buffer, int size);
void freeDriveCurrentDirs();
// Frees the current folders and empties the drive table (exit processing).
void freeUserPaths();

// ---- expansion --------------------------------------------------------------------
// output and work each hold size characters; work is scratch. The output is
// undefined after a failure.
int expandFileName(const char* name, char* output, char* work, int size);
int expandFileNameNoSubst(const char* name, char* output, char* work, int size);
int expandSubstitutedName(const char* name, char* output, char* work, int size, int drive, const char* currentDir);
int expandFullName(const char* name, char* output, char* work, int size, int drive, const char* currentDir);

// ---- name tests (prefixes compared without regard to case; "@:" exactly) -----------
bool isPrinterName(const char* name);        // "PRN:", "WIN:", "PREVIEW:", "DIRECT:"
bool isWindowPrinterName(const char* name);  // "WIN:", "PREVIEW:"
bool isDialogName(const char* name);         // "OPEN:", "SAVE:"
bool isDebugName(const char* name);          // "DEBUG:"
bool isRemotePath(const char* name);         // "@:", a name on the client
// The file's own name: the part after the last "\" (for a client name also
// "/"; after "@:" when it has neither).
const char* fileNamePart(const char* name);
// The first "." of the file-name part, or none.
const char* fileNameExtension(const char* name);
// The path with a trailing "\"; a ":" name keeps its colon.
int qkuserDirSeparate(const char* path, char* output, int size);
// A folder that a configuration statement (QKSERVER, WORKPATH, PXLPATH,
// PRINTDIR) names as a folder of the system: a path from the root ("/")
// or a ":" name. Such a folder is taken as written, its letter case kept.
bool isSystemFolder(const char* folder);
// The name, in the language, of the file named file in a configured folder:
// a folder of the system gives ":" and its path with "/" before the file,
// a name of the language gives the folder with "\" before it. -1 with
// 4129 when it does not fit.
int configuredFolderFile(const char* folder, const char* file, char* output, int size);

// ---- text routines used with names ----------------------------------------------
// Copies name without its trailing blanks and control characters.
int copyTrimmed(char* output, const char* name, int size);
// Appends the characters from start up to end at *offset and moves it on.
int appendSpan(const char* start, const char* end, int* offset, char* buffer, int size);
// With sameKind the next *quote in text; else whichever of '"' and '\'' comes
// first, stored in *quote. None when there is none.
const char* findQuote(const char* text, char* quote, bool sameKind);
// One token of text without its quotes: it ends at a character at or below
// blank or at a comma outside quotes. *used is the count of text's
// characters up to the token's end.
int splitQuoted(const char* text, int* used, char* buffer, int size);
// With option 17 on, a number from 4001 to 4499 is shown as "System Error
// %5d" in the status line; the number is answered unchanged.
int showSystemError(int number);
