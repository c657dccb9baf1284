// modaltest.h - the running framework with steps that a thread timer runs
// while a modal loop waits (to hand in input or look at the windows), and
// a click for the steps to hand in.
#pragma once

#include <functional>
#include <vector>

#include "applicationtest.h"

class ModalTest : public ApplicationTest {
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        steps().clear();
    }
    void TearDown() override
    {
        if (timer)
            killTimer(nullptr, timer);
        ApplicationTest::TearDown();
    }
    // Each step runs in its own tick of a thread timer, from inside whatever
    // loop takes the messages; the timer stops after the last.
    void schedule(std::vector<std::function<void()>> list, unsigned milliseconds = 10)
    {
        steps() = std::move(list);
        next() = 0;
        timer = setTimer(nullptr, 0, milliseconds, &tick);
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
    // A left click at the centre of a window.
    static void click(WindowHandle window)
    {
        OSRect r = windowRect(window);
        int x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
        injectMouseMove(x, y);
        injectMouseButton(VK_LBUTTON, true, x, y);
        injectMouseButton(VK_LBUTTON, false, x, y);
    }

    uintptr_t timer = 0;
};
