// multicell.cpp - the columns, cells, coordinates and FIELDS operations of
// the GRID and LIST controls.
#include "gui/controls/multicell.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/utils.h"
#include "files/ufcb.h"
#include "gui/controls/fieldvalues.h"
#include "gui/controls/nativecontrol.h"
#include "gui/controls/screencontrol.h"
#include "link/attributes.h"
#include "link/fieldformat.h"
#include "link/fieldsconfig.h"
#include "screen/palette.h"

namespace {

// The widest column a HEADERS width gives, in characters.
constexpr int32_t WIDEST_COLUMN = 32767;

// Programs count subscripts from this base, while positions in this class start at 0. With base 1,
// the program's subscript 5 is position 4.
int32_t arrayBase()
{
    return Clientfieldsconfig.arrayBase;
}

// A program number as a whole number, held inside the int32 range.
int32_t wholeNumber(double value)
{
    // The test is negated so that a NaN, which fails every comparison, ends here too; casting it
    // to an integer would be undefined. Fractions are cut towards zero: 2.9 gives 2.
    if (!(value > -2147483648.0))
        return INT32_MIN;
    if (value > 2147483647.0)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

// The text without its outer blanks.
std::string withoutOuterBlanks(const std::string& text)
{
    // Only spaces count as blanks. In "  ab " the first other character is at 2 and the last at 3,
    // which gives a length of 2.
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Texts in the order of their bytes without regard to case, a text that
// begins another sorting first.
int compareNoCase(const std::string& a, const std::string& b)
{
    // The shared length is compared first and the sizes decide only a tie: "ab" against "ABC" is
    // equal over two bytes, so the shorter one gives -1.
    if (int result = compareBytesNoCase(a.data(), b.data(), minOf(a.size(), b.size())))
        return result;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace

// ---- a column --------------------------------------------------------------------------

ColumnSpecifiers::~ColumnSpecifiers()
{
    releaseDataHolder(format);
}

// Reads the column's format and settles from its letter how cells are stored. It must run before
// rows are added, since resizeData() and element() measure rows by the element size set here.
int ColumnSpecifiers::parseSpec(ufcb* unit, const char* spec, int32_t controlType, zvNativeControl* control)
{
    const int error = parseControlFieldSpec(unit, &format, spec);
    if (error)
        return error;
    const int letter = format.formatLetter;
    if (letter == FORMAT_LETTER_CONTROL)
        return ERR_GRID_CONTROL_COLUMN;
    // The holder receives the text when a cell is formatted. One already present in the format is
    // kept; the destructor releases it.
    if (!format.fieldData) {
        format.fieldData = ScreenControl::makeDataHolderControl(controlType, format.datalen);
        format.fieldData->nativeControl = control;
    }
    format.controlType = controlType;
    // These letters always hold numbers, stored as a double of 8 bytes.
    if (strchr("DLN", letter)) {
        valueKind = VALUE_NUMBER;
        elementSize = 8;
    } else {
        // F, G and P leave the kind open until checkValueType() sees a first value; the remaining
        // letters hold strings.
        valueKind = strchr("FGP", letter) ? VALUE_UNDECIDED : VALUE_STRING;
        // A string cell is its text after a two-byte length. An undecided cell must also have room
        // for a double: a data length of 4 gives 6 bytes, raised to 8, while 10 gives 12 and
        // stays.
        elementSize = format.datalen + 2;
        if (valueKind == VALUE_UNDECIDED)
            elementSize = maxOf(elementSize, 8);
    }
    elementCapacity = elementSize - 2;
    return 0;
}

// The pointer leads into the column's own storage and holds only until resizeData() swaps that
// storage. A row outside the data gives null, which callers must test.
uint8_t* ColumnSpecifiers::element(int32_t row)
{
    if (data.empty() || row < 0 || row >= dataRows)
        return nullptr;
    return data.data() + static_cast<size_t>(row) * static_cast<size_t>(elementSize);
}

// Points the column's single format at a stored cell. Binding a second row replaces the first, so
// a caller must finish with one cell before it binds the next in the same column.
cfld* ColumnSpecifiers::bind(int32_t row)
{
    uint8_t* cell = element(row);
    if (!cell)
        zvassert("data", "multicell", __LINE__);
    return bindElement(cell, isNumeric(), elementCapacity);
}

// The cell need not belong to the column: putValue() also binds the program's own value here, to
// print it in the column's format.
cfld* ColumnSpecifiers::bindElement(uint8_t* cell, bool numeric, int32_t capacityOfCell)
{
    format.value = cell;
    format.isNumeric = numeric;
    format.stringCapacity = capacityOfCell;
    // A change flag left from the cell bound before would make copyChangedFlag() record this one
    // as edited.
    format.fieldFlags &= ~FIELD_CHANGED;
    return &format;
}

int ColumnSpecifiers::alignment() const
{
    // Numbers stored in the column put it to the right whatever its format says, and the right
    // flag wins over the centred one.
    if (numbersSeen || (format.formatFlags & FORMAT_RIGHT))
        return wxALIGN_RIGHT;
    return (format.formatFlags & FORMAT_CENTRED) ? wxALIGN_CENTRE : wxALIGN_LEFT;
}

// The first value settles an undecided column for good. An F column given a number becomes a
// number column, and a string after that returns ERR_GRID_VALUE_KIND. Reading through readCell()
// settles it as well.
int ColumnSpecifiers::checkValueType(bool numeric)
{
    if (valueKind == VALUE_UNDECIDED)
        valueKind = numeric ? VALUE_NUMBER : VALUE_STRING;
    return (valueKind == VALUE_NUMBER) == numeric ? 0 : ERR_GRID_VALUE_KIND;
}

int ColumnSpecifiers::readCell(int32_t row, StackedDataInfo* into)
{
    if (int error = checkValueType(into->isNumeric()))
        return error;
    const uint8_t* cell = element(row);
    if (!cell)
        zvassert("src", "multicell", __LINE__);
    if (into->isNumeric()) {
        double value;
        // The bytes are copied rather than read through a double pointer, since the cells are
        // plain bytes with no promise of alignment.
        memcpy(&value, cell, sizeof value);
        return into->setNumericValue(value);
    }
    // The stored length is held to the column's capacity, so the copy below cannot run past the
    // cell.
    const int32_t length = clampBetween(0, elementCapacity, countedLength(cell));
    // A string too long for the receiving variable is refused whole, not cut.
    if (length > into->capacity())
        return ERR_STRING_OVERFLOW;
    // The two extra bytes are the length in front of the text; the next line writes it again with
    // the value that was held in range.
    memcpy(into->element(), cell, static_cast<size_t>(length) + 2);
    setCountedLength(into->element(), length);
    return 0;
}

// Formats the cell into the column's data holder and copies the text from there. The column stays
// bound to this row afterwards. A missing row, a missing holder or a formatting error gives an
// empty text.
std::string ColumnSpecifiers::cellText(int32_t row)
{
    if (!element(row) || !format.fieldData)
        return std::string();
    cfld* bound = bind(row);
    if (formatFieldData(bound, FIELDS_PRINT) != 0)
        return std::string();
    const ScreenControl* holder = format.fieldData;
    return std::string(reinterpret_cast<const char*>(holder->dataBytes()),
                       static_cast<size_t>(maxOf(holder->dataLength(), 0)));
}

// Answers true only for the first number, so that markColumnStored() reports the change of
// alignment once.
bool ColumnSpecifiers::markStored()
{
    if (numbersSeen)
        return false;
    numbersSeen = true;
    return true;
}

// Builds the new rows beside the old ones and swaps them in. Rows not carried over are zero bytes,
// which read as the number 0 or as a string of length 0.
void ColumnSpecifiers::resizeData(int32_t newRows, int mode)
{
    newRows = maxOf(newRows, 0);
    std::vector<uint8_t> fresh(static_cast<size_t>(newRows) * static_cast<size_t>(elementSize), 0);
    const int32_t kept = mode >= ROWS_REPLACE ? 0 : minOf(dataRows, newRows);
    if (kept > 0) {
        // When rows are prepended, the old ones move to the end: 3 rows grown to 5 are copied from
        // row 2 on, leaving rows 0 and 1 for the new values.
        const size_t at = mode == ROWS_PREPEND ? static_cast<size_t>(newRows - kept) * elementSize : 0;
        memcpy(fresh.data() + at, data.data(), static_cast<size_t>(kept) * elementSize);
    }
    data.swap(fresh);
    dataRows = newRows;
}

// ---- the control -----------------------------------------------------------------------

zvNativeMultiCellControl::zvNativeMultiCellControl(ControlHost* host, ScreenControl* screenControl)
    : zvNativeMultiDataControl(host, screenControl, false)
{
}

zvNativeMultiCellControl::~zvNativeMultiCellControl() = default;

// The display grid and the internal grid both count their cells row after
// row: these answer for a grid of rows by cols.
static bool gridHolds(int32_t rows, int32_t cols, int32_t position)
{
    // The product is taken in 64 bits so that a large grid does not overflow. A grid without rows
    // or columns has the upper limit -1 and holds no position.
    return BETWEEN(0, static_cast<int64_t>(rows) * cols - 1, position);
}

static int32_t gridPosition(int32_t rows, int32_t cols, int32_t row, int32_t col)
{
    ZV_ASSERT(BETWEEN(0, rows - 1, row));
    ZV_ASSERT(BETWEEN(0, cols - 1, col));
    // In a grid of 4 columns, row 2 and column 1 make position 9; gridRow() gets 9 / 4 = 2 back
    // and gridColumn() 9 % 4 = 1.
    return row * cols + col;
}

static int32_t gridRow(int32_t rows, int32_t cols, int32_t position)
{
    ZV_ASSERT(gridHolds(rows, cols, position));
    return position / cols;
}

static int32_t gridColumn(int32_t rows, int32_t cols, int32_t position)
{
    ZV_ASSERT(gridHolds(rows, cols, position));
    return position % cols;
}

// Display positions count only the shown columns, with rows in sorted order. Internal positions
// count all columns, with rows as stored. The same cell can therefore have two numbers, and each
// must be tested against its own grid.
bool zvNativeMultiCellControl::validDisplayPosition(int32_t position) const
{
    return gridHolds(displayRowCount, displayColCount, position);
}

bool zvNativeMultiCellControl::validInternalPosition(int32_t position) const
{
    return gridHolds(internalRowCount, internalColCount, position);
}

int32_t zvNativeMultiCellControl::displayPosition(int32_t row, int32_t col) const
{
    return gridPosition(displayRowCount, displayColCount, row, col);
}

int32_t zvNativeMultiCellControl::internalPosition(int32_t row, int32_t col) const
{
    return gridPosition(internalRowCount, internalColCount, row, col);
}

int32_t zvNativeMultiCellControl::displayRow(int32_t position) const
{
    return gridRow(displayRowCount, displayColCount, position);
}

int32_t zvNativeMultiCellControl::internalRow(int32_t position) const
{
    return gridRow(internalRowCount, internalColCount, position);
}

int32_t zvNativeMultiCellControl::displayColumn(int32_t position) const
{
    return gridColumn(displayRowCount, displayColCount, position);
}

int32_t zvNativeMultiCellControl::internalColumn(int32_t position) const
{
    return gridColumn(internalRowCount, internalColCount, position);
}

int32_t zvNativeMultiCellControl::displayToInternalRow(int32_t row) const
{
    // Empty row maps mean that the rows are shown as stored.
    return displayRowOrder.empty() ? row : displayRowOrder[static_cast<size_t>(row)];
}

int32_t zvNativeMultiCellControl::internalToDisplayRow(int32_t row) const
{
    return internalRowOrder.empty() ? row : internalRowOrder[static_cast<size_t>(row)];
}

int32_t zvNativeMultiCellControl::displayToInternalColumn(int32_t col) const
{
    // Columns have no such fallback: rebuildColumnMaps() must have run since the columns were
    // made.
    return displayToInternalCol[static_cast<size_t>(col)];
}

int32_t zvNativeMultiCellControl::internalToDisplayColumn(int32_t col) const
{
    // A hidden column gives -1, which the caller must test before making a display position from
    // it.
    return internalToDisplayCol[static_cast<size_t>(col)];
}

// With three columns of which the middle one is hidden, and no sort, display position 3 is row 1,
// display column 1. That is internal column 2, so the result is 1 * 3 + 2 = 5.
int32_t zvNativeMultiCellControl::displayToInternalPosition(int32_t position) const
{
    return internalPosition(displayToInternalRow(displayRow(position)),
                            displayToInternalColumn(displayColumn(position)));
}

// Counts down each column instead of along each row. With 4 rows and 3 columns, position 7 is row
// 2, column 1, and becomes 2 + 1 * 4 = 6.
int32_t zvNativeMultiCellControl::toColumnMajor(int32_t position) const
{
    return internalRow(position) + internalColumn(position) * internalRowCount;
}

int32_t zvNativeMultiCellControl::fromColumnMajor(int32_t index) const
{
    // Reverses toColumnMajor(): with 4 rows and 3 columns, 6 gives row 2 and column 1, which is
    // position 7 again.
    return internalPosition(index % internalRowCount, index / internalRowCount);
}

// The two maps must be inverses of each other, as sortByColumn() builds them, or positions would
// not survive the way there and back.
void zvNativeMultiCellControl::setRowMaps(std::vector<int32_t> displayToInternal,
                                          std::vector<int32_t> internalToDisplay)
{
    displayRowOrder = std::move(displayToInternal);
    internalRowOrder = std::move(internalToDisplay);
}

void zvNativeMultiCellControl::freeRowMaps()
{
    displayRowOrder.clear();
    internalRowOrder.clear();
}

void zvNativeMultiCellControl::freeColumnMaps()
{
    displayToInternalCol.clear();
    internalToDisplayCol.clear();
}

// ---- cells and moves ----------------------------------------------------------------------

void zvNativeMultiCellControl::markColumnStored(int32_t col)
{
    if (column(col).markStored())
        columnChanged(col);
}

// Only notes the target; moveToNextCell() carries out the move. The result tells whether the
// target differs from the current cell.
bool zvNativeMultiCellControl::setNextCell(int32_t position, bool select)
{
    displayNextApiCellIndex = position;
    nextCellSelect = select;
    return position != displayCurrentCellIndex;
}

void zvNativeMultiCellControl::moveCurrentCell(int32_t row, int32_t col, bool select)
{
    setNextCell(displayPosition(row, col), select);
}

// Counts from the current cell, not from a move still waiting, and stops at the edges: 3 rows up
// from row 1 ends at row 0.
void zvNativeMultiCellControl::moveCurrentBy(int32_t rows, int32_t columnsBy, bool select)
{
    if (!hasCells())
        return;
    const int32_t row = clampBetween(0, displayRowCount - 1, displayRow(displayCurrentCellIndex) + rows);
    const int32_t col = clampBetween(0, displayColCount - 1, displayColumn(displayCurrentCellIndex) + columnsBy);
    moveCurrentCell(row, col, select);
}

void zvNativeMultiCellControl::moveToNextCell()
{
    ZV_ASSERT(validDisplayPosition(displayNextApiCellIndex));
    // A move to the cell that is already current still goes through when it is to be selected.
    if (displayNextApiCellIndex != displayCurrentCellIndex || nextCellSelect)
        setCurrentCell(displayNextApiCellIndex, nextCellSelect);
    // Cleared so that the next call does not select the cell a second time.
    nextCellSelect = false;
}

void zvNativeMultiCellControl::setCurrentCell(int32_t position, bool)
{
    displayCurrentCellIndex = position;
}

// A subscript outside the grid, or one in a hidden column, leaves the current cell where it is.
void zvNativeMultiCellControl::goToCell(int32_t subscript)
{
    const int32_t position = subscript - arrayBase();
    if (!validInternalPosition(position))
        return;
    const int32_t col = internalToDisplayColumn(internalColumn(position));
    if (col < 0)
        return;
    setNextCell(displayPosition(internalToDisplayRow(internalRow(position)), col), true);
    moveToNextCell();
}

// Keeps a cell's row and column when the grid changes shape. Position 7 in 3 columns is row 2,
// column 1; in a grid of 2 rows and 5 columns it is held to row 1 and becomes 1 * 5 + 1 = 6. An
// empty grid gives 0.
int32_t zvNativeMultiCellControl::remapCell(int32_t position, int32_t oldColumns, int32_t rows, int32_t columnsNow)
{
    if (rows <= 0 || columnsNow <= 0 || oldColumns <= 0 || position < 0)
        return 0;
    const int32_t row = clampBetween(0, rows - 1, position / oldColumns);
    const int32_t col = clampBetween(0, columnsNow - 1, position % oldColumns);
    return row * columnsNow + col;
}

void zvNativeMultiCellControl::setDisplayColCount(int32_t count)
{
    // Both positions are converted while displayColCount still has the old count, which is needed
    // to split them into row and column.
    displayCurrentCellIndex = remapCell(displayCurrentCellIndex, displayColCount, displayRowCount, count);
    displayNextApiCellIndex = remapCell(displayNextApiCellIndex, displayColCount, displayRowCount, count);
    displayColCount = count;
}

// For the append and prepend modes rows is the number to add; for ROWS_REPLACE it is the new
// total.
void zvNativeMultiCellControl::setRowCount(int32_t rows, int mode)
{
    // The maps have one entry for each old row and would not fit the new rows, so the sort is
    // given up with them.
    freeRowMaps();
    sortColumn = -1;
    const int64_t total = mode < ROWS_REPLACE ? static_cast<int64_t>(internalRowCount) + rows : rows;
    // Every cell must stay addressable by an int32 position.
    const int64_t limit = internalColCount > 0 ? INT32_MAX / internalColCount : INT32_MAX;
    // With 3 columns the limit is 715827882 rows. Further rows are dropped, so a caller must look
    // at internalRowCount for the number it really got.
    internalRowCount = static_cast<int32_t>(std::clamp<int64_t>(total, 0, limit));
    // Each column takes the same row count, which keeps every row present in all of them.
    for (auto& spec : columns)
        spec->resizeData(internalRowCount, mode);
    displayCurrentCellIndex = remapCell(displayCurrentCellIndex, displayColCount, internalRowCount, displayColCount);
    displayNextApiCellIndex = remapCell(displayNextApiCellIndex, displayColCount, internalRowCount, displayColCount);
    displayRowCount = internalRowCount;
}

void zvNativeMultiCellControl::layoutColumns()
{
    const int32_t cellWidth = characterWindowShown() ? controlCellSize().x : 0;
    // No column is wider than the control less 3 characters: in a control of width 80, a column of
    // 100 gets 77 cells. Without a character window all widths come out as 0.
    const int32_t room = maxOf(control->width - 3, 0);
    for (auto& spec : columns)
        spec->setPixelWidth(minOf(maxOf(spec->width(), 0), room) * cellWidth);
}

// The base keeps no attributes for cells, so these two do nothing with the row and column that
// putValue() gathers for them.
void zvNativeMultiCellControl::setCellAttribute(int32_t, int32_t, uint32_t, const Attribute&) {}
void zvNativeMultiCellControl::clearCellAttributes(int32_t, int32_t) {}

// The base has no selection to offer and leaves the list empty, which normalizeSubscripts()
// accepts.
int zvNativeMultiCellControl::buildSubscriptArray(int32_t, int32_t)
{
    subscripts.clear();
    return 0;
}

void zvNativeMultiCellControl::setGridColours(const Attribute& attribute, const Attribute&)
{
    setColours(backgroundColour(attribute), foregroundColour(attribute));
}

// ---- sorting and subscripts -----------------------------------------------------------------

void zvNativeMultiCellControl::sortByColumn(int32_t col)
{
    // Sorting the same column again turns the direction round; another column starts ascending.
    sortAscending = !(sortColumn == col && sortAscending);
    sortColumn = col;
    ColumnSpecifiers& spec = column(col);
    const bool numeric = spec.isNumeric();
    const bool ascending = sortAscending;
    std::vector<int32_t> order(static_cast<size_t>(displayRowCount));
    // The order starts from the stored rows, not from the order shown, so an earlier sort has no
    // influence on ties.
    std::iota(order.begin(), order.end(), 0);
    auto compare = [&](int32_t a, int32_t b) {
        const uint8_t* c1 = spec.element(a);
        const uint8_t* c2 = spec.element(b);
        if (!c1 || !c2)
            zvassert("c1 && c2", "multicell", __LINE__);
        int result;
        if (numeric) {
            double x, y;
            memcpy(&x, c1, sizeof x);
            memcpy(&y, c2, sizeof y);
            result = x < y ? -1 : x > y ? 1 : 0;
        } else {
            result = compareCountedNoCase(c1, c2);
        }
        // Both directions use a strict comparison, since stable_sort needs equal values to answer
        // false either way.
        return ascending ? result < 0 : result > 0;
    };
    // Equal values keep the order of their rows in both directions.
    std::stable_sort(order.begin(), order.end(), compare);
    // If the order is {2, 0, 1}, the first row shown is stored row 2, and the inverse is {1, 2,
    // 0}: stored row 0 is shown as row 1.
    std::vector<int32_t> inverse(order.size());
    for (size_t i = 0; i < order.size(); i++)
        inverse[static_cast<size_t>(order[i])] = static_cast<int32_t>(i);
    setRowMaps(std::move(order), std::move(inverse));
}

// Finds by halving the first row shown that does not come before the text, and moves there. It
// relies on the order made by sortByColumn(). Without a sorted column or any cells, or with text
// that is no number in a number column, nothing moves and the result is still 0.
int zvNativeMultiCellControl::searchSortedColumn(const std::string& text)
{
    if (sortColumn < 0 || sortColumn >= internalColCount || !hasCells())
        return 0;
    ColumnSpecifiers& spec = column(sortColumn);
    const std::string wanted = withoutOuterBlanks(text);
    const bool numeric = spec.isNumeric();
    double number = 0;
    // Numbers are sorted by their value, which their text does not follow.
    if (numeric && (wanted.empty() ||
                    fieldTextToNumber(FMT_N, reinterpret_cast<const uint8_t*>(wanted.data()), &number, 0,
                                      static_cast<int>(wanted.size()), nullptr, &Clientfieldsconfig,
                                      &Clientinputstate, 0) <= 0))
        return 0;
    // Whether the display row's cell comes before the text in the order shown.
    auto before = [&](int32_t row) {
        const int32_t dataRow = displayToInternalRow(row);
        int result;
        if (numeric) {
            double value = 0;
            if (const uint8_t* cell = spec.element(dataRow))
                memcpy(&value, cell, sizeof value);
            result = value < number ? -1 : value > number ? 1 : 0;
        } else {
            result = compareNoCase(withoutOuterBlanks(spec.cellText(dataRow)), wanted);
        }
        return sortAscending ? result < 0 : result > 0;
    };
    // With 10, 20 and 30 ascending and 25 wanted, row 1 comes before it and low becomes 2; row 2
    // does not, so the search ends at 30.
    int32_t low = 0, high = displayRowCount;
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (before(middle))
            low = middle + 1;
        else
            high = middle;
    }
    const int32_t shownColumn = internalToDisplayColumn(sortColumn);
    // A text beyond the last row leaves low equal to the row count, so it is brought back to the
    // last row. If the sorted column is hidden, the first shown column is used.
    setNextCell(displayPosition(minOf(low, displayRowCount - 1), maxOf(shownColumn, 0)), true);
    moveToNextCell();
    return 0;
}

// Sorts the list and removes repeats. For column order the positions are turned into column-major
// numbers for the sort and back again: in a grid of 2 by 2, the cells 0, 1, 2, 3 come out as 0, 2,
// 1, 3.
void zvNativeMultiCellControl::normalizeSubscripts(bool columnOrder)
{
    if (subscripts.empty())
        return;
    if (columnOrder)
        for (int32_t& position : subscripts)
            position = toColumnMajor(position);
    std::sort(subscripts.begin(), subscripts.end());
    subscripts.erase(std::unique(subscripts.begin(), subscripts.end()), subscripts.end());
    if (columnOrder)
        for (int32_t& index : subscripts)
            index = fromColumnMajor(index);
}

// Replaces each position by all cells of its row, hidden columns included: position 6 in 4 columns
// is row 1 and becomes 4 to 7. Two positions in one row repeat its cells until
// normalizeSubscripts() removes the repeats.
void zvNativeMultiCellControl::expandRowSubscripts()
{
    std::vector<int32_t> cells;
    cells.reserve(subscripts.size() * static_cast<size_t>(internalColCount));
    for (const int32_t position : subscripts) {
        const int32_t first = internalRow(position) * internalColCount;
        for (int32_t col = 0; col < internalColCount; col++)
            cells.push_back(first + col);
    }
    subscripts.swap(cells);
}

// Afterwards the list holds row numbers instead of positions, so it must not be normalized in
// column order.
void zvNativeMultiCellControl::subscriptsToRows()
{
    for (int32_t& position : subscripts)
        position = internalRow(position);
}

// ---- columns ------------------------------------------------------------------------------

void zvNativeMultiCellControl::makeColumns(int32_t count)
{
    // The old columns go with their data and their maps. The column maps stay empty until
    // rebuildColumnMaps().
    freeColumns();
    for (int32_t i = 0; i < count; i++)
        columns.push_back(std::make_unique<ColumnSpecifiers>());
    internalColCount = count;
}

void zvNativeMultiCellControl::freeColumns()
{
    columns.clear();
    internalColCount = 0;
    freeColumnMaps();
}

// With the middle one of three columns hidden, the internal map becomes {0, -1, 1} and the display
// map {0, 2}.
void zvNativeMultiCellControl::rebuildColumnMaps()
{
    freeColumnMaps();
    internalToDisplayCol.assign(static_cast<size_t>(internalColCount), -1);
    for (int32_t col = 0; col < internalColCount; col++) {
        if (!column(col).isShown())
            continue;
        internalToDisplayCol[static_cast<size_t>(col)] = static_cast<int32_t>(displayToInternalCol.size());
        displayToInternalCol.push_back(col);
    }
}

// ---- the FIELDS operations --------------------------------------------------------------------

int zvNativeMultiCellControl::beginValues(ufcb*, cfld* field, int32_t count, int32_t leading, int32_t trailing)
{
    // Only HEADERS may start without columns, as it makes them. The test also keeps the division
    // by the column count below from dividing by zero.
    if (leading != LIST_OPERATION_HEADERS && !hasColumns())
        return ERR_GRID_NO_COLUMNS;
    switch (leading) {
    case LIST_OPERATION_SET: {
        // The record of edited cells starts afresh with each SET, also with one that only adds
        // rows.
        changedCells.clear();
        leaveFlag = field->fieldFlags & FIELD_LEAVE;
        // Rounded up, so a last row may be partly filled: 7 values in 3 columns need 3 rows.
        batchRowCount = static_cast<int32_t>((static_cast<int64_t>(count) + internalColCount - 1) / internalColCount);
        int mode = ROWS_REPLACE;
        appendRowOffset = 0;
        if (field->fieldFlags & FIELD_ADD_VALUES) {
            // Taken before setRowCount() changes the count, since new values go after the rows
            // present now. Prepended values need no offset, because resizeData() moves the old
            // rows down.
            appendRowOffset = internalRowCount;
            mode = ROWS_APPEND;
        } else if (field->fieldFlags & FIELD_PREPEND_VALUES) {
            mode = ROWS_PREPEND;
        }
        setRowCount(batchRowCount, mode);
        // Rows beyond the int32 positions are not taken.
        batchRowCount = minOf(batchRowCount, internalRowCount - appendRowOffset);
        return 0;
    }
    case LIST_OPERATION_HEADERS:
        // Each column takes three values: heading, width and format. Six values make 2 columns.
        if (count % 3 != 0)
            return ERR_GRID_VALUE_COUNT;
        // Rows and shown columns go to zero first, which also sets the current and next cell back
        // to 0 before the new columns come.
        setRowCount(0, ROWS_REPLACE);
        setDisplayColCount(0);
        makeColumns(count / 3);
        return 0;
    case LIST_OPERATION_CNT:
    case LIST_OPERATION_ROWCNT:
        if (count != 1)
            return ERR_GRID_VALUE_COUNT;
        [[fallthrough]];
    case LIST_OPERATION_CELL:
    case LIST_OPERATION_SUB:
    case LIST_OPERATION_ROW:
    case LIST_OPERATION_ROWSUB: {
        if (int error = buildSubscriptArray(leading, trailing))
            return error;
        const bool rows = leading == LIST_OPERATION_ROWSUB || leading == LIST_OPERATION_ROWCNT;
        // The row operations hold row numbers, which toColumnMajor() would misread as cell
        // positions.
        normalizeSubscripts(!rows && trailing == SELECTION_ALL_COLUMNS);
        return 0;
    }
    case LIST_OPERATION_ATTR:
        // Attributes come in threes as well: row, column and attribute text.
        return count % 3 != 0 ? ERR_GRID_VALUE_COUNT : 0;
    case LIST_OPERATION_SORT:
        return count != 1 ? ERR_GRID_VALUE_COUNT : 0;
    default:
        return 0;
    }
}

int zvNativeMultiCellControl::putValue(ufcb* unit, cfld* field, int32_t index, StackedDataInfo* value,
                                       int32_t leading, int32_t)
{
    switch (leading) {
    case LIST_OPERATION_SET: {
        if (batchRowCount <= 0)
            return 0;
        // Values run along the rows, or down the columns with FIELD_OPERATION_C. With 3 rows and 3
        // columns, value 5 goes to row 1, column 2 along the rows, and to row 2, column 1 down the
        // columns.
        const bool down = field->fieldFlags & FIELD_OPERATION_C;
        int32_t row = down ? index % batchRowCount : index / internalColCount;
        const int32_t col = down ? index / batchRowCount : index % internalColCount;
        // Values that find no place, because rows were cut off at the limit, are passed over
        // without an error.
        if (row >= batchRowCount || col >= internalColCount)
            return 0;
        row += appendRowOffset;
        ColumnSpecifiers& spec = column(col);
        if (int error = spec.checkValueType(value->isNumeric()))
            return error;
        // The column's one format serves twice: bound to the program's value it prints into the
        // data holder, then bound to the cell it is stored. The steps cannot be swapped, as each
        // binding replaces the last.
        if (int error = formatFieldData(spec.bindElement(value->element(), value->isNumeric(), value->capacity()),
                                        FIELDS_PRINT))
            return error;
        if (int error = storeFieldValue(unit, spec.bind(row)))
            return error;
        if (value->isNumeric())
            markColumnStored(col);
        return 0;
    }
    case LIST_OPERATION_HEADERS: {
        // Value 7 belongs to column 7 / 3 = 2 and is its width, as 7 % 3 = 1.
        ColumnSpecifiers& spec = column(index / 3);
        switch (index % 3) {
        case 0:
            spec.setHeading(value->text());
            return 0;
        case 1:
            if (!value->isNumeric())
                return ERR_NOT_A_NUMBER;
            spec.setWidth(clampBetween(0, WIDEST_COLUMN, wholeNumber(value->numericValue())));
            return 0;
        default:
            if (value->isNumeric())
                return ERR_NOT_A_NUMBER;
            return spec.parseSpec(unit, value->text(), control->controlType, this);
        }
    }
    case LIST_OPERATION_CELL:
    case LIST_OPERATION_ROW:
        // Variables beyond the last selected cell keep what they had.
        if (index >= subscriptCount())
            return 0;
        return column(internalColumn(subscriptAt(index))).readCell(internalRow(subscriptAt(index)), value);
    case LIST_OPERATION_SUB:
    case LIST_OPERATION_ROWSUB:
        if (index >= subscriptCount())
            return 0;
        // Adds back the base that goToCell() takes off, so a program can hand the subscript it
        // received straight back.
        return value->setNumericValue(static_cast<double>(subscriptAt(index)) + arrayBase());
    case LIST_OPERATION_CNT:
    case LIST_OPERATION_ROWCNT:
        return value->setNumericValue(subscriptCount());
    case LIST_OPERATION_ATTR: {
        // Row and column wait in members until the third value brings the text, so the three must
        // arrive in order.
        if (index % 3 < 2) {
            if (!value->isNumeric())
                return ERR_NOT_A_NUMBER;
            const int32_t position = wholeNumber(value->numericValue() - arrayBase());
            (index % 3 == 0 ? cellAttrRow : cellAttrColumn) = position;
            return 0;
        }
        if (value->isNumeric())
            return ERR_NOT_A_NUMBER;
        const char* text = value->text();
        // An empty text takes the cell's attributes away instead of setting new ones.
        if (!*text) {
            clearCellAttributes(cellAttrRow, cellAttrColumn);
            return 0;
        }
        Attribute attribute;
        int32_t cursorPos = -1, flags = 0;
        const Attribute base = unit ? unit->ufattr : Clientfieldsconfig.screenN;
        if (int error = parseAttributeSpecWithBase(&cursorPos, &attribute, &flags, text, base))
            return error;
        setCellAttribute(cellAttrRow, cellAttrColumn, static_cast<uint32_t>(flags), attribute);
        return 0;
    }
    case LIST_OPERATION_SORT: {
        if (!value->isNumeric())
            return ERR_NOT_A_NUMBER;
        // Kept as a double until it is checked: a NaN or a number too large for an int32 fails the
        // test before the cast.
        const double col = value->numericValue() - arrayBase();
        // A number that names no column is the program's fault.
        if (!(col >= 0 && col < internalColCount))
            return ERR_GRID_VALUE_COUNT;
        sortByColumn(static_cast<int32_t>(col));
        return 0;
    }
    default:
        return 0;
    }
}

int zvNativeMultiCellControl::endValues(ufcb*, cfld*, int32_t, int32_t leading, int32_t)
{
    if (leading == LIST_OPERATION_SET) {
        // The rows under the current cell may be new although its number is the same, so it is set
        // directly; moveToNextCell() could see no move to make.
        if (hasCells())
            setCurrentCell(displayCurrentCellIndex, true);
    } else if (leading == LIST_OPERATION_HEADERS) {
        // The maps wait until all columns have their heading, width and format. The display count
        // is taken from the finished map and so leaves out hidden columns.
        rebuildColumnMaps();
        setDisplayColCount(static_cast<int32_t>(displayToInternalCol.size()));
        layoutColumns();
    }
    return 0;
}

// Carries out the operations that send values to the control. Those that hand values back do
// nothing here and are done in inputLeadingAttribute().
int zvNativeMultiCellControl::printLeadingAttribute(ufcb* unit, cfld* field)
{
    const int32_t leading = field->listOperation;
    switch (leading) {
    case LIST_OPERATION_NONE:
        return ERR_GRID_NO_OPERATION;
    case LIST_OPERATION_SET:
    case LIST_OPERATION_HEADERS:
    case LIST_OPERATION_ATTR:
    case LIST_OPERATION_SORT: {
        beginBatch();
        const int error = transferStackedData(unit, field, leading, field->selectionMode);
        if (leading == LIST_OPERATION_HEADERS) {
            // A failed HEADERS leaves no columns at all, rather than some with a format and some
            // without.
            if (error) {
                setDisplayColCount(0);
                freeColumns();
            } else {
                Attribute windowAttribute;
                screenWindowAttribute(&windowAttribute);
                setGridColours(field->attribute, windowAttribute);
            }
        }
        // Reached after success and error alike, so each beginBatch() has its end.
        endBatch();
        return error;
    }
    case LIST_OPERATION_CELL:
    case LIST_OPERATION_SUB:
    case LIST_OPERATION_CNT:
    case LIST_OPERATION_ROW:
    case LIST_OPERATION_ROWSUB:
    case LIST_OPERATION_ROWCNT:
        return 0;
    default:
        zvassert("Unknown leading attribute", "multicell", __LINE__);
    }
}

int zvNativeMultiCellControl::prepareInput(ufcb*, cfld* field)
{
    if (!hasColumns())
        return ERR_GRID_NO_COLUMNS;
    selectOneMode = field->selectionMode == SELECTION_SELONE;
    if (selectOneMode)
        selectCurrent();
    return 0;
}

int zvNativeMultiCellControl::inputLeadingAttribute(ufcb* unit, cfld* field)
{
    const int32_t leading = field->listOperation;
    if (leading == LIST_OPERATION_NONE)
        return ERR_GRID_NO_OPERATION;
    // The test needs LIST_OPERATION_SORT to stay the highest operation number.
    if (leading > LIST_OPERATION_SORT)
        zvassert("Unknown leading attribute", "multicell", __LINE__);
    // These were done when the field was printed, and repeating them here would apply them twice.
    if (leading == LIST_OPERATION_SET || leading == LIST_OPERATION_HEADERS || leading == LIST_OPERATION_ATTR ||
        leading == LIST_OPERATION_SORT)
        return 0;
    return transferStackedData(unit, field, leading, field->selectionMode);
}

int zvNativeMultiCellControl::inputField(ufcb*, cfld*, cfld** edited)
{
    if (!hasCells())
        return ERR_GRID_NO_CELLS;
    // A move noted earlier is carried out first, so that the cell handed out for editing is the
    // one asked for.
    moveToNextCell();
    const int32_t position = displayCurrentCellIndex;
    *edited = column(displayToInternalColumn(displayColumn(position))).bind(displayToInternalRow(displayRow(position)));
    return 0;
}

// The flag tells of edits since inputField() bound the cell, because binding clears it. Each cell
// is recorded once, however often it is edited.
void zvNativeMultiCellControl::copyChangedFlag(cfld*, cfld* edited)
{
    if (!(edited->fieldFlags & FIELD_CHANGED) || !validDisplayPosition(displayCurrentCellIndex))
        return;
    // Kept as the internal position, so that a later sort does not move it
    // to another cell.
    const int32_t cell = displayToInternalPosition(displayCurrentCellIndex);
    if (std::find(changedCells.begin(), changedCells.end(), cell) == changedCells.end())
        changedCells.push_back(cell);
}
