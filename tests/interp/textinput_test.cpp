// Tests of splitting an input line into the I/O list.
#include <cstring>
#include <string>
#include <vector>

#include "core/errors.h"
#include "files/ufcb.h"
#include "fixture.h"
#include "interp/printtext.h"
#include "link/fieldsconfig.h"

namespace {

enum { INPUT = 25, LINPUT = 26 };

class TextInput : public InterpFixture {
protected:
    // Points into the vector below, which owns the bytes.
    ufcb unit;
    std::vector<uint8_t> line;

    void SetUp() override
    {
        InterpFixture::SetUp();
        setProgramFieldsDefaults(&fieldsconfig);
        unit.uftype = UFTYPE_WINDOW;
        unit.ufreclen = 80;
        // Two leading bytes and 80 for the record. The size is set before the pointer is taken,
        // since growing the vector could move its bytes.
        line.assign(82, ' ');
        unit.uflinebuf = line.data();
    }
    void TearDown() override
    {
        // The vector is destroyed before unit, so the pointer is dropped first.
        unit.uflinebuf = nullptr;
        InterpFixture::TearDown();
    }
    // Splits the answer into the variables (indexes) as the statement does.
    int answer(int statement, const std::string& text, std::initializer_list<int> targets, bool lineMode = false)
    {
        // The text may be at most 80 bytes. Older bytes stay behind it: "3/" after "1,2/" leaves
        // "3/2/" in the buffer, and only the length of 2 set below marks the end.
        memcpy(line.data() + 2, text.data(), text.size());
        unit.ufinputLength = (int16_t)text.size();
        unit.ufinputPos = 1;
        getInputState()->cnt = 0;
        for (int index : targets)
            pushOperand(reinterpret_cast<RpnWord>(program()->dictEntryAt(index)));
        int result = parseInputItems(&unit, statement, lineMode);
        // Empties the operand stack even after an error, so no target is left for the next answer.
        rpnStack.next = rpnStack.base;
        return result;
    }
};

TEST_F(TextInput, NumbersCommasAndTheSlash)
{
    int a = num("A"), b = num("B");
    EXPECT_EQ(answer(INPUT, "1,2/", {a, b}), ERR_INTERRUPTED);   // INPUT turns this into 0
    EXPECT_EQ(value(a), 1);
    EXPECT_EQ(value(b), 2);
    EXPECT_EQ(getInputState()->cnt, 2);
    // The 7 shows that a slash leaves the remaining variables as they were.
    setValue(b, 7);
    EXPECT_EQ(answer(INPUT, "3/", {a, b}), ERR_INTERRUPTED);
    EXPECT_EQ(value(a), 3);
    EXPECT_EQ(value(b), 7);
    EXPECT_EQ(answer(INPUT, "", {a}), ERR_NO_VALUE);
    EXPECT_EQ(answer(INPUT, "4", {a, b}), ERR_NO_VALUE);
    // Items are stored one by one: A already has its 4 when B is found to have no value.
    EXPECT_EQ(value(a), 4);
    EXPECT_EQ(answer(INPUT, "x1", {a}), ERR_FIELD_CONVERSION);
}

TEST_F(TextInput, QuotesInInputAndLinput)
{
    int s = str("S$", 20), u = str("U$", 20);
    // Inside double quotes a comma is text and a doubled quote stands for one; single quotes can
    // hold a double quote.
    EXPECT_EQ(answer(INPUT, "\"a,\"\"b\"\"\",'c\"d'", {s, u}), 0);
    EXPECT_EQ(text(s), "a,\"b\"");
    EXPECT_EQ(text(u), "c\"d");
    EXPECT_EQ(answer(LINPUT, "x, \"y\"", {s}), 0);
    EXPECT_EQ(text(s), "x, \"y\"");
    EXPECT_EQ(answer(INPUT, "0123456789012345678901", {s}), ERR_STRING_OVERFLOW);
}

TEST_F(TextInput, LineModeEndsItemsAtLineFeeds)
{
    int s = str("S$", 20), u = str("U$", 20);
    // The carriage return before each line feed is not part of the item.
    EXPECT_EQ(answer(INPUT, "ab\r\ncd\r\n", {s, u}, true), 0);
    EXPECT_EQ(text(s), "ab");
    EXPECT_EQ(text(u), "cd");
    EXPECT_EQ(answer(INPUT, "\x1A", {s}, true), ERR_END_OF_FILE);
}

}  // namespace
