// fontcache_test.cpp - toolkit fonts for font ids: the cache of fitted
// fonts, a control's font, the flags of a chosen font, and the face names
// the program side asks the screen side for.
#include <string>
#include <wx/dcmemory.h>
#include <wx/font.h>

#include <gtest/gtest.h>

#include "core/process.h"
#include "core/utils.h"
#include "gui/toolkit/fontcache.h"
#include "link/remote.h"
#include "screen/controltypes.h"

namespace {

class WxFontCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        deleteFontCaches();
        clearFontFaceMap();
    }
    void TearDown() override
    {
        deleteFontCaches();
        clearFontFaceMap();
    }
    static FontFlags parsed(const char* text)
    {
        FontFlags flags;
        parseFontSpec(&flags, text);
        return flags;
    }
    static FontSize request(int32_t width, int32_t height, int32_t policy = FONT_MAX | FONT_NOWIDTH)
    {
        FontSize size;
        setSizing(&size, width, height, policy);
        return size;
    }
};

TEST_F(WxFontCache, AHitIsTheSameFontAndMovesToTheFront)
{
    const FontFlags face = parsed("DejaVu Sans");
    wxFont* first = getCachedFont(face, request(8, 16));
    wxFont* second = getCachedFont(face, request(8, 20));
    EXPECT_EQ(fontCachePosition(face, request(8, 20)), 0);
    EXPECT_EQ(fontCachePosition(face, request(8, 16)), 1);
    EXPECT_EQ(getCachedFont(face, request(8, 16)), first);
    EXPECT_EQ(fontCachePosition(face, request(8, 16)), 0);
    EXPECT_EQ(fontCachePosition(face, request(8, 20)), 1);
    EXPECT_NE(first, second);
    // Underline makes another font; the size words alone do not count for
    // the face, only for the request.
    EXPECT_EQ(fontCachePosition(FontFlags(face.fontId(), FONT_UNDER), request(8, 16)), -1);
    EXPECT_EQ(fontCachePosition(FontFlags(face.fontId(), FONT_SMALL), request(8, 16)), 0);
}

TEST_F(WxFontCache, TheFortyFirstRequestEvictsTheLeastRecentlyUsed)
{
    const FontFlags face = parsed("DejaVu Sans Mono");
    for (int32_t h = 10; h < 10 + FONT_CACHE_SIZE; h++)
        ASSERT_NE(getCachedFont(face, request(8, h)), nullptr);
    EXPECT_EQ(fontCachePosition(face, request(8, 10)), FONT_CACHE_SIZE - 1);
    // Asking for the oldest again keeps it: the next oldest goes instead.
    getCachedFont(face, request(8, 10));
    getCachedFont(face, request(8, 10 + FONT_CACHE_SIZE));
    EXPECT_EQ(fontCachePosition(face, request(8, 10)), 1);
    EXPECT_EQ(fontCachePosition(face, request(8, 11)), -1);
    EXPECT_EQ(fontCachePosition(face, request(8, 12)), FONT_CACHE_SIZE - 1);
    // The cache holds a reference on the face of every font it keeps.
    EXPECT_EQ(getMappedFont(face.fontId())->references, FONT_CACHE_SIZE);
    deleteFontCaches();
    EXPECT_EQ(getMappedFont(face.fontId()), nullptr);
}

TEST_F(WxFontCache, ControlFontFitsTheCell)
{
    const FontFlags face = parsed("DejaVu Sans:BOLD:MAX");
    wxFont* font = getControlFont(CONTROL_INPUT_TEXT, face, 9, 20);
    ASSERT_TRUE(font && font->IsOk());
    // Specifications name faces in capitals; the font system matches them
    // without regard to case.
    EXPECT_EQ(font->GetFaceName(), "DEJAVU SANS");
    EXPECT_EQ(font->GetWeight(), wxFONTWEIGHT_BOLD);
    wxBitmap bitmap(8, 8, 24);
    wxMemoryDC dc(bitmap);
    dc.SetFont(*font);
    EXPECT_LE(dc.GetCharHeight(), 16);
    // A style without a width word fits the cell's width too: capitals and
    // digits take 9 pixels a character at the most, on average.
    const wxString sample = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234567890";
    EXPECT_LE(dc.GetTextExtent(sample).x, static_cast<wxCoord>(9 * sample.length()));
    EXPECT_GE(dc.GetTextExtent(sample).x, static_cast<wxCoord>(7 * sample.length()));
    dc.SetFont(wxNullFont);
    // A label may take the whole cell height.
    EXPECT_GE(getControlFont(CONTROL_LABEL, face, 9, 20)->GetPixelSize().y, font->GetPixelSize().y);
}

// FONT=Arial names no size: the control's font is as large as MAX makes it.
TEST_F(WxFontCache, ControlFontWithoutSizeWordIsMax)
{
    const FontFlags face = parsed("Arial");
    wxFont* plain = getControlFont(CONTROL_PRINT_TEXT, face, 10, 24);
    ASSERT_TRUE(plain && plain->IsOk());
    wxFont* max = getControlFont(CONTROL_PRINT_TEXT, FontFlags(face.fontId(), FONT_MAX), 10, 24);
    EXPECT_EQ(plain->GetPixelSize(), max->GetPixelSize());
}

// Attributes may name a face whose last reference went: the default face.
TEST_F(WxFontCache, AFaceNoLongerRegisteredGivesTheDefaultFace)
{
    const int16_t gone = parsed("Courier New").fontId();
    { ReferencedFontID held; held.assign(FontFlags(gone, 0)); }
    ASSERT_EQ(getMappedFont(gone), nullptr);
    wxFont* font = getControlFont(CONTROL_LABEL, FontFlags(gone, FONT_MAX), 8, 16);
    ASSERT_TRUE(font && font->IsOk());
}

TEST_F(WxFontCache, ChosenFontBecomesFlagsWithItsFace)
{
    wxFont chosen(wxFontInfo(12).Family(wxFONTFAMILY_SWISS).FaceName("DejaVu Sans").Bold().Italic().Underlined());
    FontFlags flags;
    fontFlagsFromWxFont(&flags, chosen);
    EXPECT_EQ(flags.getStyle(), FONT_MAX | FONT_NOWIDTH | FONT_BOLD | FONT_ITAL | FONT_UNDER);
    char name[FONT_FACE_NAME_ROOM];
    getFontFaceName(flags.fontId(), name, sizeof name);
    EXPECT_STREQ(name, "DejaVu Sans:SWISS");
    wxFont light(wxFontInfo(12).FaceName("DejaVu Sans").Light());
    fontFlagsFromWxFont(&flags, light);
    EXPECT_EQ(flags.getStyle(), FONT_MAX | FONT_NOWIDTH | FONT_LIGHT);
    wxFont slanted(wxFontInfo(12).FaceName("DejaVu Sans").Slant());
    fontFlagsFromWxFont(&flags, slanted);
    EXPECT_EQ(flags.getStyle(), FONT_MAX | FONT_NOWIDTH | FONT_SLANT);
}

// The program side lists font flags with the face's name, which it asks of
// the screen side.
TEST_F(WxFontCache, FaceNamesTravelFromTheScreenSide)
{
    const int16_t id = parsed("Courier:MODERN").fontId();
    char name[FONT_FACE_NAME_ROOM] = "x";
    remoteFontName(id, name, sizeof name);
    EXPECT_STREQ(name, "COURIER:MODERN");
    remoteFontName(0, name, sizeof name);
    EXPECT_STREQ(name, "");
    remoteFontName(static_cast<int16_t>(id + 1), name, sizeof name);
    EXPECT_STREQ(name, "");
    // A buffer too small for the name gets none rather than a part.
    char small[4] = "x";
    remoteFontName(id, small, sizeof small);
    EXPECT_STREQ(small, "");
    const std::string longName(200, 'F');
    const int16_t longId = parsed(longName.c_str()).fontId();
    remoteFontName(longId, name, sizeof name);
    EXPECT_EQ(name, longName);
}

}  // namespace
