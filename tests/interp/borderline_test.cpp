// Tests of PRINT #n, BORDER.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/basic.h"
#include "core/dictentry.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "gui/terminalfixture.h"
#include "interp/printers.h"
#include "interp/run.h"
#include "link/remote.h"
#include "link/remoteactions.h"
#include "support/operandstack.h"
#include "support/testsupport.h"

namespace {

// The actions the screen side handles, in order.
std::vector<int> handled;
void recordAction(int action)
{
    handled.push_back(action);
}

class BorderLine : public TerminalTest {
protected:
    OperandStack operands;
    void SetUp() override
    {
        TerminalTest::SetUp();
        window(2, 2, 5, 20);
        unit.uftype = UFTYPE_WINDOW;
        unit.ufnbr = 3;
        unit.ufborder = 1;
        handled.clear();
        remoteHandlerObserver = recordAction;
    }
    void TearDown() override
    {
        remoteHandlerObserver = nullptr;
        TerminalTest::TearDown();
    }
    int border(const std::string& specification) { return printFieldsLine(&unit, counted(specification).data()); }
};

TEST_F(BorderLine, FramesOnBorderedWindowsOnly)
{
    struct Case { const char* text; int border, type, error; };
    const Case cases[] = {
        {"S", 1, UFTYPE_WINDOW, 0},
        {"dn", 1, UFTYPE_WINDOW, 0},   // lower case is the same frame
        {"Q", 1, UFTYPE_WINDOW, ERR_BORDER_SPEC},
        {"S", 0, UFTYPE_WINDOW, ERR_WRONG_FILE_KIND},
        {"S", 1, UFTYPE_DISPLAY, ERR_WRONG_FILE_KIND},
    };
    for (const Case& c : cases) {
        unit.ufborder = c.border;
        unit.uftype = c.type;
        handled.clear();
        EXPECT_EQ(border(c.text), c.error) << c.text;
        // A frame goes to the screen side as one screen action; a refused one sends nothing.
        const std::vector<int> sent = {SCREENACTIONCALL, SCREENACTIONRET};
        EXPECT_EQ(handled, c.error ? std::vector<int>{} : sent) << c.text;
    }
}

// Frame letters are upper-cased as ASCII whatever the locale: under a Latin-1
// one an accented small letter does not become the capital that starts a
// pair of frame characters.
TEST_F(BorderLine, FrameLettersAreAsciiUnderALatin1Locale)
{
    Latin1Locale latin1;
    ASSERT_TRUE(latin1.active());
    EXPECT_EQ(border("\xC9\xBC"), 0);
    EXPECT_EQ(border("\xE9\xBC"), ERR_BORDER_SPEC);
    EXPECT_EQ(border("d"), 0);
}

// The console's border sets the main window's title: the caption when the
// statement has one, else the border text.
TEST_F(BorderLine, TheConsoleTakesItAsTheTitle)
{
    unit.ufnbr = 0;
    unit.ufborder = 0;
    // A title message: the header, one blob length, the text and its NUL.
    auto titleBytes = [](const std::string& text) { return 24 + 4 + static_cast<int32_t>(text.size()) + 1; };
    int32_t before = remoteCallBytes[SCREENTITLE];
    EXPECT_EQ(border("not a frame"), 0);
    EXPECT_EQ(handled, std::vector<int>{SCREENTITLE});
    EXPECT_EQ(remoteCallBytes[SCREENTITLE] - before, titleBytes("not a frame"));

    dictEntry* caption = static_cast<dictEntry*>(ZV_CALLOC(1, inPlaceDataDictSize(10)));
    caption->flag = DE_STRING;
    caption->declaredLength = caption->currentLength = 10;
    memcpy(caption->inPlaceValue(), counted("Title").data(), 7);
    operands.hold(caption);
    before = remoteCallBytes[SCREENTITLE];
    EXPECT_EQ(border("not a frame"), 0);
    EXPECT_EQ(rpnDepth(), 0);
    EXPECT_EQ(remoteCallBytes[SCREENTITLE] - before, titleBytes("Title"));
    ZV_FREE(caption);
}

}  // namespace
