// The record statements and RESTORE with a file number, through programs run
// by the interpreter on file numbers set up by hand: the checks of the header
// clauses and statements, the records taken without a file action, the
// position state, FILE and REC, and the operand stack after each statement.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/statement.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "files/ufcb.h"
#include "fixture.h"
#include "interp/recordstmt.h"
#include "link/fieldsconfig.h"
#include "support/displayfile.h"
#include "support/testsupport.h"

namespace {

class RecordStatements : public InterpFixture, public DisplayFile {
protected:
    void SetUp() override
    {
        InterpFixture::SetUp();
        setProgramFieldsDefaults(&fieldsconfig);
        open(80);
        unit.ufmode = OPEN_OUTPUT;
        t.tufcb = &unit;
        // #1: an internal file opened OUTIN, relative, its record in the buffer.
        data.kind = UFTYPE_INTERNAL;
        data.recordLength = 40;
        data.recordCount = 3;
        file1.ufnbr = 1;
        file1.uftype = UFTYPE_INTERNAL;
        file1.ufaccess = ACCESS_RELATIVE;
        file1.ufmode = OPEN_OUTIN;
        file1.ufreclen = 40;
        file1.uffcb = &data;
        buffer1.assign(42, ' ');
        file1.uflinebuf = buffer1.data();
        unit.ufnext = &file1;
    }
    void TearDown() override
    {
        unit.ufnext = nullptr;
        file1.ufnext = nullptr;
        file1.uflinebuf = nullptr;
        file1.uffcb = nullptr;
        file1.ufkbfcb = nullptr;
        t.tufcb = nullptr;
        close();
        InterpFixture::TearDown();
    }
    // Puts the internal layout of "ABC" and 7 in #1's buffer, positioned by
    // a RESTORE at record 2 and not yet taken.
    void positionRecord()
    {
        uint8_t* p = buffer1.data() + 2;
        memset(p, ' ', 40);
        p[0] = 2;
        p[1] = 0;
        p[2] = 3;
        memcpy(p + 3, "ABC", 3);
        p[6] = 8;
        double seven = 7;
        memcpy(p + 7, &seven, 8);
        setCountedLength(buffer1.data(), 40);
        file1.ufcurrent = 2;
        file1.ufpositionState = POSITION_PENDING;
    }
    // Runs the lines; a last PAUSE keeps the end of the run from closing
    // the test's own file numbers.
    int runProgram(std::initializer_list<const char*> source)
    {
        std::vector<const char*> lines(source);
        lines.push_back("9999 PAUSE");
        int error = enterAndRun(lines);
        if (error != -1) {
            EXPECT_EQ(rpnStack.next, rpnStack.base);
        }
        return error;
    }
    // A fresh program for the next case of a table.
    void again()
    {
        finish();
        start(300, 4000, 50, 30);
    }

    fcb data;
    fcb keys;
    ufcb file1;
    std::vector<uint8_t> buffer1;
};

struct StatementCase {
    const char* line;
    int error;
};

TEST_F(RecordStatements, FileNumbersNeverOpenedOrInvalid)
{
    for (StatementCase c : std::initializer_list<StatementCase>{
             {"10 READ #5: A", ERR_FILE_NOT_OPEN},
             {"10 WRITE #5: A, B$", ERR_FILE_NOT_OPEN},
             {"10 REREAD #5: A", ERR_FILE_NOT_OPEN},
             {"10 REWRITE #5: A", ERR_FILE_NOT_OPEN},
             {"10 DELETE #5:", ERR_FILE_NOT_OPEN},
             {"10 RESTORE #5:", ERR_FILE_NOT_OPEN},
             {"10 RESTORE #5, KEY=\"AB\":", ERR_FILE_NOT_OPEN},
             {"10 READ #200: A", ERR_BAD_FILE_NUMBER},
             {"10 WRITE #1000: A", ERR_BAD_FILE_NUMBER},
             {"10 RESTORE #-1:", ERR_BAD_FILE_NUMBER},
         }) {
        EXPECT_EQ(runProgram({c.line}), c.error) << c.line;
        again();
    }
}

TEST_F(RecordStatements, ChecksOfTheFileAndItsClauses)
{
    struct Case {
        const char* line;
        uint8_t type, access, mode;
        int error;
    };
    for (Case c : std::initializer_list<Case>{
             {"10 WRITE #1: A", UFTYPE_INTERNAL, ACCESS_RELATIVE, OPEN_INPUT, ERR_WRONG_FILE_KIND},
             {"10 READ #1: A", UFTYPE_INTERNAL, ACCESS_RELATIVE, OPEN_OUTPUT, ERR_WRONG_FILE_KIND},
             {"10 REWRITE #1: A", UFTYPE_INTERNAL, ACCESS_RELATIVE, OPEN_INPUT, ERR_WRONG_FILE_KIND},
             {"10 READ #1: A$", UFTYPE_DISPLAY, ACCESS_SEQUENTIAL, OPEN_INPUT, ERR_WRONG_FILE_KIND},
             {"10 DELETE #1:", UFTYPE_EXTERNAL, ACCESS_RELATIVE, OPEN_OUTIN, ERR_WRONG_FILE_KIND},
             {"10 READ #1, FIRST: A", UFTYPE_INTERNAL, ACCESS_SEQUENTIAL, OPEN_INPUT, ERR_WRONG_FILE_KIND},
             {"10 RESTORE #1, LAST:", UFTYPE_INTERNAL, ACCESS_SEQUENTIAL, OPEN_INPUT, ERR_WRONG_FILE_KIND},
             {"10 READ #1, REC=2: A", UFTYPE_INTERNAL, ACCESS_SEQUENTIAL, OPEN_INPUT, ERR_NOT_RELATIVE},
             {"10 READ #1, POS=2: A", UFTYPE_INTERNAL, ACCESS_RELATIVE, OPEN_INPUT, ERR_NOT_RELATIVE},
             {"10 READ #1, KEY=\"AB\": A", UFTYPE_INTERNAL, ACCESS_RELATIVE, OPEN_INPUT, ERR_NOT_KEYED},
             {"10 READ #1, KEYONLY: A$", UFTYPE_INTERNAL, ACCESS_RELATIVE, OPEN_INPUT, ERR_NOT_KEYED},
             {"10 RESTORE #1:", UFTYPE_INTERNAL, ACCESS_RELATIVE, OPEN_OUTPUT, ERR_RESTORE_OUTPUT},
             {"10 REREAD #1: A", UFTYPE_INTERNAL, ACCESS_RELATIVE, OPEN_INPUT, ERR_NO_CURRENT_RECORD},
             {"10 REWRITE #1: A", UFTYPE_INTERNAL, ACCESS_RELATIVE, OPEN_OUTIN, ERR_NO_CURRENT_RECORD},
             {"10 DELETE #1:", UFTYPE_INTERNAL, ACCESS_RELATIVE, OPEN_OUTIN, ERR_NO_CURRENT_RECORD},
             {"10 READ #1, SAME: A", UFTYPE_INTERNAL, ACCESS_RELATIVE, OPEN_INPUT, ERR_NO_CURRENT_RECORD},
             {"10 REWRITE #1, PRIOR: A", UFTYPE_INTERNAL, ACCESS_RELATIVE, OPEN_OUTIN, ERR_NO_CURRENT_RECORD},
         }) {
        file1.uftype = c.type;
        file1.ufaccess = c.access;
        file1.ufmode = c.mode;
        file1.ufcurrent = 0;
        file1.ufpositionState = POSITION_NONE;
        EXPECT_EQ(runProgram({c.line}), c.error) << c.line;
        // The failed statement's status: 20, one more for the writing ones.
        bool writes = strstr(c.line, "WRITE") || strstr(c.line, "DELETE");
        EXPECT_EQ(file1.ufstatus, writes ? 21 : 20) << c.line;
        again();
    }
}

TEST_F(RecordStatements, KeyLengthsAgainstTheKeyFile)
{
    keys.kind = UFTYPE_INTERNAL;
    keys.keyPartsLength = 4;
    file1.ufaccess = ACCESS_KEYED;
    file1.ufkbfcb = &keys;
    // The scan accepts the key; RESTORE of a keyed file opened OUTPUT then refuses.
    file1.ufmode = OPEN_OUTPUT;
    for (StatementCase c : std::initializer_list<StatementCase>{
             {"10 RESTORE #1, KEY=\"AB\":", ERR_KEY_LENGTH},
             {"10 RESTORE #1, KEY>=\"ABCDE\":", ERR_KEY_LENGTH},
             {"10 RESTORE #1, SEARCH=\"ABCDE\":", ERR_KEY_LENGTH},
             {"10 RESTORE #1, KEY=\"ABCD\":", ERR_RESTORE_OUTPUT},
             {"10 RESTORE #1, SEARCH=\"AB\":", ERR_RESTORE_OUTPUT},
             {"10 RESTORE #1, SEARCH>=\"\":", ERR_RESTORE_OUTPUT},
             {"10 RESTORE #1, LINK=\"ABCD\":", ERR_RESTORE_OUTPUT},
             {"10 RESTORE #1, LINK=\"ABC\":", ERR_KEY_LENGTH},
         }) {
        EXPECT_EQ(runProgram({c.line}), c.error) << c.line;
        again();
    }
    // A linked file takes only LINK=, with the data file's key length.
    file1.uflinked = 1;
    file1.ufaccess = ACCESS_RELATIVE;
    data.keyPartsLength = 3;
    EXPECT_EQ(runProgram({"10 RESTORE #1, KEY=\"ABCD\":"}), ERR_NOT_KEYED);
    again();
    EXPECT_EQ(runProgram({"10 RESTORE #1, LINK=\"ABCD\":"}), ERR_KEY_LENGTH);
    again();
    file1.uflinked = 0;
    file1.ufaccess = ACCESS_KEYED;
    // The key accepted is the unit's search key for the action.
    EXPECT_EQ(runProgram({"10 RESTORE #1, KEY=\"WXYZ\":"}), ERR_RESTORE_OUTPUT);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file1.ufsearchkey + 2), countedLength(file1.ufsearchkey)), "WXYZ");
    file1.ufkbfcb = nullptr;
}

TEST_F(RecordStatements, ReadTakesThePositionedRecordAndRereadTakesItAgain)
{
    positionRecord();
    EXPECT_EQ(runProgram({"10 DIM A$*5, C$*5", "20 READ #1: A$, B", "30 X = REC(1) : Y = FILE(1)",
                          "40 REREAD #1: C$, D", "50 Z = FILE(1)"}),
              0);
    EXPECT_EQ(string("A$"), "ABC");
    EXPECT_EQ(number("B"), 7);
    EXPECT_EQ(string("C$"), "ABC");
    EXPECT_EQ(number("D"), 7);
    EXPECT_EQ(number("X"), 2);
    EXPECT_EQ(number("Y"), 0);
    EXPECT_EQ(number("Z"), 0);
    EXPECT_EQ(file1.ufpositionState, POSITION_TAKEN);
    EXPECT_EQ(getInputState()->cnt, 2);
}

TEST_F(RecordStatements, ReadWithAFormFromThePositionedRecord)
{
    positionRecord();
    memcpy(buffer1.data() + 2, "HELLO 12", 8);
    EXPECT_EQ(runProgram({"10 DIM A$*5", "20 READ #1, USING 30: A$, N", "30 FORM C 5, X 1, N 2"}), 0);
    EXPECT_EQ(string("A$"), "HELLO");
    EXPECT_EQ(number("N"), 12);
}

TEST_F(RecordStatements, AConversionErrorWithoutAnExitLeavesTheFilePositioned)
{
    // Uncaught: the record stays positioned, not taken.
    positionRecord();
    EXPECT_EQ(runProgram({"10 READ #1: A"}), ERR_FIELD_CONVERSION);
    EXPECT_EQ(file1.ufpositionState, POSITION_PENDING);
    EXPECT_EQ(file1.ufcurrent, 2);
    EXPECT_EQ(file1.ufstatus, 20);
    again();
    // Caught by an error exit: the record counts as taken, so REREAD reads it.
    positionRecord();
    EXPECT_EQ(runProgram({"10 DIM A$*5", "20 READ #1: A ERROR 40", "30 STOP", "40 REREAD #1: A$",
                          "50 F = FILE(1)"}),
              0);
    EXPECT_EQ(string("A$"), "ABC");
    EXPECT_EQ(file1.ufpositionState, POSITION_TAKEN);
    EXPECT_EQ(number("F"), 0);
}

TEST_F(RecordStatements, RestoreSameWithoutAKeyFileKeepsTheRecord)
{
    positionRecord();
    file1.ufpositionState = POSITION_TAKEN;
    EXPECT_EQ(runProgram({"10 DIM A$*5", "20 RESTORE #1, SAME:", "30 READ #1: A$"}), 0);
    EXPECT_EQ(string("A$"), "ABC");
    EXPECT_EQ(file1.ufpositionState, POSITION_TAKEN);
    EXPECT_EQ(file1.ufrestored, 0);
}

TEST_F(RecordStatements, RestoreOfASharedSequentialFileOpenedOutput)
{
    file1.ufaccess = ACCESS_SEQUENTIAL;
    file1.ufmode = OPEN_OUTPUT;
    file1.ufshare = SHARE_SHR_OUTPUT;
    file1.ufcurrent = 3;
    EXPECT_EQ(runProgram({"10 RESTORE #1:"}), ERR_FILE_IN_USE);
    EXPECT_EQ(file1.ufcurrent, 3);
}

TEST_F(RecordStatements, NoStatementLeavesOperandsBehind)
{
    // Each failing statement is caught and the next clause runs; the run
    // fixture checks the stack is empty at its end as well.
    positionRecord();
    EXPECT_EQ(runProgram({"10 ON ERROR GOTO 100", "20 DIM A$*5",
                          "30 READ #7, USING 200: A$, B, C", "40 WRITE #1, REC=2, RELEASE: A$, B",
                          "50 REREAD #1, RESERVE: A$", "60 REWRITE #1, USING 200: A$", "70 DELETE #1, REC=9:",
                          "80 RESTORE #1, SEARCH=\"X\":", "90 READ #1: A$, B : GOTO 110",
                          "100 N = N + 1 : CONTINUE", "110 PAUSE", "200 FORM C 3, N 2"}),
              0);
}

using RecordStatementsDeathTest = RecordStatements;

// Each broken invariant of the position state ends the process in the test
// build: at the check, and at the next statement on the file number.
TEST_F(RecordStatementsDeathTest, ABrokenPositionStateIsCaught)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* broken;
        void (*breakUnit)(ufcb& unit);
    };
    static const Case cases[] = {
        {"ufpositionState <= POSITION_LOCKED", [](ufcb& u) { u.ufpositionState = 4; }},
        {"!unit->ufrestored \\|\\| unit->ufkbfcb", [](ufcb& u) { u.ufrestored = 1; }},
        {"uflockedcount == 0 \\|\\| unit->uflocked", [](ufcb& u) { u.uflockedcount = 2; }},
        {"v1.blevel == -1 \\|\\| place->v2.blevel == -1",
         [](ufcb& u) {
             u.ufkw = newKeyPosition();
             u.ufkw->v1.blevel = 0;
             u.ufkw->v2.blevel = 1;
         }},
        {"BTREE_MAX_LEVELS - 1, place->v2.blevel",
         [](ufcb& u) {
             u.ufkw = newKeyPosition();
             u.ufkw->v2.blevel = BTREE_MAX_LEVELS;
         }},
    };
    for (const Case& c : cases) {
        EXPECT_DEATH(
            {
                c.breakUnit(file1);
                checkUnitPosition(&file1);
            },
            std::string("zvassertion \\(.*") + c.broken)
            << c.broken;
    }
    EXPECT_DEATH(
        {
            file1.ufpositionState = 4;
            runProgram({"10 DIM A$*5", "20 READ #1: A$"});
        },
        "zvassertion \\(unit->ufpositionState <= POSITION_LOCKED\\) failed in recordstmt");
}

} // namespace
