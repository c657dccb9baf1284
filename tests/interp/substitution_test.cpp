// Tests of the substitution list and StringMap.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/basic.h"
#include "core/countedtext.h"
#include "interp/substitution.h"
#include "support/testsupport.h"

namespace {

// Each test gets a new list with a block of only 16 bytes, small enough that a long value forces
// it to grow.
struct SubstitutionTest : ::testing::Test {
    SubstitutionList* list = nullptr;
    void SetUp() override { list = createSubstitutionList(16); }
    void TearDown() override { freeSubstitutionList(list); }

    // The substitution is done in place in buffer, so text has to fit its 600 bytes and limit must
    // not exceed them. The buffer is returned even when the call fails, so a test of failure looks
    // at result.
    std::string apply(const std::string& text, int limit = 512, int* result = nullptr)
    {
        char buffer[600];
        strcpy(buffer, text.c_str());
        int r = applySubstitutions(list, buffer, limit);
        if (result)
            *result = r;
        return buffer;
    }
};

TEST_F(SubstitutionTest, EmptyListAndTilde)
{
    // An empty list still uses one byte, the end mark after the last pair.
    EXPECT_EQ(list->usedLen, 1);
    EXPECT_EQ(apply("c:\\[WSID].dat"), "c:\\[WSID].dat");
    ASSERT_EQ(setSubstitution(list, "[WSID]", "07"), 0);
    // A tilde before a name protects it: the tilde is dropped and the name stays as text.
    EXPECT_EQ(apply("~[WSID]X"), "[WSID]X");
}

TEST_F(SubstitutionTest, NamesMatchInAnyCaseAndValuesAreNotSearchedAgain)
{
    ASSERT_EQ(setSubstitution(list, "[WSID]", "07"), 0);
    EXPECT_EQ(apply("c:\\tmp\\[wsid].dat"), "c:\\tmp\\07.dat");
    EXPECT_EQ(apply("[WSID][Wsid]"), "0707");

    clearSubstitutionList(list);
    setSubstitution(list, "A", "AB");
    EXPECT_EQ(apply("A"), "AB");
    clearSubstitutionList(list);
    setSubstitution(list, "A", "B");
    setSubstitution(list, "B", "C");
    // Pairs are applied one after another in list order, each over the whole text. A becomes B by
    // the first pair, and the second turns that into C. Within one pair the new value is skipped,
    // so A to AB ends.
    EXPECT_EQ(apply("A"), "C");
}

TEST_F(SubstitutionTest, SetReplacesInPlaceAndTheBlockGrows)
{
    setSubstitution(list, "ONE", "1");
    setSubstitution(list, "TWO", "2");
    std::string longValue(450, 'x');
    ASSERT_EQ(setSubstitution(list, "ONE", longValue.c_str()), 0);   // beyond the 16-byte block
    EXPECT_GE(list->capacity, list->usedLen);
    // The block grows by multiples of 200 on top of its first 16. Here 4 + 451 + 4 + 2 + 1 = 462
    // bytes are needed, so it must reach at least 616.
    EXPECT_EQ(list->capacity % 200, 16);
    EXPECT_EQ(lookupSubstitution(list, "ONE"), longValue);
    EXPECT_STREQ(lookupSubstitution(list, "TWO"), "2");
    // The pair kept its place: the first name in the block is still ONE.
    EXPECT_STREQ(list->buffer, "ONE");
    ASSERT_EQ(setSubstitution(list, "ONE", "one"), 0);
    EXPECT_EQ(list->usedLen, (int)(sizeof("ONE") + sizeof("one") + sizeof("TWO") + sizeof("2")) + 1);
}

TEST_F(SubstitutionTest, RemoveAndLookup)
{
    setSubstitution(list, "A", "1");
    setSubstitution(list, "B", "2");
    setSubstitution(list, "C", "3");
    EXPECT_EQ(removeSubstitution(list, "X"), -1);
    EXPECT_EQ(removeSubstitution(list, "B"), 0);
    // A missing name reads as an empty string, not as null.
    EXPECT_STREQ(lookupSubstitution(list, "B"), "");
    EXPECT_STREQ(lookupSubstitution(list, "C"), "3");
    // Two pairs of 2 + 2 bytes, terminators included, and the end mark make 9.
    EXPECT_EQ(list->usedLen, 9);
    EXPECT_EQ(apply("ABC"), "1B3");
}

TEST_F(SubstitutionTest, ReplacementThatReachesTheLimitFails)
{
    setSubstitution(list, "X", "0123456789");
    int result = 0;
    // The ten characters of the value equal the limit of 10, and that already fails.
    apply("X", 10, &result);
    EXPECT_EQ(result, -1);
    EXPECT_EQ(apply("X", 12, &result), "0123456789");
    EXPECT_EQ(result, 0);
}

std::string text(const void* c) { return std::string(countedBytes(c), countedLength(c)); }

TEST(StringMapTest, SetGetAndPrefixInInsertionOrder)
{
    StringMap map;
    map.set(counted("AB").data(), counted("1").data(), false);
    map.set(counted("ABC").data(), counted("2").data(), false);
    const void *from, *to;
    // Both AB and ABC begin this text. The entry added first wins, not the longest one.
    ASSERT_TRUE(map.matchPrefix("ABCD", 4, &from, &to, false));
    EXPECT_EQ(text(from), "AB");
    EXPECT_EQ(text(to), "1");
    EXPECT_FALSE(map.matchPrefix("A", 1, &from, &to, false));

    map.set(counted("ab").data(), counted("3").data(), false);   // replaces AB ignoring case
    EXPECT_EQ(map.count(), 2);
    EXPECT_EQ(text(map.get(counted("AB").data(), false)), "3");
    // Replacing the value kept the key as first stored, "AB", so an exact search for "ab" finds
    // nothing.
    EXPECT_EQ(map.get(counted("ab").data(), true), nullptr);
    map.set(counted("ab").data(), counted("4").data(), true);    // exact: a new entry
    EXPECT_EQ(map.count(), 3);
    EXPECT_EQ(map.find(counted("ab").data(), true), 2);
    EXPECT_EQ(map.find(counted("XY").data(), false), -1);
}

}  // namespace
