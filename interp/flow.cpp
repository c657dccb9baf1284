// flow.cpp - the control-flow statements that the execution loop runs itself:
// jumps, subroutines, FOR loops, IF and DO/LOOP, END, CHAIN and EXECUTE, and
// the resumption after an error.
//
// Jump targets are 16-bit words: 0 or more a line index, -2 the next line in
// the chain, -1 a line that does not exist; other negative values are byte
// offsets whose meaning depends on the statement.
#include <cstring>
#include <mutex>
#include <vector>

#include "compiler/objcode.h"
#include "compiler/runstatus.h"
#include "compiler/stmtcodes.h"
#include "compiler/work.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/process.h"
#include "core/threads.h"
#include "core/zvalloc.h"
#include "interp/loop.h"
#include "interp/run.h"

#define MAX_COMMAND_TEXT 800

// Line words come from the object code: one that names no line of the
// program (a target the whole-program pass has not filled in) is error 213.
static bool isLineIndex(const RunState& s, int line)
{
    return line >= 0 && line < s.program->lineCount && s.program->lineptr[line].code;
}

static FlowResult raise(int error);

// Continues at the clause offset of line L; skip asks for the clause there to be passed over.
static FlowResult resumeInLine(RunState& s, int16_t line, int offset, FlowResult how)
{
    if (!isLineIndex(s, line))
        return raise(ERR_NO_SUCH_LINE);
    enterLine(s, line);
    if (offset < 0 || s.code + offset > s.end)
        return raise(ERR_NO_SUCH_LINE);
    s.pc = s.code + offset;
    return how;
}

static FlowResult jumpToLine(RunState& s, int16_t target)
{
    s.nextLine = target;
    return FLOW_NEXT_LINE;
}

static FlowResult continueAfterLine(RunState& s, int16_t line)
{
    if (!isLineIndex(s, line))
        return raise(ERR_NO_SUCH_LINE);
    s.nextLine = s.program->lineptr[line].next;
    return FLOW_NEXT_LINE;
}

static FlowFrame* flowTop()
{
    return reinterpret_cast<FlowFrame*>(flowStack.next) - 1;
}

bool isLineOnFlowStack(const pcb* program, int lineIndex)
{
    for (const uint8_t* f = flowStack.start; f + sizeof(FlowFrame) <= flowStack.next; f += sizeof(FlowFrame)) {
        const FlowFrame* frame = reinterpret_cast<const FlowFrame*>(f);
        if (frame->program == program && frame->line == lineIndex)
            return true;
    }
    return false;
}

bool isLineHeldByRun(const pcb* program, int lineIndex)
{
    if (isLineOnFlowStack(program, lineIndex))
        return true;
    for (const uint8_t* f = forStack.start; f + sizeof(ForFrame) <= forStack.next; f += sizeof(ForFrame)) {
        const ForFrame* frame = reinterpret_cast<const ForFrame*>(f);
        // The frame does not name its program: a line of that index in any
        // program is held, which may refuse a change it need not, never
        // allow one it must not.
        if (frame->forLine == lineIndex)
            return true;
    }
    return false;
}

static int pushGosubFrame(RunState& s, const uint8_t* returnPosition)
{
    if (flowStack.next + sizeof(FlowFrame) > flowStack.end)
        return ERR_FLOW_STACK_FULL;
    stepDepth++;
    FlowFrame* frame = reinterpret_cast<FlowFrame*>(flowStack.next);
    frame->program = t.curpcb;
    frame->line = s.line;
    frame->statementOffset = static_cast<int16_t>(errorPosition - s.code);
    frame->returnOffset = static_cast<int16_t>(returnPosition - s.code);
    frame->bindingCount = -1;
    frame->functionIndex = 0;
    std::lock_guard<zvMutex> guard(interpreterMutex);
    flowStack.next += sizeof(FlowFrame);
    return 0;
}

static FlowResult raise(int error)
{
    currentError = error;
    return FLOW_ERROR;
}

// The number an operand holds, into *value: 0, or the error that stops the
// run. Only damaged object code names a string where a number belongs, or an
// entry with no storage behind it (a function's own entry outside a call of
// it, an array of no element).
static int numberOf(dictEntry* entry, double* value)
{
    if (entry->isString())
        return ERR_SYSTEM;
    const uint8_t* data = entry->dataPointer();
    if (!data || entry->elementCount() < 1)
        return ERR_NO_DATA;
    *value = operandNumber(data);
    return 0;
}

// The flow result of an error numberOf answers.
static FlowResult raiseOperandError(int error)
{
    currentError = error;
    return error == ERR_SYSTEM ? FLOW_SYSTEM_ERROR : FLOW_ERROR;
}

// Pops a number into *value: 0, or the error that stops the run.
static int popNumber(double* value)
{
    RpnWord word;
    *value = 0;
    if (!popOperand(&word) || isSmallOperand(word))
        return ERR_SYSTEM;
    return numberOf(reinterpret_cast<dictEntry*>(word), value);
}

// ON ... GOTO or GOSUB: the list token behind the statement token, then an
// optional NONE token. A statement or list token with the end bits ends the
// clause: the list stops there, and nothing behind it is read.
static FlowResult onGotoGosub(RunState& s, const uint8_t* p, bool gosub)
{
    const uint8_t* list = p + 1;
    int k = codeBytePointerBits(*p) == PTR_END ? -1 : nextPointerCount(&list);
    bool clauseEnded = k < 0;
    k = maxOf(k, 0);
    double v;
    if (int error = popNumber(&v))
        return raiseOperandError(error);
    int n = static_cast<int16_t>(static_cast<int32_t>(v + 0.500001));
    const uint8_t* end = list + 2 * k;
    int16_t target;
    if (BETWEEN(1, k, n))
        target = fetchShort(list + 2 * (n - 1));
    else if (!clauseEnded && *end == (PTR_ONE | ON_NONE_TOKEN))
        target = fetchShort(end + 1);
    else
        return FLOW_DONE;
    if (gosub) {
        int error = pushGosubFrame(s, end);
        return error ? raise(error) : jumpToLine(s, target);
    }
    // -1, a reference the pass has not resolved, goes where a GOTO's would.
    if (target >= -1)
        return jumpToLine(s, target);
    s.pc = s.code - target;   // inside the clause before the one to run
    return FLOW_SKIP_REST;
}

static FlowResult returnStatement(RunState& s)
{
    if (flowStack.next <= flowStack.base || flowTop()->bindingCount != -1)
        return raise(ERR_RETURN_WITHOUT_GOSUB);
    currentError = 0;
    stepDepth--;
    FlowFrame frame = *flowTop();
    {
        std::lock_guard<zvMutex> guard(interpreterMutex);
        flowStack.next -= sizeof(FlowFrame);
    }
    FlowResult how = resumeInLine(s, frame.line, frame.returnOffset, FLOW_SKIP_REST);
    if (how != FLOW_ERROR)
        errorPosition = s.code + frame.statementOffset;
    return how;
}

static ForFrame* findForFrame(dictEntry* control)
{
    for (ForFrame* f = reinterpret_cast<ForFrame*>(forStack.next) - 1; f >= reinterpret_cast<ForFrame*>(forStack.base); f--)
        if (f->control == control)
            return f;
    return nullptr;
}

ForResume* forResumeTable = nullptr;
size_t forResumeCount = 0;

ForResume* forResumeOf(const ForFrame* frame)
{
    static std::vector<ForResume> table;
    size_t index = static_cast<size_t>(frame - reinterpret_cast<const ForFrame*>(forStack.start));
    if (index >= table.size()) {
        table.resize(index + 1, ForResume{0, 0, 0, nullptr});
        forResumeTable = table.data();
        forResumeCount = table.size();
    }
    return &table[index];
}

// Notes beside the frame where NEXT resumes: behind this FOR clause, which
// NEXT names by its line index and the negated offset of its count byte.
static void rememberForResume(RunState& s, ForFrame* frame, const uint8_t* p)
{
    ForResume* r = forResumeOf(frame);
    r->resume = nullptr;
    if (errorPosition < s.code || errorPosition >= s.end || statementTokenOf(errorPosition) != p)
        return;
    r->forLine = s.line;
    r->forOffset = static_cast<int16_t>(-(errorPosition - s.code));
    r->serial = codeSerial;
    r->resume = skipToClauseEnd(p);
}

static FlowResult forStatement(RunState& s, const uint8_t* p)
{
    RpnWord words[4];
    for (RpnWord& w : words)
        if (!popOperand(&w) || isSmallOperand(w))
            return FLOW_SYSTEM_ERROR;
    dictEntry* control = reinterpret_cast<dictEntry*>(words[3]);
    double step = 0, limit = 0, value = 0;
    int error = numberOf(reinterpret_cast<dictEntry*>(words[0]), &step);
    if (!error)
        error = numberOf(reinterpret_cast<dictEntry*>(words[1]), &limit);
    if (!error)
        error = numberOf(control, &value);
    if (error)
        return raiseOperandError(error);
    ForFrame* frame = findForFrame(control);
    if (!frame) {
        if (forStack.next + sizeof(ForFrame) > forStack.end)
            return raise(ERR_FOR_STACK_FULL);
        frame = reinterpret_cast<ForFrame*>(forStack.next);
        forStack.next += sizeof(ForFrame);
    }
    frame->control = control;
    frame->forLine = s.line;
    frame->step = step;
    frame->up = step >= 0;
    frame->limit = frame->up ? limit + fuzzEpsilon : limit - fuzzEpsilon;
    rememberForResume(s, frame, p);
    bool enter = frame->up ? value <= frame->limit : value >= frame->limit;
    if (enter)
        return FLOW_DONE;
    int16_t nextLine = fetchShort(p + 2), offset = fetchShort(p + 4);
    return resumeInLine(s, nextLine, -offset, FLOW_SKIP_AT);
}

static FlowResult nextStatement(RunState& s, const uint8_t* p)
{
    RpnWord word;
    if (!popOperand(&word) || isSmallOperand(word))
        return FLOW_SYSTEM_ERROR;
    dictEntry* control = reinterpret_cast<dictEntry*>(word);
    ForFrame* frame = findForFrame(control);
    if (!frame)
        return raise(ERR_NEXT_WITHOUT_ACTIVE_FOR);
    double value = 0;
    if (int error = numberOf(control, &value))
        return raiseOperandError(error);
    value += frame->step;
    storeNumber(control->dataPointer(), value);
    if (frame->up ? frame->limit < value : frame->limit > value)
        return FLOW_DONE;
    int16_t forLine = fetchShort(p + 2), offset = fetchShort(p + 4);
    ForResume* r = forResumeOf(frame);
    if (r->resume && r->serial == codeSerial && r->forLine == forLine && r->forOffset == offset) {
        enterLine(s, forLine);
        s.pc = r->resume;
        return FLOW_AT;
    }
    FlowResult how = resumeInLine(s, forLine, -offset, FLOW_SKIP_AT);
    if (how != FLOW_SKIP_AT)
        return how;
    // The FOR clause is passed over here, so that later rounds find its end
    // beside the frame.
    const uint8_t* resume = skipToClauseEnd(statementTokenOf(s.pc));
    *r = ForResume{forLine, offset, codeSerial, resume};
    s.pc = resume;
    return FLOW_AT;
}

// IF, and DO with a condition (whose false target is the LOOP line).
static FlowResult ifStatement(RunState& s, const uint8_t* p, bool isDo)
{
    int16_t target = fetchShort(p + 1);
    double condition;
    if (int error = popNumber(&condition))
        return raiseOperandError(error);
    if (fuzzyCompare(condition, 0) != 0)
        return FLOW_DONE;
    if (target == -2)
        return jumpToLine(s, s.nextLine);
    if (target < 0) {
        s.pc = p + 3 - target;
        return FLOW_AT;
    }
    if (isDo || !isLineIndex(s, target))
        return continueAfterLine(s, target);
    const uint8_t* code = s.program->lineptr[target].code;
    if (code && codeByteValue(code[1]) == ST_ELSE_JUMP) {
        enterLine(s, target);
        linetbl* entry = &s.program->lineptr[target];
        if ((runFlags & (RUN_ATTENTION | RUN_TRACE | RUN_TO_PRINTER | RUN_HOOK)) && entry->lineNumber() != 0
            && traceLine(entry->lineNumber(), target))
            return FLOW_LEAVE;
        s.pc = s.code + 5;
        return FLOW_AT;
    }
    return continueAfterLine(s, target);
}

static FlowResult jumpThroughRecord(RunState& s, const uint8_t* q, int offsetAt)
{
    int16_t line = fetchShort(q + 2), offset = fetchShort(q + offsetAt);
    return resumeInLine(s, line, -offset, FLOW_AT);
}

static FlowResult loopStatement(RunState& s, const uint8_t* p)
{
    if (p[0] == 0xFE && p[5] != (PTR_ONE | ST_GOTO))
        return jumpThroughRecord(s, p, 4);
    bool isWhile = p[0] == 0xFE;
    const uint8_t* q = p;
    if (isWhile)
        q++;
    q++;
    int16_t f = fetchShort(q);
    q += 2;
    double condition;
    if (int error = popNumber(&condition))
        return raiseOperandError(error);
    bool truth = fuzzyCompare(condition, 0) != 0;
    if (!truth) {
        if (f == -2)
            return jumpToLine(s, s.nextLine);
        return jumpThroughRecord(s, q - f, isWhile ? 4 : 5);
    }
    if (isWhile)
        return jumpThroughRecord(s, q, 4);
    return jumpToLine(s, s.nextLine);
}

static FlowResult endStatement(RunState& s, const uint8_t* p)
{
    // END IF and END SELECT carry their clause token behind END and do
    // nothing; END with an exit value ends with the closing token alone.
    if (codeBytePointerBits(*p) != PTR_END && p[1] != (PTR_END | CLAUSE_CLOSE))
        return FLOW_DONE;
    RpnWord word;
    if (popOperand(&word) && !isSmallOperand(word))
        exitCode = toShortInt(operandNumber(reinterpret_cast<dictEntry*>(word)->dataPointer()));
    else
        exitCode = 0;
    interpHooks.restoreProgramPcb();
    return jumpToLine(s, -2);
}

static FlowResult resumeStatement(RunState& s, bool retry)
{
    pcb* program = s.program;
    if (program->resumeLine() == -1)
        return raise(ERR_NO_ERROR_POSITION);
    bool again = retry || program->onTable[ON_ERR_SLOT] == 1;
    return resumeInLine(s, program->resumeLine(), program->resumeOffset(), again ? FLOW_AT : FLOW_SKIP_AT);
}

static FlowResult chainOrExecute(RunState& s, const uint8_t* p, bool chain)
{
    s.program->executeMark = static_cast<int16_t>(errorPosition - s.code + 1);
    RpnWord word;
    memcpy(&word, rpnStack.base, sizeof(word));
    if (rpnDepth() < 1 || isSmallOperand(word))
        return FLOW_SYSTEM_ERROR;
    const uint8_t* text = reinterpret_cast<dictEntry*>(word)->dataPointer();
    int n = maxOf(countedLength(text), 0);
    if (n > MAX_COMMAND_TEXT)
        return raise(chain ? ERR_NAME_TOO_LONG : ERR_EXECUTE_TOO_LONG);
    if (!commandWork)
        commandWork = ZV_NEW CommandWork;
    memcpy(commandWork->commandLine, text + 2, static_cast<size_t>(n));
    commandWork->commandLine[n] = 0;
    if (chain) {
        // A program that cannot be loaded fails the CHAIN itself, while the
        // run still stands for its error exits.
        if (int error = interpHooks.checkChainedProgram(commandWork->commandLine))
            return raise(error);
        setRunStatus(RUNSTAT_CHAIN);
        const uint8_t* after = p;
        int k = nextPointerCount(&after);
        bool keepFiles = k >= 0 && codeByteValue(after[2 * k]) == CLAUSE_FILES;
        int error = endProgramRun(keepFiles ? 0 : 1, errorPosition);
        if (error)
            return raise(error);
        return FLOW_LEAVE;
    }
    setRunStatus(RUNSTAT_EXEC);
    s.pc = skipToClauseEnd(p);
    return FLOW_LEAVE;
}

FlowResult executeFlowStatement(RunState& s, const uint8_t* p)
{
    int code = codeByteValue(*p);
    bool hasWords = codeBytePointerBits(*p) == PTR_ONE || codeBytePointerBits(*p) == PTR_COUNT;
    switch (code) {
    case ST_GOTO:
        if (hasWords)
            return jumpToLine(s, fetchShort(p + 1));
        return onGotoGosub(s, p, false);
    case ST_GOSUB:
        if (hasWords) {
            int error = pushGosubFrame(s, p + 3);
            return error ? raise(error) : jumpToLine(s, fetchShort(p + 1));
        }
        return onGotoGosub(s, p, true);
    case ST_RETURN: return returnStatement(s);
    case ST_FOR: return forStatement(s, p);
    case ST_NEXT: return nextStatement(s, p);
    case ST_IF: return ifStatement(s, p, false);
    case ST_DO:
        if (*p == 0x7B)
            return FLOW_DONE;
        return ifStatement(s, p, true);
    case ST_ELSE_JUMP: {
        int16_t target = fetchShort(p + 1);
        if (target >= 0)
            return continueAfterLine(s, target);
        if (target == -2)
            return jumpToLine(s, s.nextLine);
        return raise(ERR_NO_SUCH_LINE);
    }
    case ST_LOOP: return loopStatement(s, p);
    case ST_EXIT: return continueAfterLine(s, fetchShort(*p == (PTR_NONE | ST_EXIT) ? p + 2 : p + 1));
    case ST_STOP: case ST_END: return endStatement(s, p);
    case ST_CONTINUE: return resumeStatement(s, false);
    case ST_RETRY: return resumeStatement(s, true);
    case ST_CHAIN: return chainOrExecute(s, p, true);
    case ST_EXECUTE: return chainOrExecute(s, p, false);
    case ST_ON: return executeOnStatement(s, p);
    case ST_FNEND: return functionEnd(s);
    default: return FLOW_DONE;
    }
}
