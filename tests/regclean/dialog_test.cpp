// The dialog window on the null back-end: its modal loop (which events
// reach the dialog, what ends the loop, the windows behind it disabled
// meanwhile), its frame on the standard dialog class, its fixed
// properties, and the MDI frame and child procedures.
#include <string>
#include <vector>

#include "modaltest.h"
#include "regclean/framework/decoration.h"
#include "regclean/framework/dialog.h"
#include "regclean/framework/display.h"

namespace {

// Takes every event the window manager gets while it is the event grab,
// and lets the window system's messages through.
class Grab : public ZafWindowObject {
public:
    Grab() : ZafWindowObject(0, 0, 0, 0) {}
    int HandleEvent(const ZafEvent& event) override
    {
        // System messages go on to the window manager unrecorded, so the list a test compares
        // holds framework events alone.
        if (event.type == ZAF_EVENT_OS)
            return windowManager->HandleOSMessage(event);
        types.push_back(event.type);
        return event.type;
    }
    std::vector<int> types;
};

class Dialogs : public ModalTest {
protected:
    // Adding the window puts it in front of those already there, and the pump handles what that
    // stirred up before a test queues events of its own. Callers don't delete the result; it stays
    // with the window manager.
    ZafWindow* mainWindow()
    {
        auto* window = new ZafWindow(10, 10, 300, 200);
        window->SetCoordinateKind(ZAF_PIXEL);
        window->AddDecorations("Main");
        manager->Add(window);
        pump();
        return window;
    }
    // The dialog is not yet added to the window manager: RunModal does that and takes it off
    // again, so the caller still holds the object afterwards and deletes it.
    static ZafDialogWindow* dialog()
    {
        auto* d = new ZafDialogWindow(20, 20, 200, 100);
        d->SetCoordinateKind(ZAF_PIXEL);
        return d;
    }
    // A window of an MDI class whose procedure finds the object in its user data.
    static WindowHandle mdiWindow(const char* windowClass, ZafWindow* object)
    {
        WindowHandle window = createWindow(0, windowClass, windowClass, WS_VISIBLE, 0, 0, 100, 100, nullptr, 0);
        // The object is attached after creation, so the procedure finds none during the creation
        // messages. Tests set the user data back to 0 before destroying the window, since the
        // object is a window with a life of its own.
        if (window)
            setWindowLong(window, GWL_USERDATA, reinterpret_cast<intptr_t>(object));
        return window;
    }
    static void queue(int type, ZafWindowObject* object = nullptr)
    {
        ZafEvent event(type);
        event.object = object;
        // Events go to the end of the queue, so several calls are handled in the order they were
        // made.
        ZafWindowObject::eventManager->PutEvent(event, ZAF_QUEUE_END);
    }
};

TEST_F(Dialogs, EventsOfTheDialogRangeEndTheLoopWithTheirAnswer)
{
    struct Case {
        std::vector<int> queued;
        int result;
        std::vector<int> toManager;
    } cases[] = {
        {{-2995}, -2995, {}},
        {{-2993}, -2993, {}},
        // The window's handling answers -2, which is not -3: the loop ends.
        {{-2500}, ZAF_EVENT_UNKNOWN, {}},
        {{-1999, -3000, -2999}, -2999, {-1999, -3000}},
    };
    for (const Case& c : cases) {
        pump();     // the wake-up the last dialog's leaving queued
        ZafDialogWindow* d = dialog();
        Grab grab;
        // The grab shows which events the modal loop passes on. For -1999, -3000, -2999 the first
        // two lie outside the dialog's range and are recorded; -2999 lies inside, ends the loop
        // and never reaches the grab.
        manager->SetEventGrab(&grab);
        for (int type : c.queued)
            queue(type);
        // RunModal doesn't return until something ends its loop, so the events have to be queued
        // beforehand.
        EXPECT_EQ(d->RunModal(), c.result) << c.queued.front();
        // The grab is a local of this pass; the manager must let go of it before it goes out of
        // scope.
        manager->SetEventGrab(nullptr);
        EXPECT_EQ(grab.types, c.toManager) << c.queued.front();
        EXPECT_FALSE(d->OnScreen());
        EXPECT_EQ(manager->First(), nullptr);
        delete d;
    }
}

TEST_F(Dialogs, WindowsBehindAreDisabledWhileTheDialogRuns)
{
    ZafWindow* main = mainWindow();
    ZafDialogWindow* d = dialog();
    // Both variables start with values that fail the checks below, so a scheduled step that never
    // ran can't pass unnoticed.
    bool enabledDuring = true;
    ZafWindowObject* front = nullptr;
    // This step runs from inside the modal loop, the one moment when the disabled state can be
    // seen. It must also queue the answer, or nothing here would end the loop.
    schedule({[&] {
        enabledDuring = isWindowEnabled(main->OSHandle(ZAF_OS_FRAME));
        front = manager->First();
        queue(ZAF_DIALOG_OK);
    }});
    EXPECT_EQ(d->RunModal(), ZAF_DIALOG_OK);
    EXPECT_FALSE(enabledDuring);
    EXPECT_EQ(front, d);
    EXPECT_TRUE(isWindowEnabled(main->OSHandle(ZAF_OS_FRAME)));
    EXPECT_EQ(manager->First(), main);
    EXPECT_TRUE(main->Focus());
    delete d;
}

TEST_F(Dialogs, ADialogClosedByAnotherPathEndsTheLoopAndCanRunAgain)
{
    ZafDialogWindow* d = dialog();
    schedule({[&] { queue(ZAF_EVENT_CLOSE, d); }});
    // No event of the dialog's range gave an answer, so the result is -3. The second run must
    // return its own answer, not this leftover.
    EXPECT_EQ(d->RunModal(), -3);
    EXPECT_FALSE(d->OnScreen());
    queue(ZAF_DIALOG_NO);
    EXPECT_EQ(d->RunModal(), ZAF_DIALOG_NO);
    delete d;
}

TEST_F(Dialogs, TheExitEventEndsTheLoopAndReachesTheWindowManager)
{
    ZafWindow* main = mainWindow();
    ZafDialogWindow* d = dialog();
    queue(ZAF_EVENT_EXIT);
    EXPECT_EQ(d->RunModal(), -3);
    OSMessage quit;
    // The quit message is looked at without being removed, so it remains in the queue after the
    // check.
    EXPECT_TRUE(peekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
    EXPECT_EQ(manager->First(), main);
    delete d;
}

TEST_F(Dialogs, ADialogDestroyedOnCloseDoesNotRun)
{
    ZafDialogWindow* d = dialog();
    d->SetDestroyOnClose(true);
    // This answer is queued although the dialog must refuse to run: if it did run, the loop would
    // end with ZAF_DIALOG_OK and the check would fail instead of hanging.
    queue(ZAF_DIALOG_OK);
    EXPECT_EQ(d->RunModal(), ZAF_EVENT_ERROR);
    EXPECT_FALSE(d->OnScreen());
    EXPECT_EQ(manager->First(), nullptr);
    delete d;
}

TEST_F(Dialogs, TheFrameIsOfTheDialogClassWithTheDecorationsStyles)
{
    // Bits to combine, one for each decoration a case adds; ALL stands for AddDecorations, which
    // adds its own set.
    enum { BORDER = 1, SYSTEM = 2, TITLE = 4, ALL = 8 };
    struct Case {
        int decorations;
        uint32_t present, absent;
    } cases[] = {
        {SYSTEM | TITLE, WS_CAPTION | WS_SYSMENU | WS_VISIBLE, WS_POPUP},
        {BORDER, WS_DLGFRAME, WS_POPUP | WS_BORDER | WS_SYSMENU},
        {0, WS_POPUP, WS_BORDER | WS_DLGFRAME},
        // Maximize and minimize buttons add nothing to a dialog.
        {ALL, WS_CAPTION | WS_SYSMENU | WS_DLGFRAME, WS_POPUP | WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_THICKFRAME},
    };
    ZafWindow* owner = mainWindow();
    for (const Case& c : cases) {
        ZafDialogWindow* d = dialog();
        if (c.decorations & ALL)
            d->AddDecorations("All");
        if (c.decorations & BORDER)
            d->Add(new ZafBorder);
        if (c.decorations & SYSTEM)
            d->Add(new ZafSystemButton(0));
        if (c.decorations & TITLE)
            d->Add(new ZafTitle(new ZafStringData("Title")));
        // The owner is set before the dialog is added, as the frame checked below must already
        // have it as its owner window.
        d->SetOwner(owner);
        manager->Add(d);
        WindowHandle frame = d->OSHandle(ZAF_OS_FRAME);
        ASSERT_NE(frame, nullptr);
        uint32_t style = static_cast<uint32_t>(windowLong(frame, GWL_STYLE));
        // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so testing for nonzero would accept a
        // frame with one of them. The border case has WS_DLGFRAME alone and must not count as
        // captioned.
        EXPECT_EQ(style & c.present, c.present) << c.decorations;
        EXPECT_EQ(style & c.absent, 0u) << c.decorations;
        EXPECT_EQ(className(frame), "#32770");
        EXPECT_TRUE(windowLong(frame, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
        EXPECT_EQ(ownerWindow(frame), owner->OSHandle(ZAF_OS_FRAME));
        WindowHandle client = d->OSHandle();
        EXPECT_EQ(parentWindow(client), frame);
        EXPECT_EQ(static_cast<uint32_t>(windowLong(client, GWL_STYLE)) & (WS_CHILD | WS_VISIBLE), WS_CHILD | WS_VISIBLE);
        EXPECT_TRUE(windowLong(client, GWL_EXSTYLE) & WS_EX_NOPARENTNOTIFY);
        // The dialog was added by hand, not by RunModal, so it is taken off the manager before it
        // is deleted; the owner stays for the next case.
        manager->Subtract(d);
        delete d;
    }
}

TEST_F(Dialogs, PropertiesADialogDoesNotHaveStayOff)
{
    ZafDialogWindow* d = dialog();
    EXPECT_FALSE(d->DestroyOnClose());
    EXPECT_TRUE(d->Modal());
    EXPECT_FALSE(d->Sizeable());
    // Each setter is asked for a value the dialog refuses, and must answer with the one that stays
    // in force.
    EXPECT_FALSE(d->SetAcceptDrop(true));
    EXPECT_FALSE(d->SetBordered(true));
    EXPECT_FALSE(d->SetDisabled(true));
    EXPECT_FALSE(d->SetFocusBlocked(true));
    EXPECT_FALSE(d->SetUseParentPalette(true));
    EXPECT_FALSE(d->SetPlainHotKeys(true));
    EXPECT_FALSE(d->SetSizeable(true));
    EXPECT_FALSE(d->SetTemporary(true));
    EXPECT_EQ(d->SetPlacement(2), 0);
    EXPECT_EQ(d->SetSelectionType(1), 0);
    EXPECT_TRUE(d->IsA("ZafDialogWindow"));
    EXPECT_TRUE(d->IsA(ZafWindow::classID));
    ZafWindowObject* copy = d->Duplicate();
    // The class number shows that the copy is a dialog and not a plain window, which the cast in
    // the next check relies on.
    EXPECT_EQ(copy->ClassID(), 22);
    EXPECT_FALSE(static_cast<ZafDialogWindow*>(copy)->DestroyOnClose());
    delete copy;
    delete d;
}

TEST_F(Dialogs, ClosingAnMDIWindowQueuesAnEventAndClosesNothing)
{
    ZafWindow* main = mainWindow();
    struct Case {
        const char* windowClass;
        int event;
    } cases[] = {{"ZafMDIChild", ZAF_EVENT_MDI_CLOSE}, {"ZafMDIFrame", ZAF_EVENT_CLOSE}};
    for (const Case& c : cases) {
        WindowHandle window = mdiWindow(c.windowClass, main);
        ASSERT_NE(window, nullptr);
        // A sent message is handled before the call returns, so the event is already queued and
        // can be fetched without waiting.
        sendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_TRUE(isWindow(window)) << c.windowClass;
        ZafEvent event;
        ASSERT_EQ(ZafWindowObject::eventManager->GetEvent(event, ZAF_QUEUE_NO_WAIT | ZAF_QUEUE_NO_POLL), 0);
        EXPECT_EQ(event.type, c.event) << c.windowClass;
        EXPECT_EQ(event.object, main) << c.windowClass;
        // The frame does not lay anything out when it is sized.
        if (c.event == ZAF_EVENT_CLOSE) {
            EXPECT_EQ(sendMessage(window, WM_SIZE, 0, 0), 0);
        }
        setWindowLong(window, GWL_USERDATA, 0);
        destroyWindow(window);
    }
}

TEST_F(Dialogs, AnMDIChildBeingActivatedTakesTheFocus)
{
    ZafWindow* main = mainWindow();
    ZafWindow* other = mainWindow();
    ASSERT_EQ(manager->First(), other);
    WindowHandle child = mdiWindow("ZafMDIChild", main);
    // The last parameter names the child being activated. With 0 it isn't this one, so the order
    // of the windows stays; with the child's own handle, its object comes to the front.
    EXPECT_EQ(sendMessage(child, WM_MDIACTIVATE, 0, 0), 0);
    EXPECT_EQ(manager->First(), other);
    EXPECT_EQ(sendMessage(child, WM_MDIACTIVATE, 0, reinterpret_cast<LParam>(child)), 0);
    EXPECT_EQ(manager->First(), main);
    EXPECT_TRUE(main->Focus());
    setWindowLong(child, GWL_USERDATA, 0);
    destroyWindow(child);
}

}   // namespace
