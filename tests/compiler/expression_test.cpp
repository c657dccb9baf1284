// The expression compilers, checked as byte images of what they write.
// Dictionary indexes start at 256 (bytes 00 01) in order of first use.
#include <string>

#include "core/config.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "fixture.h"

namespace {

using Expressions = CompilerFixture;

const int A = 0x100, B = 0x101, C = 0x102, D = 0x103, E = 0x104;

struct ImageCase {
    const char* source;
    bool numeric;
    bool condition;
    Bytes image;
};

TEST_F(Expressions, ByteImages)
{
    const ImageCase cases[] = {
        // A * B + C: the words of A and B with the count token, * with C behind it, then +.
        {"A * B + C", true, false, cat({{0xC0, 2}, w(A), w(B), {0x88}, w(C), {0x0B}})},
        // 2 ** 3 ** 2 goes left to right; the literal 2 is pooled once.
        {"2 ** 3 ** 2", true, false, cat({{0xC0, 2}, w(A), w(B), {0x87}, w(A), {0x07}})},
        {"2**3**2", true, false, cat({{0xC0, 2}, w(A), w(B), {0x87}, w(A), {0x07}})},
        // A = 1 AND B = 2 in a condition: A, 1, 22, 58, 61, B, 2, 22, 59.
        {"A = 1 AND B = 2", true, true, cat({{0xC0, 2}, w(A), w(B), {0x16, 0x3A, 0xFD, 2}, w(C), w(D), {0x16, 0x3B}})},
        {"A = B + C", true, false, cat({{0xC0, 3}, w(A), w(B), w(C), {0x0B, 0x0D}})},
        {"A = B = 0", true, false, cat({{0xC0, 3}, w(A), w(B), w(C), {0x0D, 0x0D}})},
        {"A + B = C", true, true, cat({{0xC0, 2}, w(A), w(B), {0x8B}, w(C), {0x16}})},
        {"- - X", true, false, cat({{0x80}, w(A), {0x32, 0x32}})},
        // NOT NOT X means X: both NOTs are written.
        {"NOT NOT X", true, false, cat({{0x80}, w(A), {0x30, 0x30}})},
        {"(A + B) * C", true, false, cat({{0xC0, 2}, w(A), w(B), {0x8B}, w(C), {0x08}})},
        {"A$ & B$", false, false, cat({{0xC0, 2}, w(A), w(B), {0x0F}})},
        {"A$ = B$ & C$", false, false, cat({{0xC0, 3}, w(A), w(B), w(C), {0x0F, 0x0D}})},
        {"A$ = B$ & C$", false, true, cat({{0xC0, 3}, w(A), w(B), w(C), {0x0F, 0x16}})},
        {"A$ = B$", true, true, cat({{0xC0, 2}, w(A), w(B), {0x16}})},
        // A$(2:4): the variable, both positions, token 33 with count 3 and code 100.
        {"A$(2:4)", false, false, cat({{0xC0, 3}, w(A), w(B), w(C), {0x21, 0x83}, w(100)})},
        // An assignment to it: the value comes before the substring token, which
        // stands directly in front of 14.
        {"A$(2:4) = \"X\"", false, false, cat({{0xC0, 4}, w(A), w(B), w(C), w(D), {0x21, 0x83}, w(100), {0x0E}})},
        // X$(3): the short form, the array's word, token 37 and the subscript byte.
        {"X$(3)", false, false, cat({{0x80}, w(A), {0x25, 0x03}})},
        {"X(1, 2)", true, false, cat({{0xC0, 2}, w(B), w(C), {0x23, 0x82}, w(A)})},
        {"LEN(A$)", true, false, cat({{0x80}, w(A), {0x22, 0x81}, w(32)})},
        {"MAX(1, 2, 3)", true, false, cat({{0xC0, 3}, w(A), w(B), w(C), {0x22, 0x83}, w(97)})},
        {"PI", true, false, cat({{0x00, 0x22, 0x80}, w(11)})},
        {"UPRC$(A$)", false, false, cat({{0x80}, w(A), {0x21, 0x81}, w(36)})},
        {"FNA(X)", true, false, cat({{0x80}, w(B), {0x20, 0x81}, w(A)})},
        {"ABS(X)", true, false, cat({{0x80}, w(A), {0x33}})},
        {"-1.5", true, false, cat({{0x80}, w(A)})},
        // A comparison inside a subscript or an argument is that expression's
        // own: the string operand around it makes its own comparison.
        {"A$((B$ = \"s\") + 1) = \"X\"", true, true,
         cat({{0xC0, 2}, w(B), w(C), {0x96}, w(D), {0x0B, 0x23, 0xC1, 2}, w(A), w(E), {0x16}})},
        {"FNA(B$ = \"s\")", true, true, cat({{0xC0, 2}, w(B), w(C), {0x16, 0x20, 0x81}, w(A)})},
        // An argument holding a comparison is a number: STR$ and MAX take it.
        {"STR$(A$ = \"s\") = \"1\"", true, true, cat({{0xC0, 2}, w(A), w(B), {0x16, 0x21, 0xC1, 2}, w(48), w(C), {0x16}})},
        {"MAX(A$ = \"s\", 0) = 1", true, true,
         cat({{0xC0, 2}, w(A), w(B), {0x96}, w(C), {0x22, 0xC2, 2}, w(97), w(D), {0x16}})},
    };
    for (const auto& c : cases) {
        restart();
        ExpressionModes modes;
        modes.comparison = c.condition;
        Bytes image;
        int result = compile(c.source, c.numeric, &image, modes);
        EXPECT_GT(result, 0) << c.source;
        EXPECT_EQ(image, c.image) << c.source;
    }
}

struct ErrorCase {
    std::string source;
    bool numeric;
    bool condition;
    int error;
};

TEST_F(Expressions, Errors)
{
    const ErrorCase cases[] = {
        {"5 = A", true, false, ERR_SYNTAX},
        {"A + B = C", true, false, ERR_SYNTAX},
        {"LEN(5)", true, false, ERR_ARGUMENT_LIST},
        {"MAX(1)", true, false, ERR_ARGUMENT_LIST},
        {"UPRC$(A$, B$)", false, false, ERR_ARGUMENT_LIST},
        {"CALL", true, false, ERR_ARGUMENT_LIST},
        {"1E308", true, false, ERR_SYNTAX},
        {"1234567890123456", true, false, ERR_SYNTAX},
        {"1.1234567890", true, false, ERR_SYNTAX},
        {"A = 1 = 2", true, true, ERR_SYNTAX},
        {"(A + 1", true, false, ERR_UNBALANCED_PARENTHESES},
        {"\"" + std::string(251, 'x') + "\"", false, false, ERR_STRING_TOO_LONG},
        {"5", false, false, ERR_NOT_STRING_EXPRESSION},
        {"A$ & 5", false, false, ERR_STRING_SYNTAX},
        {"X(1,2,3,4,5,6,7,8)", true, false, ERR_SYNTAX},
        // A string operand whose only comparison lies in its subscript,
        // position or argument makes none itself.
        {"A$(B$ = \"s\")", true, true, ERR_SYNTAX},
        {"A$(1:B$ = \"s\")", true, true, ERR_SYNTAX},
        {"FNA$(B$ = \"s\")", true, true, ERR_SYNTAX},
        {"A$(B$ = \"s\") AND X > 1", true, true, ERR_SYNTAX},
        // A comparison is no string argument.
        {"LEN(A$ = \"s\")", true, true, ERR_ARGUMENT_LIST},
        {"UPRC$(A$ = \"s\") = \"1\"", true, true, ERR_ARGUMENT_LIST},
    };
    for (const auto& c : cases) {
        restart();
        ExpressionModes modes;
        modes.comparison = c.condition;
        Bytes image;
        int result = compile(c.source, c.numeric, &image, modes);
        EXPECT_EQ(result, -c.error) << c.source;
        // A failed compilation leaves the cursors where they were.
        if (result != -ERR_UNBALANCED_PARENTHESES && result != -ERR_OPEN_QUOTE) {
            EXPECT_EQ(image.size(), 1u) << c.source;
        }
    }
}

TEST_F(Expressions, LiteralLimits)
{
    Bytes image;
    EXPECT_GT(compile("123456789012345", true, &image), 0);
    EXPECT_GT(compile("1E307", true, &image), 0);
    EXPECT_GT(compile("\"" + std::string(250, 'y') + "\"", false, &image), 0);
    ASSERT_NE(commandWork->pendingEntries, nullptr);
    dictEntry* entry = commandWork->pendingEntries->entry;
    EXPECT_TRUE(entry->isLiteral() && entry->isString());
    EXPECT_EQ(fetchShort(entry->inPlaceValue()), 250);
    EXPECT_EQ(entry->currentLength, 250);
}

TEST_F(Expressions, LiteralsArePooled)
{
    Bytes image;
    ASSERT_GT(compile("\"AB\" & \"AB\" & \"ab\"", false, &image), 0);
    EXPECT_EQ(image, cat({{0xC0, 3}, w(A), w(A), w(B), {0x0F, 0x0F}}));
    int pending = 0;
    for (pendingEntry* p = commandWork->pendingEntries; p; p = p->next)
        pending++;
    EXPECT_EQ(pending, 2);

    // Once filed, the program's literal is found again.
    adoptPendingEntries(t.curpcb, commandWork);
    ASSERT_GT(compile("X = 5", true, &image), 0);
    ASSERT_GT(compile("\"AB\"", false, &image), 0);
    EXPECT_EQ(image, cat({{0x80}, w(A)}));
}

TEST_F(Expressions, StringLiteralWithDoubledQuote)
{
    Bytes image;
    ASSERT_GT(compile("\"it\"\"s\"", false, &image), 0);
    dictEntry* entry = commandWork->pendingEntries->entry;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(entry->inPlaceValue() + 2), entry->currentLength), "it\"s");
}

TEST_F(Expressions, ConstantSubscriptIsReturned)
{
    std::string text = "  5";
    uint8_t* tc = commandWork->clause;
    uint8_t* wc = tc + 1;
    int constant = -1;
    EXPECT_EQ(compileNumericExpression(text.c_str(), commandWork->opr, &wc, &tc, &constant, ExpressionModes{}), 1);
    EXPECT_EQ(constant, 5);
    EXPECT_EQ(wc, commandWork->clause + 1);
}

TEST_F(Expressions, NewNamesAndDimOnly)
{
    Bytes image;
    commandWork->lineNumber = 10;
    dimOnly = 1;
    EXPECT_EQ(compile("NEWNAME + 1", true, &image), -ERR_DIMONLY_NEW_NAME);
    commandWork->lineNumber = 0;   // an immediate statement may
    EXPECT_GT(compile("NEWNAME + 1", true, &image), 0);
    dimOnly = 0;

    // An array used without DIM becomes an implicit array of ten elements.
    ASSERT_GT(compile("Q(12)", true, &image), 0);
    int index;
    dictEntry* entry;
    const uint8_t name[] = "MAT Q";
    ASSERT_TRUE(findDictEntry(true, name, 5, 0, 0, nullptr, 0, &index, &entry));
    EXPECT_EQ(entry->implicitDim(), 1);
    EXPECT_EQ(entry->elementCount(), 10);
    EXPECT_TRUE(t.curpcb->stateFlags & STATE_DIMS_CHANGED);

    // A string scalar gets the declared length 18; its entry holds the value in place.
    ASSERT_GT(compile("S$", false, &image), 0);
    entry = commandWork->pendingEntries->entry;
    EXPECT_EQ(entry->declaredLength, 18);
    EXPECT_EQ(entry->storageSize(), 76);
}

TEST_F(Expressions, NamesUpToThirtyCharacters)
{
    Bytes image;
    EXPECT_GT(compile(std::string(30, 'N'), true, &image), 0);
    EXPECT_EQ(compile(std::string(31, 'N'), true, &image), -ERR_SYNTAX);
    EXPECT_GT(compile(std::string(30, 'S') + "$", false, &image), 0);
}

TEST_F(Expressions, PendingEntriesOfAFailedLineAreDropped)
{
    Bytes image;
    EXPECT_EQ(compile("ONE + TWO +", true, &image), -ERR_SYNTAX);
    ASSERT_NE(commandWork->pendingEntries, nullptr);
    dropPendingEntries(commandWork);
    EXPECT_EQ(t.curpcb->dictEntryCount, 0);
    const uint8_t name[] = "ONE";
    int index;
    dictEntry* entry;
    EXPECT_FALSE(findDictEntry(true, name, 3, 0, 0, nullptr, 0, &index, &entry));
}

TEST_F(Expressions, AssignmentSpelledWithBlanksAroundATwoCharacterOperator)
{
    // "A ** B" keeps its operator whole through the scanner's blank rules.
    char text[] = "A  **  B";
    ASSERT_GT(scanStatement(text, text, 0, sizeof text), 0);
    EXPECT_STREQ(text, "A ** B");
}

TEST(Signatures, Table)
{
    const int S = ARG_STRING, N = ARG_NUMERIC;
    const struct { bool numeric; int code; std::vector<int> kinds; bool ok; } cases[] = {
        {true, 32, {S}, true}, {true, 32, {N}, false}, {true, 97, {N, N, N}, true}, {true, 97, {N}, false},
        {true, 128, {S, S, N, S}, true}, {true, 128, {S}, false}, {true, 129, {}, true}, {true, 106, {S, S, S, S, S}, false},
        {true, 12, {N, S, N}, true}, {true, 105, {}, false}, {false, 17, {N, S}, true}, {false, 17, {S, N}, false},
        {false, 99, {S, S, S}, true}, {false, 96, {S, N, S, S}, true}, {false, 41, {}, false}, {false, 4, {}, true},
    };
    for (const auto& c : cases) {
        int result = c.numeric ? numericFunctionSignature(static_cast<int>(c.kinds.size()), c.code, c.kinds.data())
                               : stringFunctionSignature(static_cast<int>(c.kinds.size()), c.code, c.kinds.data());
        EXPECT_EQ(result == 0, c.ok) << c.code;
    }
}

}  // namespace
