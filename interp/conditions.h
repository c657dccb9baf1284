// conditions.h - error exits and ON conditions as the rest of the runtime asks for them.
#pragma once

#include <cstdint>

// Targets of an error exit besides a line of the program.
enum : int32_t { EXIT_SYSTEM_DEFAULT = -2, EXIT_CONTINUE = -3 };
// Condition codes of the ON table.
enum : int32_t { CONDITION_SOFLOW = 0, CONDITION_HELP = 5 };

// The error-exit target of a condition for the current statement: a line
// index of the program, EXIT_SYSTEM_DEFAULT or EXIT_CONTINUE.
int32_t findErrorExit(int32_t* condition, int32_t* position);
// The last function key, which FKEY and CMDKEY report.
extern int32_t lastFunctionKey;
// Makes the current statement the place where the program resumes after an
// error that screen input reported on one of its fields.
void takeErrorPosition();
extern bool errorPositionTaken;
