// textgrid.cpp - the terminal's character grid and its operations.
//
// Saved blocks: a whole-grid block (top 0, left 0, R × C) and a region block
// hold the same three arrays, row after row, for their rectangle.
#include "gui/models/textgrid.h"

#include <cstring>

#include "core/basic.h"
#include "core/zvalloc.h"
#include "link/handles.h"

// Keeps the terminal's cells as three parallel arrays (characters, attributes, hot spots), row
// after row, and tells an attached view what changed. Writes such as putText, setAttributes and
// fill are cut to the grid and end in writeCells, which stores the cells and reports them by row
// segment. Scrolling, screen clears and restoring change the arrays directly and notify the view
// themselves. A saved block holds copies of the three arrays for a rectangle, and restoring it
// also frees it. The caret's pixel size is derived from its shape and the cell size.
int32_t screenRows = 24, screenColumns = 80;
TextGrid* terminalGrid = nullptr;

// caretRow starts one past the last row, so the caret lies outside the grid until moveCaret clamps
// it. Hot spots start at 0 through the zeroed allocation.
TextGrid::TextGrid(int32_t rowsWanted, int32_t columnsWanted, const Attribute& start)
    : rows(rowsWanted), columns(columnsWanted), cells(rowsWanted * columnsWanted), caretRow(rowsWanted)
{
    ZV_ASSERT(rows > 0 && columns > 0);
    chars = static_cast<uint8_t*>(ZV_MALLOC(cells));
    attributes = ZV_NEW_ARRAY(Attribute, cells);
    hotSpots = static_cast<int32_t*>(ZV_CALLOC(cells, sizeof(int32_t)));
    ZV_ASSERT(chars && attributes && hotSpots);
    memset(chars, ' ', cells);
    for (int32_t i = 0; i < cells; i++)
        attributes[i] = start;
}

TextGrid::~TextGrid()
{
    ZV_FREE(chars);
    ZV_DELETE_ARRAY(attributes);
    ZV_FREE(hotSpots);
}

static bool sameAttribute(const Attribute& a, const Attribute& b)
{
    return a.flags == b.flags && a.foreground == b.foreground && a.background == b.background &&
           a.font.equals(b.font);
}

// A 3-D edge is at stake between two cells when either is a 3-D cell.
static bool edgeBetween(const Attribute& first, const Attribute& second)
{
    // When the first cell lacks the flag, the XOR yields the second cell's flag, so the two tests
    // together mean "either cell".
    return (first.flags & ATTR_3D_CELL) || ((first.flags ^ second.flags) & ATTR_3D_CELL);
}

bool TextGrid::edgeBefore(int32_t index) const
{
    // Neighbours are taken by flat index: the cell before column 0 is the last cell of the row
    // above, and cell 0 has none.
    return index > 0 && edgeBetween(attributes[index - 1], attributes[index]);
}

bool TextGrid::edgeAfter(int32_t lastIndex) const
{
    return lastIndex + 1 < cells && edgeBetween(attributes[lastIndex], attributes[lastIndex + 1]);
}

// Tells the view about cells from index on, one row segment at a time.
void TextGrid::reportCells(int32_t index, int32_t count, bool leftEdge, bool rightEdge)
{
    if (!view || count <= 0)
        return;
    // With 80 columns, 10 cells from index 75 are reported as 5 cells at row 0, column 75 and 5
    // cells at row 1, column 0. The left edge goes with the first segment and the right edge with
    // the last.
    while (count > 0) {
        int32_t row = index / columns, column = index % columns;
        int32_t n = minOf(count, columns - column);
        view->cellsWritten(row, column, n, leftEdge, n == count && rightEdge);
        leftEdge = false;
        index += n;
        count -= n;
    }
}

// Writes count cells from index (already cut to the grid): the bytes of text,
// or blanks when text is null.
void TextGrid::writeCells(int32_t index, int32_t count, const uint8_t* text, const Attribute& attribute,
                          int32_t hotSpot)
{
    Attribute attr(attribute);    // may be one of the grid's own cells
    // text may point into chars itself, as it does from setAttributes and fill, so the copy has to
    // allow overlap.
    if (text)
        memmove(chars + index, text, count);
    else
        memset(chars + index, ' ', count);
    // Both edges are read while the old attributes still stand. Once a 3-D cell has been
    // overwritten by a plain one, the edge it shared with its neighbour could no longer be
    // detected.
    bool leftEdge = edgeBefore(index);
    bool rightEdge = edgeAfter(index + count - 1);
    for (int32_t k = index; k < index + count; k++) {
        attributes[k] = attr;
        hotSpots[k] = hotSpot;
    }
    reportCells(index, count, leftEdge, rightEdge);
}

void TextGrid::putText(int32_t row, int32_t column, int32_t count, const uint8_t* text, const Attribute& attribute,
                       int32_t hotSpot)
{
    int32_t i = indexOf(row, column);
    if (i < 0 || i >= cells || count <= 0)
        return;
    // Text that passes the right edge runs on into the next row; only what passes the grid's last
    // cell is cut.
    count = minOf(count, cells - i);
    int32_t last = i + count - 1;
    // Overwriting the first half of a drop button takes its second half with it.
    bool secondHalf = chars[last] == DROP_BUTTON_BYTE && last + 1 < cells && chars[last + 1] == DROP_BUTTON_BYTE;
    if (secondHalf) {
        // The blank joins the write.
        memmove(chars + i, text, count);
        // The caller's buffer holds only count bytes, but count + 1 cells are to be written. The
        // text is therefore put in place first, and writeCells is given the grid's own characters
        // as its source.
        chars[last + 1] = ' ';
        writeCells(i, count + 1, chars + i, attribute, hotSpot);
        return;
    }
    writeCells(i, count, text, attribute, hotSpot);
}

void TextGrid::rewriteText(int32_t row, int32_t column, int32_t count, const uint8_t* text)
{
    // The whole segment takes on the attribute of its first cell, and the 0 passed below removes
    // its hot spots.
    Attribute first(attributeAt(row, column));
    putText(row, column, count, text, first, 0);
}

void TextGrid::advancePrintPosition()
{
    // After the last cell printRow equals rows; nothing here wraps to the top or scrolls.
    if (++printColumn >= columns) {
        printColumn = 0;
        printRow++;
    }
}

void TextGrid::putChar(int32_t row, int32_t column, uint8_t c, const Attribute& attribute, int32_t hotSpot)
{
    // The print position follows the requested cell, and moves on even when putText drops a cell
    // outside the grid.
    printRow = row;
    printColumn = column;
    putText(row, column, 1, &c, attribute, hotSpot);
    advancePrintPosition();
}

void TextGrid::printChar(int32_t row, int32_t column, uint8_t c)
{
    Attribute own(attributeAt(row, column));
    putChar(row, column, c, own, 0);
}

void TextGrid::setCellAttribute(int32_t row, int32_t column, const Attribute& attribute, int32_t hotSpot)
{
    setAttributes(row, column, 1, attribute, hotSpot);
}

void TextGrid::setAttributes(int32_t row, int32_t column, int32_t count, const Attribute& attribute, int32_t hotSpot)
{
    int32_t i = indexOf(row, column);
    if (i < 0 || i >= cells || count <= 0)
        return;
    // Handing the cells their own characters leaves the text unchanged while using the edge and
    // view handling of writeCells.
    writeCells(i, minOf(count, cells - i), chars + i, attribute, hotSpot);
}

void TextGrid::fill(int32_t row, int32_t column, int32_t count, uint8_t c, const Attribute* attribute)
{
    int32_t i = indexOf(row, column);
    if (i < 0 || i >= cells || count <= 0)
        return;
    int32_t end = i + minOf(count, cells - i);
    // writeCells gives all its cells one attribute, so without a given attribute the fill goes in
    // runs of cells that look alike: looks AABBB make one run of 2 and one of 3. Hot spots are
    // cleared either way.
    while (i < end) {
        int32_t run = 1;
        if (!attribute)
            while (i + run < end && sameAttribute(attributes[i + run], attributes[i]))
                run++;
        else
            run = end - i;
        memset(chars + i, c, run);
        writeCells(i, run, chars + i, attribute ? *attribute : attributes[i], 0);
        i += run;
    }
}

void TextGrid::putDropButton(int32_t row, int32_t column, const Attribute& attribute, int32_t hotSpot)
{
    static const uint8_t button[2] = {DROP_BUTTON_BYTE, DROP_BUTTON_BYTE};
    // In the last column only one half is written, as the second would land at the start of the
    // next row.
    putText(row, column, column == columns - 1 ? 1 : 2, button, attribute, hotSpot);
}

void TextGrid::clearDropButtonHotSpots()
{
    // Cells are picked by their byte alone. Characters and attributes stay as they are, and the
    // view is not told.
    for (int32_t k = 0; k < cells; k++)
        if (chars[k] == DROP_BUTTON_BYTE)
            hotSpots[k] = 0;
}

void TextGrid::clearScreen(const Attribute& attribute)
{
    Attribute attr(attribute);
    memset(chars, ' ', cells);
    for (int32_t k = 0; k < cells; k++) {
        attributes[k] = attr;
        hotSpots[k] = 0;
    }
    if (view)
        view->gridChanged();
    printRow = printColumn = 0;
    moveCaret(0, 0);
}

RowCol TextGrid::clearRegion(int32_t top, int32_t left, int32_t bottom, int32_t right, const Attribute& attribute)
{
    Attribute attr(attribute);
    // A rectangle that is inverted or wholly outside the grid clears nothing after these cuts,
    // though the view is still notified. Neither the caret nor the print position moves.
    top = maxOf(top, 0);
    left = maxOf(left, 0);
    bottom = minOf(bottom, rows - 1);
    right = minOf(right, columns - 1);
    for (int32_t row = top; row <= bottom; row++)
        for (int32_t column = left; column <= right; column++) {
            int32_t k = indexOf(row, column);
            chars[k] = ' ';
            attributes[k] = attr;
            hotSpots[k] = 0;
        }
    if (view)
        view->gridChanged();
    return caretPosition();
}

void TextGrid::moveRow(int32_t fromRow, int32_t toRow, int32_t left, int32_t right)
{
    // Nothing is checked here: the range must already be cut to the grid, as scrollRows does.
    // Attributes are copied by assignment, font included, rather than as raw bytes.
    int32_t from = indexOf(fromRow, left), to = indexOf(toRow, left), n = right - left + 1;
    memmove(chars + to, chars + from, n);
    memmove(hotSpots + to, hotSpots + from, n * sizeof(int32_t));
    for (int32_t k = 0; k < n; k++)
        attributes[to + k] = attributes[from + k];
}

void TextGrid::blankRow(int32_t row, int32_t left, int32_t right, const Attribute& attribute, int32_t hotSpot)
{
    for (int32_t k = indexOf(row, left); k <= indexOf(row, right); k++) {
        chars[k] = ' ';
        attributes[k] = attribute;
        hotSpots[k] = hotSpot;
    }
}

void TextGrid::scrollUp(int32_t count, int32_t top, int32_t left, int32_t bottom, int32_t right)
{
    scrollRows(true, count, top, left, bottom, right);
}

void TextGrid::scrollDown(int32_t count, int32_t top, int32_t left, int32_t bottom, int32_t right)
{
    scrollRows(false, count, top, left, bottom, right);
}

// Scrolling up, the new bottom row takes the look of the old bottom-right
// cell; scrolling down, the new top row that of the old top-left cell.
void TextGrid::scrollRows(bool up, int32_t count, int32_t top, int32_t left, int32_t bottom, int32_t right)
{
    top = maxOf(top, 0);
    left = maxOf(left, 0);
    bottom = minOf(bottom, rows - 1);
    right = minOf(right, columns - 1);
    if (top > bottom || left > right)
        return;
    int32_t newRow = up ? bottom : top;
    // Rows move one step per pass and the view hears of each step. A count larger than the
    // region's height just goes on moving blank rows.
    for (int32_t n = 0; n < count; n++) {
        int32_t source = up ? indexOf(bottom, right) : indexOf(top, left);
        Attribute attr(attributes[source]);
        int32_t hotSpot = hotSpots[source];
        // Scrolling up copies from the top down and scrolling down from the bottom up, so each row
        // is read before it is overwritten. For rows 2 to 5 going up, 3 goes to 2, 4 to 3 and 5 to
        // 4, then row 5 is blanked.
        if (up)
            for (int32_t row = top; row < bottom; row++)
                moveRow(row + 1, row, left, right);
        else
            for (int32_t row = bottom; row > top; row--)
                moveRow(row - 1, row, left, right);
        // The edges must be read before blankRow replaces the row's attributes.
        bool leftEdge = edgeBefore(indexOf(newRow, left));
        bool rightEdge = edgeAfter(indexOf(newRow, right));
        blankRow(newRow, left, right, attr, hotSpot);
        if (view) {
            view->rowsScrolled(top, left, bottom, right, up);
            view->cellsWritten(newRow, left, right - left + 1, leftEdge, rightEdge);
        }
    }
}

// The field of the two editing operations runs from (row, column) within
// columns left..right and continues at column left of the next row; each of
// its row segments is written back with the attribute of its first cell.
void TextGrid::deleteChar(int32_t row, int32_t column, int32_t left, int32_t right, int32_t count)
{
    left = maxOf(left, 0);
    right = minOf(right, columns - 1);
    if (column < left || column > right || row < 0 || row >= rows || count < 0)
        return;
    int32_t remaining = count + 1;   // the cell itself and count further cells
    // Segments of up to 256 cells use this buffer; longer ones are allocated and freed within the
    // same pass.
    uint8_t work[256 + 1];
    while (remaining > 0 && row < rows) {
        int32_t end = minOf(right, column + remaining - 1);
        // The field ends before the grid's last cell.
        if (indexOf(row, end) >= cells - 1)
            end = columns - 2;
        // Starting on the grid's last cell, which the field excludes, leaves nothing to shift.
        if (end < column)
            break;
        int32_t n = end - column + 1;
        remaining -= n;
        bool continues = remaining > 0 && row + 1 < rows && indexOf(row + 1, left) < cells - 1;
        uint8_t* segment = n + 1 <= static_cast<int32_t>(sizeof(work)) ? work : static_cast<uint8_t*>(ZV_MALLOC(n + 1));
        ZV_ASSERT(segment);
        // The segment moves left by one, and its free last place takes the first character of the
        // next row, which is still unshifted at this point. On the field's last row it takes a
        // blank: ABCD with a count of 3 becomes BCD and a blank.
        memcpy(segment, chars + indexOf(row, column) + 1, n - 1);
        segment[n - 1] = continues ? chars[indexOf(row + 1, left)] : ' ';
        rewriteText(row, column, n, segment);
        if (segment != work)
            ZV_FREE(segment);
        if (!continues)
            break;
        row++;
        column = left;
    }
}

void TextGrid::insertBlank(int32_t row, int32_t column, int32_t left, int32_t right, int32_t count)
{
    left = maxOf(left, 0);
    right = minOf(right, columns - 1);
    if (column < left || column > right || row < 0 || row >= rows || count <= 0)
        return;
    // count is the number of cells that take part in the shift, not the number of blanks: one
    // blank goes in at the start whatever its value.
    int32_t remaining = minOf(count, cells - indexOf(row, column));
    uint8_t carry = ' ';
    uint8_t work[256 + 1];
    while (remaining > 0 && row < rows) {
        int32_t end = minOf(right, column + remaining - 1);
        int32_t n = end - column + 1;
        uint8_t* segment = n + 1 <= static_cast<int32_t>(sizeof(work)) ? work : static_cast<uint8_t*>(ZV_MALLOC(n + 1));
        ZV_ASSERT(segment);
        // Over two rows of three cells, ABC and DEF, the first becomes blank, A, B and carries C;
        // the second becomes C, D, E, and F is lost. The new carry has to be read before
        // rewriteText overwrites the row's last cell.
        segment[0] = carry;
        memcpy(segment + 1, chars + indexOf(row, column), n - 1);
        carry = chars[indexOf(row, end)];   // moves on to the next row, or is lost
        rewriteText(row, column, n, segment);
        if (segment != work)
            ZV_FREE(segment);
        remaining -= n;
        row++;
        column = left;
    }
}

uint8_t TextGrid::charAt(int32_t row, int32_t column) const
{
    int32_t i = indexOf(row, column);
    return i >= 0 && i < cells ? chars[i] : ' ';
}

const Attribute& TextGrid::attributeAt(int32_t row, int32_t column) const
{
    // A position outside the grid gives the nearest end, cell 0 or the last cell. The result
    // refers to the live cell and changes with later writes, so rewriteText and printChar copy it
    // before they write.
    return attributes[clampBetween(0, cells - 1, indexOf(row, column))];
}

int32_t TextGrid::hotSpotAt(int32_t row, int32_t column) const
{
    int32_t i = indexOf(row, column);
    return i >= 0 && i < cells ? hotSpots[i] : 0;
}

int32_t TextGrid::readChars(int32_t row, int32_t column, int32_t count, uint8_t* buffer) const
{
    int32_t i = indexOf(row, column);
    if (i < 0 || i >= cells || count <= 0)
        return 0;
    // The result can be smaller than the count asked for, and no terminating zero is added.
    // Reading runs on across row ends.
    count = minOf(count, cells - i);
    memcpy(buffer, chars + i, count);
    return count;
}

// ---- saving and restoring ------------------------------------------------

static SavedScreen* newSavedScreen(int32_t top, int32_t left, int32_t rows, int32_t columns)
{
    SavedScreen* block = ZV_NEW SavedScreen{top, left, rows, columns, nullptr, nullptr, nullptr};
    int32_t n = rows * columns;
    block->chars = static_cast<uint8_t*>(ZV_MALLOC(n));
    block->attributes = ZV_NEW_ARRAY(Attribute, n);
    block->hotSpots = static_cast<int32_t*>(ZV_CALLOC(n, sizeof(int32_t)));
    ZV_ASSERT(block->chars && block->attributes && block->hotSpots);
    // saveRegion skips cells outside the grid, so these keep the blank and the zero hot spot set
    // here.
    memset(block->chars, ' ', n);
    return block;
}

void freeSavedScreen(SavedScreen* block)
{
    if (!block)
        return;
    // A handle the other side still holds must stop resolving to this block.
    releaseScreenObjectHandle(block);
    ZV_FREE(block->chars);
    ZV_DELETE_ARRAY(block->attributes);
    ZV_FREE(block->hotSpots);
    ZV_DELETE(block);
}

SavedScreen* TextGrid::saveScreen() const
{
    return saveRegion(0, 0, rows - 1, columns - 1);
}

void TextGrid::restoreScreen(SavedScreen* block)
{
    // The block remembers its own top and left, so it returns to where it was saved.
    if (block)
        restoreRegion(block, block->top, block->left, block->top + block->rows - 1,
                      block->left + block->columns - 1);
}

SavedScreen* TextGrid::saveRegion(int32_t top, int32_t left, int32_t bottom, int32_t right) const
{
    ZV_ASSERT(top <= bottom && left <= right);
    SavedScreen* block = newSavedScreen(top, left, bottom - top + 1, right - left + 1);
    // Cells outside the grid are skipped rather than cut off, which keeps block cell (r, c)
    // matched to grid cell (top + r, left + c). With top at -1, block row 0 stays blank and block
    // row 1 holds grid row 0.
    for (int32_t r = 0; r < block->rows && top + r < rows; r++) {
        if (top + r < 0)
            continue;
        for (int32_t c = 0; c < block->columns && left + c < columns; c++) {
            if (left + c < 0)
                continue;
            int32_t from = indexOf(top + r, left + c), to = r * block->columns + c;
            block->chars[to] = chars[from];
            block->attributes[to] = attributes[from];
            block->hotSpots[to] = hotSpots[from];
        }
    }
    return block;
}

void TextGrid::restoreRegion(SavedScreen* block, int32_t top, int32_t left, int32_t bottom, int32_t right)
{
    if (!block)
        return;
    // Only what both the block and the rectangle hold goes back.
    int32_t height = minOf(bottom - top + 1, block->rows);
    int32_t width = minOf(right - left + 1, block->columns);
    for (int32_t r = 0; r < height && top + r < rows; r++) {
        if (top + r < 0)
            continue;
        for (int32_t c = 0; c < width && left + c < columns; c++) {
            if (left + c < 0)
                continue;
            // The source index steps by the block's own width even when the rectangle is narrower:
            // in a block 10 wide, row 2 starts at 20 whether 6 or 10 cells go back.
            int32_t to = indexOf(top + r, left + c), from = r * block->columns + c;
            chars[to] = block->chars[from];
            attributes[to] = block->attributes[from];
            hotSpots[to] = block->hotSpots[from];
        }
    }
    // Restoring consumes the block, even if no cell of it lay inside the grid; the caller must not
    // use the pointer again.
    freeSavedScreen(block);
    if (view)
        view->gridChanged();
}

// ---- the caret -------------------------------------------------------------

void TextGrid::moveCaret(int32_t row, int32_t column)
{
    // The view is notified even when the position stays the same, and setCaretShape relies on that
    // to announce a new shape.
    caretRow = clampBetween(0, rows - 1, row);
    caretColumn = clampBetween(0, columns - 1, column);
    if (view)
        view->caretChanged();
}

void TextGrid::showCaret(bool on)
{
    caretVisible = on;
    if (view)
        view->caretChanged();
}

void TextGrid::setCaretShape(int32_t newShape)
{
    shape = newShape;
    // The high byte is the first line and the low byte the last, both scaled by thirteenths of the
    // cell height. In a 16-pixel cell, 0x0B0C gives 16 * 11 / 13 = 13 and 16 * 12 / 13 = 14, a
    // caret 2 pixels high.
    int32_t first = (shape >> 8) & 0xFF, last = shape & 0xFF;
    int32_t top = 0, bottom = 0;
    if (cellHeight > 0) {
        top = minOf(cellHeight * first / 13, cellHeight - 1);
        bottom = minOf(cellHeight * last / 13, cellHeight - 1);
    }
    caretTopPixel = top;
    // A last line above the first would give a height of zero or less, so one pixel is the least.
    caretHeightPixels = maxOf(bottom - top + 1, 1);
    caretWidthPixels = maxOf(cellWidth, 1);
    moveCaret(caretRow, caretColumn);
}

void TextGrid::setCellSize(int32_t width, int32_t height)
{
    cellWidth = width;
    cellHeight = height;
    // The caret's pixel values depend on the cell size, so the same shape is applied again.
    setCaretShape(shape);
    if (view)
        view->gridChanged();
}
