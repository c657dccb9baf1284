// The window object, windows, the window manager and the application
// object on the null back-end: registration, focus, navigation, default
// buttons, hot keys, the close path and the first sizing, checked by the
// events objects receive and the state they end in.
#include <string>
#include <vector>

#include "regcleantest.h"
#include "regclean/cleanup/cleanup.h"
#include "regclean/framework/application.h"
#include "regclean/framework/button.h"
#include "regclean/framework/decoration.h"
#include "regclean/framework/display.h"
#include "regclean/framework/window.h"
#include "regclean/framework/windowmanager.h"
#include "regclean/platform/window.h"

namespace {

std::vector<std::string> eventLog;

// A window object with a window of its own that writes down the focus
// events it gets and answers a hot key.
class Probe : public ZafWindowObject {
public:
    Probe(const char* name, int left, int top, int width, int height, char hotKey = 0)
        : ZafWindowObject(left, top, width, height), hotKey(hotKey)
    {
        SetStringID(name);
    }
    int HandleEvent(const ZafEvent& event) override
    {
        switch (event.type) {
        case ZAF_EVENT_GAIN_FOCUS: eventLog.push_back(std::string(StringID()) + " gain"); break;
        case ZAF_EVENT_LOSE_FOCUS: eventLog.push_back(std::string(StringID()) + " lose"); break;
        case L_SELECT: eventLog.push_back(std::string(StringID()) + " select"); return L_SELECT;
        case ZAF_EVENT_HOT_KEY:
            if (hotKey && event.key.value == hotKey) {
                eventLog.push_back(std::string(StringID()) + " hot key");
                return 0;
            }
            return ZAF_EVENT_UNKNOWN;
        }
        return ZafWindowObject::HandleEvent(event);
    }
    char hotKey;
};

class Windows : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        ASSERT_TRUE(openPlatform(Backend::Null));
        platform = new PlatformSetup;
        char program[] = "zvregclean";
        char* argv[] = {program, nullptr};
        application = new ZafApplicationObject(1, argv);
        manager = ZafWindowObject::windowManager;
        eventLog.clear();
    }
    void TearDown() override
    {
        delete application;
        delete platform;
        closePlatform();
        FrameworkTest::TearDown();
    }
    // Handles every queued event and message without waiting.
    void pump()
    {
        ZafEvent event;
        while (ZafWindowObject::eventManager->GetEvent(event, ZAF_QUEUE_NO_WAIT) == 0)
            lastResult = manager->HandleEvent(event);
    }
    void key(unsigned vk, bool shift = false)
    {
        if (shift)
            injectKey(VK_SHIFT, 0x2A, true);
        injectKey(vk, 0, true);
        injectKey(vk, 0, false);
        if (shift)
            injectKey(VK_SHIFT, 0x2A, false);
        pump();
    }
    ZafWindow* windowWithProbes(std::vector<Probe*>& probes)
    {
        ZafWindow* window = new ZafWindow(10, 10, 300, 200);
        window->SetCoordinateKind(ZAF_PIXEL);
        window->AddDecorations("Probes");
        // Two rows: a b c on top, d e below (e under b and c).
        const int regions[][4] = {{10, 10, 50, 20}, {100, 10, 50, 20}, {200, 10, 50, 20}, {10, 60, 50, 20},
                                  {120, 60, 100, 20}};
        const char* names[] = {"a", "b", "c", "d", "e"};
        for (int i = 0; i < 5; i++) {
            Probe* p = new Probe(names[i], regions[i][0], regions[i][1], regions[i][2], regions[i][3], 'A' + i);
            p->SetCoordinateKind(ZAF_PIXEL);
            probes.push_back(p);
            window->Add(p);
        }
        return window;
    }
    static std::string focused(ZafWindow* window)
    {
        ZafWindowObject* f = window->FocusObject();
        return f && f->StringID() ? f->StringID() : "";
    }
    PlatformSetup* platform = nullptr;
    ZafApplicationObject* application = nullptr;
    ZafWindowManager* manager = nullptr;
    int lastResult = 0;
};

TEST_F(Windows, FirstSizingGivesTheClientSizeAsked)
{
    ZafWindow* window = new ZafWindow(20, 30, 450, 350);
    window->SetCoordinateKind(ZAF_PIXEL);
    window->AddDecorations("Sized");
    manager->Add(window);
    pump();
    OSRect client = clientRect(window->ScreenID());
    EXPECT_EQ(client.Width(), 450);
    EXPECT_EQ(client.Height(), 350);
    EXPECT_FALSE(window->FirstSizingPending());
    EXPECT_EQ(window->ClientRegion().Width(), 450);
    EXPECT_EQ(window->ClientRegion().Height(), 350);
    char title[64] = {};
    windowText(window->OSHandle(2), title, sizeof title);
    EXPECT_STREQ(title, "Sized");
}

}   // namespace

namespace {

TEST_F(Windows, AltF4ClosesTheWindowAndControlReturnsNoWindows)
{
    ZafWindow* window = new ZafWindow(20, 30, 200, 100);
    window->SetCoordinateKind(ZAF_PIXEL);
    window->AddDecorations("Closing");
    manager->Add(window);
    pump();
    injectKey(VK_MENU, 0x38, true);
    injectKey(VK_F4, 0x3E, true);
    injectKey(VK_F4, 0x3E, false);
    injectKey(VK_MENU, 0x38, false);
    EXPECT_EQ(application->Control(0), ZAF_EVENT_NO_WINDOWS);
    EXPECT_EQ(manager->First(), nullptr);
}

}   // namespace
