// Buttons of every kind in a framework window on an X server (run under its
// own xvfb-run, since it types keys): push, default push, flat, check box and
// radio buttons drawn by the control, an owner-drawn toggle and check box,
// and an icon. xdotool clicks them and types Space, Tab and Enter; the states
// and the values sent follow, and a screenshot taken with ImageMagick's
// import shows exactly what the window drew (kept as a PNG when a check fails).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "regclean/framework/application.h"
#include "regclean/framework/button.h"
#include "regclean/framework/display.h"
#include "regclean/framework/icon.h"
#include "regclean/framework/window.h"
#include "regclean/framework/windowmanager.h"
#include "regclean/platform/draw.h"
#include "regclean/platform/window.h"
#include "x11shot.h"

namespace {

std::vector<int> seen;

class ButtonsOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform = new PlatformSetup;
        ASSERT_TRUE(platform->Ready());
        char program[] = "zvregclean";
        char* argv[] = {program, nullptr};
        application = new ZafApplicationObject(1, argv);
        manager = ZafWindowObject::windowManager;
        seen.clear();
    }
    void TearDown() override
    {
        if (HasFailure())
            run("import -window root " + std::string(ZV_SHOT_DIR) + "/regclean_buttons_failure.png");
        delete application;
        delete platform;
    }
    // Handles events and messages until the condition holds or five seconds pass.
    template <typename Condition>
    bool pumpUntil(Condition done)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            ZafEvent event;
            while (ZafWindowObject::eventManager->GetEvent(event, ZAF_QUEUE_NO_WAIT) == 0) {
                seen.push_back(event.type);
                manager->HandleEvent(event);
            }
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    void settle(int milliseconds = 300)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        pumpUntil([&] { return std::chrono::steady_clock::now() > until; });
    }
    static void click(ZafWindowObject* object, int x = 5, int y = 5)
    {
        OSPoint p = clientToScreen(object->ScreenID(), OSPoint{x, y});
        run("xdotool mousemove --sync " + std::to_string(p.x) + " " + std::to_string(p.y) + " click 1");
    }
    static bool sent(int value)
    {
        for (int t : seen)
            if (t == value)
                return true;
        return false;
    }
    PlatformSetup* platform = nullptr;
    ZafApplicationObject* application = nullptr;
    ZafWindowManager* manager = nullptr;
};

ZafButton* make(ZafWindow* window, int left, int top, int width, int height, const char* text, int type = ZAF_PUSH_BUTTON)
{
    auto* button = new ZafButton(left, top, width, height, text, nullptr, type);
    button->SetCoordinateKind(ZAF_PIXEL);
    if (type == ZAF_CHECK_BOX || type == ZAF_RADIO_BUTTON)
        button->SetToggling(true);
    window->Add(button);
    return button;
}

TEST_F(ButtonsOnX11, EachKindAnswersClicksAndKeysAndShowsOnTheScreen)
{
    std::string title = "Regclean buttons " + std::to_string(getpid());
    auto* window = new ZafWindow(100, 100, 380, 200);
    window->SetCoordinateKind(ZAF_PIXEL);
    window->SetSelectionType(1);
    window->AddDecorations(title.c_str());
    ZafButton* push = make(window, 10, 10, 90, 19, "Push");
    push->SetValue(-4600);
    push->SetSendValueOnSelect(true);
    ZafButton* byDefault = make(window, 110, 10, 90, 19, "Default");
    byDefault->SetValue(-4601);
    byDefault->SetSendValueOnSelect(true);
    byDefault->SetMayBeDefault(true);
    ZafButton* flat = make(window, 210, 10, 90, 19, "Flat", ZAF_FLAT_BUTTON);
    ZafButton* check = make(window, 10, 50, 120, 20, "Check", ZAF_CHECK_BOX);
    check->SetHorizontalAlign(0);
    ZafButton* radio = make(window, 10, 80, 120, 20, "Radio", ZAF_RADIO_BUTTON);
    radio->SetHorizontalAlign(0);
    ZafButton* toggle = make(window, 150, 50, 90, 24, "Toggle");
    toggle->SetToggling(true);
    ZafButton* stacked = make(window, 260, 50, 100, 40, "Stacked", ZAF_CHECK_BOX);
    auto* icon = new ZafIcon(170, 100, new ZafStringData("Hand"));
    icon->SetCoordinateKind(ZAF_PIXEL);
    icon->SetSystemImage(3);
    window->Add(icon);
    window->SetDefaultButton(byDefault, true);
    manager->Add(window);
    std::string id = run("xdotool search --sync --onlyvisible --name '" + title + "'");
    ASSERT_FALSE(id.empty()) << "xdotool did not find the window";
    ASSERT_TRUE(pumpUntil([&] { return run("xdotool getwindowfocus") == id; }));
    settle();
    // Drawn by the control or here, as each kind asks.
    auto kind = [](ZafButton* b) { return windowLong(b->ScreenID(), GWL_STYLE) & BS_TYPEMASK; };
    EXPECT_EQ(kind(push), static_cast<intptr_t>(BS_PUSHBUTTON));
    EXPECT_EQ(kind(byDefault), static_cast<intptr_t>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(kind(check), static_cast<intptr_t>(BS_CHECKBOX));
    EXPECT_EQ(kind(radio), static_cast<intptr_t>(BS_RADIOBUTTON));
    EXPECT_EQ(kind(toggle), static_cast<intptr_t>(BS_OWNERDRAW));
    EXPECT_EQ(kind(stacked), static_cast<intptr_t>(BS_OWNERDRAW));
    EXPECT_EQ(kind(flat), static_cast<intptr_t>(BS_PUSHBUTTON));

    Screenshot before = screenshot();
    click(check);
    EXPECT_TRUE(pumpUntil([&] { return check->Selected(); })) << "the check box was not checked";
    click(stacked, 50, 5);
    EXPECT_TRUE(pumpUntil([&] { return stacked->Selected(); }));
    click(toggle);
    EXPECT_TRUE(pumpUntil([&] { return toggle->Selected() && toggle->Depressed(); }));
    click(push);
    EXPECT_TRUE(pumpUntil([&] { return sent(-4600); })) << "the push button sent nothing";
    click(radio);
    EXPECT_TRUE(pumpUntil([&] { return radio->Selected(); }));
    // Space on the focused radio button selects it again (clearing it); Enter
    // on it goes to the default button.
    run("xdotool key --delay 50 space");
    EXPECT_TRUE(pumpUntil([&] { return !radio->Selected(); })) << "Space did not select";
    run("xdotool key --delay 50 Return");
    EXPECT_TRUE(pumpUntil([&] { return sent(-4601); })) << "Enter did not reach the default button";
    // Tab from the radio button reaches the owner-drawn toggle; Space releases it.
    ZafWindowObject* next = nullptr;
    run("xdotool key --delay 50 Tab");
    EXPECT_TRUE(pumpUntil([&] { return (next = window->FocusObject()) == toggle; }))
        << (next && next->StringID() ? next->StringID() : "none");
    run("xdotool key --delay 50 space");
    EXPECT_TRUE(pumpUntil([&] { return !toggle->Selected() && !toggle->Depressed(); }));
    run("xdotool mousemove 5 5");
    settle();

    // The screen shows what the window drew, pixel for pixel.
    Screenshot shot = screenshot();
    ASSERT_TRUE(wholeDisplay(shot)) << "import gave no picture of the whole display";
    WindowHandle client = window->ScreenID();
    OSRect area = clientRect(client);
    OSPoint origin = clientToScreen(client, OSPoint{0, 0});
    DCHandle dc = windowDC(client);
    int differing = 0;
    for (int y = 0; y < area.bottom; y++)
        for (int x = 0; x < area.right; x++)
            if (getPixel(dc, x, y) != shot.color(origin.x + x, origin.y + y))
                differing++;
    releaseDC(client, dc);
    EXPECT_EQ(differing, 0);
    // The check boxes now show their marks: their pictures changed.
    auto changed = [&](ZafButton* b) {
        OSRect r = clientRect(b->ScreenID());
        OSPoint at = clientToScreen(b->ScreenID(), OSPoint{0, 0});
        int n = 0;
        for (int y = 0; y < r.bottom; y++)
            for (int x = 0; x < r.right; x++)
                n += before.color(at.x + x, at.y + y) != shot.color(at.x + x, at.y + y);
        return n;
    };
    EXPECT_GT(changed(check), 5);
    EXPECT_GT(changed(stacked), 5);
    // Its caption, below the box, is drawn in black after the focus left it.
    OSRect box = clientRect(stacked->ScreenID());
    OSPoint corner = clientToScreen(stacked->ScreenID(), OSPoint{0, 0});
    int black = 0;
    for (int y = 17; y < box.bottom; y++)
        for (int x = 0; x < box.right; x++)
            black += shot.color(corner.x + x, corner.y + y) == makeRGB(0, 0, 0);
    EXPECT_GT(black, 20);
    // The icon's hand: red inside, on the window's face.
    OSPoint hand = clientToScreen(icon->ScreenID(), OSPoint{0, 0});
    int iconLeft = (icon->PlacedRegion().Width() - 32) / 2;
    EXPECT_EQ(shot.color(hand.x + iconLeft + 5, hand.y + 15), makeRGB(255, 0, 0));
    EXPECT_EQ(shot.color(hand.x + iconLeft + 15, hand.y + 15), makeRGB(255, 255, 255));
}

}   // namespace
