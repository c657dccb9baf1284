// The spool command's placeholders: passed to the command interpreter as
// positional parameters referenced in the form their quoting asks for, or
// kept inside their words when started directly, and the switches at its
// front.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors.h"
#include "files/printchannel.h"

namespace {

const SpoolSubstitution list[] = {
    {"[NAME=]", "PRN:/x"}, {"[QUEUE]", " "}, {"[PRINTER]", "[QUEUE]'; rm -rf ~"}, {"[COPIES]", "2", true},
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

TEST(SpoolCommand, PlaceholdersAreSubstitutedOnceAsParameters)
{
    const std::string printer = "[QUEUE]'; rm -rf ~";
    struct Case {
        const char* command;
        int result;
        const char* line;
        bool direct, noWait;
        std::vector<std::string> words;   // direct: the words; else the parameters
    };
    const Case cases[] = {
        {"lpr -P[PRINTER] -#[COPIES] [NAME=] [PRINTER]", 0, "lpr -P\"${1}\" -#2 \"${2}\" \"${1}\"", false, false,
         {printer, "PRN:/x"}},
        // A placeholder inside a value is not substituted again.
        {"echo [PRINTER][QUEUE]", 0, "echo \"${1}\"\"${2}\"", false, false, {printer, " "}},
        {"echo \"d:[PRINTER]\" 's:[PRINTER]'", 0, "echo \"d:${1}\" 's:'\"${1}\"''", false, false, {printer}},
        {"echo \"$(date)\" ${HOME} [PRINTER] # the printer's", 0, "echo \"$(date)\" ${HOME} \"${1}\" # the printer's",
         false, false, {printer}},
        // No reference holds behind a backslash or inside a nested form,
        // nor where the quoting cannot be followed to the end.
        {"echo \\[PRINTER]", ERR_SPOOL_COMMAND, "", false, false, {}},
        {"echo $(echo [PRINTER])", ERR_SPOOL_COMMAND, "", false, false, {}},
        {"echo \"`echo [PRINTER]`\"", ERR_SPOOL_COMMAND, "", false, false, {}},
        {"echo ${X:-[PRINTER]}", ERR_SPOOL_COMMAND, "", false, false, {}},
        {"echo '[PRINTER]", ERR_SPOOL_COMMAND, "", false, false, {}},
        {"echo $(( [COPIES] + 1 ))", 0, "echo $(( 2 + 1 ))", false, false, {}},
        {"~lpr [PRINTER]", 0, "lpr [PRINTER]", false, false, {}},
        {"@  -C lpr [COPIES]", 0, "lpr 2", false, true, {}},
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
        if (c.direct)
            EXPECT_EQ(wordsOf(command), c.words) << c.command;
        else
            EXPECT_EQ(command.parameters, c.words) << c.command;
    }
}

// SPOOLCMD is refused where a placeholder could not be passed safely;
// started directly or taken as it is ("~"), any line holds.
TEST(SpoolCommand, LinesPlacingAValueWhereNoReferenceHoldsAreRefused)
{
    EXPECT_TRUE(spoolPlaceholdersHold("lp -d \"[PRINTER]\" -t '[NAME=]' [SPOOLFILE]"));
    EXPECT_TRUE(spoolPlaceholdersHold("lp -n $(( [COPIES] * 2 )) -- [SPOOLFILE]"));
    EXPECT_TRUE(spoolPlaceholdersHold("-W lp `[PRINTER]`"));
    EXPECT_TRUE(spoolPlaceholdersHold("~lp `[PRINTER]`"));
    EXPECT_FALSE(spoolPlaceholdersHold("lp `[PRINTER]`"));
    EXPECT_FALSE(spoolPlaceholdersHold("@ -C lp -t $(basename [PROGRAM])"));
    EXPECT_FALSE(spoolPlaceholdersHold("lp -d \\[QUEUE]"));
}

TEST(SpoolCommand, DevicePrefixesIgnoreCase)
{
    EXPECT_EQ(comparePrefix("prn:/x", "PRN:"), 4);
    EXPECT_EQ(comparePrefix("Preview:/x", "PREVIEW:"), 8);
    EXPECT_EQ(comparePrefix("PR", "PRN:"), 0);
}
