// The real zvcombined, started under the test display: start-up, exit codes,
// where the start-up log goes, uploader mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

#include "core/platform/platform.h"
#include "support/testsupport.h"

namespace {

// The log's text lines (timestamp lines dropped), checking each timestamp's form.
std::vector<std::string> logTexts(const std::string& stderrText)
{
    std::vector<std::string> lines = splitLines(stderrText), texts;
    static const std::regex stamp("[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} ");
    for (size_t i = 0; i + 1 < lines.size(); i += 2) {
        EXPECT_TRUE(std::regex_match(lines[i], stamp)) << lines[i];
        texts.push_back(lines[i + 1]);
    }
    return texts;
}

}  // namespace

// A start that ends well writes nothing to standard error; a LOGGING file
// receives the whole start-up trail, from the first entry on; a start that
// fails shows the trail that led to the failure on standard error.
TEST(Process, StartUpLogGoesWhereLoggingSendsIt)
{
    TempDir dir;
    ProcessResult quiet = runZvcombined({"SYSTEM", "3"}, dir.path());
    ASSERT_FALSE(quiet.timedOut);
    EXPECT_EQ(quiet.exitCode, 3) << quiet.standardError;
    EXPECT_EQ(quiet.standardError, "");
    std::string leaks = readFile(dir.file("zv-electric-fence-leaks.txt"));
    EXPECT_EQ(leaks, "0 blocks never freed\n");

    writeFile(dir.file("zv.sys"), "LOGGING 10, zv.log\n");
    ProcessResult logged = runZvcombined({"-zv.sys", "SYSTEM", "3"}, dir.path());
    EXPECT_EQ(logged.exitCode, 3) << logged.standardError;
    EXPECT_EQ(logged.standardError, "");
    std::vector<std::string> texts = logTexts(readFile(dir.file("zv.log")));
    std::vector<std::string> expected = {"Log level set to 10.", "combinedEntryCode entered with 4 parameters",
                                         "parameter[0] = " + zvcombinedPath(), "parameter[1] = -zv.sys",
                                         "parameter[2] = SYSTEM", "parameter[3] = 3", "Entering zvEntryPoint.",
                                         "Entering startup."};
    ASSERT_GE(texts.size(), expected.size()) << readFile(dir.file("zv.log"));
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(texts[i], expected[i]);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Logfile has been set to zv.log."), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Startup processing has finished."), texts.end());

    // A server folder that cannot be opened ends start-up; with commands
    // read from standard input no box waits for an answer.
    writeFile(dir.file("bad.sys"), "QKSERVER " + dir.file("missing") + "\n");
    ProcessResult failed = runZvcombined({"-bad.sys", "SYSTEM", "3"}, dir.path());
    EXPECT_EQ(failed.exitCode, 99) << failed.standardError;
    std::vector<std::string> trail = splitLines(failed.standardError);
    ASSERT_GE(trail.size(), 2u) << failed.standardError;
    EXPECT_EQ(trail[1], "Log level set to 10.") << failed.standardError;
    EXPECT_NE(failed.standardError.find("Processing config file."), std::string::npos) << failed.standardError;
}

TEST(Process, CommandsFromInputAndItsEnd)
{
    TempDir dir;
    // HELLO alone is an expression (a variable) and is printed.
    ProcessResult r = runZvcombined({}, dir.path(), "HELLO\nsystem 12\n");
    EXPECT_EQ(r.exitCode, 12) << r.standardError;
    EXPECT_EQ(r.standardError.find("Command error"), std::string::npos) << r.standardError;
    r = runZvcombined({}, dir.path(), "");
    EXPECT_EQ(r.exitCode, 0);
}

TEST(Process, UploaderWordAloneIsPartOfTheInitialCommand)
{
    TempDir dir;
    // The word is the initial command: an expression, printed; then the input goes on.
    ProcessResult r = runZvcombined({"CRASH_DUMP_UPLOADER"}, dir.path(), "SYSTEM 4\n");
    EXPECT_EQ(r.exitCode, 4) << r.standardError;
    EXPECT_EQ(r.standardError.find("Command error"), std::string::npos) << r.standardError;
}

TEST(Process, WithoutADisplayTheToolkitsFailureEndsTheRun)
{
    TempDir dir;
    ProcessResult r = runProcess({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", zvcombinedPath(), "SYSTEM",
                                  "3"},
                                 dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 97);
    EXPECT_NE(r.standardError.find("DISPLAY"), std::string::npos) << r.standardError;
}
