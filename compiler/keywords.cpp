// keywords.cpp - keyword tables and lookup.
#include "compiler/keywords.h"

// Finds a word, ended by a blank or NUL, in a keyword table and returns its position from 1, or 0
// when it is unknown or ambiguous. The position then indexes the table's parallel code array,
// where it has one. Only the run of entries sharing the word's first letter is scanned, so those
// entries must stand together, with common beginnings adjacent. Case counts: a lower-case first
// letter gives 0.
int lookupKeyword(const char* word, const char* const* table, const uint8_t* letterIndex, int* matchedLength)
{
    unsigned char c = static_cast<unsigned char>(word[0]);
    if (c < 'A' || c > 'Z')
        return 0;
    int i = letterIndex[c - 'A'];
    // Slot 0 holds the table's mode, so no word can start there and 0 is free to mean that no
    // entry has this letter.
    if (i == 0)
        return 0;
    char mode = table[0][0];
    bool prefix = mode == KEYWORD_PREFIX || mode == KEYWORD_PREFIX_LENGTH;
    int found = 0;
    int foundLength = 0;
    for (;; i++) {
        const char* entry = table[i];
        int n = 0;
        while (word[n] && word[n] != ' ' && word[n] == entry[n])
            n++;
        bool wordEnded = word[n] == 0 || word[n] == ' ';
        // Outside the prefix modes the entry must end where the word does; in them any beginning
        // of an entry fits.
        if (wordEnded && (prefix || entry[n] == 0)) {
            // In the clause table "ATT" fits both ATTN and ATTR and gives 0, while "RELE" passes
            // RELATIVE and gives 51, RELEASE. A full spelling gets no preference over a longer
            // entry that starts with it.
            if (found)
                return 0;   // the abbreviation fits two words
            found = i;
            foundLength = n;
            continue;
        }
        // The first entry that does not fit after a hit settles the search, which is why sorted
        // order matters.
        if (found) {
            // In the other modes, and whenever 0 is returned, the caller's variable is left
            // untouched.
            if (mode == KEYWORD_PREFIX_LENGTH && matchedLength)
                *matchedLength = foundLength;
            return found;
        }
        // The closing "\x7F" entry never equals a letter, so this test also stops a search that
        // runs off the last word.
        if (static_cast<unsigned char>(entry[0]) != c)
            return 0;
    }
}

// Counts the words between the mode in slot 0 and the "\x7F" entry; statementTable gives 53.
int keywordCount(const char* const* table)
{
    int n = 1;
    while (!(table[n][0] == 0x7F && table[n][1] == 0))
        n++;
    return n - 1;
}

// A bare "Z" finds neither of the last two entries: it is incomplete for an exact match and
// ambiguous as an abbreviation.
const char* const commandTable[] = {
    "\x02",
    "ALERT", "AUTO", "BREAK", "CHDIR", "CLEAR", "CONFIG", "COPY", "DATE",
    "DEBUG", "DEL", "DIR", "DISPLAY", "DROP", "EDIT", "FREE", "GO",
    "HELP", "INDEX", "LINK", "LIST", "LOAD", "MERGE", "MKDIR", "PROC",
    "PROCERR", "PROTECT", "RENAME", "RENUM", "REPLACE", "RMDIR", "RUN", "SAVE",
    "SKIP", "SORT", "STATUS", "SUBPROC", "SYSTEM", "TIME", "TYPE", "VERIFY",
    "Z\x01", "Z\x02",
    "\x7F",
};
// Position of the first word for each letter A to Z. A word inserted in the table moves every
// later start, and the codes below must gain an element at the same place.
const uint8_t commandTableLetters[26] = {1, 3, 4, 8, 14, 15, 16, 17, 18, 0, 0, 19, 22, 0, 0, 24, 0, 27, 32, 38, 0, 40, 0, 0, 0, 41};
// Indexed by position, with an unused 0 in front: GO is entry 16 and has code 3.
const uint8_t commandTableCodes[] = {
    0, 36, 31, 56, 12, 29, 45, 10, 42, 58, 28, 11, 57, 19, 15, 20,
    3, 40, 9, 7, 32, 1, 27, 13, 5, 37, 22, 21, 30, 24, 14, 2,
    23, 35, 8, 43, 6, 50, 41, 33, 52, 48, 55,
};

const char* const commandOptionTable[] = {
    "\x02",
    "ALL", "CLAUSES", "COUNT", "DATA", "ECHO", "LOAD", "NOCOUNT", "NODATA",
    "NOECHO", "NOEJECT", "NORESTORE", "NOSTEP", "NOTRACE", "OBJECT", "ONLY", "PRINT",
    "PROC", "READ", "RELEASE", "REM", "REPLACE", "RESERVE", "RESIDENT", "RESTORE",
    "RETURN", "RUN", "SKIP", "SOURCE", "STATUS", "STEP", "STOP", "TRACE",
    "WRITE", "XREF",
    "\x7F",
};
const uint8_t commandOptionTableLetters[26] = {1, 0, 2, 4, 5, 0, 0, 0, 0, 0, 0, 6, 0, 7, 14, 16, 0, 18, 27, 32, 0, 0, 33, 34, 0, 0};
const uint8_t commandOptionTableCodes[] = {
    0, 63, 66, 74, 62, 93, 82, 75, 72, 94, 110, 112, 79, 71, 61, 95,
    80, 90, 103, 102, 96, 83, 101, 64, 111, 92, 78, 35, 60, 65, 77, 91,
    70, 104, 81,
};

// With no code array beside it, the position itself identifies the subject, so inserting a word
// renumbers those after it.
const char* const statusSubjectTable[] = {
    "\x02",
    "ALL", "ATTRIBUTES", "BREAKPOINTS", "BTREE_VERIFY", "COLORS", "CONFIG", "DIMS", "ENV",
    "FILES", "FONTS", "KEYBOARD", "LIBRARY", "LOCKS", "MEMORY", "PRINTER", "STACKS",
    "SUBSTITUTE",
    "\x7F",
};
const uint8_t statusSubjectTableLetters[26] = {1, 3, 5, 7, 8, 9, 0, 0, 0, 0, 11, 12, 14, 0, 0, 15, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};

const char* const debugSubcommandTable[] = {
    "\x02",
    "CONNECT", "CONSOLE", "DISCONNECT", "LISTEN", "LOG", "PROFILE", "STEP",
    "\x7F",
};
const uint8_t debugSubcommandTableLetters[26] = {0, 0, 1, 3, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 6, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0};

const char* const statementTable[] = {
    "\x02",
    "BREAK", "CALL", "CASE", "CHAIN", "CLOSE", "CONTINUE", "DATA", "DEF",
    "DELETE", "DIM", "DISPLAY", "DO", "END", "EXECUTE", "EXIT", "FNEND",
    "FOR", "FORM", "GOSUB", "GOTO", "IF", "IGNORE", "INPUT", "LET",
    "LIBRARY", "LINPUT", "LOOP", "MAT", "NEXT", "ON", "OPEN", "OPTION",
    "PAUSE", "PRINT", "RANDOMIZE", "READ", "RELEASE", "REM", "REREAD", "RESERVE",
    "RESTORE", "RETRY", "RETURN", "REWRITE", "RINPUT", "SELECT", "STOP", "SYSTEM",
    "TRACE", "UNTIL", "USE", "WHILE", "WRITE",
    "\x7F",
};
const uint8_t statementTableLetters[26] = {0, 1, 2, 7, 13, 16, 19, 0, 21, 0, 0, 24, 28, 29, 30, 33, 0, 35, 46, 49, 50, 0, 52, 0, 0, 0};
const uint8_t statementTableCodes[] = {
    0, 63, 51, 58, 49, 19, 42, 12, 38, 28, 11, 16, 59, 47, 54, 45,
    39, 34, 30, 32, 44, 40, 56, 25, 1, 13, 26, 62, 2, 35, 41, 18,
    7, 4, 24, 6, 20, 29, 3, 22, 31, 17, 43, 33, 23, 27, 57, 46,
    55, 8, 61, 5, 60, 21,
};

// A writable mode for the clause table alone. It is a single character without a NUL, so only
// table[0][0] may be read through slot 0.
static char clauseKeywordTableMode = KEYWORD_PREFIX;
const char* const clauseKeywordTable[] = {
    &clauseKeywordTableMode,
    "ALTERNATE", "ATTN", "ATTR", "BASE", "BORDER", "BUTTONS", "COLLATE", "CONV",
    "DATA", "DISPLAY", "DROP", "DUPREC", "EBCIDIC", "ELSE", "EOF", "ERROR",
    "EVENT", "EXIT", "EXTERNAL", "FIELDS", "FILES", "FNKEY", "FREE", "HELP",
    "INPUT", "INTERNAL", "INVP", "IOERR", "KEY=", "KEY>=", "KEYED", "LIBRARY",
    "LOCKED", "MENU", "NATIVE", "NOKEY", "NONE", "NOREC", "OFF", "OFLOW",
    "ON", "OUTIN", "OUTPUT", "PAGEOFLOW", "POS=", "PRINT", "PRTZO", "RD",
    "REC=", "RELATIVE", "RELEASE", "RESERVE", "RETAIN", "SEARCH=", "SEARCH>=", "SELECT",
    "SEQUENTIAL", "SOFLOW", "STATUS", "STEP", "TEXT", "THEN", "TIMEOUT", "TO",
    "USING", "WAIT=", "ZDIV",
    "\x7F",
};
const uint8_t clauseKeywordTableLetters[26] = {1, 4, 7, 9, 13, 20, 0, 24, 25, 0, 29, 32, 34, 35, 39, 44, 0, 48, 54, 61, 65, 0, 66, 0, 0, 67};
const uint8_t clauseKeywordTableCodes[] = {
    0, 9, 101, 14, 0, 15, 32, 7, 97, 35, 24, 21, 124, 10, 109, 120,
    104, 103, 127, 13, 19, 118, 102, 22, 99, 26, 25, 2, 121, 48, 49, 31,
    111, 107, 33, 8, 122, 110, 123, 5, 98, 4, 28, 27, 125, 53, 6, 3,
    1, 52, 30, 23, 39, 47, 50, 51, 11, 29, 96, 36, 106, 34, 108, 126,
    105, 17, 12, 100,
};

// Inverse of statementTableCodes: FORM, entry 18, has code 30, and element 30 holds 18. A 0 marks
// a code without a word, so both arrays must change together.
const uint8_t statementReverse[64] = {
    0, 24, 28, 38, 33, 51, 35, 32, 49, 0, 0, 10, 7, 25, 0, 0,
    11, 41, 31, 5, 36, 53, 39, 44, 34, 23, 26, 45, 9, 37, 18, 40,
    19, 43, 17, 29, 0, 0, 8, 16, 21, 30, 6, 42, 20, 15, 47, 13,
    0, 4, 0, 2, 0, 0, 14, 48, 22, 46, 3, 12, 52, 50, 27, 1,
};
// Two halves of 64, chosen by the statement. Several words coded from 96 up also stand 64 lower,
// so both halves find them: ERROR, code 104, is at 40 and 104. Other places differ: 39 is RESERVE
// but 103 is EVENT.
const uint8_t clauseReverse[128] = {
    4, 48, 27, 47, 41, 39, 46, 7, 35, 1, 13, 56, 66, 19, 3, 5,
    0, 65, 65, 20, 0, 11, 23, 51, 10, 26, 25, 43, 42, 57, 50, 31,
    58, 8, 40, 24, 67, 2, 22, 52, 16, 0, 0, 33, 0, 14, 0, 53,
    29, 30, 54, 55, 49, 45, 0, 0, 15, 28, 36, 38, 12, 44, 63, 18,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    58, 8, 40, 24, 67, 2, 22, 17, 16, 64, 60, 33, 62, 14, 37, 32,
    0, 0, 0, 0, 0, 0, 21, 0, 15, 28, 36, 38, 12, 44, 63, 18,
};

// The mode stays in force for every later clause lookup until it is set again.
void setClauseKeywordMode(char mode)
{
    clauseKeywordTableMode = mode;
}

const char* statementWord(int code)
{
    // The range test must come first, since the code is used unmasked as an index.
    if (code < 0 || code > 63 || statementReverse[code] == 0)
        return nullptr;
    return statementTable[statementReverse[code]];
}

const char* clauseWord(int statementCode, int clauseCode)
{
    // Only six bits of the clause code count; bit 0x20 of the statement code supplies the seventh.
    // Under FOR (34), clause code 41 gives index 105, TO; under PRINT (24) it stays 41, which has
    // no word, so the result is null.
    int index = ((statementCode & 0x20) ? 64 : 0) | (clauseCode & 0x3F);
    return clauseReverse[index] ? clauseKeywordTable[clauseReverse[index]] : nullptr;
}

// Indexed by operator code. Codes with the same number, such as 3, 4 and 5 at 11, share a level,
// and pushOperator writes out a waiting operator of equal level before it takes the new one.
const uint8_t operatorPrecedenceTable[64] = {
    0, 12, 12, 11, 11, 11, 0, 9, 8, 8, 8, 7, 7, 4, 0, 0,     //  0..15
    0, 6, 6, 6, 6, 6, 6, 0, 0, 0, 0, 0, 0, 0, 0, 2,          // 16..31
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,          // 32..47
    5, 13, 13, 14, 14, 14, 0, 0, 0, 0, 4, 2, 0, 4, 4, 1,     // 48..63
};
