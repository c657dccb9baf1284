// The lister: typed lines list back in each letter-case style, with
// indentation, the comment column, labels and renumbering.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "linefixture.h"

namespace {

using Lister = LineFixture;

TEST_F(Lister, RoundTripsAsTyped)
{
    const char* lines[] = {
        "10 PRINT \"Hello\"; A$",
        "20 IF A = B THEN 100 ELSE 200",
        "30 FOR I = 1 TO 10 STEP 2",
        "40 OPEN #1: \"NAME=X\", INTERNAL, INPUT",
        "50 READ #1, KEY=K$: A$ NOKEY 900",
        "60 ON X GOSUB 10, 20, 30",
        "70 DIM A(10), B$*30",
        "80 DEF FNA(X) = X * 2",
        "82 DEF FNB$*10(A$) = A$ & A$",
        "84 MAT A = B - (S)",
        "86 MAT Q(3)",
        "90 END IF",
        "100 DO WHILE X < 10",
        "102 DO UNTIL X = 3: X = X + 1",
        "104 LOOP UNTIL X > 2",
        "110 EXIT EOF 100, IOERR 200",
        "120 REM keep: THIS as typed",
        "130 PRINT A ! note",
        "140 START: PRINT A",
        "150 IF A THEN PRINT B",
        "160 DATA 1, \"A,B\", X",
        "170 OPTION BASE 0, COLLATE ALTERNATE",
        "180 ON ERROR IGNORE",
        "182 ON ERROR SYSTEM ! note",
        "184 READ #1, USING 20: A CONV IGNORE",
        "186 READ #1, USING 20: A CONV IGNORE, EOF 900",
        "188 EXIT CONV IGNORE, EOF 100",
        "190 A = B ZDIV IGNORE ! note",
        "192 ON ERROR IGNORE: PRINT A OFLOW IGNORE",
        "194 IF A THEN READ B CONV IGNORE ELSE PRINT B",
        "196 IF X THEN PRINT X: READ #1: A$: STOP",
        "197 IF X THEN PRINT X ELSE PRINT Y: READ #1: A$: STOP",
        "198 INPUN : PRINT A$",
    };
    for (const char* line : lines) {
        restart();
        // Several lines name line numbers that are not in the program, such as 100 and 900; typing
        // them still has to return 0.
        ASSERT_EQ(enter(line), 0) << line;
        char expected[100];
        // atoi stops at the first blank and strchr finds that same blank, so "10 PRINT A" is
        // expected back as "00010 PRINT A" with CR LF behind it.
        snprintf(expected, sizeof(expected), "%05d %s\r\n", atoi(line), strchr(line, ' ') + 1);
        EXPECT_EQ(list(atoi(line)), expected) << line;
    }
}

TEST_F(Lister, TextsLongerThanALengthByte)
{
    // The assignment is 6 + 200 + 5 + 100 + 1 = 312 characters, more than the 255 one byte can
    // count, though either literal alone would fit. The B = 1 behind it shows that the lister
    // finds the next statement after the long one.
    std::string text = "A$ = \"" + std::string(200, 'x') + "\" & \"" + std::string(100, 'y') + "\"";
    ASSERT_EQ(enter("10 " + text + ": B = 1"), 0);
    EXPECT_EQ(list(10), "00010 " + text + ": B = 1\r\n");
}

TEST_F(Lister, RowsOfALineWithALineBreak)
{
    ASSERT_EQ(enter("10 A=1 !: B=2"), 0);
    // "00010 A=1 !:" fills its 80-column row before the continuation row starts.
    EXPECT_EQ(lineEntry(10)->source[0], 2);
    char out[LISTING_SIZE];
    int plain = listLine(lineEntry(10)->source + 1, out, sizeof(out), 0, false, 0, 0, false, false);
    // The two calls differ in the next to last argument alone. With it set, the first row counts
    // as 80 characters instead of the 12 it holds, so the result is 68 higher.
    int counted = listLine(lineEntry(10)->source + 1, out, sizeof(out), 0, false, 0, 0, true, false);
    EXPECT_EQ(counted - plain, 80 - 12);
    ASSERT_EQ(enter("20 PRINT A"), 0);
    EXPECT_EQ(lineEntry(20)->source[0], 1);
}

TEST_F(Lister, LetterCaseStyles)
{
    ASSERT_EQ(enter("10 PRINT \"Hello\"; Name$ ! A Comment here"), 0);
    // The line is typed once and the styles act when it is listed. The settings add up from one
    // expectation to the next, so the order of these assignments matters.
    styleSettings.keywords = STYLE_LOWER;
    EXPECT_EQ(list(10), "00010 print \"Hello\"; Name$ ! A Comment here\r\n");
    styleSettings.expressions = STYLE_LOWER;
    EXPECT_EQ(list(10), "00010 print \"Hello\"; name$ ! A Comment here\r\n");
    styleSettings.expressions = STYLE_MIXED;
    styleSettings.comments = STYLE_UPPER;
    styleSettings.keywords = STYLE_MIXED;
    EXPECT_EQ(list(10), "00010 Print \"Hello\"; Name$ ! A COMMENT HERE\r\n");
    // At the comment column MIXED becomes sentence style.
    styleSettings.comments = STYLE_MIXED;
    // The text up to Name$ is 26 characters long; three blanks bring it to 29, and the exclamation
    // mark lands in column 30.
    styleSettings.commentColumn = 30;
    EXPECT_EQ(list(10), "00010 Print \"Hello\"; Name$   ! A comment here\r\n");
    ASSERT_EQ(enter("20 ! a line of its own"), 0);
    EXPECT_EQ(list(20), "00020 ! A Line Of Its Own\r\n");   // not at the column: plain MIXED
}

TEST_F(Lister, IndentationByStructure)
{
    ASSERT_EQ(enter("10 FOR I = 1 TO 3"), 0);
    ASSERT_EQ(enter("20 PRINT I"), 0);
    ASSERT_EQ(enter("30 NEXT I"), 0);
    ASSERT_EQ(enter("40 STOP"), 0);
    styleSettings.indentOn = 1;
    styleSettings.indentStep = 2;
    startListing();
    EXPECT_EQ(list(10, 0, 0, 0, true), "00010   FOR I = 1 TO 3\r\n");
    EXPECT_EQ(list(20, 0, 0, 0, true), "00020     PRINT I\r\n");
    EXPECT_EQ(list(30, 0, 0, 0, true), "00030   NEXT I\r\n");
    EXPECT_EQ(list(40, 0, 0, 0, true), "00040   STOP\r\n");
}

TEST_F(Lister, OwnIndentationKeptWhenIndentationIsOff)
{
    ASSERT_EQ(enter("10    PRINT A"), 0);
    EXPECT_EQ(list(10), "00010    PRINT A\r\n");
}

TEST_F(Lister, RenumberingOffsets)
{
    ASSERT_EQ(enter("150 GOTO 150"), 0);
    ASSERT_EQ(enter("160 GOTO 300"), 0);
    // The offset applies to numbers from 100 to 200, both the line's own and those it refers to:
    // 150 becomes 1150 in both places.
    EXPECT_EQ(list(150, 1000, 100, 200), "01150 GOTO 1150\r\n");
    // The line's own number 160 is in the range and moves; its target 300 is outside and stays.
    EXPECT_EQ(list(160, 1000, 100, 200), "01160 GOTO 300\r\n");
    // Kept within 1 to 99999.
    EXPECT_EQ(list(150, 99990, 100, 200), "99999 GOTO 99999\r\n");
}

TEST_F(Lister, OverflowAndLabels)
{
    ASSERT_EQ(enter("10 PRINT \"A long enough text\""), 0);
    char out[10];
    // Ten bytes hold little more than the line number. The result is then the negated error
    // number, not the length of a partial listing.
    EXPECT_EQ(listLine(lineEntry(10)->source + 1, out, sizeof(out), 0, false, 0, 0, false, false), -ERR_LISTING_OVERFLOW);

    ASSERT_EQ(enter("20 START: PRINT A"), 0);
    ASSERT_EQ(enter("30 GOTO START"), 0);
    linetbl* entry;
    int16_t at = findLine(t.curpcb, 20, &entry);
    EXPECT_EQ(findLabel(t.curpcb, 0, 0, "START", 5), at);
    EXPECT_EQ(findLabel(t.curpcb, 1, at, nullptr, 0), 0);
    // The reference was resolved when it was typed.
    EXPECT_EQ(code(30), cat({{0x00, 0xAC}, w(at), {0x6F}}));
    EXPECT_EQ(checkDuplicateLabels(), 0);
    // A second START is accepted when typed; the clash is reported by checkDuplicateLabels.
    ASSERT_EQ(enter("40 START: STOP"), 0);
    EXPECT_EQ(checkDuplicateLabels(), -ERR_DUPLICATE_LABEL);
}

// Marked keywords: a backquote before each statement keyword; a one-line
// DEF (head, assignment, FNEND) gets a second one before DEF, one after its
// blank, and one for the FNEND before the comment or the line end.
TEST_F(Lister, MarkedKeywords)
{
    // DEF FNB(X) has no assignment on its line and so gets a single mark. IGNORE is marked as
    // well, after ON ERROR and after CONV alike.
    struct Case { const char* line; const char* marked; } cases[] = {
        {"10 PRINT A: GOTO 10", "00010 `PRINT A: `GOTO 10\r\n"},
        {"20 DEF FNA(X) = X * 2", "00020 ``DEF `FNA(X) = X * 2`\r\n"},
        {"30 DEF FNA(X) = X * 2 ! twice", "00030 ``DEF `FNA(X) = X * 2 `! twice\r\n"},
        {"40 DEF FNB(X)", "00040 `DEF FNB(X)\r\n"},
        {"50 ON ERROR IGNORE", "00050 `ON ERROR `IGNORE\r\n"},
        {"60 READ A CONV IGNORE", "00060 `READ A CONV `IGNORE\r\n"},
    };
    for (const auto& c : cases) {
        restart();
        ASSERT_EQ(enter(c.line), 0) << c.line;
        linetbl* entry = lineEntry(atoi(c.line));
        ASSERT_NE(entry, nullptr);
        char out[LISTING_SIZE];
        // listLine is called directly because list() passes false for the last argument, which
        // turns the marks on.
        int n = listLine(entry->source + 1, out, sizeof(out), 0, false, 0, 0, false, true);
        ASSERT_GT(n, 0) << c.line;
        EXPECT_EQ(std::string(out, n - 1), c.marked) << c.line;
    }
}

}  // namespace
