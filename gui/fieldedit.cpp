// fieldedit.cpp - the field editor of a line input. The text of one
// multi-line field is edited from the keys of the keyboard routine: the
// cursor moves inside the text, characters go in at the cursor (inserted or
// overwriting, by the insert state the Insert key chooses), Backspace and
// Delete take them out, a marked range is copied, cut or replaced, and the
// field grows upward by a row when the text reaches its end. The key that
// ends the edit gives the exit code that tells the caller what to do next.
#include "gui/fieldedit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/basic.h"
#include "files/ufcb.h"
#include "gui/clipboard.h"
#include "gui/keyboard.h"
#include "gui/screenaction.h"
#include "gui/statusbar.h"
#include "link/fieldsconfig.h"
#include "link/keyrequests.h"
#include "link/screenactions.h"

namespace {

// Key codes of the key queue that the editor acts on.
enum : int32_t {
    // The codes below 32 lie in the range of control characters, so editFieldKey must take them in
    // its switch before it treats a key as text.
    KEY_PAGE_UP = 2, KEY_COPY = 3, KEY_DELETE = 4, KEY_END = 5, KEY_PAGE_DOWN = 6, KEY_BACK_TAB = 7,
    KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_DOWN = 10, KEY_UP = 11, KEY_RIGHT = 12, KEY_LEFT = 14,
    KEY_FIELD_MINUS = 15, KEY_INSERT = 17, KEY_CTRL_R = 18, KEY_CTRL_T = 20, KEY_FIELD_PLUS = 21, KEY_PASTE = 22,
    KEY_HOME = 23, KEY_CUT = 24, KEY_UNDO = 26,
    KEY_CTRL_RIGHT = 0x7500, KEY_CTRL_LEFT = 0x7600, KEY_SHIFT_HOME = 0x7700, KEY_SHIFT_END = 0x7800,
    KEY_WHEEL_UP = 0x7C00, KEY_WHEEL_DOWN = 0x7D00, KEY_SHIFT_PAGE_UP = 0x8900, KEY_SHIFT_PAGE_DOWN = 0x8A00,
    KEY_SHIFT_LEFT = 0xA000, KEY_SHIFT_RIGHT = 0xA100, KEY_SHIFT_UP = 0xA200, KEY_SHIFT_DOWN = 0xA300,
    // editFieldKey tests for a mouse key as the range KEY_CLICK to KEY_LEFT_UP, so a mouse code
    // outside that range would drop the mark.
    KEY_CLICK = 0xB000, KEY_DOUBLE_CLICK = 0xB100, KEY_MOUSE_B2 = 0xB200, KEY_MOUSE_B3 = 0xB300,
    KEY_RIGHT_CLICK = 0xB400, KEY_RIGHT_DOUBLE_CLICK = 0xB500, KEY_LEFT_UP = 0xB600, NO_KEY = -1,
};

// INSERT_OFF and INSERT_ON serve both as settings of insertMode and as values of rememberedInsert,
// where 0 must stay free to mean no choice. TAB_STEP is the cursor's tab step and also the width
// of a pasted tab.
enum { INSERT_OFF = 1, INSERT_ON = 2, INSERT_MIN_LENGTH = 3, TAB_STEP = 7, PASTE_ROOM = 1020 };

// The Insert key's choice for long fields [1] and short fields [0]: 0 none
// (the default), 1 overwrite, 2 insert. It carries over to later fields.
int rememberedInsert[2] = {0, 0};
// True while INSERT or OVER stands on the status line in place of the saved text; the text is put
// back only then.
bool indicatorShown = false;
char savedModeText[STATUS_TEXT_SIZE];
Attribute savedModeAttribute;

bool isLongField(const LineField& field)
{
    const FieldsConfig& c = Clientfieldsconfig;
    // Only the minimum-length mode tells short fields from long ones; in the other modes every
    // field uses slot 1. With a minimum of 20, a field of 10 positions uses slot 0 and one of 30
    // uses slot 1.
    return c.insertMode != INSERT_MIN_LENGTH || field.datalen >= c.insertMinLength;
}

bool defaultInsertState(const LineField& field)
{
    const FieldsConfig& c = Clientfieldsconfig;
    switch (c.insertMode) {
    case INSERT_OFF: return false;
    case INSERT_ON: return true;
    case INSERT_MIN_LENGTH: return field.datalen >= c.insertMinLength;
    default: return c.dataHilite != 0;
    }
}

void showInsertIndicator(const LineField& field)
{
    bool state = insertStateOf(field);
    if (state != defaultInsertState(field)) {
        const FieldsConfig& c = Clientfieldsconfig;
        // The indicator appears only when the state is not the default. With insertMode INSERT_ON
        // and dataHilite set, switching to overwrite gives state false against test true, so OVER
        // is shown in screenR; with dataHilite zero both are false and it is shown in screenS.
        bool test = c.insertMode != INSERT_OFF && c.dataHilite != 0;
        showStatusMode(state == test ? &c.screenS : &c.screenR, state ? "INSERT" : "OVER");
        indicatorShown = true;
    } else if (indicatorShown) {
        showStatusMode(&savedModeAttribute, savedModeText);
        indicatorShown = false;
    }
}

void fillAttribute(const LineField& field, int from, int to, const Attribute& attribute)
{
    if (!field.unit)
        return;
    // Goes cell by cell because a range may wrap over rows. With 80 columns and an offset of 5,
    // position 78 is cell 83: one row below topRow, column 3.
    for (int i = std::max(from, 0); i < std::min(to, field.datalen); i++)
        screenAction(field.unit, SCREEN_FILL_ATTRIBUTES,
                     RowCol(field.topRow + field.rowOf(i), (field.offset + i) % field.columns), 1, 0, &attribute,
                     nullptr, 0);
}

// ---- the marked range ----------------------------------------------------------------

bool hasMark(const LineField& field)
{
    // An empty range counts as no mark. It arises when the cursor is moved back to the anchor, and
    // the next extension then starts afresh from the cursor.
    return field.markFrom >= 0 && field.markTo > field.markFrom;
}

void unmark(LineField& field)
{
    // Tests markFrom rather than hasMark so that an empty range is reset too.
    if (field.markFrom >= 0)
        fillAttribute(field, field.markFrom, field.markTo, Clientfieldsconfig.screenN);
    field.markFrom = field.markTo = -1;
}

// Moves the cursor to index and stretches the marked range from where the
// cursor was (or from the range's other end) to it.
void extendMarkToIndex(LineField& field, int index)
{
    index = clampBetween(0, field.length(), index);
    int anchor = field.cursorPos;
    // The cursor always sits on one end of the mark, so the other end is the anchor. With [2, 5)
    // and the cursor at 5, Shift+Left keeps 2 and gives [2, 4); with the cursor at 2, Shift+Right
    // keeps 5 and gives [3, 5).
    if (hasMark(field))
        anchor = field.cursorPos == field.markFrom ? field.markTo : field.markFrom;
    // The old range is repainted in the normal attribute first, otherwise cells that a shrinking
    // mark leaves would stay highlighted. The anchor must be read before this, since it clears
    // both ends.
    unmark(field);
    field.cursorPos = index;
    field.markFrom = std::min(anchor, index);
    field.markTo = std::max(anchor, index);
    fillAttribute(field, field.markFrom, field.markTo, Clientfieldsconfig.screenR);
}

bool copyMarked(const LineField& field)
{
    if (!hasMark(field))
        return false;
    return writeClipboardText(field.data.data() + field.markFrom, field.markTo - field.markFrom);
}

// ---- text operations ------------------------------------------------------------------

void deleteFieldRange(LineField& field, int from, int to)
{
    ZV_ASSERT(from <= to);
    int oldLength = field.length();
    // Delete at the end of the text asks for one position beyond it; the clamp makes that range
    // empty and nothing happens.
    to = std::min(to, oldLength);
    if (from >= to)
        return;
    field.data.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    field.cursorPos = std::min(field.cursorPos, field.length());
    // Drawing up to the old length blanks the cells the text no longer fills. Deleting [1, 3) from
    // ABCDE leaves ADE and draws D, E and two blanks.
    drawField(field, from, oldLength);
}

void removeMarked(LineField& field)
{
    // The ends are copied first because unmark sets them to -1, and unmark runs before the
    // deletion so that it repaints the cells the mark still covers.
    int from = field.markFrom, to = field.markTo;
    unmark(field);
    deleteFieldRange(field, from, to);
    field.cursorPos = from;
}

// One more row above the field: the window scrolls up under it. false when
// the field is at its declared length or already fills the window.
bool growMultiLineField(LineField& field)
{
    if (!(field.fieldFlags & FIELD_MULTI_LINE) || field.datalen >= field.room)
        return false;
    if (field.unit) {
        // With the field already on the window's top row there is no row left to scroll into. A
        // field without a unit grows by its length alone.
        if (field.topRow == 0)
            return false;
        screenAction(field.unit, SCREEN_SCROLL_UP, RowCol(0, 0), 0, 0, nullptr, nullptr, 0);
        // The scroll moves the drawn text up one row, so topRow follows it and each position keeps
        // its cell; the new positions fall on the freed bottom row.
        field.topRow--;
    }
    // The last growth may add less than a row: 80 columns, datalen 160 and room 200 give 200.
    field.datalen = std::min(field.datalen + field.columns, field.room);
    return true;
}

// Puts up to count characters at the cursor, overwriting or inserting:
// how many went in. The field grows first when they would pass its end.
int putFieldChars(LineField& field, const char* text, int count, bool overwrite)
{
    int length = field.length();
    // The length the text would have afterwards. With 10 characters, the cursor at 4 and 3 to put
    // in, overwriting stays at 10 while inserting reaches 13.
    int reach = overwrite ? std::max(field.cursorPos + count, length) : length + count;
    while (reach > field.datalen && growMultiLineField(field)) {
    }
    // What still passes the end after growing is cut from the new characters, never from the
    // existing text. With datalen 10 and 8 characters, inserting 5 reaches 13, so 2 go in.
    int fits = count - std::max(0, reach - field.datalen);
    if (fits <= 0)
        return 0;
    size_t at = static_cast<size_t>(field.cursorPos);
    // Replaces no more than the text has behind the cursor and appends the rest: XYZ over AB at
    // position 1 gives AXYZ.
    if (overwrite)
        field.data.replace(at, std::min<size_t>(static_cast<size_t>(fits), field.data.size() - at), text,
                           static_cast<size_t>(fits));
    else
        field.data.insert(at, text, static_cast<size_t>(fits));
    // An insertion shifts everything behind the cursor, so the drawing runs to the end of the
    // text, and it starts from the cursor before that moves on.
    drawField(field, field.cursorPos, std::max(length, field.length()));
    field.cursorPos += fits;
    return fits;
}

// The first line of the clipboard's text as it goes into a field: a tab
// becomes seven blanks, zero bytes are dropped, CR or LF ends it.
std::string clipboardLine()
{
    char buffer[PASTE_ROOM + 1];
    int n = readClipboardText(buffer, sizeof buffer, true);
    std::string line;
    for (int i = 0; i < n && buffer[i] != '\r' && buffer[i] != '\n' && line.size() < PASTE_ROOM; i++) {
        // A tab near the limit is shortened: after 1018 characters only 2 blanks are added.
        if (buffer[i] == '\t')
            line.append(std::min<size_t>(TAB_STEP, PASTE_ROOM - line.size()), ' ');
        else if (buffer[i])
            line += buffer[i];
    }
    return line;
}

void ringBell(const LineField& field)
{
    screenAction(field.unit, SCREEN_BELL, RowCol(), 0, 0, nullptr, nullptr, 0);
}

int32_t nextFieldKey(int waitSeconds)
{
    // A negative wait fetches a key without waiting; if the answer is NO_KEY, editFieldKey turns
    // it into EXIT_TIMED_OUT.
    if (waitSeconds < 0)
        return keyboardRoutine(KEYBOARD_NEXT_KEY, 0);
    return keyboardRoutine(KEYBOARD_WAIT_KEY, waitSeconds);
}

void showCursorPosition(const LineField& field)
{
    if (!Clientfieldsconfig.statusLineRowCol || !field.unit)
        return;
    char text[32];
    int row = field.topRow + field.rowOf(field.cursorPos), column = (field.offset + field.cursorPos) % field.columns;
    // The display counts from 1: window row 22, column 4 is shown as 23:05.
    snprintf(text, sizeof text, "%2d:%02d", row + 1, column + 1);
    showStatusField7(&Clientstatusline.attributes[7], text);
}

}  // namespace

bool insertStateOf(const LineField& field)
{
    int remembered = rememberedInsert[isLongField(field) ? 1 : 0];
    return remembered ? remembered == INSERT_ON : defaultInsertState(field);
}

void resetInsertStates()
{
    rememberedInsert[0] = rememberedInsert[1] = 0;
}

// Must run before an edit can show the indicator, since showInsertIndicator and endInsertIndicator
// put back what is saved here.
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

void drawField(const LineField& field, int from, int to)
{
    if (!field.unit)
        return;
    for (int i = std::max(from, 0); i < std::min(to, field.datalen); i++) {
        uint8_t c = i < field.length() ? static_cast<uint8_t>(field.data[static_cast<size_t>(i)]) : ' ';
        screenAction(field.unit, SCREEN_FILL_CHARACTERS,
                     RowCol(field.topRow + field.rowOf(i), (field.offset + i) % field.columns), 1, c, nullptr, nullptr,
                     0);
    }
}

void placeFieldCaret(const LineField& field)
{
    if (!field.unit || field.datalen <= 0)
        return;
    // The cursor may stand behind the last position of a full field, which has no cell of its own;
    // with datalen 80 and the cursor at 80 the caret goes on position 79.
    int i = std::min(field.cursorPos, field.datalen - 1);
    screenAction(field.unit, SCREEN_PLACE_CURSOR, RowCol(field.topRow + field.rowOf(i), (field.offset + i) % field.columns),
                 0, 0, nullptr, nullptr, 0);
}

bool setCursor(LineField& field, int index)
{
    // An index equal to the length is valid and stands behind the last character. False for an
    // unchanged cursor as well lets the key handling see that Home or End had nowhere to go.
    if (index < 0 || index > field.length() || index == field.cursorPos)
        return false;
    field.cursorPos = index;
    return true;
}

void setCursorClamped(LineField& field, int index)
{
    setCursor(field, clampBetween(0, field.length(), index));
}

// Handles a key in stages: keys that extend or copy the mark return first, then any other key
// except a mouse key removes or drops the mark, then the key itself moves, edits or exits. What no
// case takes is a function key or a character.
int editFieldKey(LineField& field, int32_t key)
{
    const FieldsConfig& c = Clientfieldsconfig;
    // Converted before the mark is looked at, so that the sign replaces a marked range like any
    // typed character.
    if (c.numpadPlusMinus && (key == KEY_FIELD_MINUS || key == KEY_FIELD_PLUS))
        key = key == KEY_FIELD_MINUS ? '-' : '+';
    if (key == KEY_ATTENTION) {
        Clientinputstate.attention = 1;
        return EXIT_ENTER;
    }
    switch (key) {
    case KEY_SHIFT_RIGHT: extendMarkToIndex(field, field.cursorPos + 1); return -1;
    case KEY_SHIFT_LEFT: extendMarkToIndex(field, field.cursorPos - 1); return -1;
    case KEY_SHIFT_UP: extendMarkToIndex(field, field.cursorPos - field.columns); return -1;
    case KEY_SHIFT_DOWN: extendMarkToIndex(field, field.cursorPos + field.columns); return -1;
    case KEY_SHIFT_HOME: extendMarkToIndex(field, 0); return -1;
    case KEY_SHIFT_END: {
        int end = field.length();
        // Trailing blanks are left out of the mark: in AB followed by two blanks the cursor and
        // the mark stop at 2.
        while (end > 0 && field.data[static_cast<size_t>(end - 1)] == ' ')
            end--;
        extendMarkToIndex(field, end);
        return -1;
    }
    case KEY_COPY: copyMarked(field); return -1;
    case KEY_CUT:
        // The text is removed only when the copy succeeded, so a failed clipboard write loses
        // nothing. Without a mark copyMarked is false and removeMarked is not reached.
        if (copyMarked(field))
            removeMarked(field);
        return -1;
    default: break;
    }
    bool mouse = key >= KEY_CLICK && key <= KEY_LEFT_UP;
    bool markRemoved = false;
    if (hasMark(field) && !mouse) {
        bool takesMark = key == KEY_BACKSPACE || key == KEY_DELETE || key == KEY_FIELD_MINUS || key == KEY_FIELD_PLUS ||
                         key == KEY_PASTE || (key >= 32 && key <= 127);
        if (takesMark) {
            removeMarked(field);
            markRemoved = true;
            // The marked text was the whole target; going on would delete one more character.
            if (key == KEY_BACKSPACE || key == KEY_DELETE)
                return -1;
        } else {
            unmark(field);
            markRemoved = true;
        }
    }
    switch (key) {
    case KEY_ESCAPE: case KEY_MOUSE_B3: return EXIT_ESCAPE;
    case KEY_ENTER: return EXIT_ENTER;
    case KEY_PAGE_UP: case KEY_SHIFT_PAGE_UP: return EXIT_PAGE_UP;
    case KEY_PAGE_DOWN: case KEY_SHIFT_PAGE_DOWN: return EXIT_PAGE_DOWN;
    case KEY_UP: return EXIT_UP;
    case KEY_DOWN: return EXIT_DOWN;
    case KEY_CTRL_R: return EXIT_CTRL_R;
    case KEY_CTRL_T: return EXIT_CTRL_T;
    case KEY_CTRL_RIGHT: return EXIT_CTRL_RIGHT;
    case KEY_CTRL_LEFT: return EXIT_CTRL_LEFT;
    case KEY_WHEEL_UP: return EXIT_WHEEL_UP;
    case KEY_WHEEL_DOWN: return EXIT_WHEEL_DOWN;
    case KEY_CLICK: return EXIT_CLICK;
    case KEY_DOUBLE_CLICK: return EXIT_DOUBLE_CLICK;
    case KEY_HELP: case KEY_RIGHT_CLICK: return EXIT_HELP;   // the field has no help text of its own
    case NO_KEY: return EXIT_TIMED_OUT;
    case KEY_MOUSE_B2: case KEY_RIGHT_DOUBLE_CLICK: case KEY_LEFT_UP: return -1;
    case KEY_LEFT:
        return setCursor(field, field.cursorPos - 1) ? -1 : EXIT_LEFT_AT_START;
    case KEY_BACKSPACE:
        // The cursor steps back first and the character now under it is deleted: from 3 it moves
        // to 2 and [2, 3) goes. At 0 it cannot move and nothing is deleted.
        if (setCursor(field, field.cursorPos - 1))
            deleteFieldRange(field, field.cursorPos, field.cursorPos + 1);
        return -1;
    case KEY_RIGHT:
        if (setCursor(field, field.cursorPos + 1))
            return -1;
        // At the end of the text, a press that has just dropped a mark does no more, instead of
        // wrapping to the start or leaving the field.
        if (markRemoved) {
            setCursor(field, field.length());
            return -1;
        }
        if (field.fieldFlags & FIELD_MULTI_LINE) {
            setCursor(field, 0);
            return -1;
        }
        return c.rightArrowDown ? EXIT_DOWN : EXIT_RIGHT_AT_END;
    case KEY_HOME:
        if (field.fieldFlags & FIELD_HOME_END_EXIT)
            return EXIT_HOME;
        return setCursor(field, 0) ? -1 : EXIT_HOME_AT_START;
    case KEY_END:
        if (field.fieldFlags & FIELD_HOME_END_EXIT)
            return EXIT_END;
        // The conditional covers the whole or-expression: the edit ends only when the cursor was
        // already at the end and no mark was dropped.
        return setCursor(field, field.length()) || markRemoved ? -1 : EXIT_END_AT_END;
    case KEY_TAB:
    case KEY_BACK_TAB:
        setCursorClamped(field, field.cursorPos + (key == KEY_TAB ? TAB_STEP : -TAB_STEP));
        return -1;
    case KEY_DELETE:
        deleteFieldRange(field, field.cursorPos, field.cursorPos + 1);
        return -1;
    case KEY_FIELD_MINUS:
    case KEY_FIELD_PLUS:
        // Clears from the cursor to the end of the text; after a marked range was removed, that is
        // from where the range began.
        deleteFieldRange(field, field.cursorPos, field.length());
        if (field.fieldFlags & FIELD_CHANGE_EXIT)
            return EXIT_ENTER;
        return EXIT_DOWN;
    case KEY_INSERT:
        // The state in effect is read before the slot is written, so the first press reverses the
        // default and later presses reverse the last choice.
        rememberedInsert[isLongField(field) ? 1 : 0] = insertStateOf(field) ? INSERT_OFF : INSERT_ON;
        showInsertIndicator(field);
        return -1;
    case KEY_PASTE: {
        std::string line = clipboardLine();
        if (!line.empty())
            putFieldChars(field, line.data(), static_cast<int>(line.size()), false);
        return -1;
    }
    case KEY_UNDO: {
        int oldLength = field.length();
        // Only text and cursor return; rows the field has grown by stay. As datalen never shrinks,
        // the saved text still fits.
        field.data = field.savedData;
        field.cursorPos = std::min(field.savedCursor, field.length());
        drawField(field, 0, std::max(oldLength, field.length()));
        return -1;
    }
    default:
        break;
    }
    // The high byte is the function key's number: 0x0500 gives 5. Other special codes are ignored
    // here, before the low byte could be taken for a character.
    if (isSpecialKeyCode(key))
        return BETWEEN(0x0100, 0x6000, key) ? key >> 8 : -1;   // a function key ends with its number
    int ch = key & 0xFF;
    if (key < 0 || ch == 0 || ch == 27 || ch == 255 || (ch < 32 && !c.controlCharacterKeys))
        return -1;
    char typed = static_cast<char>(ch);
    // Nothing went in because the field is full and cannot grow, so the bell sounds and the text
    // stays as it was.
    if (putFieldChars(field, &typed, 1, !insertStateOf(field)) == 0) {
        ringBell(field);
        return -1;
    }
    // Grows as soon as the last position is filled, so that the caret has a cell to go to: in an
    // 80-column field without offset, the 80th character brings the cursor to 80 and a new row
    // opens if there is room.
    if (field.cursorPos == field.datalen)
        growMultiLineField(field);
    return -1;
}

int editField(LineField& field, int waitSeconds)
{
    Clientinputstate.fkey = -1;
    // Taken anew at each call, so when a caller resumes an input after an exit code, undo goes
    // back only to that point.
    field.savedData = field.data;
    field.savedCursor = field.cursorPos;
    // An Insert choice carried over from an earlier field may differ from this field's default, so
    // it is shown before the first key.
    showInsertIndicator(field);
    placeFieldCaret(field);
    for (;;) {
        showCursorPosition(field);
        int exitCode = editFieldKey(field, nextFieldKey(waitSeconds));
        placeFieldCaret(field);
        // Zero is EXIT_ENTER and ends the edit too; only the negative answer goes on.
        if (exitCode >= 0)
            return exitCode;
    }
}
