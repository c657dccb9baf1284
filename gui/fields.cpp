// fields.cpp - the FIELDS and LINPUT entries of the screen side.
//
// No field is drawn or edited: FIELDS statements complete at once and leave
// their data as they came. A line input edits one multi-line field on the
// window's bottom rows, shown by a screen control in the character cells,
// with the field editor (fieldedit.cpp).
#include "gui/fields.h"
#include "link/keyrequests.h"
#include "link/screenactions.h"

#include <cstring>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "gui/fieldedit.h"
#include "gui/fieldspec.h"
#include "gui/keyboard.h"
#include "gui/mainframe.h"
#include "gui/screenaction.h"
#include "gui/screencontrol.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "screen/controltypes.h"

int processFields(ufcb* unit, int flags, dictEntry* specifications, dictEntry* attributes, dictEntry* help,
                  int waitSeconds, uintptr_t* argumentsBegin, uintptr_t* argumentsEnd)
{
    return 0;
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
    field.fieldFlags = FIELD_MULTI_LINE | FIELD_CHANGE_EXIT;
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
        field.datalen = field.width = maxOf(1, fieldLength - field.column);
        field.stringCapacity = maxOf(field.datalen, room - field.column);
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
        control->setAttributes(unit->ufattr);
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
