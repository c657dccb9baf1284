// windowobject_os.cpp - the window object on the window system: its
// window's life and the flags that change it, message handling, key and
// mouse translation, drawing with 3-D edges and focus frames, coordinates
// between an object, its owner window and the screen, position updates,
// system colours, drag and drop, mouse enter and leave, and edit mode.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "regclean/framework/application.h"
#include "regclean/framework/codeset.h"
#include "regclean/framework/display.h"
#include "regclean/framework/objectmanager.h"
#include "regclean/framework/windowobject.h"
#include "regclean/framework/zafstring.h"
#include "regclean/platform/draw.h"

// Ties window objects to the window system, where an object either owns an OS window or borrows
// the handle of its parent, and much of the code branches on that difference. WindowSystemEvent
// gains and gives up handles and asks for repaints, HandleOSMessage turns raw messages into
// drawing, focus and mouse steps, and TranslateOSEvent rewrites raw input as key and mouse events.
// zafRegion holds the current place and lastRegion the last one reported; UpdatePosition and
// ReportMoveSize bring them together. A drag runs across several messages, so its state lives in
// file variables and in the object manager's dragObject.
uintptr_t zafLeaveTimer = 0;

namespace {

// A press on a drag source, waiting for the mouse to move far enough.
bool buttonDown = false;
// Client coordinates of the press, taken from the message. Later moves are measured against them,
// which works because the pressed window captures the mouse and keeps receiving the moves.
int pressX = 0, pressY = 0;
// WM_DEADCHAR came and no WM_KEYDOWN since.
bool deadKey = false;

// The test is strictly greater, so a shift of 3 pixels is still a click and a shift of 4 begins a
// drag.
constexpr int DRAG_DISTANCE = 3;
constexpr unsigned LEAVE_TIMER_MS = 500;

// The cast keeps the sign: 0xFFFF becomes -1. A captured mouse can be left of or above the window,
// where coordinates are negative.
int16_t lowWord(LParam value)
{
    return static_cast<int16_t>(value & 0xFFFF);
}

// Signed like lowWord: for 0xFFFE0005 this gives -2 while lowWord gives 5.
int16_t highWord(LParam value)
{
    return static_cast<int16_t>((value >> 16) & 0xFFFF);
}

// Goes through the event manager's mouse device, and does nothing while there is no event manager.
void setPointer(int image)
{
    if (ZafWindowObject::eventManager)
        ZafWindowObject::eventManager->SetDeviceState(ZAF_EVENT_MOUSE, image);
}

// The high bit tells whether the key is held at this moment; the low bit of the result is masked
// away.
bool down(int vk)
{
    return (asyncKeyState(vk) & 0x8000) != 0;
}

// A ZafRegion includes its right and bottom pixels, an OSRect stops before them. A region from 0
// to 9 therefore becomes 0 to 10, and code that goes the other way subtracts 1.
OSRect osRect(const ZafRegion& r)
{
    return OSRect{r.left, r.top, r.right + 1, r.bottom + 1};
}

// Relies on the window's user data slot holding the object's pointer. A null window or an empty
// slot gives null.
ZafWindowObject* objectOf(WindowHandle window)
{
    return window ? reinterpret_cast<ZafWindowObject*>(windowLong(window, GWL_USERDATA)) : nullptr;
}

}   // namespace

// ---- flags that touch the window ----

bool ZafWindowObject::SetUpdatesEnabled(bool flag)
{
    // The window is left alone unless it exists and is visible, because WM_SETREDRAW with 1 would
    // also mark a hidden window as visible.
    if (StoreFlag(updatesEnabled, flag) && screenID && visible) {
        if (ownWindow)
            sendMessage(OSHandle(ZAF_OS_FRAME), WM_SETREDRAW, flag, 0);
        // Switching redraw back on does not repaint what changed in the meantime, so the object is
        // invalidated here.
        if (flag)
            HandleEvent(ZafEvent(ZAF_EVENT_REDISPLAY));
    }
    return updatesEnabled;
}

// In edit mode the OS window is not disabled, since a disabled window gets no mouse input and
// could not be edited. CreateOSWindow makes the same exception for WS_DISABLED.
bool ZafWindowObject::SetDisabled(bool flag)
{
    if (StoreFlag(disabled, flag) && screenID)
        ShowFlag(ownWindow && !editMode, [&] { enableWindow(OSHandle(ZAF_OS_FRAME), !flag); });
    return disabled;
}

bool ZafWindowObject::SetVisible(bool flag)
{
    if (StoreFlag(visible, flag) && screenID)
        ShowFlag(ownWindow, [&] { showWindow(OSHandle(ZAF_OS_FRAME), flag ? SW_SHOW : SW_HIDE); });
    return visible;
}

// On a live object the switch is a full teardown and rebuild: the old handle is given up, the flag
// changes, and a new handle is obtained. The parent's redraw is held off meanwhile so that the
// steps in between don't show.
bool ZafWindowObject::SetOwnWindow(bool flag)
{
    if (flag == ownWindow)
        return ownWindow;
    if (!screenID)
        return ownWindow = flag;
    ZafWindowObject* root = RootWindow();
    // Pending paints are flushed first, while the old handle is still valid and before the
    // parent's redraw is turned off.
    updateWindow(root->OSHandle(ZAF_OS_FRAME));
    WindowHandle parentHandle = parent ? parent->OSHandle() : nullptr;
    if (parentHandle)
        sendMessage(parentHandle, WM_SETREDRAW, 0, 0);
    // The old flag must still be in place here: the destroy step reads ownWindow to decide between
    // destroying a window and just repainting a borrowed one's area.
    HandleEvent(ZafEvent(ZAF_EVENT_OS_DESTROY));
    ownWindow = flag;
    HandleEvent(ZafEvent(ZAF_EVENT_OS_CREATE));
    if (ownWindow) {
        // An inverted region that no placed object has. It makes UpdatePosition see a difference
        // and move the new window instead of returning early.
        lastRegion = ZafRegion{-1, -1, -2, -2, ZAF_PIXEL};
        UpdatePosition();
    }
    if (parentHandle && parent->updatesEnabled)
        sendMessage(parentHandle, WM_SETREDRAW, 1, 0);
    if (parent) {
        // The parent repaints the area the object covers, given in the parent's own coordinates.
        ZafEvent redisplay(ZAF_EVENT_REDISPLAY_REGION);
        redisplay.region = {zafRegion.left, zafRegion.top, zafRegion.right, zafRegion.bottom, zafRegion.coordinateKind};
        parent->HandleEvent(redisplay);
    }
    return ownWindow;
}

// Returns the focus state reached, not the one asked for. A request to take focus on a disabled or
// blocked object is treated as a request to give it up.
bool ZafWindowObject::SetFocus(bool flag)
{
    if (IsDisabled(true) || FocusBlockedInherited())
        flag = false;
    // The flag may already be right while the OS focus has wandered to another window; then the OS
    // focus alone is brought back.
    if (flag == focus) {
        if (focus && screenID && focusWindow() != screenID)
            setFocus(screenID);
        return focus;
    }
    if (!screenID)
        return focus;
    // A windowless object shares its handle with others, so moving focus among them raises no
    // WM_SETFOCUS and ChangeFocus must be called here. An object with its own window sets the OS
    // focus and lets the WM_SETFOCUS handler do it.
    if (!ownWindow) {
        if (flag) {
            if (focusWindow() != screenID)
                setFocus(screenID);
            ChangeFocus(this, true);
        } else {
            ChangeFocus(parent, false);
        }
    } else if (flag) {
        setFocus(screenID);
    } else if (!ChangeFocus(parent, false) && parent) {
        setFocus(parent->OSHandle());
    }
    return focus;
}

// ---- the window's life ----

void ZafWindowObject::AttachToOS()
{
    // A second attach changes nothing. A windowless object copies its parent's handle, so the
    // parent must be attached first or the handle stays null.
    if (screenID)
        return;
    if (ownWindow)
        CreateOSWindow();
    else if (parent)
        screenID = parent->OSHandle();
}

// Builds the style bits from the object's flags as they stand now, so CreateSequence can clear
// visible beforehand and get a hidden window. The border style is given just to natively drawn
// objects, as a client edge or a plain line depending on the platform.
void ZafWindowObject::CreateOSWindow()
{
    uint32_t style = WS_CHILD | WS_CLIPSIBLINGS;
    uint32_t exStyle = 0;
    if (visible)
        style |= WS_VISIBLE;
    if (IsDisabled(true) && !editMode)
        style |= WS_DISABLED;
    if (bordered && nativeDraw) {
        if (zafPlatform.native3D)
            exStyle |= WS_EX_CLIENTEDGE;
        else
            style |= WS_BORDER;
    }
    screenID = createOSWindow(this, "ZafWindow", style, nullptr, nullptr, exStyle);
}

// The object is hidden while it registers, gets its handle, is sized for its parent and is placed;
// otherwise it could appear at a wrong place first. The caller's visible flag is put back last.
void ZafWindowObject::CreateSequence()
{
    bool wasVisible = visible;
    SetVisible(false);
    HandleEvent(ZafEvent(ZAF_EVENT_REGISTER));
    HandleEvent(ZafEvent(ZAF_EVENT_OS_CREATE));
    HandleEvent(ZafEvent(ZAF_EVENT_PARENT_SIZED));
    UpdatePosition();
    SetVisible(wasVisible);
}

// Handles the events about the OS handle and repainting, and answers with the event's own type,
// even where there was nothing to do.
int ZafWindowObject::WindowSystemEvent(const ZafEvent& event)
{
    switch (event.type) {
    case ZAF_EVENT_CREATE:
        CreateSequence();
        break;
    case ZAF_EVENT_OS_CREATE:
        AttachToOS();
        break;
    case ZAF_EVENT_OS_DESTROY:
        // Without a handle there is nothing to give up, so a repeated destroy is harmless.
        if (!screenID)
            break;
        // Focus is dropped while the handle still exists. currentFocus is cleared first so that
        // the manager no longer names an object about to lose its window.
        if (ZafObjectManager* wm = zafObjectManager(); focus && wm) {
            if (wm->currentFocus == this)
                wm->currentFocus = nullptr;
            ChangeFocus(nullptr, false);
        }
        // A borrowed handle belongs to an ancestor, so destroying it would take the ancestor's
        // window too. The object just has its area repainted, which needs screenID; that is why
        // the DESTROYED event comes afterwards.
        if (ownWindow)
            destroyWindow(OSHandle(ZAF_OS_FRAME));
        else
            HandleEvent(ZafEvent(ZAF_EVENT_REDISPLAY));
        HandleEvent(ZafEvent(ZAF_EVENT_OS_DESTROYED));
        break;
    case ZAF_EVENT_OS_DESTROYED:
        screenID = nullptr;
        focus = false;
        // Otherwise the next mouse move would send a leave event to an object that has no handle.
        if (ZafObjectManager* wm = zafObjectManager(); wm && wm->mouseOver == this)
            wm->mouseOver = nullptr;
        break;
    case ZAF_EVENT_REDISPLAY:
    case ZAF_EVENT_REDISPLAY_REGION: {
        if (!screenID)
            break;
        // One ancestor with updates off is enough to suppress the repaint.
        for (ZafWindowObject* o = this; o; o = o->parent)
            if (!o->updatesEnabled)
                return event.type;
        // An object with its own window invalidates that whole window. A windowless one must limit
        // itself to its rectangle inside the shared window, which DrawRegion works out below.
        if (event.type == ZAF_EVENT_REDISPLAY && ownWindow) {
            redrawWindow(OSHandle(), nullptr, RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
            break;
        }
        ZafRegion given{event.region.left, event.region.top, event.region.right, event.region.bottom,
                        event.region.coordinateKind};
        ZafRegion r = DrawRegion(this, event.type == ZAF_EVENT_REDISPLAY_REGION ? &given : nullptr);
        OSRect rect = osRect(r);
        redrawWindow(screenID, &rect, RDW_ALLCHILDREN | RDW_ERASE | RDW_INVALIDATE);
        break;
    }
    case ZAF_EVENT_REDISPLAY_DATA:
        if (!screenID || !updatesEnabled)
            break;
        // A native window is invalidated and then painted at once by updateWindow; other objects
        // draw directly, without waiting for a paint message.
        if (nativeDraw && ownWindow) {
            HandleEvent(ZafEvent(ZAF_EVENT_REDISPLAY));
            updateWindow(OSHandle());
        } else {
            ZafEvent copy = event;
            // The region is shifted to start at zero: an object from 10 to 59 gets 0 to 49.
            copy.region = {0, 0, zafRegion.right - zafRegion.left, zafRegion.bottom - zafRegion.top, ZAF_PIXEL};
            Draw(copy, ZAF_EVENT_REDISPLAY_DATA);
        }
        break;
    }
    return event.type;
}

// ---- messages ----

int ZafWindowObject::HandleOSMessage(const ZafEvent& event)
{
    const OSMessage& m = event.osEvent;
    switch (m.message) {
    case WM_SETFOCUS: {
        // The class procedure runs before the framework's own focus change. If focus is already
        // set, its result is the answer and nothing more is done.
        LResult result = callClassProc(event);
        if (focus)
            return static_cast<int>(result);
        if (ChangeFocus(this, true))
            return 0;
        // When ChangeFocus returns false, focus resting on this window or on one of its children
        // is left where it is.
        WindowHandle f = focusWindow();
        if (f == screenID || isChild(screenID, f))
            return static_cast<int>(result);
        setFocus(m.window);
        postMessage(screenID, WM_LBUTTONUP, 0, 0);
        return 0;
    }
    case WM_PAINT: {
        PaintInfo info;
        beginPaint(m.window, &info);
        // The display is opened on the paint DC before Draw runs and closed before endPaint,
        // because the DC is no longer valid after that.
        if (display)
            display->BeginDraw(info.dc, m.window, 0, 0);
        ZafEvent copy = event;
        // The paint rectangle excludes its right and bottom edge, regions include theirs, hence
        // the subtraction.
        copy.region = {info.paint.left, info.paint.top, info.paint.right - 1, info.paint.bottom - 1, ZAF_PIXEL};
        Draw(copy, ZAF_EVENT_REDISPLAY);
        if (display)
            display->EndDraw();
        endPaint(m.window, &info);
        return 0;
    }
    // Reports the background as erased without touching it. DrawBackground fills it while
    // painting, so the window isn't filled twice.
    case WM_ERASEBKGND:
        return 1;
    case WM_SETCURSOR:
        // In edit mode EditModeEvent picks the pointer, and 1 stops the class from putting its own
        // pointer back.
        if (editMode && reinterpret_cast<WindowHandle>(m.wParam) == screenID)
            return 1;
        if (FocusBlockedInherited() && parent) {
            setPointer(ZAF_POINTER_ARROW);
            return 1;
        }
        return static_cast<int>(callClassProc(event));
    case WM_MOUSEACTIVATE: {
        ZafWindowObject* root = RootWindow();
        // If the root already has focus there is nothing to activate. Otherwise the event goes to
        // this object, or to the root when this one is disabled or blocked and could not take it.
        if (root->focus)
            return static_cast<int>(callClassProc(event));
        ZafEvent activate(ZAF_EVENT_ACTIVATE);
        if (IsDisabled(true) || FocusBlockedInherited())
            root->HandleEvent(activate);
        else
            HandleEvent(activate);
        return 1;
    }
    case WM_WINDOWPOSCHANGED: {
        callClassProc(event);
        const WindowPosition* pos = reinterpret_cast<const WindowPosition*>(m.lParam);
        // With both flags set the window neither moved nor changed size, for example after a
        // change of stacking order, so the region stays as it is.
        if (!pos || (pos->flags & (SWP_NOSIZE | SWP_NOMOVE)) == (SWP_NOSIZE | SWP_NOMOVE))
            return 0;
        // Width becomes an inclusive edge: x 10 and cx 50 give a right edge of 59.
        ZafRegion r{pos->x, pos->y, pos->x + pos->cx - 1, pos->y + pos->cy - 1, ZAF_PIXEL};
        ZafWindowObject* holder = Holder();
        // The OS counts from the parent window, while zafRegion counts from the object's holder.
        // The offsets of windowless ancestors in between are taken off.
        zafRegion = holder ? holder->FromOwnerRegion(this, &r) : r;
        // Completes the path that UpdatePosition starts with moveWindow: this is where an object
        // with its own window sends its moved and sized events and updates lastRegion.
        ReportMoveSize(!(pos->flags & SWP_NOMOVE), !(pos->flags & SWP_NOSIZE));
        return 0;
    }
    case WM_NCDESTROY:
        // WM_NCDESTROY is the last message a window gets, so the class's original procedure is put
        // back here before the message is passed on.
        setWindowLong(m.window, GWL_WNDPROC, classLong(m.window, GCL_WNDPROC));
        return static_cast<int>(callClassProc(event));
    case WM_NCMOUSEMOVE:
        if (ZafObjectManager* wm = zafObjectManager(); wm && wm->mouseOver) {
            ZafWindowObject* over = wm->mouseOver;
            // Cleared before the event is sent, so a handler that looks at the manager already
            // finds no object under the mouse.
            wm->mouseOver = nullptr;
            over->HandleEvent(ZafEvent(ZAF_EVENT_MOUSE_LEAVE));
        }
        return static_cast<int>(callClassProc(event));
    case WM_KEYDOWN:
        // A new key press ends the wait after a dead key, so TranslateOSEvent may translate keys
        // again.
        deadKey = false;
        // The program has no help system: F1 goes on like any other key.
        translateMessage(&m);
        callClassProc(event);
        return ZAF_EVENT_UNKNOWN;
    case WM_KEYUP:
        translateMessage(&m);
        callClassProc(event);
        return ZAF_EVENT_UNKNOWN;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        return ZAF_EVENT_UNKNOWN;
    case WM_DEADCHAR:
        deadKey = true;
        return 0;
    case WM_COMMAND:
        // A nonzero lParam is the handle of a control that sends a notification, which goes to the
        // class. Menu and accelerator commands have zero there and are answered with the message
        // number.
        if (m.lParam)
            return static_cast<int>(callClassProc(event));
        return static_cast<int>(m.message);
    case WM_DRAWITEM:
        return DrawItem(event);
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        return MouseMessage(event);
    }
    if (isControlColorMessage(m.message))
        return ControlColor(event);
    return static_cast<int>(callClassProc(event));
}

// Paints an owner-drawn item by lending its focus and selection to this object, since Draw and
// PaletteState look at the object's own flags. Both flags are put back before returning. Without
// item data it returns 0.
int ZafWindowObject::DrawItem(const ZafEvent& event)
{
    const DrawItemStruct* item = reinterpret_cast<const DrawItemStruct*>(event.osEvent.lParam);
    if (!item)
        return 0;
    bool wasFocus = focus, wasSelected = selected;
    focus = (item->itemState & ODS_FOCUS) != 0;
    // Buttons and disabled objects keep their own selected flag and ignore the item's.
    if (!IsDisabled(true) && item->ctlType != ODT_BUTTON)
        selected = (item->itemState & ODS_SELECTED) != 0;
    if (display)
        display->BeginDraw(item->hDC, item->hwndItem, 0, 0);
    ZafEvent copy = event;
    copy.region = {item->rcItem.left, item->rcItem.top, item->rcItem.right - 1, item->rcItem.bottom - 1, ZAF_PIXEL};
    // The actions are tested in order of how much they paint. An item asking for both a full draw
    // and a focus change is redisplayed once, and that already includes the focus frame.
    if (item->itemAction & ODA_DRAWENTIRE)
        Draw(copy, ZAF_EVENT_REDISPLAY);
    else if (item->itemAction & ODA_FOCUS)
        Draw(copy, focus ? ZAF_EVENT_GAIN_FOCUS : ZAF_EVENT_LOSE_FOCUS);
    else if (item->itemAction & ODA_SELECT)
        Draw(copy, L_SELECT);
    if (display)
        display->EndDraw();
    focus = wasFocus;
    selected = wasSelected;
    return 1;
}

// An entry marked ZAF_COLOR_RGB carries its colour directly; other indexes are looked up through
// the display. With no display the result is black.
ColorRef zafPaletteColor(const ZafPaletteEntry& entry, bool foreground)
{
    int index = foreground ? entry.colorForeground : entry.colorBackground;
    if (index == ZAF_COLOR_RGB)
        return static_cast<ColorRef>(foreground ? entry.rgbForeground : entry.rgbBackground);
    int red = 0, green = 0, blue = 0;
    if (ZafWindowObject::display)
        ZafWindowObject::display->ColorValue(index, red, green, blue);
    return makeRGB(red, green, blue);
}

namespace {

// The brushes of control colours, one for each colour asked for; a brush's
// token is its place + 1.
std::vector<std::pair<ColorRef, GdiHandle>> controlBrushes;

// After this, tokens handed out earlier no longer match a brush. The brushes are deleted before
// the list is emptied, as the list has the handles.
void releaseControlBrushes(bool)
{
    for (auto& [color, brush] : controlBrushes)
        deleteObject(brush);
    controlBrushes.clear();
}

}   // namespace

// Token 1 is the first brush. Zero, negative and too large tokens give null instead of reading
// outside the list.
GdiHandle zafControlBrush(int token)
{
    return token > 0 && static_cast<size_t>(token) <= controlBrushes.size() ? controlBrushes[token - 1].second
                                                                            : nullptr;
}

// Returns a small number in place of a handle, so that ControlColor can answer with an int. A
// known colour reuses its brush; a new one is added at the end, which leaves earlier tokens valid.
// With two brushes stored, a third colour gets token 3.
int zafControlBrushToken(ColorRef color)
{
    for (size_t i = 0; i < controlBrushes.size(); i++)
        if (controlBrushes[i].first == color)
            return static_cast<int>(i + 1);
    // The release routine is registered along with the first brush, so nothing is registered if no
    // control ever asks for a colour.
    if (controlBrushes.empty())
        AddI18nCallback(releaseControlBrushes, nullptr, ZafWindowObject::classID);
    controlBrushes.emplace_back(color, createSolidBrush(color));
    return static_cast<int>(controlBrushes.size());
}

// Sets text and background colours on the DC that the control passed in wParam, then returns the
// brush token for the same background, so that the area around the text matches the text's own
// background.
int ZafWindowObject::ControlColor(const ZafEvent& event)
{
    DCHandle dc = reinterpret_cast<DCHandle>(event.osEvent.wParam);
    int state = PaletteState();
    ColorRef text = zafPaletteColor(MapPalette(ZAF_PM_TEXT, state), true);
    ColorRef background = zafPaletteColor(MapPalette(ZAF_PM_BACKGROUND, state), false);
    // On a display with a colour palette, that palette is selected before the colours are set, so
    // they are matched against it.
    if (ZafGdiDisplay* gdi = dynamic_cast<ZafGdiDisplay*>(display); gdi && gdi->ColorPalette())
        selectPalette(dc, gdi->ColorPalette(), false);
    setTextColor(dc, text);
    setBkColor(dc, background);
    return zafControlBrushToken(background);
}

// Handles enter and leave, drag tracking and double clicks around the class procedure. While focus
// is blocked, button messages are kept from the class, but the drag bookkeeping still runs so that
// capture and buttonDown stay in step.
int ZafWindowObject::MouseMessage(const ZafEvent& event)
{
    const OSMessage& m = event.osEvent;
    ZafObjectManager* wm = zafObjectManager();
    bool blocked = FocusBlockedInherited();
    switch (m.message) {
    case WM_MOUSEMOVE: {
        if (wm && wm->mouseOver != this) {
            // The events carry the move, whose point the help tips keep.
            if (ZafWindowObject* old = wm->mouseOver)
                old->HandleEvent(ZafEvent(ZAF_EVENT_MOUSE_LEAVE, m));
            wm->mouseOver = this;
            HandleEvent(ZafEvent(ZAF_EVENT_MOUSE_ENTER, m));
            // A nonzero id means the timer already runs, so moving across several objects starts
            // just one.
            if (!zafLeaveTimer)
                zafLeaveTimer = setTimer(nullptr, 3, LEAVE_TIMER_MS, nullptr);
        }
        int x = lowWord(m.lParam), y = highWord(m.lParam);
        // A press at (10,10) followed by a move to (13,10) does nothing yet; a move to (14,10)
        // begins the drag.
        if (IsDragSource() && buttonDown
            && (std::abs(x - pressX) > DRAG_DISTANCE || std::abs(y - pressY) > DRAG_DISTANCE)) {
            // Cleared before the event, so one press begins one drag however far the mouse goes
            // on.
            buttonDown = false;
            ZafEvent begin(ZAF_EVENT_DRAG_BEGIN);
            begin.position = {x, y, ZAF_PIXEL};
            HandleEvent(begin);
        }
        // Tested after the drag may have begun above, so the move that begins a drag can also take
        // its first step.
        if (wm && wm->dragObject && IsDragSource())
            return DragStep(event, false);
        return static_cast<int>(callClassProc(event));
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        if (!blocked)
            callClassProc(event);
        if (IsDragSource()) {
            buttonDown = true;
            pressX = lowWord(m.lParam);
            pressY = highWord(m.lParam);
            // With the capture, moves and the release reach this window even when the pointer is
            // outside it. A drag between windows depends on this.
            if (captureWindow() != m.window)
                setCapture(m.window);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        if (!blocked)
            callClassProc(event);
        int result = 0;
        // The drop must come before dragObject is cleared below, because DragStep reads the
        // dragged object from the manager.
        if (wm && wm->dragObject && IsDragSource())
            result = DragStep(event, true);
        if (IsDragSource()) {
            if (captureWindow() == m.window)
                releaseCapture();
            buttonDown = false;
            if (wm)
                wm->dragObject = nullptr;
        }
        return result;
    }
    case WM_LBUTTONDBLCLK:
        if (blocked)
            return 0;
        callClassProc(event);
        return (this->*userDispatch)(event, L_DOUBLE_CLICK);
    default:
        return blocked ? 0 : static_cast<int>(callClassProc(event));
    }
}

int ZafWindowObject::DragStep(const ZafEvent& event, bool buttonUp)
{
    const OSMessage& m = event.osEvent;
    // With the mouse captured, the message's window need not be the one under the pointer. The
    // point goes through screen coordinates to find the real target.
    OSPoint screen = clientToScreen(m.window, OSPoint{lowWord(m.lParam), highWord(m.lParam)});
    WindowHandle under = windowFromPoint(screen);
    ZafWindowObject* target = objectOf(under);
    // A window without an object of its own may be an inner part of one that has, so its direct
    // parent is tried as well.
    if (!target && under)
        target = objectOf(parentWindow(under));
    if (!target) {
        if (!buttonUp)
            setPointer(ZAF_POINTER_NO_DROP);
        return 0;
    }
    // The source passes even without acceptDrop; its own DragDropEvent then decides.
    if (!target->acceptDrop && target != this) {
        if (!buttonUp)
            setPointer(ZAF_POINTER_NO_DROP);
        return 0;
    }
    // Callers must have checked that the manager exists and has a dragged object.
    ZafWindowObject* dragged = zafObjectManager()->dragObject;
    // Ctrl with Shift asks for a link, Ctrl for a copy, Shift for a move. If the source does not
    // allow the one asked for, the code stays at the default and the target chooses. Holding Ctrl
    // over a target gives DROP_COPY_QUERY while moving and DROP_COPY on release.
    bool ctrl = (m.wParam & MK_CONTROL) != 0, shift = (m.wParam & MK_SHIFT) != 0;
    int code = buttonUp ? ZAF_EVENT_DROP_DEFAULT : ZAF_EVENT_DROP_DEFAULT_QUERY;
    if (ctrl && shift && dragged->CanDragLink())
        code = buttonUp ? ZAF_EVENT_DROP_LINK : ZAF_EVENT_DROP_LINK_QUERY;
    else if (ctrl && !shift && dragged->CanDragCopy())
        code = buttonUp ? ZAF_EVENT_DROP_COPY : ZAF_EVENT_DROP_COPY_QUERY;
    else if (shift && !ctrl && dragged->CanDragMove())
        code = buttonUp ? ZAF_EVENT_DROP_MOVE : ZAF_EVENT_DROP_MOVE_QUERY;
    ZafEvent drop(code);
    OSPoint local = screenToClient(under, screen);
    drop.position = {local.x, local.y, ZAF_PIXEL};
    if (target->HandleEvent(drop) == ZAF_EVENT_ERROR)
        setPointer(ZAF_POINTER_NO_DROP);
    return 0;
}

// Moving is preferred when the source allows both. With nothing dragged, or neither allowed, the
// answer is an error.
int zafDefaultDrop(const ZafWindowObject* dragged)
{
    if (dragged && dragged->CanDragMove())
        return ZAF_EVENT_DROP_MOVE;
    if (dragged && dragged->CanDragCopy())
        return ZAF_EVENT_DROP_COPY;
    return ZAF_EVENT_ERROR;
}

int ZafWindowObject::DragDropEvent(const ZafEvent& event)
{
    ZafObjectManager* wm = zafObjectManager();
    ZafWindowObject* dragged = wm ? wm->dragObject : nullptr;
    int code = event.type;
    // An object that takes no drops still answers for itself and for drags that began in one of
    // its descendants. DRAG_BEGIN is let through, since it is the event that sets the dragged
    // object.
    if (code != ZAF_EVENT_DRAG_BEGIN && !acceptDrop) {
        bool related = false;
        for (ZafWindowObject* o = dragged; o; o = o->parent)
            if (o == this)
                related = true;
        if (!related)
            return ZAF_EVENT_ERROR;
    }
    switch (code) {
    case ZAF_EVENT_DRAG_BEGIN:
        if (wm)
            wm->dragObject = this;
        return code;
    case ZAF_EVENT_DRAG_END:
        if (wm)
            wm->dragObject = nullptr;
        return code;
    case ZAF_EVENT_DROP_MOVE_QUERY:
        setPointer(ZAF_POINTER_DRAG_MOVE);
        return code;
    case ZAF_EVENT_DROP_COPY_QUERY:
        setPointer(ZAF_POINTER_DRAG_COPY);
        return code;
    case ZAF_EVENT_DROP_DEFAULT_QUERY:
        // Follows the same preference as zafDefaultDrop and returns the query it settled on, so
        // the pointer shown matches what the release will do.
        if (dragged && dragged->CanDragMove()) {
            setPointer(ZAF_POINTER_DRAG_MOVE);
            return ZAF_EVENT_DROP_MOVE_QUERY;
        }
        if (dragged && dragged->CanDragCopy()) {
            setPointer(ZAF_POINTER_DRAG_COPY);
            return ZAF_EVENT_DROP_COPY_QUERY;
        }
        return ZAF_EVENT_ERROR;
    case ZAF_EVENT_DROP_DEFAULT:
        // The default becomes a definite move or copy here, which the code below needs to know
        // whether to clear the source.
        if ((code = zafDefaultDrop(dragged)) == ZAF_EVENT_ERROR)
            return ZAF_EVENT_ERROR;
        [[fallthrough]];
    case ZAF_EVENT_DROP_MOVE:
    case ZAF_EVENT_DROP_COPY: {
        // Dropping an object on itself is refused; a move would otherwise end by clearing its own
        // text.
        if (IsDisabled(true) || dragged == this || !dragged)
            return ZAF_EVENT_ERROR;
        const char* text = dragged->Text();
        if (text && *text) {
            // The target's SetText works from a separate copy, which does not depend on the
            // dragged object's text staying in place.
            char* copy = strdup(text);
            SetText(copy);
            free(copy);
        }
        // Dragging "abc" onto "xy" leaves "abc" in the target, and a move also empties the source.
        // An empty source leaves the target's text unchanged.
        if (code == ZAF_EVENT_DROP_MOVE)
            dragged->SetText("");
        return code;
    }
    default:
        return ZAF_EVENT_ERROR;
    }
}

bool ZafWindowObject::TranslateOSEvent(ZafEvent& event)
{
    if (event.type != ZAF_EVENT_OS)
        return false;
    const OSMessage& m = event.osEvent;
    unsigned msg = m.message;
    // Both ranges run in the same order, from the move to the middle double click, so one table
    // indexed by the distance from the start serves for both.
    bool client = msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK;
    bool nonClient = msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK;
    if (client || nonClient) {
        // The event was already translated for this object, and its position must not be converted
        // a second time.
        if (event.windowObject == this)
            return true;
        unsigned base = client ? msg - WM_MOUSEMOVE : msg - WM_NCMOUSEMOVE;
        static const int32_t codes[] = {0, ZAF_MOUSE_LEFT_PRESS, ZAF_MOUSE_LEFT_RELEASE, ZAF_MOUSE_LEFT_PRESS,
                                        ZAF_MOUSE_RIGHT_PRESS, ZAF_MOUSE_RIGHT_RELEASE, ZAF_MOUSE_RIGHT_PRESS,
                                        ZAF_MOUSE_MIDDLE_PRESS, ZAF_MOUSE_MIDDLE_RELEASE, ZAF_MOUSE_MIDDLE_PRESS};
        int32_t raw = codes[base];
        // Places 3, 6 and 9 are the double clicks. They share the raw code of a press and differ
        // by this modifier.
        int32_t modifiers = (base == 3 || base == 6 || base == 9) ? ZAF_MOUSE_DOUBLE : 0;
        // A client move lists the held buttons in wParam. In a non-client move wParam is the
        // hit-test code, so the branch below asks for the key state instead.
        if (base == 0 && client) {
            if (m.wParam & MK_LBUTTON) raw |= ZAF_MOUSE_LEFT_DRAG;
            if (m.wParam & MK_RBUTTON) raw |= ZAF_MOUSE_RIGHT_DRAG;
            if (m.wParam & MK_MBUTTON) raw |= ZAF_MOUSE_MIDDLE_DRAG;
        } else if (base == 0) {
            // The asynchronous state reports physical buttons, so left and right are exchanged
            // when the user has swapped them.
            bool swap = systemMetric(SM_SWAPBUTTON) != 0;
            if (down(swap ? VK_RBUTTON : VK_LBUTTON)) raw |= ZAF_MOUSE_LEFT_DRAG;
            if (down(swap ? VK_LBUTTON : VK_RBUTTON)) raw |= ZAF_MOUSE_RIGHT_DRAG;
            if (down(VK_SHIFT)) raw |= ZAF_MOUSE_MIDDLE_DRAG;
        }
        if (down(VK_SHIFT)) modifiers |= ZAF_KEY_SHIFT;
        if (down(VK_CONTROL)) modifiers |= ZAF_KEY_CTRL;
        if (down(VK_MENU)) modifiers |= ZAF_KEY_ALT;
        // Client messages count from the client area, non-client ones from the screen. Converting
        // the first kind puts both in screen coordinates.
        OSPoint p{lowWord(m.lParam), highWord(m.lParam)};
        if (client)
            p = clientToScreen(m.window, p);
        event.rawCode = raw;
        event.modifiers = modifiers;
        if (screenID) {
            OSRect outer = windowRect(OSHandle(ZAF_OS_FRAME));
            // With the frame's corner at (100,50), a screen point (130,70) becomes (30,20).
            ZafPosition local{p.x - outer.left, p.y - outer.top, ZAF_PIXEL};
            ZafWindowObject* holder = parent ? parent : nullptr;
            event.position.column = local.column;
            event.position.line = local.line;
            if (holder) {
                ZafPosition owned = holder->FromOwnerPoint(this, &local);
                event.position.column = owned.column;
                event.position.line = owned.line;
            }
        } else {
            event.position.column = p.x;
            event.position.line = p.y;
        }
        event.position.coordinateKind = ZAF_PIXEL;
        // Also marks the event as translated, which the test near the top looks for.
        event.windowObject = this;
        return true;
    }
    if (msg != WM_KEYDOWN && msg != WM_KEYUP && msg != WM_SYSKEYDOWN && msg != WM_SYSKEYUP)
        return false;
    // While an accent waits for its letter, calling toAscii would disturb the keyboard's stored
    // dead key, so no key event is made.
    if (deadKey)
        return false;
    unsigned vk = static_cast<unsigned>(m.wParam) & 0xFF;
    uint8_t keys[256];
    keyboardState(keys);
    // In this table the high bit means held down and the low bit means toggled on; the lock keys
    // below are read by the low bit.
    bool shift = keys[VK_SHIFT] & 0x80, ctrl = keys[VK_CONTROL] & 0x80, alt = keys[VK_MENU] & 0x80;
    char c = 0;
    // With Ctrl held, toAscii would give control characters. The key's plain character is taken
    // instead and Shift sets its case: Ctrl+A gives 'a', Ctrl+Shift+A gives 'A'.
    if (ctrl) {
        int mapped = static_cast<int>(mapVirtualKey(vk, 2));
        c = static_cast<char>(shift ? zafToUpper(mapped) : zafToLower(mapped));
    } else {
        char out[2] = {};
        // Bits 16 to 23 of lParam are the scan code. Zero means no character and a negative result
        // a dead key; both leave c at 0.
        if (toAscii(vk, static_cast<unsigned>((m.lParam >> 16) & 0xFF), keys, out) > 0)
            c = out[0];
    }
    if (c && zafPlatform.codeSetConversion) {
        char text[2] = {c, 0}, iso[8] = {};
        LocalToIso(text, iso, sizeof iso);
        c = iso[0];
    }
    int32_t shiftState = (shift ? ZAF_KEY_SHIFT : 0) | (ctrl ? ZAF_KEY_CTRL : 0) | (alt ? ZAF_KEY_ALT : 0);
    if (keys[VK_NUMLOCK] & 0x01) shiftState |= ZAF_KEY_NUM_LOCK;
    if (keys[VK_CAPITAL] & 0x01) shiftState |= ZAF_KEY_CAPS_LOCK;
    if (keys[VK_INSERT] & 0x80) shiftState |= ZAF_KEY_INSERT;
    event.rawCode = static_cast<int32_t>(vk);
    // The modifiers tell down from up and include Shift, Ctrl and Alt; the lock and Insert states
    // go just into key.shiftState.
    event.modifiers = ((msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) ? ZAF_KEY_DOWN : ZAF_KEY_UP)
        | (shiftState & (ZAF_KEY_SHIFT | ZAF_KEY_CTRL | ZAF_KEY_ALT));
    event.key.shiftState = shiftState;
    // The cast avoids negative values: a character 0xE9 is stored as 233, not -23.
    event.key.value = static_cast<uint8_t>(c);
    event.windowObject = this;
    return true;
}

// ---- drawing ----

ZafRegion ZafWindowObject::BeginDraw()
{
    // Opens the display on the window that shows this object, which may be an ancestor's. The
    // returned region is in that window's coordinates, and EndDraw must follow.
    if (display)
        display->BeginDraw(nullptr, OSHandle(), 0, 0);
    return DrawRegion(this, nullptr);
}

void ZafWindowObject::EndDraw()
{
    if (display)
        display->EndDraw();
}

int ZafWindowObject::Draw(const ZafEvent& event, int code)
{
    // The region is passed by reference and shrinks from step to step: the border takes its rings
    // off first, so background, text and focus frame stay inside it.
    ZafRegion region = BeginDraw();
    if (bordered)
        DrawBorder(region, code);
    DrawBackground(region, code);
    const char* text = Text();
    if (text && display && (code == ZAF_EVENT_REDISPLAY_REGION || code == ZAF_EVENT_REDISPLAY
                            || code == ZAF_EVENT_REDISPLAY_DATA)) {
        display->SetPalette(MapPalette(ZAF_PM_TEXT, PaletteState()));
        display->DrawTextInRegion(region.left, region.top, region.right, region.bottom, text, -1, 0, 0, -1, false);
    }
    DrawFocus(region, code);
    EndDraw();
    return code;
}

int ZafWindowObject::DrawBackground(ZafRegion& region, int code)
{
    if (display && (code == L_SELECT || code == ZAF_EVENT_REDISPLAY_REGION || code == ZAF_EVENT_REDISPLAY
                    || code == ZAF_EVENT_REDISPLAY_DATA)) {
        display->SetPalette(MapPalette(ZAF_PM_BACKGROUND, PaletteState()));
        display->DrawRectangle(region.left, region.top, region.right, region.bottom, 0, true);
    }
    return code;
}

int ZafWindowObject::DrawBorder(ZafRegion& region, int code)
{
    // A parent that draws borders for its children is handed the child's region, and the shrinking
    // it does comes back to the caller.
    if (parentDrawsBorder && parent)
        return parent->DrawBorder(region, code);
    return DrawEdges(region, -2, code);
}

int ZafWindowObject::DrawEdges(ZafRegion& region, int depth, int code)
{
    // The number of rings is the size of depth, except that depth 0 uses two rings to form a
    // groove.
    int rings = depth == 0 ? 2 : std::abs(depth);
    // Even when nothing is painted, the region shrinks by the same amount. A focus change thus
    // puts its frame exactly where the full redisplay did: with depth -2, 0 to 99 becomes 2 to 97.
    if ((code != ZAF_EVENT_REDISPLAY && code != ZAF_EVENT_REDISPLAY_REGION) || !display) {
        region.left += rings; region.top += rings; region.right -= rings; region.bottom -= rings;
        return code;
    }
    int state = PaletteState();
    ZafPaletteEntry light = MapPalette(ZAF_PM_LIGHT_SHADOW, state);
    ZafPaletteEntry dark = MapPalette(ZAF_PM_DARK_SHADOW, state);
    struct Colour { int index; int32_t rgb; };
    Colour lightFg{light.colorForeground, light.rgbForeground}, lightBg{light.colorBackground, light.rgbBackground};
    Colour darkFg{dark.colorForeground, dark.rgbForeground}, darkBg{dark.colorBackground, dark.rgbBackground};
    for (int ring = 0; ring < rings; ring++) {
        // The bottom and right lines first, then the top and left ones.
        Colour bottomRight, topLeft;
        // Depths above zero look raised, with light above and to the left and dark below and to
        // the right; negative depths swap these and look sunken. Depth 0 has a sunken outer ring
        // and a raised inner one.
        if (depth >= 2) {
            bottomRight = ring == 0 ? darkBg : darkFg;
            topLeft = ring == 0 ? lightBg : lightFg;
        } else if (depth == 1) {
            bottomRight = darkFg;
            topLeft = lightFg;
        } else if (depth == 0) {
            bottomRight = ring == 0 ? lightFg : darkFg;
            topLeft = ring == 0 ? darkFg : lightFg;
        } else {
            bottomRight = ring == 0 ? lightFg : lightBg;
            topLeft = ring == 0 ? darkFg : darkBg;
        }
        // Starts from the display's current palette, so that just the foreground colour changes
        // for the lines.
        ZafPaletteEntry pen = display->Palette();
        pen.colorForeground = static_cast<int8_t>(bottomRight.index);
        pen.rgbForeground = bottomRight.rgb;
        display->SetPalette(pen);
        display->DrawLine(region.left, region.bottom, region.right, region.bottom, 1);
        display->DrawLine(region.right, region.top, region.right, region.bottom, 1);
        pen.colorForeground = static_cast<int8_t>(topLeft.index);
        pen.rgbForeground = topLeft.rgb;
        display->SetPalette(pen);
        // The top and left lines stop one pixel short, leaving the corners to the colour already
        // drawn there. In a region from 0 to 9 the top line runs from 0 to 8.
        display->DrawLine(region.left, region.top, region.right - 1, region.top, 1);
        display->DrawLine(region.left, region.top, region.left, region.bottom - 1, 1);
        region.left++; region.top++; region.right--; region.bottom--;
    }
    return code;
}

int ZafWindowObject::DrawFocus(ZafRegion& region, int code)
{
    if (parentDrawsFocus && parent) {
        // The parent would test its own focus flag, not this object's. Code 0 makes sure it paints
        // no frame for a child without focus.
        if ((code == ZAF_EVENT_REDISPLAY || code == ZAF_EVENT_REDISPLAY_REGION) && !focus)
            code = 0;
        // The parent gets this object's full region, not the one already shrunk by the border, and
        // the caller's region stays unchanged.
        ZafRegion r = DrawRegion(this, nullptr);
        return parent->DrawFocus(r, code);
    }
    // The focus rectangle is drawn by inverting pixels, so losing focus draws the same rectangle
    // again to remove it. That works as long as both calls get the same region.
    bool draw = code == ZAF_EVENT_GAIN_FOCUS || code == ZAF_EVENT_LOSE_FOCUS
        || ((code == ZAF_EVENT_REDISPLAY || code == ZAF_EVENT_REDISPLAY_REGION) && focus);
    if (draw && display && display->DeviceContext()) {
        ZafPaletteEntry p = MapPalette(ZAF_PM_FOCUS, PaletteState());
        display->SetPalette(p);
        drawFocusRect(display->DeviceContext(), osRect(region));
    }
    region.left++; region.top++; region.right--; region.bottom--;
    return code;
}

// Fills in a colour just where the entry asks for a system colour and holds no value yet (-1), so
// a colour set earlier stays.
void zafSetSystemColor(int8_t index, int32_t& rgb, ColorRef color)
{
    if (index == ZAF_COLOR_SYSTEM && rgb == -1)
        rgb = static_cast<int32_t>(color);
}

void ZafWindowObject::MapSystemColors(ZafPaletteEntry& e, int type, int state)
{
    auto set = [](int8_t index, int32_t& rgb, int color) { zafSetSystemColor(index, rgb, sysColor(color)); };
    // Decides whether the separate 3-D light and dark shadow colours are used; otherwise the
    // button face and button shadow colours take their place.
    bool modern = zafPlatform.platformKind == 2 || (zafPlatform.platformKind == 3 && zafPlatform.version >= 400);
    bool disabledState = (state & ZAF_PM_DISABLED) != 0;
    switch (type) {
    case ZAF_PM_BACKGROUND:
    case ZAF_PM_FOCUS:
        set(e.colorForeground, e.rgbForeground, COLOR_BTNFACE);
        set(e.colorBackground, e.rgbBackground, COLOR_BTNFACE);
        break;
    case 4:
        set(e.colorForeground, e.rgbForeground, COLOR_WINDOWTEXT);
        set(e.colorBackground, e.rgbBackground, COLOR_BTNFACE);
        break;
    case ZAF_PM_TEXT:
        set(e.colorForeground, e.rgbForeground, disabledState ? COLOR_BTNSHADOW : COLOR_WINDOWTEXT);
        set(e.colorBackground, e.rgbBackground, disabledState ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE);
        break;
    case ZAF_PM_LIGHT_SHADOW:
        set(e.colorForeground, e.rgbForeground, COLOR_BTNHIGHLIGHT);
        set(e.colorBackground, e.rgbBackground, modern ? COLOR_3DLIGHT : COLOR_BTNFACE);
        break;
    case ZAF_PM_DARK_SHADOW:
        set(e.colorForeground, e.rgbForeground, COLOR_BTNSHADOW);
        set(e.colorBackground, e.rgbBackground, modern ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW);
        break;
    }
}

int ZafWindowObject::ApplyPalette(int, int)
{
    if (screenID && ownWindow && nativeDraw) {
        WindowHandle h = OSHandle(ZAF_OS_FRAME);
        sendMessage(h, WM_SETREDRAW, 0, 0);
        // Turning redraw on also marks a window as visible, so it stays off for a hidden object or
        // one with updates disabled.
        if (updatesEnabled && visible)
            sendMessage(h, WM_SETREDRAW, 1, 0);
    }
    HandleEvent(ZafEvent(ZAF_EVENT_REDISPLAY));
    return 0;
}

// ---- coordinates ----

// A point moved by the left and top of this object and of each ancestor
// up to the first with a window of its own, forwards (sign 1) or back (-1).
static ZafPosition ownerPoint(ZafWindowObject* from, ZafWindowObject* object, const ZafPosition* point, int sign)
{
    ZafRegion r = object->PlacedRegion();
    // A null point stands for the object's own top left corner.
    ZafPosition p = point ? *point : ZafPosition{r.left, r.top, r.coordinateKind};
    // Stops at the first object with its own window, whose offset is not counted. From a
    // windowless object at (10,20) in another at (5,5), the point (1,1) becomes (16,26), and sign
    // -1 turns it back.
    for (ZafWindowObject* o = from; o && !o->OwnWindow(); o = o->Parent()) {
        p.column += sign * o->PlacedRegion().left;
        p.line += sign * o->PlacedRegion().top;
    }
    return p;
}

static ZafRegion ownerRegion(ZafWindowObject* from, ZafWindowObject* object, const ZafRegion* region, int sign)
{
    // Without a region the object's own is used. Both corners shift by the same amount, so the
    // size is kept.
    ZafRegion r = region ? *region : object->PlacedRegion();
    ZafPosition a{r.left, r.top, r.coordinateKind}, b{r.right, r.bottom, r.coordinateKind};
    a = ownerPoint(from, object, &a, sign);
    b = ownerPoint(from, object, &b, sign);
    return ZafRegion{a.column, a.line, b.column, b.line, r.coordinateKind};
}

ZafPosition ZafWindowObject::ToOwnerPoint(ZafWindowObject* object, const ZafPosition* point)
{
    return ownerPoint(this, object, point, 1);
}

// The exact reverse of ToOwnerPoint: the same ancestors are walked and their offsets subtracted.
ZafPosition ZafWindowObject::FromOwnerPoint(ZafWindowObject* object, const ZafPosition* point)
{
    return ownerPoint(this, object, point, -1);
}

ZafRegion ZafWindowObject::ToOwnerRegion(ZafWindowObject* object, const ZafRegion* region)
{
    return ownerRegion(this, object, region, 1);
}

ZafRegion ZafWindowObject::FromOwnerRegion(ZafWindowObject* object, const ZafRegion* region)
{
    return ownerRegion(this, object, region, -1);
}

ZafRegion ZafWindowObject::DrawRegion(ZafWindowObject* object, const ZafRegion* region)
{
    // In a window of its own the object's area starts at (0,0), so a given region needs no change
    // and another object's region is used as stored.
    if (ownWindow) {
        if (region)
            return *region;
        if (object && object != this)
            return object->zafRegion;
        return ZafRegion{0, 0, zafRegion.right - zafRegion.left, zafRegion.bottom - zafRegion.top, ZAF_PIXEL};
    }
    ZafRegion r = zafRegion;
    // A given region counts from this object's corner. For an object at (10,10), the region
    // (2,3,5,6) becomes (12,13,15,16), and then the windowless ancestors' offsets are added.
    if (region) {
        r = *region;
        r.left += zafRegion.left; r.right += zafRegion.left;
        r.top += zafRegion.top; r.bottom += zafRegion.top;
    }
    return parent ? parent->ToOwnerRegion(this, &r) : r;
}

ZafPosition ZafWindowObject::ToScreenPoint(const ZafPosition& point)
{
    // The offsets of windowless ancestors come first, as the OS can map just from a real window.
    // FromScreenPoint takes the two steps in the opposite order.
    ZafWindowObject* holder = Holder();
    ZafPosition p = holder ? holder->ToOwnerPoint(this, &point) : point;
    OSPoint os{p.column, p.line};
    mapWindowPoints(OSHandle(), nullptr, &os, 1);
    return ZafPosition{os.x, os.y, ZAF_PIXEL};
}

ZafPosition ZafWindowObject::FromScreenPoint(const ZafPosition& point)
{
    OSPoint os{point.column, point.line};
    mapWindowPoints(nullptr, OSHandle(), &os, 1);
    ZafPosition p{os.x, os.y, ZAF_PIXEL};
    ZafWindowObject* holder = Holder();
    return holder ? holder->FromOwnerPoint(this, &p) : p;
}

void ZafWindowObject::UpdatePosition()
{
    // With the place, size and unit last reported there is nothing to do, so repeated calls are
    // cheap and send no events.
    if (!zafRegion.Differs(lastRegion) && zafRegion.coordinateKind == lastRegion.coordinateKind)
        return;
    ZafWindowObject* holder = Holder();
    ZafRegion owned = holder ? holder->ToOwnerRegion(this, nullptr) : zafRegion;
    if (ownWindow) {
        // No report is made here: the move brings WM_WINDOWPOSCHANGED, whose handler updates
        // zafRegion and reports. Reporting here too would send the events twice.
        moveWindow(OSHandle(ZAF_OS_FRAME), owned.left, owned.top, owned.Width(), owned.Height(), true);
        return;
    }
    // Moving a region from 0-9 to 5-14 counts as moved but not sized; changing 0-9 to 0-14 counts
    // as sized but not moved.
    bool moved = zafRegion.left != lastRegion.left || zafRegion.top != lastRegion.top;
    bool sized = zafRegion.Width() != lastRegion.Width() || zafRegion.Height() != lastRegion.Height();
    if (screenID && ShownWithUpdates()) {
        // An inverted lastRegion means the object has not been placed yet and left no image.
        // Otherwise the old area must be repainted too, since the shared window still shows the
        // object there.
        if (lastRegion.right >= lastRegion.left) {
            ZafRegion oldOwned = holder ? holder->ToOwnerRegion(this, &lastRegion) : lastRegion;
            OSRect old = osRect(oldOwned);
            redrawWindow(screenID, &old, RDW_ERASE | RDW_INVALIDATE);
        }
        OSRect now = osRect(owned);
        redrawWindow(screenID, &now, RDW_ERASE | RDW_INVALIDATE);
    }
    ReportMoveSize(moved, sized);
}

void ZafWindowObject::ReportMoveSize(bool moved, bool sized)
{
    ZafEvent changed(ZAF_EVENT_MOVED);
    // Both events carry the region from before the change; handlers find the new one in zafRegion.
    changed.region = {lastRegion.left, lastRegion.top, lastRegion.right, lastRegion.bottom, ZAF_PIXEL};
    if (moved)
        HandleEvent(changed);
    if (sized) {
        changed.type = ZAF_EVENT_SIZED;
        HandleEvent(changed);
    }
    // Updated after the events, so handlers can still compare the two regions, and the next
    // UpdatePosition starts from here.
    lastRegion = zafRegion;
}

int ZafWindowObject::RefreshListEntry()
{
    // No list box or combo box class is part of this program.
    return 1;
}

// ---- edit mode ----

int ZafWindowObject::EditModeEvent(const ZafEvent& event)
{
    // Mapping works on a copy, so the class procedure below still gets the event as it came.
    ZafEvent e = event;
    int code = MapEvent(eventMap, e);
    int width = zafRegion.right - zafRegion.left, height = zafRegion.bottom - zafRegion.top;
    auto pointerFor = [&](int x, int y) {
        bool left = x <= 3, top = y <= 3, right = x >= width - 3, bottom = y >= height - 3;
        // Corners are tested before edges, because a point in a corner also meets both edge tests.
        // In an object 100 pixels wide, x up to 3 is left and x from 96 is right.
        if (top && left) return ZAF_POINTER_TOP_LEFT;
        if (top && right) return ZAF_POINTER_TOP_RIGHT;
        if (bottom && left) return ZAF_POINTER_BOTTOM_LEFT;
        if (bottom && right) return ZAF_POINTER_BOTTOM_RIGHT;
        if (left) return ZAF_POINTER_LEFT_EDGE;
        if (right) return ZAF_POINTER_RIGHT_EDGE;
        if (top) return ZAF_POINTER_TOP_EDGE;
        if (bottom) return ZAF_POINTER_BOTTOM_EDGE;
        return ZAF_POINTER_MOVE;
    };
    switch (code) {
    case L_MOVE:
        setPointer(pointerFor(e.position.column, e.position.line));
        break;
    case L_BEGIN_SELECT: {
        setPointer(pointerFor(e.position.column, e.position.line));
        // The capture lasts for the whole loop, so the drag goes on outside the object, and it is
        // released before the resulting events are sent.
        setCapture(e.osEvent.window);
        MoveSizeLoop(e);
        releaseCapture();
        ZafEvent press(ZAF_EVENT_EDIT_PRESS, ClassID());
        press.object = this;
        HandleEvent(press);
        ZafEvent moved(ZAF_EVENT_EDIT_MOVED, e.rawCode);
        moved.position = e.position;
        HandleEvent(moved);
        break;
    }
    case L_SELECT:
    case L_DOUBLE_CLICK: {
        ZafEvent select(ZAF_EVENT_EDIT_SELECT, ClassID());
        select.object = this;
        HandleEvent(select);
        break;
    }
    default:
        callClassProc(event);
        break;
    }
    return code;
}

int ZafWindowObject::MoveSizeLoop(const ZafEvent& press)
{
    int width = zafRegion.Width(), height = zafRegion.Height();
    int x = press.position.column, y = press.position.line;
    // A press near an edge moves that edge, near a corner two of them. A press in the middle sets
    // all four, which moves the object without changing its size.
    bool moveLeft = x <= 4, moveRight = x >= width - 3, moveTop = y <= 4, moveBottom = y >= height - 3;
    if (!moveLeft && !moveRight && !moveTop && !moveBottom)
        moveLeft = moveRight = moveTop = moveBottom = true;
    WindowHandle h = OSHandle(ZAF_OS_FRAME);
    OSRect outer = windowRect(h);
    OSPoint origin = screenToClient(h, OSPoint{outer.left, outer.top});
    // The frame's rectangle in the window's client coordinates, with inclusive edges. It stays
    // fixed during the loop as the base for each new outline.
    ZafRegion start{origin.x, origin.y, origin.x + outer.Width() - 1, origin.y + outer.Height() - 1, ZAF_PIXEL};
    ZafRegion shown = start;
    DCHandle dc = windowDC(h);
    drawFocusRect(dc, osRect(shown));
    int dx = 0, dy = 0;
    // Runs its own event loop until the button is released, so the caller does not continue before
    // the drag is over.
    for (int code = 0; code != L_END_SELECT && eventManager;) {
        ZafEvent e;
        eventManager->GetEvent(e);
        code = MapEvent(eventMap, e);
        if (code == L_CONTINUE_SELECT || code == L_END_SELECT) {
            // Measured from the press, not from the previous event, and applied to start, so
            // rounding or skipped events cannot add up. A press at 10 and a pointer at 25 give 15.
            dx = e.position.column - x;
            dy = e.position.line - y;
            ZafRegion next = start;
            if (moveLeft) next.left += dx;
            if (moveRight) next.right += dx;
            if (moveTop) next.top += dy;
            if (moveBottom) next.bottom += dy;
            // An edge pulled past the opposite one would turn the region inside out; that
            // direction falls back to its starting extent.
            if (next.left > next.right) { next.left = start.left; next.right = start.right; }
            if (next.top > next.bottom) { next.top = start.top; next.bottom = start.bottom; }
            if (next.Differs(shown)) {
                // Drawing the outline a second time at the same place removes it, so each draw
                // must be matched by one at the same region before shown changes.
                drawFocusRect(dc, osRect(shown));
                shown = next;
                drawFocusRect(dc, osRect(shown));
            }
        } else if (e.type == ZAF_EVENT_OS && e.osEvent.message == WM_PAINT) {
            // The outline is taken off while the window paints and then put back. If the paint
            // covered it, the next erasing draw would leave traces instead.
            drawFocusRect(dc, osRect(shown));
            dispatchMessage(&e.osEvent);
            drawFocusRect(dc, osRect(shown));
        } else if (e.type == ZAF_EVENT_OS) {
            dispatchMessage(&e.osEvent);
        } else if (ZafWindowObject* manager = zafManagerObject()) {
            // Other framework events go to the manager, so the rest of the program keeps working
            // during the drag.
            manager->HandleEvent(e);
        }
    }
    drawFocusRect(dc, osRect(shown));
    releaseDC(h, dc);
    // Just the differences are applied, because shown counts from the window's client area and
    // zafRegion from the object's holder.
    ZafRegion moved = zafRegion;
    if (moveLeft) moved.left += shown.left - start.left;
    if (moveRight) moved.right += shown.right - start.right;
    if (moveTop) moved.top += shown.top - start.top;
    if (moveBottom) moved.bottom += shown.bottom - start.bottom;
    if (moved.Differs(zafRegion)) {
        // The new place goes through an event rather than a direct assignment, and the parent is
        // then told about a change of size. A drag that ends where it began sends neither.
        ZafEvent set(ZAF_EVENT_SET_REGION);
        set.region = {moved.left, moved.top, moved.right, moved.bottom, moved.coordinateKind};
        HandleEvent(set);
        if (parent)
            parent->HandleEvent(ZafEvent(ZAF_EVENT_SIZED));
    }
    return L_END_SELECT;
}

// ---- shared routines of the frame-drawn decorations ----

int zafDrawNothing(ZafWindowObject*, const ZafEvent&, int code)
{
    // Paints nothing and hands back the code as it came.
    return code;
}

int zafDecorationEvent(ZafWindowObject* object, const ZafEvent& event)
{
    // A decoration has no window of its own and takes the parent's frame handle when the handle is
    // created, then drops it once destroyed. Both cases still return ZAF_EVENT_UNKNOWN, as do the
    // events it ignores.
    if (event.type == ZAF_EVENT_OS_CREATE && object->Parent())
        object->SetScreenID(object->Parent()->OSHandle(ZAF_OS_FRAME));
    else if (event.type == ZAF_EVENT_OS_DESTROYED)
        object->SetScreenID(nullptr);
    return ZAF_EVENT_UNKNOWN;
}
