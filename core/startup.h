// startup.h - the start-up sequence, the command line and the fatal-error path.
#pragma once

#include <cstdint>

extern uint8_t unattendedMode;
extern int fatalInProgress;
extern char* commandText;
extern char* startupPath;
extern char* pxlPath;
// The folder of this session's work files (WORKPATH, else the start-up folder).
extern char* workPath;

void startup(int argc, char** argv);
void processCommandLine(int argc, char** argv, char** configFileName);
int allocateInterpreterStacks();
void freeOpenDefault();
// Frees the PRINTDIR and EDITOR texts, the console's line buffer, pxlPath,
// startupPath and the session name text.
void freeStartupTexts();

// Returns non-zero when the user asked for a retry; otherwise does not return.
int fatalError(const char* message, int code, bool retryAllowed);
int showFatalMessage(const char* message, bool retryAllowed);
int showCrashMessage(const char* message);
[[noreturn]] void fatalExit(int code);

// Stack sizes (entries, or bytes for the work stack).
extern int16_t flowStackCount, rpnStackCount, workStackBytes, forStackCount;
