// functions.cpp - the numeric and string built-in functions: the evaluator's
// side of a call. Arguments come off the operand stack, the computations of
// numfunc, strfunc and dates run on them, and the result goes onto the work
// stack behind a temporary descriptor and onto the operand stack.
#include <cstring>
#include <string>

#include "compiler/objcode.h"
#include "compiler/pcb.h"
#include "core/basic.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/process.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/fileio.h"
#include "files/fileos.h"
#include "files/printerlist.h"
#include "files/qkname.h"
#include "files/qkuser.h"
#include "files/server.h"
#include "files/ufcb.h"
#include "interp/conditions.h"
#include "interp/dates.h"
#include "interp/numfunc.h"
#include "interp/run.h"
#include "interp/strfunc.h"
#include "link/attributes.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "link/statusline.h"

#define MAX_ARGUMENTS 63
// MSG$ shows this much of its text.
#define STATUS_MESSAGE_LENGTH 30
// The help viewer's answer.
#define HELP_ANSWER_LENGTH 40
// Marks the attribute of a CURFLD request.
#define ATTR_CURFLD_REQUEST 0x800

// The call's arguments in source order (the last was on top).
struct Arguments {
    dictEntry* entry[MAX_ARGUMENTS];
    int count = 0;

    // An array element is an array descriptor without dimensions.
    bool isScalar(int i) const { return i < count && (!entry[i]->isArray() || entry[i]->dimCount() == 0); }
    bool isString(int i) const { return isScalar(i) && entry[i]->isString(); }
    bool isNumber(int i) const { return isScalar(i) && !entry[i]->isString(); }
    // An operand without a value (an array whose dimensioning failed) reads as 0 or empty.
    double number(int i) const { return entry[i]->dataPointer() ? operandNumber(entry[i]->dataPointer()) : 0; }
    const char* bytes(int i) const { return entry[i]->dataPointer() ? countedBytes(entry[i]->dataPointer()) : ""; }
    int32_t length(int i) const
    {
        return entry[i]->dataPointer() ? maxOf(static_cast<int32_t>(countedLength(entry[i]->dataPointer())), 0) : 0;
    }
};

static int popArguments(int count, Arguments* args)
{
    args->count = count;
    for (int i = count - 1; i >= 0; i--) {
        RpnWord word;
        if (!popOperand(&word) || isSmallOperand(word))
            return ERR_SYSTEM;
        args->entry[i] = reinterpret_cast<dictEntry*>(word);
    }
    return 0;
}

static int pushNumber(double value)
{
    dictEntry* result = allocateWorkEntry(DICT_ENTRY_HEADER);
    if (!result)
        return ERR_WORK_STACK_FULL;
    result->setNumericLiteral(value);
    result->flag |= DE_TEMPORARY;
    return pushOperand(reinterpret_cast<RpnWord>(result));
}

// Runs compute(out, room) with the characters placed straight behind a new
// string temporary at the work stack's top, then pushes it. compute answers
// the result's length (more than room: no room) or a negated error.
template <typename F>
static int pushString(F compute)
{
    dictEntry* result = allocateWorkEntry(inPlaceDataDictSize(0));
    if (!result)
        return ERR_WORK_STACK_FULL;
    uint8_t* chars = result->inPlaceValue() + 2;
    int64_t room = workStack.end - chars;
    int32_t n = compute(reinterpret_cast<char*>(chars), static_cast<int32_t>(room < 0x7FFFFFF0 ? room : 0x7FFFFFF0));
    int error = n < 0 ? -n : n > room ? ERR_WORK_STACK_FULL : n > MAX_STRING_RESULT ? ERR_RESULT_TOO_LONG : 0;
    uint8_t* end = reinterpret_cast<uint8_t*>(result) + inPlaceDataDictSize(error ? 0 : n);
    if (!error && end > workStack.end)
        error = ERR_WORK_STACK_FULL;
    if (error) {
        workStack.next = reinterpret_cast<uint8_t*>(result);
        return error;
    }
    workStack.next = end;
    result->flag = DE_LITERAL | DE_STRING | DE_TEMPORARY;
    result->declaredLength = result->currentLength = static_cast<int16_t>(n);
    setCountedLength(result->inPlaceValue(), n);
    return pushOperand(reinterpret_cast<RpnWord>(result));
}

static int pushText(const char* text, int32_t n)
{
    return pushString([&](char* out, int32_t room) {
        if (n <= room)
            memcpy(out, text, n);
        return n;
    });
}

// A string argument as a NUL-terminated text (names of ENV$ and SETENV).
static void argumentText(const Arguments& a, int i, char* buffer, int32_t size)
{
    int32_t n = minOf(a.length(i), size - 1);
    memcpy(buffer, a.bytes(i), n);
    buffer[n] = 0;
}

static DateOperand dateOperand(const Arguments& a, int i)
{
    DateOperand o;
    if (i >= a.count)
        return o;
    if (a.isString(i)) {
        o.kind = DateOperand::STRING;
        o.bytes = a.bytes(i);
        o.length = a.length(i);
    } else {
        o.kind = DateOperand::NUMBER;
        o.number = a.number(i);
    }
    return o;
}

// Whether the arguments have the number and kinds the function takes:
// pattern holds per position 's' a string, 'n' a number, '?' either, upper
// case ('S', 'N', 'A') where the argument is required; '*' repeats the kind
// before it. The compiler never makes other calls; object code that does is
// not this runtime's.
static bool argumentsFit(const Arguments& a, const char* pattern)
{
    char kind = '?';
    int i = 0;
    for (; *pattern && *pattern != '*'; pattern++, i++) {
        kind = *pattern;
        if (i >= a.count) {
            if (kind == 'S' || kind == 'N' || kind == 'A')
                return false;
            continue;
        }
        int k = kind | 0x20;   // lower case; 'A' becomes 'a', either kind
        if ((k == 's' && !a.isString(i)) || (k == 'n' && !a.isNumber(i)))
            return false;
    }
    if (*pattern != '*')
        return i >= a.count;
    for (; i < a.count; i++) {
        int k = kind | 0x20;
        if ((k == 's' && !a.isString(i)) || (k == 'n' && !a.isNumber(i)))
            return false;
    }
    return true;
}

// What the interpreter checks of a call's arguments (the row's check); a
// code without a row takes anything, for its dispatch to answer.
static const char* runCheckOf(FunctionResult result, int code)
{
    const BuiltinFunction* row = builtinFunction(result, code);
    return row ? row->runCheck : "?*";
}

// ---- numeric functions ----------------------------------------------------------

static int lineOfLastError()
{
    pcb* p = t.curpcb;
    if (!p || p->resumeLine() < 0 || p->resumeLine() >= p->lineCount)
        return -1;
    return lineNumberOf(&p->lineptr[p->resumeLine()]);
}

static bool isWholeArray(const dictEntry* e)
{
    return e->isArray() && e->dimCount() > 0;
}

// UDIM(array [, d]): the upper bound of dimension d under the program's base.
static int udimFunction(const Arguments& a, double* x)
{
    if (a.count > 1 && !a.isNumber(1))
        return ERR_WRONG_ARGUMENT_KIND;
    int d = a.count > 1 ? toShortInt(a.number(1)) : 1;
    const dictEntry* array = a.entry[0];
    if (!isWholeArray(array) || d < 1 || d > array->dimCount())
        return ERR_MAT_FUNCTION;
    *x = array->currentDims[d - 1] - (currentBase == 0 ? 1 : 0);
    return 0;
}

// SRCH(array, value [, s]): the index of the first equal element at or after
// s, -1 when there is none.
static int srchFunction(const Arguments& a, double* x)
{
    dictEntry* array = a.entry[0];
    if (!isWholeArray(array) || !a.isScalar(1) || array->isString() != a.entry[1]->isString())
        return ERR_WRONG_ARGUMENT_KIND;
    int32_t first = a.count > 2 ? toShortInt(a.number(2)) - currentBase : 0;
    if (first < 0)
        first = 0;
    uint8_t* data;
    int32_t size, count;
    dictEntryData(array, &data, &size, &count);
    *x = -1;
    for (int32_t i = first; i < count; i++) {
        const uint8_t* element = data + static_cast<int64_t>(i) * size;
        bool equal;
        if (array->isString()) {
            int32_t n = countedLength(element);
            equal = n == a.length(1) && memcmp(element + 2, a.bytes(1), maxOf(n, 0)) == 0;
        } else {
            equal = fuzzyCompare(operandNumber(element), a.number(1)) == 0;
        }
        if (equal) {
            *x = i + currentBase;
            break;
        }
    }
    return 0;
}

static int sumFunction(const Arguments& a, double* x)
{
    dictEntry* array = a.entry[0];
    if (!isWholeArray(array) || array->isString())
        return ERR_NOT_ARRAY;
    uint8_t* data;
    int32_t size, count;
    dictEntryData(array, &data, &size, &count);
    double sum = 0;
    for (int32_t i = 0; i < count; i++)
        sum += operandNumber(data + static_cast<int64_t>(i) * size);
    *x = sum;
    return 0;
}

static int setEnvFunction(const Arguments& a)
{
    char name[MAX_ENV_NAME + 1];
    if (a.count == 1) {
        argumentText(a, 0, name, sizeof name);
        return setEnvOneArgument(name);
    }
    if (a.count != 2 || !a.isString(0) || !a.isString(1))
        return ERR_WRONG_ARGUMENT_KIND;
    argumentText(a, 0, name, sizeof name);
    char* value = bytesToCString(a.bytes(1), a.length(1));
    if (!value)
        return ERR_OUT_OF_MEMORY;
    int error = setEnvValue(name, value);
    ZV_FREE(value);
    return error;
}

// A string argument as a new NUL-terminated text; none when memory is out.
static char* argumentCopy(const Arguments& a, int i)
{
    return bytesToCString(a.bytes(i), a.length(i));
}

// EXISTS(name$): 1 a folder, 2 a file that opens, 0 anything else.
static int existsFunction(const Arguments& a, double* x)
{
    *x = 0;
    if (a.length(0) >= FILEOS_MAX_PATH)
        return 0;
    char name[FILEOS_MAX_PATH], expanded[FILEOS_MAX_PATH], work[FILEOS_MAX_PATH];
    argumentText(a, 0, name, sizeof name);
    if (expandFileName(name, expanded, work, sizeof expanded) != 0)
        return 0;
    *x = fileioExists(expanded);
    return 0;
}

// CURFLD with arguments: asks the next FIELDS input to start on a field,
// with an attribute and a key; the result is still the current field.
static int curfldRequest(const Arguments& a, double* x)
{
    inputstate& state = programinputstate;
    int field = -1, attribute = -1, key = -1;
    if (a.count == 1)
        (a.isString(0) ? attribute : field) = 0;
    else if (a.count == 2)
        field = 0, (a.isString(1) ? attribute : key) = 1;
    else
        field = 0, attribute = 1, key = 2;
    if ((field >= 0 && !a.isNumber(field)) || (attribute >= 0 && !a.isString(attribute)) ||
        (key >= 0 && !a.isNumber(key)))
        return ERR_BAD_OPERAND_CODE;
    state.curfldRequest = CURFLD_FIELD;
    int32_t index = (field >= 0 ? roundToInt32(a.number(field)) : state.curfld) - 1;
    state.curfldIndex = maxOf(index, 0);
    if (attribute >= 0) {
        state.curfldRequest |= CURFLD_ATTRIBUTE;
        char* text = argumentCopy(a, attribute);
        if (!text)
            return ERR_OUT_OF_MEMORY;
        int error = parseAttributeSpec(&state.curfldValue, &state.curfldAttribute, &state.curfldFlags, text);
        ZV_FREE(text);
        if (error)
            return error;
        state.curfldAttribute.flags |= ATTR_CURFLD_REQUEST;
    }
    if (key >= 0) {
        state.curfldRequest |= CURFLD_EXTRA;
        state.curfldExtra = roundToInt32(a.number(key));
    }
    *x = state.curfld;
    return 0;
}

static int32_t truncatedArgument(double x)
{
    if (!(x == x))
        return 0;
    return x >= 2147483647.0 ? INT32_MAX : x <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(x);
}

// CURTAB [(window [, tab])]: the current tab of a tab window; 0 for a file
// number that is not an open window.
static int curtabFunction(const Arguments& a, double* x)
{
    if (a.count == 0) {
        *x = remoteCurTab(nullptr, 0);
        return 0;
    }
    int32_t n = truncatedArgument(a.number(0));
    ufcb* unit = isInternalUnitNumber(n) ? nullptr : findUfcb(n);
    *x = unit && unit->uftype == UFTYPE_WINDOW
             ? remoteCurTab(unit, a.count > 1 ? truncatedArgument(a.number(1)) : 0) : 0;
    return 0;
}

static int menuFunction(const Arguments& a, double* x)
{
    if (a.count == 0) {
        *x = remoteMenuGetOption() + 1;
        return 0;
    }
    int32_t item = roundToInt32(a.number(0));
    remoteMenuSetOption(item - 1);
    *x = item;
    return 0;
}

static int msgboxFunction(const Arguments& a, double* x)
{
    // The box may end the process (input refused in unattended mode): the
    // copies are held.
    Held<char> texts[4];
    int error = 0;
    for (int i = 0; i < a.count && !error; i++) {
        texts[i].reset(argumentCopy(a, i));
        if (!texts[i].get())
            error = ERR_OUT_OF_MEMORY;
    }
    int32_t answer = 0;
    if (!error)
        error = remoteMessageBox(texts[0].get(), texts[1].get(), texts[2].get(), texts[3].get(), &answer);
    *x = answer;
    return error;
}

// PRINTER_LIST(names$): the array is sized to the last answer's count
// before each try, and a list that did not fit is asked for once more.
static int printerListFunction(const Arguments& a, double* x)
{
    dictEntry* array = a.entry[0];
    if (!isWholeArray(array) || !array->isString())
        return ERR_WRONG_ARGUMENT_KIND;
    int32_t size = 1, answer = 0;
    for (int attempt = 0; attempt < 2; attempt++) {
        if (int error = redimVector(array, size))
            return error;
        answer = optionSet[30] ? fillPrinterList(array) : remotePrinterList(array);
        if (answer >= 0 || answer < -255)
            break;
        size = -answer;
    }
    if (answer == -256)
        return ERR_STRING_TOO_LONG;
    if (answer < 0)
        return -answer;
    *x = answer;
    return 0;
}

// The number of the line whose code holds the position; 0 for an immediate
// statement, or when no line does.
static int32_t lineNumberAt(const pcb* program, const uint8_t* position)
{
    for (int i = 0; program && position && i < program->lineCount; i++) {
        const uint8_t* code = program->lineptr[i].code;
        if (code && position >= code && position < code + code[-1])
            return program->lineptr[i].lineNumber();
    }
    return 0;
}

// A call that reports an interruption stops the run as the attention key
// does. In unattended mode nobody can answer that stop: the process ends as
// at any input there, and the log names the call and its line.
static void refuseInterruptedCall(int kind, const Arguments& a)
{
    std::string call = kind == NF_DLL ? "DLL(" : "MSG(";
    int named = minOf(a.count, kind == NF_DLL ? 2 : 1);
    for (int i = 0; i < named; i++) {
        if (i)
            call += ", ";
        call += a.isString(i) ? "\"" + std::string(a.bytes(i), static_cast<size_t>(minOf(a.length(i), 100))) + "\""
                              : std::string("...");
    }
    call += a.count > named ? ", ...)" : ")";
    char message[400];
    snprintf(message, sizeof message,
             "Input attempted in unattended mode while processing the interruption that %s reported at line %05ld",
             call.c_str(), static_cast<long>(lineNumberAt(t.curpcb, errorPosition)));
    fatalError(message, -1, false);
}

// DLL and MSG: the arguments go to the screen side and come back changed;
// the result record may name an error, the field to go on with and a key.
static int dllFunction(int kind, const Arguments& a, double* x)
{
    *x = 0;
    if (a.count == 0)
        return 0;
    int32_t block[4] = {0, 0, 0, -1};
    int result = remoteDllFunction(kind, a.entry, a.count, block);
    if (BETWEEN(320, 449, result))
        return result;
    if (BETWEEN(100, 9999, block[0])) {
        programinputstate.cnt = block[1] + 3;
        if (block[0] == ERR_INTERRUPTED && unattendedMode)
            refuseInterruptedCall(kind, a);
        return block[0];
    }
    if (block[2] > 0)
        programinputstate.curfld = block[2];
    if (block[3] >= 0)
        programinputstate.fkey = block[3];
    return 0;
}

// 0 with the result in *x, or an error number.
// Every numeric and string function code has its case below: a code
// without one fails the build, as a row of the function table would answer
// 302 at run time.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch"

static int numericValue(int code, const Arguments& a, double* x)
{
    switch (static_cast<NumericFunctionCode>(code)) {
    case NF_CODE: *x = exitCode; return 0;
    case NF_ERR: *x = t.curpcb ? t.curpcb->onTable[ON_ERR_SLOT] : 0; return 0;
    case NF_LINE: *x = lineOfLastError(); return 0;
    case NF_CNT: *x = programinputstate.cnt; return 0;
    case NF_CMDKEY:
        if (a.count)
            lastFunctionKey = roundArgument(a.number(0));
        *x = cmdkeyValue();
        return 0;
    case NF_FKEY:
        if (a.count)
            lastFunctionKey = roundArgument(a.number(0));
        *x = lastFunctionKey;
        return 0;
    case NF_FILENUM: *x = currentFileNumber; return 0;
    case NF_PROCLVL: *x = procLevel; return 0;
    case NF_CURROW: *x = programinputstate.currow; return 0;
    case NF_CURCOL: *x = programinputstate.curcol; return 0;
    case NF_INF: *x = INF_VALUE; return 0;
    case NF_PI: *x = PI_VALUE; return 0;
    case NF_PROCIN: *x = (runFlags & RUN_PROC_INPUT) ? 1 : 0; return 0;
    case NF_SHIFT: *x = 0; return 0;
    case NF_RND: return mathFunction(NF_RND, x, a.count ? a.number(0) : randomSeed, fuzzEpsilon);
    case NF_TIMER: *x = timerFunction(); return 0;
    case NF_NXTFLD: *x = programinputstate.nxtfld; return 0;
    case NF_SYSERR: *x = getLastOsError(); return 0;
    case NF_SCR_FREEZE: remoteScreenFreeze(); *x = 0; return 0;
    case NF_SCR_THAW: remoteScreenThaw(); *x = 0; return 0;
    case NF_LEN: *x = a.length(0); return 0;
    case NF_ORD: *x = ordFunction(a.bytes(0), a.length(0)); return 0;
    case NF_VAL: return valFunction(a.bytes(0), a.length(0), x);
    case NF_SETENV:
        *x = 0;
        return setEnvFunction(a);
    case NF_CEIL: case NF_IP: case NF_FP: case NF_EXP: case NF_LOG: case NF_COS: case NF_SIN: case NF_ATN:
    case NF_SQR: case NF_TAN:
        return mathFunction(code, x, a.number(0), fuzzEpsilon);
    case NF_SLEEP:
        *x = a.number(0);
        return sleepFunction(*x);
    case NF_MIN: case NF_MAX: {
        double values[MAX_ARGUMENTS];
        for (int i = 0; i < a.count; i++)
            values[i] = a.number(i);
        *x = code == NF_MIN ? minFunction(values, a.count) : maxFunction(values, a.count);
        return 0;
    }
    case NF_ROUND: *x = roundFunction(a.number(0), toShortInt(a.number(1))); return 0;
    case NF_REM: *x = remFunction(a.number(0), a.number(1)); return 0;
    case NF_MOD: *x = modFunction(a.number(0), a.number(1)); return 0;
    case NF_POS:
        *x = posFunction(a.bytes(0), a.length(0), a.bytes(1), a.length(1), a.count > 2 ? toShortInt(a.number(2)) : 1);
        return 0;
    case NF_DATE: case NF_DAYS: {
        DateOperand first = dateOperand(a, 0), second = dateOperand(a, 1);
        return -dateFunction(code, x, sizeof *x, &first, &second);
    }
    case NF_BELL: case NF_NEWPAGE: case NF_TRUNC: case NF_DEG: case NF_RAD: case NF_CALL:
        return ERR_NO_EVALUATION;
    case NF_UDIM: return udimFunction(a, x);
    case NF_SRCH: return srchFunction(a, x);
    case NF_SUM: return sumFunction(a, x);
    case NF_EXISTS: return existsFunction(a, x);
    case NF_MENU: return menuFunction(a, x);
    case NF_CURFLD:
        if (a.count == 0) {
            *x = programinputstate.curfld;
            return 0;
        }
        return curfldRequest(a, x);
    case NF_CURTAB: return curtabFunction(a, x);
    case NF_MSGBOX: return msgboxFunction(a, x);
    case NF_PRINTER_LIST: return printerListFunction(a, x);
    case NF_DLL: case NF_MSG: return dllFunction(code, a, x);
    case NF_FILE: case NF_FREESP: case NF_KLN: case NF_KPS: case NF_REC: case NF_RLN: case NF_LREC: case NF_KREC:
    case NF_LINES: case NF_LINESPP: case NF_VERSION: {
        // The file number rounds as an argument of its own; followed by a
        // second one, as a short integer.
        int32_t n = a.count > 1 ? toShortInt(a.number(0)) : roundArgument(a.number(0));
        int32_t m = a.count > 1 ? roundArgument(a.number(1)) : 0;
        return fileFunction(code, n, m, a.count > 1, x);
    }
    }
    return ERR_NO_EVALUATION;
}

int numericFunction(int function, int count)
{
    // LEN of one string, the commonest call, without the argument pattern.
    if (function == NF_LEN && (count & 0x3F) == 1) {
        RpnWord word;
        if (!popOperand(&word) || isSmallOperand(word))
            return ERR_SYSTEM;
        dictEntry* entry = reinterpret_cast<dictEntry*>(word);
        if (!entry->isString() || (entry->isArray() && entry->dimCount() != 0))
            return ERR_BAD_OPERAND_CODE;
        return pushNumber(maxOf(static_cast<int32_t>(countedLength(entry->dataPointer())), 0));
    }
    Arguments a;
    int error = popArguments(count & 0x3F, &a);
    if (error)
        return error;
    if ((function & 0xF0) > 0x80 || (function & 0xF0) == 0x50)
        return ERR_NO_EVALUATION;
    if (!argumentsFit(a, runCheckOf(FUNCTION_NUMBER, function)))
        return ERR_BAD_OPERAND_CODE;
    double x = 0;
    error = numericValue(function, a, &x);
    return error ? error : pushNumber(x);
}

// ---- string functions -------------------------------------------------------------

// The pad argument i when given: its character, -1 for an empty one, or
// -410.
static int padArgument(const Arguments& a, int i)
{
    bool present = i < a.count;
    return padCharacter(present, present ? a.bytes(i) : nullptr, present ? a.length(i) : 0);
}

static int picFunction(const Arguments& a)
{
    if (a.count) {
        if (a.length(0) != 1)
            return ERR_BAD_CHARACTER_ARGUMENT;
        programinputstate.currencySymbol = a.bytes(0)[0];
    }
    char symbol = programinputstate.currencySymbol;
    return pushText(&symbol, 1);
}

static int compareArguments(const Arguments& a, int i, int j)
{
    return compareCounted(a.entry[i]->dataPointer(), a.entry[j]->dataPointer(), programCollatesAlternate());
}

// MENU$([n]): the data text of item n, or of the selected item.
static int menuDataFunction(const Arguments& a)
{
    int item = a.count ? roundToInt32(a.number(0)) - 1 : remoteMenuGetOption();
    return pushString([&](char* out, int32_t room) { return remoteMenuGetData(item, out, room); });
}

// LOGIN_NAME$([name$]): the login name kept in this workstation's user record.
static int loginNameFunction(const Arguments& a)
{
    char record[USER_RECORD_SIZE] = {};
    if (a.count) {
        if (a.length(0) > USER_RECORD_SIZE - 1)
            return ERR_STRING_TOO_LONG;
        memcpy(record, a.bytes(0), a.length(0));
        if (int error = qkWriteUserRecord(currentWsid(), record))
            return -error;
    }
    if (int error = qkReadUserRecord(currentWsid(), record))
        return -error;
    const char* end = static_cast<const char*>(memchr(record, 0, sizeof record));
    return pushText(record, end ? static_cast<int32_t>(end - record) : USER_RECORD_SIZE);
}

// MSG$(text$): the first 30 characters in the status line; an empty result.
static int msgTextFunction(const Arguments& a)
{
    char text[STATUS_MESSAGE_LENGTH + 1];
    argumentText(a, 0, text, sizeof text);
    setStatusText(nullptr, text);
    return pushText("", 0);
}

// HELP$(topic$ [, pages]): the text the user chose in the help viewer.
static int helpFunction(const Arguments& a)
{
    int32_t pages = a.count > 1 ? toShortInt(a.number(1)) : 0;
    uint8_t* topic = static_cast<uint8_t*>(ZV_MALLOC(a.length(0) + 2));
    if (!topic)
        return ERR_OUT_OF_MEMORY;
    setCountedLength(topic, a.length(0));
    memcpy(topic + 2, a.bytes(0), a.length(0));
    uint8_t answer[2 + HELP_ANSWER_LENGTH] = {};
    // Only an attention the user asks for inside the viewer ends the call.
    int32_t attention = programinputstate.attention;
    programinputstate.attention = 0;
    int error = remoteShowHelp(&consoleUfcb, topic, pages, answer);
    ZV_FREE(topic);
    if (programinputstate.attention)
        return ERR_INTERRUPTED;
    programinputstate.attention = attention;
    if (error == ERR_TOPIC_NOT_FOUND)
        helpTopicMissing = true;
    if (error)
        return error;
    int32_t n = clampBetween(0, HELP_ANSWER_LENGTH, countedLength(answer));
    return pushString([&](char* out, int32_t room) {
        // Room for the longest answer is asked even for a shorter one.
        if (room < HELP_ANSWER_LENGTH)
            return room + 1;
        memcpy(out, answer + 2, n);
        return n;
    });
}

// 0 or an error number.
static int stringValue(int code, const Arguments& a)
{
    switch (static_cast<StringFunctionCode>(code)) {
    case SF_WSID:
        return pushString([](char* out, int32_t room) { return wsidText(currentWsid(), out, room); });
    case SF_SESSION:
        return pushString([](char* out, int32_t room) { return sessionText(currentWsid(), currentSessionId(), out, room); });
    case SF_PROGRAM: {
        const char* name = t.curpcb ? t.curpcb->progname : "";
        return pushText(name, static_cast<int32_t>(strlen(name)));
    }
    case SF_QKVERSION: return pushText(versionText(), static_cast<int32_t>(strlen(versionText())));
    case SF_QKPLATFORM: {
        char platform[12];
        copyTextBounded(platform, platformText(), sizeof platform);
        return pushText(platform, trimTrailingBlanks(platform));
    }
    case SF_BELL: return pushText("\x07", 1);
    case SF_NEWPAGE: return pushText("\x0C", 1);
    case SF_PIC: return picFunction(a);
    case SF_DATE: {
        DateOperand first = dateOperand(a, 0), second = dateOperand(a, 1);
        char text[DATE_TEXT_BUFFER];
        int n = dateFunction(DATE_STRING_FUNCTION, text, sizeof text, &first, &second);
        return n < 0 ? -n : pushText(text, n);
    }
    case SF_TIME: {
        char text[9];
        timeFunction(text);
        return pushText(text, 8);
    }
    case SF_LTRM: case SF_RTRM: case SF_TRIM: {
        int pad = padArgument(a, 1);
        if (pad < -1)
            return -pad;
        return pushString([&](char* out, int32_t room) { return trimFunction(code, a.bytes(0), a.length(0), pad, out, room); });
    }
    case SF_HEX: return pushString([&](char* out, int32_t room) { return hexFunction(a.bytes(0), a.length(0), out, room); });
    case SF_UNHEX: return pushString([&](char* out, int32_t room) { return unhexFunction(a.bytes(0), a.length(0), out, room); });
    case SF_UPRC: return pushString([&](char* out, int32_t room) { return uprcFunction(a.bytes(0), a.length(0), out, room); });
    case SF_LWRC: return pushString([&](char* out, int32_t room) { return lwrcFunction(a.bytes(0), a.length(0), out, room); });
    case SF_ENV: return pushString([&](char* out, int32_t room) { return envFunction(a.bytes(0), a.length(0), out, room); });
    case SF_CFORM: return pushString([&](char* out, int32_t room) { return cformFunction(a.bytes(0), a.length(0), out, room); });
    case SF_VARIABLE:
        if (!t.curpcb || t.curpcb->onTable[ON_ERR_SLOT] == 0)
            return pushText("", 0);
        return pushString([](char* out, int32_t room) {
            return variableText(t.curpcb ? t.curpcb->inputErrorVariable : nullptr, out, room);
        });
    case SF_STR: return pushString([&](char* out, int32_t room) { return strFunction(a.number(0), out, room); });
    case SF_CNVRT:
        return pushString([&](char* out, int32_t room) {
            return cnvrtFunction(a.bytes(0), a.length(0), a.number(1), out, room);
        });
    case SF_CHR: {
        char c = static_cast<char>(chrFunction(a.number(0)));
        return pushText(&c, 1);
    }
    case SF_RPT:
        return pushString([&](char* out, int32_t room) { return rptFunction(a.bytes(0), a.length(0), a.number(1), out, room); });
    case SF_LPAD: case SF_RPAD: {
        int pad = padArgument(a, 2);
        if (pad < -1)
            return -pad;
        return pushString([&](char* out, int32_t room) {
            return padFunction(code, a.bytes(0), a.length(0), a.number(1), pad, out, room);
        });
    }
    case SF_SREP: {
        // SREP$(a$ [, s], from$, to$)
        int from = a.count - 2;
        if (a.count == 4 ? !a.isNumber(1) : !a.isString(1))
            return ERR_BAD_OPERAND_CODE;
        int32_t start = a.count > 3 ? toShortInt(a.number(1)) : 1;
        return pushString([&](char* out, int32_t room) {
            return srepFunction(a.bytes(0), a.length(0), start, a.bytes(from), a.length(from), a.bytes(from + 1),
                                a.length(from + 1), out, room);
        });
    }
    case SF_XLATE: {
        int32_t start = a.count > 2 ? toShortInt(a.number(2)) : 1;
        return pushString([&](char* out, int32_t room) {
            return xlateFunction(a.bytes(0), a.length(0), a.bytes(1), a.length(1), start, out, room);
        });
    }
    case SF_MIN: case SF_MAX: {
        if (a.count == 0)
            return ERR_NO_ARGUMENTS;
        int kept = a.count - 1;
        for (int i = a.count - 2; i >= 0; i--) {
            int c = compareArguments(a, i, kept);
            if (code == SF_MIN ? c < 0 : c >= 0)
                kept = i;
        }
        return pushText(a.bytes(kept), a.length(kept));
    }
    case SF_SUBSTRING: {
        int32_t first = toShortInt(a.number(1)), last = toShortInt(a.number(2));
        return pushString([&](char* out, int32_t room) {
            return substringFunction(a.bytes(0), a.length(0), first, last, out, room);
        });
    }
    case SF_UPSI: case SF_CFIELDS: case SF_CONFIG: case SF_LINESTATUS: case SF_LINEBUFFER: case SF_XPOS:
    case SF_CHYRON:
        return ERR_NO_EVALUATION;
    case SF_KSTAT: {
        int32_t reads = a.count ? toShortInt(a.number(0)) : 0;
        int32_t seconds = a.count > 1 ? toShortInt(a.number(1)) : 0;
        return pushString([&](char* out, int32_t room) { return kstatFunction(a.count > 0, reads, seconds, out, room); });
    }
    case SF_SYSERR: {
        int32_t error = a.count ? roundToInt32(a.number(0)) : getLastOsError();
        return pushString([&](char* out, int32_t room) { return syserrText(error, out, room); });
    }
    case SF_MENU: return menuDataFunction(a);
    case SF_LOGIN_NAME: return loginNameFunction(a);
    case SF_MSG: return msgTextFunction(a);
    case SF_HELP: return helpFunction(a);
    case SF_FILE: {
        int32_t n = a.count ? toShortInt(a.number(0)) : 0;
        return pushString([&](char* out, int32_t room) { return fileDollarFunction(a.count > 0, n, out, room); });
    }
    case SF_OS_FILENAME: case SF_ZV_FILENAME:
        return pushString([&](char* out, int32_t room) {
            return fileNameFunction(code, a.bytes(0), a.length(0), out, room);
        });
    }
    return ERR_NO_EVALUATION;
}

#pragma GCC diagnostic pop

int stringFunction(int function, int count)
{
    Arguments a;
    int error = popArguments(count & 0x3F, &a);
    if (error)
        return error;
    if ((function & 0xF0) > 0x70)
        return ERR_NO_EVALUATION;
    if (!argumentsFit(a, runCheckOf(FUNCTION_STRING, function)))
        return ERR_BAD_OPERAND_CODE;
    return stringValue(function, a);
}
