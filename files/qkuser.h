// qkuser.h - user paths and file-name expansion.
#pragma once

// Frees the 26 per-drive current directories.
void freeUserPaths();

// Device prefixes, compared without regard to case ("@:" exactly).
bool isPrinterName(const char* name);   // "PRN:", "WIN:", "PREVIEW:", "DIRECT:"
bool isDebugName(const char* name);     // "DEBUG:"
bool isRemotePath(const char* name);    // "@:", a name on the client

// The canonical form of a name of the language in output (size characters
// with the NUL; work is scratch of the same size). Until drives and their
// current folders are configured, a name keeps the form it was given in,
// trailing blanks and control characters removed. 0, or -1 with the last
// error (4129 when it does not fit).
int expandFileName(const char* name, char* output, char* work, int size);
