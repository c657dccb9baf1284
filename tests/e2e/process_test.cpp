// The real zvcombined, started under the test display: start-up, exit codes,
// the log on standard error, uploader mode.
#include <gtest/gtest.h>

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

TEST(Process, SystemWithACodeEndsWithThatCode)
{
    TempDir dir;
    ProcessResult r = runZvcombined({"SYSTEM", "3"}, dir.path());
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 3) << r.standardError;
    std::vector<std::string> texts = logTexts(r.standardError);
    std::vector<std::string> expected = {"Log level set to 10.", "combinedEntryCode entered with 3 parameters",
                                         "parameter[0] = " + zvcombinedPath(), "parameter[1] = SYSTEM",
                                         "parameter[2] = 3", "Entering zvEntryPoint.", "Entering startup."};
    ASSERT_GE(texts.size(), expected.size()) << r.standardError;
    for (size_t i = 0; i < expected.size(); i++)
        EXPECT_EQ(texts[i], expected[i]);
    EXPECT_EQ(texts.back(), "Startup processing has finished.");
    std::string leaks = readFile(dir.file("zv-electric-fence-leaks.txt"));
    EXPECT_EQ(leaks, "0 blocks never freed\n");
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
