// printtext.cpp - PRINT on text lines: values, print zones and padded fields.
#include "interp/printtext.h"

#include <cstring>

#include "core/basic.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "interp/fieldformat.h"
#include "interp/run.h"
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

// ---- the PRINT list ----------------------------------------------------------------

enum { SEPARATOR_COUNT = 0x07, SEPARATOR_KIND = 0x18, SEPARATOR_LAST = 0x20, TAB_GROUP = 7 };

static void separatorAction(ufcb* unit, int kind, int* error)
{
    if (kind == PRINT_END_OF_LINE)
        endLine(unit, error);
    else if (kind == PRINT_COMMA)
        nextPrintZone(unit, error);
}

// One scalar element of an entry: a counted string or a double.
static void printElement(ufcb* unit, bool isString, const uint8_t* data, int kind, int* error)
{
    if (isString) {
        printValue(unit, true, data, kind, error);
        return;
    }
    double v = operandNumber(data);
    printValue(unit, false, &v, kind, error);
}

// Every element in storage order, each followed by a move to the next zone;
// a new row (the last dimension, one more under OPTION BASE 0) ends the line.
static void printArray(ufcb* unit, dictEntry* entry, int* error)
{
    uint8_t* data;
    int32_t size, count;
    dictEntryData(entry, &data, &size, &count);
    int rowLength = 1;
    if (entry->dimCount() > 1)
        rowLength = entry->currentDims[entry->dimCount() - 1] + (currentBase == 0 ? 1 : 0);
    for (int32_t k = 0; k < count; k++) {
        if (rowLength > 1 && k > 0 && k % rowLength == 0 && printPosition(unit) != 1)
            endLine(unit, error);
        printElement(unit, entry->isString(), data + (int64_t)k * size, PRINT_COMMA, error);
        nextPrintZone(unit, error);
    }
}

int printItems(ufcb* unit, const uint8_t* cursor)
{
    if ((unit->uftype != UFTYPE_WINDOW && unit->uftype != UFTYPE_DISPLAY) || unit->ufopenMode == OPEN_INPUT)
        return ERR_WRONG_FILE_KIND;
    getInputState()->cnt = 0;
    int error = 0, result = 0;
    RpnWord* operand = reinterpret_cast<RpnWord*>(rpnStack.base);
    RpnWord* operandEnd = reinterpret_cast<RpnWord*>(rpnStack.next);
    auto nextEntry = [&]() -> dictEntry* {
        if (operand >= operandEnd || isSmallOperand(*operand))
            return nullptr;
        return reinterpret_cast<dictEntry*>(*operand++);
    };
    for (;;) {
        uint8_t separator = *cursor++;
        int kind = separator & SEPARATOR_KIND;
        int count = separator & SEPARATOR_COUNT;
        if (kind == PRINT_LINE_END_ONLY) {
            endLine(unit, &error);
            break;
        }
        if (count == TAB_GROUP) {
            dictEntry* entry = nextEntry();
            if (!entry) {
                result = ERR_MISSING_OPERAND;
                break;
            }
            double v = operandNumber(entry->dataPointer()) + fuzzEpsilon;
            int column = v < 1 ? 1 : v > 32767 ? 32767 : (int)v;
            if (column < printPosition(unit))
                endLine(unit, &error);
            setPrintPosition(unit, minOf(column, unit->ufreclen + 1));
            separatorAction(unit, kind, &error);
        } else if (count == 0) {
            separatorAction(unit, kind, &error);
        } else {
            for (int k = 0; k < count && !result; k++) {
                dictEntry* entry = nextEntry();
                if (!entry) {
                    result = ERR_MISSING_OPERAND;
                    break;
                }
                if (entry->isArray() && entry->elementCount() != 1) {
                    printArray(unit, entry, &error);
                } else {
                    printElement(unit, entry->isString(), entry->dataPointer(), kind, &error);
                    separatorAction(unit, kind, &error);
                }
                getInputState()->cnt++;
            }
        }
        if (result || (separator & SEPARATOR_LAST))
            break;
    }
    rpnStack.next = rpnStack.base;
    if (!result && unit->uftype == UFTYPE_WINDOW)
        showPendingWindowLine(unit, &error);
    return result ? result : error;
}
