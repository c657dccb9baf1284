// nativecontrol.cpp - sized areas, the control container, and the base of
// the native controls.
//
// Every native control of every window is a sized area of the one main
// control container, which measures in the character window's cells; the
// control's toolkit window is a child of its screen window's control
// parent, so the cells are relative to that window. GTK does not clip
// sibling windows: where two controls share cells, the one made later is
// drawn over the other, and each keeps its own clicks on the pixels it
// shows.
#include "gui/controls/nativecontrol.h"

#include <algorithm>
#include <cstring>
#include <wx/cursor.h>
#include <wx/font.h>
#include <wx/window.h>

#include "core/basic.h"
#include "core/countedtext.h"
#include "gui/models/editkeys.h"
#include "gui/toolkit/controlstyle.h"
#include "gui/toolkit/fontcache.h"
#include "gui/controls/screencontrol.h"
#include "link/fieldexits.h"
#include "link/keycodes.h"
#include "screen/controltypes.h"
#include "screen/keyspec.h"
#include "screen/palette.h"

// ---- sized areas --------------------------------------------------------------------

zvSizedArea::zvSizedArea(SizerArea* containerArea, int32_t firstColumn, int32_t firstRow, int32_t widthInCells,
                         int32_t heightInCells, bool widenArea)
    : column(firstColumn), row(firstRow), cellWidth(widthInCells), cellHeight(heightInCells), widen(widenArea),
      container(containerArea)
{
    // Measured before it is added, so the container never holds an area without pixels. The
    // contained flag comes last and is what the native control's destructor reads to tell whether
    // it still has to detach.
    measure();
    container->addSizedArea(this);
    contained = true;
}

void zvSizedArea::detach()
{
    container->removeSizedArea(this);
    contained = false;
}

// Only checks and takes nothing out, so detach must have run before. The container is called here,
// which means it has to outlive its areas.
zvSizedArea::~zvSizedArea()
{
    container->checkNotContained(this);
}

void zvSizedArea::measure()
{
    container->pixelRectangle(column, row, cellWidth, cellHeight, widen, &position, &size, &rectangle);
}

namespace {

// The character window's cells: the root every container measures in.
class CellGridArea : public SizerArea {
public:
    // The root keeps no list: the main container can be added to it like any other area, and the
    // check on destruction finds nothing to object to.
    void addSizedArea(zvSizedArea*) override {}
    void removeSizedArea(zvSizedArea*) override {}
    void checkNotContained(zvSizedArea*) override {}
    void pixelRectangle(int32_t column, int32_t row, int32_t width, int32_t height, bool widen, wxPoint* position,
                        wxSize* size, wxRect* rectangle) override
    {
        const wxSize cell = controlCellSize();
        const int32_t w = cell.x, h = cell.y;
        wxRect r(column * w, row * h, width * w, height * h);
        // With cells 8 pixels wide, column 2 and width 10 give x 16 and width 80, widened to x 13
        // and width 86. At column 0 the shift is 0, so x stays at 0 and only the 3 pixels on the
        // right are added.
        if (widen) {
            const int32_t shift = minOf(r.x, 3);
            r.x -= shift;
            r.width += shift + 3;
        }
        *position = r.GetPosition();
        *size = r.GetSize();
        *rectangle = r;
    }
};

CellGridArea cellGrid;

}  // namespace

zvControlContainer::zvControlContainer(SizerArea* parent, int32_t firstColumn, int32_t firstRow,
                                       int32_t widthInCells, int32_t heightInCells)
    : zvSizedArea(parent, firstColumn, firstRow, widthInCells, heightInCells, false)
{
}

// The container must have been made with new, and the caller may not touch it afterwards. The
// areas it holds have to be gone first, as the destructor asserts an empty list.
void zvControlContainer::detach()
{
    zvSizedArea::detach();
    delete this;
}

zvControlContainer::~zvControlContainer()
{
    if (!sizedAreaList.empty())
        zvassert("sizedAreaList.IsEmpty()", "nativecontrol", __LINE__);
}

void zvControlContainer::layout()
{
    // A layout may take an area out (a control that goes): walk a copy.
    const std::list<zvSizedArea*> areasNow = sizedAreaList;
    // The copy can name an area that an earlier layout call has destroyed. The search compares
    // pointers without following them, so such an area is skipped. One added during the walk is
    // not in the copy and waits for the next layout.
    for (zvSizedArea* area : areasNow)
        if (std::find(sizedAreaList.begin(), sizedAreaList.end(), area) != sizedAreaList.end())
            area->layout();
}

void zvControlContainer::addSizedArea(zvSizedArea* area)
{
    // Duplicates are not looked for: the area's constructor adds it once, and removal takes out
    // one entry. Appending keeps the order of creation.
    sizedAreaList.push_back(area);
}

void zvControlContainer::removeSizedArea(zvSizedArea* area)
{
    auto found = std::find(sizedAreaList.begin(), sizedAreaList.end(), area);
    if (found == sizedAreaList.end())
        zvassert("sizedAreaList.DeleteObject(sizedArea)", "nativecontrol", __LINE__);
    sizedAreaList.erase(found);
}

void zvControlContainer::checkNotContained(zvSizedArea* area)
{
    if (std::find(sizedAreaList.begin(), sizedAreaList.end(), area) != sizedAreaList.end())
        zvassert("!sizedAreaList.Find(sizedArea)", "nativecontrol", __LINE__);
}

// The container's own column and row are not added, so a nested container's children still count
// their cells from the root's origin.
void zvControlContainer::pixelRectangle(int32_t firstColumn, int32_t firstRow, int32_t width, int32_t height,
                                        bool widenArea, wxPoint* at, wxSize* extent, wxRect* rect)
{
    container->pixelRectangle(firstColumn, firstRow, width, height, widenArea, at, extent, rect);
}

zvControlContainer* mainControlContainer()
{
    // Lives with the process: controls of every window come and go in it.
    static zvControlContainer* container = new zvControlContainer(&cellGrid, 0, 0, 0, 0);
    return container;
}

// The cell size the controls were last laid out for.
static wxSize laidOutCellSize;

void layoutNativeControls()
{
    // Noted before the walk, so a call of layoutNativeControlsForCellSize from within a layout
    // sees the new size as done and does not start another walk.
    laidOutCellSize = controlCellSize();
    mainControlContainer()->layout();
}

void layoutNativeControlsForCellSize()
{
    if (controlCellSize() != laidOutCellSize)
        layoutNativeControls();
}

// ---- native controls -----------------------------------------------------------------

zvNativeControl::zvNativeControl(ControlHost* controlHost, ScreenControl* screenControl, bool widenArea)
    : zvSizedArea(mainControlContainer(), screenControl->column, screenControl->row, screenControl->width,
                  screenControl->height, widenArea),
      host(controlHost), control(screenControl)
{
}

KeyForwarder* zvNativeControl::keyForwarder() const
{
    return host ? host->keyForwarder() : nullptr;
}

// A control whose toolkit window went with its parent (a frame closed
// under it) leaves the container and its screen control here.
zvNativeControl::~zvNativeControl()
{
    // After destroyNative the area is already out and this is skipped. Otherwise it has to happen
    // here, before the base destructor asserts that the container no longer holds the area.
    if (isContained())
        zvSizedArea::detach();
    // The screen control may have been given another native control by now; only a link that still
    // points here is cleared.
    if (control && control->nativeControl == this)
        control->nativeControl = nullptr;
}

void zvNativeControl::destroyNative()
{
    // The links are cut while the object is whole. The focus is moved while the toolkit window
    // still exists, and Destroy comes last because it deletes this control: no member may be used
    // after it.
    zvSizedArea::detach();
    if (control && control->nativeControl == this)
        control->nativeControl = nullptr;
    wxWindow* toolkitWindow = asWindow();
    leaveFocus(toolkitWindow);
    toolkitWindow->Destroy();
}

void zvNativeControl::layout()
{
    // Measuring first restores the full rectangle. setBounds trims it in place, so without this a
    // trim made for a neighbour that has since gone would stay.
    measure();
    applyLayoutFont();
    setBounds();
    // A widened neighbour laid out before this control came steps back
    // from its cells.
    for (zvSizedArea* area : mainControlContainer()->areas()) {
        auto* other = dynamic_cast<zvNativeControl*>(area);
        if (other && other != this && other->widen && (touchesOnLeft(*other) || touchesOnRight(*other))) {
            // Measured again for the same reason: the neighbour's rectangle goes back to its
            // widened size, and its setBounds then trims it against the controls there now.
            other->measure();
            other->setBounds();
        }
    }
}

// Rows are compared as half-open ranges. A control on rows 5 and 6 shares a row with one starting
// at row 6, but not with one starting at row 7. The host must match because the one container
// mixes the controls of all windows, whose cells are relative to their own window.
bool zvNativeControl::sharesRows(const zvNativeControl& other) const
{
    return other.host == host && other.row < row + cellHeight && row < other.row + other.cellHeight;
}

// Only exact contact counts: a control at column 10 with width 5 touches one at column 15, but not
// one at 14 (overlap) or 16 (gap).
bool zvNativeControl::touchesOnLeft(const zvNativeControl& other) const
{
    return sharesRows(other) && other.column + other.cellWidth == column;
}

bool zvNativeControl::touchesOnRight(const zvNativeControl& other) const
{
    return sharesRows(other) && other.column == column + cellWidth;
}

void zvNativeControl::absolutePosition(int32_t* rowOut, int32_t* columnOut, int32_t* widthOut, int32_t* heightOut)
{
    RowCol origin = host ? host->absolutePosition() : RowCol();
    *rowOut = origin.row + control->row;
    *columnOut = origin.column + control->column;
    *widthOut = control->width;
    *heightOut = control->height;
}

void zvNativeControl::cellRectangle(int32_t* rowOut, int32_t* columnOut, int32_t* widthOut, int32_t* heightOut)
{
    *rowOut = control->row;
    *columnOut = control->column;
    *widthOut = control->width;
    *heightOut = control->height;
}

void zvNativeControl::setColours(const wxColour& background, const wxColour& foreground)
{
    // While the disabled look is shown the colours are only stored; showEnabledLook puts them on
    // when the enabled look returns.
    enabledBackground = background;
    enabledForeground = foreground;
    if (lookShown)
        applyColours(background, foreground);
}

void zvNativeControl::applyColours(const wxColour& background, const wxColour& foreground)
{
    wxWindow* toolkitWindow = asWindow();
    bool changed = false;
    if (toolkitWindow->GetForegroundColour() != foreground) {
        toolkitWindow->SetForegroundColour(foreground);
        changed = true;
    }
    if (toolkitWindow->GetBackgroundColour() != background) {
        toolkitWindow->SetBackgroundColour(background);
        changed = true;
    }
    if (changed)
        toolkitWindow->Refresh(true);
}

FontFlags zvNativeControl::windowFont() const
{
    return host ? FontFlags(host->fontGroup().at(control->controlType)) : FontFlags();
}

void zvNativeControl::applyAttributes(const Attribute& attribute, const Attribute&)
{
    transparent = attribute.flags & ATTR_TRANSPARENT;
    setColours(backgroundColour(attribute), foregroundColour(attribute));
    const FontFlags merged = attribute.font.merge(windowFont());
    // An unchanged font is not sent to the toolkit again. The merged flags are assigned first
    // because applyLayoutFont works from the control's own font state.
    if (!merged.equals(*this)) {
        assign(merged);
        applyLayoutFont();
    }
}

void zvNativeControl::setFont(const wxFont& font)
{
    asWindow()->SetFont(font);
}

void zvNativeControl::setBounds()
{
    if (widen) {
        // The widening would cover the first or last pixels of the
        // neighbour's text (a label's first letter).
        wxPoint at;
        wxSize extent;
        wxRect cells;
        // The same cells without widening are the limit to step back to. For column 10, width 5
        // and 8-pixel cells they span pixels 80 to 119, the widened rectangle 77 to 122. A left
        // neighbour moves the left edge to 80, a right one moves the right edge to 119.
        container->pixelRectangle(column, row, cellWidth, cellHeight, false, &at, &extent, &cells);
        for (zvSizedArea* area : mainControlContainer()->areas()) {
            const auto* other = dynamic_cast<const zvNativeControl*>(area);
            if (!other || other == this)
                continue;
            if (touchesOnLeft(*other) && rectangle.x < cells.x) {
                // Setting x alone would shift the whole rectangle, so the right edge is kept and
                // put back, which narrows the width instead.
                const int right = rectangle.GetRight();
                rectangle.x = cells.x;
                rectangle.SetRight(right);
            }
            if (touchesOnRight(*other) && rectangle.GetRight() > cells.GetRight())
                rectangle.SetRight(cells.GetRight());
        }
        position = rectangle.GetPosition();
        size = rectangle.GetSize();
    }
    // Cells smaller than the toolkit can lay the control out in (a small
    // window's) leave it at that smallest size at its cells' corner.
    wxRect bounds = rectangle;
    // The minimum is applied to a copy, so rectangle keeps the size that follows from the cells.
    const wxSize least = toolkitMinimumSize(asWindow());
    bounds.width = maxOf(bounds.width, least.x);
    bounds.height = maxOf(bounds.height, least.y);
    asWindow()->SetSize(bounds, wxSIZE_AUTO);
}

void zvNativeControl::setValue(const char*, int32_t) {}
void zvNativeControl::setInsertionPoint(int32_t) {}
void zvNativeControl::setSelection(int32_t, int32_t) {}

int zvNativeControl::translateKey(ufcb*, cfld*, int32_t, int32_t*)
{
    return 0;
}

// 0 stands for "no movement", and labelKeyCode tests for it, so an exit added here must have a
// code other than 0.
int32_t movementExit(int32_t key)
{
    switch (key) {
    case KEY_END: return EXIT_END_AT_END;
    case KEY_BACK_TAB: return EXIT_BACK_TAB;
    case KEY_BACKSPACE: case KEY_LEFT: return EXIT_LEFT_AT_START;
    case KEY_TAB: return EXIT_TAB;
    case KEY_DOWN: case KEY_FIELD_MINUS: case KEY_FIELD_PLUS: return EXIT_DOWN;
    case KEY_UP: return EXIT_UP;
    case KEY_RIGHT: return EXIT_RIGHT_AT_END;
    case KEY_CTRL_R: return EXIT_CTRL_R;
    case KEY_CTRL_T: return EXIT_CTRL_T;
    case KEY_HOME: return EXIT_HOME_AT_START;
    case KEY_CLICK: return EXIT_CLICK;
    case KEY_DOUBLE_CLICK: return EXIT_DOUBLE_CLICK;
    default: return 0;
    }
}

int labelKeyCode(int32_t key, int32_t* code)
{
    switch (key) {
    // Ignored keys are sorted out before the other tests and leave *code untouched.
    case KEY_PAGE_UP: case KEY_PAGE_DOWN: case KEY_ENTER: case KEY_HELP: case KEY_ESCAPE:
    case KEY_SHIFT_PAGE_UP: case KEY_SHIFT_PAGE_DOWN: case KEY_MOUSE_B3: case KEY_RIGHT_CLICK: case NO_KEY:
        return 0;
    case KEY_CTRL_RIGHT: *code = EXIT_CTRL_RIGHT; return 2;
    case KEY_CTRL_LEFT: *code = EXIT_CTRL_LEFT; return 2;
    case KEY_WHEEL_UP: *code = EXIT_WHEEL_UP; return 2;
    case KEY_WHEEL_DOWN: *code = EXIT_WHEEL_DOWN; return 2;
    default: break;
    }
    if (const int32_t exit = movementExit(key)) {
        *code = exit;
        return 2;
    }
    int32_t number;
    // A function key ends the input with its own number as the exit code.
    if (fkeyOfKeyCode(key, &number)) {
        *code = number;
        return 2;
    }
    return 1;
}

int zvNativeControl::afterInput(ufcb*, cfld*, cfld*, int32_t*, int32_t*)
{
    return 0;
}

void zvNativeControl::cursorCell(RowCol*, bool) {}

void zvNativeControl::showEnabledLook(bool enabled)
{
    if (enabled)
        applyColours(enabledBackground, enabledForeground);
    else
        applyColours(paletteColour(17), paletteColour(16));
}

void zvNativeControl::enableInput(bool) {}

bool zvNativeControl::alwaysActive()
{
    return false;
}

void zvNativeControl::markFieldFull() {}
void zvNativeControl::fkeyChanged() {}

wxWindow* zvNativeControl::asWindow()
{
    // This class is not itself a toolkit window; the concrete class derives from both, and the
    // cast goes across to the other base. It therefore fails while this class's constructor or
    // destructor is running.
    auto* toolkitWindow = dynamic_cast<wxWindow*>(this);
    if (!toolkitWindow)
        zvassert("window", "nativecontrol", __LINE__);
    return toolkitWindow;
}

zvNativeControl* zvNativeControl::asNativeControl(zvSizedArea* area)
{
    // A container is a sized area too, but not a native control, and ends in the assertion.
    auto* ret = dynamic_cast<zvNativeControl*>(area);
    if (!ret)
        zvassert("ret", "nativecontrol", __LINE__);
    return ret;
}

int zvNativeControl::controlTypeOf() const
{
    return control->controlType;
}

int32_t zvNativeControl::screenNumOf() const
{
    return control->screenNum;
}

int32_t zvNativeControl::fkeyValue() const
{
    return control->keyCode;
}

void zvNativeControl::screenWindowAttribute(Attribute* out) const
{
    // Cleared first, so a control without a host yields an empty attribute rather than what the
    // caller had in it.
    out->clear();
    if (host)
        out->copyFrom(host->windowAttribute());
}

void zvNativeControl::applyScreenAttribute(const Attribute& attribute)
{
    control->setAttributes(attribute);
    Attribute windowAttribute;
    screenWindowAttribute(&windowAttribute);
    applyAttributes(attribute, windowAttribute);
}

bool zvNativeControl::setInputEnabled(bool enable)
{
    if (enable != inputEnabled) {
        inputEnabled = enable;
        enableInput(enable);
    }
    // Worked out on each call, even when the input state is unchanged, since protection or the key
    // may have changed. An unprotected field with a key keeps the enabled look with its input off;
    // a protected one loses it even with input on, unless the class is always active. Nothing is
    // repainted until applyEnabledLook, so switching off and on again in between costs no drawing.
    lookWanted = (!control->isProtected && (enable || control->keyCode != 0)) || alwaysActive();
    return lookWanted;
}

void zvNativeControl::applyEnabledLook()
{
    if (lookShown == lookWanted)
        return;
    lookShown = lookWanted;
    showEnabledLook(lookShown);
}

void zvNativeControl::setHandCursor(bool on)
{
    if (handCursor == on)
        return;
    handCursor = on;
    // One cursor serves all controls, made when the first of them needs it. The null cursor gives
    // the window back its default.
    static wxCursor* hand = nullptr;
    if (on && !hand)
        hand = new wxCursor(wxCURSOR_HAND);
    asWindow()->SetCursor(on ? *hand : wxNullCursor);
}

void zvNativeControl::applyLayoutFont()
{
    // A control without a font of its own takes the window's but keeps its style flags. The
    // toolkit font is then chosen by the cell size, so a layout after a resize picks a fitting
    // one.
    if (fontId() == 0)
        assign(FontFlags(fontId(), getStyle()).merge(windowFont()));
    const wxSize cell = controlCellSize();
    setFont(*getControlFont(control->controlType, *this, cell.x, cell.y));
}

void zvNativeControl::cornerCells(RowCol* topLeft, RowCol* bottomRight)
{
    int32_t r, c, w, h;
    absolutePosition(&r, &c, &w, &h);
    topLeft->set(r, c);
    // Both corners are inclusive: row 4 with height 2 ends at row 5.
    bottomRight->set(r + h - 1, c + w - 1);
}

bool zvNativeControl::containsPosition(int32_t atRow, int32_t atColumn)
{
    RowCol topLeft, bottomRight;
    cornerCells(&topLeft, &bottomRight);
    return atRow >= topLeft.row && atRow <= bottomRight.row && atColumn >= topLeft.column &&
           atColumn <= bottomRight.column;
}

ScreenControl* zvNativeControl::makePieceControl(ControlHost* pieceHost, RowCol firstCell, int32_t pieceWidth,
                                                 int32_t dataOffset)
{
    const ScreenControl& field = *control;
    // A piece as wide as the field's length takes the whole capacity. Otherwise it gets what is
    // left behind the offset, at most its width: capacity 20, offset 18 and width 4 give 2. An
    // offset beyond the capacity gives 0.
    const int32_t capacity =
        pieceWidth == field.fieldlen ? field.dataCapacity : maxOf(minOf(pieceWidth, field.dataCapacity - dataOffset), 0);
    auto* piece = new LinkedScreenControl(pieceHost, pieceHost ? pieceHost->windowNumber() : field.screenNum,
                                          firstCell.row, firstCell.column, pieceWidth, 1, pieceWidth, capacity,
                                          field.keyCode, field.controlType, nullptr, false, field.alignment,
                                          field.groupNumber, field.fitToText);
    // Data that ends before the piece begins would give a negative length, which becomes 0: 7
    // bytes with offset 9 leave the piece empty.
    const int32_t length = clampBetween(0, capacity, field.dataLength() - dataOffset);
    // The text begins two bytes into the buffer, after the count that setCountedLength writes.
    if (length > 0)
        memcpy(piece->data + 2, field.dataBytes() + dataOffset, static_cast<size_t>(length));
    setCountedLength(piece->data, length);
    // The native control must exist from here on: the attribute, the value and the input state
    // below are all set on it.
    piece->showControl(nullptr);
    if (!piece->nativeControl)
        zvassert("newControl -> nativeControl", "nativecontrol", __LINE__);
    piece->setAttributes(field.normalAttribute);
    piece->nativeControl->applyAttributes(field.normalAttribute, field.normalAttribute);
    piece->nativeControl->setValue(reinterpret_cast<const char*>(piece->dataBytes()), piece->dataLength());
    piece->nativeControl->disableInput();
    return piece;
}

// Cutting 4 columns from column 15 out of a field at column 10 with width 20 leaves a piece at 10
// with width 5 and offset 0, and one at 19 with width 11 and offset 9. The cut must overlap the
// field, as the widths are reckoned from its edges unchecked. Pieces are one row high, on the
// field's first row.
void zvNativeControl::cutColumns(int32_t firstColumn, int32_t count)
{
    ScreenControl* field = control;
    if (controlKindHas(field->controlType, KIND_CUT_INTO_PIECES)) {
        const int32_t fieldStart = field->column, fieldEnd = field->column + field->width;
        if (fieldStart < firstColumn)
            makePieceControl(host, RowCol(field->row, fieldStart), firstColumn - fieldStart, 0);
        if (fieldEnd > firstColumn + count) {
            const int32_t pieceColumn = firstColumn + count;
            makePieceControl(host, RowCol(field->row, pieceColumn), fieldEnd - pieceColumn, pieceColumn - fieldStart);
        }
    }
    // Comes last: the pieces copy their data from the field, and this control goes with it, so no
    // member may be used afterwards.
    field->destroy();
}
