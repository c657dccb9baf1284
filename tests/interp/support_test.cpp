// Support routines: number conversions, clause walking, border specifications;
// and CHAIN's carrying of variables to the next program.
#include <cstring>

#include "core/errors.h"
#include "fixture.h"

namespace {

TEST(Numbers, RoundingAndClamping)
{
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The two narrower conversions
    // clamp instead of wrapping: toShortInt keeps -32767 to 65535 and toUShortInt 0 to 65535, so
    // 70000 stays whole as an int32_t but becomes 65535 in both.
    struct Case { double value; int32_t rounded; int shortInt; int ushortInt; };
    const Case cases[] = {
        {2.5, 3, 3, 3},
        {-2.5, -3, -3, 0},
        {2.4999, 2, 2, 2},
        {3e9, 2147483647, 65535, 65535},
        {-3e9, INT32_MIN, -32767, 0},
        {70000, 70000, 65535, 65535},
        {-40000, -40000, -32767, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundToInt32(c.value), c.rounded) << c.value;
        EXPECT_EQ(toShortInt(c.value), c.shortInt) << c.value;
        EXPECT_EQ(toUShortInt(c.value), c.ushortInt) << c.value;
    }
}

TEST(Borders, LettersPairsAndLiteralFrames)
{
    // The answer is the number of characters the specification used: 1 for a letter in either
    // case, 2 for a pair, 8 for a literal frame, 0 when it is refused. The pair's bytes land in
    // slots 0 and 4, and the other six are filled in to match the frame of "d".
    struct Case { const char* text; int answer; std::vector<uint8_t> frame; };
    const Case cases[] = {
        {"S", 1, {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3}},
        {"d", 1, {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA}},
        {"B", 1, {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}},
        {"H", 1, {0xDA, 0xC4, 0xBF, 0xDE, 0xDB, 0xDC, 0xC0, 0xB3}},
        {"\xC9\xBC", 2, {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA}},
        {"12345678", 8, {'1', '2', '3', '4', '5', '6', '7', '8'}},
        {"XY", 0, {}},
        {"", 0, {}},
    };
    for (const auto& c : cases) {
        uint8_t frame[8] = {};
        EXPECT_EQ(parseBorderSpec(c.text, frame), c.answer) << c.text;
        // A refused specification has no expected frame; what the buffer then holds is left open.
        if (!c.frame.empty()) {
            EXPECT_EQ(std::vector<uint8_t>(frame, frame + 8), c.frame) << c.text;
        }
    }
}

TEST(Bytes, TranslateThroughATable)
{
    uint8_t table[256];
    for (int i = 0; i < 256; i++)
        table[i] = static_cast<uint8_t>(255 - i);
    uint8_t buffer[3] = {0, 1, 255};
    translateBytes(table, buffer, 3);
    EXPECT_EQ(buffer[0], 255);
    EXPECT_EQ(buffer[1], 254);
    EXPECT_EQ(buffer[2], 0);
}

using Clauses = InterpFixture;

TEST_F(Clauses, NumbersAndOffsets)
{
    int x = num("X");
    // The third clause is only two bytes, which lets the test below ask about an offset inside a
    // clause: one past its start is its LET byte and still counts as clause 3.
    Bytes first = assign(x, lit(1)), second = assign(x, lit(2)), third = {0, LET};
    int index = line(10, cat({first, second, third}));
    linetbl* entry = &program()->lineptr[index];
    int offset;
    EXPECT_EQ(lineClauseNumber(entry, 0), 1);
    EXPECT_EQ(lineClauseNumber(entry, static_cast<int>(first.size())), 2);
    EXPECT_EQ(lineClauseNumber(entry, static_cast<int>(first.size() + second.size()) + 1), 3);
    ASSERT_EQ(clauseOffset(entry, 3, &offset), 0);
    EXPECT_EQ(offset, static_cast<int>(first.size() + second.size()));
    EXPECT_EQ(clauseOffset(entry, 1, &offset), 0);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(clauseOffset(entry, 4, &offset), ERR_NO_SUCH_CLAUSE);
    const uint8_t* p = entry->code;
    // The pointer is passed by address because it is moved: from the start of the clause over its
    // operands to the statement byte.
    skipToStatement(&p);
    EXPECT_EQ(*p, LET);
}

// Command mode's answer whether the named program can be loaded: every
// name but "NONE" can.
struct Chain : InterpFixture {
    int (*savedCheck)(const char*) = nullptr;
    void SetUp() override
    {
        InterpFixture::SetUp();
        savedCheck = interpHooks.checkChainedProgram;
        // The lambda captures nothing, so it converts to the plain function pointer the hook
        // needs.
        interpHooks.checkChainedProgram = [](const char* text) { return strcmp(text, "NONE") == 0 ? int{ERR_FILE_NOT_FOUND} : 0; };
    }
    void TearDown() override
    {
        // The hook is global and outlives the fixture, so the saved one must go back or later
        // tests would get this answer.
        interpHooks.checkChainedProgram = savedCheck;
        InterpFixture::TearDown();
    }
};

// A program that cannot be loaded fails the CHAIN at its own clause: the
// run stands there with the error and carries nothing.
TEST_F(Chain, AProgramThatCannotBeLoadedFailsTheChain)
{
    int b = num("B"), name = slit("NONE");
    line(10, assign(b, lit(42)));
    // The first byte counts the words that follow: the text and B make 2.
    line(20, cat({{2}, w(name), w(b), {0, 0x40 | 49}}));
    ASSERT_EQ(resetProgram(program()), 0);
    EXPECT_EQ(go(MAIN_RUN), RUNSTAT_ERROR);
    EXPECT_EQ(err(), ERR_FILE_NOT_FOUND);
    EXPECT_EQ(program()->resumeLine(), 1);
    EXPECT_EQ(chainVariableBytes, 0);
    EXPECT_EQ(value(b), 42);
}

// CHAIN "PROG2", A$, B: the text and both variables' words in the operand block.
TEST_F(Chain, CarriesTheListedVariables)
{
    int a = str("A$", 10), b = num("B"), name = slit("PROG2");
    line(10, assign(b, lit(42)));
    line(20, cat({{3}, w(name), w(a), w(b), {0, 0x40 | 49}}));
    ASSERT_EQ(resetProgram(program()), 0);
    // Stored after the reset and before the run, so this is the text CHAIN finds.
    setText(a, "HELLO");
    EXPECT_EQ(go(MAIN_RUN), RUNSTAT_CHAIN);
    EXPECT_STREQ(commandWork->commandLine, "PROG2");
    ASSERT_GT(chainVariableBytes, 0);

    // The next program's reset takes the values over by name.
    pcb* first = programList;
    // The first program is taken off the list, so the second is set up as the only one; it is
    // linked in again at the end, or nothing on the list would lead to it.
    programList = nullptr;
    t.curpcb = nullptr;
    ASSERT_EQ(allocatePCB(10, 50, "PROG2.ZV"), 0);
    // The variables are created in another order than in the first program, so values matched by
    // position would end up in the wrong ones. C was not listed and has to stay 0.
    int b2 = num("B"), a2 = str("A$", 10), c2 = num("C");
    ASSERT_EQ(resetProgram(program()), 0);
    EXPECT_EQ(value(b2), 42);
    EXPECT_EQ(text(a2), "HELLO");
    EXPECT_EQ(value(c2), 0);
    EXPECT_EQ(chainVariableBytes, 0);
    programList->next = first;
}

// Without room for the variables it was asked to carry, CHAIN fails with
// 9000 instead of starting the next program without them.
TEST_F(Chain, NoRoomForTheVariablesIs9000)
{
    int a = str("A$", 10), name = slit("PROG2");
    line(10, cat({{2}, w(name), w(a), {0, 0x40 | 49}}));
    ASSERT_EQ(resetProgram(program()), 0);
    setText(a, "HELLO");
    zvFailAllocationsFrom("interp/endrun.cpp");
    int status = go(MAIN_RUN);
    // Lifted before the checks, so that the failure covers the run alone.
    zvFailAllocationsFrom(nullptr);
    EXPECT_EQ(status, RUNSTAT_ERROR);
    EXPECT_EQ(err(), 9000);
    EXPECT_EQ(chainVariableBytes, 0);
}

TEST_F(Chain, ProcTextCarriesNothing)
{
    int b = num("B"), name = slit("PROC=X");
    // B is listed, yet with a text that starts with PROC= the run still ends as a CHAIN and no
    // bytes are kept for it.
    line(20, cat({{2}, w(name), w(b), {0, 0x40 | 49}}));
    EXPECT_EQ(run(), RUNSTAT_CHAIN);
    EXPECT_EQ(chainVariableBytes, 0);
}

TEST_F(Chain, TextLongerThan800Is4129)
{
    int name = slit(std::string(801, 'X'));
    line(20, cat({{1}, w(name), {0, 0x40 | 49}}));
    EXPECT_EQ(run(), RUNSTAT_ERROR);
    EXPECT_EQ(err(), ERR_NAME_TOO_LONG);
}

TEST_F(Chain, ExecuteTextOf800IsAcceptedAnd801Refused)
{
    int ok = slit(std::string(800, 'X'));
    line(10, cat({{1}, w(ok), {0, 0x40 | 54}}));
    EXPECT_EQ(run(), RUNSTAT_EXEC);
    // The full length shows that a text at the limit arrives uncut.
    EXPECT_EQ(strlen(commandWork->commandLine), 800u);

    restart(300, 4000, 50, 30);
    int tooLong = slit(std::string(801, 'X'));
    line(10, cat({{1}, w(tooLong), {0, 0x40 | 54}}));
    EXPECT_EQ(run(), RUNSTAT_ERROR);
    EXPECT_EQ(err(), ERR_EXECUTE_TOO_LONG);
}

}  // namespace
