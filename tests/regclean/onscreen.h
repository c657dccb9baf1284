// onscreen.h - a fixture that starts the framework on the null back-end:
// the platform set-up and the application object with its window manager,
// and the input a user gives (keys) handled through the event loop.
#pragma once

#include "regcleantest.h"
#include "regclean/framework/application.h"
#include "regclean/framework/windowmanager.h"
#include "regclean/platform/window.h"

class OnScreenTest : public FrameworkTest {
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
    PlatformSetup* platform = nullptr;
    ZafApplicationObject* application = nullptr;
    ZafWindowManager* manager = nullptr;
    int lastResult = 0;
};
