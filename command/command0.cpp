// command0.cpp - the command loop: reads a line at a time from the pending
// command text, the innermost procedure file or the keyboard, and turns it
// into a stored program line, a command, an immediate statement or a
// printed expression; errors ring the bell and show their number.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command/cmdmode.h"
#include "command/command.h"
#include "compiler/keywords.h"
#include "compiler/objcode.h"
#include "compiler/pcb.h"
#include "compiler/progfile.h"
#include "compiler/statement.h"
#include "compiler/stmtcodes.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/common.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/logger.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "files/qkname.h"
#include "files/ufcb.h"
#include "interp/profiler.h"
#include "interp/run.h"
#include "link/debuglink.h"
#include "link/keycodes.h"
#include "link/keyrequests.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "link/statusline.h"

CommandModeState commandMode;
int32_t enteredLineNumber = 0;
uint8_t cutBuffer[2 + COMMAND_LINE_CAPACITY] = {};

static int16_t resumedImmediateLine = 0;

pcb* savedPcb = nullptr;

void restoreProgramPcb()
{
    if (!savedPcb)
        return;
    t.curpcb = savedPcb;
    savedPcb = nullptr;
}


// The command loop's line is the text of a silent EXECUTE: it stays out of
// the history. It goes with commandText: set when the loop takes the text,
// kept while the line rewrites itself, ended when the text is freed.
static bool loopLineSilent = false;

int setCommandText(const char* text)
{
    char* copy = ZV_STRDUP(text);
    if (!copy)
        return ERR_OUT_OF_MEMORY;
    ZV_FREE(commandText);
    commandText = copy;
    return 0;
}

void freeCommandText()
{
    ZV_FREE(commandText);
    commandText = nullptr;
    loopLineSilent = false;
}

CommandLine loopCommandLine()
{
    CommandLine line;
    line.text = commandText;
    line.length = commandText ? static_cast<int32_t>(strlen(commandText)) : 0;
    line.logged = !loopLineSilent;
    line.isLoopLine = true;
    return line;
}

int setCommandLineText(CommandLine& line, const char* text)
{
    if (line.isLoopLine) {
        if (setCommandText(text))
            return ERR_OUT_OF_MEMORY;
        line.text = commandText;
    } else {
        char* copy = ZV_STRDUP(text);
        if (!copy)
            return ERR_OUT_OF_MEMORY;
        ZV_FREE(line.text);
        line.text = copy;
    }
    line.length = static_cast<int32_t>(strlen(line.text));
    return 0;
}

void releaseCommandLine(CommandLine& line)
{
    if (line.isLoopLine) {
        ZV_INVARIANT(line.text == commandText);
        freeCommandText();
    } else {
        ZV_FREE(line.text);
    }
    line.text = nullptr;
    line.length = 0;
}

namespace {

// What a step of the loop asks for next; with ERROR_PATH the error to show
// (0: the program's last error) and the text that failed when it is no
// longer the loop's line (an immediate statement that ran).
enum StepKind { READ_NEXT, PROCESS_TEXT, LEAVE, ERROR_PATH };
struct Step {
    StepKind kind;
    int error = 0;
    const char* failedText = nullptr;
    Step(StepKind k) : kind(k) {}
    bool operator==(StepKind k) const { return kind == k; }
};

Step failed(int error, const char* failedText = nullptr)
{
    Step step(ERROR_PATH);
    step.error = error;
    step.failedText = failedText;
    return step;
}

// The text of the immediate statement that runs: its line is released
// when the run starts, and the log names the text when the statement fails.
std::string immediateText;
// The step flag of the run an immediate statement interrupted, given back
// when the statement ends.
uint8_t attentionBeforeImmediate = 0;
// The note of the stop the interrupted run took, given back likewise.
struct {
    uint8_t stopped;
    StopPosition at;
    bool kept;
} stopBeforeImmediate = {};

int restoreStatus = 0;

bool echoedOrTyped()
{
    return commandMode.commandFlags == 0 || (commandMode.commandFlags & CMDF_TYPED);
}

// A procedure owns the prompt: a level is open and no run is interrupted,
// or a level was opened during an interrupted run.
bool insideProcedure()
{
    return (procLevel > 0 && getCommandState() != COMMAND_INTERRUPTED && !getInterruptedRun()) || commandMode.interruptedProcLevel;
}

Step finishLine()
{
    if (echoedOrTyped())
        consoleScrollUp();
    logCommandLine();
    return READ_NEXT;
}

// The immediate line of the last statement is dropped when nothing refers
// to it any more; true when it was.
bool removeImmediateLine()
{
    pcb* program = t.curpcb;
    if (!program || program->lineCount == 0 || restoreStatus == RUNSTAT_EXEC)
        return false;
    int last = program->lineCount - 1;
    linetbl* entry = &program->lineptr[last];
    if (entry->lineNumber() != 0 || entry->next != -3 || isLineOnFlowStack(program, last))
        return false;
    uint8_t* block = program->lineBlocks;
    if (!block || entry->code != block + sizeof(void*) + 1)
        return false;
    program->lineBlocks = *reinterpret_cast<uint8_t**>(block);
    ZV_FREE(block);
    entry->code = nullptr;
    entry->source = nullptr;
    program->lineCount--;
    if (program->currentLine == last)
        program->currentLine = -1;
    return true;
}

static void clearStatusError()
{
    setStatusError(nullptr, 0);
    setStatusField(3, nullptr, "");
}

void showErrorAtPrompt(int error)
{
    consoleBell();
    setStatusError(nullptr, error);
    lastErrorShown = error;
}

// The EXECUTE text the run left: run as a line of its own ("*" first: not
// recorded).
Step runExecuteText()
{
    const char* text = compilerWork()->commandLine;
    bool silent = *text == '*';
    if (silent)
        text++;
    commandMode.commandFlags |= CMDF_EXECUTE;
    commandMode.commandFlags &= ~CMDF_TYPED;
    char copy[COMMAND_LINE_SIZE];
    snprintf(copy, sizeof(copy), "%s", text);
    if (setCommandText(copy))
        return failed(ERR_OUT_OF_MEMORY);
    loopLineSilent = silent;
    return PROCESS_TEXT;
}

// A run that stopped on an error is logged with the error, the program and
// the line and clause where it stopped, so that a batch run's log tells
// what failed where.
void logRunStopped(pcb* program, int error)
{
    long line = 0;
    int clause = 0;
    if (program->currentLine >= 0 && program->currentLine < program->lineCount) {
        line = static_cast<long>(program->lineptr[program->currentLine].lineNumber());
        clause = program->clauseNumberAt(program->currentLine, program->currentClause);
    }
    // A program never saved still carries the release text as its name,
    // which would read as the runtime's own failure.
    bool unsaved = !program->progname[0] || strcmp(program->progname, getReleaseText()) == 0;
    logMessage(6, "Command error %d: the run stopped in %s at line %05ld:%02d", error,
               unsaved ? "a program not saved" : program->progname, line, clause);
}

// Entry after a run: drops the immediate line, keeps the run that stopped
// for GO, runs an EXECUTE text and handles a CHAIN.
Step enterAfterRun()
{
    pcb* program = t.curpcb;
    if (resumedImmediateLine) {
        if (program && resumedImmediateLine == program->currentLine) {
            remoteScreenCommand(&consoleUfcb, SCREEN_SAVE);
        } else if (InterruptedRun* run = getInterruptedRun()) {
            setInterruptedRun(run->next);
            ZV_DELETE(run);
        }
        resumedImmediateLine = 0;
    }
    int status = getRunStatus();
    bool atImmediate = program && program->lineCount > 0 && program->currentLine == program->lineCount - 1 &&
                       program->lineptr[program->currentLine].lineNumber() == 0;
    if (atImmediate && status != RUNSTAT_EXEC && removeImmediateLine()) {
        // The immediate statement ended or failed: a run it interrupted
        // takes its status and step flag back, and waits for GO.
        runFlags |= attentionBeforeImmediate;
        attentionBeforeImmediate = 0;
        if (stopBeforeImmediate.kept) {
            justStopped = stopBeforeImmediate.stopped;
            justStoppedAt = stopBeforeImmediate.at;
            stopBeforeImmediate.kept = false;
        }
        int error = status == RUNSTAT_ERROR ? program->onTable[ON_ERR_SLOT] : 0;
        restoreStatus = RUNSTAT_READY;
        if (InterruptedRun* run = getInterruptedRun()) {
            restoreStatus = run->status;
            if (run->next) {
                program->currentLine = run->line;
                program->currentClause = run->offset;
                consoleUfcb.ufssave = run->screen;
                setInterruptedRun(run->next);
                ZV_DELETE(run);
            }
        }
        setRunStatus(restoreStatus);
        if (error)
            return failed(error, immediateText.c_str());
        if (restoreStatus == RUNSTAT_EXEC && !(commandMode.commandFlags & CMDF_EXECUTE))
            return runExecuteText();
        return commandText ? PROCESS_TEXT : READ_NEXT;
    }
    if (!atImmediate || status == RUNSTAT_EXEC)
        removeImmediateLine();
    if (program && program->currentLine >= 0 && program->currentLine < program->lineCount &&
        (status == RUNSTAT_ERROR || status == RUNSTAT_SYSERR || status == RUNSTAT_CHAIN || getCommandState() == COMMAND_INTERRUPTED)) {
        linetbl* line = &program->lineptr[program->currentLine];
        setStatusLine(nullptr, line->lineNumber(), program->clauseNumberAt(program->currentLine, program->currentClause));
    }
    if (status == RUNSTAT_CHAIN) {
        showRunStatus(RUNSTAT_CHAIN);
        setRunStatus(RUNSTAT_READY);
        restoreStatus = RUNSTAT_READY;
        logCommandLine();
        int error = startChainedProgram();
        if (error == 1) {
            // CHAIN "PROC=name": the procedure runs in place of a program.
            char text[COMMAND_LINE_SIZE];
            snprintf(text, sizeof(text), "%s", compilerWork()->commandLine);
            if (char* equals = strchr(text, '='))
                *equals = ' ';
            if (setCommandText(text))
                return failed(ERR_OUT_OF_MEMORY);
            return PROCESS_TEXT;
        }
        if (error)
            return failed(error < 0 ? -error : 0);
        mainActionCode = MAIN_RUN;
        setRunStatusWithText(RUNSTAT_RUN);
        return LEAVE;
    }
    if (getCommandState() == COMMAND_INTERRUPTED && program && (!getInterruptedRun() || status == RUNSTAT_EXEC)) {
        InterruptedRun* run = ZV_NEW InterruptedRun;
        if (!run)
            return failed(ERR_OUT_OF_MEMORY);
        run->status = static_cast<int16_t>(status);
        run->line = program->currentLine;
        run->offset = program->currentClause;
        run->screen = consoleUfcb.ufssave;
        consoleUfcb.ufssave = nullptr;
        run->next = getInterruptedRun();
        setInterruptedRun(run);
        bool silent = status == RUNSTAT_EXEC && compilerWork()->commandLine[0] == '*';
        if (silent || (status != RUNSTAT_EXEC && (status != RUNSTAT_STEP || stepScreenRestore))) {
            run->outputPosition = consoleUfcb.ufoutpos;
            run->caret = remoteScreenCommand(&consoleUfcb, SCREEN_READ_CARET);
            remoteScreenCommand(&consoleUfcb, SCREEN_SAVE);
        }
        restoreStatus = status;
        if (status == RUNSTAT_ERROR) {
            showErrorAtPrompt(program->onTable[ON_ERR_SLOT]);
            logRunStopped(program, program->onTable[ON_ERR_SLOT]);
        }
        if (status == RUNSTAT_EXEC) {
            commandMode.commandFlags &= ~CMDF_EXECUTE;
            if (!commandText)
                return runExecuteText();
        }
    }
    if (commandText)
        return PROCESS_TEXT;
    return READ_NEXT;
}

// ---- classification ------------------------------------------------------------------------

// The first piece of text, upper-cased: it ends at a blank, comma,
// semicolon, colon or "!".
int firstPiece(const char* text, char* piece, int size)
{
    int n = 0;
    while (text[n] && !strchr(" ,;:!", text[n]) && n < size - 1) {
        piece[n] = static_cast<char>(toupper(static_cast<unsigned char>(text[n])));
        n++;
    }
    piece[n] = 0;
    return n;
}

// The command table's index of the command a piece names (unique
// abbreviations allowed), 0 when none. PROC followed by other characters is
// PROC (its word is then 4 characters long), REN alone is RENAME.
int commandIndexOf(const char* piece, int* pieceLength)
{
    int index = 0, matched = 0;
    if (*pieceLength > 0 && isalpha(static_cast<unsigned char>(piece[0])))
        index = lookupKeyword(piece, commandTable, commandTableLetters, &matched);
    if (index && matched != *pieceLength)
        index = 0;
    if (index)
        return index;
    if (strncmp(piece, "PROC", 4) == 0 && *pieceLength >= 4 && !(*pieceLength >= 7 && strncmp(piece, "PROCERR", 7) == 0) &&
        !(*pieceLength >= 5 && strncmp(piece, "PROT", 4) == 0)) {
        // PROC and PROCERR share a prefix: the table finds neither.
        *pieceLength = 4;
        return CMDI_PROC;
    }
    if (strcmp(piece, "PROCERR") == 0)
        return CMDI_PROCERR;
    if (strcmp(piece, "REN") == 0)
        return CMDI_RENAME;
    return 0;
}

// CD alone or followed by "\\", "." or "/" is CHDIR.
bool isChdirAbbreviation(const char* piece)
{
    return strncmp(piece, "CD", 2) == 0 && (piece[2] == 0 || piece[2] == '\\' || piece[2] == '.' || piece[2] == '/');
}

// The statement word of a numbered line's text after its number: labels and
// a leading ELSE are passed over; a word that is no statement is an implied
// LET. None when nothing follows (the line is an expression).
const char* numberedLineStatement(const char* s)
{
    for (;;) {
        while (*s == ' ')
            s++;
        const char* p = s;
        if (isalpha(static_cast<unsigned char>(*p)) || *p == '_') {
            while (isalnum(static_cast<unsigned char>(*p)) || *p == '_')
                p++;
            if (*p == ':' && p - s <= 30) {
                s = p + 1;
                continue;
            }
        }
        if (strncasecmp(s, "ELSE", 4) == 0 && (s[4] == 0 || s[4] == ' ')) {
            s += 4;
            continue;
        }
        break;
    }
    if (!*s)
        return nullptr;
    int cursor = 0;
    int number = lookupStatementWord(s, &cursor);
    if (number <= 0 || strcmp(statementTable[number], "SYSTEM") == 0 || strcmp(statementTable[number], "IGNORE") == 0)
        return "LET";
    return statementTable[number];
}

Step runImmediate(int lineIndex)
{
    pcb* program = t.curpcb;
    linetbl* entry = &program->lineptr[lineIndex];
    entry->next = -3;
    setRunStatus(restoreStatus);
    if (!(program->editFlags & EDIT_PASS_VALID) || !program->isProgramPassCurrent()) {
        int pass = programPass(false, false);
        if (pass != 1) {
            int error = pass < 0 ? -pass : pass;
            if (statementFlowReference() || error > 1149 || BETWEEN(400, 1100, error)) {
                removeImmediateLine();
                return failed(error);
            }
        }
    }
    if (getCommandState() == COMMAND_IDLE) {
        int16_t lastError = program->onTable[ON_ERR_SLOT];
        int16_t resumeLine = program->resumeLine(), resumeOffset = program->resumeOffset();
        int reset = resetProgram(program);
        program->onTable[ON_ERR_SLOT] = lastError;
        program->setResumePoint(resumeOffset, resumeLine);
        if (reset < 0) {
            removeImmediateLine();
            return failed(-reset);
        }
    }
    if (statementFlowReference() && getInterruptedRun()) {
        remoteScreenCommand(&consoleUfcb, SCREEN_RESTORE);
        resumedImmediateLine = static_cast<int16_t>(lineIndex);
    }
    // What the statement prints goes below the line as it was entered.
    if (echoedOrTyped())
        consoleScrollUp();
    program->currentLine = static_cast<int16_t>(lineIndex);
    program->currentClause = 0;
    // The statement runs whole: the step flag a stopped run keeps for the
    // next Enter would stop it at the first line of a function it calls.
    attentionBeforeImmediate = runFlags & RUN_ATTENTION;
    runFlags &= static_cast<uint8_t>(~RUN_ATTENTION);
    // A function it calls passes line starts, which forget the stop just
    // taken: GO would stop at the same break again.
    stopBeforeImmediate = {justStopped, justStoppedAt, getInterruptedRun() != nullptr};
    mainActionCode = MAIN_RUN;
    commandMode.autoLine = 0;
    immediateText = commandText ? commandText : "";
    logCommandLine();
    return LEAVE;
}

// Where the line that last failed to compile stopped: an offset into the
// command text, 0 for any other failure. The error path reports it to a
// linked debugger.
static int failingPosition = 0;

Step compileLine(const char* text, int32_t number)
{
    enteredLineNumber = number;
    if (!t.curpcb)
        return failed(ERR_OUT_OF_MEMORY);
    if (number && (t.curpcb->stateFlags & STATE_SOURCE_IN_FILE)) {
        int error = loadProgramSource(t.curpcb);
        if (error)
            return failed(error);
    }
    int index = -1;
    int error = enterSourceLine(text, &index, &failingPosition);
    if (error)
        return failed(error < 0 ? -error : error);
    if (number == 0)
        return runImmediate(index);
    if (echoedOrTyped())
        consoleScrollUp();
    logCommandLine();
    return READ_NEXT;
}

Step printExpression(const char* text)
{
    char line[COMMAND_LINE_CAPACITY + 8];
    static const char prefix[] = "PRINT ";
    snprintf(line, sizeof(line), "%s%s", prefix, text);
    Step step = compileLine(line, 0);
    failingPosition = std::max(0, failingPosition - static_cast<int>(strlen(prefix)));
    return step;
}

Step classify()
{
    enteredLineNumber = 0;
    const char* text = commandText;
    char piece[COMMAND_LINE_CAPACITY + 1];
    int pieceLength = firstPiece(text, piece, sizeof(piece));
    if (isdigit(static_cast<unsigned char>(text[0]))) {
        int digits = 0;
        while (isdigit(static_cast<unsigned char>(text[digits])))
            digits++;
        long number = strtol(text, nullptr, 10);
        const char* rest = text + digits;
        while (*rest == ' ')
            rest++;
        if (digits <= 5 && number >= 1 && number <= 99999 && pieceLength == digits && *rest)
            return compileLine(text, static_cast<int32_t>(number));
        // A line number alone is shown, not deleted: DEL deletes lines.
        return printExpression(text);
    }
    if (pieceLength == 0 && text[0] == 0) {
        if (getRunStatus() == RUNSTAT_STEP && !commandMode.interruptedProcLevel) {
            CommandLine line = loopCommandLine();
            int position = 0;
            int outcome = dispatchCommand(line, &position, CMDI_GO, 0, restoreStatus);
            if (outcome == OUTCOME_LEAVE)
                return LEAVE;
            return outcome < 0 ? failed(-outcome) : READ_NEXT;
        }
        if (procLevel > 0 && !getInterruptedRun() && !(commandMode.commandFlags & (CMDF_NOECHO | CMDF_TYPED)))
            consoleScrollUp();
        freeCommandText();
        return READ_NEXT;
    }
    if (pieceLength == 1 && isalpha(static_cast<unsigned char>(piece[0])) && text[1] == ':' && text[2] == 0) {
        char rewritten[16];
        snprintf(rewritten, sizeof(rewritten), "CH %s", text);
        setCommandText(rewritten);
        return PROCESS_TEXT;
    }
    int index = commandIndexOf(piece, &pieceLength);
    if (!index && isChdirAbbreviation(piece)) {
        char rewritten[COMMAND_LINE_CAPACITY + 8];
        snprintf(rewritten, sizeof(rewritten), "Ch %s", text + 2);
        setCommandText(rewritten);
        return PROCESS_TEXT;
    }
    if (index) {
        // The comment is cut off and commas after the word are blanks.
        CommandLine line = loopCommandLine();
        line.length = findCommentStart(line.text);
        line.text[line.length] = 0;
        for (int i = pieceLength; line.text[i] == ',' || line.text[i] == ' '; i++)
            if (line.text[i] == ',')
                line.text[i] = ' ';
        int position = 0;
        int outcome = dispatchCommand(line, &position, index, pieceLength, restoreStatus);
        switch (outcome) {
        case OUTCOME_LEAVE:
            return LEAVE;
        case OUTCOME_FINISH:
        case OUTCOME_DONE:
            return finishLine();
        case OUTCOME_AGAIN:
            return PROCESS_TEXT;
        case OUTCOME_NEW_LINE:
            if (setCommandText(compilerWork()->commandLine))
                return failed(ERR_OUT_OF_MEMORY);
            return PROCESS_TEXT;
        case OUTCOME_EXPRESSION:
            return printExpression(commandText);
        default:
            if (outcome < 0)
                return failed(-outcome);
            return READ_NEXT;
        }
    }
    int cursor = 0;
    char copy[COMMAND_LINE_CAPACITY + 1];
    snprintf(copy, sizeof(copy), "%s", text);
    int statement = lookupStatementWord(copy, &cursor);
    if (statement > 0)
        return compileLine(text, 0);
    return printExpression(text);
}

// ---- help on the typed line ---------------------------------------------------------------

enum { HELP_ANSWER_SIZE = 80 };

const char COMMAND_HELP_FILE[] = "qkcmd.qkh";

}  // namespace

int showHelpTopic(const char* topic, const char* file, char* message, size_t size)
{
    char request[COMMAND_LINE_CAPACITY + 16];
    int length = snprintf(request, sizeof request, "*%s,%s", topic, file);
    length = std::min(length, static_cast<int>(sizeof request) - 1);
    uint8_t counted[2 + sizeof request];
    setCountedLength(counted, static_cast<int16_t>(length));
    memcpy(counted + 2, request, static_cast<size_t>(length));
    uint8_t answer[2 + HELP_ANSWER_SIZE] = {};
    setCountedLength(answer, HELP_ANSWER_SIZE);
    // The viewer draws over the console; the console is saved here, not in
    // the window's own saved screen, which holds an interrupted run's screen
    // for GO, and comes back as it was: cells, colours and cursor.
    SavedScreen* runScreen = consoleUfcb.ufssave;
    consoleUfcb.ufssave = nullptr;
    const int caret = remoteScreenCommand(&consoleUfcb, SCREEN_READ_CARET);
    remoteScreenCommand(&consoleUfcb, SCREEN_SAVE);
    int error = remoteShowHelp(&consoleUfcb, counted, 0, answer);
    remoteScreenCommand(&consoleUfcb, SCREEN_RESTORE);
    consoleUfcb.ufssave = runScreen;
    if (caret >= 0)
        remoteScreenPlace(&consoleUfcb, SCREEN_PLACE_CURSOR, RowCol(caret / 256, caret % 256));
    message[0] = 0;
    if (error == ERR_TOPIC_NOT_FOUND)
        snprintf(message, size, "No help on %.80s in %.200s", topic, file);
    else if (error)
        snprintf(message, size, "Help Error %d   %.400s", error, topic);
    return error;
}

int helpCommand(const char*)
{
    // Help is reached with the help key; the word typed as a command tells
    // the user so and fails as any unknown command text does.
    consolePrintLine("Type the word and press F1 for its help (F1 on an empty line: the commands).");
    return ERR_EXTRA_TEXT;
}

namespace {

// The command help file opens at the line's topic. A failure is shown on
// the last row; then the line is typed again for further editing.
void showCommandHelp(const char* line)
{
    char topic[COMMAND_LINE_CAPACITY + 1];
    commandHelpTopic(line, topic, sizeof topic);
    char* message = commandMode.messageText;
    int error = ERR_TOPIC_NOT_FOUND;
    if (strcmp(topic, "UNRECOGNIZED") == 0) {
        // A word that is no command or statement but names a topic of its
        // own (STATEMENTS, FUNCTIONS, ERRORS, a built-in function) opens
        // that topic; any other word, the topic of words not known.
        std::string word;
        const char* c = line + strspn(line, " ");
        for (; isalnum(static_cast<unsigned char>(*c)) || *c == '_'; c++)
            word += static_cast<char>(toupper(static_cast<unsigned char>(*c)));
        if (!word.empty() && c[strspn(c, " ")] == 0)
            error = showHelpTopic(word.c_str(), COMMAND_HELP_FILE, message, MESSAGE_TEXT_SIZE);
    }
    if (error == ERR_TOPIC_NOT_FOUND)
        error = showHelpTopic(topic, COMMAND_HELP_FILE, message, MESSAGE_TEXT_SIZE);
    if (error) {
        char shown[80];
        snprintf(shown, sizeof shown, "%.79s", message);
        consolePrintLast(shown);
        consoleScrollUp();
    }
    freeCommandText();
}

// ---- the error path ---------------------------------------------------------------------------

bool isSeriousError(int error)
{
    return BETWEEN(901, 1100, error) || (BETWEEN(1150, 2999, error) && error != ERR_DEL_BOUND_NOT_FOUND) || error > 9000;
}

// The last line read from the keyboard or a procedure, and the line the
// next keyboard read offers for correction.
std::string lastLineRead;
std::string lineToCorrect;

Step errorPath(int error, const char* failedText)
{
    pcb* program = t.curpcb;
    if (error == 0)
        error = program ? program->onTable[ON_ERR_SLOT] : 0;
    // Keys typed ahead of a line that fails where it was typed were meant for
    // the lines after it, and on the end of the line to correct would only
    // fail with it. They go before the error is shown or logged, so that a
    // key typed once the error shows is kept; the error's bell tells they
    // are gone.
    const bool typedAheadGoes = (commandMode.commandFlags & CMDF_TYPED) && bottomRowsShow(lastLineRead);
    if (typedAheadGoes)
        remoteKeyboard(KEYBOARD_FLUSH, 0);
    logMessage(6, "Command error %d: %s", error, commandText ? commandText : failedText ? failedText : "");
    char failing[COMMAND_LINE_CAPACITY + 1] = "";
    if (commandText) {
        snprintf(failing, sizeof(failing), "%s", commandText);
        int column = std::min(failingPosition, static_cast<int>(strlen(commandText)));
        while (commandText[column] == ' ')
            column++;
        sendSyntaxErrorIndent(column);
    }
    failingPosition = 0;
    logCommandLine();
    bool serious = isSeriousError(error);
    if (!serious && program && program->currentLine >= 0 && program->currentLine < program->lineCount) {
        program->onTable[ON_ERR_SLOT] = static_cast<int16_t>(error);
        program->setResumePoint(program->currentClause, program->currentLine);
    }
    if (restoreStatus == RUNSTAT_EXEC && getInterruptedRun() && program) {
        // The EXECUTE failed: the program goes on and meets the error.
        program->onTable[ON_ERR_SLOT] = static_cast<int16_t>(error);
        if (program->executeMark > 0)
            program->executeMark = static_cast<int16_t>(-program->executeMark);
        setCommandText("GO");
        return PROCESS_TEXT;
    }
    if (insideProcedure()) {
        if (procFlags & PROCF_RETURN) {
            if (enteredLineNumber) {
                if (!procErrorsAsRemarks || error == ERR_EXTRA_TEXT) {
                    endProcedureLevel();
                } else {
                    // The failing line is kept as a remark that names the error.
                    int digits = 0;
                    while (digits < 5 && isdigit(static_cast<unsigned char>(failing[digits])))
                        digits++;
                    if (digits > 0 && (failing[digits] == ' ' || failing[digits] == 0)) {
                        const char* rest = failing + digits;
                        while (*rest == ' ')
                            rest++;
                        char remark[COMMAND_LINE_CAPACITY + 32];
                        snprintf(remark, sizeof(remark), "%.*s %s %s %4d %s", digits, failing, "REM", "ERROR", error, rest);
                        if (commandMode.unloggedProcLevel)
                            dropNewestLogCommand();
                        if (program)
                            program->onTable[ON_ERR_SLOT] = static_cast<int16_t>(error);
                        setCommandText(remark);
                        return PROCESS_TEXT;
                    }
                }
            } else if (serious) {
                procFlags |= PROCF_PAUSED;
                showErrorAtPrompt(error);
                setRunStatus(RUNSTAT_ERROR);
                return READ_NEXT;
            }
            if (program)
                program->onTable[ON_ERR_SLOT] = static_cast<int16_t>(error);
            showRunStatus(RUNSTAT_PROC);
            setStatusError(nullptr, error);
            return READ_NEXT;
        }
        procFlags |= PROCF_PAUSED;
    }
    if (commandMode.autoLine) {
        commandMode.autoLine -= commandMode.autoStep;
        if (commandMode.autoLine < 0)
            commandMode.autoLine = 0;
    }
    showErrorAtPrompt(error);
    // A line that failed where it was typed (or echoed) stays there as the
    // line to correct; a line that scrolled away before it ran does not.
    if (bottomRowsShow(lastLineRead)) {
        lineToCorrect = lastLineRead;
        // So do the keys typed ahead of an echoed line that failed.
        if (!typedAheadGoes)
            remoteKeyboard(KEYBOARD_FLUSH, 0);
    }
    setRunStatus(RUNSTAT_ERROR);
    return READ_NEXT;
}

// ---- reading a line ------------------------------------------------------------------------------

// Puts a line into commandText as the line to execute: leading blanks
// skipped, a trailing ELSE given a blank.
Step executeLine(const char* line)
{
    while (*line == ' ')
        line++;
    char text[COMMAND_LINE_CAPACITY + 4];
    snprintf(text, sizeof(text), "%s", line);
    size_t n = strlen(text);
    if (n >= 4 && strncasecmp(text + n - 4, "ELSE", 4) == 0)
        strcat(text, " ");
    if (setCommandText(text))
        return failed(ERR_OUT_OF_MEMORY);
    return PROCESS_TEXT;
}

// Reads the next line from the innermost procedure or the keyboard.
Step readLine()
{
    commandMode.commandFlags &= ~CMDF_TYPED;
    char* line = compilerWork()->commandLine;
    bool paused = procFlags & PROCF_PAUSED;
    bool fromFile = procLevel > 0 && !paused && !(getInterruptedRun() && commandMode.interruptedProcLevel == 0);
    if (restoreStatus == RUNSTAT_EXEC && commandMode.interruptedProcLevel == 0 && getInterruptedRun()) {
        // The EXECUTE text has been handled: the program goes on.
        return executeLine("GO");
    }
    if (fromFile) {
        showRunStatus(RUNSTAT_PROC);
        if (remoteKeyboard(KEYBOARD_POLL, 0) == KEY_ATTENTION) {
            procFlags |= PROCF_PAUSED;
            fromFile = false;
        }
    }
    if (!fromFile) {
        if (procFlags & PROCF_PAUSED)
            showRunStatus(RUNSTAT_PROC);
        std::string typed;
        typed.swap(lineToCorrect);
        int key;
        for (;;) {
            key = readKeyboardLine(line, COMMAND_LINE_CAPACITY + 1, restoreStatus,
                                   typed.empty() ? nullptr : typed.c_str());
            if (key != 100)
                break;
            showCommandHelp(line);
            // The line stands again for editing when it begins with a character.
            typed = static_cast<unsigned char>(line[0]) >= ' ' ? line : "";
        }
        if (key < 0) {
            // The end of the input ends the session as SYSTEM does; a
            // procedure stopped on an error, or a last line that failed, is
            // no success.
            bool failed = (paused && procLevel > 0) || lastErrorShown != 0;
            exitCode = failed ? EXIT_INPUT_ENDED_ON_ERROR : 0;
            mainActionCode = MAIN_EXIT;
            return LEAVE;
        }
        bool reloaded = false;
        int error = editReloadCheck(key == 0 && line[0] == 0, &reloaded);
        if (error)
            return failed(error);
        if (reloaded)
            return READ_NEXT;
        lastLineRead = line;
        return executeLine(line);
    }
    ProcEntry* entry = procStack;
    for (;;) {
        int r = readTextLine(entry->handle, line, COMMAND_LINE_CAPACITY + 1);
        if (r < 0)
            return failed(-r);
        if (r == 1 && line[0] == 0) {
            endProcedureLevel();
            return READ_NEXT;
        }
        if (r == 0)
            continue;
        break;
    }
    entry->lines++;
    // The line is echoed as its own level says, though the level may end
    // below before the line runs (the EDIT reload's last line is echoed too).
    const bool echo = commandMode.commandFlags == 0;
    // Read ahead: when nothing follows, the level ends before this line
    // runs (so a last RUN runs at the outer level), unless the line chains
    // to another procedure.
    int64_t here = qkSeek(entry->handle, 0, 1);
    char ahead[8];
    int next;
    do
        next = readTextLine(entry->handle, ahead, 3);
    while (next == 0);
    qkSeek(entry->handle, here, 0);
    if (next == 1 && ahead[0] == 0 && strncasecmp(line, "PROC ", 5) != 0)
        endProcedureLevel();
    lastLineRead = line;
    // The echo shows the line whole, on as many bottom rows as it takes.
    if (echo)
        showInputText(line, false, 1);
    if (line[0] == ':') {
        // A label: the piece after ":" is not executed.
        char* p = line + 1;
        while (*p && !strchr(" ,;:!", *p))
            p++;
        while (*p == ' ')
            p++;
        if (!*p && !echo)
            return READ_NEXT;
        if (!*p) {
            consoleScrollUp();
            return READ_NEXT;
        }
        memmove(line, p, strlen(p) + 1);
    }
    return executeLine(line);
}

}  // namespace

#ifdef ZV_CHECK_INVARIANTS
void checkCommandLoop()
{
    ZV_INVARIANT(procLevel <= PROC_LEVELS_MAX);
    ZV_INVARIANT(!procStack || procFileHandle == procStack->handle);
    for (const InterruptedRun* run = getInterruptedRun(); run; run = run->next) {
        int status = run->status;
        ZV_INVARIANT(status == RUNSTAT_ATTN || status == RUNSTAT_ERROR || status == RUNSTAT_PAUSE ||
                     status == RUNSTAT_STEP || status == RUNSTAT_EXEC);
    }
}
#endif

void runCommandMode()
{
    // A run handing back ends the timing of its last clause here.
    profileRunEnded();
    if (!commandWork)
        commandWork = ZV_NEW CommandWork;
    ZV_ASSERT(commandWork);
    restoreStatus = getRunStatus();
    Step step = READ_NEXT;
    // The text of a SORT or INDEX that failed, for its error's log line:
    // logging the line releases it.
    std::string utilityText;
    if (mainActionCode == MAIN_UTILITY_DONE) {
        utilityText = commandText ? commandText : "";
        logCommandLine();
        restoreStatus = getInterruptedRun() ? getInterruptedRun()->status : 0;
        if (getRunStatus() == RUNSTAT_ERROR && commandResult) {
            // The utility failed: its error is reported as a command's.
            if (t.curpcb)
                t.curpcb->onTable[ON_ERR_SLOT] = static_cast<int16_t>(commandResult);
            step = failed(commandResult, utilityText.c_str());
            commandResult = 0;
        } else {
            setRunStatus(restoreStatus);
            step = READ_NEXT;
        }
    } else {
        step = enterAfterRun();
    }
    if (step != LEAVE)
        mainActionCode = MAIN_COMMAND;
    for (;;) {
        checkCommandLoop();
        switch (step.kind) {
        case LEAVE:
            commandMode.argumentText[0] = 0;
            if (mainActionCode == MAIN_RUN || mainActionCode == MAIN_GO || mainActionCode == MAIN_GO_END)
                commandMode.autoLine = 0;
            return;
        case PROCESS_TEXT:
            step = commandText ? classify() : READ_NEXT;
            // A line that worked, or a run that starts or goes on, leaves no
            // earlier error in the status line.
            if (step == READ_NEXT || (step == LEAVE && (mainActionCode == MAIN_RUN || mainActionCode == MAIN_GO ||
                                                        mainActionCode == MAIN_GO_END)))
                clearStatusError();
            // A command that dropped the stopped run (CLEAR, LOAD) leaves
            // the prompt READY rather than the run's ERROR or ATTN; an
            // EXECUTE text that did so has no run to go back to.
            if (!getInterruptedRun() && (restoreStatus == RUNSTAT_ERROR || restoreStatus == RUNSTAT_ATTN ||
                                         restoreStatus == RUNSTAT_PAUSE || restoreStatus == RUNSTAT_STEP ||
                                         restoreStatus == RUNSTAT_SYSERR || restoreStatus == RUNSTAT_EXEC)) {
                restoreStatus = RUNSTAT_READY;
                commandMode.commandFlags &= ~CMDF_EXECUTE;
            }
            showProgramChanged();
            break;
        case ERROR_PATH:
            step = errorPath(step.error, step.failedText);
            break;
        case READ_NEXT:
            if (mainActionCode != MAIN_COMMAND) {
                step = LEAVE;
                break;
            }
            step = commandText ? PROCESS_TEXT : readLine();
            break;
        }
    }
}

void commandHelpTopic(const char* line, char* topic, size_t size)
{
    while (*line == ' ')
        line++;
    char piece[COMMAND_LINE_CAPACITY + 1];
    int pieceLength = firstPiece(line, piece, sizeof piece);
    const char* word = nullptr;
    if (isdigit(static_cast<unsigned char>(line[0]))) {
        int digits = 0;
        while (isdigit(static_cast<unsigned char>(line[digits])))
            digits++;
        long number = strtol(line, nullptr, 10);
        if (digits <= 5 && number >= 1 && number <= 99999 && pieceLength == digits)
            word = numberedLineStatement(line + digits);
    } else if (!line[0]) {
        // The error the status line shows, also after Escape cleared the
        // line that failed.
        long shown = strtol(statusLineSettings().texts[STATUS_SLOT_ERROR], nullptr, 10);
        if (shown > 0)
            snprintf(topic, size, "ERR%04ld", shown);
        else
            snprintf(topic, size, "CMDMENU");
        return;
    } else if (pieceLength == 1 && isalpha(static_cast<unsigned char>(piece[0])) && line[1] == ':' && line[2] == 0) {
        word = commandTable[CMDI_CHDIR];   // a drive letter alone changes the drive
    } else if (int index = commandIndexOf(piece, &pieceLength)) {
        word = commandTable[index];
    } else if (isChdirAbbreviation(piece)) {
        word = commandTable[CMDI_CHDIR];
    } else {
        int cursor = 0;
        int statement = lookupStatementWord(line, &cursor);
        if (statement > 0)
            word = statementTable[statement];
    }
    if (word)
        snprintf(topic, size, "%s", word);
    else if (strncmp(piece, "ERR", 3) == 0 && pieceLength == 7)
        snprintf(topic, size, "%s", piece);
    else
        snprintf(topic, size, "UNRECOGNIZED");
}

int readProcedureInput(uint8_t* byte)
{
    if (!procFileHandle)
        return 0;
    return qkRead(procFileHandle, byte, 1) == 1 ? 1 : 0;
}

void installCommandHooks()
{
    installFileCommandHooks();
    compilerHooks.interruptedRunPlace = interruptedRunPlace;
}
