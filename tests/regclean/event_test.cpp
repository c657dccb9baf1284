// The event manager and the input devices on the null back-end: the fixed
// queue and its flags, operating-system messages read into it, device
// order, routing and state, event classes, and the keyboard, mouse and caret.
#include <string>
#include <vector>

#include "regcleantest.h"
#include "regclean/framework/device.h"
#include "regclean/framework/display.h"
#include "regclean/framework/event.h"
#include "regclean/platform/window.h"

namespace {

// A device that writes down what reaches it.
std::vector<std::string> deviceLog;

class RecordingDevice : public ZafDevice {
public:
    RecordingDevice(const char* name, int32_t type, int answer = 0) : ZafDevice(type, ZAF_DEVICE_ON), answer(answer)
    {
        SetStringID(name);
    }
    ~RecordingDevice() override { deviceLog.push_back(std::string(StringID()) + " deleted"); }
    int HandleEvent(const ZafEvent& event) override
    {
        deviceLog.push_back(std::string(StringID()) + " " + std::to_string(event.type));
        return answer ? answer : event.type;
    }
    void Poll() override { deviceLog.push_back(std::string(StringID()) + " poll"); }
    int answer;
};

class EventManager : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        ASSERT_TRUE(openPlatform(Backend::Null));
        deviceLog.clear();
    }
    void TearDown() override
    {
        // The mouse's pointer table goes with the framework's clean-up list.
        FrameworkTest::TearDown();
        closePlatform();
    }
    static ZafEvent event(int32_t type, int32_t raw = 0)
    {
        return ZafEvent(type, raw);
    }
    static ZafEvent raw(unsigned message, WParam wParam = 0)
    {
        OSMessage m;
        m.message = message;
        m.wParam = wParam;
        return ZafEvent(ZAF_EVENT_OS, m);
    }
};

TEST_F(EventManager, QueueOrderFlagsAndCapacity)
{
    ZafEventQueue queue;
    ZafEvent got;
    // Put at the head: the last put is taken first; at the tail, the first.
    queue.PutEvent(event(101));
    queue.PutEvent(event(102));
    ASSERT_EQ(queue.GetEvent(got, ZAF_QUEUE_NO_WAIT), 0);
    EXPECT_EQ(got.type, 102);
    ASSERT_EQ(queue.GetEvent(got, ZAF_QUEUE_NO_WAIT), 0);
    EXPECT_EQ(got.type, 101);
    queue.PutEvent(event(201), ZAF_QUEUE_END);
    queue.PutEvent(event(202), ZAF_QUEUE_END);
    ASSERT_EQ(queue.GetEvent(got, ZAF_QUEUE_NO_WAIT), 0);
    EXPECT_EQ(got.type, 201);
    // Taking from the tail.
    queue.PutEvent(event(203), ZAF_QUEUE_END);
    ASSERT_EQ(queue.GetEvent(got, ZAF_QUEUE_NO_WAIT | ZAF_QUEUE_END), 0);
    EXPECT_EQ(got.type, 203);
    // Keep leaves it queued.
    ASSERT_EQ(queue.GetEvent(got, ZAF_QUEUE_NO_WAIT | ZAF_QUEUE_KEEP), 0);
    EXPECT_EQ(got.type, 202);
    ASSERT_EQ(queue.GetEvent(got, ZAF_QUEUE_NO_WAIT), 0);
    EXPECT_EQ(got.type, 202);
    // Empty, nothing from the system, no wait: -2 and the "no event" type.
    got.type = 5;
    EXPECT_EQ(queue.GetEvent(got, ZAF_QUEUE_NO_WAIT), ZAF_EVENT_UNKNOWN);
    EXPECT_EQ(got.type, ZAF_EVENT_NONE);

    // 100 events fit; the 101st is lost and the queue is unchanged.
    for (int i = 0; i < 100; i++)
        ASSERT_TRUE(queue.PutEvent(event(1000 + i), ZAF_QUEUE_END));
    EXPECT_FALSE(queue.PutEvent(event(7777)));
    EXPECT_EQ(queue.QueuedCount(), 100);
    for (int i = 0; i < 100; i++) {
        ASSERT_EQ(queue.GetEvent(got, ZAF_QUEUE_NO_WAIT | ZAF_QUEUE_NO_POLL), 0);
        EXPECT_EQ(got.type, 1000 + i);
    }
    // The whole record travels: union words and text pointer.
    char text[] = "Remove";
    ZafEvent full(ZAF_EVENT_MOUSE, 4352, 1, 2, 3, 4, 5);
    full.text = text;
    queue.PutEvent(full);
    queue.GetEvent(got, ZAF_QUEUE_NO_WAIT);
    EXPECT_EQ(got.rawCode, 4352);
    EXPECT_EQ(got.region.left, 1);
    EXPECT_EQ(got.region.coordinateKind, 5);
    EXPECT_EQ(got.text, text);
}

TEST_F(EventManager, OperatingSystemMessagesEnterTheQueue)
{
    ZafEventQueue queue;
    postMessage(nullptr, 0x0400, 42, 0);
    postQuitMessage(0);
    ZafEvent got;
    // Without polling nothing is read.
    EXPECT_EQ(queue.GetEvent(got, ZAF_QUEUE_NO_WAIT | ZAF_QUEUE_NO_POLL), ZAF_EVENT_UNKNOWN);
    ASSERT_EQ(queue.GetEvent(got, ZAF_QUEUE_NO_WAIT), 0);
    EXPECT_EQ(got.type, ZAF_EVENT_OS);
    EXPECT_EQ(got.osEvent.message, 0x0400u);
    EXPECT_EQ(got.osEvent.wParam, 42u);
    // The quit message is queued like any other.
    ASSERT_EQ(queue.GetEvent(got, ZAF_QUEUE_NO_WAIT), 0);
    EXPECT_EQ(got.osEvent.message, static_cast<unsigned>(WM_QUIT));
    // With flags 0 it waits for the system: here the next timer.
    uintptr_t timer = setTimer(nullptr, 0, 250, nullptr);
    ASSERT_EQ(queue.GetEvent(got, 0), 0);
    EXPECT_EQ(got.osEvent.message, static_cast<unsigned>(WM_TIMER));
    EXPECT_EQ(got.osEvent.wParam, timer);
    killTimer(nullptr, timer);
    // A full queue reads no more messages; they wait in the system's queue.
    for (int i = 0; i < 100; i++)
        queue.PutEvent(event(100 + i));
    postMessage(nullptr, 0x0401, 0, 0);
    ASSERT_EQ(queue.GetEvent(got, ZAF_QUEUE_NO_WAIT), 0);
    EXPECT_EQ(got.type, 199);
    OSMessage m;
    EXPECT_TRUE(peekMessage(&m, nullptr, 0x0401, 0x0401, PM_NOREMOVE));
}

TEST_F(EventManager, DevicesAreKeptInOrderOfTypeAndRouted)
{
    auto* queue = new ZafEventQueue;
    EXPECT_EQ(ZafDevice::eventManager, queue);
    auto* mouse = new RecordingDevice("mouse", ZAF_EVENT_MOUSE);
    auto* keyboard = new RecordingDevice("keyboard", ZAF_EVENT_KEY);
    auto* caret = new RecordingDevice("caret", ZAF_DEVICE_CARET, 7);
    auto* tips = new RecordingDevice("tips", ZAF_DEVICE_HELP_TIPS);
    for (ZafDevice* d : {static_cast<ZafDevice*>(mouse), static_cast<ZafDevice*>(keyboard),
                         static_cast<ZafDevice*>(caret), static_cast<ZafDevice*>(tips)})
        EXPECT_EQ(queue->AddDevice(d), d);
    // A device already in the list is not installed twice.
    queue->AddDevice(keyboard);
    EXPECT_EQ(deviceLog, (std::vector<std::string>{"mouse -3006", "keyboard -3006", "caret -3006", "tips -3006"}));
    deviceLog.clear();
    ZafEvent got;
    queue->GetEvent(got, ZAF_QUEUE_NO_WAIT);
    EXPECT_EQ(deviceLog, (std::vector<std::string>{"keyboard poll", "mouse poll", "caret poll", "tips poll"}));
    EXPECT_EQ(queue->FindDevice("caret"), caret);
    EXPECT_EQ(queue->FindDevice("nothing"), nullptr);

    deviceLog.clear();
    EXPECT_EQ(queue->RouteToDevices(event(-9), ZAF_DEVICE_ALL), -9);   // the last one's answer
    EXPECT_EQ(deviceLog.size(), 4u);
    EXPECT_EQ(queue->RouteToDevices(event(-9), ZAF_DEVICE_CARET), 7);
    EXPECT_EQ(queue->RouteToDevices(event(-9), 55), ZAF_EVENT_UNKNOWN);
    EXPECT_EQ(queue->SetDeviceState(55, ZAF_POINTER_ARROW), ZAF_POINTER_ARROW);
    EXPECT_EQ(queue->SetDevicesState(55, ZAF_POINTER_ARROW), ZAF_DEVICE_OFF);

    // Removing: the device hears of it, the one after it is answered; a
    // device not in the list is answered null and hears nothing.
    deviceLog.clear();
    EXPECT_EQ(queue->RemoveDevice(mouse), caret);
    EXPECT_EQ(queue->RemoveDevice(mouse), nullptr);
    EXPECT_EQ(deviceLog, (std::vector<std::string>{"mouse -3007"}));
    // Inserted before a given device, not by type.
    queue->AddDevice(mouse, keyboard);
    EXPECT_EQ(queue->First(), mouse);

    // Two devices of one type: the state goes to the first, then only queries.
    auto* second = new RecordingDevice("second", ZAF_DEVICE_CARET);
    queue->AddDevice(second, tips);
    deviceLog.clear();
    queue->SetDevicesState(ZAF_DEVICE_CARET, ZAF_DEVICE_OFF);
    EXPECT_EQ(deviceLog, (std::vector<std::string>{"caret -3000", "caret -3005", "second -3005", "second -3005"}));

    // Destruction: every device hears of its removal, then is deleted.
    deviceLog.clear();
    delete queue;
    EXPECT_EQ(deviceLog, (std::vector<std::string>{"mouse -3007", "keyboard -3007", "caret -3007", "second -3007",
                                                   "tips -3007", "mouse deleted", "keyboard deleted", "caret deleted",
                                                   "second deleted", "tips deleted"}));
    EXPECT_EQ(ZafDevice::eventManager, nullptr);
}

TEST_F(EventManager, EventClasses)
{
    struct Case { ZafEvent e; int32_t expected; };
    const Case cases[] = {
        {raw(WM_SYSKEYDOWN), ZAF_EVENT_KEY}, {raw(WM_KEYUP), ZAF_EVENT_KEY}, {raw(WM_NCMOUSEMOVE + 3), ZAF_EVENT_MOUSE},
        {raw(WM_LBUTTONDBLCLK), ZAF_EVENT_MOUSE}, {raw(WM_PAINT), 0}, {raw(WM_CHAR), 0},
        {event(ZAF_EVENT_KEY), ZAF_EVENT_KEY}, {event(ZAF_EVENT_MOUSE), ZAF_EVENT_MOUSE},
        {event(ZAF_EVENT_REDISPLAY), -2999}, {event(-2999), -2999}, {event(-3000), 0}, {event(1002), 100},
        {event(9999), 100}, {event(0), 0}, {event(99), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.e.ClassifyEvent(), c.expected) << c.e.type << " " << c.e.osEvent.message;
    EXPECT_EQ(event(0).ClassifyEvent(-5), -2999);   // the second code counts too
}

TEST_F(EventManager, KeyboardOffDropsKeysAtTheHead)
{
    ZafEventQueue queue;
    auto* keyboard = new ZafKeyboard;
    queue.AddDevice(keyboard);
    EXPECT_EQ(keyboard->HandleEvent(event(ZAF_DEVICE_QUERY)), ZAF_DEVICE_ON);
    WindowHandle w = createWindow(0, "#32770", "", 0, 0, 0, 100, 100, nullptr, 0);
    showWindow(w, SW_SHOW);
    validateRect(w, nullptr);
    // On: the key is delivered.
    injectKey('A', 30, true);
    ZafEvent got;
    ASSERT_EQ(queue.GetEvent(got, ZAF_QUEUE_NO_WAIT), 0);
    EXPECT_EQ(got.osEvent.message, static_cast<unsigned>(WM_KEYDOWN));
    // Off: a raw key at the head and a mapped key event are dropped, others stay.
    EXPECT_EQ(queue.SetDeviceState(ZAF_EVENT_KEY, ZAF_DEVICE_OFF), ZAF_DEVICE_OFF);
    EXPECT_EQ(keyboard->State(), ZAF_DEVICE_OFF);
    injectKey('A', 30, false);
    EXPECT_EQ(queue.GetEvent(got, ZAF_QUEUE_NO_WAIT), ZAF_EVENT_UNKNOWN);
    OSMessage m;
    EXPECT_FALSE(peekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    postMessage(w, 0x0400, 0, 0);
    ASSERT_EQ(queue.GetEvent(got, 0), 0);
    EXPECT_EQ(got.osEvent.message, 0x0400u);
    queue.PutEvent(event(ZAF_EVENT_KEY));
    queue.PutEvent(event(ZAF_EVENT_MOUSE), ZAF_QUEUE_END);
    ASSERT_EQ(queue.GetEvent(got, ZAF_QUEUE_NO_WAIT), 0);
    EXPECT_EQ(got.type, ZAF_EVENT_MOUSE);
    EXPECT_TRUE(keyboard->IsA("ZafDevice"));
    EXPECT_TRUE(keyboard->IsA(ZafDevice::classID));
    EXPECT_FALSE(keyboard->IsA(ZafMouse::classID));
    EXPECT_EQ(queue.FindDeviceByID(3002), keyboard);
}

TEST_F(EventManager, MouseOffDropsMouseEventsAndSetsPointers)
{
    ZafScreenDisplay display;
    ZafEventQueue queue;
    auto* mouse = new ZafMouse(ZAF_DEVICE_ON, ZAF_POINTER_WAIT);
    queue.AddDevice(mouse);
    EXPECT_EQ(queue.FindDevice("ZafMouse"), mouse);
    // The table: 21 pointers; system pointers are borrowed, the rest drawn.
    int entries = 0;
    ZafMouseStruct* noDrop = nullptr;
    for (ZafMouseData** e = ZafMouse::mouseImages; *e; e++, entries++)
        if ((*e)->NumericID() == ZAF_POINTER_NO_DROP)
            noDrop = &(*e)->Mouse();
    EXPECT_EQ(entries, 21);
    ASSERT_NE(noDrop, nullptr);
    EXPECT_FALSE(noDrop->borrowed);
    EXPECT_EQ(noDrop->width, 20);
    EXPECT_EQ(noDrop->hotSpotX, 7);
    // The display made the pointer from the image.
    EXPECT_NE(noDrop->pointer, nullptr);
    EXPECT_EQ(ZafMouse::mouseImages[0]->Mouse().pointer, loadCursor(IDC_ARROW));
    EXPECT_TRUE(ZafMouse::mouseImages[0]->Mouse().borrowed);
    // A second mouse finds the table built.
    ZafMouseData** table = ZafMouse::mouseImages;
    delete new ZafMouse;
    EXPECT_EQ(ZafMouse::mouseImages, table);

    // Images: a known code sets the pointer, an unknown one only the image word.
    EXPECT_EQ(queue.SetDeviceState(ZAF_EVENT_MOUSE, ZAF_POINTER_NO_DROP), ZAF_POINTER_NO_DROP);
    EXPECT_EQ(currentCursor(), noDrop->pointer);
    EXPECT_EQ(queue.SetDeviceState(ZAF_EVENT_MOUSE, -3214), -3214);
    EXPECT_EQ(mouse->Image(), -3214);
    EXPECT_EQ(currentCursor(), noDrop->pointer);
    queue.SetDeviceState(ZAF_EVENT_MOUSE, ZAF_POINTER_TEXT);
    EXPECT_EQ(currentCursor(), loadCursor(IDC_IBEAM));
    // The query answers the state, never the image.
    EXPECT_EQ(queue.SetDevicesState(ZAF_EVENT_MOUSE, ZAF_POINTER_ARROW), ZAF_DEVICE_ON);
    EXPECT_EQ(currentCursor(), loadCursor(IDC_ARROW));
    // Moving the pointer.
    ZafEvent move(ZAF_DEVICE_POSITION);
    move.position.column = 300;
    move.position.line = 200;
    mouse->HandleEvent(move);
    EXPECT_EQ(cursorPos().x, 300);
    EXPECT_EQ(cursorPos().y, 200);

    // Off hides the pointer and drops mouse events at the head.
    queue.SetDeviceState(ZAF_EVENT_MOUSE, ZAF_DEVICE_OFF);
    EXPECT_EQ(showCursor(true), 0);   // the off made the count -1
    showCursor(false);
    ZafEvent got;
    queue.PutEvent(raw(WM_LBUTTONDOWN), ZAF_QUEUE_END);
    queue.PutEvent(event(ZAF_EVENT_KEY), ZAF_QUEUE_END);
    ASSERT_EQ(queue.GetEvent(got, ZAF_QUEUE_NO_WAIT), 0);
    EXPECT_EQ(got.type, ZAF_EVENT_KEY);
    queue.PutEvent(event(ZAF_EVENT_MOUSE), ZAF_QUEUE_END);
    queue.PutEvent(event(ZAF_EVENT_KEY + 1), ZAF_QUEUE_END);
    ASSERT_EQ(queue.GetEvent(got, ZAF_QUEUE_NO_WAIT), 0);
    EXPECT_EQ(got.type, ZAF_EVENT_KEY + 1);
    queue.PutEvent(raw(WM_MOUSEMOVE));
    EXPECT_EQ(queue.GetEvent(got, ZAF_QUEUE_NO_WAIT), ZAF_EVENT_UNKNOWN);
    queue.SetDeviceState(ZAF_EVENT_MOUSE, ZAF_DEVICE_ON);
    EXPECT_EQ(showCursor(false), -1);
}

TEST_F(EventManager, CaretDevice)
{
    ZafEventQueue queue;
    auto* caret = new ZafCursor(ZAF_DEVICE_ON, ZAF_CARET_INSERT);
    queue.AddDevice(caret);
    WindowHandle w = createWindow(0, "#32770", "", WS_VISIBLE, 0, 0, 100, 100, nullptr, 0);
    createCaret(w, 2, 12);
    EXPECT_FALSE(caretVisible());
    queue.SetDeviceState(ZAF_DEVICE_CARET, ZAF_DEVICE_ON);
    EXPECT_TRUE(caretVisible());
    EXPECT_EQ(queue.SetDeviceState(ZAF_DEVICE_CARET, ZAF_CARET_OVERTYPE), ZAF_CARET_OVERTYPE);
    EXPECT_EQ(caret->Image(), ZAF_CARET_OVERTYPE);
    EXPECT_EQ(queue.SetDevicesState(ZAF_DEVICE_CARET, ZAF_DEVICE_OFF), ZAF_DEVICE_OFF);
    EXPECT_FALSE(caretVisible());
    EXPECT_EQ(caret->HandleEvent(event(-3250)), -3250);   // not the caret's: no effect
    EXPECT_EQ(caret->Image(), ZAF_CARET_OVERTYPE);
    EXPECT_STREQ(caret->ClassName(), "ZafCursor");
    EXPECT_EQ(caret->NumericID(), 3001);
}

}   // namespace
