// tracing.cpp - break points, watches, trace and step at line starts and clauses.
#include "command/command.h"
#include "interp/run.h"

bool checkBreakPoints(const linetbl* line, int offset)
{
    (void)line;
    (void)offset;
    return false;
}

int traceLine(int32_t lineNumber, int lineIndex)
{
    (void)lineNumber;
    (void)lineIndex;
    if (runFlags & RUN_ATTENTION) {
        // Attention stops the run at this line start; GO runs the line.
        runFlags &= static_cast<uint8_t>(~RUN_ATTENTION);
        justStopped = 1;
        setRunStatus(RUNSTAT_ATTN);
        return 1;
    }
    return 0;
}
