// qkexit.h - the top-level action loop and exit processing.
#pragma once

#include <cstdint>

#include "core/process.h"

int zvEntryPoint(int argc, char** argv);
// The action loop alone: runs handlers until MAIN_EXIT, then exit processing;
// returns exitCode.
int runMainActionLoop();
void exitProcessing();
void deleteWorkFiles();
void freeRuntimeBuffers();
void freeCommandHistory();

// Lets a test see each exit step by name as it starts; none in the runtime.
using ExitStepObserver = void (*)(const char* step);
extern ExitStepObserver exitStepObserver;
