// printtext.cpp - PRINT on text lines: values, print zones and padded fields.
#include "compiler/stmtcodes.h"
#include "interp/printtext.h"

#include <cstring>
#include <vector>

#include "compiler/pcb.h"
#include "core/basic.h"
#include "core/common.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "files/fileio.h"
#include "files/ufcb.h"
#include "interp/conditions.h"
#include "interp/printers.h"
#include "interp/recconv.h"
#include "interp/run.h"
#include "link/fieldformat.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "link/statusline.h"

enum { BELL = 7, LINE_FEED = 10, FORM_FEED = 12 };

static int printPosition(const ufcb* unit) { return countedLength(unit->uflinebuf); }

static void setPrintPosition(ufcb* unit, int position)
{
    setCountedLength(unit->uflinebuf, position);
}

static void clearPrintLine(ufcb* unit)
{
    memset(unit->uflinebuf + 2, ' ', unit->ufreclen);
    setPrintPosition(unit, 1);
}

// Ends the line with count line ends (-1 the line's own ending, as
// writePrintLine counts them): held for the statement's end while out
// holds lines, otherwise written at once.
static void endLineWith(ufcb* unit, int count, PrintOutput* out)
{
    if (out->holding) {
        const uint8_t* line = unit->uflinebuf;
        out->lines.push_back({std::vector<uint8_t>(line, line + unit->ufreclen + 2), count});
        clearPrintLine(unit);
        return;
    }
    int e = 0;
    writePrintLine(unit, count, &e);
    if (e)
        out->error = e;
}

static void endLine(ufcb* unit, PrintOutput* out) { endLineWith(unit, -1, out); }

static void putCharacter(ufcb* unit, char c, PrintOutput* out)
{
    if (printPosition(unit) > unit->ufreclen)
        endLine(unit, out);
    int position = printPosition(unit);
    unit->uflinebuf[2 + position - 1] = (uint8_t)c;
    setPrintPosition(unit, position + 1);
}

void printValue(ufcb* unit, bool isString, const void* value, int separatorKind, PrintOutput* out)
{
    if (isString) {
        const char* text = countedBytes(value);
        for (int k = 0, n = countedLength(value); k < n; k++)
            putCharacter(unit, text[k], out);
        return;
    }
    uint8_t area[PRINT_NUMBER_AREA];
    int n = numberToFieldText(FMT_N, area, static_cast<const double*>(value), -1, PRINT_NUMBER_AREA, nullptr,
                              getFieldsConfig(), getInputState(), 0);
    // Only a value with no digits (infinite or undefined) fits no area: the
    // statement ends with the conversion error rather than show a number.
    if (n <= 0 && out)
        out->error = ERR_FIELD_CONVERSION;
    int start = 0;
    while (start < n - 1 && area[start] == ' ' && area[start + 1] == ' ')
        start++;
    if (start < n && area[start] != ' ')
        putCharacter(unit, ' ', out);   // the sign column of a value that fills the area
    for (int k = start; k < n; k++)
        putCharacter(unit, (char)area[k], out);
    if (separatorKind == PRINT_SEMICOLON)
        putCharacter(unit, ' ', out);
}

void nextPrintZone(ufcb* unit, PrintOutput* out)
{
    int position = (printPosition(unit) + PRINT_ZONE_WIDTH) / PRINT_ZONE_WIDTH * PRINT_ZONE_WIDTH + 1;
    if (position + PRINT_ZONE_WIDTH > unit->ufreclen) {
        endLine(unit, out);
        return;
    }
    setPrintPosition(unit, position);
}

int printPadded(ufcb* unit, const char* text, int length, int fieldWidth, int lineEnd, PrintOutput* out)
{
    int remaining = fieldWidth, taken = 0, used = 0;
    while (remaining > 0) {
        int position = printPosition(unit);
        int room = minOf(lineEnd, unit->ufreclen + 1) - position;
        if (room <= 0) {
            endLine(unit, out);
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
            endLine(unit, out);
    }
    return used;
}

void showPendingWindowLine(ufcb* unit, int* error)
{
    int position = printPosition(unit);
    if (position <= 1)
        return;
    if (position > unit->ufreclen) {
        int e = 0;
        writePrintLine(unit, -1, &e);
        if (e)
            *error = e;
        return;
    }
    int length = position - 1;
    uint8_t* text = unit->uflinebuf + 2;
    int lastControl = unit->uflastControl;
    unit->uflastControl = 0;
    int e = remotePrintLastRow(unit, text, length);
    if (e < 0) {
        unit->uflastControl = lastControl;
        return;
    }
    if (e)
        *error = e;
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

// The end of every PRINT: a display file reports the page length reached,
// a window shows its partial line. A failing statement leaves its current
// item as the input error variable.
static int endPrint(ufcb* unit, int result, dictEntry* current)
{
    rpnStack.next = rpnStack.base;
    if (unit->uftype == UFTYPE_DISPLAY) {
        if (!result && unit->ufpageoflow > 0 && unit->uffcb && unit->uffcb->lineCount >= unit->ufpageoflow)
            result = ERR_PAGE_OVERFLOW;
    } else if (unit->uftype == UFTYPE_WINDOW) {
        int error = 0;
        showPendingWindowLine(unit, &error);
        if (!result)
            result = error;
    }
    if (result && current && t.curpcb)
        t.curpcb->inputErrorVariable = reinterpret_cast<int16_t*>(current);
    return result;
}

// ---- the PRINT list ----------------------------------------------------------------

enum { SEPARATOR_COUNT = 0x07, SEPARATOR_KIND = 0x18, SEPARATOR_LAST = 0x20, TAB_GROUP = 7 };

static void separatorAction(ufcb* unit, int kind, PrintOutput* out)
{
    if (kind == PRINT_END_OF_LINE)
        endLine(unit, out);
    else if (kind == PRINT_COMMA)
        nextPrintZone(unit, out);
}

// One scalar element of an entry: a counted string or a double.
static void printElement(ufcb* unit, bool isString, const uint8_t* data, int kind, PrintOutput* out)
{
    if (isString) {
        printValue(unit, true, data, kind, out);
        return;
    }
    double v = operandNumber(data);
    printValue(unit, false, &v, kind, out);
}

// Every element in storage order, each followed by a move to the next zone;
// a new row (the last dimension, one more under OPTION BASE 0; a single
// element for a one-dimensional array) ends the line.
static void printArray(ufcb* unit, dictEntry* entry, PrintOutput* out)
{
    uint8_t* data;
    int32_t size, count;
    dictEntryData(entry, &data, &size, &count);
    int rowLength = 1;
    if (entry->dimCount() > 1)
        rowLength = entry->currentDims[entry->dimCount() - 1] + (currentBase == 0 ? 1 : 0);
    for (int32_t k = 0; k < count; k++) {
        if (k > 0 && k % rowLength == 0 && printPosition(unit) != 1)
            endLine(unit, out);
        printElement(unit, entry->isString(), data + (int64_t)k * size, PRINT_COMMA, out);
        nextPrintZone(unit, out);
    }
}

// ---- PRINT USING -----------------------------------------------------------------

// The formats PRINT shows a number in.
static bool printsNumber(int code)
{
    return code == FMT_PIC || code == FMT_GF || code == FMT_GZ || code == FMT_NZ || code == FMT_N || code == FMT_G ||
           code == FMT_ZD;
}
// Formats that also show a string, as C does.
static bool printsStringAsText(int code)
{
    return code == FORM_V || code == FORM_C || code == FMT_PIC || code == FMT_GF || code == FMT_GZ || code == FMT_G;
}

static void setFormPrintPosition(ufcb* unit, int position)
{
    setPrintPosition(unit, clampBetween(1, unit->ufreclen + 1, position));
}

// One element by the next FORM items: skips and literals on the way are
// printed, then the element in its field. 0 or an error number.
static int printFormElement(ufcb* unit, dictEntry* entry, const uint8_t* element, PrintOutput* out)
{
    FormCursor& f = formCursor;
    int lineEnd = unit->ufreclen + 1;
    int restarts = 0;
    for (;;) {
        nextFormItem();
        // A FORM of literals and skips alone has nothing to show the element.
        if (f.code == 0 || (f.restarted && ++restarts > 1))
            return ERR_FORM_ITEM_UNUSABLE;
        if (f.code != FORM_SKIP && printPosition(unit) != 1 && printPosition(unit) + f.width > lineEnd)
            endLine(unit, out);
        if (f.code == FORM_SKIP) {
            endLineWith(unit, f.width, out);
        } else if (f.code == FORM_LITERAL) {
            printPadded(unit, reinterpret_cast<const char*>(f.data), f.width, f.width, lineEnd, out);
        } else {
            break;
        }
    }
    int code = f.code;
    if (code == FORM_FILLER)
        return ERR_FORM_WITHOUT_DATA;
    bool stringItem = code >= FORM_V && code <= FORM_CR;
    if (!stringItem && !printsNumber(code))
        return ERR_FORM_ITEM_UNUSABLE;
    int position = printPosition(unit);
    uint8_t* field = unit->uflinebuf + 2 + position - 1;
    if (entry->isString()) {
        int length = clampBetween(0, entry->currentLength, countedLength(element));
        int width = f.width;
        if (code == FORM_CC || code == FORM_CR) {
            if (width < 1)
                width = length;
            if (position + width > lineEnd)
                return ERR_RECORD_OVERFLOW;
            if (int e = justifyIntoField(code, width, reinterpret_cast<char*>(field), element, programIgnoresSoflow()))
                return e;
            setFormPrintPosition(unit, position + width);
            return 0;
        }
        if (!printsStringAsText(code))
            return ERR_FIELD_CONVERSION;
        if (width < 1) {
            width = length;
            if (position != 1 && position + width > lineEnd)
                endLine(unit, out);
        }
        if (length > width) {
            if (!programIgnoresSoflow())
                return ERR_STRING_OVERFLOW;
            length = width;
        }
        printPadded(unit, countedBytes(element), length, width, lineEnd, out);
        return 0;
    }
    if (stringItem)
        return ERR_FIELD_CONVERSION;
    // A number is written into the line in place: its field must fit the line.
    if (position + f.width > lineEnd)
        return ERR_RECORD_OVERFLOW;
    double value = operandNumber(element);
    if (numberToFieldText(code, field, &value, f.decimals, f.formatWidth, reinterpret_cast<const char*>(f.data),
                          getFieldsConfig(), getInputState(), 0) < 1)
        return ERR_FIELD_CONVERSION;
    setFormPrintPosition(unit, position + f.width);
    return 0;
}

// After the last element: the positions, literals and skips that follow
// it, up to the first other item. The line is then ended, unless the last
// item handled was a SKIP or a POS that asks for no line end (POS 0, or a
// POS without an argument at the FORM's end).
static void printFormTail(ufcb* unit, PrintOutput* out)
{
    FormCursor& f = formCursor;
    int lineEnd = unit->ufreclen + 1;
    bool endTheLine = true;
    while (f.repeat == 0) {
        const uint8_t* at = f.itemCursor;
        int code = *at & 0x3F;
        if (*at == 0)
            break;
        if (code == FORM_GROUP_END && (*at & 0xC0) == 0x40) {
            f.itemCursor++;
            continue;
        }
        if (code != FORM_POS && code != FORM_X && code != FORM_LITERAL && code != FORM_SKIP)
            break;
        bool argumentWord = (*at & 0xC0) == 0xC0;
        int count;
        takeFormItem(&count);
        endTheLine = true;
        if (code == FORM_POS) {
            if (!argumentWord && at[1] == 0)
                endTheLine = false;
            if (count != 0)
                setFormPrintPosition(unit, count);
        } else if (code == FORM_X) {
            setFormPrintPosition(unit, printPosition(unit) + count);
        } else if (code == FORM_LITERAL) {
            if (printPosition(unit) != 1 && printPosition(unit) + f.width > lineEnd)
                endLine(unit, out);
            printPadded(unit, reinterpret_cast<const char*>(f.data), f.width, f.width, lineEnd, out);
        } else {
            endLineWith(unit, count, out);
            endTheLine = false;
        }
    }
    if (endTheLine)
        endLine(unit, out);
}

// PRINT USING: every element of the I/O list by the FORM, then its tail.
static int printFormItems(ufcb* unit, PrintOutput* out)
{
    formCursor.position = unit->uflinebuf;
    formCursor.positionLimit = unit->ufreclen + 1;
    int result = forEachElement([&](dictEntry* entry, uint8_t* element) { return printFormElement(unit, entry, element, out); });
    if (result)
        return result;
    printFormTail(unit, out);
    return 0;
}

int printItems(ufcb* unit, const uint8_t* cursor)
{
    if ((unit->uftype != UFTYPE_WINDOW && unit->uftype != UFTYPE_DISPLAY) || unit->ufmode == OPEN_INPUT)
        return ERR_WRONG_FILE_KIND;
    getInputState()->cnt = 0;
    int result = 0;
    // The line as it stands before the statement, for a failure to put back.
    std::vector<uint8_t> before(unit->uflinebuf, unit->uflinebuf + unit->ufreclen + 2);
    PrintOutput out;
    out.holding = true;
    RpnWord* operand = reinterpret_cast<RpnWord*>(rpnStack.base);
    RpnWord* operandEnd = reinterpret_cast<RpnWord*>(rpnStack.next);
    auto nextEntry = [&]() -> dictEntry* {
        if (operand >= operandEnd || isSmallOperand(*operand))
            return nullptr;
        return reinterpret_cast<dictEntry*>(*operand++);
    };
    if (formCursor.formStart)
        result = printFormItems(unit, &out);
    // Without FORM: one group of items per separator byte.
    while (!formCursor.formStart) {
        uint8_t separator = *cursor++;
        int kind = separator & SEPARATOR_KIND;
        int count = separator & SEPARATOR_COUNT;
        if (kind == PRINT_LINE_END_ONLY) {
            endLine(unit, &out);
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
                endLine(unit, &out);
            setPrintPosition(unit, minOf(column, unit->ufreclen + 1));
            separatorAction(unit, kind, &out);
        } else if (count == 0) {
            separatorAction(unit, kind, &out);
        } else {
            for (int k = 0; k < count && !result; k++) {
                dictEntry* entry = nextEntry();
                if (!entry) {
                    result = ERR_MISSING_OPERAND;
                    break;
                }
                if (entry->isArray() && entry->elementCount() != 1)
                    printArray(unit, entry, &out);
                else
                    printElement(unit, entry->isString(), entry->dataPointer(), kind, &out);
                separatorAction(unit, kind, &out);
                getInputState()->cnt++;
            }
        }
        if (result || (separator & SEPARATOR_LAST))
            break;
    }
    RpnWord* first = reinterpret_cast<RpnWord*>(rpnStack.base);
    dictEntry* current = operand > first && !isSmallOperand(operand[-1]) ? reinterpret_cast<dictEntry*>(operand[-1]) : nullptr;
    if (result) {
        // Nothing of a failing statement is written: GO prints it afresh.
        memcpy(unit->uflinebuf, before.data(), before.size());
    } else {
        out.holding = false;
        memcpy(before.data(), unit->uflinebuf, before.size());
        for (const HeldPrintLine& held : out.lines) {
            memcpy(unit->uflinebuf, held.line.data(), held.line.size());
            endLineWith(unit, held.count, &out);
        }
        memcpy(unit->uflinebuf, before.data(), before.size());
    }
    return endPrint(unit, result ? result : out.error, current);
}

// ---- text input ------------------------------------------------------------------------

enum { INPUT_NUMBER_LIMIT = 100, END_OF_FILE_CHARACTER = 26, CARRIAGE_RETURN = 13 };

// The outcome of taking one item's characters.
enum { ITEM_ENDED, ITEM_RAN_OUT, ITEM_ERROR };

struct InputCursor {
    const uint8_t* line;
    int position;       // from 1
    int end;            // characters in the line
    bool slashEnded;    // an INPUT slash ended the statement
    bool endOfFile;     // a character 26 ended the characters in line mode
};

// What one item has seen so far. It lives as long as the item, not as long as
// the piece of the file that holds its characters, so an item that runs on
// into the file's next piece reads as it would from one piece.
struct InputItemState {
    uint8_t quote = 0;        // the quote that opened quoting, 0 outside quotes
    uint8_t justClosed = 0;   // the quote that closed quoting at the last character
    bool heldReturn = false;  // a carriage return past the target's capacity
};

// Collects one item's characters into target (capacity bytes) behind the
// *n already there; *n is the count stored. ITEM_RAN_OUT leaves the item open
// in its state, to go on with the next piece of the input; ITEM_ERROR leaves
// the error in *error.
static int takeItem(InputCursor& in, InputItemState& item, int statement, bool lineMode, uint8_t* target,
                    int capacity, int* n, int* error)
{
    for (;;) {
        if (in.position > in.end)
            return ITEM_RAN_OUT;
        uint8_t c = in.line[in.position - 1];
        in.position++;
        if (lineMode && c == LINE_FEED) {
            if (*n > 0 && target[*n - 1] == CARRIAGE_RETURN && !item.heldReturn)
                (*n)--;
            if (statement == ST_INPUT && *n > 0 && target[*n - 1] == '/') {
                (*n)--;
                in.slashEnded = true;
            }
            return ITEM_ENDED;
        }
        if (lineMode && c == END_OF_FILE_CHARACTER) {
            if (*n == 0) {
                *error = ERR_END_OF_FILE;
                return ITEM_ERROR;
            }
            if (item.heldReturn) {
                *error = ERR_STRING_OVERFLOW;
                return ITEM_ERROR;
            }
            in.position = in.end + 1;
            in.endOfFile = true;
            return ITEM_RAN_OUT;
        }
        if (statement != ST_LINPUT && (c == '"' || c == '\'') && (!item.quote || c == item.quote)) {
            if (item.quote) {
                item.quote = 0;
                item.justClosed = c;
                continue;
            }
            if (item.justClosed == c && *n < capacity) {
                target[(*n)++] = c;   // a doubled quote stands for one
                item.quote = c;
                item.justClosed = 0;
                continue;
            }
            item.quote = c;
            item.justClosed = 0;
            continue;
        }
        item.justClosed = 0;
        if (statement == ST_INPUT && c == ',' && !item.quote)
            return ITEM_ENDED;
        if (*n < capacity) {
            target[(*n)++] = c;
        } else if (programIgnoresSoflow()) {
            // dropped
        } else if (lineMode && c == CARRIAGE_RETURN && !item.heldReturn) {
            item.heldReturn = true;
        } else {
            *error = ERR_STRING_OVERFLOW;
            return ITEM_ERROR;
        }
    }
}

// An item whose input has no more characters ends here: an INPUT slash
// outside quotes as its last character ends the statement.
static void endRanOutItem(InputCursor& in, const InputItemState& item, int statement, const uint8_t* target, int* n)
{
    if (statement == ST_INPUT && *n > 0 && target[*n - 1] == '/' && !item.quote) {
        (*n)--;
        in.slashEnded = true;
    }
}

// The statement position of the text input running, for the EOF exit that
// procedure input looks for.
static const uint8_t* inputStatementPosition = nullptr;

// The next procedure line into the unit's line buffer: its length without
// trailing blanks, 0 for an empty line, or minus an error number.
static int readNextProcedureLine(ufcb* unit)
{
    memset(unit->uflinebuf + 2, ' ', unit->ufreclen);
    setCountedLength(unit->uflinebuf, unit->ufreclen);
    int n = readProcedureInputLine(unit->uflinebuf, inputStatementPosition, false);
    if (n <= 0)
        return n;
    int length = clampBetween(0, unit->ufreclen, n);
    while (length > 0 && unit->uflinebuf[2 + length - 1] == ' ')
        length--;
    unit->ufinputLength = (int16_t)length;
    return length > 0 ? length : 0;
}

static bool readsDisplayLines(const ufcb* unit)
{
    return unit->uftype == UFTYPE_DISPLAY && unit->ufformat != UFFORMAT_ASYNC;
}

// The display file's next bytes into the unit's line buffer (file action
// 103), the cursor at their start. 0, 4270 at the file's end, or the error.
static int readNextDisplayLine(ufcb* unit, InputCursor* in)
{
    int error = fileioRecord(unit, FILEIO_READ_LINE, 0);
    if (error)
        return error;
    in->line = unit->uflinebuf + 2;
    in->position = 1;
    in->end = clampBetween(0, unit->ufreclen, countedLength(unit->uflinebuf));
    unit->ufinputLength = static_cast<int16_t>(in->end);
    return in->end > 0 ? 0 : ERR_END_OF_FILE;
}

int parseInputItems(ufcb* unit, int statement, bool lineMode)
{
    InputCursor in{unit->uflinebuf + 2, unit->ufinputPos, unit->ufinputLength, false, false};
    int pending = 0;
    uint8_t number[INPUT_NUMBER_LIMIT];
    int answer = forEachIoEntry([&](dictEntry* entry, uint8_t* data, int32_t size, int32_t count) {
        int result = 0;
        for (int32_t k = 0; k < count && !result; k++) {
            if (pending || in.slashEnded) {
                result = in.slashEnded ? ERR_INTERRUPTED : pending;
                break;
            }
            uint8_t* element = data + (int64_t)k * size;
            bool isString = entry->isString();
            uint8_t* target = isString ? element + 2 : number;
            int capacity = isString ? entry->currentLength : static_cast<int>(INPUT_NUMBER_LIMIT);
            int n = 0, error = 0;
            InputItemState item;
            int outcome = takeItem(in, item, statement, lineMode, target, capacity, &n, &error);
            // A display file's item goes on in the file's next piece.
            while (outcome == ITEM_RAN_OUT && !in.endOfFile && readsDisplayLines(unit)) {
                int got = readNextDisplayLine(unit, &in);
                if (got == ERR_END_OF_FILE)
                    break;
                if (got) {
                    outcome = ITEM_ERROR;
                    error = got;
                    break;
                }
                outcome = takeItem(in, item, statement, lineMode, target, capacity, &n, &error);
            }
            if (outcome == ITEM_RAN_OUT)
                endRanOutItem(in, item, statement, target, &n);
            if (outcome == ITEM_RAN_OUT && n == 0 && !in.slashEnded && unit->uftype == UFTYPE_WINDOW &&
                (runFlags & RUN_PROC_INPUT)) {
                // The procedure file's next line answers the items still open.
                int got = readNextProcedureLine(unit);
                if (got <= 0) {
                    result = got < 0 ? -got : ERR_NO_VALUE;
                    break;
                }
                in.position = 1;
                in.end = got;
                k--;
                continue;
            }
            if (outcome == ITEM_ERROR) {
                result = error;
                break;
            }
            if (outcome == ITEM_RAN_OUT) {
                int ranOut = unit->uftype == UFTYPE_WINDOW ? ERR_NO_VALUE : ERR_END_OF_FILE;
                if (n == 0 && !in.slashEnded) {
                    result = ranOut;
                    break;
                }
                pending = ranOut;
            }
            if (isString) {
                setCountedLength(element, n);
            } else {
                double value = 0;
                if (fieldTextToNumber(FMT_N, number, &value, 0, n, nullptr, getFieldsConfig(), getInputState(), 0) < 1) {
                    result = ERR_FIELD_CONVERSION;
                    break;
                }
                storeNumber(element, value);
            }
            getInputState()->cnt++;
        }
        if (result && t.curpcb)
            t.curpcb->inputErrorVariable = reinterpret_cast<int16_t*>(entry);
        return result;
    });
    unit->ufinputPos = (int16_t)in.position;
    if (!answer && in.slashEnded)
        answer = ERR_INTERRUPTED;
    return answer;
}

// ---- text input on a window ------------------------------------------------------

enum { LINPUT_KIND_STATEMENT = 1, HELP_ANSWER = -10000, CONDITION_TIMED_OUT = 101 };

int32_t lastInputCondition = -1;

static int trimmedLength(const uint8_t* text, int length)
{
    while (length > 0 && text[length - 1] == ' ')
        length--;
    return length;
}

// One line from the procedure file or the keyboard into the counted buffer
// line (its length word the room): the characters read, or minus an error
// number. fieldLength is what the keyboard may fill.
static int readWindowLine(ufcb* unit, const uint8_t* statementPosition, uint8_t* line, int room, int fieldLength,
                          int waitSeconds, bool* lineMode)
{
    if (runFlags & RUN_PROC_INPUT) {
        setCountedLength(line, room);
        int n = readProcedureInputLine(line, statementPosition, false);
        if (n < 0)
            return n;
        *lineMode = true;
        if (runFlags & RUN_PROC_INPUT)
            return n;
        // The procedure ran out without an EOF exit: the keyboard answers.
        *lineMode = false;
    }
    setCountedLength(line, room);
    // A condition code left from an earlier read must not pass for this one's.
    getInputState()->fkey = -1;
    int n = remoteLinput(unit, LINPUT_KIND_STATEMENT, minOf(fieldLength, room), 0, line, room, waitSeconds);
    if (n == HELP_ANSWER)
        return -ERR_HELP_REQUESTED;
    if (getInputState()->fkey == CONDITION_TIMED_OUT)
        return -ERR_KEYBOARD_TIMEOUT;
    if (n < 0)
        return n;
    return minOf(n, room);
}

// RINPUT shows the value on the window's last rows first; the field is as
// many whole widths as the value needs. The field length, or minus 8002.
static int showValueForReinput(ufcb* unit, const uint8_t* value, int width)
{
    int length = countedLength(value);
    int rows = length > width ? (length + width - 1) / width : 1;
    int windowRows = unit->ufwinsize.row > 0 ? unit->ufwinsize.row : 1;
    if (rows > windowRows)
        return -ERR_WINDOW_TOO_SMALL;
    for (int k = 1; k < rows; k++)
        if (int error = remoteScreenCommand(unit, SCREEN_SCROLL_UP))
            return -error;
    if (length > 0)
        if (int error = remoteScreenPrint(unit, SCREEN_PRINT_COUNTED, RowCol(windowRows - rows, 0),
                                          {.text = countedAsText(value), .count = length}))
            return -error;
    return rows * width;
}

// LINPUT and RINPUT: the whole line into one string variable. The variable
// keeps its value and length unless a line was read.
static int inputWholeLine(ufcb* unit, int statement, const uint8_t* statementPosition, int waitSeconds)
{
    RpnWord* last = reinterpret_cast<RpnWord*>(rpnStack.next) - 1;
    dictEntry* target = rpnDepth() > 0 && !isSmallOperand(*last) ? reinterpret_cast<dictEntry*>(*last) : nullptr;
    // A string scalar, or an element of a string array (a descriptor flagged
    // as an array without dimensions); no range, substring or whole array.
    if (!target || !target->isString() || target->dimCount() != 0 || target->isLiteral())
        return ERR_FIELD_CONVERSION;
    uint8_t* data = target->dataPointer();
    int room = target->currentLength;
    int width = unit->ufwinsize.column > 0 ? unit->ufwinsize.column : unit->ufreclen;
    int fieldLength = width;
    // The wait for the line may end the process: the buffer is held.
    Held<uint8_t> held(static_cast<uint8_t*>(ZV_MALLOC(room + 2)));
    uint8_t* line = held.get();
    if (!line)
        return ERR_OUT_OF_MEMORY;
    memset(line + 2, ' ', room);
    int result = 0;
    if (statement == ST_RINPUT) {
        int oldLength = clampBetween(0, room, countedLength(data));
        memcpy(line + 2, data + 2, oldLength);
        if (!(runFlags & RUN_PROC_INPUT)) {
            fieldLength = showValueForReinput(unit, data, width);
            if (fieldLength < 0)
                result = -fieldLength;
        }
    }
    bool lineMode = false;
    int n = result ? 0 : readWindowLine(unit, statementPosition, line, room, fieldLength, waitSeconds, &lineMode);
    if (n < 0)
        result = -n;
    if (!result) {
        int length = trimmedLength(line + 2, n);
        memcpy(data + 2, line + 2, length);
        setCountedLength(data, length);
        getInputState()->cnt = 1;
    }
    return result;
}

// INPUT: a line into the unit's line buffer, split into the I/O list.
static int inputItems(ufcb* unit, int statement, const uint8_t* statementPosition, int waitSeconds)
{
    int width = unit->ufwinsize.column > 0 ? unit->ufwinsize.column : unit->ufreclen;
    memset(unit->uflinebuf + 2, ' ', unit->ufreclen);
    bool lineMode = false;
    int n = readWindowLine(unit, statementPosition, unit->uflinebuf, unit->ufreclen, width, waitSeconds, &lineMode);
    if (n < 0)
        return -n;
    unit->ufinputLength = (int16_t)trimmedLength(unit->uflinebuf + 2, n);
    unit->ufinputPos = 1;
    return parseInputItems(unit, statement, lineMode);
}

// Whether the failure of the running statement stops the run for GO to run
// the statement again: a program line's (not an immediate statement's) that
// no error exit catches (a slash that ended an INPUT is no failure).
static bool stopsForGo(int error)
{
    pcb* program = t.curpcb;
    if (!error || error == ERR_INTERRUPTED || !program || !errorPosition || program->lineCount < 1)
        return false;
    const linetbl* last = &program->lineptr[program->lineCount - 1];
    if (last->lineNumber() == 0 && last->code && errorPosition >= last->code && errorPosition < lineCodeEnd(last))
        return false;
    int32_t caught = error;
    return findErrorExit(&caught, nullptr) == EXIT_SYSTEM_DEFAULT;
}

static int inputOnWindow(ufcb* unit, int statement, const uint8_t* statementPosition, int waitSeconds)
{
    bool procedureInput = runFlags & RUN_PROC_INPUT;
    if (!procedureInput) {
        // The prompt a PRINT left pending is shown; the keys echo behind it.
        int error = 0;
        showPendingWindowLine(unit, &error);
        if (error)
            return error;
    }
    setRunStatusField("INPUT");
    int result = statement == ST_INPUT ? inputItems(unit, statement, statementPosition, waitSeconds)
                                              : inputWholeLine(unit, statement, statementPosition, waitSeconds);
    setRunStatusField("RUN");
    if (!procedureInput) {
        // An input the attention key or an error stopped is read again on
        // GO behind the same prompt: the window stays where it was.
        if (!getInputState()->attention && !stopsForGo(result))
            remoteScreenCommand(unit, SCREEN_SCROLL_UP);
        lastInputCondition = getInputState()->fkey;
        // The key that ended the line is the program's FKEY, as after FIELDS.
        if (lastInputCondition != -1)
            lastFunctionKey = lastInputCondition;
    }
    memset(unit->uflinebuf + 2, ' ', unit->ufreclen);
    setPrintPosition(unit, 1);
    return result;
}

int inputText(ufcb* unit, int statement, const uint8_t* statementPosition, int waitSeconds)
{
    getInputState()->cnt = 0;
    inputStatementPosition = statementPosition;
    int result;
    if (unit->uftype == UFTYPE_WINDOW)
        result = inputOnWindow(unit, statement, statementPosition, waitSeconds);
    else if (unit->uftype == UFTYPE_DISPLAY && unit->ufmode != OPEN_OUTPUT)
        result = parseInputItems(unit, statement, unit->ufeol != 0);
    else
        result = ERR_WRONG_FILE_KIND;
    rpnStack.next = rpnStack.base;
    if (result == ERR_INTERRUPTED)
        result = 0;
    if (getInputState()->attention)
        result = ERR_INTERRUPTED;
    return result;
}
