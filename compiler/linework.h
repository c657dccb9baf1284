// linework.h - the statement compiler's per-line and per-statement state,
// shared by the statement compiler, its special steps and the line store.
#pragma once

#include <cstdint>

#include "compiler/expression.h"
#include "compiler/statement.h"
#include "compiler/work.h"

#define MAX_STATEMENT_TOKENS 40
#define MAX_TOKEN_WORDS 63

// A statement or clause token of the statement being compiled, with the
// words behind it; serialised with its pointer bits when the clause closes.
struct StatementToken {
    uint8_t code;
    uint8_t wordCount;
    int16_t words[MAX_TOKEN_WORDS];
};

struct LineState {
    int32_t lineNumber = 0;
    // The clauses of the earlier statements of this line.
    uint8_t code[LINE_CODE_LIMIT + 16] = {};
    int codeLength = 0;
    // Source record: length word, rows byte, five digits, records.
    uint8_t source[SOURCE_RECORD_SIZE] = {};
    int sourceLength = 0;
    int lineFlags = 0;
    int statements = 0;            // statements already closed on this line
    // Statement being compiled.
    int statementCode = 0;
    uint8_t* tokenCursor = nullptr;   // the open token of the expression area
    uint8_t* writeCursor = nullptr;
    StatementToken tokens[MAX_STATEMENT_TOKENS] = {};
    int tokenCount = 0;
    bool overflow = false;         // a token, word or source record did not fit
    bool targetMode = false;       // the item must be able to receive a value
    int prependWord = 0;           // FOR: the control variable again in front of the operands
    bool rawClause = false;        // the clause is raw bytes (OPTION)
    uint8_t raw[16] = {};
    int rawLength = 0;
    bool plainEnd = false;         // the statement token itself carries the end bits
    // IF ... THEN ... ELSE.
    bool ifSeen = false;
    bool elseSeen = false;
    bool untilSeen = false;
    bool afterThen = false;        // the statement after THEN is being compiled
    bool thenInserted = false;     // the ":" after THEN was put into the text by IF
    bool elsePending = false;      // an ELSE follows the statement just compiled
    int placeholder = -1;          // line-code offset of the IF's false-branch word
    int placeholderToken = -1;     // the token of this statement that carries it
    // Layout the line store adds behind the statement just compiled: 2 after
    // DO UNTIL (the empty clause and the jump out of the loop), 3 after LOOP
    // UNTIL (the empty clause and the record that leads back to the DO).
    int layoutState = 0;
    int closingCount = 0;
    bool afterLoop = false;
    bool loopFlag = false;
    bool flowReference = false;
    bool noteFunctionEnd = false;
    bool impliedGoto = false;      // the next statement is a GOTO without its word
    int defHead = -1;              // one-line DEF: source length at the head's text
    // PRINT list shape.
    bool listShape = false;
    char shape[128] = {};
    int shapeLength = 0;
};

extern LineState lineState;

// Source record helpers.
void sourceByte(int byte);
void sourceRecord(int kind, const char* text, int length);
void sourceText(const char* text, int length);
// The list separator at s ("," or ";") and the blank typed behind it.
void sourceSeparator(const char* s);

// The next word of text (letters, digits, "_", "$"), upper-cased into word;
// its length.
int peekWord(const char* text, char* word, int capacity);

// Statement tokens.
StatementToken* addStatementToken(int code);
StatementToken* lastStatementToken();
void addTokenWord(StatementToken* token, int word);

// Clause of the statement just compiled, as object code; its length.
int assembleClause(uint8_t* out, int capacity);

// Special steps and declarations. A special step may change the statement's
// expression modes (*modes) for the elements that follow it.
int compileStatementSpecial(int* statementCode, const uint8_t* program, int* pc, int programLength, char* text,
                            int* cursor, int level, int* oneOf, ExpressionModes* modes);
int compileLineReference(const char* piece, int length);
// An operand of the given kind (1 string ... 7 file number) at
// text[*cursor], compiled under the modes: 1 compiled, 0 absent, minus an
// error number.
int compileOperand(int kind, bool finalElement, char* text, int* cursor, const ExpressionModes& modes);
// The PRINT list's packed shape bytes, written behind the list-start token.
int packedListShape(const uint8_t** bytes);
int compileDeclaration(int statementCode, char* text, int* cursor, const ExpressionModes& modes);
