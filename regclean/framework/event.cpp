// event.cpp - event records, the pool they are queued in and the event
// manager that reads operating-system messages, polls its devices and hands
// the events out one at a time.
#include "regclean/framework/event.h"

#include <cstring>
#include <new>

#include "regclean/framework/device.h"
#include "regclean/framework/display.h"

// Classifies events, stores them in a fixed pool of records and runs the event manager around that
// pool. GetEvent moves operating-system messages into the pool through PutEvent, polls the
// devices, which may queue events of their own, and then copies one record out. Devices form the
// manager's own list, ordered by type, and are told through HandleEvent when they are installed,
// removed or given a state.
int32_t ZafEvent::ClassifyEvent(int32_t code) const
{
    if (type == ZAF_EVENT_OS) {
        unsigned m = osEvent.message;
        if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP)
            return ZAF_EVENT_KEY;
        // The ranges run from the move message through the double click of the middle button; the
        // wheel message lies just past the first and is not matched.
        if ((m >= WM_MOUSEMOVE && m <= WM_MOUSEMOVE + 9) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMOUSEMOVE + 9))
            return ZAF_EVENT_MOUSE;
    } else if (type == ZAF_EVENT_KEY || type == ZAF_EVENT_MOUSE) {
        return type;
    }
    // Either the type or the code may match, and the negative range is tested first: type 200 with
    // code -5 gives -2999. A type of -3000 with code 0 lies outside both ranges and gives 0.
    auto inRange = [&](int32_t low, int32_t high) {
        return (type >= low && type <= high) || (code >= low && code <= high);
    };
    if (inRange(-2999, -1))
        return -2999;
    if (inRange(100, 9999))
        return 100;
    return 0;
}

// ---- the pool ----

ZafEventPool::ZafEventPool(int count) : ZafElementPool(count)
{
    elements = count > 0 ? new (std::nothrow) ZafEventElement[count] : nullptr;
    // With capacity 0 the free list stays empty, so PutEvent answers false instead of reaching for
    // a missing array.
    if (!elements)
        capacity = 0;
    for (int i = 0; i < capacity; i++)
        AddFree(&elements[i]);
}

ZafEventPool::~ZafEventPool()
{
    // The pool's own destruction only forgets the lists; the array goes here.
    delete[] elements;
}

// ---- the event manager ----

namespace {

int compareDevices(ZafElement* a, ZafElement* b)
{
    // Negative when a comes first: keyboard 10 against mouse 30 gives -20.
    return static_cast<ZafDevice*>(a)->DeviceType() - static_cast<ZafDevice*>(b)->DeviceType();
}

}   // namespace

ZafEventQueue::ZafEventQueue(int count) : ZafElementList(compareDevices), pool(new ZafEventPool(count))
{
    if (!ZafDevice::display)
        ZafDevice::display = zafDisplay;
    if (!ZafDevice::eventManager)
        ZafDevice::eventManager = this;
}

ZafEventQueue::~ZafEventQueue()
{
    ZafEvent removed(ZAF_DEVICE_REMOVED);
    // The devices are told while the display, the event manager pointer and the pool still exist.
    for (ZafElement* d = First(); d; d = d->Next())
        static_cast<ZafDevice*>(d)->HandleEvent(removed);
    ZafDevice::display = nullptr;
    ZafDevice::eventManager = nullptr;
    delete pool;
    pool = nullptr;
    // The list's own destruction deletes the devices.
}

int ZafEventQueue::RouteToDevices(const ZafEvent& event, int32_t deviceType)
{
    // The answer of the last matching device wins; this value remains when none matches.
    int answer = ZAF_EVENT_UNKNOWN;
    for (ZafElement* e = First(); e; e = e->Next()) {
        ZafDevice* device = static_cast<ZafDevice*>(e);
        if (deviceType == ZAF_DEVICE_ALL || device->DeviceType() == deviceType)
            answer = device->HandleEvent(event);
    }
    return answer;
}

int ZafEventQueue::GetEvent(ZafEvent& event, unsigned flags)
{
    for (;;) {
        if (!(flags & ZAF_QUEUE_NO_POLL)) {
            OSMessage message;
            bool waiting = peekMessage(&message, nullptr, 0, 0, PM_NOREMOVE);
            bool empty = pool->First() == nullptr;
            // A message is fetched only when a record is free for it. With none waiting,
            // getMessage blocks, so that is allowed only when nothing is queued and the caller
            // accepts a wait. With ZAF_QUEUE_KEEP nothing more is read while an event is queued,
            // so repeated looks do not fill the pool.
            if (pool->FreeCount() > 0 && (waiting || (empty && !(flags & ZAF_QUEUE_NO_WAIT)))
                && (!(flags & ZAF_QUEUE_KEEP) || empty)) {
                // A quit message is queued like any other.
                getMessage(&message, nullptr, 0, 0);
                // The message goes in at the end that is read below, so it comes out ahead of
                // events already queued unless a device's Poll puts another there.
                PutEvent(ZafEvent(ZAF_EVENT_OS, message), flags & ZAF_QUEUE_END);
            }
            for (ZafElement* d = First(); d; d = d->Next())
                static_cast<ZafDevice*>(d)->Poll();
        }
        ZafElement* taken = (flags & ZAF_QUEUE_END) ? pool->Last() : pool->First();
        if (taken) {
            event = static_cast<ZafEventElement*>(taken)->event;
            // The caller has its own copy by now; the freed record may be overwritten by a later
            // PutEvent.
            if (!(flags & ZAF_QUEUE_KEEP))
                pool->Subtract(taken);
            return 0;
        }
        if (flags & ZAF_QUEUE_NO_WAIT) {
            event.type = ZAF_EVENT_NONE;
            return ZAF_EVENT_UNKNOWN;
        }
    }
}

ZafDevice* ZafEventQueue::FindDevice(const char* name)
{
    for (ZafElement* d = First(); d; d = d->Next())
        if (name && d->StringID() && strcmp(d->StringID(), name) == 0)
            return static_cast<ZafDevice*>(d);
    return nullptr;
}

ZafDevice* ZafEventQueue::FindDeviceByID(ZafNumberID id)
{
    for (ZafElement* d = First(); d; d = d->Next())
        if (d->NumericID() == id)
            return static_cast<ZafDevice*>(d);
    return nullptr;
}

bool ZafEventQueue::PutEvent(const ZafEvent& event, unsigned flags)
{
    // Without ZAF_QUEUE_END the event goes to the head: with A, B queued, C gives C, A, B, and a
    // plain GetEvent takes C next. With the flag it gives A, B, C.
    ZafElement* element = pool->Add((flags & ZAF_QUEUE_END) ? nullptr : pool->First());
    if (!element)
        return false;
    static_cast<ZafEventElement*>(element)->event = event;
    return true;
}

ZafDevice* ZafEventQueue::AddDevice(ZafDevice* device, ZafDevice* position)
{
    // A device already in the list is not linked or told of its installation again.
    if (!device || Holds(device))
        return device;
    // A given position overrides the order by device type.
    if (position && Holds(position))
        Add(device, position);
    else
        Add(device);
    device->HandleEvent(ZafEvent(ZAF_DEVICE_INSTALLED));
    return device;
}

ZafDevice* ZafEventQueue::RemoveDevice(ZafDevice* device)
{
    if (!device || !Holds(device))
        return nullptr;
    device->HandleEvent(ZafEvent(ZAF_DEVICE_REMOVED));
    // The device is unlinked but not deleted; from here on the list no longer frees it.
    return static_cast<ZafDevice*>(Subtract(device));
}

int ZafEventQueue::SetDeviceState(int32_t deviceType, int32_t code)
{
    ZafEvent event(code);
    for (ZafElement* d = First(); d; d = d->Next())
        if (static_cast<ZafDevice*>(d)->DeviceType() == deviceType)
            return static_cast<ZafDevice*>(d)->HandleEvent(event);
    // Only the first device of the type is asked; with none, the caller gets its own code back.
    return code;
}

int ZafEventQueue::SetDevicesState(int32_t deviceType, int32_t code)
{
    // One record: after the first device it stays a query.
    ZafEvent event(code);
    int answer = ZAF_DEVICE_OFF;
    for (ZafElement* d = First(); d; d = d->Next()) {
        ZafDevice* device = static_cast<ZafDevice*>(d);
        if (device->DeviceType() != deviceType)
            continue;
        device->HandleEvent(event);
        event.type = ZAF_DEVICE_QUERY;
        answer = device->HandleEvent(event);
    }
    return answer;
}
