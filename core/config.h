// config.h - settings written by the configuration statements and read
// elsewhere in the runtime.
#pragma once

#include <cstdint>

// COLLATE ALTERNATE is in force (1) or NATIVE (0).
extern uint8_t collateAlternate;
// Byte value to collating weight under COLLATE ALTERNATE.
extern uint8_t alternateCollatingTable[256];
// DIMONLY: a numbered line may create a variable only in a DIM statement.
extern int32_t dimOnly;
// BASEYEAR: a two-digit year below baseYear lies in century baseCentury + 1.
extern int32_t baseCentury, baseYear;
// OPTION n of the configuration: optionSet[n] is 1 when OPTION n is in force.
#define CONFIG_OPTION_COUNT 64
extern uint8_t optionSet[CONFIG_OPTION_COUNT];
