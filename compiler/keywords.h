// keywords.h - keyword tables of the language and of command mode, the one
// lookup routine that serves them all, and the operator precedence table.
//
// A table is an array of words behind a sentinel entry 0 whose first byte
// selects the match mode, and ends with the word "\x7F":
//   2  prefix match, the matched length is reported
//   0  prefix match (the empty word)
//   1  exact match
// Beside each table stand a 26-byte first-letter index (the number of the
// first word that begins with 'A'..'Z', 0 when none) and, where the words
// carry codes, a code array indexed by word number (entry 0 holds 0).
// Prefix-mode tables keep their words in ascending byte order: the ambiguity
// test only looks at the word after the first match. The built-in
// functions (builtins.h) and the configuration statements
// (configstatements.h) are tables of rows of their own.
#pragma once

#include <cstdint>

enum : char { KEYWORD_PREFIX = 0, KEYWORD_EXACT = 1, KEYWORD_PREFIX_LENGTH = 2 };

// The word number (1..n) of the word that starts the text, or 0 when it is
// not found or is ambiguous. The word ends at its NUL or its first blank.
// Only mode 2 stores the matched length.
int lookupKeyword(const char* word, const char* const* table, const uint8_t* letterIndex, int* matchedLength);

// Number of words in a table (up to its end word).
int keywordCount(const char* const* table);

extern const char* const commandTable[];
extern const uint8_t commandTableLetters[26];
extern const uint8_t commandTableCodes[];
extern const char* const commandOptionTable[];
extern const uint8_t commandOptionTableLetters[26];
extern const uint8_t commandOptionTableCodes[];
extern const char* const statusSubjectTable[];
extern const uint8_t statusSubjectTableLetters[26];
extern const char* const debugSubcommandTable[];
extern const uint8_t debugSubcommandTableLetters[26];
extern const char* const statementTable[];
extern const uint8_t statementTableLetters[26];
extern const uint8_t statementTableCodes[];
extern const char* const clauseKeywordTable[];
extern const uint8_t clauseKeywordTableLetters[26];
extern const uint8_t clauseKeywordTableCodes[];

// The match mode that the statement compiler switches at run time
// (KEYWORD_PREFIX or KEYWORD_EXACT).
void setClauseKeywordMode(char mode);

// The lister's words: statementTable word for statement code c, and the
// clauseKeywordTable word for clause code c of a statement with code s.
extern const uint8_t statementReverse[64];
extern const uint8_t clauseReverse[128];
const char* statementWord(int code);
const char* clauseWord(int statementCode, int clauseCode);

// Binding strength of an operator, indexed by code & 0x3F; 0 for codes that
// are never stacked.
extern const uint8_t operatorPrecedenceTable[64];
