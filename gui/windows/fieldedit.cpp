// fieldedit.cpp - the field editor. The text of one field lives in the data
// of the field's screen control; every change goes through that control,
// which draws it in the character cells or hands it to its native control.
// The cursor moves inside the text, characters go in at the cursor (inserted
// or overwriting by the insert state, always overwriting under a mask, each
// checked against the mask's position), Backspace and Delete take them out,
// a marked range is copied, cut or replaced, and a multi-line field grows
// upward by a row when the text reaches its end. The key that ends the edit
// gives the exit code that tells the caller what to do next.
#include "gui/windows/fieldedit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <wx/window.h>

#include "core/basic.h"
#include "core/scanning.h"
#include "core/countedtext.h"
#include "files/ufcb.h"
#include "gui/toolkit/clipboard.h"
#include "gui/windows/controlfactory.h"
#include "gui/models/editkeys.h"
#include "gui/windows/fieldhelp.h"
#include "gui/models/fieldspec.h"
#include "gui/windows/keyboard.h"
#include "gui/models/keyqueue.h"
#include "gui/controls/checkcontrols.h"
#include "gui/controls/nativecontrol.h"
#include "gui/windows/screenaction.h"
#include "gui/controls/screencontrol.h"
#include "gui/windows/statusbar.h"
#include "link/fieldsconfig.h"
#include "link/keyrequests.h"
#include "link/screenactions.h"
#include "screen/controltypes.h"
#include "screen/keyspec.h"

namespace {

enum { INSERT_OFF = 1, INSERT_ON = 2, INSERT_MIN_LENGTH = 3, TAB_STEP = 7, PASTE_ROOM = 1020, LINE_ROOM = 2000,
       TYPED_PASTE_ROOM = 65536 };
// mainActionCode while the help viewer runs.
enum { MAIN_HELP_VIEWER = 40 };

const char FMT_DATA_POSITIONS[] = "XxAaGg9R#Yy";
const char PICTURE_DATA_POSITIONS[] = "#";

// The Insert key's choice for long fields [1] and short fields [0]: 0 none
// (the default), 1 overwrite, 2 insert. It carries over to later fields.
int rememberedInsert[2] = {0, 0};
bool indicatorShown = false;
char savedModeText[STATUS_TEXT_SIZE];
Attribute savedModeAttribute;

bool underSelect()
{
    return Clientinputstate.inputKind != 0;
}

bool guiMode()
{
    return Clientfieldsconfig.guiFlags & GUI_ON;
}

int32_t windowColumns(const FieldEdit& edit)
{
    return edit.window && edit.window->ufwinsize.column > 0 ? edit.window->ufwinsize.column : 1;
}

ScreenControl* controlOf(const FieldEdit& edit)
{
    return edit.block->fieldData;
}

int32_t textLength(const FieldEdit& edit)
{
    return controlOf(edit)->dataLength();
}

uint8_t textAt(const FieldEdit& edit, int32_t index)
{
    return index < textLength(edit) ? controlOf(edit)->dataBytes()[index] : ' ';
}

bool isLongField(const cfld* block)
{
    const FieldsConfig& c = Clientfieldsconfig;
    return c.insertMode != INSERT_MIN_LENGTH || block->datalen >= c.insertMinLength;
}

bool defaultInsertState(const cfld* block)
{
    const FieldsConfig& c = Clientfieldsconfig;
    switch (c.insertMode) {
    case INSERT_OFF: return false;
    case INSERT_ON: return true;
    case INSERT_MIN_LENGTH: return block->datalen >= c.insertMinLength;
    default: return c.dataHilite != 0;
    }
}

// "INSERT" or "OVER" on the status line; a multi-line field shows the word
// only while the state differs from its default.
void showInsertIndicator(const FieldEdit& edit)
{
    const FieldsConfig& c = Clientfieldsconfig;
    bool multiLine = edit.block->fieldFlags & FIELD_MULTI_LINE;
    if (!multiLine || edit.insert != defaultInsertState(edit.block)) {
        bool test = c.insertMode != INSERT_OFF && c.dataHilite != 0;
        showStatusMode(edit.insert == test ? &c.screenS : &c.screenR, edit.insert ? "INSERT" : "OVER");
        indicatorShown = true;
    } else if (indicatorShown) {
        showStatusMode(&savedModeAttribute, savedModeText);
        indicatorShown = false;
    }
}

void ringBell(ufcb* window)
{
    screenCommand(window, SCREEN_BELL);
}

// ---- the mask ------------------------------------------------------------------------

// The input mask of a field: an FMT mask, or a picture without the
// characters that float or fill, on a field inside the window's columns.
const char* inputMaskOf(ufcb* window, const cfld* block, const char** dataPositions)
{
    *dataPositions = "";
    if (!block->mask)
        return nullptr;
    if (block->formatLetter == 'F') {
        *dataPositions = FMT_DATA_POSITIONS;
        return block->mask;
    }
    if (block->formatLetter != 'P' || strpbrk(block->mask, "^Zz-$*"))
        return nullptr;
    if (window && window->ufwinsize.column > 0 && block->column + block->width > window->ufwinsize.column)
        return nullptr;
    *dataPositions = PICTURE_DATA_POSITIONS;
    return block->mask;
}

bool isLiteralPosition(const FieldEdit& edit, int32_t index)
{
    if (!edit.mask || index < 0 || index >= static_cast<int32_t>(strlen(edit.mask)))
        return false;
    return !strchr(edit.dataPositions, edit.mask[index]);
}

// What a literal position shows: the mask character, except that FMT's
// "P" and "p" keep what the text holds and a picture's "D" shows "-".
uint8_t literalAt(const FieldEdit& edit, int32_t index)
{
    char m = edit.mask[index];
    if (edit.dataPositions == FMT_DATA_POSITIONS && (m == 'P' || m == 'p'))
        return textAt(edit, index);
    if (edit.dataPositions == PICTURE_DATA_POSITIONS && m == 'D')
        return '-';
    return static_cast<uint8_t>(m);
}

// ---- cursor and mark -----------------------------------------------------------------

void placeCaret(const FieldEdit& edit)
{
    ScreenControl* control = controlOf(edit);
    int32_t index = edit.block->cursorPos;
    // The character grid has no cell past a full field's end.
    if (!control->nativeControl && control->fieldlen > 0)
        index = std::min(index, control->scrollOffset + control->fieldlen - 1);
    control->placeCursorAtIndex(edit.window, std::max(index, 0));
}

bool setCursor(FieldEdit& edit, int32_t index)
{
    if (index < 0 || index > textLength(edit) || index == edit.block->cursorPos)
        return false;
    edit.block->cursorPos = index;
    placeCaret(edit);
    return true;
}

void setCursorClamped(FieldEdit& edit, int32_t index)
{
    setCursor(edit, clampBetween(0, textLength(edit), index));
}

bool hasMark(const FieldEdit& edit)
{
    const ScreenControl* control = controlOf(edit);
    return control->isMarked() && control->markStart() != control->markEnd();
}

void unmark(FieldEdit& edit)
{
    ScreenControl* control = controlOf(edit);
    if (control->isMarked())
        control->setMarkedRange(edit.window, edit.block->cursorPos, edit.block->cursorPos);
}

// Moves the cursor to index (clamped to the text) and stretches the mark
// from where the cursor was.
void extendMarkToIndex(FieldEdit& edit, int32_t index)
{
    index = clampBetween(0, textLength(edit), index);
    controlOf(edit)->extendMarkTo(edit.window, edit.block->cursorPos, index);
    edit.block->cursorPos = index;
    placeCaret(edit);
}

// ---- text operations -----------------------------------------------------------------

void markChanged(cfld* block)
{
    block->fieldFlags |= FIELD_CHANGED;
}

// The text after to moves to from.
void deleteFieldRange(FieldEdit& edit, int32_t from, int32_t to)
{
    ZV_ASSERT(from <= to);
    ScreenControl* control = controlOf(edit);
    int32_t length = control->dataLength();
    to = std::min(to, length);
    if (from >= to)
        return;
    std::vector<uint8_t> tail(control->dataBytes() + to, control->dataBytes() + length);
    control->truncateDataAt(edit.window, from);
    if (!tail.empty())
        control->putDataAt(edit.window, tail.data(), static_cast<int32_t>(tail.size()), from, true);
    edit.block->cursorPos = std::min(edit.block->cursorPos, control->dataLength());
    markChanged(edit.block);
}

void truncateFieldAt(FieldEdit& edit, int32_t index)
{
    ScreenControl* control = controlOf(edit);
    control->truncateDataAt(edit.window, index);
    markChanged(edit.block);
    edit.block->cursorPos = std::min(edit.block->cursorPos, control->dataLength());
}

// Every data position from .. to - 1 becomes a blank: the first one
// blanked, or -1.
int32_t blankDataPositions(FieldEdit& edit, int32_t from, int32_t to)
{
    int32_t first = -1;
    const uint8_t blank = ' ';
    for (int32_t i = from; i < std::min(to, textLength(edit)); i++) {
        if (isLiteralPosition(edit, i))
            continue;
        controlOf(edit)->putDataAt(edit.window, &blank, 1, i, true);
        if (first < 0)
            first = i;
    }
    if (first >= 0)
        markChanged(edit.block);
    return first;
}

// Delete: a masked field gets a blank on a data position at the cursor,
// any other loses the character there; the cursor stays.
void deleteAtCursor(FieldEdit& edit)
{
    int32_t at = edit.block->cursorPos;
    if (edit.mask)
        blankDataPositions(edit, at, at + 1);
    else
        deleteFieldRange(edit, at, at + 1);
    placeCaret(edit);
}

// Takes the marked text out before a key that replaces it: a masked field
// blanks its data positions. false when the key is used up by it.
bool removeMarked(FieldEdit& edit)
{
    ScreenControl* control = controlOf(edit);
    int32_t from = control->markStart(), to = control->markEnd();
    unmark(edit);
    if (edit.mask) {
        int32_t first = blankDataPositions(edit, from, to);
        edit.block->cursorPos = first >= 0 ? first : from;
        placeCaret(edit);
        return first >= 0;
    }
    deleteFieldRange(edit, from, to);
    edit.block->cursorPos = from;
    placeCaret(edit);
    return true;
}

void copyMarked(const FieldEdit& edit, bool* copied)
{
    *copied = hasMark(edit) && controlOf(edit)->copyMarkedToClipboard();
}

// One more row above a multi-line field: the window scrolls up under it.
// false when the field is at its variable's declared length or already
// fills the window from its first row.
bool growMultiLineField(ufcb* window, cfld* block)
{
    if (!(block->fieldFlags & FIELD_MULTI_LINE) || block->width >= block->stringCapacity || block->row <= 0)
        return false;
    int32_t columns = window && window->ufwinsize.column > 0 ? window->ufwinsize.column : block->width;
    block->width = std::min(block->width + columns, block->stringCapacity);
    block->datalen = block->width;
    block->row--;
    screenCommand(window, SCREEN_SCROLL_UP);
    ScreenControl::rebuildFieldControl(window, block, block);
    return true;
}

// The clipboard's text, at most PASTE_ROOM characters.
std::string clipboardText()
{
    char buffer[PASTE_ROOM + 1];
    int n = readClipboardText(buffer, sizeof buffer, true);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// One line of the clipboard's text from *at as it goes into a field: a tab
// becomes blanks up to the next seventh place, zero bytes are dropped, CR
// or LF ends it; the rest of the line and one CR and one LF after it are
// passed over.
std::string takeClipboardLine(const std::string& text, size_t* at)
{
    std::string line;
    size_t i = *at;
    for (; i < text.size() && text[i] != '\r' && text[i] != '\n' && line.size() < LINE_ROOM; i++) {
        if (text[i] == '\t')
            line.append(std::min<size_t>(TAB_STEP, LINE_ROOM - line.size()), ' ');
        else if (text[i])
            line += text[i];
    }
    while (i < text.size() && text[i] != '\r' && text[i] != '\n')
        i++;
    if (i < text.size() && text[i] == '\r')
        i++;
    if (i < text.size() && text[i] == '\n')
        i++;
    *at = i;
    return line;
}

void pasteLineIntoField(ufcb* window, cfld* block, const std::string& line)
{
    FieldEdit edit;
    edit.window = window;
    edit.block = block;
    edit.mask = inputMaskOf(window, block, &edit.dataPositions);
    std::string collected;
    int32_t position = block->cursorPos;
    size_t i = 0;
    while (i < line.size()) {
        if (edit.mask && position >= block->datalen)
            break;
        if (isLiteralPosition(edit, position)) {
            uint8_t literal = literalAt(edit, position);
            collected += static_cast<char>(literal);
            if (static_cast<uint8_t>(line[i]) == literal)
                i++;
            position++;
            continue;
        }
        int ch = validateFieldChar(window, block, edit.mask, position, static_cast<uint8_t>(line[i++]));
        if (ch < 0)
            continue;
        collected += static_cast<char>(ch);
        position++;
    }
    if (!collected.empty())
        putFieldChars(window, block, collected.data(), static_cast<int32_t>(collected.size()), edit.mask != nullptr);
}

void showCursorPosition(const FieldEdit& edit)
{
    if (!Clientfieldsconfig.statusLineRowCol || !edit.window)
        return;
    RowCol cell = controlOf(edit)->cellOfIndex(edit.window, edit.block->cursorPos);
    char text[32];
    snprintf(text, sizeof text, "%2d:%02d", cell.row + 1, cell.column + 1);
    showStatusField7(&Clientstatusline.attributes[7], text);
}

int endWith(int code)
{
    Clientinputstate.fkey = code;
    return code;
}

// Field help on request: without a help text, while a help window is open
// or a temporary help unit is in use the edit ends with the help code.
int requestFieldHelp(FieldEdit& edit, int* error)
{
    if (!edit.helpText || helpWindow || (edit.helpUnit && edit.helpUnit->ufnbr != 0))
        return endWith(EXIT_HELP);
    *error = showFieldHelp(edit.window, edit.block, edit.helpText, edit.helpUnit, edit.fields);
    return *error ? endWith(EXIT_ENTER) : -1;
}

void undoEdit(FieldEdit& edit)
{
    ScreenControl* control = controlOf(edit);
    unmark(edit);
    control->truncateDataAt(edit.window, 0);
    if (!edit.savedData.empty())
        control->putDataAt(edit.window, reinterpret_cast<const uint8_t*>(edit.savedData.data()),
                           static_cast<int32_t>(edit.savedData.size()), 0, true);
    if (edit.savedMarkFrom >= 0) {
        edit.block->cursorPos = std::min(edit.savedMarkFrom, control->dataLength());
        extendMarkToIndex(edit, edit.savedMarkTo);
        edit.block->cursorPos = std::min(edit.savedMarkTo, control->dataLength());
    } else {
        edit.block->cursorPos = std::min(edit.savedCursor, control->dataLength());
    }
    placeCaret(edit);
}

// The field's text as its control holds it.
std::string fieldText(const cfld* block)
{
    const ScreenControl* control = block->fieldData;
    return std::string(reinterpret_cast<const char*>(control->dataBytes()),
                       static_cast<size_t>(std::max(control->dataLength(), 0)));
}

// A character typed into the field.
int typeCharacter(FieldEdit& edit, int ch)
{
    cfld* block = edit.block;
    if (underSelect() && block->formatLetter != 'P')
        return ch == ' ' ? -1 : EXIT_SELECT_LETTER + ch;
    if (ch == 0 || ch == 27 || ch == 255 || (ch < 32 && !Clientfieldsconfig.controlCharacterKeys))
        return -1;
    ch = validateFieldChar(edit.window, block, edit.mask, block->cursorPos, ch);
    if (ch < 0)
        return -1;
    char typed = static_cast<char>(ch);
    if (putFieldChars(edit.window, block, &typed, 1, edit.mask || !edit.insert) == 0) {
        block->fieldData->notifyFieldFull();
        ringBell(edit.window);
        return -1;
    }
    if (block->cursorPos < block->datalen)
        return -1;
    if (block->fieldFlags & FIELD_MULTI_LINE) {
        growMultiLineField(edit.window, block);
        placeCaret(edit);
        return -1;
    }
    if (block->fieldFlags & FIELD_ADVANCE) {
        Clientinputstate.fkey = EXIT_ADVANCE;
        return block->fieldFlags & FIELD_CHANGE_EXIT ? EXIT_ENTER : EXIT_ADVANCE;
    }
    return -1;
}

}  // namespace

// ---- insert state --------------------------------------------------------------------------

bool insertStateOf(const cfld* block)
{
    int remembered = rememberedInsert[isLongField(block) ? 1 : 0];
    return remembered ? remembered == INSERT_ON : defaultInsertState(block);
}

void resetInsertStates()
{
    rememberedInsert[0] = rememberedInsert[1] = 0;
}

void beginInsertIndicator()
{
    memcpy(savedModeText, Clientstatusline.texts[0], sizeof savedModeText);
    savedModeAttribute.copyFrom(Clientstatusline.attributes[0]);
    indicatorShown = false;
}

void endInsertIndicator()
{
    if (indicatorShown)
        showStatusMode(&savedModeAttribute, savedModeText);
    indicatorShown = false;
}

// ---- characters into the field ---------------------------------------------------------------

int validateFieldChar(ufcb* window, const cfld* block, const char* mask, int32_t position, int ch)
{
    if (mask && block->formatLetter == 'F') {
        int32_t length = static_cast<int32_t>(strlen(mask));
        while (position < length && (mask[position] == '#' || mask[position] == 'R'))
            position++;
        if (position >= block->datalen || position >= length) {
            ringBell(window);
            return -1;
        }
    }
    if (mask && position >= 0 && position < static_cast<int32_t>(strlen(mask))) {
        bool upperLetter = ch == ' ' || (ch >= 'A' && ch <= 'Z');
        bool lowerLetter = ch >= 'a' && ch <= 'z';
        bool digit = ch >= '0' && ch <= '9';
        bool ok = true;
        switch (mask[position]) {
        case '9': ok = ch == ' ' || digit; break;
        // A picture's digit position: a letter there would be lost when the
        // number is read back.
        case '#': ok = ch == ' ' || digit; break;
        case 'A': ch = asciiUpper(ch); ok = ch == ' ' || (ch >= 'A' && ch <= 'Z'); break;
        case 'G':
            if (!digit)
                ch = asciiUpper(ch);
            ok = digit || ch == ' ' || (ch >= 'A' && ch <= 'Z');
            break;
        case 'X': ch = asciiUpper(ch); break;
        case 'Y': ch = asciiUpper(ch); ok = ch == 'Y' || ch == 'N'; break;
        case 'a': ok = lowerLetter || upperLetter; break;
        case 'g': ok = digit || lowerLetter || upperLetter; break;
        case 'y': ok = ch != 0 && strchr("YyNn", ch) != nullptr; break;
        default: break;
        }
        if (!ok) {
            ringBell(window);
            return -1;
        }
    }
    uint32_t caseFlags = block->fieldFlags & (FIELD_LOWER_CASE | FIELD_UPPER_CASE);
    if (caseFlags == FIELD_LOWER_CASE)
        ch = asciiLower(ch);
    else if (caseFlags == FIELD_UPPER_CASE)
        ch = asciiUpper(ch);
    return ch;
}

int putFieldChars(ufcb* window, cfld* block, const char* text, int32_t count, bool overwrite)
{
    ScreenControl* control = block->fieldData;
    int32_t length = control->dataLength();
    int32_t cursor = block->cursorPos;
    int32_t reach = overwrite ? std::max(cursor + count, length) : std::max(cursor, length) + count;
    while (reach > block->datalen && growMultiLineField(window, block))
        control = block->fieldData;
    int32_t fits = count - std::max(0, reach - block->datalen);
    if (fits <= 0)
        return 0;
    control->putDataAt(window, reinterpret_cast<const uint8_t*>(text), fits, cursor, overwrite);
    block->fieldFlags |= FIELD_CHANGED;
    block->cursorPos = cursor + fits;
    return fits;
}

int clipboardLineKind()
{
    std::string text = clipboardText();
    if (text.empty())
        return 0;
    size_t end = text.find_first_of("\r\n");
    if (end == std::string::npos)
        return 1;
    // One line end at most: a single CR/LF pair after the first line.
    size_t rest = end + 1;
    if (text[end] == '\r' && rest < text.size() && text[rest] == '\n')
        rest++;
    return rest >= text.size() ? 1 : 2;
}

void typeClipboardLines(ufcb* window)
{
    std::vector<char> buffer(TYPED_PASTE_ROOM + 1);
    const int n = readClipboardText(buffer.data(), static_cast<int>(buffer.size()), false);
    if (n == -1) {
        ringBell(window);
        showStatusField(1, &Clientstatusline.attributes[1], " Pasted Text Too Long");
        return;
    }
    // The clipboard may have lost its text since its lines were counted.
    const std::string text(buffer.data(), static_cast<size_t>(std::max(n, 0)));
    std::vector<int32_t> keys;
    for (size_t at = 0; at < text.size();) {
        for (char ch : takeClipboardLine(text, &at)) {
            // Control characters would act as keys (Ctrl+A stops the run).
            const uint8_t byte = static_cast<uint8_t>(ch);
            if (byte >= 32 && byte != 127)
                keys.push_back(byte);
        }
        if (text[at - 1] == '\r' || text[at - 1] == '\n')
            keys.push_back(KEY_ENTER);
    }
    terminalKeys.putFirst(keys);
}

void pasteIntoFields(ufcb* window, cfld* blocks, int first, int count)
{
    std::string text = clipboardText();
    size_t at = 0;
    bool several = count - first > 1;
    for (int i = first; i < count && at < text.size(); i++) {
        cfld* block = &blocks[i];
        if ((block->fieldFlags & FIELD_PROTECTED) || !block->fieldData)
            continue;
        std::string line = takeClipboardLine(text, &at);
        if (several) {
            block->cursorPos = 0;
            const char* positions;
            if (!inputMaskOf(window, block, &positions)) {
                block->fieldData->truncateDataAt(window, 0);
                block->fieldFlags |= FIELD_CHANGED;
            }
        }
        pasteLineIntoField(window, block, line);
    }
}

// ---- the edit --------------------------------------------------------------------------------

void beginFieldEdit(FieldEdit& edit, ufcb* window, cfld* block, const char* helpText, ufcb* helpUnit)
{
    edit.window = window;
    edit.block = block;
    edit.helpText = helpText;
    edit.helpUnit = helpUnit;
    edit.previousKey = 0;
    Clientinputstate.fkey = -1;
    edit.mask = inputMaskOf(window, block, &edit.dataPositions);
    edit.insert = !edit.mask && insertStateOf(block);
    block->negateNumber = false;
    ScreenControl* control = block->fieldData;
    edit.savedData.assign(reinterpret_cast<const char*>(control->dataBytes()),
                          static_cast<size_t>(control->dataLength()));
    edit.savedCursor = block->cursorPos;
    edit.savedMarkFrom = control->isMarked() ? control->markStart() : -1;
    edit.savedMarkTo = control->isMarked() ? control->markEnd() : 0;
}

int32_t nextEditKey(FieldEdit& edit, int waitSeconds)
{
    // Under SELECT a character is a choice, which a literal must not make;
    // a walk that left the cursor where it was would be taken for ever.
    const int32_t at = edit.block->cursorPos;
    const bool walked = edit.literalWalkFrom == at;
    const bool walks = !underSelect() || edit.block->formatLetter == 'P';
    edit.literalWalkFrom = -1;
    if (walks && !walked && !hasMark(edit) && isLiteralPosition(edit, at)) {
        edit.literalWalkFrom = at;
        switch (edit.previousKey) {
        case KEY_BACK_TAB: case KEY_BACKSPACE: case KEY_UP: case KEY_LEFT: case KEY_CTRL_R:
            return KEY_LEFT;
        default:
            return literalAt(edit, edit.block->cursorPos);
        }
    }
    if (waitSeconds < 0)
        return keyboardRoutine(KEYBOARD_NEXT_KEY, 0);
    return keyboardRoutine(KEYBOARD_WAIT_KEY, waitSeconds);
}

// A check box or a radio button shown in character cells (the GUI off
// under OPTION 41): its text is its caption behind the "^" that marks it.
static bool isMarkInCells(const cfld& block)
{
    const int kind = controlKindOfFormat(block.formatFlags);
    return (kind == CONTROL_CHECK_BOX || kind == CONTROL_RADIO) && block.controlType == CONTROL_PLAIN &&
           block.fieldData && !block.fieldData->nativeControl;
}

static void showMark(ufcb* window, ScreenControl* control, bool checked)
{
    setCheckedText(control, checked);
    control->showFieldData(window);
}

// The keys of a check box or a radio button in cells, as its native
// control takes them: Space checks or unchecks the box, or selects the
// button and clears the one of its group (the statement's radio fields of
// the same group number) selected before, marking the field changed when
// its state changes, then ends the input with the field's key when it has
// one; movement and function keys end the input;
// typed characters do nothing. False for the keys the editor handles as in
// any field (Enter, Escape, the page keys, help); else *exit receives the
// exit code, or -1 to go on.
static bool markKey(FieldEdit& edit, int32_t key, int* exit)
{
    cfld* block = edit.block;
    ScreenControl* control = block->fieldData;
    int32_t code = 0;
    if (key != ' ') {
        switch (labelKeyCode(key, &code)) {
        case 1: *exit = -1; return true;
        case 2: *exit = endWith(code); return true;
        default: return false;
        }
    }
    const bool checked = control->dataLength() > 0 && control->dataBytes()[0] == '^';
    if (controlKindOfFormat(block->formatFlags) == CONTROL_CHECK_BOX) {
        showMark(edit.window, control, !checked);
        markChanged(block);
    } else if (!checked) {
        for (int32_t i = 0; i < edit.fields.count; i++) {
            const cfld& other = edit.fields.blocks[i];
            if (&other != block && isMarkInCells(other) && controlKindOfFormat(other.formatFlags) == CONTROL_RADIO &&
                other.startCursorPos == block->startCursorPos)
                showMark(edit.window, other.fieldData, false);
        }
        showMark(edit.window, control, true);
        markChanged(block);
    }
    int32_t number = 0;
    *exit = fkeyOfKeyCode(control->keyCode, &number) ? endWith(number) : -1;
    return true;
}

int editFieldKey(FieldEdit& edit, int32_t key, int* error)
{
    const FieldsConfig& c = Clientfieldsconfig;
    cfld* block = edit.block;
    ScreenControl* control = block->fieldData;
    const bool select = underSelect();
    const bool multiLine = block->fieldFlags & FIELD_MULTI_LINE;
    *error = 0;
    if (c.numpadPlusMinus && (key == KEY_FIELD_MINUS || key == KEY_FIELD_PLUS))
        key = key == KEY_FIELD_MINUS ? '-' : '+';
    edit.previousKey = key;
    if (key == KEY_ATTENTION) {
        Clientinputstate.attention = 1;
        return endWith(EXIT_ENTER);
    }
    int32_t translated = 0;
    switch (translateFieldKey(edit.window, block, key, &translated)) {
    case 1: return -1;
    case 2: return endWith(translated);
    default: break;
    }
    int exit = -1;
    if (isMarkInCells(*block) && markKey(edit, key, &exit))
        return exit;
    if (block->fieldFlags & FIELD_LABEL)
        return labelKeyCode(key, &translated) == 2 ? endWith(translated) : -1;

    if (!select) {
        bool copied = false;
        switch (key) {
        case KEY_SHIFT_RIGHT: extendMarkToIndex(edit, block->cursorPos + 1); return -1;
        case KEY_SHIFT_LEFT: extendMarkToIndex(edit, block->cursorPos - 1); return -1;
        case KEY_SHIFT_UP: extendMarkToIndex(edit, block->cursorPos - windowColumns(edit)); return -1;
        case KEY_SHIFT_DOWN: extendMarkToIndex(edit, block->cursorPos + windowColumns(edit)); return -1;
        case KEY_SHIFT_HOME: extendMarkToIndex(edit, 0); return -1;
        case KEY_SHIFT_END: extendMarkToIndex(edit, control->trimmedDataLength()); return -1;
        case KEY_COPY: copyMarked(edit, &copied); return -1;
        case KEY_CUT:
            copyMarked(edit, &copied);
            if (copied)
                removeMarked(edit);
            return -1;
        default: break;
        }
    }

    bool mouse = key >= KEY_CLICK && key <= KEY_LEFT_UP;
    bool markRemoved = false;
    if (control->isMarked() && !(mouse && guiMode())) {
        bool replaces = key == KEY_BACKSPACE || key == KEY_DELETE || key == KEY_FIELD_MINUS ||
                        key == KEY_FIELD_PLUS || key == KEY_PASTE || (key >= 32 && key <= 127);
        markRemoved = true;
        if (replaces && hasMark(edit)) {
            if (!removeMarked(edit) || key == KEY_BACKSPACE || key == KEY_DELETE)
                return -1;
        } else {
            unmark(edit);
        }
    }

    const bool helpViewer = Clientinputstate.mainActionCode == MAIN_HELP_VIEWER;
    switch (key) {
    case KEY_ESCAPE: case KEY_MOUSE_B3: return endWith(EXIT_ESCAPE);
    case KEY_ENTER: return endWith(EXIT_ENTER);
    case KEY_PAGE_UP: case KEY_SHIFT_PAGE_UP: return endWith(EXIT_PAGE_UP);
    case KEY_PAGE_DOWN: case KEY_SHIFT_PAGE_DOWN: return endWith(EXIT_PAGE_DOWN);
    case KEY_UP: return endWith(select ? EXIT_CTRL_R : EXIT_UP);
    case KEY_DOWN: return endWith(select ? EXIT_CTRL_T : EXIT_DOWN);
    case KEY_CTRL_R: return endWith(EXIT_CTRL_R);
    case KEY_CTRL_T: return endWith(EXIT_CTRL_T);
    case KEY_CTRL_RIGHT: return endWith(select ? EXIT_NEAREST_RIGHT : EXIT_CTRL_RIGHT);
    case KEY_CTRL_LEFT: return endWith(select ? EXIT_NEAREST_LEFT : EXIT_CTRL_LEFT);
    case KEY_WHEEL_UP: return endWith(EXIT_WHEEL_UP);
    case KEY_WHEEL_DOWN: return endWith(EXIT_WHEEL_DOWN);
    case KEY_CLICK: return endWith(EXIT_CLICK);
    case KEY_DOUBLE_CLICK:
        Clientinputstate.fkey = block->fieldFlags & FIELD_EXIT ? EXIT_DOUBLE_CLICK : 0;
        return EXIT_DOUBLE_CLICK;
    case KEY_HELP: case KEY_RIGHT_CLICK: return requestFieldHelp(edit, error);
    case NO_KEY: return endWith(EXIT_TIMED_OUT);
    // A menu's event key stops the keyboard poll; in an edit it is no exit.
    case KEY_MOUSE_B2: case KEY_RIGHT_DOUBLE_CLICK: case KEY_EVENT: return -1;
    case KEY_LEFT_UP:
        if (control->nativeControl && control->controlType == CONTROL_INPUT_TEXT) {
            RowCol cell;
            control->nativeControl->cursorCell(&cell, true);
            block->cursorPos = clampBetween(0, control->dataLength(), control->dataIndexAtPosition(cell));
        }
        return -1;
    case KEY_LEFT:
        if (helpViewer)
            return endWith(EXIT_HELP_VIEWER_LEFT);
        if (select)
            return endWith(EXIT_NEAREST_LEFT);
        return setCursor(edit, block->cursorPos - 1) ? -1 : endWith(EXIT_LEFT_AT_START);
    case KEY_BACKSPACE:
        if (select)
            return endWith(EXIT_NEAREST_LEFT);
        if (setCursor(edit, block->cursorPos - 1))
            deleteAtCursor(edit);
        return -1;
    case KEY_RIGHT:
        if (helpViewer)
            return endWith(EXIT_HELP_VIEWER_RIGHT);
        if (select)
            return endWith(EXIT_NEAREST_RIGHT);
        if (setCursor(edit, block->cursorPos + 1))
            return -1;
        if (markRemoved) {
            setCursor(edit, textLength(edit));
            return -1;
        }
        if (multiLine) {
            setCursor(edit, 0);
            return -1;
        }
        return endWith(c.rightArrowDown ? EXIT_DOWN : EXIT_RIGHT_AT_END);
    case KEY_HOME:
        if (block->fieldFlags & FIELD_HOME_END_EXIT)
            return EXIT_HOME;
        return setCursor(edit, 0) ? -1 : endWith(EXIT_HOME_AT_START);
    case KEY_END:
        if (block->fieldFlags & FIELD_HOME_END_EXIT)
            return EXIT_END;
        if (select)
            return endWith(EXIT_END_AT_END);
        return setCursor(edit, textLength(edit)) || markRemoved ? -1 : endWith(EXIT_END_AT_END);
    case KEY_TAB:
    case KEY_BACK_TAB:
        if (!multiLine)
            return endWith(key == KEY_TAB ? EXIT_TAB : EXIT_BACK_TAB);
        setCursorClamped(edit, block->cursorPos + (key == KEY_TAB ? TAB_STEP : -TAB_STEP));
        return -1;
    default:
        break;
    }
    if (!select) {
        switch (key) {
        case KEY_DELETE:
            deleteAtCursor(edit);
            return -1;
        case KEY_FIELD_MINUS:
        case KEY_FIELD_PLUS:
            truncateFieldAt(edit, block->cursorPos);
            if (key == KEY_FIELD_MINUS)
                block->negateNumber = true;
            Clientinputstate.fkey = multiLine ? 0 : key == KEY_FIELD_MINUS ? EXIT_FIELD_MINUS : EXIT_FIELD_PLUS;
            return block->fieldFlags & FIELD_CHANGE_EXIT ? EXIT_ENTER : EXIT_DOWN;
        case KEY_INSERT:
            if (!edit.mask) {
                edit.insert = !edit.insert;
                rememberedInsert[isLongField(block) ? 1 : 0] = edit.insert ? INSERT_ON : INSERT_OFF;
                showInsertIndicator(edit);
            }
            return -1;
        case KEY_PASTE:
            switch (clipboardLineKind()) {
            case 1:
                pasteIntoFields(edit.window, block, 0, 1);
                placeCaret(edit);
                return -1;
            case 2:
                if (!multiLine || (block->fieldFlags & FIELD_LINE_INPUT))
                    return endWith(EXIT_PASTE_LINES);
                pasteIntoFields(edit.window, block, 0, 1);
                placeCaret(edit);
                return -1;
            default:
                return -1;
            }
        case KEY_UNDO:
            undoEdit(edit);
            return -1;
        default:
            break;
        }
    }
    int32_t number;
    if (fkeyOfKeyCode(key, &number))
        return endWith(number);
    if (key < 0)
        return -1;
    return typeCharacter(edit, key & 0xFF);
}

int editField(ufcb* window, cfld* block, const char* helpText, int waitSeconds, ufcb* helpUnit, int* exitCode,
              const StatementFields& fields)
{
    FieldEdit edit;
    beginFieldEdit(edit, window, block, helpText, helpUnit);
    edit.fields = fields;
    if (!underSelect() || edit.mask)
        showInsertIndicator(edit);
    int error = 0;
    *exitCode = -1;
    if (helpText && !helpWindow && (!helpUnit || helpUnit->ufnbr == 0) &&
        Clientfieldsconfig.userLevel >= static_cast<uint8_t>(helpText[0]) && block->controlType != CONTROL_PICTURE) {
        error = showFieldHelp(window, block, helpText, helpUnit, fields);
        if (error) {
            *exitCode = endWith(EXIT_ENTER);
            return error;
        }
    }
    placeCaret(edit);
    const bool search = block->formatFlags & FORMAT_SEARCH;
    std::string before;
    while (*exitCode < 0) {
        showCursorPosition(edit);
        if (search)
            before = fieldText(block);
        *exitCode = editFieldKey(edit, nextEditKey(edit, waitSeconds), &error);
        // The grid of a SEARCH field follows every change of its text.
        if (search && !error && fieldText(block) != before && (error = searchLinkedGrid(window, block)) != 0)
            *exitCode = endWith(EXIT_ENTER);
        placeCaret(edit);
    }
    if (Clientinputstate.fkey == -1)
        Clientinputstate.fkey = 0;
    return error;
}

int prepareAndEditField(ufcb* window, cfld* block, int32_t cursor, const char* helpText, int waitSeconds,
                        ufcb* helpUnit, bool markAll, bool caret, int* exitCode, const StatementFields& fields)
{
    beginInsertIndicator();
    Clientinputstate.attention = 0;
    ScreenControl* control = block->fieldData;
    // A field in character cells leaves the focus where the user's window
    // has it: with the GUI on the character window is the command console's.
    if (control->nativeControl)
        focusFieldControl(window, block);
    if (caret)
        screenCommand(window, SCREEN_CURSOR_ON);
    screenUnitFlag(window, false);
    if (Clientfieldsconfig.typeaheadOff)
        keyboardRoutine(KEYBOARD_FLUSH, 0);

    int32_t start = cursor == -1 ? std::max(block->startCursorPos, 0) : cursor;
    start = clampBetween(0, block->datalen, start);
    if (underSelect())
        start = 0;
    if (start > control->dataLength()) {
        std::vector<uint8_t> blanks(static_cast<size_t>(start - control->dataLength()), ' ');
        control->putDataAt(window, blanks.data(), static_cast<int32_t>(blanks.size()), control->dataLength(), true);
    }
    block->cursorPos = start;
    if (!control->nativeControl)
        control->showFieldData(window);
    if (Clientfieldsconfig.dataHilite && !underSelect() && cursor == -1) {
        int32_t end = control->trimmedDataLength();
        if (markAll)
            control->extendMarkTo(window, 0, end);
        block->cursorPos = end;
    }
    FieldEdit placing;
    placing.window = window;
    placing.block = block;
    placeCaret(placing);

    int error = editField(window, block, helpText, waitSeconds, helpUnit, exitCode, fields);

    screenUnitFlag(window, true);
    if (caret)
        screenCommand(window, SCREEN_CURSOR_OFF);
    endInsertIndicator();
    return error;
}
