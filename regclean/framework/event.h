// event.h - events and the event manager. Every input of the framework
// passes through one ZafEventQueue: operating-system messages enter it as
// raw events, window objects and devices put their own events in, and the
// application's loop takes them out one at a time. The event codes of the
// framework are named here.
#pragma once

#include <cstdint>

#include "regclean/framework/element.h"
#include "regclean/platform/window.h"

class ZafDevice;
class ZafDisplay;
class ZafWindowObject;

// Event types: raw, device and framework codes; the answers of HandleEvent.
enum ZafEventType : int32_t {
    ZAF_EVENT_NONE = 9999,                  // no event (GetEvent without one), no mapping
    ZAF_EVENT_OS = 1,
    ZAF_EVENT_KEY = 10,
    ZAF_EVENT_MOUSE = 30,
    ZAF_DEVICE_ALL = 99,                    // routing code, never an event type
    ZAF_EVENT_ERROR = -1,
    ZAF_EVENT_UNKNOWN = -2,
    ZAF_EVENT_NO_WINDOWS = -3,
    ZAF_EVENT_MINIMIZE = -4,
    ZAF_EVENT_MAXIMIZE = -5,
    ZAF_EVENT_WAKE = -7,
    ZAF_EVENT_REGISTER = -9,
    ZAF_EVENT_CREATE = -10,
    ZAF_EVENT_CLOSE = -11,
    ZAF_EVENT_LOSE_FOCUS = -13,
    ZAF_EVENT_REDISPLAY_DATA = -16,
    ZAF_EVENT_REDISPLAY = -17,
    ZAF_EVENT_CLOSE_TEMPORARY = -18,
    ZAF_EVENT_OS_DESTROYED = -20,
    ZAF_EVENT_RESTORE = -25,
    ZAF_EVENT_OS_CREATE = -26,
    ZAF_EVENT_OS_DESTROY = -27,
    ZAF_EVENT_REDISPLAY_REGION = -28,
    ZAF_EVENT_CUT = -29,
    ZAF_EVENT_PASTE = -30,
    ZAF_EVENT_COPY = -31,
    ZAF_EVENT_EXIT = -32,
    ZAF_EVENT_HELP = -34,
    ZAF_EVENT_FOCUS_LEAVING = -37,
    ZAF_EVENT_ACTIVATE = -50,
    ZAF_EVENT_HOT_KEY = -120,
    ZAF_EVENT_SET_REGION = -200,
    ZAF_EVENT_PARENT_SIZED = -201,
    ZAF_EVENT_GAIN_FOCUS = -204,
    ZAF_EVENT_DEFAULT_CHANGED = -220,
    // Scroll events, handed to ScrollEvent (isScrollEvent): the list scrolls
    // by the event's count of items, or its scroll bars are set again; the
    // scroll bars' own events (-302, -303) are not among them.
    ZAF_EVENT_SCROLL = -300,                // scroll vertically by the count
    ZAF_EVENT_SCROLL_HORIZONTAL = -301,
    ZAF_EVENT_SCROLL_BAR_VERTICAL = -302,   // to the vertical scroll bar: its values
    ZAF_EVENT_SCROLL_BAR_HORIZONTAL = -303,
    ZAF_EVENT_SCROLL_SHOW_CURRENT = -304,
    ZAF_EVENT_SCROLL_UPDATE_VERTICAL = -306,    // the vertical scroll bar takes the list's values
    ZAF_EVENT_SCROLL_UPDATE_HORIZONTAL = -307,
    ZAF_EVENT_SCROLL_ROWS = -3506,          // scroll by the count, as -300, without telling the scroll bar
    ZAF_EVENT_SCROLL_REDRAW = -3507,
    ZAF_EVENT_ADD_OBJECT = -400,
    ZAF_EVENT_SUBTRACT_OBJECT = -401,
    ZAF_EVENT_MDI_CLOSE = -501,
    ZAF_EVENT_TIP_HIDE = -3300,
    ZAF_EVENT_SHOW_STATUS = -3301,
    ZAF_EVENT_QUERY_CLOSE = -3500,
    ZAF_EVENT_QUERY_EXIT = -3501,
    ZAF_EVENT_CURRENT = -3502,
    ZAF_EVENT_NON_CURRENT = -3503,
    ZAF_EVENT_SIZED = -3504,
    ZAF_EVENT_MOVED = -3505,
    ZAF_EVENT_MOUSE_ENTER = -3509,
    ZAF_EVENT_MOUSE_LEAVE = -3510,
    ZAF_EVENT_LOCALE_CHANGED = -3511,
    ZAF_EVENT_MAXIMIZED = -3512,
    ZAF_EVENT_MINIMIZED = -3513,
    ZAF_EVENT_RESTORED = -3514,
    // The window manager's system events, handed to HandleSystemEvent; each
    // carries a heap text the window manager frees.
    ZAF_EVENT_TO_FRONT_WINDOW = -3600,      // handed to the front window
    ZAF_EVENT_TO_FRONT_WINDOW_ALSO = -3601, // the same
    ZAF_EVENT_FOCUS_NAMED = -3602,          // the top-level object the text's last '~' part names takes the focus
    ZAF_EVENT_CLOSE_NAMED = -3603,          // every window whose string ID is the text is closed
    ZAF_EVENT_RESET_I18N = -3620,           // the internationalisation settings are read again
    ZAF_EVENT_MINIMIZE_ALL = -3630,
    ZAF_EVENT_RESTORE_ALL = -3631,

    // Device states and requests.
    ZAF_DEVICE_OFF = -3000,
    ZAF_DEVICE_ON = -3001,
    ZAF_DEVICE_QUERY = -3005,
    ZAF_DEVICE_INSTALLED = -3006,
    ZAF_DEVICE_REMOVED = -3007,
    ZAF_DEVICE_POSITION = -3008,
    // Caret images.
    ZAF_CARET_INSERT = -3100,
    ZAF_CARET_OVERTYPE = -3101,
    // Mouse-pointer images.
    ZAF_POINTER_ARROW = -3200,
    ZAF_POINTER_TEXT = -3201,
    ZAF_POINTER_WAIT = -3202,
    ZAF_POINTER_CROSS = -3203,
    ZAF_POINTER_MOVE = -3204,
    ZAF_POINTER_LEFT_EDGE = -3205,
    ZAF_POINTER_RIGHT_EDGE = -3206,
    ZAF_POINTER_TOP_EDGE = -3207,
    ZAF_POINTER_BOTTOM_EDGE = -3208,
    ZAF_POINTER_TOP_LEFT = -3209,
    ZAF_POINTER_TOP_RIGHT = -3210,
    ZAF_POINTER_BOTTOM_LEFT = -3211,
    ZAF_POINTER_BOTTOM_RIGHT = -3212,
    ZAF_POINTER_NO_DROP = -3213,
    ZAF_POINTER_DRAG_MOVE = -3215,
    ZAF_POINTER_DRAG_COPY = -3216,
    ZAF_POINTER_DRAG_MOVE_MANY = -3218,
    ZAF_POINTER_DRAG_COPY_MANY = -3219,
    ZAF_POINTER_SELECT = -3221,
    ZAF_POINTER_COLUMN_SPLIT = -3222,
    ZAF_POINTER_ROW_SPLIT = -3223,
};

// Whether a window hands the event to ScrollEvent.
constexpr bool isScrollEvent(int32_t type)
{
    bool bar = type == ZAF_EVENT_SCROLL_BAR_VERTICAL || type == ZAF_EVENT_SCROLL_BAR_HORIZONTAL;
    return (type <= ZAF_EVENT_SCROLL && type >= ZAF_EVENT_SCROLL_UPDATE_HORIZONTAL && !bar)
           || type == ZAF_EVENT_SCROLL_ROWS || type == ZAF_EVENT_SCROLL_REDRAW;
}

// Device types beside the keyboard (ZAF_EVENT_KEY) and the mouse (ZAF_EVENT_MOUSE).
enum : int32_t { ZAF_DEVICE_CARET = 70, ZAF_DEVICE_HELP_TIPS = 71 };

// Flags of GetEvent and PutEvent.
enum : unsigned {
    ZAF_QUEUE_NO_WAIT = 1,      // GetEvent answers -2 instead of waiting
    ZAF_QUEUE_END = 2,          // take from or put at the tail
    ZAF_QUEUE_KEEP = 4,         // GetEvent leaves the event queued
    ZAF_QUEUE_NO_POLL = 8,      // GetEvent reads no messages and polls no device
};

struct ZafEventKey {
    int32_t shiftState;
    int32_t value;              // the character
};

// One event record, copied as a whole into and out of the queue. A sender
// that sets text puts a heap copy there; the record never frees it.
struct ZafEvent {
    int32_t type = 0;
    OSMessage osEvent;          // the raw message of a ZAF_EVENT_OS event
    int32_t rawCode = 0;        // virtual key or mouse button bits
    int32_t modifiers = 0;      // shift, control, alt, key down/up, double click
    ZafWindowObject* route = nullptr;          // receives the event directly
    ZafWindowObject* windowObject = nullptr;   // the object a key or mouse event was mapped on
    char* text = nullptr;
    union {
        struct {
            int32_t column, line, coordinateKind;
        } position;
        struct {
            int32_t left, top, right, bottom, coordinateKind;
        } region;
        ZafEventKey key;
        ZafWindowObject* object;
        int32_t scroll[5];
    };

    ZafEvent() : scroll{} {}
    ZafEvent(int32_t type, int32_t rawCode = 0) : type(type), rawCode(rawCode), scroll{} {}
    ZafEvent(int32_t type, const OSMessage& message) : type(type), osEvent(message), scroll{} {}
    ZafEvent(int32_t type, int32_t rawCode, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
        : type(type), rawCode(rawCode), scroll{a, b, c, d, e} {}

    // 10 for key events, 30 for mouse events, -2999 for framework events,
    // 100 for application events, else 0; code is a second type to test.
    int32_t ClassifyEvent(int32_t code = 0) const;
};

class ZafEventElement : public ZafElement {
public:
    ZafEvent event;
};

// The queue's records: one array of elements, each either free or queued.
class ZafEventPool : public ZafElementPool {
public:
    explicit ZafEventPool(int count);
    ~ZafEventPool() override;

private:
    ZafEventElement* elements;
};

// The event manager: a list of devices in ascending order of device type,
// followed by the pool of queued events. It owns its devices.
class ZafEventQueue : public ZafElementList {
public:
    explicit ZafEventQueue(int count = 100);
    ~ZafEventQueue() override;

    virtual int RouteToDevices(const ZafEvent& event, int32_t deviceType);
    // 0 with an event copied out; -2 (type ZAF_EVENT_NONE in the record)
    // when none was queued and ZAF_QUEUE_NO_WAIT was given.
    virtual int GetEvent(ZafEvent& event, unsigned flags = 0);
    virtual ZafDevice* FindDevice(const char* name);
    virtual ZafDevice* FindDeviceByID(ZafNumberID id);
    // False (the event lost) when all elements are queued.
    virtual bool PutEvent(const ZafEvent& event, unsigned flags = 0);
    virtual ZafDevice* AddDevice(ZafDevice* device, ZafDevice* position = nullptr);
    // The device that followed it, null when it was not in the list.
    virtual ZafDevice* RemoveDevice(ZafDevice* device);

    int SetDeviceState(int32_t deviceType, int32_t code);
    int SetDevicesState(int32_t deviceType, int32_t code);
    int QueuedCount() const { return pool ? pool->Count() : 0; }

private:
    ZafEventPool* pool;
};

