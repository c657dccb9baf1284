// startup.h - the start-up sequence and the command line.
#pragma once

#include <cstdint>

#include "core/config.h"

void startup(int argc, char** argv);
void processCommandLine(int argc, char** argv, char** configFileName);
int allocateInterpreterStacks();
void freeOpenDefault();
// Frees the PRINTDIR and EDITOR texts, the console's line buffer, pxlPath,
// startupPath and the session name text.
void freeStartupTexts();

