// Packing and walking token bytes.
#include <gtest/gtest.h>

#include <vector>

#include "compiler/objcode.h"
#include "core/errors.h"

namespace {

// Writes a token with n words behind it and closes it.
static int packToken(std::vector<uint8_t>& buffer, int code, int words, size_t* length)
{
    buffer.assign(200, 0xEE);
    uint8_t* tc = buffer.data();
    uint8_t* wc = tc;
    *wc++ = static_cast<uint8_t>(code);
    for (int i = 0; i < words; i++) {
        storeShort(wc, 0x100 + i);
        wc += 2;
    }
    int result = packPointerCount(&tc, &wc);
    *length = static_cast<size_t>(wc - buffer.data());
    if (result > 0) {
        EXPECT_EQ(tc, wc);
    }
    return result;
}

TEST(ObjectCode, PackPointerCount)
{
    std::vector<uint8_t> b;
    size_t n;
    ASSERT_EQ(packToken(b, 0x08, 0, &n), 1);
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + n), (std::vector<uint8_t>{0x08}));
    ASSERT_EQ(packToken(b, 0x08, 1, &n), 1);
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + n), (std::vector<uint8_t>{0x88, 0x00, 0x01}));
    ASSERT_EQ(packToken(b, 0x08, 2, &n), 1);
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + n), (std::vector<uint8_t>{0xC8, 0x02, 0x00, 0x01, 0x01, 0x01}));
    ASSERT_EQ(packToken(b, 0x08, 63, &n), 1);
    EXPECT_EQ(b[0], 0xC8);
    EXPECT_EQ(b[1], 63);
    EXPECT_EQ(n, 2u + 126u);
    EXPECT_EQ(packToken(b, 0x08, 64, &n), -ERR_TOO_MANY_OPERANDS);
}

TEST(ObjectCode, PackClearsOldPointerBits)
{
    std::vector<uint8_t> b;
    size_t n;
    ASSERT_EQ(packToken(b, 0xC8, 0, &n), 1);
    EXPECT_EQ(b[0], 0x08);
}

TEST(ObjectCode, NextPointerCount)
{
    const struct { std::vector<uint8_t> bytes; int count; long advance; } cases[] = {
        {{0x08}, 0, 1}, {{0x6E}, -1, 1}, {{0x88}, 1, 1}, {{0xC8, 0x05}, 5, 2},
    };
    for (const auto& c : cases) {
        const uint8_t* p = c.bytes.data();
        EXPECT_EQ(nextPointerCount(&p), c.count);
        EXPECT_EQ(p - c.bytes.data(), c.advance);
    }
}

// Clauses are stepped over one at a time; a STOP clause is the count byte 0
// and the statement token 46 with the end bits (0x6E).
TEST(ObjectCode, SteppingOverClauses)
{
    // Line: [A = B + 1 : PRINT] [STOP] [FORM ...], then the line's end byte.
    // Clause 1: count 2, words A B, token + with one word, 0, LET with the closing token.
    std::vector<uint8_t> line = {0x02, 0x00, 0x01, 0x01, 0x01, 0x8B, 0x02, 0x01, 0x0D, 0x00, 0x01, 0x6F,
                                 0x00, 0x6E,
                                 0x00, 0x1E, 0x05, 0x07, 0x40};
    const uint8_t* end = line.data() + line.size();
    const uint8_t* first = line.data();
    const uint8_t* second = skipClause(first, end);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second - first, 12);
    const uint8_t* third = skipClause(second, end);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third - first, 14);
    EXPECT_EQ(skipClause(third, end), end);   // FORM runs to the end of the line
}

TEST(ObjectCode, SteppingRefusesAnEndMarkInsideAnExpression)
{
    std::vector<uint8_t> bad = {0x01, 0x00, 0x01, 0x4B, 0x00, 0x6E};
    EXPECT_EQ(skipClause(bad.data(), bad.data() + bad.size()), nullptr);
}

}  // namespace
