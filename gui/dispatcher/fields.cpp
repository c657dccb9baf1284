// fields.cpp - the FIELDS and LINPUT entries of the screen side.
//
// A FIELDS statement parses its specifications into one field block per
// value, binds the values of the argument list to the fields, gives each
// field its control and draws it; for input it moves from field to field by
// the exit codes of the field editor (fieldedit.cpp) and stores what changed
// into the variables, which go back to the program with the reply. A line
// input edits one multi-line field on the window's bottom rows, shown by a
// screen control in the character cells, with the same editor.
#include "gui/dispatcher/fields.h"
#include "gui/windows/clickorder.h"
#include "link/attributes.h"
#include "link/keyrequests.h"
#include "link/screenactions.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <wx/window.h>

#include "core/basic.h"
#include "core/common.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/process.h"
#include "core/scanning.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "gui/windows/buttonrow.h"
#include "gui/windows/controlfactory.h"
#include "gui/windows/fieldedit.h"
#include "gui/windows/fieldhelp.h"
#include "gui/models/fieldspec.h"
#include "gui/controls/fieldvalues.h"
#include "gui/windows/keyboard.h"
#include "gui/models/keyqueue.h"
#include "gui/windows/mainframe.h"
#include "gui/controls/multidata.h"
#include "gui/controls/nativecontrol.h"
#include "gui/windows/screenaction.h"
#include "gui/controls/screencontrol.h"
#include "gui/windows/screenservices.h"
#include "gui/windows/statusbar.h"
#include "gui/windows/windowframe.h"
#include "gui/models/textgrid.h"
#include "link/fieldsconfig.h"
#include "link/operands.h"
#include "link/remote.h"
#include "screen/controltypes.h"
#include "screen/keyspec.h"

// ---- FIELDS ------------------------------------------------------------------

// The screen side's state between the steps of one statement.
static bool anyTabStop = false;   // some field is a tab stop: Tab and Shift+Tab visit only those
static bool clickPending = false; // a single click was handled; a double click counts after it
static ufcb helpWindowUnit;       // the unit helpWindow points at while a help text names a window
// The field help box of the field being edited, while the input waits; its
// saved cells go with the screen when the process ends there (the window
// closed under the input).
static ufcb* fieldHelpBox = nullptr;

namespace {

enum : int32_t {
    SOFLOW_IGNORED = -3,
    HIGHLIGHT_FLAGS = ATTR_HILITE | ATTR_FG_WINDOWS | ATTR_BG_WINDOWS,
    SUNKEN_FLAG = ATTR_SUNKEN,
    S36_INPUT_ROW = 23,
    UNBOUND = -1,
};

bool guiMode()
{
    return Clientfieldsconfig.guiFlags & GUI_ON;
}

bool underSelect()
{
    return Clientinputstate.inputKind != 0;
}

bool isProtected(const cfld& block)
{
    return block.fieldFlags & FIELD_PROTECTED;
}

bool fieldIsMultiDataBlock(const cfld& block)
{
    return fieldIsMultiData(block.controlType, block.listOperation);
}

// A field shown by a control that takes several values (a combo box without
// a list operation too): its values go to the control and come back from it
// through the control's own operations.
bool hasMultiDataControl(const cfld& block)
{
    return isMultiDataType(block.controlType);
}

int printMultiData(ufcb* window, cfld& block, int flags)
{
    return fieldIsMultiDataBlock(block) ? fieldPrintLeadingAttribute(window, &block)
                                        : fieldPrintValues(window, &block, flags);
}

int inputMultiData(ufcb* window, cfld& block)
{
    return fieldIsMultiDataBlock(block) ? fieldInputLeadingAttribute(window, &block) : fieldInputValues(window, &block);
}

// The strings of a string value: its elements, stride bytes apart.
struct StringElements {
    const uint8_t* data = nullptr;
    int32_t stride = 0;
    int32_t count = 0;
};

StringElements stringElementsOf(dictEntry* value)
{
    StringElements elements;
    if (!value || !value->isString())
        return elements;
    uint8_t* data;
    dictEntryData(value, &data, &elements.stride, &elements.count);
    elements.data = data;
    elements.count = data ? maxOf(elements.count, 0) : 0;
    return elements;
}

// The argument list's values: the elements of its variables.
int32_t countValues(const Operand* begin, const Operand* end)
{
    int64_t count = 0;
    for (const Operand* p = begin; p < end; p++)
        if (!p->isCode())
            count += maxOf(p->variable()->elementCount(), 0);
    return static_cast<int32_t>(count < 0x7FFFFF ? count : 0x7FFFFF);
}

// A GRID, LIST or combo list that the GUI off leaves out under OPTION 41.
static bool leftOutMultiValue(const cfld& block)
{
    return block.controlType == CONTROL_NONE && (block.formatFlags & multiValueFormatFlags()) &&
           !answeredInCells(block);
}

// The control kind of a parsed field (charMode: drawn in cells). 0, 877 or 878.
int chooseControlType(cfld& block, int flags, bool charMode, int32_t* protectedCount)
{
    const FieldsConfig& c = Clientfieldsconfig;
    const bool select = underSelect();
    block.controlType = CONTROL_PLAIN;
    const uint32_t format = block.formatFlags;
    if (Clientinputstate.inputKind == INPUT_KIND_BUTTONS) {
        block.fieldFlags |= FIELD_OWN_ATTRIBUTE;
        return 0;
    }
    if ((format & multiValueFormatFlags()) && select)
        return ERR_LIST_UNDER_SELECT;
    if (charMode) {
        if (!(format & controlKindFormatFlags()))
            return 0;
        if (!c.ignoreGuiControls)
            return ERR_GUI_CONTROL_IN_CHARACTERS;
        // A check box, a radio button and a combo box's text are one text
        // the user answers: they stay character cells the editor takes
        // (Space marks a check box or a radio button). The other kinds have
        // no cells to show in.
        if (!answeredInCells(block)) {
            block.controlType = CONTROL_NONE;
            protectField(&block, protectedCount);
        }
        return 0;
    }
    const int asked = controlKindOfFormat(format);
    if (asked != CONTROL_PLAIN)
        block.controlType = asked;
    else if ((format & FORMAT_COMBO) ||
             (flags != FIELDS_PRINT && !select && !(block.fieldFlags & FIELD_LABEL)))
        block.controlType = CONTROL_INPUT_TEXT;
    else {
        block.controlType = CONTROL_LABEL;
        if (block.attribute.flags & SUNKEN_FLAG)
            block.controlType = flags == FIELDS_PRINT ? CONTROL_PRINT_TEXT : CONTROL_INPUT_TEXT;
        const bool hotText = format & FORMAT_HOT_TEXT;
        if (block.keyValue != 0 && ((format & FORMAT_BUTTON) || (!hotText && c.hotButtons)))
            block.controlType = CONTROL_BUTTON;
    }
    return 0;
}

// Binds one element of a variable to a field. 0, 726, 862 or 873.
int bindElement(cfld& block, dictEntry* variable, int32_t elementIndex, int32_t argumentIndex, int flags)
{
    if (fieldIsMultiDataBlock(block))
        return ERR_MULTI_VALUE_OUT_OF_TURN;
    const bool select = underSelect();
    const int letter = block.formatLetter;
    block.isNumeric = !variable->isString();
    if (block.isNumeric) {
        if (letter == 'V' || letter == 'C')
            return ERR_FIELD_CONVERSION;
        if (block.width <= 0)
            return ERR_FIELD_LENGTH;
        block.formatFlags |= FORMAT_RIGHT;
    } else if (letter == 'N' || letter == 'L' || letter == 'D') {
        return ERR_FIELD_CONVERSION;
    }
    uint8_t* data;
    int32_t elementSize, elementCount;
    dictEntryData(variable, &data, &elementSize, &elementCount);
    uint8_t* element = data + static_cast<int64_t>(elementIndex) * elementSize;
    if (!block.isNumeric) {
        block.stringCapacity = elementSize - 2;
        if (block.datalen < 1) {
            const bool current = flags == FIELDS_PRINT || (flags == FIELDS_RINPUT && select);
            block.datalen = current ? clampBetween(0, block.stringCapacity, static_cast<int32_t>(countedLength(element)))
                                    : block.stringCapacity;
            if (select && block.datalen == 0)
                block.datalen = 1;
            if (block.datalen == 0)
                block.controlType = CONTROL_NONE;
        }
    }
    if (block.width == 0)
        block.width = block.datalen;
    block.value = element;
    block.argumentIndex = argumentIndex;
    block.elementIndex = elementIndex;
    return 0;
}

// Binds the argument list's values to the fields in order: a variable's
// elements to the next fields, a group's variables interleaved, a variable
// or group that meets a GRID, LIST or combo field to it whole. *bound
// receives the fields that have a value, *reached the fields the values
// reached (the bound ones and those the GUI off leaves out). 0, 106, 726,
// 852, 862 or 873.
int bindValues(cfld* blocks, int32_t fieldCount, const Operand* begin, const Operand* end, int flags, int32_t* bound,
               int32_t* reached)
{
    int32_t next = 0;
    *bound = 0;
    *reached = 0;
    for (const Operand* p = begin; p < end;) {
        int32_t groupSize = 1;
        const Operand* first = p;
        if (p->isCode()) {
            groupSize = p->code();
            first = p + 1;
            if (groupSize == 0 || first + groupSize > end) {
                p = first;
                continue;
            }
        }
        const int32_t elements = maxOf(first->variable()->elementCount(), 0);
        for (int32_t k = 1; k < groupSize; k++)
            if (first[k].isCode() || first[k].variable()->elementCount() != elements)
                return ERR_ELEMENT_COUNTS_DIFFER;
        if (next < fieldCount && leftOutMultiValue(blocks[next])) {
            // The values of a list the GUI off leaves out (OPTION 41) go
            // nowhere, as the field shows nothing.
            next++;
        } else if (next < fieldCount && fieldIsMultiDataBlock(blocks[next])) {
            blocks[next].valueCount = groupSize;
            blocks[next].firstArgument = first;
            blocks[next].argumentIndex = static_cast<int32_t>(first - begin);
            next++;
            (*bound)++;
        } else {
            for (int32_t e = 0; e < elements; e++) {
                for (int32_t k = 0; k < groupSize; k++) {
                    const int32_t field = next + e * groupSize + k;
                    Clientinputstate.cnt = minOf(field, fieldCount);
                    if (field >= fieldCount)
                        return ERR_TOO_MANY_VALUES;
                    if (int error = bindElement(blocks[field], first[k].variable(), e,
                                                static_cast<int32_t>(first + k - begin), flags))
                        return error;
                    (*bound)++;
                }
            }
            next += elements * groupSize;
        }
        p = first + groupSize;
    }
    Clientinputstate.cnt = *bound;
    *reached = minOf(next, fieldCount);
    return 0;
}

bool isBound(const cfld& block)
{
    return block.value || block.firstArgument;
}

// A combo-button field's button: a one-cell control after the field in GUI
// mode, the button character in cells otherwise.
int addComboButton(ufcb* window, cfld* blocks, cfld& block, int32_t key, bool charMode)
{
    const int32_t column = block.column + block.width;
    if (charMode) {
        screenCells(window, SCREEN_DROP_BUTTON, RowCol(block.row, column),
                    {.count = 1, .attribute = &block.attribute, .hotSpot = key});
        return 0;
    }
    cfld button;
    button.row = block.row;
    button.column = column;
    button.width = button.datalen = 1;
    button.attribute = block.attribute;
    button.fieldFlags = FIELD_OWN_ATTRIBUTE;
    button.keyValue = key;
    button.controlType = CONTROL_COMBO_BUTTON;
    if (int error = createInitCompanionControl(window, blocks, &block, &button))
        return error;
    if (block.fieldData)
        block.fieldData->appendChainedControl(button.fieldData);
    return 0;
}

// Draws every bound field. 0 or the first error, with the input state's
// cnt naming the field.
int drawFields(ufcb* window, cfld* blocks, int32_t fieldCount, int flags, bool charMode)
{
    const bool buttons = Clientinputstate.inputKind == INPUT_KIND_BUTTONS;
    int32_t drawn = 0;
    for (int32_t i = 0; i < fieldCount; i++) {
        cfld& block = blocks[i];
        if (!isBound(block))
            continue;
        Clientinputstate.cnt = drawn++;
        int32_t comboKey = 0;
        if (block.formatFlags & FORMAT_COMBO) {
            comboKey = block.keyValue;
            block.keyValue = 0;
            block.attribute.flags |= SUNKEN_FLAG;
        }
        int error = buttons ? createButtonRowControl(blocks, &block) : createScreenControl(window, blocks, &block, charMode);
        if (!error && (block.formatFlags & FORMAT_COMBO))
            error = addComboButton(window, blocks, block, comboKey, charMode);
        if (!error && !hasMultiDataControl(block))
            error = formatFieldData(&block, flags);
        if (error)
            return error;
        if (buttons) {
            ScreenControl* control = block.fieldData;
            addButtonRowButton(block.row, block.column, block.width, block.attribute,
                               reinterpret_cast<const char*>(control->dataBytes()), control->dataLength(),
                               block.keyValue, isProtected(block));
        } else {
            layoutFieldControls(window, blocks, &block, charMode, flags);
            if (flags != FIELDS_INPUT && hasMultiDataControl(block))
                if (int shown = printMultiData(window, block, flags))
                    return shown;
        }
    }
    return 0;
}

// The help strings' elements.
std::vector<HelpStringElement> helpElementsOf(dictEntry* help)
{
    std::vector<HelpStringElement> elements;
    const StringElements strings = stringElementsOf(help);
    for (int32_t i = 0; i < strings.count; i++) {
        const uint8_t* counted = strings.data + static_cast<int64_t>(i) * strings.stride;
        const int32_t length = clampBetween(0, maxOf(strings.stride - 2, 0), static_cast<int32_t>(countedLength(counted)));
        elements.push_back({reinterpret_cast<const char*>(counted + 2), length});
    }
    return elements;
}

// A copy of each help entry, NUL-ended, for the editor.
struct HelpTexts {
    std::vector<std::string> copies;
    std::vector<const char*> entries;
    const char* of(int32_t index) const
    {
        return index >= 0 && index < static_cast<int32_t>(entries.size()) ? entries[static_cast<size_t>(index)] : nullptr;
    }
};

int readHelpTexts(dictEntry* help, int32_t fieldCount, HelpTexts* texts)
{
    texts->entries.assign(static_cast<size_t>(fieldCount), nullptr);
    if (!help || fieldCount == 0)
        return 0;
    std::vector<HelpStringElement> elements = helpElementsOf(help);
    std::vector<const char*> pointers(static_cast<size_t>(fieldCount), nullptr);
    if (int error = parseFieldHelp(fieldCount, elements.data(), static_cast<int32_t>(elements.size()), pointers.data()))
        return error;
    // An entry runs to the end of its element at most: copy each to its end.
    texts->copies.resize(static_cast<size_t>(fieldCount));
    for (int32_t i = 0; i < fieldCount; i++) {
        const char* entry = pointers[static_cast<size_t>(i)];
        if (!entry)
            continue;
        for (const HelpStringElement& element : elements) {
            if (entry >= element.text && entry <= element.text + element.length) {
                texts->copies[static_cast<size_t>(i)].assign(entry, static_cast<size_t>(element.text + element.length - entry));
                break;
            }
        }
        texts->entries[static_cast<size_t>(i)] = texts->copies[static_cast<size_t>(i)].c_str();
    }
    return 0;
}

// In GUI mode every help text is its field's tool tip.
int showHelpToolTips(ufcb* window, cfld* blocks, int32_t fieldCount, const HelpTexts& texts)
{
    if (!guiMode())
        return 0;
    for (int32_t i = 0; i < fieldCount; i++)
        if (const char* entry = texts.of(i))
            if (int error = showFieldHelp(window, &blocks[i], entry, nullptr))
                return error;
    return 0;
}

void closeHelpWindow()
{
    if (!helpWindow)
        return;
    screenClearWindow(helpWindow, RowCol(), ScreenArea());
    helpWindow = nullptr;
}

// A help text that names a window shows in that window, when the program
// side knows it as a window file. 0 or the help's error.
int openNamedHelpWindow(ufcb* window, cfld* block, const char* entry)
{
    if (!entry)
        return 0;
    auto help = std::make_unique<FieldHelpText>();
    if (readFieldHelp(entry, true, help.get()) || help->window < 0)
        return 0;
    helpWindowUnit = ufcb();
    if (fetchWindowUnit(help->window, &helpWindowUnit) != 0 || helpWindowUnit.uftype != UFTYPE_WINDOW)
        return 0;
    helpWindow = &helpWindowUnit;
    return showFieldHelp(window, block, entry, &helpWindowUnit);
}

// The code that passes over a protected field in the direction of the last
// movement.
int32_t passingDirection(int32_t code)
{
    switch (code) {
    case EXIT_CTRL_T: case EXIT_NEAREST_RIGHT: case EXIT_TAB: case EXIT_HOME_AT_START: case EXIT_WHEEL_DOWN:
        return EXIT_DOWN;
    case EXIT_BACK_TAB: case EXIT_END_AT_END: case EXIT_WHEEL_UP:
        return EXIT_UP;
    default:
        return code;
    }
}

bool leavesUpward(int32_t code, bool select)
{
    return (!select && code == EXIT_UP) || (select && code == EXIT_CTRL_R) || code == EXIT_WHEEL_UP;
}

bool leavesDownward(int32_t code, bool select)
{
    const bool forward =
        code == EXIT_DOWN || code == EXIT_RIGHT_AT_END || code == EXIT_CTRL_RIGHT || code == EXIT_WHEEL_DOWN;
    return (!select && forward) || (select && code == EXIT_CTRL_T) || code == EXIT_WHEEL_DOWN;
}

void paintHighlight(ufcb* window, cfld& block, const std::vector<Attribute>& highlights, int32_t index)
{
    if (!block.fieldData)
        return;
    Attribute shown;
    if (!highlights.empty()) {
        shown = highlights[static_cast<size_t>(index) < highlights.size() ? static_cast<size_t>(index) : 0];
        shown.flags |= block.attribute.flags & SUNKEN_FLAG;
    } else {
        shown = block.attribute;
        shown.flags |= HIGHLIGHT_FLAGS;
    }
    for (ScreenControl* piece = block.fieldData; piece; piece = piece->nextChainedControl())
        piece->paintFieldAttributes(window, shown);
}

void paintOwnAttribute(ufcb* window, cfld& block)
{
    for (ScreenControl* piece = block.fieldData; piece; piece = piece->nextChainedControl())
        piece->paintFieldAttributes(window, block.attribute);
}

// One field of S36 mode's statement whose fields are all protected: an
// empty C field on the last row that ends input on a change.
int addS36Field(ufcb* window, cfld* blocks, int32_t fieldCount, bool charMode, uint8_t* emptyString)
{
    cfld& block = blocks[fieldCount];
    block = cfld();
    block.row = minOf(S36_INPUT_ROW, maxOf(window->ufwinsize.row - 1, 0));
    block.column = 0;
    block.formatLetter = 'C';
    block.fieldFlags = FIELD_CHANGE_EXIT | FIELD_OWN_ATTRIBUTE;
    block.attribute = window->ufattr;
    block.controlType = charMode ? CONTROL_PLAIN : CONTROL_INPUT_TEXT;
    block.value = emptyString;
    block.argumentIndex = UNBOUND;
    block.datalen = block.width = block.stringCapacity = 1;
    if (int error = createInitScreenControl(window, blocks, &block, charMode))
        return error;
    block.fieldData->showFieldData(window);
    return 0;
}

}  // namespace

bool answeredInCells(const cfld& block)
{
    switch (controlKindOfFormat(block.formatFlags)) {
    case CONTROL_CHECK_BOX: case CONTROL_RADIO: return true;
    case CONTROL_COMBO_BOX: return block.listOperation == LIST_OPERATION_NONE;
    default: return false;
    }
}

bool isExitKeyCode(int32_t code)
{
    return BETWEEN(0, 99, code) || BETWEEN(1000, 10000, code);
}

bool isSelectLetterCode(int32_t code)
{
    return BETWEEN(EXIT_SELECT_LETTER, 512, code);
}

bool isMouseSelectCode(int32_t code)
{
    return code == EXIT_CLICK || code == EXIT_BOX_CLICKED || code == EXIT_CELL_CHOSEN || code == EXIT_ITEM_PICKED ||
           code == 209 || code == 210;
}

bool isPreviousToEndCode(int32_t code)
{
    return code == EXIT_LEFT_AT_START || code == EXIT_CTRL_LEFT;
}

bool fieldIsMultiData(int32_t controlType, int32_t listOperation)
{
    if (controlType == CONTROL_COMBO_BOX && listOperation == LIST_OPERATION_NONE)
        return false;
    return isMultiDataType(controlType);
}

void protectField(cfld* block, int32_t* count)
{
    if (block->fieldFlags & FIELD_PROTECTED)
        return;
    block->fieldFlags |= FIELD_PROTECTED;
    (*count)++;
}

int releaseUnitFieldData(ufcb*)
{
    return 0;
}

int findClickedField(ufcb* window, cfld* blocks, int32_t fieldCount, int32_t* index, int32_t* cursor)
{
    keyRecord& click = terminalKeys.lastKeyRecord;
    if (!click.valid)
        return 0;
    const keyRecord record = click;
    click.valid = 0;
    for (int32_t i = 0; i < fieldCount; i++) {
        cfld& block = blocks[i];
        if (isProtected(block))
            continue;
        for (ScreenControl* piece = block.fieldData; piece; piece = piece->nextChainedControl()) {
            int32_t at = -1;
            if (record.control) {
                if (piece->nativeControl != record.control)
                    continue;
                at = fieldCursorAtCell(window, &block);
            } else {
                const RowCol cell(record.row - window->ufwinorg.row, record.column - window->ufwinorg.column);
                if (!piece->coversCell(cell, window->ufwinsize.column))
                    continue;
                at = minOf(piece->dataIndexAtPosition(cell, window->ufwinsize.column), piece->dataLength());
            }
            *index = i;
            *cursor = Clientfieldsconfig.mouseInField ? maxOf(at, 0) : -1;
            return 1;
        }
    }
    // A control that is no field of the statement (the current field's help
    // box) may lie over one: the field under the click takes it.
    if (!record.control || !record.pointed)
        return 0;
    const wxPoint point(record.screenX, record.screenY);
    for (int32_t i = 0; i < fieldCount; i++) {
        cfld& block = blocks[i];
        if (isProtected(block))
            continue;
        for (ScreenControl* piece = block.fieldData; piece; piece = piece->nextChainedControl()) {
            wxWindow* shown = piece->nativeControl ? piece->nativeControl->asWindow() : nullptr;
            if (!shown || !shown->IsShownOnScreen() || !shown->GetScreenRect().Contains(point))
                continue;
            *index = i;
            *cursor = -1;
            return 1;
        }
    }
    return 0;
}

namespace {

// The 81-entry table of the geometric search: bit 1 admits a candidate for
// code 105 (above), 2 for 106 (below), 4 for 108 (left), 8 for 109 (right).
const uint8_t NAVIGATION_TABLE[81] = {
    5, 5, 5, 5, 5, 0, 0, 0, 0, 5, 5, 5, 5, 5, 0, 0, 0, 0, 4, 4, 4, 4, 4, 0, 0, 0, 0,
    4, 4, 4, 4, 4, 0, 4, 4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8, 8, 8, 0, 0, 8, 8, 8, 8,
    0, 0, 0, 0, 0, 10, 10, 10, 10, 0, 0, 0, 0, 0, 10, 10, 10, 10, 0, 0, 0, 0, 0, 8, 8, 8, 8,
};

int32_t compareOf(int32_t value, int32_t low, int32_t high)
{
    return value < low ? 0 : value < high ? 1 : 2;
}

// The field the geometric search finds from the reference cell, or -1.
int32_t searchNearest(cfld* blocks, int32_t fieldCount, int32_t code, int32_t refRow, int32_t refColumn,
                      int32_t spanWidth)
{
    const int bit = code == EXIT_CTRL_R ? 1 : code == EXIT_CTRL_T ? 2 : code == EXIT_NEAREST_LEFT ? 4 : 8;
    int32_t bestRow = code == EXIT_CTRL_R || code == EXIT_NEAREST_LEFT ? -1 : 999;
    int32_t bestColumn = bestRow;
    int32_t spanEnd = refColumn + spanWidth;
    int32_t found = -1;
    for (int32_t i = 0; i < fieldCount; i++) {
        const cfld& candidate = blocks[i];
        if (isProtected(candidate) && code != EXIT_NEAREST_LEFT)
            continue;
        if ((code == EXIT_CTRL_R || code == EXIT_CTRL_T) && candidate.column + candidate.width <= refColumn)
            continue;
        const int32_t a = compareOf(candidate.row, refRow, refRow + 1);
        const int32_t b = compareOf(candidate.column, refColumn, spanEnd);
        const int32_t c = 2 - compareOf(candidate.row, bestRow, bestRow + 1);
        const int32_t d = 2 - compareOf(candidate.column, bestColumn, bestColumn + 1);
        if (!(NAVIGATION_TABLE[27 * a + 9 * b + 3 * c + d] & bit))
            continue;
        found = i;
        bestRow = candidate.row;
        bestColumn = candidate.column;
        if (code == EXIT_CTRL_R)
            spanEnd = candidate.column + candidate.width;
    }
    return found;
}

int nextTabStop(cfld* blocks, int32_t fieldCount, int32_t index, int32_t step)
{
    for (int32_t n = 1; n <= fieldCount; n++) {
        const int32_t i = ((index + step * n) % fieldCount + fieldCount) % fieldCount;
        if (blocks[i].fieldFlags & FIELD_TAB_STOP)
            return i;
    }
    return index;
}

// INPUT SELECT's letters: the first field after the current one whose text
// matches, else the first at or before it. -1 without a match.
int32_t findSelectLetter(cfld* blocks, int32_t fieldCount, int32_t current, int32_t code)
{
    const int32_t key = asciiUpper(code - EXIT_SELECT_LETTER);
    const bool digit = BETWEEN('0', '9', key);
    auto matches = [&](const cfld& block) {
        if (block.isNumeric || isProtected(block) || !block.fieldData)
            return false;
        const uint8_t* text = block.fieldData->dataBytes();
        for (int32_t k = 0; k < block.fieldData->dataLength(); k++) {
            const int32_t c = asciiUpper(text[k]);
            if (c == key)
                return true;
            if (digit ? BETWEEN('0', '9', c) : BETWEEN('A', 'Z', text[k]))
                return false;
        }
        return false;
    };
    for (int32_t i = current + 1; i < fieldCount; i++)
        if (matches(blocks[i]))
            return i;
    for (int32_t i = 0; i <= current && i < fieldCount; i++)
        if (matches(blocks[i]))
            return i;
    return -1;
}

}  // namespace

int navigateFields(ufcb* window, int32_t fieldCount, cfld* blocks, int32_t* index, int32_t* exitCode, int32_t* cursor)
{
    const bool select = underSelect();
    const int32_t code = *exitCode;
    const int32_t current = clampBetween(0, maxOf(fieldCount - 1, 0), *index);
    *cursor = -1;
    if (fieldCount <= 0)
        return 0;
    auto textEnd = [&](int32_t i) {
        if (!select && isPreviousToEndCode(code) && blocks[i].fieldData)
            *cursor = blocks[i].fieldData->dataLength();
    };
    switch (code) {
    case EXIT_UP: case EXIT_LEFT_AT_START: case EXIT_CTRL_LEFT: case EXIT_WHEEL_UP:
        *index = current == 0 ? fieldCount - 1 : current - 1;
        textEnd(*index);
        return 0;
    case EXIT_DOWN: case EXIT_ADVANCE: case EXIT_RIGHT_AT_END: case EXIT_CTRL_RIGHT: case EXIT_WHEEL_DOWN:
        *index = current == fieldCount - 1 ? 0 : current + 1;
        return 0;
    case EXIT_TAB:
        *index = anyTabStop ? nextTabStop(blocks, fieldCount, current, 1) : (current + 1) % fieldCount;
        return 0;
    case EXIT_BACK_TAB:
        *index = anyTabStop ? nextTabStop(blocks, fieldCount, current, -1) : (current + fieldCount - 1) % fieldCount;
        return 0;
    case EXIT_HOME_AT_START:
        *index = 0;
        return 0;
    case EXIT_END_AT_END:
        if (current == fieldCount - 1 || fieldCount < 2) {
            *cursor = blocks[current].cursorPos;
            return 0;
        }
        *index = fieldCount - 1;
        return 0;
    case EXIT_CTRL_R: case EXIT_CTRL_T: case EXIT_NEAREST_LEFT: case EXIT_NEAREST_RIGHT: {
        const cfld& here = blocks[current];
        RowCol cell = fieldCursorPosition(window, &blocks[current], true);
        if (here.fieldData && cell.column >= here.fieldData->column + here.fieldData->width)
            cell.column = here.fieldData->column + here.fieldData->width - 1;
        int32_t found = searchNearest(blocks, fieldCount, code, cell.row, cell.column, here.width);
        if (found < 0) {
            const bool vertical = code == EXIT_CTRL_R || code == EXIT_CTRL_T;
            const int32_t again = code == EXIT_CTRL_R || code == EXIT_NEAREST_LEFT ? 999 : -1;
            found = searchNearest(blocks, fieldCount, code, vertical ? again : cell.row, vertical ? cell.column : again,
                                  here.width);
        }
        if (found < 0)
            found = code == EXIT_CTRL_R || code == EXIT_NEAREST_LEFT ? fieldCount - 1 : 0;
        *index = found;
        if (code == EXIT_CTRL_R || code == EXIT_CTRL_T)
            *cursor = maxOf(cell.column - blocks[found].column, 0);
        return 0;
    }
    default:
        break;
    }
    if (isMouseSelectCode(code) || code == EXIT_DOUBLE_CLICK) {
        int32_t hit = current, at = -1;
        const bool found = findClickedField(window, blocks, fieldCount, &hit, &at);
        if (found) {
            *index = hit;
            *cursor = at;
        }
        if (code == EXIT_CLICK)
            clickPending = true;
        if (code == EXIT_DOUBLE_CLICK && found) {
            *exitCode = EXIT_ENTER;
            return 1;
        }
        return 0;
    }
    if (isSelectLetterCode(code) && select) {
        const int32_t found = findSelectLetter(blocks, fieldCount, current, code);
        if (found < 0)
            return 0;
        *index = found;
        const uint32_t here = blocks[current].fieldFlags;
        if ((here & FIELD_CHANGE_EXIT) || ((here & FIELD_EXIT) && Clientfieldsconfig.selectXAttribute)) {
            *exitCode = EXIT_ENTER;
            return 1;
        }
        return 0;
    }
    if (!isExitKeyCode(code)) {
        int32_t hit, at;
        if (findClickedField(window, blocks, fieldCount, &hit, &at)) {
            *index = hit;
            *cursor = at;
        }
    }
    return 0;
}

// A changed CHGEXIT field or an EXIT field ends input on every movement:
// the code becomes 0. For the combo button's press such a field first reads
// one more key, whose function key becomes FKEY.
static bool endsOnEveryMove(const cfld& block)
{
    const bool changedChgexit = (block.fieldFlags & (FIELD_CHANGED | FIELD_CHANGE_EXIT)) ==
                                (FIELD_CHANGED | FIELD_CHANGE_EXIT);
    return changedChgexit || (block.fieldFlags & FIELD_EXIT);
}

static int32_t fieldForcesExit(const cfld& block, int32_t code)
{
    if (isSelectLetterCode(code) || !endsOnEveryMove(block))
        return code;
    if (code == 210) {
        int32_t number;
        if (fkeyOfKeyCode(keyboardRoutine(KEYBOARD_NEXT_KEY, 0), &number))
            Clientinputstate.fkey = number;
    }
    return EXIT_ENTER;
}

// Selecting a radio button clears the one of its group selected before. A
// button of the statement whose own change was stored at once has its
// variable stored again, so it follows the data the selection cleared; the
// others are stored when the input ends.
static int storeClearedRadios(ufcb* window, cfld* blocks, int32_t fieldCount, int32_t index)
{
    const cfld& chosen = blocks[index];
    if (controlKindOfFormat(chosen.formatFlags) != CONTROL_RADIO)
        return 0;
    for (int32_t i = 0; i < fieldCount; i++) {
        cfld& other = blocks[i];
        const uint32_t storedChange = FIELD_STORED | FIELD_CHANGED;
        if (i == index || controlKindOfFormat(other.formatFlags) != CONTROL_RADIO || !other.fieldData ||
            other.startCursorPos != chosen.startCursorPos || (other.fieldFlags & storedChange) != storedChange)
            continue;
        if (int error = storeFieldValue(window, &other))
            return error;
    }
    return 0;
}

// The key that ended the edit, when a check box's or a radio button's click
// pushed it: the field that control shows is changed, whichever field the
// input was at. When that is another field already stored, it is stored
// again, so its variable follows the click. The record's mark is taken, so
// the key counts once.
static int takeStateChange(ufcb* window, cfld* blocks, int32_t fieldCount, int32_t current)
{
    keyRecord& record = terminalKeys.lastKeyRecord;
    if (!record.valid || !record.changesState || !record.control)
        return 0;
    record.changesState = false;
    for (int32_t i = 0; i < fieldCount; i++) {
        cfld& block = blocks[i];
        bool shows = false;
        for (const ScreenControl* piece = block.fieldData; piece && !shows; piece = piece->nextChainedControl())
            shows = piece->nativeControl == record.control;
        if (!shows)
            continue;
        const bool stored = block.fieldFlags & FIELD_STORED;
        block.fieldFlags |= FIELD_CHANGED;
        if (i == current || stored)
            if (int error = storeFieldValue(window, &block))
                return error;
        return storeClearedRadios(window, blocks, fieldCount, i);
    }
    return 0;
}

// Edits one field: 0 or an error; *exitCode receives the field's exit code.
// The help key, when the program traps HELP, ends the statement with 5.
int inputOneField(ufcb* window, cfld* blocks, int32_t index, int32_t fieldCount, int32_t cursor,
                  const char* helpText, int waitSeconds, ufcb* helpUnit, bool caret, int32_t* exitCode)
{
    cfld& block = blocks[index];
    for (;;) {
        applyNativeEnabledStates();
        ScreenControl* control = block.fieldData;
        const bool suspend = !underSelect() && control;
        if (suspend)
            control->alignmentSuspended = true;
        if (block.fieldFlags & FIELD_NO_WAIT) {
            *exitCode = EXIT_ENTER;
            return 0;
        }
        int code = EXIT_ENTER;
        // A multi-data control may hand the editor a block of its own.
        cfld* edited = &block;
        int error = fieldInputBlock(window, &block, &edited);
        if (!error)
            error = prepareAndEditField(window, edited, cursor, helpText, waitSeconds, helpUnit, true, caret, &code,
                                        {blocks, fieldCount, index});
        fieldCopyChangedFlag(&block, edited);
        *exitCode = code;
        if (suspend && block.fieldData) {
            block.fieldData->alignmentSuspended = false;
            if (!block.fieldData->nativeControl && block.fieldData->alignment != ALIGN_LEFT)
                block.fieldData->showFieldData(window);
        }
        if (error || Clientinputstate.attention)
            return error;
        if (code == EXIT_HELP && askHelpCondition()) {
            *exitCode = EXIT_ENTER;
            return ERR_HELP_REQUESTED;
        }
        if ((block.fieldFlags & FIELD_CHANGED) && code != EXIT_PASTE_LINES && !hasMultiDataControl(block)) {
            if (int stored = storeFieldValue(window, &block))
                return stored;
            if (int stored = storeClearedRadios(window, blocks, fieldCount, index))
                return stored;
        }
        if (int stored = takeStateChange(window, blocks, fieldCount, index))
            return stored;
        // A grid or list may keep the input for another cell; a field that
        // any move ends leaves, unless the key starts an edit.
        const bool cells = controlKindHas(block.controlType, KIND_OWN_CELLS);
        if (cells && code != EXIT_PASTE_LINES && (code == EXIT_EDIT_CELL || !endsOnEveryMove(block))) {
            int32_t nextCursor = -1;
            if (afterFieldInput(window, &block, nullptr, exitCode, &nextCursor)) {
                cursor = nextCursor;
                continue;
            }
            return 0;
        }
        if (code != EXIT_PASTE_LINES)
            return 0;
        pasteIntoFields(window, blocks, index, fieldCount);
        cursor = block.cursorPos;
    }
}

int inputFields(ufcb* window, int flags, int32_t fieldCount, cfld* blocks, dictEntry* highlights, int waitSeconds,
                int32_t* current, bool charMode, int32_t protectedCount, const char* const* helpTexts)
{
    const FieldsConfig& c = Clientfieldsconfig;
    const InputReadsKeys reading;
    const bool select = underSelect();
    uint8_t emptyString[4] = {0, 0, ' ', 0};
    int32_t count = fieldCount;
    protectedCount = 0;
    for (int32_t i = 0; i < fieldCount; i++)
        protectedCount += isProtected(blocks[i]) ? 1 : 0;
    if (protectedCount >= fieldCount) {
        if (!c.s36Mode) {
            // The statement ends as if Enter had ended it: FKEY reads 0,
            // never the key of the statement before.
            for (int32_t i = 0; i < fieldCount; i++)
                if (blocks[i].controlType == CONTROL_NONE) {
                    Clientinputstate.fkey = EXIT_ENTER;
                    return 0;
                }
            return ERR_NOTHING_TO_INPUT;
        }
        if (int error = addS36Field(window, blocks, fieldCount, charMode, emptyString))
            return error;
        *current = fieldCount;
        count = fieldCount + 1;
    } else if (*current < 0 || *current >= fieldCount) {
        *current = 0;
    }
    std::vector<Attribute> highlightList;
    if (const StringElements strings = stringElementsOf(highlights); strings.count > 0) {
        highlightList.resize(static_cast<size_t>(count));
        int parsed = parseHighlightAttributes(highlightList.data(), strings.data, strings.count, strings.stride, count);
        highlightList.resize(static_cast<size_t>(clampBetween(1, count, parsed)));
    }
    showStatusMode(&c.screenS, select ? "SELECT" : "INPUT");
    int32_t code = EXIT_DOWN;
    int32_t cursor = -1;
    if (Clientinputstate.curfldRequest & CURFLD_EXTRA) {
        int32_t key = Clientinputstate.curfldExtra;
        // A GRID or LIST takes it as the cell or row to start on.
        if (!goToFieldCell(&blocks[*current], key)) {
            if (key == EXIT_FIELD_PLUS || key == EXIT_FIELD_MINUS)
                key = EXIT_DOWN;
            navigateFields(window, count, blocks, current, &key, &cursor);
        }
        Clientinputstate.curfldRequest &= ~CURFLD_EXTRA;
        Clientinputstate.curfldExtra = 0;
    }
    int32_t next = *current;
    int32_t highlighted = -1;
    int32_t passed = 0;
    bool ending = false;
    int error = 0;
    for (;;) {
        if (highlighted >= 0 && highlighted != *current) {
            paintOwnAttribute(window, blocks[highlighted]);
            highlighted = -1;
        }
        closeHelpWindow();
        cfld& block = blocks[*current];
        if (isProtected(block)) {
            if (ending || ++passed > 2 * count)
                break;
            const int32_t before = *current;
            int32_t direction = passingDirection(code);
            navigateFields(window, count, blocks, current, &direction, &cursor);
            if (*current == before) {
                direction = EXIT_DOWN;
                navigateFields(window, count, blocks, current, &direction, &cursor);
            }
            code = direction;
            continue;
        }
        passed = 0;
        if (!(block.fieldFlags & FIELD_CURFLD_ATTRIBUTE) && (!highlightList.empty() || select)) {
            paintHighlight(window, block, highlightList, *current);
            highlighted = *current;
        }
        if (ending)
            break;
        if (block.fieldFlags & FIELD_NO_WAIT) {
            code = EXIT_ENTER;
            break;
        }
        const char* helpText = helpTexts && *current < fieldCount ? helpTexts[*current] : nullptr;
        if ((error = openNamedHelpWindow(window, &block, helpText)))
            break;
        const bool caret = !(select && !highlightList.empty() && !c.selectCursor);
        showFrameContent();
        ufcb helpUnit;
        fieldHelpBox = &helpUnit;
        error = inputOneField(window, blocks, *current, count, cursor, helpText, waitSeconds, &helpUnit, caret, &code);
        fieldHelpBox = nullptr;
        if (helpUnit.ufnbr != 0)
            screenWindowClose(&helpUnit, true);
        if (error || Clientinputstate.attention)
            break;
        cursor = -1;
        if (code == EXIT_DOUBLE_CLICK && !clickPending && !c.floatingSecondClick)
            continue;
        next = *current;
        const bool endsHere = navigateFields(window, count, blocks, &next, &code, &cursor) != 0;
        if (code == EXIT_TIMED_OUT) {
            error = ERR_KEYBOARD_TIMEOUT;
            break;
        }
        if (select && c.selectChangesFields && (code == EXIT_ENTER || isMouseSelectCode(code)))
            *current = next;
        int32_t number;
        if (code == EXIT_ENTER && !c.enterClearsFkey && fkeyOfKeyCode(block.keyValue, &number))
            Clientinputstate.fkey = number;
        if (!endsHere && !isExitKeyCode(code)) {
            const int32_t forced = fieldForcesExit(block, code);
            if (forced != EXIT_ENTER) {
                const bool leaves = (block.fieldFlags & FIELD_LEAVE) &&
                                    ((*current == 0 && leavesUpward(code, select)) ||
                                     (*current == count - 1 && leavesDownward(code, select)));
                if (!leaves) {
                    *current = next;
                    continue;
                }
            }
            code = EXIT_ENTER;
            next = *current;
        }
        ending = true;
    }
    Clientinputstate.nxtfld = next + 1;
    Clientinputstate.curfld = *current + 1;
    if (!error && !Clientinputstate.attention) {
        int32_t stored = 0;
        for (int32_t i = 0; i < count && !error; i++, stored++) {
            cfld& block = blocks[i];
            block.negateNumber = false;   // the statement's last stores keep their sign
            if ((block.fieldFlags & FIELD_STORED) || block.controlType == CONTROL_NONE ||
                block.argumentIndex == UNBOUND)
                continue;
            error = hasMultiDataControl(block) ? inputMultiData(window, block) : storeFieldValue(window, &block);
            if (error)
                *current = i;
        }
        Clientinputstate.cnt = error ? *current : stored;
    } else {
        Clientinputstate.cnt = *current;
    }
    showStatusMode(&c.screenS, "RUN");
    const RowCol cell = fieldCursorPosition(window, &blocks[*current], false);
    Clientinputstate.currow = cell.row;
    Clientinputstate.curcol = cell.column;
    return error;
}

// Runs one [R]INPUT/PRINT FIELDS statement (INPUT SELECT and BUTTONS too):
// parses the specifications, binds the values, draws them and, for input,
// edits the fields and stores what changed into the variables.
int processFields(ufcb* window, int flags, const FieldsValues& given, int waitSeconds, const Operand* argumentsBegin,
                  const Operand* argumentsEnd)
{
    if (!window)
        return ERR_WRONG_FILE_KIND;
    inputstate& state = Clientinputstate;
    const bool buttons = state.inputKind == INPUT_KIND_BUTTONS;
    const bool charMode = !guiMode() || buttons;
    state.cnt = 0;
    anyTabStop = false;
    clickPending = false;
    int32_t startField = (state.curfldRequest & CURFLD_FIELD) ? state.curfldIndex : 0;
    const int32_t values = countValues(argumentsBegin, argumentsEnd);
    const int32_t blockCount = values + (Clientfieldsconfig.s36Mode ? 1 : 0);
    // Held: an input refused in unattended mode ends the process inside
    // the statement, and the blocks own their masks.
    Held<std::vector<cfld>> heldBlocks(ZV_NEW std::vector<cfld>(static_cast<size_t>(maxOf(blockCount, 1))));
    std::vector<cfld>& blocks = *heldBlocks;
    screenUnitFlag(window, false);
    int32_t protectedCount = 0;
    int32_t fieldCount = 0;
    HelpTexts helpTexts;
    int32_t current = 0;
    Attribute savedCurfldAttribute;
    int32_t curfldField = -1;
    int error = 0;
    const StringElements specs = stringElementsOf(given.specifications);
    if (specs.count == 0 && values > 0)
        error = ERR_TOO_MANY_VALUES;
    if (!error) {
        int32_t parsed = 0;
        error = parseFieldSpec(window, blocks.data(), nullptr, specs.data, specs.count, specs.stride, values, &parsed,
                               &protectedCount, &startField, buttonRowCount());
        // CNT: the fields parsed, or the one in error.
        state.cnt = parsed;
    }
    if (!error) {
        fieldCount = state.cnt;
        for (int32_t i = 0; i < fieldCount && !error; i++) {
            cfld& block = blocks[static_cast<size_t>(i)];
            if (flags != FIELDS_INPUT && !(block.fieldFlags & FIELD_OWN_ATTRIBUTE)) {
                block.attribute = defaultInFieldColours(window->ufattr, block.attribute);
                block.fieldFlags |= FIELD_OWN_ATTRIBUTE;
            }
            if (block.fieldFlags & FIELD_TAB_STOP)
                anyTabStop = true;
            state.cnt = i;
            error = chooseControlType(block, flags, charMode, &protectedCount);
        }
    }
    int32_t bound = 0, reached = 0;
    if (!error)
        error = bindValues(blocks.data(), fieldCount, argumentsBegin, argumentsEnd, flags, &bound, &reached);
    if (!error) {
        // A field the GUI off leaves out stays one of the statement's
        // fields: an input of such fields alone ends at once.
        fieldCount = minOf(fieldCount, reached);
        for (int32_t i = 0; i < fieldCount; i++) {
            cfld& block = blocks[static_cast<size_t>(i)];
            if (flags == FIELDS_RINPUT && underSelect() && strchr("VCG", block.formatLetter))
                block.fieldFlags |= FIELD_STORED;
        }
        if (flags != FIELDS_PRINT && (state.curfldRequest & CURFLD_ATTRIBUTE) && BETWEEN(0, fieldCount - 1, startField)) {
            cfld& block = blocks[static_cast<size_t>(startField)];
            savedCurfldAttribute = block.attribute;
            curfldField = startField;
            block.attribute = state.curfldAttribute;
            block.fieldFlags |= static_cast<uint32_t>(state.curfldFlags);
            if (state.curfldValue != -1 && state.curfldValue < block.datalen)
                block.startCursorPos = state.curfldValue;
        }
        // A value that does not fit fails the statement before any field is
        // drawn: the window shows nothing of it.
        for (int32_t i = 0, checked = 0; i < fieldCount && !error && flags != FIELDS_INPUT; i++) {
            const cfld& block = blocks[static_cast<size_t>(i)];
            if (!isBound(block))
                continue;
            state.cnt = checked++;
            error = checkFieldData(&block, flags);
        }
        if (!error)
            error = drawFields(window, blocks.data(), fieldCount, flags, charMode);
    }
    if (!error) {
        state.cnt = bound;
        processPendingEvents();
        error = readHelpTexts(given.help, fieldCount, &helpTexts);
        if (!error)
            error = showHelpToolTips(window, blocks.data(), fieldCount, helpTexts);
    }
    // Input on a window of a tab page shows its page first (no key comes of
    // it: the program, not the user, picked the page).
    if (!error && flags != FIELDS_PRINT)
        tabWindowQuery(window, 1);
    for (int32_t i = 0; !error && flags != FIELDS_PRINT && i < fieldCount; i++)
        if (hasMultiDataControl(blocks[static_cast<size_t>(i)]))
            error = fieldPrepareInput(window, &blocks[static_cast<size_t>(i)]);
    if (!error && flags != FIELDS_PRINT && fieldCount > 0) {
        current = startField;
        error = inputFields(window, flags, fieldCount, blocks.data(), given.highlights, waitSeconds, &current, charMode,
                            protectedCount, helpTexts.entries.data());
        state.curfldRequest = 0;
        if (error) {
            state.fieldError = 1;
            state.curfldIndex = current;
        }
        if (curfldField >= 0) {
            cfld& block = blocks[static_cast<size_t>(curfldField)];
            block.attribute = savedCurfldAttribute;
            paintOwnAttribute(window, block);
        }
    }
    if (error) {
        const int32_t inError = clampBetween(0, maxOf(fieldCount - 1, 0), error && state.fieldError ? current : state.cnt);
        const cfld& block = blocks[static_cast<size_t>(inError)];
        if (block.value && block.argumentIndex != UNBOUND)
            reportFieldErrorElement(block.argumentIndex, block.elementIndex);
    }
    closeHelpWindow();
    screenUnitFlag(window, true);
    screenCommand(window, SCREEN_CLEAR_DROP_BUTTONS);
    if (state.attention)
        error = ERR_INTERRUPTED;
    endNativeInput();
    return error;
}

enum : int { LINPUT_HELP_ANSWER = -10000, LINPUT_KIND_STATEMENT = 1, LINPUT_KIND_HELP_PROMPT = 2, WINDOW_FLAG_BIT = 0x80 };

// The window's state byte keeps the exit code of its last line input in its
// low seven bits, beside the flag bit screen actions own.
static void storeExitCode(ufcb* unit, int code)
{
    Clientinputstate.fkey = code;
    if (unit)
        unit->ufflagByte = static_cast<uint8_t>((unit->ufflagByte & WINDOW_FLAG_BIT) | (code & 0x7F));
}

// The field of a line input: its cells from column `column` of row `row`
// on, row after row of the window.
namespace {
struct LineGeometry {
    int columns;
    int rowOf(const cfld& field, int index) const { return (field.column + index) / columns; }
    int rows(const cfld& field) const { return field.datalen > 0 ? rowOf(field, field.datalen - 1) + 1 : 1; }
};

// The field's cells are drawn as output; the window's output position stays
// where the program's output left it.
struct OutputPositionKept {
    explicit OutputPositionKept(ufcb* u) : unit(u), position(u ? u->ufoutpos : 0) {}
    ~OutputPositionKept()
    {
        if (unit)
            unit->ufoutpos = position;
    }
    ufcb* unit;
    int16_t position;
};

void setLineCursor(ufcb* unit, cfld& field, int index)
{
    field.cursorPos = clampBetween(0, field.fieldData->dataLength(), index);
    field.fieldData->placeCursorAtIndex(unit, minOf(field.cursorPos, maxOf(field.datalen - 1, 0)));
}
}  // namespace

// What an exit code of the field editor does to the line input: true when
// the input ends; otherwise the cursor may have moved and editing goes on.
static bool endsLineInput(ufcb* unit, cfld& field, const LineGeometry& g, int kind, int exitCode)
{
    int row = g.rowOf(field, field.cursorPos) - g.rowOf(field, 0);
    switch (exitCode) {
    case EXIT_HELP:
    case EXIT_TIMED_OUT:
        return true;
    case EXIT_UP:
    case EXIT_WHEEL_UP:
        if (row > 0) {
            setLineCursor(unit, field, field.cursorPos - g.columns);
            return false;
        }
        return kind != LINPUT_KIND_STATEMENT;
    case EXIT_LEFT_AT_START:
    case EXIT_CTRL_LEFT:
        setLineCursor(unit, field, field.datalen - 1);
        return false;
    case EXIT_DOWN:
    case EXIT_RIGHT_AT_END:
    case EXIT_CTRL_RIGHT:
    case EXIT_WHEEL_DOWN:
        if (row < g.rows(field) - 1) {
            setLineCursor(unit, field, field.cursorPos + g.columns);
            return false;
        }
        return kind != LINPUT_KIND_STATEMENT;
    case EXIT_CTRL_R:
        return kind == LINPUT_KIND_HELP_PROMPT;
    case EXIT_CTRL_T:
        return false;
    case EXIT_CLICK:
    case EXIT_DOUBLE_CLICK:
        // A line input has no field to move to: the line still waits.
        return false;
    case EXIT_PASTE_LINES:
        typeClipboardLines(unit);
        return false;
    case EXIT_HOME_AT_START:
        if ((field.column + field.cursorPos) % g.columns == 0) {
            setLineCursor(unit, field, 0);
        } else {
            int before = field.cursorPos - 1;
            setLineCursor(unit, field, before - (field.column + before) % g.columns);
        }
        return false;
    case EXIT_END_AT_END:
        // From the start, End goes on to the end of the first row; elsewhere
        // the cursor stays at the end of the text.
        if (field.cursorPos == 0)
            setLineCursor(unit, field, g.columns > 1 ? g.columns - field.column - 1 : field.datalen - 1);
        return false;
    default:
        return true;
    }
}

// Reads one line of keys into the counted buffer line, whose length word on
// entry is its room and whose bytes are the text the field starts with. The
// field sits on the window's last rows: at least one full row, at most the
// room, and grows upward as the text reaches its end. The edit starts at
// cursor (a LINPUT statement goes on behind the text it starts with).
// Answers the field length with the line blank-filled to it; -1 when the
// window holds fewer than length cells; -10000 when the help key was pressed
// in a LINPUT whose program traps HELP. When the wait runs out the answer is
// 0, the line is left as it came and the condition code is 101.
int linputWindow(ufcb* unit, int kind, int length, int cursor, void* line, int waitSeconds)
{
    if (!line)
        return -ERR_SYSTEM;
    uint8_t* bytes = static_cast<uint8_t*>(line);
    int room = maxOf(0, static_cast<int>(countedLength(bytes)));
    Clientinputstate.attention = 0;
    int columns = unit && unit->ufwinsize.column > 0 ? unit->ufwinsize.column : maxOf(room, 1);
    int windowRows = unit && unit->ufwinsize.row > 0 ? unit->ufwinsize.row : 1;
    if (unit && static_cast<int64_t>(windowRows) * columns < length)
        return -1;
    int fieldLength = minOf(maxOf(length, columns), room);
    cfld field;
    field.formatLetter = 'C';
    field.fieldFlags = FIELD_MULTI_LINE | FIELD_CHANGE_EXIT | FIELD_LINE_INPUT;
    if (kind == LINPUT_KIND_HELP_PROMPT)
        field.fieldFlags |= FIELD_HOME_END_EXIT;
    field.datalen = field.width = fieldLength;
    field.stringCapacity = room;
    int used = fieldLength;
    while (used > 0 && bytes[2 + used - 1] == ' ')
        used--;
    if (unit && used == 0 && kind == LINPUT_KIND_STATEMENT) {
        // Behind a prompt on the last row: the field starts after it.
        UnitSpan span(unit);
        int32_t lastRow = span.endIndex - span.width;
        if (unit->ufoutpos > lastRow && unit->ufoutpos < span.endIndex)
            field.column = minOf(unit->ufoutpos - lastRow, columns - 1);
        // Every character the variable holds may be typed: the field takes
        // the rest of the row, or less when the variable is shorter, and
        // grows onto further rows up to the variable's length.
        field.datalen = field.width = maxOf(1, minOf(room, maxOf(fieldLength, columns) - field.column));
        field.stringCapacity = maxOf(field.datalen, room);
    }
    LineGeometry g{columns};
    field.row = windowRows - g.rows(field);
    // In GUI mode the console's lines are typed in the command console,
    // which comes to the front over the program's screen.
    if (unit && unit->ufnbr == CONSOLE_GUI_FILE_NUMBER)
        raiseActiveFrame();
    OutputPositionKept kept(unit);
    uint8_t* data = ScreenControl::allocateFieldData(field.datalen);
    memcpy(data + 2, bytes + 2, static_cast<size_t>(used));
    setCountedLength(data, used);
    // One run of cells from the field's first one: the window wraps it.
    auto* control = new LinkedScreenControl(nullptr, unit ? unit->ufnbr : 0, field.row, field.column, field.width,
                                            g.rows(field), field.width, field.datalen, 0, CONTROL_PLAIN, data, true,
                                            ALIGN_LEFT, -1, false);
    if (unit)
        control->setAttributes(unitCellAttribute(unit));
    field.fieldData = control;
    control->showControl(unit);
    control->showFieldData(unit);
    int start = kind == LINPUT_KIND_STATEMENT ? used : cursor;
    int exitCode = EXIT_ENTER;
    for (;;) {
        Clientinputstate.inputKind = 0;
        // The terminal's own caret shows where typing goes: the edit leaves
        // its visibility alone.
        int error =
            prepareAndEditField(unit, &field, start, nullptr, waitSeconds, nullptr, kind != 0, false, &exitCode);
        if (error) {
            field.fieldData->destroy();
            return -error;
        }
        start = field.cursorPos;
        if (exitCode == EXIT_HELP && kind == LINPUT_KIND_STATEMENT) {
            if (askHelpCondition()) {
                field.fieldData->destroy();
                return LINPUT_HELP_ANSWER;
            }
            continue;
        }
        if (endsLineInput(unit, field, g, kind, exitCode))
            break;
        start = field.cursorPos;
    }
    storeExitCode(unit, exitCode);
    ScreenControl* shown = field.fieldData;
    int result = field.datalen;
    if (exitCode != EXIT_TIMED_OUT) {
        int n = minOf(shown->dataLength(), room);
        memcpy(bytes + 2, shown->dataBytes(), n);
        memset(bytes + 2 + n, ' ', room - n);
        setCountedLength(bytes, field.datalen);
    } else {
        result = 0;
    }
    shown->destroy();
    return result;
}

void releaseFieldHelpBox()
{
    if (!fieldHelpBox)
        return;
    freeSavedScreen(fieldHelpBox->ufssave);
    fieldHelpBox->ufssave = nullptr;
}
