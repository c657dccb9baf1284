// Tests of PRINT #n, BORDER.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/basic.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "gui/terminalfixture.h"
#include "interp/printers.h"
#include "interp/run.h"
#include "support/testsupport.h"

namespace {

class BorderLine : public TerminalTest {
protected:
    uintptr_t operands[2] = {};
    StackArea saved;
    void SetUp() override
    {
        TerminalTest::SetUp();
        saved = rpnStack;
        rpnStack.start = rpnStack.base = reinterpret_cast<uint8_t*>(operands);
        rpnStack.next = rpnStack.base;
        rpnStack.end = rpnStack.base + sizeof(operands);
        window(2, 2, 5, 20);
        unit.uftype = UFTYPE_WINDOW;
        unit.ufnbr = 3;
        unit.ufborder = 1;
    }
    void TearDown() override
    {
        rpnStack = saved;
        TerminalTest::TearDown();
    }
    int border(const std::string& specification) { return printFieldsLine(&unit, counted(specification).data()); }
};

TEST_F(BorderLine, FramesOnBorderedWindowsOnly)
{
    EXPECT_EQ(border("S"), 0);
    EXPECT_EQ(border("dn"), 0);   // lower case is the same frame
    EXPECT_EQ(border("Q"), ERR_BORDER_SPEC);
    unit.ufborder = 0;
    EXPECT_EQ(border("S"), ERR_WRONG_FILE_KIND);
    unit.ufborder = 1;
    unit.uftype = UFTYPE_DISPLAY;
    EXPECT_EQ(border("S"), ERR_WRONG_FILE_KIND);
}

TEST_F(BorderLine, TheConsoleTakesItAsTheTitle)
{
    unit.ufnbr = 0;
    unit.ufborder = 0;
    dictEntry* caption = static_cast<dictEntry*>(ZV_CALLOC(1, inPlaceDataDictSize(10)));
    caption->flag = DE_STRING;
    caption->declaredLength = caption->currentLength = 10;
    memcpy(caption->inPlaceValue(), counted("Title").data(), 7);
    operands[0] = reinterpret_cast<uintptr_t>(caption);
    rpnStack.next = rpnStack.base + sizeof(uintptr_t);
    EXPECT_EQ(border("not a frame"), 0);
    EXPECT_EQ(rpnDepth(), 0);
    ZV_FREE(caption);
}

}  // namespace
