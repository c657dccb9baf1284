// Keyword lookup over the six tables and the lister's reverse arrays.
#include <gtest/gtest.h>

#include <cstring>

#include "compiler/keywords.h"

namespace {

// Checks that words, whole or cut short, are found in the keyword tables, and that the lister's
// functions turn codes back into words. A lookup returns a number that indexes both the table and
// its parallel array of codes, with 0 for no match. The mode for clause keywords is shared state:
// the "TH" case needs prefix matching, so the test that switches to exact matching must switch
// back.
struct LookupCase {
    const char* word;
    const char* const* table;
    const uint8_t* letters;
    const char* expected;   // null: not found or ambiguous
    int length;             // matched length reported (mode 2), -1 untouched
};

TEST(Keywords, LookupTable)
{
    const LookupCase cases[] = {
        {"PRI", statementTable, statementTableLetters, "PRINT", 3},
        {"P", statementTable, statementTableLetters, nullptr, -1},
        {"PRINTX", statementTable, statementTableLetters, nullptr, -1},
        {"PRINT X", statementTable, statementTableLetters, "PRINT", 5},
        {"PROC", commandTable, commandTableLetters, nullptr, -1},
        {"PROCE", commandTable, commandTableLetters, "PROCERR", 5},
        {"TH", clauseKeywordTable, clauseKeywordTableLetters, "THEN", -1},
        {"1A", statementTable, statementTableLetters, nullptr, -1},
        {" PRINT", statementTable, statementTableLetters, nullptr, -1},
        {"print", statementTable, statementTableLetters, nullptr, -1},
        {"Z", commandTable, commandTableLetters, nullptr, -1},
        {"STA", statusSubjectTable, statusSubjectTableLetters, "STACKS", 3},
        {"DISC", debugSubcommandTable, debugSubcommandTableLetters, "DISCONNECT", 4},
        {"NOE", commandOptionTable, commandOptionTableLetters, nullptr, -1},
    };
    for (const auto& c : cases) {
        // Set afresh for each case, so that a length left at -1 shows the lookup did not report
        // one, as with "TH". For "PRINT X" it becomes 5, since the match ends at the blank.
        int length = -1;
        int number = lookupKeyword(c.word, c.table, c.letters, &length);
        if (!c.expected) {
            EXPECT_EQ(number, 0) << c.word;
            continue;
        }
        // Stops the test before a failed lookup's 0 is used as an index.
        ASSERT_GT(number, 0) << c.word;
        EXPECT_STREQ(c.table[number], c.expected) << c.word;
        EXPECT_EQ(length, c.length) << c.word;
    }
}

TEST(Keywords, CodesOfFoundWords)
{
    // The length pointer may be null when the caller has no use for the length. "PROCE" is
    // completed to PROCERR, and its number then picks code 37.
    int n = lookupKeyword("PROCE", commandTable, commandTableLetters, nullptr);
    EXPECT_EQ(commandTableCodes[n], 37);
    n = lookupKeyword("EOF", clauseKeywordTable, clauseKeywordTableLetters, nullptr);
    EXPECT_EQ(clauseKeywordTableCodes[n], 120);
}

TEST(Keywords, ModeSwitches)
{
    setClauseKeywordMode(KEYWORD_EXACT);
    EXPECT_EQ(lookupKeyword("TH", clauseKeywordTable, clauseKeywordTableLetters, nullptr), 0);
    EXPECT_GT(lookupKeyword("THEN", clauseKeywordTable, clauseKeywordTableLetters, nullptr), 0);
    // The checks above are EXPECTs, which go on after a failure, so this line still restores the
    // mode for later lookups.
    setClauseKeywordMode(KEYWORD_PREFIX);
}

// Prefix tables must be in ascending byte order: the ambiguity test relies on it.
TEST(Keywords, PrefixTablesAreSortedAndCounted)
{
    // The word counts are pinned, so adding or removing a keyword means changing its number here
    // too.
    struct { const char* const* table; int words; } tables[] = {
        {commandTable, 42}, {commandOptionTable, 34}, {statusSubjectTable, 17}, {debugSubcommandTable, 7},
        {statementTable, 53}, {clauseKeywordTable, 67},
    };
    for (const auto& t : tables) {
        int n = keywordCount(t.table);
        EXPECT_EQ(n, t.words);
        // Words are numbered from 1, so the first pair compared is 1 and 2. The strict comparison
        // refuses duplicates as well as words out of order.
        for (int i = 2; i <= n; i++)
            EXPECT_LT(strcmp(t.table[i - 1], t.table[i]), 0) << t.table[i];
    }
}

TEST(Keywords, ListerWords)
{
    EXPECT_STREQ(statementWord(24), "PRINT");
    EXPECT_STREQ(statementWord(57), "SELECT");
    EXPECT_STREQ(statementWord(40), "IF");   // END IF
    EXPECT_EQ(statementWord(36), nullptr);
    // Clause codes are looked up here by their low six bits: EOF has code 120, and 120 & 0x3F is
    // 56, the same value the first two rows pass. Two codes can share a word, as 17 and 18 do with
    // USING.
    const struct { int statement, clause; const char* word; } cases[] = {
        {20, 56, "EOF"}, {44, 56, "EOF"}, {20, 120 & 0x3F, "EOF"}, {20, 17, "USING"}, {20, 18, "USING"},
        {24, 16, nullptr}, {41, 63, "EXIT"}, {41, 45, "ELSE"}, {20, 48, "KEY="},
    };
    for (const auto& c : cases) {
        const char* word = clauseWord(c.statement, c.clause);
        if (c.word == nullptr)
            EXPECT_EQ(word, nullptr);
        else
            EXPECT_STREQ(word, c.word) << c.statement << "/" << c.clause;
    }
}

}  // namespace
