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

// STYLE: letter case of listed text, one per kind of text.
enum : uint8_t { STYLE_CLEAR = 0, STYLE_LOWER = 1, STYLE_UPPER = 2, STYLE_MIXED = 3 };
struct StyleSettings {
    uint8_t keywords = STYLE_CLEAR;
    uint8_t expressions = STYLE_CLEAR;
    uint8_t labels = STYLE_CLEAR;
    uint8_t comments = STYLE_CLEAR;
    uint8_t indentOn = 0;        // INDENT given
    uint8_t indentStep = 0;      // 0..8
    uint8_t commentColumn = 0;   // 0, or 20..60
};
extern StyleSettings styleSettings;
// OPTION n of the configuration: optionSet[n] is 1 when OPTION n is in force.
#define CONFIG_OPTION_COUNT 64
extern uint8_t optionSet[CONFIG_OPTION_COUNT];
// CHAINDFLT O: LOAD, RUN name and CHAIN try the object-only program file
// before the one with source.
extern uint8_t chainDefaultObject;
// OPTION 33, the locking position for large files: lockSpaceOption 1, 2, 3
// or 4 for 30, 31, 32 or 64, and the top of the lock space of data files
// that it gives (0x3E000000, 0x7E000000, 0xFE000000, 0x7E000000).
extern int32_t lockSpaceOption;
extern uint32_t lockSpaceTop;
// 0, or -1 for an option outside 1 to 4 (nothing changes).
int setLockSpaceOption(int option);
// Width of the console in characters (rows of a listed line are counted by it).
extern int32_t consoleWidth;
// BASEYEAR ccyy: a two-digit year below baseYear lies in century
// baseCentury + 1, any other in baseCentury.
extern int32_t baseCentury;
extern int32_t baseYear;
// FILENAMES: the case name expansion gives file names: -1 lower, 0 as
// written, 1 upper.
extern int32_t fileNameCase;
// S/23-DRIVES: the drive letters that the slash-form drive numbers 1 to 9
// stand for.
extern char s23Drives[10];
