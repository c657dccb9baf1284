// qkosstate.h - the state one file-system command works in (qkos.cpp,
// qkoslist.cpp): its tokens, options, output unit and listing.
#pragma once

#include "files/fileos.h"

struct ufcb;

constexpr int FS_NAME_LIMIT = 511;
constexpr int FS_NAME_SIZE = 512;
constexpr int FS_MAX_TOKENS = 64;

struct FsTokens {
    char* work = nullptr;        // zero-filled copy of the text, the tokens inside it
    char* items[FS_MAX_TOKENS] = {};
    int count = 0;
    int next = 0;                // the first token not yet taken
};

struct FsState {
    bool archiveOnly = false, brief = false, columns = false, dropDeleted = false, markReadOnly = false;
    bool quiet = false, sorted = false, pause = false, noLongName = false, verify = false, wide = false;
    int number = 0;
    int copyMode = 1;
    int renameMode = 2;
    char redirectName[FS_NAME_SIZE] = {};
    bool append = false;
    ufcb* console = nullptr;
    ufcb* output = nullptr;
    bool outputStarted = false;
    int outputError = 0;
    int pageLines = 1;
    FsTokens tokens;
    fileOsDirEntry* entries = nullptr;
    int entryCount = 0;
};
extern FsState fs;

// The option tokens not yet taken, then the redirection they ask for.
int fsParseOptionTokens(FsTokens& tokens);
// A name expanded into out (FS_NAME_SIZE); an empty one is the default
// drive's current folder. 0 or an error number.
int fsExpand(const char* name, char* out);
// The first name of a command expanded into out, then its option tokens
// parsed: 0 or an error number.
int fsNameAndOptions(const char* firstName, FsTokens& tokens, char* out);
int fsLastError(int fallback);
int fsConsoleRows();
int fsReadKey(int column);
// At a page pause: waits for a key; true when the key stops the output.
bool fsPageStopped();
bool fsAttentionPressed();

int directoryCommand(const char* firstName, FsTokens& tokens);
int typeCommand(const char* firstName, FsTokens& tokens);
