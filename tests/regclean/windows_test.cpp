// The window object, windows, the window manager and the application
// object on the null back-end: registration, focus, navigation, default
// buttons, hot keys, the close path and the first sizing, checked by the
// events objects receive and the state they end in.
#include <cstring>
#include <string>
#include <vector>

#include "applicationtest.h"
#include "regclean/cleanup/cleanup.h"
#include "regclean/framework/application.h"
#include "regclean/framework/button.h"
#include "regclean/framework/decoration.h"
#include "regclean/framework/device.h"
#include "regclean/framework/display.h"
#include "regclean/framework/window.h"
#include "regclean/framework/windowmanager.h"
#include "regclean/platform/window.h"

namespace {

// Shared by each Probe and the tests, in the order the events arrive. Being global it outlives a
// single test, so SetUp empties it, and tests clear it again after their preparation so that a
// comparison covers only the step just made.
std::vector<std::string> eventLog;

// A window object with a window of its own that writes down the focus
// events it gets and answers a hot key.
class Probe : public ZafWindowObject {
public:
    // The name goes in front of each log entry, so it has to be set before the first event
    // arrives. A hotKey of 0 means the probe has none.
    Probe(const char* name, int left, int top, int width, int height, char hotKey = 0)
        : ZafWindowObject(left, top, width, height), hotKey(hotKey)
    {
        SetStringID(name);
    }
    // Cases that break go on to the base class, so the probe still behaves as an ordinary object
    // and the entry is written before the base acts on the event. Cases that return end here and
    // the base never sees them.
    int HandleEvent(const ZafEvent& event) override
    {
        switch (event.type) {
        case ZAF_EVENT_GAIN_FOCUS: eventLog.push_back(std::string(StringID()) + " gain"); break;
        case ZAF_EVENT_LOSE_FOCUS: eventLog.push_back(std::string(StringID()) + " lose"); break;
        case L_SELECT: eventLog.push_back(std::string(StringID()) + " select"); return L_SELECT;
        case ZAF_EVENT_MOUSE_ENTER: eventLog.push_back(std::string(StringID()) + " enter"); break;
        case ZAF_EVENT_MOUSE_LEAVE: eventLog.push_back(std::string(StringID()) + " leave"); break;
        case ZAF_EVENT_DRAG_BEGIN: eventLog.push_back(std::string(StringID()) + " drag"); break;
        case ZAF_EVENT_OS:
            if (logKeys && event.osEvent.message == WM_KEYDOWN) {
                // Translation writes into the event it is given, and this one is const. The copy
                // is translated for the log alone, and the base class still receives the event as
                // it came.
                ZafEvent copy = event;
                if (TranslateOSEvent(copy) && copy.key.value)
                    eventLog.push_back(std::string(StringID()) + " key " + static_cast<char>(copy.key.value));
            }
            break;
        case ZAF_EVENT_HOT_KEY:
            // Testing hotKey first keeps a probe without one from matching an event whose key
            // value is 0. A match returns 0 as handled; another letter returns ZAF_EVENT_UNKNOWN,
            // so the event does not count as taken here.
            if (hotKey && event.key.value == hotKey) {
                eventLog.push_back(std::string(StringID()) + " hot key");
                return 0;
            }
            return ZAF_EVENT_UNKNOWN;
        }
        return ZafWindowObject::HandleEvent(event);
    }
    char hotKey;
    // Off unless a test asks for it: otherwise the Tab and letter presses of the focus and hot key
    // tests would add entries of their own and spoil the exact comparisons.
    bool logKeys = false;
};

// The usual course of a test here: build a window and set its flags, hand it to the manager, pump
// so that the creation events are dealt with, clear the log, inject input, pump again and compare.
class Windows : public ApplicationTest {
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        eventLog.clear();
    }
    // The window comes back not yet added to the manager, so a test can still disable a probe or
    // set a user function before any focus is given. The vector receives a to e as indexes 0 to 4
    // and only points at the children; the tests do not delete them through it.
    ZafWindow* windowWithProbes(std::vector<Probe*>& probes)
    {
        ZafWindow* window = decorated("Probes", 10, 10, 300, 200);
        // Two rows: a b c on top, d e below (e under b and c).
        const int regions[][4] = {{10, 10, 50, 20}, {100, 10, 50, 20}, {200, 10, 50, 20}, {10, 60, 50, 20},
                                  {120, 60, 100, 20}};
        const char* names[] = {"a", "b", "c", "d", "e"};
        for (int i = 0; i < 5; i++) {
            // The hot keys follow the names: i = 2 gives c the letter 'C', i = 3 gives d the
            // letter 'D'.
            Probe* p = new Probe(names[i], regions[i][0], regions[i][1], regions[i][2], regions[i][3], 'A' + i);
            // The table holds pixels, so the kind is set before the window registers the probe and
            // works with its region.
            p->SetCoordinateKind(ZAF_PIXEL);
            probes.push_back(p);
            window->Add(p);
        }
        return window;
    }
    // A window of pixels with the standard decorations.
    template <typename Window = ZafWindow>
    static Window* decorated(const char* title, int left, int top, int width, int height)
    {
        // The caller gets the type it asked for, so members of a derived window, such as the
        // layouts count of RestlessWindow, can be read without a cast.
        Window* window = new Window(left, top, width, height);
        window->SetCoordinateKind(ZAF_PIXEL);
        window->AddDecorations(title);
        return window;
    }
    static std::string focused(ZafWindow* window)
    {
        // No focus object, or one without a name, gives an empty string. A std::string made from a
        // null pointer would be undefined behaviour, while this way the comparison simply fails
        // and shows what it got.
        ZafWindowObject* f = window->FocusObject();
        return f && f->StringID() ? f->StringID() : "";
    }
};

TEST_F(Windows, FirstSizingGivesTheClientSizeAsked)
{
    ZafWindow* window = decorated("Sized", 20, 30, 450, 350);
    manager->Add(window);
    pump();
    // ScreenID names the client window and OSHandle(ZAF_OS_FRAME) the frame around it. The 450 by
    // 350 asked for must be the inside, so the title bar and borders have to be added outside it.
    OSRect client = clientRect(window->ScreenID());
    EXPECT_EQ(client.Width(), 450);
    EXPECT_EQ(client.Height(), 350);
    EXPECT_FALSE(window->FirstSizingPending());
    EXPECT_EQ(window->ClientRegion().Width(), 450);
    EXPECT_EQ(window->ClientRegion().Height(), 350);
    char title[64] = {};
    windowText(window->OSHandle(ZAF_OS_FRAME), title, sizeof title);
    EXPECT_STREQ(title, "Sized");
}


TEST_F(Windows, RegistrationNumbersAndNames)
{
    std::vector<Probe*> probes;
    ZafWindow* window = new ZafWindow(0, 0, 100, 100);
    ZafWindowObject* plain = new ZafWindowObject(1, 1, 5, 1);
    ZafWindowObject* numbered = new ZafWindowObject(1, 3, 5, 1);
    // The number is given before the object is added. The other child, left without one, receives
    // 0 and the name FIELD_0, while the window's own number ends at 7 + 1 = 8.
    numbered->SetNumericID(7);
    window->Add(plain);
    window->Add(numbered);
    manager->Add(window);
    // The first top-level window: its class name and the manager's count.
    EXPECT_STREQ(window->StringID(), "ZafWindow0");
    EXPECT_EQ(plain->NumericID(), 0);
    EXPECT_STREQ(plain->StringID(), "FIELD_0");
    EXPECT_STREQ(numbered->StringID(), "FIELD_7");
    // The root counts its descendants: past the highest number given.
    EXPECT_EQ(window->NumericID(), 8);
    // Regions are pixels from now on.
    EXPECT_EQ(plain->Region().coordinateKind, ZAF_PIXEL);
    // Paths from the manager and from any object; decorations by negative numbers only.
    EXPECT_EQ(manager->FindObject("~ZafWindow0"), window);
    EXPECT_EQ(manager->FindObject("~ZafWindow0~FIELD_7"), numbered);
    EXPECT_EQ(plain->FindObject("~ZafWindow0~FIELD_0"), plain);
    EXPECT_EQ(window->FindObject(static_cast<ZafNumberID>(7)), numbered);
    EXPECT_EQ(window->FindObject(static_cast<ZafNumberID>(-5)), nullptr);
    window->AddDecorations("Named");
    EXPECT_NE(window->FindObject(static_cast<ZafNumberID>(-5)), nullptr);
    EXPECT_STREQ(window->Text(), "Named");
}

TEST_F(Windows, PathComponentsLongerThan63CharactersAreComparedWhole)
{
    // sameStart has 64 characters and differs from longName only at the last, so a comparison cut
    // off after 63 would take one for the other. The third search below passes just the 63 common
    // characters, which must not match as a prefix either.
    std::string longName(100, 'w'), sameStart = std::string(63, 'w') + "x";
    ZafWindow* window = new ZafWindow(0, 0, 100, 100);
    window->SetStringID(longName.c_str());
    ZafWindowObject* child = new ZafWindowObject(1, 1, 5, 1);
    child->SetStringID("CHILD");
    window->Add(child);
    manager->Add(window);
    EXPECT_EQ(manager->FindObject(("~" + longName + "~CHILD").c_str()), child);
    EXPECT_EQ(manager->FindObject(("~" + sameStart + "~CHILD").c_str()), nullptr);
    EXPECT_EQ(manager->FindObject(("~" + longName.substr(0, 63) + "~CHILD").c_str()), nullptr);
}

TEST_F(Windows, TabAndArrowsMoveTheFocusByOrderAndRegion)
{
    std::vector<Probe*> probes;
    ZafWindow* window = windowWithProbes(probes);
    probes[3]->SetDisabled(true);
    manager->Add(window);
    pump();
    ASSERT_EQ(focused(window), "a");
    struct Step { unsigned key; bool shift; const char* to; } steps[] = {
        {VK_TAB, false, "b"}, {VK_TAB, false, "c"}, {VK_TAB, false, "e"},   // d is disabled
        {VK_TAB, false, "a"},                                               // wraps to the first
        {VK_TAB, true, "e"},                                                // and back to the last
        {VK_UP, false, "b"},      // above e and overlapping it: b and c end alike, the first wins
        {VK_LEFT, false, "a"},
        {VK_LEFT, false, "c"},    // wraps to the largest right edge of the row
        {VK_RIGHT, false, "a"},   // wraps to the smallest left edge
        {VK_DOWN, false, "a"},    // nothing below a but disabled d: the focus stays
    };
    for (const Step& step : steps) {
        key(step.key, step.shift);
        EXPECT_EQ(focused(window), step.to) << "key " << step.key << (step.shift ? " with Shift" : "");
    }
    // Each move: the old one loses the focus before the new one gains it.
    eventLog.clear();
    // The last step of the table left the focus on a, which is why this Tab goes to b. Adding or
    // removing a step can change the starting point here.
    key(VK_TAB);
    EXPECT_EQ(eventLog, (std::vector<std::string>{"a lose", "b gain"}));
    // The same move seen from four sides: the window's current child, the manager's present and
    // previous focus objects, and the platform's own focus window. They have to agree.
    EXPECT_EQ(window->Current(), probes[1]);
    EXPECT_EQ(manager->CurrentFocus(), probes[1]);
    EXPECT_EQ(manager->PreviousFocus(), probes[0]);
    EXPECT_EQ(focusWindow(), probes[1]->ScreenID());
}

TEST_F(Windows, HotKeysAndTheDefaultButton)
{
    std::vector<Probe*> probes;
    ZafWindow* window = windowWithProbes(probes);
    ZafButton* button = new ZafButton(10, 120, 60, 20, "OK");
    button->SetCoordinateKind(ZAF_PIXEL);
    button->SetMayBeDefault(true);
    // With the value sent on select, the button's value becomes the type of the event it queues.
    // That makes -4000 the mark by which the loop at the end of this test recognises the button's
    // event.
    button->SetValue(-4000);
    button->SetSendValueOnSelect(true);
    window->Add(button);
    manager->Add(window);
    window->SetDefaultButton(button, true);
    pump();
    eventLog.clear();
    EXPECT_EQ(window->defaultButton(false), button);
    // Alt with a letter goes to the child with that hot key, wherever the focus is.
    injectKey(VK_MENU, 0x38, true);
    // Alt is down before the letter and released after it, so both C messages arrive with Alt
    // held. Only one entry is expected for the press and release together, and the focus stays on
    // a because a hot key handled by the probe does not move it.
    injectKey('C', 0x2E, true);
    injectKey('C', 0x2E, false);
    injectKey(VK_MENU, 0x38, false);
    pump();
    EXPECT_EQ(eventLog, (std::vector<std::string>{"c hot key"}));
    EXPECT_EQ(focused(window), "a");
    // Without Alt the letter is no hot key unless the window takes plain hot keys.
    eventLog.clear();
    key('D');
    EXPECT_TRUE(eventLog.empty());
    // The same key press that has just done nothing now reaches d, so the window's flag alone
    // makes the difference.
    window->SetPlainHotKeys(true);
    key('D');
    EXPECT_EQ(eventLog, (std::vector<std::string>{"d hot key"}));
    // Enter selects the default button: it sends its value.
    ZafEvent got;
    injectKey(VK_RETURN, 0x1C, true);
    ZafEvent event;
    // The queue is emptied by hand instead of by pump, because the manager would otherwise consume
    // the button's event. The type is tested before dispatching, so the loop stops with that event
    // still in hand. If it never comes, GetEvent returns non-zero on the empty queue and the check
    // below fails instead of hanging.
    while (ZafWindowObject::eventManager->GetEvent(event, ZAF_QUEUE_NO_WAIT) == 0 && event.type != -4000)
        manager->HandleEvent(event);
    EXPECT_EQ(event.type, -4000);
    EXPECT_EQ(event.object, button);
}

TEST_F(Windows, ControlKeysGiveTheLetterInTheCaseOfShift)
{
    std::vector<Probe*> probes;
    manager->Add(windowWithProbes(probes));
    probes[0]->logKeys = true;
    pump();
    eventLog.clear();
    // Ctrl stays down for two presses of A, and Shift joins for the second: first a, then A. The
    // third press comes after both are released and shows that neither sticks. The presses of Ctrl
    // and Shift are key-down messages as well, but must leave no entry.
    injectKey(VK_CONTROL, 0x1D, true);
    key('A');
    injectKey(VK_SHIFT, 0x2A, true);
    key('A');
    injectKey(VK_SHIFT, 0x2A, false);
    injectKey(VK_CONTROL, 0x1D, false);
    key('A');
    EXPECT_EQ(eventLog, (std::vector<std::string>{"a key a", "a key A", "a key a"}));
}

TEST_F(Windows, MouseTrackingAndTheStartOfADrag)
{
    std::vector<Probe*> probes;
    ZafWindow* window = windowWithProbes(probes);
    probes[1]->SetDragMove(true);
    manager->Add(window);
    pump();
    eventLog.clear();
    // Points are taken 5 pixels inside each probe and turned into screen coordinates, since mouse
    // input is injected in those. This needs the windows to exist, hence the pump before it.
    OSPoint a = clientToScreen(probes[0]->ScreenID(), OSPoint{5, 5});
    OSPoint b = clientToScreen(probes[1]->ScreenID(), OSPoint{5, 5});
    injectMouseMove(a.x, a.y);
    pump();
    injectMouseMove(b.x, b.y);
    pump();
    EXPECT_EQ(eventLog, (std::vector<std::string>{"a enter", "a leave", "b enter"}));
    EXPECT_EQ(manager->MouseOver(), probes[1]);
    // A press on a drag source: 3 pixels are no drag, 4 are.
    eventLog.clear();
    // Neither the press nor the 3 pixel move may log anything, so a drag source does not take the
    // focus at the moment it is pressed.
    injectMouseButton(VK_LBUTTON, true, b.x, b.y);
    pump();
    injectMouseMove(b.x + 3, b.y);
    pump();
    EXPECT_TRUE(eventLog.empty());
    EXPECT_EQ(manager->DragObject(), nullptr);
    // This is only one pixel past the previous position, yet the drag starts: the distance counts
    // from the point of the press, not from the last move.
    injectMouseMove(b.x + 4, b.y);
    pump();
    EXPECT_EQ(eventLog, (std::vector<std::string>{"b drag"}));
    EXPECT_EQ(manager->DragObject(), probes[1]);
    injectMouseButton(VK_LBUTTON, false, b.x + 4, b.y);
    pump();
    EXPECT_EQ(manager->DragObject(), nullptr);
    // Leaving for no window at all: the leave timer tells.
    eventLog.clear();
    injectMouseMove(1000, 760);
    // The test clock is moved on before pumping, so that the leave timer is due when the queue is
    // worked through. No real waiting is involved.
    advanceClock(600);
    pump();
    EXPECT_EQ(eventLog, (std::vector<std::string>{"b leave"}));
    EXPECT_EQ(manager->MouseOver(), nullptr);
}

TEST_F(Windows, OwnerPointsAddTheOffsetsOfGroupsWithoutWindows)
{
    ZafWindow* window = new ZafWindow(0, 0, 300, 200);
    window->SetCoordinateKind(ZAF_PIXEL);
    ZafWindow* group = new ZafWindow(20, 30, 100, 100);
    group->SetCoordinateKind(ZAF_PIXEL);
    // Without a window of its own the group shares the one of its parent, so anything inside it
    // must be placed relative to that outer window.
    group->SetOwnWindow(false);
    ZafWindowObject* inner = new ZafWindowObject(5, 6, 10, 10);
    inner->SetCoordinateKind(ZAF_PIXEL);
    inner->SetOwnWindow(false);
    group->Add(inner);
    window->Add(group);
    manager->Add(window);
    pump();
    // The inner position plus the group's: 5 + 20 = 25 across and 6 + 30 = 36 down. The same sums
    // come back from DrawRegion below, because the object is drawn in the outer window.
    ZafPosition p = group->ToOwnerPoint(inner, nullptr);
    EXPECT_EQ(p.column, 25);
    EXPECT_EQ(p.line, 36);
    p = window->ToOwnerPoint(group, nullptr);
    EXPECT_EQ(p.column, 20);   // a window of its own adds nothing
    EXPECT_EQ(inner->ScreenID(), window->ScreenID());
    ZafRegion drawn = inner->DrawRegion(inner, nullptr);
    EXPECT_EQ(drawn.left, 25);
    EXPECT_EQ(drawn.top, 36);
}

TEST_F(Windows, SunkenEdgesDrawTwoRingsInTheSystemColours)
{
    ZafWindow* window = new ZafWindow(0, 0, 200, 100);
    window->SetCoordinateKind(ZAF_PIXEL);
    ZafWindowObject* field = window->Add(new ZafWindowObject(10, 10, 10, 10));
    field->SetCoordinateKind(ZAF_PIXEL);
    manager->Add(window);
    pump();
    ZafRegion region = field->BeginDraw();
    // A negative width asks for a sunken edge, here two rings of one pixel. Each side loses 2, so
    // the 10 by 10 region shrinks to 10 - 2 - 2 = 6 each way, and the caller is left with the
    // space inside the edge.
    field->DrawEdges(region, -2, ZAF_EVENT_REDISPLAY);
    field->EndDraw();
    EXPECT_EQ(region.Width(), 6);
    EXPECT_EQ(region.Height(), 6);
    DCHandle dc = windowDC(field->ScreenID());
    // Coordinates count from the field's own corner. The outer ring runs along 0 and 9, the inner
    // along 1 and 8; left and top take the dark colours, right and bottom the light ones. The
    // samples avoid the corners where a dark and a light side meet.
    struct Pixel { int x, y, color; } pixels[] = {
        {0, 0, COLOR_BTNSHADOW}, {5, 0, COLOR_BTNSHADOW}, {9, 9, COLOR_BTNHIGHLIGHT}, {9, 3, COLOR_BTNHIGHLIGHT},
        {1, 1, COLOR_3DDKSHADOW}, {1, 6, COLOR_3DDKSHADOW}, {8, 8, COLOR_3DLIGHT}, {4, 8, COLOR_3DLIGHT},
    };
    for (const Pixel& p : pixels)
        EXPECT_EQ(getPixel(dc, p.x, p.y), sysColor(p.color)) << p.x << "," << p.y;
    releaseDC(field->ScreenID(), dc);
}

TEST_F(Windows, DuplicateCopiesChildrenAndFindsTheDefaultButtonAgain)
{
    ZafWindow* window = new ZafWindow(0, 0, 200, 100);
    window->AddDecorations("Original");
    ZafButton* ok = new ZafButton(1, 1, 10, 1, "OK");
    ok->SetStringID("OK_BUTTON");
    window->Add(ok);
    window->SetDefaultButton(ok, true);
    ZafWindow* copy = static_cast<ZafWindow*>(window->Duplicate());
    EXPECT_STREQ(copy->Text(), "Original");
    ASSERT_NE(copy->FindObject("OK_BUTTON"), nullptr);
    EXPECT_NE(copy->FindObject("OK_BUTTON"), ok);
    // The copy must point to its own button. If it kept the pointer to the original one, it would
    // be left dangling once the original window is deleted.
    EXPECT_EQ(copy->defaultButton(true), copy->FindObject("OK_BUTTON"));
    EXPECT_STREQ(copy->FindObject("OK_BUTTON")->Text(), "OK");
    // Neither window was added to the manager, so the test deletes both itself. That works only
    // because the copy has children of its own and shares none with the original.
    delete copy;
    delete window;
}

TEST_F(Windows, EditModeShowsTheEdgeAndMovesTheObjectWithTheMouse)
{
    ZafWindow* window = new ZafWindow(0, 0, 300, 200);
    window->SetCoordinateKind(ZAF_PIXEL);
    Probe* probe = new Probe("p", 40, 30, 50, 20);
    probe->SetCoordinateKind(ZAF_PIXEL);
    probe->SetEditMode(true);
    window->Add(probe);
    manager->Add(window);
    pump();
    auto* mouse = static_cast<ZafMouse*>(ZafWindowObject::eventManager->FindDevice("ZafMouse"));
    ASSERT_NE(mouse, nullptr);
    OSPoint corner = clientToScreen(probe->ScreenID(), OSPoint{0, 0});
    // The height of 10 is the middle of a probe 20 high, away from the top and bottom edges. One
    // pixel in from the left therefore means the left edge alone, and 20 pixels in means the
    // interior, where the whole object is moved.
    injectMouseMove(corner.x + 1, corner.y + 10);
    pump();
    EXPECT_EQ(mouse->Image(), ZAF_POINTER_LEFT_EDGE);
    injectMouseMove(corner.x + 20, corner.y + 10);
    pump();
    EXPECT_EQ(mouse->Image(), ZAF_POINTER_MOVE);
    // Press inside, drag 15 right and 7 down, release: the whole object moves.
    injectMouseButton(VK_LBUTTON, true, corner.x + 20, corner.y + 10);
    // Press, move and release are queued together and handled by a single pump. The pointer goes
    // from 20 to 35 and from 10 to 17, so the region goes from 40 to 55 and from 30 to 37 with its
    // size unchanged. The screen corner was read before the move and serves as the reference for
    // the last check.
    injectMouseMove(corner.x + 35, corner.y + 17);
    injectMouseButton(VK_LBUTTON, false, corner.x + 35, corner.y + 17);
    pump();
    ZafRegion r = probe->Region();
    EXPECT_EQ(r.left, 55);
    EXPECT_EQ(r.top, 37);
    EXPECT_EQ(r.Width(), 50);
    EXPECT_EQ(r.Height(), 20);
    EXPECT_EQ(clientToScreen(probe->ScreenID(), OSPoint{0, 0}).x, corner.x + 15);
}

TEST_F(Windows, ADropCopiesTheDraggedText)
{
    ZafWindow* window = new ZafWindow(0, 0, 300, 200);
    window->SetCoordinateKind(ZAF_PIXEL);
    ZafButton* source = new ZafButton(10, 10, 60, 20, "dragged");
    ZafButton* target = new ZafButton(100, 10, 60, 20, "target");
    ZafButton* refusing = new ZafButton(200, 10, 60, 20, "stays");
    for (ZafButton* b : {source, target, refusing}) {
        b->SetCoordinateKind(ZAF_PIXEL);
        window->Add(b);
    }
    source->SetDragMove(true);
    target->SetAcceptDrop(true);
    manager->Add(window);
    pump();
    // One whole drag from the source to the given button. The first move of 10 pixels stays inside
    // the 60 pixel wide source and is enough to start the drag; the second takes it over the
    // destination, where the release drops it. Pumping after each step lets the manager's state be
    // checked in between.
    auto drag = [&](ZafButton* to) {
        OSPoint from = clientToScreen(source->ScreenID(), OSPoint{5, 5});
        OSPoint over = clientToScreen(to->ScreenID(), OSPoint{5, 5});
        advanceClock(1000);   // no double click
        injectMouseButton(VK_LBUTTON, true, from.x, from.y);
        pump();
        injectMouseMove(from.x + 10, from.y);
        pump();
        EXPECT_EQ(manager->DragObject(), source);
        injectMouseMove(over.x, over.y);
        pump();
        injectMouseButton(VK_LBUTTON, false, over.x, over.y);
        pump();
    };
    // This button was never told to accept drops, so its text must survive. It goes first, while
    // the source still has to prove that a failed drop leaves it unchanged too.
    drag(refusing);
    EXPECT_STREQ(refusing->Text(), "stays");
    EXPECT_STREQ(source->Text(), "dragged");
    drag(target);
    EXPECT_STREQ(target->Text(), "dragged");
    // A button dropped on a button gives it a copy of its text and keeps its own.
    EXPECT_STREQ(source->Text(), "dragged");
    EXPECT_EQ(manager->DragObject(), nullptr);
}

TEST_F(Windows, FocusRefusedByTheUserFunctionStays)
{
    std::vector<Probe*> probes;
    ZafWindow* window = windowWithProbes(probes);
    // The function answers -1 when a is about to stop being current, which vetoes the move, and 0
    // to everything else. Since a will not let go, b must not receive the focus either.
    probes[0]->SetUserFunction([](ZafWindowObject*, ZafEvent&, int code) { return code == ZAF_EVENT_NON_CURRENT ? -1 : 0; });
    manager->Add(window);
    pump();
    key(VK_TAB);
    EXPECT_EQ(focused(window), "a");
    EXPECT_TRUE(probes[0]->Focus());
    EXPECT_FALSE(probes[1]->Focus());
}

TEST_F(Windows, SelectionRulesAndFixedFlags)
{
    ZafWindow* window = new ZafWindow(0, 0, 100, 100);
    ZafWindowObject* a = window->Add(new ZafWindowObject(1, 1, 5, 1));
    ZafWindowObject* b = window->Add(new ZafWindowObject(1, 2, 5, 1));
    a->SetSelected(true);
    b->SetSelected(true);
    EXPECT_FALSE(a->Selected());   // single selection
    b->SetSelected(false);
    EXPECT_TRUE(b->Selected());    // the only selected child stays
    // The setters return the state that results, not the one asked for. A top-level window refuses
    // both flags, so asking for true still gives false.
    EXPECT_FALSE(window->SetSelected(true));
    EXPECT_FALSE(window->SetDragMove(true));
    // Disabled is inherited.
    window->SetDisabled(true);
    // The argument chooses the question: false looks at the object's own flag, which nobody set,
    // and true also takes the disabled parent into account.
    EXPECT_FALSE(a->IsDisabled(false));
    EXPECT_TRUE(a->IsDisabled(true));
    delete window;
}

TEST_F(Windows, EventMappingAndEdges)
{
    ZafWindowObject object(0, 0, 10, 10);
    // Builds an event as it looks after translation. Setting windowObject marks it as translated,
    // so the raw code and modifiers filled in here are the ones that mapping uses.
    auto mapped = [&](unsigned message, WParam wParam, bool shift) {
        OSMessage m;
        m.message = message;
        m.wParam = wParam;
        ZafEvent e(ZAF_EVENT_OS, m);
        e.windowObject = &object;   // translated already
        e.rawCode = static_cast<int32_t>(wParam);
        e.modifiers = (message == WM_KEYDOWN ? ZAF_KEY_DOWN : 0) | (shift ? ZAF_KEY_SHIFT : 0);
        return mapEventCode(&object, e);
    };
    EXPECT_EQ(mapped(WM_KEYDOWN, VK_F1, false), L_HELP);
    // The lambda is called on the spot and gives the address of a static event, which is still
    // valid after it returns. With no message filled in, that event matches no entry.
    EXPECT_EQ(object.MapEvent(ZafWindowObject::eventMap, *[] {
        static ZafEvent e(ZAF_EVENT_OS);
        return &e;
    }()), ZAF_EVENT_NONE);
    OSMessage m;
    m.message = WM_KEYDOWN;
    // The same key as the one that gave L_HELP, with Shift added. The modifiers have to match too,
    // so the result is ZAF_EVENT_NONE.
    ZafEvent shiftF1(ZAF_EVENT_OS, m);
    shiftF1.windowObject = &object;
    shiftF1.rawCode = VK_F1;
    shiftF1.modifiers = ZAF_KEY_DOWN | ZAF_KEY_SHIFT;
    EXPECT_EQ(object.MapEvent(ZafWindowObject::eventMap, shiftF1), ZAF_EVENT_NONE);
    m.message = WM_LBUTTONDBLCLK;
    ZafEvent dbl(ZAF_EVENT_OS, m);
    dbl.windowObject = &object;
    dbl.rawCode = ZAF_MOUSE_LEFT_PRESS;
    dbl.modifiers = ZAF_MOUSE_DOUBLE;
    EXPECT_EQ(object.MapEvent(ZafWindowObject::eventMap, dbl), L_DOUBLE_CLICK);
    // Message and raw code stay as they were; only the modifier is cleared. The result changes
    // from L_DOUBLE_CLICK to L_BEGIN_SELECT, so the modifier decides and not the message.
    dbl.modifiers = 0;
    EXPECT_EQ(object.MapEvent(ZafWindowObject::eventMap, dbl), L_BEGIN_SELECT);
    // Edges off screen only shrink the region.
    ZafRegion r{0, 0, 9, 9, ZAF_PIXEL};
    object.DrawEdges(r, -2, 0);
    EXPECT_EQ(r.Width(), 6);
    EXPECT_EQ(r.Height(), 6);
    // Text without a palette of its own: system colours, font 1.
    ZafPaletteEntry text = object.MapPalette(ZAF_PM_TEXT, ZAF_PM_ENABLED);
    EXPECT_EQ(text.colorForeground, ZAF_COLOR_SYSTEM);
    EXPECT_EQ(text.font, 1);
}

TEST_F(Windows, CloseQueriesAndTheLastWindowEndsTheLoop)
{
    EXPECT_EQ(application->Control(0), ZAF_EVENT_NO_WINDOWS);   // no window: at once
    ZafWindow* first = new ZafWindow(0, 0, 100, 100);
    ZafWindow* second = new ZafWindow(0, 0, 100, 100);
    second->SetCloseLocked(true);
    manager->Add(first);
    manager->Add(second);
    pump();
    ZafEvent close(ZAF_EVENT_CLOSE);
    close.object = second;
    // The return value is ZAF_EVENT_CLOSE although the locked window stays, so only the count
    // tells whether it was closed. The same event is sent again once the lock is lifted.
    EXPECT_EQ(manager->HandleEvent(close), ZAF_EVENT_CLOSE);
    EXPECT_EQ(manager->Count(), 2);   // close locked
    second->SetCloseLocked(false);
    manager->HandleEvent(close);
    EXPECT_EQ(manager->Count(), 1);
    EXPECT_EQ(manager->First(), first);
    EXPECT_TRUE(first->Focus());
    // A temporary window goes when a lasting one comes, and on Esc released.
    ZafWindow* popup = new ZafWindow(0, 0, 50, 50);
    popup->SetTemporary(true);
    manager->Add(popup);
    pump();
    EXPECT_EQ(manager->First(), popup);
    key(VK_ESCAPE);
    EXPECT_EQ(manager->First(), first);
    popup = new ZafWindow(0, 0, 50, 50);
    popup->SetTemporary(true);
    manager->Add(popup);
    ZafWindow* lasting = new ZafWindow(0, 0, 50, 50);
    manager->Add(lasting);
    pump();
    EXPECT_EQ(manager->Count(), 2);   // the pop-up went first
    EXPECT_EQ(manager->First(), lasting);
    ZafEvent closeLasting(ZAF_EVENT_CLOSE);
    closeLasting.object = lasting;
    manager->HandleEvent(closeLasting);
    EXPECT_EQ(manager->First(), first);
    // The system menu's Close queues the event; nothing goes before the loop takes it.
    postMessage(first->OSHandle(ZAF_OS_FRAME), WM_SYSCOMMAND, SC_CLOSE, 0);
    ZafEvent event;
    // Exactly one event is taken and dispatched here, which shows the two stages of this close:
    // the message merely queues a close event, and the window is still there until Control takes
    // that one.
    ASSERT_EQ(ZafWindowObject::eventManager->GetEvent(event, ZAF_QUEUE_NO_WAIT), 0);
    manager->HandleEvent(event);   // the message: the close event is queued
    EXPECT_EQ(manager->First(), first);
    EXPECT_EQ(application->Control(0), ZAF_EVENT_NO_WINDOWS);
    EXPECT_EQ(manager->First(), nullptr);
    // An exit question allowed once: the function is dropped.
    manager->SetExitFunction([](ZafDisplay*, ZafEventQueue*, ZafWindowManager*) { return 0; });
    EXPECT_EQ(manager->HandleEvent(ZafEvent(ZAF_EVENT_QUERY_EXIT)), 0);
    manager->SetExitFunction(nullptr);
    EXPECT_EQ(manager->HandleEvent(ZafEvent(ZAF_EVENT_QUERY_EXIT)), 0);
}

TEST_F(Windows, SystemEventsAndTheQuitMessage)
{
    ZafWindow* first = new ZafWindow(0, 0, 100, 100);
    first->SetStringID("FIRST");
    ZafWindow* second = new ZafWindow(0, 0, 100, 100);
    second->SetStringID("SECOND");
    manager->Add(first);
    manager->Add(second);
    pump();
    ASSERT_EQ(manager->First(), second);
    ZafEvent focus(ZAF_EVENT_FOCUS_NAMED);
    // The handler frees the text, so it has to come from malloc, as strdup's does; a string
    // literal here would be passed to free. The name may be a path with a tilde, as here, or
    // plain, as in the close event below.
    focus.text = strdup("~FIRST");
    manager->HandleEvent(focus);   // frees the text
    EXPECT_EQ(manager->First(), first);
    ZafEvent close(ZAF_EVENT_CLOSE_NAMED);
    close.text = strdup("SECOND");
    manager->HandleEvent(close);
    pump();
    EXPECT_EQ(manager->Count(), 1);
    EXPECT_EQ(manager->HandleSystemEvent(ZafEvent(-3699)), ZAF_EVENT_ERROR);
    // The quit message asks the exit question, then every window goes.
    postQuitMessage(0);
    // The result is ZAF_EVENT_EXIT and not ZAF_EVENT_NO_WINDOWS, although no window is left in
    // either case. The caller can thus tell a quit from the last window being closed.
    EXPECT_EQ(application->Control(0), ZAF_EVENT_EXIT);
    EXPECT_EQ(manager->First(), nullptr);
}

// A client area that shrinks a little more each time the frame lays it out.
class RestlessWindow : public ZafWindow {
public:
    using ZafWindow::ZafWindow;
    // A null child asks for the client area itself, and only those calls are counted. Each takes
    // off one pixel more than the last, 1, then 2, then 3, so the width never settles. Only the
    // right edge is touched, which is why the height can still be expected to come out at 200.
    ZafRegion InteriorRegion(ZafWindowObject* child, int which) override
    {
        ZafRegion r = ZafWindow::InteriorRegion(child, which);
        if (!child) {
            layouts++;
            r.right -= layouts;
        }
        return r;
    }
    int layouts = 0;
};

TEST_F(Windows, FirstSizingStopsWhenTheClientSizeKeepsChanging)
{
    RestlessWindow* window = decorated<RestlessWindow>("Restless", 0, 0, 300, 200);
    manager->Add(window);
    EXPECT_FALSE(window->FirstSizingPending());
    // A sizing loop that waited for a stable width would never end with this window, so the number
    // of layouts must stay bounded. The check follows Add without a pump, since the first sizing
    // is finished by then.
    EXPECT_LE(window->layouts, ZafWindow::FIRST_SIZING_ROUNDS + 3);
    EXPECT_EQ(clientRect(window->ScreenID()).Height(), 200);
}

TEST_F(Windows, CleanupWindowIsCentredWithItsTitleAndButtons)
{
    CleanupWindow* window = new CleanupWindow;
    manager->Add(window);
    pump();
    EXPECT_EQ(window->ClassID(), ZafWindow::classID);
    EXPECT_STREQ(window->Text(), "Zolvane! Registry Cleanup");
    OSRect client = clientRect(window->ScreenID());
    EXPECT_EQ(client.Width(), 450);
    EXPECT_EQ(client.Height(), 350);
    // Centred as the client area's size, which the frame then grows around.
    OSRect frame = windowRect(window->OSHandle(ZAF_OS_FRAME));
    // On a screen of 1024 by 768, for example, this gives a left edge of (1024 - 450) / 2 = 287
    // and a top of (768 - 350) / 2 = 209. Subtracting the frame's size instead of the client's
    // would give smaller values.
    EXPECT_EQ(frame.left, (systemMetric(SM_CXSCREEN) - 450) / 2);
    EXPECT_EQ(frame.top, (systemMetric(SM_CYSCREEN) - 350) / 2);
    EXPECT_EQ(window->FocusObject(), window->RemoveButton());
    // Enter on the focused Close button closes the window.
    key(VK_TAB);
    EXPECT_EQ(window->FocusObject(), window->CloseButton());
    // The select event goes straight to the button without passing through the queue. Control then
    // runs whatever the button has queued and returns once the window is gone.
    window->CloseButton()->HandleEvent(ZafEvent(L_SELECT));
    EXPECT_EQ(application->Control(0), ZAF_EVENT_NO_WINDOWS);
}

TEST_F(Windows, AltF4ClosesTheWindowAndControlReturnsNoWindows)
{
    ZafWindow* window = decorated("Closing", 20, 30, 200, 100);
    manager->Add(window);
    pump();
    // The four key events are only queued here; the loop inside Control handles them. Alt goes
    // down first and up last, so that F4 arrives while it is held.
    injectKey(VK_MENU, 0x38, true);
    injectKey(VK_F4, 0x3E, true);
    injectKey(VK_F4, 0x3E, false);
    injectKey(VK_MENU, 0x38, false);
    EXPECT_EQ(application->Control(0), ZAF_EVENT_NO_WINDOWS);
    EXPECT_EQ(manager->First(), nullptr);
}

}   // namespace

// The start-up pieces that need no window.
TEST(FrameworkStartup, CommandLinesHotKeyTextsAndTheLook)
{
    // An opening quote starts a new word even with no space before it, a missing closing quote
    // takes the rest of the line, and an empty line gives no words at all.
    struct Case { const char* line; std::vector<std::string> words; } cases[] = {
        {"one \"two words\" three", {"one", "two words", "three"}},
        {"word\"quoted part\"", {"word", "quoted part"}},
        {"\"runs to the end", {"runs to the end"}},
        {"", {}},
        {" \t spaced\tout ", {"spaced", "out"}},
    };
    for (const Case& c : cases) {
        // The function takes a writable buffer, so each line is copied first. The copy lives until
        // the end of the loop body, as long as the argument pointers are in use.
        std::string copy = c.line;
        char* arguments[16];
        int count = splitCommandLine(copy.data(), arguments, 16);
        std::vector<std::string> got(arguments, arguments + count);
        EXPECT_EQ(got, c.words) << c.line;
        // A null pointer follows the last word, as in argv, so the array needs one slot more than
        // there are words: three words use arguments[0] to [2], and [3] is null.
        EXPECT_EQ(arguments[count], nullptr);
    }
    // A single ampersand marks the character after it, so one that belongs to the text is doubled.
    // Index 0 in R&D marks the R and gives &R&&D; index 9 lies past the end, so nothing is marked
    // but the doubling still happens.
    struct Hot { const char* text; int index; const char* out; } hot[] = {
        {"R&D", 0, "&R&&D"}, {"R&D", 9, "R&&D"}, {"Close", 1, "C&lose"},
    };
    for (const Hot& h : hot) {
        char* out = hotKeyText(h.text, h.index);
        EXPECT_STREQ(out, h.out);
        // The result is allocated for the caller, who must release it with free and not delete. A
        // null text gives null back, so there is nothing to release in the check below.
        free(out);
    }
    EXPECT_EQ(hotKeyText(nullptr, 0), nullptr);
    EXPECT_TRUE(native3DLook(platformKindOf(2), 351));
    // For this platform kind the look begins just above 350: 351 has it and 350 does not. A number
    // that platformKindOf does not know, such as 7, becomes 0.
    EXPECT_FALSE(native3DLook(platformKindOf(2), 350));
    EXPECT_TRUE(native3DLook(platformKindOf(1), 400));
    EXPECT_EQ(platformKindOf(7), 0);
    // The second parameter of WinMain is the previous instance. Any value but null stands for one,
    // and the 1 passed here is not an address that could be read.
    EXPECT_EQ(WinMain(nullptr, reinterpret_cast<void*>(1), "", 0), 1);
}
