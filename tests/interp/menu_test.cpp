// menu_test.cpp - the menu statements' operands, the stubs and the screen
// side's answers, in process.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "compiler/pcb.h"
#include "core/basic.h"
#include "core/countedtext.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "interp/remotecalls.h"
#include "interp/run.h"
#include "link/remote.h"
#include "link/serialize.h"
#include "support/operandstack.h"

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
        setCountedLength(element, static_cast<int>(text.size()));
        memcpy(countedBytes(element), text.data(), text.size());
    }
    int length(int i) { return countedLength(static_cast<uint8_t*>(entry->data) + 7 * i); }
    std::string text(int i)
    {
        const uint8_t* element = static_cast<uint8_t*>(entry->data) + 7 * i;
        return std::string(reinterpret_cast<const char*>(element + 2), countedLength(element));
    }
};

class MenuStatements : public ::testing::Test {
protected:
    OperandStack operands;
};

TEST_F(MenuStatements, DefineTakesExactlyThreeArrays)
{
    StringArray texts(2), data(2), status(2);
    operands.hold(texts.entry, data.entry);
    EXPECT_EQ(menuDefineStatement(), ERR_MENU_OPERANDS);
    operands.hold(texts.entry, data.entry, status.entry);
    EXPECT_EQ(menuDefineStatement(), 0);
    EXPECT_EQ(rpnDepth(), 0);
    operands.hold(texts.entry);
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
    operands.hold(first.entry, texts.entry);
    // The screen side keeps no menu: every element of the array read into is empty.
    EXPECT_EQ(menuReadStatement(34), 0);
    EXPECT_EQ(rpnDepth(), 1);
    EXPECT_EQ(texts.length(0), 0);
    EXPECT_EQ(texts.length(1), 0);
    EXPECT_EQ(first.length(0), 4);
    operands.hold();
    EXPECT_EQ(menuReadStatement(34), ERR_MENU_OPERANDS);
}

// The screen side's answer to a read, decoded into the array read into:
// items cut or refused by the element's capacity, a negative capacity refused
// before anything is copied.
TEST_F(MenuStatements, ReplyItemsFillTheArrayUpToItsCapacity)
{
    struct Case { int capacity; bool ignoreOverflow; int error; int firstLength; };
    const Case cases[] = {
        {5, false, 0, 3},
        {2, false, ERR_STRING_TOO_LONG, -1},
        {2, true, 0, 2},
        {-1, true, ERR_SYSTEM, -1},
    };
    for (const Case& c : cases) {
        StringArray target(2);
        target.set(0, "old");
        target.entry->currentLength = static_cast<int16_t>(c.capacity);
        uint8_t abc[] = {'a', 'b', 'c'};
        SerializeObject item(abc, 3);
        SerializeArray items;
        items.setCopy(0, &item);
        SerializeBuffer* reply = items.toBuffer();
        CallFunctionRemote(MENUREADRET, IN_RESP, {blobParam(reply->length, reply->data)});
        ZV_DELETE(reply);
        int32_t result = -1;
        bool ignoreOverflow = c.ignoreOverflow;   // ON SOFLOW IGNORE
        ReceiveRemoteReply(MENUREADRET, {&result, nullptr, ArrayBack{target.entry, ignoreOverflow}});
        EXPECT_EQ(result, c.error) << "capacity " << c.capacity;
        // A refused reply leaves the element as it was.
        EXPECT_EQ(target.length(0), c.firstLength < 0 ? 3 : c.firstLength) << "capacity " << c.capacity;
        if (c.error == 0) {
            EXPECT_EQ(target.text(0), std::string("abc", c.firstLength));
            EXPECT_EQ(target.length(1), 0);
        } else {
            EXPECT_EQ(target.text(0), "old");
        }
    }
}

// An array with fewer elements than the menu has items grows to take them
// all; one with more keeps its size and its last elements become empty.
TEST_F(MenuStatements, ReplyGrowsAnArraySmallerThanTheMenu)
{
    registerProgramActionHandlers();
    for (int elements : {1, 4}) {
        StringArray target(elements);
        target.set(0, "old");
        SerializeArray items;
        std::string texts[] = {"one", "two", "three"};
        for (int i = 0; i < 3; i++) {
            SerializeObject item(reinterpret_cast<uint8_t*>(texts[i].data()), static_cast<int32_t>(texts[i].size()));
            items.setCopy(i, &item);
        }
        SerializeBuffer* reply = items.toBuffer();
        CallFunctionRemote(MENUREADRET, IN_RESP, {blobParam(reply->length, reply->data)});
        ZV_DELETE(reply);
        int32_t result = -1;
        bool ignoreOverflow = false;
        ReceiveRemoteReply(MENUREADRET, {&result, nullptr, ArrayBack{target.entry, ignoreOverflow}});
        EXPECT_EQ(result, 0);
        EXPECT_EQ(target.entry->currentDims[0], elements < 3 ? 3 : elements);
        EXPECT_EQ(target.text(0), "one");
        EXPECT_EQ(target.text(2), "three");
        if (elements > 3) {
            EXPECT_EQ(target.length(3), 0);
        }
    }
}

}  // namespace
