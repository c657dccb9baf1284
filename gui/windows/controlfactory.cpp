// controlfactory.cpp - the control of a field and the factory of native
// controls.
//
// A field's control outlives its statement: the next statement that puts a
// field on the same cells, of the same size and a compatible kind, takes it
// over with its native control, so that screens redrawn field by field do
// not flicker. Controls under a new field lend it the text they show and
// are then cut or destroyed.
#include "gui/windows/controlfactory.h"

#include <cstring>
#include <string>
#include <vector>
#include <wx/tooltip.h>
#include <wx/window.h>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "gui/controls/checkcontrols.h"
#include "gui/controls/combobox.h"
#include "gui/controls/gridcontrol.h"
#include "gui/models/fieldspec.h"
#include "gui/controls/imagecontrol.h"
#include "gui/controls/linedraw.h"
#include "gui/controls/nativekinds.h"
#include "gui/controls/nativecontrol.h"
#include "gui/windows/screenaction.h"
#include "gui/controls/screencontrol.h"
#include "gui/windows/screenwindow.h"
#include "gui/controls/textcontrols.h"
#include "gui/windows/textwin.h"
#include "gui/controls/toolbar.h"
#include "gui/windows/visibility.h"
#include "gui/windows/windowfocus.h"
#include "gui/toolkit/wxtext.h"
#include "link/fieldsconfig.h"
#include "link/screenactions.h"
#include "screen/controltypes.h"

NativeControlFactory nativeControlFactory = createNativeControl;

namespace {

bool guiMode()
{
    return Clientfieldsconfig.guiFlags & GUI_ON;
}

// Whether an earlier field of the statement, one of those from firstField
// up to (not including) earlierEnd in one array, shows itself by the control.
bool belongsToEarlierField(const ScreenControl* control, const cfld* firstField, const cfld* earlierEnd)
{
    // A null firstField or an empty range, as for the statement's first field, gives false without
    // a look at the control.
    for (const cfld* earlier = firstField; earlier && earlier < earlierEnd; earlier++)
        if (earlier->fieldData == control)
            return true;
    return false;
}

// The block is a two-byte length, the data and a closing zero, hence capacity + 3. A capacity of
// 10 takes 13 bytes: blanks at 2 to 11, the zero at 12. The length starts at 0 although the data
// are blank, so text copied in later has to set it. Null when the memory is not there; otherwise
// the caller frees the block or hands it to a control.
uint8_t* tryAllocateData(int32_t capacity)
{
    capacity = maxOf(capacity, 0);
    auto* counted = static_cast<uint8_t*>(ZV_MALLOC(static_cast<size_t>(capacity) + 3));
    if (!counted)
        return nullptr;
    setCountedLength(counted, 0);
    memset(counted + 2, ' ', static_cast<size_t>(capacity));
    counted[capacity + 2] = 0;
    return counted;
}

int32_t lengthOf(const uint8_t* counted)
{
    return static_cast<int32_t>(countedLength(counted));
}

// Copies the other control's text shown from cell s on into the new data:
// bytes from max(s - t, 0) of its data go to max(t - s, 0), as many as fit
// both; the new length reaches at least the end of what was copied, its
// trailing blanks not counted.
void lendShownText(uint8_t* data, int32_t capacity, const ScreenControl* other, int32_t fieldStart,
                   int32_t otherStart)
{
    // With the field at cell 10 and the other at cell 7, copying starts at byte 3 of the other's
    // data and goes to byte 0 here. With the other at cell 12, its byte 0 goes to byte 2. One of
    // the two offsets is therefore 0.
    const int32_t from = maxOf(fieldStart - otherStart, 0);
    const int32_t to = maxOf(otherStart - fieldStart, 0);
    const int32_t shown = minOf(other->fieldlen, other->dataCapacity) - from;
    // Three limits hold at once: the cells the other shows, the text it has and the room left
    // here. For from 3, 8 cells shown, 6 bytes of text and a capacity of 10, that is the least of
    // 5, 3 and 10, so 3 bytes.
    const int32_t count = minOf(minOf(shown, other->dataLength() - from), capacity - to);
    if (count <= 0)
        return;
    memcpy(data + 2 + to, other->dataBytes() + from, static_cast<size_t>(count));
    // The length grows and does not shrink, so several controls can lend their parts whatever
    // order they are found in. Cells between two lent parts keep the blanks the block was filled
    // with.
    const int32_t end = to + trimmedLength(data + 2 + to, count);
    if (end > lengthOf(data))
        setCountedLength(data, end);
}

// The old control's text (trailing blanks left off) as the new data.
void takeTextOf(uint8_t* data, int32_t capacity, const ScreenControl* other)
{
    // No offsets are needed here, unlike in lendShownText, since both callers in
    // createControlAfter have settled where the text belongs. A blank old text leaves the new data
    // at length 0.
    const int32_t count = minOf(other->trimmedDataLength(), capacity);
    if (count <= 0)
        return;
    memcpy(data + 2, other->dataBytes(), static_cast<size_t>(count));
    setCountedLength(data, count);
}

// Where a field's control goes: the window that takes it with that window's size, and the
// control's cells counted from the window's origin. The cells can differ from the field's own
// width and column.
struct Placement {
    ScreenWindow* screenWindow = nullptr;
    int32_t number = 0;
    int32_t rows = 0, columns = 0;
    int32_t row = 0, column = 0, width = 0, height = 0;
};

// Besides returning the place, this may move the field itself: when another window is found at its
// cell, field->row and field->column are rewritten for that window. The bounds check against the
// statement's window therefore has to come before the call, and cell arithmetic on the field after
// it.
Placement placeField(ufcb* window, cfld* field, bool charMode)
{
    Placement place;
    place.screenWindow = liveScreenWindow(window->ufscreenWindow);
    place.number = window->ufnbr;
    place.rows = window->ufwinsize.row;
    place.columns = window->ufwinsize.column;
    // A field of a tab page stays on its page.
    if (Clientfieldsconfig.forceVisibility && !charMode && guiMode() &&
        !(place.screenWindow && place.screenWindow->controlTypeOf() == CONTROL_TAB_PAGE)) {
        // The way goes through screen cells: a field on row 2 of a window whose origin is row 5
        // lies on screen row 7, and in a found window with origin row 6 it becomes row 1.
        const RowCol cell(window->ufwinorg.row + field->row, window->ufwinorg.column + field->column);
        RowCol origin;
        CellRectangle cells;
        if (ScreenWindow* shows = windowAtCell(cell, &origin, &cells)) {
            field->row = cell.row - origin.row;
            field->column = cell.column - origin.column;
            place.screenWindow = shows;
            place.number = shows->windowNumber();
            place.rows = cells.height;
            place.columns = cells.width;
        }
    }
    place.row = field->row;
    place.column = field->column;
    if (controlKindHas(field->controlType, KIND_FILLS_AREA)) {
        place.width = field->areaColumns;
        place.height = field->areaRows;
    } else if (field->controlType == CONTROL_COMBO_BOX) {
        // A combo box is two cells wider than its field and slides left to stay inside the window.
        // In 80 columns a field of width 10 at column 72 gets width 12 and column 68. The lower
        // bound 0 holds when the window is no wider than the box.
        place.width = minOf(field->width + 2, place.columns);
        place.height = 1;
        place.column = maxOf(minOf(field->column, place.columns - place.width), 0);
    } else if (place.columns < field->column + field->width && charMode && field->column > 0) {
        // The character window runs such a field on from its first cell
        // into the next row, as it wraps text; a native control cannot
        // wrap and takes whole rows from column 0.
        place.width = field->width;
        place.height = 1;
    } else if (place.columns < field->column + field->width) {
        place.column = 0;
        place.width = maxOf(minOf(place.columns, field->width), 1);
        // Rounded up: a field of 100 in 80 columns takes 2 rows of 80. A field of 20 at column 70
        // keeps its width and moves to column 0 of a single row. The width of at least 1 above
        // keeps this division valid.
        place.height = (field->width + place.width - 1) / place.width;
    } else {
        place.width = field->width;
        place.height = 1;
    }
    return place;
}

}  // namespace

// ---- kinds and alignment -------------------------------------------------------------------

int32_t alignmentFor(uint32_t formatFlags, int32_t controlType)
{
    // When both flags are set, right wins over centred in each style that looks at them.
    const bool right = formatFlags & FORMAT_RIGHT, centre = formatFlags & FORMAT_CENTRED;
    switch (controlKind(controlType).alignStyle) {
    case ALIGN_STYLE_LEFT_ONLY:
        return ALIGN_LEFT;
    case ALIGN_STYLE_TEXT:
        return right ? TEXT_ALIGN_RIGHT : centre ? TEXT_ALIGN_CENTRE : ALIGN_LEFT;
    case ALIGN_STYLE_BUTTON:
        return right ? BUTTON_ALIGN_RIGHT : centre ? 0 : BUTTON_ALIGN_LEFT;
    case ALIGN_STYLE_OTHER:
        break;
    }
    return right ? ALIGN_RIGHT : centre ? ALIGN_CENTRE : ALIGN_LEFT;
}

bool isTextType(int32_t controlType)
{
    return controlKindHas(controlType, KIND_TEXT);
}

bool typesCompatible(int32_t a, int32_t b)
{
    // This decides whether a native control can be carried over to a new field: the kinds must be
    // equal, or both be text kinds, which may replace one another.
    return a == b || (isTextType(a) && isTextType(b));
}

// ---- the factory ---------------------------------------------------------------------------

zvNativeControl* createNativeControl(ControlHost* host, ScreenControl* control)
{
    // The kind's table entry supplies the maker. Should zvassert return for a kind without one,
    // the control is left with a null nativeControl, which the field services further down take as
    // having no native control.
    const NativeControlFactory make = nativeKind(control->controlType).make;
    if (!make)
        zvassert("Unknown controlType", "controlfactory", __LINE__);
    zvNativeControl* native = make ? make(host, control) : nullptr;
    control->nativeControl = native;
    return native;
}

// ---- a field's control -------------------------------------------------------------------------

// createScreenControl with the statement's earlier fields from firstField
// up to earlierEnd, which need not hold field.
static int createControlAfter(ufcb* window, cfld* firstField, const cfld* earlierEnd, cfld* field, bool charMode)
{
    // The block belongs to this function until a control takes it: every error return below frees
    // it, a new control receives it, and a control taken over either swaps it in or lets it be
    // freed.
    uint8_t* data = tryAllocateData(field->datalen);
    if (!data)
        return ERR_OUT_OF_MEMORY;
    if (charMode)
        ScreenControl::readScreenIntoData(window, field, data);
    // A field outside its window is the program's fault, never a write
    // beyond the window.
    const int error = field->row < 0 || field->row >= maxOf(window->ufwinsize.row, 1)           ? ERR_FIELD_ROW
                      : field->column < 0 || field->column >= maxOf(window->ufwinsize.column, 1) ? ERR_FIELD_COLUMN
                                                                                                  : 0;
    // Checked against the statement's own window, before placeField can move the field to another
    // one. A window of size 0 counts as one row and one column, so cell 0, 0 passes.
    if (error) {
        ZV_FREE(data);
        return error;
    }
    const Placement place = placeField(window, field, charMode);
    // The colours the field builds on are the window's unless a control under it supplies its own
    // in the loop below.
    Attribute base = window->ufattr;
    int32_t previousKey = 0;
    const int32_t columns = maxOf(place.columns, 1);
    // Field and covered controls are compared as running cell numbers: row 2, column 5 in 80
    // columns is 165. The width is the placed window's, since field->row and field->column may by
    // now count from that window.
    const int32_t fieldStart = field->row * columns + field->column;
    ScreenControl* reused = nullptr;
    const bool wholeArea = controlKindHas(field->controlType, KIND_ANY_SIZE);
    for (LinkedScreenControl* other = findControlInArea(place.number, place.row, place.column, place.width,
                                                        place.height, charMode, nullptr, place.columns);
         other;) {
        // Read before the body, which may destroy other; the search at the end of the loop goes on
        // from here.
        LinkedScreenControl* next = other->nextLinkedControl();
        // A multi-line field clears what lies under it and inherits no text, colours or key from
        // it.
        if (field->fieldFlags & FIELD_MULTI_LINE) {
            // A character-mode field whose data fit its cells exactly skips this whole branch: its
            // data were read from the screen above, and text from covered controls would overwrite
            // them.
            other->destroy();
        } else if (!(charMode && field->width == field->datalen)) {
            // A control that starts at or above and at or left of the field passes on its colours.
            // Where several do, the last one found decides.
            if (field->row >= other->row && field->column >= other->column)
                base = other->normalAttribute;
            // The key of a control starting on the same cell is remembered as previousKeyCode;
            // layoutFieldControls may give it back to a field that names no key.
            if (field->row == other->row && field->column == other->column)
                previousKey = other->keyCode;
            // Kinds of any size can change their data length when taken over. The others need the
            // same shown width and the same data length, because their old block stays in use.
            const bool qualifies =
                wholeArea || (other->fieldlen == field->width && other->dataCapacity == field->datalen);
            // Compared with the place and not with the field, so that a widened combo box or a
            // field moved to column 0 finds its earlier control again.
            const bool sameCells = other->row == place.row && other->column == place.column &&
                                   other->width == place.width && other->height == place.height;
            if (qualifies && sameCells && typesCompatible(other->controlType, field->controlType)) {
                reused = other;
                break;
            }
            // Same cells but a kind that cannot be carried over: the new control starts with the
            // old one's text. The old control stays for now; mergeWithExisting cuts or destroys it
            // when the field is laid out.
            if (qualifies && sameCells) {
                takeTextOf(data, field->datalen, other);
                break;
            }
            // Two fields of one statement may not share cells this way, whereas a control left by
            // an earlier statement just lends its text.
            if (belongsToEarlierField(other, firstField, earlierEnd)) {
                ZV_FREE(data);
                return ERR_FIELD_OVERLAP;
            }
            lendShownText(data, field->datalen, other, fieldStart, other->row * columns + other->column);
        }
        other = next ? findControlInArea(place.number, place.row, place.column, place.width, place.height, charMode,
                                         next, place.columns)
                     : nullptr;
    }
    if (reused) {
        if (belongsToEarlierField(reused, firstField, earlierEnd)) {
            ZV_FREE(data);
            return ERR_FIELD_OVERLAP;
        }
        field->fieldData = reused;
        // The old key has to be saved before setKeyCode replaces it, or layoutFieldControls could
        // not restore it.
        reused->previousKeyCode = reused->keyCode;
        reused->setKeyCode(field->keyValue);
        reused->controlType = field->controlType;
        reused->fitToText = false;
        // The control may have been one piece of a split caption. It now stands for a whole field,
        // so its links to the other pieces go.
        reused->unlinkChain();
        if (wholeArea) {
            // The text moves into the new block before the old block is freed, as the new field
            // may have another data length.
            takeTextOf(data, field->datalen, reused);
            ZV_FREE(reused->data);
            reused->data = data;
            reused->dataCapacity = field->datalen;
            reused->fieldlen = field->width;
        } else {
            // With equal lengths the control keeps its own block and so its text; the new one is
            // not needed.
            ZV_FREE(data);
        }
        // Read before applyFieldAttribute, which may change the attribute this looks at.
        const bool wasInvisible = reused->normalAttribute.flags & ATTR_I;
        reused->applyFieldAttribute(window, field, base, false);
        const int32_t alignment = alignmentFor(field->formatFlags, field->controlType);
        const bool alignmentChanged = alignment != reused->alignment;
        reused->alignment = alignment;
        reused->isProtected = field->fieldFlags & FIELD_PROTECTED;
        const bool visibilityChanged =
            isTextType(field->controlType) && wasInvisible != static_cast<bool>(field->attribute.flags & ATTR_I);
        // A change of alignment or, for text kinds, of the ATTR_I flag is not made on the native
        // control in place: it is hidden here and comes back through the later showControl.
        // Otherwise only its enabled state is brought up to date.
        if (visibilityChanged || alignmentChanged)
            reused->hideFieldControl();
        else
            reused->refreshInputEnabled();
        return 0;
    }
    // From here on the control holds the data block. The place gives its cells while field->width
    // gives the shown length, and the two differ for a combo box (12 cells for a length of 10).
    auto* control = new LinkedScreenControl(place.screenWindow, place.number, place.row, place.column, place.width,
                                            place.height, field->width, field->datalen, field->keyValue,
                                            field->controlType, data, charMode,
                                            alignmentFor(field->formatFlags, field->controlType),
                                            field->startCursorPos, false);
    control->applyFieldAttribute(window, field, base, charMode);
    control->previousKeyCode = previousKey;
    control->isProtected = field->fieldFlags & FIELD_PROTECTED;
    field->fieldData = control;
    return 0;
}

int createScreenControl(ufcb* window, cfld* firstField, cfld* field, bool charMode)
{
    // The field itself ends the range of earlier fields, so a control it already has from a
    // previous run of the statement does not count as an overlap.
    return createControlAfter(window, firstField, field, field, charMode);
}

int createInitScreenControl(ufcb* window, cfld* firstField, cfld* field, bool charMode)
{
    const int result = createScreenControl(window, firstField, field, charMode);
    if (result == 0)
        field->fieldData->showControl(window);
    return result;
}

int createInitCompanionControl(ufcb* window, cfld* firstField, cfld* owner, cfld* companion)
{
    // The range ends after the owner, so the owner counts as an earlier field and a companion
    // lying on its cells is an overlap error. The companion may be held outside the statement's
    // array.
    const int result = createControlAfter(window, firstField, owner + 1, companion, false);
    if (result == 0)
        companion->fieldData->showControl(window);
    return result;
}

int createButtonRowControl(cfld* firstField, cfld* field)
{
    // The button row has no window record, so no bounds, colours or text are taken over: what the
    // span covers is destroyed, unless an earlier field of the same statement put it there.
    for (LinkedScreenControl* other = findControlInArea(BUTTON_ROW_WINDOW, field->row, field->column, field->width,
                                                        1, true, nullptr);
         other;) {
        if (belongsToEarlierField(other, firstField, field))
            return ERR_FIELD_OVERLAP;
        LinkedScreenControl* next = other->nextLinkedControl();
        other->destroy();
        other = next ? findControlInArea(BUTTON_ROW_WINDOW, field->row, field->column, field->width, 1, true, next)
                     : nullptr;
    }
    field->fieldData = new LinkedScreenControl(nullptr, BUTTON_ROW_WINDOW, field->row, field->column, field->width,
                                               1, field->width, field->datalen, field->keyValue, field->controlType,
                                               nullptr, true, alignmentFor(field->formatFlags, field->controlType),
                                               field->startCursorPos, false);
    return 0;
}

// ---- fitting a field in --------------------------------------------------------------------------

namespace {

// What a new field's control does to another control under it: taken over
// in its place (the other is returned), or cut or removed.
ScreenControl* mergeWithExisting(ufcb* window, ScreenControl* control, cfld* firstField, cfld* field, bool charMode)
{
    const int32_t columns = window ? window->ufwinsize.column : 0;
    LinkedScreenControl* other = findOverlappingControl(control, control->commandMode, nullptr, columns);
    while (other) {
        LinkedScreenControl* next = other->nextLinkedControl();
        // Taking over asks for the same cells, data capacity and a compatible kind, and that no
        // earlier field of this statement shows itself by the control.
        if (!charMode && other->dataCapacity == control->dataCapacity && other->row == control->row &&
            other->column == control->column && other->width == control->width &&
            other->height == control->height && typesCompatible(other->controlType, control->controlType) &&
            !belongsToEarlierField(other, firstField, field)) {
            other->unlinkChain();
            ZV_FREE(other->data);
            other->data = control->data;
            // The block has changed hands. Without this null both controls would hold it when
            // layoutFieldControls destroys the new one.
            control->data = nullptr;
            other->alignment = control->alignment;
            other->setKeyCode(control->keyCode);
            other->fitToText = control->fitToText;
            other->captionRoom = control->captionRoom;
            other->normalAttribute = control->normalAttribute;
            return other;
        }
        if (!belongsToEarlierField(other, firstField, field)) {
            // A control with a native control loses just the columns now covered; one without goes
            // as a whole. Those of the statement's earlier fields are left alone.
            if (other->nativeControl)
                other->nativeControl->cutColumns(control->column, control->width);
            else
                other->destroy();
        }
        other = next ? findOverlappingControl(control, control->commandMode, next, columns) : nullptr;
    }
    return control;
}

enum CellKind { CELL_TEXT, CELL_LINE, CELL_UNDERSCORE, CELL_BLANK };

bool isLineDrawing(uint8_t c)
{
    return c >= 176 && c <= 223;
}

// A character that belongs to a word: no blank, blank mark, underscore or
// line drawing.
bool isWordCharacter(uint8_t c)
{
    return c > ' ' && c != '_' && c != 5 && !isLineDrawing(c);
}

// A lone underscore between two letters of a word ("p_wide") is a letter
// of that word: cut out into a piece of its own, it stood in a cell of its
// own, apart from the narrower letter before it.
bool joinsWord(const uint8_t* text, int32_t length, int32_t i)
{
    // In "p_wide" the underscore at 1 has a letter on both sides and joins them. In "a__b" neither
    // does, as each has the other underscore for a neighbour, and one at either end of the text
    // does not either.
    return i > 0 && i + 1 < length && isWordCharacter(text[i - 1]) && isWordCharacter(text[i + 1]);
}

// The kind of the character at i, run: the kind of the run so far.
CellKind classifyCaptionCell(const uint8_t* text, int32_t length, int32_t i, CellKind run, bool runStarted)
{
    const uint8_t c = text[i];
    if (isLineDrawing(c))
        return CELL_LINE;
    if (c == '_' && Clientfieldsconfig.fieldBreakUnderscore && !joinsWord(text, length, i))
        return CELL_UNDERSCORE;
    if (c == 5)
        return CELL_BLANK;
    const int32_t minimum = Clientfieldsconfig.fieldBreakMinSpaces;
    // A minimum of 0 turns splitting at blanks off. With 2, the gap in "Ab  Cd" is blank: at index
    // 2 two blanks follow one another.
    if (c == ' ' && minimum != 0) {
        // Inside a blank run the count ahead gets smaller: the last blank of that gap counts 1,
        // below the minimum, and would be text again without this test.
        if (runStarted && run == CELL_BLANK)
            return CELL_BLANK;
        int32_t blanks = 0;
        while (i + blanks < length && text[i + blanks] == ' ')
            blanks++;
        if (blanks >= minimum)
            return CELL_BLANK;
    }
    return CELL_TEXT;
}

// A stretch of caption characters of one kind on one row, start being an index into the whole
// text. A mixed run is one on the last row that goes on past the control's cells through
// characters of other kinds; it is treated as text.
struct CaptionRun {
    int32_t start = 0, length = 0, row = 0;
    CellKind kind = CELL_TEXT;
    bool mixed = false;
};

}  // namespace

void splitCaption(ufcb* window, cfld* field)
{
    ScreenControl* control = field->fieldData;
    if (!control || control->width <= 0)
        return;
    // This points into the control's own data, so the control must live until the pieces have
    // copied their parts.
    const uint8_t* text = control->dataBytes();
    const int32_t length = control->dataLength();
    std::vector<CaptionRun> runs;
    for (int32_t i = 0; i < length;) {
        CaptionRun run;
        run.start = i;
        // Text beyond the control's cells counts to its last row: with 10 columns and 2 rows,
        // index 25 is on row 1, not 2.
        run.row = minOf(i / control->width, control->height - 1);
        run.kind = classifyCaptionCell(text, length, i, CELL_TEXT, false);
        const bool lastRow = run.row == control->height - 1;
        const int32_t rowEnd = (run.row + 1) * control->width;
        int32_t j = i + 1;
        // A run ends at its row's end or where the kind changes. On the last row neither ends it
        // once it is past the last cell; it then takes the rest of the text, so that no piece
        // starts outside the control.
        while (j < length) {
            if (!lastRow && j >= rowEnd)
                break;
            const CellKind kind = classifyCaptionCell(text, length, j, run.kind, true);
            if (kind != run.kind) {
                if (!lastRow || j < rowEnd)
                    break;
                run.mixed = true;
            }
            j++;
        }
        run.length = j - i;
        runs.push_back(run);
        i = j;
    }
    if (runs.empty())
        return;
    const auto runType = [](const CaptionRun& run) { return run.kind == CELL_LINE && !run.mixed ? CONTROL_LINE_DRAW
                                                                                                 : CONTROL_LABEL; };
    const auto runKind = [](const CaptionRun& run) { return run.mixed ? CELL_TEXT : run.kind; };
    // The length of a text run without its trailing blanks when it then
    // ends in a colon, else 0. Such a label takes the blanks after it to its
    // row's end as well and stands at their right, so that the colon is in
    // the last cell before the field it names and a column of such labels,
    // written with one width, has its colons in one column.
    const auto colonLabelLength = [&](const CaptionRun& run) -> int32_t {
        if (runKind(run) != CELL_TEXT || runType(run) != CONTROL_LABEL || Clientfieldsconfig.noLabelColonAlign)
            return 0;
        int32_t end = run.start + run.length;
        while (end > run.start && text[end - 1] == ' ')
            end--;
        // "Name:  " gives 5; a run of blanks or one without a closing colon gives 0.
        return end > run.start && text[end - 1] == ':' ? end - run.start : 0;
    };
    // A caption that is one text run stays in the control it has, so no pieces are made and its
    // native control is kept.
    if (runs.size() == 1 && runKind(runs[0]) == CELL_TEXT && runType(runs[0]) == control->controlType) {
        if (control->controlType == CONTROL_LABEL) {
            control->fitToText = true;
            if (const int32_t shown = colonLabelLength(runs[0]); shown > 0 && runs[0].row == 0) {
                control->alignment = ALIGN_RIGHT;
                // The trailing blanks leave the counted length, since with them right alignment
                // would put blanks instead of the colon in the last cell.
                setCountedLength(control->data, shown);
            }
        }
        return;
    }
    ScreenControl* first = nullptr;
    for (size_t r = 0; r < runs.size(); r++) {
        const CaptionRun& run = runs[r];
        const int32_t column = run.start - run.row * control->width;
        // A run that goes past the last row's end gets the cells left on that row, while its data
        // keep the full run.
        int32_t cells = maxOf(minOf(control->width - column, run.length), 1);
        const CellKind kind = runKind(run);
        const int32_t type = runType(run);
        int32_t alignment = control->alignment;
        int32_t length = run.length;
        size_t blanksTaken = 0;
        if (const int32_t shown = colonLabelLength(run); shown > 0) {
            alignment = ALIGN_RIGHT;
            length = shown;
            // Blanks up to the row's end are the label's own room; blanks
            // before more on the row stay a piece of their own.
            size_t n = r + 1;
            int32_t blankCells = 0;
            while (n < runs.size() && runs[n].row == run.row && runKind(runs[n]) == CELL_BLANK)
                blankCells += runs[n++].length;
            // The blanks are taken when nothing else follows on the row. For "Name:" and 7 blanks
            // in 12 columns the label gets all 12 cells, with the colon in column 11. In "Name:
            // X" it keeps 5 cells and the blanks become a piece.
            if (n == runs.size() || runs[n].row != run.row) {
                blanksTaken = n - r - 1;
                cells = maxOf(minOf(control->width - column, cells + blankCells), 1);
            }
        }
        // Blank and underscore pieces are filled with four characters for each cell, so a run of 5
        // underscores holds 20 while its width stays 5 cells.
        const int32_t capacity = kind == CELL_TEXT || kind == CELL_LINE ? run.length : run.length * 4;
        auto* piece = new LinkedScreenControl(control->host, control->screenNum, control->row + run.row,
                                              control->column + column, cells, 1, cells, capacity, control->keyCode,
                                              type, nullptr, false, alignment, control->groupNumber,
                                              kind == CELL_TEXT && type == CONTROL_LABEL);
        if (kind == CELL_TEXT || kind == CELL_LINE)
            memcpy(piece->data + 2, text + run.start, static_cast<size_t>(run.length));
        else
            memset(piece->data + 2, kind == CELL_UNDERSCORE ? '_' : ' ', static_cast<size_t>(capacity));
        // A label ending in a colon counts up to the colon although the whole run was copied. The
        // other kinds count their full capacity.
        setCountedLength(piece->data, kind == CELL_TEXT ? length : capacity);
        piece->normalAttribute = control->normalAttribute;
        piece->highlightAttribute = control->highlightAttribute;
        piece->isProtected = control->isProtected;
        if (kind == CELL_TEXT) {
            // The blanks after the text on its row are the field's room for it.
            int32_t room = cells;
            for (size_t n = r + 1; n < runs.size() && runs[n].row == run.row && runKind(runs[n]) == CELL_BLANK; n++)
                room += runs[n].length;
            // The cap also takes care of blanks counted twice: a colon label that took its 7
            // blanks has 12 cells already, the loop makes that 19, and the row leaves 12.
            piece->captionRoom = minOf(room, control->width - column);
        }
        if (first)
            first->appendChainedControl(piece);
        else
            first = piece;
        // Blank runs that became part of the label get no piece of their own.
        r += blanksTaken;
    }
    // Only now, with text, attributes and key copied into the pieces, can the whole caption go.
    // The field then holds the first piece, from which the others are reached through the chain.
    control->destroy();
    field->fieldData = first;
}

// The steps depend on their order: the key is settled first so that pieces copy it, the caption is
// split, each piece is merged with what lies under it, and what remains is shown. A control
// created before this call may be destroyed in it, so field->fieldData has to be read again
// afterwards.
void layoutFieldControls(ufcb* window, cfld* firstField, cfld* field, bool charMode, int statementKind)
{
    ScreenControl* control = field->fieldData;
    if (!control)
        return;
    // A field without a key takes the one its cells had before, in GUI mode and when it has text
    // to show; for statement kind 2 a blank text will do.
    if (guiMode() && field->keyValue == 0 && control->previousKeyCode != 0 &&
        (control->trimmedDataLength() > 0 || statementKind == 2)) {
        field->keyValue = control->previousKeyCode;
        control->setKeyCode(control->previousKeyCode);
    }
    if (control->controlType == CONTROL_LABEL && (statementKind == 1 || (field->fieldFlags & FIELD_STORED)))
        splitCaption(window, field);
    for (ScreenControl* piece = field->fieldData; piece;) {
        // Both neighbours are read before the merge, because unlinkChain and destroy take the
        // piece out of the chain. The control kept in its place is then linked between them.
        ScreenControl* previous = piece->previousChainedControl();
        ScreenControl* next = piece->nextChainedControl();
        ScreenControl* kept = mergeWithExisting(window, piece, firstField, field, charMode);
        if (kept != piece) {
            piece->unlinkChain();
            if (field->fieldData == piece)
                field->fieldData = kept;
            piece->destroy();
            if (previous)
                previous->appendChainedControl(kept);
            if (next)
                kept->appendChainedControl(next);
        }
        piece = next;
    }
    // Pieces fitted to their text are shown in a pass of their own before any piece is painted.
    // The next loop calls showControl on them again, so that call has to bear repeating.
    for (ScreenControl* piece = field->fieldData; piece; piece = piece->nextChainedControl())
        if (piece->fitToText)
            piece->showControl(window);
    for (ScreenControl* piece = field->fieldData; piece; piece = piece->nextChainedControl()) {
        piece->showControl(window);
        piece->paintFieldAttributes(window, field->attribute);
        if (!piece->isMultiData())
            piece->showFieldData(window);
    }
}

// ---- services on a field's control ------------------------------------------------------------

RowCol fieldCursorPosition(ufcb* window, cfld* field, bool zeroBased)
{
    ScreenControl* control = field->fieldData;
    RowCol cell;
    if (control) {
        cell = control->cellOfIndex(window, field->cursorPos);
        if (control->nativeControl)
            control->nativeControl->cursorCell(&cell, zeroBased);
    }
    // One is added after the native control has had its say, so callers asking for counts from 1
    // get 1, 1 for the first cell, and also for a field without a control if RowCol starts at 0,
    // 0.
    if (!zeroBased) {
        cell.row++;
        cell.column++;
    }
    return cell;
}

// Takes the cursor and mark from the native control's selection into the field. A result of 0 can
// mean the first position or that there is no text entry to ask; in the latter case
// field->cursorPos is left as it was.
int32_t fieldCursorAtCell(ufcb*, cfld* field)
{
    ScreenControl* control = field->fieldData;
    if (!control || !control->nativeControl ||
        !controlKindHas(control->controlType, KIND_EDITS_TEXT))
        return 0;
    auto* entry = dynamic_cast<wxTextEntry*>(control->nativeControl->asWindow());
    if (!entry)
        return 0;
    long from = 0, to = 0;
    entry->GetSelection(&from, &to);
    auto* text = dynamic_cast<zvNativeTextControl*>(control->nativeControl);
    const int32_t anchor = text ? text->dragAnchorPosition() : -1;
    // The cursor is the end of the selection away from where the drag began. For a selection 3 to
    // 7 with anchor 7 the cursor is 3 and the mark 7; with anchor 3, or -1 for none, the cursor is
    // 7 and the mark 3.
    const int32_t cursor = static_cast<int32_t>(anchor != to ? to : from);
    const int32_t other = static_cast<int32_t>(cursor == to ? from : to);
    field->cursorPos = cursor;
    control->setMarkSilently(other, cursor);
    return cursor;
}

void focusFieldControl(ufcb*, cfld* field)
{
    ScreenControl* control = field->fieldData;
    if (control && control->nativeControl)
        setFocusTarget(control->nativeControl->asWindow());
    else
        focusWindowOf(textWin);
}

int translateFieldKey(ufcb* window, cfld* field, int32_t keyCode, int32_t* result)
{
    ScreenControl* control = field->fieldData;
    if (!control || !control->nativeControl)
        return 0;
    return control->nativeControl->translateKey(window, field, keyCode, result);
}

int afterFieldInput(ufcb* window, cfld* field, cfld* nextField, int32_t* keyCode, int32_t* result)
{
    ScreenControl* control = field->fieldData;
    if (!control || !control->nativeControl)
        return 0;
    return control->nativeControl->afterInput(window, field, nextField, keyCode, result);
}

// The first ampersand of a run becomes three and each one after it two: "A&B" turns into "A&&&B"
// and "A&&B" gets five. The test looks at the source text, not at what was written out.
std::string toolTipText(const char* text)
{
    std::string out;
    bool afterAmpersand = false;
    for (const char* p = text; *p; p++) {
        if (*p == '&')
            out += afterAmpersand ? "&&" : "&&&";
        else
            out += *p;
        afterAmpersand = *p == '&';
    }
    return out;
}

void setFieldToolTip(ufcb*, cfld* field, const char* text)
{
    ScreenControl* control = field->fieldData;
    if (!control || !control->nativeControl || !text)
        return;
    const wxString tip = bytesToWx(toolTipText(text).c_str());
    // A split caption gets the tip on each of its pieces. A wxWindow owns the tip set on it, so
    // every piece needs an object of its own.
    for (ScreenControl* piece = control; piece; piece = piece->nextChainedControl())
        if (piece->nativeControl)
            piece->nativeControl->asWindow()->SetToolTip(new wxToolTip(tip));
}

zvNativeControl* findNativeControlAt(int32_t screenNum, int32_t row, int32_t column)
{
    if (!guiMode())
        return nullptr;
    for (zvSizedArea* area : mainControlContainer()->areas()) {
        auto* native = dynamic_cast<zvNativeControl*>(area);
        // Windows and tab containers are no field's: a search for a field's
        // control must never hand one out to be cut or replaced.
        if (!native || native->screenNumOf() != screenNum || isWindowFrameType(native->controlTypeOf()))
            continue;
        int32_t r = 0, c = 0, w = 0, h = 0;
        native->cellRectangle(&r, &c, &w, &h);
        // Only the control's first cell matches; a cell further inside it finds nothing.
        if (r == row && c == column)
            return native;
    }
    return nullptr;
}

int searchLinkedGrid(ufcb* window, cfld* field)
{
    if (!guiMode() || !(field->formatFlags & FORMAT_SEARCH) || !field->fieldData)
        return 0;
    auto* target = dynamic_cast<zvNativeMultiCellControl*>(
        findNativeControlAt(window->ufnbr, field->searchRow, field->searchColumn));
    // The cast gives null both when no control starts at the cell and when the one there is not a
    // multi-cell control, so one test covers both.
    if (!target)
        return ERR_SEARCH_TARGET;
    const ScreenControl* control = field->fieldData;
    return target->searchSortedColumn(std::string(reinterpret_cast<const char*>(control->dataBytes()),
                                                  static_cast<size_t>(maxOf(control->dataLength(), 0))));
}

bool goToFieldCell(cfld* field, int32_t subscript)
{
    ScreenControl* control = field->fieldData;
    auto* cells = control ? dynamic_cast<zvNativeMultiCellControl*>(control->nativeControl) : nullptr;
    if (!cells)
        return false;
    cells->goToCell(subscript);
    return true;
}

void showFieldHelpText(ufcb* window, const char* text, int32_t length, int32_t width)
{
    if (!guiMode()) {
        std::vector<char> counted(static_cast<size_t>(maxOf(length, 0)) + 2);
        setCountedLength(counted.data(), maxOf(length, 0));
        if (length > 0)
            memcpy(counted.data() + 2, text, static_cast<size_t>(length));
        screenPrint(window, SCREEN_PRINT_COUNTED_ATTRIBUTE, RowCol(0, 0),
                    {.text = counted.data(), .count = length, .attribute = &window->ufattr});
        return;
    }
    int32_t line = 0, start = 0;
    for (int32_t i = 0; i <= length; i++) {
        if (i < length && text[i] != '\n')
            continue;
        if (i > start)
            showHelpLine(window, line, text + start, i - start, width);
        line++;
        start = i + 1;
    }
}

// No field holds this control, so nothing here returns it to the caller; later it is found by the
// cells it lies on, as other linked controls are.
void showHelpLine(ufcb* window, int32_t lineNumber, const char* text, int32_t length, int32_t width)
{
    auto* control = new LinkedScreenControl(liveScreenWindow(window->ufscreenWindow), window->ufnbr, lineNumber, 0,
                                            width, 1, width, length, 0, CONTROL_LABEL, nullptr, false, ALIGN_LEFT,
                                            -1, true);
    memcpy(control->data + 2, text, static_cast<size_t>(maxOf(length, 0)));
    setCountedLength(control->data, maxOf(length, 0));
    control->showControl(window);
    control->paintFieldAttributes(window, window->ufattr);
    control->showFieldData(window);
}

// The block takes whole rows at the bottom of the window, at least one and
// at most the window's; a longer text is cut at the window's last cell.
void showCommandLineText(ufcb* window, const char* text, int32_t length, int32_t scrollFirst)
{
    if (!window)
        return;
    const int32_t columns = maxOf(window->ufwinsize.column, 1);
    const int32_t windowRows = maxOf(window->ufwinsize.row, 1);
    // In a window of 25 rows and 80 columns at most 2000 characters remain. A null text counts as
    // length 0, which also keeps it out of the copy below.
    length = text ? clampBetween(0, windowRows * columns, length) : 0;
    // Rounded up: 81 characters in 80 columns take 2 rows, and an empty text still takes 1.
    const int32_t rows = maxOf((length + columns - 1) / columns, 1);
    const int32_t cells = rows * columns;
    // One scroll for each row of the block, before the block is placed, so that the window's
    // bottom rows move up instead of being covered.
    if (scrollFirst)
        for (int32_t k = 0; k < rows; k++)
            screenCommand(window, SCREEN_SCROLL_UP);
    const int32_t top = windowRows - rows;
    // The search starts afresh after each removal and relies on destroy taking the control out of
    // what findControlInArea looks through.
    while (LinkedScreenControl* covered = findControlInArea(window->ufnbr, top, 0, columns, rows, true, nullptr))
        covered->destroy();
    auto* block = new LinkedScreenControl(nullptr, window->ufnbr, top, 0, columns, rows, cells, cells, 0,
                                          CONTROL_PLAIN, nullptr, true, ALIGN_LEFT, -1, false);
    // A field that later lies on these cells takes the window's colours
    // from it, as from the window.
    block->setAttributes(window->ufattr);
    if (length > 0)
        memcpy(block->data + 2, text, static_cast<size_t>(length));
    setCountedLength(block->data, length);
    block->showControl(window);
    block->showFieldData(window);
}

// The step on every native control of the screen, in GUI mode.
static void forEachNativeControl(void (zvNativeControl::*step)())
{
    if (!guiMode())
        return;
    for (zvSizedArea* area : mainControlContainer()->areas())
        if (auto* native = dynamic_cast<zvNativeControl*>(area))
            (native->*step)();
}

void endNativeInput()
{
    forEachNativeControl(&zvNativeControl::disableInput);
}

void applyNativeEnabledStates()
{
    forEachNativeControl(&zvNativeControl::applyEnabledLook);
}
