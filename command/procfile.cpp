// procfile.cpp - procedure files (PROC, SUBPROC, SKIP, PROCERR and the
// level stack), the text-line reader they share with source loads, FILEREF
// operands and the workspace commands AUTO and PROTECT.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "command/cmdmode.h"
#include "command/command.h"
#include "compiler/keywords.h"
#include "compiler/pcb.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/process.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkshare.h"
#include "files/qkuser.h"
#include "files/ufcb.h"
#include "interp/run.h"
#include "link/statusline.h"

// Runs procedure files as a stack of levels, each holding an open file that supplies command
// lines. executeCommand0 is the entry: it hands a command to its handler and turns the handler's
// answer into the command loop's convention. PROC and SUBPROC push a ProcEntry, endProcedureLevel
// pops it, and SKIP moves the file position of the top entry. procStack, procLevel, procFileHandle
// and the level marks in commandMode describe the same stack, so they have to change together.
// readTextLine leaves the file exactly behind the line it returned, and SKIP's seeking relies on
// that.
ProcEntry* procStack = nullptr;
// Follows the handle of the top entry of procStack and is set again whenever a level is pushed or
// popped.
int procFileHandle = 0;
uint8_t procFlags = 0;
// Set by PROCERR REM and cleared by PROCERR STOP or by a PROC started from level 0.
bool procErrorsAsRemarks = false;
bool procArgumentStarred = false;

// ---- reading text lines --------------------------------------------------------------

int continuedLineEnd(const char* text, int length)
{
    // Blanks behind the marker do not count: "A !:  " gives 4, the length up to and including
    // "!:", while a text without the marker gives -1.
    while (length > 0 && text[length - 1] == ' ')
        length--;
    return length >= 2 && text[length - 2] == '!' && text[length - 1] == ':' ? length : -1;
}

// Returns a negative error number, 1 at the end of the file, 0 for an empty line, and otherwise
// the text length plus 1, so "abc" gives 4. The plus 1 keeps a one-character line apart from the
// end of the file. The buffer ends in a zero byte except after a read error.
int readTextLine(int handle, char* buffer, int capacity)
{
    // One buffer serves every caller: what a line did not use is given back
    // to the file before the call returns.
    static uint8_t chunk[80];
    int have = 0, used = 0, length = 0;
    bool atEnd = false, sawAny = false;
    for (;;) {
        if (used == have) {
            int64_t n = qkRead(handle, chunk, sizeof(chunk));
            if (n < 0)
                return -fileOsGetError();
            if (n == 0) {
                atEnd = true;
                break;
            }
            have = static_cast<int>(n);
            used = 0;
        }
        uint8_t c = chunk[used++];
        sawAny = true;
        // Dropping carriage returns lets files with CR LF and with plain LF line ends read alike.
        if (c == 0 || c == '\r')
            continue;
        if (c == '\n') {
            // A row ending in "!:" is joined with the next one. The marker stays in the buffer and
            // only the blanks after it go, so "A !:  " followed by "B" becomes "A !:B".
            int end = continuedLineEnd(buffer, length);
            if (end >= 0) {
                length = end;
                continue;
            }
            break;
        }
        if (c == 26)
            break;
        if (c == '\t') {
            // A tab becomes eight blanks whatever its column, fewer when the buffer fills up.
            for (int i = 0; i < 8 && length < capacity - 1; i++)
                buffer[length++] = ' ';
        } else {
            buffer[length++] = static_cast<char>(c);
        }
        // One byte stays free for the closing zero. A longer line is cut here, and its rest comes
        // back as the next line.
        if (length >= capacity - 1)
            break;
    }
    // The offset is negative: with 80 bytes read and the line ending after 30, the file goes back
    // by 50. Without this the next call, or a SKIP that asks for the position, would miss those
    // bytes.
    if (used < have)
        qkSeek(handle, used - have, 1);
    buffer[length] = 0;
    if (atEnd && length == 0 && !sawAny)
        return 1;
    if (length == 0)
        return atEnd ? 1 : 0;
    // One character is always left, so a line of blanks comes back as a single blank and not as an
    // empty line.
    while (length > 1 && buffer[length - 1] == ' ')
        buffer[--length] = 0;
    return length + 1;
}

// Returns the length of the command without its "!" comment and the blanks before it: "LOAD A  !
// x" gives 6. A "!" inside quotes is text, and a doubled quote closes and reopens the string, so
// it needs no case of its own. Without a comment the result is the length less trailing blanks.
int findCommentStart(const char* text)
{
    char quote = 0;
    int i = 0;
    for (; text[i]; i++) {
        char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '!') {
            break;
        }
    }
    while (i > 0 && text[i - 1] == ' ')
        i--;
    return i;
}

// ---- FILEREF ---------------------------------------------------------------------------

int openByFileRefMode(const char* name, int mode, int* handle)
{
    *handle = -1;
    int h;
    switch (mode) {
    case 1:
        h = qkOpen(name, nullptr, 0, OFW_EXISTING);
        break;
    case 2:
        // The runtime's own work files (MERGE's and EDIT's listings) sit in
        // a folder others may write: made new, never through a link.
        h = isWorkFileName(name) ? qkshareOpenWorkFile(name) : qkshareOpen(name, nullptr, 2, 3, OFW_REPLACE);
        break;
    case 3:
        // Append opens an existing file and moves to its end. Only when the file is not found is a
        // new one made, so another open error is reported and does not lead to a replace.
        h = qkshareOpen(name, nullptr, 2, 3, OFW_EXISTING);
        if (h < 0 && fileOsGetError() == ERR_FILE_NOT_FOUND)
            h = qkshareOpen(name, nullptr, 2, 3, OFW_REPLACE);
        else if (h >= 0)
            qkSeek(h, 0, 2);
        break;
    case 4:
        // Deleting leaves *handle at -1 even on success, so a caller must look at the mode before
        // it uses the handle.
        return qkDelete(name) < 0 ? fileOsGetError() : 0;
    default:
        zvassert("bad FILEREF mode", "procfile", __LINE__);
        return ERR_NOT_A_STATEMENT;
    }
    if (h < 0)
        return fileOsGetError();
    *handle = h;
    return 0;
}

// Parses an optional mode sign and a plain or quoted name, then opens or deletes the file. For
// >>"a b",x the mode is 3, the name is a b, and *used is 7, the offset of the comma where the
// caller can go on parsing. *used and *modeOut are set before the name is checked, so they hold on
// errors too.
int openFileRef(const char* reference, int* used, int* handle, int* modeOut)
{
    const char* s = reference;
    while (*s == ' ')
        s++;
    int mode = 1;
    // The double sign has to be tested first, or an append would be taken for a replace.
    if (s[0] == '>' && s[1] == '>') {
        mode = 3;
        s += 2;
    } else if (*s == '>') {
        mode = 2;
        s++;
    } else if (*s == '<') {
        // "<" is the explicit form of the default and leaves mode 1.
        s++;
    } else if (*s == '~') {
        mode = 4;
        s++;
    }
    while (*s == ' ')
        s++;
    char name[512];
    int n = 0;
    if (*s == '"' || *s == '\'') {
        char quote = *s++;
        while (*s && *s != quote && n < 511)
            name[n++] = *s++;
        if (*s == quote)
            s++;
    } else {
        while (*s && *s != ' ' && *s != ',' && n < 511)
            name[n++] = *s++;
    }
    name[n] = 0;
    if (used)
        *used = static_cast<int>(s - reference);
    if (modeOut)
        *modeOut = mode;
    *handle = -1;
    if (n == 0)
        return ERR_PROGRAM_NAME;
    char expanded[512], work[512];
    if (expandFileName(name, expanded, work, sizeof(expanded)) < 0)
        return fileOsGetError();
    return openByFileRefMode(expanded, mode, handle);
}

// ---- procedure levels ---------------------------------------------------------------------

static bool endsWithTemporaryExtension(const char* name)
{
    size_t n = strlen(name);
    return n >= 4 && strcmp(name + n - 4, ".$$$") == 0;
}

// At level 0 the empty text clears the field.
static void showProcLevel()
{
    char text[16] = "";
    if (procLevel > 0)
        snprintf(text, sizeof(text), "P%d", procLevel);
    setStatusField(5, nullptr, text);
}

// Ends the innermost activity. A source load that reads from a handle of its own ends alone and
// leaves the procedure level standing; otherwise the top level is closed, popped and its marks
// cleared, and reading goes on in the procedure below.
void endProcedureLevel()
{
    commandMode.commandFlags |= commandMode.savedCommandFlags;
    commandMode.savedCommandFlags = 0;
    pcb* program = t.curpcb;
    if (program && (program->stateFlags & STATE_LOADING_SOURCE)) {
        program->stateFlags &= static_cast<uint8_t>(~STATE_LOADING_SOURCE);
        int closed = program->sourceHandle;
        if (closed > 0)
            qkshareClose(closed);
        program->sourceHandle = 0;
        // The load had its own file, so the procedure that started it, if there is one, becomes
        // the input again and keeps its level.
        if (!procStack || procStack->handle != closed) {
            if (procStack)
                procFileHandle = procStack->handle;
            if (procLevel == 0)
                setRunStatus(RUNSTAT_INVALID);
            return;
        }
    }
    if (procStack) {
        ProcEntry* entry = procStack;
        qkshareClose(entry->handle);
        procFileHandle = 0;
        // Procedure files with this extension are deleted once their level ends. The entry keeps
        // its name in upper case, so the delete gets a lower-case copy.
        if (endsWithTemporaryExtension(entry->name)) {
            char lower[512];
            snprintf(lower, sizeof(lower), "%s", entry->name);
            for (char* p = lower; *p; p++)
                *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
            qkDelete(lower);
        }
        procStack = entry->next;
        // Both marks hold a level number, so they are compared before procLevel is lowered.
        if (commandMode.unloggedProcLevel == procLevel) {
            commandMode.unloggedProcLevel = 0;
            commandMode.unloggedLevelEnded = true;
        }
        if (commandMode.interruptedProcLevel == procLevel)
            commandMode.interruptedProcLevel = 0;
        if (procLevel > 0)
            procLevel--;
        showProcLevel();
        ZV_DELETE(entry);
        // While a level further out still carries the interrupted mark, the flag has to stay.
        if (commandMode.interruptedProcLevel == 0)
            runFlags &= static_cast<uint8_t>(~RUN_PROC_INPUT);
        // The outer file still stands behind its last line read, so no seek is needed to resume
        // it.
        if (procStack)
            procFileHandle = procStack->handle;
    } else if (procLevel > 0) {
        procLevel--;   // a level without its entry: nothing is left to close
    }
    if (procLevel == 0)
        setRunStatus(RUNSTAT_INVALID);
}

void endAllProcedureLevels()
{
    // A call that only ends a source load pops nothing but clears the loading flag, so the next
    // round reaches the entry and the loop comes to an end.
    while (procStack)
        endProcedureLevel();
}

static int firstWordIs(const char* text, const char* word)
{
    size_t n = strlen(word);
    // The word must end here: "ECHO,X" matches ECHO, "ECHOES" does not.
    return strncasecmp(text, word, n) == 0 && (text[n] == 0 || text[n] == ' ' || text[n] == ',');
}

// PROC name [ECHO | NOECHO] and SUBPROC name.
static int procCommand(bool isProc, const char* argument)
{
    // SUBPROC passes over the whole PROC block: it always adds a level and leaves the echo and
    // error settings alone.
    CommandModeState& m = commandMode;
    if (isProc) {
        if (argument[1] != ':' && firstWordIs(argument, "NOECHO")) {
            if (m.commandFlags == 0)
                consoleScrollUp();
            m.commandFlags |= CMDF_NOECHO;
            return 0;
        }
        if (argument[1] != ':' && firstWordIs(argument, "ECHO")) {
            m.commandFlags &= ~CMDF_NOECHO;
            return 0;
        }
        if (procLevel == 0) {
            // A procedure started from level 0 begins with the default error handling, whatever an
            // earlier PROCERR had set.
            procFlags &= static_cast<uint8_t>(~PROCF_RETURN);
            procErrorsAsRemarks = false;
        } else if (!(m.commandFlags & CMDF_TYPED)) {
            // A PROC inside a procedure replaces it; typed, it nests.
            endProcedureLevel();
        }
    }
    // Tested after the replacement above, so a PROC read at the deepest level still fits: it has
    // just given up its own level.
    if (procLevel >= PROC_LEVELS_MAX)
        return ERR_PROC_TOO_DEEP;
    const char* name = m.argumentText;
    char expanded[512], work[512];
    if (expandFileName(name, expanded, work, sizeof(expanded)) < 0)
        return fileOsGetError();
    // A pipe or a device would hold the first read, and with it the
    // session (or its start), for as long as nothing is written to it.
    char osName[512];
    uint32_t attributes;
    // A name whose attributes cannot be read passes this test and gets its error from the open
    // below.
    if (qkNameToOsName(expanded, osName, sizeof osName) == 0 && fileOsGetAttributes(osName, &attributes) == 0 &&
        !osIsRegularFile(osName))
        return ERR_ACCESS_DENIED;
    setRunStatusWithText(RUNSTAT_PROC);
    // The runtime's own work files (EDIT's edited program) are read back
    // only while they are still this user's own.
    int handle = qkshareOpen(expanded, nullptr, 0, 3, isWorkFileName(expanded) ? OFW_OWN : OFW_EXISTING);
    if (handle < 0)
        return fileOsGetError();
    ProcEntry* entry = ZV_NEW ProcEntry;
    if (!entry) {
        // No entry owns the handle yet, so it has to be closed here.
        qkshareClose(handle);
        return ERR_OUT_OF_MEMORY;
    }
    entry->next = procStack;
    entry->handle = handle;
    entry->lines = 0;
    snprintf(entry->name, sizeof(entry->name), "%s", expanded);
    for (char* p = entry->name; *p; p++)
        *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    procStack = entry;
    procFileHandle = handle;
    procLevel++;
    showProcLevel();
    // Marks the outermost level opened while a run is stopped. If PROC opens level 2 at the stop
    // and SUBPROC then level 3, the mark stays 2 until level 2 ends.
    if (getCommandState() == COMMAND_INTERRUPTED && m.interruptedProcLevel == 0)
        m.interruptedProcLevel = procLevel;
    if (getCommandState() != COMMAND_INTERRUPTED && m.interruptedProcLevel == 0)
        runFlags &= static_cast<uint8_t>(~RUN_PROC_INPUT);
    return 0;
}

// SKIP n | SKIP label [IF condition]. With IF the line is done here and
// the IF statement left as the command loop's next line.
static int skipCommand(CommandLine& skip, const char* argument, int* position, int argumentStart)
{
    if (!procStack)
        return ERR_NOT_A_STATEMENT;
    const char* s = argument;
    while (*s == ' ')
        s++;
    // A count of -1 means that a label was given.
    long count = -1;
    char label[64];
    int labelLength = 0;
    const char* wordStart = s;
    if (isdigit(static_cast<unsigned char>(*s))) {
        count = strtol(s, const_cast<char**>(&s), 10);
    } else {
        // Characters below "!" end the label, which covers the blank and the closing zero. It is
        // stored in upper case because the search ignores case.
        while (static_cast<unsigned char>(*s) >= '!' && labelLength < 63)
            label[labelLength++] = static_cast<char>(toupper(static_cast<unsigned char>(*s++)));
    }
    label[labelLength] = 0;
    const char* wordEnd = s;
    while (*s == ' ')
        s++;
    if (*s) {
        if (strncasecmp(s, "IF ", 3) != 0) {
            *position = argumentStart + static_cast<int>(s - argument);
            return ERR_BAD_STATEMENT_FORM;
        }
        // The condition is the interpreter's: SKIP comes back silently
        // through an EXECUTE when it holds.
        char text[COMMAND_LINE_CAPACITY + 64];
        int skipLength = argumentStart + static_cast<int>(wordEnd - argument);
        // SKIP 3 IF X=1 becomes IF X=1 THEN EXECUTE '*SKIP 3'. The quoted part is the original
        // line cut after the count or label, so the second pass finds no IF.
        snprintf(text, sizeof(text), "IF %s THEN EXECUTE '*%.*s'", s + 3, skipLength, skip.text);
        logCommandLine(skip);
        if (setCommandText(text))
            return ERR_OUT_OF_MEMORY;
        setRunStatus(RUNSTAT_READY);
        mainActionCode = MAIN_COMMAND;
        return -2;
    }
    (void)wordStart;
    ProcEntry* entry = procStack;
    char line[COMMAND_LINE_CAPACITY + 1];
    if (count >= 0) {
        // Rows joined by "!:" count as one line, since readTextLine returns them as one. Reaching
        // the end of the file stops the count without an error.
        for (long i = 0; i < count; i++) {
            int r = readTextLine(entry->handle, line, sizeof(line));
            if (r < 0)
                return -r;
            if (r == 1)
                break;
            entry->lines++;
        }
        return 0;
    }
    // A label the file does not hold is an error that pauses the procedure;
    // the file is put back after the SKIP line, so GO goes on from there.
    int64_t skipLine = qkSeek(entry->handle, 0, 1);
    int linesBefore = entry->lines;
    auto notFound = [&]() {
        qkSeek(entry->handle, skipLine, 0);
        entry->lines = linesBefore;
        return ERR_LINE_NOT_FOUND;
    };
    bool wrapped = false;
    for (int searched = 0; searched < 32767;) {
        // Remembered before each read so that the file can be put back in front of a matching
        // line.
        int64_t start = qkSeek(entry->handle, 0, 1);
        int r = readTextLine(entry->handle, line, sizeof(line));
        if (r < 0)
            return -r;
        if (r == 1) {
            if (wrapped)
                return notFound();
            wrapped = true;
            qkSeek(entry->handle, 0, 0);
            entry->lines = 0;
            continue;
        }
        searched++;
        entry->lines++;
        if (line[0] != ':')
            continue;
        int i = 0;
        while (i < labelLength && toupper(static_cast<unsigned char>(line[1 + i])) == label[i])
            i++;
        // The label must end here as well: END matches ":END" and ":END x" but not ":ENDING".
        if (i == labelLength && static_cast<unsigned char>(line[1 + i]) < '!') {
            // The label line is read again as the next line of the procedure, so its count is
            // taken back too.
            qkSeek(entry->handle, start, 0);
            entry->lines--;
            return 0;
        }
    }
    return notFound();
}

// RETURN and REM set separate switches and do not clear each other; STOP clears both.
static int procerrCommand(const char* argument)
{
    const char* s = argument;
    while (*s == ' ')
        s++;
    if (firstWordIs(s, "STOP")) {
        procFlags &= static_cast<uint8_t>(~PROCF_RETURN);
        procErrorsAsRemarks = false;
    } else if (firstWordIs(s, "RETURN")) {
        if (t.curpcb) {
            // With RETURN the current program also loses its error position and its ON ERR entry.
            t.curpcb->clearErrorPosition();
            t.curpcb->onTable[ON_ERR_SLOT] = 0;
        }
        procFlags |= PROCF_RETURN;
    } else if (firstWordIs(s, "REM")) {
        procErrorsAsRemarks = true;
    } else {
        return ERR_MISSING_KEYWORD;
    }
    return 0;
}

// AUTO [start][,][step]. Both numbers are line numbers from 1 to 99999: a
// start of 0 would be AUTO off, and a step of 0 would offer one number
// again and again, each line replacing the last.
static int autoCommand(const char* argument)
{
    // Missing numbers keep these defaults: AUTO 100 gives start 100 and step 10, AUTO 100,20 gives
    // 100 and 20.
    long numbers[2] = {10, 10};
    int count = 0;
    const char* s = argument;
    for (;;) {
        while (*s == ' ' || *s == ',')
            s++;
        if (!*s)
            break;
        // Refuses a third number as well as anything that is not a number.
        if (!isdigit(static_cast<unsigned char>(*s)) || count == 2)
            return ERR_BAD_STATEMENT_FORM;
        numbers[count++] = strtol(s, const_cast<char**>(&s), 10);
        if (*s && *s != ' ' && *s != ',')
            return ERR_BAD_STATEMENT_FORM;
    }
    // Checked before anything is stored, so a refused AUTO leaves the old settings. A number too
    // large for strtol comes back as the largest long and fails here too.
    for (long number : numbers)
        if (number < 1 || number >= 100000)
            return ERR_BAD_STATEMENT_FORM;
    commandMode.autoLine = static_cast<int32_t>(numbers[0]);
    commandMode.autoStep = static_cast<int32_t>(numbers[1]);
    return 0;
}

// PROTECT name[,] option.
static int protectCommand(const char* argument)
{
    const char* s = argument;
    while (*s == ' ')
        s++;
    char name[512];
    int n = 0;
    while (*s && *s != ' ' && *s != ',' && n < 511)
        name[n++] = *s++;
    name[n] = 0;
    while (*s == ' ' || *s == ',')
        s++;
    // A name with a wildcard is accepted and nothing is done.
    if (strchr(name, '*'))
        return 0;
    char expanded[512], work[512];
    if (expandFileName(name, expanded, work, sizeof(expanded)) < 0)
        return fileOsGetError();
    int error = 0;
    if (firstWordIs(s, "RESERVE")) {
        int r = qkshareReserve(expanded);
        // The answer -10255 counts as success. Other negative answers take the last file error,
        // and positive ones are error numbers already.
        if (r != 0 && r != -10255)
            error = r < 0 ? fileOsGetError() : r;
    } else if (firstWordIs(s, "RELEASE")) {
        if (qkshareRelease(expanded) < 0)
            error = fileOsGetError();
    } else if (firstWordIs(s, "READ") || firstWordIs(s, "WRITE")) {
        bool readOnly = firstWordIs(s, "READ");
        if (readOnly) {
            // READ first proves that the file can be opened; if it cannot, the attributes stay as
            // they are.
            int handle = qkshareOpen(expanded, nullptr, 0, 1, OFW_EXISTING);
            if (handle < 0)
                error = fileOsGetError();
            else
                qkshareClose(handle);
        }
        if (!error && qkSetAttributes(expanded, readOnly ? 33 : 32) < 0)
            error = fileOsGetError();
    }
    if (error) {
        setLastErrorFileName(expanded);
        // For lock conflicts the file name is also kept in lockedFileName.
        if (error == ERR_RECORD_LOCKED || error == ERR_FILE_IN_USE)
            snprintf(lockedFileName, sizeof(lockedFileName), "%s", expanded);
    }
    return error;
}

// Returns 0 with *position at the end of the line, 2 when SKIP left an IF statement as the next
// command, -1 when RENUM was stopped, and otherwise the negated error number. The handlers
// themselves give errors as positive numbers.
int executeCommand0(CommandLine& line, int index, int* position)
{
    const char* argument = line.text + *position;
    int start = *position;
    int error;
    switch (index) {
    case CMDI_PROC:
    case CMDI_SUBPROC:
        error = procCommand(index == CMDI_PROC, argument);
        // Only the outermost starred level sets the mark; one nested inside it leaves the mark
        // alone, and endProcedureLevel clears it when that level ends.
        if (error == 0 && procArgumentStarred && commandMode.unloggedProcLevel == 0) {
            // Lines read at this level stay out of the history; the PROC line goes in.
            commandMode.unloggedProcLevel = procLevel;
            addLogCommand(line);
        }
        break;
    case CMDI_SKIP:
        error = skipCommand(line, argument, position, start);
        if (error == -2)
            return 2;
        break;
    case CMDI_PROCERR:
        error = procerrCommand(argument);
        break;
    case CMDI_AUTO:
        error = autoCommand(argument);
        break;
    case CMDI_PROTECT:
        error = protectCommand(argument);
        break;
    case CMDI_RENUM:
        error = renumCommand(argument);
        // Caught before the common negation below, which would turn -1 into 1.
        if (error == -1)
            return -1;   // stopped by the attention key: the program is as it was
        break;
    case CMDI_STATUS:
        error = statusCommand(argument);
        break;
    case CMDI_HELP:
        error = helpCommand(argument);
        break;
    default:
        error = ERR_EXTRA_TEXT;
        break;
    }
    if (error)
        return -error;
    *position = static_cast<int>(strlen(line.text));
    return 0;
}
