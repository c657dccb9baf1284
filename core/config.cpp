// config.cpp - the configuration settings.
#include "core/config.h"

#include <array>

static constexpr std::array<uint8_t, 256> identityTable()
{
    std::array<uint8_t, 256> table{};
    for (int i = 0; i < 256; i++)
        table[i] = static_cast<uint8_t>(i);
    return table;
}

uint8_t collateAlternate = 0;
uint8_t alternateCollatingTable[256];
int32_t dimOnly = 0;

static const bool collatingTableReady = [] {
    constexpr auto identity = identityTable();
    for (int i = 0; i < 256; i++)
        alternateCollatingTable[i] = identity[i];
    return true;
}();
