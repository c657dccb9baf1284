// applicationtest.h - a fixture with the window framework running: the
// platform open (the null back-end unless a test asks for X11), its set-up
// done and an application object with its window manager, plus the handing
// in of keys.
#pragma once

#include "regcleantest.h"
#include "regclean/framework/application.h"
#include "regclean/framework/windowmanager.h"
#include "regclean/platform/window.h"

class ApplicationTest : public FrameworkTest {
protected:
    explicit ApplicationTest(Backend backend = Backend::Null) : backend(backend) {}
    void SetUp() override
    {
        FrameworkTest::SetUp();
        ASSERT_TRUE(openPlatform(backend));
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
            manager->HandleEvent(event);
    }
    // A key pressed and released, with Shift and Control held as asked; then pump.
    void key(unsigned vk, bool shift = false, bool control = false)
    {
        if (shift)
            injectKey(VK_SHIFT, 0x2A, true);
        if (control)
            injectKey(VK_CONTROL, 0x1D, true);
        injectKey(vk, 0, true);
        injectKey(vk, 0, false);
        if (control)
            injectKey(VK_CONTROL, 0x1D, false);
        if (shift)
            injectKey(VK_SHIFT, 0x2A, false);
        pump();
    }
    Backend backend;
    PlatformSetup* platform = nullptr;
    ZafApplicationObject* application = nullptr;
    ZafWindowManager* manager = nullptr;
};
