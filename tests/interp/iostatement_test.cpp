// PRINT on text lines and READ of DATA, through programs entered as command
// mode enters them and run by the interpreter.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "compiler/statement.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "files/drives.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "files/ufcb.h"
#include "fixture.h"
#include "interp/config.h"
#include "interp/run.h"
#include "link/fieldsconfig.h"
#include "support/displayfile.h"
#include "support/testsupport.h"

namespace {

class IoStatements : public InterpFixture, public DisplayFile {
protected:
    void SetUp() override
    {
        InterpFixture::SetUp();
        setProgramFieldsDefaults(&fieldsconfig);
        open(80);
        unit.ufmode = OPEN_OUTPUT;
        t.tufcb = &unit;
    }
    void TearDown() override
    {
        t.tufcb = nullptr;
        close();
        InterpFixture::TearDown();
    }
    // Enters the lines, runs the pass and the program; the error it stopped with.
    int runProgram(std::initializer_list<const char*> source) { return enterAndRun(source); }
};

TEST_F(IoStatements, PrintZonesSemicolonsAndTab)
{
    EXPECT_EQ(runProgram({"10 PRINT 1, 2, 3", "20 PRINT 5;6", "30 PRINT TAB(0);\"X\";", "40 PRINT TAB(0);\"Y\"",
                          "50 PRINT \"12345678901234567890123\", \"Z\"", "60 PRINT", "70 PRINT 1, 2, 3, 4"}),
              0);
    std::string zones = " 1" + std::string(22, ' ') + " 2" + std::string(22, ' ') + " 3\r\n";
    EXPECT_EQ(written(), zones + " 5  6\r\nX\r\nY\r\n12345678901234567890123" + std::string(25, ' ') +
                             "Z\r\n \r\n" + zones + " 4\r\n");
}

TEST_F(IoStatements, ReadData)
{
    EXPECT_EQ(runProgram({"10 DIM B$*10", "20 READ A, B$, C$", "30 DATA 1.5, \"say \"\"hi\"\"\"", "40 DATA 'x,y'"}),
              0);
    EXPECT_EQ(number("A"), 1.5);
    EXPECT_EQ(string("B$"), "say \"hi\"");
    EXPECT_EQ(string("C$"), "x,y");
}

TEST_F(IoStatements, ReadPastTheLastDataAndNonNumericData)
{
    EXPECT_EQ(runProgram({"10 READ A, B", "20 DATA 1"}), ERR_DATA_EXHAUSTED);
    finish();
    start(300, 4000, 50, 30);
    EXPECT_EQ(runProgram({"10 READ A", "20 DATA ABC"}), ERR_NOT_A_NUMBER);
}

TEST_F(IoStatements, RestoreGoesBackToTheFirstOrTheNamedData)
{
    EXPECT_EQ(runProgram({"10 READ A, B", "20 RESTORE", "30 READ C", "40 RESTORE 70", "50 READ D", "60 DATA 1",
                          "70 DATA 2"}),
              0);
    EXPECT_EQ(number("A"), 1);
    EXPECT_EQ(number("B"), 2);
    EXPECT_EQ(number("C"), 1);
    EXPECT_EQ(number("D"), 2);
}

TEST_F(IoStatements, ANewRunStartsWithoutTheLastErrorAndCount)
{
    EXPECT_EQ(runProgram({"10 READ A, B", "20 DATA 1"}), ERR_DATA_EXHAUSTED);
    EXPECT_EQ(getInputState()->cnt, 1);
    ASSERT_EQ(enterSourceLine("20 DATA 1, 2", nullptr), 0);
    EXPECT_EQ(programPass(true, false), 1);
    ASSERT_EQ(resetProgram(program()), 0);
    EXPECT_EQ(currentError, 0);
    EXPECT_EQ(getInputState()->cnt, 0);
    EXPECT_EQ(go(MAIN_RUN), RUNSTAT_READY);
    EXPECT_EQ(currentError, 0);
    EXPECT_EQ(err(), 0);
    EXPECT_EQ(number("B"), 2);
}

TEST_F(IoStatements, PrintUsingOnADisplayFile)
{
    // Each line ends once; a trailing SKIP ends lines itself; a FORM
    // shorter than the list starts again on a new line when the next field
    // would not fit.
    EXPECT_EQ(runProgram({"10 PRINT USING 20: \"A\", 1.5", "20 FORM C 2, N 5.1, SKIP 2",
                          "30 PRINT USING \"FORM X 70, C 6\": \"XX\", \"YY\"", "40 PRINT USING 20: \"B\", 2"}),
              0);
    EXPECT_EQ(written(), "A   1.5\r\n\r\n" + std::string(70, ' ') + "XX\r\nYY\r\nB   2.0\r\n\r\n");
    EXPECT_EQ(getInputState()->cnt, 2);
}

int consoleReopenings = 0;

int countConsoleReopening()
{
    consoleReopenings++;
    return 0;
}

TEST_F(IoStatements, AFailedOpenOfTheConsoleReopensItWithItsDefaults)
{
    int (*saved)() = interpHooks.reopenConsoleWindow;
    interpHooks.reopenConsoleWindow = countConsoleReopening;
    consoleReopenings = 0;
    EXPECT_EQ(runProgram({"10 OPEN #0: \"ROWS=30, BOGUS\", DISPLAY, OUTIN"}), ERR_OPEN_STRING);
    EXPECT_EQ(consoleReopenings, 1);
    finish();
    start(300, 4000, 50, 30);
    // Other file numbers leave the console alone.
    EXPECT_EQ(runProgram({"10 OPEN #1: \"BOGUS\", DISPLAY, INPUT"}), ERR_OPEN_STRING);
    EXPECT_EQ(consoleReopenings, 1);
    interpHooks.reopenConsoleWindow = saved;
}

TEST_F(IoStatements, UsingALineThatIsGoneOrNoForm)
{
    // The clause's line index is patched to one beyond the program's lines,
    // and to a line of a comment alone, which has no clause to hold a FORM.
    struct Case {
        uint8_t lineIndex;
        int error;
    };
    for (Case c : {Case{9, ERR_NO_SUCH_LINE}, Case{2, ERR_NOT_A_FORM}}) {
        SCOPED_TRACE(c.lineIndex);
        finish();
        start(300, 4000, 50, 30);
        for (const char* text : {"10 PRINT USING 20: 1", "20 FORM N 3", "30 ! a note"})
            ASSERT_EQ(enterSourceLine(text, nullptr), 0);
        ASSERT_EQ(programPass(true, false), 1);
        uint8_t* code = program()->lineptr[0].code;
        int length = code[-1];
        bool patched = false;
        for (int k = 0; k + 2 < length && !patched; k++)
            if ((code[k] & 0x3F) == 17 && code[k + 1] == 1 && code[k + 2] == 0) {
                code[k + 1] = c.lineIndex;
                patched = true;
            }
        ASSERT_TRUE(patched);
        currentError = 0;
        run();
        EXPECT_EQ(currentError, c.error);
    }
}

// What a program writes to "DEBUG:n", and to #250 (opened on first use from
// a request of the runtime's own), goes to the debugger link's channel n:
// such a channel has no position and no size.
TEST_F(IoStatements, DebuggerChannelsTakeWhatProgramsWrite)
{
    ASSERT_EQ(applyDefaultDrive(), 0);
    static std::map<int, std::string> channels;
    channels.clear();
    qkNameHooks.writeDebuggerChannel = [](int channel, const void* bytes, int64_t count) -> int64_t {
        channels[channel].append(static_cast<const char*>(bytes), count);
        return count;
    };
    EXPECT_EQ(runProgram({"10 OPEN #3: \"NAME=DEBUG:3\", DISPLAY, OUTPUT", "20 PRINT #3: \"hello\"",
                          "30 PRINT #250: \"X\"", "40 PRINT #3: \"world\"", "50 CLOSE #3:", "60 CLOSE #250:"}),
              0);
    EXPECT_EQ(channels, (std::map<int, std::string>{{3, "hello\r\nworld\r\n"}, {250, "X\r\n"}}));
    EXPECT_EQ(findUfcb(3), nullptr);
    EXPECT_EQ(findUfcb(250), nullptr);
    qkNameHooks.writeDebuggerChannel = nullptr;
    freeDriveTable();
}

}  // namespace
