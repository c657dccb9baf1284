// attributes_test.cpp - attribute specifications and the named lists.
#include <gtest/gtest.h>

#include <cstring>

#include "core/errors.h"
#include "link/attributes.h"
#include "link/fieldsconfig.h"

namespace {

// Fixture that pins the process-wide fieldsconfig to known values, so expected flags can be
// written as plain bits: screen N is 0x07, screen R 0x70, and so on. Tests may change any setting
// afterwards, because TearDown puts the whole record back.
class AttributeSpec : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copy must be taken before the resets below, or TearDown would restore the test
        // values instead of the settings found here.
        saved = fieldsconfig;
        fieldsconfig.screenH.reset(0x08);
        fieldsconfig.screenB.reset(0x80);
        fieldsconfig.screenU.reset(0x01);
        fieldsconfig.screenR.reset(0x70);
        fieldsconfig.screenI.reset(0);
        fieldsconfig.screenN.reset(0x07);
        fieldsconfig.attributeVariant = 'Y';
        fieldsconfig.fields3dUnderline = 0;
        fieldsconfig.relaxedFieldSpecs = 0;
        fieldsconfig.s36Mode = 0;
    }
    void TearDown() override
    {
        // The named lists are global as well. A name left behind would still resolve in a later
        // test, and the table below relies on [MYLIST] being undefined.
        clearAttributeLists();
        clearColorLists();
        fieldsconfig = saved;
    }

    // Parses text over SCREEN N; the error, with the results in the members.
    int parse(const char* text)
    {
        // Each call starts from fresh results. The table expects a cursor position of -1 or more,
        // so the starting -2 shows up if the parser fails to write one.
        attribute = Attribute();
        flags = 0;
        cursorPos = -2;
        return parseAttributeSpec(&cursorPos, &attribute, &flags, text);
    }

    FieldsConfig saved;
    Attribute attribute;
    int32_t flags = 0, cursorPos = 0;
};

TEST_F(AttributeSpec, LettersColoursAndCursorTable)
{
    // The same letter differs on either side of "/": before it R takes screen R (0x70), after it R
    // is a palette bit. "/HRGB" adds 8+4+2+1 to 15, and "/:R" moves 4 into the background half,
    // giving 0x40. A number is a one-based position stored less one, so "12" gives 11, while no
    // number gives -1.
    struct Case {
        const char* text;
        int error;
        int32_t attributeFlags;
        int32_t fieldFlags;
        int32_t cursorPos;
    } cases[] = {
        {"", 0, 0x07, 0, -1},                              // no colour: SCREEN N
        {"H", 0, 0x08 | 0x07, FIELD_OWN_ATTRIBUTE, -1},    // bright alone is no colour: N merged in
        {"R", 0, 0x70, FIELD_OWN_ATTRIBUTE, -1},
        {"12", 0, 0x07, 0, 11},
        {"99999999999999", 0, 0x07, 0, INT32_MAX - 1},     // past every field, never wrapped round
        {"/HRGB", 0, 0x0F, 0, -1},                         // foreground palette index 15
        {"/:R", 0, 0x40, 0, -1},                           // background 4, foreground 0
        {"R/W:T", 0, ATTR_FG_WINDOWS | ATTR_TRANSPARENT, FIELD_OWN_ATTRIBUTE, -1},
        {"P", 0, ATTR_PROTECT | 0x07, FIELD_PROTECTED, -1},
        {"S", 0, ATTR_SUNKEN | 0x07, FIELD_SHADOW | FIELD_OWN_ATTRIBUTE, -1},
        {"AEGLTX@", 0, 0x07,
         FIELD_ADVANCE | FIELD_CHANGE_EXIT | FIELD_NO_WAIT | FIELD_LEAVE | FIELD_TAB_STOP | FIELD_EXIT | FIELD_AT_SIGN, -1},
        {"^PROTECT^sunken", 0, ATTR_PROTECT | ATTR_SUNKEN | 0x07, FIELD_PROTECTED, -1},
        {"^TABLE", 0, 0x07, FIELD_TAB_STOP | FIELD_LEAVE | FIELD_CHANGE_EXIT, -1},   // ^TAB, then L and E
        {"^LABEL", 0, 0x07, FIELD_LABEL, -1},
        {"^NOPE", ERR_ATTRIBUTE_KEYWORD, 0, 0, 0},
        {"/#00FF00", 0, ATTR_FG_RGB, 0, -1},
        {"/#00FF0", ERR_COLOR_VALUE, 0, 0, 0},
        {"/#00ff00", ERR_COLOR_VALUE, 0, 0, 0},
        {"/RZ", ERR_COLOR_LETTER, 0, 0, 0},
        {"/R Z", ERR_COLOR_LETTER, 0, 0, 0},
        {"/[NOCOLOR]", ERR_COLOR_VALUE, 0, 0, 0},
        {"[ABCDEFGHIJKLM]", ERR_LIST_NAME, 0, 0, 0},
        {"[OPEN", ERR_LIST_NAME, 0, 0, 0},
        {"[MYLIST]", 0, 0x07, FIELD_OWN_ATTRIBUTE, -1},    // undefined: a copy of the base
        {"R,H", 0, 0x70, FIELD_OWN_ATTRIBUTE, -1},         // the part ends at the comma
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse(c.text), c.error) << c.text;
        // The zeros in the failing rows are only fillers: after an error the results are not
        // compared.
        if (c.error == 0) {
            EXPECT_EQ(attribute.flags, c.attributeFlags) << c.text;
            EXPECT_EQ(flags, c.fieldFlags) << c.text;
            EXPECT_EQ(cursorPos, c.cursorPos) << c.text;
        }
    }
    // The colour before ":" is the foreground and the one after it the background. RGB values land
    // in their own members, and the flags only mark which of the two are set.
    ASSERT_EQ(parse("/#12AB9F:#000001"), 0);
    EXPECT_EQ(attribute.foreground, 0x12AB9F);
    EXPECT_EQ(attribute.background, 1);
    EXPECT_EQ(attribute.flags, ATTR_FG_RGB | ATTR_BG_RGB);
}

TEST_F(AttributeSpec, UnderlineUnder3dFieldsRestartsFromTheSavedAttribute)
{
    // With the switch off the order of the letters does not matter: both spellings give 0x08 |
    // 0x01 = 0x09. Screen N is not merged in here, as it is for "H" alone.
    ASSERT_EQ(parse("HU"), 0);
    EXPECT_EQ(attribute.flags, 0x08 | 0x01);
    ASSERT_EQ(parse("UH"), 0);
    EXPECT_EQ(attribute.flags, 0x08 | 0x01);
    fieldsconfig.fields3dUnderline = 1;
    ASSERT_EQ(parse("HU"), 0);
    EXPECT_EQ(attribute.flags, 0x01);   // screen U alone
    ASSERT_EQ(parse("UH"), 0);
    EXPECT_EQ(attribute.flags, 0x01);   // H is not merged after U
    // The restart drops H but not a colour: R has already put 0x70 into the saved attribute, so
    // adding screen U gives 0x71.
    ASSERT_EQ(parse("RU"), 0);
    EXPECT_EQ(attribute.flags, 0x70 | 0x01);   // R fills the saved attribute
}

TEST_F(AttributeSpec, MonochromeSkipsTheColourPartAndInvisibleTakesScreenI)
{
    fieldsconfig.attributeVariant = 'N';
    // Success is the proof here, since a malformed value such as "#zz" is an error when the colour
    // part is read.
    ASSERT_EQ(parse("R/#zz:Q"), 0);   // nothing after "/" is read
    EXPECT_EQ(attribute.flags, 0x70);
    fieldsconfig.screenR.reset(0x71);
    ASSERT_EQ(parse("R"), 0);
    EXPECT_EQ(attribute.flags, 0x70);   // 0x71 loses its foreground on a monochrome display
    fieldsconfig.screenI.reset(0x44);
    ASSERT_EQ(parse("I"), 0);
    EXPECT_EQ(attribute.flags, 0x44 | ATTR_I);
    fieldsconfig.attributeVariant = 'Y';
    fieldsconfig.screenI.reset(0);
    // Screen R is still 0x71 from above, and the variant is back to 'Y', so its foreground bit
    // survives this time.
    ASSERT_EQ(parse("RI"), 0);
    EXPECT_EQ(attribute.flags, 0x71 | ATTR_I);   // keeps its own colours, made invisible
}

TEST_F(AttributeSpec, RelaxedSpecificationsIgnoreUnknownColourLetters)
{
    fieldsconfig.relaxedFieldSpecs = 1;
    // The unknown Z is skipped and R still counts, giving 0x04. The strict parser answers the same
    // text with ERR_COLOR_LETTER.
    ASSERT_EQ(parse("/RZ"), 0);
    EXPECT_EQ(attribute.flags, 0x04);
}

TEST_F(AttributeSpec, BorderShadowTakesTheSunkenLookAway)
{
    int32_t position;
    // In a field specification S sets both the shadow flag and ATTR_SUNKEN. For a border only the
    // flag remains, whereas the ^SUNKEN keyword below still sets the look itself.
    ASSERT_EQ(parseBorderAttribute(&position, &attribute, &flags, "S"), 0);
    EXPECT_TRUE(flags & FIELD_SHADOW);
    EXPECT_FALSE(attribute.flags & ATTR_SUNKEN);
    ASSERT_EQ(parseBorderAttribute(&position, &attribute, &flags, "^SUNKEN"), 0);
    EXPECT_TRUE(attribute.flags & ATTR_SUNKEN);
}

TEST_F(AttributeSpec, NamedListsAreReadByVariantAndReplacedInPlace)
{
    Attribute normal, alternate;
    normal.reset(0x70);
    alternate.reset(0x1E);
    // Variant 'Y' reads the alternate attribute (0x1E) and 'N' the normal one (0x70). Names match
    // without regard to case, so [TITLE] and [title] both find "Title".
    defineAttributeList("Title", normal, alternate);
    ASSERT_EQ(parse("[TITLE]"), 0);
    EXPECT_EQ(attribute.flags, 0x1E);
    EXPECT_EQ(flags, FIELD_OWN_ATTRIBUTE);
    fieldsconfig.attributeVariant = 'N';
    ASSERT_EQ(parse("[title]"), 0);
    EXPECT_EQ(attribute.flags, 0x70);
    alternate.reset(0x2F);
    // Redefining under another spelling must find the existing entry, which keeps the name it was
    // first given.
    defineAttributeList("TITLE", normal, alternate);
    ASSERT_NE(attributeLists, nullptr);
    EXPECT_EQ(attributeLists->next, nullptr);   // replaced, not added
    EXPECT_STREQ(attributeLists->name, "Title");
    // A missing name gives 1 rather than an error code; a specification that uses an undefined
    // list still parses, as [MYLIST] shows in the table above.
    EXPECT_EQ(lookupAttributeList("nothing", &attribute), 1);
    clearAttributeLists();
    EXPECT_EQ(attributeLists, nullptr);
}

TEST_F(AttributeSpec, AVariantAskedForIsParsedWithoutTouchingTheSettings)
{
    Attribute normal, alternate;
    normal.reset(0x70);
    alternate.reset(0x1E);
    defineAttributeList("TITLE", normal, alternate);
    fieldsconfig.screenR.reset(0x71);
    // In each row the setting is the opposite of the variant asked for, so a parser that looked at
    // the setting would fail: row two would lose its foreground and give 0x70, and row three would
    // give 0x1E.
    const struct { int32_t settings, asked; const char* text; int32_t flags; } cases[] = {
        {'Y', 'N', "R/#zz:Q", 0x70},   // monochrome: nothing after "/" is read, 0x71 loses its foreground
        {'N', 'Y', "R", 0x71},
        {'Y', 'N', "[TITLE]", 0x70},
        {'N', 'Y', "[TITLE]", 0x1E},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        fieldsconfig.attributeVariant = c.settings;
        Attribute parsed;
        int32_t position = -2, fieldFlags = 0;
        ASSERT_EQ(parseAttributeSpecAs(c.asked, &position, &parsed, &fieldFlags, c.text), 0);
        EXPECT_EQ(parsed.flags, c.flags);
        EXPECT_EQ(fieldsconfig.attributeVariant, c.settings);
    }
}

TEST_F(AttributeSpec, NamedColoursGiveRgbValues)
{
    defineColor("SKY", 0x87CEEB);
    defineColor("sea", 0x000080);
    // Replaces SKY despite the different case, so the lookup below must give 0x87CEFA and not the
    // first value.
    defineColor("Sky", 0x87CEFA);
    ASSERT_EQ(parse("/[sky]:[SEA]"), 0);
    EXPECT_EQ(attribute.foreground, 0x87CEFA);
    EXPECT_EQ(attribute.background, 0x000080);
    EXPECT_EQ(attribute.flags, ATTR_FG_RGB | ATTR_BG_RGB);
    int32_t rgb;
    EXPECT_EQ(lookupColor("none", &rgb), ERR_COLOR_VALUE);
}

TEST(ListName, CheckTable)
{
    EXPECT_EQ(checkListName("A_b-9"), 0);
    // Twelve characters is the longest name accepted; the next line adds a thirteenth and fails.
    // Letters, digits, "_" and "-" are allowed, but a blank or an empty name is not.
    EXPECT_EQ(checkListName("ABCDEFGHIJKL"), 0);
    EXPECT_EQ(checkListName("ABCDEFGHIJKLM"), ERR_LIST_NAME);
    EXPECT_EQ(checkListName(""), ERR_LIST_NAME);
    EXPECT_EQ(checkListName("A B"), ERR_LIST_NAME);
}

}  // namespace
