// conditions.cpp - error exits and ON conditions: the lookup of the target for
// an error, the error path of the execution loop, the ON statement and the
// keys the keyboard poll reports.
#include "compiler/stmtcodes.h"
#include "interp/conditions.h"

#include "compiler/objcode.h"
#include "compiler/pcb.h"
#include "compiler/runstatus.h"
#include "core/basic.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/process.h"
#include "interp/loop.h"
#include "interp/remotecalls.h"
#include "interp/run.h"
#include "link/keycodes.h"
#include "link/keyrequests.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "link/statusline.h"

// Decides where a program goes on after an error or a special key. ON statements store targets in
// the current program's onTable; when a clause fails, runErrorPath has findErrorExit look at the
// exits written in that statement first and at onTable after them, then jumps, skips the clause or
// stops the run. Keys reach handleOnCondition, which reads the same table and may hand over to the
// error path. currentError and errorPosition carry the failure between these steps, so both must
// be set before an exit is looked up.
int32_t lastFunctionKey = 0;
bool errorPositionTaken = false;
int32_t lastErrorShown = 0;
uint8_t ioerrSkipsConversions = 0;
bool helpTopicMissing = false;

// Ties an error number to the exit token that catches it in a clause and to the onTable slot
// consulted when no such token is there.
struct ErrorCondition {
    int16_t error;
    uint8_t token;
    uint8_t slot;
};

// Searched from the top: the first row with the error number, or with 0, applies.
static const ErrorCondition errorConditionTable[] = {
    {ERR_CONVERSION, ERREXIT_CONV, ON_SLOT_CONV}, {ERR_FIELD_CONVERSION, ERREXIT_CONV, ON_SLOT_CONV},
    {ERR_STRING_TOO_LONG, ERREXIT_SOFLOW, ON_SLOT_SOFLOW}, {ERR_STRING_OVERFLOW, ERREXIT_SOFLOW, ON_SLOT_SOFLOW},
    {ERR_OVERFLOW, ERREXIT_OFLOW, ON_SLOT_OFLOW},
    {ERR_HELP_REQUESTED, ERREXIT_HELP, ON_SLOT_HELP},                                  // ROW_HELP
    {ERR_NUMERIC_OVERFLOW, ERREXIT_ZDIV, ON_SLOT_ZDIV},
    // The I/O conditions, which IOERR catches where their own are not set.
    {ERR_RECORD_EXISTS, ERREXIT_DUPREC, ON_SLOT_IOERR}, {ERR_KEY_NOT_FOUND, ERREXIT_NOKEY, ON_SLOT_IOERR},
    {ERR_NOKEY_QUIET, ERREXIT_NOKEY, ON_SLOT_IOERR}, {ERR_NO_SUCH_RECORD, ERREXIT_NOREC, ON_SLOT_IOERR},
    {ERR_DATA_EXHAUSTED, ERREXIT_EOF, ON_SLOT_IOERR}, {ERR_END_OF_FILE, ERREXIT_EOF, ON_SLOT_IOERR},
    {ERR_DISK_FULL, ERREXIT_EOF, ON_SLOT_IOERR},
    {ERR_PAGE_OVERFLOW, ERREXIT_PAGEOFLOW, ON_SLOT_PAGEOFLOW},
    {ERR_FILE_IN_USE, ERREXIT_LOCKED, ON_SLOT_LOCKED},                                 // ROW_LOCKED
    {ERR_RECORD_LOCKED, ERREXIT_LOCKED, ON_SLOT_LOCKED}, {ERR_KEYBOARD_TIMEOUT, ERREXIT_TIMEOUT, ON_SLOT_LOCKED},
    {ERR_EVENT_KEY, ERREXIT_ATTN, ON_SLOT_ATTN},
    {ERR_EVENT_KEY, ERREXIT_EVENT, ON_SLOT_EVENT},                                     // ROW_EVENT
    {ERR_NONE, ERREXIT_ERROR, ON_SLOT_ERROR}, {ERR_NONE, ERREXIT_IOERR, ON_SLOT_IOERR},   // row 20, ROW_LAST
};
// Positions in errorConditionTable: a row inserted or removed above one of these shifts it, and
// ROW_LAST bounds both searches of the table.
#define ROW_HELP 5
#define ROW_LOCKED 15
#define ROW_EVENT 19
#define ROW_ERROR 20
#define ROW_LAST 21

// An error without a row of its own ends at ROW_ERROR, whose number matches everything, so the row
// after it is not reached from here.
static int findConditionRow(int error)
{
    for (int row = 0; row <= ROW_LAST; row++)
        if (errorConditionTable[row].error == error || errorConditionTable[row].error == 0)
            return row;
    return ROW_LAST;
}

// Scans exit tokens from p up to the end of the clause; the target of the
// first that matches, or INT32_MIN when none does.
static int32_t scanExitTokens(const uint8_t* p, int* error, int* row, int alternative, bool* ignoreClause)
{
    for (;;) {
        const uint8_t* token = p;
        int k = nextPointerCount(&p);
        if (k < 0)
            return INT32_MIN;
        // Only a group of one pointer is an exit: its token byte, then a 16-bit target. Other
        // groups are stepped over by their two bytes per pointer.
        if (k == 1) {
            int code = codeByteValue(*token);
            int16_t target = fetchShort(p);
            if (code == ERREXIT_LIST) {
                const uint8_t* list = nullptr;
                if (target >= 0 && target < t.curpcb->lineCount)
                    list = t.curpcb->lineptr[target].code;
                // The target of a list token is the index of an EXIT line, whose own tokens are
                // scanned in place. When none of them matches, the scan goes on with the next
                // token of this clause.
                if (list && list[0] == 0 && list[1] == (PTR_NONE | ST_EXIT)) {
                    int32_t found = scanExitTokens(list + 2, error, row, alternative, ignoreClause);
                    if (found != INT32_MIN)
                        return found;
                } else {
                    *error = ERR_BAD_EXIT_LINE;
                    *row = ROW_LOCKED;
                }
            } else {
                // After a reference to a line that is no EXIT line, the error is a different one,
                // so the original condition's token no longer applies and only ERROR or the
                // alternative can still match.
                bool onlyGeneral = *error == ERR_BAD_EXIT_LINE;
                // The first match in written order wins, so an ERROR exit placed before a CONV
                // exit also takes a conversion error. A page overflow is caught here by its own
                // token alone.
                if ((!onlyGeneral && code == errorConditionTable[*row].token) ||
                    (*error != ERR_PAGE_OVERFLOW &&
                     (code == ERREXIT_ERROR || (alternative && code == alternative)))) {
                    *ignoreClause = target == EXIT_CONTINUE;
                    return target;
                }
            }
        }
        p += 2 * maxOf(k, 0);
    }
}

int32_t findErrorExit(int32_t* error, const uint8_t** position)
{
    int16_t* slots = t.curpcb->onTable;
    int row;
    int alternative = 0;
    const uint8_t* clause = errorPosition;
    // These keys belong to no clause, so no exit tokens are scanned and position stays as it was.
    // The event row is set directly because a search by number would stop one row earlier, at
    // ATTN.
    if (*error == ERR_EVENT_KEY || *error == ERR_KEY_HELP) {
        row = *error == ERR_EVENT_KEY ? ROW_EVENT : ROW_HELP;
        if (*error == ERR_KEY_HELP)
            *error = ERR_HELP_REQUESTED;
    } else {
        const uint8_t* statement = statementTokenOf(clause);
        int code = codeByteValue(*statement);
        // The help viewer's 4273 is no key-file condition: only ERROR takes it.
        row = *error == ERR_TOPIC_NOT_FOUND && helpTopicMissing ? ROW_ERROR : findConditionRow(*error);
        // An IOERR exit may stand in for the specific one where bits 0x30 of the statement code
        // read 0x10, as in 0x12 but not in 0x2A, and for EXECUTE.
        if ((code & 0x30) == 0x10 || code == ST_EXECUTE)
            alternative = ERREXIT_IOERR;
        int token = errorConditionTable[row].token;
        // ERREXIT_ZDIV is not among these tokens, so IOERR can still catch a numeric overflow when
        // the option is on.
        if ((token == ERREXIT_CONV || token == ERREXIT_SOFLOW || token == ERREXIT_OFLOW) && ioerrSkipsConversions)
            alternative = 0;
        bool ignore = false;
        const uint8_t* p = statement;
        int k = nextPointerCount(&p);
        int32_t target = INT32_MIN;
        if (k >= 0)
            target = scanExitTokens(p + 2 * k, error, &row, alternative, &ignore);
        // Set even when no exit matched, since an EXIT_CONTINUE found in onTable below also
        // resumes at the end of the clause.
        if (position)
            *position = skipToClauseEnd(statement);
        // INT32_MIN lies outside the 16-bit range of targets, so it cannot be mistaken for one.
        if (target != INT32_MIN)
            return target;
    }
    int slot = errorConditionTable[row].slot;
    // Help does not fall back to ON ERROR: handleOnCondition needs to see EXIT_SYSTEM_DEFAULT to
    // show the default help.
    if (slot == ON_SLOT_HELP && slots[slot] != EXIT_CONTINUE)
        return slots[slot];
    // The fallback runs from the specific slot to IOERR, if allowed, and then to ERROR. With CONV
    // unset and IOERR set to line index 12, a conversion error in an I/O statement yields 12. An
    // error without a row tries IOERR before ERROR.
    if (alternative && (slot == ON_SLOT_ERROR || slots[slot] == EXIT_SYSTEM_DEFAULT))
        slot = ON_SLOT_IOERR;
    if (slots[slot] == EXIT_SYSTEM_DEFAULT)
        slot = ON_SLOT_ERROR;
    return slots[slot];
}

void takeErrorPosition()
{
    errorPositionTaken = true;
}

// Bell, error number and line:clause on the status line; the run stops at
// errorPosition so that GO runs the failed clause again.
static FlowResult stopOnError(RunState& s)
{
    remoteScreenCommand(t.tufcb, SCREEN_BELL);
    lastErrorShown = currentError;
    // The fields keep the status line's own attribute.
    setStatusError(nullptr, currentError);
    linetbl* entry = &s.program->lineptr[s.line];
    setStatusLine(nullptr, entry->lineNumber(), 1);
    s.pc = errorPosition;
    return FLOW_LEAVE;
}

// runErrorPath diverts these numbers before any lookup, so neither a clause exit nor ON ERROR
// catches them.
static bool isSystemError(int error)
{
    return error == ERR_SYSTEM || error == ERR_BAD_OPERATOR || error == ERR_BAD_OPERAND_CODE
           || error == ERR_BAD_ON_CONDITION;
}

FlowResult runSystemErrorPath(RunState& s, int error)
{
    if (error < 0)
        error = -error;
    currentError = error;
    setRunStatus(RUNSTAT_SYSERR);
    pcb* program = t.curpcb;
    program->onTable[ON_ERR_SLOT] = static_cast<int16_t>(error);
    // The resume offset counts bytes from the start of the line's code. Without code there is no
    // base to subtract, so it is 0.
    int16_t offset = mainActionCode == MAIN_GO_END || !s.code ? 0 : static_cast<int16_t>(errorPosition - s.code);
    program->setResumePoint(offset, s.line);
    return stopOnError(s);
}

FlowResult runErrorPath(RunState& s)
{
    // The failed clause may have left operands behind; the next clause must start with an empty
    // stack.
    rpnStack.next = rpnStack.base;
    if (currentError < 0)
        currentError = -currentError;
    // An interruption is not an error to the program: no exit is looked up, the recorded error
    // number stays as it was, and the run leaves at the interrupted clause.
    if (currentError == ERR_INTERRUPTED) {
        currentError = 0;
        setRunStatus(RUNSTAT_ATTN);
        s.pc = errorPosition;
        return FLOW_LEAVE;
    }
    // Must be worked out before helpTopicMissing is cleared below. A quiet error still follows its
    // exits, but leaves the recorded error number and resume point alone.
    const bool quiet = currentError == ERR_NOKEY_QUIET && !helpTopicMissing;
    if (isSystemError(currentError)) {
        helpTopicMissing = false;
        return runSystemErrorPath(s, currentError);
    }
    pcb* program = t.curpcb;
    linetbl* entry = &program->lineptr[s.line];
    // On a line numbered 0 no exit is looked up; the error goes straight to the stop below.
    if (entry->lineNumber() != 0) {
        int32_t error = currentError;
        const uint8_t* position = errorPosition;
        int32_t target = findErrorExit(&error, &position);
        helpTopicMissing = false;
        // The lookup may have replaced the number, and the program and the status line must both
        // see the replacement.
        currentError = error;
        if (target == EXIT_CONTINUE) {
            s.pc = position;
            return FLOW_AT;
        }
        if (!quiet) {
            // Recorded before the target is examined, so the number and the resume point are there
            // whether the run jumps or stops.
            program->onTable[ON_ERR_SLOT] = static_cast<int16_t>(currentError);
            program->setResumePoint(static_cast<int16_t>(errorPosition - s.code), s.line);
        }
        if (target != EXIT_SYSTEM_DEFAULT) {
            // A target that names no line stops the run with 213 rather than
            // raising it again at the same clause, whose exit names that target.
            if (target < 0 || target >= program->lineCount || !program->lineptr[target].code) {
                currentError = ERR_NO_SUCH_LINE;
                program->onTable[ON_ERR_SLOT] = static_cast<int16_t>(currentError);
            } else {
                // The target is an index into lineptr, not a line number.
                s.nextLine = static_cast<int16_t>(target);
                return FLOW_NEXT_LINE;
            }
        }
    }
    // Repeated for lines numbered 0, which skip the clearing above.
    helpTopicMissing = false;
    setRunStatus(RUNSTAT_PAUSE);
    setRunStatus(RUNSTAT_ERROR);
    if (entry->lineNumber() == 0)
        program->onTable[ON_ERR_SLOT] = static_cast<int16_t>(currentError);
    return stopOnError(s);
}

// Stores a target for later; nothing is checked against the program's lines here. The condition
// token is at p[1] and the 16-bit target follows at p + 2.
FlowResult executeOnStatement(RunState& s, const uint8_t* p)
{
    (void)s;
    int condition = codeByteValue(p[1]);
    int16_t target = fetchShort(p + 2);
    int16_t* slots = t.curpcb->onTable;
    // ATTN and EVENT must be tested before the table search, which would store them under the
    // slots named by their rows instead of these.
    if (condition == ERREXIT_ATTN) {
        slots[ON_SLOT_ON_ATTN] = target;
    } else if (condition == ERREXIT_EVENT) {
        slots[ON_SLOT_ON_EVENT] = target;
    } else if (condition == ERREXIT_FNKEY) {
        RpnWord word;
        if (!popOperand(&word) || isSmallOperand(word)) {
            currentError = ERR_SYSTEM;
            return FLOW_SYSTEM_ERROR;
        }
        // Keys 1 to 10 become 0 to 9, and 99 becomes 98 and then 10. Key 11 also gives 10, but the
        // range check refuses it. ON_SLOT_FNKEY_99, read for Escape, must therefore lie 10 after
        // ON_SLOT_FNKEY_1.
        int n = toShortInt(operandNumber(reinterpret_cast<dictEntry*>(word)->dataPointer())) - 1;
        if (n == 98)
            n = 10;
        else if (!BETWEEN(0, 9, n)) {
            currentError = ERR_BAD_FNKEY;
            return FLOW_ERROR;
        }
        slots[ON_SLOT_FNKEY_1 + n] = target;
    } else {
        // Rows that share a token also share a slot, so the first match is enough. The loop stops
        // at ROW_LAST without comparing it, hence the test afterwards.
        int row = 0;
        while (row < ROW_LAST && errorConditionTable[row].token != condition)
            row++;
        if (errorConditionTable[row].token != condition) {
            currentError = ERR_BAD_ON_CONDITION;
            return FLOW_SYSTEM_ERROR;
        }
        slots[errorConditionTable[row].slot] = target;
    }
    return FLOW_DONE;
}

// Called with a key and the position to go on from; the answer tells the caller whether to go on,
// leave, take the error path or jump to *nextLine.
OnConditionAction handleOnCondition(const uint8_t** position, int key, int16_t* nextLine, int16_t line)
{
    pcb* program = t.curpcb;
    if (key == KEY_ATTENTION) {
        setRunStatus(RUNSTAT_ATTN);
        return ONCOND_LEAVE;
    }
    if (key == KEY_HELP) {
        currentError = ERR_KEY_HELP;
        errorPosition = *position;
        int32_t error = currentError;
        const uint8_t* at = *position;
        int32_t r = findErrorExit(&error, &at);
        // With a line as target, currentError and errorPosition stay set for the error path to
        // use.
        if (r != EXIT_CONTINUE && r != EXIT_SYSTEM_DEFAULT)
            return ONCOND_ERROR_EXIT;
        if (r == EXIT_SYSTEM_DEFAULT)
            showDefaultHelp();
        *position = errorPosition;
        return ONCOND_GO_ON;
    }
    // Function key codes are divided by 256 to find their slot: 768 gives 3 - 1 = 2, the third
    // key's slot. A key without a slot changes nothing.
    int slot;
    if (isSpecialKeyCode(key) && BETWEEN(KEY_FNKEY_1, KEY_FNKEY_10, key))
        slot = ON_SLOT_FNKEY_1 + (key / 256 - 1);
    else if (key == KEY_ESCAPE)
        slot = ON_SLOT_FNKEY_99;
    else if (key == KEY_EVENT)
        slot = ON_SLOT_ON_EVENT;
    else
        return ONCOND_GO_ON;
    int16_t target = program->onTable[slot];
    // An ignored key returns before the drop request below.
    if (target == EXIT_CONTINUE)
        return ONCOND_GO_ON;
    remoteKeyboard(KEYBOARD_DROP_THROUGH, key);
    currentError = ERR_EVENT_KEY;
    if (target == EXIT_SYSTEM_DEFAULT) {
        // With no ON target the key becomes an error at this position, where findErrorExit tries
        // the event row's slot and then ON ERROR.
        errorPosition = *position;
        return ONCOND_ERROR_PATH;
    }
    program->onTable[ON_ERR_SLOT] = ERR_EVENT_KEY;
    // Offset 0 makes the resume point the start of the line, unlike an error's, which is the
    // failed clause.
    program->setResumePoint(0, line);
    *nextLine = target;
    return ONCOND_NEXT_LINE;
}
