// gridcontrol.h - the GRID and LIST fields in GUI mode: the toolkit grid
// that shows a multi-cell control's table, reading its cells through the
// table interface, and the mapping of the user's keys and clicks into key
// codes, exit codes and cell moves. The GRID edits a cell in place with a
// text box of the program's own through the field editor; the LIST shows
// the same table with whole rows as its unit.
//
// Keys never reach the toolkit grid's own navigation: its key events go to
// the panel around it, which hands them to the character window's key
// handling, so a key typed on a grid reaches the program as in the
// character window.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>
#include <wx/grid.h>

#include "gui/toolkit/baseframe.h"
#include "gui/controls/multicell.h"
#include "gui/controls/textcontrols.h"

class zvNativeGridBase;
class zvNativeGridControl;

// One cell's attribute; its font is the ReferencedFontID.
class zvGridAttr : public ReferencedFontID {
public:
    zvGridAttr();
    zvGridAttr(const zvGridAttr&) = delete;
    zvGridAttr& operator=(const zvGridAttr&) = delete;
    // Releases the toolkit attribute.
    ~zvGridAttr() override;

    wxGridCellAttr* attr;        // one reference held
    bool fontRefreshPending = true;
    uint32_t flags = 0;          // OR-ed into the cell's field flags when it is edited
};

// The toolkit grid inside a grid control's panel.
class GridFromwxGrid : public wxGrid {
public:
    GridFromwxGrid(zvNativeGridBase* owner, wxWindow* parent, const wxSize& size, long style);

    zvNativeGridBase* owner;
    // The toolkit's own key-up handling (the end of a selection by Shift).
    void ownKeyUp(wxKeyEvent& event) { ProcessEventLocally(event); }
    void dropCachedAttribute() { ClearAttrCache(); }
    // While the control takes input the grid draws its selection and cursor
    // as with the focus, which the panel or a SEARCH field holds meanwhile.
    bool HasFocus() const override;
    // The cursor's frame around the current cell, outside its text.
    void DrawCellHighlight(wxDC& dc, const wxGridCellAttr* attr) override;

private:
    void onSize(wxSizeEvent& event);
    void onCellSelected(wxGridEvent& event);
    void onRangeSelected(wxGridRangeSelectEvent& event);
    void onCellLeftClick(wxGridEvent& event);
    void onCellLeftDoubleClick(wxGridEvent& event);
    void onCellRightClick(wxGridEvent& event);
    void onCellRightDoubleClick(wxGridEvent& event);
    void onLabelLeftClick(wxGridEvent& event);
    void onLabelRightClick(wxGridEvent& event);
    void onLabelRightDoubleClick(wxGridEvent& event);
    wxDECLARE_EVENT_TABLE();
};

class zvNativeGridBase : public zvNativeMultiCellControl,
                         public ForwardingWindow<zvNativeGridBase, BaseWindow>,
                         public wxGridTableBase {
public:
    zvNativeGridBase(ControlHost* host, ScreenControl* control);
    ~zvNativeGridBase() override;

    // ---- the multi-cell control's native part ----
    void setDisplayColCount(int32_t count) override;
    void setRowCount(int32_t rows, int mode) override;
    // The base widths, then the spare width spread over the shown columns
    // when they fit, else horizontal scrolling.
    void layoutColumns() override;
    void beginBatch() override;
    void endBatch() override;
    void setCellAttribute(int32_t first, int32_t last, uint32_t flags, const Attribute& attribute) override;
    void clearCellAttributes(int32_t first, int32_t last) override;
    int buildSubscriptArray(int32_t leading, int32_t trailing) override;
    void setCurrentCell(int32_t position, bool select) override;
    void clearSelection() override;
    void applyGridMetrics() override;
    void columnChanged(int32_t column) override;
    void setGridColours(const Attribute& attribute, const Attribute& windowAttribute) override;

    // ---- the native control ----
    void applyAttributes(const Attribute&, const Attribute&) override {}
    void setFont(const wxFont& font) override;
    void setBounds() override;
    int translateKey(ufcb* window, cfld* field, int32_t keyCode, int32_t* result) override;
    // 1 stays in the control (the next cell chosen), 0 leaves it with the
    // exit code.
    int afterInput(ufcb* window, cfld* field, cfld* nextField, int32_t* keyCode, int32_t* result) override;
    // The current cell's internal row and column.
    void cursorCell(RowCol* cell, bool zeroBased) override;
    void showEnabledLook(bool enabled) override;

    // ---- the table the toolkit grid reads ----
    int GetNumberRows() override { return displayRowCount; }
    int GetNumberCols() override { return displayColCount; }
    bool IsEmptyCell(int, int) override { return false; }
    wxString GetValue(int row, int col) override;
    void SetValue(int, int, const wxString&) override {}
    wxString GetColLabelValue(int col) override;
    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind kind) override;

    GridFromwxGrid* gridWindow() const { return grid; }
    bool isList() const;
    // A click on a cell or a heading, as the toolkit grid reports it.
    void cellClicked(int row, int col, int32_t key, wxGridEvent& event);
    void headingClicked(int col);
    // A key event of the toolkit grid's windows: the panel's handling.
    bool routeGridKey(wxKeyEvent& event);
    // The cell attribute of an internal position, or none.
    zvGridAttr* cellAttribute(int32_t position) const;
    // After the grid took a new size or row height: the current cell is
    // scrolled into view again and an open cell editor covers it.
    void keepCurrentCellShown();

protected:
    // The shown columns' toolkit attributes: colours, font and alignment.
    void refreshColumnAttributes();
    void rebuildColumnAttributes();
    void freeCellAttributes();
    // The attribute draws its text with the grid's own cell renderer.
    void useCellRenderer(wxGridCellAttr* attr);
    // The toolkit font of the flags for the GUI screen's cell size.
    bool makeFont(const FontFlags& flags, wxFont* out) const;
    // The grid's cursor is the current cell again (after its own moves).
    void takeGridCursor();
    // Shift with an arrow or a Page key: the grid's own cursor moves,
    // extending the selection.
    void moveExtendingSelection(int32_t code, int32_t pageRows);
    // The grid takes the control's size, or the least its scroll bars
    // take.
    void setGridSize();
    // The rows the grid is told of.
    void notifyRows(int32_t before, int mode);
    // Whether the cell shows in the selection's colours as the current one:
    // a GRID's cursor cell while the control takes input (a LIST's current
    // row is in its selection).
    bool showsAsCurrent(int row, int col) const;
    // An open cell editor takes the current cell's place, size and font.
    virtual void placeCellEditor() {}

    GridFromwxGrid* grid = nullptr;
    int32_t scrollAllowance = 0;
    // Draws the text of every cell (shared by the attributes, counted).
    wxGridCellRenderer* cellRenderer = nullptr;
    std::vector<wxGridCellAttr*> columnAttributes;                // one reference each
    std::map<int32_t, std::unique_ptr<zvGridAttr>> cellAttributes; // by internal position
    int batchDepth = 0;
    bool selecting = false;
    // The user chose the selected rows of a LIST themselves (Space, Shift
    // with a key, Ctrl or Shift with a click): moving the current row then
    // leaves them as they are.
    bool rowsMarked = false;

private:
    void onKeyUp(wxKeyEvent& event);
    wxDECLARE_EVENT_TABLE();
};

// The GRID's cell editor: a text box of the program's own on the grid's
// cell window, through whose screen control the field editor edits the
// cell.
class zvNativeGridEditor : public wxGridCellTextEditor {
public:
    zvNativeGridEditor(ControlHost* host);
    ~zvNativeGridEditor() override;

    // The text box, without the toolkit's key handling of the cell editor.
    void Create(wxWindow* parent, wxWindowID id, wxEvtHandler* evtHandler) override;
    void Destroy() override;
    void BeginEdit(int row, int col, wxGrid* grid) override;
    void Show(bool show, wxGridCellAttr* attr = nullptr) override;
    bool EndEdit(int, int, const wxGrid*, const wxString&, wxString*) override { return false; }
    void ApplyEdit(int, int, wxGrid*) override {}
    void Reset() override {}
    void StartingKey(wxKeyEvent&) override {}
    wxGridCellEditor* Clone() const override;

    ScreenControl* screenControl() const { return holder; }
    wxWindow* textBox() const { return GetWindow(); }

private:
    ControlHost* controlHost;
    ScreenControl* holder;
};

class zvNativeGridControl : public zvNativeGridBase {
public:
    zvNativeGridControl(ControlHost* host, ScreenControl* control);
    ~zvNativeGridControl() override;

    void destroyNative() override;
    void registerEditor(wxGridCellAttr* attr) override;
    void enableCellEditing(bool flag) override;
    bool isEditing() const override { return editingActive; }
    void setCurrentCell(int32_t position, bool select) override;
    void selectCurrent() override;
    // A copy of the current cell's block; while editing it shows in the
    // cell editor.
    int inputField(ufcb* unit, cfld* field, cfld** edited) override;
    // A changed copy is stored into its cell and the cell joins the changed
    // list; the copy goes.
    void copyChangedFlag(cfld* field, cfld* edited) override;

    zvNativeGridEditor* cellEditor() const { return editor; }

private:
    void releaseEditor();
    void placeCellEditor() override;

    bool editingEnabled = false;
    bool editingActive = false;
    zvNativeGridEditor* editor;          // one reference held
    std::unique_ptr<cfld> editCopy;
    ufcb* editUnit = nullptr;
};

class zvNativeListControl : public zvNativeGridBase {
public:
    zvNativeListControl(ControlHost* host, ScreenControl* control);

    int translateKey(ufcb* window, cfld* field, int32_t keyCode, int32_t* result) override;
    void showEnabledLook(bool enabled) override;
    // Rows instead of positions.
    void setCellAttribute(int32_t first, int32_t last, uint32_t flags, const Attribute& attribute) override;
    void clearCellAttributes(int32_t first, int32_t last) override;
    // CELL, SUB and CNT are 876: the LIST's unit is the row.
    int buildSubscriptArray(int32_t leading, int32_t trailing) override;
    void selectCurrent() override;
    void setCurrentCell(int32_t position, bool select) override;
    void goToCell(int32_t subscript) override;

private:
    void toggleCurrentRow();
    // The rows the user marked, as internal rows, while the list shows its
    // disabled look: they come back when it takes input again.
    std::vector<int32_t> keptRows;
};
