// The statement compiler and the line store, entered through the same
// routine command mode uses: error numbers and object-code images.
#include <string>
#include <vector>

#include "core/dictentry.h"
#include "core/errors.h"
#include "linefixture.h"

namespace {

using Statements = LineFixture;

struct ResultCase {
    const char* line;
    int error;
};

TEST_F(Statements, EveryStatementCompilesOrFailsWithItsNumber)
{
    const std::string longLabel = "10 GOTO " + std::string(31, 'L');
    const ResultCase cases[] = {
        {"10 LET A = 1", 0}, {"10 A = B + 1", 0}, {"10 MAT A = B + C", 0}, {"10 REM a: b", 0}, {"10 PAUSE", 0},
        {"10 USE X", 0}, {"10 RANDOMIZE", 0}, {"10 OPTION BASE 0", 0}, {"10 TRACE", 0}, {"10 TRACE ON", 0},
        {"10 TRACE OFF", 0}, {"10 TRACE PRINT", 0}, {"10 DIM A(10), B$*30", 0}, {"10 DATA 1, \"A,B\", X", 0},
        {"10 LIBRARY \"LIB\": FNX", 0}, {"10 LIBRARY RELEASE, \"LIB\": FNX, FNY$", 0},
        {"10 LIBRARY RELEASE, L$: FNX", 0}, {"10 LIBRARY X: FNX", ERR_MISSING_KEYWORD}, {"10 RESTORE #1:", 0}, {"10 OPEN #1: \"NAME=X\", INTERNAL, INPUT", 0},
        {"10 CLOSE #1:", 0}, {"10 CLOSE #1, FREE:", 0}, {"10 READ #1, KEY=K$: A$ NOKEY 900", 0}, {"10 READ A, B", 0},
        {"10 WRITE #1, USING 20: A$", 0}, {"10 REREAD #1: A$", 0}, {"10 REWRITE #1: A$", 0},
        {"10 PRINT #1, USING 100: A, B", 0}, {"10 PRINT FIELDS \"1,1,C 5\": A$", 0}, {"10 INPUT A", 0},
        {"10 LINPUT A$", 0}, {"10 RINPUT A$", 0},
        // A list item whose string ends before the item does is read as a number
        // (a comparison of strings) or refused; its rest is never dropped.
        {"10 PRINT A$ <> \"\"; 1", 0}, {"10 PRINT A$ + 1", ERR_EXTRA_TEXT}, {"10 PRINT 1, A$ B$", ERR_EXTRA_TEXT}, {"10 DELETE #1:", 0}, {"10 RELEASE #1:", 0},
        {"10 FORM POS 10, C 5", 0}, {"10 GOSUB 20", 0}, {"10 RETURN", 0}, {"10 FOR I = 1 TO 10 STEP 2", 0},
        {"10 NEXT I", 0}, {"10 DEF FNA(X) = X * 2", 0}, {"10 FNEND", 0}, {"10 IF A = B THEN 100 ELSE 200", 0},
        {"10 ON ERROR SYSTEM", 0}, {"10 ON ERROR IGNORE", 0}, {"10 ON X GOSUB 10, 20, 30", 0}, {"10 CONTINUE", 0},
        {"10 RETRY", 0}, {"10 GOTO MYLABEL", 0}, {"10 EXIT DO", 0}, {"10 EXIT EOF 100, IOERR 200", 0},
        {"10 STOP", 0}, {"10 END", 0}, {"10 END IF", 0}, {"10 END DEF", 0}, {"10 CHAIN \"PROG\"", 0},
        {"10 EXECUTE \"LIST\"", 0}, {"10 DO", 0}, {"10 DO WHILE X < 10", 0}, {"10 WHILE X < 10", 0},
        {"10 LOOP", 0}, {"10 LOOP UNTIL X", 0}, {"10 LOOP WHILE X", 0}, {"10 UNTIL X", 0},
        // Refusals.
        {"10 TRACE X", ERR_EXTRA_TEXT},
        {"10 RESERVE #1:", ERR_NOT_A_STATEMENT}, {"10 CALL X", ERR_NOT_A_STATEMENT},
        {"10 A = 1: SELECT X", ERR_NOT_A_STATEMENT}, {"10 SELECT X", ERR_NOT_A_STATEMENT},
        {"10 A = 1: SYSTEM", ERR_NOT_A_STATEMENT}, {"10 A = 1: IGNORE", ERR_NOT_A_STATEMENT},
        {"PRINT A EOF 100", ERR_ERROR_EXIT_NOT_ALLOWED},
        {"10 READ #1, KEY=K$, NOKEY 900: A$", ERR_BAD_OPERAND},   // the exit must follow the list
        {"10 FOR I TO 10", ERR_BAD_STATEMENT_FORM}, {"10 NEXT I + 1", ERR_BAD_STATEMENT_FORM},
        {"10 PRINT A ELSE PRINT B", ERR_BAD_STATEMENT_FORM}, {"10 OPTION PRTZO 0", ERR_BAD_STATEMENT_FORM},
        {"10 OPTION PRTZO 129", ERR_BAD_STATEMENT_FORM}, {"10 OPTION BASE 2", ERR_BAD_STATEMENT_FORM},
        {"10 MAT A = B * C", ERR_BAD_STATEMENT_FORM}, {"10 MAT A = B * (S)", ERR_BAD_STATEMENT_FORM},
        {"10 MAT A = (S)", 0}, {"10 MAT A$ = (S$)", 0}, {"10 MAT A = (S) + (T)", ERR_MAT_FUNCTION},
        {"10 MAT A$ = (S$) + B$", ERR_EXTRA_TEXT}, {"10 MAT A$ = B$ + C$", ERR_EXTRA_TEXT},
        {"10 MAT A = B C", ERR_BAD_STATEMENT_FORM}, {"10 MAT (A) = B", ERR_MAT_FUNCTION},
        {"10 MAT A = (S) + B", 0}, {"10 MAT A = B + (S)", 0}, {"10 MAT A = (S + 1) / B", 0}, {"10 MAT Q(N, 2)", 0},
        // DIM sizes are literals; computed sizes belong to MAT.
        {"10 DIM Q(N)", ERR_SYNTAX},
        {"10 DEF FNB$*10(A$) = A$", 0}, {"10 DEF FNB$*0(A$)", ERR_STRING_TOO_LONG},
        {"10 DEF FNB$*40000(A$)", ERR_STRING_TOO_LONG}, {"10 DEF FNB$*(A$)", ERR_BAD_DEF_HEAD},
        {"10 DEF FNB*10(A)", ERR_BAD_STATEMENT_FORM},
        {"10 GOTO 0", ERR_BAD_LINE_NUMBER}, {"10 GOTO 100000", ERR_BAD_LINE_NUMBER},
        {longLabel.c_str(), ERR_BAD_LABEL},
        {"10 ON ERROR GOSUB 100", ERR_MISSING_KEYWORD}, {"10 ON ERROR PRINT", ERR_MISSING_KEYWORD},
        {"10 ON X PRINT", ERR_MISSING_KEYWORD}, {"10 OPTION COLLATE FOO", ERR_MISSING_KEYWORD},
        {"10 PRINT A:", ERR_MISSING_KEYWORD}, {"10 PRINT A: ", ERR_MISSING_KEYWORD},
        {"10 CLOSE #1", ERR_COLON_EXPECTED},
        {"10 DO X", ERR_EXTRA_TEXT}, {"10 DATA \"AB", ERR_OPEN_QUOTE},
        {"10 DIM A(10): PRINT", ERR_MUST_STAND_ALONE}, {"10 X = 1: DIM A(10)", ERR_MUST_STAND_ALONE},
        {"10 X = 1: OPTION BASE 0", ERR_MUST_STAND_ALONE}, {"10 X = 1: FORM C 5", ERR_MUST_STAND_ALONE},
        {"10 LOOP: PRINT", ERR_MUST_STAND_ALONE}, {"10 END: PRINT", ERR_AFTER_LINE_CLOSE},
        {"10 IF A THEN IF B THEN 20", ERR_SECOND_IF}, {"10 IF A THEN PRINT B ELSE", ERR_COMMENT_AFTER_THEN},
        {"10 IF A THEN FNEND", ERR_FNEND_AFTER_IF}, {"10 IF A THEN ! note", ERR_COMMENT_AFTER_THEN},
        {"10 READ #1, LINK=K$: A$", 0}, {"10 READ #1, NEXT: A$", 0}, {"10 READ #1, KEYONLY: A$", 0},
        {"10 READ #1, SEARCH>=K$: A$", 0}, {"10 REWRITE #1, SAME: A$", 0}, {"10 DELETE #1, REC=3:", 0},
        {"10 INPUT FIELDS \"1,1,C 5\": A$", 0}, {"10 OPEN #1: \"NAME=X\", INTERNAL, OUTIN, KEYED", 0},
        {"10 CLOSE #1, WAIT=5:", 0}, {"10 PRINT USING F$: A", 0}, {"10 ON FNKEY 3 GOTO 100", 0},
        {"10 READ A, 5", ERR_DIMONLY_NEW_NAME}, {"10 INPUT A + 1", ERR_DIMONLY_NEW_NAME},
        {"10 LINPUT UPRC$(A$)", ERR_DIMONLY_NEW_NAME}, {"10 NEXT 1", ERR_DIMONLY_NEW_NAME},
        {"10 INPUT A(2), B$(1:3)", 0}, {"10 READ #1: X$, Y", 0},
        {"GOTO 10", ERR_NEEDS_LINE_NUMBER}, {"DIM A(5)", ERR_NEEDS_LINE_NUMBER},
    };
    for (const auto& c : cases) {
        restart();
        EXPECT_EQ(enter(c.line), c.error) << c.line;
        // A refused line leaves no line and no dictionary entry behind.
        if (c.error != 0) {
            EXPECT_EQ(t.curpcb->lineCount, 0) << c.line;
            EXPECT_EQ(t.curpcb->dictEntryCount, 0) << c.line;
        }
    }
}

TEST_F(Statements, DimAndLibraryRefusedWhileARunIsInterrupted)
{
    setRunStatus(RUNSTAT_PAUSE);
    EXPECT_EQ(enter("10 DIM A(5)"), ERR_RUN_INTERRUPTED);
    EXPECT_EQ(enter("20 LIBRARY \"X\": FNX"), ERR_RUN_INTERRUPTED);
    EXPECT_EQ(enter("30 OPTION BASE 0"), ERR_RUN_INTERRUPTED);
    setRunStatus(RUNSTAT_INVALID);
    EXPECT_EQ(enter("10 DIM A(5)"), 0);
}

struct ImageCase {
    const char* line;
    Bytes image;
};

const int A = 0x100, B = 0x101, C = 0x102, D = 0x103;

TEST_F(Statements, ObjectCodeImages)
{
    const ImageCase cases[] = {
        // LET: count 3, the operands, + and =, 0, the LET token, the closing token.
        {"10 A = B + 1", cat({{3}, w(A), w(B), w(C), {0x0B, 0x0D, 0x00, 0x01, 0x6F}})},
        {"10 STOP", {0x00, 0x6E}},
        {"10 GOTO 10", {0x00, 0xAC, 0xFF, 0xFF, 0x6F}},
        // PRINT list shapes: one byte per group of items.
        {"10 PRINT A, B; C", cat({{3}, w(A), w(B), w(C), {0x00, 0x18, 0x14, 0x09, 0x11, 0x21, 0x6F}})},
        {"10 PRINT A;B;C;D", cat({{4}, w(A), w(B), w(C), w(D), {0x00, 0x18, 0x14, 0x13, 0x21, 0x6F}})},
        {"10 PRINT A,,B", cat({{2}, w(A), w(B), {0x00, 0x18, 0x14, 0x09, 0x08, 0x21, 0x6F}})},
        {"10 PRINT A;", cat({{1}, w(A), {0x00, 0x18, 0x14, 0x31, 0x6F}})},
        {"10 PRINT", {0x00, 0x18, 0x14, 0x38, 0x6F}},
        // An expression that starts with a function called without arguments: the
        // count byte 0 is followed by a 0 byte, then the tokens and their end byte.
        {"10 PRINT PI", {0x00, 0x00, 0x22, 0x80, 0x0B, 0x00, 0x00, 0x18, 0x14, 0x21, 0x6F}},
        // Whole arrays in the lists of the reading and writing statements.
        {"10 READ MAT Q", cat({{1}, w(A), {0x00, 0x14, 0x6F}})},
        {"10 INPUT MAT Q", cat({{1}, w(A), {0x00, 0x19, 0x6F}})},
        {"10 PRINT TAB(10); X", cat({{2}, w(A), w(B), {0x00, 0x18, 0x14, 0x17, 0x21, 0x6F}})},
        // FOR: the control variable twice in front, the step literal 1, two placeholder words.
        {"10 FOR I = 1 TO 10", cat({{3}, w(A), w(A), w(B), {0xCD, 0x02}, w(C), w(B), {0x00, 0xE2, 0x02}, w(-2), w(-2), {0x6F}})},
        {"10 NEXT I", cat({{1}, w(A), {0x00, 0xE3, 0x02}, w(-2), w(-2), {0x6F}})},
        {"10 DO", {0x00, 0x7B}},
        {"10 DO WHILE X < 10", cat({{2}, w(A), w(B), {0x12, 0x00, 0xBB}, w(-2), {0x6F}})},
        {"10 LOOP", cat({{0x00, 0xFE, 0x02}, w(-2), w(0), {0x6F}})},
        {"10 LOOP WHILE X", cat({{1}, w(A), {0x00, 0xFE, 0x04}, w(-2), {0x00, 0xAC}, w(-2), w(0), {0x6F}})},
        // LOOP UNTIL: its word leads over the empty clause to the record of the way back
        // (a GOTO to the DO's line, then the DO clause's offset).
        {"10 LOOP UNTIL X", cat({{1}, w(A), {0x00, 0xBE}, w(-4), {0x6F, 0x00, 0x40, 0x7F, 0x00, 0xAC}, w(-2), {0x80}, w(-2), {0x6F}})},
        // DO UNTIL: a true condition runs into the ELSE jump out of the loop; a false one
        // jumps 9 bytes on, past it, into the body.
        {"10 DO UNTIL X < 10", cat({{2}, w(A), w(B), {0x12, 0x00, 0xBB}, w(-9), {0x6F, 0x00, 0x40, 0x00, 0xA4}, w(-1), {0x6D, 0x7F}})},
        {"10 DO UNTIL X: X = 1", cat({{1}, w(A), {0x00, 0xBB}, w(-9), {0x6F, 0x00, 0x40, 0x00, 0xA4}, w(-1), {0x6D, 0x7F},
                                      {2}, w(A), w(B), {0x0D, 0x00, 0x01, 0x6F}})},
        {"10 UNTIL X", cat({{1}, w(A), {0x00, 0xBB}, w(-9), {0x6F, 0x00, 0x40, 0x00, 0xA4}, w(-1), {0x6D, 0x7F}})},
        {"10 DO WHILE X: X = 1", cat({{1}, w(A), {0x00, 0xBB}, w(-2), {0x6F}, {2}, w(A), w(B), {0x0D, 0x00, 0x01, 0x6F}})},
        {"10 LOOP UNTIL X: END", cat({{1}, w(A), {0x00, 0xBE}, w(-4), {0x6F, 0x00, 0x40, 0x7F, 0x00, 0xAC}, w(-2), {0x80}, w(-2), {0x6F},
                                      {0x00, 0x6F}})},
        {"10 ON ERROR SYSTEM", cat({{0x00, 0x29, 0xA8}, w(-2), {0x6F}})},
        {"10 ON ERROR IGNORE", cat({{0x00, 0x29, 0xA8}, w(-3), {0x6F}})},
        {"10 ON X GOSUB 10, 20, 30", cat({{1}, w(A), {0x00, 0x20, 0xC4, 0x03}, w(-1), w(-1), w(-1), {0x6F}})},
        {"10 END IF", {0x00, 0x2F, 0x28, 0x6F}},
        {"10 END DEF", {0x00, 0x67}},
        {"10 EXIT DO", cat({{0x00, 0xAD}, w(-2), {0x3B, 0x6F}})},
        {"10 EXIT EOF 100, IOERR 200", cat({{0x00, 0x2D, 0xB8}, w(-1), {0xB9}, w(-1), {0x6F}})},
        {"10 DIM A(10)", {0x00, 0x4B}},
        {"10 OPTION BASE 0, COLLATE ALTERNATE", {0x00, 0x47, 0x40, 0, 24, 1, 0, 0}},
        {"10 MAT A = B + C", cat({{3}, w(A), w(B), w(C), {0x0B, 0x00, 0x02, 0x6F}})},
        {"10 MAT A = AIDX(B)", cat({{2}, w(A), w(B), {0x30, 0x00, 0x02, 0x6F}})},
        {"10 MAT A = (2) * B", cat({{3}, w(A), w(B), w(C), {0x08, 0x00, 0x02, 0x6F}})},
        // A constant new size is an operand of the run-time DIM (36), never the short element form.
        {"10 MAT Q(3)", cat({{1}, w(B), {0x24, 0x81}, w(A), {0x00, 0x02, 0x6F}})},
        {"10 MAT Q$(3)", cat({{1}, w(B), {0x24, 0x81}, w(A), {0x00, 0x02, 0x6F}})},
        // A parenthesised scalar on either side of "-": the operands in the order written, then 12.
        {"10 MAT A = (S) - B", cat({{3}, w(A), w(B), w(C), {0x0C, 0x00, 0x02, 0x6F}})},
        {"10 MAT A = B - (S)", cat({{3}, w(A), w(B), w(C), {0x0C, 0x00, 0x02, 0x6F}})},
        // DEF FNB$*10: the length belongs to the function's entry; the code is as without it.
        {"10 DEF FNB$*10(A$)", cat({{0x00, 0xAC, 0xFF, 0xFF, 0x6F, 4}, w(A), w(57), w(B), w(18), {0x00, 0x26, 0x6F}})},
        // DEF FNB$(A$*30; B): the prefix, then the name, 57 and A$ with 30, 55, 57 and B with 8.
        {"10 DEF FNB$(A$*30; B)", cat({{0x00, 0xAC, 0xFF, 0xFF, 0x6F, 7}, w(A), w(57), w(B), w(30), w(55), w(C), w(8), {0x00, 0x26, 0x6F}})},
    };
    for (const auto& c : cases) {
        restart();
        ASSERT_EQ(enter(c.line), 0) << c.line;
        EXPECT_EQ(code(10), c.image) << c.line;
    }
}

TEST_F(Statements, ReadWithKeyAndErrorExit)
{
    ASSERT_EQ(enter("900 STOP"), 0);
    ASSERT_EQ(enter("10 READ #1, KEY=K$: A$ NOKEY 900"), 0);
    // A$ first, then the header's operands on top: #1's literal and K$; the READ token,
    // the file-number token, KEY=, and NOKEY with line 900's index 0.
    EXPECT_EQ(code(10), cat({{3}, w(C), w(A), w(B), {0x00, 0x14, 0x10, 0x30, 0xBA}, w(0), {0x6F}}));
}

// IGNORE after an error-exit keyword is the target -3 (go on with the next
// clause), not a label; EXIT and NONE name lines, so IGNORE there is a label.
TEST_F(Statements, IgnoreAsAnErrorExitTarget)
{
    const ImageCase cases[] = {
        {"10 READ A CONV IGNORE", cat({{1}, w(A), {0x00, 0x14, 0xA1}, w(-3), {0x6F}})},
        {"10 READ A conv ignore", cat({{1}, w(A), {0x00, 0x14, 0xA1}, w(-3), {0x6F}})},
        {"10 A = B ZDIV IGNORE, ERROR 20", cat({{2}, w(A), w(B), {0x0D, 0x00, 0x01, 0xA4}, w(-3), {0xA8}, w(-1), {0x6F}})},
        {"10 EXIT CONV IGNORE, EOF 100", cat({{0x00, 0x2D, 0xA1}, w(-3), {0xB8}, w(-1), {0x6F}})},
        {"10 READ A EXIT IGNORE", cat({{1}, w(A), {0x00, 0x14, 0xBF}, w(-1), {0x6F}})},
        {"10 ON X GOTO 20 NONE IGNORE", cat({{1}, w(A), {0x00, 0x2C, 0x84}, w(-1), {0xAE}, w(-1), {0x6F}})},
        {"10 READ A CONV IGNORED", cat({{1}, w(A), {0x00, 0x14, 0xA1}, w(-1), {0x6F}})},
    };
    for (const auto& c : cases) {
        restart();
        ASSERT_EQ(enter(c.line), 0) << c.line;
        EXPECT_EQ(code(10), c.image) << c.line;
    }
    // An IGNORE target refers to no line: the line needs no pass for it.
    restart();
    ASSERT_EQ(enter("10 READ A CONV IGNORE"), 0);
    EXPECT_EQ(lineEntry(10)->lineFlags() & (LF_NEEDS_PASS | LF_LINE_REFERENCE | LF_LABEL_REFERENCE), 0);
    EXPECT_EQ(enter("READ A CONV IGNORE"), ERR_ERROR_EXIT_NOT_ALLOWED);
}

TEST_F(Statements, ArrayGroupsAfterFields)
{
    ASSERT_EQ(enter("10 PRINT FIELDS F$: (MAT A$, MAT B)"), 0);
    // The member count 2, the two arrays, then the header's F$ on top.
    Bytes image = code(10);
    ASSERT_GE(image.size(), 9u);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 9), cat({{4}, w(2), w(B), w(C), w(A)}));
    // A member with a parenthesised part: the count stays in its own word,
    // in front of the members' code.
    restart();
    ASSERT_EQ(enter("10 PRINT FIELDS F$: (MAT A$(1), MAT B)"), 0);
    image = code(10);
    ASSERT_GE(image.size(), 5u);
    EXPECT_EQ(Bytes(image.begin() + 1, image.begin() + 3), w(2));
    restart();
    EXPECT_EQ(enter("10 PRINT FIELDS F$: (MAT A$, B)"), ERR_NOT_ARRAY_GROUP);
    EXPECT_EQ(enter("10 PRINT FIELDS F$: (MAT A$, MAT B X)"), ERR_BAD_OPERAND);
}

// A group of arrays is the FIELDS form only: a READ, REREAD, WRITE or
// REWRITE list takes its arrays one by one, and a group there is refused
// as the line is entered, never compiled to stop the run later.
TEST_F(Statements, ArrayGroupsOutsideFieldsAreRefused)
{
    for (const char* line : {"10 READ(MAT A$, MAT B) #1, REC=1: A$, B", "10 READ (MAT A$, MAT B)",
                             "10 REREAD (MAT A$, MAT B)", "10 WRITE (MAT A$, MAT B) #1: A$"}) {
        restart();
        EXPECT_NE(enter(line), 0) << line;
        EXPECT_TRUE(code(10).empty()) << line;
    }
    restart();
    EXPECT_EQ(enter("10 READ #1, REC=1: MAT A$, MAT B"), 0);
    EXPECT_EQ(enter("20 WRITE #1: MAT A$, MAT B"), 0);
}

TEST_F(Statements, IfThenElseLayout)
{
    ASSERT_EQ(enter("10 IF A = B THEN 100 ELSE 200"), 0);
    Bytes image = code(10);
    // The condition with the comparison token 22, then IF with its false-branch distance.
    ASSERT_GE(image.size(), 11u);
    EXPECT_EQ(image[5], 0x16);
    EXPECT_EQ(image[7], 0xA8);
    // The THEN branch, the ELSE jump to the next line, the ELSE marker, the ELSE branch.
    EXPECT_EQ(Bytes(image.begin() + 11, image.end()),
              (Bytes{0x00, 0xAC, 0xFF, 0xFF, 0x6F, 0x00, 0xA4, 0xFE, 0xFF, 0x6D, 0x7F, 0x00, 0xAC, 0xFF, 0xFF, 0x6F}));
    // The distance d leads from the placeholder p to the ELSE branch: p + 2 - d.
    int16_t distance = static_cast<int16_t>(image[8] | (image[9] << 8));
    EXPECT_EQ(8 + 2 - distance, 22);
    EXPECT_EQ(list(10), "00010 IF A = B THEN 100 ELSE 200\r\n");
}

TEST_F(Statements, LineStore)
{
    ASSERT_EQ(enter("10 PRINT A"), 0);
    ASSERT_EQ(enter("20 PRINT B"), 0);
    int count = t.curpcb->lineCount;
    uint8_t* oldCode = lineEntry(10)->code;
    ASSERT_EQ(enter("10 PRINT C"), 0);
    EXPECT_EQ(t.curpcb->lineCount, count);       // replaced in place
    EXPECT_NE(lineEntry(10)->code, oldCode);     // the old block stays allocated until CLEAR
    EXPECT_EQ(list(10), "00010 PRINT C\r\n");
    // Lines are chained by number whatever the order of entry.
    ASSERT_EQ(enter("15 STOP"), 0);
    std::string order;
    for (int16_t i = t.curpcb->firstLine; i >= 0; i = t.curpcb->lineptr[i].next)
        order += std::to_string(t.curpcb->lineptr[i].lineNumber()) + " ";
    EXPECT_EQ(order, "10 15 20 ");
}

TEST_F(Statements, CommentsAndSeparators)
{
    ASSERT_EQ(enter("10 PRINT A ! note"), 0);
    EXPECT_EQ(code(10), cat({{1}, w(A), {0x00, 0x18, 0x14, 0x21, 0x6F}}));
    const uint8_t* source = lineEntry(10)->source;
    EXPECT_NE(std::string(reinterpret_cast<const char*>(source + 6)).find("\x06\x05 note"), std::string::npos);
    EXPECT_EQ(list(10), "00010 PRINT A ! note\r\n");

    // "!:" ends an empty comment with a line break; two clauses.
    ASSERT_EQ(enter("20 A=1 !: B=2"), 0);
    Bytes image = code(20);
    EXPECT_EQ(image[0], 2);
    EXPECT_EQ(image.size(), 18u);
    EXPECT_EQ(list(20), "00020 A=1 !:\r\n     B=2\r\n");

    // A colon inside a remark stays part of it.
    ASSERT_EQ(enter("30 REM one: two"), 0);
    EXPECT_EQ(code(30), (Bytes{0x00, 0x43}));
    EXPECT_EQ(list(30), "00030 REM one: two\r\n");
}

TEST_F(Statements, ObjectCodeLimit)
{
    // Each "A=1" adds 9 bytes; the line's code may not pass 250 bytes.
    std::string line = "10 A=1";
    for (int i = 0; i < 26; i++)
        line += ": A=1";
    EXPECT_EQ(enter(line), 0);
    line += ": A=1: A=1";
    EXPECT_EQ(enter("20" + line.substr(2)), ERR_EXPRESSION_TOO_COMPLEX);
    EXPECT_EQ(lineEntry(20), nullptr);
}

TEST_F(Statements, TooManyTokensIsAnErrorNotACrash)
{
    std::string line = "10 EXIT EOF 100";
    for (int i = 0; i < 45; i++)
        line += ", EOF 100";
    EXPECT_EQ(enter(line), ERR_EXPRESSION_TOO_COMPLEX);
    std::string list = "10 PRINT A";
    for (int i = 0; i < 200; i++)
        list += ",";
    EXPECT_EQ(enter(list), ERR_EXPRESSION_TOO_COMPLEX);
}

TEST_F(Statements, DimDeclaresShapesAndLengths)
{
    ASSERT_EQ(enter("10 DIM A(10, 5), B$*30, C$(4)*12"), 0);
    int index;
    dictEntry* entry;
    ASSERT_TRUE(findDictEntry(false, reinterpret_cast<const uint8_t*>("MAT A"), 5, 0, 0, nullptr, 0, &index, &entry));
    EXPECT_EQ(entry->declaredDimCount(), 2);
    EXPECT_EQ(entry->declaredDims[0], 10);
    EXPECT_EQ(entry->declaredDims[1], 5);
    ASSERT_TRUE(findDictEntry(false, reinterpret_cast<const uint8_t*>("B$"), 2, 0, 0, nullptr, 0, &index, &entry));
    EXPECT_EQ(entry->declaredLength, 30);
    EXPECT_EQ(entry->currentLength, 30);
    ASSERT_TRUE(findDictEntry(false, reinterpret_cast<const uint8_t*>("MAT C$"), 6, 0, 0, nullptr, 0, &index, &entry));
    EXPECT_EQ(entry->declaredLength, 12);
    EXPECT_EQ(entry->declaredDims[0], 4);
    EXPECT_EQ(lineEntry(10)->lineFlags() & (LF_DECLARATION | LF_INLINE_SOURCE), LF_DECLARATION | LF_INLINE_SOURCE);
}

// A declared dimension lies in 1..9999: the literal, one more under OPTION
// BASE 0; a name of a built-in function cannot be dimensioned.
TEST_F(Statements, DimRefusesDimensionsOutOfRangeAndFunctionNames)
{
    const struct {
        std::vector<const char*> before;
        const char* line;
        int error;
    } cases[] = {
        {{}, "20 DIM A(0)", ERR_SYNTAX},
        {{"10 OPTION BASE 1"}, "20 DIM A(0)", ERR_SYNTAX},
        {{}, "20 DIM A(5, 0)", ERR_SYNTAX},
        {{}, "20 DIM A(10000)", ERR_SYNTAX},
        {{}, "20 DIM A$(20000)*100", ERR_SYNTAX},
        {{}, "20 DIM A(9999)", 0},
        {{}, "20 DIM A(1)", 0},
        {{"10 OPTION BASE 0"}, "20 DIM A(0)", 0},
        {{"10 OPTION BASE 0"}, "20 DIM A(9998)", 0},
        {{"10 OPTION BASE 0"}, "20 DIM A(9999)", ERR_SYNTAX},
        {{}, "20 DIM CNT(5)", ERR_MAT_FUNCTION},
        {{}, "20 DIM X, LEN(3)", ERR_MAT_FUNCTION},
        {{}, "20 DIM PI", ERR_MAT_FUNCTION},
        {{}, "20 DIM DATE$(4)*8", ERR_MAT_FUNCTION},
        {{}, "20 DIM STR$*10", ERR_MAT_FUNCTION},
        {{}, "20 DIM CNTR(5), LENGTH, DATES$*8", 0},
    };
    for (const auto& c : cases) {
        restart();
        for (const char* before : c.before)
            ASSERT_EQ(enter(before), 0) << before;
        int lines = t.curpcb->lineCount, names = t.curpcb->dictEntryCount;
        EXPECT_EQ(enter(c.line), c.error) << c.line;
        if (c.error != 0) {
            EXPECT_EQ(t.curpcb->lineCount, lines) << c.line;
            EXPECT_EQ(t.curpcb->dictEntryCount, names) << c.line;
        }
    }
}

TEST_F(Statements, ImmediateStatementsAreFiledUnlinked)
{
    ASSERT_EQ(enter("10 PRINT A"), 0);
    int index = -1;
    ASSERT_EQ(enterSourceLine("PRINT B", &index), 0);
    EXPECT_EQ(t.curpcb->lineptr[index].next, -3);
    EXPECT_EQ(t.curpcb->lineptr[index].lineNumber(), 0);
    EXPECT_EQ(t.curpcb->lineptr[t.curpcb->firstLine].next, -2);
}

// ELSE with nothing, or only a comment, behind it: refused unless OPTION 7
// is in force.
TEST_F(Statements, EmptyElseOnlyUnderOption7)
{
    for (const char* line : {"10 IF A THEN B = 1 ELSE", "10 IF A THEN B = 1 ELSE ! none"}) {
        restart();
        EXPECT_EQ(enter(line), ERR_COMMENT_AFTER_THEN) << line;
    }
    optionSet[7] = 1;
    for (const char* line : {"10 IF A THEN B = 1 ELSE", "10 IF A THEN B = 1 ELSE ! none"}) {
        restart();
        EXPECT_EQ(enter(line), 0) << line;
        EXPECT_EQ(list(10), std::string("00010 ") + (line + 3) + "\r\n");
        // The false branch goes to the end of the line: past the THEN part and its ELSE jump.
        EXPECT_EQ(code(10), cat({{1}, w(A), {0x00, 0xA8}, w(-16), {0x6F, 2}, w(B), w(C), {0x0D, 0x00, 0x01, 0x6F},
                                 {0x00, 0xA4}, w(-2), {0x6D, 0x7F}})) << line;
    }
    optionSet[7] = 0;
}

}  // namespace
