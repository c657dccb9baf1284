// ioexec.cpp - the I/O statement executor: the statements of class 16.
//
// Object code of an I/O statement:
//   statement token        six-bit code; top bits 0x80: an int16 follows
//                          (RESTORE's line), 0x40: nothing follows
//   header clause tokens   six-bit clause code; 0x80 one int16 follows,
//                          0xC0 a count byte and that many int16; 0x40 on
//                          the last header clause
//   the statement's tail   PRINT separators behind clause 20, OPEN and
//                          CLOSE options, INPUT options
// The header clauses' operands lie on top of the RPN stack, above the I/O
// list, in push order.
#include <cstring>

#include "compiler/objcode.h"
#include "compiler/pcb.h"
#include "compiler/statement.h"
#include "compiler/stmtcodes.h"
#include "core/basic.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "interp/closefile.h"
#include "interp/openfile.h"
#include "files/fileio.h"
#include "files/ufcb.h"
#include "interp/closefile.h"
#include "interp/fieldformat.h"
#include "interp/openfile.h"
#include "interp/printers.h"
#include "interp/printtext.h"
#include "interp/recconv.h"
#include "interp/remotecalls.h"
#include "interp/run.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"

enum : int {
    CLAUSE_SELECT = 11, CLAUSE_WAIT = 12, CLAUSE_KEY_ALIAS = 14, CLAUSE_BORDER = 15, CLAUSE_FILE_NUMBER = 16,
    CLAUSE_USING_LINE = 17, CLAUSE_USING_TEXT = 18, CLAUSE_FIELDS = 19, CLAUSE_HEADER_END = 20, CLAUSE_RELEASE = 23,
    CLAUSE_BUTTONS = 32, CLAUSE_MENU = 33, CLAUSE_TEXT = 34, CLAUSE_STATUS = 36, CLAUSE_RESERVE = 39, CLAUSE_KEY = 48,
    CLAUSE_LINK = 54,
};
enum { PRINTER_FILE_NUMBER = 255, DEBUG_FILE_NUMBER = 250, DATA_NUMBER_LIMIT = 100 };

struct IoClauses {
    int32_t fileNumber;
    int32_t fileNumberGiven;
    int32_t lockClause;
    int32_t waitClauseSeconds;
    dictEntry* fieldsSpec;
    dictEntry* keyValue;
    dictEntry* borderText;
    dictEntry* usingText;       // the USING expression's operand
    int32_t usingLine;          // -1 none
    int32_t listKind;           // 0, or MENU, TEXT, DATA, STATUS (33 to 36)
    int32_t fieldsKind;         // 0 FIELDS, 1 SELECT, 32 BUTTONS
};
static IoClauses io;

// The words a token carries, and the bytes they take behind it.
static int tokenWordBytes(const uint8_t* token)
{
    switch (codeBytePointerBits(*token)) {
    case PTR_ONE: return 2;
    case PTR_COUNT: return 1 + 2 * token[1];
    default: return 0;
    }
}

// The number of operands the header clauses take.
int countIoClauseOperands(int statement, const uint8_t* cursor)
{
    int count = 0;
    for (;;) {
        uint8_t token = *cursor;
        int code = codeByteValue(token);
        bool last = codeBytePointerBits(token) == PTR_END;
        switch (code) {
        case CLAUSE_SELECT: case CLAUSE_WAIT: case CLAUSE_KEY_ALIAS: case CLAUSE_BORDER: case CLAUSE_FILE_NUMBER:
        case CLAUSE_USING_TEXT: case CLAUSE_FIELDS: case 48: case 49: case 50: case 51: case 52: case 53: case 54:
            count++;
            break;
        case CLAUSE_BUTTONS:
            if (token & 0x80)
                return count;
            count++;
            break;
        case CLAUSE_USING_LINE: case CLAUSE_RELEASE: case 37: case 38: case 42: case 44: case 45: case 46:
            break;
        case CLAUSE_RESERVE:
            if (statement == ST_DISPLAY)
                return count;
            break;
        default:
            return count;
        }
        if (last)
            return count;
        cursor += 1 + tokenWordBytes(cursor);
    }
}

static bool isValidFileNumber(int n) { return BETWEEN(0, 199, n) || n == DEBUG_FILE_NUMBER || n == PRINTER_FILE_NUMBER || BETWEEN(300, 999, n); }

// Reads the header clauses' operands into io, passing over the clauses it
// takes nothing from. Leaves the cursor on the statement's tail after the
// last header clause, or on the first clause it does not know.
static int scanIoClauses(int statement, const uint8_t** cursor, RpnWord* operand)
{
    auto nextEntry = [&]() { return reinterpret_cast<dictEntry*>(*operand++); };
    for (;;) {
        const uint8_t* token = *cursor;
        int code = codeByteValue(*token);
        bool last = codeBytePointerBits(*token) == PTR_END;
        switch (code) {
        case CLAUSE_FILE_NUMBER: {
            dictEntry* entry = nextEntry();
            int n = toShortInt(operandNumber(entry->dataPointer()));
            if (!isValidFileNumber(n))
                return ERR_BAD_FILE_NUMBER;
            io.fileNumber = n;
            io.fileNumberGiven = 1;
            break;
        }
        case CLAUSE_WAIT: {
            double v = operandNumber(nextEntry()->dataPointer());
            io.waitClauseSeconds = v < 0 ? 0 : v > 32767 ? 32767 : (int)v == 0 ? -1 : (int)v;
            break;
        }
        case CLAUSE_SELECT: case CLAUSE_FIELDS: case CLAUSE_BUTTONS:
            if (code == CLAUSE_BUTTONS && (*token & 0x80))
                return 0;
            io.fieldsSpec = nextEntry();
            io.fieldsKind = code == CLAUSE_SELECT ? 1 : code == CLAUSE_BUTTONS ? 32 : 0;
            break;
        case CLAUSE_MENU: case CLAUSE_TEXT: case 35: case CLAUSE_STATUS:
            if (!(statement == ST_DISPLAY ||
                  (statement == ST_INPUT && !io.fieldsSpec && codeBytePointerBits(*token) != 0x80)))
                return 0;
            io.listKind = code;
            break;
        case CLAUSE_BORDER:
            io.borderText = nextEntry();
            break;
        case CLAUSE_USING_TEXT:
            io.usingText = nextEntry();
            break;
        case CLAUSE_KEY_ALIAS: case 48: case 49: case 50: case 51: case 52: case 53: case 54:
            io.keyValue = nextEntry();
            break;
        case CLAUSE_USING_LINE:
            io.usingLine = (int16_t)(token[1] | token[2] << 8);
            break;
        case CLAUSE_RELEASE: case CLAUSE_RESERVE:
            if (code == CLAUSE_RESERVE && statement == ST_DISPLAY)
                return 0;
            io.lockClause = code;
            break;
        case 37: case 38: case 42: case 44: case 45: case 46:
            break;
        case CLAUSE_HEADER_END:
            *cursor = token + 1;
            return 0;
        default:
            return 0;
        }
        *cursor = token + 1 + tokenWordBytes(token);
        if (last)
            return 0;
    }
}

// ---- USING ------------------------------------------------------------------------------

// Where a FORM text from a string is compiled; the compiled FORM stays here
// for the statement.
enum { USING_AREA_SIZE = 4096, USING_FORM_LIMIT = 255 };
static uint8_t usingArea[USING_AREA_SIZE];

// Points the FORM walker at the FORM a USING clause names: a program line,
// compiled FORM code in a string (behind its first byte, 0), or a FORM text.
// 0, 213, 707, 801 or the FORM compiler's error.
static int setUpUsing()
{
    if (io.usingLine >= 0) {
        pcb* program = t.curpcb;
        if (!program || io.usingLine >= program->lineCount || !program->lineptr[io.usingLine].code)
            return ERR_NO_SUCH_LINE;
        const uint8_t* code = program->lineptr[io.usingLine].code;
        if (codeByteValue(*statementTokenOf(code)) != ST_FORM)
            return ERR_NOT_A_FORM;
        return startFormCursor(code);
    }
    if (!io.usingText || io.fieldsSpec)
        return 0;   // the screen side reads a FIELDS statement's USING itself
    const uint8_t* value = io.usingText->dataPointer();
    int length = clampBetween(0, io.usingText->currentLength, countedLength(value));
    const uint8_t* bytes = value + 2;
    if (length > 0 && bytes[0] == 0) {
        // Code made by the FORM-compiling built-in; anything else a string
        // may hold is refused before the walker trusts it.
        if (int error = checkCompiledForm(bytes + 1, length - 1))
            return error;
        return startFormCursor(bytes + 1);
    }
    if (length >= USING_AREA_SIZE)
        return ERR_FORM_TEXT;
    memcpy(usingArea, bytes, length);
    usingArea[length] = 0;
    int error = compileForm(reinterpret_cast<char*>(usingArea), usingArea, USING_FORM_LIMIT, false);
    if (error < 0)
        return ERR_FORM_TEXT;
    if (error)
        return error;
    return startFormCursor(usingArea + 1);
}

// ---- DATA statements -----------------------------------------------------------------

// The encoded source text of a DATA statement runs to the next byte below 32.
static bool atTextEnd(const uint8_t* p) { return *p < 32; }

// One value of a DATA statement into the element at data.
static int readDataValue(const uint8_t** text, bool isString, uint8_t* data, int capacity)
{
    const uint8_t* p = *text;
    while (*p == ' ')
        p++;
    if (isString) {
        uint8_t quote = (*p == '"' || *p == '\'') ? *p++ : 0;
        int length = 0;
        int error = 0;
        for (; !atTextEnd(p); p++) {
            if (quote && *p == quote) {
                if (p[1] != quote) {
                    p++;
                    break;
                }
                p++;   // a doubled quote stands for one
            } else if (!quote && *p == ',') {
                break;
            }
            if (length < capacity)
                data[2 + length++] = *p;
            else if (!programIgnoresSoflow())
                error = ERR_STRING_OVERFLOW;
        }
        setCountedLength(data, length);
        while (*p == ' ')
            p++;
        *text = p;
        return error;
    }
    const uint8_t* start = p;
    while (!atTextEnd(p) && *p != ',')
        p++;
    int width = (int)(p - start);
    if (width > DATA_NUMBER_LIMIT)
        return ERR_NOT_A_NUMBER;
    double value = 0;
    int result = fieldTextToNumber(FMT_N, start, &value, 0, width, nullptr, getFieldsConfig(), getInputState(), 0);
    if (result < 1)
        return ERR_NOT_A_NUMBER;
    storeNumber(data, value);
    *text = p;
    return 0;
}

// READ without a file number: the I/O list from the program's DATA.
static int readDataStatement()
{
    pcb* program = t.curpcb;
    getInputState()->cnt = 0;
    const uint8_t* text = nullptr;
    if (program->dataOffset != 0 && program->dataLine >= 0 && program->dataLine < program->lineCount &&
        program->lineptr[program->dataLine].source)
        text = program->lineptr[program->dataLine].source + program->dataOffset;
    int error = forEachElement([&](dictEntry* entry, uint8_t* element) {
        if (!text || atTextEnd(text)) {
            text = findNextDataLine();
            if (!text)
                return static_cast<int>(ERR_DATA_EXHAUSTED);
            if (BETWEEN(3, 6, text[0]))
                text += 2;   // the text record's kind and length bytes
        }
        if (int e = readDataValue(&text, entry->isString(), element, entry->currentLength)) {
            // The element, so VARIABLE$ can name its subscripts.
            program->inputErrorVariable = reinterpret_cast<int16_t*>(element);
            return e;
        }
        if (*text == ',')
            text++;
        return 0;
    });
    rpnStack.next = rpnStack.base;
    if (text && program->dataLine >= 0 && program->dataLine < program->lineCount)
        program->dataOffset = (int16_t)(text - program->lineptr[program->dataLine].source);
    return error;
}

// ---- the executor ------------------------------------------------------------------------

// The unit of a statement: the file number given, else the console.
static int resolveUnit(ufcb** unit)
{
    if (!io.fileNumberGiven) {
        *unit = ((getFieldsConfig()->guiFlags & GUI_ON) && io.fieldsSpec) ? findUfcb(0) : t.tufcb;
        return 0;
    }
    *unit = findUfcb(io.fileNumber);
    if (*unit)
        return 0;
    int error = 0;
    if (io.fileNumber == PRINTER_FILE_NUMBER)
        error = openUserFile("NAME=PRN:/10", nullptr, PRINTER_FILE_NUMBER);
    else if (io.fileNumber == DEBUG_FILE_NUMBER)
        error = openUserFile("DEBUG:250", nullptr, DEBUG_FILE_NUMBER);
    if (error)
        return error;
    *unit = findUfcb(io.fileNumber);
    return *unit ? 0 : ERR_FILE_NOT_OPEN;
}

// The statement's unit; its status (FILE) starts clear and is set again by
// the execution loop when the statement fails.
static void takeUnit(ufcb* unit)
{
    currentIoUnit = lastIoUnit = unit;
    if (unit)
        unit->ufstatus = 0;
}

// FIELDS, SELECT or BUTTONS (action 1 display, 2 input, 3 re-input): the
// screen side runs the fields on a window.
static int fieldsAction(ufcb* unit, int action)
{
    if (unit->uftype != UFTYPE_WINDOW) {
        getInputState()->cnt = 0;
        rpnStack.next = rpnStack.base;
        return ERR_WRONG_FILE_KIND;
    }
    getInputState()->inputKind = io.fieldsKind;
    return fieldsStatement(unit, action, reinterpret_cast<uintptr_t>(io.fieldsSpec), reinterpret_cast<uintptr_t>(io.keyValue),
                           reinterpret_cast<uintptr_t>(io.usingText), io.waitClauseSeconds);
}

// INPUT MENU reads the status, data and texts of the items into the three
// arrays, stopping at the first read that fails.
static int readMenuLists()
{
    if (io.listKind != CLAUSE_MENU)
        return menuReadStatement(io.listKind);
    for (int kind : {static_cast<int>(CLAUSE_STATUS), 35, static_cast<int>(CLAUSE_TEXT)})
        if (int result = menuReadStatement(kind))
            return result;
    return 0;
}

// The statements that show or read on a window or write text lines:
// DISPLAY, PRINT, INPUT, LINPUT and RINPUT.
static int screenStatement(int code, ufcb* unit, const uint8_t* statement, const uint8_t* cursor)
{
    enum { FIELDS_DISPLAY = 1, FIELDS_INPUT = 2, FIELDS_REINPUT = 3 };
    // RINPUT on a file number needs a window to show the value on.
    int dataKind = unit->uffcb ? unit->uffcb->kind : unit->uftype;
    if (code == ST_RINPUT && io.fileNumber != 0 && dataKind != UFTYPE_WINDOW)
        return ERR_BAD_FILE_NUMBER;
    switch (code) {
    case ST_DISPLAY:
        if (io.fieldsSpec)
            return fieldsAction(unit, FIELDS_DISPLAY);
        if (io.listKind == CLAUSE_MENU)
            return menuDefineStatement();
        if (io.listKind)
            return menuUpdateStatement(io.listKind);
        return 0;
    case ST_PRINT:
        if (io.fieldsSpec)
            return fieldsAction(unit, FIELDS_DISPLAY);
        if (io.borderText)
            return printFieldsLine(unit, io.borderText->dataPointer());
        if (!unit->uflinebuf)
            return 0;
        return printItems(unit, cursor);
    case ST_INPUT:
        if (io.fieldsSpec)
            return fieldsAction(unit, FIELDS_INPUT);
        if (io.listKind)
            return readMenuLists();
        break;
    default:
        if (io.fieldsSpec)
            return fieldsAction(unit, FIELDS_REINPUT);
        break;
    }
    if (!unit->uflinebuf)
        return 0;
    return inputText(unit, code, statement, io.waitClauseSeconds);
}

// OPEN: #0 may be opened again and #255 is closed first; any other open
// number is 610. The OPEN text lies under the header's operands.
static int openStatement(const uint8_t* unitList)
{
    currentIoUnit = lastIoUnit = nullptr;
    if (rpnDepth() < 1)
        return ERR_SYSTEM;
    rpnStack.next -= sizeof(RpnWord);
    dictEntry* text = reinterpret_cast<dictEntry*>(*reinterpret_cast<RpnWord*>(rpnStack.next));
    if (ufcb* open = findUfcb(io.fileNumber)) {
        if (io.fileNumber == PRINTER_FILE_NUMBER) {
            if (int error = closeUserFile(open, nullptr))
                return error;
        } else if (io.fileNumber != 0) {
            return ERR_FILE_NUMBER_OPEN;
        }
    } else if (io.fileNumber == DEBUG_FILE_NUMBER) {
        return ERR_BAD_FILE_NUMBER;
    }
    return openUserFile(text->dataPointer(), unitList, io.fileNumber);
}

int executeIoStatement(const uint8_t* statement, int token)
{
    memset(&io, 0, sizeof io);
    io.usingLine = -1;
    getInputState()->inputKind = 0;
    formCursor.formStart = nullptr;
    int code = codeByteValue(token);
    const uint8_t* cursor = statement + 1;
    int16_t lineReference = -1;
    if (codeBytePointerBits(token) == PTR_ONE) {
        lineReference = (int16_t)(cursor[0] | cursor[1] << 8);
        cursor += 2;
    }
    if (codeBytePointerBits(token) != PTR_END) {
        int headerOperands = countIoClauseOperands(code, cursor);
        if (rpnDepth() < headerOperands)
            return ERR_SYSTEM;
        rpnStack.next -= headerOperands * sizeof(RpnWord);
        if (int error = scanIoClauses(code, &cursor, reinterpret_cast<RpnWord*>(rpnStack.next)))
            return error;
        if (int error = setUpUsing())
            return error;
    }
    switch (code) {
    case ST_RESTORE:
        if (io.fileNumberGiven)
            return 0;
        t.curpcb->dataLine = lineReference >= 0 ? lineReference : t.curpcb->firstLine;
        t.curpcb->dataOffset = 0;
        return 0;
    case ST_OPEN:
        return openStatement(cursor);
    case ST_CLOSE:
    case ST_RELEASE: {
        ufcb* unit = nullptr;
        if (int error = resolveUnit(&unit))
            return error;
        if (code == ST_CLOSE) {
            currentIoUnit = lastIoUnit = nullptr;
            return closeUserFile(unit, cursor);
        }
        takeUnit(unit);
        bool endsLocking = (unit->uftype == UFTYPE_EXTERNAL || unit->uftype == UFTYPE_INTERNAL) &&
                           unit->uflockrequested && unit->ufshare == SHARE_SHR_OUTPUT;
        return endsLocking ? fileio(unit, FILEIO_END_LOCKING) : 0;
    }
    case ST_RESERVE:
        return ERR_RESERVE_STATEMENT;
    case ST_READ:
        if (!io.fileNumberGiven || io.fileNumber == 0) {
            ufcb* unit = nullptr;
            if (resolveUnit(&unit) == 0)
                takeUnit(unit);
            return readDataStatement();
        }
        return 0;
    case ST_DISPLAY:
    case ST_PRINT:
    case ST_INPUT:
    case ST_LINPUT:
    case ST_RINPUT: {
        ufcb* unit = nullptr;
        if (int error = resolveUnit(&unit))
            return error;
        takeUnit(unit);
        if (!unit)
            return ERR_FILE_NOT_OPEN;
        return screenStatement(code, unit, statement, cursor);
    }
    default:
        return 0;
    }
}
