// fields.cpp - the FIELDS and LINPUT entries of the screen side.
//
// No field is drawn or edited yet: FIELDS statements complete at once and
// leave their data as they came.
#include "screen/fields.h"

#include <cstring>

#include "core/basic.h"
#include "core/errors.h"
#include "files/ufcb.h"
#include "gui/keyboard.h"
#include "gui/screenaction.h"
#include "link/fieldsconfig.h"

int processFields(ufcb* unit, int flags, dictEntry* specifications, dictEntry* attributes, dictEntry* help,
                  int form, uintptr_t* argumentsBegin, uintptr_t* argumentsEnd)
{
    return 0;
}

enum : int32_t { KEY_BACKSPACE = 8, KEY_ENTER = 13 };

// One key for a line: WAIT seconds 0 waits as long as it takes, -1 not at
// all, more that many seconds; -1 when none came.
static int32_t lineKey(int waitSeconds)
{
    if (waitSeconds < 0)
        return keyboardRoutine(1, 0);
    return keyboardRoutine(2, waitSeconds);
}

// Reads one line of keys into the counted buffer line, whose length on
// entry is its capacity, up to limit characters; the keys echo at the
// unit's cursor, which starts behind the prompt on the window's last row. Answers the
// number of characters read, or minus an error number.
int linputWindow(ufcb* unit, int kind, int limit, int b, void* line, int waitSeconds)
{
    (void)kind;
    (void)b;
    if (!line)
        return -ERR_SYSTEM;
    uint8_t* bytes = static_cast<uint8_t*>(line);
    int capacity = countedLength(bytes);
    limit = clampBetween(0, capacity, limit);
    if (unit) {
        // Printed lines go on the window's last row: the line goes on behind a
        // prompt shown there, else at that row's start.
        UnitSpan span(unit);
        int32_t lastRow = span.endIndex - span.width;
        int32_t start = unit->ufoutpos >= lastRow && unit->ufoutpos < span.endIndex ? unit->ufoutpos : lastRow;
        int32_t relative = start - span.originIndex;
        screenAction(unit, 129, RowCol(relative / span.screenWidth, relative % span.screenWidth), 0, 0, nullptr,
                     nullptr, 0);
    }
    RowCol cursor;
    cursor.makeSpecial(-1);
    int length = 0;
    int result = 0;
    for (;;) {
        int32_t key = lineKey(waitSeconds);
        if (key == KEY_ENTER)
            break;
        if (key < 0) {
            result = -ERR_KEYBOARD_TIMEOUT;
            break;
        }
        if (key == KEY_ATTENTION) {
            Clientinputstate.attention = 1;
            break;
        }
        if (key == KEY_BACKSPACE) {
            if (length == 0 || !unit)
                continue;
            length--;
            // Back one cell, blank it, and stay there.
            RowCol back = unit->ufcursor;
            if (back.column > 0)
                back.column--;
            else if (back.row > 0)
                back.set(back.row - 1, unit->ufwinsize.column - 1);
            screenAction(unit, 17, back, ' ', 0, nullptr, nullptr, 0);
            screenAction(unit, 129, back, 0, 0, nullptr, nullptr, 0);
            continue;
        }
        if (key < 32 || key > 255 || length >= limit)
            continue;   // keys that edit no further are left alone here
        bytes[2 + length++] = static_cast<uint8_t>(key);
        if (unit)
            screenAction(unit, 17, cursor, key, 0, nullptr, nullptr, 0);
    }
    memset(bytes + 2 + length, ' ', capacity - length);
    int16_t counted = static_cast<int16_t>(length);
    memcpy(bytes, &counted, 2);
    return result ? result : length;
}
