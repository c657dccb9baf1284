// loop.h - the execution loop's position, shared by the loop, the control-flow
// statements and the error path.
#pragma once

#include <cstdint>

#include "compiler/objcode.h"
#include "compiler/pcb.h"
#include "interp/run.h"

// Writes the line numbers TRACE has collected in its unit's print line and
// not yet written: the run that traced them is leaving the interpreter.
void endTraceLine();

struct RunState {
    pcb* program;
    int16_t line;            // current line index
    int16_t nextLine;        // the line taken when this one is done; negative ends the chain
    const uint8_t* code;     // the current line's code start
    const uint8_t* end;      // one past its last code byte
    const uint8_t* pc;       // the position in that line
};

// What the loop does after a statement or the error path.
enum FlowResult {
    FLOW_DONE,        // the clause is done: continue after its end-of-clause token
    FLOW_AT,          // continue with the clause at pc
    FLOW_SKIP_AT,     // skip the clause at pc and continue after it
    FLOW_SKIP_REST,   // pc is inside a clause: continue after that clause's end
    FLOW_NEXT_LINE,   // go to line nextLine (line-start steps run)
    FLOW_LEAVE,       // leave the interpreter at pc
    FLOW_ERROR,       // currentError holds the error
    FLOW_SYSTEM_ERROR,
    FLOW_EXPRESSION,  // a function returned: go on with the caller's expression at pc
};

// Makes line current; its successor becomes the next line.
inline void enterLine(RunState& s, int16_t line)
{
    linetbl* entry = &s.program->lineptr[line];
    s.line = line;
    s.code = entry->code;
    s.end = entry->code ? entry->code + entry->code[-1] : nullptr;
    s.nextLine = entry->next;
}

// Past the end-of-clause token of the clause whose tokens start at token.
inline const uint8_t* skipToClauseEnd(const uint8_t* token)
{
    for (;;) {
        int k = nextPointerCount(&token);
        if (k < 0)
            return token;
        token += 2 * k;
    }
}

FlowResult executeFlowStatement(RunState& s, const uint8_t* token);
FlowResult executeOnStatement(RunState& s, const uint8_t* token);
// The error path with currentError set.
FlowResult runErrorPath(RunState& s);
FlowResult runSystemErrorPath(RunState& s, int error);
// The action for a key the keyboard poll found.
enum OnConditionAction : int {
    ONCOND_GO_ON = 0,        // nothing to do for the key
    ONCOND_LEAVE = 1,        // attention: the run stops
    ONCOND_ERROR_EXIT = 2,   // the help key's error exit, at the position it set
    ONCOND_ERROR_PATH = 3,   // the key's system default: the error path
    ONCOND_NEXT_LINE = 4,    // an ON condition's line: go on at *nextLine
};
OnConditionAction handleOnCondition(const uint8_t** position, int key, int16_t* nextLine, int16_t line);

// Goes on with the expression of the current clause at s.pc, then its statement.
FlowResult continueExpression(RunState& s);
// A user function call (s.pc at its argument byte): the function's body
// becomes the position (FLOW_AT), or the error.
FlowResult callFunction(RunState& s);
// FNEND: back in the caller's expression with the function's value pushed.
FlowResult functionEnd(RunState& s);
// Closes a call level that the end of a run leaves open: slots, data
// pointers and stack bases as FNEND would restore them.
void unwindFunctionCall(const FlowFrame& frame);
