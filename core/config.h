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

// ---- stack sizes (WORKSTACK, FLOWSTACK, RPNSTACK, FORSTACK) --------------
// Entries of the flow, RPN and FOR stacks and bytes of the work stack; the
// stacks are allocated once at start-up from them.
extern int16_t flowStackCount, rpnStackCount, workStackBytes, forStackCount;

// ---- run-time settings -------------------------------------------------------
extern int32_t maxRecall;          // MAXRECALL: commands the history keeps, at most 300
extern int32_t maxSortMemory;      // MAX_SORT_MEMORY: megabytes for SORT and INDEX, 2 to 512
extern uint8_t chainDefault;       // CHAINDFLT: "O" looks for object files first
extern int32_t defaultIndexType;   // OPTION 5 gives 4 (ISAM), else 7
extern int32_t defaultBtreeVersion;// OPTION 22 gives 2, else 1
extern int32_t maxUsersOption;     // OPTION 9: users the server file admits, 1 to 1000
extern int32_t option97;           // OPTION 97: 1 to 100
extern int32_t nullRecordCheck;    // OPTION 98 gives 0, OPTION 99 gives 1
extern int32_t attributeEscSpace;  // ATTRIBUTE ESC SPACE 1, NOSPACE 0

// ---- paths, programs and the workstation -----------------------------------------
// The default folder of the language's file names, with its separator.
extern char* startupPath;
// The folder of this session's work files (WORKPATH, else the start-up folder)
// and its length; a configured text is lower case until start-up expands it.
extern char* workPath;
extern int32_t workPathLength;
// PXLPATH, lower case; none when not configured.
extern char* pxlPath;
// The operating-system name of the configuration file read at start-up.
extern char configFilePath[512];
// HELPDFLT: a counted text "FILE,TOPIC" in upper case, or none.
extern uint8_t* helpDefault;
// EDITOR: the command (upper case) and its REMOVE and NOWAIT words.
extern char* editorCommand;
extern uint8_t editorNoWait, editorRemove;
// The initial command as EXECUTE shows it, and where it came from
// ("command line" or "zvconfig.sys").
extern char* executeText;
extern const char* executeSource;
// SHELL DEFAULT (1 CLIENT, 0 SERVER) and SHELL LIMIT.
extern uint8_t shellDefaultClient;
extern int32_t shellLimit;
// Workstation ids: asked for on the command line (-n) and by the WSID
// statement (-1 none), the step by which a taken id is passed over, and the
// WSID=SESSION and WSID=UNIQUE switches.
extern int32_t commandLineWsid, configWsid, wsidIncrement, wsidPerSession, wsidUnique;
// Live sessions of this user found at start-up and the workstation id they
// use.
extern int32_t liveSessionCount, sessionWSID;
// The workstation id to ask the server file for and the step past a taken
// one, and the text naming who asked: "multiple sessions" (another live
// session's id), "command line", "zvconfig.sys" or "default values" (1 by 1).
const char* getWsidSource(int32_t* requestedId, int32_t* increment);

// ---- printing ------------------------------------------------------------------------
// PRINTSCREEN: bit 1 REPLACE (clear: APPEND), 2 NEWPAGE, 4 GUI; and the OPEN
// string of the screen print, "name=" and the printer name, or empty.
enum : int32_t { PRINTSCREEN_REPLACE = 1, PRINTSCREEN_NEWPAGE = 2, PRINTSCREEN_GUI = 4 };
extern int32_t printScreenFlags;
extern char printScreenOpen[252];
extern char* printDirectory;     // PRINTDIR, lower case, or none
extern char* spoolCommand;       // SPOOLCMD as written, or none
extern int32_t pageOverflowLines;// PAGEOFLOW
bool isSpoolCommandSet();

// Frees the texts the configuration statements made (exit processing).
void freeConfigTexts();
// SCREEN OPENDFLT: the default OPEN string of the console window, or none.
extern char* openDefaultText;
