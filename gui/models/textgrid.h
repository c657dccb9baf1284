// textgrid.h - the terminal's grid of character cells: a character byte, an
// Attribute and a hot-spot value per cell, the caret and every operation on
// them. No toolkit here: the window that shows the grid is told which cells
// changed through GridView.
//
// Cells are addressed by absolute row and column (row 0 at the top); the
// linear index of a cell is row × columns + column. Writes and reads are cut
// at the grid's last cell; a start beyond it does nothing.
#pragma once

#include <cstdint>

#include "core/valuetypes.h"

// Attribute bit of a 3-D field cell; its edges reach into the neighbours.
#define ATTR_3D_CELL 0x100
// The byte of a drop button's two cells.
#define DROP_BUTTON_BYTE 254

// Rows and columns of the terminal screen (at least 24 × 80).
extern int32_t screenRows, screenColumns;

// What the grid tells the window that shows it.
class GridView {
public:
    virtual ~GridView() = default;
    // Cells of one row were written; the edge flags say the neighbouring cell
    // before (left) or after (right) must be redrawn for a 3-D edge.
    virtual void cellsWritten(int32_t row, int32_t column, int32_t count, bool leftEdge, bool rightEdge) = 0;
    // Everything must be painted again.
    virtual void gridChanged() = 0;
    // The rectangle's rows moved one row up (or down); the uncovered row is
    // reported with cellsWritten afterwards.
    virtual void rowsScrolled(int32_t top, int32_t left, int32_t bottom, int32_t right, bool up) = 0;
    // The caret's cell, geometry or visibility changed.
    virtual void caretChanged() = 0;
    // Font and line-drawing services of the window; without a window the
    // grid has none.
    virtual bool setTerminalFont(const char* name, bool threeD) = 0;
    virtual void setLineDrawStyle(int32_t style) = 0;
};

// A saved copy of the whole grid or of a rectangle of it (a window's
// `ufssave`); owned by its holder until a restore frees it.
struct SavedScreen {
    int32_t top, left, rows, columns;   // the whole grid: 0, 0, R, C
    uint8_t* chars;
    Attribute* attributes;
    int32_t* hotSpots;
};
void freeSavedScreen(SavedScreen* block);

class TextGrid {
public:
    TextGrid(int32_t rows, int32_t columns, const Attribute& start);
    ~TextGrid();
    TextGrid(const TextGrid&) = delete;
    TextGrid& operator=(const TextGrid&) = delete;

    void setView(GridView* newView) { view = newView; }
    GridView* getView() const { return view; }

    int32_t rowCount() const { return rows; }
    int32_t columnCount() const { return columns; }
    int32_t cellCount() const { return cells; }

    // ---- writing ----
    void putText(int32_t row, int32_t column, int32_t count, const uint8_t* text, const Attribute& attribute,
                 int32_t hotSpot);
    // putText with the first cell's attribute and hot-spot 0.
    void rewriteText(int32_t row, int32_t column, int32_t count, const uint8_t* text);
    void putChar(int32_t row, int32_t column, uint8_t c, const Attribute& attribute, int32_t hotSpot);
    // One character keeping the cell's own attribute.
    void printChar(int32_t row, int32_t column, uint8_t c);
    void setCellAttribute(int32_t row, int32_t column, const Attribute& attribute, int32_t hotSpot);
    void setAttributes(int32_t row, int32_t column, int32_t count, const Attribute& attribute, int32_t hotSpot);
    // Without an attribute every cell keeps its own. Hot-spot values become 0.
    void fill(int32_t row, int32_t column, int32_t count, uint8_t c, const Attribute* attribute);
    void putDropButton(int32_t row, int32_t column, const Attribute& attribute, int32_t hotSpot);
    void clearDropButtonHotSpots();
    void clearScreen(const Attribute& attribute);
    // Blanks the rectangle (cut to the grid); answers the caret cell.
    RowCol clearRegion(int32_t top, int32_t left, int32_t bottom, int32_t right, const Attribute& attribute);
    void scrollUp(int32_t count, int32_t top, int32_t left, int32_t bottom, int32_t right);
    void scrollDown(int32_t count, int32_t top, int32_t left, int32_t bottom, int32_t right);
    // Field editing inside columns left..right, row after row.
    void deleteChar(int32_t row, int32_t column, int32_t left, int32_t right, int32_t count);
    void insertBlank(int32_t row, int32_t column, int32_t left, int32_t right, int32_t count);

    // ---- reading ----
    uint8_t charAt(int32_t row, int32_t column) const;
    // The attribute of a cell; an index beyond the grid reads the last cell.
    const Attribute& attributeAt(int32_t row, int32_t column) const;
    int32_t hotSpotAt(int32_t row, int32_t column) const;
    // Copies up to count characters (cut at the grid end); answers how many.
    int32_t readChars(int32_t row, int32_t column, int32_t count, uint8_t* buffer) const;

    // ---- saving ----
    SavedScreen* saveScreen() const;
    // Copies the block back and frees it.
    void restoreScreen(SavedScreen* block);
    SavedScreen* saveRegion(int32_t top, int32_t left, int32_t bottom, int32_t right) const;
    void restoreRegion(SavedScreen* block, int32_t top, int32_t left, int32_t bottom, int32_t right);

    // ---- caret ----
    void moveCaret(int32_t row, int32_t column);
    RowCol caretPosition() const { return RowCol(caretRow, caretColumn); }
    void showCaret(bool on);
    bool isCaretVisible() const { return caretVisible; }
    void setCaretShape(int32_t shape);
    int32_t caretShape() const { return shape; }
    // Pixel geometry of the caret inside its cell, from the shape and the cell size.
    int32_t caretTop() const { return caretTopPixel; }
    int32_t caretHeight() const { return caretHeightPixels; }
    int32_t caretWidth() const { return caretWidthPixels; }
    int32_t caretPixelX() const { return caretColumn * cellWidth; }
    int32_t caretPixelY() const { return caretRow * cellHeight + caretTopPixel; }

    // ---- cell metrics (from the window) ----
    void setCellSize(int32_t width, int32_t height);
    int32_t cellPixelWidth() const { return cellWidth; }
    int32_t cellPixelHeight() const { return cellHeight; }

    RowCol printPosition() const { return RowCol(printRow, printColumn); }

private:
    int32_t indexOf(int32_t row, int32_t column) const { return row * columns + column; }
    bool edgeBefore(int32_t index) const;
    bool edgeAfter(int32_t lastIndex) const;
    void reportCells(int32_t index, int32_t count, bool leftEdge, bool rightEdge);
    void writeCells(int32_t index, int32_t count, const uint8_t* text, const Attribute& attribute, int32_t hotSpot);
    void moveRow(int32_t fromRow, int32_t toRow, int32_t left, int32_t right);
    void scrollRows(bool up, int32_t count, int32_t top, int32_t left, int32_t bottom, int32_t right);
    void blankRow(int32_t row, int32_t left, int32_t right, const Attribute& attribute, int32_t hotSpot);
    void advancePrintPosition();

    int32_t rows, columns, cells;
    uint8_t* chars;
    Attribute* attributes;
    int32_t* hotSpots;
    GridView* view = nullptr;
    int32_t caretRow, caretColumn = 0;
    bool caretVisible = false;
    int32_t shape = 0x0B0C;
    int32_t caretTopPixel = 0, caretHeightPixels = 1, caretWidthPixels = 1;
    int32_t printRow = 0, printColumn = 0;
    int32_t cellWidth = 0, cellHeight = 0;
};

// The terminal's grid; none until the character window (or a tool that
// prints without a window) makes one.
extern TextGrid* terminalGrid;
