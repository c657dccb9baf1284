// The installed font faces that STATUS FONTS lists: the screen side's
// enumeration and the remote call that carries it to the program side.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/zvalloc.h"
#include "gui/toolkit/terminalfonts.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"

namespace {

// Checks the font list both as the screen side builds it and as the remote call delivers it. The
// list is one block of fixed-size entries, each holding a NUL-terminated name, which this helper
// turns into a set for comparing. The caller of either function frees the block.
std::set<std::string> namesOf(const char* list, int32_t count)
{
    std::set<std::string> names;
    for (int32_t i = 0; i < count; i++) {
        const char* entry = list + static_cast<size_t>(i) * FONT_LIST_ENTRY;
        EXPECT_NE(memchr(entry, 0, FONT_LIST_ENTRY), nullptr) << "entry " << i << " has no end";
        names.insert(entry);
    }
    return names;
}

TEST(WxStatusFonts, FixedPitchFacesOutsideGuiModeAndAllFacesInIt)
{
    uint8_t saved = Clientfieldsconfig.guiFlags;
    Clientfieldsconfig.guiFlags = static_cast<uint8_t>(saved | GUI_ON);
    int32_t allCount = 0, fixedCount = 0;
    char *all = nullptr, *fixed = nullptr;
    enumerateFontNames(&allCount, &all);
    Clientfieldsconfig.guiFlags = static_cast<uint8_t>(saved & ~GUI_ON);
    enumerateFontNames(&fixedCount, &fixed);
    // Restored before the first assertion, since a failing ASSERT leaves the test at once and
    // would carry the changed mode into later tests.
    Clientfieldsconfig.guiFlags = saved;
    ASSERT_GT(allCount, 0);
    ASSERT_GT(fixedCount, 0);
    // Strictly fewer, so the machine needs at least one proportional face installed.
    EXPECT_LT(fixedCount, allCount);
    std::set<std::string> allNames = namesOf(all, allCount), fixedNames = namesOf(fixed, fixedCount);
    for (const std::string& name : fixedNames)
        EXPECT_TRUE(allNames.count(name)) << name;
    ZV_FREE(all);
    ZV_FREE(fixed);
}

TEST(WxStatusFonts, TheRemoteCallCarriesEveryFace)
{
    int32_t count = 0;
    char* list = nullptr;
    enumerateFontNames(&count, &list);
    char* names = nullptr;
    ASSERT_EQ(remoteStatusFonts(&names), count);
    ASSERT_NE(names, nullptr);
    // Compares whole entries, so the order and the bytes after each name must match too.
    EXPECT_EQ(memcmp(names, list, static_cast<size_t>(count) * FONT_LIST_ENTRY), 0);
    ZV_FREE(names);
    ZV_FREE(list);
}

}  // namespace
