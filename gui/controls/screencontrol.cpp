// screencontrol.cpp - screen controls and the list of linked controls.
//
// Data of a control (a counted string it owns):
//   offset  width     field
//    0      2         length (int16), 0 .. dataCapacity
//    2      capacity  the bytes; those past the length are blanks
//    2+cap  1         NUL
// Cell n of a control is at row + n / width, column + n % width of its
// window; a row of character cells longer than what is left of its
// window's row goes on in the next rows from column 0. Character mode
// writes and reads the cells through the screen actions of the control's
// window unit.
#include "gui/controls/screencontrol.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "gui/toolkit/clipboard.h"
#include "gui/controls/controlhost.h"
#include "gui/models/fieldspec.h"
#include "gui/controls/nativecontrol.h"
#include "gui/models/textgrid.h"
#include "gui/controls/unitcells.h"
#include "link/fieldsconfig.h"
#include "link/screenactions.h"
#include "screen/controltypes.h"
#include "screen/keyspec.h"

// Holds the text of screen fields and shows it either through a native control or as character
// cells printed in the window. Edits change the owned counted data and then call showFieldData,
// which hands the text to the native control or works out the alignment, scrolls and paints.
// Nothing is drawn until showControl has set the shown flag. Scrolling, marking and the cursor
// share scrollOffset and count in data indexes, which are turned into cells last. The list headed
// here links the controls that are searched, scrolled or destroyed by window; their constructor
// and destructor keep it and its count up to date.
LinkedScreenControl* linkedControls = nullptr;
int32_t linkedControlCount = 0;

namespace {

// Bits of an attribute's flags that a highlight takes over from the normal
// attribute: everything but the colours.
constexpr int32_t HIGHLIGHT_CARRIED_FLAGS = static_cast<int32_t>(0xFFCFCF00);
// The palette's selection colours.
constexpr int32_t SELECTION_COLOUR_FLAGS = ATTR_FG_WINDOWS | ATTR_BG_WINDOWS | ATTR_HILITE;

// Values of the configuration's dataHilite, read in setAttributes; OFF and INVERSE give the same
// highlight there.
enum : uint8_t { DATAHILITE_OFF = 0, DATAHILITE_ATTRIBUTE = 1, DATAHILITE_SELECTION = 2, DATAHILITE_INVERSE = 3 };

bool guiConsole()
{
    return Clientfieldsconfig.guiFlags & GUI_ON;
}

// A counted text of the bytes, for the counted screen actions.
std::vector<char> countedCopy(const uint8_t* bytes, int32_t count)
{
    // Two bytes more than the text, for the length in front of it. No NUL follows, so the reader
    // has to go by the length.
    std::vector<char> counted(static_cast<size_t>(maxOf(count, 0)) + 2);
    setCountedLength(counted.data(), count);
    if (count > 0)
        memcpy(counted.data() + 2, bytes, static_cast<size_t>(count));
    return counted;
}

}  // namespace

// ---- construction --------------------------------------------------------------------

ScreenControl::ScreenControl(ControlHost* windowHost, int32_t windowNumber, int32_t firstRow, int32_t firstColumn,
                             int32_t widthInCells, int32_t heightInCells, int32_t length, int32_t capacity,
                             int32_t key, int32_t kind, uint8_t* counted, bool inCommandMode, int32_t alignmentStyle,
                             int32_t group, bool sizedToText)
    : keyCode(normalizeKeyCode(key)), host(windowHost), screenNum(windowNumber), row(firstRow), column(firstColumn),
      width(widthInCells), height(heightInCells), fieldlen(length), dataCapacity(maxOf(capacity, 0)),
      controlType(kind), data(counted), alignment(alignmentStyle), groupNumber(group), fitToText(sizedToText),
      commandMode(inCommandMode)
{
    // Only a control in command mode may exist without the GUI console.
    if (!guiConsole() && !commandMode)
        zvassert("(currentConfigGui & CONFIG_GUI_CONSOLE) || commandMode", "screencontrol", __LINE__);
}

// Runs after the derived destructor has taken a linked control out of the list. The data pointer
// is cleared before the native control goes, so a call back into dataLength or dataBytes at that
// point finds an empty text instead of freed memory.
ScreenControl::~ScreenControl()
{
    ZV_FREE(data);
    data = nullptr;
    destroyNativeControl();
    unlinkChain();
}

void ScreenControl::destroy()
{
    // The object must come from new, and the caller may not touch it afterwards.
    delete this;
}

uint8_t* ScreenControl::allocateFieldData(int32_t capacity)
{
    capacity = maxOf(capacity, 0);
    // Three bytes go beyond the text: two for the length and one for the NUL. A capacity of 10
    // takes 13 bytes, with the text at offsets 2 to 11 and the NUL at 12.
    auto* counted = static_cast<uint8_t*>(ZV_MALLOC(static_cast<size_t>(capacity) + 3));
    if (!counted)
        zvassert("data", "screencontrol", __LINE__);
    setCountedLength(counted, 0);
    // Blanks from the start establish the rule that bytes past the length are blank, which
    // putDataAt and truncateDataAt rely on when the length grows.
    memset(counted + 2, ' ', static_cast<size_t>(capacity));
    counted[capacity + 2] = 0;
    return counted;
}

ScreenControl* ScreenControl::makeWindowFrameControl(int32_t kind, int32_t windowNumber, int32_t firstRow,
                                                     int32_t firstColumn, int32_t widthInCells, int32_t heightInCells)
{
    auto* control = new ScreenControl(nullptr, windowNumber, firstRow, firstColumn, widthInCells, heightInCells, 0, 0,
                                      0, kind, nullptr, false, ALIGN_CENTRE, -1, false);
    // Set directly, so a later showControl returns at once and asks no factory for a native
    // control. The frame control has no data, and is not entered in the list of linked controls.
    control->shown = true;
    return control;
}

ScreenControl* ScreenControl::makeDataHolderControl(int32_t kind, int32_t capacity)
{
    // Capacity without cells: width, height and fieldlen are 0, so the holder only stores text. It
    // stays out of the linked list and has to be released through its field block.
    auto* control = new ScreenControl(nullptr, 0, 0, 0, 0, 0, 0, capacity, 0, kind, allocateFieldData(capacity),
                                      false, ALIGN_CENTRE, -1, false);
    control->shown = true;
    return control;
}

LinkedScreenControl::LinkedScreenControl(ControlHost* windowHost, int32_t windowNumber, int32_t firstRow,
                                         int32_t firstColumn, int32_t widthInCells, int32_t heightInCells,
                                         int32_t length, int32_t capacity, int32_t key, int32_t kind,
                                         uint8_t* counted, bool inCommandMode, int32_t alignmentStyle, int32_t group,
                                         bool sizedToText)
    : ScreenControl(windowHost, windowNumber, firstRow, firstColumn, widthInCells, heightInCells, length, capacity, key,
                    kind, counted ? counted : allocateFieldData(capacity), inCommandMode, alignmentStyle, group,
                    sizedToText)
{
    // New controls go in at the head, so walks and searches meet the newest control first.
    nextLinked = linkedControls;
    if (linkedControls)
        linkedControls->previousLinked = this;
    linkedControls = this;
    linkedControlCount++;
}

LinkedScreenControl::~LinkedScreenControl()
{
    // Without a predecessor this control is the head, so the head itself moves on. A walk that
    // destroys controls must fetch the next one before this runs.
    if (previousLinked)
        previousLinked->nextLinked = nextLinked;
    else
        linkedControls = nextLinked;
    if (nextLinked)
        nextLinked->previousLinked = previousLinked;
    linkedControlCount--;
}

// ---- chains --------------------------------------------------------------------------

ScreenControl* ScreenControl::appendChainedControl(ScreenControl* other)
{
    // The new control goes behind the last one whichever member the call is made on. Returning it
    // lets the caller append the next control to the result.
    ScreenControl* last = this;
    while (last->nextInChain)
        last = last->nextInChain;
    last->nextInChain = other;
    other->previousInChain = last;
    return other;
}

void ScreenControl::unlinkChain()
{
    // The neighbours are not joined to each other: taking B out of A-B-C leaves A and C as two
    // separate chains.
    if (previousInChain)
        previousInChain->nextInChain = nullptr;
    if (nextInChain)
        nextInChain->previousInChain = nullptr;
    previousInChain = nextInChain = nullptr;
}

// ---- showing -------------------------------------------------------------------------

ControlHost* ScreenControl::controlHost(ufcb* window)
{
    // A host given at construction wins; without a window the answer may be null, which
    // showControl checks.
    if (host || !window)
        return host;
    if (window->ufnbr != screenNum)
        zvassert("uf -> ufnbr == screenNum", "screencontrol", __LINE__);
    return unitControlHost(window);
}

void ScreenControl::showControl(ufcb* window)
{
    if (shown)
        return;
    // Set even when no native control follows, because the cell painting tests this flag too.
    shown = true;
    // Controls of the character grid are drawn in cells, never natively.
    if (commandMode || !guiConsole() || !nativeControlFactory)
        return;
    ControlHost* target = controlHost(window);
    if (!target)
        return;
    nativeControl = nativeControlFactory(target, this);
    // The factory may give null. Protection set while the control was hidden had no native control
    // to act on, so it is applied now.
    if (nativeControl && isProtected) {
        nativeControl->setInputEnabled(false);
        nativeControl->applyEnabledLook();
    }
}

void ScreenControl::hideFieldControl()
{
    shown = false;
    destroyNativeControl();
}

void ScreenControl::destroyNativeControl()
{
    if (!nativeControl)
        return;
    // The member is cleared before the call, so anything that comes back into this control during
    // the destruction finds no native control, and a repeated call does nothing.
    zvNativeControl* native = nativeControl;
    nativeControl = nullptr;
    native->destroyNative();
}

void ScreenControl::refreshInputEnabled()
{
    if (nativeControl)
        nativeControl->setInputEnabled(!isProtected);
}

int32_t ScreenControl::dataLength() const
{
    // clampBetween takes the bounds first and the value last. A stored length outside 0 ..
    // dataCapacity is limited here, so users of this length stay inside the buffer.
    return data ? clampBetween(0, dataCapacity, static_cast<int32_t>(countedLength(data))) : 0;
}

const uint8_t* ScreenControl::dataBytes() const
{
    // Without data this is an empty text, matching the 0 from dataLength, so callers need no null
    // test.
    return data ? data + 2 : reinterpret_cast<const uint8_t*>("");
}

int ScreenControl::showFieldData(ufcb* window)
{
    if (!shown)
        return 0;
    // Bytes of value 5 become blanks in the stored data itself, not in a copy; the scan ends at
    // the first zero byte or at the capacity.
    if (data)
        for (uint8_t* p = data + 2; p < data + 2 + dataCapacity && *p; p++)
            if (*p == 5)
                *p = ' ';
    const int32_t length = dataLength();
    if (nativeControl) {
        nativeControl->setValue(reinterpret_cast<const char*>(dataBytes()), length);
        return 1;
    }
    // The free cells decide the alignment. With fieldlen 10 and length 4 lead is 6: right-aligned
    // text starts at cell 6, centred text at cell 3. Text that fills the field or is longer has no
    // lead and starts at 0.
    const int32_t lead = maxOf(fieldlen - length, 0);
    int32_t offset = alignment == ALIGN_RIGHT ? lead : alignment == ALIGN_CENTRE ? lead / 2 : 0;
    // Leading blanks are kept as a negative scrollOffset, so an offset of 3 means scrolling to -3.
    // A positive scrollOffset is left alone when no lead is wanted, which keeps the user's place
    // in a long text.
    if (alignmentSuspended)
        offset = 0;
    // scrollTo draws the data at its new offset.
    if ((offset != 0 || scrollOffset < 0) && scrollOffset != -offset) {
        // scrollTo calls this method again; by then scrollOffset equals -offset, so the second
        // pass falls through to the painting and the recursion ends.
        scrollTo(window, -offset);
        return 1;
    }
    paintVisibleData(window);
    paintOverflowMarks(window);
    return 1;
}

void ScreenControl::paintVisibleData(ufcb* window)
{
    // A negative scrollOffset gives blanks before the text, a positive one gives the first byte to
    // show. With fieldlen 10, offset -3 and length 4 the text lands in cells 3 to 6; with offset 5
    // and length 20 bytes 5 to 14 are shown.
    const int32_t blank = maxOf(-scrollOffset, 0);
    const int32_t first = maxOf(scrollOffset, 0);
    // Bytes past the length are blanks: only the stored ones are read.
    const int32_t count = maxOf(minOf(dataLength() - first, fieldlen - blank), 0);
    writeCells(window, dataBytes() + first, count, blank);
}

void ScreenControl::writeCells(ufcb* window, const uint8_t* text, int32_t count, int32_t leading)
{
    if (controlType == CONTROL_NONE || width <= 0)
        return;
    if (count + leading > fieldlen)
        zvassert("endDataPosition <= fieldlen", "screencontrol", __LINE__);
    // The whole field is built as blanks first, so printing it also wipes what a longer text left
    // in the cells.
    std::vector<uint8_t> cells(static_cast<size_t>(maxOf(fieldlen, 0)), ' ');
    if (count > 0)
        memcpy(cells.data() + leading, text, static_cast<size_t>(count));
    // A field's data is data: the bytes the terminal acts on (bell, tab,
    // line ends, escape, attribute codes) print as blanks and are then put
    // into their cells as they are.
    std::vector<uint8_t> printed(cells);
    // Indexes of the cells that were printed as blanks and get their real byte in the second pass.
    std::vector<int32_t> dataBytes;
    for (int32_t k = 0; k < fieldlen; k++) {
        if (cells[static_cast<size_t>(k)] < 30 || isAttributeCodeChar(cells[static_cast<size_t>(k)])) {
            printed[static_cast<size_t>(k)] = ' ';
            dataBytes.push_back(k);
        }
    }
    // One print a row of the field: fieldlen 25 with width 10 gives runs of 10, 10 and 5. The key
    // code goes along as the hot spot of the cells.
    for (int32_t n = 0; n < fieldlen; n += width) {
        const int32_t run = minOf(width, fieldlen - n);
        std::vector<char> counted = countedCopy(printed.data() + n, run);
        screenPrint(window, SCREEN_PRINT_COUNTED, RowCol(row + n / width, column),
                    {.text = counted.data(), .count = run, .hotSpot = keyCode});
    }
    // Without a grid or a window the second pass is skipped and those bytes stay blanks on the
    // screen.
    if (!terminalGrid || !window)
        return;
    // A field that runs past the row's end goes on in the next row.
    const int32_t windowColumns = maxOf(window->ufwinsize.column, 1);
    for (int32_t k : dataBytes) {
        // Counts cells from the window's origin so that the division carries into the next row.
        // With 80 columns, row 2, column 75 and width 10, byte 7 is cell 242, which is row 3,
        // column 2.
        const int32_t at = (row + k / width) * windowColumns + column + k % width;
        const int32_t cellRow = window->ufwinorg.row + at / windowColumns;
        const int32_t cellColumn = window->ufwinorg.column + at % windowColumns;
        if (cellRow >= terminalGrid->rowCount())
            break;
        // The cell's present attribute is passed back in, so only the character changes.
        terminalGrid->putText(cellRow, cellColumn, 1, &cells[static_cast<size_t>(k)],
                              terminalGrid->attributeAt(cellRow, cellColumn), keyCode);
    }
}

// The cell's character, read back from the window.
static uint8_t cellCharacter(ufcb* window, RowCol cell)
{
    // Starts as a blank, so a read that stores nothing yields a blank.
    char counted[3] = {1, 0, ' '};
    setCountedLength(counted, 1);
    screenReadText(window, cell, 1, counted);
    return static_cast<uint8_t>(counted[2]);
}

static void putMark(ufcb* window, RowCol cell, uint8_t mark, int32_t hotSpot)
{
    // Printing only on a difference avoids needless output, as the marks are checked after each
    // painting of the cells.
    if (cellCharacter(window, cell) == mark)
        return;
    const char counted[3] = {1, 0, static_cast<char>(mark)};
    std::vector<char> text(counted, counted + 3);
    setCountedLength(text.data(), 1);
    screenPrint(window, SCREEN_PRINT_COUNTED, cell, {.text = text.data(), .count = 1, .hotSpot = hotSpot});
}

void ScreenControl::paintOverflowMarks(ufcb* window)
{
    // A field that shows its whole capacity can never hide text, so it has no marks and the cells
    // beside it are left alone.
    if (controlType == CONTROL_NONE || fieldlen >= dataCapacity || !window)
        return;
    const int32_t windowColumns = window->ufwinsize.column, windowRows = window->ufwinsize.row;
    if (windowColumns <= 0)
        return;
    // A field in column 0 has no cell to its left and gets no left mark. A blank is put where
    // nothing is hidden, which removes an earlier mark.
    if (column > 0)
        putMark(window, RowCol(row, column - 1), scrollOffset > 0 ? MARK_MORE_LEFT : ' ', keyCode);
    // The cell after the field's last one, on the next row when the field
    // ends at the row's end or runs on into the next rows.
    const int32_t end = row * windowColumns + column + fieldlen;
    // Row 3, column 70 and fieldlen 10 in an 80-column window give end 320, so the mark belongs in
    // row 4, column 0.
    RowCol after(end / windowColumns, end % windowColumns);
    if (after.row >= windowRows || after.column >= windowColumns)
        return;
    // Compares what is left from the scroll offset with the field: length 25 at offset 5 leaves
    // 20, which just fits in 20 cells and gives a blank; at offset 4 the mark appears.
    const uint8_t mark = dataLength() - scrollOffset > fieldlen ? MARK_MORE_RIGHT : ' ';
    // The skip character keeps its cell, and the mark goes two columns further on if the row still
    // has room.
    if (cellCharacter(window, after) == MARK_SKIP_CELL) {
        after.column += 2;
        if (after.column >= windowColumns)
            return;
    }
    putMark(window, after, mark, keyCode);
}

void ScreenControl::setKeyCode(int32_t code)
{
    // Normalized before the comparison, so a code that means the present key counts as no change
    // and the native control is not told.
    code = normalizeKeyCode(code);
    if (code == keyCode)
        return;
    keyCode = code;
    if (nativeControl)
        nativeControl->fkeyChanged();
}

void ScreenControl::setAttributes(const Attribute& attribute)
{
    normalAttribute = attribute;
    // Invisible text uses the same attribute when marked, so that marking does not give it
    // readable colours.
    if (attribute.flags & ATTR_I) {
        highlightAttribute = attribute;
        return;
    }
    switch (Clientfieldsconfig.dataHilite) {
    case DATAHILITE_OFF:
    case DATAHILITE_INVERSE: {
        // The low byte holds the foreground in its lower four bits and the background in its upper
        // four. Swapping them inverts the colours: 0x17 becomes 0x71.
        const int32_t low = attribute.flags & 0xFF;
        highlightAttribute.clear();
        highlightAttribute.flags = ((low & 0x0F) << 4) | (low >> 4);
        break;
    }
    case DATAHILITE_ATTRIBUTE:
        highlightAttribute = Clientfieldsconfig.dataHiliteAttribute;
        break;
    case DATAHILITE_SELECTION:
        highlightAttribute.clear();
        highlightAttribute.flags = SELECTION_COLOUR_FLAGS;
        break;
    default:
        break;
    }
    // Added to whichever highlight was chosen, so marked text keeps the normal attribute's other
    // properties and changes only in colour.
    highlightAttribute.flags |= attribute.flags & HIGHLIGHT_CARRIED_FLAGS;
}

void ScreenControl::paintFieldAttributes(ufcb* window, const Attribute& attribute)
{
    if (!shown)
        return;
    // The recursion comes first, so the rest of the chain is painted before this control. A
    // control that is not shown returns above and ends the walk there.
    if (nextInChain)
        nextInChain->paintFieldAttributes(window, attribute);
    setAttributes(attribute);
    if (nativeControl) {
        Attribute windowAttribute;
        nativeControl->screenWindowAttribute(&windowAttribute);
        nativeControl->applyAttributes(attribute, windowAttribute);
    } else {
        // The range is in data indexes, so the visible part starts at scrollOffset, not at 0.
        paintRange(window, scrollOffset, scrollOffset + fieldlen, attribute);
    }
}

void ScreenControl::paintRange(ufcb* window, int32_t from, int32_t to, Attribute attribute)
{
    if (!shown || controlType == CONTROL_NONE)
        return;
    if (attribute.flags & ATTR_I) {
        // Invisible: the text in the background colour.
        const int32_t background = (attribute.flags >> 4) & 0x0F;
        // Both halves get the background, 0x17 becoming 0x11, and the other flags are dropped. The
        // attribute is a by-value copy, so the caller's stays as it was.
        attribute.flags = background << 4 | background;
    }
    // The ends may come in either order and are cut to the visible part. With scrollOffset 5 and
    // fieldlen 10 the range 0 to 8 paints indexes 5 to 7.
    const int32_t start = maxOf(minOf(from, to), scrollOffset);
    const int32_t end = minOf(maxOf(from, to), scrollOffset + fieldlen);
    if (start >= end)
        return;
    screenCells(window, SCREEN_FILL_ATTRIBUTES, cellOfIndex(window, start),
                {.count = end - start, .attribute = &attribute});
}

// ---- cursor, scrolling, positions -------------------------------------------------------

RowCol ScreenControl::cellOfIndex(ufcb* window, int32_t index) const
{
    // An index outside the visible part is held at the field's edge; fieldlen itself is allowed
    // and stands for the position just behind the last cell.
    const int32_t offset = clampBetween(0, fieldlen, index - scrollOffset);
    int32_t c = column + offset, r = row;
    const int32_t windowColumns = window ? window->ufwinsize.column : 0;
    // A position at the window's edge moves to the next row unless it is the end of the field.
    // From column 75 of 80, offset 5 becomes column 0 of the next row in a 10-cell field but stays
    // at column 80 in a 5-cell one.
    if (windowColumns > 0)
        while (c > windowColumns || (c == windowColumns && offset != fieldlen)) {
            c -= windowColumns;
            r++;
        }
    return RowCol(r, c);
}

int32_t ScreenControl::dataIndexAtPosition(RowCol position, int32_t windowColumns) const
{
    // A wrapped row continues at the window's column 0, so each row down adds the window's width:
    // a field at row 2, column 75 of 80 gives index 7 for row 3, column 2 when unscrolled.
    // Otherwise a row down adds the field's width. The result is not limited to the data.
    if (cellsWrap(column, width, height, commandMode, windowColumns))
        return (position.row - row) * windowColumns + position.column + scrollOffset - column;
    return (position.row - row) * width + position.column + scrollOffset - column;
}

void ScreenControl::scrollTo(ufcb* window, int32_t offset)
{
    if (scrollOffset == offset)
        return;
    // The old highlight has to be removed while scrollOffset still has its old value, since
    // paintRange finds the cells through it. After the change the mark is painted again at its new
    // place.
    if (isMarked())
        paintRange(window, markFrom, markTo, normalAttribute);
    scrollOffset = offset;
    showFieldData(window);
    if (isMarked())
        paintRange(window, markFrom, markTo, highlightAttribute);
}

void ScreenControl::placeCursorAtIndex(ufcb* window, int32_t index)
{
    if (controlType == CONTROL_NONE)
        return;
    if (nativeControl) {
        nativeControl->setInsertionPoint(index);
        return;
    }
    // Scrolls just far enough to show the index. With fieldlen 10 and capacity 20, index 10
    // scrolls to 1, so the cursor stands on the last cell. At the capacity, or when right-aligned,
    // the extra step is left out and the cursor goes behind the last cell.
    if (index < scrollOffset)
        scrollTo(window, index);
    else if (index >= scrollOffset + fieldlen)
        scrollTo(window, index - fieldlen + (index < dataCapacity && alignment != ALIGN_RIGHT ? 1 : 0));
    screenPlace(window, SCREEN_PLACE_CURSOR, cellOfIndex(window, index));
}

// ---- marking -----------------------------------------------------------------------------

int32_t ScreenControl::markStart() const
{
    if (!isMarked())
        zvassert("isMarked()", "screencontrol", __LINE__);
    // The mark is stored in the direction it was made, so the smaller end may be either member.
    return minOf(markFrom, markTo);
}

int32_t ScreenControl::markEnd() const
{
    if (!isMarked())
        zvassert("isMarked()", "screencontrol", __LINE__);
    return maxOf(markFrom, markTo);
}

void ScreenControl::setMarkSilently(int32_t from, int32_t to)
{
    // An empty range means no mark and is stored as -1 in markFrom alone; markTo keeps its old
    // value and means nothing until the next mark.
    if (from == to) {
        markFrom = -1;
        return;
    }
    markFrom = from;
    markTo = to;
}

// Repaints the visible cells whose marked state differs from before.
void ScreenControl::paintMarkChanges(ufcb* window, int32_t oldStart, int32_t oldEnd, bool wasMarked)
{
    const bool nowMarked = isMarked();
    const int32_t newStart = nowMarked ? markStart() : 0, newEnd = nowMarked ? markEnd() : 0;
    auto markedBefore = [&](int32_t i) { return wasMarked && i >= oldStart && i < oldEnd; };
    auto markedNow = [&](int32_t i) { return nowMarked && i >= newStart && i < newEnd; };
    int32_t i = scrollOffset;
    const int32_t last = scrollOffset + fieldlen;
    // Only differences are painted, in runs. Going from 2..5 to 4..8, with the ends excluded,
    // indexes 2 and 3 return to normal, 4 is untouched and 5 to 7 are highlighted.
    while (i < last) {
        if (markedBefore(i) == markedNow(i)) {
            i++;
            continue;
        }
        // A run holds cells that change in the same direction, because each run is painted with
        // one attribute.
        const bool entering = markedNow(i);
        int32_t runEnd = i + 1;
        while (runEnd < last && markedBefore(runEnd) != markedNow(runEnd) && markedNow(runEnd) == entering)
            runEnd++;
        paintRange(window, i, runEnd, entering ? highlightAttribute : normalAttribute);
        i = runEnd;
    }
}

void ScreenControl::setMarkedRange(ufcb* window, int32_t from, int32_t to)
{
    // The old range has to be read before setMarkSilently overwrites it; paintMarkChanges needs
    // both.
    const bool wasMarked = isMarked();
    const int32_t oldStart = wasMarked ? markStart() : 0, oldEnd = wasMarked ? markEnd() : 0;
    setMarkSilently(from, to);
    if (nativeControl) {
        nativeControl->setSelection(from, to);
        if (from == to)
            nativeControl->setInsertionPoint(to);
        return;
    }
    paintMarkChanges(window, oldStart, oldEnd, wasMarked);
}

void ScreenControl::extendMarkTo(ufcb* window, int32_t anchor, int32_t index)
{
    // The anchor counts only when nothing is marked yet. Extending a mark from 5 to 8 back to 2
    // keeps 5 as its fixed end and stores 5 to 2.
    setMarkedRange(window, isMarked() ? markFrom : anchor, index);
}

// ---- data -------------------------------------------------------------------------------

void ScreenControl::putDataAt(ufcb* window, const uint8_t* bytes, int32_t count, int32_t position, bool overwrite)
{
    if (!data || position < 0 || position > dataCapacity)
        return;
    // Bytes that do not fit are cut off. A position equal to the capacity is accepted and leaves a
    // count of 0.
    count = clampBetween(0, dataCapacity - position, count);
    uint8_t* text = data + 2;
    int32_t length = dataLength();
    if (overwrite) {
        // Overwriting never shortens the text. A position past the old length leaves a gap, which
        // already holds blanks.
        length = maxOf(length, position + count);
    } else {
        // What passes the capacity is lost.
        const int32_t moved = dataCapacity - position - count;
        // With capacity 10, inserting 3 bytes at 2 moves bytes 2 to 6 up to 5 to 9, and the old
        // bytes 7 to 9 drop out. The areas overlap, hence memmove.
        if (moved > 0)
            memmove(text + position + count, text + position, static_cast<size_t>(moved));
        length = minOf(length + count, dataCapacity);
    }
    if (count > 0)
        memcpy(text + position, bytes, static_cast<size_t>(count));
    setCountedLength(data, length);
    showFieldData(window);
}

void ScreenControl::truncateDataAt(ufcb* window, int32_t position)
{
    if (!data)
        return;
    // A position behind the present length makes the text longer, with blanks, as the length is
    // set to the position either way.
    position = clampBetween(0, dataCapacity, position);
    memset(data + 2 + position, ' ', static_cast<size_t>(dataCapacity - position));
    setCountedLength(data, position);
    showFieldData(window);
}

int ScreenControl::copyMarkedToClipboard()
{
    if (!isMarked())
        return 0;
    // A mark may reach past the text. It is limited to the capacity, not to the length, so marked
    // cells behind the text are copied as blanks.
    const int32_t start = clampBetween(0, dataCapacity, markStart());
    const int32_t end = clampBetween(start, dataCapacity, markEnd());
    const std::string marked(reinterpret_cast<const char*>(dataBytes()) + start, static_cast<size_t>(end - start));
    return writeClipboardText(marked.data(), static_cast<int>(marked.size())) ? 1 : 0;
}

int32_t ScreenControl::trimmedDataLength() const
{
    return trimmedLength(dataBytes(), dataLength());
}

void ScreenControl::notifyFieldFull()
{
    if (nativeControl)
        nativeControl->markFieldFull();
}

bool ScreenControl::isMultiData() const
{
    return isMultiDataType(controlType);
}

bool isMultiDataType(int32_t controlType)
{
    return controlKindHas(controlType, KIND_MULTI_VALUE);
}

int32_t trimmedLength(const uint8_t* bytes, int32_t count)
{
    while (count > 0) {
        const uint8_t last = bytes[count - 1];
        // Blanks, zero bytes, 5, 8 to 13 and 27 count as empty at the end of a text; the same
        // bytes before the last real character stay. "AB" followed by a blank, CR and LF has a
        // length of 2.
        if (last != ' ' && last != 0 && last != 5 && (last < 8 || last > 13) && last != 27)
            break;
        count--;
    }
    return count;
}

int32_t countedTrimmedLength(const uint8_t* counted)
{
    return trimmedLength(counted + 2, countedLength(counted));
}

void releaseDataHolder(cfld& block)
{
    ScreenControl* holder = block.fieldData;
    if (!holder)
        return;
    // The destructor would otherwise destroy the native control along with the holder; clearing
    // the pointer leaves it in existence.
    holder->nativeControl = nullptr;
    holder->destroy();
    block.fieldData = nullptr;
}

// ---- the list of linked controls ------------------------------------------------------------

void destroyAllLinkedControls()
{
    // Each destroy moves the head on through the destructor, which is what ends the loop.
    while (linkedControls)
        linkedControls->destroy();
}

void destroyWindowControls(int32_t screenNum)
{
    for (LinkedScreenControl* control = linkedControls; control;) {
        // Fetched first, since destroy deletes the control and its links.
        LinkedScreenControl* next = control->nextLinkedControl();
        if (control->screenNum == screenNum)
            control->destroy();
        control = next;
    }
}

void scrollControlsUp(int32_t screenNum)
{
    for (LinkedScreenControl* control = linkedControls; control;) {
        LinkedScreenControl* next = control->nextLinkedControl();
        // Controls outside command mode keep their rows. Those in command mode move with the text,
        // and one on the top row leaves the window and is destroyed. Only the stored row changes;
        // nothing is repainted here.
        if (control->commandMode && control->screenNum == screenNum) {
            if (control->row == 0)
                control->destroy();
            else
                control->row--;
        }
        control = next;
    }
}

void scrollControlsDown(int32_t screenNum, int32_t lastRow)
{
    for (LinkedScreenControl* control = linkedControls; control;) {
        LinkedScreenControl* next = control->nextLinkedControl();
        // The mirror of scrollControlsUp: here the control on lastRow is the one pushed out.
        if (control->commandMode && control->screenNum == screenNum) {
            if (control->row == lastRow)
                control->destroy();
            else
                control->row++;
        }
        control = next;
    }
}

// Whether [a, a + m) meets [b, b + n), each at least one long.
static bool spansMeet(int32_t a, int32_t m, int32_t b, int32_t n)
{
    // Spans that only touch do not meet: 2 with length 3 ends before 5. An empty span counts as
    // one cell, so 5 with length 0 meets a span that starts at 5.
    return a < b + maxOf(n, 1) && b < a + maxOf(m, 1);
}

namespace {

struct CellBlock {
    int32_t row, column, width, height;
};

// The cells of an area as at most three blocks: the area itself, or, for a
// row of character cells that wraps, the part on its first row, the whole
// rows after it and the part on its last row.
int cellBlocks(int32_t row, int32_t column, int32_t width, int32_t height, bool characterCells,
               int32_t windowColumns, CellBlock blocks[3])
{
    if (!cellsWrap(column, width, height, characterCells, windowColumns)) {
        blocks[0] = {row, column, width, height};
        return 1;
    }
    int count = 0;
    // With 80 columns, an area at row 4, column 70, width 100 gives 10 cells in row 4, one whole
    // row 5 and 10 cells in row 6. Whole rows or a rest of 0 add no block, so the array of three
    // is enough.
    const int32_t first = windowColumns - column;
    blocks[count++] = {row, column, first, 1};
    const int32_t whole = (width - first) / windowColumns, rest = (width - first) % windowColumns;
    if (whole > 0)
        blocks[count++] = {row + 1, 0, windowColumns, whole};
    if (rest > 0)
        blocks[count++] = {row + 1 + whole, 0, rest, 1};
    return count;
}

}  // namespace

bool cellsWrap(int32_t column, int32_t width, int32_t height, bool characterCells, int32_t windowColumns)
{
    // A row that ends exactly at the window's edge does not wrap, and neither does anything when
    // the window's width is unknown (0).
    return characterCells && height == 1 && windowColumns > 0 && column >= 0 && column < windowColumns &&
           column + width > windowColumns;
}

bool ScreenControl::coversCell(RowCol position, int32_t windowColumns) const
{
    // Unlike in spansMeet, a width or height of 0 covers no cell here.
    CellBlock blocks[3];
    const int count = cellBlocks(row, column, width, height, commandMode, windowColumns, blocks);
    for (int i = 0; i < count; i++)
        if (position.row >= blocks[i].row && position.row < blocks[i].row + blocks[i].height &&
            position.column >= blocks[i].column && position.column < blocks[i].column + blocks[i].width)
            return true;
    return false;
}

LinkedScreenControl* findControlInArea(int32_t screenNum, int32_t areaRow, int32_t areaColumn, int32_t areaWidth,
                                       int32_t areaHeight, bool commandMode, LinkedScreenControl* start,
                                       int32_t windowColumns)
{
    // An area without extent is not matched with controls that have none either, though it does
    // match one with cells at its place.
    const bool flat = areaWidth == 0 || areaHeight == 0;
    CellBlock area[3];
    const int areaCount = cellBlocks(areaRow, areaColumn, areaWidth, areaHeight, commandMode, windowColumns, area);
    // The start is itself examined, and null means the head of the list, so a caller who continues
    // a search passes the control after the last hit.
    for (LinkedScreenControl* control = start ? start : linkedControls; control; control = control->nextLinkedControl()) {
        if (control->screenNum != screenNum || control->commandMode != commandMode)
            continue;
        if (flat && (control->width == 0 || control->height == 0))
            continue;
        CellBlock cells[3];
        const int count = cellBlocks(control->row, control->column, control->width, control->height, commandMode,
                                     windowColumns, cells);
        for (int a = 0; a < areaCount; a++)
            for (int c = 0; c < count; c++)
                if (spansMeet(area[a].row, area[a].height, cells[c].row, cells[c].height) &&
                    spansMeet(area[a].column, area[a].width, cells[c].column, cells[c].width))
                    return control;
    }
    return nullptr;
}

LinkedScreenControl* findOverlappingControl(ScreenControl* control, bool commandMode, LinkedScreenControl* start,
                                            int32_t windowColumns)
{
    LinkedScreenControl* found = start;
    for (;;) {
        found = findControlInArea(control->screenNum, control->row, control->column, control->width, control->height,
                                  commandMode, found, windowColumns);
        if (found != control)
            return found;
        // The control has found itself, so the search goes on behind it. The end of the list must
        // be caught here: a null start would begin again at the head and find the same control for
        // ever.
        found = found->nextLinkedControl();
        if (!found)
            return nullptr;
    }
}

// ---- controls of field blocks ------------------------------------------------------------

void ScreenControl::rebuildFieldControl(ufcb* window, cfld*, cfld* field)
{
    ScreenControl* old = field->fieldData;
    if (!old)
        return;
    // A multi-line field that grew needs more rows than its old control had:
    // it is laid out again over the window's width, as the factory does.
    int32_t width = old->width;
    int32_t height = old->height;
    // A field 200 wide in an 80-column window becomes 80 wide and 3 rows high, rounded up. Both
    // are at least 1, which also keeps the division from a zero width.
    if (field->fieldFlags & FIELD_MULTI_LINE) {
        const int32_t columns = window && window->ufwinsize.column > 0 ? window->ufwinsize.column : field->width;
        width = maxOf(minOf(columns, field->width), 1);
        height = maxOf((field->width + width - 1) / width, 1);
    }
    // The null data makes the constructor allocate a fresh buffer for the field's present datalen,
    // so the two controls never share one.
    auto* control = new LinkedScreenControl(old->host, old->screenNum, field->row, field->column, width,
                                            height, field->width, field->datalen, field->keyValue,
                                            old->controlType, nullptr, old->commandMode, old->alignment,
                                            old->groupNumber, false);
    // Text beyond a smaller new capacity is lost. The copy has to come before old->destroy(),
    // which frees the source.
    const int32_t length = minOf(old->dataLength(), control->dataCapacity);
    memcpy(control->data + 2, old->dataBytes(), static_cast<size_t>(maxOf(length, 0)));
    setCountedLength(control->data, length);
    control->normalAttribute = old->normalAttribute;
    control->highlightAttribute = old->highlightAttribute;
    control->isProtected = old->isProtected;
    // The old control leaves the list and gives up its native control before the new one is shown,
    // so the two are never on the screen together. Scroll offset and mark are not carried over.
    old->destroy();
    field->fieldData = control;
    control->showControl(window);
    control->showFieldData(window);
}

void ScreenControl::redisplayField(ufcb* window, cfld* field)
{
    if (field->fieldData)
        field->fieldData->showFieldData(window);
}

void ScreenControl::readScreenIntoData(ufcb* window, cfld* field, uint8_t* out)
{
    // No more than the field's data can hold is read, even if the field is wider on the screen.
    // The caller's buffer needs two bytes more than this for the length.
    const int32_t count = maxOf(minOf(field->width, field->datalen), 0);
    setCountedLength(out, count);
    if (count > 0)
        screenReadText(window, RowCol(field->row, field->column), count, reinterpret_cast<char*>(out));
    // What the read could not reach stays blank.
    setCountedLength(out, minOf(count, countedTrimmedLength(out)));
}

void ScreenControl::applyFieldAttribute(ufcb* window, cfld* field, const Attribute& attribute, bool readFromScreen)
{
    // The attribute is taken over once. Later calls find the flag set, ignore the argument and use
    // what the field has stored.
    if (!(field->fieldFlags & FIELD_OWN_ATTRIBUTE)) {
        // Stored before the read, so the given attribute remains if the read fills in nothing.
        field->attribute = attribute;
        if (readFromScreen)
            screenReadAttribute(window, RowCol(field->row, field->column), 1, &field->attribute);
        field->fieldFlags |= FIELD_OWN_ATTRIBUTE;
    }
    setAttributes(field->attribute);
}
