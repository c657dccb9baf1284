// The whole-program pass over programs entered line by line.
#include <string>
#include <vector>

#include "core/dictentry.h"
#include "core/errors.h"
#include "linefixture.h"
#include "link/statusline.h"

namespace {

class ProgramPass : public LineFixture {
protected:
    void TearDown() override
    {
        optionSet[11] = 0;
        LineFixture::TearDown();
    }
    int run(const std::vector<std::string>& lines, bool full = true, bool remove = true)
    {
        for (const auto& line : lines)
            EXPECT_EQ(enter(line), 0) << line;
        return programPass(full, remove);
    }
    int16_t indexOf(int32_t number)
    {
        linetbl* entry;
        return findLine(t.curpcb, number, &entry);
    }
    dictEntry* entryNamed(const char* name)
    {
        int index;
        dictEntry* entry;
        return findDictEntry(false, reinterpret_cast<const uint8_t*>(name), static_cast<int>(strlen(name)), 0, 0,
                             nullptr, 0, &index, &entry) ? entry : nullptr;
    }
};

TEST_F(ProgramPass, ForwardReferenceResolves)
{
    ASSERT_EQ(run({"10 GOTO 30", "20 GOSUB DONE", "30 DONE: STOP"}), 1);
    EXPECT_EQ(code(10), cat({{0x00, 0xAC}, w(indexOf(30)), {0x6F}}));
    EXPECT_EQ(code(20), cat({{0x00, 0xA0}, w(indexOf(30)), {0x6F}}));
    EXPECT_TRUE(t.curpcb->editFlags & EDIT_PASS_VALID);
    EXPECT_STREQ(statusLineSettings().texts[0], "PR-EDIT");
}

TEST_F(ProgramPass, MissingLineKeepsItsFlag)
{
    EXPECT_EQ(run({"10 GOTO 99", "20 STOP"}), -ERR_UNRESOLVED_REFERENCE);
    EXPECT_TRUE(lineEntry(10)->lineFlags() & LF_NEEDS_PASS);
    EXPECT_FALSE(lineEntry(20)->lineFlags() & LF_NEEDS_PASS);
    EXPECT_FALSE(t.curpcb->editFlags & EDIT_PASS_VALID);
    // Entering the line makes the next pass succeed.
    ASSERT_EQ(enter("99 STOP"), 0);
    EXPECT_EQ(programPass(true, true), 1);
    EXPECT_EQ(code(10), cat({{0x00, 0xAC}, w(indexOf(99)), {0x6F}}));
}

// An IGNORE exit target has no reference record in the source: the pass
// leaves it alone and still resolves the references that follow it.
TEST_F(ProgramPass, IgnoreTargetsStayAndLaterReferencesResolve)
{
    ASSERT_EQ(run({"10 READ A CONV IGNORE, EOF 30", "20 EXIT ZDIV IGNORE, ERROR DONE", "30 DONE: STOP"}), 1);
    EXPECT_EQ(code(10), cat({{1}, w(0x100), {0x00, 0x14, 0xA1}, w(-3), {0xB8}, w(indexOf(30)), {0x6F}}));
    EXPECT_EQ(code(20), cat({{0x00, 0x2D, 0xA4}, w(-3), {0xA8}, w(indexOf(30)), {0x6F}}));
    // Renumbered lines make the pass look at every reference again.
    t.curpcb->editFlags = static_cast<uint8_t>((t.curpcb->editFlags | EDIT_NUMBERS_CHANGED) & ~EDIT_PASS_VALID);
    ASSERT_EQ(programPass(true, true), 1);
    EXPECT_EQ(code(10), cat({{1}, w(0x100), {0x00, 0x14, 0xA1}, w(-3), {0xB8}, w(indexOf(30)), {0x6F}}));
}


// Every error-exit word behind a record statement, alone and in front of a
// second exit, and in an EXIT list: the pass gives each its target line, whatever code its token
// byte shares with a statement.
TEST_F(ProgramPass, EveryErrorExitWordResolves)
{
    static const struct {
        const char* word;
        uint8_t token;
    } exits[] = {
        {"SOFLOW", 32}, {"CONV", 33}, {"OFLOW", 34}, {"HELP", 35}, {"ZDIV", 36}, {"EVENT", 39}, {"ERROR", 40},
        {"LOCKED", 43}, {"EOF", 56}, {"IOERR", 57}, {"NOKEY", 58}, {"NOREC", 59}, {"DUPREC", 60},
        {"PAGEOFLOW", 61}, {"TIMEOUT", 62},
    };
    for (const auto& e : exits) {
        SCOPED_TRACE(e.word);
        TearDown();
        SetUp();
        std::string word = e.word;
        ASSERT_EQ(run({"10 READ #1, USING 40, REC=2: A$, N " + word + " 30",
                       "20 READ #1: A$ " + word + " 40, ERROR 30", "25 EXIT " + word + " 30", "30 STOP",
                       "40 FORM C 10, N 5"}),
                  1);
        uint8_t token = static_cast<uint8_t>(0x80 | e.token);
        auto endsWith = [](const std::vector<int>& code, const std::vector<int>& tail) {
            return code.size() >= tail.size() && std::equal(tail.begin(), tail.end(), code.end() - static_cast<long>(tail.size()));
        };
        EXPECT_TRUE(endsWith(code(10), cat({{token}, w(indexOf(30)), {0x6F}})));
        EXPECT_TRUE(endsWith(code(20), cat({{token}, w(indexOf(40)), {0xA8}, w(indexOf(30)), {0x6F}})));
        EXPECT_EQ(code(25), cat({{0x00, 0x2D, token}, w(indexOf(30)), {0x6F}}));
    }
}

struct ErrorCase {
    std::vector<std::string> lines;
    int error;
    int32_t line;   // the line shown
};

TEST_F(ProgramPass, StructureErrors)
{
    const ErrorCase cases[] = {
        {{"10 FOR I = 1 TO 2", "20 NEXT J"}, ERR_NEXT_WITHOUT_FOR, 20},
        {{"10 NEXT J"}, ERR_NEXT_WITHOUT_FOR, 10},
        {{"10 PRINT", "20 FOR I = 1 TO 2", "30 PRINT I"}, ERR_FOR_WITHOUT_NEXT, 20},
        {{"10 FOR I = 1 TO 2", "20 FOR I = 1 TO 3", "30 NEXT I", "40 NEXT I"}, ERR_FOR_VARIABLE_OPEN, 20},
        {{"10 OPTION BASE 0", "20 OPTION BASE 1"}, ERR_SECOND_OPTION, 20},
        {{"10 PRINT", "20 FNEND"}, ERR_FNEND_WITHOUT_DEF, 20},
        {{"10 DEF FNA(X)", "20 FNA = X"}, ERR_DEF_WITHOUT_FNEND, 10},
        {{"10 DEF FNA(X)", "20 DEF FNB(X)", "30 FNEND"}, ERR_DEF_INSIDE_DEF, 20},
        {{"10 DEF FNA(X) = X", "20 DEF FNA(Y) = Y"}, ERR_FUNCTION_DEFINED_TWICE, 20},
        {{"10 A = FNX(1)"}, ERR_FUNCTION_NOT_DEFINED, 0},
        {{"10 LIBRARY \"LIB\": FNX", "20 DEF FNX(A) = A"}, ERR_FUNCTION_DEFINED_TWICE, 20},
        {{"10 LOOP"}, ERR_LOOP_WITHOUT_DO, 10},
        {{"10 DO", "20 FOR I = 1 TO 2", "30 LOOP"}, ERR_FOR_WITHOUT_NEXT, 30},
        {{"10 EXIT DO"}, ERR_WRONG_STRUCTURE_CLOSE, 10},
        {{"10 PRINT", "20 ELSE"}, ERR_ELSE_WITHOUT_IF, 20},
        {{"10 END IF"}, ERR_ELSE_WITHOUT_IF, 10},
        {{"10 IF A THEN", "20 PRINT"}, ERR_OPEN_BLOCK_IF, 10},
        {{"10 FOR I = 1 TO 2", "20 IF A THEN", "30 NEXT I"}, ERR_OPEN_BLOCK_IF, 30},
    };
    for (const auto& c : cases) {
        restart();
        EXPECT_EQ(run(c.lines), -c.error) << c.lines[0];
        EXPECT_EQ(programPassErrorLine(), c.line) << c.lines[0];
    }
    // The FOR's line is shown on the status line.
    restart();
    ASSERT_EQ(run({"10 FOR I = 1 TO 2"}), -ERR_FOR_WITHOUT_NEXT);
    EXPECT_STREQ(statusLineSettings().texts[3], "00010:01");
}

TEST_F(ProgramPass, PairsStructures)
{
    ASSERT_EQ(run({"10 FOR I = 1 TO 3", "20 DO WHILE X < 2", "30 EXIT DO", "40 LOOP", "50 NEXT I", "60 STOP"}), 1);
    int16_t forLine = indexOf(10), doLine = indexOf(20), loopLine = indexOf(40), nextLine = indexOf(50);
    Bytes next = code(50);
    // NEXT I: the FOR's line and clause offset.
    EXPECT_EQ(Bytes(next.end() - 5, next.end() - 1), cat({w(forLine), w(0)}));
    Bytes forCode = code(10);
    EXPECT_EQ(Bytes(forCode.end() - 5, forCode.end() - 1), cat({w(nextLine), w(0)}));
    // LOOP: the DO's line and offset; DO's condition word and EXIT DO: the LOOP's line.
    Bytes loop = code(40);
    EXPECT_EQ(loop, cat({{0x00, 0xFE, 0x02}, w(doLine), w(0), {0x6F}}));
    EXPECT_EQ(code(30), cat({{0x00, 0xAD}, w(loopLine), {0x3B, 0x6F}}));
    Bytes doCode = code(20);
    EXPECT_EQ(Bytes(doCode.end() - 3, doCode.end() - 1), w(loopLine));
}

TEST_F(ProgramPass, PairsUntilLoops)
{
    ASSERT_EQ(run({"10 DO UNTIL X", "20 X = 1", "30 LOOP", "40 Y = 0: DO", "50 LOOP UNTIL Y"}), 1);
    // DO UNTIL keeps its distance; the ELSE jump behind it receives the LOOP's line.
    Bytes doCode = code(10);
    EXPECT_EQ(Bytes(doCode.end() - 12, doCode.end()),
              cat({{0xBB}, w(-9), {0x6F, 0x00, 0x40, 0x00, 0xA4}, w(indexOf(30)), {0x6D, 0x7F}}));
    // LOOP UNTIL: the record behind it holds the DO's line and the negated offset of
    // the DO clause (behind the 9 bytes of Y = 0).
    Bytes loop = code(50);
    EXPECT_EQ(Bytes(loop.end() - 8, loop.end()), cat({{0x00, 0xAC}, w(indexOf(40)), {0x80}, w(-9), {0x6F}}));
    // A second pass (after an edit) leaves the same words.
    Bytes before = code(50);
    ASSERT_EQ(enter("60 Z = 1"), 0);
    ASSERT_EQ(programPass(true, false), 1);
    EXPECT_EQ(code(50), before);
    EXPECT_EQ(code(10), doCode);
}

TEST_F(ProgramPass, ManyPendingExitsAllReachTheirLoop)
{
    // More EXIT DO statements wait for one LOOP than a fixed table would hold.
    std::vector<std::string> lines = {"10 DO"};
    for (int i = 0; i < 260; i++)
        lines.push_back(std::to_string(20 + i) + " EXIT DO");
    lines.push_back("900 LOOP");
    ASSERT_EQ(run(lines), 1);
    int16_t loopLine = indexOf(900);
    for (int i = 0; i < 260; i++)
        ASSERT_EQ(code(20 + i), cat({{0x00, 0xAD}, w(loopLine), {0x3B, 0x6F}})) << 20 + i;
}

TEST_F(ProgramPass, BlockIf)
{
    ASSERT_EQ(run({"10 IF A THEN", "20 PRINT 1", "30 ELSE", "40 PRINT 2", "50 END IF", "60 STOP"}), 1);
    // IF's false branch goes to the ELSE line; the ELSE jump to the END IF line.
    Bytes ifCode = code(10);
    EXPECT_EQ(Bytes(ifCode.end() - 3, ifCode.end() - 1), w(indexOf(30)));
    EXPECT_EQ(code(30), cat({{0x00, 0xA4}, w(indexOf(50)), {0x6D}}));
    styleSettings.indentOn = 1;
    styleSettings.indentStep = 2;
    startListing();
    std::string listing;
    for (int n : {10, 20, 30, 40, 50, 60})
        listing += list(n, 0, 0, 0, true);
    EXPECT_EQ(listing, "00010   IF A THEN\r\n00020     PRINT 1\r\n00030   ELSE\r\n00040     PRINT 2\r\n"
                       "00050   END IF\r\n00060   STOP\r\n");
}

TEST_F(ProgramPass, FunctionsJumpOverTheirBody)
{
    ASSERT_EQ(run({"10 DEF FNA(X)", "20 FNA = X * 2", "30 FNEND", "40 PRINT FNA(2)"}), 1);
    Bytes def = code(10);
    EXPECT_EQ(Bytes(def.begin(), def.begin() + 5), cat({{0x00, 0xAC}, w(indexOf(40)), {0x6F}}));
    dictEntry* fn = entryNamed("FNA");
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn->functionIndex, indexOf(10));
    // A one-line DEF is a whole function.
    restart();
    ASSERT_EQ(run({"10 DEF FNB(X) = X + 1", "20 PRINT FNB(1)"}), 1);
}

TEST_F(ProgramPass, FunctionsWithoutAFullPass)
{
    // Without the structure check DEF and FNEND still pair.
    ASSERT_EQ(run({"10 DEF FNA(X)", "20 FNA = X", "30 FNEND", "40 PRINT FNA(1)"}, false, false), 1);
    EXPECT_EQ(run({"50 FNEND"}, false, false), -ERR_FNEND_WITHOUT_DEF);
}

TEST_F(ProgramPass, StringLengthsAndDimensions)
{
    ASSERT_EQ(run({"10 DIM B$*30, M(5)", "20 A$ = B$", "30 M(1) = 2"}), 1);
    EXPECT_EQ(entryNamed("A$")->declaredLength, 18);
    EXPECT_EQ(entryNamed("B$")->declaredLength, 30);
    EXPECT_EQ(entryNamed("MAT M")->declaredDims[0], 5);
    EXPECT_EQ(entryNamed("MAT M")->declaredDimCount(), 1);
}

TEST_F(ProgramPass, UnreferencedVariablesRemoved)
{
    ASSERT_EQ(enter("10 PRINT A"), 0);
    ASSERT_EQ(enter("X = 5"), 0);   // an immediate statement's variable
    ASSERT_NE(entryNamed("X"), nullptr);
    ASSERT_EQ(programPass(true, true), 1);
    EXPECT_EQ(entryNamed("X"), nullptr);
    EXPECT_NE(entryNamed("A"), nullptr);
    // OPTION 11 of the configuration keeps them.
    restart();
    optionSet[11] = 1;
    ASSERT_EQ(enter("10 PRINT A"), 0);
    ASSERT_EQ(enter("X = 5"), 0);
    ASSERT_EQ(programPass(true, true), 1);
    EXPECT_NE(entryNamed("X"), nullptr);
}

TEST_F(ProgramPass, DuplicateLabels)
{
    EXPECT_EQ(run({"10 HERE: PRINT", "20 HERE: STOP"}), -ERR_DUPLICATE_LABEL);
}

TEST_F(ProgramPass, OptionBytes)
{
    ASSERT_EQ(run({"10 OPTION BASE 0, PRTZO 40, RETAIN"}), 1);
    const uint8_t expected[5] = {0, 40, 0, 0, 1};
    EXPECT_EQ(memcmp(t.curpcb->optionBytes, expected, 5), 0);
}

}  // namespace
