// eventloop.cpp - the runtime's event loop and its two event pumps.
#include "gui/toolkit/eventloop.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <wx/app.h>
#include <gtk/gtk.h>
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
// Whether the application object calls noteEventsQueued for every event
// queued in the process, and whether one was queued since the last poll
// that answered true (set from any thread).
bool queueingReported = false;
std::atomic<bool> eventsQueued{true};

// The connection to the X display: its socket, or -1 when the toolkit does
// not draw through X (then every poll dispatches). The functions are looked
// up in the toolkit already loaded, so no development files are needed.
int displayConnection()
{
    using GetDefault = void* (*)();
    using GetType = size_t (*)();
    using IsA = int (*)(void*, size_t);
    using XDisplay = void* (*)(void*);
    using Connection = int (*)(void*);
    auto getDefault = reinterpret_cast<GetDefault>(dlsym(RTLD_DEFAULT, "gdk_display_get_default"));
    auto x11Type = reinterpret_cast<GetType>(dlsym(RTLD_DEFAULT, "gdk_x11_display_get_type"));
    auto isA = reinterpret_cast<IsA>(dlsym(RTLD_DEFAULT, "g_type_check_instance_is_a"));
    auto xDisplay = reinterpret_cast<XDisplay>(dlsym(RTLD_DEFAULT, "gdk_x11_display_get_xdisplay"));
    auto connection = reinterpret_cast<Connection>(dlsym(RTLD_DEFAULT, "XConnectionNumber"));
    if (!getDefault || !x11Type || !isA || !xDisplay || !connection)
        return -1;
    void* display = getDefault();
    if (!display || !isA(display, x11Type()))
        return -1;
    void* x = xDisplay(display);
    return x ? connection(x) : -1;
}

// Marks events as possibly pending: a thread waits on the display
// connection and sets the mark as soon as something arrives there; it also
// sets it every 10 ms, for the toolkit's timers and idle work, which keep no
// socket of their own. The poll that takes the mark dispatches.
class EventWatcher {
public:
    // False when there is no X display to watch.
    bool start()
    {
        int fd = displayConnection();
        if (fd < 0 || pipe2(stopPipe, O_CLOEXEC) != 0)
            return false;
        connection = fd;
        stopping = false;
        mark.store(true);
        thread = std::thread([this] { watch(); });
        return true;
    }

    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wakeUp.notify_one();
        char byte = 0;
        ssize_t written = write(stopPipe[1], &byte, 1);
        (void)written;
        thread.join();
        close(stopPipe[0]);
        close(stopPipe[1]);
    }

    bool take()
    {
        if (!mark.load(std::memory_order_acquire))
            return false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            mark.store(false, std::memory_order_release);
        }
        wakeUp.notify_one();
        return true;
    }

private:
    static constexpr int TICK_MILLISECONDS = 10;

    void watch()
    {
        pollfd fds[2] = {{connection, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex);
                wakeUp.wait(lock, [this] { return stopping || !mark.load(std::memory_order_acquire); });
                if (stopping)
                    return;
            }
            poll(fds, 2, TICK_MILLISECONDS);
            if (fds[1].revents)
                return;
            mark.store(true, std::memory_order_release);
        }
    }

    int connection = -1;
    int stopPipe[2] = {-1, -1};
    std::atomic<bool> mark{true};
    bool stopping = false;
    std::mutex mutex;
    std::condition_variable wakeUp;
    std::thread thread;
};

// Made on the first poll with a loop active, ended with the loop. A process
// that exits with the loop still active leaves it running: a thread object
// destroyed at exit while its thread runs would end the process.
EventWatcher* watcher = nullptr;
enum { WATCH_NOT_STARTED, WATCH_RUNNING, WATCH_NONE } watchState = WATCH_NOT_STARTED;

void stopWatching()
{
    if (watchState == WATCH_RUNNING) {
        watcher->stop();
        delete watcher;
        watcher = nullptr;
    }
    watchState = WATCH_NOT_STARTED;
}

}  // namespace

namespace {

std::vector<EventTaker> eventTakers;
bool (*putOffEventsReady)() = nullptr;
void (*givePutOffEventsToToolkit)() = nullptr;

bool putOffEventsCanGoBack()
{
    return putOffEventsReady && putOffEventsReady();
}

void offerEvent(GdkEvent* event, gpointer)
{
    // By index: a taker added while one looks (from events it serves)
    // looks at this event too.
    for (size_t i = 0; i < eventTakers.size(); i++)
        if (eventTakers[i](event))
            return;
    gtk_main_do_event(event);
}

void putTakerInFront()
{
    if (!eventTakers.empty())
        gdk_event_handler_set(offerEvent, nullptr, nullptr);
}

}  // namespace

void takeEventsFirst(EventTaker taker)
{
    if (std::find(eventTakers.begin(), eventTakers.end(), taker) == eventTakers.end())
        eventTakers.push_back(taker);
    putTakerInFront();
}

void stopTakingEvents(EventTaker taker)
{
    eventTakers.erase(std::remove(eventTakers.begin(), eventTakers.end(), taker), eventTakers.end());
}

void givePutOffEventsBack(bool (*ready)(), void (*giveBack)())
{
    putOffEventsReady = ready;
    givePutOffEventsToToolkit = giveBack;
}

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
    stopWatching();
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
    putTakerInFront();
    // The events put off came before every event still pending.
    if (putOffEventsCanGoBack())
        givePutOffEventsToToolkit();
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

bool eventsMayBePending()
{
    if (!isEventLoopActive())
        return false;
    if (putOffEventsCanGoBack())
        return true;
    if (watchState == WATCH_NOT_STARTED) {
        watcher = new EventWatcher;
        watchState = watcher->start() ? WATCH_RUNNING : WATCH_NONE;
        if (watchState == WATCH_NONE) {
            delete watcher;
            watcher = nullptr;
        }
    }
    if (watchState == WATCH_NONE)
        return true;
    if (watcher->take())
        return true;
    // Events queued inside the process reach no socket. An application
    // object that reports its queueing spares the poll wx's locked look.
    if (!queueingReported)
        return wxTheApp->HasPendingEvents();
    if (!eventsQueued.load(std::memory_order_acquire))
        return false;
    eventsQueued.store(false, std::memory_order_release);
    return true;
}

void reportEventQueueing()
{
    queueingReported = true;
}

void noteEventsQueued()
{
    eventsQueued.store(true, std::memory_order_release);
}
