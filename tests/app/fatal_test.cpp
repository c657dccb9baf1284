// Fatal errors and the crash path. The crash path starts the running
// executable again as the uploader; in a test that is this test binary, whose
// main plays the uploader and ends the crashed process with 99.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "app/entry.h"
#include "app/qkexit.h"
#include "core/basic.h"
#include "core/logger.h"
#include "core/platform/platform.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "gui/windows/keyboard.h"
#include "support/testsupport.h"

namespace {

// What combinedEntryCode sets up before the runtime runs.
void prepareCrashPath()
{
    // The tests match logged text on standard error, so the level is raised first.
    setLogLevel(10);
    // Three ways lead into the crash path: signals, std::terminate and allocator errors. The tests
    // call this inside EXPECT_EXIT, so the handlers are installed in the child and googletest's
    // own process keeps its own.
    osInstallCrashHandlers(unhandledExceptionFilter);
    osInstallTerminateHandler();
    setAllocatorErrorCallback(electricFenceErrorCallback);
}

}  // namespace

TEST(FatalError, UnattendedExitsWithItsCodeAfterExitProcessing)
{
    EXPECT_EXIT(
        {
            setLogLevel(10);
            unattendedMode = 1;
            exitStepObserver = [](const char* step) {
                // closeLogFile is the last step, so this line after the fatal message shows that
                // exit processing ran to its end before the process left with 42.
                if (std::string(step) == "closeLogFile")
                    logMessage(0, "exit processing ran");
            };
            fatalError("Startup path could not be determined.", 42, false);
        },
        ::testing::ExitedWithCode(42),
        "Fatal error called with message: Startup path could not be determined\\.\n(.|\n)*exit processing ran");
}

TEST(FatalError, SecondFatalErrorWhileTheFirstIsReportedExitsAtOnce)
{
    EXPECT_EXIT(
        {
            setLogLevel(10);
            unattendedMode = 1;
            exitStepObserver = [](const char* step) {
                // stopProfiler is a step of the exit processing that the first error started, so
                // the second error arrives while the first is still being handled. The process
                // ends with 255, neither the 99 of the first nor the 5 of the second.
                if (std::string(step) == "stopProfiler")
                    fatalError("second", 5, false);
            };
            fatalError("first", 99, false);
        },
        ::testing::ExitedWithCode(255), "message: first\n(.|\n)*message: second\n");
}

TEST(FatalError, WithoutAScreenTheMessageStillReachesTheUser)
{
    // The pattern wants NOCORE alone on its line: a log line that ends in "message: NOCORE" would
    // not match it.
    EXPECT_EXIT(
        {
            setLogLevel(10);
            fatalError("NOCORE", 99, false);
        },
        ::testing::ExitedWithCode(99), "\nNOCORE\n");
}

TEST(FatalError, CrashMessageSuffixOnlyWhenItFits)
{
    CaptureStderr err;
    // The suffix has 33 characters: 100 + 33 = 133 still fit, 170 + 33 = 203 do not, and then the
    // message is shown whole without it.
    std::string fits(100, 'a');
    std::string tooLong(170, 'b');
    showCrashMessage(fits.c_str());
    showCrashMessage(tooLong.c_str());
    std::string text = err.text();
    EXPECT_NE(text.find(fits + " - A dump file will be generated.\n"), std::string::npos);
    EXPECT_NE(text.find(tooLong + "\n"), std::string::npos);
    EXPECT_EQ(text.find(tooLong + " - A dump"), std::string::npos);
}

TEST(CrashPath, AssertionStartsTheUploaderWhichEndsTheProcessWith99)
{
    // Condition, name and line are passed by hand, so the message can be checked word for word.
    EXPECT_EXIT(
        {
            prepareCrashPath();
            zvassert("x == 1", "qkexit", 12);
        },
        ::testing::ExitedWithCode(99),
        "Creating dump and FTP upload process\\.(.|\n)*zvassertion \\(x == 1\\) failed in qkexit line 12\\.");
}

TEST(CrashPath, AssertMacroNamesTheSourceFileWithoutFolderOrExtension)
{
    // The macro turns the condition into text as it is written. The line number is left open in
    // the pattern, so that moving this test does not break it.
    EXPECT_EXIT(
        {
            prepareCrashPath();
            ZV_ASSERT(1 + 1 == 3);
        },
        ::testing::ExitedWithCode(99), "zvassertion \\(1 \\+ 1 == 3\\) failed in fatal_test line [0-9]+\\.");
}

TEST(CrashPath, CrashDuringTheCrashPathEndsWithMinusOne)
{
    // Setting crashInProgress makes the assertion look like a crash within a crash. An exit status
    // keeps the low 8 bits, so -1 is seen as 255; the empty pattern accepts any output.
    EXPECT_EXIT(
        {
            prepareCrashPath();
            crashInProgress = 1;
            zvassert("again", "entry", 1);
        },
        ::testing::ExitedWithCode(255), "");
}

TEST(CrashPath, UnhandledSignalIsAnUnhandledException)
{
    // ExitedWithCode does not accept a process killed by a signal, so the handler must have caught
    // SIGILL and ended the process itself.
    EXPECT_EXIT(
        {
            prepareCrashPath();
            raise(SIGILL);
        },
        ::testing::ExitedWithCode(99),
        "An unhandled exception was encountered\\.  Zolvane! will now terminate\\.");
}

TEST(CrashPath, UncaughtExceptionIsAnUnhandledException)
{
    // std::terminate is where an uncaught exception ends up; calling it directly keeps googletest
    // from catching a thrown one first.
    EXPECT_EXIT(
        {
            prepareCrashPath();
            std::terminate();
        },
        ::testing::ExitedWithCode(99),
        "An unhandled exception was encountered\\.  Zolvane! will now terminate\\.");
}

TEST(CrashPath, AllocatorErrorsTakeTheCrashPath)
{
    EXPECT_EXIT(
        {
            prepareCrashPath();
            void* block = ZV_MALLOC(8);
            ZV_FREE(block);
            ZV_FREE(block);
        },
        ::testing::ExitedWithCode(99),
        "released twice(.|\n)*An Electric Fence error was encountered\\.  Zolvane! will now terminate\\.");
    // The block has bytes 0 to 7, so block[8] is the first one past its end.
    EXPECT_EXIT(
        {
            prepareCrashPath();
            char* block = static_cast<char*>(ZV_MALLOC(8));
            block[8] = 'x';
            ZV_FREE(block);
        },
        ::testing::ExitedWithCode(99), "block written past its end");
}

TEST(FatalError, UnattendedInputIsRefusedWithExitCode255)
{
    // This refusal needs none of the crash handlers; the text passed in ends the message, so the
    // log names the input that was asked for.
    EXPECT_EXIT(
        {
            unattendedMode = 1;
            refuseUnattendedInput("keyboard input");
        },
        ::testing::ExitedWithCode(255), "Input attempted in unattended mode while processing keyboard input");
}
