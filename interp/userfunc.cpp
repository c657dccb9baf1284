// userfunc.cpp - calls of user-defined functions and FNEND.
//
// A call binds the parameters, opens a new level on the RPN, work and FOR
// stacks and continues with the function's body; FNEND undoes the binding
// and hands the result back to the caller's expression.
//
// The definition line as the compiler writes it (offsets from the line's code):
//   0   00 AC w 6F    the jump over the body (w filled in by the program pass)
//   5   n             the DEF clause's operand count
//   6   n words       the result variable, then the parameter list: a small
//                     word 55 starts the optional parameters, 56 a group of
//                     by-reference parameters, 57 a group of by-value ones;
//                     every other word is a parameter's dictionary index, a
//                     by-value parameter followed by its length word (its
//                     string length, 8 for a number)
//   6+2n 00, the DEF token (38), end of clause; the body is the next clause.
//
// The call frame on the RPN stack, above the caller's remaining operands:
// one pair per bound parameter (the entry its slot held, the slot's index),
// then the twelve words of FrameWord; rpnStack.base is the place behind them.
#include <cstring>
#include <mutex>

#include "compiler/objcode.h"
#include "compiler/pcb.h"
#include "compiler/runstatus.h"
#include "compiler/stmtcodes.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/threads.h"
#include "interp/loop.h"
#include "interp/run.h"

enum : int { KIND_OPTIONAL = 55, KIND_REFERENCE = 56, KIND_VALUE = 57 };
#define MAX_CALL_ARGUMENTS 63

enum FrameWord {
    FW_RESULT_DATA, FW_RESULT, FW_FUNCTION_DATA, FW_FUNCTION, FW_FOR_BASE, FW_FOR_NEXT, FW_WORK_BASE,
    FW_WORK_NEXT, FW_RPN_BASE, FW_SELF, FW_CALLEE, FW_RPN_BASE_AGAIN, FRAME_WORDS,
};

static bool softOverflowIgnored()
{
    return currentOnTable && currentOnTable[0] == -3;
}

static RpnWord* rpnWords(uint8_t* place) { return reinterpret_cast<RpnWord*>(place); }
static int freeRpnWords() { return static_cast<int>((rpnStack.end - rpnStack.next) / sizeof(RpnWord)); }

// Takes `bytes` of work stack for a local at the aligned place; null at its end.
static uint8_t* takeWorkBytes(int32_t bytes)
{
    dictEntry* place = allocateWorkEntry(maxOf(bytes, 8));
    return reinterpret_cast<uint8_t*>(place);
}

int bindParameter(dictEntry* parameter, int32_t length, dictEntry* value, dictEntry** made)
{
    uint8_t* start = workStack.next;
    bool string = parameter->isString();
    int32_t n = length ? length : parameter->currentLength;
    if (value && value->isArray() && value->dimCount() > 0) {
        // An array passed by value gets a copy of its own: writes inside the
        // function must not reach the caller's array.
        dictEntry* local = allocateWorkEntry(DICT_ENTRY_HEADER);
        if (!local)
            return -ERR_WORK_STACK_FULL;
        local->flag = static_cast<uint8_t>((value->flag & (DE_STRING | DE_DIM_MASK)) | DE_ARRAY | DE_TEMPORARY);
        local->currentLength = local->declaredLength = value->currentLength;
        memcpy(local->currentDims, value->currentDims, sizeof(local->currentDims));
        int32_t bytes = value->elementCount() * value->elementStorageSize();
        uint8_t* data = takeWorkBytes(bytes);
        if (!data)
            return -ERR_WORK_STACK_FULL;
        memcpy(data, value->dataPointer(), static_cast<size_t>(bytes));
        local->data = data;
        *made = local;
        return static_cast<int>(workStack.next - start);
    }
    bool array = parameter->isArray() && parameter->dimCount() > 0;
    int32_t size = string && !array ? inPlaceDataDictSize(n) : DICT_ENTRY_HEADER;
    dictEntry* local = allocateWorkEntry(size);
    if (!local)
        return -ERR_WORK_STACK_FULL;
    local->flag = static_cast<uint8_t>((string ? DE_STRING : 0) | DE_TEMPORARY);
    local->currentLength = local->declaredLength = static_cast<int16_t>(string ? n : 0);
    if (array) {
        // A one-element view; none when no value was given.
        local->flag |= DE_ARRAY | 1;
        local->currentDims[0] = static_cast<int16_t>(value ? 1 : 0);
        uint8_t* data = takeWorkBytes(string ? n + 2 : 8);
        if (!data)
            return -ERR_WORK_STACK_FULL;
        local->data = data;
    }
    uint8_t* to = local->dataPointer();
    if (value) {
        const uint8_t* from = value->dataPointer();
        // Only damaged object code hands over a function's own entry as an
        // argument: outside a call of the function it holds no value.
        if (!from)
            return -ERR_NO_DATA;
        if (string) {
            int32_t k = maxOf(countedLength(from), 0);
            if (k > n) {
                if (!softOverflowIgnored())
                    return -ERR_STRING_TOO_LONG;
                k = n;
            }
            memcpy(to + 2, from + 2, static_cast<size_t>(k));
            setCountedLength(to, k);
        } else {
            storeNumber(to, operandNumber(from));
        }
    }
    *made = local;
    return static_cast<int>(workStack.next - start);
}

// Pops the pairs pushed so far and gives each slot its entry back.
static void restoreSlots(pcb* callee, int pairs)
{
    for (int i = 0; i < pairs; i++) {
        RpnWord index = 0, previous = 0;
        popOperand(&index);
        popOperand(&previous);
        callee->dictEntryPointer[static_cast<int>(index) - DICT_BASE] = reinterpret_cast<dictEntry*>(previous);
    }
}

// The parameter list of a definition line: its words, and how many there are.
static int readDefinition(const linetbl* line, const uint8_t** words, int* count)
{
    const uint8_t* code = line->code;
    if (!code || code[0] != 0 || codeByteValue(code[1]) != ST_GOTO)
        return -ERR_BAD_DEFINITION_LINE;
    int n = code[DEF_PREFIX_BYTES];
    *words = code + DEF_PREFIX_BYTES + 1;
    *count = n;
    if (n < 1)
        return -ERR_BAD_DEFINITION_LINE;
    const uint8_t* token = *words + 2 * n;
    if (token[0] != 0 || codeByteValue(token[1]) != ST_DEF)
        return -ERR_NO_DEF_TOKEN;
    return 0;
}

int callUserFunction(dictEntry** dictTable, linetbl* lineTable, int* count, const uint8_t** position, int function)
{
    pcb* caller = t.curpcb;
    pcb* callee = caller;
    dictEntry* fn = dictTable[function - DICT_BASE];
    if (!fn->isFunction())
        return -ERR_NOT_A_FUNCTION;
    if (fn->functionIndex < 0)
        return -ERR_FUNCTION_UNDEFINED;
    int defLine = fn->functionIndex;
    if (fn->functionIndex >= LIBRARY_LINK) {
        // A linked function: its body and parameters are the library's.
        LibraryLink* links = static_cast<LibraryLink*>(caller->linkTable);
        int k = fn->functionIndex - LIBRARY_LINK;
        if (!links || k >= caller->linkCount)
            return -ERR_NO_LINK_TABLE;
        callee = links[k].library;
        if (!callee)
            return -ERR_LIBRARY_MISSING;
        if (links[k].definitionLine < 0) {
            if (callee->firstLine == -2) {
                int error = runLibraryCommand(callee, 'l');
                if (error)
                    return -error;
            }
            dictEntry* definition;
            int line;
            int error = findFunctionDefinition(callee, caller->dictName(function), &definition, &line);
            if (error)
                return error;
            if (!definition)
                return -ERR_FUNCTION_NOT_IN_LIBRARY;
            links[k].definitionLine = line;
        }
        defLine = links[k].definitionLine;
        dictTable = callee->dictEntryPointer;
        lineTable = callee->lineptr;
    }
    if (defLine >= callee->lineCount)
        return -ERR_BAD_DEFINITION_LINE;
    const uint8_t* words;
    int n;
    int error = readDefinition(&lineTable[defLine], &words, &n);
    if (error)
        return error;

    int a = *count;
    if (a < 0 || a > MAX_CALL_ARGUMENTS || rpnDepth() < a)
        return -ERR_SYSTEM;
    RpnWord arguments[MAX_CALL_ARGUMENTS];
    rpnStack.next -= a * sizeof(RpnWord);
    memcpy(arguments, rpnStack.next, a * sizeof(RpnWord));

    dictEntry* result = dictTable[(fetchShort(words) & 0xFFFF) - DICT_BASE];
    // Room for one pair per parameter, the optional ones included, and the frame.
    int parameters = 0, group = 0;
    for (int i = 1; i < n; i++) {
        int word = fetchShort(words + 2 * i) & 0xFFFF;
        if (word < DICT_BASE) {
            if (word == KIND_REFERENCE || word == KIND_VALUE)
                group = word;
            continue;
        }
        parameters++;
        if (group == KIND_VALUE)
            i++;   // its length word
    }
    if (freeRpnWords() < 2 * parameters + FRAME_WORDS)
        return -ERR_RPN_STACK_FULL;

    int bound = 0, kind = 0;
    bool optional = false;
    for (int i = 1; i < n && !error; i++) {
        int word = fetchShort(words + 2 * i) & 0xFFFF;
        if (word < DICT_BASE) {
            if (word == KIND_OPTIONAL)
                optional = true;
            else if (word == KIND_REFERENCE || word == KIND_VALUE)
                kind = word;
            else
                error = -ERR_BAD_PARAMETER_GROUP;
            continue;
        }
        int32_t length = 0;
        if (kind == KIND_VALUE && i + 1 < n)
            length = fetchShort(words + 2 * ++i);
        if (kind != KIND_VALUE && kind != KIND_REFERENCE) {
            error = -ERR_BAD_PARAMETER_GROUP;
            break;
        }
        if (!optional && bound == a) {
            error = -ERR_NO_ARGUMENTS;
            break;
        }
        dictEntry*& slot = dictTable[word - DICT_BASE];
        dictEntry* parameter = slot;
        pushOperand(reinterpret_cast<RpnWord>(parameter));
        pushOperand(static_cast<RpnWord>(word));
        int t0 = bound++;
        dictEntry* argument = t0 < a && !isSmallOperand(arguments[t0]) ? reinterpret_cast<dictEntry*>(arguments[t0]) : nullptr;
        if (t0 < a && !argument) {
            error = -ERR_SYSTEM;
            break;
        }
        dictEntry* made = nullptr;
        int used = 0;
        if (!argument) {
            used = bindParameter(parameter, kind == KIND_VALUE ? length : 0, nullptr, &made);
        } else if (kind == KIND_VALUE) {
            bool argumentArray = argument->isArray() && argument->dimCount() > 0;
            bool parameterArray = parameter->isArray() && parameter->dimCount() > 0;
            if (argument->isString() != parameter->isString() || argumentArray != parameterArray
                || (argumentArray && argument->dimCount() != parameter->dimCount())) {
                error = -ERR_WRONG_ARGUMENT_KIND;
                break;
            }
            used = bindParameter(parameter, parameter->isString() ? length : 0, argument, &made);
        } else {
            if (argument->isLiteral()) {
                error = -ERR_LITERAL_BY_REFERENCE;
                break;
            }
            if (argument->isString() != parameter->isString()) {
                error = -ERR_WRONG_ARGUMENT_KIND;
                break;
            }
            if (parameter->isArray() && parameter->dimCount() > 0 && !(argument->isArray() && argument->dimCount() > 0))
                used = bindParameter(parameter, argument->isString() ? argument->currentLength : 0, argument, &made);
            else
                made = argument;
        }
        if (used < 0) {
            error = used;
            break;
        }
        slot = made;
    }
    if (!error && bound < a)
        error = -ERR_NO_ARGUMENTS;

    uint8_t* area = nullptr;
    if (!error) {
        area = takeWorkBytes(result->isString() ? result->currentLength + 2 : 8);
        if (!area)
            error = -ERR_WORK_STACK_FULL;
    }
    if (error) {
        restoreSlots(callee, bound);
        return error;
    }
    RpnWord frame[FRAME_WORDS];
    frame[FW_RESULT_DATA] = reinterpret_cast<RpnWord>(result->data);
    frame[FW_RESULT] = reinterpret_cast<RpnWord>(result);
    frame[FW_FUNCTION_DATA] = reinterpret_cast<RpnWord>(fn->data);
    frame[FW_FUNCTION] = reinterpret_cast<RpnWord>(fn);
    frame[FW_FOR_BASE] = reinterpret_cast<RpnWord>(forStack.base);
    frame[FW_FOR_NEXT] = reinterpret_cast<RpnWord>(forStack.next);
    frame[FW_WORK_BASE] = reinterpret_cast<RpnWord>(workStack.base);
    frame[FW_WORK_NEXT] = reinterpret_cast<RpnWord>(workStack.next);
    frame[FW_RPN_BASE] = reinterpret_cast<RpnWord>(rpnStack.base);
    frame[FW_SELF] = reinterpret_cast<RpnWord>(rpnStack.next + FW_SELF * sizeof(RpnWord));
    frame[FW_CALLEE] = reinterpret_cast<RpnWord>(callee);
    frame[FW_RPN_BASE_AGAIN] = reinterpret_cast<RpnWord>(rpnStack.base);
    memcpy(rpnStack.next, frame, sizeof(frame));
    rpnStack.next += sizeof(frame);
    rpnStack.base = rpnStack.next;
    forStack.base = forStack.next;
    workStack.base = workStack.next;
    result->data = area;
    fn->data = area;
    callee->activeCalls++;
    t.curpcb = callee;

    *count = bound;
    const uint8_t* body = words + 2 * n + 1;   // the DEF token
    *position = skipToClauseEnd(body);
    return defLine;
}

FlowResult callFunction(RunState& s)
{
    const uint8_t* argumentByte = s.pc;
    const uint8_t* p = s.pc;
    int a = codeByteValue(*p);
    int m = nextPointerCount(&p);
    if (m < 1) {
        currentError = ERR_BAD_OPERAND_CODE;
        return FLOW_SYSTEM_ERROR;
    }
    int f = fetchShort(p) & 0xFFFF;
    if (flowStack.next + sizeof(FlowFrame) > flowStack.end) {
        currentError = ERR_FLOW_STACK_FULL;
        return FLOW_ERROR;
    }
    stepDepth++;
    pcb* caller = t.curpcb;
    int count = a;
    const uint8_t* position = nullptr;
    int defLine = callUserFunction(caller->dictEntryPointer, caller->lineptr, &count, &position, f);
    if (defLine < 0) {
        stepDepth--;
        currentError = -defLine;
        return FLOW_ERROR;
    }
    FlowFrame* frame = reinterpret_cast<FlowFrame*>(flowStack.next);
    frame->program = caller;
    frame->line = s.line;
    frame->statementOffset = static_cast<int16_t>(errorPosition - s.code);
    frame->returnOffset = static_cast<int16_t>(argumentByte - s.code);
    frame->bindingCount = static_cast<int16_t>(count);
    frame->functionIndex = static_cast<int16_t>(f);
    {
        std::lock_guard<zvMutex> guard(interpreterMutex);
        flowStack.next += sizeof(FlowFrame);
    }
    pcb* callee = t.curpcb;
    s.program = callee;
    currentOnTable = callee->onTable;
    currentBase = callee->optionBytes[0] ? 1 : 0;
    enterLine(s, static_cast<int16_t>(defLine));
    s.pc = position;
    if (callee->variableStops && isFunctionBreak(caller->dictName(f))) {
        runFlags |= RUN_ATTENTION;
        setRunStatus(RUNSTAT_STEP);
        return FLOW_LEAVE;
    }
    linetbl* entry = &callee->lineptr[defLine];
    listFunctionEntry(entry);
    if ((runFlags & (RUN_ATTENTION | RUN_TRACE | RUN_TO_PRINTER | RUN_HOOK)) && entry->lineNumber() != 0
        && traceLine(entry->lineNumber(), defLine))
        return FLOW_LEAVE;
    return FLOW_AT;
}

// Undoes the innermost call level: the stacks' bases, the data pointers of
// the result variable and the function, the parameter slots. The result area.
static uint8_t* closeCallLevel(const FlowFrame& frame)
{
    RpnWord* words = rpnWords(rpnStack.base) - FRAME_WORDS;
    pcb* callee = reinterpret_cast<pcb*>(words[FW_CALLEE]);
    dictEntry* fn = reinterpret_cast<dictEntry*>(words[FW_FUNCTION]);
    dictEntry* result = reinterpret_cast<dictEntry*>(words[FW_RESULT]);
    uint8_t* area = static_cast<uint8_t*>(result->data);
    fn->data = reinterpret_cast<void*>(words[FW_FUNCTION_DATA]);
    result->data = reinterpret_cast<void*>(words[FW_RESULT_DATA]);
    forStack.base = reinterpret_cast<uint8_t*>(words[FW_FOR_BASE]);
    forStack.next = reinterpret_cast<uint8_t*>(words[FW_FOR_NEXT]);
    workStack.base = reinterpret_cast<uint8_t*>(words[FW_WORK_BASE]);
    workStack.next = reinterpret_cast<uint8_t*>(words[FW_WORK_NEXT]);
    uint8_t* callerBase = reinterpret_cast<uint8_t*>(words[FW_RPN_BASE]);
    rpnStack.next = reinterpret_cast<uint8_t*>(words);
    rpnStack.base = reinterpret_cast<uint8_t*>(words) - 2 * frame.bindingCount * sizeof(RpnWord);
    restoreSlots(callee, frame.bindingCount);
    rpnStack.base = callerBase;
    if (callee->activeCalls > 0)
        callee->activeCalls--;
    t.curpcb = frame.program;
    return area;
}

void unwindFunctionCall(const FlowFrame& frame)
{
    closeCallLevel(frame);
}

FlowResult functionEnd(RunState& s)
{
    FlowFrame* top = reinterpret_cast<FlowFrame*>(flowStack.next) - 1;
    if (flowStack.next <= flowStack.start || top->bindingCount == -1) {
        currentError = ERR_FNEND_WITHOUT_CALL;
        return FLOW_ERROR;
    }
    currentError = 0;
    stepDepth--;
    FlowFrame frame = *top;
    RpnWord* words = rpnWords(rpnStack.base) - FRAME_WORDS;
    dictEntry* result = reinterpret_cast<dictEntry*>(words[FW_RESULT]);
    dictEntry* fn = reinterpret_cast<dictEntry*>(words[FW_FUNCTION]);
    pcb* callee = reinterpret_cast<pcb*>(words[FW_CALLEE]);
    uint8_t* area = closeCallLevel(frame);
    // The result stays in the caller's work stack until its clause ends.
    workStack.next = area + result->elementStorageSize();
    int error = 0;
    dictEntry* value = allocateWorkEntry(DICT_ENTRY_HEADER);
    if (!value) {
        error = ERR_WORK_STACK_FULL;
    } else {
        value->flag = static_cast<uint8_t>((result->flag & DE_STRING) | DE_TEMPORARY | DE_ARRAY);
        value->currentLength = value->declaredLength = result->currentLength;
        value->data = area;
        error = pushOperand(reinterpret_cast<RpnWord>(value));
    }
    pcb* caller = t.curpcb;
    if (fn->functionIndex >= LIBRARY_LINK && (callee->libraryFlags & LIBRARY_RELEASED) && caller->linkTable) {
        // A released library is looked up afresh at the next call.
        static_cast<LibraryLink*>(caller->linkTable)[fn->functionIndex - LIBRARY_LINK].definitionLine = -1;
        int released = releaseLibrary(callee);
        if (released && !error)
            error = released < 0 ? -released : released;
    }
    currentOnTable = caller->onTable;
    currentBase = caller->optionBytes[0] ? 1 : 0;
    {
        std::lock_guard<zvMutex> guard(interpreterMutex);
        flowStack.next -= sizeof(FlowFrame);
    }
    s.program = caller;
    enterLine(s, frame.line);
    errorPosition = s.code + frame.statementOffset;
    const uint8_t* p = s.code + frame.returnOffset;
    if (error) {
        currentError = error;
        return FLOW_ERROR;
    }
    int m = nextPointerCount(&p);
    p += 2;   // the function's index
    for (int i = 1; i < m; i++, p += 2) {
        int word = fetchShort(p) & 0xFFFF;
        error = pushOperand(word >= DICT_BASE ? reinterpret_cast<RpnWord>(caller->dictEntryAt(word)) : smallOperand(word));
        if (error) {
            currentError = error;
            return FLOW_ERROR;
        }
    }
    s.pc = p;
    return FLOW_EXPRESSION;
}
