// config.cpp - the configuration settings.
#include "core/config.h"

#include "core/zvalloc.h"

// Holds the run-time settings as plain globals, each keeping the default given here until
// something sets it. Functions exist only where a bare variable is not enough: setLockSpaceOption
// changes two linked values together, getWsidSource ranks competing workstation ids, and
// freeConfigTexts releases texts at exit.
uint8_t collateAlternate = 0;
uint8_t alternateCollatingTable[256];
int32_t dimOnly = 0;

// The alternate table starts as the identity: every byte weighs itself.
static const bool collatingTableReady = [] {
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int i = 0; i < 256; i++)
        alternateCollatingTable[i] = static_cast<uint8_t>(i);
    return true;
}();

StyleSettings styleSettings;
uint8_t optionSet[CONFIG_OPTION_COUNT];
uint32_t lockSpaceTop = 0x7E000000;
int32_t lockSpaceOption = 2;

int setLockSpaceOption(int option)
{
    static const uint32_t tops[4] = {0x3E000000, 0x7E000000, 0xFE000000, 0x7E000000};
    if (option < 1 || option > 4)
        return -1;
    // Options count from 1, the table from 0: option 3 takes tops[2], 0xFE000000. Options 2 and 4
    // give the same top, so only lockSpaceOption tells them apart.
    lockSpaceTop = tops[option - 1];
    lockSpaceOption = option;
    return 0;
}

int32_t consoleWidth = 80;
int32_t baseCentury = 19;
int32_t baseYear = 0;
int32_t fileNameCase = -1;
char s23Drives[10] = "ABCCCCCCC";


int16_t flowStackCount = 50, rpnStackCount = 300, workStackBytes = 4000, forStackCount = 30;

int32_t maxRecall = 200;
int32_t maxSortMemory = 8;
uint8_t chainDefault = ' ';
int32_t defaultIndexType = 7;
int32_t defaultBtreeVersion = 1;
int32_t maxUsersOption = 1000;
int32_t option97 = 5;
int32_t nullRecordCheck = 0;
int32_t attributeEscSpace = 0;

char* startupPath = nullptr;
char* workPath = nullptr;
int32_t workPathLength = 0;
char* pxlPath = nullptr;
char configFilePath[512];
uint8_t* helpDefault = nullptr;
char* editorCommand = nullptr;
uint8_t editorNoWait = 0, editorRemove = 0;
char* executeText = nullptr;
const char* executeSource = nullptr;
uint8_t shellDefaultClient = 1;
int32_t shellLimit = 240;
int32_t commandLineWsid = -1, configWsid = -1, wsidIncrement = 0, wsidPerSession = 0, wsidUnique = 0;

int32_t liveSessionCount = 0, sessionWSID = -1;

const char* getWsidSource(int32_t* requestedId, int32_t* increment)
{
    // Tested first, so a live session's id outranks even one asked for on the command line.
    if (liveSessionCount > 0) {
        *requestedId = sessionWSID;
        *increment = 0;
        return "multiple sessions";
    }
    if (commandLineWsid >= 1) {
        *requestedId = commandLineWsid;
        *increment = wsidIncrement;
        return "command line";
    }
    // Ids below 1, such as the -1 for none, fall through. With commandLineWsid -1, configWsid 5
    // and wsidIncrement 2 the answer is id 5, step 2.
    if (configWsid >= 1) {
        *requestedId = configWsid;
        *increment = wsidIncrement;
        return "zvconfig.sys";
    }
    *requestedId = 1;
    *increment = 1;
    return "default values";
}

int32_t printScreenFlags = 0;
char printScreenOpen[252];
char* printDirectory = nullptr;
char* spoolCommand = nullptr;
int32_t pageOverflowLines = 60;
char* openDefaultText = nullptr;

bool isSpoolCommandSet()
{
    // An empty command counts as not set; the pointer is tested before it is read.
    return spoolCommand && *spoolCommand;
}

void freeConfigTexts()
{
    ZV_FREE_CLEAR(helpDefault);
    ZV_FREE_CLEAR(editorCommand);
    ZV_FREE_CLEAR(executeText);
    executeSource = nullptr;
    ZV_FREE_CLEAR(printDirectory);
    ZV_FREE_CLEAR(spoolCommand);
}
