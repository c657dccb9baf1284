// palette_test.cpp - the palette's slots, the INACTIVE pair and the cache
// of RGB colours.
#include <gtest/gtest.h>

#include "core/valuetypes.h"
#include "screen/palette.h"

namespace {

// After initPalette() slots 16 and 17 match slots 23 and 20; setInactiveColours() replaces both
// until initPalette() runs again, which also restores them for later tests.
TEST(WxPalette, InactivePairStartsFromTheSystemColours)
{
    initPalette();
    EXPECT_EQ(paletteColour(16), paletteColour(23));
    EXPECT_EQ(paletteColour(17), paletteColour(20));
    EXPECT_EQ(paletteColour(12), wxColour(255, 0, 0));
    setInactiveColours(0x000080, 0x800000);
    EXPECT_EQ(paletteColour(16), wxColour(128, 0, 0));
    EXPECT_EQ(paletteColour(17), wxColour(0, 0, 128));
    Attribute inactive;
    // 0x1E alone gives a yellow foreground, as AttributeColoursPickSlotsOrRgb checks; with
    // ATTR_PROTECT added it becomes slot 16's colour.
    inactive.flags = ATTR_PROTECT | 0x1E;
    EXPECT_EQ(foregroundColour(inactive), wxColour(128, 0, 0));
    EXPECT_EQ(backgroundColour(inactive), wxColour(0, 0, 128));
    initPalette();
    EXPECT_EQ(paletteColour(16), paletteColour(23));
}

TEST(WxPalette, CachedColourIsBuiltOncePerValue)
{
    const wxColour& first = getCachedColour(51 << 16 | 102 << 8 | 153);
    const wxColour& again = getCachedColour(51 << 16 | 102 << 8 | 153);
    // Equal addresses show that the second call returned the same object, which equal colours
    // would not.
    EXPECT_EQ(&first, &again);
    EXPECT_EQ(first, wxColour(51, 102, 153));
    freeColourCache();
    // 0x336699 is 51, 102, 153 again, now asked for after the cache was freed.
    EXPECT_EQ(getCachedColour(0x336699), wxColour(51, 102, 153));
    freeColourCache();
}

TEST(WxPalette, AttributeColoursPickSlotsOrRgb)
{
    Attribute a;
    a.flags = 0x1E;
    EXPECT_EQ(foregroundColour(a), wxColour(255, 255, 0));
    EXPECT_EQ(backgroundColour(a), wxColour(0, 0, 128));
    // This assignment also drops 0x1E, so neither colour comes from it any more.
    a.flags = ATTR_FG_RGB | ATTR_BG_WINDOWS;
    a.foreground = 0x102030;
    EXPECT_EQ(foregroundColour(a), wxColour(0x10, 0x20, 0x30));
    EXPECT_EQ(backgroundColour(a), paletteColour(20));
    freeColourCache();
}

}  // namespace
