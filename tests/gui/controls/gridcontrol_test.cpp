// gridcontrol_test.cpp - GRID and LIST fields on a real window: columns from
// HEADERS, rows from "=", "+" and "-", the display and internal positions,
// sorting, read-backs of selected, changed and current cells, cell
// attributes, the keys' exit codes and moves, and the event tables of the
// grid's classes.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "files/ufcb.h"
#include "gui/windows/controlfactory.h"
#include "gui/windows/fieldedit.h"
#include "gui/controls/gridcontrol.h"
#include "gui/windows/keyboard.h"
#include "gui/models/keyqueue.h"
#include "gui/controls/multidata.h"
#include "gui/controls/screencontrol.h"
#include "../fieldwindow.h"
#include "../guiframe.h"
#include "link/fieldexits.h"
#include "../multivalues.h"
#include "screen/palette.h"
#include "gui/windows/textwin.h"

namespace {

// Each test opens a window, puts one GRID or LIST field on it with make, and drives it as a
// program's output and input statements would: print sends arrays to the control, readBack fetches
// them again. HEADERS has to come before rows, because a grid without columns refuses them.
// Results are compared on two sides, the control's own positions and the toolkit grid that shows
// them. The field block is shared by the calls of a test, so whatever one call leaves in it is
// there for the next.
class WxGrid : public GuiFrameSuite {
protected:
    // An ASSERT that fails here keeps the test body from running, so the tests can count on an
    // open window. TearDown runs even then.
    void SetUp() override
    {
        ASSERT_NE(openFieldWindow(unit, 7, RowCol(0, 0), 20, 70), nullptr);
        // The key queue is global; keys left by an earlier test would be read by this one.
        terminalKeys.clear();
        // Subscripts count from 1 unless a test changes the base: with two columns the cell on row
        // 1, column 0 is number 3. The destructor of settings puts the old configuration back.
        settings.base(1);
    }
    // The counts are taken after the window is closed, since closing it is what has to remove the
    // controls. A control left linked shows up here and not in some later test.
    void TearDown() override
    {
        closeFieldWindow(unit);
        EXPECT_EQ(linkedControlCount, 0);
        EXPECT_EQ(mainControlContainer()->areaCount(), 0);
    }
    // A GRID (or LIST) field of rows × columns cells at row 1, column 2.
    template <class Control> Control* make(int type, int rows, int columns)
    {
        // The block is made anew, so flags, arguments and the control pointer of an earlier make
        // in the same test are gone. The caller has to close the earlier window first.
        field = fieldOnCells(type, 1, 2, 1);
        field.formatLetter = 'X';
        field.formatFlags = type == CONTROL_GRID ? FORMAT_GRID : FORMAT_LIST;
        field.areaRows = rows;
        field.areaColumns = columns;
        field.attribute.flags = 0x1F;
        if (createScreenControl(&unit, &field, &field, false) != 0)
            return nullptr;
        // Layout comes after creation, and the pending toolkit events are worked off before the
        // control is handed out, so sizes and colours can be read at once.
        layoutFieldControls(&unit, &field, &field, false, 0);
        processEventsUntilIdle();
        // The cast gives nullptr when the field got a control of another class, and so does a
        // failed creation above; callers assert the pointer before using it. The pointer is
        // borrowed: the control goes away with the window.
        return dynamic_cast<Control*>(field.fieldData->nativeControl);
    }
    zvNativeGridControl* makeGrid(int rows = 10, int columns = 50)
    {
        return make<zvNativeGridControl>(CONTROL_GRID, rows, columns);
    }
    // Output of the operation with the arrays.
    int print(int32_t operation, std::vector<Operand> words, uint32_t flags = 0)
    {
        field.listOperation = operation;
        // The block keeps its flags from call to call. Without the clearing, a fill that appended
        // would make the next plain fill append as well, and a C or L would stick in the same way.
        field.fieldFlags = (field.fieldFlags & ~(FIELD_ADD_VALUES | FIELD_PREPEND_VALUES | FIELD_OPERATION_C |
                                                 FIELD_LEAVE)) | flags;
        // The operands live in this call's own copy of the vector, so the pointer is good only
        // until print returns. The arrays behind them belong to the caller and must outlive the
        // call.
        field.firstArgument = words.data();
        field.valueCount = static_cast<int32_t>(words.size());
        // The result is the error code, 0 for success, and the tests compare it directly.
        return fieldPrintLeadingAttribute(&unit, &field);
    }
    // The read-back of the operation and selection into the arrays.
    int readBack(int32_t operation, int32_t selection, std::vector<Operand> words)
    {
        field.listOperation = operation;
        // Only a read-back sets the selection; print leaves the last one standing. The field's
        // flags stay as the last print set them.
        field.selectionMode = selection;
        field.firstArgument = words.data();
        field.valueCount = static_cast<int32_t>(words.size());
        // The values go through the operands into the caller's arrays, so a test looks at its own
        // TestArray afterwards.
        return fieldInputLeadingAttribute(&unit, &field);
    }
    // The three arrays run in parallel, one element for each column: heading, width in characters
    // and data format. A width of 0 hides the column but keeps its data. The arrays are locals,
    // which is enough because print is done with them when it returns.
    int headers(const std::vector<std::string>& names, const std::vector<double>& widths,
                const std::vector<std::string>& specs)
    {
        TestArray h = TestArray::strings(names, 20), w = TestArray::numbers(widths), f = TestArray::strings(specs, 20);
        return print(LIST_OPERATION_HEADERS, {h.operand(), w.operand(), f.operand()});
    }
    // Two columns: a name (C 8) and an amount (N 6).
    void twoColumns()
    {
        // A failing ASSERT leaves only this helper, not the test that called it; the failure is
        // still recorded.
        ASSERT_EQ(headers({"Name", "Amount"}, {10, 8}, {"C 8", "N 6"}), 0);
    }
    // Names and amounts are matched by row, so both lists should be equally long. With no flags
    // the rows replace the old ones; FIELD_ADD_VALUES puts them behind, FIELD_PREPEND_VALUES in
    // front.
    int fill(const std::vector<std::string>& names, const std::vector<double>& amounts, uint32_t flags = 0)
    {
        TestArray n = TestArray::strings(names, 8), a = TestArray::numbers(amounts);
        return print(LIST_OPERATION_SET, {n.operand(), a.operand()}, flags);
    }
    std::string cell(zvNativeMultiCellControl* control, int32_t row, int32_t column)
    {
        std::string text = control->column(column).cellText(row);
        const size_t last = text.find_last_not_of(' ');
        text.erase(last == std::string::npos ? 0 : last + 1);
        return text.substr(text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
    }
    // Rows and columns are display positions here, so a sort changes the order of the result and a
    // hidden column cannot be asked for. Blanks are cut at both ends because numbers are shown
    // padded to their format's length.
    std::vector<std::string> shownColumn(zvNativeGridBase* control, int column)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < control->GetNumberRows(); row++)
            texts.push_back(control->GetValue(row, column).Trim().Trim(false).ToStdString());
        return texts;
    }
    static std::vector<double> numbersOf(const TestArray& array)
    {
        // The length is the array's dimension, not the number of values read back. Elements that a
        // read-back did not reach keep what the test put there, which is why results such as 3, 5,
        // 0, 0 appear below.
        std::vector<double> values(static_cast<size_t>(array.entry.currentDims[0]));
        // The block holds raw bytes, so the doubles, 8 bytes each, are copied out instead of being
        // read through a cast pointer.
        memcpy(values.data(), array.block.data(), values.size() * 8);
        return values;
    }

    // Saves the global field configuration when the fixture is built and restores it when the
    // fixture is destroyed. GoogleTest builds a new fixture for each test, so a changed array base
    // ends with the test that set it, even if that test fails.
    struct Base {
        FieldsConfig saved = Clientfieldsconfig;
        void base(uint8_t b) { Clientfieldsconfig.arrayBase = b; }
        ~Base() { Clientfieldsconfig = saved; }
    };
    // Declared before settings, so it is built first and destroyed last: Base saves and restores
    // the configuration within its lifetime.
    DefaultFieldSettings defaults;
    Base settings;
    ufcb unit;
    cfld field;
};

// A refused HEADERS must leave the grid without columns, and a grid without columns must refuse
// rows with an error of its own. The second half tells internal columns, which include hidden
// ones, from display columns, which do not.
TEST_F(WxGrid, HeadersMakeColumnsAndAWidthOfZeroHidesOne)
{
    zvNativeGridControl* grid = makeGrid();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->gridWindow()->GetName(), "panel");
    TestArray seven = TestArray::strings({"a", "b", "c", "d", "e", "f", "g"}, 4);
    EXPECT_EQ(print(LIST_OPERATION_HEADERS, {seven.operand()}), ERR_GRID_VALUE_COUNT);
    EXPECT_FALSE(grid->hasColumns());
    TestArray one = TestArray::strings({"x"}, 4);
    EXPECT_EQ(print(LIST_OPERATION_SET, {one.operand()}), ERR_GRID_NO_COLUMNS);

    // Hidden keeps its internal number 1 but has no display number, hence the -1 below. The
    // toolkit grid is given only the one shown column.
    ASSERT_EQ(headers({"Name", "Hidden"}, {10, 0}, {"C 8", "N 6"}), 0);
    EXPECT_EQ(grid->internalColumns(), 2);
    EXPECT_EQ(grid->displayColumns(), 1);
    EXPECT_EQ(grid->internalToDisplayColumn(1), -1);
    EXPECT_EQ(grid->gridWindow()->GetNumberCols(), 1);
    EXPECT_EQ(grid->gridWindow()->GetColLabelValue(0), "Name");
}

// The first column's format is good and only the second is wrong, so the checks show that HEADERS
// is all or nothing: the good column must not stay behind, neither in the control nor in the
// toolkit grid.
TEST_F(WxGrid, AColumnFormatThatIsNoDataFormatIsAFieldErrorAndLeavesNoColumns)
{
    zvNativeGridControl* grid = makeGrid();
    ASSERT_NE(grid, nullptr);
    // A letter that is no format and a control format such as COMBO are told apart by their error
    // codes.
    const struct { const char* spec; int error; } cases[] = {
        {"Q 10", ERR_FIELD_FORMAT}, {"COMBO 10", ERR_GRID_CONTROL_COLUMN}, {"", ERR_FIELD_FORMAT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(headers({"A", "B"}, {5, 5}, {"C 4", c.spec}), c.error) << c.spec;
        EXPECT_FALSE(grid->hasColumns()) << c.spec;
        EXPECT_EQ(grid->gridWindow()->GetNumberCols(), 0) << c.spec;
    }
    TestArray h = TestArray::strings({"A"}, 4), w = TestArray::strings({"wide"}, 4), f = TestArray::strings({"C 4"}, 4);
    // The widths have to be numbers; an array of strings in their place is refused before its text
    // matters.
    EXPECT_EQ(print(LIST_OPERATION_HEADERS, {h.operand(), w.operand(), f.operand()}), ERR_NOT_A_NUMBER);
}

TEST_F(WxGrid, ReplacingAppendingAndPrependingRowsAsTheGridShowsThem)
{
    zvNativeGridControl* grid = makeGrid();
    ASSERT_NE(grid, nullptr);
    twoColumns();
    // Five values on two columns make three rows, the last half empty.
    TestArray five = TestArray::strings({"a", "1", "b", "2", "c"}, 8);
    // Values run across the columns, so the string "1" would land in Amount, and an N column takes
    // no strings.
    EXPECT_EQ(print(LIST_OPERATION_SET, {five.operand()}), ERR_GRID_VALUE_KIND);
    ASSERT_EQ(fill({"ann", "bob", "cy"}, {1, 2, 3}), 0);
    EXPECT_EQ(grid->gridWindow()->GetNumberRows(), 3);
    EXPECT_EQ(shownColumn(grid, 0), (std::vector<std::string>{"ann", "bob", "cy"}));
    EXPECT_EQ(shownColumn(grid, 1), (std::vector<std::string>{"1", "2", "3"}));
    ASSERT_EQ(fill({"dee"}, {4}, FIELD_ADD_VALUES), 0);
    // Prepending after appending shows that both keep the rows already there: zed goes before ann,
    // dee stays behind cy.
    ASSERT_EQ(fill({"zed"}, {0.5}, FIELD_PREPEND_VALUES), 0);
    EXPECT_EQ(grid->gridWindow()->GetNumberRows(), 5);
    EXPECT_EQ(shownColumn(grid, 0), (std::vector<std::string>{"zed", "ann", "bob", "cy", "dee"}));
    // The prepended 0.5 shows as 1 because N 6 has no decimals and the half is rounded up. That is
    // why the column starts with two ones.
    EXPECT_EQ(shownColumn(grid, 1), (std::vector<std::string>{"1", "1", "2", "3", "4"}));
    // A numeric column is right-aligned once it holds numbers.
    EXPECT_EQ(grid->column(1).alignment(), wxALIGN_RIGHT);
    EXPECT_EQ(grid->column(0).alignment(), wxALIGN_LEFT);

    // "=" with C runs down the columns; with fewer rows the grid shrinks.
    ASSERT_EQ(headers({"A", "B"}, {5, 5}, {"N 4", "N 4"}), 0);
    TestArray six = TestArray::numbers({1, 2, 3, 4, 5, 6});
    // With C the six values fill the first column with 1, 2, 3 before the second gets 4, 5, 6.
    // Without it they would run across as 1, 2 on the first row.
    ASSERT_EQ(print(LIST_OPERATION_SET, {six.operand()}, FIELD_OPERATION_C), 0);
    EXPECT_EQ(shownColumn(grid, 0), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(shownColumn(grid, 1), (std::vector<std::string>{"4", "5", "6"}));
    TestArray odd = TestArray::numbers({7, 8, 9});
    // print has dropped the C flag again, so 7 and 8 make the first row and 9 starts the second.
    // Three values on two columns need two rows, and the number cell left over shows 0.
    ASSERT_EQ(print(LIST_OPERATION_SET, {odd.operand()}), 0);
    EXPECT_EQ(grid->gridWindow()->GetNumberRows(), 2);
    EXPECT_EQ(shownColumn(grid, 1), (std::vector<std::string>{"8", "0"}));
}

// A display position counts only shown columns, row by row; an internal position counts all
// columns, in the order of the data. No sort is made here, so display rows and internal rows are
// the same and the differences come from the hidden column alone.
TEST_F(WxGrid, PositionsMapBetweenDisplayAndInternalThroughSortAndHiddenColumns)
{
    zvNativeGridControl* grid = makeGrid();
    ASSERT_NE(grid, nullptr);
    // B has width 0, so the display columns 0, 1 and 2 are the internal columns 0, 2 and 3.
    ASSERT_EQ(headers({"A", "B", "C", "D"}, {4, 0, 4, 4}, {"N 4", "N 4", "N 4", "N 4"}), 0);
    TestArray values = TestArray::numbers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // Twelve values on four internal columns make three rows; the hidden column takes its share of
    // the values.
    ASSERT_EQ(print(LIST_OPERATION_SET, {values.operand()}), 0);
    // Three shown columns: display position 7 is row 2, column 1 (internal column 2).
    EXPECT_EQ(grid->displayRow(7), 2);
    // 7 is 2 * 3 + 1 with three shown columns.
    EXPECT_EQ(grid->displayColumn(7), 1);
    // Display column 1 is internal column 2 and an internal row has four cells, so the result is
    // 10.
    EXPECT_EQ(grid->displayToInternalPosition(7), 2 * 4 + 2);
    EXPECT_FALSE(grid->validDisplayPosition(-1));
    // Three rows of three shown cells give display positions 0 to 8, while the internal positions
    // go on to 11.
    EXPECT_FALSE(grid->validDisplayPosition(3 * 3));
    EXPECT_TRUE(grid->validInternalPosition(11));
    EXPECT_FALSE(grid->validInternalPosition(12));
    EXPECT_EQ(grid->fromColumnMajor(grid->toColumnMajor(6)), 6);
    // Internal position 6 is row 1, column 2, as 6 = 1 * 4 + 2. Counted down the columns of three
    // rows it becomes 1 + 2 * 3 = 7, and the way back has to give 6 again.
    EXPECT_EQ(grid->toColumnMajor(6), 1 + 2 * 3);
}

// Sorting only changes the mapping from display rows to internal rows; the data stays where it was
// put. Sorting the same column again turns the direction, sorting another one starts ascending.
TEST_F(WxGrid, SortingTwiceReversesKeepingEqualRowsInOrderAndNewRowsUnsort)
{
    zvNativeGridControl* grid = makeGrid();
    ASSERT_NE(grid, nullptr);
    twoColumns();
    // A and a have the same amount and, without regard to case, the same name. They are the pair
    // that shows whether equal rows keep their order.
    ASSERT_EQ(fill({"b", "A", "c", "a"}, {2, 1, 3, 1}), 0);
    TestArray second = TestArray::numbers({2});
    ASSERT_EQ(print(LIST_OPERATION_SORT, {second.operand()}), 0);
    EXPECT_TRUE(grid->sortedAscending());
    EXPECT_EQ(shownColumn(grid, 0), (std::vector<std::string>{"A", "a", "b", "c"}));
    ASSERT_EQ(print(LIST_OPERATION_SORT, {second.operand()}), 0);
    EXPECT_FALSE(grid->sortedAscending());
    // The largest amount belongs to c, put in as internal row 2, which now shows first. A still
    // comes before a: a descending sort must not be the ascending one read backwards.
    EXPECT_EQ(grid->displayToInternalRow(0), 2);
    EXPECT_EQ(shownColumn(grid, 0), (std::vector<std::string>{"c", "b", "A", "a"}));
    // Strings compare without regard to case; equal ones keep their rows.
    TestArray first = TestArray::numbers({1});
    ASSERT_EQ(print(LIST_OPERATION_SORT, {first.operand()}), 0);
    EXPECT_EQ(shownColumn(grid, 0), (std::vector<std::string>{"A", "a", "b", "c"}));
    ASSERT_EQ(fill({"x"}, {9}, FIELD_ADD_VALUES), 0);
    // Appended rows drop the sort altogether, so no column counts as sorted and display row 0 is
    // internal row 0 again.
    EXPECT_EQ(grid->sortedColumn(), -1);
    EXPECT_EQ(grid->displayToInternalRow(0), 0);

    // A SORT number that names no column is the program's fault.
    for (double bad : {0.0, 3.0, -1.0, 1e12}) {
        // With base 1 and two columns only 1 and 2 are valid. 1e12 does not fit a 32-bit integer,
        // so the range has to be checked without first cutting the number to a column index.
        TestArray number = TestArray::numbers({bad});
        EXPECT_EQ(print(LIST_OPERATION_SORT, {number.operand()}), ERR_GRID_VALUE_COUNT) << bad;
    }
    TestArray twice = TestArray::numbers({1, 2});
    // SORT takes one column number; each of the two would be valid alone.
    EXPECT_EQ(print(LIST_OPERATION_SORT, {twice.operand()}), ERR_GRID_VALUE_COUNT);
}

// A click on a heading has to go the same way as the SORT operation, including the turn on the
// second click.
TEST_F(WxGrid, AHeadingClickSortsAscendingThenDescending)
{
    zvNativeGridControl* grid = makeGrid();
    ASSERT_NE(grid, nullptr);
    twoColumns();
    ASSERT_EQ(fill({"b", "c", "a"}, {20, 30, 10}), 0);
    // Row -1 marks a heading instead of a cell, and column 1 is the display column. ProcessEvent
    // handles the event at once, so the new order can be checked directly after it.
    wxGridEvent click(grid->gridWindow()->GetId(), wxEVT_GRID_LABEL_LEFT_CLICK, grid->gridWindow(), -1, 1);
    grid->gridWindow()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(shownColumn(grid, 1), (std::vector<std::string>{"10", "20", "30"}));
    grid->gridWindow()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(shownColumn(grid, 1), (std::vector<std::string>{"30", "20", "10"}));
    // The names have moved with their amounts: whole rows are sorted, not one column.
    EXPECT_EQ(shownColumn(grid, 0), (std::vector<std::string>{"c", "b", "a"}));
}

// The search follows the sort order: it stops at the first row that does not come before the text
// in the present direction, or at the last row if all do. The current cell, a display position, is
// the result; the return value only reports errors.
TEST_F(WxGrid, ASearchMakesTheFirstSortedRowNotBeforeItsTextCurrent)
{
    zvNativeGridControl* grid = makeGrid();
    ASSERT_NE(grid, nullptr);
    // Code is hidden, which lets the last part sort by a column that cannot be shown as current.
    ASSERT_EQ(headers({"Name", "Amount", "Code"}, {10, 8, 0}, {"C 8", "N 6", "C 4"}), 0);
    TestArray names = TestArray::strings({"Miller", "adams", "Baker", "Zorn", "Clark"}, 8);
    TestArray amounts = TestArray::numbers({40, 10, 30, 50, 20});
    TestArray codes = TestArray::strings({"d", "a", "c", "e", "b"}, 4);
    ASSERT_EQ(print(LIST_OPERATION_SET, {names.operand(), amounts.operand(), codes.operand()}), 0);
    // The current cell (row, column) after a search for the text.
    auto found = [&](const char* text) {
        EXPECT_EQ(grid->searchSortedColumn(text), 0);
        return std::make_pair(grid->displayRow(grid->currentCell()), grid->displayColumn(grid->currentCell()));
    };
    // Calling this twice for the same column gives the descending order, since print goes through
    // the same SORT as a program's.
    auto sortBy = [&](double column) {
        TestArray number = TestArray::numbers({column});
        ASSERT_EQ(print(LIST_OPERATION_SORT, {number.operand()}), 0);
    };
    // Unsorted rows are not searched.
    EXPECT_EQ(found("c"), std::make_pair(0, 0));

    sortBy(1);  // adams Baker Clark Miller Zorn
    // Case and surrounding blanks do not count, so "  CL " finds Clark. A beginning is enough, as
    // "mille" sorts before Miller, but "millerx" sorts after it and moves on to Zorn. Nothing
    // comes after "zz", so the last row is taken.
    const struct {
        const char* text;
        int row;
    } ascending[] = {{"b", 1}, {"  CL ", 2}, {"mille", 3}, {"millerx", 4}, {"", 0}, {"zz", 4}, {"A", 0}};
    for (const auto& c : ascending)
        EXPECT_EQ(found(c.text), std::make_pair(c.row, 0)) << c.text;
    sortBy(1);  // descending: Zorn Miller Clark Baker adams
    // In descending order Zorn and Miller come before "m", so the search stops at Clark, row 2.
    // The full name "miller" equals its row and stops there. Even adams is greater than "a", which
    // leaves the last row.
    EXPECT_EQ(found("m"), std::make_pair(2, 0));
    EXPECT_EQ(found("miller"), std::make_pair(1, 0));
    EXPECT_EQ(found("a"), std::make_pair(4, 0));

    // A numeric column compares numbers; a text that is none moves nothing.
    sortBy(2);  // 10 20 30 40 50
    // 10 and 20 come before 25, so 30 on row 2 is found. Compared as text, "9" would sort after
    // all five amounts; as a number it comes first and gives row 0.
    EXPECT_EQ(found("25"), std::make_pair(2, 1));
    EXPECT_EQ(found("9"), std::make_pair(0, 1));
    // The cell is still the one that "9" found.
    EXPECT_EQ(found("x"), std::make_pair(0, 1));
    // A hidden sort column searches in the first shown column.
    sortBy(3);  // a b c d e
    // The rows now show adams, Clark, Baker, Miller, Zorn. The text is compared with the hidden
    // codes, where c is on row 2; compared with the names it would have stopped at Clark on row 1.
    // Only the column of the current cell is the first shown one.
    EXPECT_EQ(found("c"), std::make_pair(2, 0));
    EXPECT_EQ(grid->GetValue(2, 0).Trim().ToStdString(), "Baker");
    // The toolkit's cursor has to move along with the control's current cell.
    EXPECT_EQ(grid->gridWindow()->GetGridCursorRow(), 2);

    // Sorted before any rows: nothing to search.
    ASSERT_EQ(headers({"Name"}, {10}, {"C 8"}), 0);
    sortBy(1);
    // HEADERS has dropped the rows, and neither the sort nor the search may touch a row that is
    // not there.
    EXPECT_EQ(grid->searchSortedColumn("a"), 0);
}

// Here the search is started by editing another field. The link is the target cell stored in the
// search field, looked up in the window, so grid and search field must be on the same one.
TEST_F(WxGrid, TypingInASearchFieldMovesItsGridAndAnotherTargetIsAnError)
{
    zvNativeGridControl* grid = makeGrid();
    ASSERT_NE(grid, nullptr);
    twoColumns();
    ASSERT_EQ(fill({"delta", "alpha", "echo", "bravo", "charlie"}, {1, 2, 3, 4, 5}), 0);
    TestArray first = TestArray::numbers({1});
    ASSERT_EQ(print(LIST_OPERATION_SORT, {first.operand()}), 0);

    // A SEARCH field of 10 characters on row 15 whose target is the grid's
    // first cell.
    cfld search = fieldOnCells(CONTROL_INPUT_TEXT, 15, 2, 10);
    search.formatLetter = 'X';
    search.formatFlags = FORMAT_SEARCH;
    search.stringCapacity = 10;
    // make puts the grid at row 1, column 2; the target has to name that cell.
    search.searchRow = 1;
    search.searchColumn = 2;
    ASSERT_EQ(createScreenControl(&unit, &search, &search, false), 0);
    layoutFieldControls(&unit, &search, &search, false, 0);
    processEventsUntilIdle();
    // Queues the keys, lets the field's editor read them and returns its error code. The text
    // stays in the field between calls, so a later call goes on with it. Keys left over are
    // dropped, so that an edit ended early does not feed the next one.
    auto edit = [&](const std::vector<int32_t>& keys, int* exitCode) {
        for (int32_t key : keys)
            appendKeyToQueue(key);
        *exitCode = -1;
        // exitCode is set to -1 beforehand, so a value found in it afterwards was written by this
        // call.
        const int error = prepareAndEditField(&unit, &search, search.fieldData->dataLength(), nullptr, -1, nullptr, false, false, exitCode);
        terminalKeys.clear();
        return error;
    };
    int exitCode = -1;
    // Each change of the text moves the grid: "c" to charlie; "cd", "c"
    // and "ci" to delta; "c" to charlie again; "z" sorts after every row
    // and moves to the last.
    EXPECT_EQ(edit({'c'}, &exitCode), 0);
    // The sorted rows are alpha, bravo, charlie, delta, echo.
    EXPECT_EQ(grid->displayRow(grid->currentCell()), 2);
    EXPECT_EQ(edit({'d', 8, 'i'}, &exitCode), 0);
    EXPECT_EQ(exitCode, 101);
    // Key 8 deletes the d again, so the text ends as "ci". That sorts after charlie, because i
    // follows h, and the next row is delta.
    EXPECT_EQ(grid->displayRow(grid->currentCell()), 3);
    EXPECT_EQ(edit({8}, &exitCode), 0);
    // Deleting counts as a change of the text too: "c" leads back to charlie.
    EXPECT_EQ(grid->displayRow(grid->currentCell()), 2);
    EXPECT_EQ(edit({8, 'z'}, &exitCode), 0);
    EXPECT_EQ(grid->displayRow(grid->currentCell()), 4);

    // A target that is no GRID or LIST ends the input with 9500.
    search.searchRow = 3;
    // Row 3 lies inside the grid's area but is not the cell where the field starts, and that is
    // not accepted as a target.
    EXPECT_EQ(searchLinkedGrid(&unit, &search), ERR_SEARCH_TARGET);
    // The error comes out of the edit itself and not only from the direct call above.
    EXPECT_EQ(edit({'x', 'y'}, &exitCode), ERR_SEARCH_TARGET);
    EXPECT_EQ(exitCode, 0);
    // A field that is no SEARCH field searches nothing.
    search.formatFlags = 0;
    // The target is still the wrong one, so the result 0 shows that the format flag is looked at
    // before the target.
    EXPECT_EQ(searchLinkedGrid(&unit, &search), 0);
}

// Works on a column alone, without a grid. The mode says at which end rows come or go when the
// storage changes its size.
TEST_F(WxGrid, ColumnStorageKeepsTheRowsThatFitWhenItShrinks)
{
    ColumnSpecifiers column;
    ASSERT_EQ(column.parseSpec(&unit, "N 5", CONTROL_GRID, nullptr), 0);
    column.resizeData(3, ROWS_APPEND);
    const double values[3] = {1, 2, 3};
    // Elements are raw bytes, 8 for a number, so values are copied in and out.
    for (int row = 0; row < 3; row++)
        memcpy(column.element(row), &values[row], 8);
    // Two rows are added in front: the old values 1, 2, 3 move to rows 2 to 4, and the new rows
    // hold 0.
    column.resizeData(5, ROWS_PREPEND);
    // The row must exist, because element gives nullptr outside the column and the copy would read
    // from it.
    auto at = [&](int row) {
        double value;
        memcpy(&value, column.element(row), 8);
        return value;
    };
    EXPECT_EQ(at(0), 0);
    EXPECT_EQ(at(1), 0);
    EXPECT_EQ(at(2), 1);
    EXPECT_EQ(at(4), 3);
    // Shrinking with ROWS_APPEND cuts at the end, so the two zeros in front stay and 1, 2, 3 are
    // lost.
    column.resizeData(2, ROWS_APPEND);
    EXPECT_EQ(at(0), 0);
    // The valid rows are now 0 and 1; the first one behind them must not be reachable any more.
    EXPECT_EQ(column.element(2), nullptr);
    column.resizeData(1, ROWS_PREPEND);
    EXPECT_EQ(at(0), 0);
    column.resizeData(4, ROWS_REPLACE);
    // Only the number of rows is checked after a replacement, as the values are expected to be
    // filled in anew.
    EXPECT_EQ(column.rowCount(), 4);
}

// HEADERS widths are in characters. If their sum fits into the control, they are stretched in
// proportion; if not, they are taken as they are.
TEST_F(WxGrid, ColumnWidthsFillTheControlOrScrollAndNeverGoNegative)
{
    zvNativeGridControl* grid = makeGrid(10, 60);
    ASSERT_NE(grid, nullptr);
    // 10 and 20 characters are less than the 60 of the control, so both are widened and keep their
    // ratio of 1 to 2.
    ASSERT_EQ(headers({"A", "B"}, {10, 20}, {"C 4", "C 4"}), 0);
    // The control's width less room for a vertical scroll bar.
    const int sum = grid->column(0).pixelWidth() + grid->column(1).pixelWidth();
    EXPECT_LE(sum, grid->size.GetWidth());
    EXPECT_GT(sum, grid->size.GetWidth() - 40);
    // Rounding to whole pixels can put the ratio off by a little, hence the tolerance.
    EXPECT_NEAR(grid->column(1).pixelWidth(), 2 * grid->column(0).pixelWidth(), 2);
    // The toolkit grid shows the columns that wide.
    EXPECT_EQ(grid->gridWindow()->GetColSize(0), grid->column(0).pixelWidth());
    EXPECT_EQ(grid->gridWindow()->GetColSize(1), grid->column(1).pixelWidth());
    // Wider than the control: the widths stay and the grid scrolls.
    ASSERT_EQ(headers({"A", "B"}, {50, 50}, {"C 4", "C 4"}), 0);
    // 50 and 50 characters do not fit into 60, so each column keeps exactly its own width in
    // cells.
    EXPECT_EQ(grid->column(0).pixelWidth(), 50 * textWin->grid().cellPixelWidth());
    // grid is no longer valid after this. TearDown closes the second window.
    closeFieldWindow(unit);

    // A control under three characters wide, and columns of no pixels.
    ASSERT_NE(openFieldWindow(unit, 7, RowCol(0, 0), 20, 70), nullptr);
    zvNativeGridControl* narrow = makeGrid(5, 2);
    ASSERT_NE(narrow, nullptr);
    ASSERT_EQ(headers({"A", "B"}, {5, 7}, {"C 4", "C 4"}), 0);
    // So little room is left after the scroll bar's share that the columns get 0 pixels, and a
    // subtraction must not carry them below that.
    EXPECT_EQ(narrow->column(0).pixelWidth(), 0);
    EXPECT_EQ(narrow->column(1).pixelWidth(), 0);
}

// Each read-back combines what is wanted (cells, subscripts, counts) with a choice of cells
// (selected, changed, current, whole rows or columns). Subscripts are internal positions plus the
// array base, so they fit the program's own arrays whatever the display order is.
TEST_F(WxGrid, ReadBacksGiveSelectedChangedCurrentAndAllCells)
{
    zvNativeGridControl* grid = makeGrid();
    ASSERT_NE(grid, nullptr);
    twoColumns();
    ASSERT_EQ(fill({"a", "b", "c"}, {1, 2, 3}), 0);
    // The -1 shows that a count of 0 is really written.
    TestArray count = TestArray::numbers({-1});
    ASSERT_EQ(readBack(LIST_OPERATION_CNT, SELECTION_SEL, {count.operand()}), 0);
    EXPECT_EQ(numbersOf(count), std::vector<double>{0});

    // Selects rows 1 and 2 of the name column, that is "b" and "c".
    grid->gridWindow()->SelectBlock(1, 0, 2, 0);
    TestArray names = TestArray::strings({"", "", ""}, 8);
    ASSERT_EQ(readBack(LIST_OPERATION_CELL, SELECTION_SEL, {names.operand()}), 0);
    // A string element starts with its length in two bytes; the text follows.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(names.block.data()) + 2, 1), "b");
    TestArray subs = TestArray::numbers({0, 0, 0, 0});
    ASSERT_EQ(readBack(LIST_OPERATION_SUB, SELECTION_SEL, {subs.operand()}), 0);
    // Row 1, column 0 is internal position 2 and row 2, column 0 is position 4; base 1 makes them
    // 3 and 5. The rest of the array is left alone.
    EXPECT_EQ(numbersOf(subs), (std::vector<double>{3, 5, 0, 0}));
    // The base stays 0 from here to the end of the test, so subscripts and positions are equal
    // below. The rows 1 and 2 are reported as such.
    settings.base(0);
    ASSERT_EQ(readBack(LIST_OPERATION_ROWSUB, SELECTION_SEL, {subs.operand()}), 0);
    EXPECT_EQ(numbersOf(subs), (std::vector<double>{1, 2, 0, 0}));
    ASSERT_EQ(readBack(LIST_OPERATION_ROWCNT, SELECTION_SEL, {count.operand()}), 0);
    EXPECT_EQ(numbersOf(count), std::vector<double>{2});
    // ROW gives every cell of the selected rows; ALLC runs down the columns.
    TestArray four = TestArray::numbers({0, 0, 0, 0});
    ASSERT_EQ(readBack(LIST_OPERATION_SUB, SELECTION_ALL_COLUMNS, {four.operand()}), 0);
    // Down the columns come 0, 2, 4 and then 1 of the second column. Positions 3 and 5 no longer
    // fit into four elements, and that is no error.
    EXPECT_EQ(numbersOf(four), (std::vector<double>{0, 2, 4, 1}));
    // A number read into a string array, a string into a short one.
    TestArray wrong = TestArray::numbers({0});
    // The selected cells hold names and the array holds numbers; the kinds must agree in either
    // direction.
    EXPECT_EQ(readBack(LIST_OPERATION_CELL, SELECTION_SEL, {wrong.operand()}), ERR_GRID_VALUE_KIND);

    // The current cell; an edited cell joins the changed list once.
    grid->setNextCell(1, false);
    // The move has two steps: setNextCell notes the target and this call makes it current.
    // Position 1 is the amount on row 0.
    grid->moveToNextCell();
    cfld edited;
    edited.fieldFlags = FIELD_CHANGED;
    // Naming the base class calls its version directly, past any override in the grid. The second
    // call must not enter the cell again.
    grid->zvNativeMultiCellControl::copyChangedFlag(&field, &edited);
    grid->zvNativeMultiCellControl::copyChangedFlag(&field, &edited);
    EXPECT_EQ(grid->changedList(), std::vector<int32_t>{1});
    ASSERT_EQ(readBack(LIST_OPERATION_SUB, SELECTION_CURRENT, {subs.operand()}), 0);
    EXPECT_EQ(numbersOf(subs)[0], 1);
    // A sort after the edit leaves the changed cell where it was.
    TestArray byAmount = TestArray::numbers({1});
    ASSERT_EQ(print(LIST_OPERATION_SORT, {byAmount.operand()}), 0);
    ASSERT_EQ(print(LIST_OPERATION_SORT, {byAmount.operand()}), 0);
    // The second sort was descending, so amount 3 shows first. Without this check the next one
    // could pass on rows that never moved.
    EXPECT_NE(grid->displayToInternalRow(0), 0);
    ASSERT_EQ(readBack(LIST_OPERATION_SUB, SELECTION_CHANGED, {subs.operand()}), 0);
    // The changed list holds internal positions, so the sort does not shift them.
    EXPECT_EQ(numbersOf(subs)[0], 1);
    ASSERT_EQ(readBack(LIST_OPERATION_CNT, SELECTION_CHANGED, {count.operand()}), 0);
    EXPECT_EQ(numbersOf(count), std::vector<double>{1});
    TestArray amount = TestArray::numbers({0});
    ASSERT_EQ(readBack(LIST_OPERATION_CELL, SELECTION_CHANGED, {amount.operand()}), 0);
    // This is the value in the cell, the amount of row 0, not its subscript. Reading the cells
    // also empties the changed list, while the subscript and count read-backs before it left it as
    // it was.
    EXPECT_EQ(numbersOf(amount), std::vector<double>{1});
    EXPECT_TRUE(grid->changedList().empty());
    EXPECT_EQ(readBack(LIST_OPERATION_CNT, SELECTION_SEL, {count.operand(), count.operand()}), ERR_GRID_VALUE_COUNT);
    ASSERT_EQ(fill({"longname"}, {1}), 0);
    TestArray shortOne = TestArray::strings({""}, 3);
    // The eight characters do not fit into elements of three; the string is refused and not cut.
    EXPECT_EQ(readBack(LIST_OPERATION_CELL, SELECTION_ALL_ROWS, {shortOne.operand()}), ERR_STRING_OVERFLOW);
}

// ATTR takes a first cell, a last cell and the attribute as arrays. Its subscripts are those of
// the data, starting from the array base.
TEST_F(WxGrid, AttrColoursACellAndAnEmptyTextClearsIt)
{
    zvNativeGridControl* grid = makeGrid();
    ASSERT_NE(grid, nullptr);
    twoColumns();
    ASSERT_EQ(fill({"a", "b"}, {1, 2}), 0);
    Attribute red;
    int32_t cursorPos = -1, flags = 0;
    // The expected colour is made from the same text, with the window's attribute as its base.
    ASSERT_EQ(parseAttributeSpecWithBase(&cursorPos, &red, &flags, "/W:R", unit.ufattr), 0);
    // Cell 4 with array base 1: row 1, column 1.
    TestArray at = TestArray::numbers({4}), to = TestArray::numbers({4});
    TestArray colour = TestArray::strings({"/W:R"}, 10), none = TestArray::strings({""}, 10);
    ASSERT_EQ(print(LIST_OPERATION_ATTR, {at.operand(), to.operand(), colour.operand()}), 0);
    GridFromwxGrid* g = grid->gridWindow();
    EXPECT_EQ(g->GetCellBackgroundColour(1, 1), backgroundColour(red));
    // One neighbour in the same column and one in the same row must keep their colour, so the
    // attribute is the cell's and not the column's or the row's.
    EXPECT_NE(g->GetCellBackgroundColour(0, 1), backgroundColour(red));
    EXPECT_NE(g->GetCellBackgroundColour(1, 0), backgroundColour(red));
    ASSERT_EQ(print(LIST_OPERATION_ATTR, {at.operand(), to.operand(), none.operand()}), 0);
    EXPECT_NE(g->GetCellBackgroundColour(1, 1), backgroundColour(red));
    TestArray two = TestArray::numbers({1, 2});
    // A first cell alone, without its last cell and attribute, is not enough.
    EXPECT_EQ(print(LIST_OPERATION_ATTR, {two.operand()}), ERR_GRID_VALUE_COUNT);
}

TEST_F(WxGrid, CellsInTheSystemsColoursLookLikeTextBoxes)
{
    zvNativeGridControl* grid = makeGrid();
    ASSERT_NE(grid, nullptr);
    // Set before the columns and rows are made, so that they take their colours from it.
    unit.ufattr.flags = ATTR_FG_WINDOWS | ATTR_BG_WINDOWS;
    twoColumns();
    ASSERT_EQ(fill({"a", "b"}, {1, 2}), 0);
    grid->showEnabledLook(true);
    GridFromwxGrid* g = grid->gridWindow();
    Attribute box;
    box.flags = ATTR_FG_WINDOWS | ATTR_BG_WINDOWS | ATTR_SUNKEN;
    // If the two colours were equal on this desktop theme, the checks below would pass without
    // proving anything.
    ASSERT_NE(backgroundColour(box), backgroundColour(unit.ufattr));
    // Cells of row 1 are looked at because the current cell, on row 0, can have colours of its
    // own.
    EXPECT_EQ(g->GetCellBackgroundColour(1, 0), backgroundColour(box));
    EXPECT_EQ(g->GetCellTextColour(1, 1), foregroundColour(box));
    // A cell attribute in the system's colours, too.
    TestArray at = TestArray::numbers({2}), plain = TestArray::strings({"N"}, 4);
    ASSERT_EQ(print(LIST_OPERATION_ATTR, {at.operand(), at.operand(), plain.operand()}), 0);
    EXPECT_EQ(g->GetCellBackgroundColour(0, 1), backgroundColour(box));
}

// The colours of the current cell depend on two things, whether the grid takes input and which
// cell is current, and have to follow a change of either.
TEST_F(WxGrid, TheCurrentCellShowsInTheSelectionColoursWhileTheGridTakesInput)
{
    zvNativeGridControl* grid = makeGrid();
    ASSERT_NE(grid, nullptr);
    twoColumns();
    ASSERT_EQ(fill({"a", "b"}, {1, 2}), 0);
    GridFromwxGrid* g = grid->gridWindow();
    // The first call sets the state, the second brings the look into line with it.
    auto takesInput = [&](bool enable) {
        grid->setInputEnabled(enable);
        grid->applyEnabledLook();
    };
    takesInput(false);
    EXPECT_NE(g->GetCellBackgroundColour(0, 0), g->GetSelectionBackground());
    takesInput(true);
    // Taken from a cell that is not current, to compare with the cell that the cursor leaves
    // later.
    const wxColour plain = g->GetCellBackgroundColour(1, 1);
    ASSERT_NE(plain, g->GetSelectionBackground());
    EXPECT_EQ(g->GetCellBackgroundColour(0, 0), g->GetSelectionBackground());
    EXPECT_EQ(g->GetCellTextColour(0, 0), g->GetSelectionForeground());
    // The grid draws its cursor and selection as with the focus, which the
    // panel holds meanwhile.
    EXPECT_TRUE(g->HasFocus());
    // The arrow keys' move: the colours go with the current cell.
    grid->setNextCell(3, false);
    // Position 3 is row 1, column 1, the cell whose plain colour was noted above.
    grid->moveToNextCell();
    EXPECT_EQ(g->GetCellBackgroundColour(1, 1), g->GetSelectionBackground());
    // The cell left behind must get its own colours back, or two cells would look current.
    EXPECT_EQ(g->GetCellBackgroundColour(0, 0), plain);
    takesInput(false);
    EXPECT_NE(g->GetCellBackgroundColour(1, 1), g->GetSelectionBackground());
}

// The main frame made larger and back (the cells grow and shrink): the
// current row far down stays in view, the headings keep their bold and
// the open cell editor covers its cell at each size.
TEST_F(WxGrid, TheCurrentRowHeadingsAndCellEditorFollowTheWindowsSize)
{
    // Only 8 rows high, so that row 150 has to be scrolled to.
    zvNativeGridControl* grid = makeGrid(8, 30);
    ASSERT_NE(grid, nullptr);
    twoColumns();
    std::vector<std::string> names;
    std::vector<double> amounts;
    for (int i = 0; i < 200; i++) {
        names.push_back("N" + std::to_string(1000 + i));
        amounts.push_back(i);
    }
    ASSERT_EQ(fill(names, amounts), 0);
    grid->setInputEnabled(true);
    grid->applyEnabledLook();
    // Two columns for each row make 300 the first cell of row 150.
    grid->setNextCell(150 * 2, false);
    grid->moveToNextCell();
    grid->enableCellEditing(true);
    processEventsUntilIdle();
    GridFromwxGrid* g = grid->gridWindow();
    // Without an open editor the comparison of its place below would have nothing to measure.
    ASSERT_TRUE(g->IsCellEditControlShown());
    const wxFrame* frame = mainFrame;
    const wxSize first = frame->GetSize();
    auto expectFollowing = [&](const char* when) {
        EXPECT_EQ(g->GetGridCursorRow(), 150) << when;
        // The last argument asks for the whole cell to be in view, not just a part of it.
        EXPECT_TRUE(g->IsVisible(150, 0, true)) << when;
        EXPECT_EQ(g->GetLabelFont().GetWeight(), wxFONTWEIGHT_BOLD) << when;
        wxRect cell = g->CellToRect(150, 0);
        // CellToRect counts from the top of all rows, while the editor's rectangle is relative to
        // the window. Without this step the two would differ by the scrolled distance.
        cell.SetPosition(g->CalcGridWindowScrolledPosition(cell.GetPosition(), g->CellToGridWindow(150, 0)));
        const wxRect editor = grid->cellEditor()->GetWindow()->GetRect();
        EXPECT_LE(std::abs(editor.x - cell.x), 2) << when << ": editor " << editor.x << "," << editor.y << " cell "
                                                  << cell.x << "," << cell.y;
        EXPECT_LE(std::abs(editor.y - cell.y), 2) << when;
        EXPECT_LE(std::abs(editor.height - cell.height), 2) << when << ": " << editor.height << " " << cell.height;
        // The font grows with the cells, so an editor that kept its old font would fail here even
        // at the right place.
        EXPECT_EQ(grid->cellEditor()->GetWindow()->GetFont().GetPixelSize().y, g->GetCellFont(150, 0).GetPixelSize().y)
            << when;
    };
    expectFollowing("at first");
    mainFrame->SetSize(first + wxSize(400, 320));
    // Layout, scrolling and the editor's move happen while events are handled, so nothing may be
    // measured before that.
    processEventsUntilIdle();
    expectFollowing("larger");
    mainFrame->SetSize(first);
    processEventsUntilIdle();
    expectFollowing("back");
    // The editor is closed before TearDown takes the window away.
    grid->enableCellEditing(false);
}

// Alignment is kept in two places, the column's default and the attribute of a cell that has its
// own. The first number has to change both.
TEST_F(WxGrid, TheFirstNumberInAColumnAlignsItAndItsCellAttributesRight)
{
    zvNativeGridControl* grid = makeGrid();
    ASSERT_NE(grid, nullptr);
    GridFromwxGrid* g = grid->gridWindow();
    auto horizontal = [&](int row, int col) {
        int h = 0, v = 0;
        g->GetCellAlignment(row, col, &h, &v);
        return h;
    };
    // A G column takes the kind of its first value: one row whose second
    // cell is still undecided, with an attribute of its own.
    ASSERT_EQ(headers({"Name", "Value"}, {10, 8}, {"C 8", "G 6"}), 0);
    TestArray one = TestArray::strings({"x"}, 8);
    // One value fills only the first cell of the row, so the second column has not seen a value
    // yet.
    ASSERT_EQ(print(LIST_OPERATION_SET, {one.operand()}), 0);
    TestArray at = TestArray::numbers({2}), colour = TestArray::strings({"/W:R"}, 10);
    // Cell 2 with base 1 is row 0, column 1. It now has an attribute of its own, which a change of
    // the column's default would not reach.
    ASSERT_EQ(print(LIST_OPERATION_ATTR, {at.operand(), at.operand(), colour.operand()}), 0);
    EXPECT_EQ(horizontal(0, 1), wxALIGN_LEFT);
    // A number in it: the column and the cell with its own attribute are
    // right-aligned, the string column stays left.
    TestArray name = TestArray::strings({"y"}, 8), value = TestArray::numbers({5});
    ASSERT_EQ(print(LIST_OPERATION_SET, {name.operand(), value.operand()}, FIELD_ADD_VALUES), 0);
    // Row 0 has the cell with its own attribute, row 1 one that follows the column.
    EXPECT_EQ(horizontal(0, 1), wxALIGN_RIGHT);
    EXPECT_EQ(horizontal(1, 1), wxALIGN_RIGHT);
    EXPECT_EQ(horizontal(1, 0), wxALIGN_LEFT);
    // New HEADERS make the column a string column again.
    ASSERT_EQ(headers({"Name", "Value"}, {10, 8}, {"C 8", "C 6"}), 0);
    TestArray names = TestArray::strings({"a", "b"}, 8);
    ASSERT_EQ(print(LIST_OPERATION_SET, {names.operand()}), 0);
    EXPECT_EQ(horizontal(0, 1), wxALIGN_LEFT);
}

// translateKey turns a key into an answer and an exit code; afterInput then decides whether that
// exit moves within the grid (1) or leaves it (0). A move becomes visible only after the next
// inputField and copyChangedFlag, as in a real read.
TEST_F(WxGrid, KeysEndTheReadWithTheirExitCodesAndMoveTheCurrentCell)
{
    zvNativeGridControl* grid = makeGrid();
    ASSERT_NE(grid, nullptr);
    twoColumns();
    ASSERT_EQ(fill({"a", "b", "c"}, {1, 2, 3}), 0);
    // Answer 2 ends the cell's read with the exit code; answer 0 leaves the code alone, so the -5
    // put in beforehand must still be there.
    const struct { int32_t key; int answer; int32_t exit; } table[] = {
        {2, 0, -5}, {6, 0, -5}, {5, 2, EXIT_END_AT_END}, {7, 2, EXIT_BACK_TAB}, {8, 2, EXIT_LEFT_AT_START},
        {9, 2, EXIT_TAB}, {10, 2, EXIT_DOWN}, {11, 2, EXIT_UP}, {12, 2, EXIT_RIGHT_AT_END}, {13, 2, EXIT_ENTER},
        {18, 2, EXIT_CTRL_R}, {20, 2, EXIT_CTRL_T}, {23, 2, EXIT_HOME_AT_START}, {0xA200, 2, EXIT_SHIFT_UP},
        {0xB000, 2, EXIT_CLICK}, {0x0500, 2, 5}, {0x8900, 2, EXIT_SHIFT_PAGE_UP},
    };
    cfld cellBlock;
    for (const auto& row : table) {
        int32_t exit = -5;
        EXPECT_EQ(grid->translateKey(&unit, &cellBlock, row.key, &exit), row.answer) << row.key;
        EXPECT_EQ(exit, row.exit) << row.key;
    }
    // A letter starts an edit and is read again first.
    int32_t exit = 0;
    EXPECT_EQ(grid->translateKey(&unit, &cellBlock, 'x', &exit), 2);
    EXPECT_EQ(exit, EXIT_EDIT_CELL);
    // The key was put back into the queue, so the edit that follows gets the letter as its first
    // input.
    EXPECT_EQ(nextKey(true), 'x');

    // Right on the last column of the last row wraps to the first cell; with
    // L the control is left.
    grid->setNextCell(5, false);
    // Position 5 is row 2, column 1, the last of the six cells.
    grid->moveToNextCell();
    int32_t code = EXIT_RIGHT_AT_END, cursor = 0;
    EXPECT_EQ(grid->afterInput(&unit, &field, nullptr, &code, &cursor), 1);
    cfld* edited = nullptr;
    ASSERT_EQ(grid->inputField(&unit, &field, &edited), 0);
    grid->copyChangedFlag(&field, edited);
    // The step from the last cell has wrapped to the first.
    EXPECT_EQ(grid->currentCell(), 0);
    EXPECT_EQ(grid->gridWindow()->GetGridCursorRow(), 0);
    code = EXIT_UP;
    EXPECT_EQ(grid->afterInput(&unit, &field, nullptr, &code, &cursor), 1);
    ASSERT_EQ(grid->inputField(&unit, &field, &edited), 0);
    grid->copyChangedFlag(&field, edited);
    // Up from row 0 wraps to the last row, 2.
    EXPECT_EQ(grid->gridWindow()->GetGridCursorRow(), 2);
    // The same rows again, now with L, which turns off the wrapping at the edges.
    ASSERT_EQ(fill({"a", "b", "c"}, {1, 2, 3}, FIELD_LEAVE), 0);
    grid->setNextCell(5, false);
    grid->moveToNextCell();
    code = EXIT_RIGHT_AT_END;
    EXPECT_EQ(grid->afterInput(&unit, &field, nullptr, &code, &cursor), 0);
    // The program sees the exit as Enter and not as the cursor key that left the grid.
    EXPECT_EQ(code, EXIT_ENTER);
    code = EXIT_DOWN;
    EXPECT_EQ(grid->afterInput(&unit, &field, nullptr, &code, &cursor), 0);
    code = EXIT_ESCAPE;
    EXPECT_EQ(grid->afterInput(&unit, &field, nullptr, &code, &cursor), 0);
    // Escape leaves in any case and keeps its code.
    EXPECT_EQ(code, EXIT_ESCAPE);
}

// A LIST works by rows: its selection is a set of rows that Space changes, and subscripts, counts
// and values of single cells are refused.
TEST_F(WxGrid, AListSelectsWholeRowsTogglesWithSpaceAndRefusesCellReadBacks)
{
    auto* list = make<zvNativeListControl>(CONTROL_LIST, 8, 40);
    ASSERT_NE(list, nullptr);
    twoColumns();
    ASSERT_EQ(fill({"a", "b", "c"}, {1, 2, 3}), 0);
    TestArray names = TestArray::strings({""}, 8);
    for (int32_t operation : {LIST_OPERATION_CELL, LIST_OPERATION_SUB, LIST_OPERATION_CNT})
        EXPECT_EQ(readBack(operation, SELECTION_SEL, {names.operand()}), ERR_LIST_CELL_OPERATION);
    // The rows put in make the current row the selection.
    TestArray rows = TestArray::numbers({0, 0, 0});
    ASSERT_EQ(readBack(LIST_OPERATION_ROWSUB, SELECTION_SEL, {rows.operand()}), 0);
    // Nothing has been selected by hand; row 0 is there because it was current when the rows were
    // filled in. Base 1 makes it 1.
    EXPECT_EQ(numbersOf(rows), (std::vector<double>{1, 0, 0}));
    cfld cellBlock;
    int32_t exit = 0;
    list->setNextCell(2, false);
    list->moveToNextCell();
    // Position 2 is row 1. Answer 1 means that the key is used up and the read goes on.
    EXPECT_EQ(list->translateKey(&unit, &cellBlock, ' ', &exit), 1);
    // In a GRID a letter would start an edit and go back into the queue. Here it is swallowed, and
    // the empty queue on the next line shows it.
    EXPECT_EQ(list->translateKey(&unit, &cellBlock, 'q', &exit), 1);
    EXPECT_EQ(nextKey(true), -1);
    EXPECT_EQ(list->translateKey(&unit, &cellBlock, 10, &exit), 2);
    // The same key 10 gives EXIT_DOWN in a GRID.
    EXPECT_EQ(exit, EXIT_CTRL_T);
    list->setNextCell(4, false);
    list->moveToNextCell();
    EXPECT_EQ(list->translateKey(&unit, &cellBlock, ' ', &exit), 1);
    ASSERT_EQ(readBack(LIST_OPERATION_ROWSUB, SELECTION_SEL, {rows.operand()}), 0);
    // Row 0 from the filling and rows 1 and 2 from the two Spaces: moving the current cell does
    // not drop what was selected before.
    EXPECT_EQ(numbersOf(rows), (std::vector<double>{1, 2, 3}));
    // Space on a selected row deselects it.
    EXPECT_EQ(list->translateKey(&unit, &cellBlock, ' ', &exit), 1);
    // A fresh array of zeros, so that the third element shows that only two rows came back.
    TestArray fewer = TestArray::numbers({0, 0, 0});
    ASSERT_EQ(readBack(LIST_OPERATION_ROWSUB, SELECTION_SEL, {fewer.operand()}), 0);
    EXPECT_EQ(numbersOf(fewer), (std::vector<double>{1, 2, 0}));
    TestArray allRows = TestArray::numbers({0, 0, 0});
    // A count is a single number, and an array of three is refused.
    ASSERT_EQ(readBack(LIST_OPERATION_ROWCNT, SELECTION_SEL, {allRows.operand()}), ERR_GRID_VALUE_COUNT);
    list->goToCell(99);
    // The list has six cells, 0 to 5. A position outside them is ignored and not moved to the
    // nearest cell.
    EXPECT_EQ(list->currentCell(), 4);
}

// The program gives a subscript of its own data, so it has to be turned into a display position by
// way of the present sort.
TEST_F(WxGrid, ACellGivenByCurfldBecomesCurrentThroughTheSortOrder)
{
    zvNativeGridControl* grid = makeGrid();
    ASSERT_NE(grid, nullptr);
    twoColumns();
    ASSERT_EQ(fill({"b", "c", "a"}, {2, 3, 1}), 0);
    // Subscript 4 (array base 1): internal row 1, column 1.
    EXPECT_TRUE(goToFieldCell(&field, 4));
    EXPECT_EQ(grid->currentCell(), grid->displayPosition(1, 1));
    // Sorted by name the same cell shows on row 2.
    TestArray first = TestArray::numbers({1});
    ASSERT_EQ(print(LIST_OPERATION_SORT, {first.operand()}), 0);
    EXPECT_TRUE(goToFieldCell(&field, 4));
    // Sorted by name the rows are a, b, c, and c, which is internal row 1, now shows on row 2.
    EXPECT_EQ(grid->currentCell(), grid->displayPosition(2, 1));
    EXPECT_EQ(grid->gridWindow()->GetGridCursorRow(), 2);
    // A subscript outside the cells changes nothing.
    EXPECT_TRUE(goToFieldCell(&field, 7));
    // Six cells end at subscript 6. The result is true all the same: it tells that the field is a
    // grid's, not that the cell has moved.
    EXPECT_EQ(grid->currentCell(), grid->displayPosition(2, 1));
    // A field of another control is not a grid's.
    cfld text = fieldOnCells(CONTROL_INPUT_TEXT, 15, 2, 10);
    ASSERT_EQ(createScreenControl(&unit, &text, &text, false), 0);
    layoutFieldControls(&unit, &text, &text, false, 0);
    EXPECT_FALSE(goToFieldCell(&text, 1));
    closeFieldWindow(unit);

    // A LIST takes a row.
    ASSERT_NE(openFieldWindow(unit, 7, RowCol(0, 0), 20, 70), nullptr);
    auto* list = make<zvNativeListControl>(CONTROL_LIST, 10, 50);
    ASSERT_NE(list, nullptr);
    twoColumns();
    ASSERT_EQ(fill({"b", "c", "a"}, {2, 3, 1}), 0);
    EXPECT_TRUE(goToFieldCell(&field, 3));
    // 3 is the third row here, internal row 2. Taken as a cell it would have been row 1, column 0.
    EXPECT_EQ(list->currentCell(), list->displayPosition(2, 0));
}

// The event tables: the rows each grid class lists, read from the tables.
struct GridTable : GridFromwxGrid {
    // wxWidgets declares the event table as a protected static member, so a derived class is
    // needed to hand it out. These structs are never instantiated.
    static const wxEventTable* table() { return &sm_eventTable; }
    static const wxEventTable* toolkitTable() { return &wxGrid::sm_eventTable; }
};
struct PanelTable : zvNativeGridBase {
    static const wxEventTable* table() { return &sm_eventTable; }
};
struct GridControlTable : zvNativeGridControl {
    // The name is looked up from this class upwards. If the control had a table of its own, that
    // one would be found instead of the grid base's, and the comparison in the test would fail.
    static const wxEventTable* table() { return &sm_eventTable; }
};
struct ListControlTable : zvNativeListControl {
    static const wxEventTable* table() { return &sm_eventTable; }
};

// Lists the event types in the order of the table. A wxWidgets table ends with an entry that has
// no handler function, which is where the loop stops.
std::vector<wxEventType> rowsOf(const wxEventTable* table)
{
    std::vector<wxEventType> types;
    for (const wxEventTableEntry* entry = table->entries; entry->m_fn; entry++)
        types.push_back(entry->m_eventType);
    return types;
}

// The toolkit grid's size comes first: after the grid has laid itself out
// for a new size the current cell is scrolled into view again.
TEST(GridEventTables, EachGridClassHasTheRowsItHandles)
{
    EXPECT_EQ(rowsOf(GridTable::table()),
              (std::vector<wxEventType>{wxEVT_SIZE, wxEVT_GRID_SELECT_CELL, wxEVT_GRID_RANGE_SELECTED,
                                        wxEVT_GRID_CELL_LEFT_CLICK, wxEVT_GRID_CELL_LEFT_DCLICK,
                                        wxEVT_GRID_CELL_RIGHT_CLICK, wxEVT_GRID_CELL_RIGHT_DCLICK,
                                        wxEVT_GRID_LABEL_LEFT_CLICK, wxEVT_GRID_LABEL_RIGHT_CLICK,
                                        wxEVT_GRID_LABEL_RIGHT_DCLICK}));
    // An event that no row here takes goes on to the table of wxGrid, so the toolkit's own
    // handling still works.
    EXPECT_EQ(GridTable::table()->baseTable, GridTable::toolkitTable());
    EXPECT_EQ(rowsOf(PanelTable::table()), (std::vector<wxEventType>{wxEVT_KEY_DOWN, wxEVT_KEY_UP, wxEVT_CHAR}));
    // The GRID and the LIST answer with the grid base's table.
    EXPECT_EQ(GridControlTable::table(), PanelTable::table());
    EXPECT_EQ(ListControlTable::table(), PanelTable::table());
}

}  // namespace
