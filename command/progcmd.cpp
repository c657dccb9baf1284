// progcmd.cpp - the commands that move whole programs between memory and
// program files: LOAD, SAVE, REPLACE, CLEAR and SYSTEM.
//
// LOAD reads into a scratch program and takes it over only when the file was
// read whole, so a refused file leaves the program in memory as it was.
// SAVE and REPLACE write under a temporary name in the target's folder and
// rename it over the target in one step only when the write succeeded, so a
// failed write never leaves a damaged program file, and at every moment the
// old or the new file stands under the program's name (REPLACE's backup is
// a copy). Temporary files of a run that died are removed by the next SAVE
// or REPLACE of the name.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "command/cmdmode.h"
#include "command/command.h"
#include "compiler/pcb.h"
#include "compiler/progfile.h"
#include "compiler/statement.h"
#include "compiler/work.h"
#include "core/basic.h"
#include "core/common.h"
#include "core/config.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/logger.h"
#include "core/platform/platform.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "core/zvshell.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/qkuser.h"
#include "interp/run.h"
#include "link/fieldsconfig.h"
#include "link/statusline.h"

namespace {

const char* const LOAD_ORDER[] = {"zv", "zvo", "qk", "qko", nullptr};
const char* const LOAD_ORDER_OBJECT_FIRST[] = {"zvo", "zv", "qko", "qk", nullptr};
const char* const SAVE_ORDER[] = {"zv", "qk", nullptr};
const char* const SAVE_OBJECT_ORDER[] = {"zvo", "qko", nullptr};
const char* const SAVE_SOURCE_ORDER[] = {"zvs", "qks", nullptr};

#define LISTED_LINE 830

// The operating system's path of a program file name of the language; empty
// when the name has none (the last error says why).
std::string osPath(const char* name)
{
    char path[FILEOS_MAX_PATH];
    if (qkNameToOsName(name, path, sizeof(path)) < 0)
        return std::string();
    return path;
}

// Opens a program file by its name of the language.
int openByName(const char* name, int access, int createMode)
{
    std::string path = osPath(name);
    if (path.empty())
        return -1;
    return fileOsOpen(path.c_str(), access, createMode);
}

bool hasExtension(const char* name)
{
    const char* extension = fileNameExtension(name);
    return extension && extension[1];
}

int lastError(int fallback)
{
    int error = fileOsGetError();
    return error ? error : fallback;
}

bool isProgramExtension(const char* extension)
{
    for (const char* const* s = LOAD_ORDER; *s; s++)
        if (strcasecmp(extension, *s) == 0)
            return true;
    return strcasecmp(extension, "zvs") == 0 || strcasecmp(extension, "qks") == 0;
}

// Swaps everything two program control blocks hold but their place in
// programList.
void swapPrograms(pcb* a, pcb* b)
{
    pcb* nextA = a->next;
    pcb* nextB = b->next;
    std::swap(*a, *b);
    a->next = nextA;
    b->next = nextB;
}

// Unlinks a program from programList and frees it.
void deleteProgram(pcb* program)
{
    for (pcb** p = &programList; *p; p = &(*p)->next) {
        if (*p == program) {
            *p = program->next;
            break;
        }
    }
    freePCBTables(program);
    ZV_DELETE(program);
}

// A new program behind the head of programList; null when none can be made.
pcb* newScratchProgram(int32_t lines, int32_t entries)
{
    pcb* current = t.curpcb;
    if (allocatePCB(lines, entries, getReleaseText()) != 0)
        return nullptr;
    t.curpcb = current;
    return programList->next;
}

void setProgramName(pcb* program, const char* osName)
{
    snprintf(program->progname, PROGNAME_SIZE, "%s", osName);
    program->baseNameLength = stripProgramExtension(program->progname);
}

// Clears a program: empty tables with room for lines, the defaults, the
// default name.
int clearProgram(pcb* program)
{
    // The status line no longer shows the error, the line or the name of
    // the program that was there.
    setStatusError(nullptr, 0);
    setStatusField(3, nullptr, "");
    if (program == programList) {
        setStatusText(nullptr, "");
        setStatusField4(nullptr, "");
    }
    uint8_t keep = program->libraryFlags & 0x40;
    freePCBTables(program);
    setPCBDefaults(program);
    program->libraryFlags = keep;
    program->lineCount = 0;
    snprintf(program->progname, PROGNAME_SIZE, "%s", getReleaseText());
    program->baseNameLength = programBaseNameLength(program->progname);
    if (!allocatePCBTables(program, 1500, 200))
        return ensurePCBTables(program);
    if (program == programList)
        currentFileNumber = -1;
    return 0;
}

struct Options {
    bool source = false, object = false, resident = false, all = false, only = false, proc = false, status = false;
    bool named = false;
    char name[FILEOS_MAX_PATH] = {};
    pcb* library = nullptr;   // the library pcb a LIBRARY statement or call loads into
};

// The command's options and program name. 0 or the error.
int parseOptions(int command, const char** cursor, Options& o)
{
    const char* s = *cursor;
    while (true) {
        while (*s == ' ' || *s == ',' || *s == '\t')
            s++;
        if (!*s)
            break;
        const char* start = s;
        size_t n = 0;
        while (s[n] && s[n] != ' ' && s[n] != ',' && s[n] != '\t')
            n++;
        std::string word(start, n);
        for (char& c : word)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        bool clear = command == CMD_CLEAR;
        if (word == "SOURCE" && !clear)
            o.source = true;
        else if (word == "OBJECT" && !clear)
            o.object = true;
        else if (word == "RESIDENT") {
            if (command != CMD_LOAD && !clear)
                return ERR_RESIDENT_OPTION;
            o.resident = true;
        } else if (clear && word == "ALL")
            o.all = true;
        else if (clear && word == "PROC")
            o.proc = true;
        else if (clear && word == "ONLY")
            o.only = true;
        else if (clear && word == "STATUS")
            o.status = true;
        else {
            const char* at = s;
            int error = parseProgramName(&at, o.name, sizeof(o.name), &o.named);
            if (error)
                return error;
            s = at;
            continue;
        }
        s += n;
    }
    *cursor = s;
    return 0;
}

// The backup of a replaced program file: its extension becomes ".bak".
std::string backupName(const char* osName)
{
    std::string name = osName;
    const char* slash = strrchr(osName, '/');
    const char* extension = strchr(slash ? slash + 1 : osName, '.');
    if (extension)
        name.resize(static_cast<size_t>(extension - osName));
    return name + ".bak";
}

// The name a program file is written under before it takes the target's:
// the target's name, ".tmp", the process id, "-" and random digits nobody
// can guess, so no other user can plant a file or a link of that name.
static std::string temporaryName(const std::string& target)
{
    char name[FILEOS_MAX_PATH + 64];
    if (!osSiblingName(target.c_str(), ".tmp", name, sizeof name))
        return std::string();
    return name;
}

// Copies a program file to its backup, by way of a temporary file that
// takes the backup's name in one step. 0 or the error.
static int copyToBackup(const std::string& existing)
{
    std::string backup = backupName(existing.c_str());
    osRemoveStaleSiblings(backup.c_str(), ".tmp");
    std::string temporary = temporaryName(backup);
    if (temporary.empty())
        return ERR_NAME_TOO_LONG;
    int from = fileOsOpen(existing.c_str(), 0, OFW_EXISTING);
    if (from < 0)
        return lastError(ERR_FILE_NOT_FOUND);
    int to = fileOsOpen(temporary.c_str(), 2, OFW_NEW);
    if (to < 0) {
        fileOsClose(from);
        return lastError(ERR_FILE_NOT_FOUND);
    }
    int error = 0;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        int64_t got = fileOsRead(from, buffer.data(), static_cast<int64_t>(buffer.size()));
        if (got < 0) {
            error = lastError(ERR_END_OF_FILE);
            break;
        }
        if (got == 0)
            break;
        if (fileOsWrite(to, buffer.data(), got) != got) {
            error = lastError(ERR_DISK_FULL);
            break;
        }
    }
    // The copy is as private as the very file it copies.
    if (!error && fileOsKeepOwnershipOfFile(to, from) != 0)
        error = lastError(ERR_FILE_IN_USE);
    fileOsClose(from);
    if (fileOsClose(to) < 0 && !error)
        error = lastError(ERR_DISK_FULL);
    if (!error && fileOsRename(temporary.c_str(), backup.c_str(), 1) < 0)
        error = lastError(ERR_FILE_IN_USE);
    if (error)
        fileOsDelete(temporary.c_str());
    return error;
}

int saveOrReplace(int command, Options& o)
{
    pcb* program = t.curpcb;
    if (program->firstLine < 0)
        return ERR_NO_PROGRAM_LINES;
    if (!o.source && (program->editFlags & EDIT_NO_SOURCE))
        o.object = true;
    if (o.object && !program->isProgramPassCurrent())
        return ERR_OBJECT_SAVE_NEEDS_PASS;
    if (!o.source && (program->stateFlags & STATE_BAD_FORMAT))
        return ERR_PROGRAM_FORMAT;
    if (program->stateFlags & STATE_LOADING_SOURCE)
        return ERR_SOURCE_LOAD_ACTIVE;
    if (program->stateFlags & STATE_SOURCE_IN_FILE) {
        int error = loadProgramSource(program);
        if (error && !o.object)
            return -error;
    }
    if (!o.named) {
        if (strcmp(program->progname, getReleaseText()) == 0 || !program->progname[0])
            return ERR_PROGRAM_NAME;
        snprintf(o.name, sizeof(o.name), "%.*s", stripProgramExtension(program->progname), program->progname);
    }
    const char* const* order = o.source ? SAVE_SOURCE_ORDER : o.object ? SAVE_OBJECT_ORDER : SAVE_ORDER;
    char existing[FILEOS_MAX_PATH] = {};
    int openError = 0;
    int handle = openProgramFile(o.name, order, 1, existing, &openError);
    bool exists = handle >= 0;
    if (exists) {
        fileOsClose(handle);
        if (command == CMD_SAVE)
            return ERR_FILE_EXISTS;
    } else if (command == CMD_REPLACE || openError != ERR_FILE_NOT_FOUND) {
        return openError;
    }
    // The new file is written beside the target under a temporary name and
    // takes the target's name only once it is whole.
    char target[FILEOS_MAX_PATH] = {};
    handle = openProgramFile(o.name, order, 0, target, &openError);
    if (handle < 0 && openError)
        return openError;
    std::string targetPath = osPath(target), existingPath = exists ? osPath(existing) : std::string();
    if (targetPath.empty() || (exists && existingPath.empty()))
        return lastError(ERR_FILE_NOT_FOUND);
    osRemoveStaleSiblings(targetPath.c_str(), ".tmp");
    std::string temporary = temporaryName(targetPath);
    if (temporary.empty())
        return ERR_NAME_TOO_LONG;
    handle = fileOsOpen(temporary.c_str(), 2, OFW_NEW);
    if (handle < 0)
        return lastError(ERR_FILE_NOT_FOUND);
    int error = o.source ? writeSourceText(handle) : saveProgramFile(handle, o.object);
    // The replaced program keeps who may read it; a new one gets the mode
    // a new file gets.
    if (!error && fileOsKeepOwnership(handle, exists ? existingPath.c_str() : "") != 0)
        error = lastError(ERR_FILE_IN_USE);
    if (fileOsClose(handle) < 0 && !error)
        error = lastError(ERR_DISK_FULL);
    // The backup is a copy: the old file keeps its name until the new one
    // takes it over in one step.
    if (!error && exists && !optionSet[26])
        error = copyToBackup(existingPath);
    if (!error && fileOsRename(temporary.c_str(), targetPath.c_str(), 1) < 0)
        error = lastError(ERR_FILE_IN_USE);
    if (error) {
        fileOsDelete(temporary.c_str());
        return error;
    }
    // An old file under another program extension goes once the new one stands.
    if (exists && existingPath != targetPath)
        fileOsDelete(existingPath.c_str());
    setProgramName(program, target);
    return 0;
}

// The status line shows the name of a program just loaded or saved (a
// resident library's marked "*"), unless OPTION 16 keeps it quiet, and
// the short name of any but a library.
// Whether the open file starts as a program file does. A file that does not
// is closed, and the status line names it as the reader names those it refuses.
static bool isProgramFile(int handle, const char* osName)
{
    uint8_t header[PROGRAM_HEADER_SIZE];
    if (fileOsRead(handle, header, PROGRAM_HEADER_SIZE) == PROGRAM_HEADER_SIZE && header[8] == PROGRAM_FILE_MARK)
        return true;
    fileOsClose(handle);
    showProgramName(osName);
    return false;
}

void showNameLoadedOrSaved(pcb* program, bool resident)
{
    program->nameAttribute = fieldsconfig.screenS;
    if (!optionSet[16]) {
        char name[PROGNAME_SIZE + 2];
        snprintf(name, sizeof name, "%s%s", program->progname, resident ? "*" : "");
        showProgramName(name);
    }
    if (!resident)
        showProgramChanged();
}

// Opens the file LOAD reads for the options' name: the source text, or
// the program file under the program extensions in the CHAIN default's
// order. The handle, or -1 with the error.
static int openProgramToLoad(const Options& o, char* osName, int* error)
{
    const char* const* order = o.source ? SAVE_SOURCE_ORDER : toupper(chainDefault) == 'O' ? LOAD_ORDER_OBJECT_FIRST : LOAD_ORDER;
    return openProgramFile(o.name, order, 1, osName, error);
}

int loadProgram(Options& o)
{
    if (o.resident && (o.source || o.object))
        return ERR_RESIDENT_OPTION;
    if (o.source && o.object)
        o.source = o.object = false;
    if (!o.named)
        return ERR_PROGRAM_NAME;
    char osName[FILEOS_MAX_PATH] = {};
    int error = 0;
    int handle = openProgramToLoad(o, osName, &error);
    if (handle < 0)
        return (o.resident || o.library) && error == ERR_FILE_NOT_FOUND ? ERR_LIBRARY_NOT_LOADED : error;
    // LOAD RESIDENT loads a library: the one of that name, or a new one.
    pcb* target = o.library ? o.library : programList;
    bool newLibrary = false;
    if (o.resident && !o.library) {
        char base[FILEOS_MAX_PATH];
        snprintf(base, sizeof(base), "%.*s", stripProgramExtension(osName), osName);
        target = findLibraryProgram(base);
        if (!target) {
            target = newScratchProgram(1, 1);
            if (!target) {
                fileOsClose(handle);
                return ERR_OUT_OF_MEMORY;
            }
            target->lineCount = 0;
            newLibrary = true;
        }
    }
    pcb* scratch = nullptr;
    if (o.source) {
        scratch = newScratchProgram(1500, 200);
        if (!scratch) {
            fileOsClose(handle);
            return ERR_OUT_OF_MEMORY;
        }
        pcb* current = t.curpcb;
        t.curpcb = scratch;
        int32_t failedLine = 0;
        std::string failedText;
        error = enterProgramText(handle, &failedLine, &failedText);
        t.curpcb = current;
        // The status line names the line of the text that does not compile;
        // the log names it with its text.
        if (error) {
            setStatusLine(nullptr, failedLine, 0);
            logMessage(6, "LOAD SOURCE refused line %ld of %s with error %d: %s", static_cast<long>(failedLine), osName,
                       error, failedText.c_str());
        }
    } else {
        if (!isProgramFile(handle, osName))
            return ERR_NOT_DATA_FILE;
        scratch = newScratchProgram(1, 1);
        if (!scratch) {
            fileOsClose(handle);
            return ERR_OUT_OF_MEMORY;
        }
        scratch->lineCount = 0;
        // A library marked released refuses a file that retains its values.
        scratch->libraryFlags = target->libraryFlags & LIBRARY_RELEASED;
        int kind = o.resident ? 1 : o.library ? 2 : 0;
        error = loadProgramFile(handle, scratch, kind, o.object, false, osName);
        setProgramName(scratch, osName);
        // The source is read while the file is surely the one just read.
        if (!error && (scratch->stateFlags & STATE_SOURCE_IN_FILE)) {
            int r = loadProgramSource(scratch);
            error = r < 0 ? -r : r;
        }
    }
    fileOsClose(handle);
    if (!error && target->useCount != 0 && !((o.resident || o.library) && target->firstLine < 0))
        error = ERR_PROGRAM_IN_USE;
    if (error) {
        deleteProgram(scratch);
        // No half-made library stays behind.
        if (newLibrary)
            deleteProgram(target);
        return error;
    }
    setProgramName(scratch, osName);
    if (o.library)
        scratch->libraryFlags = target->libraryFlags;
    else if (!o.source)
        scratch->libraryFlags = static_cast<uint8_t>(o.resident ? LIBRARY_RESIDENT : 0);
    // The links to the target and its calls under way stay with it.
    scratch->useCount = target->useCount;
    scratch->activeCalls = target->activeCalls;
    swapPrograms(target, scratch);
    if (t.curpcb == scratch)
        t.curpcb = target;
    deleteProgram(scratch);
    if (target == programList)
        currentFileNumber = -1;
    if (!o.library)
        showNameLoadedOrSaved(target, o.resident);
    if (o.resident || o.library) {
        // A library starts in its state before the first line.
        int reset = resetProgram(target);
        if (reset < 0) {
            target->firstLine = -2;
            releaseArrayData(target);
            return -reset;
        }
    }
    // The BREAK and DISPLAY requests recorded for this name come back.
    return applyBreakDisplayTables(target);
}

// Empties a released library but keeps its pcb, name and marks, so that
// the links to it still stand and the next call loads it again.
int emptyLibrary(pcb* library)
{
    if (library == programList)
        return ERR_RETAIN_CONFLICT;
    char name[PROGNAME_SIZE];
    memcpy(name, library->progname, PROGNAME_SIZE);
    int32_t baseLength = library->baseNameLength;
    uint8_t flags = library->libraryFlags;
    freePCBTables(library);
    setPCBDefaults(library);
    memcpy(library->progname, name, PROGNAME_SIZE);
    library->baseNameLength = baseLength;
    library->libraryFlags = flags;
    if (!allocatePCBTables(library, 1, 1))
        return ensurePCBTables(library);
    library->lineCount = 0;
    return 0;
}

// Removes a library at the end of a run.
int removeLibrary(pcb* library)
{
    if (library == programList)
        return 0;
    if (library->useCount != 0)
        return ERR_PROGRAM_IN_USE;
    if (library == t.curpcb)
        t.curpcb = programList;
    deleteProgram(library);
    return 0;
}

int clearLibraries(bool all)
{
    (void)all;
    while (programList && programList->next)
        if (int error = removeLibrary(programList->next))
            return error;
    return 0;
}

// CLEAR with its options; interrupted: a run is stopped, which CLEAR STATUS
// keeps (it only takes the resident mark away) and every other form has
// ended before.
static int clearCommand(Options& o, bool interrupted)
{
    exitCode = 0;
    if ((o.all || o.proc) && (o.named || o.status))
        return ERR_BAD_STATEMENT_FORM;
    if (o.resident && (o.all || o.proc))
        return ERR_RESIDENT_OPTION;
    if (o.only && !(o.all || o.proc))
        return ERR_BAD_STATEMENT_FORM;
    if (o.proc) {
        while (procLevel > 0)
            endProcedureLevel();
        return 0;
    }
    if (o.status && interrupted) {
        // The libraries stay as the stopped run links them: at the end of
        // the run, one no longer resident goes.
        pcb* named = o.named ? findLibraryProgram(o.name) : nullptr;
        if (o.named && !named)
            return ERR_LIBRARY_NOT_LOADED;
        for (pcb* p = programList ? programList->next : nullptr; p; p = p->next)
            if (!named || p == named)
                p->libraryFlags &= static_cast<uint8_t>(~LIBRARY_RESIDENT);
        return 0;
    }
    if (o.named) {
        pcb* library = findLibraryProgram(o.name);
        if (!library)
            return ERR_LIBRARY_NOT_LOADED;
        return removeLibrary(library);
    }
    if (o.resident || o.status)
        return clearLibraries(true);
    if (o.all) {
        while (procLevel > 0)
            endProcedureLevel();
        int error = clearLibraries(true);
        if (error)
            return error;
    }
    if (programList->useCount != 0)
        return ERR_PROGRAM_IN_USE;
    t.curpcb = programList;
    return clearProgram(programList);
}

// SYSTEM with an operating-system command: the options, then the command
// run in the default drive's current folder. The answer is 0 or the
// command's error number, which exitCode keeps as well.
int systemOsCommand(const char* s)
{
    if (*s == '+')
        s++;
    while (*s >= '0' && *s <= '9')
        s++;
    while (*s == ' ' || *s == '\t')
        s++;
    int flags = 0;
    if (*s == '*') {
        flags |= 0x02;
        s++;
    }
    for (;;) {
        while (*s == ' ' || *s == '\t')
            s++;
        if (*s != '-')
            break;
        char letter = s[1];
        s += 2;
        switch (letter) {
        case '@': flags |= 0x40; break;
        case 'C': case 'c': flags |= SYSCMD_NO_WAIT; break;
        case 'E': case 'e': flags |= SYSCMD_EXIT_CODE_ERROR; break;
        case 'H': flags |= SYSCMD_HIDE_FRAME; break;
        case 'h': flags |= SYSCMD_MINIMIZE_FRAME; break;
        case 'M': flags |= SYSCMD_HIDDEN; break;
        case 'm': flags |= SYSCMD_MINIMIZED; break;
        case 'P': case 'p': flags |= 0x800; break;
        case 'R': case 'r': flags |= 0x02; break;
        case 'S': case 's': flags |= 0x200; break;
        case 'W': case 'w': flags |= SYSCMD_NO_SHELL; break;
        case 'T': case 't': {
            while (*s == ' ' || *s == '\t')
                s++;
            char* end;
            long seconds = strtol(s, &end, 10);
            if (end == s)
                return ERR_SYSTEM_OPTION;
            systemCommandLimit = static_cast<int32_t>(seconds);
            flags |= SYSCMD_COMMAND_LIMIT;
            s = end;
            break;
        }
        default:
            return ERR_SYSTEM_OPTION;
        }
    }
    if ((flags & 0x02) && (flags & (SYSCMD_NO_WAIT | SYSCMD_NO_SHELL)))
        return ERR_SYSTEM_FLAGS_CONFLICT;
    if (!(flags & (0x200 | 0x40)))
        flags |= shellDefaultClient ? 0x40 : 0x200;
    int result = runSystemCommand(s, flags);
    exitCode = result;
    return result;
}

int systemCommand(const char** cursor)
{
    const char* s = *cursor;
    while (*s == ' ' || *s == '\t')
        s++;
    int code = 0;
    if (*s) {
        char* end;
        long value = strtol(s, &end, 10);
        while (*end == ' ' || *end == '\t')
            end++;
        if (end == s || *end) {
            int error = systemOsCommand(s);
            *cursor = s + strlen(s);
            return error;
        }
        code = static_cast<int>(value);
        s = end;
    }
    *cursor = s;
    if (getCommandState() == COMMAND_INTERRUPTED && procLevel > 0)
        return ERR_SAVE_WHILE_INTERRUPTED;
    exitCode = code;
    mainActionCode = MAIN_EXIT;
    return -1;   // done, and the top-level loop goes on elsewhere
}

}  // namespace

void showProgramChanged()
{
    pcb* program = programList;
    if (!program)
        return;
    // A program never loaded or saved has no name to show, only its state.
    const char* name = strcmp(program->progname, getReleaseText()) == 0 ? "" : program->progname;
    // The field holds 8 characters: the file's own name from its start, its
    // extension left off where the whole does not fit (a cut start would
    // show another name).
    const char* base = name;
    for (const char* p = name; *p; p++)
        if (*p == '\\' || *p == '/' || *p == ':')
            base = p + 1;
    std::string shown(base);
    const size_t dot = shown.rfind('.');
    if (shown.size() > 8 && dot != std::string::npos && dot > 0)
        shown.erase(dot);
    setStatusField4(&program->nameAttribute, shown.substr(0, 8).c_str());
}

// Writes the program as text: every chained line with a source record,
// as LIST shows it. 0 or the error.
int writeSourceText(int handle)
{
    pcb* program = t.curpcb;
    startListing();
    char text[LISTED_LINE];
    int32_t steps = 0;
    for (int16_t i = program->firstLine; i >= 0 && steps < program->lineCount; i = program->lineptr[i].next, steps++) {
        const uint8_t* source = program->lineptr[i].source;
        if (!source)
            continue;
        int length = listLine(source + 1, text, sizeof(text), 0, true, 0, 0, false, false);
        if (length < 0)
            return -length;
        int64_t bytes = static_cast<int64_t>(strlen(text));
        if (fileOsWrite(handle, text, bytes) != bytes)
            return lastError(ERR_DISK_FULL);
    }
    return 0;
}

// Enters the lines of a program text into the current program. 0 or the
// error of the first line that fails; then *failedLine is that line's
// number (its place in the file when it has none).
int enterProgramText(int handle, int32_t* failedLine, std::string* failedText)
{
    int64_t length = fileOsLength(handle);
    if (length < 0)
        return lastError(ERR_END_OF_FILE);
    std::string text(static_cast<size_t>(length), '\0');
    if (length && fileOsRead(handle, text.data(), length) != length)
        return lastError(ERR_END_OF_FILE);
    size_t at = 0;
    int32_t place = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line;
        int32_t first = ++place;
        // A row that ends in "!:" goes on in the next, as LIST shows a long line.
        for (;;) {
            line += text.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            int continued = continuedLineEnd(line.data(), static_cast<int>(line.size()));
            if (continued < 0 || at >= text.size())
                break;
            line.resize(static_cast<size_t>(continued));
            end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            place++;
        }
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        int error = line.size() >= COMMAND_LINE_SIZE ? ERR_EXPRESSION_TOO_COMPLEX : enterSourceLine(line.c_str(), nullptr);
        if (error) {
            int32_t number = atoi(line.c_str());
            *failedLine = number > 0 ? number : first;
            if (failedText)
                *failedText = line;
            return error < 0 ? -error : error;
        }
    }
    return 0;
}


int readProgramForListing(const char* name, pcb** program)
{
    *program = nullptr;
    char expanded[FILEOS_MAX_PATH], work[FILEOS_MAX_PATH];
    if (expandFileName(name, expanded, work, sizeof(expanded)) < 0)
        return lastError(ERR_FILE_NOT_FOUND);
    static const char* const order[] = {"zv", "qk", nullptr};
    char osName[FILEOS_MAX_PATH] = {};
    int error = 0;
    int handle = openProgramFile(expanded, order, 1, osName, &error);
    if (handle < 0)
        return error;
    if (!isProgramFile(handle, osName))
        return ERR_NOT_DATA_FILE;
    pcb* copy = newScratchProgram(1, 1);
    if (!copy) {
        fileOsClose(handle);
        return ERR_OUT_OF_MEMORY;
    }
    copy->lineCount = 0;
    // Read into a program of its own: nothing of the current program changes.
    error = loadProgramFile(handle, copy, 0, false, false, osName);
    setProgramName(copy, osName);   // the source section is read again by this name
    if (!error && (copy->stateFlags & STATE_SOURCE_IN_FILE)) {
        int r = loadProgramSource(copy);
        error = r < 0 ? -r : r;
    }
    fileOsClose(handle);
    if (error) {
        deleteProgram(copy);
        return error;
    }
    *program = copy;
    return 0;
}

void freeListedProgram(pcb* program)
{
    if (program)
        deleteProgram(program);
}

int stripProgramExtension(const char* name)
{
    const char* extension = fileNameExtension(name);
    if (!extension || !isProgramExtension(extension + 1))
        return static_cast<int>(strlen(name));
    return static_cast<int>(extension - name);
}

int parseProgramName(const char** cursor, char* name, int size, bool* given)
{
    const char* s = *cursor;
    while (*s == ' ' || *s == ',' || *s == '\t')
        s++;
    const char* start = s;
    while (*s && *s != ' ' && *s != ',' && *s != '\t')
        s++;
    // A drive prefix of up to two characters and ":" takes the next piece with it.
    if (s - start <= 3 && s > start && s[-1] == ':' && *s == ' ') {
        while (*s == ' ')
            s++;
        while (*s && *s != ' ' && *s != ',' && *s != '\t')
            s++;
    }
    if (*given)
        return ERR_PROGRAM_NAME;
    std::string piece(start, static_cast<size_t>(s - start));
    piece.erase(std::remove(piece.begin(), piece.end(), ' '), piece.end());
    char work[FILEOS_MAX_PATH];
    if (expandFileName(piece.c_str(), name, work, size) < 0)
        return lastError(ERR_FILE_NOT_FOUND);
    *given = true;
    *cursor = s;
    return 0;
}

int openProgramFile(const char* name, const char* const* suffixes, int mode, char* osName, int* error)
{
    *error = 0;
    std::string base = name;
    if (hasExtension(name)) {
        snprintf(osName, FILEOS_MAX_PATH, "%s", name);
        if (mode == 0)
            return -1;
        int handle = openByName(name, mode == 2 ? 2 : 0, mode == 2 ? OFW_REPLACE : OFW_EXISTING);
        if (handle < 0)
            *error = lastError(ERR_FILE_NOT_FOUND);
        return handle;
    }
    if (mode != 1) {
        const char* suffix = optionSet[29] && suffixes[1] ? suffixes[1] : suffixes[0];
        snprintf(osName, FILEOS_MAX_PATH, "%s.%s", name, suffix);
        if (mode == 0)
            return -1;
        int handle = openByName(osName, 2, OFW_REPLACE);
        if (handle < 0)
            *error = lastError(ERR_FILE_NOT_FOUND);
        return handle;
    }
    *error = ERR_FILE_NOT_FOUND;
    for (const char* const* s = suffixes; *s; s++) {
        std::string candidate = base + "." + *s;
        int handle = openByName(candidate.c_str(), 0, OFW_EXISTING);
        if (handle >= 0) {
            snprintf(osName, FILEOS_MAX_PATH, "%s", candidate.c_str());
            *error = 0;
            return handle;
        }
        int e = lastError(ERR_FILE_NOT_FOUND);
        if (e != ERR_FILE_NOT_FOUND) {
            *error = e;
            return -1;
        }
    }
    return -1;
}

// SORT and INDEX run as their own top-level actions, on an empty program.
// A stopped run (a program's EXECUTE of the command among them) keeps its
// program: the facility runs beside it (answer 2), and the run goes on
// from where it stopped.
static int utilityCommand(int commandIndex)
{
    bool interrupted = getCommandState() == COMMAND_INTERRUPTED || getInterruptedRun();
    setRunStatus(RUNSTAT_INVALID);
    mainActionCode = commandIndex == CMD_SORT ? MAIN_SORT : MAIN_INDEX;
    if (interrupted)
        return 2;
    if (programList && programList->useCount == 0) {
        t.curpcb = programList;
        if (int error = clearProgram(programList)) {
            mainActionCode = MAIN_COMMAND;
            return -error;
        }
    }
    return 1;
}

// A run that cannot go on (one that stopped with a system error, which only
// damaged object code reaches) may still hold the call levels it was in:
// they point into the blocks of the program that LOAD, CLEAR, SORT and INDEX
// replace, and go before those blocks do. An interrupted run keeps its own.
static void dropCallLevelsOfEndedRun(int commandIndex)
{
    bool replaces = commandIndex == CMD_LOAD || commandIndex == CMD_CLEAR || commandIndex == CMD_SORT ||
                    commandIndex == CMD_INDEX;
    if (replaces && getCommandState() != COMMAND_INTERRUPTED && !getInterruptedRun())
        unwindCallLevels();
}

int programFileCommand(int commandIndex, const char** cursor)
{
    Options o;
    int error;
    dropCallLevelsOfEndedRun(commandIndex);
    switch (commandIndex) {
    case CMD_SYSTEM:
        error = systemCommand(cursor);
        return error == -1 ? 1 : -error;
    case CMD_LOAD:
    case CMD_SAVE:
    case CMD_REPLACE:
    case CMD_CLEAR:
        break;
    case CMD_SORT:
    case CMD_INDEX:
        return utilityCommand(commandIndex);
    default:
        return -ERR_NOT_A_STATEMENT;
    }
    if (t.curpcb && (t.curpcb->stateFlags & STATE_LOADING_SOURCE))
        endProcedureLevel();
    bool interrupted = getCommandState() == COMMAND_INTERRUPTED;
    error = parseOptions(commandIndex, cursor, o);
    if (error)
        return -error;
    // LOAD and CLEAR end an interrupted run first: nothing of it may point
    // into the program they replace. CLEAR PROC replaces no program, and
    // CLEAR STATUS at a stop only takes resident marks away.
    bool clearKeepsRun = o.proc || o.status;
    if (interrupted && ((commandIndex == CMD_CLEAR && !clearKeepsRun) || (commandIndex == CMD_LOAD && !o.resident))) {
        int32_t action = mainActionCode;
        int ended = endProgramRun(2, nullptr);
        mainActionCode = action;
        setRunStatus(RUNSTAT_INVALID);
        dropInterruptedRuns();
        if (ended)
            return -ended;
    }
    if (commandIndex != CMD_CLEAR)
        setStatusText(nullptr, "");
    switch (commandIndex) {
    case CMD_LOAD:
        setRunStatus(RUNSTAT_LOAD);
        setRunStatus(RUNSTAT_INVALID);
        error = loadProgram(o);
        break;
    case CMD_SAVE:
    case CMD_REPLACE:
        // The interrupted run keeps its status: it can still go on.
        if (interrupted)
            return -ERR_SAVE_WHILE_INTERRUPTED;
        setRunStatus(commandIndex == CMD_SAVE ? RUNSTAT_SAVE : RUNSTAT_REPLACE);
        setRunStatus(RUNSTAT_INVALID);
        if (o.resident)
            return -ERR_RESIDENT_OPTION;
        if (o.source && o.object)
            o.source = o.object = false;
        error = saveOrReplace(commandIndex, o);
        if (!error)
            showNameLoadedOrSaved(t.curpcb, false);
        break;
    default:
        error = clearCommand(o, interrupted);
        break;
    }
    return error ? -error : 0;
}

int libraryCommand(pcb* library, int letter)
{
    switch (letter) {
    case 'l': {
        Options o;
        o.library = library;
        o.named = true;
        snprintf(o.name, sizeof(o.name), "%s", library->progname);
        return loadProgram(o);
    }
    case 'r':
        return emptyLibrary(library);
    case 'b':
        return removeLibrary(library);
    default:
        return ERR_UNKNOWN_INTERNAL_FORM;
    }
}

namespace {

// Frees the carried values that no program took over.
void dropCarriedVariables()
{
    if (chainVariableBytes) {
        RpnWord* carried = reinterpret_cast<RpnWord*>(rpnStack.start);
        for (int i = 0; carried[i]; i++) {
            dictEntry* value = reinterpret_cast<dictEntry*>(carried[i]);
            if (value->isArray()) {
                ZV_FREE(value->data);
                value->data = nullptr;
            }
        }
        carried[0] = 0;
    }
    freeChainBuffers();
}

}  // namespace

// A CHAIN text that names a procedure file (1 when it does).
static bool chainsToProcedure(const char* text)
{
    while (*text == ' ')
        text++;
    return strncasecmp(text, "PROC=", 5) == 0 || strncasecmp(text, "SUBPROC=", 8) == 0;
}

int checkChainedProgram(const char* text)
{
    if (chainsToProcedure(text))
        return 0;
    Options o;
    const char* cursor = text;
    int error = parseOptions(CMD_LOAD, &cursor, o);
    if (error)
        return error;
    if (!o.named)
        return ERR_PROGRAM_NAME;
    char osName[FILEOS_MAX_PATH] = {};
    int handle = openProgramToLoad(o, osName, &error);
    if (handle < 0)
        return error;
    fileOsClose(handle);
    return 0;
}

int startChainedProgram()
{
    const char* text = commandWork ? commandWork->commandLine : "";
    if (chainsToProcedure(text))
        return 1;
    while (*text == ' ')
        text++;
    std::string name = text;
    const char* cursor = name.c_str();
    int error = programFileCommand(CMD_LOAD, &cursor);
    pcb* program = programList;
    t.curpcb = program;
    if (!error && !program->isProgramPassCurrent()) {
        int pass = programPass(true, false);
        error = pass == 1 ? 0 : (pass < 0 ? pass : -pass);
    }
    if (error) {
        dropCarriedVariables();
        return error;
    }
    return resetProgram(program);
}
