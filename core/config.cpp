// config.cpp - the configuration settings.
#include "core/config.h"

uint8_t collateAlternate = 0;
uint8_t alternateCollatingTable[256];
int32_t dimOnly = 0;

// The alternate table starts as the identity: every byte weighs itself.
static const bool collatingTableReady = [] {
    for (int i = 0; i < 256; i++)
        alternateCollatingTable[i] = static_cast<uint8_t>(i);
    return true;
}();

StyleSettings styleSettings;
uint8_t optionSet[CONFIG_OPTION_COUNT];
uint8_t chainDefaultObject = 0;
uint32_t lockSpaceTop = 0x7E000000;
int32_t lockSpaceOption = 2;

int setLockSpaceOption(int option)
{
    static const uint32_t tops[4] = {0x3E000000, 0x7E000000, 0xFE000000, 0x7E000000};
    if (option < 1 || option > 4)
        return -1;
    lockSpaceTop = tops[option - 1];
    lockSpaceOption = option;
    return 0;
}

int32_t consoleWidth = 80;
int32_t baseCentury = 19;
int32_t baseYear = 0;
int32_t fileNameCase = -1;
char s23Drives[10] = "ABCCCCCCC";

