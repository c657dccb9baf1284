// The help tips on the null back-end: the mouse resting on an object opens
// its quick tip after the delay, below the mouse and inside the screen; a
// press, a key or leaving closes it; status tips stand in the tip object's
// text while the mouse is over an object; the two kinds can be switched off.
#include <string>

#include "applicationtest.h"
#include "regclean/framework/button.h"
#include "regclean/framework/display.h"
#include "regclean/framework/helptips.h"
#include "regclean/framework/text.h"
#include "regclean/framework/window.h"
#include "regclean/framework/windowmanager.h"
#include "regclean/platform/window.h"

namespace {

class HelpTips : public ApplicationTest {
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        tips = static_cast<ZafHelpTips*>(ZafWindowObject::eventManager->FindDevice("ZafHelpTips"));
        ASSERT_NE(tips, nullptr);
    }
    void wait(unsigned milliseconds)
    {
        advanceClock(milliseconds);
        pump();
    }
    void moveTo(int x, int y)
    {
        injectMouseMove(x, y);
        pump();
    }
    // A window at left, top with a button (quick and status tips), a text
    // field (quick tip) and a status field that shows the status tips.
    void build(int left = 10, int top = 10)
    {
        window = new ZafWindow(left, top, 400, 200);
        window->SetCoordinateKind(ZAF_PIXEL);
        window->AddDecorations("Tips");
        button = new ZafButton(10, 10, 100, 24, "Remove");
        button->SetCoordinateKind(ZAF_PIXEL);
        button->SetQuickTip("Removes the entries");
        button->SetStatusTip("Deletes the selected entries from the registry");
        window->Add(button);
        field = new ZafText(150, 10, 100, 40, new ZafStringData("text"));
        field->SetCoordinateKind(ZAF_PIXEL);
        field->SetQuickTip("Line one\nLine two, longer");
        window->Add(field);
        status = new ZafText(10, 150, 300, 24, new ZafStringData("Ready"));
        status->SetCoordinateKind(ZAF_PIXEL);
        window->Add(status);
        manager->Add(window);
        pump();
        ZafEvent choose(ZAF_EVENT_TIP_HIDE);
        choose.object = status;
        ZafWindowObject::eventManager->RouteToDevices(choose, ZAF_DEVICE_HELP_TIPS);
    }
    // A point inside an object, on the screen.
    static OSPoint inside(ZafWindowObject* object, int dx = 5, int dy = 5)
    {
        OSRect r = windowRect(object->OSHandle());
        return OSPoint{r.left + dx, r.top + dy};
    }
    ZafHelpTips* tips = nullptr;
    ZafWindow* window = nullptr;
    ZafButton* button = nullptr;
    ZafText* field = nullptr;
    ZafText* status = nullptr;
};

TEST_F(HelpTips, AQuickTipOpensAfterTheDelayBelowTheMouseAndALeaveClosesIt)
{
    build();
    OSPoint at = inside(button);
    moveTo(at.x, at.y);
    wait(400);
    EXPECT_FALSE(tips->Shown());
    wait(150);
    ASSERT_TRUE(tips->Shown());
    WindowHandle tip = tips->TipWindow();
    ASSERT_TRUE(isWindow(tip));
    EXPECT_TRUE(isWindowVisible(tip));
    EXPECT_EQ(className(tip), "ZafHelpTips");
    EXPECT_TRUE(windowLong(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(windowRect(tip).left, at.x);
    EXPECT_EQ(windowRect(tip).top, at.y + 16);
    EXPECT_EQ(activeWindow(), window->OSHandle(ZAF_OS_FRAME));
    // Leaving for the text field closes the tip; entered before the delay
    // ran out, the field's tip opens at once, 8 pixels below the mouse.
    OSPoint next = inside(field);
    moveTo(next.x, next.y);
    ASSERT_TRUE(tips->Shown());
    EXPECT_FALSE(isWindow(tip));
    EXPECT_EQ(windowRect(tips->TipWindow()).top, next.y + 8);
    // Two lines: the tip is taller than the button's.
    EXPECT_GT(windowRect(tips->TipWindow()).Height(), 20);
    // Out of every object, and the delay past: the next object waits again.
    OSPoint empty = inside(window, 300, 100);
    moveTo(empty.x, empty.y);
    EXPECT_FALSE(tips->Shown());
    wait(600);
    EXPECT_FALSE(tips->Armed());
    moveTo(at.x, at.y);
    EXPECT_FALSE(tips->Shown());
    wait(550);
    EXPECT_TRUE(tips->Shown());
}

TEST_F(HelpTips, AKeyOrAPressClosesTheTipAndEndsTipMode)
{
    build();
    for (bool press : {false, true}) {
        SCOPED_TRACE(press ? "press" : "key");
        OSPoint at = inside(button, 5 + press, 5);
        moveTo(at.x, at.y);
        wait(550);
        ASSERT_TRUE(tips->Shown());
        if (press) {
            injectMouseButton(VK_LBUTTON, true, at.x, at.y);
            injectMouseButton(VK_LBUTTON, false, at.x, at.y);
        } else {
            injectKey(VK_SHIFT, 0x2A, true);
            injectKey(VK_SHIFT, 0x2A, false);
        }
        pump();
        EXPECT_FALSE(tips->Shown());
        EXPECT_FALSE(ZafHelpTips::tipMode);
        wait(1000);
        EXPECT_FALSE(tips->Shown());
        OSPoint away = inside(window, 300, 100);
        moveTo(away.x, away.y);
        wait(600);
    }
}

TEST_F(HelpTips, ATipNearTheScreensEdgesStaysOnTheScreen)
{
    int width = systemMetric(SM_CXSCREEN), height = systemMetric(SM_CYSCREEN);
    build(width - 130, height - 240);
    OSPoint at = inside(button, 90, 20);
    moveTo(at.x, at.y);
    wait(550);
    ASSERT_TRUE(tips->Shown());
    ZafRegion r = tips->TipRegion();
    EXPECT_EQ(r.right, width - 1);
    EXPECT_LT(r.left, at.x);
    EXPECT_LE(r.bottom, height - 1);
    EXPECT_GT(r.right - r.left, 40);
}

TEST_F(HelpTips, StatusTipsStandInTheTipObjectsTextWhileTheMouseIsOver)
{
    build();
    OSPoint at = inside(button);
    moveTo(at.x, at.y);
    EXPECT_STREQ(status->Text(), "Deletes the selected entries from the registry");
    OSPoint empty = inside(window, 300, 100);
    moveTo(empty.x, empty.y);
    EXPECT_STREQ(status->Text(), "Ready");

    // Another tip object while the status tip shows: the old one gets its text back.
    moveTo(at.x, at.y);
    ZafEvent choose(ZAF_EVENT_TIP_HIDE);
    choose.object = field;
    ZafWindowObject::eventManager->RouteToDevices(choose, ZAF_DEVICE_HELP_TIPS);
    EXPECT_STREQ(status->Text(), "Ready");
    EXPECT_EQ(manager->TipObject(), field);
    EXPECT_STREQ(tips->SavedText(), "text");

    // A status text shown on request, and the saved one back without an object.
    ZafEvent show(ZAF_EVENT_SHOW_STATUS);
    show.object = button;
    ZafWindowObject::eventManager->RouteToDevices(show, ZAF_DEVICE_HELP_TIPS);
    EXPECT_STREQ(field->Text(), "Deletes the selected entries from the registry");
    show.object = nullptr;
    ZafWindowObject::eventManager->RouteToDevices(show, ZAF_DEVICE_HELP_TIPS);
    EXPECT_STREQ(field->Text(), "text");
}

TEST_F(HelpTips, EachKindCanBeShownAlone)
{
    build();
    OSPoint at = inside(button), empty = inside(window, 300, 100);
    tips->SetType(1);
    moveTo(at.x, at.y);
    wait(1000);
    EXPECT_FALSE(tips->Shown());
    EXPECT_EQ(tips->TipWindow(), nullptr);
    EXPECT_STREQ(status->Text(), "Deletes the selected entries from the registry");
    moveTo(empty.x, empty.y);
    wait(600);
    tips->SetType(0);
    moveTo(at.x, at.y);
    wait(550);
    EXPECT_TRUE(tips->Shown());
    EXPECT_STREQ(status->Text(), "Ready");
    moveTo(empty.x, empty.y);
    // Switched off, the device shows nothing.
    wait(600);
    ZafWindowObject::eventManager->SetDeviceState(ZAF_DEVICE_HELP_TIPS, ZAF_DEVICE_OFF);
    EXPECT_EQ(ZafWindowObject::eventManager->SetDeviceState(ZAF_DEVICE_HELP_TIPS, ZAF_DEVICE_QUERY), ZAF_DEVICE_OFF);
    tips->SetType(2);
    moveTo(at.x, at.y);
    wait(1000);
    EXPECT_FALSE(tips->Shown());
    EXPECT_STREQ(status->Text(), "Ready");
}

}   // namespace
