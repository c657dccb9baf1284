// work.h - the compiler's work record (command mode's work area) and the
// dictionary services of the compiler: pending entries, name lookup and the
// literal pool.
#pragma once

#include <cstdint>

#include "compiler/pcb.h"

#define CLAUSE_BUFFER_SIZE 512
#define OPERATOR_STACK_SIZE 200
#define MAX_NAME_LENGTH 30
#define MAT_PREFIX_LENGTH 4
#define DEFAULT_STRING_LENGTH 18
#define MAX_STRING_LITERAL 250
#define COMMAND_LINE_SIZE 804

// A dictionary entry made while the current line compiles; the line store
// adopts the chain into the program when the line is filed. One block holds
// the node, the counted name and the entry; its first word is the link, so
// the block can join the program's dictBlocks chain as it is.
struct pendingEntry {
    pendingEntry* next;
    uint8_t* name;       // length byte and characters; null for a literal
    dictEntry* entry;
    int16_t index;
};

// workFlags bits.
enum : uint8_t { WORK_PASS_NEEDED = 0x04 };

struct CommandWork {
    pendingEntry* pendingEntries = nullptr;
    int32_t lineNumber = 0;          // of the line being compiled; 0 for an immediate statement
    uint8_t workFlags = 0;
    uint8_t* codeLimit = nullptr;    // one past the room for code, null for the clause buffer's end
    uint8_t clause[CLAUSE_BUFFER_SIZE] = {};
    uint8_t opr[OPERATOR_STACK_SIZE] = {};
    // The command line of command mode; CHAIN and EXECUTE leave their text here.
    char commandLine[COMMAND_LINE_SIZE] = {};
};

// Scans the next piece of a source line into out (which may be the source
// itself), normalised: blanks squeezed, letters outside quotes upper-cased.
// Returns the source characters used, -1003 for an open quote, -1020 for
// unbalanced parentheses, -1050 when the piece needs more than outSize
// bytes (its NUL included) of out. With flag set parentheses are not counted.
int scanStatement(const char* source, char* out, int flag, int outSize);
// The "!" that starts a comment in text (outside quotes), or null.
const char* findComment(const char* text);
// Steps the quote state over c: true for a quote and for what stands between
// quotes, which the caller passes over; false for a character outside them.
inline bool quotedCharacter(char& quote, char c)
{
    if (quote) {
        if (c == quote)
            quote = 0;
        return true;
    }
    if (c == '"' || c == '\'') {
        quote = c;
        return true;
    }
    return false;
}

// Dictionary names.
uint8_t* dictNameAt(pcb* program, int index);
// Copies the name at index into buffer as text; a missing name is fatal.
uint8_t* getDictName(pcb* program, int index, char* buffer);
int findDictName(pcb* program, const uint8_t* name, int length);
int equalCountedStrings(const uint8_t* a, const uint8_t* b);
bool findDictEntry(bool alsoPending, const uint8_t* name, int nameLength, int kind, double value, const uint8_t* bytes,
                   int byteLength, int* index, dictEntry** entry);
dictEntry* newPendingEntry(int32_t entrySize, const uint8_t* name, int nameLength, int* index);
int reserveDictIndex(int start, int* index);
// Gives the string scalar at index (pending or the program's) a block that
// holds values of length characters, keeping its value: the entry, or none
// when memory is short. Other entries come back as they are.
dictEntry* growStringEntry(pcb* program, int index, int length);
// Drops the entries of a line that did not compile.
void dropPendingEntries(CommandWork* work);
// Files the pending entries into the program's dictionary (the line store's
// last step for a line that compiled).
void adoptPendingEntries(pcb* program, CommandWork* work);
void markFunctionUse(pcb* program, CommandWork* work);
void invalidatePass(pcb* program, CommandWork* work);

// The index of an equal literal of the program or the pending list, or of a
// new pending literal; -9000 without memory.
int numericLiteralIndex(double value);
int stringLiteralIndex(const uint8_t* bytes, int length);

inline int errorValue(int n) { return n; }
int programKindBase(int kind);

// Identifier characters.
inline bool isIdentifierStart(int c) { return (c >= 'A' && c <= 'Z') || c == '_'; }
inline bool isIdentifierChar(int c) { return isIdentifierStart(c) || (c >= '0' && c <= '9'); }

// Command mode's work area, where the compiler keeps its work record; made
// by the first user that finds it missing.
extern CommandWork* commandWork;
// The work record of command mode, where the compiler keeps its state.
CommandWork* compilerWork();
