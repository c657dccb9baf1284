// Tests of the screen-action dispatcher on a grid without a window.
#include <cstring>

#include <gtest/gtest.h>

#include "core/countedtext.h"
#include "core/zvalloc.h"
#include "gui/toolkit/terminalfonts.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "../terminalfixture.h"

using ScreenActionTest = TerminalTest;

TEST_F(ScreenActionTest, ScreenSizeIsPacked)
{
    // The answer is the last row and column, not the counts: an 80 × 24 screen gives 23 * 256 +
    // 79, and 25 rows of 132 give 24 * 256 + 131 = 6275. It describes the whole screen, so a null
    // unit gets the same number.
    EXPECT_EQ(screenCommand(&unit, SCREEN_SIZE), 23 * 256 + 79);
    makeScreen(25, 132);
    EXPECT_EQ(screenCommand(&unit, SCREEN_SIZE), 6275);
    EXPECT_EQ(screenCommand(nullptr, SCREEN_SIZE), 6275);
}

TEST_F(ScreenActionTest, CharacterInLastWindowColumnMovesCursorToNextRow)
{
    // The window starts at screen cell (5, 10) with 6 rows of 20 columns, so the window's (2, 19)
    // is screen cell (7, 29). Returned positions and ufcursor count from the window, while the
    // grid's caret counts from the screen.
    window(5, 10, 6, 20);
    int packed = screenCells(&unit, SCREEN_WRITE_CHAR, RowCol(2, 19), {.character = 'Q'});
    EXPECT_EQ(packed, 3 * 256);
    EXPECT_EQ(text(7, 29, 1), "Q");
    EXPECT_EQ(unit.ufcursor, RowCol(3, 0));
    EXPECT_EQ(terminalGrid->caretPosition(), RowCol(8, 10));
    EXPECT_EQ(screenCells(&unit, SCREEN_WRITE_CHAR, cursorCode(), {.character = 'R'}), 3 * 256 + 1);
    EXPECT_EQ(text(8, 10, 1), "R");
    // Reading the caret answers in screen cells: (8, 11) here, where the write before it returned
    // the window's (3, 1).
    EXPECT_EQ(screenCommand(&unit, SCREEN_READ_CARET), 8 * 256 + 11);
}

TEST_F(ScreenActionTest, ReadBackGivesEscapeWithItsAttributeByte)
{
    Attribute a;
    a.flags = 0x1234;
    terminalGrid->putText(0, 3, 3, reinterpret_cast<const uint8_t*>("A\033B"), a, 0);
    char buffer[2 + 10];
    setCountedLength(buffer, 10);
    // Three cells give four characters, because the escape is followed by the low byte of its
    // flags, 0x34 out of 0x1234.
    EXPECT_EQ(screenReadText(&unit, RowCol(0, 3), 3, buffer), 4);
    // The literal is split because \x34B would be read as a single hex escape.
    EXPECT_EQ(std::string(buffer + 2, 4), std::string("A\033\x34" "B"));
    // A buffer that fills first: the count is negative and nothing overflows.
    setCountedLength(buffer, 2);
    // Two length bytes and two characters end at index 3, so index 4 is the first byte a too long
    // copy would hit.
    buffer[4] = 'x';
    EXPECT_EQ(screenReadText(&unit, RowCol(0, 3), 3, buffer), -1);
    EXPECT_EQ(buffer[4], 'x');
}

TEST_F(ScreenActionTest, FlagBitFollowsThePosition)
{
    // Only the top bit changes, 0x01 to 0x81 and back; the low bit set beforehand must survive
    // both calls.
    unit.ufflagByte = 0x01;
    screenUnitFlag(&unit, true);
    EXPECT_EQ(unit.ufflagByte, 0x81);
    screenUnitFlag(&unit, false);
    EXPECT_EQ(unit.ufflagByte, 0x01);
}

TEST_F(ScreenActionTest, FillWrapsToWindowsLeftColumn)
{
    window(2, 30, 5, 20);
    // Column 15 of 20 leaves five cells on the first row, screen columns 45 to 49; the other five
    // go to columns 30 to 34 of the next row. The blanks read on either side show that nothing
    // spills out of the window.
    screenCells(&unit, SCREEN_FILL_CHARACTERS, RowCol(0, 15), {.count = 10, .character = '#'});
    EXPECT_EQ(text(2, 45, 6), "##### ");
    EXPECT_EQ(text(3, 29, 7), " ##### ");
    Attribute reverse;
    reverse.flags = 0x70;
    // Attributes wrap the same way: columns 48 and 49, then 30 and 31 one row down.
    screenCells(&unit, SCREEN_FILL_ATTRIBUTES, RowCol(0, 18), {.count = 4, .attribute = &reverse});
    EXPECT_EQ(flagsAt(2, 49), 0x70);
    EXPECT_EQ(flagsAt(2, 50), 0x07);
    EXPECT_EQ(flagsAt(3, 31), 0x70);
    EXPECT_EQ(flagsAt(3, 32), 0x07);
}

TEST_F(ScreenActionTest, ContinueCodeAtWindowEndScrollsFirst)
{
    window(0, 0, 3, 10);
    print(RowCol(0, 0), 10, "top");
    print(RowCol(2, 0), 10, "0123456789");
    // The position counts cells of the 80-column screen, not of the 10-column window, so the end
    // of row 2 is 170.
    EXPECT_EQ(unit.ufoutpos, 2 * 80 + 10);   // just past the last cell, no scroll yet
    EXPECT_EQ(text(0, 0, 3), "top");
    // The scroll held back above happens now, before the text is written: the digits move up to
    // row 1 and the new text takes the freed row 2.
    print(continueCode(), 3, "new");
    EXPECT_EQ(text(0, 0, 3), "   ");
    EXPECT_EQ(text(1, 0, 10), "0123456789");
    EXPECT_EQ(text(2, 0, 3), "new");
    // Output that ended at a row's end of a narrow window goes on at the next row.
    print(RowCol(0, 0), 10, "abcdefghij");
    print(continueCode(), 2, "kl");
    EXPECT_EQ(text(1, 0, 2), "kl");
}

TEST_F(ScreenActionTest, ClearWindowAndClearBox)
{
    window(1, 1, 2, 5);
    terminalGrid->fill(0, 0, 240, 'x', nullptr);
    // Two rows of five columns from (1, 1) are blanked, leaving the x at columns 0 and 6. The
    // position passed in is returned and places the caret, at (2, 3) on the screen.
    EXPECT_EQ(screenClearWindow(&unit, RowCol(1, 2), ScreenArea()), 1 * 256 + 2);
    EXPECT_EQ(text(1, 0, 7), "x     x");
    EXPECT_EQ(flagsAt(2, 5), 0x1F);
    EXPECT_EQ(terminalGrid->caretPosition(), RowCol(2, 3));
    // A box counts from the screen, not the window, and includes both corners: columns 70 to 72 of
    // row 0 are cleared although the window starts at (1, 1).
    screenClearWindow(&unit, RowCol(0, 0), ScreenArea::rectangle(RowCol(0 * 256 + 70), RowCol(0 * 256 + 72)));
    EXPECT_EQ(text(0, 69, 5), "x   x");
}

TEST_F(ScreenActionTest, SaveTwiceKeepsOnlySecondAndRestoreWithoutSaveDoesNothing)
{
    size_t before = zvAllocatedBlockCount();
    screenCommand(&unit, SCREEN_RESTORE);
    print(RowCol(0, 0), 5, "first");
    screenCommand(&unit, SCREEN_SAVE);
    size_t oneSaved = zvAllocatedBlockCount();
    print(RowCol(0, 0), 6, "second");
    screenCommand(&unit, SCREEN_SAVE);
    EXPECT_EQ(zvAllocatedBlockCount(), oneSaved);   // the first block was freed
    print(RowCol(0, 0), 6, "later");
    print(RowCol(23, 0), 6, "bottom");
    screenCommand(&unit, SCREEN_RESTORE);
    EXPECT_EQ(text(0, 0, 6), "second");
    EXPECT_EQ(text(23, 0, 6), "      ");   // the bottom row was blanked after the save
    // A restore uses up the save: the unit's pointer is cleared and the block count is back where
    // it began.
    EXPECT_EQ(unit.ufssave, nullptr);
    EXPECT_EQ(zvAllocatedBlockCount(), before);
}

TEST_F(ScreenActionTest, FontSpecifications)
{
    struct Case { const char* text; int result; };
    // Refused are a zero divisor, a missing slash, a non-numeric ratio and a 3-D font name of 32
    // characters.
    const Case cases[] = {
        {"ASPECT=4/3 Courier", 0},
        {"ASPECT=4/0 Courier", -1},
        {"ASPECT=4 3 Courier", -1},
        {"ASPECT=x/3 Courier", -1},
        {"3DFONT=ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", -1},
        {"3DFONT=Fixed3D", 0},
        {"STATUSLINE=Anything", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screenSetting(nullptr, SCREEN_FONT, c.text), c.result) << c.text;
    // Without a window the names are kept for later.
    EXPECT_STREQ(terminalFontName, "Courier");
    EXPECT_STREQ(threeDFontName, "Fixed3D");
    // The names are written back so that Courier and Fixed3D do not carry over into later tests.
    strcpy(terminalFontName, "SystemPC");
    threeDFontName[0] = 0;
}

TEST_F(ScreenActionTest, CaretShapeMinimumCellSizeAndResetToFullScreen)
{
    terminalGrid->setCellSize(8, 16);
    screenCommand(&unit, SCREEN_CARET_SHAPE);
    EXPECT_EQ(terminalGrid->caretHeight(), 2);
    screenCommand(&unit, SCREEN_CURSOR_ON);
    EXPECT_TRUE(terminalGrid->isCaretVisible());
    screenMinimumCellSize(&unit, 14, 7);
    EXPECT_EQ(minimumCellHeight, 14);
    EXPECT_EQ(minimumCellWidth, 7);
    window(3, 3, 4, 4);
    unit.ufoutpos = 99;
    screenCommand(&unit, SCREEN_RESET_CONSOLE);
    EXPECT_EQ(unit.ufwinorg, RowCol(0, 0));
    // The size holds counts, 24 and 80, unlike the last row and column that SCREEN_SIZE packs.
    EXPECT_EQ(unit.ufwinsize, RowCol(24, 80));
    EXPECT_EQ(unit.ufoutpos, 0);
}

TEST_F(ScreenActionTest, TheProgramSideReadsTextBackAndAPrintLeavesItsTextAlone)
{
    Attribute a;
    terminalGrid->putText(2, 0, 5, reinterpret_cast<const uint8_t*>("HELLO"), a, 0);
    uint8_t counted[2 + 10];
    setCountedLength(counted, 10);
    // The result, 5, is the only sign of how much text arrived, since the buffer's own length
    // stays 10.
    EXPECT_EQ(remoteScreenReadText(&unit, RowCol(2, 0), 5, counted), 5);
    ASSERT_EQ(countedLength(counted), 10);   // the buffer comes back whole
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(counted + 2), 5), "HELLO");
    // A counted print sends its text and takes nothing back into it.
    uint8_t shown[2 + 3] = {0, 0, 'A', 'B', 'C'};
    setCountedLength(shown, 3);
    remoteScreenPrint(&unit, SCREEN_PRINT_COUNTED, RowCol(3, 0), {.text = countedAsText(shown), .count = 3});
    EXPECT_EQ(text(3, 0, 3), "ABC");
    EXPECT_EQ(countedLength(shown), 3);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(shown + 2), 3), "ABC");
}

TEST_F(ScreenActionTest, InsertReadsTheAttributeFirst)
{
    Attribute a;
    a.flags = 0x4E;
    terminalGrid->putText(4, 0, 4, reinterpret_cast<const uint8_t*>("abcd"), a, 0);
    Attribute read;
    // Besides reading the flags, the call moves the two cells b and c one to the right, over the
    // d, and blanks column 1.
    screenReadAttribute(&unit, RowCol(4, 1), 2, &read);
    EXPECT_EQ(read.flags, 0x4E);
    EXPECT_EQ(text(4, 0, 5), "a bc ");   // the field's last character is lost
    // The delete works on three cells from column 1: the blank goes, b and c move left, and a
    // blank fills the third.
    screenCells(&unit, SCREEN_DELETE_CHAR, RowCol(4, 1), {.count = 3});
    EXPECT_EQ(text(4, 0, 5), "abc  ");
}

using ScreenActionDeathTest = TerminalTest;

TEST_F(ScreenActionDeathTest, UnknownActionAndMissingAttributeAreAssertions)
{
    // In this style googletest starts the test binary anew for each death check instead of
    // continuing in a forked copy. The second argument of EXPECT_DEATH is matched against the
    // child's error output.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(screenAction(&unit, 999, ScreenActionMessage()), "INVALID SCREEN ACTION");
    EXPECT_DEATH(screenPrint(&unit, SCREEN_PRINT_ATTRIBUTE, RowCol(), {.text = "abc", .count = 3}), "parmbAttributes");
}
