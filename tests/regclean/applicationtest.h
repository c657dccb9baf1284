// applicationtest.h - a fixture with the framework running on the null
// back-end: the platform set up, the application object with its window
// manager, and a pump that handles every queued event and message.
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
    // A key pressed and released, with Shift held round it when asked, and
    // every event it makes handled.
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
    std::vector<int> seen;
    int lastResult = 0;
};
