// statement.h - the statement compiler, the line store, the FORM compiler,
// the lister and the whole-program pass.
//
// Stored line block (one allocation per line, chained through lineBlocks):
//   offset  width  field
//    0      8      link to the next block
//    8      1      code length n (odd)
//    9      n      object code, ending with 0x40 (and one more 0x40 to make n odd)
//    9+n    2      source record length (from this word through its NUL, even)
//   11+n    1      rows byte (the linetbl source pointer points here)
//   12+n    5      line number as five ASCII digits
//   17+n    ...    source records (kinds 0..7) and plain characters, NUL
#pragma once

#include <cstdint>

struct pcb;

#define LINE_CODE_LIMIT 250
#define SOURCE_RECORD_SIZE 2100
#define LISTING_SIZE 830
#define SOURCE_TEXT_GROWTH 1100

// Line flags (the top byte of linetbl::numberAndFlags).
inline constexpr int LF_DECLARATION = 0x80;
inline constexpr int LF_REFERENCED = 0x40;
inline constexpr int LF_LINE_REFERENCE = 0x20;
inline constexpr int LF_LABEL_REFERENCE = 0x10;
inline constexpr int LF_OPERAND = 0x08;
inline constexpr int LF_NEEDS_PASS = 0x04;
inline constexpr int LF_INLINE_SOURCE = 0x02;
inline constexpr int LF_DEFINES_FUNCTION = 0x01;

// Source record kinds.
inline constexpr int SRC_END = 0;
inline constexpr int SRC_STATEMENT = 1;
inline constexpr int SRC_CLAUSE = 2;
inline constexpr int SRC_LINE_NUMBER = 3;
inline constexpr int SRC_LABEL = 4;
inline constexpr int SRC_TEXT = 5;
inline constexpr int SRC_COMMENT = 6;
inline constexpr int SRC_INDENT = 7;

// The text length of a source record of kinds 3 to 6 at record (its kind
// byte): its length byte, or, when that is 255, the run of bytes up to the
// next byte below 32 (a longer text).
inline int sourceTextLength(const uint8_t* record)
{
    int n = record[1];
    if (n == 255)
        while (record[2 + n] >= 32)
            n++;
    return n;
}

// The bytes of the source record item at p (its kind byte): a text record's
// kind, length and text, two for the other kinds below 8, one for a plain
// character.
inline int sourceItemLength(const uint8_t* p)
{
    uint8_t b = *p;
    if (b >= SRC_LINE_NUMBER && b <= SRC_COMMENT)
        return 2 + sourceTextLength(p);
    return b == SRC_STATEMENT || b == SRC_CLAUSE || b == SRC_INDENT ? 2 : 1;
}

// Compiles one statement whose keyword has been looked up (statement number
// in statementTable; 0 an implied LET) from text[*cursor]. 1, or minus an
// error number. The statement's source record [1][code] is already written.
// A one-line DEF rewrites the rest of the text in place: the buffer needs
// room for SOURCE_TEXT_GROWTH more characters.
int compileStatement(bool errorExitsAllowed, int statementNumber, char* text, int* cursor);

// A block ELSE standing first on its line (the ELSE of a multi-line IF):
// compiles the ELSE jump clause. 1, or minus an error number.
int compileBlockElse(char* text, int* cursor);

// Ends the statement just compiled: closes its clause, takes the separator
// or comment that follows. 1 when another statement follows (its statement
// number in *statementNumber, 0 for an implied LET), 0 when the line is
// stored (its index in *lineIndex), or minus an error number.
int storeProgramLine(char* text, int* cursor, int* statementNumber, int* lineIndex);

// Starts a new line in the work record: empties the line code and the
// source record and writes the line number's digits.
void beginSourceLine(int32_t lineNumber);
// The line's label (a [4] record and its ":") and the user's own
// indentation before the first statement (a [7] record).
void writeLineLabel(const char* text, int length);
void writeIndentRecord(int blanks);
// Writes the statement record [1][code] for the statement about to compile.
void writeStatementRecord(int statementNumber);
// Line-closing count (END, LOOP) and whether the last was a LOOP.
int lineClosingCount(bool* afterLoop);
// The loop flag of the last statement (FOR, NEXT, DO, LOOP), and the mark
// of a line holding a flow reference (GOTO, CONTINUE, RETRY, computed ON,
// LOOP), which command mode reads when it runs an immediate statement.
bool statementLoopFlag();
bool statementFlowReference();

// Before a line is replaced or deleted: records what the change disturbs.
int noteLineChange(int lineIndex, struct linetbl* entry);
// What the compiler asks of the layers above it; the top layer installs it at
// start-up.
struct CompilerHooks {
    // Whether the interrupted run comes back to the program's line: a GOSUB or
    // function call returns into it, or NEXT jumps back to its FOR (the
    // interpreter answers). Without it no line is in use.
    bool (*lineInUseByRun)(const struct pcb* program, int lineIndex) = [](const struct pcb*, int) { return false; };
    // Where the interrupted run goes on at GO (its line index and clause
    // offset), as command mode keeps it whatever immediate statements have
    // run since. False when command mode keeps no such place.
    bool (*interruptedRunPlace)(int16_t* line, int16_t* clause) = [](int16_t*, int16_t*) { return false; };
};
// Whether the interrupted run stands on the program's line: its next clause
// is there. *clause gets the clause offset it goes on at.
bool runStandsOnLine(const struct pcb* program, int lineIndex, int16_t* clause);
extern CompilerHooks compilerHooks;
void noteLineAfterFunctionEnd(int lineIndex);

// Looks up a statement word of text at *cursor (moving past it) the way
// command mode and the line store do: FOR is FOR although FORM follows it,
// a word followed by "=" or no keyword at all is an implied LET (0).
// -1 when the text is empty.
int lookupStatementWord(const char* text, int* cursor);

// The FORM item words in the order they are tried (the first that matches
// the text wins), each with its item code.
struct FormItemWord {
    const char* word;
    uint8_t code;
    uint8_t alone;   // an item only when ",", ")" or the end follows
};
extern const FormItemWord formItemTable[];
extern const int formItemTableSize;

// FORM compiler: 0, a positive error number, or minus the offset where the
// items went wrong. The text is upper-cased in place outside quotes.
int compileForm(char* text, uint8_t* output, int capacity, bool createVariables);

// The lister. Source points at the first digit of the line number. Answers
// the listed length including the NUL, or -1060.
int listLine(const uint8_t* source, char* output, int capacity, int32_t renumberOffset, bool indent,
             int32_t renumberLow, int32_t renumberHigh, bool countRows, bool markKeywords);
// Set by LIST and SAVE SOURCE before the first line of a listing.
void startListing();
bool getLineLabel(pcb* program, int lineIndex, const uint8_t** text, int* length);
int findLabel(pcb* program, int mode, int lineIndex, const char* text, int length);
int checkDuplicateLabels();

// The whole-program pass over t.curpcb: 1 when consistent, -213 with
// unresolved references, else minus an error number.
int programPass(bool full, bool removeUnreferenced);
// The OPTION BASE of the program's first OPTION line, 1 without one.
int declaredOptionBase(const pcb* program);
// The line of the last error the pass showed (line number, for tests and
// command mode's message).
int32_t programPassErrorLine();

// Files a FORM line: its compiled record (code length byte first) and its
// text as typed. 0 with the line index, or minus an error number.
int storeFormLine(const uint8_t* record, const char* text, int* lineIndex);

// The token that closes a clause: code 47 with the end-of-clause bits.
inline constexpr uint8_t CLOSING_TOKEN = 0x6F;
