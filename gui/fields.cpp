// fields.cpp - the FIELDS and LINPUT entries of the screen side.
//
// No field is drawn or edited: FIELDS statements complete at once and leave
// their data as they came. A line input edits one multi-line field on the
// window's bottom rows with the field editor (fieldedit.cpp).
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
#include "gui/keyboard.h"
#include "gui/mainframe.h"
#include "gui/screenaction.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"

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

// What an exit code of the field editor does to the line input: true when
// the input ends; otherwise the cursor may have moved and editing goes on.
static bool endsLineInput(LineField& field, int kind, int exitCode)
{
    int row = field.rowOf(field.cursorPos);
    switch (exitCode) {
    case EXIT_HELP:
    case EXIT_TIMED_OUT:
        return true;
    case EXIT_UP:
    case EXIT_WHEEL_UP:
        if (row > 0) {
            setCursorClamped(field, field.cursorPos - field.columns);
            return false;
        }
        return kind != LINPUT_KIND_STATEMENT;
    case EXIT_LEFT_AT_START:
    case EXIT_CTRL_LEFT:
        setCursorClamped(field, field.datalen - 1);
        return false;
    case EXIT_DOWN:
    case EXIT_RIGHT_AT_END:
    case EXIT_CTRL_RIGHT:
    case EXIT_WHEEL_DOWN:
        if (row < field.rows() - 1) {
            setCursorClamped(field, field.cursorPos + field.columns);
            return false;
        }
        return kind != LINPUT_KIND_STATEMENT;
    case EXIT_CTRL_R:
        return kind == LINPUT_KIND_HELP_PROMPT;
    case EXIT_CTRL_T:
        return false;
    case EXIT_HOME_AT_START:
        if ((field.offset + field.cursorPos) % field.columns == 0) {
            setCursor(field, 0);
        } else {
            int before = field.cursorPos - 1;
            setCursorClamped(field, before - (field.offset + before) % field.columns);
        }
        return false;
    case EXIT_END_AT_END:
        // From the start, End goes on to the end of the first row; elsewhere
        // the cursor stays at the end of the text.
        if (field.cursorPos == 0)
            setCursorClamped(field, field.columns > 1 ? field.columns - field.offset - 1 : field.datalen - 1);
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
    LineField field;
    field.unit = unit;
    field.columns = columns;
    field.room = room;
    field.datalen = fieldLength;
    if (kind == LINPUT_KIND_HELP_PROMPT)
        field.fieldFlags |= FIELD_HOME_END_EXIT;
    int used = fieldLength;
    while (used > 0 && bytes[2 + used - 1] == ' ')
        used--;
    field.data.assign(reinterpret_cast<const char*>(bytes + 2), static_cast<size_t>(used));
    if (unit && used == 0 && kind == LINPUT_KIND_STATEMENT) {
        // Behind a prompt on the last row: the field starts after it.
        UnitSpan span(unit);
        int32_t lastRow = span.endIndex - span.width;
        if (unit->ufoutpos > lastRow && unit->ufoutpos < span.endIndex)
            field.offset = minOf(unit->ufoutpos - lastRow, columns - 1);
        field.datalen = maxOf(1, fieldLength - field.offset);
        field.room = maxOf(field.datalen, room - field.offset);
    }
    field.topRow = windowRows - field.rows();
    // In GUI mode the console's lines are typed in the command console,
    // which comes to the front over the program's screen.
    if (unit && unit->ufnbr == CONSOLE_GUI_FILE_NUMBER)
        raiseActiveFrame();
    int start = kind == LINPUT_KIND_STATEMENT ? used : clampBetween(0, field.datalen, cursor);
    if (start > field.length())
        field.data.resize(static_cast<size_t>(start), ' ');
    field.cursorPos = start;
    drawField(field, 0, field.datalen);
    beginInsertIndicator();
    int exitCode;
    for (;;) {
        exitCode = editField(field, waitSeconds);
        if (exitCode == EXIT_HELP && kind == LINPUT_KIND_STATEMENT) {
            if (askHelpCondition()) {
                endInsertIndicator();
                return LINPUT_HELP_ANSWER;
            }
            continue;
        }
        if (endsLineInput(field, kind, exitCode))
            break;
        placeFieldCaret(field);
    }
    endInsertIndicator();
    storeExitCode(unit, exitCode);
    if (exitCode == EXIT_TIMED_OUT)
        return 0;
    int n = minOf(field.length(), room);
    memcpy(bytes + 2, field.data.data(), n);
    memset(bytes + 2 + n, ' ', room - n);
    setCountedLength(bytes, field.datalen);
    return field.datalen;
}
