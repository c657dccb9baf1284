// The system's BUTTON class on the null back-end: the check and pushed
// states and their messages, clicks by mouse and Space told to the parent
// with WM_COMMAND, a press dragged off the button, owner-drawn buttons
// asking their parent with WM_DRAWITEM, check boxes asking for their colours,
// and what the control draws.
#include <string>
#include <vector>

#include "regcleantest.h"
#include "regclean/platform/draw.h"
#include "regclean/platform/window.h"

namespace {

struct Heard {
    unsigned message;
    unsigned code;          // BN_ code, or the item action
    unsigned state;         // the item state
    WindowHandle control;
};
std::vector<Heard> heard;
GdiHandle answerBrush = nullptr;

LResult parentProc(WindowHandle w, unsigned m, WParam wp, LParam lp)
{
    switch (m) {
    case WM_COMMAND:
        heard.push_back({m, static_cast<unsigned>(wp >> 16), static_cast<unsigned>(wp & 0xFFFF),
                         reinterpret_cast<WindowHandle>(lp)});
        return 0;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DrawItemStruct*>(lp);
        heard.push_back({m, item->itemAction, item->itemState, item->hwndItem});
        // Draws a mark so that the test sees the context was the control's.
        setPixel(item->hDC, 0, 0, makeRGB(255, 0, 255));
        return 1;
    }
    case WM_CTLCOLORBTN:
        heard.push_back({m, 0, 0, reinterpret_cast<WindowHandle>(lp)});
        return reinterpret_cast<LResult>(answerBrush);
    }
    return defWindowProc(w, m, wp, lp);
}

class ButtonClass : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        ASSERT_TRUE(openPlatform(Backend::Null));
        ASSERT_TRUE(registerClass("Parent", 0, parentProc, loadCursor(IDC_ARROW)));
        parent = createWindow(0, "Parent", "Parent", WS_POPUP | WS_VISIBLE, 100, 100, 400, 300, nullptr, 0);
        ASSERT_NE(parent, nullptr);
        heard.clear();
        answerBrush = createSolidBrush(makeRGB(255, 255, 0));
    }
    void TearDown() override
    {
        closePlatform();
        deleteObject(answerBrush);
        FrameworkTest::TearDown();
    }
    WindowHandle button(uint32_t kind, int x, int y, const char* text, intptr_t id)
    {
        return createWindow(0, "BUTTON", text, WS_CHILD | WS_VISIBLE | kind, x, y, 100, 24, parent, id);
    }
    static void pump()
    {
        OSMessage m;
        while (peekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            translateMessage(&m);
            dispatchMessage(&m);
        }
    }
    static void press(WindowHandle w, int dx = 0, int dy = 0)
    {
        advanceClock(1000);
        OSPoint p = clientToScreen(w, OSPoint{5, 5});
        injectMouseButton(VK_LBUTTON, true, p.x, p.y);
        pump();
        if (dx || dy) {
            injectMouseMove(p.x + dx, p.y + dy);
            pump();
        }
        injectMouseButton(VK_LBUTTON, false, p.x + dx, p.y + dy);
        pump();
    }
    static size_t count(unsigned message)
    {
        size_t n = 0;
        for (const Heard& h : heard)
            n += h.message == message;
        return n;
    }
    WindowHandle parent = nullptr;
};

TEST_F(ButtonClass, StatesAndClicks)
{
    WindowHandle push = button(BS_PUSHBUTTON, 10, 10, "&Push", 7);
    WindowHandle check = button(BS_AUTOCHECKBOX, 10, 50, "Check", 8);
    WindowHandle radio = button(BS_AUTORADIOBUTTON, 10, 90, "Radio", 9);
    WindowHandle manual = button(BS_CHECKBOX, 10, 130, "Manual", 10);
    pump();
    press(push);
    ASSERT_EQ(count(WM_COMMAND), 1u);
    EXPECT_EQ(heard.back().code, BN_CLICKED);
    EXPECT_EQ(heard.back().state, 7u);
    EXPECT_EQ(heard.back().control, push);
    EXPECT_EQ(focusWindow(), push);
    // A press taken off the button before the release is no click.
    press(push, 200, 0);
    EXPECT_EQ(count(WM_COMMAND), 1u);
    EXPECT_EQ(sendMessage(push, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    // Automatic check boxes flip, automatic radio buttons check; others leave it to the program.
    press(check);
    EXPECT_EQ(sendMessage(check, BM_GETCHECK, 0, 0), static_cast<LResult>(BST_CHECKED));
    press(check);
    EXPECT_EQ(sendMessage(check, BM_GETCHECK, 0, 0), static_cast<LResult>(BST_UNCHECKED));
    press(radio);
    press(radio);
    EXPECT_EQ(sendMessage(radio, BM_GETCHECK, 0, 0), static_cast<LResult>(BST_CHECKED));
    press(manual);
    EXPECT_EQ(sendMessage(manual, BM_GETCHECK, 0, 0), static_cast<LResult>(BST_UNCHECKED));
    sendMessage(manual, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(sendMessage(manual, BM_GETSTATE, 0, 0) & BST_CHECKED, static_cast<LResult>(BST_CHECKED));
    EXPECT_EQ(count(WM_COMMAND), 6u);
    // Space down pushes the focused button, Space up clicks it.
    setFocus(push);
    injectKey(VK_SPACE, 0x39, true);
    pump();
    EXPECT_EQ(sendMessage(push, BM_GETSTATE, 0, 0) & (BST_PUSHED | BST_FOCUS), static_cast<LResult>(BST_PUSHED | BST_FOCUS));
    injectKey(VK_SPACE, 0x39, false);
    pump();
    EXPECT_EQ(count(WM_COMMAND), 7u);
    EXPECT_EQ(heard.back().control, push);
    // The style's kind can change; the rest of the style stays.
    sendMessage(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
    intptr_t style = windowLong(push, GWL_STYLE);
    EXPECT_EQ(style & BS_TYPEMASK, static_cast<intptr_t>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(style & WS_CHILD, static_cast<intptr_t>(WS_CHILD));
}

TEST_F(ButtonClass, OwnerDrawnButtonsAskTheirParentToDraw)
{
    WindowHandle owned = button(BS_OWNERDRAW, 10, 10, "Owned", 3);
    pump();
    ASSERT_GE(count(WM_DRAWITEM), 1u);
    EXPECT_EQ(heard.back().code, ODA_DRAWENTIRE);
    EXPECT_EQ(heard.back().control, owned);
    DCHandle dc = windowDC(owned);
    EXPECT_EQ(getPixel(dc, 0, 0), makeRGB(255, 0, 255));
    releaseDC(owned, dc);
    heard.clear();
    advanceClock(1000);
    OSPoint p = clientToScreen(owned, OSPoint{5, 5});
    injectMouseButton(VK_LBUTTON, true, p.x, p.y);
    pump();
    // The focus, then the press: each drawn as its own action.
    std::vector<std::pair<unsigned, unsigned>> actions;
    for (const Heard& h : heard)
        if (h.message == WM_DRAWITEM)
            actions.emplace_back(h.code, h.state & (ODS_SELECTED | ODS_FOCUS));
    EXPECT_EQ(actions, (std::vector<std::pair<unsigned, unsigned>>{{ODA_FOCUS, ODS_FOCUS},
                                                                   {ODA_SELECT, ODS_SELECTED | ODS_FOCUS}}));
    heard.clear();
    injectMouseButton(VK_LBUTTON, false, p.x, p.y);
    pump();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].message, static_cast<unsigned>(WM_DRAWITEM));
    EXPECT_EQ(heard[0].code, ODA_SELECT);
    EXPECT_EQ(heard[0].state & ODS_SELECTED, 0u);
    EXPECT_EQ(heard[1].message, static_cast<unsigned>(WM_COMMAND));
    // A disabled button says so.
    enableWindow(owned, false);
    heard.clear();
    pump();
    ASSERT_GE(count(WM_DRAWITEM), 1u);
    EXPECT_EQ(heard.back().state & ODS_DISABLED, ODS_DISABLED);
}

TEST_F(ButtonClass, DrawnControlsAndTheColoursTheyAskFor)
{
    WindowHandle check = button(BS_CHECKBOX, 10, 10, "Check", 1);
    WindowHandle push = button(BS_PUSHBUTTON, 10, 50, "Push", 2);
    pump();
    // A check box paints its background with the brush its parent answers.
    ASSERT_GE(count(WM_CTLCOLORBTN), 1u);
    EXPECT_EQ(heard.back().control, check);
    DCHandle dc = windowDC(check);
    EXPECT_EQ(getPixel(dc, 99, 1), makeRGB(255, 255, 0));
    // The box: a sunken edge around a white square, the mark in black once checked.
    int top = (24 - 13) / 2;
    EXPECT_EQ(getPixel(dc, 0, top), sysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(getPixel(dc, 6, top + 6), sysColor(COLOR_WINDOW));
    releaseDC(check, dc);
    sendMessage(check, BM_SETCHECK, BST_CHECKED, 0);
    pump();
    dc = windowDC(check);
    int black = 0;
    for (int y = top + 2; y < top + 11; y++)
        for (int x = 2; x < 11; x++)
            black += getPixel(dc, x, y) == makeRGB(0, 0, 0);
    EXPECT_GE(black, 15);
    releaseDC(check, dc);
    // A push button: face colour, raised edge (white above, black below), and its text.
    dc = windowDC(push);
    EXPECT_EQ(getPixel(dc, 50, 2), sysColor(COLOR_BTNFACE));
    EXPECT_EQ(getPixel(dc, 50, 0), sysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(getPixel(dc, 50, 23), sysColor(COLOR_3DDKSHADOW));
    int text = 0;
    for (int y = 4; y < 20; y++)
        for (int x = 20; x < 80; x++)
            text += getPixel(dc, x, y) == sysColor(COLOR_BTNTEXT);
    EXPECT_GT(text, 20);
    releaseDC(push, dc);
    // Pressed in, the edge turns over.
    sendMessage(push, BM_SETSTATE, 1, 0);
    dc = windowDC(push);
    EXPECT_EQ(getPixel(dc, 50, 0), sysColor(COLOR_3DDKSHADOW));
    releaseDC(push, dc);
}

}   // namespace
