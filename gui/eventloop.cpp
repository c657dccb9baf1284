// eventloop.cpp - the runtime's event loop and its two event pumps.
#include "gui/eventloop.h"

#include <wx/app.h>
#include <wx/evtloop.h>

namespace {

// Made active but never run: the runtime pumps events itself.
class zvEventLoop : public wxGUIEventLoop {
public:
    ~zvEventLoop() override = default;
    // Only a running loop can be asked to exit.
    void ScheduleExit(int rc) override
    {
        if (IsRunning())
            wxGUIEventLoop::ScheduleExit(rc);
    }
};

bool eventLoopActive = false;

}  // namespace

wxEventLoopBase* createEventLoop()
{
    return new zvEventLoop;
}

void makeEventLoopActive(wxEventLoopBase* loop)
{
    wxEventLoopBase::SetActive(loop);
    eventLoopActive = true;
}

void deactivateEventLoop()
{
    eventLoopActive = false;
    wxEventLoopBase::SetActive(nullptr);
}

void activateEventLoop()
{
    static wxEventLoopBase* loop = nullptr;
    if (!loop)
        loop = createEventLoop();
    makeEventLoopActive(loop);
}

bool isEventLoopActive()
{
    return eventLoopActive && wxTheApp && wxEventLoopBase::GetActive();
}

void dispatchPendingEvents()
{
    if (!isEventLoopActive())
        return;
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop->Pending())
        loop->Dispatch();
    wxTheApp->ProcessPendingEvents();
}

void processEventsUntilIdle()
{
    if (!isEventLoopActive())
        return;
    do
        dispatchPendingEvents();
    while (wxTheApp->ProcessIdle());
}
