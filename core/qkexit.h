// qkexit.h - the top-level action loop and exit processing.
#pragma once

#include <cstdint>

enum : int32_t {
    MAIN_COMMAND = 0,
    MAIN_RUN = 2,
    MAIN_GO = 3,
    MAIN_GO_END = 4,
    MAIN_SORT = 8,
    MAIN_INDEX = 9,
    MAIN_HELP = 40,
    MAIN_UTILITY_DONE = 47,
    MAIN_EXIT = 50,
};

extern int32_t mainActionCode;
extern int32_t exitCode;

int zvEntryPoint(int argc, char** argv);
// The action loop alone: runs handlers until MAIN_EXIT, then exit processing;
// returns exitCode.
int runMainActionLoop();
void exitProcessing();
[[noreturn]] void exitRuntime(int code);
[[noreturn]] void exitNow(int code);
void deleteWorkFiles();
void freeRuntimeBuffers();
void freeCommandHistory();
void disconnectMappedDrives();

// Lets a test see each exit step by name as it starts; none in the runtime.
using ExitStepObserver = void (*)(const char* step);
extern ExitStepObserver exitStepObserver;
