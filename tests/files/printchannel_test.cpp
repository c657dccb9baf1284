// The spool command's placeholders: substituted once, quoted for the
// command interpreter or kept inside their words when started directly,
// and the switches at its front.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "files/printchannel.h"

namespace {

const SpoolSubstitution list[] = {
    {"[NAME=]", "PRN:/x"}, {"[QUEUE]", " "}, {"[PRINTER]", "[QUEUE]'; rm -rf ~"}, {"[COPIES]", "2"},
};

std::vector<std::string> wordsOf(const SpoolCommand& command)
{
    std::vector<std::string> words;
    for (const char* word = command.words; static_cast<int>(words.size()) < command.wordCount;
         word += words.back().size() + 1)
        words.emplace_back(word);
    return words;
}

}  // namespace

TEST(SpoolCommand, PlaceholdersAreSubstitutedOnceAndQuoted)
{
    struct Case {
        const char* command;
        int result;
        const char* line;
        bool direct, noWait;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"lpr -P[PRINTER] -#[COPIES] [NAME=]", 0, "lpr -P'[QUEUE]'\\''; rm -rf ~' -#'2' 'PRN:/x'", false, false, {}},
        // A placeholder inside a value is not substituted again.
        {"echo [PRINTER][QUEUE]", 0, "echo '[QUEUE]'\\''; rm -rf ~'' '", false, false, {}},
        {"~lpr [PRINTER]", 0, "lpr [PRINTER]", false, false, {}},
        {"@  -C lpr [COPIES]", 0, "lpr '2'", false, true, {}},
        {"-w lp -P[PRINTER] \"a b\" [COPIES]", 0, "lp -P[QUEUE]'; rm -rf ~ a b 2", true, false,
         {"lp", "-P[QUEUE]'; rm -rf ~", "a b", "2"}},
        {"-W -C lp [NAME=]", 0, "lp PRN:/x", true, true, {"lp", "PRN:/x"}},
        {"lpr [PRINTER][PRINTER][PRINTER][PRINTER][PRINTER][PRINTER][PRINTER][PRINTER][PRINTER]", ERR_SPOOL_COMMAND,
         "", false, false, {}},
    };
    for (const Case& c : cases) {
        SpoolCommand command;
        ASSERT_EQ(applySpoolSubstitutions(c.command, list, 4, 200, &command), c.result) << c.command;
        if (c.result)
            continue;
        EXPECT_STREQ(command.line, c.line) << c.command;
        EXPECT_EQ(command.direct, c.direct) << c.command;
        EXPECT_EQ(command.noWait, c.noWait) << c.command;
        if (c.direct) {
            EXPECT_EQ(wordsOf(command), c.words) << c.command;
        }
    }
}

TEST(SpoolCommand, DevicePrefixesIgnoreCase)
{
    EXPECT_EQ(comparePrefix("prn:/x", "PRN:"), 4);
    EXPECT_EQ(comparePrefix("Preview:/x", "PREVIEW:"), 8);
    EXPECT_EQ(comparePrefix("PR", "PRN:"), 0);
}
