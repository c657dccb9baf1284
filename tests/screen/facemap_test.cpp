// facemap_test.cpp - font specifications, the faces registered under font
// ids and the references that keep them, window font groups, and the
// height of a control's font.
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/process.h"
#include "core/utils.h"
#include "screen/controltypes.h"
#include "screen/fonts.h"

namespace {

class FaceMap : public ::testing::Test {
protected:
    void SetUp() override { clearFontFaceMap(); }
    void TearDown() override { clearFontFaceMap(); }

    static std::string faceName(int16_t id)
    {
        char name[FONT_FACE_NAME_ROOM];
        getFontFaceName(id, name, sizeof name);
        return name;
    }
    static FontFlags parsed(const char* text)
    {
        FontFlags flags;
        parseFontSpec(&flags, text);
        return flags;
    }
};

TEST_F(FaceMap, NamedFaceWithFamilyAndStyleWords)
{
    FontFlags flags = parsed("Courier:MODERN:BOLD:LARGE");
    ASSERT_NE(flags.fontId(), 0);
    EXPECT_EQ(flags.getStyle(), 0x0402);
    const FontFaceSpec* spec = getMappedFont(flags.fontId());
    ASSERT_NE(spec, nullptr);
    EXPECT_STREQ(spec->faceName, "COURIER");
    EXPECT_EQ(spec->family, FONT_FAMILY_MODERN);
    EXPECT_EQ(faceName(flags.fontId()), "COURIER:MODERN");
    // The same face, however written, keeps its id.
    EXPECT_EQ(parsed(" courier : modern ").fontId(), flags.fontId());
    EXPECT_NE(parsed("Courier").fontId(), flags.fontId());
    EXPECT_EQ(fontFaceCount(), 2);
}

TEST_F(FaceMap, StyleWordsAloneNameTheDefaultFace)
{
    const struct { const char* text; int16_t style; } cases[] = {
        {"ital:small", 0x0108},
        {"SLANT:ITAL", 0x0100},          // a later word of a group replaces an earlier one
        {"WIDTH+:NOWIDTH:UNDER", 0x2080},
        {"LIGHT:BOLD:MAX:MEDIUM", 0x0404},
        {"", 0},
        {":::", 0},
    };
    for (const auto& c : cases) {
        FontFlags flags = parsed(c.text);
        EXPECT_EQ(flags.fontId(), 0) << c.text;
        EXPECT_EQ(flags.getStyle(), c.style) << c.text;
    }
    EXPECT_EQ(fontFaceCount(), 0);
}

TEST_F(FaceMap, FamilyAloneHasAnEmptyName)
{
    FontFlags flags = parsed("SWISS");
    ASSERT_NE(flags.fontId(), 0);
    EXPECT_STREQ(getMappedFont(flags.fontId())->faceName, "");
    EXPECT_EQ(faceName(flags.fontId()), ":SWISS");
    // A face registered without any name shows the family word alone.
    EXPECT_EQ(faceName(registerFontFace(nullptr, FONT_FAMILY_ROMAN)), "ROMAN");
    EXPECT_EQ(faceName(registerFontFace("Arial", FONT_FAMILY_DEFAULT)), "Arial");
    EXPECT_EQ(faceName(0), "");
}

// Specifications are program data: any text gives flags, and a face name
// is kept whole, however long or odd.
TEST_F(FaceMap, MalformedSpecificationsNameFacesAndNothingWorse)
{
    const std::string longWord(5000, 'q');
    const struct { const char* text; const char* face; int16_t style; } cases[] = {
        {"\xE9t\xE9:\x01\x02", "\x01\x02", 0},
        {"  :  bold  :  ", nullptr, FONT_BOLD},
        {"WIDTH++", "WIDTH++", 0},
        {"MAXIMUM:ITALIC", "ITALIC", 0},
    };
    for (const auto& c : cases) {
        FontFlags flags = parsed(c.text);
        EXPECT_EQ(flags.getStyle(), c.style) << c.text;
        if (!c.face) {
            EXPECT_EQ(flags.fontId(), 0) << c.text;
            continue;
        }
        ASSERT_NE(flags.fontId(), 0) << c.text;
        EXPECT_STREQ(getMappedFont(flags.fontId())->faceName, c.face) << c.text;
    }
    FontFlags longFace = parsed((longWord + ":BOLD").c_str());
    EXPECT_EQ(strlen(getMappedFont(longFace.fontId())->faceName), longWord.size());
    char small[8];
    getFontFaceName(longFace.fontId(), small, sizeof small);
    EXPECT_STREQ(small, "QQQQQQQ");
}

TEST_F(FaceMap, TheListingTextOfFontFlagsNamesTheFace)
{
    auto saved = coreHooks.fontFaceName;
    coreHooks.fontFaceName = getFontFaceName;
    char text[80];
    fontFlagsText(parsed("Courier:MODERN:BOLD:LARGE"), text, sizeof text);
    EXPECT_STREQ(text, "COURIER:MODERN:LARGE:BOLD");
    coreHooks.fontFaceName = saved;
}

TEST_F(FaceMap, TheLastReferenceDeletesTheFace)
{
    const int16_t id = parsed("Arial:BOLD").fontId();
    {
        ReferencedFontID first, second;
        first.assign(FontFlags(id, FONT_BOLD));
        second = first;
        EXPECT_EQ(getMappedFont(id)->references, 2);
        first.setFontId(0);
        EXPECT_EQ(getMappedFont(id)->references, 1);
    }
    EXPECT_EQ(getMappedFont(id), nullptr);
    // An attribute may still name it: the name is empty, a reference taken
    // on it falls back to the default face.
    EXPECT_EQ(faceName(id), "");
    ReferencedFontID late;
    late.assign(FontFlags(id, FONT_ITAL));
    EXPECT_EQ(late.fontId(), 0);
    EXPECT_EQ(late.getStyle(), FONT_ITAL);
    addFontFaceReference(id, 1);
    addFontFaceReference(id, -1);
    EXPECT_EQ(fontFaceCount(), 0);
}

// A session that opens windows with a face of their own in a loop: the ids
// of the faces it lets go are handed out again once the counter is used up.
TEST_F(FaceMap, FreedIdsAreReusedSoTheIdsNeverRunOut)
{
    int16_t highest = 0;
    for (int n = 0; n < 40000; n++) {
        char text[32];
        snprintf(text, sizeof text, "Face%d:BOLD", n);
        ReferencedFontID windowFont;
        windowFont.assign(parsed(text));
        ASSERT_NE(windowFont.fontId(), 0) << n;
        highest = std::max(highest, windowFont.fontId());
    }
    EXPECT_EQ(highest, FONT_FACE_ID_MAX);
    EXPECT_EQ(fontFaceCount(), 0);
}

TEST_F(FaceMap, FaceIdsRunOutOnlyWhileEveryFaceLives)
{
    // Faces that nothing holds stay registered: they are the ids' owners.
    for (int n = 0; n < FONT_FACE_ID_MAX; n++)
        ASSERT_NE(registerFontFace(std::to_string(n).c_str(), FONT_FAMILY_DEFAULT), 0);
    EXPECT_EQ(registerFontFace("one more", FONT_FAMILY_DEFAULT), 0);
    EXPECT_NE(registerFontFace("17", FONT_FAMILY_DEFAULT), 0);
}

TEST_F(FaceMap, FontGroupMergesOverEverySlotOrSetsOne)
{
    const int16_t courier = parsed("Courier").fontId();
    FontGroup group(FontFlags(courier, FONT_MAX));
    EXPECT_EQ(getMappedFont(courier)->references, FONT_GROUP_SIZE);
    group.assign(CONTROL_BUTTON, FontFlags(0, FONT_SMALL));
    EXPECT_TRUE(group.at(CONTROL_BUTTON).equals(FontFlags(0, FONT_SMALL)));
    EXPECT_EQ(getMappedFont(courier)->references, FONT_GROUP_SIZE - 1);
    // Every slot: BOLD goes over each slot's font, keeping its face and size.
    group.assign(FONT_GROUP_ALL, FontFlags(0, FONT_BOLD));
    EXPECT_TRUE(group.at(CONTROL_LABEL).equals(FontFlags(courier, FONT_MAX | FONT_BOLD)));
    EXPECT_TRUE(group.at(CONTROL_BUTTON).equals(FontFlags(0, FONT_SMALL | FONT_BOLD)));
}

TEST(ControlFontHeight, ByControlTypeAndSizeWord)
{
    const struct { int type; int16_t style; int32_t cell; int32_t height; } cases[] = {
        {CONTROL_LABEL, FONT_SMALL, 20, 12},
        {CONTROL_PRINT_TEXT, FONT_LARGE, 20, 16},
        {CONTROL_LABEL, FONT_LARGE, 20, 18},
        {CONTROL_LABEL, FONT_MAX, 20, 20},
        {CONTROL_INPUT_TEXT, FONT_MAX, 20, 16},
        {CONTROL_LABEL, FONT_MEDIUM, 20, 16},
        {CONTROL_LABEL, FONT_SMALL, 8, 4},
        // No size word (FONT=Arial) or several: as MAX.
        {CONTROL_LABEL, FONT_BOLD, 20, 20},
        {CONTROL_BUTTON, 0, 20, 16},
        {CONTROL_LABEL, FONT_SMALL | FONT_LARGE, 20, 20},
        {CONTROL_PRINT_TEXT, FONT_MAX, 3, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(controlFontHeight(c.type, c.style, c.cell), c.height) << c.type << " " << c.style;
}

}  // namespace
