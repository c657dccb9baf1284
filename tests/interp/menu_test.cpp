// menu_test.cpp - the menu statements' operands, the stubs and the screen
// side's answers, in process.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/basic.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "interp/remotecalls.h"
#include "interp/run.h"
#include "link/remote.h"

namespace {

// A one-dimensional string array of n elements of capacity 5.
struct StringArray {
    dictEntry* entry;
    explicit StringArray(int n)
    {
        entry = static_cast<dictEntry*>(ZV_CALLOC(1, DICT_ENTRY_HEADER));
        entry->flag = DE_ARRAY | DE_STRING | 1;
        entry->currentDims[0] = static_cast<int16_t>(n);
        entry->declaredLength = entry->currentLength = 5;
        entry->data = ZV_CALLOC(n, 7);
    }
    ~StringArray()
    {
        ZV_FREE(entry->data);
        ZV_FREE(entry);
    }
    void set(int i, const std::string& text)
    {
        uint8_t* element = static_cast<uint8_t*>(entry->data) + 7 * i;
        int16_t n = static_cast<int16_t>(text.size());
        memcpy(element, &n, 2);
        memcpy(element + 2, text.data(), text.size());
    }
    int length(int i) { return countedLength(static_cast<uint8_t*>(entry->data) + 7 * i); }
};

class MenuStatements : public ::testing::Test {
protected:
    uintptr_t operands[4] = {};
    StackArea saved;
    void SetUp() override { saved = rpnStack; }
    void TearDown() override { rpnStack = saved; }
    void stack(std::initializer_list<dictEntry*> entries)
    {
        int n = 0;
        for (dictEntry* e : entries)
            operands[n++] = reinterpret_cast<uintptr_t>(e);
        rpnStack.start = rpnStack.base = reinterpret_cast<uint8_t*>(operands);
        rpnStack.next = rpnStack.base + n * sizeof(uintptr_t);
        rpnStack.end = rpnStack.base + sizeof(operands);
    }
};

TEST_F(MenuStatements, DefineTakesExactlyThreeArrays)
{
    StringArray texts(2), data(2), status(2);
    stack({texts.entry, data.entry});
    EXPECT_EQ(menuDefineStatement(), ERR_MENU_OPERANDS);
    stack({texts.entry, data.entry, status.entry});
    EXPECT_EQ(menuDefineStatement(), 0);
    EXPECT_EQ(rpnDepth(), 0);
    stack({texts.entry});
    EXPECT_EQ(menuUpdateStatement(34), 0);
    EXPECT_EQ(rpnDepth(), 0);
    EXPECT_EQ(menuUpdateStatement(34), ERR_MENU_OPERANDS);
}

TEST_F(MenuStatements, ReadRefillsTheArrayOnTop)
{
    StringArray first(2), texts(2);
    first.set(0, "keep");
    texts.set(0, "abc");
    texts.set(1, "de");
    stack({first.entry, texts.entry});
    // No menu exists yet: every element of the array read into is empty.
    EXPECT_EQ(menuReadStatement(34), 0);
    EXPECT_EQ(rpnDepth(), 1);
    EXPECT_EQ(texts.length(0), 0);
    EXPECT_EQ(texts.length(1), 0);
    EXPECT_EQ(first.length(0), 4);
    stack({});
    EXPECT_EQ(menuReadStatement(34), ERR_MENU_OPERANDS);
}

}  // namespace
