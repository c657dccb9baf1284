// watchcmd.cpp - BREAK and DISPLAY: the requests that fill a program's line
// stops, variable stops and displayed variables, the table of recorded
// requests replayed when a program of a matching name is loaded, and the
// syntax of line and variable references.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "command/cmdmode.h"
#include "command/command.h"
#include "command/watchcmd.h"
#include "compiler/pcb.h"
#include "compiler/progfile.h"
#include "compiler/statement.h"
#include "compiler/watches.h"
#include "compiler/work.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkuser.h"

namespace {

// The longest target word and variable reference taken; longer ones are
// refused.
constexpr size_t TARGET_LIMIT = 520;
// For an array element the limit includes the "MAT " put in front of the name, which leaves 96
// characters for the name itself.
constexpr size_t VARIABLE_LIMIT = 100;
constexpr int PATTERN_LIMIT = 512;

// The NUL counts as an end too, so loops that run until endsWord stop at the end of the string
// without a test of their own. The unsigned cast keeps bytes above 127 from comparing as negative,
// which would make them end a word.
bool endsWord(char c)
{
    return static_cast<unsigned char>(c) <= ' ' || c == ',';
}

// Tests just the start of the word, so PRINTER passes for PRINT as well.
bool startsWithNoCase(const std::string& word, const char* prefix)
{
    return strncasecmp(word.c_str(), prefix, strlen(prefix)) == 0;
}

bool containsNoCase(const char* text, const char* part)
{
    // The loop compares once more at the closing NUL before it gives up, so an empty part is found
    // even in an empty text.
    size_t n = strlen(part);
    for (const char* p = text;; p++) {
        if (strncasecmp(p, part, n) == 0)
            return true;
        if (!*p)
            return false;
    }
}

// A word up to a blank, comma or control character; within parentheses
// blanks and commas belong to the word, so "A(2, 3)" is one word.
std::string takeWord(const char*& s)
{
    std::string word;
    int depth = 0;
    while (*s && (depth > 0 ? static_cast<unsigned char>(*s) >= ' ' : !endsWord(*s))) {
        // Depth counts open parentheses and doesn't drop below zero: a closing one without a
        // partner is kept as an ordinary character. A control character ends the word even within
        // parentheses.
        if (*s == '(')
            depth++;
        else if (*s == ')' && depth > 0)
            depth--;
        word += *s++;
    }
    return word;
}

void skipSeparators(const char*& s)
{
    // The test for the NUL has to come first, because endsWord accepts it and the loop would run
    // past the end of the text.
    while (*s && endsWord(*s))
        s++;
}

// The parsed form of one BREAK or DISPLAY command. A handle of 0 means no output file. The strings
// belong to the request, so whatever outlives the command has to make its own copies.
struct WatchRequest {
    bool off = false, all = false, print = false, begin = false;
    int handle = 0;
    bool hasTarget = false;
    std::string target;
    bool patternGiven = false;
    char pattern[PATTERN_LIMIT + 1] = {};
};

// Reads the words of the command into the request. 0 or the error; a file
// opened by ">" is in request.handle either way.
int readWatchWords(bool isBreak, const char* text, WatchRequest& r)
{
    const char* s = text;
    for (;;) {
        skipSeparators(s);
        if (!*s)
            break;
        if (*s == '>') {
            // An output file is for DISPLAY, may be given once, and excludes PRINT. The PRINT
            // branch makes the same test, so the two are refused in either order.
            if (isBreak || r.print || r.handle)
                return ERR_BAD_STATEMENT_FORM;
            int used = 0, handle = -1;
            int error = openFileRef(s, &used, &handle);
            if (error)
                return error;
            // Stored right away, so that an error in a later word still leaves the handle where
            // breakDisplayCommand can find and close it.
            r.handle = handle;
            s += used;
            continue;
        }
        std::string word = takeWord(s);
        if (startsWithNoCase(word, "OFF")) {
            r.off = true;
        } else if (startsWithNoCase(word, "ALL")) {
            r.all = true;
        } else if (startsWithNoCase(word, "PRINT")) {
            if (isBreak || r.print || r.handle)
                return ERR_BAD_STATEMENT_FORM;
            r.print = true;
        } else if (startsWithNoCase(word, "BEGIN")) {
            r.begin = true;
        } else if (startsWithNoCase(word, "-P")) {
            if (r.patternGiven)
                return ERR_BAD_STATEMENT_FORM;
            r.patternGiven = true;
            // takeWord has already consumed the word that starts with -P, so the pattern is read
            // from the text after the separators. splitQuoted does the reading because a quoted
            // pattern may contain blanks, which takeWord would break at.
            skipSeparators(s);
            int used = 0;
            if (splitQuoted(s, &used, r.pattern, sizeof(r.pattern)) != 0)
                return fileOsGetError();
            s += used;
        } else {
            // Whatever is no keyword is the target, and a second such word is an error.
            if (r.hasTarget)
                return ERR_BAD_STATEMENT_FORM;
            r.hasTarget = true;
            // "MAT" and the array's name make one word.
            if (strcasecmp(word.c_str(), "MAT") == 0) {
                // However many separators follow MAT, the target is built with a single blank, as
                // in "MAT A". parseVariableReference passes that text to the dictionary lookup
                // unchanged.
                skipSeparators(s);
                if (*s)
                    word = "MAT " + takeWord(s);
            }
            r.target = word;
            if (r.target.size() > TARGET_LIMIT)
                return ERR_BAD_FORM_NUMBER;
        }
    }
    // The flags add up as 0 or 1, so exactly one of a target, BEGIN and ALL must be given. "OFF"
    // alone gives 0 and is refused, as is "ALL X" with 2.
    if (r.hasTarget + r.begin + r.all != 1)
        return ERR_BAD_STATEMENT_FORM;
    // BREAK takes ALL just together with OFF.
    if (isBreak && r.all && !r.off)
        return ERR_BAD_STATEMENT_FORM;
    // DISPLAY has no BEGIN, and turning a display off takes no destination.
    if (!isBreak && (r.begin || (r.off && (r.print || r.handle))))
        return ERR_BAD_STATEMENT_FORM;
    return 0;
}

// Builds a table entry with its own copies of target and pattern, since the caller's strings end
// with the command. Without a target the copy is an empty string, so code that compares targets
// doesn't meet a null pointer. The entry isn't linked into the table here.
BreakDisplayTable* newTableEntry(const char* pattern, int code, bool all, bool print, bool begin, int handle,
                                 bool hasTarget, const char* target)
{
    auto* entry = ZV_NEW BreakDisplayTable;
    entry->commandCode = code;
    entry->all = all;
    entry->print = print;
    entry->begin = begin;
    entry->fileHandle = handle;
    entry->hasTarget = hasTarget;
    entry->target = ZV_STRDUP(hasTarget ? target : "");
    entry->pattern = ZV_STRDUP(pattern);
    if (!entry->target || !entry->pattern) {
        // The caller still holds this handle, so the entry lets go of it before it is deleted.
        entry->fileHandle = 0;
        ZV_DELETE(entry);
        return nullptr;
    }
    return entry;
}

int applyBreak(pcb* program, bool off, bool begin, bool hasTarget, const char* target)
{
    if (hasTarget) {
        int used = 0;
        int32_t line = 0, clause = 0;
        int error = parseLineReference(program, target, true, &used, &line, &clause);
        if (error)
            return error;
        if (line) {
            // With off set the entry is deleted right below, so findBreakLine must hand it back
            // already taken out of the list.
            BreakLine* entry = findBreakLine(program, line, clause, off);
            if (off) {
                if (!entry)
                    return ERR_BAD_FORM_NUMBER;
                ZV_DELETE(entry);
                return 0;
            }
            // Asking for a stop that exists adds no second entry; it turns a one-time stop into a
            // lasting one.
            if (entry) {
                entry->oneShot = 0;
                return 0;
            }
            entry = ZV_NEW BreakLine;
            if (!entry)
                return ERR_OUT_OF_MEMORY;
            entry->line = line;
            entry->clause = clause;
            entry->next = program->lineStops;
            program->lineStops = entry;
            return 0;
        }
        VariableInformation description;
        if (!parseVariableReference(program, &description, target))
            return ERR_BAD_FORM_NUMBER;
        // Passing true removes the stop during the lookup. Finding nothing to remove is an error,
        // whereas setting a stop that is already there is a success that changes nothing.
        if (off)
            return findBreakVariable(program, description, true) ? 0 : ERR_BAD_FORM_NUMBER;
        if (findBreakVariable(program, description, false))
            return 0;
        auto* v = ZV_NEW BreakPointVariable;
        if (!v)
            return ERR_OUT_OF_MEMORY;
        v->copyFrom(description);
        // The snapshot is taken from the variable named by the copied description, so copyFrom has
        // to run first. The stop joins the list once both are done.
        v->takeSnapshot(program);
        v->next = program->variableStops;
        program->variableStops = v;
        return 0;
    }
    if (begin) {
        program->stopAtLine = off ? 0 : 1;
        return 0;
    }
    // BREAK ALL OFF names nothing to remove.
    return ERR_BAD_FORM_NUMBER;
}

// Adds one displayed variable at the head of the program's list, with its destination and a
// snapshot taken now. Returns null without touching the list when memory runs out. After DISPLAY
// ALL many entries share one file handle.
DisplayVariable* newDisplayVariable(pcb* program, const VariableInformation& description, bool print, int handle)
{
    auto* d = ZV_NEW DisplayVariable;
    if (!d)
        return nullptr;
    d->copyFrom(description);
    d->toPrinter = print;
    d->fileHandle = handle;
    d->takeSnapshot(program);
    d->next = program->displayVariables;
    program->displayVariables = d;
    return d;
}

int applyDisplay(pcb* program, bool off, bool all, bool print, int handle, bool hasTarget, const char* target)
{
    if (all) {
        // ALL starts from an empty list in both directions: with OFF that is the whole job, and
        // otherwise it keeps variables displayed earlier from appearing twice.
        freeDisplayVariables(program);
        if (off)
            return 0;
        // Dictionary indexes run from DICT_BASE, not from 0. Empty places, functions and literals
        // are passed over, as they are no variables to show. If memory runs out midway, the
        // entries already added stay.
        for (int index = DICT_BASE; index < DICT_BASE + program->dictEntryCount; index++) {
            dictEntry* entry = program->dictEntryAt(index);
            if (!entry || entry->isFunction() || entry->isLiteral())
                continue;
            VariableInformation description;
            description.setWholeVariable(index);
            if (!newDisplayVariable(program, description, print, handle))
                return ERR_OUT_OF_MEMORY;
        }
        return 0;
    }
    if (!hasTarget)
        return ERR_BAD_FORM_NUMBER;
    VariableInformation description;
    if (!parseVariableReference(program, &description, target))
        return ERR_BAD_FORM_NUMBER;
    // A new request replaces the old one, for instance a file by PRINT.
    bool removed = findDisplayVariable(program, description, true);
    // A missing entry is an error for OFF alone; for a new request it means there was nothing to
    // replace.
    if (off)
        return removed ? 0 : ERR_BAD_FORM_NUMBER;
    dictEntry* entry = description.getEntry(program);
    if (!entry || entry->isFunction())
        return ERR_BAD_FORM_NUMBER;
    return newDisplayVariable(program, description, print, handle) ? 0 : ERR_OUT_OF_MEMORY;
}

} // namespace

// Reads an optional clause suffix such as ":12", for which used is 3 and clause 12. No suffix
// means clause 1 with nothing used. Just a blank, a tab or the end of the text may follow;
// anything else is ERR_EXTRA_TEXT.
int parseClauseSuffix(const char* text, bool bareColonAllowed, int* used, int32_t* clause)
{
    *used = 0;
    *clause = 1;
    char c = text[0];
    if (!c || c == ' ' || c == '\t')
        return 0;
    if (c != ':')
        return ERR_EXTRA_TEXT;
    char after = text[1];
    // A bare colon is accepted after a label, as in "LOOP:", where it marks the word as a label.
    // After a line number it is refused. The clause stays 1.
    if (!after || after == ' ' || after == '\t') {
        if (!bareColonAllowed)
            return ERR_EXTRA_TEXT;
        *used = 1;
        return 0;
    }
    int n = 1;
    int64_t value = 0;
    // n starts behind the colon, so at most nine digits are taken and the value fits in 32 bits. A
    // tenth digit is left unread, and the test below then refuses it.
    while (isdigit(static_cast<unsigned char>(text[n])) && n < 10)
        value = value * 10 + (text[n++] - '0');
    // Digits, and nothing else in the word after them.
    if (n == 1 || (text[n] && text[n] != ' ' && text[n] != '\t'))
        return ERR_EXTRA_TEXT;
    *clause = static_cast<int32_t>(value);
    *used = n;
    return 0;
}

int parseLineReference(pcb* program, const char* text, bool labelNeedsColon, int* used, int32_t* line,
                       int32_t* clause)
{
    *used = 0;
    *line = 0;
    *clause = 0;
    if (isdigit(static_cast<unsigned char>(text[0]))) {
        int n = 0;
        int64_t number = 0;
        while (isdigit(static_cast<unsigned char>(text[n]))) {
            // Nine digits at most, so the number fits in the 32-bit line.
            if (n >= 9)
                return ERR_EXTRA_TEXT;
            number = number * 10 + (text[n++] - '0');
        }
        int suffix = 0;
        int error = parseClauseSuffix(text + n, false, &suffix, clause);
        if (error)
            return error;
        *line = static_cast<int32_t>(number);
        *used = n + suffix;
        return 0;
    }
    int end = 0;
    while (!endsWord(text[end]))
        end++;
    int length = 0;
    while (length < end && text[length] != ':')
        length++;
    // No colon within the word: this leaves the name for the caller to try as a variable.
    if (length == end && labelNeedsColon)
        return 0;
    // The source has to be loaded before findLabel can search it. Loading may report a negative
    // code, which is turned positive to match the other errors returned here.
    if (program->stateFlags & STATE_SOURCE_IN_FILE) {
        int error = loadProgramSource(program);
        if (error)
            return error < 0 ? -error : error;
    }
    int index = findLabel(program, 0, 0, text, length);
    if (index < 0 || index >= program->lineCount)
        return ERR_EXTRA_TEXT;
    int suffix = 0;
    int error = parseClauseSuffix(text + length, true, &suffix, clause);
    if (error)
        return error;
    *line = program->lineptr[index].lineNumber();
    *used = length + suffix;
    return 0;
}

// Turns text into a description of a whole variable or of one array element. "A(2, 3)" looks up
// "MAT A" and gives the subscripts 2 and 3; text without a parenthesis is looked up just as it
// stands. Returns false for a bad form or an unknown name.
bool parseVariableReference(pcb* program, VariableInformation* description, const char* text)
{
    size_t length = strlen(text);
    const char* paren = strchr(text, '(');
    if (!paren) {
        if (length == 0 || length > VARIABLE_LIMIT)
            return false;
        int index = findDictName(program, reinterpret_cast<const uint8_t*>(text), static_cast<int>(length));
        if (!index)
            return false;
        description->setWholeVariable(index);
        return true;
    }
    // Arrays are looked up under their name with "MAT " in front, so the prefix is added before
    // both the length test and the lookup.
    std::string name = "MAT " + std::string(text, static_cast<size_t>(paren - text));
    if (paren == text || name.size() > VARIABLE_LIMIT)
        return false;
    int index = findDictName(program, reinterpret_cast<const uint8_t*>(name.data()), static_cast<int>(name.size()));
    if (!index)
        return false;
    int32_t subscripts[7];
    int count = 0;
    const char* p = paren + 1;
    while (*p == ' ')
        p++;
    if (*p != ')') {
        for (;;) {
            // Each subscript must start with a digit, which rules out signs, variables and
            // expressions. The count is tested before the store, so an eighth subscript is refused
            // instead of written past the array.
            if (!isdigit(static_cast<unsigned char>(*p)) || count == 7)
                return false;
            int64_t value = 0;
            int digits = 0;
            while (isdigit(static_cast<unsigned char>(*p))) {
                // Up to nine digits, so the value fits in 32 bits.
                if (++digits > 9)
                    return false;
                value = value * 10 + (*p++ - '0');
            }
            subscripts[count++] = static_cast<int32_t>(value);
            while (*p == ' ')
                p++;
            if (*p == ',') {
                p++;
                while (*p == ' ')
                    p++;
                // Going back to the top demands another digit, so "A(2,)" is refused. "A()"
                // doesn't enter the loop and is passed on with a count of 0.
                continue;
            }
            if (*p == ')')
                break;
            return false;
        }
    }
    // Nothing may follow the closing parenthesis, not even a blank.
    if (p[1])
        return false;
    description->setElement(index, subscripts, count);
    return true;
}

// The common way in for a command typed now and for a recorded request replayed at load, so both
// behave alike. BREAK makes no use of all, print and handle.
int applyWatchCommand(pcb* program, int code, bool off, bool all, bool print, bool begin, int handle,
                      bool hasTarget, const char* target)
{
    if (code == CMDI_BREAK)
        return applyBreak(program, off, begin, hasTarget, target);
    return applyDisplay(program, off, all, print, handle, hasTarget, target);
}

// Keeps the table in step with the commands: entries that match are removed first, then a request
// without OFF is added. Repeating a request thus replaces its entry instead of adding a second
// one.
void recordBreakDisplayEntry(const char* pattern, int code, bool off, bool all, bool print, bool begin, int handle,
                             bool hasTarget, const char* target)
{
    // link points at the pointer that leads to the current entry, so the first entry is unlinked
    // in the same way as a later one. It moves on just when the entry is kept.
    BreakDisplayTable** link = &breakDisplayTables;
    while (BreakDisplayTable* entry = *link) {
        // OFF removes entries whose pattern contains the given one, so OFF for "PAY" also drops an
        // entry for "PAYROLL". A new request replaces just an equal pattern. Destinations are not
        // compared, which lets DISPLAY to a file take the place of the same DISPLAY with PRINT.
        bool samePattern = off ? containsNoCase(entry->pattern, pattern) : strcasecmp(entry->pattern, pattern) == 0;
        bool matches = samePattern && entry->hasTarget == hasTarget &&
                       (!hasTarget || strcasecmp(entry->target, target) == 0) && entry->commandCode == code &&
                       entry->all == all && entry->begin == begin;
        if (!matches) {
            link = &entry->next;
            continue;
        }
        *link = entry->next;
        ZV_DELETE(entry);
    }
    if (off)
        return;
    BreakDisplayTable* entry = newTableEntry(pattern, code, all, print, begin, handle, hasTarget, target);
    // If memory runs out the request isn't recorded. It still holds for programs it was applied
    // to, but won't be replayed at a later load.
    if (!entry)
        return;
    // New entries go in front, so a replay starts with the latest request.
    entry->next = breakDisplayTables;
    breakDisplayTables = entry;
}

// Replays the recorded requests whose pattern occurs in the program's name. The table holds no OFF
// requests, hence the constant false. The first error ends the replay and is returned, with the
// earlier requests left in effect.
int applyBreakDisplayTables(pcb* program)
{
    for (BreakDisplayTable* entry = breakDisplayTables; entry; entry = entry->next) {
        if (!containsNoCase(program->progname, entry->pattern))
            continue;
        int error = applyWatchCommand(program, entry->commandCode, false, entry->all, entry->print, entry->begin,
                                      entry->fileHandle, entry->hasTarget, entry->target);
        if (error)
            return error;
    }
    return 0;
}

// Adjusts recorded BREAK requests after the program's lines got new numbers; moved maps old
// numbers to new ones. Targets that don't start with a digit, such as labels and variables, are
// left alone because they don't depend on the numbering.
void renumberRecordedBreaks(const pcb* program, const std::unordered_map<int32_t, int32_t>& moved)
{
    for (BreakDisplayTable* entry = breakDisplayTables; entry; entry = entry->next) {
        if (entry->commandCode != CMDI_BREAK || !entry->hasTarget || !isdigit(static_cast<unsigned char>(entry->target[0]))
            || !containsNoCase(program->progname, entry->pattern))
            continue;
        char* rest = nullptr;
        long number = strtol(entry->target, &rest, 10);
        auto found = moved.find(static_cast<int32_t>(number));
        if (found == moved.end())
            continue;
        // rest points behind the digits, so a clause is carried over: with 120 moved to 300,
        // "120:2" becomes "300:2".
        std::string target = std::to_string(found->second) + rest;
        char* copy = ZV_STRDUP(target.c_str());
        // The old text is freed after the copy exists, so a failed allocation leaves the entry
        // with its old target instead of none.
        if (!copy)
            continue;
        ZV_FREE(entry->target);
        entry->target = copy;
    }
}

void freeBreakDisplayTables()
{
    while (BreakDisplayTable* entry = breakDisplayTables) {
        // The head moves on before the delete, because the next pointer is gone with the entry.
        breakDisplayTables = entry->next;
        ZV_DELETE(entry);
    }
}

// Runs a whole command: parse the words, apply them to one or more programs, then update the table
// for later loads. Without a pattern the current program is meant, and it must exist, as its name
// becomes the recorded pattern.
int breakDisplayCommand(int code, const char* argument)
{
    bool isBreak = code == CMDI_BREAK;
    WatchRequest r;
    int error = readWatchWords(isBreak, argument, r);
    int result = 0;
    if (!error) {
        std::string pattern;
        const char* target = r.target.c_str();
        if (!r.patternGiven) {
            pcb* program = t.curpcb;
            result = applyWatchCommand(program, code, r.off, r.all, r.print, r.begin, r.handle, r.hasTarget, target);
            pattern = program->progname;
        } else {
            // If no loaded program matches, the pattern is recorded as typed and the result stays
            // 0, so the request waits for a program loaded later.
            pattern = r.pattern;
            for (pcb* program = programList; program; program = program->next) {
                if (!containsNoCase(program->progname, r.pattern))
                    continue;
                result = applyWatchCommand(program, code, r.off, r.all, r.print, r.begin, r.handle, r.hasTarget,
                                           target);
                // A new request goes to the first matching program and is recorded under that
                // program's full name. OFF goes on through all matches, and the result is that of
                // the last one.
                if (!r.off) {
                    pattern = program->progname;
                    break;
                }
            }
        }
        // OFF clears the table even when the program had nothing to remove, since a recorded
        // request may exist without a stop or display in a loaded program. The error is still
        // returned.
        if (result == 0 || r.off)
            recordBreakDisplayEntry(pattern.c_str(), code, r.off, r.all, r.print, r.begin, r.handle, r.hasTarget,
                                    target);
        error = result;
    }
    // A file opened for a request that failed is closed again (nothing names it).
    if (error && r.handle > 0)
        closeWatchFileIfUnused(r.handle);
    return error;
}
