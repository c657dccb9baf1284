// applicationtest.h - a fixture with the framework running on the null
// back-end (or on the X server, for a test that asks for it): the platform
// set up, the application object with its window manager, and a pump that
// handles every queued event and message.
#pragma once

#include <vector>

#include "regcleantest.h"
#include "regclean/framework/application.h"
#include "regclean/framework/windowmanager.h"
#include "regclean/platform/window.h"

class ApplicationTest : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        ASSERT_TRUE(openPlatform(backend()));
        platform = new PlatformSetup;
        char program[] = "zvregclean";
        char* argv[] = {program, nullptr};
        application = new ZafApplicationObject(1, argv);
        manager = ZafWindowObject::windowManager;
    }
    void TearDown() override
    {
        delete application;
        delete platform;
        closePlatform();
        FrameworkTest::TearDown();
    }
    virtual Backend backend() const { return Backend::Null; }
    // Handles every queued event and message without waiting; seen gets the
    // type of each event, lastResult the window manager's last answer.
    void pump()
    {
        ZafEvent event;
        while (ZafWindowObject::eventManager->GetEvent(event, ZAF_QUEUE_NO_WAIT) == 0) {
            seen.push_back(event.type);
            lastResult = manager->HandleEvent(event);
        }
    }
    // A key pressed and released, with Shift and Control held round it as
    // asked, and every event it makes handled.
    void key(unsigned vk, bool shift = false, bool control = false)
    {
        if (shift)
            injectKey(VK_SHIFT, 0x2A, true);
        press(vk, control ? VK_CONTROL : 0u);
        if (shift)
            injectKey(VK_SHIFT, 0x2A, false);
        pump();
    }
    // A key pressed and released with a modifier key (VK_SHIFT, VK_CONTROL,
    // VK_MENU or none) held round it; nothing handled yet.
    static void press(unsigned vk, unsigned modifier = 0)
    {
        unsigned scanCode = modifier == VK_SHIFT ? 0x2A : modifier == VK_CONTROL ? 0x1D : 0x38;
        if (modifier)
            injectKey(modifier, scanCode, true);
        injectKey(vk, 0, true);
        injectKey(vk, 0, false);
        if (modifier)
            injectKey(modifier, scanCode, false);
    }
    // Alt+Space, which opens the focused window's system menu; nothing handled yet.
    static void altSpace()
    {
        injectKey(VK_MENU, 0x38, true);
        injectKey(VK_SPACE, 0x39, true);
        injectKey(VK_SPACE, 0x39, false);
        injectKey(VK_MENU, 0x38, false);
    }
    PlatformSetup* platform = nullptr;
    ZafApplicationObject* application = nullptr;
    ZafWindowManager* manager = nullptr;
    std::vector<int> seen;
    int lastResult = 0;
};
