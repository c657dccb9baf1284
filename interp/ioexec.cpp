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
#include <cstdio>
#include <cstring>
#include <vector>

#include "compiler/objcode.h"
#include "compiler/pcb.h"
#include "compiler/statement.h"
#include "compiler/stmtcodes.h"
#include "core/basic.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/fileio.h"
#include "files/ufcb.h"
#include "interp/closefile.h"
#include "interp/config.h"
#include "interp/openfile.h"
#include "interp/printers.h"
#include "interp/printtext.h"
#include "interp/recconv.h"
#include "interp/recordstmt.h"
#include "interp/remotecalls.h"
#include "interp/run.h"
#include "link/fieldformat.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"

enum { PRINTER_FILE_NUMBER = 255, DEBUG_FILE_NUMBER = 250, DATA_NUMBER_LIMIT = 100 };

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
        case CLAUSE_USING_TEXT: case CLAUSE_FIELDS: case CLAUSE_KEY: case CLAUSE_KEY_NOT_LESS: case CLAUSE_SEARCH:
        case CLAUSE_SEARCH_NOT_LESS: case CLAUSE_REC: case CLAUSE_POS: case CLAUSE_LINK:
            count++;
            break;
        case CLAUSE_BUTTONS:
            if (token & 0x80)
                return count;
            count++;
            break;
        case CLAUSE_USING_LINE: case CLAUSE_RELEASE: case CLAUSE_KEYONLY: case CLAUSE_SAME: case CLAUSE_END:
        case CLAUSE_FIRST: case CLAUSE_LAST: case CLAUSE_NEXT: case CLAUSE_PRIOR:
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

// The statement's unit; its status (FILE) starts clear and is set again by
// the execution loop when the statement fails.
static void takeUnit(ufcb* unit)
{
    currentIoUnit = lastIoUnit = unit;
    if (unit)
        unit->ufstatus = 0;
}

// #250 is one of the runtime's own numbers: it opens with a request, not
// an OPEN text, as an output like the printer's.
static int openDebugOutput()
{
    OpenFileRequest request{};
    snprintf(request.name, sizeof request.name, "DEBUG:%d", DEBUG_FILE_NUMBER);
    request.mode = OPEN_OUTPUT;
    request.type = UFTYPE_DISPLAY;
    request.access = ACCESS_SEQUENTIAL;
    request.createMode = 3;   // USE
    return openUserFile(&request, nullptr, DEBUG_FILE_NUMBER);
}

// The open unit of a file number; the printer (#255) and the debugger's
// output channel (#250) are opened on first use. OPEN takes a number that
// is not open (but never #250). 0, 704, 706 or the error of the implicit OPEN.
static int lookUpFileNumber(int statement, int number)
{
    io.unit = findUfcb(number);
    if (statement == ST_OPEN)
        return !io.unit && number == DEBUG_FILE_NUMBER ? ERR_BAD_FILE_NUMBER : 0;
    if (io.unit) {
        if (statement != ST_CLOSE)
            takeUnit(io.unit);
        return 0;
    }
    int error = ERR_FILE_NOT_OPEN;
    if (number == PRINTER_FILE_NUMBER)
        error = openUserFile("NAME=PRN:/10", nullptr, PRINTER_FILE_NUMBER);
    else if (number == DEBUG_FILE_NUMBER)
        error = openDebugOutput();
    if (error)
        return error;
    io.unit = findUfcb(number);
    if (!io.unit)
        return ERR_FILE_NOT_OPEN;
    takeUnit(io.unit);
    return 0;
}

// A key clause's key: the file needs key access (a linked file takes only
// LINK=) and a key of the key file's length (SEARCH= and SEARCH>= may be
// shorter). The key becomes the unit's search key. 0, 702, 718 or 9000.
static int takeKey(int code, dictEntry* operand)
{
    ufcb* unit = io.unit;
    bool linked = unit && unit->uflinked;
    if (!unit || !(unit->ufaccess == ACCESS_KEYED || linked) || (linked && code != CLAUSE_LINK))
        return ERR_NOT_KEYED;
    const fcb* keys = code == CLAUSE_LINK && linked ? unit->uffcb : unit->ufkbfcb;
    int keyLength = keys ? keys->keyPartsLength : 0;
    const uint8_t* value = operand->dataPointer();
    int length = operand->isString() ? clampBetween(0, operand->currentLength, countedLength(value)) : -1;
    bool partial = code == CLAUSE_SEARCH || code == CLAUSE_SEARCH_NOT_LESS;
    if (length < 0 || (partial ? length > keyLength : length != keyLength))
        return ERR_KEY_LENGTH;
    uint8_t* key = static_cast<uint8_t*>(ZV_MALLOC(length + 2));
    if (!key)
        return ERR_OUT_OF_MEMORY;
    setCountedLength(key, length);
    memcpy(key + 2, value + 2, length);
    ZV_FREE(unit->ufsearchkey);
    unit->ufsearchkey = key;
    switch (code) {
    case CLAUSE_LINK: io.linkGiven = 1; break;
    case CLAUSE_KEY_NOT_LESS: case CLAUSE_SEARCH_NOT_LESS: io.keyAction = KEYACTION_KEY_NOT_LESS; break;
    default: io.keyAction = KEYACTION_KEY_EQUAL; break;
    }
    return 0;
}

// REC= and POS=: a record number (POS=: a byte position) on a file that is
// not sequential; POS= not on internal files. 0 or 703.
static int takeRecordNumber(int code, dictEntry* operand)
{
    ufcb* unit = io.unit;
    if (!unit || unit->ufaccess == ACCESS_SEQUENTIAL || (code == CLAUSE_POS && unit->uftype == UFTYPE_INTERNAL))
        return ERR_NOT_RELATIVE;
    unit->ufbytemode = code == CLAUSE_POS;
    double value = operandNumber(operand->dataPointer()) + 0.000001;
    io.recordNumber = value < 0 || value >= 2147483648.0 ? -1 : static_cast<int32_t>(value);
    io.keyAction = KEYACTION_RECORD;
    io.recordGiven = 1;
    return 0;
}

// FIRST, LAST, NEXT, PRIOR, SAME and KEYONLY. 0, 702, 715, 718, 721 or 9000.
static int takePosition(int statement, int code)
{
    ufcb* unit = io.unit;
    if (code == CLAUSE_KEYONLY) {
        if (!unit || unit->ufaccess != ACCESS_KEYED || !unit->ufkbfcb)
            return ERR_NOT_KEYED;
        if (int error = allocateLineBuffer(unit))
            return error;
        if (unit->ufreclen < unit->ufkbfcb->keyPartsLength + 4)
            return ERR_KEY_LENGTH;
        io.keyOnly = 1;
        if (!io.positionClause)
            io.positionClause = 1;
        return 0;
    }
    if (!unit)
        return ERR_WRONG_FILE_KIND;
    if (code == CLAUSE_END) {
        io.positionClause = code;
        return 0;
    }
    if (code == CLAUSE_SAME && unit->ufcurrent == 0)
        return ERR_NO_CURRENT_RECORD;
    if (unit->ufaccess == ACCESS_SEQUENTIAL)
        return ERR_WRONG_FILE_KIND;
    io.positionClause = code == CLAUSE_NEXT && statement == ST_READ ? 0 : code;
    return 0;
}

// The statements whose ATTR clause names the highlight attributes of their
// fields rather than a key.
static bool isScreenStatement(int statement)
{
    return statement == ST_DISPLAY || statement == ST_PRINT || statement == ST_INPUT || statement == ST_RINPUT;
}

// Reads the header clauses and their operands into io, looking the file
// number up as soon as it is known. Leaves the cursor on the statement's
// tail after the last header clause, or on the first clause it does not
// know. 0 or the error of a clause.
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
            if (int error = lookUpFileNumber(statement, n))
                return error;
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
        case CLAUSE_MENU: case CLAUSE_TEXT: case CLAUSE_DATA: case CLAUSE_STATUS:
            if (!(statement == ST_DISPLAY ||
                  (statement == ST_INPUT && !io.fieldsSpec && codeBytePointerBits(*token) != 0x80)))
                return 0;
            io.listKind = code;
            break;
        case CLAUSE_BORDER:
            io.borderText = nextEntry();
            break;
        case CLAUSE_USING_TEXT:
            // After FIELDS the compiler's code 18 is the HELP clause.
            (io.fieldsSpec ? io.helpStrings : io.usingText) = nextEntry();
            break;
        case CLAUSE_KEY_ALIAS:
            if (isScreenStatement(statement)) {
                io.highlights = nextEntry();
                break;
            }
            [[fallthrough]];
        case CLAUSE_KEY: case CLAUSE_KEY_NOT_LESS: case CLAUSE_SEARCH:
        case CLAUSE_SEARCH_NOT_LESS: case CLAUSE_LINK: {
            io.keyValue = nextEntry();
            if (statement == ST_INPUT || statement == ST_RINPUT)
                break;   // the screen side reads the operand itself
            if (int error = takeKey(code == CLAUSE_KEY_ALIAS ? CLAUSE_KEY : code, io.keyValue))
                return error;
            break;
        }
        case CLAUSE_REC: case CLAUSE_POS:
            if (int error = takeRecordNumber(code, nextEntry()))
                return error;
            break;
        case CLAUSE_USING_LINE:
            io.usingLine = (int16_t)(token[1] | token[2] << 8);
            break;
        case CLAUSE_RELEASE: case CLAUSE_RESERVE:
            if (code == CLAUSE_RESERVE && statement == ST_DISPLAY)
                return 0;
            // CLOSE's RELEASE is a close option, the file's reservation: it
            // stays in the tail that closeUserFile reads.
            if (code == CLAUSE_RELEASE && statement == ST_CLOSE)
                return 0;
            io.lockClause = code;
            break;
        case CLAUSE_KEYONLY: case CLAUSE_SAME: case CLAUSE_END: case CLAUSE_FIRST: case CLAUSE_LAST:
        case CLAUSE_NEXT: case CLAUSE_PRIOR:
            if (int error = takePosition(statement, code))
                return error;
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
        // A line of no clause (a comment alone) holds no FORM either.
        if (*code >= PTR_END || codeByteValue(*statementTokenOf(code)) != ST_FORM)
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
    *unit = io.unit;
    return *unit ? 0 : ERR_FILE_NOT_OPEN;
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
    return fieldsStatement(unit, action, FieldsValues{io.fieldsSpec, io.highlights, io.helpStrings},
                           io.waitClauseSeconds);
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

// The record statements on a file number; READ #0 reads DATA.
static int recordStatementOf(int code, int16_t lineReference)
{
    ufcb* unit = io.unit;
    switch (code) {
    case ST_RESTORE:
        if (!io.fileNumberGiven) {
            t.curpcb->dataLine = lineReference >= 0 ? lineReference : t.curpcb->firstLine;
            t.curpcb->dataOffset = 0;
            return 0;
        }
        return restoreFileStatement(unit, io);
    case ST_READ:
        if (!io.fileNumberGiven || io.fileNumber == 0) {
            ufcb* console = nullptr;
            if (resolveUnit(&console) == 0)
                takeUnit(console);
            return readDataStatement();
        }
        return recordStatement(ST_READ, unit, io, OPEN_INPUT);
    case ST_REREAD:
        if (unit->ufpositionState != POSITION_TAKEN) {
            getInputState()->cnt = 0;
            return ERR_NO_CURRENT_RECORD;
        }
        return recordStatement(ST_REREAD, unit, io, OPEN_INPUT);
    case ST_WRITE:
        return recordStatement(ST_WRITE, unit, io, OPEN_OUTPUT);
    case ST_REWRITE:
        return recordStatement(ST_REWRITE, unit, io, OPEN_OUTIN);
    default:
        if (unit->uftype != UFTYPE_INTERNAL)
            return ERR_WRONG_FILE_KIND;
        return recordStatement(ST_DELETE, unit, io, OPEN_OUTIN);
    }
}

// OPEN: #0 may be opened again and #255 is closed first; any other open
// number is 610. The OPEN text lies under the header's operands. A failed
// OPEN #0 reopens the console with its defaults.
static int openStatement(const uint8_t* unitList)
{
    currentIoUnit = lastIoUnit = nullptr;
    if (rpnDepth() < 1)
        return ERR_SYSTEM;
    rpnStack.next -= sizeof(RpnWord);
    RpnWord word = *reinterpret_cast<RpnWord*>(rpnStack.next);
    dictEntry* text = isSmallOperand(word) ? nullptr : reinterpret_cast<dictEntry*>(word);
    if (!text || !text->isString() || !text->dataPointer())
        return ERR_SYSTEM;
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
    int error = openUserFile(text->dataPointer(), unitList, io.fileNumber);
    // A console the program could not reopen comes back with its defaults;
    // the program still sees its OPEN's error.
    if (error && io.fileNumber == 0 && interpHooks.reopenConsoleWindow)
        interpHooks.reopenConsoleWindow();
    return error;
}

// ---- substrings as targets ---------------------------------------------------------

// A substring of a target list: the temporary the statement reads into, and
// where its value goes when the statement is done.
struct SubstringTarget {
    SubstringOrigin origin;
    dictEntry* receiver;
};
static std::vector<SubstringTarget> substringTargets;

// Puts a temporary in the place of each substring of the I/O list: as long
// as its string's room, holding the substring's value (RINPUT shows it).
static int takeSubstringTargets()
{
    for (uint8_t* at = rpnStack.base; at < rpnStack.next; at += sizeof(RpnWord)) {
        RpnWord word;
        memcpy(&word, at, sizeof(word));
        SubstringOrigin origin;
        if (isSmallOperand(word) || !findSubstringOrigin(reinterpret_cast<dictEntry*>(word), &origin))
            continue;
        int32_t room = maxOf(origin.target->currentLength, 0);
        dictEntry* receiver = allocateWorkEntry(inPlaceDataDictSize(room));
        if (!receiver)
            return ERR_WORK_STACK_FULL;
        receiver->flag = DE_STRING | DE_TEMPORARY;
        receiver->declaredLength = receiver->currentLength = static_cast<int16_t>(room);
        const uint8_t* value = const_cast<dictEntry*>(origin.value)->dataPointer();
        int32_t n = minOf(maxOf(countedLength(value), 0), room);
        memcpy(receiver->inPlaceValue() + 2, value + 2, static_cast<size_t>(n));
        setCountedLength(receiver->inPlaceValue(), n);
        word = reinterpret_cast<RpnWord>(receiver);
        memcpy(at, &word, sizeof(word));
        substringTargets.push_back({origin, receiver});
    }
    return 0;
}

// Writes what each substring's temporary received into its string, in the
// list's order, as the substring assignment T$(B:E) = value does.
static int writeBackSubstringTargets()
{
    for (const SubstringTarget& target : substringTargets) {
        const SubstringOrigin& o = target.origin;
        if (int error = replaceSubstring(o.target, o.first, o.last, target.receiver->inPlaceValue()))
            return error;
    }
    return 0;
}

static int runIoStatement(const uint8_t* statement, int token)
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
    // The I/O list and the header's operands are values (a damaged program
    // file could hand over anything), but for the member count in front of
    // a group of arrays, which only FIELDS takes.
    bool groups = false;
    for (const uint8_t* at = rpnStack.base; at < rpnStack.next; at += sizeof(RpnWord)) {
        RpnWord word;
        memcpy(&word, at, sizeof(word));
        const auto following = static_cast<RpnWord>((rpnStack.next - at) / sizeof(RpnWord) - 1);
        if (word > 0 && isImmediateArgument(word) && word <= following) {
            groups = true;
            continue;
        }
        if (isSmallOperand(word) || !reinterpret_cast<dictEntry*>(word)->dataPointer())
            return ERR_SYSTEM;
    }
    if (codeBytePointerBits(token) != PTR_END) {
        int headerOperands = countIoClauseOperands(code, cursor);
        if (rpnDepth() < headerOperands)
            return ERR_SYSTEM;
        rpnStack.next -= headerOperands * sizeof(RpnWord);
        RpnWord* operands = reinterpret_cast<RpnWord*>(rpnStack.next);
        if (int error = scanIoClauses(code, &cursor, operands))
            return error;
        if (int error = setUpUsing())
            return error;
    }
    if (groups && !io.fieldsSpec)
        return ERR_SYSTEM;
    if (statementReceivesValues(code))
        if (int error = takeSubstringTargets())
            return error;
    switch (code) {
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
        return endsLocking ? fileioRecord(unit, FILEIO_END_LOCKING) : 0;
    }
    case ST_RESERVE:
        return ERR_RESERVE_STATEMENT;
    case ST_RESTORE:
    case ST_READ:
    case ST_REREAD:
    case ST_WRITE:
    case ST_REWRITE:
    case ST_DELETE:
        // Only READ and RESTORE have a form without a file number.
        if (!io.unit && (io.fileNumberGiven || (code != ST_READ && code != ST_RESTORE)))
            return ERR_FILE_NOT_OPEN;
        return recordStatementOf(code, lineReference);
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

// Whatever its outcome, an I/O statement leaves the operand stack empty for
// the next clause.
int executeIoStatement(const uint8_t* statement, int token)
{
    substringTargets.clear();
    int result = runIoStatement(statement, token);
    // A statement that ends in an error leaves its substrings as they were.
    if (result == 0)
        result = writeBackSubstringTargets();
    substringTargets.clear();
    if (statementReceivesValues(codeByteValue(token)))
        closeTargetList();
    rpnStack.next = rpnStack.base;
    return result;
}
