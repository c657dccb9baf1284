// library.cpp - library programs: finding a loaded library by name, the
// LIBRARY statement that links user functions to their definitions in other
// programs, and releasing a library when nothing links to it any more.
//
// Each program that links functions keeps a link table (pcb::linkTable):
// linkCapacity LibraryLink entries, the first linkCount of them used. A
// linked function's dictionary entry holds LIBRARY_LINK + its entry's index
// as its function index; an unlinked library function holds -2.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "compiler/objcode.h"
#include "compiler/pcb.h"
#include "compiler/statement.h"
#include "compiler/stmtcodes.h"
#include "core/basic.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/qkuser.h"
#include "interp/run.h"
#include "link/fieldsconfig.h"

// Resolves program names against the loaded program list, keeps the per-program link tables, and
// runs the LIBRARY statement on top of both. The statement finds or creates the library's program
// entry, searches its DEF lines for each listed function, drops a link that points elsewhere and
// then records the new one. Use counts tie the parts together: linking raises a library's count,
// unlinking lowers it, and the release step reads it to decide whether the library may go. A
// definition line of -1 in a link means the definition has not been located yet.
#define LINK_TABLE_FIRST 30
#define LINK_TABLE_GROWTH 20

InterpHooks interpHooks;

static LibraryLink* linksOf(const pcb* program) { return program->linkTable; }

static bool isProgramExtension(const char* extension)
{
    static const char* const names[] = {"zv", "zvo", "qk", "qko"};
    for (const char* name : names)
        if (strcasecmp(extension, name) == 0)
            return true;
    return false;
}

// Only a recognised extension in the last path component is cut off. For "lib/pay.zvo" the result
// is 7 with baseOnly set; "lib/pay.txt" gives the full 11, and in "lib.zv/pay" the dot belongs to
// a folder, so the whole length counts.
int programNameBaseLength(const char* name, bool* baseOnly)
{
    int length = static_cast<int>(strlen(name));
    const char* dot = strrchr(name, '.');
    *baseOnly = dot && !strchr(dot, '\\') && !strchr(dot, '/') && isProgramExtension(dot + 1);
    return *baseOnly ? static_cast<int>(dot - name) : length;
}

// The loaded name may agree in length either with or without its extension, and then only the
// first baseLength characters must be equal. So "pay.zv" has base length 3 and also matches a
// loaded "pay.qk". Letter case matters here, unlike in the extension test.
bool programNameMatches(const char* name, int baseLength, bool baseOnly, const pcb* program)
{
    (void)baseOnly;
    int whole = static_cast<int>(strlen(program->progname));
    if (program->baseNameLength != baseLength && whole != baseLength)
        return false;
    // The ends differ first where folders are alike.
    int tail = baseLength < 4 ? baseLength : 4;
    // A quick rejection only: with a base length of 7, characters 3 to 6 are compared before the
    // full comparison below decides.
    if (strncmp(program->progname + baseLength - tail, name + baseLength - tail, static_cast<size_t>(tail)) != 0)
        return false;
    return strncmp(program->progname, name, static_cast<size_t>(baseLength)) == 0;
}

bool isCurrentProgramName(const char* name, const pcb* program)
{
    bool baseOnly;
    int length = programNameBaseLength(name, &baseOnly);
    return programNameMatches(name, length, baseOnly, program);
}

// The search starts behind the list head, so the head itself is never returned; executeLibrary
// tests the current program's name separately. The first match in list order wins.
pcb* findLibraryProgram(const char* name)
{
    bool baseOnly;
    int length = programNameBaseLength(name, &baseOnly);
    for (pcb* p = programList ? programList->next : nullptr; p; p = p->next)
        if (programNameMatches(name, length, baseOnly, p))
            return p;
    return nullptr;
}

// Returns the index of the entry used, or a negative error. The caller must store LIBRARY_LINK
// plus that index in the function's dictionary entry, since this function leaves that entry alone
// when it succeeds.
int linkLibraryFunction(pcb* program, pcb* library, int function, int definitionLine)
{
    LibraryLink* links = linksOf(program);
    if (!links) {
        links = static_cast<LibraryLink*>(ZV_CALLOC(LINK_TABLE_FIRST, sizeof(LibraryLink)));
        if (!links)
            return -ERR_OUT_OF_MEMORY;
        program->linkTable = links;
        program->linkCapacity = LINK_TABLE_FIRST;
        program->linkCount = 0;
    }
    // Dictionary entries hold table indexes, so entries never move: a dropped link leaves a hole
    // with a null library, and the first hole is reused here. Without one, k ends at linkCount.
    int k = 0;
    while (k < program->linkCount && links[k].library)
        k++;
    // Reached only when there is no hole and each slot is taken, so a table of 30 grows to 50,
    // then to 70.
    if (k == program->linkCapacity) {
        int32_t capacity = program->linkCapacity + LINK_TABLE_GROWTH;
        auto* grown = static_cast<LibraryLink*>(ZV_REALLOC(links, static_cast<size_t>(capacity) * sizeof(LibraryLink)));
        // A failed reallocation leaves the old block valid, so it can still be walked to undo its
        // links before it is freed.
        if (!grown) {
            // The links it held are given up with it.
            for (int i = 0; i < program->linkCount; i++) {
                if (links[i].library) {
                    links[i].library->useCount--;
                    program->dictEntryAt(links[i].functionIndex)->functionIndex = -2;
                }
            }
            ZV_FREE(links);
            program->linkTable = nullptr;
            program->linkCapacity = program->linkCount = 0;
            return -ERR_OUT_OF_MEMORY;
        }
        // Reallocated memory is not cleared. linkCapacity still has its old value at this point,
        // so the first growth clears entries 30 to 49.
        memset(grown + program->linkCapacity, 0, LINK_TABLE_GROWTH * sizeof(LibraryLink));
        links = grown;
        program->linkTable = links;
        program->linkCapacity = capacity;
    }
    links[k].library = library;
    links[k].functionIndex = function;
    links[k].definitionLine = definitionLine;
    // A reused hole already lies below linkCount; only an appended entry extends it.
    if (k == program->linkCount)
        program->linkCount++;
    // The count is per link, not per program: three functions linked to one library add 3.
    library->useCount++;
    return k;
}

// The dictionary index of a DEF line's function: the first word of its DEF
// clause (the line starts with the jump over the body, then that clause).
static int definitionFunction(const linetbl* line)
{
    const uint8_t* code = line->code;
    if (!code || code[0] != 0 || codeByteValue(code[1]) != ST_GOTO)
        return -ERR_BAD_DEFINITION_LINE;
    // Byte 5 counts the two-byte words that follow it, and the clause's end token comes after
    // them. With n = 1 the word is at 6, the token at 8 and 9, and the line needs at least 10
    // bytes.
    int n = code[5];
    if (n < 1 || (lineCodeEnd(line) - code) < 6 + 2 * n + 2)
        return -ERR_BAD_DEFINITION_LINE;
    if (code[6 + 2 * n] != 0 || codeByteValue(code[7 + 2 * n]) != ST_DEF)
        return -ERR_BAD_DEFINITION_LINE;
    // The mask keeps a large index from turning negative, which the caller would take for an
    // error.
    return fetchShort(code + 6) & 0xFFFF;
}

// Returning 0 does not mean the function was found: the caller must test *entry, which stays null
// when no DEF line matches. A negative result reports a malformed definition line and ends the
// scan.
int findFunctionDefinition(pcb* library, const uint8_t* name, dictEntry** entry, int* line)
{
    *entry = nullptr;
    *line = -1;
    if (!name)
        return 0;
    for (int i = 0; i < library->lineCount; i++) {
        linetbl* l = &library->lineptr[i];
        if (!l->code || !(l->lineFlags() & LF_DEFINES_FUNCTION))
            continue;
        int function = definitionFunction(l);
        if (function < 0)
            return function;
        if (function < DICT_BASE || function >= DICT_BASE + library->dictEntryCount)
            return -ERR_BAD_DEFINITION_LINE;
        const uint8_t* defined = library->dictName(function);
        dictEntry* found = library->dictEntryAt(function);
        // The two programs number their dictionaries separately, so functions are matched by name:
        // first the length byte, then that many characters.
        if (!defined || !found || !found->isFunction() || defined[0] != name[0]
            || memcmp(defined + 1, name + 1, name[0]) != 0)
            continue;
        *entry = found;
        *line = i;
        return 0;
    }
    return 0;
}

int runLibraryCommand(pcb* library, int letter)
{
    codeSerial++;
    return interpHooks.libraryCommand(library, letter);
}

// Undoes every link a program holds: each library's count goes down and each
// linked function is unlinked; the table is freed.
void unlinkProgramLibraries(pcb* program)
{
    LibraryLink* links = linksOf(program);
    for (int i = 0; links && i < program->linkCount; i++) {
        if (!links[i].library)
            continue;
        links[i].library->useCount--;
        int function = links[i].functionIndex;
        // The stored index is checked against the dictionary's range before the entry is touched.
        if (function >= DICT_BASE && function < DICT_BASE + program->dictEntryCount && program->dictEntryAt(function))
            program->dictEntryAt(function)->functionIndex = -2;
    }
    ZV_FREE(links);
    program->linkTable = nullptr;
    program->linkCount = program->linkCapacity = 0;
}

// Returns 0 both when the library was let go and when it has to stay, so a caller learns only
// about errors.
int releaseLibrary(pcb* library)
{
    codeSerial++;
    // A first line of -2 marks a program with nothing loaded, so there is nothing to release.
    if (library->firstLine == -2)
        return 0;
    // A library that is still linked stays, unless it is marked LIBRARY_RELEASED and none of its
    // calls is active.
    if (library->useCount > 0 && (!(library->libraryFlags & LIBRARY_RELEASED) || library->activeCalls > 0))
        return 0;
    if (library->activeCalls > 0)
        return 0;   // its code is still running: it goes when that call returns
    // The library's own links go first, so that the use counts of the libraries it links to do not
    // keep counting it.
    unlinkProgramLibraries(library);
    if (library->libraryFlags & LIBRARY_RESIDENT) {
        int error = interpHooks.resetProgram(library);
        return error < 0 ? -error : error;
    }
    return runLibraryCommand(library, 'r');
}

// The name of a LIBRARY statement, expanded into a full program name.
static int libraryName(dictEntry* text, char* name, int size)
{
    const uint8_t* data = text->dataPointer();
    int length = countedLength(data);
    // The length must leave room for the terminating zero in the buffer below.
    if (length < 0 || length >= FILEOS_MAX_PATH)
        return ERR_PROGRAM_NAME;
    char given[FILEOS_MAX_PATH];
    memcpy(given, data + 2, static_cast<size_t>(length));
    given[length] = 0;
    char work[FILEOS_MAX_PATH];
    if (expandFileName(given, name, work, size) < 0) {
        int error = fileOsGetError();
        return error ? error : ERR_FILE_NOT_FOUND;
    }
    return 0;
}

int executeLibrary(const uint8_t* statement, int token)
{
    // Counts the listed functions as they are taken up, including one that then fails.
    getInputState()->cnt = 0;
    bool release = (token & 0xC0) != 0x40 && (statement[1] & 0x3F) == CLAUSE_RELEASE;
    pcb* program = t.curpcb;
    RpnWord* words = reinterpret_cast<RpnWord*>(rpnStack.base);
    int n = rpnDepth();
    pcb* first = programList;   // the search range: from here to the end of the list
    pcb* library = nullptr;
    // The stack holds the library's name, when one is given, below the
    // dictionary indexes of the functions listed (small words).
    bool named = n > 0 && !isSmallOperand(words[0]) && words[0] > 0xFFFF;
    int result = 0;
    if (named) {
        dictEntry* text = reinterpret_cast<dictEntry*>(words[0]);
        if (!text->isString()) {
            rpnStack.next = rpnStack.base;
            return ERR_SYSTEM;
        }
        char name[FILEOS_MAX_PATH];
        int error = libraryName(text, name, sizeof(name));
        if (error) {
            rpnStack.next = rpnStack.base;
            return error;
        }
        library = findLibraryProgram(name);
        if (library) {
            // The release mode of a loaded library can change only while it is resident and
            // unlinked. A statement asking for the mode it already has changes nothing.
            bool free = (library->libraryFlags & LIBRARY_RESIDENT) && library->useCount == 0;
            bool retain = library->optionBytes[4] != 0;
            if (release && !(library->libraryFlags & LIBRARY_RELEASED)) {
                if (!free || retain)
                    result = -ERR_RETAIN_CONFLICT;
                else
                    library->libraryFlags |= LIBRARY_RELEASED;
            } else if (!release && (library->libraryFlags & LIBRARY_RELEASED)) {
                if (!free)
                    result = -ERR_RETAIN_CONFLICT;
                else
                    library->libraryFlags &= static_cast<uint8_t>(~LIBRARY_RELEASED);
            }
        } else if (isCurrentProgramName(name, program)) {
            library = programList;
            if (release)
                result = -ERR_RETAIN_CONFLICT;
        } else {
            // The current program is saved and put back around the allocation, before the error
            // test, so both outcomes keep it.
            pcb* current = t.curpcb;
            error = allocatePCB(1, 1, name);
            t.curpcb = current;
            if (error) {
                rpnStack.next = rpnStack.base;
                return error < 0 ? -error : error;
            }
            library = programList->next;
            library->lineCount = 0;
            bool baseOnly;
            // Later name searches compare against this length, so it must be set for the new
            // entry.
            library->baseNameLength = programNameBaseLength(name, &baseOnly);
            if (release)
                library->libraryFlags |= LIBRARY_RELEASED;
        }
        first = library;
        // A statement that names only the library loads it at once. When functions are listed too,
        // loading is left for later and the links are made without a definition line.
        if (!result && n == 1 && library->firstLine == -2) {
            error = runLibraryCommand(library, 'l');
            if (error) {
                rpnStack.next = rpnStack.base;
                return error;
            }
        }
    }
    for (int i = named ? 1 : 0; !result && i < n; i++) {
        int function = static_cast<int>(words[i]);
        // Damaged object code can list a word that names no function.
        dictEntry* fn = words[i] <= 0xFFFF && function >= DICT_BASE && function < DICT_BASE + program->dictEntryCount
                            ? program->dictEntryAt(function)
                            : nullptr;
        if (!fn || !fn->isFunction()) {
            result = -ERR_SYSTEM;
            break;
        }
        getInputState()->cnt++;
        LibraryLink* links = linksOf(program);
        bool linked = fn->functionIndex >= LIBRARY_LINK;
        LibraryLink* link = nullptr;
        if (linked) {
            if (!links) {
                result = -ERR_NO_LINK_TABLE;
                break;
            }
            link = &links[fn->functionIndex - LIBRARY_LINK];
        }
        // Already linked to this library with a known line: nothing to do. A link whose line is -1
        // goes on and is made again.
        if (named && link && link->library == library && link->definitionLine >= 0)
            continue;
        pcb* found = library;
        int line = -1;
        // An empty library has no lines to search, so it is accepted as it stands and the line
        // remains -1.
        bool empty = library && library->firstLine == -2;
        if (!empty) {
            found = nullptr;
            // A named library is the only one searched; without a name the search runs through the
            // list from its head and stops at the first definition.
            for (pcb* p = first; p && !found; p = named ? nullptr : p->next) {
                dictEntry* definition;
                int error = findFunctionDefinition(p, program->dictName(function), &definition, &line);
                if (error) {
                    result = error;
                    break;
                }
                if (definition)
                    found = p;
            }
            if (result)
                break;
            if (!found) {
                result = -ERR_FUNCTION_NOT_IN_LIBRARY;
                break;
            }
        }
        if (linked) {
            // Without a name, the target is known only after the search, so the test for an
            // unchanged link comes here.
            if (!named && link->library == found && link->definitionLine >= 0)
                continue;
            if (fn->data) {   // a call of it has not returned
                result = -ERR_FUNCTION_EXECUTING;
                break;
            }
            pcb* old = link->library;
            // The link is cleared before the old library is considered for release, so its count
            // no longer includes this function and the slot can be reused below.
            link->library = nullptr;
            fn->functionIndex = -2;
            if (old) {
                old->useCount--;
                int error = releaseLibrary(old);
                if (error) {
                    result = error < 0 ? error : -error;
                    break;
                }
                if (old == found && found->firstLine == -2)
                    line = -1;   // emptied by its release: the call loads it again
            }
        }
        // A released library can be dropped between calls, so no line is kept for it. The search
        // above has still reported a function missing from a loaded library.
        if (release)
            line = -1;
        int k = linkLibraryFunction(program, found, function, line);
        if (k < 0) {
            result = k;
            break;
        }
        fn->functionIndex = static_cast<int16_t>(LIBRARY_LINK + k);
    }
    // The operand stack is emptied on failure as well as success. Errors are negative inside the
    // loop and are returned positive.
    rpnStack.next = rpnStack.base;
    return result < 0 ? -result : result;
}
