// Counted texts: the length word, copies, comparison, justification and
// array elements.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/config.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "support/testsupport.h"

namespace {

TEST(CountedText, LengthWordIsSignedAndLeavesTheBytes)
{
    // The length is kept in 16 bits and read back signed: 65535 returns as -1, and 65541 loses its
    // upper bits and returns as 5.
    const struct { int stored; int16_t read; } cases[] = {
        {0, 0}, {3, 3}, {32767, 32767}, {-1, -1}, {65535, -1}, {65536 + 5, 5},
    };
    for (const auto& c : cases) {
        // Two bytes for the length word and three of text, with no NUL, which is why the text is
        // read back with an explicit count.
        uint8_t buffer[5] = {0xEE, 0xEE, 'a', 'b', 'c'};
        setCountedLength(buffer, c.stored);
        EXPECT_EQ(countedLength(buffer), c.read) << c.stored;
        EXPECT_EQ(countedBytes(buffer), reinterpret_cast<char*>(buffer) + 2);
        EXPECT_EQ(std::string(countedBytes(buffer), 3), "abc") << c.stored;
    }
    EXPECT_EQ(countedLength(counted("xyz").data()), 3);
}

TEST(CountedText, CopiesKeepLengthAndBytes)
{
    char made[16];
    // The filler makes a stray write behind the copy visible: 2 length bytes and 3 text bytes fill
    // 0 to 4, so byte 5 must still be X.
    memset(made, 'X', sizeof made);
    EXPECT_EQ(cStringToCounted("a\xE9z", made), 3);
    EXPECT_EQ(std::string(made, 5), counted("a\xE9z"));
    EXPECT_EQ(made[5], 'X');   // no NUL behind the bytes

    char plain[8];
    EXPECT_EQ(copyCountedToCString(made, plain), 3);
    EXPECT_STREQ(plain, "a\xE9z");

    // This call and duplicateCounted return allocated blocks that the caller releases with
    // ZV_FREE.
    char* text = countedToCString(made);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "a\xE9z");
    ZV_FREE(text);

    void* copy = duplicateCounted(made);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(copy), 5), counted("a\xE9z"));
    ZV_FREE(copy);
}

// Swaps the weights of two bytes in the alternate collating table for one test.
class AlternateWeights {
public:
    AlternateWeights(uint8_t a, uint8_t b) : a(a), b(b)
    {
        std::swap(alternateCollatingTable[a], alternateCollatingTable[b]);
    }
    // Swapping the same pair again restores the shared table, also when a failed assertion leaves
    // the test early.
    ~AlternateWeights() { std::swap(alternateCollatingTable[a], alternateCollatingTable[b]); }

private:
    uint8_t a, b;
};

// Reduces a comparison result to -1, 0 or 1, so the tables depend on its sign and not on its size.
int signOf(int n) { return (n > 0) - (n < 0); }

TEST(CountedText, Compare)
{
    AlternateWeights swapped('1', 'Z');
    // "A1" against "AZ" changes sign under the alternate table because the weights of 1 and Z are
    // exchanged. When one text is the start of the other, the shorter sorts first. E9 sorting
    // after z shows that bytes compare as unsigned.
    const struct { const char* a; const char* b; bool alternate; int sign; } cases[] = {
        {"AB", "ABC", false, -1}, {"ABC", "AB", false, 1}, {"AB", "AB", false, 0},
        {"A1", "AZ", false, -1},  {"A1", "AZ", true, 1},    {"AB", "ABC", true, -1},
        {"a", "A", false, 1},     {"\xE9", "z", false, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(signOf(compareCounted(counted(c.a).data(), counted(c.b).data(), c.alternate)), c.sign)
            << c.a << " " << c.b << " " << c.alternate;

    // "[" (5B) lies between the upper-case and lower-case letters. Its sorting before "a" shows
    // that letters are folded to lower case: folded to upper case, "a" would be 41 and sort first.
    const struct { const char* a; const char* b; int sign; } noCase[] = {
        {"abc", "ABC", 0}, {"abc", "ABD", -1}, {"ABCD", "abc", 1}, {"[", "a", -1},
    };
    for (const auto& c : noCase)
        EXPECT_EQ(signOf(compareCountedNoCase(counted(c.a).data(), counted(c.b).data())), c.sign) << c.a << " " << c.b;
}

TEST(CountedText, JustifyIntoField)
{
    // Kind 10 keeps leading blanks and pads on the right, 11 pads on the left, and 0 drops leading
    // blanks before padding. Text that is too long leaves the field untouched with an error, or
    // with ignoreSoflow keeps its first characters, even for kind 11. Width 0 still writes one
    // blank, so the field needs room for one byte.
    const struct { int kind; int width; const char* text; bool ignoreSoflow; int error; const char* field; } cases[] = {
        {10, 5, " ab ", false, 0, " ab  "},
        {11, 5, "ab", false, 0, "   ab"},
        {0, 5, "  ab", false, 0, "ab   "},
        {0, 3, "toolong", false, ERR_STRING_OVERFLOW, "###"},
        {0, 3, "toolong", true, 0, "too"},
        {11, 3, "toolong", true, 0, "too"},
        {10, 0, "", false, 0, " "},
    };
    for (const auto& c : cases) {
        char out[8];
        memset(out, '#', sizeof out);
        EXPECT_EQ(justifyIntoField(c.kind, c.width, out, counted(c.text).data(), c.ignoreSoflow), c.error) << c.text;
        EXPECT_EQ(std::string(out, strlen(c.field)), c.field) << c.text;
    }
}

TEST(CountedText, StoreCountedElementMovesByTheElementSize)
{
    uint8_t elements[16];
    memset(elements, 0xEE, sizeof elements);
    uint8_t* cursor = elements;
    // The cursor moves by the full 8 bytes whatever the text length, so the empty text lands at
    // offset 8.
    storeCountedElement("ab", 8, &cursor);
    storeCountedElement("", 8, &cursor);
    EXPECT_EQ(cursor, elements + 16);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(elements), 5), counted("ab") + std::string(1, '\0'));
    // "ab" takes 2 + 2 bytes and a NUL, offsets 0 to 4; the rest of the element keeps its old
    // content. The NUL needs room in the element beyond the length word and text.
    EXPECT_EQ(elements[5], 0xEE);
    EXPECT_EQ(countedLength(elements + 8), 0);
    EXPECT_EQ(elements[10], 0);
}

} // namespace
