// apptest.h - a fixture with the whole framework up on the null back-end
// (the platform set-up and the application object), and input that a
// thread timer hands in while a modal loop waits for it.
#pragma once

#include <functional>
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
        steps().clear();
    }
    void TearDown() override
    {
        if (timer)
            killTimer(nullptr, timer);
        delete application;
        delete platform;
        closePlatform();
        FrameworkTest::TearDown();
    }
    // Each step runs in its own tick of a 10 ms thread timer, from inside
    // whatever loop takes the messages; the timer stops after the last.
    void schedule(std::vector<std::function<void()>> list)
    {
        steps() = std::move(list);
        next() = 0;
        timer = setTimer(nullptr, 0, 10, &tick);
    }
    static void tick(WindowHandle, unsigned, uintptr_t id, uint32_t)
    {
        if (next() < steps().size())
            steps()[next()++]();
        if (next() >= steps().size())
            killTimer(nullptr, id);
    }
    static std::vector<std::function<void()>>& steps()
    {
        static std::vector<std::function<void()>> list;
        return list;
    }
    static size_t& next()
    {
        static size_t index = 0;
        return index;
    }
    // A key pressed and let go, with Alt held when asked.
    static void press(unsigned vk, bool alt = false)
    {
        if (alt)
            injectKey(VK_MENU, 0x38, true);
        injectKey(vk, 0, true);
        injectKey(vk, 0, false);
        if (alt)
            injectKey(VK_MENU, 0x38, false);
    }
    // A left click at the centre of a window.
    static void click(WindowHandle window)
    {
        OSRect r = windowRect(window);
        int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        injectMouseMove(x, y);
        injectMouseButton(VK_LBUTTON, true, x, y);
        injectMouseButton(VK_LBUTTON, false, x, y);
    }
    // Handles every queued event and message without waiting.
    void pump()
    {
        ZafEvent event;
        while (ZafWindowObject::eventManager->GetEvent(event, ZAF_QUEUE_NO_WAIT) == 0)
            manager->HandleEvent(event);
    }

    PlatformSetup* platform = nullptr;
    ZafApplicationObject* application = nullptr;
    ZafWindowManager* manager = nullptr;
    uintptr_t timer = 0;
};
