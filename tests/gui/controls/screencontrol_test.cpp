// screencontrol_test.cpp - screen controls in character mode: the cells
// they print, scroll, mark and read back on the terminal grid, their data,
// and the list of linked controls.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/countedtext.h"
#include "core/zvalloc.h"
#include "gui/models/fieldspec.h"
#include "gui/controls/screencontrol.h"
#include "link/fieldsconfig.h"
#include "screen/controltypes.h"
#include "../terminalfixture.h"

namespace {

// Runs the controls on the terminal grid alone, with GUI mode off. The configuration is global, so
// the two settings that the tests change are saved and put back.
class ScreenControls : public TerminalTest {
protected:
    void SetUp() override
    {
        TerminalTest::SetUp();
        savedHilite = Clientfieldsconfig.dataHilite;
        savedGui = Clientfieldsconfig.guiFlags;
        Clientfieldsconfig.guiFlags = static_cast<uint8_t>(savedGui & ~GUI_ON);
    }
    void TearDown() override
    {
        // The controls go first, while the terminal of the base class still exists.
        destroyAllLinkedControls();
        Clientfieldsconfig.dataHilite = savedHilite;
        Clientfieldsconfig.guiFlags = savedGui;
        TerminalTest::TearDown();
    }
    // A command-mode control of window 0 on one row, holding the text.
    LinkedScreenControl* field(int row, int column, int length, int capacity, const std::string& text,
                               int alignment = ALIGN_LEFT, int key = 0)
    {
        // The length is what the cells show and the capacity what the data can hold, so a field
        // may have more text than cells. That is what the scrolling tests need.
        auto* control = new LinkedScreenControl(nullptr, 0, row, column, length, 1, length, capacity, key,
                                                CONTROL_PLAIN, nullptr, true, alignment, -1, false);
        setText(control, text);
        control->showControl(&unit);
        return control;
    }
    static void setText(ScreenControl* control, const std::string& text)
    {
        // The text goes behind the two-byte length and must fit the control's capacity, as nothing
        // is checked here.
        memcpy(control->data + 2, text.data(), text.size());
        setCountedLength(control->data, static_cast<int>(text.size()));
    }
    static std::string dataOf(const ScreenControl* control)
    {
        // Just the bytes covered by the stored length, so what may lie behind them in the buffer
        // is not compared.
        return std::string(reinterpret_cast<const char*>(control->dataBytes()), control->dataLength());
    }

    uint8_t savedHilite = 0, savedGui = 0;
};

TEST_F(ScreenControls, AlignedDataLeavesTheLeadBlank)
{
    // Three letters in ten cells leave 7 blanks. Right alignment puts all 7 in front, centring 7 /
    // 2 = 3 in front and 4 behind. Suspended alignment shows the data from the left, as does an
    // alignment meant for other modes.
    const struct { int alignment; bool suspended; const char* cells; } cases[] = {
        {ALIGN_LEFT, false, "abc       "},
        {ALIGN_RIGHT, false, "       abc"},
        {ALIGN_CENTRE, false, "   abc    "},
        {ALIGN_RIGHT, true, "abc       "},
        {TEXT_ALIGN_CENTRE, false, "abc       "},   // not a character-mode alignment
    };
    for (const auto& c : cases) {
        // The row is filled first, so blanks really come from the field and the # on either side
        // shows that it wrote no further than its ten cells.
        print(RowCol(2, 0), 80, std::string(80, '#'));
        ScreenControl* control = field(2, 5, 10, 10, "abc", c.alignment, 0x0500);
        control->alignmentSuspended = c.suspended;
        EXPECT_EQ(control->showFieldData(&unit), 1);
        EXPECT_EQ(text(2, 5, 10), c.cells) << c.alignment << " " << c.suspended;
        EXPECT_EQ(text(2, 4, 1), "#");
        EXPECT_EQ(text(2, 15, 1), "#");
        // A click on the field's cells gives its key.
        EXPECT_EQ(terminalGrid->hotSpotAt(2, 9), 0x0500);
        // The next case uses the same cells, so this control must leave the list first.
        control->destroy();
    }
}

TEST_F(ScreenControls, ANotShownControlDrawsNothing)
{
    auto* control = new LinkedScreenControl(nullptr, 0, 1, 0, 5, 1, 5, 5, 0, CONTROL_PLAIN, nullptr, true, 0, -1, false);
    setText(control, "hello");
    // The result 0 means nothing was drawn, and the cells stay untouched until showControl.
    EXPECT_EQ(control->showFieldData(&unit), 0);
    EXPECT_EQ(text(1, 0, 5), "     ");
    control->showControl(&unit);
    EXPECT_EQ(control->showFieldData(&unit), 1);
    EXPECT_EQ(text(1, 0, 5), "hello");
}

TEST_F(ScreenControls, OverflowMarksShowDataBeyondTheField)
{
    ScreenControl* control = field(3, 5, 5, 12, "abcdefghij");
    control->showFieldData(&unit);
    // Column 4 is for the left mark and column 10 for the right one. At offset 0 only the right
    // mark shows, as 0 + 5 is less than the 10 bytes of data.
    EXPECT_EQ(text(3, 4, 7), " abcde\x10");
    control->scrollTo(&unit, 3);
    // At offset 3 text is hidden on both sides, since 3 + 5 = 8 is still less than 10. At offset 5
    // the last byte is visible and the right mark goes away.
    EXPECT_EQ(text(3, 4, 7), "\x11" "defgh\x10");
    control->scrollTo(&unit, 5);
    EXPECT_EQ(text(3, 4, 7), "\x11" "fghij ");
    // Past the end of the data the cells are blank, read from no further
    // than the capacity.
    control->scrollTo(&unit, 8);
    // Offset 8 leaves i and j. Five cells from there would reach index 13, beyond the capacity of
    // 12.
    EXPECT_EQ(text(3, 4, 7), "\x11ij    ");
}

TEST_F(ScreenControls, RightMarkSkipsACellHolding254)
{
    print(RowCol(4, 10), 1, "\xFE");
    ScreenControl* control = field(4, 5, 5, 12, "abcdefghij");
    control->showFieldData(&unit);
    // The cell at column 10 keeps its 254 and the mark stands two columns further, at 12.
    EXPECT_EQ(text(4, 10, 3), "\xFE \x10");
    // At the window's edge there is no room for a mark.
    ScreenControl* edge = field(5, 75, 5, 12, "abcdefghij");
    edge->showFieldData(&unit);
    // The field ends in column 79, the last one, so the hidden text on its right goes without a
    // mark.
    EXPECT_EQ(text(5, 74, 6), " abcde");
}

TEST_F(ScreenControls, PlacingTheCursorScrollsTheFieldToIt)
{
    ScreenControl* control = field(6, 10, 5, 12, "abcdefghij");
    control->placeCursorAtIndex(&unit, 7);
    // The smallest scroll that shows index 7 in five cells is 7 - 5 + 1 = 3, which puts the caret
    // in the last cell, column 10 + 4.
    EXPECT_EQ(control->scrollOffset, 3);
    EXPECT_EQ(text(6, 10, 5), "defgh");
    EXPECT_EQ(terminalGrid->caretPosition(), RowCol(6, 14));
    control->placeCursorAtIndex(&unit, 1);
    // Index 1 lies left of the view, so the view moves back until it starts there and the caret is
    // in the first cell.
    EXPECT_EQ(control->scrollOffset, 1);
    EXPECT_EQ(text(6, 9, 7), "\x11" "bcdef\x10");
    EXPECT_EQ(terminalGrid->caretPosition(), RowCol(6, 10));
}

TEST_F(ScreenControls, MarkingRepaintsTheCellsThatChange)
{
    Clientfieldsconfig.dataHilite = 2;
    ScreenControl* control = field(7, 0, 8, 8, "abcdefgh");
    Attribute normal;
    // The extra font flag must be carried into the highlight attribute too, as the check below
    // compares all the flags.
    normal.flags = 0x07 | ATTR_FONT;
    control->showFieldData(&unit);
    control->paintFieldAttributes(&unit, normal);
    EXPECT_EQ(control->highlightAttribute.flags, 0x3400 | ATTR_FONT);
    // One letter for each cell: M for marked, a dot for normal, and a question mark for flags that
    // are neither, so a cell painted wrongly shows in the result.
    auto marked = [&] {
        std::string cells;
        for (int c = 0; c < 8; c++)
            cells += flagsAt(7, c) == control->highlightAttribute.flags ? 'M'
                     : flagsAt(7, c) == normal.flags                    ? '.'
                                                                        : '?';
        return cells;
    };
    EXPECT_EQ(marked(), "........");
    // The end is not part of the range: 2 to 5 marks the cells 2, 3 and 4.
    control->setMarkedRange(&unit, 2, 5);
    EXPECT_EQ(marked(), "..MMM...");
    // The start stays at 2 and only the end moves, to 7.
    control->extendMarkTo(&unit, 0, 7);
    EXPECT_EQ(marked(), "..MMMMM.");
    // Ends given in reverse are put in order, so markStart is 3 and markEnd 6. Cell 2 goes back to
    // normal and cells 3 to 5 stay marked.
    control->setMarkedRange(&unit, 6, 3);
    EXPECT_EQ(marked(), "...MMM..");
    EXPECT_EQ(control->markStart(), 3);
    EXPECT_EQ(control->markEnd(), 6);
    // Equal ends make an empty range, which counts as not marked and repaints the cells still
    // highlighted.
    control->setMarkedRange(&unit, 5, 5);
    EXPECT_FALSE(control->isMarked());
    EXPECT_EQ(marked(), "........");
    EXPECT_EQ(text(7, 0, 8), "abcdefgh");
}

TEST_F(ScreenControls, HighlightFollowsDataHilite)
{
    Attribute normal;
    normal.flags = 0x1E | ATTR_PROTECT | ATTR_FG_RGB;
    // Settings 0 and 3 swap the two colours, so 0x1E becomes 0xE1. Setting 2 gives 0x3400 whatever
    // the colours are. The RGB flag is dropped, since it would no longer fit the new colours,
    // while the protection is kept.
    const struct { uint8_t setting; int32_t flags; } cases[] = {
        {0, 0xE1 | ATTR_PROTECT}, {3, 0xE1 | ATTR_PROTECT}, {2, 0x3400 | ATTR_PROTECT},
    };
    auto* control = new LinkedScreenControl(nullptr, 0, 0, 0, 1, 1, 1, 1, 0, CONTROL_PLAIN, nullptr, true, 0, -1, false);
    for (const auto& c : cases) {
        Clientfieldsconfig.dataHilite = c.setting;
        control->setAttributes(normal);
        EXPECT_EQ(control->highlightAttribute.flags, c.flags) << int(c.setting);
    }
    // Setting 1 takes the colours from the configured attribute instead of working them out, and
    // still keeps the field's protection.
    Clientfieldsconfig.dataHilite = 1;
    Clientfieldsconfig.dataHiliteAttribute.flags = 0x4F;
    control->setAttributes(normal);
    EXPECT_EQ(control->highlightAttribute.flags, 0x4F | ATTR_PROTECT);
    // Invisible fields stay invisible when marked.
    normal.flags = 0x17 | ATTR_I;
    control->setAttributes(normal);
    EXPECT_EQ(control->highlightAttribute.flags, normal.flags);
}

TEST_F(ScreenControls, InvisibleRangeIsTextInTheBackgroundColour)
{
    ScreenControl* control = field(8, 0, 4, 4, "pass");
    Attribute invisible;
    invisible.flags = 0x17 | ATTR_I;
    control->paintFieldAttributes(&unit, invisible);
    // The background 1 is used for the text as well, which gives 0x11 on the screen. The control
    // itself keeps the attribute as it was given.
    EXPECT_EQ(flagsAt(8, 0), 0x11);
    EXPECT_EQ(control->normalAttribute.flags, invisible.flags);
}

TEST_F(ScreenControls, DataIsInsertedOverwrittenAndTruncated)
{
    ScreenControl* control = field(9, 0, 6, 6, "abcdef");
    control->putDataAt(&unit, reinterpret_cast<const uint8_t*>("XY"), 2, 2, false);
    // Inserting two bytes at index 2 would give abXYcdef. The capacity is 6, so the last two are
    // lost.
    EXPECT_EQ(dataOf(control), "abXYcd");
    EXPECT_EQ(text(9, 0, 6), "abXYcd");
    // The last argument chooses overwriting: the byte at index 5 is replaced and nothing moves.
    control->putDataAt(&unit, reinterpret_cast<const uint8_t*>("Z"), 1, 5, true);
    EXPECT_EQ(dataOf(control), "abXYcZ");
    control->truncateDataAt(&unit, 3);
    EXPECT_EQ(dataOf(control), "abX");
    // The cells behind the new end are repainted as blanks, or the old letters would stay on the
    // screen.
    EXPECT_EQ(text(9, 0, 6), "abX   ");
    // Data past the capacity is cut, never written beyond it.
    control->putDataAt(&unit, reinterpret_cast<const uint8_t*>("12345678"), 8, 2, true);
    // From index 2 there is room for 6 - 2 = 4 of the eight bytes.
    EXPECT_EQ(dataOf(control), "ab1234");
    // The first byte after the length word and the six data bytes is still zero, so the cut came
    // before the write.
    EXPECT_EQ(control->data[2 + 6], 0);
    // An index far beyond the data and the capacity changes nothing.
    control->putDataAt(&unit, reinterpret_cast<const uint8_t*>("9"), 1, 40, true);
    EXPECT_EQ(dataOf(control), "ab1234");
    // Bytes 5 show as blanks.
    setText(control, "a\x05z");
    control->showFieldData(&unit);
    EXPECT_EQ(text(9, 0, 6), "a z   ");
    // Showing the field has replaced the byte 5 in the data itself, not only on the screen.
    EXPECT_EQ(dataOf(control), "a z");
}

TEST_F(ScreenControls, TrimmedLengthStopsAtTheFirstSignificantByte)
{
    // The bytes are counted back from the end over blanks and certain control bytes, while 1 and 7
    // count as data. Each string is given its size, because one of them has a zero byte inside.
    const struct { std::string bytes; int32_t length; } cases[] = {
        {std::string("ab  \x05\x0D", 6), 2},
        {std::string("ab\x07", 3), 3},
        {std::string("ab\x1B\x00\x08\x09\x0A\x0B\x0C ", 10), 2},
        {std::string("a\x01", 2), 2},
        {std::string("", 0), 0},
        {std::string("    ", 4), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trimmedLength(reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<int32_t>(c.bytes.size())),
                  c.length);
    ScreenControl* control = field(0, 0, 6, 6, "ok  ");
    EXPECT_EQ(control->trimmedDataLength(), 2);
}

TEST_F(ScreenControls, KeyCodeMinusOneIsNoKey)
{
    // The constructor and setKeyCode both turn -1 into 0, so the rest of the code has a single
    // value for no key.
    ScreenControl* control = field(0, 0, 3, 3, "abc", ALIGN_LEFT, -1);
    EXPECT_EQ(control->keyCode, 0);
    control->setKeyCode(0x0300);
    EXPECT_EQ(control->keyCode, 0x0300);
    control->setKeyCode(-1);
    EXPECT_EQ(control->keyCode, 0);
}

TEST_F(ScreenControls, ChainsLinkInPairsAndFallApart)
{
    auto* first = field(0, 0, 3, 3, "abc");
    auto* second = field(1, 0, 3, 3, "def");
    auto* third = field(2, 0, 3, 3, "ghi");
    EXPECT_EQ(first->appendChainedControl(second), second);
    // Appending through the first control goes to the end of the chain, so the third one follows
    // the second.
    first->appendChainedControl(third);
    EXPECT_EQ(second->nextChainedControl(), third);
    EXPECT_EQ(third->previousChainedControl(), second);
    // Destroying the middle one clears the links on both sides but does not join its neighbours,
    // so the first and the third end up in no chain.
    second->destroy();
    EXPECT_EQ(first->nextChainedControl(), nullptr);
    EXPECT_EQ(third->previousChainedControl(), nullptr);
}

TEST_F(ScreenControls, ScrollingMovesOnlyTheCommandModeControlsOfTheWindow)
{
    auto* top = field(0, 0, 5, 5, "top");
    auto* middle = field(10, 0, 5, 5, "mid");
    auto* other = new LinkedScreenControl(nullptr, 3, 0, 0, 5, 1, 5, 5, 0, CONTROL_PLAIN, nullptr, true, 0, -1, false);
    Clientfieldsconfig.guiFlags = static_cast<uint8_t>(Clientfieldsconfig.guiFlags | GUI_ON);
    // A control that is not in command mode, on the row that is about to scroll off, to show that
    // scrolling passes it by.
    auto* guiField = new LinkedScreenControl(nullptr, 0, 0, 10, 5, 1, 5, 5, 0, CONTROL_PRINT_TEXT, nullptr, false, 0,
                                             -1, false);
    EXPECT_EQ(linkedControlCount, 4);
    // The control on row 0 has nowhere to go and is destroyed, so top must not be used after this.
    // The one on row 10 moves to 9.
    scrollControlsUp(0);
    EXPECT_EQ(linkedControlCount, 3);
    EXPECT_EQ(middle->row, 9);
    EXPECT_EQ(guiField->row, 0);
    EXPECT_EQ(other->row, 0);
    // With 9 as the last row, the control standing there is pushed out and destroyed.
    scrollControlsDown(0, 9);
    EXPECT_EQ(linkedControlCount, 2);
    EXPECT_EQ(guiField->row, 0);
    // Here the kind does not matter: the GUI field of window 0 goes too, and only the control of
    // window 3 is left.
    destroyWindowControls(0);
    EXPECT_EQ(linkedControlCount, 1);
    EXPECT_EQ(linkedControls, other);
    (void)top;
}

TEST_F(ScreenControls, AreaSearchFindsTheNewestOverlappingControlOfItsKind)
{
    // The older control has columns 10 to 19 and the newer one 15 to 24, so they share 15 to 19.
    // The third has no size at all and stands at column 12. The list has the newest first.
    auto* older = field(5, 10, 10, 10, "older");
    auto* newer = field(5, 15, 10, 10, "newer");
    auto* empty = new LinkedScreenControl(nullptr, 0, 5, 12, 0, 0, 0, 0, 0, CONTROL_PLAIN, nullptr, true, 0, -1, false);
    EXPECT_EQ(findControlInArea(0, 5, 16, 1, 1, true, nullptr), empty->nextLinkedControl());
    EXPECT_EQ(findControlInArea(0, 5, 16, 1, 1, true, nullptr), newer);
    // The search begins with the control given last, that one included, so passing the successor
    // of a hit finds the next hit.
    EXPECT_EQ(findControlInArea(0, 5, 16, 1, 1, true, newer->nextLinkedControl()), older);
    EXPECT_EQ(findControlInArea(0, 5, 12, 1, 1, true, nullptr), empty);
    // A flat area meets only controls that have cells both ways.
    EXPECT_EQ(findControlInArea(0, 5, 12, 0, 1, true, nullptr), older);
    // Asks for controls that are not in command mode, and there are none here.
    EXPECT_EQ(findControlInArea(0, 5, 12, 1, 1, false, nullptr), nullptr);
    EXPECT_EQ(findControlInArea(1, 5, 12, 1, 1, true, nullptr), nullptr);
    EXPECT_EQ(findControlInArea(0, 6, 12, 1, 1, true, nullptr), nullptr);
    // A control is never reported as overlapping itself. The empty one at column 12 is passed over
    // because the newer control starts at 15.
    EXPECT_EQ(findOverlappingControl(newer, true, nullptr), older);
    EXPECT_EQ(findOverlappingControl(older, true, newer), newer);
    EXPECT_EQ(findOverlappingControl(newer, true, older), older);
    // The empty control lies inside columns 10 to 19 and is newer than the other overlapping one,
    // so it is met first.
    EXPECT_EQ(findOverlappingControl(older, true, nullptr), empty);
}

TEST_F(ScreenControls, CellsOfAFieldOverSeveralRowsFollowTheWindowWidth)
{
    // A window 20 columns wide, so the 40 bytes of the field fill two rows exactly.
    window(0, 0, 10, 20);
    auto* control = new LinkedScreenControl(nullptr, 0, 2, 0, 20, 2, 40, 40, 0, CONTROL_PLAIN, nullptr, true, 0, -1,
                                            false);
    control->showControl(&unit);
    setText(control, std::string(25, 'x') + "y");
    control->showFieldData(&unit);
    EXPECT_EQ(text(3, 0, 7), "xxxxxy ");
    // 25 is one full row of 20 plus 5, so the y stands on the second row in column 5.
    EXPECT_EQ(control->cellOfIndex(&unit, 25), RowCol(3, 5));
    // The position after the last byte stays on the last row, one column past its end, and does
    // not go on to a third row.
    EXPECT_EQ(control->cellOfIndex(&unit, 40), RowCol(3, 20));
    EXPECT_EQ(control->dataIndexAtPosition(RowCol(3, 5)), 25);
}

TEST_F(ScreenControls, ScreenTextUnderAFieldBecomesItsTrimmedData)
{
    print(RowCol(4, 10), 12, "abc def     ");
    cfld block;
    block.row = 4;
    block.column = 10;
    block.width = 12;
    block.datalen = 20;
    // The caller owns this buffer and frees it with ZV_FREE. It starts with the length word, so
    // the text is read from offset 2.
    uint8_t* data = ScreenControl::allocateFieldData(block.datalen);
    ScreenControl::readScreenIntoData(&unit, &block, data);
    // Twelve cells are read, but the five blanks at the end do not count, so the length is 7.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data) + 2, countedLength(data)), "abc def");
    // A field of more cells than data reads only its data's length.
    block.width = 30;
    block.datalen = 3;
    uint8_t* shorter = ScreenControl::allocateFieldData(block.datalen);
    ScreenControl::readScreenIntoData(&unit, &block, shorter);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(shorter) + 2, countedLength(shorter)), "abc");
    // The byte behind the three data bytes is still zero, although the field has 30 cells to read
    // from.
    EXPECT_EQ(shorter[2 + 3], 0);
    ZV_FREE(data);
    ZV_FREE(shorter);
}

TEST_F(ScreenControls, AFieldWithoutItsOwnAttributeTakesTheGivenOneOrTheScreens)
{
    // Gives the cells an attribute that differs from both the field's and the given one, so each
    // source can be told by its value.
    printWith(SCREEN_PRINT_ATTRIBUTE, RowCol(6, 2), 5, "xxxxx", 0x4E);
    const struct { bool own; bool readScreen; int32_t expected; } cases[] = {
        {false, false, 0x21},   // the given attribute
        {false, true, 0x4E},    // the cell's
        {true, true, 0x35},     // the field keeps its own
    };
    for (const auto& c : cases) {
        cfld block;
        block.row = 6;
        block.column = 2;
        block.attribute.flags = 0x35;
        block.fieldFlags = c.own ? FIELD_OWN_ATTRIBUTE : 0;
        auto* control = field(6, 2, 5, 5, "");
        Attribute given;
        given.flags = 0x21;
        control->applyFieldAttribute(&unit, &block, given, c.readScreen);
        // Only the colours in the low byte are compared, as other flags may be set beside them.
        EXPECT_EQ(block.attribute.flags & 0xFF, c.expected) << c.own << c.readScreen;
        EXPECT_EQ(control->normalAttribute.flags & 0xFF, c.expected);
        // Whatever the source was, the field owns its attribute afterwards, so a later call would
        // keep it.
        EXPECT_TRUE(block.fieldFlags & FIELD_OWN_ATTRIBUTE);
        control->destroy();
    }
}

TEST_F(ScreenControls, RebuildingAFieldsControlKeepsItsTextAndAttributes)
{
    auto* old = field(3, 5, 10, 10, "some text", ALIGN_RIGHT, 0x0500);
    // Set in the control but not in the block, so it can reach the new control only from the old
    // one.
    old->normalAttribute.flags = 0x2A;
    cfld block;
    block.row = 3;
    block.column = 5;
    block.width = 20;
    block.datalen = 40;
    block.keyValue = 0x0600;
    block.fieldData = old;
    const int32_t before = linkedControlCount;
    // The position, size and key come from the block, the text, alignment and attributes from the
    // control it still points to.
    ScreenControl::rebuildFieldControl(&unit, &block, &block);
    ScreenControl* control = block.fieldData;
    // The old control has been replaced, so its pointer is only compared and not followed any
    // more. The unchanged count shows that exactly one control took its place.
    ASSERT_NE(control, old);
    EXPECT_EQ(linkedControlCount, before);
    EXPECT_EQ(dataOf(control), "some text");
    EXPECT_EQ(control->fieldlen, 20);
    EXPECT_EQ(control->dataCapacity, 40);
    EXPECT_EQ(control->keyCode, 0x0600);
    EXPECT_EQ(control->alignment, ALIGN_RIGHT);
    EXPECT_EQ(control->normalAttribute.flags, 0x2A);
    EXPECT_TRUE(control->commandMode);
    EXPECT_TRUE(control->shown);
}

}  // namespace
