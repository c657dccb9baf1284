// printtext.cpp - PRINT on text lines: values, print zones and padded fields.
#include "interp/printtext.h"

#include <cstring>

#include "core/basic.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "interp/fieldformat.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "print/printers.h"

enum { SCREEN_PRINT_COUNTED = 225, BELL = 7, LINE_FEED = 10, FORM_FEED = 12 };

static int printPosition(const ufcb* unit) { return countedLength(unit->uflinebuf); }

static void setPrintPosition(ufcb* unit, int position)
{
    int16_t p = (int16_t)position;
    memcpy(unit->uflinebuf, &p, 2);
}

static void endLine(ufcb* unit, int* error)
{
    int e = 0;
    writePrintLine(unit, -1, &e);
    if (e)
        *error = e;
}

static void putCharacter(ufcb* unit, char c, int* error)
{
    if (printPosition(unit) > unit->ufreclen)
        endLine(unit, error);
    int position = printPosition(unit);
    unit->uflinebuf[2 + position - 1] = (uint8_t)c;
    setPrintPosition(unit, position + 1);
}

void printValue(ufcb* unit, bool isString, const void* value, int separatorKind, int* error)
{
    if (isString) {
        const char* text = countedBytes(value);
        for (int k = 0, n = countedLength(value); k < n; k++)
            putCharacter(unit, text[k], error);
        return;
    }
    uint8_t area[PRINT_NUMBER_AREA];
    int n = numberToFieldText(FMT_N, area, static_cast<const double*>(value), -1, PRINT_NUMBER_AREA, nullptr,
                              getFieldsConfig(), getInputState(), 0);
    int start = 0;
    while (start < n - 1 && area[start] == ' ' && area[start + 1] == ' ')
        start++;
    if (start < n && area[start] != ' ')
        putCharacter(unit, ' ', error);   // the sign column of a value that fills the area
    for (int k = start; k < n; k++)
        putCharacter(unit, (char)area[k], error);
    if (separatorKind == PRINT_SEMICOLON)
        putCharacter(unit, ' ', error);
}

void nextPrintZone(ufcb* unit, int* error)
{
    int position = (printPosition(unit) + PRINT_ZONE_WIDTH) / PRINT_ZONE_WIDTH * PRINT_ZONE_WIDTH + 1;
    if (position + PRINT_ZONE_WIDTH > unit->ufreclen) {
        endLine(unit, error);
        return;
    }
    setPrintPosition(unit, position);
}

int printPadded(ufcb* unit, const char* text, int length, int fieldWidth, int lineEnd, int* error)
{
    int remaining = fieldWidth, taken = 0, used = 0;
    while (remaining > 0) {
        int position = printPosition(unit);
        int room = minOf(lineEnd, unit->ufreclen + 1) - position;
        if (room <= 0) {
            endLine(unit, error);
            continue;
        }
        used = minOf(room, remaining);
        int characters = clampBetween(0, used, length - taken);
        memcpy(unit->uflinebuf + 2 + position - 1, text + taken, characters);
        memset(unit->uflinebuf + 2 + position - 1 + characters, ' ', used - characters);
        setPrintPosition(unit, position + used);
        taken += characters;
        remaining -= used;
        if (remaining > 0)
            endLine(unit, error);
    }
    return used;
}

void showPendingWindowLine(ufcb* unit, int* error)
{
    int position = printPosition(unit);
    if (position <= 1)
        return;
    if (position > unit->ufreclen) {
        endLine(unit, error);
        return;
    }
    int length = position - 1;
    uint8_t* text = unit->uflinebuf + 2;
    uint8_t* counted = static_cast<uint8_t*>(ZV_MALLOC(length + 2));
    if (!counted)
        return;
    int16_t n = (int16_t)length;
    memcpy(counted, &n, 2);
    memcpy(counted + 2, text, length);
    int rows = unit->ufwinsize.row > 0 ? unit->ufwinsize.row : 1;
    unit->uflastControl = 0;
    if (int e = remoteScreenAction(unit, SCREEN_PRINT_COUNTED, RowCol(rows - 1, 0), length, 0, counted, 0))
        *error = e;
    ZV_FREE(counted);
    if (unit->uflastControl == 0)
        return;
    // What the screen already moved past is not drawn again with the rest.
    int from = 0;
    for (int k = length - 1; k >= 0; k--)
        if (text[k] == LINE_FEED || text[k] == FORM_FEED) {
            from = k + 1;
            break;
        }
    int kept = 0;
    for (int k = from; k < length; k++)
        if (text[k] != BELL)
            text[kept++] = text[k];
    memset(text + kept, ' ', unit->ufreclen - kept);
    setPrintPosition(unit, kept + 1);
}
