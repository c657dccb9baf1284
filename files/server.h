// server.h - the multi-user server file and sharing of files between workstations.
#pragma once

// Handle of the open server file; 0 when it is not open.
extern int serverFileHandle;
extern char* qkServerPath;

// Steps of exit processing. No server file is opened, so releaseWSID
// finds no workstation id to give back, and
// releaseScreenFile leaves unit #0 and its windows as they are.
void releaseWSID();
void freeServerPath();
void releaseScreenFile();
// Opens a file number from an OPEN text. Only the default printer
// ("NAME=PRN:...") opens, as a spool file; any other text opens nothing and
// answers 0. 0 or an error number.
int openUserFile(const char* openText, const unsigned char* code, int fileNumber);
struct ufcb;
// Closes a file number and frees its unit; 0 or an error number.
int closeUserFile(ufcb* unit, const unsigned char* code);
// Closes every file number of the run but the console.
void closeRunFiles();

#define USER_RECORD_SIZE 64
// The 64-byte user record of a workstation in the server file: 0, or -3
// when fewer than 64 bytes are read or written. Without a server file the
// record is this session's, and starts as the system's login name.
int qkReadUserRecord(int wsid, char* buffer);
int qkWriteUserRecord(int wsid, const char* text);
