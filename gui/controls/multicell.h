// multicell.h - the base of the GRID and LIST controls: the columns the
// program defines with HEADERS, the typed storage of every cell column by
// column, the two coordinate systems, the current and changed cells, the
// subscripts of a read-back, sorting, and the FIELDS operations ("=", "+",
// "-", HEADERS, CELL, SUB, CNT, ROW, ROWSUB, ROWCNT, ATTR, SORT) for both.
//
// Coordinates. Internal positions address the data as the program sent it:
//     internal position = row × internalColCount + column
// over internalRowCount rows and every column. Display positions address
// what the user sees, rows in the sort order and only the shown columns:
//     display position = row × displayColCount + column
// over displayRowCount (= internalRowCount) rows. Column-major indexes (ALLC
// order) are row + column × internalRowCount.
//
// State. Without columns every count is 0 and every map empty. With columns
// (after HEADERS): columns holds internalColCount specifiers, the column
// maps are displayColCount and internalColCount long, every column's data
// holds internalRowCount elements. The row maps are both empty (unsorted,
// sortColumn -1) or both internalRowCount long and inverse to each other.
// The current and next cell are valid display positions whenever the
// control has cells, 0 otherwise; changedCells holds the internal positions
// of the cells the user changed, each once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/models/fieldspec.h"
#include "gui/controls/multidata.h"

class ScreenControl;
class wxGridCellAttr;

// One column: its width, its kind, its cells and the format that shows
// them. The ReferencedFontID is the column's font.
class ColumnSpecifiers : public ReferencedFontID {
public:
    // Kinds of value a column holds.
    enum : int32_t { VALUE_STRING = 0, VALUE_NUMBER = 1, VALUE_UNDECIDED = 2 };

    ColumnSpecifiers() = default;
    ColumnSpecifiers(const ColumnSpecifiers&) = delete;
    ColumnSpecifiers& operator=(const ColumnSpecifiers&) = delete;
    ~ColumnSpecifiers() override;

    // The column's format specification over the unit's attribute, its data
    // holder shown by the control: C, F, G, P, V are strings of the format's
    // length, D, L, N numbers; F, G, P take the kind of the first value.
    // 0, 885 for a control word or picture, or the parser's error.
    int parseSpec(ufcb* unit, const char* spec, int32_t controlType, zvNativeControl* control);

    void setHeading(const char* text) { headingText = text ? text : ""; }
    const char* heading() const { return headingText.c_str(); }
    void setWidth(int32_t characters) { widthChars = characters; }
    int32_t width() const { return widthChars; }
    void setPixelWidth(int32_t pixels) { widthPixels = pixels; }
    int32_t pixelWidth() const { return widthPixels; }
    bool isShown() const { return widthChars != 0; }
    bool isNumeric() const { return valueKind != VALUE_STRING; }
    int32_t kind() const { return valueKind; }
    bool numbersStored() const { return numbersSeen; }
    // The row's element, or none beyond the data.
    uint8_t* element(int32_t row);
    // The format bound to the row's element (which must exist), its changed
    // flag cleared.
    cfld* bind(int32_t row);
    // The format bound to any element of the kind and capacity.
    cfld* bindElement(uint8_t* element, bool numeric, int32_t capacity);
    // The toolkit alignment: right once numbers are stored or for a right
    // format, centred for a centred one, else left; always centred
    // vertically.
    int alignment() const;
    const Attribute& attribute() const { return format.attribute; }
    const cfld& formatBlock() const { return format; }
    // A column of undecided kind takes the value's; a value of the other
    // kind is 879.
    int checkValueType(bool numeric);
    // The row's element into the program's element: 879 for the other kind,
    // 58 when the string does not fit.
    int readCell(int32_t row, StackedDataInfo* into);
    // The text the format shows for the row; empty when the cell cannot be
    // formatted or is beyond the data.
    std::string cellText(int32_t row);
    // Marks the column as holding numbers; true the first time.
    bool markStored();
    // New storage of newRows zero elements: mode 0 keeps the old elements at
    // the front, mode 1 at the back, mode 2 none; never more of them than
    // fit.
    void resizeData(int32_t newRows, int mode);
    int32_t rowCount() const { return dataRows; }
    int32_t capacity() const { return elementCapacity; }

private:
    int32_t widthChars = 0;
    int32_t widthPixels = 0;
    int32_t valueKind = VALUE_STRING;
    bool numbersSeen = false;
    int32_t elementCapacity = 0;
    std::vector<uint8_t> data;
    int32_t elementSize = 0;
    int32_t dataRows = 0;
    cfld format;                  // its fieldData is the data holder, owned
    std::string headingText;
};

// How rows change in a transfer.
enum : int { ROWS_APPEND = 0, ROWS_PREPEND = 1, ROWS_REPLACE = 2 };

class zvNativeMultiCellControl : public zvNativeMultiDataControl {
public:
    zvNativeMultiCellControl(ControlHost* host, ScreenControl* control);
    ~zvNativeMultiCellControl() override;

    // The multi-data operations of every GRID and LIST operation.
    int beginValues(ufcb* unit, cfld* field, int32_t count, int32_t leading, int32_t trailing) override;
    int putValue(ufcb* unit, cfld* field, int32_t index, StackedDataInfo* value, int32_t leading,
                 int32_t trailing) override;
    int endValues(ufcb* unit, cfld* field, int32_t count, int32_t leading, int32_t trailing) override;
    int printLeadingAttribute(ufcb* unit, cfld* field) override;
    int prepareInput(ufcb* unit, cfld* field) override;
    int inputLeadingAttribute(ufcb* unit, cfld* field) override;
    // The current cell's column format bound to its element; 870 without
    // columns, 886 without cells.
    int inputField(ufcb* unit, cfld* field, cfld** edited) override;
    // A changed cell joins the changed list once.
    void copyChangedFlag(cfld* field, cfld* edited) override;

    // ---- positions ----
    virtual bool validDisplayPosition(int32_t position) const;
    virtual bool validInternalPosition(int32_t position) const;
    int32_t displayPosition(int32_t row, int32_t column) const;
    int32_t displayRow(int32_t position) const;
    int32_t displayColumn(int32_t position) const;
    int32_t internalPosition(int32_t row, int32_t column) const;
    int32_t internalRow(int32_t position) const;
    int32_t internalColumn(int32_t position) const;
    int32_t displayToInternalRow(int32_t row) const;
    int32_t internalToDisplayRow(int32_t row) const;
    int32_t displayToInternalColumn(int32_t column) const;
    int32_t internalToDisplayColumn(int32_t column) const;
    int32_t displayToInternalPosition(int32_t position) const;
    int32_t toColumnMajor(int32_t position) const;
    int32_t fromColumnMajor(int32_t index) const;
    void setRowMaps(std::vector<int32_t> displayToInternal, std::vector<int32_t> internalToDisplay);
    void freeRowMaps();
    void freeColumnMaps();

    int32_t subscriptCount() const { return static_cast<int32_t>(subscripts.size()); }
    int32_t subscriptAt(int32_t index) const { return subscripts[static_cast<size_t>(index)]; }
    const std::vector<int32_t>& changedList() const { return changedCells; }
    bool hasColumns() const { return !columns.empty(); }
    bool hasCells() const { return displayRowCount != 0 && displayColCount != 0; }
    int32_t displayRows() const { return displayRowCount; }
    int32_t displayColumns() const { return displayColCount; }
    int32_t internalRows() const { return internalRowCount; }
    int32_t internalColumns() const { return internalColCount; }
    ColumnSpecifiers& column(int32_t internalColumnIndex) { return *columns[static_cast<size_t>(internalColumnIndex)]; }
    int32_t currentCell() const { return displayCurrentCellIndex; }
    int32_t sortedColumn() const { return sortColumn; }
    bool sortedAscending() const { return sortAscending; }
    bool selectOneInput() const { return selectOneMode; }
    bool keptLeaveFlag() const { return leaveFlag; }

    // The number stored first into a column right-aligns it.
    void markColumnStored(int32_t column);
    // The next cell and how it is to be made current; whether it differs
    // from the current one.
    bool setNextCell(int32_t position, bool select);
    void moveCurrentCell(int32_t row, int32_t column, bool select);
    // The next cell: the current one moved, clamped to the display.
    void moveCurrentBy(int32_t rows, int32_t columnsBy, bool select);
    // Makes the next cell current in the native control.
    void moveToNextCell();
    // Sorts the rows by the internal column: ascending, or descending when
    // the same column was sorted ascending last.
    void sortByColumn(int32_t column);
    // The first display row whose cell of the sort column does not sort
    // before the text (the last row when every row does) becomes the
    // current cell, selected, in the sort column (or the first shown one
    // when it is hidden). Text compares without regard to case and outer
    // blanks; a numeric column compares the number the text reads as, and
    // a text that is no number moves nothing. Nothing moves while the rows
    // are unsorted or there are none. 0.
    int searchSortedColumn(const std::string& text);
    // The subscripts sorted ascending (column-major for ALLC), each once.
    void normalizeSubscripts(bool columnOrder);
    // Each subscript becomes every position of its row.
    void expandRowSubscripts();
    // Each subscript becomes its internal row.
    void subscriptsToRows();

    // ---- the native control's part ----
    virtual void setDisplayColCount(int32_t count);
    virtual void setRowCount(int32_t rows, int mode);
    // Each column's pixel width: min(width, the control's width − 3)
    // characters of the cell width.
    virtual void layoutColumns();
    virtual void beginBatch() {}
    virtual void endBatch() {}
    virtual void setCellAttribute(int32_t first, int32_t last, uint32_t flags, const Attribute& attribute);
    virtual void clearCellAttributes(int32_t first, int32_t last);
    // The subscript list of the read-back; 0 or an error.
    virtual int buildSubscriptArray(int32_t leading, int32_t trailing);
    virtual void selectCurrent() {}
    // The display cell becomes current in the native control.
    virtual void setCurrentCell(int32_t position, bool select);
    virtual void clearSelection() {}
    // Internal position subscript − array base becomes the current cell.
    virtual void goToCell(int32_t subscript);
    virtual void applyGridMetrics() {}
    virtual void columnChanged(int32_t) {}
    virtual void setGridColours(const Attribute& attribute, const Attribute& windowAttribute);
    virtual void enableCellEditing(bool) {}
    virtual bool isEditing() const { return false; }
    virtual void registerEditor(wxGridCellAttr*) {}

protected:
    // The columns again, all of them empty; the rows dropped.
    void makeColumns(int32_t count);
    void freeColumns();
    // The column maps from the columns' widths.
    void rebuildColumnMaps();
    // A cell again inside rows × columns (an invalid one becomes 0).
    static int32_t remapCell(int32_t position, int32_t oldColumns, int32_t rows, int32_t columnsNow);
    // The unit of the running transfer, for the cells' stores.
    ufcb* transferUnit = nullptr;

    int32_t displayColCount = 0;
    int32_t displayRowCount = 0;
    int32_t internalRowCount = 0;
    int32_t internalColCount = 0;
    std::vector<int32_t> displayRowOrder;     // display row → internal row; empty while unsorted
    std::vector<int32_t> internalRowOrder;    // internal row → display row
    std::vector<int32_t> displayToInternalCol;
    std::vector<int32_t> internalToDisplayCol; // -1 for a hidden column
    std::vector<int32_t> subscripts;          // internal positions of a read-back
    std::vector<int32_t> changedCells;        // internal positions
    int32_t displayCurrentCellIndex = 0;
    int32_t displayNextApiCellIndex = 0;
    bool nextCellSelect = false;
    std::vector<std::unique_ptr<ColumnSpecifiers>> columns;
    bool leaveFlag = false;
    bool selectOneMode = false;
    int32_t appendRowOffset = 0;
    int32_t batchRowCount = 0;
    int32_t cellAttrRow = 0;
    int32_t cellAttrColumn = 0;
    int32_t sortColumn = -1;
    bool sortAscending = false;
};
