// status.cpp - STATUS: the subjects of the command, the output routine that
// wraps, pages or writes every listed line, the header and program list, and
// the listers of the smaller subjects (stacks, memory, environment, watches,
// named attributes and colours, printers, verify list, keyboard, dimensions,
// substitutions).
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "command/cmdmode.h"
#include "command/command.h"
#include "command/status.h"
#include "compiler/keywords.h"
#include "compiler/pcb.h"
#include "compiler/runstatus.h"
#include "compiler/statement.h"
#include "compiler/watches.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/btree2.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "files/qkuser.h"
#include "files/ufcb.h"
#include "interp/dates.h"
#include "interp/printers.h"
#include "interp/run.h"
#include "interp/strfunc.h"
#include "interp/substitution.h"
#include "link/attributes.h"
#include "link/fieldsconfig.h"
#include "link/keycodes.h"
#include "link/keyrequests.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "link/statusline.h"

// Turns the words of a STATUS command into subject flags and runs the listers in a fixed order,
// whatever order the words came in. The listers send their text through statusOutput, which wraps
// it onto console rows or writes it to a file. A nonzero result means stop and is handed up by
// each caller, so one key press ends the whole listing. Two statics carry state between output
// calls: consoleRow, the unfinished row, and statusPageLines, where 0 is no paging, a positive
// value counts rows since the last pause, and a negative one means the user ended the listing.
int16_t statusPageLines = 0;

// ---- output ------------------------------------------------------------------------

// The piece of one output call handed on at a time: a file gets its bytes
// with the carriage returns put in, the console its rows.
#define STATUS_PIECE 2048

// The console row being filled: text already shown on the last row whose
// line has not ended.
static std::string consoleRow;

static void showConsoleRow()
{
    // The whole row is handed over each time, not just the newly added part, since earlier calls
    // may have shown its beginning already.
    consolePrintLast(consoleRow.c_str());
}

static void endConsoleRow()
{
    // The row is shown before the scroll because a line that ends or wraps within one call has not
    // been on the screen yet. Clearing comes last, so that the next text starts at the first
    // column.
    showConsoleRow();
    consoleScrollUp();
    consoleRow.clear();
}

// A pending row is ended so that the prompt starts on a line of its own.
static void finishConsoleOutput()
{
    if (!consoleRow.empty())
        endConsoleRow();
}

static int writeToFile(int handle, const char* text)
{
    char piece[STATUS_PIECE];
    int n = 0;
    for (const char* p = text; *p; p++) {
        // Room for two bytes is kept because a line feed becomes two. With n at 2047 the piece is
        // written first, so a carriage return and its line feed go out in the same piece.
        if (n + 2 > STATUS_PIECE) {
            if (qkWrite(handle, piece, n) != n)
                return 0;
            n = 0;
        }
        if (*p == '\n')
            piece[n++] = '\r';
        piece[n++] = *p;
    }
    // The last piece is mostly shorter than the buffer; an empty text writes nothing at all.
    if (n > 0)
        qkWrite(handle, piece, n);
    return 0;
}

// Counts the pause: 1 when the user ended the listing.
static int pageLines(int lines)
{
    // Text that ends no row cannot cause a pause, and without paging nothing is counted, so the
    // count stays 0 for the whole listing.
    if (statusPageLines == 0 || lines == 0)
        return statusPageLines < 0 ? 1 : 0;
    int lastRow = consoleRows() - 1;
    statusPageLines = static_cast<int16_t>(statusPageLines + lines);
    // A text is counted after it has been put out completely, so one call with many lines can run
    // past the last row before the pause comes; hence the test is for at least lastRow, not for
    // equality.
    if (statusPageLines >= lastRow) {
        // After a pause the count restarts at 3, not 1. On a console of 25 rows lastRow is 24, so
        // 21 more lines bring the next pause.
        statusPageLines = 3;
        int key = waitForKey();
        // Attention makes the count negative, and from then on statusOutput refuses console text
        // until statusListing sets it back to 0. A digit sets how many lines follow before the
        // next pause: with lastRow 24, key 5 gives 19, and five more lines reach 24. Key 0 acts
        // like key 1, since a pause needs at least one further line.
        if (key == KEY_ATTENTION)
            statusPageLines = -1000;
        else if (key >= '0' && key <= '9')
            statusPageLines = static_cast<int16_t>(lastRow - (key - '0'));
    }
    return statusPageLines < 0 ? 1 : 0;
}

// The one way out for listing text: handle 0 is the console, another handle a file. The first
// parameter is not used. 1 asks the caller to stop listing, which happens on the console alone,
// since the file path returns 0.
int statusOutput(int, int handle, const char* text)
{
    if (handle != 0)
        return writeToFile(handle, text);
    // Once the user has ended the listing nothing more is shown, even if a lister goes on calling.
    if (statusPageLines < 0)
        return 1;
    int width = consoleColumns();
    int lines = 0;
    bool wrapped = false;
    for (const char* p = text; *p; p++) {
        // With a width of 80, a line of exactly 80 characters has its row ended by the 80th
        // character; the line feed after it is then swallowed, so the text takes one row and not a
        // second, empty one.
        if (*p == '\n') {
            // A line feed right at the wrap point is the wrap's own.
            if (!wrapped) {
                endConsoleRow();
                lines++;
            }
            wrapped = false;
            continue;
        }
        wrapped = false;
        consoleRow += *p;
        // The row is ended as soon as it is full, not when the next character arrives, which is
        // why the line feed case above needs the wrapped mark.
        if (static_cast<int>(consoleRow.size()) >= width) {
            endConsoleRow();
            lines++;
            wrapped = true;
        }
    }
    // An unfinished row is shown without scrolling and stays in consoleRow, so that the next call
    // continues it. The program list relies on this, as its lines begin with the line feed instead
    // of ending with it.
    if (!consoleRow.empty())
        showConsoleRow();
    return pageLines(lines);
}

int statusPrintf(int unit, int handle, const char* format, ...)
{
    char text[STATUS_PIECE];
    va_list arguments;
    va_start(arguments, format);
    int n = vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // vsnprintf returns the full length without the terminator, so 2047 characters still fit in
    // text, while 2048 take the longer way.
    if (n < static_cast<int>(sizeof text))
        return statusOutput(unit, handle, text);
    // A longer text is made again in a block of its own, never cut.
    std::string longer(static_cast<size_t>(n) + 1, '\0');
    // The first vsnprintf has used up the argument list, so it must be started anew before it is
    // read a second time.
    va_start(arguments, format);
    vsnprintf(longer.data(), longer.size(), format, arguments);
    va_end(arguments);
    return statusOutput(unit, handle, longer.c_str());
}

// ---- the subjects -------------------------------------------------------------------

// Word numbers in statusSubjectTable.
enum {
    // The numbers must follow the order of the words in statusSubjectTable. They start at 1
    // because a lookup result of 0 or less counts as not found, and SUBJ_COUNT gives the size of
    // the flag array that they index.
    SUBJ_ALL = 1, SUBJ_ATTRIBUTES, SUBJ_BREAKPOINTS, SUBJ_BTREE_VERIFY, SUBJ_COLORS, SUBJ_CONFIG, SUBJ_DIMS,
    SUBJ_ENV, SUBJ_FILES, SUBJ_FONTS, SUBJ_KEYBOARD, SUBJ_LIBRARY, SUBJ_LOCKS, SUBJ_MEMORY, SUBJ_PRINTER,
    SUBJ_STACKS, SUBJ_SUBSTITUTE, SUBJ_COUNT,
};

// The run is stopped somewhere GO could take it up again.
static bool runInterrupted()
{
    return getInterruptedRun() != nullptr;
}

// The line number and clause of a position of the program, or 0 and 0
// when the line index lies outside its table.
static void positionOf(pcb* program, int lineIndex, int offset, long* line, int* clause)
{
    *line = 0;
    *clause = 0;
    // The two results are zeroed before this test, so a position that cannot be resolved prints as
    // 00000:00.
    if (!program || !program->lineptr || lineIndex < 0 || lineIndex >= program->line_lim)
        return;
    *line = program->lineptr[lineIndex].lineNumber();
    *clause = program->clauseNumberAt(lineIndex, offset);
}

static int statusHeader(int unit, int handle)
{
    if (statusOutput(unit, handle, "\n"))
        return 1;
    char date[DATE_TEXT_BUFFER] = "";
    DateOperand mask;
    mask.kind = DateOperand::STRING;
    mask.bytes = "M/D/CY";
    mask.length = 6;
    // When the date cannot be made the field is left blank, and the header line keeps its columns
    // because the format pads the date to ten characters.
    if (dateFunction(DATE_STRING_FUNCTION, date, sizeof date, &mask, nullptr) < 0)
        date[0] = 0;
    char line[80];
    // The eight blanks after Time= start at offset 36: 1 for the line feed, 8 for WSID, 4 blanks,
    // 15 for the date, 3 blanks and 5 for Time= itself. A change to this format must move the
    // offset used below with it.
    snprintf(line, sizeof line, "\nWSID=%3d    Date=%-10.10s   Time=        \n", static_cast<int>(currentWsid()),
             date);
    char time[9];
    timeFunction(time);
    // The 45 characters are the 36 before the time, its 8 and the closing line feed. The copy
    // leaves out the time's terminator, which would otherwise cut the line there.
    if (strlen(line) >= 36 + 8 + 1)
        memcpy(line + 36, time, 8);
    if (statusOutput(unit, handle, line))
        return 1;
    pcb* program = t.curpcb;
    if (statusPrintf(unit, handle, "\nProgram ID %s\n", program ? program->progname : ""))
        return 1;
    int level = procLevel;
    // The stack is walked from its newest entry, so the level counts down from procLevel as the
    // list goes on.
    for (ProcEntry* entry = procStack; entry; entry = entry->next, level--)
        if (statusPrintf(unit, handle, "Procedure %d  Line %3d  %s\n", level, entry->lines, entry->name))
            return 1;
    // The position and the last error are shown just while a run is stopped in the middle;
    // otherwise the header ends with the procedures.
    if (InterruptedRun* run = getInterruptedRun()) {
        long line;
        int clause;
        positionOf(program, run->line, run->offset, &line, &clause);
        char text[200];
        int n = snprintf(text, sizeof text, "\nCurrent Line=%05ld:%02d", line, clause);
        // The error text is appended behind the first part, at offset n, so that both stand on the
        // same line.
        if (currentError != 0 && program) {
            long errorLine;
            int errorClause;
            positionOf(program, program->resumeLine(), program->resumeOffset(), &errorLine, &errorClause);
            snprintf(text + n, sizeof text - n, "     Last Error=%04d     Error Line=%05ld:%02d",
                     static_cast<int>(currentError), errorLine, errorClause);
        }
        if (statusOutput(unit, handle, text) || statusOutput(unit, handle, "\n"))
            return 1;
    }
    return 0;
}

// Lists each program on one line, and with LIBRARY asked for also the functions it links to and
// the libraries they come from. The head of programList is taken as the main program; the others
// are libraries.
static int statusPrograms(int unit, int handle, bool withLinks)
{
    for (pcb* program = programList; program; program = program->next) {
        bool first = program == programList;
        bool resident = (program->libraryFlags & LIBRARY_RESIDENT) != 0;
        const char* kind = first ? "MAIN" : resident ? "RESIDENT" : "LIBRARY";
        const char* state;
        // The tests go from strongest to weakest: a program with calls in progress is ACTIVE
        // whatever its flags say, and RELEASED can appear only for one that has no lines. The main
        // program is active as well while its run is interrupted.
        if ((first && runInterrupted()) || program->activeCalls != 0)
            state = "ACTIVE";
        else if (program->lineCount == 0)
            state = (program->libraryFlags & LIBRARY_RELEASED) ? "RELEASED" : "NOT LOADED";
        else
            state = "LOADED";
        // The first condition that holds decides, so a resident library with its option byte set
        // shows RETAIN even if it is also marked as released.
        const char* mode = first                                                  ? "RUN"
                           : resident && program->optionBytes[4]                   ? "RETAIN"
                           : (program->libraryFlags & LIBRARY_RELEASED) != 0       ? "EXIT"
                                                                                   : "END";
        if (statusPrintf(unit, handle, "\n%-40s %-10s%-11s%-6s% 4d %s", program->progname, kind, state, mode,
                         static_cast<int>(program->linkCount), program->linkCount == 1 ? "LINK" : "LINKS"))
            return 1;
        if (withLinks && program->linkTable && program->linkCount > 0) {
            const LibraryLink* links = program->linkTable;
            // The table may hold fewer filled links than linkCount says; the first one without a
            // library ends the list.
            for (int i = 0; i < program->linkCount && links[i].library; i++) {
                char name[300] = "";
                // Function indexes start at DICT_BASE. One outside the program's range leaves the
                // name empty, and the line still shows the library.
                if (links[i].functionIndex >= DICT_BASE && links[i].functionIndex < DICT_BASE + program->dict_lim)
                    getDictName(program, links[i].functionIndex, name);
                if (statusPrintf(unit, handle, "\n     %-30s  %s", name, links[i].library->progname))
                    return 1;
            }
            if (statusOutput(unit, handle, "\n"))
                return 1;
        }
    }
    return statusOutput(unit, handle, "\n");
}

// ---- STACKS ------------------------------------------------------------------------

// The bytes of the area that were ever used: scanning down from the end over
// elements still holding nothing but the fill byte.
static size_t stackHighWater(const StackArea& area, size_t elementSize)
{
    // The element sizes passed in are those of the four stacks' own entry types; a larger type
    // added to a stack would fail here.
    ZV_ASSERT(elementSize < 33);
    if (!area.start || area.end <= area.start)
        return 0;
    const uint8_t* p = area.end;
    // The loop stops when less than one whole element is left above start, so element never points
    // below the area.
    while (p - area.start >= static_cast<ptrdiff_t>(elementSize)) {
        const uint8_t* element = p - elementSize;
        bool untouched = true;
        // A single byte other than 0xCC marks the element as used. Elements that were pushed and
        // popped again count too, as long as their bytes were not put back, and this is what makes
        // the result a high-water mark. In an area of 64 bytes with 16-byte elements, two ever
        // written give 32.
        for (size_t i = 0; i < elementSize && untouched; i++)
            untouched = element[i] == 0xCC;
        if (!untouched)
            break;
        p = element;
    }
    return static_cast<size_t>(p - area.start);
}

// Prints one row of the table in elements, not bytes: an area of 4096 bytes with 16-byte elements
// shows 256 as its maximum. An area not allocated yet shows zeros.
static int statusStackLine(int unit, int handle, const char* name, const StackArea& area, size_t elementSize)
{
    size_t capacity = area.start ? static_cast<size_t>(area.end - area.start) / elementSize : 0;
    size_t used = area.start && area.next >= area.start ? static_cast<size_t>(area.next - area.start) / elementSize : 0;
    // Without this limit, a next pointer beyond the end would make capacity - used wrap round to a
    // huge unsigned number.
    if (used > capacity)
        used = capacity;
    size_t most = stackHighWater(area, elementSize) / elementSize;
    return statusPrintf(unit, handle, "%-11.11s %13lu %13lu %13lu %13lu\n", name, static_cast<unsigned long>(capacity),
                        static_cast<unsigned long>(used), static_cast<unsigned long>(capacity - used),
                        static_cast<unsigned long>(most));
}

// Puts the fill byte back into the part above next, so that stackHighWater counts from the present
// use again. The elements in use lie below next and are left alone.
static void refillFreePart(StackArea& area)
{
    if (area.start && area.next >= area.start && area.next < area.end)
        memset(area.next, 0xCC, static_cast<size_t>(area.end - area.next));
}

// The interrupted position, then one line per GOSUB or function call on the
// flow stack, innermost first, each naming the line that made the call.
static int statusCallChain(int unit, int handle)
{
    // The result is used without a test, so the caller must first make sure that a run is
    // interrupted, as statusStacks does.
    InterruptedRun* run = getInterruptedRun();
    long line;
    int clause;
    positionOf(t.curpcb, run->line, run->offset, &line, &clause);
    char number[40];
    snprintf(number, sizeof number, "%05ld:%02d", line, clause);
    std::string text = std::string(" current  line ") + number + ", program " + (t.curpcb ? t.curpcb->progname : "");
    const size_t frameSize = sizeof(FlowFrame);
    uint8_t* top = flowStack.next;
    // A top outside the area is treated as an empty stack, which leaves just the current position
    // in the listing.
    if (!flowStack.start || top < flowStack.start || top > flowStack.end)
        top = flowStack.start;
    // The pointer stands at the end of a frame, and the frame lies directly below it. The bound
    // needs a whole frame above start, so the outermost call is the last one read.
    for (uint8_t* at = top; at && at >= flowStack.start + frameSize; at -= frameSize) {
        const FlowFrame* frame = reinterpret_cast<const FlowFrame*>(at - frameSize);
        pcb* caller = frame->program;
        // An index that is zero or outside the caller's dictionary names no function, and the
        // frame is then shown as a GOSUB.
        if (frame->functionIndex && caller && frame->functionIndex >= DICT_BASE &&
            frame->functionIndex < DICT_BASE + caller->dictEntryCount) {
            char name[300] = "";
            getDictName(caller, frame->functionIndex, name);
            text += std::string(" in function ") + name + " \n";
        } else {
            text += " in a GOSUB routine\n";
        }
        if (statusOutput(unit, handle, text.c_str()))
            return 1;
        // The frame holds the place of the call in the calling program, so its line must be looked
        // up in that program's line table and not in the current one's.
        positionOf(caller, frame->line, frame->statementOffset, &line, &clause);
        snprintf(number, sizeof number, "%05ld:%02d", line, clause);
        text = std::string("called by line ") + number + ", program " + (caller ? caller->progname : "");
    }
    // The outermost position has no frame to complete it, so its line is ended here.
    text += "\n";
    return statusOutput(unit, handle, text.c_str());
}

// Request 1 lists the stacks, 2 also restarts their Max Used column.
static int statusStacks(int unit, int handle, int request)
{
    if (statusPrintf(unit, handle, "\n%-11.11s %13.13s %13.13s %13.13s %13.13s\n", "Resource", "Max", "In Use",
                     "Available", "Max Used") ||
        statusStackLine(unit, handle, "Work Stack", workStack, 1) ||
        statusStackLine(unit, handle, "Flow Stack", flowStack, sizeof(FlowFrame)) ||
        statusStackLine(unit, handle, "RPN Stack", rpnStack, sizeof(RpnWord)) ||
        statusStackLine(unit, handle, "FOR Stack", forStack, sizeof(ForFrame)))
        return 1;
    if (getInterruptedRun() && statusCallChain(unit, handle))
        return 1;
    // The refill comes after the listing, which therefore still shows the old maxima; the next one
    // starts from the present use. A listing ended by the user returns earlier and resets nothing.
    if (request == 2) {
        refillFreePart(workStack);
        refillFreePart(flowStack);
        refillFreePart(rpnStack);
        refillFreePart(forStack);
    }
    return 0;
}

// ---- MEMORY ------------------------------------------------------------------------

static int statusMemory(int unit, int handle)
{
    pcb* program = t.curpcb;
    // Asking for the largest possible amount makes the cap itself the answer.
    long available = static_cast<long>(capToAvailableMemory(INT64_MAX));
    long code = 0, data = 0;
    if (program) {
        // Each place in the line table counts 16 bytes: 100 lines and 5000 bytes of code give
        // 6600.
        code = 16L * program->line_lim + program->codeBytes;
        data = program->nameBytes + program->entryBytes + 4L * program->dict_lim;
        for (int i = 0; i < program->dictEntryCount && program->dictEntryPointer; i++) {
            dictEntry* entry = program->dictEntryPointer[i];
            // An array whose data pointer still shows its in-place value has no block of its own,
            // so there is nothing to add for it.
            if (!entry || !entry->isArray() || entry->dataPointer() == entry->inPlaceValue())
                continue;
            uint8_t* block;
            int32_t elementSize, count;
            dictEntryData(entry, &block, &elementSize, &count);
            // Each block counts 4 bytes besides its elements, so 10 elements of 8 bytes add 84.
            // The cast comes before the multiplication, so that it is done in long.
            if (block && count > 0)
                data += 4 + static_cast<long>(elementSize) * count;
        }
    }
    return statusPrintf(unit, handle, "\nAvailable Memory %8ld\n", available) ||
           statusPrintf(unit, handle, "   Used For Code %8ld\n", code) ||
           statusPrintf(unit, handle, "   Used For Data %8ld\n", data);
}

// ---- FONTS -------------------------------------------------------------------------

static int statusFonts(int unit, int handle)
{
    char* names = nullptr;
    int32_t count = remoteStatusFonts(&names);
    int stop = 0;
    // The names lie in one block, in slots of FONT_LIST_ENTRY bytes. A stop ends the loop instead
    // of returning, because the block must still be freed below.
    for (int32_t i = 0; i < count && !stop; i++)
        stop = statusPrintf(unit, handle, "%s\n", names + static_cast<size_t>(i) * FONT_LIST_ENTRY);
    ZV_FREE(names);
    return stop;
}

// ---- ENV -----------------------------------------------------------------------------

static const char* const reservedEnvNames[RESERVED_ENV_COUNT] = {
    "GUIMODE", "LAST_TRAY_SELECTED", "LAST_MEDIA_SELECTED", "CLIPBOARD", "COLOR.NORMAL", "COLOR.NORMALTEXT",
    "COLOR.HIGHLIGHT", "COLOR.HIGHLIGHTTEXT", "COLOR.EDIT", "COLOR.EDITTEXT", "COLOR.3DLIGHT", "COLOR.3DDARK",
    "COLOR.3DREALLYDARK", "FONT.DEFAULT", "FONT.BUTTONDEFAULT", "FONT.GUIOFF", "FONT.GUIOFF3D", "CLIENT_PLATFORM",
    "SERVER_PLATFORM",
};

#define ENV_VALUE_ROOM 49

// A negative length means that the value did not fit, and the buffer is then not printed.
static int envLine(int unit, int handle, const char* name, int32_t length, const char* value)
{
    return statusPrintf(unit, handle, "ENV$(\"%s\") is \"%s\"\n", name, length < 0 ? "VALUE TOO LONG" : value);
}

static int statusEnv(int unit, int handle)
{
    char value[ENV_VALUE_ROOM];
    // The index selects the name here and the value in getReservedEnvValue, so reservedEnvNames
    // must keep the order that function uses.
    for (int i = 0; i < RESERVED_ENV_COUNT; i++) {
        int32_t length = getReservedEnvValue(i, value, sizeof value);
        if (envLine(unit, handle, reservedEnvNames[i], length, value))
            return 1;
    }
    static const char* const windowNames[3] = {"OPEN#%i.FONT.LABELS", "OPEN#%i.FONT.TEXT", "OPEN#%i.FONT.BUTTONS"};
    // Window names contain the file number, so each number from 0 to 999 is tried and those not
    // open as a window are passed over.
    for (int window = 0; window < 1000; window++) {
        if (!findUfcb(window) || findUfcb(window)->uftype != UFTYPE_WINDOW)
            continue;
        for (const char* format : windowNames) {
            char name[40];
            snprintf(name, sizeof name, format, window);
            int32_t length = getSpecialEnvValue(name, value, sizeof value);
            // -2 leaves the name out of the listing altogether, whereas another negative length is
            // still reported as too long.
            if (length == -2)
                continue;
            if (envLine(unit, handle, name, length, value))
                return 1;
        }
    }
    for (int32_t i = 0; i < envEntryCount(); i++) {
        int32_t length = getEnvValueAt(i, value, sizeof value);
        if (envLine(unit, handle, getEnvNameAt(i), length, value))
            return 1;
    }
    return 0;
}

// ---- BREAKPOINTS ---------------------------------------------------------------------

static int statusBreakpoints(int unit, int handle)
{
    char name[200];
    // The headings appear for a program without stops as well, so an empty list can be told from a
    // program that is not there.
    for (pcb* program = programList; program; program = program->next) {
        if (statusPrintf(unit, handle, "break points in program %s:\n", program->progname))
            return 1;
        for (BreakLine* stop = program->lineStops; stop; stop = stop->next)
            if (statusPrintf(unit, handle, "BREAK LINE %05ld:%02d\n", static_cast<long>(stop->line),
                             static_cast<int>(stop->clause)))
                return 1;
        for (BreakPointVariable* v = program->variableStops; v; v = v->next) {
            v->formatName(program, name, sizeof name);
            if (statusPrintf(unit, handle, "BREAK VARIABLE %s\n", name))
                return 1;
        }
        for (DisplayVariable* v = program->displayVariables; v; v = v->next) {
            v->formatName(program, name, sizeof name);
            if (statusPrintf(unit, handle, "DISPLAY VARIABLE %s\n", name))
                return 1;
        }
    }
    if (statusOutput(unit, handle, "Persistent break points:\n"))
        return 1;
    // These entries are kept by name pattern in a table of their own, apart from the programs'
    // lists, and so are listed once at the end.
    for (BreakDisplayTable* entry = breakDisplayTables; entry; entry = entry->next) {
        // BEGIN goes before ALL, and ALL before a named target; an entry with none of them ends in
        // an empty word.
        const char* what = entry->begin                       ? "BEGIN"
                           : entry->all                       ? "ALL"
                           : entry->hasTarget && entry->target ? entry->target
                                                               : "";
        if (statusPrintf(unit, handle, "%s -p %s %s\n", entry->commandCode == CMDI_DISPLAY ? "DISPLAY" : "BREAK",
                         entry->pattern ? entry->pattern : "", what))
            return 1;
    }
    return 0;
}

// ---- attributes and colours ------------------------------------------------------------

// The colour text of one side: an RGB value, the letters of the colour
// bits, or the Windows colour the attribute stands for.
static void colourText(int32_t flags, int32_t rgbFlag, int32_t rgb, int32_t letterFlag, int32_t bits, char* out,
                       size_t size)
{
    // The RGB value wins over everything else, and the mask keeps it to six digits.
    if (flags & rgbFlag) {
        snprintf(out, size, "#%06X", static_cast<unsigned>(rgb & 0xFFFFFF));
    } else if (!(flags & letterFlag)) {
        // Without the letter flag the four bits spell the colour: 12 is 8 + 4 and gives HR, 1
        // gives B, and 0 gives BLACK. The letters are stored without a look at size, so out needs
        // room for four of them and the terminator.
        int n = 0;
        static const struct { int32_t bit; char letter; } letters[] = {{8, 'H'}, {4, 'R'}, {2, 'G'}, {1, 'B'}};
        for (const auto& l : letters)
            if (bits & l.bit)
                out[n++] = l.letter;
        out[n] = 0;
        if (n == 0)
            snprintf(out, size, "BLACK");
    } else if (flags & 0x40000) {
        // With the letter flag set, a system colour is named, and the first matching bit decides:
        // flags with both 0x40000 and 0x100 give windows-disabled.
        snprintf(out, size, "windows-disabled");
    } else if (flags & 0x400) {
        snprintf(out, size, "windows-hilite");
    } else if (flags & 0x100) {
        snprintf(out, size, "windows-editbox");
    } else {
        snprintf(out, size, "windows-default");
    }
}

int statusAttributeLines(int unit, int handle, const char* prefix, const Attribute& attribute)
{
    char foreground[24], background[24];
    int32_t flags = attribute.flags;
    // The foreground bits are the lowest four of the flags and the background bits the next four.
    // A low byte of 0x47, with neither RGB nor letter flags set, gives foreground 7 as RGB and
    // background 4 as R.
    colourText(flags, 0x100000, attribute.foreground, 0x1000, flags & 0x0F, foreground, sizeof foreground);
    colourText(flags, 0x200000, attribute.background, 0x2000, (flags >> 4) & 0x0F, background, sizeof background);
    if (statusPrintf(unit, handle, "%s FOREGROUND=%s BACKGROUND=%s\n", prefix, foreground, background))
        return 1;
    // The second line is made only if at least one of its words will stand on it.
    if (flags & (0x10000 | 0x20000 | 0x100)) {
        std::string line = "     ";
        if (flags & 0x10000)
            line += " PASSWORD";
        if (flags & 0x20000)
            line += " TRANSPARENT";
        if (flags & 0x100)
            line += " SUNKEN";
        line += "\n";
        if (statusOutput(unit, handle, line.c_str()))
            return 1;
    }
    char font[200];
    // An attribute without font flags gets no font line.
    if (fontFlagsText(attribute.font, font, sizeof font) > 0 && statusPrintf(unit, handle, "      %s\n", font))
        return 1;
    return 0;
}

static int statusAttributes(int unit, int handle)
{
    for (AttributeList* list = attributeLists; list; list = list->next) {
        char prefix[40];
        snprintf(prefix, sizeof prefix, "ATTRIBUTE [%s]", list->name ? list->name : "");
        // One of the two forms of an attribute is listed, the one that the current variant setting
        // selects; a value other than N means the alternate form.
        const Attribute& used = fieldsconfig.attributeVariant == 'N' ? list->normal : list->alternate;
        if (statusAttributeLines(unit, handle, prefix, used))
            return 1;
    }
    return 0;
}

static int statusColors(int unit, int handle)
{
    for (ColorList* colour = colorLists; colour; colour = colour->next)
        if (statusPrintf(unit, handle, "ATTRIBUTE [%s] #%06X\n", colour->name ? colour->name : "",
                         static_cast<unsigned>(colour->rgb & 0xFFFFFF)))
            return 1;
    return 0;
}

// ---- BTREE_VERIFY, KEYBOARD, SUBSTITUTE -------------------------------------------------

static int statusBtreeVerify(int unit, int handle)
{
    for (int slot = 0; slot < BTREE_VERIFY_SLOTS; slot++)
        if (const char* name = btreeVerifyName(slot))
            if (statusPrintf(unit, handle, "BTREE_VERIFY %s\n", name))
                return 1;
    return 0;
}

static int statusKeyboard(int unit, int handle)
{
    for (int32_t i = 0; i < keyMappingCount && keyMappingTable; i++) {
        std::string line;
        char code[8];
        snprintf(code, sizeof code, "%04X", static_cast<unsigned>(keyMappingTable[i].key & 0xFFFF));
        line = std::string("KEYBOARD ") + code + ",";
        // A key's codes run up to the first code of the next entry, so the table needs one entry
        // more than keyMappingCount to close the last key. First codes 0 and 2 give the key in
        // front the codes 0 and 1.
        for (int32_t c = keyMappingTable[i].firstCode; c < keyMappingTable[i + 1].firstCode && keyMappingCodes; c++) {
            // The cast to 16 bits keeps a negative code at four digits; sign-extended it would
            // print eight and not fit in the buffer.
            snprintf(code, sizeof code, "%04X", static_cast<unsigned>(static_cast<uint16_t>(keyMappingCodes[c])));
            line += code;
        }
        line += "\n";
        if (statusOutput(unit, handle, line.c_str()))
            return 1;
    }
    return 0;
}

static int statusSubstitute(int unit, int handle)
{
    if (statusOutput(unit, handle, " \n"))
        return 1;
    const SubstitutionList* list = substitutionList;
    if (!list || !list->buffer)
        return 0;
    // The buffer holds pairs of terminated texts, name and value in turn. For A, ONE, B, TWO the
    // names start at 0 and 6 and the values at 2 and 8, with usedLen 12. An empty name or the end
    // of the used part closes the list.
    const char* p = list->buffer;
    const char* end = list->buffer + list->usedLen;
    while (p < end && *p) {
        const char* value = p + strnlen(p, static_cast<size_t>(end - p)) + 1;
        // A name whose value would start beyond the used part ends the list before anything is
        // read there.
        if (value >= end)
            break;
        if (statusPrintf(unit, handle, "Substitute %s %s\n", p, value))
            return 1;
        p = value + strnlen(value, static_cast<size_t>(end - value)) + 1;
    }
    return 0;
}

// ---- DIMS --------------------------------------------------------------------------

// 1152 while a run is stopped in the middle; the listing then ends.
static int statusDims(int unit, int handle)
{
    uint8_t status = getRunStatus();
    // The refusal comes before the flags are touched and before anything is printed, so a stopped
    // run keeps its state.
    if (runInterrupted() || status == RUNSTAT_ATTN || status == RUNSTAT_ERROR || status == RUNSTAT_PAUSE ||
        status == RUNSTAT_STEP || status == RUNSTAT_EXEC)
        return ERR_RUN_INTERRUPTED;
    pcb* program = t.curpcb;
    if (!program)
        return 0;
    // A full pass with its structure check, so that every use mark is fresh;
    // what the pass finds wrong is for RUN to report, not for this listing.
    program->editFlags = static_cast<uint8_t>((program->editFlags & ~EDIT_PASS_VALID) | EDIT_STRUCTURE_CHECK);
    program->stateFlags |= STATE_DIMS_CHANGED;
    programPass(true, false);
    static const char* const headings[3] = {"Duplicates\n", "\nUnreferenced\n", "\nUndimmed variables\n"};
    for (int part = 0; part < 3; part++) {
        if (statusOutput(unit, handle, headings[part]))
            return 1;
        // Dictionary indexes start at DICT_BASE, so the bound is shifted by it too. The same
        // entries are gone through once for each heading.
        for (int i = DICT_BASE; i < DICT_BASE + program->dictEntryCount; i++) {
            dictEntry* entry = program->dictEntryAt(i);
            if (!entry || entry->isFunction() || entry->isLiteral())
                continue;
            // The three tests are separate, so a name can stand under Duplicates and again under
            // one of the other headings.
            bool listed = part == 0   ? entry->isDuplicate()
                          : part == 1 ? entry->isDimensioned() && !entry->isReferenced()
                                      : entry->isReferenced() && !entry->isDimensioned();
            if (!listed)
                continue;
            char name[300] = "";
            getDictName(program, i, name);
            if (statusPrintf(unit, handle, "%s\n", name))
                return 1;
        }
    }
    return 0;
}

// ---- PRINTER -------------------------------------------------------------------------

// A value as the listing shows it: printable bytes inside double quotes,
// the usual control characters as escapes inside them, any other byte as
// two hexadecimal digits outside.
static void appendPrinterValue(std::string* line, const uint8_t* bytes, int length)
{
    bool quoted = false;
    for (int i = 0; i < length; i++) {
        uint8_t c = bytes[i];
        const char* escape = nullptr;
        switch (c) {
        case '\b': escape = "\\b"; break;
        case '\t': escape = "\\t"; break;
        case '\n': escape = "\\n"; break;
        case '\f': escape = "\\f"; break;
        case '\r': escape = "\\r"; break;
        case 27: escape = "\\E"; break;
        case '\\': escape = "\\\\"; break;
        default: break;
        }
        // Bytes from 32 upward, those above 127 included, count as text. The quotes open and close
        // just where the kind of byte changes: 1B 45 00 41 becomes "\EE"00"A".
        bool inQuotes = escape || c >= 32;
        if (inQuotes != quoted) {
            *line += '"';
            quoted = inQuotes;
        }
        if (escape) {
            *line += escape;
        } else if (c >= 32) {
            *line += static_cast<char>(c);
        } else {
            char hex[4];
            snprintf(hex, sizeof hex, "%02X", c);
            *line += hex;
        }
    }
    // A value that ends in text still has its quote open here.
    if (quoted)
        *line += '"';
}

// One entry of a translation table. A stored value starts with its lines per
// page; a key cut at its "(" keeps its formal list, up to the "]", in front
// of the bytes.
static int statusPrinterEntry(int unit, int handle, const char* label, const void* key, const void* stored)
{
    int keyLength = countedLength(key), storedLength = countedLength(stored);
    // An entry whose key or value has a negative length is left out without stopping the listing.
    if (keyLength < 0 || storedLength < 0)
        return 0;
    const char* keyBytes = countedBytes(key);
    const uint8_t* value = reinterpret_cast<const uint8_t*>(countedBytes(stored));
    int valueLength = storedLength;
    // The first byte is the lines per page and not part of the codes to show; an empty value does
    // not have it.
    if (valueLength > 0) {
        value++;
        valueLength--;
    }
    std::string line = label;
    // INIT and RESET are written as words with a blank after them, while the other keys get a
    // comma, added at the end of the else branch.
    if (keyLength == 7 && compareBytesNoCase(keyBytes, "[INIT+]", 7) == 0) {
        line += " INIT ";
    } else if (keyLength == 8 && compareBytesNoCase(keyBytes, "[RESET+]", 8) == 0) {
        line += " RESET ";
    } else {
        line += ' ';
        // A key that starts with a plus sign is shown in hexadecimal throughout, the sign itself
        // included: +A becomes 2B41.
        if (keyLength > 0 && keyBytes[0] == '+') {
            for (int i = 0; i < keyLength; i++) {
                char hex[4];
                snprintf(hex, sizeof hex, "%02X", static_cast<uint8_t>(keyBytes[i]));
                line += hex;
            }
        } else {
            line.append(keyBytes, static_cast<size_t>(keyLength));
            // For the key [B( with a value starting N)], the line gets [B(N)] and the bytes after
            // the bracket remain as the value. Without a closing bracket the whole rest goes to
            // the key, and the value shown is empty.
            if (keyLength > 0 && keyBytes[keyLength - 1] == '(') {
                const void* close = memchr(value, ']', static_cast<size_t>(valueLength));
                int formal = close ? static_cast<int>(static_cast<const uint8_t*>(close) - value) + 1 : valueLength;
                line.append(reinterpret_cast<const char*>(value), static_cast<size_t>(formal));
                value += formal;
                valueLength -= formal;
            }
        }
        line += ',';
    }
    appendPrinterValue(&line, value, valueLength);
    line += '\n';
    return statusOutput(unit, handle, line.c_str());
}

// One translation table: its INIT and RESET entries first, then the others
// in the order they were defined.
static int statusPrinterTable(int unit, int handle, const char* label, const PrinterType& type)
{
    // The map is used without a test; statusPrinter passes over types that have none.
    StringMap* map = type.substitutions;
    // The names are the outer loop, so INIT comes before RESET wherever the two stand in the map.
    for (const char* first : {"[INIT+]", "[RESET+]"})
        for (int i = 0; i < map->count(); i++) {
            const void *key, *value;
            map->entryAt(i, &key, &value);
            int n = static_cast<int>(strlen(first));
            if (key && value && countedLength(key) == n && compareBytesNoCase(countedBytes(key), first, n) == 0 &&
                statusPrinterEntry(unit, handle, label, key, value))
                return 1;
        }
    for (int i = 0; i < map->count(); i++) {
        const void *key, *value;
        map->entryAt(i, &key, &value);
        if (!key || !value)
            continue;
        int n = countedLength(key);
        // These two were listed by the loop above and would otherwise appear twice.
        if ((n == 7 && compareBytesNoCase(countedBytes(key), "[INIT+]", 7) == 0) ||
            (n == 8 && compareBytesNoCase(countedBytes(key), "[RESET+]", 8) == 0))
            continue;
        if (statusPrinterEntry(unit, handle, label, key, value))
            return 1;
    }
    return 0;
}

static int statusPrinter(int unit, int handle)
{
    if (builtinPrinterCodesName && statusPrintf(unit, handle, "PRINTER %s\n", builtinPrinterCodesName))
        return 1;
    for (PrinterSelection* selection = printerSelections; selection; selection = selection->next)
        if (statusPrintf(unit, handle, "PRINTER TYPE %s SELECT %s\n", selection->typeName ? selection->typeName : "",
                         selection->pattern ? selection->pattern : ""))
            return 1;
    for (int row = 0; row < PRINTER_TYPE_COUNT; row++) {
        const PrinterType& type = printerTypes[row];
        // Row 0 is the one type that may lack a name, and it is listed as plain PRINTER; a later
        // row without a name is not in use.
        if (!type.substitutions || (row > 0 && !type.name))
            continue;
        std::string label = row == 0 ? "PRINTER" : std::string("PRINTER ") + type.name;
        if (statusPrinterTable(unit, handle, label.c_str(), type))
            return 1;
    }
    return 0;
}

// ---- the command -------------------------------------------------------------------------

// The next word of the command: up to a blank or comma, a quoted text kept
// whole. Blanks and at most one comma after it are passed over. 0, or 1003
// for an open quote.
static int nextWord(const char** cursor, std::string* word)
{
    const char* p = *cursor;
    word->clear();
    // Quotes may begin in the middle of a word, and blanks and commas inside them do not end it:
    // >"MY FILE" is one word, with its quotes kept.
    while (*p && *p != ' ' && *p != ',') {
        if (*p == '"' || *p == '\'') {
            char quote = *p;
            const char* close = strchr(p + 1, quote);
            if (!close)
                return ERR_OPEN_QUOTE;
            word->append(p, static_cast<size_t>(close - p + 1));
            p = close + 1;
            continue;
        }
        *word += *p++;
    }
    while (*p == ' ')
        p++;
    // Just one comma is taken, so a second one in a row makes the next word empty, which
    // statusListing refuses. The cursor moves only on success.
    if (*p == ',')
        p++;
    while (*p == ' ')
        p++;
    *cursor = p;
    return 0;
}

static std::string upperCopy(const std::string& text)
{
    std::string upper = text;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return upper;
}

// The sections that take nothing but the output, each listed when its
// subject is asked for, in the order of the listing.
struct StatusSection {
    // One of the SUBJ_ numbers, used as an index into the flags.
    int subject;
    int (*list)(int unit, int handle);
};
// The order here is the order of the listing. These come after the stacks, memory and locks and
// before the dimension check.
static const StatusSection middleSections[] = {
    {SUBJ_FONTS, statusFonts},
    {SUBJ_CONFIG, statusConfig},
    {SUBJ_ENV, statusEnv},
    {SUBJ_BREAKPOINTS, statusBreakpoints},
    {SUBJ_ATTRIBUTES, statusAttributes},
    {SUBJ_PRINTER, statusPrinter},
    {SUBJ_BTREE_VERIFY, statusBtreeVerify},
    {SUBJ_KEYBOARD, statusKeyboard},
};
static const StatusSection lastSections[] = {
    {SUBJ_COLORS, statusColors},
    {SUBJ_FILES, statusFiles},
    {SUBJ_SUBSTITUTE, statusSubstitute},
};

// Lists the sections asked for in turn: 0, or what stopped the listing.
template <size_t N>
static int listSections(const StatusSection (&sections)[N], const int* flags, int unit, int handle)
{
    // The lister's own result is passed on unchanged, and the sections after it are not run.
    for (const StatusSection& section : sections)
        if (flags[section.subject])
            if (int stop = section.list(unit, handle))
                return stop;
    return 0;
}

// Reads the whole command first and lists afterwards, so a wrong word is reported before any line
// is shown. outHandle must hold 0 or an open file on entry. A file opened here is left in it, on
// errors too, and the caller has to close it.
int statusListing(const char* cursor, int* outHandle)
{
    int flags[SUBJ_COUNT] = {};
    std::string filter;
    bool filterGiven = false;
    // Paging starts anew with each command; a negative count left by an earlier listing would
    // suppress all console output.
    statusPageLines = 0;
    const char* p = cursor;
    while (*p == ' ')
        p++;
    // An exclamation mark at the start of a word ends the command, and what follows it is not
    // read.
    while (*p && *p != '!') {
        std::string word;
        int error = nextWord(&p, &word);
        if (error)
            return error;
        if (word.empty())
            return ERR_EXTRA_TEXT;
        if (word[0] == '>') {
            // One output file is allowed, so a second one, or a first when the caller has already
            // given a handle, is an error.
            if (*outHandle)
                return ERR_BAD_STATEMENT_FORM;
            int used, handle;
            error = openFileRef(word.c_str(), &used, &handle);
            if (error)
                return error;
            *outHandle = handle;
            continue;
        }
        // Whatever follows the P is ignored. The count starts at 1, which turns paging on.
        if (word[0] == '-' && (word.size() > 1 && (word[1] == 'P' || word[1] == 'p'))) {
            statusPageLines = 1;
            continue;
        }
        std::string upper = upperCopy(word);
        int length = 0;
        int subject = lookupKeyword(upper.c_str(), statusSubjectTable, statusSubjectTableLetters, &length);
        // The match must cover the whole word, so a subject with further letters behind it is not
        // accepted as that subject.
        if (subject > 0 && length == static_cast<int>(upper.size())) {
            if (subject == SUBJ_ALL) {
                // ALL leaves out breakpoints, colours, dimensions, fonts and memory, which have to
                // be named themselves.
                for (int s : {SUBJ_ATTRIBUTES, SUBJ_BTREE_VERIFY, SUBJ_CONFIG, SUBJ_ENV, SUBJ_FILES, SUBJ_KEYBOARD,
                              SUBJ_LIBRARY, SUBJ_LOCKS, SUBJ_PRINTER, SUBJ_STACKS, SUBJ_SUBSTITUTE})
                    flags[s] = flags[s] ? flags[s] : 1;
            } else if (subject == SUBJ_STACKS) {
                // RESET must be the entire rest of the command, trailing blanks aside, so an
                // output file or further subjects have to stand before STACKS. With anything else
                // behind it the loop goes on with the next word.
                std::string rest = upperCopy(p);
                while (!rest.empty() && rest.back() == ' ')
                    rest.pop_back();
                flags[SUBJ_STACKS] = 1;
                if (rest == "RESET") {
                    flags[SUBJ_STACKS] = 2;
                    break;
                }
            } else {
                flags[subject] = 1;
            }
            continue;
        }
        // A word that is no subject is taken as the file filter, but only after FILES or LOCKS and
        // only once. The order matters: a name put in front of FILES is refused.
        if ((flags[SUBJ_FILES] || flags[SUBJ_LOCKS]) && !filterGiven) {
            char name[513];
            int used;
            if (splitQuoted(word.c_str(), &used, name, sizeof name) != 0 || !name[0])
                return ERR_EXTRA_TEXT;
            filter = name;
            filterGiven = true;
            continue;
        }
        return ERR_EXTRA_TEXT;
    }

    int unit = 0, handle = *outHandle;
    int stop = 0;
    // A filter replaces the whole listing: no header or program list is shown, and other subjects
    // named with it are passed over. Apart from a refused filter the result is 0, as a user's
    // ending the listing is no error.
    if (filterGiven) {
        stop = statusFilteredFiles(unit, handle, filter.c_str(), flags[SUBJ_FILES] != 0, flags[SUBJ_LOCKS] != 0);
        finishConsoleOutput();
        return stop == ERR_EXTRA_TEXT ? ERR_EXTRA_TEXT : 0;
    }
    // The header and the program list come with every listing without a filter, even when no
    // subject was named.
    stop = statusHeader(unit, handle) || statusPrograms(unit, handle, flags[SUBJ_LIBRARY] != 0);
    if (!stop && flags[SUBJ_STACKS])
        stop = statusStacks(unit, handle, flags[SUBJ_STACKS]);
    if (!stop && flags[SUBJ_MEMORY])
        stop = statusMemory(unit, handle);
    if (!stop && flags[SUBJ_LOCKS]) {
        // The file of the last 61 or 4148, from a statement or from a command.
        const char* locked = lockedFileName[0] ? lockedFileName : lastLockedFileName();
        char expanded[512], work[512];
        if (locked && *locked && expandFileName(locked, expanded, work, sizeof expanded) >= 0)
            stop = statusFileUsers(expanded, true, unit, handle);
    }
    if (!stop)
        stop = listSections(middleSections, flags, unit, handle);
    int dimsError = 0;
    if (!stop && flags[SUBJ_DIMS]) {
        stop = statusDims(unit, handle);
        // A stop by the user also leaves stop nonzero, but it is not an error, so just the refusal
        // is kept for the result.
        if (stop == ERR_RUN_INTERRUPTED)
            dimsError = stop;
    }
    if (!stop)
        stop = listSections(lastSections, flags, unit, handle);
    // This runs after an early stop too, since consoleRow outlives the command and its rest would
    // otherwise appear in front of the next one.
    finishConsoleOutput();
    // The dimension check refused while a run is stopped is reported, not
    // passed over in silence.
    return dimsError;
}

int statusCommand(const char* argument)
{
    int handle = 0;
    int error = statusListing(argument, &handle);
    // The file is closed after a failed listing as well, because a wrong word may follow the one
    // that opened it. Handle 0 stands for the console and is not closed.
    if (handle > 0)
        qkshareClose(handle);
    return error;
}
