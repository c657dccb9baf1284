// windowmanager.cpp - the window manager: the list of top-level windows,
// the process-wide focus, closing and exit questions, the raw messages of
// the event loop, system events and centring.
#include "regclean/framework/windowmanager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "regclean/framework/codeset.h"
#include "regclean/framework/device.h"
#include "regclean/framework/display.h"

// Events enter through HandleEvent, which offers them to a grab or to the event's own route first,
// then handles application-wide ones itself and leaves the rest to the front window. The child
// list doubles as stacking order: its first entry is the front window, and ChangeFocus reorders
// it. Windows that close leave through RemoveWindow, whose Subtract step also drops owned windows,
// re-enables what a modal window blocked and clears focus, drag and hover pointers into the
// window. An empty list is reported as ZAF_EVENT_NO_WINDOWS, and a refused exit or close question
// leaves the windows in place.
ZAF_CLASS(ZafWindowManager, 2001, ZafWindow)

namespace {

ZafRegion screenRegion()
{
    // Region edges are inclusive, hence the minus one: a 1024 by 768 screen gives right 1023 and
    // bottom 767.
    OSRect screen{0, 0, systemMetric(SM_CXSCREEN), systemMetric(SM_CYSCREEN)};
    return ZafRegion{0, 0, screen.right - 1, screen.bottom - 1, ZAF_PIXEL};
}

// True when the object lies anywhere in the window's tree, the window itself included; a null
// object belongs to no window.
bool holds(ZafWindowObject* object, ZafWindowObject* window)
{
    return object && object->RootWindow() == window;
}

}   // namespace

const ZafPaletteStruct ZafWindowManager::paletteMap[] = {
    {ZAF_PM_ANY_TYPE, 0, zafPaletteEntry(0, 0, ZAF_COLOR_SYSTEM, ZAF_COLOR_SYSTEM, 0, 2, 1)},
    {0, 0, ZafPaletteEntry{}},
};

ZafObjectManager* zafObjectManager()
{
    return ZafWindowObject::windowManager;
}

ZafWindowObject* zafManagerObject()
{
    return ZafWindowObject::windowManager;
}

ZafWindowManager::ZafWindowManager(ZafExitFunction exitFunction)
    : ZafWindow(0, 0, 0, 0), exitFunction(exitFunction)
{
    // The shared display, queue and manager pointers are filled only while empty, so a second
    // manager does not replace the first one.
    if (!display)
        display = zafDisplay;
    if (!eventManager)
        eventManager = ZafDevice::eventManager;
    if (!windowManager)
        windowManager = this;
    zafRegion = clientRegion = screenRegion();
    placement = 2;
    if (eventManager) {
        eventManager->SetDevicesState(ZAF_EVENT_MOUSE, ZAF_POINTER_ARROW);
        eventManager->SetDevicesState(ZAF_EVENT_MOUSE, ZAF_DEVICE_QUERY);
    }
}

ZafWindowManager::~ZafWindowManager()
{
    // The base class Subtract is called directly, so no focus moves to the next window and no wake
    // event is queued during teardown. Windows not marked destroy-on-close are only unlinked and
    // stay with whoever holds them.
    while (ZafWindowObject* front = First()) {
        ZafWindow::Subtract(front);
        if (!front->IsA(ZafWindow::classID) || static_cast<ZafWindow*>(front)->DestroyOnClose())
            delete front;
    }
    if (zafLeaveTimer) {
        killTimer(nullptr, zafLeaveTimer);
        zafLeaveTimer = 0;
    }
    // Only the registered manager clears the shared pointers; destroying another one must leave
    // them usable.
    if (windowManager == this) {
        windowManager = nullptr;
        display = nullptr;
        eventManager = nullptr;
    }
}

// Resolves a path such as "~MAIN~OK": the leading tilde is skipped, "MAIN" is matched against the
// windows' string IDs, and that window then looks up "OK". "MAIN~" gives the window itself. A path
// without a separator is tried in each window from front to back, and the first hit wins. Null
// gives null.
ZafWindowObject* ZafWindowManager::FindObject(const char* path)
{
    if (!path)
        return nullptr;
    if (*path == '~')
        path++;
    const char* tilde = strchr(path, '~');
    if (!tilde) {
        for (ZafWindowObject* w = First(); w; w = static_cast<ZafWindowObject*>(w->Next()))
            if (ZafWindowObject* found = w->FindObject(path))
                return found;
        return nullptr;
    }
    // The component is compared where it stands, whatever its length.
    size_t length = static_cast<size_t>(tilde - path);
    // The first window with a matching ID decides the result; if the rest of the path is not found
    // in it, later windows with the same ID are not tried.
    for (ZafWindowObject* w = First(); w; w = static_cast<ZafWindowObject*>(w->Next())) {
        const char* id = w->StringID();
        if (id && strlen(id) == length && strncmp(id, path, length) == 0)
            return tilde[1] ? w->FindObject(tilde + 1) : w;
    }
    return nullptr;
}

ZafWindowObject* ZafWindowManager::FindObject(ZafNumberID numberID)
{
    for (ZafWindowObject* w = First(); w; w = static_cast<ZafWindowObject*>(w->Next()))
        if (ZafWindowObject* found = w->FindObject(numberID))
            return found;
    return nullptr;
}

ZafRegion ZafWindowManager::InteriorRegion(ZafWindowObject*, int)
{
    // The child and the kind of region are ignored, as a top-level window has the whole screen to
    // lie in.
    return screenRegion();
}

ZafWindowObject* ZafWindowManager::FocusObject()
{
    ZafWindowObject* front = First();
    // The front window is asked only while it has the focus itself; otherwise, or with no windows,
    // the answer is null.
    return front && front->Focus() ? front->FocusObject() : nullptr;
}

void ZafWindowManager::MapSystemColors(ZafPaletteEntry& e, int, int)
{
    zafSetSystemColor(e.colorForeground, e.rgbForeground, sysColor(COLOR_WINDOWTEXT));
    zafSetSystemColor(e.colorBackground, e.rgbBackground, sysColor(COLOR_BTNFACE));
}

// ---- the list ----

void ZafWindowManager::RemoveWindow(ZafWindowObject* window)
{
    // Subtract must come before the delete, since it walks the window's neighbours and asks
    // objects for their root. Callers must treat the pointer as possibly dead afterwards.
    Subtract(window);
    if (!window->IsA(ZafWindow::classID) || static_cast<ZafWindow*>(window)->DestroyOnClose())
        delete window;
}

void ZafWindowManager::CloseTemporaryWindows()
{
    // Stops at the first window that is not temporary, so a temporary window further back stays
    // open.
    while (ZafWindowObject* front = First()) {
        if (!front->IsA(ZafWindow::classID) || !static_cast<ZafWindow*>(front)->Temporary())
            break;
        RemoveWindow(front);
    }
}

ZafWindowObject* ZafWindowManager::Add(ZafWindowObject* window, ZafWindowObject* position)
{
    // A window that already has a screen ID is returned untouched; adding it again does not bring
    // it to the front.
    if (!window || window->ScreenID())
        return window;
    if (!window->IsA(ZafWindow::classID) || !static_cast<ZafWindow*>(window)->Temporary())
        CloseTemporaryWindows();
    // The window is linked before it gets the create event, so its handler already finds it in the
    // list. Without a position it becomes the front window.
    children.Add(window, position ? position : First());
    window->HandleEvent(ZafEvent(ZAF_EVENT_CREATE));
    return window;
}

ZafWindowObject* ZafWindowManager::Subtract(ZafWindowObject* window)
{
    if (!window || children.Index(window) < 0)
        return window;
    // Owned windows go first. Removing one calls Subtract again for its own owned windows, so
    // several entries may vanish at once; the scan therefore restarts from the front instead of
    // following a stale link.
    for (bool again = true; again;) {
        again = false;
        for (ZafWindowObject* w = First(); w; w = static_cast<ZafWindowObject*>(w->Next()))
            if (w->IsA(ZafWindow::classID) && static_cast<ZafWindow*>(w)->Owner() == window) {
                RemoveWindow(w);
                again = true;
                break;
            }
    }
    // Lifts the block a modal window put on those behind it, up to and including the next modal
    // one. With A modal, then B, C modal and D, removing A enables B and C while D stays blocked
    // by C. Windows disabled in their own right remain so. This must precede the unlinking,
    // because it follows the window's Next link.
    if (window->IsA(ZafWindow::classID) && static_cast<ZafWindow*>(window)->Modal())
        for (ZafWindowObject* w = static_cast<ZafWindowObject*>(window->Next()); w;
             w = static_cast<ZafWindowObject*>(w->Next())) {
            if (w->ScreenID())
                enableWindow(w->OSHandle(ZAF_OS_FRAME), !w->IsDisabled(false));
            if (w->IsA(ZafWindow::classID) && static_cast<ZafWindow*>(w)->Modal())
                break;
        }
    ZafWindow::Subtract(window);
    if (holds(dragObject, window)) dragObject = nullptr;
    if (holds(mouseOver, window)) mouseOver = nullptr;
    if (holds(tipObject, window)) tipObject = nullptr;
    if (holds(currentFocus, window)) currentFocus = nullptr;
    if (holds(previousFocus, window)) previousFocus = nullptr;
    if (!First()) {
        // With no windows left, the wake event gives the loop something to fetch; unless a grab or
        // route takes it, HandleEvent then answers ZAF_EVENT_NO_WINDOWS.
        if (eventManager)
            eventManager->PutEvent(ZafEvent(ZAF_EVENT_WAKE), ZAF_QUEUE_END);
    } else if (!First()->Focus()) {
        First()->SetFocus(true);
    }
    return window;
}

ZafWindowObject* ZafWindowManager::ChangeFocus(ZafWindowObject* window, bool flag)
{
    ZafWindowObject* current = Current();
    // The current window must give up the focus before anything is reordered. If an object in it
    // refuses, that object is returned and the list stays as it was; null means success.
    if (flag && current && current != window)
        if (ZafWindowObject* refused = current->ChangeFocus(nullptr, false))
            return refused;
    if (flag && window && children.Index(window) >= 0) {
        if (window != First()) {
            // Bringing an ordinary window forward dismisses the temporary windows in front, while
            // a temporary one leaves them open.
            if (!window->IsA(ZafWindow::classID) || !static_cast<ZafWindow*>(window)->Temporary())
                while (ZafWindowObject* front = First()) {
                    if (front == window || !front->IsA(ZafWindow::classID)
                        || !static_cast<ZafWindow*>(front)->Temporary())
                        break;
                    RemoveWindow(front);
                }
            // The list is changed directly because this class's own Subtract would destroy owned
            // windows and drop the focus pointers, and its Add ignores a window already on screen.
            children.Subtract(window);
            children.Add(window, First());
        }
        children.SetCurrent(window);
        focus = true;
        return nullptr;
    }
    // Reached when the focus is taken away or the window is not in the list.
    currentFocus = nullptr;
    ZafWindow::ChangeFocus(window, flag);
    return nullptr;
}

// ---- events ----

int ZafWindowManager::QueryExit()
{
    // Zero permits the exit, any other answer refuses it. Once permission is given the function is
    // forgotten, so the WM_QUIT that follows an agreed close does not ask a second time.
    if (exitFunction) {
        int answer = exitFunction(display, eventManager, this);
        if (answer)
            return answer;
        exitFunction = nullptr;
    }
    return 0;
}

int ZafWindowManager::Close(const ZafEvent& event)
{
    // An event with an object closes that object's root window. Without one, ZAF_EVENT_CLOSE takes
    // the frontmost window that is not temporary, and ZAF_EVENT_CLOSE_TEMPORARY takes the front
    // window, which is then turned down below unless it is temporary.
    ZafWindowObject* target = nullptr;
    if (event.object) {
        target = event.object->RootWindow();
    } else {
        for (ZafWindowObject* w = First(); w && !target; w = static_cast<ZafWindowObject*>(w->Next()))
            if (event.type != ZAF_EVENT_CLOSE || !w->IsA(ZafWindow::classID)
                || !static_cast<ZafWindow*>(w)->Temporary())
                target = w;
    }
    if (!target || children.Index(target) < 0)
        return First() ? event.type : ZAF_EVENT_NO_WINDOWS;
    ZafWindow* window = target->IsA(ZafWindow::classID) ? static_cast<ZafWindow*>(target) : nullptr;
    if ((window && window->CloseLocked()) || (event.type == ZAF_EVENT_CLOSE_TEMPORARY && (!window || !window->Temporary())))
        return event.type;
    // A window without a handle of its own ends the application when it
    // closes; a temporary one (an empty pop-up menu) never does.
    bool exitQuestion = target->OSHandle() == OSHandle() && !(window && window->Temporary());
    if (exitQuestion && HandleEvent(ZafEvent(ZAF_EVENT_QUERY_EXIT)) != 0)
        return event.type;
    // The handler may itself change the list while answering, so the result is worked out from the
    // list again.
    if (target->HandleEvent(ZafEvent(ZAF_EVENT_QUERY_CLOSE)) != 0)
        return First() ? event.type : ZAF_EVENT_NO_WINDOWS;
    // Posted only after both questions are agreed, so a refusal leaves no quit message waiting.
    if (exitQuestion)
        postQuitMessage(0);
    ZafWindowObject* inFront = First();
    RemoveWindow(target);
    // So is each temporary window that was in front of it.
    for (ZafWindowObject* w = inFront; w && w != target;) {
        ZafWindowObject* next = static_cast<ZafWindowObject*>(w->Next());
        if (w->IsA(ZafWindow::classID) && static_cast<ZafWindow*>(w)->Temporary())
            RemoveWindow(w);
        w = next;
    }
    return First() ? event.type : ZAF_EVENT_NO_WINDOWS;
}

int ZafWindowManager::HandleEvent(const ZafEvent& event)
{
    int category = event.ClassifyEvent();
    // The order matters: a mouse grab takes mouse events even while an event grab is set, and the
    // event grab takes everything else, raw system messages included.
    if (mouseGrab && category == ZAF_EVENT_MOUSE)
        return mouseGrab->HandleEvent(event);
    if (eventGrab)
        return eventGrab->HandleEvent(event);
    // An event routed to the manager itself must be handled here; passing it on would call this
    // method again without end.
    if (event.route && event.route != this)
        return event.route->HandleEvent(event);
    switch (event.type) {
    case ZAF_EVENT_OS:
        return HandleOSMessage(event);
    case ZAF_EVENT_RESTORE_ALL:
    case ZAF_EVENT_MINIMIZE_ALL:
    case ZAF_EVENT_RESET_I18N:
    case ZAF_EVENT_CLOSE_NAMED:
    case ZAF_EVENT_FOCUS_NAMED:
    case ZAF_EVENT_TO_FRONT_WINDOW_ALSO:
    case ZAF_EVENT_TO_FRONT_WINDOW:
        return HandleSystemEvent(event);
    case ZAF_EVENT_LOCALE_CHANGED:
        DistributeEvent(event, -1);
        return event.type;
    case ZAF_EVENT_QUERY_EXIT:
        return QueryExit();
    case ZAF_EVENT_ADD_OBJECT:
    case ZAF_EVENT_SUBTRACT_OBJECT:
        return ZafWindow::HandleEvent(event);
    case ZAF_EVENT_ACTIVATE:
        if (event.object)
            event.object->SetFocus(true);
        return event.type;
    case ZAF_EVENT_EXIT:
        // No question is asked at this point; it comes when the resulting WM_QUIT reaches
        // HandleOSMessage.
        postQuitMessage(0);
        return 0;
    case ZAF_EVENT_CLOSE:
    case ZAF_EVENT_CLOSE_TEMPORARY:
        return Close(event);
    case ZAF_EVENT_REDISPLAY:
        DistributeEvent(event, 0);
        return event.type;
    }
    ZafWindowObject* front = First();
    return front ? front->HandleEvent(event) : ZAF_EVENT_NO_WINDOWS;
}

int ZafWindowManager::HandleOSMessage(const ZafEvent& event)
{
    const OSMessage& m = event.osEvent;
    switch (m.message) {
    case WM_QUERYENDSESSION:
    case WM_QUIT:
        if (QueryExit() != 0)
            return 0;
        // Windows are removed directly, not through Close, so a close lock or a refused close
        // question no longer holds them.
        while (ZafWindowObject* front = First())
            RemoveWindow(front);
        return ZAF_EVENT_EXIT;
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (dragObject) {
            if (m.wParam == VK_ESCAPE) {
                dragObject = nullptr;
                if (eventManager)
                    eventManager->SetDeviceState(ZAF_EVENT_MOUSE, ZAF_POINTER_ARROW);
            } else {
                // Setting the pointer to where it already is normally makes Windows report a mouse
                // move, so a key pressed or released in mid-drag is followed by a mouse event.
                OSPoint at = cursorPos();
                setCursorPos(at.x, at.y);
            }
            return 0;
        }
        if (m.wParam == VK_ESCAPE) {
            ZafWindowObject* front = First();
            // Escape closes a temporary front window on key-up; the key-down goes to that window
            // as an ordinary event. The result is 0 unless this was the last window.
            if (m.message == WM_KEYUP && front && front->IsA(ZafWindow::classID)
                && static_cast<ZafWindow*>(front)->Temporary())
                return HandleEvent(ZafEvent(ZAF_EVENT_CLOSE_TEMPORARY)) == ZAF_EVENT_NO_WINDOWS ? ZAF_EVENT_NO_WINDOWS : 0;
            return front ? front->HandleEvent(event) : ZAF_EVENT_NO_WINDOWS;
        }
        // Translation is what produces character messages, so a window with non-zero user data
        // gets none from here.
        if (!windowLong(m.window, GWL_USERDATA))
            translateMessage(&m);
        return static_cast<int>(dispatchMessage(&m));
    case WM_TIMER:
        // Polls whether the pointer has left the hovered window. It counts as inside while the
        // frame or a child of it has the capture or lies under the pointer, and the timer then
        // keeps running.
        if (zafLeaveTimer && m.wParam == zafLeaveTimer) {
            if (mouseOver && mouseOver->ScreenID()) {
                WindowHandle own = mouseOver->OSHandle(ZAF_OS_FRAME);
                WindowHandle capture = captureWindow();
                WindowHandle under = windowFromPoint(cursorPos());
                bool inside = capture == own || isChild(own, capture) || under == own || isChild(own, under);
                if (inside)
                    return 0;
                ZafWindowObject* over = mouseOver;
                // Cleared before the leave event is sent, so the handler no longer sees itself as
                // the hovered object.
                mouseOver = nullptr;
                over->HandleEvent(ZafEvent(ZAF_EVENT_MOUSE_LEAVE));
            }
            // Also reached when nothing is hovered or the hovered object has lost its screen ID,
            // which ends the polling.
            killTimer(nullptr, zafLeaveTimer);
            zafLeaveTimer = 0;
            return 0;
        }
        return static_cast<int>(dispatchMessage(&m));
    }
    return static_cast<int>(dispatchMessage(&m));
}

int ZafWindowManager::HandleSystemEvent(const ZafEvent& event)
{
    int answer = event.type;
    switch (event.type) {
    case ZAF_EVENT_RESTORE_ALL:
    case ZAF_EVENT_MINIMIZE_ALL:
        for (ZafWindowObject* w = First(); w; w = static_cast<ZafWindowObject*>(w->Next()))
            if (w->IsA(ZafWindow::classID))
                static_cast<ZafWindow*>(w)->SetMinimized(event.type == ZAF_EVENT_MINIMIZE_ALL);
        break;
    case ZAF_EVENT_RESET_I18N:
        ResetI18n(event.text);
        // Sent after the reset, so windows react with the new settings already in force.
        DistributeEvent(ZafEvent(ZAF_EVENT_LOCALE_CHANGED), -1);
        break;
    case ZAF_EVENT_CLOSE_NAMED:
        for (ZafWindowObject* w = First(); w;) {
            ZafWindowObject* next = static_cast<ZafWindowObject*>(w->Next());
            if (event.text && w->StringID() && strcmp(w->StringID(), event.text) == 0) {
                ZafEvent close(ZAF_EVENT_CLOSE);
                close.object = w;
                HandleEvent(close);
            }
            w = next;
        }
        break;
    case ZAF_EVENT_FOCUS_NAMED: {
        // Only the part after the last tilde is looked up: "A~B" searches for "B". The object
        // found gets the focus only if it has no parent, and a null text finds nothing.
        const char* last = event.text ? strrchr(event.text, '~') : nullptr;
        ZafWindowObject* found = FindObject(last ? last + 1 : event.text);
        if (found && !found->Parent())
            found->SetFocus(true);
        break;
    }
    case ZAF_EVENT_TO_FRONT_WINDOW_ALSO:
    case ZAF_EVENT_TO_FRONT_WINDOW: {
        ZafWindowObject* front = First();
        int frontAnswer = front ? front->HandleEvent(event) : ZAF_EVENT_NO_WINDOWS;
        // An unknown or no-windows answer is replaced by the event's own type, so the caller does
        // not mistake it for an empty application.
        if (frontAnswer != ZAF_EVENT_UNKNOWN && frontAnswer != ZAF_EVENT_NO_WINDOWS)
            answer = frontAnswer;
        break;
    }
    default:
        answer = ZAF_EVENT_ERROR;
    }
    // The event's text is owned here and freed on every path, unknown types included. It must be
    // null or come from malloc, and the sender must not use it afterwards.
    free(event.text);
    return answer;
}

void ZafWindowManager::centerWindow(ZafWindowObject* window)
{
    if (!window)
        return;
    // The screen region is in pixels, so the window's region must be too before the two are
    // compared.
    window->ConvertCoordinates(ZAF_PIXEL);
    ZafRegion screen = screenRegion();
    ZafRegion r = window->Region();
    // A window larger than the screen is shrunk to fit. On 1024 by 768, a window of 300 by 800
    // becomes 300 by 768, with left 362, right 661, top 0 and bottom 767.
    int width = std::min(r.Width(), screen.Width()), height = std::min(r.Height(), screen.Height());
    r.left = (screen.Width() - width) / 2;
    r.top = (screen.Height() - height) / 2;
    r.right = r.left + width - 1;
    r.bottom = r.top + height - 1;
    window->zafRegion = r;
    // A window not yet on screen just keeps the new region.
    if (window->ScreenID())
        window->UpdatePosition();
}
