// tracing.cpp - break points, watches, trace and step at line starts and
// clauses: the interpreter's side of BREAK, DISPLAY and TRACE.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "compiler/objcode.h"
#include "compiler/pcb.h"
#include "compiler/runstatus.h"
#include "compiler/statement.h"
#include "compiler/stmtcodes.h"
#include "compiler/watches.h"
#include "compiler/work.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/threads.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/qkname.h"
#include "files/ufcb.h"
#include "interp/loop.h"
#include "interp/openfile.h"
#include "interp/printers.h"
#include "interp/profiler.h"
#include "interp/run.h"
#include "link/debuglink.h"
#include "link/remote.h"
#include "link/screenactions.h"

#define CONSOLE_UNIT 0
#define PRINTER_UNIT 255
#define WATCH_LINE_LIMIT 239
#define TRACE_FIELD 6
#define LISTED_LINE_SIZE 2048

// The clause that ran last: a DISPLAY line names where the value changed,
// not the clause about to run.
static int32_t changedLine = 0;
static int changedClause = 0;

int16_t profileSampleProgram = 0;
int32_t profileSampleLine = 0;
int32_t profileSampleClause = 0;

// The printer unit when it is open, else the console.
static ufcb* outputUnit(bool printer)
{
    if (printer) {
        ufcb* unit = findUfcb(PRINTER_UNIT);
        if (unit)
            return unit;
    }
    return &consoleUfcb;
}

// The printer unit, opened as "NAME=PRN:/10" when it is not open; null when
// it cannot be opened.
static ufcb* printerUnit()
{
    ufcb* unit = findUfcb(PRINTER_UNIT);
    if (!unit && openUserFile("NAME=PRN:/10", nullptr, PRINTER_UNIT) == 0)
        unit = findUfcb(PRINTER_UNIT);
    return unit;
}

// The offset just after the file's last byte that is neither NUL nor
// Ctrl-Z: a watch file is appended to there. -1 when the file cannot be read.
static int64_t lastSignificantFileByte(int handle)
{
    int64_t end = qkLength(handle);
    if (end < 0)
        return -1;
    uint8_t block[512];
    while (end > 0) {
        int64_t start = end > static_cast<int64_t>(sizeof(block)) ? end - static_cast<int64_t>(sizeof(block)) : 0;
        int64_t n = end - start;
        if (qkSeek(handle, start, 0) < 0 || qkRead(handle, block, n) != n)
            return -1;
        for (int64_t i = n; i > 0; i--)
            if (block[i - 1] != 0 && block[i - 1] != 0x1A)
                return start + i;
        end = start;
    }
    return 0;
}

// Writes a text as lines of at most the unit's record length; a line the
// unit's print line holds is ended first. The line buffer's length word is
// the print position: 1 for an empty line.
static void writeUnitText(ufcb* unit, const char* text, int n)
{
    if (!unit->uflinebuf || unit->ufreclen <= 0)
        return;
    if (countedLength(unit->uflinebuf) > 1)
        flushPrintLine(unit, 1);
    do {
        int part = minOf(n, unit->ufreclen);
        memset(unit->uflinebuf + 2, ' ', static_cast<size_t>(unit->ufreclen));
        memcpy(unit->uflinebuf + 2, text, static_cast<size_t>(part));
        setCountedLength(unit->uflinebuf, part + 1);
        flushPrintLine(unit, 1);
        text += part;
        n -= part;
    } while (n > 0);
}

void writeWatchOutput(DisplayVariable* display, const char* text)
{
    if (display->fileHandle) {
        int64_t end = lastSignificantFileByte(display->fileHandle);
        if (end < 0 || qkSeek(display->fileHandle, end, 0) < 0)
            return;
        size_t n = strlen(text);
        if (qkWrite(display->fileHandle, text, static_cast<int64_t>(n)) == static_cast<int64_t>(n))
            qkWrite(display->fileHandle, "\n", 1);
        return;
    }
    if (!display->toPrinter) {
        writeWatchOutputToUnit(&consoleUfcb, text);
        return;
    }
    // The printer's lines end as printed lines do, in pieces of its record length.
    ufcb* unit = printerUnit();
    if (!unit || !unit->uflinebuf || unit->ufreclen <= 0)
        return;
    int n = static_cast<int>(strlen(text));
    do {
        int part = minOf(n, static_cast<int>(unit->ufreclen));
        memset(unit->uflinebuf + 2, ' ', static_cast<size_t>(unit->ufreclen));
        memcpy(unit->uflinebuf + 2, text, static_cast<size_t>(part));
        setCountedLength(unit->uflinebuf, part + 1);
        int error = 0;
        writePrintLine(unit, -1, &error);
        text += part;
        n -= part;
    } while (n > 0);
}

void writeWatchOutputToUnit(ufcb* unit, const char* text)
{
    writeUnitText(unit, text, static_cast<int>(strlen(text)));
}

// Appends the element's subscripts (when the variable has several) and its value.
void formatWatchValue(DisplayVariable* display, dictEntry* variable, const uint8_t* value, int32_t element,
                      int32_t count, char* text)
{
    int used = static_cast<int>(strlen(text));
    char* end = text + used;
    int room = WATCH_LINE_LIMIT + 1 - used;
    if (count > 1 && variable->isArray()) {
        int dims = variable->dimCount();
        int32_t subscripts[MAX_DIMENSIONS];
        int32_t rest = element;
        for (int i = dims - 1; i >= 0; i--) {
            int32_t size = maxOf(variable->currentDims[i], 1);
            subscripts[i] = rest % size;
            rest /= size;
        }
        for (int i = 0; i < dims && room > 1; i++) {
            int k = snprintf(end, static_cast<size_t>(room), i ? ",%i" : "(%i", subscripts[i] + currentBase);
            k = minOf(k, room - 1);
            end += k;
            room -= k;
        }
        if (room > 1) {
            *end++ = ')';
            room--;
        }
        *end = 0;
    }
    int k = snprintf(end, static_cast<size_t>(room), ", value = ");
    k = minOf(k, room - 1);
    end += k;
    room -= k;
    used = static_cast<int>(end - text);
    if (!variable->isString()) {
        snprintf(end, static_cast<size_t>(room), "%g", operandNumber(value));
        return;
    }
    int n = maxOf(countedLength(value), 0);
    int left = WATCH_LINE_LIMIT - used;
    if (n > left) {
        int shown = maxOf(WATCH_LINE_LIMIT - 3 - used, 0);
        memcpy(end, value + 2, static_cast<size_t>(shown));
        memcpy(end + shown, "...", 4);
        return;
    }
    memcpy(end, value + 2, static_cast<size_t>(n));
    end[n] = 0;
}

void writeDisplayVariable(int32_t lineNumber, int clauseNumber, DisplayVariable* display)
{
    pcb* program = t.curpcb;
    char name[120];
    display->formatName(program, name, sizeof(name));
    // An element of a whole array is named as the program names it: A(2,3).
    const char* shownName = strncmp(name, "MAT ", 4) == 0 ? name + 4 : name;
    char heading[WATCH_LINE_LIMIT + 1];
    snprintf(heading, sizeof(heading), "line %05ld:%02d, %s", static_cast<long>(lineNumber), clauseNumber, shownName);
    dictEntry* variable = display->getEntry(program);
    uint8_t* data;
    int32_t size, first, count;
    if (!variable || !display->locateData(program, &data, &size, &first, &count))
        return;
    // Elements are numbered in the whole entry; each changed one of the watch is written.
    // A watch on one element already names it by its subscripts: nothing is appended.
    bool oneElement = !display->wholeVariable && display->subscriptCount >= variable->dimCount();
    int32_t total = oneElement ? 1 : variable->elementCount();
    for (int32_t i = first; i < first + count; i++) {
        if (display->isElementUnchanged(program, i))
            continue;
        char text[WATCH_LINE_LIMIT + 8];
        strcpy(text, heading);
        formatWatchValue(display, variable, data + static_cast<size_t>(i) * size, i, total, text);
        writeWatchOutput(display, text);
    }
}

// Whether one of the line's clauses is an FNEND.
static bool endsFunction(const linetbl* line)
{
    const uint8_t* code = line->code;
    if (!code)
        return false;
    const uint8_t* end = code + code[-1];
    for (const uint8_t* p = code; p && p < end && *p < 64; p = skipClause(p, end)) {
        if (p[0] == 0 && p[1] == (ST_OPTION | PTR_END))
            return false;   // the option bytes follow as data
        if (p[0] == 0 && (p[1] & 0x3F) == ST_FNEND)
            return true;
    }
    return false;
}

void listExecutedLine(const linetbl* line, int unit)
{
    pcb* program = t.curpcb;
    // Source text still in the program file is not read for this (loading it
    // comes with the lister's source loading): nothing is listed then.
    if (!line->source || (program->stateFlags & STATE_SOURCE_IN_FILE))
        return;
    int index = static_cast<int>(line - program->lineptr);
    const uint8_t* label;
    int labelLength;
    if (!(line->lineFlags() & LF_DEFINES_FUNCTION) && !endsFunction(line)
        && !getLineLabel(program, index, &label, &labelLength))
        return;
    char text[LISTED_LINE_SIZE];
    if (listLine(line->source + 1, text, sizeof(text), 0, false, 0, 0, false, false) <= 0)
        return;
    int n = static_cast<int>(strlen(text));
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r'))
        n--;
    writeUnitText(outputUnit(unit == PRINTER_UNIT), text, n);
}

void listFunctionEntry(const linetbl* line)
{
    if ((runFlags & RUN_LIST_LABELS) && line->lineNumber() != 0)
        listExecutedLine(line, (runFlags & RUN_TO_PRINTER) ? PRINTER_UNIT : CONSOLE_UNIT);
}

bool checkBreakPoints(const linetbl* line, int offset)
{
    int32_t number = line ? line->lineNumber() : 0;
    pcb* program = t.curpcb;
    if (number) {
        if (profilerMode) {
            if (profilerMode & PROFILE_TIMED)
                profileTimedStatement();
            std::lock_guard<zvMutex> guard(interpreterMutex);
            profileSampleProgram = getProfileProgramId(program);
            profileSampleLine = number;
            profileSampleClause = lineClauseNumber(line, offset);
        } else {
            profileSampleLine = number;
        }
        if (justStopped) {
            justStopped = 0;
            // A stop before the end of a line (a step into a function whose
            // DEF line has no clause left) resumes at another clause, which
            // breaks as always.
            if (justStoppedAt.program == program && justStoppedAt.line == line - program->lineptr
                && justStoppedAt.offset == offset)
                return false;
        }
    }
    if (runFlags & RUN_ATTENTION)
        return false;
    bool stop = false;
    if (number && program->lineStops) {
        int clause = lineClauseNumber(line, offset);
        for (BreakLine* entry = program->lineStops; entry; entry = entry->next) {
            if (!entry->matches(number, clause))
                continue;
            if (entry->oneShot) {
                BreakLine* taken = findBreakLine(program, number, clause, true);
                ZV_ASSERT(taken == entry);
                ZV_DELETE(taken);
            }
            sendLineBreak(number, clause);
            stop = true;
            break;
        }
    }
    for (BreakPointVariable* v = program->variableStops; v; v = v->next) {
        if (v->isUnchanged(program))
            continue;
        v->takeSnapshot(program);
        sendVariableBreak(v->getName(program));
        stop = true;
        break;
    }
    if (program->displayVariables) {
        int clause = number ? lineClauseNumber(line, offset) : 0;
        for (DisplayVariable* d = program->displayVariables; d; d = d->next) {
            if (d->isUnchanged(program))
                continue;
            if (changedLine)
                writeDisplayVariable(changedLine, changedClause, d);
            else
                writeDisplayVariable(number, clause, d);
            d->takeSnapshot(program);
        }
        changedLine = number;
        changedClause = clause;
    }
    if (!number)
        return false;
    // A line is listed once each time it runs, at its first clause; a DEF
    // line is listed when its function is entered (its head is not run).
    if ((runFlags & RUN_LIST_LABELS) && offset == 0)
        listExecutedLine(line, (runFlags & RUN_TO_PRINTER) ? PRINTER_UNIT : CONSOLE_UNIT);
    justStopped = stop ? 1 : 0;
    if (stop)
        justStoppedAt.program = nullptr;
    return stop;
}

// The unit whose print line holds trace numbers not yet written; null when none.
static ufcb* traceLineUnit = nullptr;

int traceLine(int32_t lineNumber, int lineIndex)
{
    (void)lineIndex;
    if (runFlags & RUN_TRACE) {
        bool printer = runFlags & RUN_TO_PRINTER;
        ufcb* unit = outputUnit(printer);
        if (unit->uflinebuf && unit->ufreclen >= TRACE_FIELD) {
            traceLineUnit = unit;
            // The length word is the print position: the characters held are one fewer.
            if (countedLength(unit->uflinebuf) - 1 > unit->ufreclen - TRACE_FIELD)
                flushPrintLine(unit, 1);
            int before = maxOf(countedLength(unit->uflinebuf) - 1, 0);
            char field[TRACE_FIELD + 8];
            snprintf(field, sizeof(field), "%05ld ", static_cast<long>(lineNumber % 100000));
            memcpy(unit->uflinebuf + 2 + before, field, TRACE_FIELD);
            setCountedLength(unit->uflinebuf, before + TRACE_FIELD + 1);
            if (unit == &consoleUfcb)
                remoteScreenPrint(unit, SCREEN_PRINT, RowCol(0x16FF + before + 1),
                                  {.text = field, .count = 5, .hotSpot = 5});
        }
    }
    if ((runFlags & RUN_ATTENTION) && (stepMode == 0 || (stepMode == STEP_LINE_TOP && stepDepth <= 0))) {
        // A step stops the run at this line start (below depth 0 it has
        // returned out of the level it was given at). The STEP flag stays:
        // the empty line under STEP runs this line and stops at the next
        // start, its nesting counted from here; GO typed as a word clears it
        // and runs on.
        stepDepth = 0;
        justStopped = 1;
        justStoppedAt.program = nullptr;
        setRunStatus(RUNSTAT_STEP);
        return 1;
    }
    return 0;
}

void endTraceLine()
{
    ufcb* unit = traceLineUnit;
    traceLineUnit = nullptr;
    // The printer unit may have been closed by the run since.
    if (!unit || (unit != &consoleUfcb && unit != findUfcb(PRINTER_UNIT)))
        return;
    if (unit->uflinebuf && countedLength(unit->uflinebuf) > 1)
        flushPrintLine(unit, 1);
}

bool isFunctionBreak(const uint8_t* name)
{
    pcb* program = t.curpcb;
    for (BreakPointVariable* v = program->variableStops; v; v = v->next) {
        const uint8_t* watched = v->getName(program);
        if (watched && name && equalCountedStrings(watched, name)) {
            sendFunctionBreak(name);
            return true;
        }
    }
    return false;
}

// ---- snapshots ----------------------------------------------------------------------

void snapshotVariableStops(pcb* program)
{
    for (BreakPointVariable* v = program->variableStops; v; v = v->next)
        v->takeSnapshot(program);
}

void snapshotDisplayVariables(pcb* program)
{
    for (DisplayVariable* d = program->displayVariables; d; d = d->next)
        d->takeSnapshot(program);
}

void snapshotWatchedVariables(pcb* program)
{
    changedLine = 0;
    changedClause = 0;
    snapshotVariableStops(program);
    snapshotDisplayVariables(program);
}
