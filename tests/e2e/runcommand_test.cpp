// The run command of the set-up script (./zv.sh run) on a machine without a
// display (a remote shell, a container): an interactive start ends at once
// and says how to run a batch procedure instead; the batch form runs on a
// virtual screen and ends with its procedure's code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/testsupport.h"

namespace {

ProcessResult runCommandWithoutDisplay(const TempDir& dir, const std::vector<std::string>& arguments)
{
    std::vector<std::string> argv = {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "bash",
                                     std::string(ZV_SOURCE_DIR) + "/zv.sh", "run"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProcess(argv, dir.path(), "", 300);
}

TEST(RunCommand, WithoutADisplayAnInteractiveStartEndsAndTheBatchFormRuns)
{
    TempDir dir;
    // Nothing could be typed into a window on a virtual screen: the start
    // ends at once with the reason and the batch form.
    ProcessResult r = runCommandWithoutDisplay(dir, {});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 97) << r.standardError;
    EXPECT_NE(r.standardError.find("The runtime needs a desktop: DISPLAY is not set"), std::string::npos)
        << r.standardError;
    EXPECT_NE(r.standardError.find("./zv.sh run -/path/to/batch.sys PROC build.prc"), std::string::npos)
        << r.standardError;
    EXPECT_NE(r.standardError.find("LOGGING 6, %HOME%/build-log.txt, UNATTENDED"), std::string::npos)
        << r.standardError;
    // A configuration without UNATTENDED is no batch run either.
    writeFile(dir.file("person.sys"), "LOGGING 6, " + dir.file("person.log") + "\n");
    r = runCommandWithoutDisplay(dir, {"-" + dir.file("person.sys"), "PROC", "build.prc"});
    EXPECT_EQ(r.exitCode, 97) << r.standardError;
    EXPECT_FALSE(fileExists(dir.file("person.log")));

    // The batch form, its files in the test's folder (drive D:).
    writeFile(dir.file("batch.sys"), "LOGGING 6, " + dir.file("build-log.txt") + ", UNATTENDED\n" +
                                         "DRIVE D:," + dir.path() + ",x,\\\n" + "QKSERVER D:\\\n");
    writeFile(dir.file("build.prc"), "10 PRINT \"BUILT\"\nLIST >D:listed.txt\nSYSTEM 5\n");
    r = runCommandWithoutDisplay(dir, {"-" + dir.file("batch.sys"), "PROC", "D:build.prc"});
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 5) << r.standardError << readFile(dir.file("build-log.txt"));
    EXPECT_EQ(readFile(dir.file("listed.txt")), "00010 PRINT \"BUILT\"\r\n");
    EXPECT_NE(readFile(dir.file("build-log.txt")).find("Startup processing has finished."), std::string::npos);
}

// A command the runtime starts, with its window up, inherits no descriptor
// of the runtime's: only standard input, output and error.
TEST(RunCommand, ASystemCommandSeesOnlyDescriptorsZeroToTwo)
{
    TempDir dir;
    ProcessResult r = runZvcombined({}, dir.path(), "SYSTEM ls -l /proc/self/fd > fds.txt\nSYSTEM 5\n");
    ASSERT_EQ(r.exitCode, 5) << r.standardError;
    std::vector<std::string> open;
    for (const std::string& line : splitLines(readFile(dir.file("fds.txt")))) {
        size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos)
            continue;
        // ls's own descriptor of the folder it lists.
        if (line.find("/fd", arrow) != std::string::npos && line.find("/proc/", arrow) != std::string::npos)
            continue;
        size_t start = line.rfind(' ', arrow - 1) + 1;
        open.push_back(line.substr(start, arrow - start));
    }
    EXPECT_EQ(open, (std::vector<std::string>{"0", "1", "2"})) << readFile(dir.file("fds.txt"));
}

// A command past its time limit (SYSTEM -T) gets the termination signal and
// two seconds to clean up before it is killed: run through the shell (which
// ends at once on the signal, the command being a child of it) and started
// directly (-W) alike. The script's clean-up takes half a second.
TEST(RunCommand, ACommandPastItsTimeLimitHasTwoSecondsToCleanUp)
{
    const char* const commands[] = {
        "SYSTEM -T 1 sh clean.sh; true",
        "SYSTEM -W -T 1 sh clean.sh",
    };
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        TempDir dir;
        writeFile(dir.file("clean.sh"), "trap 'sleep 0.5; echo cleaned > cleaned.txt; exit 3' TERM\n"
                                         "sleep 30 &\n"
                                         "wait\n");
        ProcessResult r = runZvcombined({}, dir.path(), std::string(command) + "\nSYSTEM 5\n");
        ASSERT_FALSE(r.timedOut);
        EXPECT_EQ(r.exitCode, 5) << r.standardError;
        EXPECT_EQ(readFile(dir.file("cleaned.txt")), "cleaned\n") << r.standardError;
    }
}

}  // namespace
