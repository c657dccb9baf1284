// nullbackend.cpp - the back-end without a display: a fixed virtual screen
// of 1024 x 768 pixels, input handed in by the inject functions, and a clock
// that moves only when it is advanced or when a wait has nothing but a
// timer to wait for.
#include "regclean/platform/backend.h"

namespace {

class NullBackend : public PlatformBackend {
public:
    OSRect screen() const override { return OSRect{0, 0, 1024, 768}; }
    uint32_t now() override { return clock; }
    bool wait(int timeout) override
    {
        if (timeout < 0)
            return false;
        clock += static_cast<uint32_t>(timeout);
        return true;
    }
    void advance(unsigned milliseconds) override { clock += milliseconds; }
    void warpPointer(int x, int y) override { injectMouseMove(x, y); }

private:
    // Not 0, so that a time of 0 is never a real one.
    uint32_t clock = 1000;
};

}   // namespace

PlatformBackend* makeNullBackend()
{
    return new NullBackend;
}
