// STR$, VAL and CNVRT$ in running programs: the call glue, the program's own
// variables in a CNVRT$ form, and VAL's error at the statement.
#include "interp/strfunc.h"
#include "link/fieldsconfig.h"
#include "programfixture.h"

namespace {

// Runs short programs through the fixture and checks the variables, run state and error number
// they leave. The conversion tests work on default field settings: SetUp saves the shared
// configuration before replacing it, and TearDown puts it back. The VARIABLE$ tests pass raw
// addresses to variableText, or let a READ fail and check the name its error handler stored.
class NumberText : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        saved = *getFieldsConfig();
        setProgramFieldsDefaults(getFieldsConfig());
    }
    void TearDown() override
    {
        *getFieldsConfig() = saved;
        ProgramFixture::TearDown();
    }
    FieldsConfig saved;
};

TEST_F(NumberText, ConversionsInAProgram)
{
    ASSERT_EQ(runProgram({"10 A$ = STR$(1.5) & \"/\" & STR$(-0.25) & \"/\" & STR$(2)", "20 V = VAL(\" 12.5\")",
                          "30 W = 6 : D = 1", "40 C$ = CNVRT$(\"N W.D\", 3.14159)", "50 P$ = CNVRT$(\"pic(##.##)\", V)",
                          "60 E = VAL(\"\") + LEN(STR$(VAL(STR$(123.25))))"}),
              RUNSTAT_READY);
    EXPECT_EQ(string("A$"), "1.5/-.25/2");
    EXPECT_EQ(number("V"), 12.5);
    // W and D are the program's own variables, so the form acts as N 6.1: 3.1 padded on the left
    // to six characters.
    EXPECT_EQ(string("C$"), "   3.1");
    EXPECT_EQ(string("P$"), "12.50");
    // VAL of an empty string gives 0, and 123.25 comes back as six characters, so E is 0 + 6.
    EXPECT_EQ(number("E"), 6);
}

TEST_F(NumberText, ConversionErrorsStopTheStatement)
{
    struct Case { const char* line; int error; } cases[] = {
        {"10 X = VAL(\"12A\")", 2},
        {"10 X$ = STR$(1E25)", 2},
        {"10 X$ = CNVRT$(\"N 2\", 123)", 2},
        {"10 X$ = CNVRT$(\"N 5,QQQ\", 1)", 801},
        {"10 X$ = CNVRT$(\"N NOSUCH\", 1)", 1070},   // a width variable the program does not have
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runProgram({c.line, "20 Y = 1"}), RUNSTAT_ERROR) << c.line;
        EXPECT_EQ(err(), c.error) << c.line;
        EXPECT_EQ(number("Y"), 0) << c.line;
    }
}

}  // namespace

namespace {

// VARIABLE$ names the variable that holds the address of the failed item.
class VariableName : public ProgramFixture {
protected:
    std::string nameOf(const void* address)
    {
        char out[64];
        int32_t n = variableText(address, out, sizeof out);
        return n >= 0 && n <= static_cast<int32_t>(sizeof out) ? std::string(out, n) : "(no room)";
    }
};

TEST_F(VariableName, ScalarsElementsAndCalculatedValues)
{
    ASSERT_EQ(runProgram({"10 DIM A(2,3), B$(2)*4", "20 X = 1 : C$ = \"ab\""}), RUNSTAT_READY);
    uint8_t* a = variable("MAT A")->dataPointer();
    uint8_t* b = variable("MAT B$")->dataPointer();
    // Numbers take 8 bytes and are stored row by row, so A(2,3) is element 1 * 3 + 2 = 5. B$
    // elements take 6 bytes, a 2-byte length and 4 characters. An address inside an element, such
    // as a + 4, names no variable.
    struct Case { const void* address; const char* name; } cases[] = {
        {variable("X")->dataPointer(), "X"},
        {variable("X"), "X"},
        {variable("C$")->dataPointer(), "C$"},
        {a, "A(1,1)"},
        {a + 8 * 5, "A(2,3)"},
        {a + 8 * 3, "A(2,1)"},
        {a + 4, "*CALCULATED"},
        {b + 6, "B$(2)"},
        {&cases, "*CALCULATED"},
        {nullptr, "*CALCULATED"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nameOf(c.address), c.name) << c.name;
    // With base 0 the same element 5 is row 1, column 2. The base is global, so it must go back to
    // 1.
    currentBase = 0;
    EXPECT_EQ(nameOf(a + 8 * 5), "A(1,2)");
    currentBase = 1;
}

TEST_F(VariableName, EmptyWithoutAnErrorAndTheFailedItemAfterOne)
{
    ASSERT_EQ(runProgram({"10 V$ = \"x\" & VARIABLE$", "20 ON ERROR GOTO 50", "30 READ A", "40 DATA ABC",
                          "50 W$ = VARIABLE$"}),
              RUNSTAT_READY);
    EXPECT_EQ(string("V$"), "x");
    EXPECT_EQ(string("W$"), "A");
    // An array element that fails names its subscripts.
    restart(300, 4000, 50, 30);
    ASSERT_EQ(runProgram({"10 DIM B(2, 3)", "20 ON ERROR GOTO 50", "30 READ MAT B", "40 DATA 1, 2, 3, 4, X",
                          "50 W$ = VARIABLE$"}),
              RUNSTAT_READY);
    // The values 1 to 4 fill B(1,1) to B(2,1), so X fails on the fifth element.
    EXPECT_EQ(string("W$"), "B(2,2)");
}

}  // namespace
