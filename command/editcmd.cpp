// editcmd.cpp - EDIT: the current program listed into an edit file, the
// configured editor started on it, and the edited file reloaded as a
// procedure of the changed and new lines and "del" commands for the lines
// that were taken out. Also executeCommandText, which runs a command text
// through the dispatcher as if it had been typed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command/cmdmode.h"
#include "command/command.h"
#include "compiler/pcb.h"
#include "compiler/statement.h"
#include "core/basic.h"
#include "core/common.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/process.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "core/zvshell.h"
#include "files/fileio.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkuser.h"
#include "files/ufcb.h"
#include "interp/run.h"
#include "link/remote.h"

namespace {

#define EDIT_LINE_NUMBERS 100000
// The longest editor command with the edit file's path.
#define OS_COMMAND_SIZE 1536

char editFileName[512];
bool sourceListed = false;
bool editPending = false;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A work-file or edit-file name as the file layer takes it.
int expandName(char* name, size_t size)
{
    char expanded[512], work[512];
    if (expandFileName(name, expanded, work, sizeof expanded) < 0)
        return fileOsGetError();
    if (strlen(expanded) >= size)
        return ERR_NAME_TOO_LONG;
    snprintf(name, size, "%s", expanded);
    return 0;
}

// The edit file: the program's name, "-", the workstation id and ".zvs";
// "MySpace" for a program that has no name yet.
int buildEditFileName()
{
    const char* name = t.curpcb ? t.curpcb->progname : "";
    char base[512];
    if (!name[0] || strcmp(name, getReleaseText()) == 0) {
        char work[512];
        if (expandFileName("MySpace", base, work, sizeof base) < 0)
            return fileOsGetError();
    } else {
        snprintf(base, sizeof base, "%.*s", stripProgramExtension(name), name);
    }
    if (snprintf(editFileName, sizeof editFileName, "%s-%i.zvs", base, static_cast<int>(currentWsid())) >=
        static_cast<int>(sizeof editFileName))
        return ERR_NAME_TOO_LONG;
    return expandName(editFileName, sizeof editFileName);
}

int runInternalCommand(const char* format, const char* argument, int index, int length)
{
    char text[COMMAND_LINE_CAPACITY + 1];
    if (snprintf(text, sizeof text, format, argument) >= static_cast<int>(sizeof text))
        return ERR_NAME_TOO_LONG;
    int lineLength = 0;
    return executeCommandText(text, index, length, &lineLength);
}

// The line number a line of the edited file or the listing begins with:
// 1 to 99999, or -1 when there is none or it is out of that range.
long leadingLineNumber(const char* line)
{
    const char* s = line;
    while (isBlank(*s))
        s++;
    if (*s < '0' || *s > '9')
        return -1;
    long number = 0;
    int digits = 0;
    while (*s >= '0' && *s <= '9') {
        if (++digits > 6)
            return -1;
        number = number * 10 + (*s++ - '0');
    }
    return number >= 1 && number < EDIT_LINE_NUMBERS ? number : -1;
}

int writeText(int handle, const char* text)
{
    int64_t length = static_cast<int64_t>(strlen(text));
    if (qkWrite(handle, text, length) != length)
        return fileOsGetError();
    return 0;
}

int writeEditedLine(int handle, const std::string& line)
{
    int error = writeText(handle, line.c_str());
    return error ? error : writeText(handle, "\n");
}

// Writes the kept lines of the edited file from the cursor up to (not
// including) the line number end.
int writeEditedLinesBelow(int handle, std::vector<std::string*>& edited, long& cursor, long end)
{
    for (; cursor < end; cursor++)
        if (edited[static_cast<size_t>(cursor)]) {
            int error = writeEditedLine(handle, *edited[static_cast<size_t>(cursor)]);
            if (error)
                return error;
        }
    return 0;
}

// Whether a line the edit changes or deletes is one the interrupted run
// stands on or comes back to: the reload's change of it may answer 1150.
bool runHoldsLine(long number)
{
    pcb* program = t.curpcb;
    if (!program || getCommandState() != COMMAND_INTERRUPTED)
        return false;
    linetbl* found;
    int16_t at = findLine(program, static_cast<int32_t>(number), &found);
    int16_t clause;
    return at >= 0 && (runStandsOnLine(program, at, &clause) || compilerHooks.lineInUseByRun(program, at));
}

// The merge of the listing and the edited file into the procedure: new
// and changed lines of the edited file in line-number order, "del n" for a
// listed line the edited file no longer has. *touchesRun tells whether a
// changed or deleted line is one the interrupted run holds.
int mergeEditedProgram(int listing, int edited, int procedure, bool* touchesRun)
{
    std::vector<std::string*> lines;
    lines.assign(EDIT_LINE_NUMBERS, nullptr);
    struct Owner {
        std::vector<std::string*>& v;
        ~Owner()
        {
            for (std::string* s : v)
                delete s;
        }
    } owner{lines};
    char line[COMMAND_LINE_CAPACITY + 1];
    for (;;) {
        int r = readTextLine(edited, line, sizeof line);
        if (r < 0)
            return -r;
        if (r == 0 || (r == 1 && !line[0]))
            ;
        else {
            long number = leadingLineNumber(line);
            if (number < 0)
                return ERR_NO_LINE_NUMBER;
            if (lines[static_cast<size_t>(number)])
                return ERR_LINE_NUMBER_TWICE;
            lines[static_cast<size_t>(number)] = new std::string(line);
        }
        if (r == 1)
            break;
    }
    long cursor = 0;
    for (;;) {
        int r = readTextLine(listing, line, sizeof line);
        if (r < 0)
            return -r;
        if (r > 1 || (r == 1 && line[0])) {
            long number = leadingLineNumber(line);
            if (number < 0)
                return ERR_NO_LINE_NUMBER;
            if (number >= cursor) {
                int error = writeEditedLinesBelow(procedure, lines, cursor, number);
                if (error)
                    return error;
                std::string* mine = lines[static_cast<size_t>(number)];
                if ((!mine || *mine != line) && runHoldsLine(number))
                    *touchesRun = true;
                if (!mine) {
                    char del[32];
                    snprintf(del, sizeof del, "del %li\n", number);
                    error = writeText(procedure, del);
                } else if (*mine != line) {
                    error = writeEditedLine(procedure, *mine);
                }
                if (error)
                    return error;
                cursor = number + 1;
            }
        }
        if (r == 1)
            break;
    }
    return writeEditedLinesBelow(procedure, lines, cursor, EDIT_LINE_NUMBERS);
}

int copyEditedFile(int edited, int procedure)
{
    char block[1000];
    for (;;) {
        int64_t n = qkRead(edited, block, sizeof block);
        if (n < 0)
            return fileOsGetError();
        if (n == 0)
            return 0;
        if (qkWrite(procedure, block, n) != n)
            return fileOsGetError();
    }
}

}  // namespace

int executeCommandText(const char* text, int index, int wordLength, int* lineLength)
{
    // A line of its own: the command loop's line, the command that runs
    // this one, stays as it is.
    CommandLine line;
    line.logged = false;
    if (setCommandLineText(line, text))
        return ERR_OUT_OF_MEMORY;
    *lineLength = line.length + 1;
    int position = 0;
    int outcome = dispatchCommand(line, &position, index, wordLength, getRunStatus());
    releaseCommandLine(line);
    return outcome < 0 ? -outcome : 0;
}

void uniqueWorkFile(char* buffer, size_t size)
{
    for (int n = 1;; n++) {
        workFileName(buffer, size, workPath ? workPath : "", n, ".wrk");
        if (expandName(buffer, size) != 0 || fileioExists(buffer) == 0)
            return;
    }
}

int reloadEditedProgram(int* lineLength)
{
    char procedureName[512];
    workFileName(procedureName, sizeof procedureName, workPath ? workPath : "", 1, ".$$$");
    if (int error = expandName(procedureName, sizeof procedureName))
        return error;
    // What comes back must still be this user's own file: another user may
    // have put a file of their own under its name meanwhile.
    int edited = qkOpen(editFileName, nullptr, 0, OFW_OWN);
    if (edited < 0)
        return fileOsGetError();
    int procedure = qkOpen(procedureName, nullptr, 2, OFW_WORK);
    if (procedure < 0) {
        int error = fileOsGetError();
        qkClose(edited);
        return error;
    }
    int error = 0;
    bool touchesRun = false;
    if (sourceListed) {
        char listingName[512];
        uniqueWorkFile(listingName, sizeof listingName);
        error = runInternalCommand("LIST >%s", listingName, CMDI_LIST, 4);
        if (!error) {
            int listing = qkOpen(listingName, nullptr, 0, OFW_EXISTING);
            if (listing < 0) {
                error = fileOsGetError();
            } else {
                error = mergeEditedProgram(listing, edited, procedure, &touchesRun);
                qkClose(listing);
            }
        }
        qkDelete(listingName);
    } else {
        error = copyEditedFile(edited, procedure);
    }
    qkClose(edited);
    if (qkClose(procedure) < 0 && !error)
        error = fileOsGetError();
    if (error) {
        qkDelete(procedureName);
        return error;
    }
    error = runInternalCommand("PROC %s", procedureName, CMDI_PROC, 4);
    if (error)
        return error;
    // A change the stopped run may refuse (1150) leaves the edit file for
    // the user, whatever REMOVE asks.
    if (editorRemove && !touchesRun)
        qkDelete(editFileName);
    commandMode.savedCommandFlags = commandMode.commandFlags;
    commandMode.commandFlags = 0;
    *lineLength = 0;
    return 0;
}

int editReloadCheck(bool emptyEnter, bool* ran)
{
    *ran = false;
    bool pending = editPending;
    editPending = false;
    if (!emptyEnter || !pending)
        return 0;
    *ran = true;
    int lineLength = 0;
    return reloadEditedProgram(&lineLength);
}

int editCommand(const char* argument)
{
    if (!editorCommand || !editorCommand[0]) {
        // Below the command, which stays in view: what is missing and where it goes.
        consoleScrollUp();
        consolePrintLine("No editor is configured: add an EDITOR statement to the configuration file,");
        consolePrintLine("for example EDITOR /usr/bin/vi");
        return ERR_NO_EDITOR;
    }
    // The dispatcher's command text is replaced by the internal commands.
    std::string rest = argument;
    const char* s = rest.c_str();
    bool keepFile = false, noEditor = false;
    if (*s == '-') {
        keepFile = true;
        s++;
        while (isBlank(*s))
            s++;
    }
    if (*s == '~') {
        noEditor = true;
        s++;
        while (isBlank(*s))
            s++;
    }
    int error;
    if (*s) {
        error = runInternalCommand("LOAD %s", s, CMDI_LOAD, 4);
        if (error)
            return error;
    }
    error = buildEditFileName();
    if (error)
        return error;
    error = runInternalCommand("%sCLEAR PROC", "", CMDI_CLEAR, 5);
    if (error)
        return error;
    sourceListed = t.curpcb && t.curpcb->lineCount > 0;
    // The edit file is read back as commands: it is made new as this user's
    // own (one an earlier EDIT of this user left goes first), and a file
    // of that name that another user made, or a link, is refused.
    if (!keepFile) {
        int handle = qkOpen(editFileName, nullptr, 2, OFW_WORK);
        if (handle < 0)
            return fileOsGetError();
        qkClose(handle);
        if (sourceListed) {
            error = runInternalCommand("LIST >%s", editFileName, CMDI_LIST, 4);
            if (error)
                return error;
        }
    } else {
        int handle = qkOpen(editFileName, nullptr, 0, OFW_OWN);
        if (handle < 0 && fileOsGetError() != ERR_FILE_NOT_FOUND)
            return fileOsGetError();
        if (handle >= 0)
            qkClose(handle);
    }
    if (!noEditor) {
        char osName[512], fullPath[512];
        if (qkNameToOsName(editFileName, osName, sizeof osName) < 0)
            return fileOsGetError();
        if (fileOsFullPath(osName, fullPath, sizeof fullPath) < 0)
            return fileOsGetError();
        // The editor's own words as the EDITOR statement gives them, then
        // the path as one more word, whatever characters it holds: it never
        // passes through a splitter that could make options of it.
        size_t length = strlen(editorCommand) + 1;
        if (length + strlen(fullPath) + 3 > OS_COMMAND_SIZE)
            return ERR_NAME_TOO_LONG;
        std::vector<char> buffer(length + 1);
        std::vector<char*> split(length / 2 + 2);
        int count = splitCommandWords(editorCommand, split.data(), static_cast<int>(split.size()), buffer.data(),
                                      static_cast<int>(buffer.size()));
        if (count <= 0)
            return ERR_NO_EDITOR;
        std::vector<std::string> words(split.begin(), split.begin() + count);
        words.push_back(fullPath);
        error = runSystemCommandWords(words, editorNoWait ? SYSCMD_EDITOR_WAIT : SYSCMD_EDITOR_NO_WAIT);
        if (error)
            return error;
    }
    int lineLength = 0;
    if (editorNoWait || noEditor)
        return reloadEditedProgram(&lineLength);
    const char* prompt = "Press Enter when editing is complete...";
    remoteWriteTextBlock(t.tufcb, prompt, static_cast<int>(strlen(prompt)), 1);
    // The next read edits an empty line below the prompt, which stays in
    // view while the editor runs.
    consoleScrollUp();
    editPending = true;
    return 0;
}
