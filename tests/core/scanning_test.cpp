// Letter case of the text routines, whatever the process locale.
#include <gtest/gtest.h>

#include "core/scanning.h"
#include "core/utils.h"
#include "support/testsupport.h"

namespace {

TEST(LetterCase, FixedAsciiMapping)
{
    EXPECT_EQ(asciiUpper('a'), 'A');
    EXPECT_EQ(asciiUpper('z'), 'Z');
    EXPECT_EQ(asciiUpper('{'), '{');
    EXPECT_EQ(asciiLower('@'), '@');
    EXPECT_EQ(asciiLower('Q'), 'q');
    EXPECT_EQ(asciiUpper(0xE9), 0xE9);
    EXPECT_EQ(asciiLower(0xC9), 0xC9);
}

// Case-blind comparisons follow the same mapping whatever the process locale,
// also under one whose letters go above 0x7F.
TEST(LetterCase, CaseBlindComparisonsUnderALatin1Locale)
{
    Latin1Locale latin1;
    ASSERT_TRUE(latin1.active());
    EXPECT_EQ(compareTextNoCase("abc", "ABC"), 0);
    EXPECT_NE(compareTextNoCase("\xE9", "\xC9"), 0);
    EXPECT_NE(compareBytesNoCase("\xE9", "\xC9", 1), 0);
    const char hay[] = "x\xE9Y";
    EXPECT_EQ(findSubstring(hay, "\xC9y"), nullptr);
    EXPECT_EQ(findSubstring(hay, "\xE9y"), hay + 1);
    char text[] = "Ab\xC9";
    upperCase(text);
    EXPECT_STREQ(text, "AB\xC9");
}

}  // namespace
