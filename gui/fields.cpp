// fields.cpp - the FIELDS and LINPUT entries of the screen side.
//
// No field is drawn or edited: FIELDS statements complete at once and leave
// their data as they came. A line input edits on the character grid:
// keys append at the end of the text, backspace takes the last one back.
#include "gui/fields.h"
#include "link/keyrequests.h"
#include "link/screenactions.h"

#include <cstring>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "gui/keyboard.h"
#include "gui/screenaction.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"

int processFields(ufcb* unit, int flags, dictEntry* specifications, dictEntry* attributes, dictEntry* help,
                  int waitSeconds, uintptr_t* argumentsBegin, uintptr_t* argumentsEnd)
{
    return 0;
}

enum : int32_t { KEY_BACKSPACE = 8, KEY_DOWN = 10, KEY_UP = 11, KEY_ENTER = 13, KEY_CTRL_R = 18, KEY_HELP = 25, NO_KEY = -1 };
// Exit codes of a line edit.
enum : int {
    EXIT_ENTER = 0, EXIT_ESCAPE = 99, EXIT_HELP = 100, EXIT_TIMED_OUT = 101, EXIT_UP = 102, EXIT_DOWN = 104,
    EXIT_CTRL_R = 105, LINPUT_HELP_ANSWER = -10000, LINPUT_KIND_STATEMENT = 1, LINPUT_KIND_HELP_PROMPT = 2,
    WINDOW_FLAG_BIT = 0x80,
};

// One key for a line: WAIT seconds 0 waits as long as it takes, -1 not at
// all, more that many seconds; -1 when none came.
static int32_t lineKey(int waitSeconds)
{
    if (waitSeconds < 0)
        return keyboardRoutine(KEYBOARD_NEXT_KEY, 0);
    return keyboardRoutine(KEYBOARD_WAIT_KEY, waitSeconds);
}

// The exit code a key ends the edit with, or -1 for a key the edit takes.
static int exitCodeOf(int32_t key)
{
    if (key == KEY_ENTER || key == KEY_ATTENTION)
        return EXIT_ENTER;
    if (key == KEY_ESCAPE)
        return EXIT_ESCAPE;
    if (key == NO_KEY)
        return EXIT_TIMED_OUT;
    if (key == KEY_HELP)
        return EXIT_HELP;
    if (key == KEY_UP)
        return EXIT_UP;
    if (key == KEY_DOWN)
        return EXIT_DOWN;
    if (key == KEY_CTRL_R)
        return EXIT_CTRL_R;
    if (isSpecialKeyCode(key) && BETWEEN(0x0100, 0x6000, key))
        return key >> 8;   // a function key ends with its number
    return -1;
}

// The window's state byte keeps the exit code of its last line input in its
// low seven bits, beside the flag bit screen actions own.
static void storeExitCode(ufcb* unit, int code)
{
    Clientinputstate.fkey = code;
    if (unit)
        unit->ufflagByte = static_cast<uint8_t>((unit->ufflagByte & WINDOW_FLAG_BIT) | (code & 0x7F));
}

// Places the cursor at a linear screen index inside the unit's window.
static void placeCursor(ufcb* unit, const UnitSpan& span, int32_t index)
{
    int32_t relative = index - span.originIndex;
    screenAction(unit, SCREEN_PLACE_CURSOR, RowCol(relative / span.screenWidth, relative % span.screenWidth), 0, 0, nullptr,
                 nullptr, 0);
}

// Reads one line of keys into the counted buffer line, whose length word on
// entry is its room and whose bytes are the text the field starts with. The
// field sits on the window's last rows: at least one full row, at most the
// room. Answers the field length with the line blank-filled to it; -1 when
// the window holds fewer than length cells; -10000 when the help key was
// pressed in a LINPUT whose program traps HELP. When the wait runs out the
// answer is 0, the line is left as it came and the condition code is 101.
int linputWindow(ufcb* unit, int kind, int length, int cursor, void* line, int waitSeconds)
{
    (void)cursor;   // the edit goes on behind the text the field starts with
    if (!line)
        return -ERR_SYSTEM;
    uint8_t* bytes = static_cast<uint8_t*>(line);
    int room = maxOf(0, static_cast<int>(countedLength(bytes)));
    Clientinputstate.attention = 0;
    int columns = unit && unit->ufwinsize.column > 0 ? unit->ufwinsize.column : room;
    int rows = unit && unit->ufwinsize.row > 0 ? unit->ufwinsize.row : 1;
    if (unit && static_cast<int64_t>(rows) * columns < length)
        return -1;
    int fieldLength = minOf(maxOf(length, columns), room);
    // The edit works on a copy: the line changes only when the input ends.
    uint8_t* text = static_cast<uint8_t*>(ZV_MALLOC(maxOf(fieldLength, 1)));
    if (!text)
        return -ERR_OUT_OF_MEMORY;
    memcpy(text, bytes + 2, fieldLength);
    int used = fieldLength;
    while (used > 0 && text[used - 1] == ' ')
        used--;
    if (unit) {
        UnitSpan span(unit);
        int32_t lastRow = span.endIndex - span.width;
        int32_t start;
        if (used == 0) {
            // Behind a prompt on the last row, else at that row's start.
            start = unit->ufoutpos >= lastRow && unit->ufoutpos < span.endIndex ? unit->ufoutpos : lastRow;
        } else {
            int fieldRows = columns > 0 ? (fieldLength + columns - 1) / columns : 1;
            int32_t fieldStart = lastRow - (fieldRows - 1) * span.screenWidth;
            start = fieldStart + (used / columns) * span.screenWidth + used % columns;
        }
        placeCursor(unit, span, start);
    }
    RowCol atCursor;
    atCursor.makeSpecial(-1);
    int exitCode;
    for (;;) {
        int32_t key = lineKey(waitSeconds);
        if (key == KEY_ATTENTION)
            Clientinputstate.attention = 1;
        if (key == KEY_BACKSPACE) {
            if (used == 0 || !unit)
                continue;
            used--;
            // Back one cell, blank it, and stay there.
            RowCol back = unit->ufcursor;
            if (back.column > 0)
                back.column--;
            else if (back.row > 0)
                back.set(back.row - 1, unit->ufwinsize.column - 1);
            screenAction(unit, SCREEN_WRITE_CHAR, back, ' ', 0, nullptr, nullptr, 0);
            screenAction(unit, SCREEN_PLACE_CURSOR, back, 0, 0, nullptr, nullptr, 0);
            continue;
        }
        exitCode = exitCodeOf(key);
        if (exitCode == EXIT_HELP && kind == LINPUT_KIND_STATEMENT) {
            if (askHelpCondition()) {
                ZV_FREE(text);
                return LINPUT_HELP_ANSWER;
            }
            continue;
        }
        // The cursor stays at the end of the text, so up and down find no
        // row to move to: LINPUT goes on, the other kinds end. ^R ends only
        // the help prompt.
        if ((exitCode == EXIT_UP || exitCode == EXIT_DOWN) && kind == LINPUT_KIND_STATEMENT)
            continue;
        if (exitCode == EXIT_CTRL_R && kind != LINPUT_KIND_HELP_PROMPT)
            continue;
        if (exitCode >= 0)
            break;
        if (key < 32 || key > 255 || used >= fieldLength)
            continue;   // keys that edit no further are left alone here
        text[used++] = static_cast<uint8_t>(key);
        if (unit)
            screenAction(unit, SCREEN_WRITE_CHAR, atCursor, key, 0, nullptr, nullptr, 0);
    }
    storeExitCode(unit, exitCode);
    if (exitCode != EXIT_TIMED_OUT)
        memcpy(bytes + 2, text, used);
    ZV_FREE(text);
    if (exitCode == EXIT_TIMED_OUT)
        return 0;
    memset(bytes + 2 + used, ' ', room - used);
    setCountedLength(bytes, fieldLength);
    return fieldLength;
}
