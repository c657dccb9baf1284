// Tests of terminal text output (the printing screen actions) without a window.
#include <gtest/gtest.h>

#include "link/screenactions.h"
#include "../terminalfixture.h"

using TerminalOutputTest = TerminalTest;

TEST_F(TerminalOutputTest, FieldIsPaddedWithBlanksInTheCurrentAttribute)
{
    terminalGrid->fill(0, 0, 20, 'x', nullptr);
    // The two characters and eight blanks cover columns 2 to 11, so column 12 keeps its fill and
    // becomes the output position.
    printWith(SCREEN_PRINT_ATTRIBUTE, RowCol(0, 2), 10, "ab", 0x4F);
    EXPECT_EQ(text(0, 0, 14), "xxab        xx");
    EXPECT_EQ(flagsAt(0, 11), 0x4F);
    EXPECT_EQ(flagsAt(0, 12), 0x07);
    EXPECT_EQ(unit.ufoutpos, 12);
}

TEST_F(TerminalOutputTest, BellBackspaceCarriageReturnAndLineFeed)
{
    // The literal is split after \x07 because the c would otherwise be read as another hex digit.
    // All ten characters count against the width, controls included, so no padding follows F. The
    // line feed also returns to column 0: E leaves column 1, yet F lands in column 0.
    print(RowCol(3, 5), 10, "ab\x07" "c\bd\rE\nF");
    EXPECT_EQ(bellsHeard, 1);
    EXPECT_EQ(text(3, 0, 9), "E    abd ");
    EXPECT_EQ(text(4, 0, 2), "F ");
    EXPECT_EQ(unit.uflastControl, 10);
    EXPECT_EQ(unit.ufoutpos, 4 * 80 + 1);
}

TEST_F(TerminalOutputTest, TabStopsMustLieBeforeTheRowEnd)
{
    terminalGrid->fill(1, 0, 80, 'x', nullptr);
    print(RowCol(1, 71), 2, "\tZ");
    EXPECT_EQ(text(1, 71, 2), " Z");   // one blank to column 72
    // From column 72 on, the next multiple of 8 is 80, already past the row, so the tab leaves the
    // position where it was.
    for (int column = 72; column < 80; column++) {
        unit.ufoutpos = 0;
        print(RowCol(2, column), 1, "\t");
        EXPECT_EQ(unit.ufoutpos, 2 * 80 + column) << column;
    }
    EXPECT_EQ(text(2, 72, 8), "        ");
}

TEST_F(TerminalOutputTest, FormFeedClearsTheWindowAndGoesToItsLastRow)
{
    window(2, 10, 4, 20);
    terminalGrid->fill(0, 0, 24 * 80, 'x', nullptr);
    print(RowCol(1, 1), 1, "\f");
    // The window spans columns 10 to 29, so the x in columns 9 and 30 must survive.
    EXPECT_EQ(text(2, 9, 22), "x                    x");
    EXPECT_EQ(text(5, 10, 20), std::string(20, ' '));
    EXPECT_EQ(flagsAt(4, 15), 0x1F);   // the window attribute
    EXPECT_EQ(unit.ufoutpos, 5 * 80 + 10);
    EXPECT_EQ(unit.uflastControl, 12);
    EXPECT_EQ(unit.ufcursor, RowCol(0, 0));
}

TEST_F(TerminalOutputTest, AttributeCodesTakeACellAndChangeTheRest)
{
    screenSettings().screenH.flags = 0x400;
    // Six cells are used: the escape and its attribute byte share one, and \xE4 takes another.
    print(RowCol(0, 0), 6, "a\033\x70" "b\xE4" "cd");
    EXPECT_EQ(text(0, 0, 6), "a b cd");
    EXPECT_EQ(flagsAt(0, 0), 0x07);
    EXPECT_EQ(flagsAt(0, 1), 0x70);   // the code's own cell, blank in the new look
    EXPECT_EQ(flagsAt(0, 2), 0x70);
    EXPECT_EQ(flagsAt(0, 4), 0x407);   // SCREEN N merged with SCREEN H
    EXPECT_EQ(flagsAt(0, 5), 0x407);
}

TEST_F(TerminalOutputTest, AttributeForCodeCombinesTheScreenAttributes)
{
    struct Case { int code, flags; };
    // The bits combine: 15 gives 0x70 from 8, plus 0x08 from 4, 0x80 from 2 and 0x01 from 1, which
    // is 0xF9.
    const Case cases[] = {{0, 0x07}, {4, 0x0F}, {8, 0x70}, {1, 0x01}, {2, 0x87}, {12, 0x78}, {15, 0xF9}};
    for (const Case& c : cases)
        EXPECT_EQ(attributeForCode(c.code).flags, c.flags) << c.code;
}

TEST_F(TerminalOutputTest, OtherControlBytesShowAsGlyphs)
{
    print(RowCol(0, 0), 3, std::string("\x01\x0B\x1D", 3));
    EXPECT_EQ(text(0, 0, 3), std::string("\x01\x0B\x1D", 3));
}

TEST_F(TerminalOutputTest, WrapsAtTheWindowEdgeAndScrollsAtItsBottom)
{
    window(0, 0, 2, 5);
    print(RowCol(0, 0), 5, "top");
    // Of the width of 8, abcde takes five, the line feed one and fg two, so h is cut off.
    print(RowCol(1, 0), 8, "abcde\nfgh");
    // The line feed right after the wrap is swallowed (and takes a cell).
    EXPECT_EQ(text(0, 0, 5), "abcde");
    EXPECT_EQ(text(1, 0, 5), "fg   ");
    EXPECT_EQ(unit.ufoutpos, 80 + 2);
}

TEST_F(TerminalOutputTest, TextFillingTheWindowsLastCellDoesNotScroll)
{
    window(0, 0, 2, 5);
    print(RowCol(0, 0), 5, "top");
    print(RowCol(1, 0), 5, "abcde");
    EXPECT_EQ(text(0, 0, 3), "top");
    // The position rests one past the window's last column; the scroll waits for further output.
    EXPECT_EQ(unit.ufoutpos, 80 + 5);
}

TEST_F(TerminalOutputTest, LineFeedAtTheBottomScrolls)
{
    window(0, 0, 2, 5);
    print(RowCol(0, 0), 5, "one");
    // Seven characters leave two blanks of padding, which end exactly at the window's last cell
    // and so cause no second scroll.
    print(RowCol(1, 0), 9, "two\nsix");
    EXPECT_EQ(text(0, 0, 5), "two  ");
    EXPECT_EQ(text(1, 0, 5), "six  ");
}

TEST_F(TerminalOutputTest, ClearingPrintBlanksRowEndsAndTheRestOfTheWindow)
{
    window(0, 0, 3, 6);
    terminalGrid->fill(0, 0, 3 * 80, 'x', nullptr);
    printWith(SCREEN_PRINT_CLEARING, RowCol(0, 0), 6, "ab\ncd", 0x07);
    EXPECT_EQ(text(0, 0, 7), "ab    x");
    EXPECT_EQ(text(1, 0, 7), "cd    x");
    EXPECT_EQ(text(2, 0, 7), "      x");
}

TEST_F(TerminalOutputTest, CountedTextAndHotSpot)
{
    // The text starts with a two-byte length, low byte first.
    char counted[2 + 3] = {3, 0, 'a', 'b', 'c'};
    screenPrint(&unit, SCREEN_PRINT_COUNTED, RowCol(6, 0), {.text = counted, .count = 3, .hotSpot = 0x4400});
    EXPECT_EQ(text(6, 0, 3), "abc");
    EXPECT_EQ(terminalGrid->hotSpotAt(6, 2), 0x4400);
    // No room left on the row: nothing at all happens.
    unit.ufoutpos = 7;
    window(0, 0, 24, 10);
    // Column 10 is just past the ten-column window, so the marker value 7 must remain.
    print(RowCol(0, 10), 3, "zzz");
    EXPECT_EQ(unit.ufoutpos, 7);
}
