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
// OPTION settings of the program side (0 off).
extern int32_t option4;    // display output records to recl when EOL=NONE
extern int32_t option18;   // don't use century unless it is specified in date format
extern int32_t option21;   // make DATE$(0) yield 12/31/1899
extern int32_t option28;   // PRINTER statements must name a type
