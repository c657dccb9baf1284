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
        "90 END IF",
        "100 DO WHILE X < 10",
        "110 EXIT EOF 100, IOERR 200",
        "120 REM keep: THIS as typed",
        "130 PRINT A ! note",
        "140 START: PRINT A",
        "150 IF A THEN PRINT B",
        "160 DATA 1, \"A,B\", X",
        "170 OPTION BASE 0, COLLATE ALTERNATE",
    };
    for (const char* line : lines) {
        restart();
        ASSERT_EQ(enter(line), 0) << line;
        char expected[100];
        snprintf(expected, sizeof(expected), "%05d %s\r\n", atoi(line), strchr(line, ' ') + 1);
        EXPECT_EQ(list(atoi(line)), expected) << line;
    }
}

TEST_F(Lister, LetterCaseStyles)
{
    ASSERT_EQ(enter("10 PRINT \"Hello\"; Name$ ! A Comment here"), 0);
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
    EXPECT_EQ(list(150, 1000, 100, 200), "01150 GOTO 1150\r\n");
    EXPECT_EQ(list(160, 1000, 100, 200), "01160 GOTO 300\r\n");
    // Kept within 1 to 99999.
    EXPECT_EQ(list(150, 99990, 100, 200), "99999 GOTO 99999\r\n");
}

TEST_F(Lister, OverflowAndLabels)
{
    ASSERT_EQ(enter("10 PRINT \"A long enough text\""), 0);
    char out[10];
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
    ASSERT_EQ(enter("40 START: STOP"), 0);
    EXPECT_EQ(checkDuplicateLabels(), -ERR_DUPLICATE_LABEL);
}

}  // namespace
