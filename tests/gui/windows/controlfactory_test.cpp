// controlfactory_test.cpp - the control of a field in character cells: its
// kind's alignment, where it is placed, what it takes over from the
// controls under it, fields of one statement that overlap, captions cut
// into runs, and the small texts of tool tips and control labels.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/countedtext.h"
#include "core/errors.h"
#include "gui/windows/controlfactory.h"
#include "gui/models/fieldspec.h"
#include "gui/toolkit/filedialog.h"
#include "gui/controls/screencontrol.h"
#include "link/fieldsconfig.h"
#include "screen/controltypes.h"
#include "../fieldwindow.h"
#include "../terminalfixture.h"

namespace {

class ControlFactory : public TerminalTest {
protected:
    void SetUp() override
    {
        TerminalTest::SetUp();
        saved = Clientfieldsconfig;
        Clientfieldsconfig.guiFlags = static_cast<uint8_t>(saved.guiFlags & ~GUI_ON);
        window(0, 0, 24, 80);
        unit.ufnbr = 0;
    }
    void TearDown() override
    {
        destroyAllLinkedControls();
        Clientfieldsconfig = saved;
        TerminalTest::TearDown();
    }
    static cfld field(int row, int column, int width, int datalen, int controlType = CONTROL_PLAIN)
    {
        cfld block = fieldOnCells(controlType, row, column, width);
        block.datalen = datalen;
        return block;
    }
    static void setData(ScreenControl* control, const std::string& text)
    {
        memcpy(control->data + 2, text.data(), text.size());
        setCountedLength(control->data, static_cast<int>(text.size()));
    }
    static std::string dataOf(const ScreenControl* control)
    {
        return std::string(reinterpret_cast<const char*>(control->dataBytes()), control->dataLength());
    }

    FieldsConfig saved;
};

TEST_F(ControlFactory, AlignmentOfEachKind)
{
    const struct { uint32_t flags; int type; int32_t alignment; } cases[] = {
        {FORMAT_RIGHT, CONTROL_INPUT_TEXT, 512},  {FORMAT_CENTRED, CONTROL_PRINT_TEXT, 256},
        {0, CONTROL_INPUT_TEXT, 0},               {FORMAT_RIGHT, CONTROL_BUTTON, 256},
        {FORMAT_CENTRED, CONTROL_BUTTON, 0},      {0, CONTROL_BUTTON, 64},
        {FORMAT_RIGHT | FORMAT_CENTRED, CONTROL_BUTTON, 256},
        {FORMAT_RIGHT, CONTROL_LABEL, 512},       {FORMAT_CENTRED, CONTROL_LABEL, 2304},
        {0, CONTROL_PLAIN, 0},                    {FORMAT_RIGHT, CONTROL_GRID, 0},
        {FORMAT_CENTRED, CONTROL_LIST, 0},        {FORMAT_RIGHT, CONTROL_COMBO_BOX, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(alignmentFor(c.flags, c.type), c.alignment) << c.flags << " " << c.type;
    EXPECT_TRUE(typesCompatible(CONTROL_PRINT_TEXT, CONTROL_INPUT_TEXT));
    EXPECT_TRUE(typesCompatible(CONTROL_LABEL, CONTROL_LABEL));
    EXPECT_FALSE(typesCompatible(CONTROL_LABEL, CONTROL_PRINT_TEXT));
}

// In the character window a field past the row's end runs on from its
// first cell, as the window wraps it; one from column 0 takes whole rows.
TEST_F(ControlFactory, AFieldPastTheRowsEndRunsOnFromItsFirstCell)
{
    cfld block = field(3, 70, 100, 100);
    ASSERT_EQ(createScreenControl(&unit, &block, &block, true), 0);
    ScreenControl* control = block.fieldData;
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->row, 3);
    EXPECT_EQ(control->column, 70);
    EXPECT_EQ(control->width, 100);
    EXPECT_EQ(control->height, 1);
    EXPECT_EQ(control->fieldlen, 100);
    EXPECT_EQ(control->cellOfIndex(&unit, 12), RowCol(4, 2));
    cfld whole = field(6, 0, 100, 100);
    ASSERT_EQ(createScreenControl(&unit, &whole, &whole, true), 0);
    EXPECT_EQ(whole.fieldData->column, 0);
    EXPECT_EQ(whole.fieldData->width, 80);
    EXPECT_EQ(whole.fieldData->height, 2);
}

TEST_F(ControlFactory, AFieldOutsideItsWindowIsAnErrorAndLeavesNoControl)
{
    window(5, 10, 4, 20);
    const struct { int row, column; int error; } cases[] = {
        {4, 0, ERR_FIELD_ROW}, {-1, 0, ERR_FIELD_ROW}, {0, 20, ERR_FIELD_COLUMN}, {0, -3, ERR_FIELD_COLUMN},
    };
    for (const auto& c : cases) {
        cfld block = field(c.row, c.column, 5, 5);
        EXPECT_EQ(createInitScreenControl(&unit, &block, &block, true), c.error) << c.row << "," << c.column;
        EXPECT_EQ(block.fieldData, nullptr);
        EXPECT_EQ(linkedControlCount, 0);
    }
}

// Fields of one statement meet on the cells they cover: a field that runs
// past the row's end covers the cells it wraps into, and one just after
// them is apart. (In character mode a field as long as its data keeps out
// of this.)
TEST_F(ControlFactory, FieldsOfOneStatementOnTheSameCellsGive869)
{
    const struct { int row, column, width; int laterRow, laterColumn; int result; } cases[] = {
        {2, 10, 10, 2, 15, ERR_FIELD_OVERLAP},
        {4, 0, 10, 4, 0, ERR_FIELD_OVERLAP},   // the earlier field's control is not shared
        {6, 70, 20, 7, 5, ERR_FIELD_OVERLAP},  // through the wrap into row 7
        {9, 70, 20, 10, 10, 0},
    };
    for (const auto& c : cases) {
        cfld blocks[2] = {field(c.row, c.column, c.width, 20), field(c.laterRow, c.laterColumn, 10, 20)};
        ASSERT_EQ(createInitScreenControl(&unit, blocks, &blocks[0], true), 0);
        EXPECT_EQ(createInitScreenControl(&unit, blocks, &blocks[1], true), c.result) << c.laterRow;
        EXPECT_EQ(blocks[1].fieldData != nullptr, c.result == 0) << c.laterRow;
    }
    EXPECT_EQ(linkedControlCount, 5);
}

// A field that wraps into the next row takes the text a control of an
// earlier statement shows there, which then goes.
TEST_F(ControlFactory, AWrappedFieldTakesOverTheCellsItWrapsInto)
{
    cfld older = field(3, 0, 4, 8);
    ASSERT_EQ(createInitScreenControl(&unit, &older, &older, true), 0);
    setData(older.fieldData, "wxyz");
    cfld wrapped = field(2, 70, 20, 30);
    ASSERT_EQ(createInitScreenControl(&unit, &wrapped, &wrapped, true), 0);
    EXPECT_EQ(dataOf(wrapped.fieldData), std::string(10, ' ') + "wxyz");
    layoutFieldControls(&unit, &wrapped, &wrapped, true, 1);
    EXPECT_EQ(linkedControlCount, 1);
}

// The marks beside a field whose data is longer than its cells: the right
// one after the field's last cell, on the next row for a wrapped field.
TEST_F(ControlFactory, AWrappedFieldsOverflowMarkFollowsItsLastCell)
{
    cfld block = field(2, 76, 6, 10);
    ASSERT_EQ(createInitScreenControl(&unit, &block, &block, true), 0);
    setData(block.fieldData, "ABCDEFGHIJ");
    block.fieldData->showFieldData(&unit);
    EXPECT_EQ(text(2, 75, 5), " ABCD");
    EXPECT_EQ(text(3, 0, 3), "EF\x10");
    block.fieldData->scrollTo(&unit, 4);
    EXPECT_EQ(text(2, 75, 5), "\x11" "EFGH");
    EXPECT_EQ(text(3, 0, 3), "IJ ");
}

TEST_F(ControlFactory, ALaterStatementReusesTheControlOnTheSameCells)
{
    cfld first = field(6, 4, 12, 20);
    first.keyValue = 0x0500;
    ASSERT_EQ(createInitScreenControl(&unit, &first, &first, true), 0);
    memcpy(first.fieldData->data + 2, "kept", 4);
    setCountedLength(first.fieldData->data, 4);
    cfld again = field(6, 4, 12, 20);
    again.keyValue = 0x0600;
    ASSERT_EQ(createInitScreenControl(&unit, &again, &again, true), 0);
    EXPECT_EQ(again.fieldData, first.fieldData);
    EXPECT_EQ(again.fieldData->keyCode, 0x0600);
    EXPECT_EQ(again.fieldData->previousKeyCode, 0x0500);
    EXPECT_EQ(dataOf(again.fieldData), "kept");
    EXPECT_EQ(linkedControlCount, 1);
}

TEST_F(ControlFactory, ANewFieldTakesTheTextShownUnderIt)
{
    Clientfieldsconfig.guiFlags |= GUI_ON;   // controls of cells in a GUI window, none shown
    cfld old = field(8, 10, 20, 20);
    ASSERT_EQ(createScreenControl(&unit, &old, &old, false), 0);
    memcpy(old.fieldData->data + 2, "abcdefghij", 10);
    setCountedLength(old.fieldData->data, 10);
    // A field from column 14: the old text from its fifth character on, as
    // much as its data holds.
    cfld later = field(8, 14, 4, 8);
    ASSERT_EQ(createScreenControl(&unit, &later, &later, false), 0);
    EXPECT_EQ(dataOf(later.fieldData), "efghij");
    // A field from column 6: the old text 4 cells in.
    cfld earlier = field(8, 6, 8, 8);
    ASSERT_EQ(createScreenControl(&unit, &earlier, &earlier, false), 0);
    EXPECT_EQ(dataOf(earlier.fieldData), "    abcd");
}

TEST_F(ControlFactory, ButtonRowFieldsReplaceWhatLayThereButNotEachOther)
{
    cfld blocks[2] = {field(0, 0, 8, 8, CONTROL_BUTTON), field(0, 4, 8, 8, CONTROL_BUTTON)};
    ASSERT_EQ(createButtonRowControl(blocks, &blocks[0]), 0);
    EXPECT_EQ(blocks[0].fieldData->screenNum, BUTTON_ROW_WINDOW);
    EXPECT_TRUE(blocks[0].fieldData->commandMode);
    EXPECT_EQ(createButtonRowControl(blocks, &blocks[1]), ERR_FIELD_OVERLAP);
    cfld next = field(0, 4, 8, 8, CONTROL_BUTTON);
    ASSERT_EQ(createButtonRowControl(&next, &next), 0);
    EXPECT_EQ(linkedControlCount, 1);
}

// Command mode's line as one block over the bottom rows: the window
// scrolls up once a row of the block first when asked, the command-mode
// controls on the block's rows go, and the block is a command-mode control
// whose data is the text.
TEST_F(ControlFactory, TheCommandLineBlockTakesTheBottomRowsAsOneControl)
{
    print(RowCol(23, 0), 6, "before");
    auto* beside = new LinkedScreenControl(nullptr, 0, 22, 5, 10, 1, 10, 10, 0, CONTROL_PLAIN, nullptr, true,
                                           ALIGN_LEFT, -1, false);
    const std::string line = "PRINT \"" + std::string(90, 'A') + "\"";   // 98 characters: two rows
    showCommandLineText(&unit, line.data(), static_cast<int32_t>(line.size()), 1);
    // Two rows scrolled: what stood on the last row is two rows up, and the
    // control there went up with it, out of the block's way.
    EXPECT_EQ(text(21, 0, 6), "before");
    EXPECT_EQ(beside->row, 20);
    EXPECT_EQ(text(22, 0, 80), line.substr(0, 80));
    EXPECT_EQ(text(23, 0, 80), line.substr(80) + std::string(62, ' '));
    ScreenControl* block = linkedControls;
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->row, 22);
    EXPECT_EQ(block->column, 0);
    EXPECT_EQ(block->width, 80);
    EXPECT_EQ(block->height, 2);
    EXPECT_EQ(block->fieldlen, 160);
    EXPECT_EQ(block->dataCapacity, 160);
    EXPECT_EQ(block->keyCode, 0);
    EXPECT_EQ(block->controlType, CONTROL_PLAIN);
    EXPECT_EQ(block->alignment, ALIGN_LEFT);
    EXPECT_TRUE(block->commandMode);
    EXPECT_TRUE(block->shown);
    EXPECT_EQ(dataOf(block), line);
    EXPECT_EQ(linkedControlCount, 2);
    // Written again without scrolling, a one-row text takes the last row
    // alone: the block it covers goes, the rows above stay.
    showCommandLineText(&unit, "LIST 1-", 7, 0);
    EXPECT_EQ(text(22, 0, 80), line.substr(0, 80));
    EXPECT_EQ(text(23, 0, 10), "LIST 1-   ");
    EXPECT_EQ(linkedControlCount, 2);
    EXPECT_EQ(linkedControls->row, 23);
    EXPECT_EQ(linkedControls->height, 1);
    EXPECT_EQ(dataOf(linkedControls), "LIST 1-");
    // The controls scroll with the text and leave at the top.
    screenCommand(&unit, SCREEN_SCROLL_UP);
    EXPECT_EQ(linkedControls->row, 22);
}

// An empty text blanks the last row; a text longer than the window fills
// the whole window and no more.
TEST_F(ControlFactory, TheCommandLineBlockKeepsInsideTheWindow)
{
    window(0, 0, 3, 10);
    print(RowCol(2, 0), 5, "xxxxx");
    showCommandLineText(&unit, "", 0, 0);
    EXPECT_EQ(text(2, 0, 10), std::string(10, ' '));
    EXPECT_EQ(linkedControls->height, 1);
    EXPECT_EQ(linkedControls->dataLength(), 0);
    const std::string longer(45, 'L');
    showCommandLineText(&unit, longer.data(), 45, 1);
    EXPECT_EQ(linkedControls->row, 0);
    EXPECT_EQ(linkedControls->height, 3);
    EXPECT_EQ(dataOf(linkedControls), longer.substr(0, 30));
    for (int row = 0; row < 3; row++)
        EXPECT_EQ(text(row, 0, 10), std::string(10, 'L')) << row;
    EXPECT_EQ(linkedControlCount, 1);
}

// A caption cut into runs in GUI mode (nothing shown here).
class CaptionRuns : public ControlFactory {
protected:
    void SetUp() override
    {
        ControlFactory::SetUp();
        Clientfieldsconfig.guiFlags |= GUI_ON;
        Clientfieldsconfig.fieldBreakMinSpaces = 2;
        Clientfieldsconfig.noLabelColonAlign = 0;
    }
    std::vector<ScreenControl*> split(const std::string& text)
    {
        block = field(1, 2, static_cast<int>(text.size()), static_cast<int>(text.size()), CONTROL_LABEL);
        EXPECT_EQ(createScreenControl(&unit, &block, &block, false), 0);
        memcpy(block.fieldData->data + 2, text.data(), text.size());
        setCountedLength(block.fieldData->data, static_cast<int>(text.size()));
        splitCaption(&unit, &block);
        std::vector<ScreenControl*> pieces;
        for (ScreenControl* piece = block.fieldData; piece; piece = piece->nextChainedControl())
            pieces.push_back(piece);
        return pieces;
    }
    cfld block;
};

TEST_F(CaptionRuns, LabelBlanksAndLineDrawingBecomeTheirOwnControls)
{
    const std::string caption = std::string("Name:   ") + static_cast<char>(196);
    std::vector<ScreenControl*> pieces = split(caption);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0]->controlType, CONTROL_LABEL);
    EXPECT_EQ(dataOf(pieces[0]), "Name:");
    EXPECT_EQ(pieces[0]->alignment, ALIGN_RIGHT);
    EXPECT_TRUE(pieces[0]->fitToText);
    EXPECT_EQ(pieces[0]->column, 2);
    EXPECT_EQ(pieces[1]->controlType, CONTROL_LABEL);
    EXPECT_EQ(dataOf(pieces[1]), std::string(12, ' '));
    EXPECT_EQ(pieces[1]->column, 7);
    EXPECT_EQ(pieces[1]->width, 3);
    EXPECT_EQ(pieces[2]->controlType, CONTROL_LINE_DRAW);
    EXPECT_EQ(pieces[2]->column, 10);
    EXPECT_EQ(linkedControlCount, 3);
}

// A label ending in a colon in a field longer than its text takes the
// blanks to the row's end as its room and stands at their right: the colon
// in the field's last cell.
TEST_F(CaptionRuns, AColonLabelTakesTheBlanksToItsRowsEnd)
{
    std::vector<ScreenControl*> pieces = split("Name:          ");
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(dataOf(pieces[0]), "Name:");
    EXPECT_EQ(pieces[0]->alignment, ALIGN_RIGHT);
    EXPECT_EQ(pieces[0]->column, 2);
    EXPECT_EQ(pieces[0]->width, 15);
    EXPECT_EQ(linkedControlCount, 1);
}

TEST_F(CaptionRuns, ASingleBlankStaysInsideItsLabel)
{
    std::vector<ScreenControl*> pieces = split("a b");
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(dataOf(pieces[0]), "a b");
    EXPECT_TRUE(pieces[0]->fitToText);
    EXPECT_EQ(linkedControlCount, 1);
}

TEST(ControlTexts, ToolTipsAndLabelsShowTheirTextLiterally)
{
    EXPECT_EQ(toolTipText("a&b"), "a&&&b");
    EXPECT_EQ(toolTipText("a&&b"), "a&&&&&b");
    EXPECT_EQ(toolTipText("&"), "&&&");
    EXPECT_EQ(toolTipText("plain"), "plain");
    const std::string boxes = {static_cast<char>(201), static_cast<char>(205), 'x', static_cast<char>(175),
                               static_cast<char>(224), static_cast<char>(239), static_cast<char>(240)};
    EXPECT_EQ(displayTextOf(boxes.data(), boxes.size()),
              std::string("  x") + static_cast<char>(175) + "  " + static_cast<char>(240));
}

}  // namespace

// A lone underscore between two letters is a letter of the word; a run of
// underscores after a blank is a piece of its own, four underscores a cell.
TEST_F(CaptionRuns, AnUnderscoreInsideAWordStaysInItsLabel)
{
    Clientfieldsconfig.fieldBreakUnderscore = 1;
    std::vector<ScreenControl*> word = split("p_wide");
    ASSERT_EQ(word.size(), 1u);
    EXPECT_EQ(dataOf(word[0]), "p_wide");
    std::vector<ScreenControl*> line = split("ab __");
    ASSERT_EQ(line.size(), 2u);
    EXPECT_EQ(dataOf(line[0]), "ab ");
    EXPECT_EQ(dataOf(line[1]), std::string(8, '_'));
    EXPECT_EQ(line[1]->column, 5);
    std::vector<ScreenControl*> pair = split("a__b");
    ASSERT_EQ(pair.size(), 3u);
    EXPECT_EQ(dataOf(pair[1]), std::string(8, '_'));
}
