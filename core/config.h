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

// OPTION 18: a date number carries a century only where its mask has a C.
extern int32_t option18;
// OPTION 21: day 0 is 31 December 1899 rather than no date.
extern int32_t option21;
// BASEYEAR ccyy: a two-digit year below baseYear lies in century
// baseCentury + 1, any other in baseCentury.
extern int32_t baseCentury;
extern int32_t baseYear;
