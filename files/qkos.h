// qkos.h - the file-system commands of command mode that work on files, and
// their one entry, through which other parts of the runtime run them too.
#pragma once

enum : int {
    FSCMD_COPY = 10,
};

// Runs one command on the text after its keyword: names, then options after
// "-". 0 or an error number; a failure makes the command's first name the
// last error file name (and, for 61 and 4148, the last locked file name).
int fileSystemCommand(int code, const char* text);
