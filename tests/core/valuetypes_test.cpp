// Shared value types: ranges, row/column pairs, key codes, file-number
// classes, font merging and attribute colours.
#include <gtest/gtest.h>

#include <cstring>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/valuetypes.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "link/serialize.h"

TEST(Ranges, BetweenClampAndCeilDiv)
{
    // The arguments are low, high, value, and both ends belong to the range.
    EXPECT_FALSE(BETWEEN(0, 25, 26));
    EXPECT_TRUE(BETWEEN(0, 25, 0));
    EXPECT_TRUE(BETWEEN(0, 25, 25));
    EXPECT_EQ(clampBetween(1, 10, 0), 1);
    EXPECT_EQ(clampBetween(1, 10, 99), 10);
    EXPECT_EQ(clampBetween(5, 1, 3), 5);   // low above high yields low
    // Quotients round up: 9/8 gives 2, and -5/8 gives 0 because zero is the next whole number
    // above -0.625.
    struct { int a, b, expected; } cases[] = {{0, 8, 0}, {-5, 8, 0}, {8, 8, 1}, {9, 8, 2}, {1, 8, 1}, {16, 8, 2}};
    for (auto& c : cases)
        EXPECT_EQ(ceilDiv(c.a, c.b), c.expected) << c.a << "/" << c.b;
    // Only zero or non-zero matters, so 3 and -1 agree.
    EXPECT_TRUE(sameTruth(0, 0));
    EXPECT_TRUE(sameTruth(3, -1));
    EXPECT_FALSE(sameTruth(0, 2));
}

TEST(RowColTest, PackingEndsAndOverlap)
{
    RowCol p;
    // The row is the high byte and the column the low one: 0x0A05 is row 10, column 5, or 10 * 256
    // + 5 = 2565.
    p.setPacked(0x0A05);
    EXPECT_EQ(p, RowCol(10, 5));
    EXPECT_EQ(RowCol(10, 5).packed(), 2565);
    EXPECT_EQ(RowCol(0x0A05), RowCol(10, 5));

    RowCol end;
    // The size is given as width, then height, and the end is the last cell inside: row 2 + 4 - 1
    // = 5, column 3 + 10 - 1 = 12.
    end.setEnd(RowCol(2, 3), 10, 4);
    EXPECT_EQ(end, RowCol(5, 12));

    // Touching in one corner cell overlaps; merely adjacent does not.
    EXPECT_TRUE(rectanglesOverlap(RowCol(1, 1), RowCol(5, 10), RowCol(5, 10), RowCol(8, 20)));
    EXPECT_FALSE(rectanglesOverlap(RowCol(1, 1), RowCol(5, 10), RowCol(1, 11), RowCol(5, 20)));

    RowCol special;
    // A pair can carry a special code in place of a position; an ordinary position reports 0.
    special.makeSpecial(-2);
    EXPECT_EQ(special.specialCode(), -2);
    EXPECT_EQ(RowCol(3, 4).specialCode(), 0);

    ufcb unit;
    // Here rows come first in the size. The last cell inside the window is row 2 + 10 - 1 = 11,
    // column 3 + 40 - 1 = 42.
    unit.ufwinorg.set(2, 3);
    unit.ufwinsize.set(10, 40);
    RowCol last;
    EXPECT_EQ(unitWindowEnd(last, &unit), RowCol(11, 42));
}

TEST(KeyCodes, SpecialKeys)
{
    // A special key has its number in the high byte and a zero low byte: 3 * 256 = 768. A plain
    // character such as 65 is not special, and neither is 0.
    EXPECT_EQ(makeSpecialKeyCode(3), 768);
    EXPECT_TRUE(isSpecialKeyCode(768));
    EXPECT_FALSE(isSpecialKeyCode(65));
    EXPECT_FALSE(isSpecialKeyCode(0));
}

TEST(CharacterClasses, LineDrawAndAttributeCodes)
{
    // Line-drawing characters run from 176 to 223, and the attribute codes follow directly from
    // 224 to 239.
    EXPECT_FALSE(isLineDrawChar(175));
    EXPECT_TRUE(isLineDrawChar(176));
    EXPECT_TRUE(isLineDrawChar(223));
    EXPECT_TRUE(isLineDrawChar(0x1B0));   // only the low byte counts
    EXPECT_TRUE(isAttributeCodeChar(224));
    EXPECT_TRUE(isAttributeCodeChar(239));
    EXPECT_FALSE(isAttributeCodeChar(240));
}

TEST(FileNumbers, Classes)
{
    // User numbers are not one unbroken range: 0 and 254 belong to them, 250 does not.
    EXPECT_FALSE(isInternalUnitNumber(254));
    EXPECT_TRUE(isUserUnitNumber(254));
    EXPECT_FALSE(isUserUnitNumber(250));
    EXPECT_TRUE(isInternalUnitNumber(200));
    EXPECT_FALSE(isUserUnitNumber(1000));
    EXPECT_TRUE(isUserUnitNumber(0));
    // The byte splits into two parts that add up to it again: 0xC0 + 5 = 0xC5.
    EXPECT_EQ(codeByteValue(0xC5), 5);
    EXPECT_EQ(codeBytePointerBits(0xC5), 0xC0);
}

TEST(FontFlagsTest, Merge)
{
    // Merging fills only what is unset. Id 0 counts as unset and becomes 7. BOLD keeps the
    // fallback's LIGHT out, since both are weights, while LARGE and UNDER find their groups empty
    // and are taken over.
    FontFlags bold(0, FONT_BOLD);
    FontFlags fallback(7, FONT_LIGHT | FONT_LARGE | FONT_UNDER);
    FontFlags merged = bold.merge(fallback);
    EXPECT_EQ(merged.fontId(), 7);
    EXPECT_EQ(merged.getStyle(), FONT_BOLD | FONT_LARGE | FONT_UNDER);

    // An id already set stays, and SMALL shuts out LARGE in the same way.
    FontFlags small(3, FONT_SMALL);
    FontFlags other(7, FONT_LARGE | FONT_WIDTH);
    merged = small.merge(other);
    EXPECT_EQ(merged.fontId(), 3);
    EXPECT_EQ(merged.getStyle(), FONT_SMALL | FONT_WIDTH);
}

// A font reference whose id change must be seen by assign but not by copyFrom.
class CountingFont : public FontFlags {
public:
    int setCalls = 0;
    // Calling the base keeps the id stored, so the font still behaves normally while the calls are
    // counted.
    void setFontId(int16_t id) override { setCalls++; FontFlags::setFontId(id); }
};

TEST(FontFlagsTest, AssignMovesReferenceCopyDoesNot)
{
    CountingFont font;
    // copyFrom stores the id without going through the virtual setFontId; assign goes through it
    // exactly once.
    font.copyFrom(FontFlags(4, FONT_ITAL));
    EXPECT_EQ(font.setCalls, 0);
    EXPECT_EQ(font.fontId(), 4);
    font.assign(FontFlags(5, FONT_BOLD));
    EXPECT_EQ(font.setCalls, 1);
    EXPECT_TRUE(font.equals(FontFlags(5, FONT_BOLD)));
}

TEST(FontFlagsTest, SerialisedForm)
{
    uint8_t buffer[8] = {};
    SerialCursor out(buffer, sizeof(buffer));
    FontFlags font(0x0102, static_cast<int16_t>(FONT_BOLD | FONT_UNDER));
    EXPECT_EQ(serializeFontFlags(&font, &out), 4);
    // Two bytes of font id, high byte first, then two bytes of style.
    const uint8_t expected[] = {0x01, 0x02, 0x24, 0x00};
    EXPECT_EQ(memcmp(buffer, expected, 4), 0);
    EXPECT_EQ(out.offset, 4);

    FontFlags back;
    SerialCursor in(buffer, 4);
    // Success returns the object that was passed in; a length of 0 returns null.
    EXPECT_EQ(deserializeFontFlags(&back, &in, 4), &back);
    EXPECT_TRUE(back.equals(font));

    SerialCursor none(buffer, 4);
    EXPECT_EQ(deserializeFontFlags(&back, &none, 0), nullptr);
    EXPECT_EQ(none.offset, 0);   // length 0 reads nothing
    SerialCursor empty(buffer, 4);
    // A null font writes nothing and reports 0 bytes.
    EXPECT_EQ(serializeFontFlags(nullptr, &empty), 0);
}

TEST(AttributeTest, ColoursFromFlags)
{
    struct {
        int32_t flags;
        int32_t foreground, background;   // palette slots, or -1 for the RGB word
    } cases[] = {
        {0x40000 | 0x100000, 16, 17},           // PROTECT wins over RGB
        {0x00000021, 1, 2},                     // PC colours
        {0x1000 | 0x2000, 21, 20},              // Windows scheme
        {0x1000 | 0x2000 | 0x100, 25, 24},      // sunken
        {0x1000 | 0x2000 | 0x400 | 0x100, 19, 18},   // highlight wins over sunken
        {0x100000 | 0x200000, -1, -1},          // RGB words
    };
    for (auto& c : cases) {
        Attribute a;
        a.reset(c.flags);
        // Both RGB words are set in every case, so a palette slot in the result shows that the
        // flags decided. With flags 0x21 the low digit 1 is the foreground slot and the digit 2
        // the background slot.
        a.foreground = 0x123456;
        a.background = 0x654321;
        AttributeColor fg = a.foregroundColor(), bg = a.backgroundColor();
        if (c.foreground < 0) {
            EXPECT_TRUE(fg.isRgb);
            EXPECT_EQ(fg.value, 0x123456);
        } else {
            EXPECT_FALSE(fg.isRgb) << std::hex << c.flags;
            EXPECT_EQ(fg.value, c.foreground) << std::hex << c.flags;
        }
        if (c.background < 0) {
            EXPECT_TRUE(bg.isRgb);
            EXPECT_EQ(bg.value, 0x654321);
        } else {
            EXPECT_EQ(bg.value, c.background) << std::hex << c.flags;
        }
    }
}

TEST(AttributeTest, ClearKeepsFontCopyTakesIt)
{
    Attribute a;
    a.reset(0x21);
    a.font.copyFrom(FontFlags(3, FONT_BOLD));
    // Only the flags go to zero. The BOLD found in b at the end shows that the style survived
    // clear() and that copyFrom carries the font along.
    a.clear();
    EXPECT_EQ(a.flags, 0);
    EXPECT_EQ(a.font.fontId(), 3);
    Attribute b;
    b.copyFrom(a);
    EXPECT_EQ(b.font.getStyle(), FONT_BOLD);
}

TEST(CountedStrings, Conversions)
{
    uint8_t counted[16];
    EXPECT_EQ(cStringToCounted("abc", counted), 3);
    EXPECT_EQ(countedLength(counted), 3);
    // This conversion and duplicateCounted return new blocks which the caller must release with
    // ZV_FREE.
    char* text = countedToCString(counted);
    EXPECT_STREQ(text, "abc");
    ZV_FREE(text);
    void* copy = duplicateCounted(counted);
    EXPECT_EQ(memcmp(copy, counted, 5), 0);
    ZV_FREE(copy);
    // This variant writes into the caller's buffer, which needs room for the text and its
    // terminator; nothing is to be freed.
    char buffer[8];
    EXPECT_EQ(copyCountedToCString(counted, buffer), 3);
    EXPECT_STREQ(buffer, "abc");
}
