// startup.h - the start-up sequence and the command line.
#pragma once

#include <cstdint>

#include "core/config.h"

void startup(int argc, char** argv);
void processCommandLine(int argc, char** argv, char** configFileName);
int allocateInterpreterStacks();
// The console's file block (":CON:", of the window kind; the program's
// windows share it), put at the head of the block list.
void makeConsoleBlock();

// The workstations logged on according to the server file, this one included.
extern int32_t networkUserCount;
// Registers this process in the server file: 0, positive for a failure
// worth retrying, negative for one that is not; the reason in message
// (WSID_MESSAGE_SIZE bytes).
int obtainWorkstationId(char* message);
// LOGIN_NAME from the command line's login name, cut to the field.
void takeCommandLineLoginName(const char* name);
// [SESSION] and [WSID] from the workstation id and session number; with
// WSID=SESSION [WSID] is the session text too.
void setSessionSubstitutions();
// Opens console window #0, with the OPENDFLT text when one is configured.
int openDefaultWindow();
void freeOpenDefault();
// Frees the PRINTDIR and EDITOR texts, the console's line buffer, pxlPath,
// startupPath and the session name text.
void freeStartupTexts();

