// gridcontrol.cpp - the toolkit grid of the GRID and LIST controls, their
// table, keys, clicks, cell attributes and the GRID's cell editor.
#include "gui/controls/gridcontrol.h"

#include <algorithm>
#include <cstring>
#include <gtk/gtk.h>
#include <wx/dc.h>
#include <wx/generic/gridctrl.h>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "gui/toolkit/bell.h"
#include "gui/toolkit/controlstyle.h"
#include "gui/controls/controlhost.h"
#include "gui/controls/fieldvalues.h"
#include "gui/controls/nativecontrol.h"
#include "gui/toolkit/fontcache.h"
#include "gui/models/keyqueue.h"
#include "gui/controls/screencontrol.h"
#include "gui/controls/textcontrols.h"
#include "gui/toolkit/wxtext.h"
#include "link/fieldexits.h"
#include "link/fieldsconfig.h"
#include "screen/controltypes.h"
#include "screen/keyspec.h"
#include "screen/palette.h"

namespace {

// Key codes of the key queue that the grid and list act on.
enum : int32_t {
    KEY_PAGE_UP = 2, KEY_PAGE_DOWN = 6, KEY_DOWN = 10, KEY_UP = 11, KEY_ENTER_CODE = 13, KEY_CTRL_R = 18,
    KEY_CTRL_T = 20, KEY_HELP_CODE = 25, KEY_SPACE = 32,
    // The four shifted arrow codes run from 0xA000 to 0xA300 in steps of 0x100. translateKey turns
    // the distance from KEY_SHIFT_LEFT into an exit code, so neither their order nor their spacing
    // can change alone.
    KEY_ESCAPE_CODE = 0x6300, KEY_SHIFT_LEFT = 0xA000, KEY_SHIFT_DOWN = 0xA300, KEY_CLICK = 0xB000,
    KEY_DOUBLE_CLICK = 0xB100, KEY_MOUSE_B3 = 0xB300, KEY_RIGHT_CLICK = 0xB400, KEY_RIGHT_DOUBLE_CLICK = 0xB500,
    KEY_NONE = -1,
};
// The key of a click that chose another cell of the control with the focus.
constexpr int32_t CELL_CHOSEN_KEY = EXIT_CELL_CHOSEN << 8;
// Pixels of the cell cursor's pen while the control shows its enabled look.
constexpr int CURSOR_PEN = 4;
// Horizontal scroll step while the columns are wider than the control.
constexpr int SCROLL_STEP = 20;

// Draws a cell's text from the column's first pixel to its last (left of
// the grid line), as the character window lays text in its cells: the
// font fits the cells, so a column n characters wide shows n whole glyphs.
// The toolkit's own string renderer starts the text two pixels in and
// clips it before the grid line, which cuts the last glyph.
class CellTextRenderer : public wxGridCellStringRenderer {
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override
    {
        // The renderer base class paints just the background. The string renderer's own Draw is
        // bypassed because it would also draw the text, and the text would then appear twice at
        // slightly different places.
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
        SetTextColoursAndFont(grid, attr, dc, isSelected);
        int horizontal = wxALIGN_LEFT, vertical = wxALIGN_CENTRE;
        attr.GetAlignment(&horizontal, &vertical);
        // The grid's text layout puts left-aligned text one pixel inside
        // the rectangle and right-aligned text one pixel before its end.
        const wxRect text(rect.x - 1, rect.y, rect.width + 2, rect.height);
        // The text rectangle is two pixels wider than the cell, so the clip to rect keeps glyphs
        // out of the neighbours. With rect.x 10 and width 40 the text is laid out from 9 over 42
        // pixels; left-aligned text then starts at pixel 10.
        wxDCClipper clip(dc, rect);
        grid.DrawTextRectangle(dc, grid.GetCellValue(row, col), text, horizontal, vertical);
    }
    wxGridCellRenderer* Clone() const override { return new CellTextRenderer; }
};

// Exit codes that leave at the first and at the last row while the control
// leaves at its edges.
bool leavesAtFirstRow(int32_t code, bool list)
{
    switch (code) {
    case EXIT_PAGE_UP: case EXIT_UP: case EXIT_CTRL_R: case EXIT_WHEEL_UP: case EXIT_SHIFT_UP:
    case EXIT_SHIFT_PAGE_UP:
        return true;
    default:
        // Home leaves a LIST only. In a GRID the same code opens the cell editor at the start of
        // the text, or moves to the first cell during editing, as afterInput shows.
        return list && code == EXIT_HOME_AT_START;
    }
}

bool leavesAtLastRow(int32_t code, bool list)
{
    switch (code) {
    case EXIT_PAGE_DOWN: case EXIT_DOWN: case EXIT_CTRL_T: case EXIT_ADVANCE: case EXIT_SHIFT_DOWN:
    case EXIT_SHIFT_PAGE_DOWN: case EXIT_LAST_ROW_GROUP:
        return true;
    default:
        return list && code == EXIT_END_AT_END;
    }
}

// Cells take the colours of text boxes where an attribute gives the
// system's colours.
Attribute asCellColours(const Attribute& attribute)
{
    // The flag goes on a copy: callers pass the attribute of a column, which must keep its own
    // flags.
    Attribute cells(attribute);
    cells.flags |= ATTR_SUNKEN;
    return cells;
}

// A key event of the toolkit grid's own windows goes to the panel, so that
// the grid never navigates by itself; Shift released still ends the grid's
// own keyboard selection.
class GridKeyRouter : public wxEvtHandler {
public:
    explicit GridKeyRouter(zvNativeGridBase* control) : owner(control) {}
    bool ProcessEvent(wxEvent& event) override
    {
        // Key events return here without reaching the base ProcessEvent, which is what would hand
        // them on to the grid. The answer of the panel is final even when it is false.
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP || type == wxEVT_CHAR)
            return owner->routeGridKey(static_cast<wxKeyEvent&>(event));
        return wxEvtHandler::ProcessEvent(event);
    }

private:
    zvNativeGridBase* owner;
};

}  // namespace

// ---- a cell's attribute ------------------------------------------------------------------

zvGridAttr::zvGridAttr() : attr(new wxGridCellAttr) {}

zvGridAttr::~zvGridAttr()
{
    // Grid attributes are counted references. This gives up the one reference taken at
    // construction; a grid that still holds the attribute in its cache keeps it alive until it
    // drops its own.
    attr->DecRef();
}

// ---- the toolkit grid --------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(GridFromwxGrid, wxGrid)
    EVT_SIZE(GridFromwxGrid::onSize)
    EVT_GRID_SELECT_CELL(GridFromwxGrid::onCellSelected)
    EVT_GRID_RANGE_SELECTED(GridFromwxGrid::onRangeSelected)
    EVT_GRID_CELL_LEFT_CLICK(GridFromwxGrid::onCellLeftClick)
    EVT_GRID_CELL_LEFT_DCLICK(GridFromwxGrid::onCellLeftDoubleClick)
    EVT_GRID_CELL_RIGHT_CLICK(GridFromwxGrid::onCellRightClick)
    EVT_GRID_CELL_RIGHT_DCLICK(GridFromwxGrid::onCellRightDoubleClick)
    EVT_GRID_LABEL_LEFT_CLICK(GridFromwxGrid::onLabelLeftClick)
    EVT_GRID_LABEL_RIGHT_CLICK(GridFromwxGrid::onLabelRightClick)
    EVT_GRID_LABEL_RIGHT_DCLICK(GridFromwxGrid::onLabelRightDoubleClick)
wxEND_EVENT_TABLE()

GridFromwxGrid::GridFromwxGrid(zvNativeGridBase* control, wxWindow* parent, const wxSize& size, long style)
    : wxGrid(parent, wxID_ANY, wxPoint(0, 0), size, style | wxWANTS_CHARS, "panel"), owner(control)
{
    SetColLabelAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
    SetCellHighlightPenWidth(CURSOR_PEN);
    SetCellHighlightROPenWidth(CURSOR_PEN);
}

bool GridFromwxGrid::HasFocus() const
{
    // wxGrid paints a selection in its full colours only while it has the focus. Answering true
    // for as long as the enabled look is shown keeps those colours when the keyboard focus sits in
    // another window, such as the cell editor.
    return owner->isLookShown() || wxGrid::HasFocus();
}

// The frame lies on the grid lines around the cell and in the rows above
// and below its text, as thick as the cursor's pen where the row leaves
// that room: a pen drawn inside the cell would cover the top and bottom of
// its glyphs, and the user would see which cell is current but not what
// it holds. The cell itself shows in the selection's colours.
void GridFromwxGrid::DrawCellHighlight(wxDC& dc, const wxGridCellAttr* attr)
{
    const int row = GetGridCursorRow(), col = GetGridCursorCol();
    // There is no frame while the cell editor covers the cell, before the grid has a cursor (row
    // or column -1), or for a column or row of no size.
    if (IsCellEditControlShown() || row < 0 || col < 0 || GetColWidth(col) <= 0 || GetRowHeight(row) <= 0)
        return;
    const int pen = attr->IsReadOnly() ? GetCellHighlightROPenWidth() : GetCellHighlightPenWidth();
    if (pen <= 0)
        return;
    const wxRect cell = CellToRect(row, col);
    dc.SetFont(attr->GetFont());
    const int spare = (cell.height - dc.GetCharHeight()) / 2;
    // The bars grow into the cell only by the free pixels above and below the text. With a pen of
    // 4, a cell 20 high and characters 16 high, spare is 2 and each bar is 3 thick. A spare of 5
    // is cut to 3, giving the full 4; a font taller than the cell gives a negative spare, cut to
    // 0, so the frame stays on the grid lines.
    const int inside = std::clamp(spare, 0, pen - 1);
    // One pixel more on each side takes in the grid lines around the cell. GetBottom and GetRight
    // name the last pixel inside the frame, so the lower bar starts at GetBottom() - inside and
    // ends exactly on it.
    const wxRect frame = cell.Inflate(1, 1);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(IsInSelection(row, col) ? GetSelectionForeground() : GetCellHighlightColour()));
    dc.DrawRectangle(frame.x, frame.y, frame.width, 1 + inside);
    dc.DrawRectangle(frame.x, frame.GetBottom() - inside, frame.width, 1 + inside);
    dc.DrawRectangle(frame.x, frame.y, 1, frame.height);
    dc.DrawRectangle(frame.GetRight(), frame.y, 1, frame.height);
}

void GridFromwxGrid::onSize(wxSizeEvent& event)
{
    // Skip lets the toolkit's own size handling run; without it the grid would not lay out its
    // windows, and the call queued below would work on the old sizes.
    event.Skip();
    // The grid lays its windows out for the new size first.
    CallAfter([this] { owner->keepCurrentCellShown(); });
}

void GridFromwxGrid::onCellSelected(wxGridEvent& event)
{
    // The cells of the cursor's old and new places take their colours anew.
    dropCachedAttribute();
    ForceRefresh();
    if (owner->selectOneInput()) {
        // With a single choice allowed, a selected block may cover the event's row and no other.
        // If rows 2 to 5 are selected and the cursor comes to row 5, the top row differs and the
        // selection falls back to the current choice. The loop stops there, since selectCurrent
        // replaces the blocks being walked.
        for (const wxGridBlockCoords& block : GetSelectedBlocks()) {
            if (block.GetTopRow() != event.GetRow() || block.GetBottomRow() != event.GetRow()) {
                owner->selectCurrent();
                break;
            }
        }
    }
    event.Skip();
}

void GridFromwxGrid::onRangeSelected(wxGridRangeSelectEvent& event)
{
    // Dragging or Shift can select several rows without the cell-selected handler catching it, so
    // the range is cut back here too. Selecting() is false when a range is being deselected;
    // answering that by selecting again would undo the deselection.
    if (owner->isInputEnabled() && owner->selectOneInput() && event.Selecting() &&
        event.GetTopRow() != event.GetBottomRow())
        owner->selectCurrent();
    event.Skip();
}

void GridFromwxGrid::onCellLeftClick(wxGridEvent& event)
{
    owner->cellClicked(event.GetRow(), event.GetCol(), KEY_CLICK, event);
}

void GridFromwxGrid::onCellLeftDoubleClick(wxGridEvent& event)
{
    pushKey(KEY_DOUBLE_CLICK, owner);
    event.Skip();
}

void GridFromwxGrid::onCellRightClick(wxGridEvent&)
{
    pushKey(KEY_RIGHT_CLICK, owner);
}

void GridFromwxGrid::onCellRightDoubleClick(wxGridEvent&)
{
    pushKey(KEY_RIGHT_DOUBLE_CLICK, owner);
}

void GridFromwxGrid::onLabelLeftClick(wxGridEvent& event)
{
    // The column is negative for a click on a label that belongs to no column; headingClicked
    // ignores such values.
    owner->headingClicked(event.GetCol());
}

void GridFromwxGrid::onLabelRightClick(wxGridEvent&)
{
    pushKey(KEY_RIGHT_CLICK, owner);
}

void GridFromwxGrid::onLabelRightDoubleClick(wxGridEvent&)
{
    pushKey(KEY_RIGHT_DOUBLE_CLICK, owner);
}

// ---- the grid base -----------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(zvNativeGridBase, BaseWindow)
    EVT_KEY_DOWN(zvNativeGridBase::onKeyDown)
    EVT_KEY_UP(zvNativeGridBase::onKeyUp)
    EVT_CHAR(zvNativeGridBase::onChar)
wxEND_EVENT_TABLE()

zvNativeGridBase::zvNativeGridBase(ControlHost* host, ScreenControl* screenControl)
    : zvNativeMultiCellControl(host, screenControl),
      ForwardingWindow(host->controlParent(), wxID_ANY, position, size, wxWANTS_CHARS, "panel")
{
    setAcceptsFocus(true);
    // The renderer and the grid are made before the metrics and the font are applied, because both
    // steps work on the grid. The one renderer is shared by the attributes of this control through
    // reference counts.
    cellRenderer = new CellTextRenderer;
    grid = new GridFromwxGrid(this, this, size, wxWANTS_CHARS);
    // The control is itself the grid's table. The false says that the grid does not own it;
    // otherwise deleting the grid would delete this object as well. Rows are the unit of selection
    // in a LIST and cells in a GRID.
    grid->SetTable(this, false, isList() ? wxGrid::wxGridSelectRows : wxGrid::wxGridSelectCells);
    grid->PushEventHandler(new GridKeyRouter(this));
    showClassicScrollBars(grid);
    // The room of the vertical scroll bar, which an empty grid does not
    // show yet: the columns spread over the rest, so that the bar, once
    // the rows outgrow the control, covers none of them.
    scrollAllowance = maxOf(size.GetWidth() - grid->GetClientSize().GetWidth(), verticalScrollBarWidth(grid));
    grid->SetRowLabelSize(0);
    grid->SetMargins(-1, -1);
    applyGridMetrics();
    // The grid shows the control's font from the start, as after every
    // later layout: its headings would otherwise keep the toolkit's own.
    applyLayoutFont();
}

zvNativeGridBase::~zvNativeGridBase()
{
    // The grid reads this table until it goes.
    if (grid) {
        // wxWidgets requires a pushed event handler to be removed before its window is destroyed.
        // The true also deletes the GridKeyRouter that the constructor pushed.
        grid->PopEventHandler(true);
        delete grid;
        grid = nullptr;
    }
    // The column attributes hold one reference each from their creation in
    // rebuildColumnAttributes. They are given up only after the grid is gone, and the renderer's
    // own reference goes last.
    for (wxGridCellAttr* attr : columnAttributes)
        attr->DecRef();
    columnAttributes.clear();
    freeCellAttributes();
    cellRenderer->DecRef();
}

bool zvNativeGridBase::isList() const
{
    return control->controlType == CONTROL_LIST;
}

void zvNativeGridBase::onKeyUp(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_SHIFT && grid) {
        grid->ownKeyUp(event);
        return;
    }
    forwardKeyUp(event, this);
}

bool zvNativeGridBase::routeGridKey(wxKeyEvent& event)
{
    // Only this window's own handlers are asked. The event does not climb on to parent windows
    // from here, so the result tells whether the control itself took the key.
    return ProcessWindowEventLocally(event);
}

// ---- the table ---------------------------------------------------------------------------

wxString zvNativeGridBase::GetValue(int row, int col)
{
    // The grid counts in displayed rows and columns, while the data is held in internal ones. Both
    // indexes are translated here, so sorting rows or hiding columns needs no change to the stored
    // data. A place outside the counts gives an empty text.
    if (row < 0 || row >= displayRowCount || col < 0 || col >= displayColCount)
        return wxString();
    const std::string text = column(displayToInternalColumn(col)).cellText(displayToInternalRow(row));
    return bytesToWx(text.data(), text.size());
}

wxString zvNativeGridBase::GetColLabelValue(int col)
{
    if (col < 0 || col >= displayColCount)
        return wxString();
    return bytesToWx(column(displayToInternalColumn(col)).heading());
}

zvGridAttr* zvNativeGridBase::cellAttribute(int32_t position) const
{
    // The map is keyed by internal position, so an attribute follows its cell when the display
    // order changes. The pointer stays owned by the map and is null for a cell without an
    // attribute of its own.
    const auto found = cellAttributes.find(position);
    return found == cellAttributes.end() ? nullptr : found->second.get();
}

wxGridCellAttr* zvNativeGridBase::GetAttr(int row, int col, wxGridCellAttr::wxAttrKind)
{
    // The caller receives a reference that it will release, so each way out must supply one: a new
    // attribute here, a clone for the current cell, or an added reference to a stored attribute.
    // The test against columnAttributes.size() also covers a moment when the column count has
    // changed but the attributes are not yet rebuilt.
    if (!hasCells() || row < 0 || row >= displayRowCount || col < 0 ||
        col >= static_cast<int>(columnAttributes.size()))
        return new wxGridCellAttr;
    wxGridCellAttr* attr = columnAttributes[static_cast<size_t>(col)];
    // Attributes of single cells count only in the enabled look. Otherwise a cell takes the
    // attribute of its column, which refreshColumnAttributes has then given the subdued colours.
    if (isLookShown() && !cellAttributes.empty()) {
        const int32_t position = internalPosition(displayToInternalRow(row), displayToInternalColumn(col));
        if (zvGridAttr* cell = cellAttribute(position)) {
            // Fonts are renewed when a cell is asked for, after applyGridMetrics has marked them.
            // A resize thus costs nothing for cells with attributes that are not being shown.
            if (cell->fontRefreshPending) {
                wxFont font;
                if (makeFont(*cell, &font))
                    cell->attr->SetFont(font);
                cell->fontRefreshPending = false;
            }
            attr = cell->attr;
        }
    }
    if (showsAsCurrent(row, col)) {
        // The stored attribute may serve a whole column, so the current cell is coloured on a
        // clone. Colouring the original would paint every cell of the column as current.
        wxGridCellAttr* current = attr->Clone();
        current->SetBackgroundColour(grid->GetSelectionBackground());
        current->SetTextColour(grid->GetSelectionForeground());
        return current;
    }
    attr->IncRef();
    return attr;
}

bool zvNativeGridBase::showsAsCurrent(int row, int col) const
{
    // A LIST is left out, since there the selected row shows the choice. In a GRID the grid's own
    // cursor decides, so cached attributes must be dropped whenever it moves.
    return isLookShown() && !isList() && row == grid->GetGridCursorRow() && col == grid->GetGridCursorCol();
}

// ---- counts, columns and attributes -------------------------------------------------------------

void zvNativeGridBase::notifyRows(int32_t before, int mode)
{
    const int32_t after = displayRowCount;
    // The table already has its new count when the grid is told; the messages only bring the grid
    // into step. Going from 10 rows to 7 reports 3 rows deleted from row 7 on. Equal counts send
    // no message, but the cached attribute is still dropped, as contents may differ.
    if (after < before) {
        wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_DELETED, after, before - after);
        grid->ProcessTableMessage(message);
    } else if (after > before) {
        const int added = after - before;
        if (mode == ROWS_PREPEND) {
            wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_INSERTED, 0, added);
            grid->ProcessTableMessage(message);
        } else {
            wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, added);
            grid->ProcessTableMessage(message);
        }
    }
    grid->dropCachedAttribute();
}

void zvNativeGridBase::setRowCount(int32_t rows, int mode)
{
    // The old count has to be read before the base class changes it: both the shift of the cell
    // attributes and the message to the grid are worked out from it.
    const int32_t before = displayRowCount;
    if (mode == ROWS_REPLACE)
        rowsMarked = false;
    zvNativeMultiCellControl::setRowCount(rows, mode);
    // Cell attributes stay with their cells: rows put in front move them.
    if (!cellAttributes.empty()) {
        // Positions count cell by cell along the rows, so rows put in front move each attribute by
        // whole rows. Going from 3 rows of 4 columns to 5 gives a shift of 8, and the attribute at
        // position 1 moves to 9.
        const int32_t shift = mode == ROWS_PREPEND ? (internalRowCount - before) * internalColCount : 0;
        // A second map is filled instead of changing keys in place, where a shifted key could meet
        // one not yet moved. Attributes not carried over, which is all of them for ROWS_REPLACE
        // and otherwise those beyond the new end, are freed with the old map.
        std::map<int32_t, std::unique_ptr<zvGridAttr>> kept;
        for (auto& [position, attr] : cellAttributes)
            if (mode != ROWS_REPLACE && validInternalPosition(position + shift))
                kept[position + shift] = std::move(attr);
        cellAttributes.swap(kept);
    }
    notifyRows(before, mode);
}

void zvNativeGridBase::setDisplayColCount(int32_t count)
{
    const int32_t before = displayColCount;
    zvNativeMultiCellControl::setDisplayColCount(count);
    if (count > before) {
        wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_COLS_APPENDED, count - before);
        grid->ProcessTableMessage(message);
    } else if (count < before) {
        wxGridTableMessage message(this, wxGRIDTABLE_NOTIFY_COLS_DELETED, count, before - count);
        grid->ProcessTableMessage(message);
    }
    // This comes after the message, so for a short time the grid may know more columns than there
    // are attributes; GetAttr answers such columns with an empty attribute. The rebuild also
    // discards the attributes of single cells, which have to be set again afterwards.
    rebuildColumnAttributes();
}

void zvNativeGridBase::freeCellAttributes()
{
    cellAttributes.clear();
}

void zvNativeGridBase::rebuildColumnAttributes()
{
    grid->dropCachedAttribute();
    for (wxGridCellAttr* attr : columnAttributes)
        attr->DecRef();
    columnAttributes.clear();
    freeCellAttributes();
    for (int32_t col = 0; col < displayColCount; col++)
        columnAttributes.push_back(new wxGridCellAttr);
    refreshColumnAttributes();
}

void zvNativeGridBase::useCellRenderer(wxGridCellAttr* attr)
{
    // SetRenderer takes over a reference instead of adding one. Without the IncRef the first
    // attribute to be freed would delete the renderer under all others. Counting up first also
    // keeps it alive when the attribute already holds this same renderer and releases it on the
    // way.
    cellRenderer->IncRef();
    attr->SetRenderer(cellRenderer);
}

bool zvNativeGridBase::makeFont(const FontFlags& flags, wxFont* out) const
{
    // The font is chosen by the size of a character cell, which is asked for only while the
    // character window is shown. On false, *out is left as it was, and callers keep the font their
    // attribute already has.
    if (!characterWindowShown())
        return false;
    const wxSize cell = controlCellSize();
    const wxFont* font = getControlFont(control->controlType, flags, cell.x, cell.y);
    if (!font || !font->IsOk())
        return false;
    *out = *font;
    return true;
}

void zvNativeGridBase::refreshColumnAttributes()
{
    // The two lists are changed at different moments when columns are added or removed; the
    // smaller size keeps the loop inside both.
    const size_t shown = minOf(static_cast<int32_t>(columnAttributes.size()),
                               static_cast<int32_t>(displayToInternalCol.size()));
    for (size_t col = 0; col < shown; col++) {
        wxGridCellAttr* attr = columnAttributes[col];
        ColumnSpecifiers& spec = column(displayToInternalCol[col]);
        const Attribute& attribute = spec.attribute();
        const Attribute cells = asCellColours(attribute);
        // Without the enabled look all columns share palette colours 17 and 16, whatever their own
        // attributes say. showEnabledLook calls this method again so that the change takes effect.
        attr->SetBackgroundColour(isLookShown() ? backgroundColour(cells) : paletteColour(17));
        attr->SetTextColour(isLookShown() ? foregroundColour(cells) : paletteColour(16));
        // The column's own font choice is completed from the window's. The result is written back
        // to the column, because makeFont below and setCellAttribute read it from there.
        const FontFlags merged = attribute.font.merge(windowFont());
        if (!merged.equals(spec))
            static_cast<ReferencedFontID&>(spec) = merged;
        wxFont font;
        if (makeFont(spec, &font))
            attr->SetFont(font);
        attr->SetAlignment(spec.alignment(), wxALIGN_CENTRE);
        useCellRenderer(attr);
        registerEditor(attr);
    }
    grid->dropCachedAttribute();
}

void zvNativeGridBase::columnChanged(int32_t changed)
{
    // The cells' own attributes align as their column now does.
    const int alignment = column(changed).alignment();
    // The argument is an internal column number, matching the positions that key the map. Column
    // attributes need no such loop, as the refresh below reads the alignment anew.
    for (auto& [position, cell] : cellAttributes)
        if (internalColumn(position) == changed)
            cell->attr->SetAlignment(alignment, wxALIGN_CENTRE);
    refreshColumnAttributes();
}

void zvNativeGridBase::layoutColumns()
{
    zvNativeMultiCellControl::layoutColumns();
    // The width kept free for the vertical scroll bar does not count as room for columns, even
    // while no bar is shown.
    const int32_t available = size.GetWidth() - scrollAllowance;
    int64_t sum = 0;
    for (const int32_t col : displayToInternalCol)
        sum += column(col).pixelWidth();
    // Columns that are too wide keep their widths and the grid scrolls sideways. A sum of zero
    // also ends up here, which keeps the division below from dividing by zero.
    if (sum > available || sum <= 0) {
        grid->SetScrollLineX(sum > available ? SCROLL_STEP : 0);
    } else {
        grid->SetScrollLineX(0);
        const double factor = static_cast<double>(available - sum) / static_cast<double>(sum);
        double fraction = 0;
        // Spare pixels are shared in proportion to the widths, and the rounding error is carried
        // to the next column. Three columns of 30 in a room of 100 each earn 3.33 pixels: the
        // first gets 3 and carries 0.33, the second reaches 3.67 and gets 4, carrying -0.33, the
        // third gets 3. The widths 33, 34 and 33 fill the room exactly.
        for (const int32_t col : displayToInternalCol) {
            ColumnSpecifiers& spec = column(col);
            const double share = fraction + spec.pixelWidth() * factor;
            int32_t whole = static_cast<int32_t>(share);
            fraction = share - whole;
            if (fraction > 0.5) {
                whole++;
                fraction -= 1;
            }
            spec.setPixelWidth(spec.pixelWidth() + whole);
        }
    }
    for (size_t col = 0; col < displayToInternalCol.size(); col++)
        grid->SetColSize(static_cast<int>(col), column(displayToInternalCol[col]).pixelWidth());
    refreshColumnAttributes();
}

void zvNativeGridBase::beginBatch()
{
    // Batches may nest. While the depth is above zero, setCellAttribute and clearCellAttributes
    // skip their own redraw, and the outermost endBatch redraws once for them all. Each call needs
    // its matching endBatch.
    batchDepth++;
    grid->BeginBatch();
}

void zvNativeGridBase::endBatch()
{
    if (batchDepth > 0)
        batchDepth--;
    grid->dropCachedAttribute();
    grid->EndBatch();
    if (batchDepth == 0)
        grid->ForceRefresh();
}

void zvNativeGridBase::applyGridMetrics()
{
    for (auto& entry : cellAttributes)
        entry.second->fontRefreshPending = true;
    // Row and heading heights follow the character cell, with 16 pixels assumed while no character
    // window is shown. A cell 18 high gives rows of 16 and headings of 22; a very small one still
    // leaves rows one pixel high. The true resizes the existing rows along with the default.
    const int32_t cellHeight = characterWindowShown() ? controlCellSize().y : 16;
    grid->SetDefaultRowSize(maxOf(cellHeight - 2, 1), true);
    grid->SetColLabelSize(cellHeight + 4);
    setGridSize();
}

void zvNativeGridBase::setGridSize()
{
    // A window shrunk far below the list's cells leaves the grid at the
    // least size its scroll bars take (the panel shows what fits).
    const wxSize least = scrollBarsMinimumSize(grid);
    grid->SetSize(wxSize(maxOf(size.GetWidth(), least.GetWidth()), maxOf(size.GetHeight(), least.GetHeight())));
}

void zvNativeGridBase::setBounds()
{
    zvNativeMultiCellControl::setBounds();
    if (!grid)
        return;
    if (!hasColumns()) {
        setGridSize();
        return;
    }
    // The batch hides the states in between, where columns already have their new widths but rows
    // still have the old heights. The current cell is brought into view last, because its place
    // depends on both.
    beginBatch();
    layoutColumns();
    applyGridMetrics();
    endBatch();
    keepCurrentCellShown();
}

void zvNativeGridBase::setFont(const wxFont& font)
{
    BaseWindow::SetFont(font);
    if (!grid)
        return;
    grid->SetDefaultCellFont(font);
    // The headings keep the toolkit's bold at every size.
    grid->SetLabelFont(font.Bold());
}

void zvNativeGridBase::keepCurrentCellShown()
{
    if (!grid || !hasCells() || !validDisplayPosition(displayCurrentCellIndex))
        return;
    // The grid's own cursor is checked besides the control's current cell, since the two can
    // differ while counts change. An open editor is placed again after the scrolling, so that it
    // lies on its cell.
    const int row = grid->GetGridCursorRow(), col = grid->GetGridCursorCol();
    if (row < 0 || row >= displayRowCount || col < 0 || col >= displayColCount)
        return;
    grid->MakeCellVisible(row, col);
    placeCellEditor();
}

void zvNativeGridBase::setGridColours(const Attribute& attribute, const Attribute& windowAttribute)
{
    zvNativeMultiCellControl::setGridColours(attribute, windowAttribute);
    grid->SetDefaultCellBackgroundColour(backgroundColour(attribute));
    grid->SetDefaultCellTextColour(foregroundColour(attribute));
    grid->SetLabelBackgroundColour(backgroundColour(windowAttribute));
}

void zvNativeGridBase::setCellAttribute(int32_t first, int32_t last, uint32_t flags, const Attribute& attribute)
{
    first = maxOf(first, 0);
    // The product is formed in 64 bits so that a very large table cannot overflow it before the
    // limit is taken. A table without rows gives a last position of -1, and the loop does not run.
    last = static_cast<int32_t>(std::min<int64_t>(last, static_cast<int64_t>(internalRowCount) * internalColCount - 1));
    for (int32_t position = first; position <= last; position++) {
        // The range may run across columns that are not displayed; their cells get no attribute.
        ColumnSpecifiers& spec = column(internalColumn(position));
        if (!spec.isShown())
            continue;
        auto cell = std::make_unique<zvGridAttr>();
        cell->attr->SetBackgroundColour(backgroundColour(asCellColours(attribute)));
        cell->attr->SetTextColour(foregroundColour(asCellColours(attribute)));
        cell->attr->SetAlignment(spec.alignment(), wxALIGN_CENTRE);
        // What the cell's attribute leaves open in its font comes from its column, just as the
        // column completes its own from the window. The flags are kept for inputField, which adds
        // them to the field being edited.
        static_cast<ReferencedFontID&>(*cell) = attribute.font.merge(spec);
        cell->flags = flags;
        useCellRenderer(cell->attr);
        registerEditor(cell->attr);
        cellAttributes[position] = std::move(cell);
    }
    grid->dropCachedAttribute();
    if (batchDepth == 0)
        grid->ForceRefresh();
}

void zvNativeGridBase::clearCellAttributes(int32_t first, int32_t last)
{
    // A reversed range must stop here: lower_bound could lie behind upper_bound, and erasing such
    // an iterator pair is undefined.
    if (first > last)
        return;
    cellAttributes.erase(cellAttributes.lower_bound(first), cellAttributes.upper_bound(last));
    grid->dropCachedAttribute();
    if (batchDepth == 0)
        grid->ForceRefresh();
}

// ---- selections, the current cell and the look ----------------------------------------------

int zvNativeGridBase::buildSubscriptArray(int32_t leading, int32_t trailing)
{
    // The result is a list of internal positions in subscripts, rebuilt from nothing at each call.
    // The trailing word picks the cells; the leading word decides at the end whether they stay
    // cells, grow to whole rows or shrink to row numbers.
    subscripts.clear();
    switch (trailing) {
    case SELECTION_SEL:
    case SELECTION_SELONE:
        // The walk goes along the displayed rows, so the positions come out in the order the user
        // sees, also after a sort.
        for (int32_t row = 0; row < displayRowCount; row++)
            for (int32_t col = 0; col < displayColCount; col++)
                if (grid->IsInSelection(row, col))
                    subscripts.push_back(displayToInternalPosition(row * displayColCount + col));
        break;
    case SELECTION_CHANGED:
        for (const int32_t cell : changedCells)
            if (validInternalPosition(cell))
                subscripts.push_back(cell);
        // Only operations on cell or row values use up the list of changes. Asking for subscripts
        // or a count leaves it, so a program can first count the changed cells and then read them.
        if (leading == LIST_OPERATION_CELL || leading == LIST_OPERATION_ROW)
            changedCells.clear();
        break;
    case SELECTION_CURRENT: {
        const int row = grid->GetGridCursorRow(), col = grid->GetGridCursorCol();
        if (row >= 0 && row < displayRowCount && col >= 0 && col < displayColCount)
            subscripts.push_back(displayToInternalPosition(row * displayColCount + col));
        break;
    }
    case SELECTION_ALL_ROWS:
    case SELECTION_ALL_COLUMNS:
        // These two cover the whole table, including columns that are not displayed, in internal
        // order and without regard to sorting.
        subscripts.resize(static_cast<size_t>(internalRowCount) * static_cast<size_t>(internalColCount));
        for (size_t i = 0; i < subscripts.size(); i++)
            subscripts[i] = static_cast<int32_t>(i);
        break;
    case SELECTION_NONE:
        // A read-back must say which cells it reads.
        return ERR_GRID_VALUE_COUNT;
    default:
        zvassert("unknown: trailing attribute for buildSubscriptArray", "gridcontrol", __LINE__);
    }
    if (leading == LIST_OPERATION_ROW)
        expandRowSubscripts();
    else if (leading == LIST_OPERATION_ROWSUB || leading == LIST_OPERATION_ROWCNT)
        subscriptsToRows();
    return 0;
}

void zvNativeGridBase::setCurrentCell(int32_t position, bool select)
{
    zvNativeMultiCellControl::setCurrentCell(position, select);
    if (!validDisplayPosition(position))
        return;
    const int row = displayRow(position), col = displayColumn(position);
    // SetGridCursor raises a cell-selected event that reaches onCellSelected before the call
    // returns. The flag is up for just that time, marking the move as one made by the control.
    selecting = true;
    grid->SetGridCursor(row, col);
    grid->MakeCellVisible(row, col);
    selecting = false;
    grid->dropCachedAttribute();
}

void zvNativeGridBase::clearSelection()
{
    if (!grid->IsSelection())
        return;
    grid->ClearSelection();
    grid->ForceRefresh();
}

void zvNativeGridBase::takeGridCursor()
{
    const int row = grid->GetGridCursorRow(), col = grid->GetGridCursorCol();
    if (row < 0 || row >= displayRowCount || col < 0 || col >= displayColCount)
        return;
    // This is the reverse of setCurrentCell: the grid has moved its cursor by itself and the
    // control follows. Both indexes are set alike, so that no older pending move is left over.
    displayCurrentCellIndex = displayNextApiCellIndex = displayPosition(row, col);
}

void zvNativeGridBase::showEnabledLook(bool enabled)
{
    if (!hasCells())
        return;
    // A pen of 0 makes DrawCellHighlight return before it draws, which removes the cursor frame
    // while the control is not in its enabled look.
    grid->SetCellHighlightPenWidth(enabled ? CURSOR_PEN : 0);
    grid->SetCellHighlightROPenWidth(enabled ? CURSOR_PEN : 0);
    refreshColumnAttributes();
    grid->dropCachedAttribute();
    grid->ForceRefresh();
}

void zvNativeGridBase::cursorCell(RowCol* cell, bool)
{
    // The cell is reported in internal row and column. Without a valid current cell the answer is
    // the first one, 0 and 0.
    if (!validDisplayPosition(displayCurrentCellIndex)) {
        *cell = RowCol(0, 0);
        return;
    }
    *cell = RowCol(displayToInternalRow(displayRow(displayCurrentCellIndex)),
                   displayToInternalColumn(displayColumn(displayCurrentCellIndex)));
}

// ---- clicks -----------------------------------------------------------------------------

void zvNativeGridBase::cellClicked(int row, int col, int32_t key, wxGridEvent& event)
{
    // A control not open for input only queues a key: its own function key value if that is not
    // zero, or else the click. The event is not skipped, so the grid neither moves its cursor nor
    // selects.
    if (!isInputEnabled()) {
        pushKey(fkeyValue() ? fkeyValue() : key, this);
        return;
    }
    // The grid selects by the click itself (Ctrl and Shift add to it).
    rowsMarked = event.ControlDown() || event.ShiftDown();
    bool changed = false;
    if (row >= 0 && row < displayRowCount && col >= 0 && col < displayColCount)
        changed = setNextCell(displayPosition(row, col), false);
    const wxWindow* focus = wxWindow::FindFocus();
    // The focus may lie in a child such as the grid's cell window or the editor, so descendants
    // count too. CELL_CHOSEN_KEY is sent only when the click moved to another cell while the
    // control had the focus; a click on the same cell, or one coming from outside, stays an
    // ordinary click.
    const bool focused = focus && (focus == this || IsDescendant(const_cast<wxWindow*>(focus)));
    pushKey(focused && changed ? CELL_CHOSEN_KEY : key, this);
    event.Skip();
}

void zvNativeGridBase::headingClicked(int col)
{
    if (col < 0 || col >= displayColCount)
        return;
    // Sorting changes which internal row each displayed row stands for, so an attribute cached by
    // place would belong to another row's cell.
    sortByColumn(displayToInternalColumn(col));
    grid->dropCachedAttribute();
    grid->ForceRefresh();
}

// ---- keys and moves ---------------------------------------------------------------------

int zvNativeGridBase::translateKey(ufcb*, cfld* field, int32_t key, int32_t* result)
{
    // The method returns 2 with an exit code in *result, 1 for a key that is used up or ignored
    // here, and 0 for a key left to the caller.
    switch (key) {
    case KEY_PAGE_UP: case KEY_PAGE_DOWN: case KEY_HELP_CODE: case KEY_NONE: case KEY_ESCAPE_CODE:
    case KEY_MOUSE_B3: case KEY_RIGHT_CLICK:
        return 0;
    case KEY_ENTER_CODE: *result = EXIT_ENTER; return 2;
    default:
        break;
    }
    if (const int32_t exit = movementExit(key)) {
        *result = exit;
        return 2;
    }
    // The exit codes must follow one another in the same order as the keys. For key 0xA200 the
    // distance is 0x200, which shifted right by 8 adds 2 to EXIT_SHIFT_LEFT. The test of the low
    // byte rejects codes between the steps.
    if (key >= KEY_SHIFT_LEFT && key <= KEY_SHIFT_DOWN && (key & 0xFF) == 0) {
        *result = EXIT_SHIFT_LEFT + ((key - KEY_SHIFT_LEFT) >> 8);
        return 2;
    }
    int32_t number = 0;
    if (fkeyOfKeyCode(key, &number)) {
        *result = number;
        return 2;
    }
    // A LIST edits nothing: any other key is passed over.
    if (isList())
        return 1;
    if (field->fieldFlags & FIELD_PROTECTED) {
        soundBell();
        return 1;
    }
    // The key is typed again into the cell editor.
    pushPendingKey(key);
    *result = EXIT_EDIT_CELL;
    return 2;
}

int zvNativeGridBase::afterInput(ufcb*, cfld* field, cfld*, int32_t* keyCode, int32_t* cursor)
{
    // A result of 0 ends the input with the exit code in *keyCode; 1 means that the code was used
    // here and the input goes on in the cell that is now current.
    if (!hasCells())
        return 0;
    const bool list = isList();
    const int32_t lastRow = displayRowCount - 1, lastColumn = displayColCount - 1;
    // A page is one line less than the control's height, but at least one row: a height of 10
    // moves by 9, and a height of 1 still moves by 1.
    const int32_t pageRows = maxOf(control->height - 1, 1);
    const int32_t row = displayRow(displayCurrentCellIndex), col = displayColumn(displayCurrentCellIndex);
    const bool leaveAtEdges = (field->fieldFlags & FIELD_LEAVE) || leaveFlag;
    int32_t code = *keyCode;
    // This test sees the code before the Shift arrows are changed below, so they can leave at the
    // edges as well. With a single row, both edges are the same row and either direction leaves.
    if (leaveAtEdges && ((row == 0 && leavesAtFirstRow(code, list)) || (row == lastRow && leavesAtLastRow(code, list)))) {
        *keyCode = EXIT_ENTER;
        return 0;
    }
    // Where only one choice is allowed a selection cannot be extended, so the shifted arrows act
    // as plain ones.
    if (selectOneMode) {
        switch (code) {
        case EXIT_SHIFT_LEFT: code = EXIT_LEFT_AT_START; break;
        case EXIT_SHIFT_RIGHT: code = EXIT_RIGHT_AT_END; break;
        case EXIT_SHIFT_UP: code = EXIT_UP; break;
        case EXIT_SHIFT_DOWN: code = EXIT_DOWN; break;
        default: break;
        }
    }
    const bool editing = isEditing();
    bool editWanted = false;
    switch (code) {
    case EXIT_ENTER:
        if (!editing)
            return 0;
        moveCurrentBy(1, 0, true);
        break;
    case EXIT_PAGE_UP:
    case EXIT_PAGE_DOWN:
        moveCurrentBy(code == EXIT_PAGE_UP ? -pageRows : pageRows, 0, true);
        break;
    // Moves up and down wrap around: above row 0 comes the last row and below the last row comes
    // row 0. The two KEEPING codes pass false, which leaves the selection as it is.
    case EXIT_UP: case EXIT_CTRL_R: case EXIT_WHEEL_UP: case EXIT_UP_KEEPING:
        moveCurrentCell(row == 0 ? lastRow : row - 1, col, code != EXIT_UP_KEEPING);
        break;
    case EXIT_DOWN: case EXIT_CTRL_T: case EXIT_ADVANCE: case EXIT_WHEEL_DOWN: case EXIT_DOWN_KEEPING:
        moveCurrentCell(row == lastRow ? 0 : row + 1, col, code != EXIT_DOWN_KEEPING);
        break;
    case EXIT_LEFT_AT_START:
    case EXIT_CTRL_LEFT:
        // In the first column a LIST stays where it is, while a GRID either leaves, if leaveFlag
        // is set, or goes on at the end of the row above. In a table of 5 rows and 3 columns, Left
        // in row 0, column 0 leads to row 4, column 2. FIELD_LEAVE plays no part in this choice.
        if (col > 0 || list) {
            moveCurrentCell(row, maxOf(col - 1, 0), code != EXIT_CTRL_LEFT);
        } else if (leaveFlag) {
            *keyCode = EXIT_ENTER;
            return 0;
        } else {
            moveCurrentCell(row == 0 ? lastRow : row - 1, lastColumn, code != EXIT_CTRL_LEFT);
        }
        break;
    case EXIT_RIGHT_AT_END:
    case EXIT_CTRL_RIGHT:
        if (col < lastColumn || list) {
            moveCurrentCell(row, minOf(col + 1, lastColumn), code != EXIT_CTRL_RIGHT);
        } else if (leaveFlag) {
            *keyCode = EXIT_ENTER;
            return 0;
        } else {
            moveCurrentCell(row == lastRow ? 0 : row + 1, 0, code != EXIT_CTRL_RIGHT);
        }
        break;
    case EXIT_TAB:
    case EXIT_BACK_TAB:
        // Tab steps through the cells only during editing. Otherwise it ends the input with its
        // own code, so that the caller can go on to another field.
        if (!editing)
            return 0;
        moveCurrentBy(0, code == EXIT_TAB ? 1 : -1, true);
        break;
    case EXIT_HOME_AT_START:
    case EXIT_END_AT_END:
        if (list || editing) {
            moveCurrentCell(code == EXIT_HOME_AT_START ? 0 : lastRow, code == EXIT_HOME_AT_START ? 0 : lastColumn,
                            true);
        } else {
            editWanted = true;
            // End puts the cursor behind the last character that is not a blank: a text of "AB"
            // and two blanks gives 2. For an all-blank text the search returns npos, and adding 1
            // wraps it to 0.
            const std::string text = column(displayToInternalColumn(col)).cellText(displayToInternalRow(row));
            *cursor = code == EXIT_HOME_AT_START ? 0 : static_cast<int32_t>(text.find_last_not_of(' ') + 1);
            *keyCode = EXIT_EDIT_CELL;
        }
        break;
    case EXIT_SHIFT_LEFT: case EXIT_SHIFT_RIGHT: case EXIT_SHIFT_UP: case EXIT_SHIFT_DOWN:
    case EXIT_SHIFT_PAGE_UP: case EXIT_SHIFT_PAGE_DOWN:
        // Marking comes first, so that a LIST does not fall back to selecting the current row
        // alone at its next move.
        rowsMarked = true;
        moveExtendingSelection(code, pageRows);
        break;
    case EXIT_CELL_CHOSEN:
        break;
    case EXIT_DOUBLE_CLICK:
        // The first click of a double click chose the row in the list
        // itself: the second ends the input as Enter does on the row.
        if (!list)
            return 0;
        *keyCode = EXIT_ENTER;
        return 0;
    case EXIT_EDIT_CELL:
        editWanted = true;
        *cursor = -1;
        break;
    default:
        return 0;
    }
    // Each code that continues the input passes through here. An open editor is therefore closed
    // after a move, and only a wish to edit in an unprotected field opens or keeps it.
    enableCellEditing(editWanted && !(field->fieldFlags & FIELD_PROTECTED));
    return 1;
}

void zvNativeGridBase::moveExtendingSelection(int32_t code, int32_t pageRows)
{
    switch (code) {
    case EXIT_SHIFT_LEFT: grid->MoveCursorLeft(true); takeGridCursor(); break;
    case EXIT_SHIFT_RIGHT: grid->MoveCursorRight(true); takeGridCursor(); break;
    case EXIT_SHIFT_UP: grid->MoveCursorUp(true); takeGridCursor(); break;
    case EXIT_SHIFT_DOWN: grid->MoveCursorDown(true); takeGridCursor(); break;
    case EXIT_SHIFT_PAGE_UP:
    case EXIT_SHIFT_PAGE_DOWN:
        // The page is taken in single steps, each extending the selection by a row; at the edge of
        // the table further steps do nothing. The control takes the position once, after the last
        // step.
        for (int32_t i = 0; i < pageRows; i++)
            code == EXIT_SHIFT_PAGE_UP ? grid->MoveCursorUp(true) : grid->MoveCursorDown(true);
        takeGridCursor();
        break;
    default:
        break;
    }
}

// ---- the GRID -------------------------------------------------------------------------------

zvNativeGridEditor::zvNativeGridEditor(ControlHost* host)
    : controlHost(host), holder(ScreenControl::makeDataHolderControl(CONTROL_DATA_HOLDER, 0))
{
}

zvNativeGridEditor::~zvNativeGridEditor()
{
    // The text control goes first, while its data holder still exists. The holder's pointer is
    // then cleared, so that destroying the holder cannot reach the control that is gone.
    Destroy();
    holder->nativeControl = nullptr;
    holder->destroy();
}

void zvNativeGridEditor::Create(wxWindow* parent, wxWindowID id, wxEvtHandler* evtHandler)
{
    // The toolkit's key handling of a cell editor would move the grid on
    // Enter, Tab and Escape: the field editor reads those keys instead.
    delete evtHandler;
    auto* text = new zvNativeTextControl(controlHost, holder, parent, id);
    // Placed by the grid on its cell, never by the control container.
    text->detach();
    holder->nativeControl = text;
    m_control = text;
}

void zvNativeGridEditor::Destroy()
{
    // A second call does nothing. That is needed because releaseEditor destroys the control
    // explicitly and the destructor calls this again when the last reference goes.
    if (!m_control)
        return;
    m_control->Destroy();
    m_control = nullptr;
}

void zvNativeGridEditor::BeginEdit(int, int, wxGrid*)
{
    // The text is not loaded here; inputField fills the data holder and shows it once editing is
    // active.
    m_control->SetFocus();
}

void zvNativeGridEditor::Show(bool show, wxGridCellAttr* attr)
{
    // A hidden editor stays shown to GTK and is only kept out of its
    // parent's drawing: the grid's cell window moves every child it holds
    // as it scrolls, and GTK refuses to move a hidden one, with a critical
    // message on standard error at every scroll step.
    GtkWidget* widget = m_control ? m_control->GetHandle() : nullptr;
    // The widget is made visible within its parent before the toolkit shows it. When hiding, the
    // order is reversed: the toolkit hides it first, then it is taken out of the drawing and set
    // to shown again.
    if (show && widget)
        gtk_widget_set_child_visible(widget, TRUE);
    wxGridCellTextEditor::Show(show, attr);
    if (!show && widget) {
        gtk_widget_set_child_visible(widget, FALSE);
        gtk_widget_show(widget);
    }
}

wxGridCellEditor* zvNativeGridEditor::Clone() const
{
    return new zvNativeGridEditor(controlHost);
}

zvNativeGridControl::zvNativeGridControl(ControlHost* host, ScreenControl* screenControl)
    : zvNativeGridBase(host, screenControl), editor(new zvNativeGridEditor(host))
{
    // Editing is off until enableCellEditing allows it, so the grid never opens the editor on its
    // own.
    grid->EnableEditing(false);
    grid->SetGridLineColour(*wxBLUE);
    // While the base constructor runs, calls to registerEditor do not reach this class and the
    // editor does not exist yet. Column attributes made by then are given the editor here.
    for (wxGridCellAttr* attr : columnAttributes)
        registerEditor(attr);
}

zvNativeGridControl::~zvNativeGridControl()
{
    releaseEditor();
}

void zvNativeGridControl::releaseEditor()
{
    if (!editor)
        return;
    // The grid must close its edit control while the window still exists. Destroy is called
    // explicitly because cell and column attributes may hold references, so that DecRef alone need
    // not end the editor. The null pointer makes later calls, and registerEditor, do nothing.
    if (grid && grid->IsCellEditControlEnabled())
        grid->DisableCellEditControl();
    editor->Destroy();
    editor->DecRef();
    editor = nullptr;
}

void zvNativeGridControl::destroyNative()
{
    releaseEditor();
    zvNativeGridBase::destroyNative();
}

void zvNativeGridControl::registerEditor(wxGridCellAttr* attr)
{
    if (!editor)
        return;
    // As with the renderer, SetEditor takes over a reference, so one is added for each attribute
    // that shares the editor.
    editor->IncRef();
    attr->SetEditor(editor);
}

void zvNativeGridControl::enableCellEditing(bool flag)
{
    editingEnabled = flag;
    if (flag) {
        // The grid opens an edit control only while it is editable, so permission comes before
        // opening, and closing comes before the permission is withdrawn.
        grid->EnableEditing(true);
        if (!grid->IsCellEditControlEnabled())
            grid->EnableCellEditControl(true);
    } else {
        if (grid->IsCellEditControlEnabled())
            grid->DisableCellEditControl();
        grid->EnableEditing(false);
    }
}

// Where the grid itself puts its editor when it opens it: on the cell in
// the cell window's scrolled coordinates, one pixel up and left.
void zvNativeGridControl::placeCellEditor()
{
    if (!editor || !editor->IsCreated() || !grid->IsCellEditControlShown())
        return;
    const int row = grid->GetGridCursorRow(), col = grid->GetGridCursorCol();
    wxRect cell = grid->CellToRect(row, col);
    // CellToRect counts from the start of the whole table, but the editor is placed within the
    // visible window. The correction by one pixel is left out at 0 or below: a cell at 50 gives
    // 49, one at 0 stays at 0.
    grid->CalcGridWindowScrolledPosition(cell.x, cell.y, &cell.x, &cell.y, grid->CellToGridWindow(row, col));
    if (cell.x > 0)
        cell.x--;
    if (cell.y > 0)
        cell.y--;
    editor->GetWindow()->SetFont(grid->GetCellFont(row, col));
    editor->SetSize(cell);
}

void zvNativeGridControl::setCurrentCell(int32_t position, bool select)
{
    zvNativeGridBase::setCurrentCell(position, select);
    // A selecting move leaves just the cursor's cell as the choice, so older blocks are removed
    // after the move.
    if (select)
        clearSelection();
}

void zvNativeGridControl::selectCurrent()
{
    if (!hasCells())
        return;
    setCurrentCell(displayCurrentCellIndex, true);
    const int row = displayRow(displayCurrentCellIndex), col = displayColumn(displayCurrentCellIndex);
    // The block is selected after setCurrentCell, which clears the selection; in the other order
    // the cell would lose its mark again.
    grid->SelectBlock(row, col, row, col);
    grid->ForceRefresh();
}

int zvNativeGridControl::inputField(ufcb* unit, cfld* field, cfld** edited)
{
    cfld* bound = nullptr;
    if (int error = zvNativeGridBase::inputField(unit, field, &bound))
        return error;
    // Editing works on a copy of the bound field. The cell's own flags and the redirection of its
    // data to the editor thus apply to this one input and leave the column's field unchanged. The
    // copy belongs to the control and lives until copyChangedFlag receives it back.
    editCopy = std::make_unique<cfld>(*bound);
    if (const zvGridAttr* cell = cellAttribute(displayToInternalPosition(displayCurrentCellIndex)))
        editCopy->fieldFlags |= cell->flags;
    editingActive = editingEnabled && grid->IsCellEditControlEnabled();
    editUnit = unit;
    if (editingActive) {
        ZV_ASSERT(editor->IsCreated());
        ZV_ASSERT(editor->GetWindow());
        ScreenControl* holder = editor->screenControl();
        // The holder's buffer is replaced for each input, because its size follows the length of
        // the value bound to the current column. A negative length counts as 0.
        ZV_FREE(holder->data);
        holder->dataCapacity = holder->fieldlen = holder->width = maxOf(editCopy->datalen, 0);
        holder->data = ScreenControl::allocateFieldData(holder->dataCapacity);
        holder->markFrom = -1;
        // The copy must point at the holder before formatting, since formatFieldData writes the
        // text of the field's control. The text is shown only when the value fits.
        editCopy->fieldData = holder;
        if (formatFieldData(editCopy.get(), FIELDS_PRINT) == 0)
            holder->showFieldData(unit);
    }
    *edited = editCopy.get();
    return 0;
}

void zvNativeGridControl::copyChangedFlag(cfld* field, cfld* edited)
{
    // The text is stored only if this is the copy handed out by inputField, it was changed, and
    // its data lies in the cell editor.
    if (editor && edited == editCopy.get() && (edited->fieldFlags & FIELD_CHANGED) &&
        edited->fieldData == editor->screenControl()) {
        storeFieldValue(editUnit, edited);
        grid->ForceRefresh();
    }
    // The copy is released last because the base class still reads it. After this call the
    // caller's pointer to it is no longer valid.
    zvNativeGridBase::copyChangedFlag(field, edited);
    if (edited == editCopy.get())
        editCopy.reset();
}

// ---- the LIST -------------------------------------------------------------------------------

zvNativeListControl::zvNativeListControl(ControlHost* host, ScreenControl* screenControl)
    : zvNativeGridBase(host, screenControl)
{
    grid->EnableEditing(false);
    grid->EnableGridLines(false);
}

int zvNativeListControl::translateKey(ufcb* window, cfld* field, int32_t key, int32_t* result)
{
    switch (key) {
    // The arrow keys share the exit codes of Ctrl+T and Ctrl+R. Space has to be caught here as
    // well, since the base class passes over any other key in a LIST.
    case KEY_DOWN: case KEY_CTRL_T: *result = EXIT_CTRL_T; return 2;
    case KEY_UP: case KEY_CTRL_R: *result = EXIT_CTRL_R; return 2;
    case KEY_SPACE:
        toggleCurrentRow();
        return 1;
    default:
        return zvNativeGridBase::translateKey(window, field, key, result);
    }
}

void zvNativeListControl::toggleCurrentRow()
{
    if (!hasCells())
        return;
    const int row = displayRow(displayCurrentCellIndex);
    // Asking for column 0 is enough, as a LIST selects whole rows.
    const bool selected = grid->IsInSelection(row, 0);
    if (selectOneMode) {
        // One row at most: the current row is the selection or none is.
        selected ? grid->DeselectRow(row) : grid->SelectRow(row, false);
    } else if (!rowsMarked && selected && grid->GetSelectedRows().size() == 1) {
        // The current row stood for the choice while nothing was marked:
        // Space marks it, and the moves that follow keep it.
        rowsMarked = true;
    } else {
        // Several rows may be chosen here, so the row is added to the others or taken out alone.
        // On a fresh list whose current row is its only selection, the first Space merely marks
        // that row and the second one removes it.
        selected ? grid->DeselectRow(row) : grid->SelectRow(row, true);
        rowsMarked = true;
    }
    grid->ForceRefresh();
}

void zvNativeListControl::showEnabledLook(bool enabled)
{
    // The marked rows were remembered by internal number, so they are found again even if the list
    // was sorted meanwhile. Rows that no longer exist are passed over, and each row is added to
    // the selection just cleared.
    if (enabled && !keptRows.empty() && hasCells()) {
        grid->ClearSelection();
        for (const int32_t row : keptRows)
            if (row >= 0 && row < internalRowCount)
                grid->SelectRow(internalToDisplayRow(row), true);
        rowsMarked = true;
        grid->ForceRefresh();
    } else if (enabled) {
        selectCurrent();
    } else {
        // Only rows the user marked are remembered. A row selected just for being current is
        // dropped, and on return the row current by then is selected.
        keptRows.clear();
        if (rowsMarked && hasCells())
            for (const int row : grid->GetSelectedRows())
                if (row >= 0 && row < displayRowCount)
                    keptRows.push_back(displayToInternalRow(row));
        grid->ClearSelection();
    }
    zvNativeGridBase::showEnabledLook(enabled);
}

void zvNativeListControl::setCellAttribute(int32_t first, int32_t last, uint32_t flags, const Attribute& attribute)
{
    first = maxOf(first, 0);
    last = minOf(last, internalRowCount - 1);
    // A LIST is addressed by rows, while the base class expects cell positions. With 3 columns,
    // rows 2 to 4 become positions 6 to 14. The limits are applied to the rows first, so an empty
    // list changes nothing.
    if (first <= last)
        zvNativeGridBase::setCellAttribute(first * internalColCount, (last + 1) * internalColCount - 1, flags,
                                           attribute);
}

void zvNativeListControl::clearCellAttributes(int32_t first, int32_t last)
{
    first = maxOf(first, 0);
    last = minOf(last, internalRowCount - 1);
    if (first <= last)
        zvNativeGridBase::clearCellAttributes(first * internalColCount, (last + 1) * internalColCount - 1);
}

int zvNativeListControl::buildSubscriptArray(int32_t leading, int32_t trailing)
{
    // A LIST has no operations on single cells; only the row forms go on to the base class.
    if (leading == LIST_OPERATION_CELL || leading == LIST_OPERATION_SUB || leading == LIST_OPERATION_CNT)
        return ERR_LIST_CELL_OPERATION;
    return zvNativeGridBase::buildSubscriptArray(leading, trailing);
}

void zvNativeListControl::selectCurrent()
{
    if (!hasCells())
        return;
    // The false replaces the present selection, so the current row is the only one selected
    // afterwards.
    grid->SelectRow(displayRow(displayCurrentCellIndex), false);
    grid->ForceRefresh();
}

void zvNativeListControl::setCurrentCell(int32_t position, bool select)
{
    // The pen's width is noted first and set again after a selecting move, so the frame ends as
    // thick as it began.
    const int pen = grid->GetCellHighlightPenWidth();
    // The rows the user marked stay marked while the current row moves.
    if (select && validDisplayPosition(position) && (!rowsMarked || selectOneMode))
        grid->SelectRow(displayRow(position), false);
    zvNativeGridBase::setCurrentCell(position, select);
    if (select)
        grid->SetCellHighlightPenWidth(pen);
}

void zvNativeListControl::goToCell(int32_t subscript)
{
    // Programs count from the configured array base: with a base of 1, subscript 3 is internal row
    // 2. The limits are checked on that internal row before it is translated to its displayed
    // place.
    const int32_t row = subscript - Clientfieldsconfig.arrayBase;
    if (row < 0 || row >= internalRowCount)
        return;
    setNextCell(displayPosition(internalToDisplayRow(row), 0), true);
    moveToNextCell();
}
