// Control-flow statements, error exits, ON conditions and the end of a run.
#include <algorithm>
#include <memory>

#include "core/errors.h"
#include "fixture.h"
#include "gui/windows/keyboard.h"
#include "gui/models/keyqueue.h"
#include "interp/conditions.h"
#include "link/keycodes.h"
#include "link/remote.h"

namespace {

using Flow = InterpFixture;

// ON selector GOTO lines 20 (index 1), 30 (index 2); X records which ran.
TEST_F(Flow, OnGotoRoundsTheSelector)
{
    struct Case { double selector; double expected; };
    const Case cases[] = {{2.49, 30}, {2.4999995, 0}, {0.4999, 0}, {1, 20}};
    for (const auto& c : cases) {
        restart(300, 4000, 50, 30);
        int x = num("X");
        line(10, cat({{1}, w(lit(c.selector)), {0, 0x2C, 0xC4, 2}, w(2), w(4), {CLOSE}}));
        line(15, endClause());
        line(20, assign(x, lit(20)));
        line(25, endClause());
        line(30, assign(x, lit(30)));
        // ON ... GOTO that matches no target falls through to line 15's END.
        EXPECT_EQ(run(), RUNSTAT_READY);
        EXPECT_EQ(value(x), c.expected) << c.selector;
    }
}

TEST_F(Flow, OnGosubNoneAndReturn)
{
    int x = num("X"), y = num("Y");
    line(10, cat({{1}, w(lit(0)), {0, 0x20, 0xC4, 2}, w(3), w(3), {0x80 | 46}, w(4), {CLOSE}}));
    line(20, assign(y, lit(1)));
    line(30, endClause());
    line(40, assign(x, lit(40)));
    line(50, cat({assign(x, lit(50)), {0, RETURN_}}));
    EXPECT_EQ(run(), RUNSTAT_READY);
    EXPECT_EQ(value(x), 50);   // NONE target, line 50
    EXPECT_EQ(value(y), 1);    // RETURN came back after the ON clause
}

// ON 1 GOTO or GOSUB whose statement token, or whose list token, carries
// the end bits: the clause ends there, with no target, and the run goes on
// without reading a byte behind it (each line's code is held in a block of
// exactly its size, so the sanitizer reports a read past it).
TEST_F(Flow, OnGotoWhoseTokenEndsTheClauseReadsNoFurther)
{
    const Bytes lastBytes[] = {{0x2C | 0x40}, {0x20 | 0x40}, {0x2C, 0x44}, {0x20, 0x44}};
    for (const Bytes& last : lastBytes) {
        restart(300, 4000, 50, 30);
        int x = num("X");
        Bytes code = cat({{1}, w(lit(1)), {0}, last});
        int index = line(10, code);
        std::unique_ptr<uint8_t[]> exact(new uint8_t[code.size() + 1]);
        exact[0] = static_cast<uint8_t>(code.size());
        std::copy(code.begin(), code.end(), exact.get() + 1);
        program()->lineptr[index].code = exact.get() + 1;
        line(20, assign(x, lit(20)));
        EXPECT_EQ(run(), RUNSTAT_READY);
        EXPECT_EQ(value(x), 20);
    }
}

// FOR control = from TO limit STEP step / body: S = S + control, N = N + 1 / NEXT.
class ForLoops : public InterpFixture {
protected:
    Bytes forClause(int control, int from, int limit, int step)
    {
        return cat({{3}, w(control), w(control), w(from), {0xCD, 2}, w(limit), w(step), {0, 0xE2, 2}, w(2), w(0), {CLOSE}});
    }
    Bytes nextClause(int control) { return cat({{1}, w(control), {0, 0xE3, 2}, w(0), w(0), {CLOSE}}); }
};

TEST_F(ForLoops, CountsAndLeavesTheVariablePastTheLimit)
{
    struct Case { double from, limit, step, sum, runs, after; };
    const Case cases[] = {
        {1, 3, 1, 6, 3, 4},
        {10, 1, -3, 22, 4, -2},
        {1, 0.9999996, 1, 1, 1, 2},
        {5, 1, 1, 0, 0, 5},
    };
    for (const auto& c : cases) {
        restart(300, 4000, 50, 30);
        int i = num("I"), s = num("S"), n = num("N");
        line(10, forClause(i, lit(c.from), lit(c.limit), lit(c.step)));
        line(20, cat({assignOp(s, s, ADD, i), assignOp(n, n, ADD, lit(1))}));
        line(30, nextClause(i));
        EXPECT_EQ(run(), RUNSTAT_READY);
        EXPECT_EQ(value(s), c.sum) << c.from << " to " << c.limit;
        EXPECT_EQ(value(n), c.runs);
        EXPECT_EQ(value(i), c.after);
    }
}

// A FOR whose control, limit or step, or an IF or ON whose condition, names
// an entry with no number behind it (only damaged object code does) stops
// the run instead of reading through it: a function's own entry, which
// outside a call of it has no storage, with 307; a string with a system
// error. The control is taken from a FOR clause without its assignment, as
// damaged code may hold it (the assignment answers 307 first). A clause
// limit ends a run that would loop.
TEST_F(ForLoops, AnOperandWithNoNumberBehindItStopsTheRun)
{
    enum Place { CONTROL, LIMIT, STEP, IF_CONDITION, ON_SELECTOR };
    struct Case {
        Place place;
        bool function;   // else a string
        int status, error;
    };
    const Case cases[] = {
        {CONTROL, true, RUNSTAT_ERROR, ERR_NO_DATA},  {LIMIT, true, RUNSTAT_ERROR, ERR_NO_DATA},
        {STEP, true, RUNSTAT_ERROR, ERR_NO_DATA},     {IF_CONDITION, true, RUNSTAT_ERROR, ERR_NO_DATA},
        {ON_SELECTOR, true, RUNSTAT_ERROR, ERR_NO_DATA}, {CONTROL, false, RUNSTAT_SYSERR, ERR_SYSTEM},
        {LIMIT, false, RUNSTAT_SYSERR, ERR_SYSTEM},   {STEP, false, RUNSTAT_SYSERR, ERR_SYSTEM},
        {IF_CONDITION, false, RUNSTAT_SYSERR, ERR_SYSTEM}, {ON_SELECTOR, false, RUNSTAT_SYSERR, ERR_SYSTEM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "place " << c.place << (c.function ? " function entry" : " string"));
        restart(300, 4000, 50, 30);
        int i = num("I"), s = num("S");
        int odd = c.function ? resolveVariable("FNE", 3, false, false, true) : str("E$", 10);
        adoptPendingEntries(program(), commandWork);
        if (!c.function)
            setText(odd, "");
        switch (c.place) {
        case CONTROL:
            line(10, cat({{4}, w(odd), w(lit(1)), w(lit(3)), w(lit(1)), {0, 0xE2, 2}, w(2), w(0), {CLOSE}}));
            break;
        case LIMIT: line(10, forClause(i, lit(1), odd, lit(1))); break;
        case STEP: line(10, forClause(i, lit(1), lit(3), odd)); break;
        case IF_CONDITION: line(10, cat({{1}, w(odd), {0, 0xA8}, w(2), {CLOSE}})); break;
        case ON_SELECTOR: line(10, cat({{1}, w(odd), {0, 0x2C, 0xC4, 2}, w(1), w(2), {CLOSE}})); break;
        }
        line(20, assignOp(s, s, ADD, lit(1)));
        line(30, c.place <= STEP ? nextClause(c.place == CONTROL ? odd : i) : endClause());
        clauseLimit = 1000;
        EXPECT_EQ(run(), c.status);
        clauseLimit = -1;
        EXPECT_EQ(currentError, c.error);
        EXPECT_EQ(value(s), 0);
    }
}

// A loop of many rounds runs through many keyboard polls and line starts
// and counts exactly as a short one: X = X + I * 2 and N = N + 1 on their
// own lines, for 1 to 1000 and for 1 to 7 (fewer line starts than one
// interval between polls).
TEST_F(ForLoops, ALongLoopCountsLikeAShortOne)
{
    for (double limit : {7.0, 1000.0}) {
        restart(300, 4000, 50, 30);
        int i = num("I"), x = num("X"), n = num("N");
        line(10, forClause(i, lit(1), lit(limit), lit(1)));
        line(20, cat({{4}, w(x), w(x), w(i), w(lit(2)), {MUL, ADD, ASSIGN, 0, LET}}));
        line(30, assignOp(n, n, ADD, lit(1)));
        line(40, nextClause(i));
        line(50, assignOp(x, x, ADD, lit(0.5)));
        EXPECT_EQ(run(), RUNSTAT_READY) << limit;
        EXPECT_EQ(value(x), limit * (limit + 1) + 0.5) << limit;
        EXPECT_EQ(value(n), limit) << limit;
        EXPECT_EQ(value(i), limit + 1) << limit;
    }
}

// The attention key comes with the keyboard poll numbered attentionAt: the
// poll before it looks for waiting events.
int pollsSeen = 0;
int attentionAt = 0;
bool typeAttentionAtItsPoll()
{
    if (++pollsSeen == attentionAt) {
        appendKeyToQueue(KEY_ATTENTION);
        keyPendingFlags[0] = 1;
    }
    return false;
}

// The keyboard polls of a loop come at the first line start and then at
// every (BREAK + 1)th, however many rounds went by between them: lines
// flagged 0x80 are passed over without counting, the two clauses of a line
// count once. An attention key typed before a poll stops the run at the line
// start that polled, its first clause not run, with the values the rounds
// before it left. The loop: 10 FOR I = 1 TO 1000 / 20 X = X + I * 2: N = N + 1
// / 25 (flagged 0x80) Y = 1 / 30 NEXT I; line start 2k is line 20 and 2k + 1
// line 30 of round k.
TEST_F(ForLoops, AttentionIsSeenAtTheSameLineStart)
{
    struct Case { int breakInterval; int poll; };
    const Case cases[] = {{0, 2}, {0, 3}, {0, 1001}, {1, 2}, {1, 40}, {8, 2}, {8, 3}, {8, 50}, {8, 111}, {3, 77}};
    const auto oldHook = coreHooks.eventsMayBePending;
    coreHooks.eventsMayBePending = typeAttentionAtItsPoll;
    for (const Case& c : cases) {
        restart(300, 4000, 50, 30);
        breakInterval = c.breakInterval;
        int i = num("I"), x = num("X"), n = num("N"), y = num("Y");
        line(10, forClause(i, lit(1), lit(1000), lit(1)));
        line(20, cat({{4}, w(x), w(x), w(i), w(lit(2)), {MUL, ADD, ASSIGN, 0, LET}, assignOp(n, n, ADD, lit(1))}));
        int flagged = line(25, assign(y, lit(1)));
        program()->lineptr[flagged].numberAndFlags |= INT32_MIN;   // line flag 0x80
        line(30, nextClause(i));
        line(40, assign(x, lit(-1)));
        pollsSeen = 0;
        attentionAt = c.poll;
        int status = run();
        int start = 1 + (c.breakInterval + 1) * (c.poll - 1);
        int round = start / 2;
        bool atNext = start % 2 == 1;
        std::string what = "BREAK " + std::to_string(c.breakInterval) + " poll " + std::to_string(c.poll);
        EXPECT_EQ(status, RUNSTAT_ATTN) << what;
        EXPECT_EQ(pollsSeen, c.poll) << what;
        EXPECT_EQ(program()->currentLine, atNext ? 3 : 1) << what;
        EXPECT_EQ(program()->currentClause, 0) << what;
        EXPECT_EQ(value(i), round) << what;
        EXPECT_EQ(value(n), atNext ? round : round - 1) << what;
        EXPECT_EQ(value(x), atNext ? round * (round + 1.0) : round * (round - 1.0)) << what;
        EXPECT_EQ(value(y), 0) << what;
        clearTypeAhead();
        keyPendingFlags[0] = keyPendingFlags[1] = 0;
    }
    coreHooks.eventsMayBePending = oldHook;
}

TEST_F(ForLoops, NextWithoutForAndFullForStack)
{
    int i = num("I"), j = num("J");
    line(10, nextClause(j));
    EXPECT_EQ(run(), RUNSTAT_ERROR);
    EXPECT_EQ(err(), ERR_NEXT_WITHOUT_ACTIVE_FOR);

    // 31 loops of different variables at one level: the 31st fails.
    restart(300, 4000, 50, 30);
    for (int k = 0; k < 31; k++) {
        char name[8];
        snprintf(name, sizeof(name), "V%d", k);
        int v = num(name);
        line(10 + k, forClause(v, lit(1), lit(1), lit(1)));
    }
    EXPECT_EQ(run(), RUNSTAT_ERROR);
    EXPECT_EQ(err(), ERR_FOR_STACK_FULL);
    EXPECT_EQ(statusField(3), "00040:01");

    // Leaving a loop by GOTO and entering it again reuses its frame.
    restart(300, 4000, 50, 30);
    i = num("I");
    int n = num("N");
    line(10, forClause(i, lit(1), lit(5), lit(1)));
    line(20, assignOp(n, n, ADD, lit(1)));
    line(30, cat({{2}, w(n), w(lit(40)), {0x12, 0, 0xA8}, w(3), {CLOSE}}));   // IF N < 40
    line(40, gotoLine(0));
    EXPECT_EQ(run(), RUNSTAT_READY);
    EXPECT_EQ(value(n), 40);
}

TEST_F(Flow, GosubDepthAndReturnWithoutGosub)
{
    line(10, {0, RETURN_});
    EXPECT_EQ(run(), RUNSTAT_ERROR);
    EXPECT_EQ(err(), ERR_RETURN_WITHOUT_GOSUB);
    EXPECT_EQ(statusField(2), " 201");

    restart(300, 4000, 50, 30);
    int n = num("N");
    line(10, cat({assignOp(n, n, ADD, lit(1)), gosubLine(0)}));
    EXPECT_EQ(run(), RUNSTAT_ERROR);
    EXPECT_EQ(err(), ERR_FLOW_STACK_FULL);
    EXPECT_EQ(value(n), 51);
    EXPECT_EQ(statusField(3), "00010:01");
}

TEST_F(Flow, BlockIfElse)
{
    for (double condition : {1.0, 0.0}) {
        restart(300, 4000, 50, 30);
        int x = num("X"), y = num("Y");
        line(10, assign(x, lit(condition)));
        line(20, cat({{1}, w(x), {0, 0xA8}, w(3), {CLOSE}}));            // IF X THEN (else: line 40)
        line(30, assign(y, lit(1)));
        line(40, cat({{0, 0xA4}, w(4), {CLOSE}, assign(y, lit(2))}));     // ELSE (jump past END IF)
        line(50, {0, LET});                                                 // END IF
        EXPECT_EQ(run(), RUNSTAT_READY);
        EXPECT_EQ(value(y), condition ? 1 : 2);
    }
}

TEST_F(Flow, DoLoopWhileAndExitDo)
{
    int n = num("N"), m = num("M");
    // DO / N = N + 1 / IF N = 3 THEN EXIT DO / LOOP WHILE N < 10
    line(10, {0, 0x7B});
    line(20, assignOp(n, n, ADD, lit(1)));
    line(30, cat({{2}, w(n), w(lit(3)), {0x16, 0, 0xA8}, w(3), {CLOSE}}));
    line(40, cat({{0, 0xAD}, w(4), {CLOSE}}));
    line(50, cat({{2}, w(n), w(lit(10)), {0x12, 0, 0xFE, 4}, w(-2), {0x00, 0xAC}, w(0), w(0), {CLOSE}}));
    // DO WHILE M < 4 / M = M + 1 / LOOP
    line(60, cat({{2}, w(m), w(lit(4)), {0x12, 0, 0xBB}, w(7), {CLOSE}}));
    line(70, assignOp(m, m, ADD, lit(1)));
    line(80, cat({{0, 0xFE, 2}, w(5), w(0), {CLOSE}}));
    EXPECT_EQ(run(), RUNSTAT_READY);
    EXPECT_EQ(value(n), 3);
    EXPECT_EQ(value(m), 4);
}

TEST_F(Flow, EndSetsTheExitCodeAndEndsInsideAGosub)
{
    line(10, endWith(lit(7)));
    EXPECT_EQ(run(), RUNSTAT_READY);
    EXPECT_EQ(exitCode, 7);

    restart(300, 4000, 50, 30);
    int x = num("X");
    line(10, gosubLine(2));
    line(20, assign(x, lit(1)));
    line(30, cat({{0, 0xA0}, w(3), {CLOSE}}));
    line(40, endClause());
    EXPECT_EQ(run(), RUNSTAT_READY);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(value(x), 0);
    EXPECT_EQ(flowStack.next, flowStack.start);
    EXPECT_EQ(forStack.next, forStack.start);
    EXPECT_EQ(rpnStack.next, rpnStack.start);
    EXPECT_EQ(program()->currentLine, 0);
    EXPECT_EQ(program()->currentClause, 0);
}

// Line 20 has three clauses; the second divides by Z. The ERROR exit handler
// at line 100 sets Z and resumes.
class Resume : public InterpFixture {
protected:
    int a, b, c, z;
    void build(int resumeStatement)
    {
        a = num("A"), b = num("B"), c = num("C"), z = num("Z");
        line(10, onCondition(40, 3));   // ON ERROR GOTO line 100 (index 3)
        line(20, cat({assign(a, lit(1)), assignOp(b, lit(6), DIV, z), assignOp(c, c, ADD, lit(1))}));
        line(30, endClause());
        line(100, cat({assign(z, lit(2)), {0, resumeStatement}}));
    }
};

TEST_F(Resume, RetryRunsTheFailedClauseAgain)
{
    build(0x40 | 43);
    EXPECT_EQ(run(), RUNSTAT_READY);
    EXPECT_EQ(value(b), 3);
    EXPECT_EQ(value(c), 1);
    EXPECT_EQ(err(), ERR_NUMERIC_OVERFLOW);
}

TEST_F(Resume, ContinueSkipsTheFailedClause)
{
    build(0x40 | 42);
    EXPECT_EQ(run(), RUNSTAT_READY);
    EXPECT_EQ(value(b), 0);
    EXPECT_EQ(value(c), 1);
}

TEST_F(Resume, WithoutAnErrorPositionIs211)
{
    line(10, {0, 0x40 | 43});
    EXPECT_EQ(run(), RUNSTAT_ERROR);
    EXPECT_EQ(err(), ERR_NO_ERROR_POSITION);
}

TEST_F(Flow, OnErrorIgnoreAndUncaughtErrors)
{
    int x = num("X"), y = num("Y"), z = num("Z");
    line(10, onCondition(40, -3));   // ON ERROR IGNORE
    line(20, cat({assignOp(x, lit(1), DIV, z), assign(y, lit(5))}));
    EXPECT_EQ(run(), RUNSTAT_READY);
    EXPECT_EQ(value(y), 5);
    EXPECT_EQ(err(), 0);

    // Uncaught: the run stops at the failed clause; GO runs it again.
    restart(300, 4000, 50, 30);
    x = num("X"), y = num("Y"), z = num("Z");
    line(10, assign(y, lit(1)));
    line(20, cat({assign(y, lit(2)), assignOp(x, lit(8), DIV, z)}));
    EXPECT_EQ(run(), RUNSTAT_ERROR);
    EXPECT_EQ(err(), ERR_NUMERIC_OVERFLOW);
    EXPECT_EQ(statusField(2), "   6");
    EXPECT_EQ(statusField(3), "00020:01");
    EXPECT_EQ(program()->currentLine, 1);
    EXPECT_GT(program()->currentClause, 0);
    setValue(z, 4);
    EXPECT_EQ(go(), RUNSTAT_READY);
    EXPECT_EQ(value(x), 2);
}

TEST_F(Flow, ExitClausesTakeTheFirstMatchingToken)
{
    int x = num("X"), y = num("Y"), zero = lit(0);
    // X = 1 / 0 with the exits ZDIV 3, ERROR 4 in either order.
    for (bool zdivFirst : {true, false}) {
        restart(300, 4000, 50, 30);
        x = num("X"), y = num("Y"), zero = lit(0);
        Bytes exits = zdivFirst ? cat({{0x80 | 36}, w(3), {0x80 | 40}, w(4)}) : cat({{0x80 | 40}, w(4), {0x80 | 36}, w(3)});
        line(10, cat({{3}, w(x), w(lit(1)), w(zero), {DIV, ASSIGN, 0, LET_OPEN}, exits, {CLOSE}}));
        line(20, endClause());
        line(30, endClause());
        line(40, cat({assign(y, lit(3)), endClause()}));
        line(50, cat({assign(y, lit(4)), endClause()}));
        EXPECT_EQ(run(), RUNSTAT_READY);
        EXPECT_EQ(value(y), zdivFirst ? 3 : 4);
        EXPECT_EQ(err(), ERR_NUMERIC_OVERFLOW);
    }
}

// findErrorExit on an I/O statement's clause: READ (20) with exits.
class ErrorExits : public InterpFixture {
protected:
    int32_t lookup(int error, const Bytes& exits)
    {
        clause.clear();
        for (int b : cat({{0, 0x14}, exits, {CLOSE}}))
            clause.push_back(static_cast<uint8_t>(b));
        errorPosition = clause.data();
        int32_t e = error;
        const uint8_t* position = nullptr;
        int32_t target = findErrorExit(&e, &position);
        lastError = e;
        return target;
    }
    std::vector<uint8_t> clause;
    int32_t lastError = 0;
};

TEST_F(ErrorExits, PrecedenceAndOnSlots)
{
    ASSERT_EQ(resetProgram(program()), 0);
    Bytes eofThenError = cat({{0x80 | 56}, w(9), {0x80 | 40}, w(8)});
    Bytes errorThenEof = cat({{0x80 | 40}, w(8), {0x80 | 56}, w(9)});
    Bytes ioerr = cat({{0x80 | 57}, w(7)});
    EXPECT_EQ(lookup(54, eofThenError), 9);
    EXPECT_EQ(lookup(54, errorThenEof), 8);
    EXPECT_EQ(lookup(4270, eofThenError), 9);
    EXPECT_EQ(lookup(2, ioerr), 7);                      // CONV caught by IOERR on an I/O statement
    EXPECT_EQ(lookup(701, cat({{0x80 | 40}, w(8)})), -3);   // ERROR never catches PAGEOFLOW; its slot ignores
    EXPECT_EQ(lookup(61, cat({{0x80 | 40}, w(8)})), 8);
    EXPECT_EQ(lookup(61, {}), EXIT_SYSTEM_DEFAULT);
    program()->onTable[6] = 5;                           // ON IOERR
    EXPECT_EQ(lookup(61, {}), 5);
    program()->onTable[8] = 4;                           // ON ERROR
    EXPECT_EQ(lookup(61, {}), 5);
    program()->onTable[6] = -2;
    EXPECT_EQ(lookup(61, {}), 4);
    EXPECT_EQ(lookup(ERR_KEY_HELP, {}), EXIT_SYSTEM_DEFAULT);
    EXPECT_EQ(lastError, 5);
    ioerrSkipsConversions = 1;
    EXPECT_EQ(lookup(2, ioerr), 4);
    ioerrSkipsConversions = 0;
}

TEST_F(ErrorExits, EventSlotIsResetSoEventsNeverJumpToTheFirstLine)
{
    program()->onTable[10] = 0;
    ASSERT_EQ(resetProgram(program()), 0);
    EXPECT_EQ(program()->onTable[10], EXIT_SYSTEM_DEFAULT);
    EXPECT_EQ(lookup(1, {}), EXIT_SYSTEM_DEFAULT);
    for (int slot : {0, 1, 2, 3, 4, 6, 7, 8, 9})
        EXPECT_EQ(program()->onTable[slot], -2) << slot;
    EXPECT_EQ(program()->onTable[5], -3);
    for (int slot = 13; slot <= 24; slot++)
        EXPECT_EQ(program()->onTable[slot], -3) << slot;
}

TEST_F(Flow, OnFnkeyRangeAndOnStatement)
{
    line(10, cat({{1}, w(lit(0)), {0, 0x29, 0x80 | 38}, w(3), {CLOSE}}));
    EXPECT_EQ(run(), RUNSTAT_ERROR);
    EXPECT_EQ(err(), ERR_BAD_FNKEY);

    restart(300, 4000, 50, 30);
    line(10, cat({{1}, w(lit(99)), {0, 0x29, 0x80 | 38}, w(1), {CLOSE}}));
    line(20, onCondition(37, 1));   // ON ATTN
    line(30, onCondition(56, 2));   // ON EOF
    EXPECT_EQ(run(), RUNSTAT_READY);
    EXPECT_EQ(program()->onTable[23], 1);
    EXPECT_EQ(program()->onTable[22], 1);
    EXPECT_EQ(program()->onTable[6], 2);
}

TEST_F(Flow, StepStopsAndGoResumes)
{
    int x = num("X"), y = num("Y");
    line(10, assign(x, lit(1)));
    line(20, assign(y, lit(2)));
    ASSERT_EQ(resetProgram(program()), 0);
    runFlags |= RUN_ATTENTION;
    EXPECT_EQ(go(MAIN_RUN), RUNSTAT_STEP);
    EXPECT_EQ(value(x), 0);
    EXPECT_EQ(program()->currentLine, 0);
    runFlags &= static_cast<uint8_t>(~RUN_ATTENTION);
    EXPECT_EQ(go(), RUNSTAT_READY);
    EXPECT_EQ(value(x), 1);
    EXPECT_EQ(value(y), 2);
}

TEST_F(Flow, PauseAndGoEnd)
{
    int x = num("X");
    line(10, cat({{0, PAUSE_}, assign(x, lit(1))}));
    EXPECT_EQ(run(), RUNSTAT_PAUSE);
    EXPECT_EQ(value(x), 0);
    EXPECT_EQ(go(), RUNSTAT_READY);
    EXPECT_EQ(value(x), 1);

    EXPECT_EQ(run(), RUNSTAT_PAUSE);
    EXPECT_EQ(go(MAIN_GO_END), RUNSTAT_READY);
    EXPECT_EQ(value(x), 0);
}

TEST_F(Flow, SystemErrorBypassesExits)
{
    line(10, onCondition(40, -3));
    line(20, cat({{1}, w(0x7FFF), {0, LET}}));   // an index beyond the dictionary
    EXPECT_EQ(run(), RUNSTAT_SYSERR);
    EXPECT_EQ(err(), ERR_SYSTEM);
}

}  // namespace

namespace {

TEST_F(Flow, ImmediateStatementNeverTakesAnExit)
{
    int x = num("X"), z = num("Z");
    line(0, assignOp(x, lit(1), DIV, z));
    ASSERT_EQ(resetProgram(program()), 0);
    program()->onTable[8] = -3;   // ON ERROR IGNORE
    EXPECT_EQ(go(MAIN_RUN), RUNSTAT_ERROR);
    EXPECT_EQ(err(), ERR_NUMERIC_OVERFLOW);
}

TEST_F(Flow, WorkStackFull)
{
    restart(300, 100, 50, 30);
    int a = str("A$", 100);
    line(10, assignOp(a, slit(std::string(40, 'A')), CONCAT, slit(std::string(40, 'B'))));
    EXPECT_EQ(run(), RUNSTAT_ERROR);
    EXPECT_EQ(err(), ERR_WORK_STACK_FULL);
}

// Array elements: A has 11 elements with OPTION BASE 0 (the first option byte 0).
TEST_F(Flow, ArrayElementsAndSubscriptRange)
{
    struct Case { int subscript; int error; };
    const Case cases[] = {{10, 0}, {0, 0}, {11, ERR_SUBSCRIPT_RANGE}, {-1, ERR_SUBSCRIPT_RANGE}};
    for (const auto& c : cases) {
        restart(300, 4000, 50, 30);
        int a = numArray("A", 11), x = num("X");
        program()->optionBytes[0] = 0;
        // A(subscript) = 5, then X = A(subscript) through the element token with a count.
        line(10, cat({{1}, w(lit(c.subscript)), {0x23, 0xC1, 2}, w(a), w(lit(5)), {ASSIGN, 0, LET}}));
        line(20, cat({{2}, w(x), w(lit(c.subscript)), {0x23, 0x81}, w(a), {ASSIGN, 0, LET}}));
        int status = run();
        if (c.error) {
            EXPECT_EQ(status, RUNSTAT_ERROR) << c.subscript;
            EXPECT_EQ(err(), c.error) << c.subscript;
        } else {
            EXPECT_EQ(status, RUNSTAT_READY) << c.subscript;
            EXPECT_EQ(value(x), 5) << c.subscript;
        }
    }
}

}  // namespace

#include "interp/loop.h"

namespace {

TEST_F(Flow, KeysFromTheKeyboardPoll)
{
    int x = num("X");
    line(10, assign(x, lit(1)));
    ASSERT_EQ(resetProgram(program()), 0);
    const uint8_t* position = program()->lineptr[0].code;
    int16_t next = -5;

    program()->onTable[23] = 4;   // ON FNKEY 99 GOTO line index 4
    EXPECT_EQ(handleOnCondition(&position, 0x6300, &next, 0), 4);
    EXPECT_EQ(next, 4);
    EXPECT_EQ(err(), 1);
    EXPECT_EQ(program()->resumeLine(), 0);

    next = -5;
    EXPECT_EQ(handleOnCondition(&position, 0x300, &next, 0), 0);   // FNKEY 3 IGNORE by default
    EXPECT_EQ(next, -5);
    EXPECT_EQ(handleOnCondition(&position, 'A', &next, 0), 0);

    program()->onTable[14] = -2;   // FNKEY 2 left to the system
    EXPECT_EQ(handleOnCondition(&position, 0x200, &next, 0), 3);
    EXPECT_EQ(currentError, 1);

    EXPECT_EQ(handleOnCondition(&position, 1, &next, 0), 1);
    EXPECT_EQ(getRunStatus(), RUNSTAT_ATTN);
}

}  // namespace

namespace {

// Line words the whole-program pass has not filled in (-2) or that name no
// line stop the run with 213 instead of reading outside the line table.
TEST_F(Flow, JumpsToNoLineAre213)
{
    int i = num("I");
    line(10, cat({{3}, w(i), w(i), w(lit(5)), {0xCD, 2}, w(lit(1)), w(lit(1)), {0, 0xE2, 2}, w(-2), w(-2), {CLOSE}}));
    EXPECT_EQ(run(), RUNSTAT_ERROR);
    EXPECT_EQ(err(), ERR_NO_SUCH_LINE);

    restart(300, 4000, 50, 30);
    line(10, gotoLine(40));
    EXPECT_EQ(run(), RUNSTAT_ERROR);
    EXPECT_EQ(err(), ERR_NO_SUCH_LINE);

    restart(300, 4000, 50, 30);
    line(10, gotoLine(-1));
    EXPECT_EQ(run(), RUNSTAT_ERROR);
    EXPECT_EQ(err(), ERR_NO_SUCH_LINE);
}

}  // namespace

namespace {

// An EXECUTE whose command failed in command mode: the resumed run raises
// ERR again at the EXECUTE's own clause.
TEST_F(Flow, FailedExecuteRaisesErrAtItsStatement)
{
    int x = num("X");
    line(10, cat({{1}, w(slit("DIR")), {0, 0x40 | 54}}));
    line(20, assign(x, lit(1)));
    line(30, endClause());
    line(40, assign(x, lit(40)));
    ASSERT_EQ(resetProgram(program()), 0);
    program()->onTable[8] = 3;   // ON ERROR GOTO line index 3
    EXPECT_EQ(go(MAIN_RUN), RUNSTAT_EXEC);
    EXPECT_EQ(program()->executeMark, 1);
    program()->executeMark = -program()->executeMark;
    program()->onTable[ON_ERR_SLOT] = 4152;
    EXPECT_EQ(go(), RUNSTAT_READY);
    EXPECT_EQ(value(x), 40);
    EXPECT_EQ(err(), 4152);
}

}  // namespace
