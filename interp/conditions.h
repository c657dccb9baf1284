// conditions.h - error exits and ON conditions as the rest of the runtime asks for them.
#pragma once

#include <cstdint>

#include "compiler/stmtcodes.h"

// Targets of an error exit besides a line of the program, as the compiler
// writes them.
enum : int32_t { EXIT_SYSTEM_DEFAULT = TARGET_SYSTEM, EXIT_CONTINUE = TARGET_IGNORE };

// The error-exit target for the error raised by the clause at errorPosition:
// a line index, EXIT_SYSTEM_DEFAULT or EXIT_CONTINUE (position then the next
// clause). The error number may change (10005 becomes 5, a bad EXIT line 230).
int32_t findErrorExit(int32_t* error, const uint8_t** position);
// The last function key, which FKEY and CMDKEY report.
extern int32_t lastFunctionKey;
extern int32_t lastErrorShown;
// OPTION 23: conversion and overflow errors are not caught by IOERR.
extern uint8_t ioerrSkipsConversions;
// Makes the current statement the place where the program resumes after an
// error that screen input reported on one of its fields.
void takeErrorPosition();
extern bool errorPositionTaken;
// Set by HELP$ when the help viewer answers 4273 (a topic the help file does
// not hold): that error is raised as any other, with ERR and its line, not
// as the quiet 4273 of a key not found. The error path clears it.
extern bool helpTopicMissing;
