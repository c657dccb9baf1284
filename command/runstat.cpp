// runstat.cpp - the run status shown in the status line, the chain of
// interrupted runs, the command history and command mode's console output.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "command/cmdmode.h"
#include "command/command.h"
#include "compiler/pcb.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/config.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "link/keyrequests.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "link/statusline.h"

// ---- run status -------------------------------------------------------------------

static const char* const runStatusTexts[] = {
    "READY", "RUN", "ATTN", "ERROR", "PAUSE", "CHAIN", "LIST", "STEP",
    "SYSERR", "LOAD", "SAVE", "REPLACE", "PROC", "EXEC", "READY",
};

// Starts at -1 so that the first status shown differs from it and reaches the field.
static int shownStatus = -1;
static InterruptedRun* interruptedRuns = nullptr;

// The status is the index into runStatusTexts, so the order of that table must follow the RUNSTAT
// values. A status outside the tested range gives an empty text, not a null pointer, and
// showRunStatus can pass the result straight to strcmp.
const char* runStatusText(int status)
{
    return BETWEEN(RUNSTAT_INVALID, RUNSTAT_READY, status) ? runStatusTexts[status] : "";
}

void showRunStatus(int status)
{
    // Another text shown there in between (a command word) counts as a change.
    if (status == shownStatus && strcmp(statusLineSettings().texts[0], runStatusText(status)) == 0)
        return;
    setRunStatusField(runStatusText(status));
    shownStatus = status;
}

void setRunStatusWithText(int status)
{
    setRunStatus(status);
    showRunStatus(status);
}

InterruptedRun* getInterruptedRun()
{
    return interruptedRuns;
}

// Replaces the head of the list only: it neither links the new run to the old one nor frees the
// one it replaces. The command state is read on both sides of the change, and the remote side
// hears of it only when state 2 is entered or left; a change from 2 to 2 sends nothing.
void setInterruptedRun(InterruptedRun* run)
{
    int before = getCommandState();
    interruptedRuns = run;
    noteInterruptedRuns(run != nullptr);
    int after = getCommandState();
    if ((before == 2) != (after == 2))
        remoteSetCanClose(after != 2);
}

// On false, line and clause keep the values the caller gave them.
bool interruptedRunPlace(int16_t* line, int16_t* clause)
{
    if (!interruptedRuns)
        return false;
    *line = interruptedRuns->line;
    *clause = interruptedRuns->offset;
    return true;
}

// LOAD and CLEAR of the main program end every stopped run: each gives the
// console back the screen it kept, and none waits for GO any more.
void dropInterruptedRuns()
{
    while (InterruptedRun* run = getInterruptedRun()) {
        if (run->screen) {
            // A screen the console still holds goes first, so none is lost.
            if (consoleUfcb.ufssave)
                remoteScreenCommand(&consoleUfcb, SCREEN_RESTORE);
            consoleUfcb.ufssave = run->screen;
            remoteScreenCommand(&consoleUfcb, SCREEN_RESTORE);
        }
        // The head moves on before the run is deleted, so it does not point at freed memory. Going
        // through setInterruptedRun also keeps the command state and the remote side's close
        // setting in step.
        setInterruptedRun(run->next);
        ZV_DELETE(run);
    }
}

// ---- command history ----------------------------------------------------------------

class LogCommand {
public:
    // Constructing an entry also puts it at the head of the history and counts it. The destructor
    // lowers the count but does not unlink, so code that deletes an entry must mend historyHead or
    // the preceding next itself.
    explicit LogCommand(const char* text, int32_t length);
    virtual ~LogCommand();
    char* text;
    LogCommand* next;
};

// Newest entry first; next leads to older ones.
static LogCommand* historyHead = nullptr;
static int historyCount = 0;
// Position of the entry last recalled, 1 being the newest; 0 means that recall starts afresh. It
// goes back to 0 when entries are added or removed.
static int recallPosition = 0;

LogCommand::LogCommand(const char* source, int32_t length) : text(nullptr), next(historyHead)
{
    text = static_cast<char*>(ZV_MALLOC(static_cast<size_t>(length) + 1));
    if (text) {
        memcpy(text, source, static_cast<size_t>(length));
        text[length] = 0;
    }
    historyHead = this;
    historyCount++;
    recallPosition = 0;
}

LogCommand::~LogCommand()
{
    ZV_FREE(text);
    historyCount--;
}

void addLogCommand(const CommandLine& line)
{
    if (!line.text)
        return;
    int32_t length = static_cast<int32_t>(strlen(line.text));
    LogCommand* entry = ZV_NEW LogCommand(line.text, length);
    if (!entry->text) {
        // Nothing is reported when a history entry cannot be kept.
        historyHead = entry->next;
        // The destructor takes back the count that the constructor added.
        ZV_DELETE(entry);
    }
}

static void freeFrom(LogCommand* entry)
{
    while (entry) {
        LogCommand* next = entry->next;
        ZV_DELETE(entry);
        entry = next;
    }
}

static void trimHistory()
{
    // A maxRecall of zero or less means 200 entries. With maxRecall 3 and five entries, the loop
    // below takes two steps to the third entry, the fourth and fifth are freed, and their
    // destructors bring historyCount down to 3.
    int keep = maxRecall > 0 ? maxRecall : 200;
    if (historyCount <= keep)
        return;
    LogCommand* last = historyHead;
    for (int i = 1; i < keep && last; i++)
        last = last->next;
    if (!last)
        return;
    freeFrom(last->next);
    last->next = nullptr;
    recallPosition = 0;
}

// An EXECUTE of a text that begins with "*" is silent: the line holding it
// is not kept.
static bool isSilentExecute(const char* text)
{
    size_t length = strlen(text);
    const char* from;
    char upper[COMMAND_LINE_CAPACITY + 1];
    size_t n = length < COMMAND_LINE_CAPACITY ? length : COMMAND_LINE_CAPACITY;
    for (size_t i = 0; i < n; i++)
        upper[i] = static_cast<char>(toupper(static_cast<unsigned char>(text[i])));
    upper[n] = 0;
    // The shortest match, EXECUTE "*", has 11 characters. In an IF line the search begins at
    // offset 10, hence the minimum of 21 there.
    if ((upper[0] == 'E') && length >= 11)
        from = upper;
    else if (upper[0] == 'I' && length >= 21 && strncmp(upper, "IF ", 3) == 0)
        from = upper + 10;
    else
        return false;
    for (const char* p = from; (p = strstr(p, "EXECUTE ")) != nullptr; p++) {
        // The word must start the line or follow a blank, so a longer word that merely ends in
        // EXECUTE does not match.
        if (p != upper && p[-1] != ' ')
            continue;
        const char* q = p + 8;
        if ((*q == '"' || *q == '\'') && q[1] == '*')
            return true;
    }
    return false;
}

// Decides whether the line enters the history, then releases it in either case, so the caller must
// not use its text afterwards. The excluded beginnings are tested first and win over the other
// conditions; while unloggedProcLevel is set, only lines starting with a digit can be kept, and
// line.logged is not consulted.
void logCommandLine(CommandLine& line)
{
    if (const char* text = line.text) {
        bool never = text[0] == 'Z' || strncmp(text, "LIST *", 6) == 0 || strncmp(text, "MERGE <", 7) == 0 ||
                     strncmp(text, "SUBPROC *", 9) == 0;
        bool record;
        if (never)
            record = false;
        else if (commandMode.unloggedProcLevel)
            record = isdigit(static_cast<unsigned char>(text[0])) && t.curpcb && (t.curpcb->stateFlags & 0x02);
        else
            record = line.logged && !(line.isLoopLine && commandMode.unloggedLevelEnded) && !isSilentExecute(text);
        if (record)
            addLogCommand(line);
    }
    // The flag holds for one loop line: it is cleared here after the test above has used it,
    // whether or not that line was recorded.
    if (line.isLoopLine)
        commandMode.unloggedLevelEnded = false;
    releaseCommandLine(line);
    // Runs even when nothing was added, so a lowered maxRecall takes effect with the next line.
    trimHistory();
}

void logCommandLine()
{
    CommandLine line = loopCommandLine();
    logCommandLine(line);
}

// Steps one entry older at each call and wraps round: with three entries the positions run 1, 2,
// 3, 1. An empty history gives an empty text.
const char* recallLogCommand(bool restart)
{
    if (!historyHead)
        return "";
    if (restart || recallPosition <= 0 || recallPosition >= historyCount)
        recallPosition = 1;
    else
        recallPosition++;
    return nthLogCommand(recallPosition);
}

const char* newestLogCommand()
{
    return historyHead && historyHead->text ? historyHead->text : "";
}

// Counts from 1 for the newest; a smaller n also gives the newest, and one past the oldest gives
// an empty text. The pointer belongs to the entry and is valid only until that entry is deleted.
const char* nthLogCommand(int n)
{
    LogCommand* entry = historyHead;
    for (int i = 1; i < n && entry; i++)
        entry = entry->next;
    return entry && entry->text ? entry->text : "";
}

void dropNewestLogCommand()
{
    if (!historyHead)
        return;
    LogCommand* entry = historyHead;
    historyHead = entry->next;
    ZV_DELETE(entry);
    recallPosition = 0;
}

int logCommandCount()
{
    return historyCount;
}

void freeLogCommands()
{
    freeFrom(historyHead);
    historyHead = nullptr;
    recallPosition = 0;
}

// Unlike dropInterruptedRuns, this gives no screens back and does not tell the remote side about
// closing.
void freeInterruptedRuns()
{
    while (InterruptedRun* run = interruptedRuns) {
        interruptedRuns = run->next;
        ZV_DELETE(run);
    }
    noteInterruptedRuns(false);
}

// At exit the history goes, and with it the runs still waiting for GO.
void freeCommandHistoryChain()
{
    freeLogCommands();
    freeInterruptedRuns();
}

// ---- console output --------------------------------------------------------------------

int waitForKeyAt(RowCol position)
{
    remoteScreenCommand(&consoleUfcb, SCREEN_CURSOR_ON);
    remoteScreenPlace(&consoleUfcb, SCREEN_PLACE_CURSOR, position);
    int key = remoteKeyboard(KEYBOARD_WAIT_KEY, 0);
    remoteScreenCommand(&consoleUfcb, SCREEN_CURSOR_OFF);
    return key;
}

int waitForKey()
{
    return waitForKeyAt(RowCol(0, 0));
}

int consoleRows()
{
    return consoleUfcb.ufrows > 0 ? consoleUfcb.ufrows : 24;
}

int consoleColumns()
{
    return consoleWidth > 0 ? consoleWidth : 80;
}

void consoleScrollUp()
{
    remoteScreenCommand(&consoleUfcb, SCREEN_SCROLL_UP);
    if (t.curpcb)
        t.curpcb->listFrom = -3;
}

// Overwrites the bottom row without scrolling. The row is blanked first, so nothing of a longer
// earlier text remains.
void consolePrintLast(const char* text)
{
    int width = consoleColumns();
    char line[512];
    snprintf(line, sizeof(line), "%.*s", width < 511 ? width : 511, text);
    RowCol last(consoleRows() - 1, 0);
    remoteScreenCells(&consoleUfcb, SCREEN_FILL_CHARACTERS, last, {.count = width, .character = ' '});
    remoteScreenPrint(&consoleUfcb, SCREEN_PRINT, last, {.text = line, .count = static_cast<int>(strlen(line))});
}

// Text beyond the console width is dropped, not wrapped; the scroll afterwards leaves the bottom
// row free for the next line.
void consolePrintLine(const char* text)
{
    int width = consoleColumns();
    int length = static_cast<int>(strlen(text));
    if (length > width)
        length = width;
    char line[512];
    if (length > static_cast<int>(sizeof(line)) - 1)
        length = sizeof(line) - 1;
    memcpy(line, text, static_cast<size_t>(length));
    line[length] = 0;
    RowCol last(consoleRows() - 1, 0);
    remoteScreenCells(&consoleUfcb, SCREEN_FILL_CHARACTERS, last, {.count = width, .character = ' '});
    remoteScreenPrint(&consoleUfcb, SCREEN_PRINT, last, {.text = line, .count = length});
    consoleScrollUp();
}

// Wraps where consolePrintLine cuts: at width 80, 200 characters become rows of 80, 80 and 40. The
// test comes at the end of the loop so that an empty text still gives one blank row.
void consolePrintRows(const std::string& text)
{
    int width = consoleColumns();
    size_t from = 0;
    do {
        std::string row = text.substr(from, static_cast<size_t>(width));
        RowCol last(consoleRows() - 1, 0);
        remoteScreenCells(&consoleUfcb, SCREEN_FILL_CHARACTERS, last, {.count = width, .character = ' '});
        remoteScreenPrint(&consoleUfcb, SCREEN_PRINT, last,
                          {.text = row.c_str(), .count = static_cast<int>(row.size())});
        consoleScrollUp();
        from += row.size();
    } while (from < text.size());
}

void consoleBell()
{
    remoteScreenCommand(&consoleUfcb, SCREEN_BELL);
}

void chooseLibrary(ufcb* unit)
{
    std::vector<pcb*> programs;
    std::vector<const char*> names;
    // Stays 0, preselecting the first name, when the current program is not among those listed.
    int current = 0;
    for (pcb* program = programList; program; program = program->next) {
        if (!program->editFlags)
            continue;
        if (program == t.curpcb)
            current = static_cast<int>(programs.size());
        programs.push_back(program);
        names.push_back(program->progname);
    }
    int count = static_cast<int>(programs.size());
    if (count < 2)
        return;
    int chosen = remoteSelectChoice(unit, "Choose a library", names.data(), count, current);
    if (chosen < 0 || chosen >= count || programs[static_cast<size_t>(chosen)] == t.curpcb)
        return;
    // Must come before the next line, so that savedPcb takes the program this call leaves current.
    restoreProgramPcb();
    savedPcb = t.curpcb;
    t.curpcb = programs[static_cast<size_t>(chosen)];
}
