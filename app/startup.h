// startup.h - the start-up sequence and the command line.
#pragma once

#include <cstdint>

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

// Stack sizes (entries, or bytes for the work stack).
extern int16_t flowStackCount, rpnStackCount, workStackBytes, forStackCount;
