// progline.cpp - the commands on the lines of the current program: RUN and
// its options, GO, LIST (ranges, search, replace, files) and DEL.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command/cmdmode.h"
#include "command/command.h"
#include "command/watchcmd.h"
#include "compiler/keywords.h"
#include "compiler/objcode.h"
#include "compiler/pcb.h"
#include "compiler/progfile.h"
#include "compiler/statement.h"
#include "compiler/watches.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/errors.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "files/ufcb.h"
#include "interp/printers.h"
#include "interp/run.h"
#include "link/keycodes.h"
#include "link/keyrequests.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "link/statusline.h"

// Reads the argument of a program-line command, then either sets up a run or works through the
// program's chain of lines. executeCommand9 picks the handler by command index and turns its error
// code negative; 1 tells the caller that a run is to start, 0 that the command is finished. RUN
// and GO share readRunOptions, which changes runFlags, traceDataFlags and the program's current
// line, and they leave the kind of run in mainActionCode. LIST and DEL share parseListArguments,
// which fills a ListRequest before a line is listed or removed. Lines are linked by index through
// lineptr[].next, starting at firstLine.
uint8_t traceDataFlags = 0;
// Set by option code 111 and cleared by 112. RUN zeroes runFlags and traceDataFlags but leaves
// this as it is.
uint8_t stepScreenRestore = 0;

namespace {

// The words of an argument: split at blanks and commas outside quotes.
std::vector<std::string> splitWords(const char* text, int* error)
{
    // A word is never empty, so callers may look at word[0] without a test. The quotes stay in the
    // word, which lets the caller tell "100" in quotes from the number 100. *error is written on
    // an open quote alone, so the caller must zero it first.
    std::vector<std::string> words;
    const char* s = text;
    for (;;) {
        while (*s == ' ' || *s == ',')
            s++;
        if (!*s)
            break;
        std::string word;
        while (*s && *s != ' ' && *s != ',') {
            // A quoted part belongs to the word around it: ~"a, b" is one word, with its blank and
            // comma kept. The other kind of quote inside it is plain text.
            if (*s == '"' || *s == '\'') {
                char quote = *s;
                word += *s++;
                while (*s && *s != quote)
                    word += *s++;
                if (!*s) {
                    *error = ERR_OPEN_QUOTE;
                    return words;
                }
                word += *s++;
                continue;
            }
            word += *s++;
        }
        words.push_back(word);
    }
    return words;
}

bool allDigits(const std::string& w)
{
    // Without this test an empty string would pass as a number. A start such as ":3" has an empty
    // line part and so goes to the label search.
    if (w.empty())
        return false;
    // isdigit takes an unsigned char value; a plain char above 127 may be negative and is outside
    // its domain.
    for (char c : w)
        if (!isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// A range bound written as digits. A number past every line number stays
// past them: cut to 32 bits it could name a line (4294967306 is 10).
int32_t boundNumber(const char* digits)
{
    long number = 0;
    // Reading ends at the first character that is no digit, so "50-" gives 50. The cap is applied
    // at each digit, so number * 10 never exceeds 10000000 and cannot overflow, however many
    // digits follow.
    for (const char* s = digits; isdigit(static_cast<unsigned char>(*s)); s++)
        number = std::min(number * 10 + (*s - '0'), 1000000L);
    return static_cast<int32_t>(number);
}

// The line index of the label's line, or -1.
int findLabelLine(pcb* program, const std::string& label)
{
    // The walk follows the next links and not the table order, because delCommand leaves deleted
    // entries in the table, merely unlinked. With the same label on two lines, the first in
    // program order wins. The lengths are compared first, so that a label that merely begins like
    // the wanted one does not match.
    for (int i = program->firstLine; i >= 0 && i < program->lineCount; i = program->lineptr[i].next) {
        const uint8_t* text;
        int length;
        if (getLineLabel(program, i, &text, &length) && static_cast<size_t>(length) == label.size() &&
            strncasecmp(reinterpret_cast<const char*>(text), label.c_str(), label.size()) == 0)
            return i;
    }
    return -1;
}

// A start line for RUN or GO: a line number or a label, then an optional
// ":" clause number.
int setStartLine(pcb* program, const std::string& word)
{
    std::string reference = word, clausePart;
    size_t colon = word.find(':');
    if (colon != std::string::npos) {
        reference = word.substr(0, colon);
        clausePart = word.substr(colon + 1);
    }
    int index;
    if (allDigits(reference)) {
        linetbl* found;
        index = findLine(program, boundNumber(reference.c_str()), &found);
    } else {
        // The label search reads the lines' labels, so source still lying in the file is loaded
        // first. A line number is found without it.
        if (program->stateFlags & STATE_SOURCE_IN_FILE)
            loadProgramSource(program);
        index = findLabelLine(program, reference);
    }
    if (index < 0) {
        // The status line's line field names a missing line number.
        if (allDigits(reference))
            setStatusLine(nullptr, boundNumber(reference.c_str()), 0);
        return ERR_LINE_NOT_FOUND;
    }
    int offset = 0;
    // "120" and "120:" both leave the offset at 0, the beginning of the line.
    if (!clausePart.empty()) {
        int clause = boundNumber(clausePart.c_str());
        if (clauseOffset(&program->lineptr[index], clause, &offset) != 0)
            return ERR_NO_SUCH_CLAUSE;
    }
    // currentClause takes the offset that clauseOffset worked out, not the clause number typed.
    // goCommand fills it from run->offset in the same sense.
    program->currentLine = static_cast<int16_t>(index);
    program->currentClause = static_cast<int16_t>(offset);
    return 0;
}

// "." and a line reference (a line number or a label, then an optional ":"
// and clause number): the run stops there once, with the status STEP, and
// the break is gone. A break already at that place stays as it is. The run
// goes as far as the break: STEP given before it is cleared.
int setOneShotBreak(pcb* program, const char* reference)
{
    int used = 0;
    int32_t line = 0, clause = 0;
    int error = parseLineReference(program, reference, false, &used, &line, &clause);
    if (error)
        return error;
    // The whole reference must be used up: characters left behind it are an error, as is a
    // reference that yields no line.
    if (line == 0 || reference[used])
        return ERR_EXTRA_TEXT;
    if (!findBreakLine(program, line, clause, false)) {
        BreakLine* entry = ZV_NEW BreakLine;
        if (!entry)
            return ERR_OUT_OF_MEMORY;
        entry->line = line;
        entry->clause = clause;
        entry->oneShot = 1;
        // The new break goes to the head of the program's list, which holds it from here on.
        entry->next = program->lineStops;
        program->lineStops = entry;
    }
    // This is done even when the break was already there. A STEP that comes after the break on the
    // same command sets the flag again.
    runFlags &= static_cast<uint8_t>(~RUN_ATTENTION);
    return 0;
}

// Reads the RUN and GO options from text.
int readRunOptions(pcb* program, const char* text, bool isGo)
{
    // The words take effect one by one from left to right, so their order matters, and an error
    // returns with the earlier words already applied. Callers that need the old start line back
    // must save it, as goCommand does.
    int error = 0;
    std::vector<std::string> words = splitWords(text, &error);
    if (error)
        return error;
    bool startGiven = false;
    for (size_t w = 0; w < words.size(); w++) {
        const std::string& word = words[w];
        if (word[0] == '>') {
            if (isGo)
                return ERR_GO_REDIRECT;
            // ">" alone or ">>" alone: the name is the next word.
            std::string reference = word;
            if (word.find_first_not_of('>') == std::string::npos && w + 1 < words.size())
                reference += words[++w];
            // The redirect file in use is closed before the new one is opened. The reference keeps
            // its ">" or ">>" when it goes to openFileRef.
            closeRedirectFile();
            int used, handle;
            error = openFileRef(reference.c_str(), &used, &handle);
            if (error)
                return error;
            setRedirectFile(handle);
            continue;
        }
        if (word[0] == '.') {
            error = setOneShotBreak(program, word.c_str() + 1);
            if (error)
                return error;
            continue;
        }
        int length = 0;
        int option = lookupKeyword(word.c_str(), commandOptionTable, commandOptionTableLetters, &length);
        // The lookup must cover the whole word: if it matches just TRACE in TRACER, the word goes
        // on to be read as a start label. A word beginning with a digit is a line reference
        // whatever the lookup finds. A label spelled exactly like an option is taken as the
        // option.
        if (!isdigit(static_cast<unsigned char>(word[0])) && option && length == static_cast<int>(word.size())) {
            switch (commandOptionTableCodes[option]) {
            case 60:   // SOURCE
                // SOURCE changes a trace that is already on into a listing of labels; with no
                // TRACE before it, it does nothing.
                if (runFlags & RUN_TRACE)
                    runFlags = static_cast<uint8_t>((runFlags | RUN_LIST_LABELS) & ~RUN_TRACE);
                break;
            case 62: traceDataFlags |= 0x3E; break;                         // DATA
            case 70: runFlags |= RUN_TRACE; break;                          // TRACE
            case 71: runFlags &= static_cast<uint8_t>(~(RUN_TRACE | RUN_TO_PRINTER)); break;   // NOTRACE
            case 72: traceDataFlags &= static_cast<uint8_t>(~0x3E); break;  // NODATA
            case 74: runFlags |= RUN_HOOK; break;                           // COUNT
            case 75: runFlags &= static_cast<uint8_t>(~RUN_HOOK); break;    // NOCOUNT
            case 77: runFlags |= RUN_ATTENTION; break;                      // STEP
            // Drops the run and trace options given before it: STEP RUN TRACE leaves just
            // RUN_TRACE set.
            case 78: runFlags = 0; traceDataFlags = 0; break;               // RUN
            case 79: runFlags &= static_cast<uint8_t>(~RUN_ATTENTION); break;   // NOSTEP
            case 80:                                                        // PRINT
                // PRINT looks at what is switched on so far. TRACE PRINT sends the trace to the
                // printer, while PRINT TRACE leaves RUN_TO_PRINTER off. For data, DATA PRINT gives
                // 0x3E | 0x40 = 0x7E.
                if (runFlags & RUN_TRACE)
                    runFlags |= RUN_TO_PRINTER;
                if (traceDataFlags & 0x3E)
                    traceDataFlags |= 0x40;
                break;
            case 90:                                                        // PROC
                // Input from a procedure can be asked for just while a procedure is active, that
                // is, with procLevel above its zero state.
                if (procLevel == 0)
                    return ERR_NO_PROCEDURE_FILE;
                runFlags |= RUN_PROC_INPUT;
                break;
            case 111: stepScreenRestore = 1; break;
            case 112: stepScreenRestore = 0; break;
            default: return ERR_BAD_STATEMENT_FORM;
            }
            continue;
        }
        // What is no option must be the start line, and a command may name one start.
        if (startGiven)
            return ERR_BAD_STATEMENT_FORM;
        int r = setStartLine(program, word);
        if (r)
            return r;
        startGiven = true;
    }
    return 0;
}

// RUN and GO call this after their options were accepted, so a refused command changes neither the
// run status nor the hint nor the paused state of a procedure.
void finishRunStart()
{
    setRunStatusWithText(RUNSTAT_RUN);
    // The message field tells how a running program is stopped; the prompt
    // takes the hint back when the run stops.
    setStatusText(nullptr, RUN_HINT);
    procFlags &= static_cast<uint8_t>(~PROCF_PAUSED);
}

// CMDI_RUN starts with all run and trace options off, while CMDI_INTERNAL_RUN keeps those already
// set and adds its own. Without a start word the program's current line is left as it stands. The
// screen side is told about stepping after the options are read, because STEP, NOSTEP and a
// one-shot break all change RUN_ATTENTION.
int runCommand(CommandLine& line, int index, const char* argument)
{
    pcb* program = t.curpcb;
    if (index == CMDI_RUN) {
        runFlags = 0;
        traceDataFlags = 0;
    }
    if (!program || program->firstLine < 0 || program->lineCount == 0)
        return ERR_RUN_EMPTY_PROGRAM;
    mainActionCode = MAIN_RUN;
    int error = readRunOptions(program, argument, false);
    // mainActionCode was set ahead of the options, so a failure must put it back, or the main loop
    // would be left with a run to start.
    if (error) {
        mainActionCode = MAIN_COMMAND;
        return error;
    }
    // Without stepping the screen side puts the program's screen in front
    // of the console and gives it the keys.
    remoteProgramControl(runFlags & RUN_ATTENTION);
    finishRunStart();
    program->listNext = -3;
    // The console scrolls for a typed RUN, not for one that comes from another source or for the
    // internal run.
    if (index == CMDI_RUN && (commandMode.commandFlags == 0 || (commandMode.commandFlags & CMDF_TYPED)))
        consoleScrollUp();
    logCommandLine(line);
    return 0;
}

// GO, or the resumption of a step (stepping): GO typed as a word under STEP
// takes its options afresh; the empty line and the debugger's step keep
// those the step left.
int goCommand(CommandLine& line, const char* argument, bool stepping)
{
    pcb* program = t.curpcb;
    InterruptedRun* run = getInterruptedRun();
    if (getCommandState() != COMMAND_INTERRUPTED || !program)
        return ERR_GO_NOT_INTERRUPTED;
    const char* s = argument;
    while (*s == ' ')
        s++;
    // The current place is kept for two uses: to put it back when an option is wrong, and to see
    // afterwards whether the options named a new start.
    int16_t savedLine = program->currentLine, savedClause = program->currentClause;
    bool startGiven = false;
    // END must stand as a word by itself: a label such as ENDING goes to the options below. Under
    // END no options are read.
    if (strncasecmp(s, "END", 3) == 0 && (s[3] == 0 || s[3] == ' ')) {
        mainActionCode = MAIN_GO_END;
    } else {
        mainActionCode = MAIN_GO;
        // The run status has to be tested here, before the interrupted run's status is put in its
        // place further down.
        if (!stepping && getRunStatus() == RUNSTAT_STEP) {
            runFlags = 0;
            traceDataFlags = 0;
        }
        int error = readRunOptions(program, s, true);
        if (error) {
            mainActionCode = MAIN_COMMAND;
            program->currentLine = savedLine;
            program->currentClause = savedClause;
            return error;
        }
        startGiven = program->currentLine != savedLine || program->currentClause != savedClause;
    }
    // This value stays when there is no interrupted run on record; the command line is then logged
    // at the end like that of an ordinary GO.
    int status = RUNSTAT_ERROR;
    if (run) {
        status = run->status;
        setRunStatus(run->status);
        // Unless the options moved the start, the run goes on from the place where it was
        // interrupted.
        if (!startGiven) {
            program->currentLine = run->line;
            program->currentClause = run->offset;
        }
        // The saved screen passes from the run record to the console before the restore is asked
        // for, so the console holds it once the record is deleted. A screen the console already
        // holds is not replaced.
        SavedScreen* screen = run->screen;
        if (screen && !consoleUfcb.ufssave)
            consoleUfcb.ufssave = screen;
        remoteScreenCommand(&consoleUfcb, SCREEN_RESTORE);
        // The program's output goes on where it stopped, so that an input
        // behind a prompt starts behind it again.
        if (run->outputPosition >= 0)
            consoleUfcb.ufoutpos = static_cast<int16_t>(run->outputPosition);
        // The caret is one number, row * 256 + column: 1290 is row 5, column 10. A negative value
        // means that no position was kept.
        if (run->caret >= 0)
            remoteScreenPlace(&consoleUfcb, SCREEN_PLACE_CURSOR, RowCol(run->caret / 256, run->caret % 256));
        // Interrupted runs form a chain. The next one must be made current before this record is
        // deleted, as the link is in the record.
        setInterruptedRun(run->next);
        ZV_DELETE(run);
    }
    finishRunStart();
    commandMode.commandFlags &= ~CMDF_EXECUTE;
    // After EXEC or STEP the command line is released without being logged. The status comes from
    // the local copy, since the run record is gone by now.
    if (status == RUNSTAT_EXEC || status == RUNSTAT_STEP)
        releaseCommandLine(line);
    else
        logCommandLine(line);
    return 0;
}

// ---- LIST and DEL ----------------------------------------------------------------------

struct SearchString {
    // Already in capitals when caseBlind is set: containsText and replaceText fold the line alone,
    // so a lower-case letter here would never match.
    std::string text;
    bool caseBlind;
    // Set by "~" before the opening quote: the line is listed if the text is absent.
    bool mustNotOccur;
};

bool containsText(const std::string& line, const SearchString& search)
{
    if (!search.caseBlind)
        return line.find(search.text) != std::string::npos;
    std::string upper = line;
    for (char& c : upper)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return upper.find(search.text) != std::string::npos;
}

// Replaces every occurrence; false when the line grows beyond 800 characters.
bool replaceText(std::string& line, const SearchString& search, const std::string& replacement)
{
    std::string result;
    // at moves along the original line, so inserted text is not searched again: replacing "a" by
    // "aa" in "aba" gives "aabaa" and ends.
    size_t at = 0;
    for (;;) {
        size_t found;
        if (search.caseBlind) {
            // Folding goes byte by byte and keeps the length, so a position found in the capitals
            // is the same position in the line itself.
            std::string upper = line;
            for (char& c : upper)
                c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            found = upper.find(search.text, at);
        } else {
            found = line.find(search.text, at);
        }
        // An empty search text would be found at once without moving at forward, and the loop
        // would not end.
        if (found == std::string::npos || search.text.empty())
            break;
        result += line.substr(at, found - at) + replacement;
        at = found + search.text.size();
    }
    result += line.substr(at);
    // The length is checked before the result is stored, so on false the caller's line is
    // unchanged.
    if (result.size() > COMMAND_LINE_CAPACITY)
        return false;
    line = result;
    return true;
}

// The result of parsing, which listLines and delCommand then just read. DEL makes use of the
// bounds alone. Special cases are carried by negative numbers: -1 in renumberTo means that no
// renumbering was asked for.
struct ListRequest {
    // At most two numbers; a label is turned into its line's number before it is stored here.
    std::vector<int32_t> bounds;
    // Up to three, and a line must satisfy each of them. When a replacement is given there is
    // exactly one.
    std::vector<SearchString> searches;
    std::string replacement;
    bool hasReplacement = false;
    // Set by the replace keyword; the next quoted word is then the replacement and not another
    // search.
    bool replaceWanted = false;
    bool fromKeys = false;
    bool clauses = false;
    int pages = 0;
    int renumberTo = -1;   // -2: after the program's last line
    int dashRange = 0;     // -1 "-n", 1 "n-"
    // Keeps its leading ">" or ">>", which openFileRef gets along with the name.
    std::string destination;
    std::string programFile;   // "<" name: the lines of that program file are listed
    bool labelBound = false;
    std::vector<std::string> labels;
    bool toPrinter = false;    // PRINT or a printer name after ">"
    bool noEject = false;      // SKIP or NOEJECT: no form feed at the end
    std::string printerName;   // the printer named after ">", else the default one
};

// Compares the beginning alone, so a name with options behind the colon, such as "PRN:/10", counts
// too.
bool isPrinterName(const std::string& name)
{
    for (const char* device : {"PRN:", "WIN:", "PREVIEW:", "DIRECT:"})
        if (strncasecmp(name.c_str(), device, strlen(device)) == 0)
            return true;
    return false;
}

// Each word is tried against the forms in a fixed order: dash ranges, numbers, symbols, quoted
// strings, keywords, and last of all labels. For DEL everything but plain numbers is refused
// before the symbols are reached.
int parseListArguments(pcb* program, const char* argument, bool isDel, ListRequest& r)
{
    int error = 0;
    std::vector<std::string> words = splitWords(argument, &error);
    if (error)
        return error;
    for (size_t i = 0; i < words.size(); i++) {
        const std::string& w = words[i];
        if (w == "-p" || w == "-P") {
            if (isDel)
                return ERR_BAD_STATEMENT_FORM;
            r.pages++;
            continue;
        }
        // "-n" and "n-" ask for a screenful; two bounds are two words, so
        // "10-20", or a "-" word after a bound, is no range LIST knows.
        bool dashWord = w.size() > 1 && w.find('-') != std::string::npos &&
                        (w[0] == '-' || isdigit(static_cast<unsigned char>(w[0])));
        if (dashWord) {
            bool screenful = (w[0] == '-' && allDigits(w.substr(1))) ||
                             (w.back() == '-' && allDigits(w.substr(0, w.size() - 1)));
            if (isDel || !screenful || !r.bounds.empty() || r.dashRange)
                return ERR_BAD_STATEMENT_FORM;
            r.dashRange = w[0] == '-' ? -1 : 1;
            r.bounds.push_back(boundNumber(w[0] == '-' ? w.c_str() + 1 : w.c_str()));
            continue;
        }
        if (allDigits(w)) {
            if (r.bounds.size() >= 2 || r.dashRange)
                return ERR_BAD_STATEMENT_FORM;
            r.bounds.push_back(boundNumber(w.c_str()));
            continue;
        }
        if (isDel)
            return ERR_BAD_STATEMENT_FORM;
        if (w == "*") {
            r.fromKeys = true;
            continue;
        }
        if (w[0] == '#') {
            // The first listed line's new number: a line number, so that the
            // lines shown can be entered again.
            if (w.size() == 1) {
                r.renumberTo = -2;
                continue;
            }
            const std::string number = w.substr(1);
            // "#0" and "#123456" are both refused. The length is checked before atoi, so the
            // conversion cannot overflow.
            if (!allDigits(number) || number.size() > 5 || atoi(number.c_str()) < 1)
                return ERR_BAD_STATEMENT_FORM;
            r.renumberTo = atoi(number.c_str());
            continue;
        }
        if (w[0] == '>') {
            if (!r.destination.empty())
                return ERR_PROGRAM_NAME;
            r.destination = w;
            // A bare sign takes the next word as its name: "> OUT" is stored as ">OUT", the same
            // as if written together.
            if (w == ">" || w == ">>") {
                if (i + 1 >= words.size())
                    return ERR_PROGRAM_NAME;
                r.destination += words[++i];
            }
            std::string name = r.destination.substr(r.destination.find_first_not_of('>'));
            // The destination stays filled for a printer as well; listLines looks at toPrinter
            // first and so does not open it as a file.
            if (isPrinterName(name)) {
                r.toPrinter = true;
                r.printerName = name;
            }
            continue;
        }
        if (w[0] == '<') {
            if (!r.programFile.empty())
                return ERR_PROGRAM_NAME;
            r.programFile = w.substr(1);
            if (r.programFile.empty()) {
                if (i + 1 >= words.size())
                    return ERR_PROGRAM_NAME;
                r.programFile = words[++i];
            }
            continue;
        }
        // "~" negates just in front of a quote. Any other word starting with it is looked up as a
        // keyword or label.
        bool negated = w[0] == '~' && w.size() > 1 && (w[1] == '"' || w[1] == '\'');
        const std::string q = negated ? w.substr(1) : w;
        if (q[0] == '"' || q[0] == '\'') {
            std::string text = q.substr(1, q.size() - 2);
            // The replacement may be empty, which removes the found text from the listing, whereas
            // an empty search string is an error.
            if (r.replaceWanted && !r.hasReplacement) {
                r.replacement = text;
                r.hasReplacement = true;
                continue;
            }
            if (text.empty() || r.searches.size() >= 3 || r.hasReplacement)
                return ERR_BAD_STATEMENT_FORM;
            bool blind = q[0] == '\'';
            if (blind)
                for (char& c : text)
                    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            r.searches.push_back({text, blind, negated});
            continue;
        }
        int length = 0;
        int option = lookupKeyword(w.c_str(), commandOptionTable, commandOptionTableLetters, &length);
        // Unlike in readRunOptions, a keyword with a code not handled here is no error yet: it is
        // still tried as a label.
        if (option && length == static_cast<int>(w.size())) {
            int code = commandOptionTableCodes[option];
            if (code == 66) {
                r.clauses = true;
                continue;
            }
            if (code == 83) {
                // Exactly one search string must come before the keyword. As none is accepted
                // after the replacement, searches[0] is there whenever hasReplacement is set.
                if (r.searches.size() != 1)
                    return ERR_BAD_STATEMENT_FORM;
                r.replaceWanted = true;
                continue;
            }
            if (code == 80) {
                r.toPrinter = true;
                continue;
            }
            if (code == 35 || code == 110) {
                // The form feed can be declined just after a printer was chosen, so PRINT or the
                // printer name has to come first.
                if (!r.toPrinter)
                    return ERR_BAD_STATEMENT_FORM;
                r.noEject = true;
                continue;
            }
        }
        // A label bounds the range as a number does.
        if (program->stateFlags & STATE_SOURCE_IN_FILE)
            loadProgramSource(program);
        int index = findLabelLine(program, w);
        if (index < 0)
            return ERR_LINE_NOT_FOUND;
        if (r.bounds.size() >= 2)
            return ERR_BAD_STATEMENT_FORM;
        r.bounds.push_back(program->lineptr[index].lineNumber());
        // Noted because the label was looked up in the current program, and its number says
        // nothing about the lines of a program file.
        r.labelBound = true;
    }
    if (r.replaceWanted && !r.hasReplacement)
        return ERR_BAD_STATEMENT_FORM;
    if (!r.programFile.empty() && (r.labelBound || r.dashRange))
        return ERR_BAD_STATEMENT_FORM;   // a program file's lines are bounded by numbers
    // Equal bounds are accepted and mean one line; "200 100" is refused.
    if (r.bounds.size() == 2 && r.bounds[1] < r.bounds[0])
        return ERR_RANGE_END_BEFORE_START;
    return 0;
}

// The listed text of a line; false on a listing error (in *error).
bool listedText(pcb* program, int index, int32_t offset, int32_t low, int32_t high, std::string& out, int* error)
{
    const uint8_t* source = lineSourceText(program, &program->lineptr[index]);
    if (!source) {
        *error = ERR_SAVED_WITHOUT_SOURCE;
        return false;
    }
    char text[LISTING_SIZE];
    int length = listLine(source + 1, text, sizeof(text), offset, true, low, high, false, false);
    // A negative length is the lister's error code; it is passed on as a positive one.
    if (length < 0) {
        *error = -length;
        return false;
    }
    // Just the line ends at the very end are taken off below. Those between the rows of a long
    // line stay, and listLines splits the text there for the console.
    out.assign(text);
    // The lister ends the line with CR LF; search and replace see the text.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return true;
}

int lastLineNumber(pcb* program)
{
    // The last line of the chain, which need not be the last entry of the table; 0 when the chain
    // is empty.
    int32_t last = 0;
    for (int i = program->firstLine; i >= 0 && i < program->lineCount; i = program->lineptr[i].next)
        last = program->lineptr[i].lineNumber();
    return last;
}

int listLines(pcb* program, const ListRequest& r, bool fromFile);

int listCommand(const char* argument)
{
    pcb* program = t.curpcb;
    ListRequest r;
    int error = parseListArguments(program, argument, false, r);
    if (error)
        return error;
    // A program file is handled before the check on the current program, so an empty current
    // program does not prevent its listing. The program read in belongs to this function and is
    // freed whether or not the listing succeeded.
    if (!r.programFile.empty()) {
        pcb* listed = nullptr;
        error = readProgramForListing(r.programFile.c_str(), &listed);
        if (error)
            return error;
        error = listLines(listed, r, true);
        freeListedProgram(listed);
        return error;
    }
    if (!program || program->firstLine < 0 || program->lineCount == 0)
        return ERR_PROGRAM_HAS_NO_LINES;
    return listLines(program, r, false);
}

// Lists the lines of program (the current one, or a program file's).
int listLines(pcb* program, const ListRequest& r, bool fromFile)
{
    int error = 0;
    // Output goes to a printer, to a file or to the console; a handle of -1 and a null printer
    // together mean the console.
    int handle = -1, mode = 0;
    ufcb* printer = nullptr;
    if (r.toPrinter) {
        error = openCommandOutputFile(r.printerName.empty() ? "PRN:/10" : r.printerName.c_str(), &printer, 1);
        if (error)
            return -error;
    } else if (!r.destination.empty()) {
        int used;
        error = openFileRef(r.destination.c_str(), &used, &handle, &mode);
        if (error)
            return error;
    }
    if (!r.fromKeys)
        setRunStatusField("LIST");
    setRunStatus(RUNSTAT_INVALID);
    // The range: one bound lists that line alone; a "-" range a screenful.
    int32_t low = 1, high = 99999;
    if (r.bounds.size() >= 1)
        low = high = r.bounds[0];
    if (r.bounds.size() == 1 && printer)
        high = 99999;   // on the printer a single line starts a listing to the end
    if (r.bounds.size() == 1 && fromFile && r.renumberTo != -1)
        high = 99999;   // a program file's lines shown renumbered run on to its end
    if (r.bounds.size() == 2)
        high = r.bounds[1];
    if (r.bounds.empty()) {
        low = 1;
        high = 99999;
    }
    // The links run forward only, so the indexes are collected in program order; "-n" needs to
    // walk them backwards.
    std::vector<int> indexes;
    for (int i = program->firstLine; i >= 0 && i < program->lineCount; i = program->lineptr[i].next)
        indexes.push_back(i);
    if (r.dashRange) {
        // A screenful: the lines are counted with the rows their listings take.
        int rows = consoleRows() - 1, width = consoleColumns();
        // Rounds up to whole rows: with 80 columns, 161 characters take (161 + 79) / 80 = 3 rows,
        // and an empty text takes 1. A line that cannot be listed counts 0 rows here; its error is
        // reported when the main loop lists it.
        auto rowsOfLine = [&](int i) {
            std::string text;
            int ignored = 0;
            if (!program->lineptr[i].code || !listedText(program, i, 0, 1, 99999, text, &ignored))
                return 0;
            return text.size() > static_cast<size_t>(width) ? static_cast<int>((text.size() + width - 1) / width) : 1;
        };
        std::vector<int> chosen;
        int used = 0;
        // Claims the rows of a line if they still fit. The loops below call it inside their
        // condition, so for a line within the range a false result means a full screen and ends
        // the choice.
        auto take = [&](int i) {
            int need = rowsOfLine(i);
            if (used + need > rows)
                return false;
            used += need;
            return true;
        };
        if (r.dashRange > 0) {
            for (int i : indexes)
                if (program->lineptr[i].lineNumber() >= low && take(i))
                    chosen.push_back(i);
                else if (program->lineptr[i].lineNumber() >= low)
                    break;
        } else {
            // Goes back from the bound to find the nearest lines before it. Each is inserted at
            // the front, which keeps the listing in ascending order.
            for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
                if (program->lineptr[*it].lineNumber() <= low && take(*it))
                    chosen.insert(chosen.begin(), *it);
                else if (program->lineptr[*it].lineNumber() <= low)
                    break;
        }
        indexes = chosen;
        // The chosen lines lie on one side of the bound, and low and high are still both equal to
        // it. Left so, the main loop would drop all but that one line.
        low = 1;
        high = 99999;
    }
    int32_t offset = 0;
    if (r.renumberTo != -1) {
        int32_t first = -1;
        for (int i : indexes) {
            int32_t n = program->lineptr[i].lineNumber();
            if (n >= low && n <= high) {
                first = n;
                break;
            }
        }
        // With "#" alone the numbering follows the current program, even for lines from a program
        // file: if it ends at 250 and the first listed line is 100, the target is 260 and the
        // offset 160. The same offset is given to the lister for each line, so the gaps between
        // them stay.
        int32_t target = r.renumberTo == -2 ? lastLineNumber(t.curpcb) + 10 : r.renumberTo;
        if (first >= 0)
            offset = target - first;
    }
    bool toConsole = handle < 0 && !printer;
    if (toConsole && (commandMode.commandFlags == 0 || (commandMode.commandFlags & CMDF_TYPED)))
        consoleScrollUp();   // the LIST line itself stays above the listing
    startListing();
    int lastListed = -1;
    for (int i : indexes) {
        linetbl* entry = &program->lineptr[i];
        int32_t n = entry->lineNumber();
        if (n < low || n > high || !entry->code)
            continue;
        std::string text;
        if (!listedText(program, i, offset, low, high, text, &error))
            break;
        bool wanted = true;
        // Each search must agree: a text that is found passes a plain search and fails a "~" one.
        // The search sees the line as listed, not the stored source.
        for (const SearchString& search : r.searches)
            wanted &= containsText(text, search) != search.mustNotOccur;
        if (!wanted)
            continue;
        // The replacement changes the listed text alone; the program's own line stays as it was.
        if (r.hasReplacement && !replaceText(text, r.searches[0], r.replacement)) {
            error = ERR_LISTING_OVERFLOW;
            break;
        }
        if (printer) {
            error = writeTextRecords(printer, text.data(), static_cast<int>(text.size()), 1);
            if (error)
                break;
        } else if (handle >= 0) {
            text += "\r\n";
            // A write that takes fewer bytes than given counts as a failure too.
            if (qkWrite(handle, text.data(), static_cast<int64_t>(text.size())) != static_cast<int64_t>(text.size())) {
                error = fileOsGetError();
                break;
            }
        } else {
            // A line the lister broke into rows is printed row by row,
            // each on as many rows as it needs.
            size_t from = 0;
            for (;;) {
                size_t end = text.find("\r\n", from);
                consolePrintRows(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
                if (end == std::string::npos)
                    break;
                from = end + 2;
            }
        }
        lastListed = i;
        // The attention key ends the listing without an error, so listNext is still set below and
        // points to the line after the last one shown.
        if (remoteKeyboard(KEYBOARD_POLL, 0) == KEY_ATTENTION)
            break;
    }
    if (handle >= 0)
        qkshareClose(handle);
    if (printer) {
        // A whole program listed ends its page, unless the listing was
        // picked out by search strings or the form feed was declined.
        int after = lastListed >= 0 ? program->lineptr[lastListed].next : 0;
        bool toEnd = lastListed >= 0 && (after < 0 || after >= program->lineCount) && high >= 99999;
        if (!error && !r.noEject && r.searches.empty() && toEnd)
            error = writeTextRecords(printer, "\f", 1, 1);
        // The printer is closed after a failed listing too. An earlier error takes precedence over
        // one from closing.
        int closing = closeCommandOutputFile(&printer);
        if (!error)
            error = closing;
    }
    if (error && mode == 2) {
        // A listing file that LIST made does not stay behind half written.
        int used, none;
        size_t start = r.destination.find_first_not_of('>');
        // The name is passed without its ">" and with "~" in front: ">>OUT" becomes "~OUT". The
        // result of this call is ignored, so the error that stopped the listing is the one
        // returned.
        std::string remove = "~";
        if (start != std::string::npos)
            remove.append(r.destination, start, std::string::npos);
        openFileRef(remove.c_str(), &used, &none);
    }
    // Moves on just for the current program on the console. A listing to a file or printer leaves
    // the place alone, and a program file's lines are about to be freed.
    if (!error && toConsole && lastListed >= 0 && !fromFile)
        program->listNext = program->lineptr[lastListed].next;
    return error;
}

int delCommand(const char* argument, int* position, int argumentAt)
{
    pcb* program = t.curpcb;
    ListRequest r;
    int error = parseListArguments(program, argument, true, r);
    if (error)
        return error;
    if (!program || r.bounds.empty()) {
        *position = argumentAt;
        return ERR_DEL_BOUND_NOT_FOUND;
    }
    int32_t low = r.bounds[0], high = r.bounds.size() == 2 ? r.bounds[1] : r.bounds[0];
    if (r.bounds.size() == 1) {
        linetbl* found;
        if (findLine(program, low, &found) < 0) {
            *position = argumentAt;
            return ERR_DEL_BOUND_NOT_FOUND;
        }
    }
    // The last line kept so far. It does not move when a line is deleted: removing 20 and 30 from
    // 10, 20, 30, 40 links 10 first to 30 and then to 40.
    int16_t previous = -1;
    int i = program->firstLine;
    while (i >= 0 && i < program->lineCount) {
        linetbl* entry = &program->lineptr[i];
        int16_t next = entry->next;
        int32_t n = entry->lineNumber();
        // Stopping here relies on the chain being in ascending order of line numbers.
        if (n > high)
            break;
        if (n < low) {
            previous = static_cast<int16_t>(i);
            i = next;
            continue;
        }
        // Both checks come before the entry is changed, so a refused line stays whole, and the
        // status line shows its number. Lines removed earlier in the same range stay removed.
        int r2 = noteLineChange(i, entry);
        // The interrupted run stands in this line: its next clause would be gone.
        int16_t runClause;
        if (!r2 && runStandsOnLine(program, i, &runClause))
            r2 = ERR_LINE_IN_USE;
        if (r2) {
            setStatusLine(nullptr, n, 1);
            return r2;
        }
        // The error position must not go on pointing to a line that is about to lose its code.
        if (program->resumeLine() == i)
            program->clearErrorPosition();
        if (entry->lineFlags() & LF_REFERENCED) {
            program->editFlags &= static_cast<uint8_t>(~EDIT_PASS_VALID);
            program->editFlags |= EDIT_NUMBERS_CHANGED;
        }
        program->editFlags |= EDIT_LINES_CHANGED;
        // The entry keeps its place in the table, so the indexes of other lines stay valid. The
        // null code marks it as empty, and listLines skips such entries.
        entry->code = nullptr;
        entry->numberAndFlags = (n & 0xFFFFFF) | (0x80 << 24);
        if (previous >= 0)
            program->lineptr[previous].next = next;
        else
            program->firstLine = next;
        i = next;
    }
    if (commandMode.commandFlags == 0 || (commandMode.commandFlags & CMDF_TYPED))
        consoleScrollUp();
    return 0;
}

}  // namespace

// Goes on with the interrupted run as the debugger's step does: no argument, and the options of
// the last step kept. Returns 1 when the run is to go on, else the negative error.
int stepOnCommand(CommandLine& line)
{
    int error = goCommand(line, "", true);
    return error ? -error : 1;
}

// position is where the argument starts in the line. DEL alone is given the pointer, to put it
// back to the argument when a bound is not found.
int executeCommand9(CommandLine& line, int index, int* position)
{
    const char* argument = line.text + *position;
    int argumentAt = *position;
    int error;
    switch (index) {
    case CMDI_RUN:
    case CMDI_INTERNAL_RUN:
        error = runCommand(line, index, argument);
        if (error == 0)
            return 1;
        break;
    case CMDI_GO:
        // GO with an empty command line is the resumption of a step, not a typed GO, and so keeps
        // the options in force.
        error = goCommand(line, argument, line.text[0] == 0);
        if (error == 0)
            return 1;
        break;
    case CMDI_LIST:
        error = listCommand(argument);
        break;
    case CMDI_DEL:
        error = delCommand(argument, position, argumentAt);
        break;
    default:
        error = ERR_NOT_A_STATEMENT;
        break;
    }
    return error ? -error : 0;
}
