// The top-level action loop and exit processing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/qkexit.h"
#include "app/startup.h"
#include "command/command.h"
#include "compiler/pcb.h"
#include "core/logger.h"
#include "core/process.h"
#include "core/utils.h"
#include "core/zvalloc.h"
#include "files/drives.h"
#include "files/server.h"
#include "interp/run.h"
#include "link/fieldsconfig.h"
#include "support/testsupport.h"

namespace {

// Runs exit processing and the action loop in this process and checks what they leave behind. The
// fixture hooks recordStep into exitStepObserver, which collects the step names here in the order
// they are reported; the tests compare that order, then the freed state, the server file and the
// log. Cases that end the process run in a child of googletest instead.
std::vector<std::string> steps;

void recordStep(const char* step)
{
    // The line written at closeLogFile reaches the file only if the step is reported before the
    // log closes; the log test looks for it as the last line.
    steps.push_back(step);
    if (std::string(step) == "closeLogFile")
        logMessage(0, "last line before the log closes");
}

struct ExitFixture : ::testing::Test {
    void SetUp() override
    {
        steps.clear();
        exitStepObserver = recordStep;
    }
    void TearDown() override
    {
        // The observer and the handle are globals of the whole test program: left set, they would
        // change the exit processing of later tests.
        exitStepObserver = nullptr;
        serverFileHandle = 0;
    }
};

// These steps run with or without a server file; closeLogFile stands last so that the earlier
// steps can still log.
const std::vector<std::string> stepsAfterServer = {
    "saveWindowSettings", "shutdownScreen", "stopProfiler", "freePrinterTables", "freeUserPaths",
    "freeCommandHistory", "freeBreakDisplayTables", "clearAttributeLists", "clearColorLists", "unwindCallLevels",
    "freeProgramList", "freeTexts", "freeRuntimeBuffers", "freeApplicationName", "freeChainBuffers",
    "clearKeyboardMapping", "freeSubstitutionList", "freeEnvTable", "freeServerPath", "freeOpenDefault",
    "disconnectMappedDrives", "closeLogFile"};

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    // a is a copy, so the shared stepsAfterServer list stays as it is for the next test.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST_F(ExitFixture, StepsInOrderWithoutServerFile)
{
    serverFileHandle = 0;
    exitProcessing();
    EXPECT_EQ(steps, concat({"closeRedirectFile", "endProcedureLevel"}, stepsAfterServer));
}

TEST_F(ExitFixture, ServerFileStepsOnlyWhenItIsOpen)
{
    // A handle other than 0 is enough to bring in the six server steps, which fall between
    // endProcedureLevel and saveWindowSettings.
    serverFileHandle = 1;
    exitProcessing();
    EXPECT_EQ(steps, concat({"closeRedirectFile", "endProcedureLevel", "endProgramRun", "deleteWorkFiles",
                             "releaseWSID", "qkshareReleaseAll", "releaseScreenFile", "freeDriveTable"},
                            stepsAfterServer));
}

TEST_F(ExitFixture, ReleasesTheWorkstationIdOfTheServerFile)
{
    TempDir dir;
    char folder[512];
    snprintf(folder, sizeof folder, "%s", dir.path().c_str());
    ASSERT_EQ(applyDefaultDrive(), 0);
    ASSERT_EQ(defineDrive('S' - 'A', folder), 0);
    qkServerPath = ZV_STRDUP("S:\\");
    char message[WSID_MESSAGE_SIZE];
    int id = -1, users = 0;
    ASSERT_EQ(assignWSID(message, 4, 1, 1000, 3, &id, &users, 0), 0) << message;
    // The byte at 24 plus the id, here 28, is X while id 4 is taken and a space once it is
    // released.
    ASSERT_EQ(readFile(dir.file("qkserver.dat")).at(24 + 4), 'X');

    exitProcessing();
    EXPECT_EQ(readFile(dir.file("qkserver.dat")).at(24 + 4), ' ');
    EXPECT_EQ(serverFileHandle, 0);
    EXPECT_EQ(qkServerPath, nullptr);
    // Nothing of this process holds the id any more: it is given again.
    ASSERT_EQ(applyDefaultDrive(), 0);
    // Exit processing freed the drive table and the server path, so both are set up again before
    // the second assignment.
    ASSERT_EQ(defineDrive('S' - 'A', folder), 0);
    qkServerPath = ZV_STRDUP("S:\\");
    EXPECT_EQ(assignWSID(message, 4, 1, 1000, 3, &id, &users, 0), 0) << message;
    EXPECT_EQ(id, 4);
    // No exit processing follows this second assignment, so the test releases the id, path and
    // drives itself.
    EXPECT_EQ(releaseWSID(), 0);
    freeServerPath();
    freeDriveTable();
}

TEST_F(ExitFixture, FreesLongLivedStateAndClosesTheLogLast)
{
    TempDir dir;
    std::string logName = dir.file("exit.log");
    {
        CaptureStderr quiet;
        setLogLevel(10);
        ASSERT_EQ(setLogFile(logName.c_str()), 0);
    }
    // A value other than 0 shows that allocateInterpreterStacks resets the offset, as the check
    // below expects.
    dateTimeOffset = 60;
    ASSERT_EQ(allocateInterpreterStacks(), 1);
    EXPECT_STREQ(fieldsconfig.dateFormat, "Y/M/D");
    EXPECT_EQ(programinputstate.currencySymbol, '$');
    EXPECT_EQ(dateTimeOffset, 0);
    // With two programs in the list, freeing just the first would leave programList set.
    allocatePCB(10, 10, "first");
    allocatePCB(10, 10, "second");
    commandText = ZV_STRDUP("RUN");
    procLevel = 2;

    CaptureStderr err;
    exitProcessing();
    // The log file is closed by now, so this message must turn up on standard error and not in the
    // file.
    logMessage(0, "after exit processing");

    EXPECT_EQ(procLevel, 0);
    EXPECT_EQ(programList, nullptr);
    EXPECT_EQ(commandText, nullptr);
    EXPECT_EQ(flowStack.start, nullptr);
    EXPECT_EQ(forStack.start, nullptr);
    EXPECT_FALSE(isLogFileOpen());
    std::string log = readFile(logName);
    std::vector<std::string> lines = splitLines(log);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "last line before the log closes");
    EXPECT_NE(err.text().find("after exit processing"), std::string::npos);
}

TEST(ActionLoop, ExitReturnsTheExitCode)
{
    CaptureStderr quiet;
    mainActionCode = MAIN_EXIT;
    exitCode = 7;
    EXPECT_EQ(runMainActionLoop(), 7);
    // Both globals are put back, since the loop ran in this process and not in a child.
    exitCode = 0;
    mainActionCode = MAIN_COMMAND;
}

TEST(ActionLoop, UtilitiesReturnToCommandMode)
{
    // SORT and INDEX hand back MAIN_UTILITY_DONE; command mode then reads
    // its input, whose end is taken as SYSTEM: here after the SORT failed
    // (it names no control file), so the process does not end as a success.
    // The child starts afresh, so that it learns from its environment to
    // read standard input.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("ZV_STDIN", "1", 1);
    // The child ends with 1 if the loop returns for another reason than MAIN_EXIT, so a wrong way
    // out cannot pass for the expected code.
    EXPECT_EXIT(
        {
            CaptureStderr quiet;
            freopen("/dev/null", "r", stdin);
            mainActionCode = MAIN_SORT;
            exitCode = 0;
            int code = runMainActionLoop();
            _exit(mainActionCode == MAIN_EXIT ? code : 1);
        },
        ::testing::ExitedWithCode(EXIT_INPUT_ENDED_ON_ERROR), "");
    // The variable had to be set in the parent for the child to inherit it; later tests must not
    // see it.
    unsetenv("ZV_STDIN");
}

TEST(ActionLoop, InvalidActionCodeIsFatal)
{
    EXPECT_EXIT(
        {
            setLogLevel(10);
            mainActionCode = 77;
            runMainActionLoop();
        },
        ::testing::ExitedWithCode(99), "Fatal error called with message: Invalid action code");
}
