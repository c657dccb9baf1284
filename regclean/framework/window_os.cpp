// window_os.cpp - the window on the window system: the frame and client
// windows and their styles, routing of key messages to children, the
// default button, hot keys and navigation keys, the first sizing of a
// top-level window and the frame window's procedure.
#include <algorithm>

#include "regclean/framework/application.h"
#include "regclean/framework/display.h"
#include "regclean/framework/icon.h"
#include "regclean/framework/pencache.h"
#include "regclean/framework/window.h"
#include "regclean/framework/objectmanager.h"
#include "regclean/platform/draw.h"

namespace {

// Decorations' number IDs.
enum : ZafNumberID { BORDER_ID = -1, MAXIMIZE_ID = -2, MINIMIZE_ID = -3, SYSTEM_ID = -4, TITLE_ID = -5,
                     HSCROLL_ID = -6, VSCROLL_ID = -7 };
// The decoration class that draws a window's background; none exists in this program.
constexpr ZafClassID BACKGROUND_CLASS = 20;
// The pop-up menu's class, whose menu selections a frame hands on.
constexpr ZafClassID POPUP_MENU_CLASS = 1002;

// Adapts the static class procedure to the four arguments the system passes, with defWindowProc as
// the default. CreateOSWindow installs it on frame windows alone; the client window keeps the
// procedure of its class.
LResult frameProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam)
{
    return ZafWindow::frameWindowProc(defWindowProc, window, message, wParam, lParam);
}

// Reads the object pointer kept in the window's user data, the same slot frameWindowProc uses. A
// null handle, or a window whose slot is still zero, gives null, so callers must test the result.
ZafWindowObject* objectOfWindow(WindowHandle window)
{
    return window ? reinterpret_cast<ZafWindowObject*>(windowLong(window, GWL_USERDATA)) : nullptr;
}

// System rectangles exclude their right and bottom edges while a ZafRegion includes them:
// 0,0,100,50 becomes 0,0,99,49.
ZafRegion fromOSRect(const OSRect& r)
{
    return ZafRegion{r.left, r.top, r.right - 1, r.bottom - 1, ZAF_PIXEL};
}

}   // namespace

// A caller may ask for the frame of any window: without a separate frame the answer is the
// window's only handle, screenID. Before CreateOSWindow that can be null.
WindowHandle ZafWindow::OSHandle(int kind)
{
    return kind == ZAF_OS_FRAME && frameID && ownWindow ? frameID : screenID;
}

const ZafPaletteEntry* ZafWindow::DefaultPalette(int type, int state)
{
    if (const ZafPaletteEntry* own = LookupPalette(paletteMap, type, state))
        return own;
    return ZafWindowObject::DefaultPalette(type, state);
}

ZafRegion ZafWindow::BeginDraw()
{
    if (display)
        display->BeginDraw(nullptr, screenID, 0, 0);
    // A window without a system window of its own draws at its place inside another one, so its
    // region does not start at 0,0 as the two regions below do.
    if (!ownWindow)
        return DrawRegion(this, nullptr);
    if (editMode)
        return ZafRegion{0, 0, zafRegion.right - zafRegion.left, zafRegion.bottom - zafRegion.top, ZAF_PIXEL};
    return fromOSRect(clientRect(screenID));
}

// The first background decoration replaces the plain fill: it is stretched over the client area,
// and its result is returned without this window's own BeginDraw and EndDraw.
int ZafWindow::Draw(const ZafEvent& event, int code)
{
    for (ZafWindowObject* d = FirstDecoration(); d; d = static_cast<ZafWindowObject*>(d->Next()))
        if (d->ClassID() == BACKGROUND_CLASS) {
            d->SetRegion(clientRegion);
            return d->Draw(event, code);
        }
    ZafRegion region = BeginDraw();
    DrawBackground(region, code);
    EndDraw();
    return code;
}

bool ZafWindow::TranslateOSEvent(ZafEvent& event)
{
    unsigned msg = event.osEvent.message;
    bool key = msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP;
    if (key || (editMode && !FirstDecoration()))
        return ZafWindowObject::TranslateOSEvent(event);
    // Past the key messages, only mouse messages in this range are translated; for everything else
    // false leaves the event as it came.
    if (event.type != ZAF_EVENT_OS || msg < WM_MOUSEMOVE || msg > WM_MBUTTONDBLCLK)
        return false;
    // Must be read before the base call, so that it tells how the event arrived. An event already
    // addressed to this window gets no second shift.
    bool already = event.windowObject == this;
    if (!ZafWindowObject::TranslateOSEvent(event))
        return false;
    // With the frame's corner at 100,100 on screen and the client origin at 104,123, corner is
    // -4,-23, and a position of 50,60 relative to the frame becomes 46,37.
    if (!already && screenID && ownWindow) {
        // Relative to the client area: the frame's corner in client coordinates.
        OSRect outer = windowRect(OSHandle(ZAF_OS_FRAME));
        OSPoint corner = screenToClient(screenID, OSPoint{outer.left, outer.top});
        event.position.column += corner.x;
        event.position.line += corner.y;
    }
    return true;
}

// Finds the space left for a child by cutting the regions of earlier siblings out of a start
// region. The window itself, null and decorations start from the frame's inside; ordinary children
// start from the client area.
ZafRegion ZafWindow::InteriorRegion(ZafWindowObject* child, int which)
{
    ZafRegion start;
    ZafElementList* list;
    if (!child || child == this || child->IsDecoration()) {
        start = fromOSRect(clientRect(OSHandle(ZAF_OS_FRAME)));
        list = &decorations;
    } else {
        // Only children of placement 2 share out the client area; the others are measured against
        // all of it, whatever their siblings occupy.
        if (child->Placement() != 2)
            return clientRegion;
        start = clientRegion;
        list = &children;
    }
    ZafRegionList remaining;
    remaining.Add(new ZafRegionElement(nullptr, start));
    // Stops at the child, so list order decides who gets space first. For null nothing stops it:
    // all decorations are considered, and the rest is where frameWindowProc puts the client
    // window.
    for (ZafElement* e = list->First(); e && e != child; e = e->Next()) {
        ZafWindowObject* o = static_cast<ZafWindowObject*>(e);
        // A decoration without its own window is expressed through the frame's styles, which the
        // frame's client rectangle already leaves out, so cutting it again would count it twice.
        if (o->Placement() == 2 && (o->OwnWindow() || !o->IsDecoration()))
            remaining.Split(nullptr, o->Region(), false);
    }
    // Cutting can leave several pieces: which picks the first with 1 and the last otherwise. When
    // nothing is left, the uncut start region is returned instead of an empty one.
    ZafRegionElement* answer = which == 1 ? remaining.First() : static_cast<ZafRegionElement*>(remaining.Last());
    return answer ? answer->region : start;
}

// ---- the windows ----

void ZafWindow::CreateOSWindow()
{
    uint32_t frameStyle = WS_CLIPCHILDREN | WS_CLIPSIBLINGS, clientStyle = WS_CHILD, exStyle = 0;
    // A window without a parent gets a frame in any case, a child window only when some decoration
    // needs a window of its own beside the client window.
    bool needFrame = !parent;
    for (ZafWindowObject* d = FirstDecoration(); d; d = static_cast<ZafWindowObject*>(d->Next())) {
        if (d->OwnWindow()) {
            needFrame = true;
            continue;
        }
        switch (d->NumericID()) {
        case BORDER_ID:
            if (sizeable)
                frameStyle |= WS_THICKFRAME;
            else if (zafPlatform.platformKind == 2 || zafPlatform.platformKind == 3)
                exStyle |= WS_EX_DLGMODALFRAME;
            else
                frameStyle |= WS_BORDER;
            break;
        case MAXIMIZE_ID:
            if (sizeable)
                frameStyle |= WS_MAXIMIZEBOX;
            break;
        case MINIMIZE_ID: frameStyle |= WS_MINIMIZEBOX; break;
        case SYSTEM_ID: frameStyle |= WS_SYSMENU; break;
        case TITLE_ID: frameStyle |= WS_CAPTION; break;
        case HSCROLL_ID: clientStyle |= WS_HSCROLL; break;
        case VSCROLL_ID: clientStyle |= WS_VSCROLL; break;
        }
    }
    // The plain border flag adds an edge only where the border decoration has not already given a
    // thick or dialog frame, which would otherwise be doubled.
    if (bordered && !(frameStyle & WS_THICKFRAME) && !(exStyle & WS_EX_DLGMODALFRAME)
        && (FirstDecoration() || nativeDraw)) {
        if (!parent || !zafPlatform.native3D)
            frameStyle |= WS_BORDER;
        else
            exStyle |= WS_EX_CLIENTEDGE;
    }
    // WS_CAPTION consists of two bits, one of them WS_BORDER, so the whole mask is compared: a
    // border alone is no caption. Without WS_POPUP the system would give a parentless window a
    // caption anyway.
    if (!parent && (frameStyle & WS_CAPTION) != WS_CAPTION)
        frameStyle |= WS_POPUP;
    if (visible)
        frameStyle |= WS_VISIBLE;
    // Inside a frame the client window is permanently shown and the frame's visibility decides.
    // Without a frame both styles are merged below, so there the bit may come from visible alone.
    if (needFrame)
        clientStyle |= WS_VISIBLE;
    if (parent)
        frameStyle |= WS_CHILD;
    if (maximized)
        frameStyle |= WS_MAXIMIZE;
    if (minimized)
        frameStyle |= WS_MINIMIZE;
    if (!needFrame) {
        // One window serves as frame and client: frameID stays null and OSHandle answers screenID
        // for either kind.
        screenID = createOSWindow(this, "ZafWindow", frameStyle | clientStyle, nullptr, nullptr, exStyle);
        return;
    }
    // The owner's frame is passed, not its client window, because ownership on the system is
    // between top-level windows.
    WindowHandle ownerFrame = owner && owner->screenID ? owner->OSHandle(ZAF_OS_FRAME) : nullptr;
    frameID = createOSWindow(this, "ZafWindow", frameStyle, nullptr, ownerFrame, exStyle);
    if (!frameID)
        return;
    // Installed before the client window exists, so from here on the frame's messages reach
    // frameWindowProc, which has to cope with a null screenID until the next step is done.
    setWindowLong(frameID, GWL_WNDPROC, reinterpret_cast<intptr_t>(&frameProc));
    screenID = createOSWindow(this, "ZafWindow", clientStyle, nullptr, frameID, WS_EX_NOPARENTNOTIFY);
}

// Nothing is moved here. The message is built by hand, and because SWP_NOSIZE is left out, the
// size branch of frameWindowProc runs and places decorations and client window anew; SWP_NOMOVE
// keeps it from reporting a move.
void ZafWindow::LayOutFrame()
{
    WindowHandle frame = OSHandle(ZAF_OS_FRAME);
    if (!frame)
        return;
    OSRect r = windowRect(frame);
    WindowHandle holder = parentWindow(frame);
    OSPoint corner{r.left, r.top};
    // The message gives a child window's position in its parent's client coordinates. The corner
    // matters despite SWP_NOMOVE, since the handler stores it in zafRegion.
    if (holder)
        corner = screenToClient(holder, corner);
    WindowPosition pos{frame, nullptr, corner.x, corner.y, r.Width(), r.Height(),
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER
                           | SWP_NOSENDCHANGING};
    sendMessage(frame, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LParam>(&pos));
}

void ZafWindow::FirstSizing()
{
    WindowHandle frame = OSHandle(ZAF_OS_FRAME);
    // Kept before the first moveWindow: each move sends WM_WINDOWPOSCHANGED at once, and its
    // handler overwrites zafRegion with the frame's rectangle.
    int wantWidth = zafRegion.Width(), wantHeight = zafRegion.Height();
    ZafWindowObject* manager = zafManagerObject();
    ZafRegion owned = manager && manager != this ? manager->ToOwnerRegion(this, nullptr) : zafRegion;
    // The height is provisional; the loop corrects both dimensions from the client size that
    // results.
    moveWindow(frame, owned.left, owned.top, wantWidth, 1000, true);
    // The frame takes what the client window lacks; a client size that keeps
    // changing (a menu bar that wraps again, say) stops after a few rounds.
    for (int round = 0; round < FIRST_SIZING_ROUNDS; round++) {
        OSRect client = clientRect(screenID);
        // Wanting 300 by 200 with a client of 292 by 966 inside a frame of 300 by 1000 gives dx 8
        // and dy -766. The frame becomes 308 by 234, the client 300 by 200, and the next round
        // ends the loop.
        int dx = wantWidth - client.Width(), dy = wantHeight - client.Height();
        if (dx == 0 && dy == 0)
            break;
        OSRect outer = windowRect(frame);
        moveWindow(frame, owned.left, owned.top, outer.Width() + dx, outer.Height() + dy, true);
        OSRect after = clientRect(screenID);
        // The client did not react to the new frame size, for instance at a system size limit, so
        // further rounds would change nothing.
        if (after.Width() == client.Width() && after.Height() == client.Height())
            break;
    }
    firstSizing = false;
    OSRect client = clientRect(screenID);
    OSPoint corner = clientToScreen(screenID, OSPoint{0, 0});
    // Stores the client area in screen pixels with inclusive edges: corner 104,123 and size 300 by
    // 200 give 104,123,403,322. It reflects the size reached, which may differ from the one
    // wanted.
    zafRegion = ZafRegion{corner.x, corner.y, corner.x + client.Width() - 1, corner.y + client.Height() - 1, ZAF_PIXEL};
    lastRegion = zafRegion;
}

void ZafWindow::UpdatePosition()
{
    if (!ownWindow) {
        // No size message arrives for a window without its own system window, so its client area
        // is derived here from zafRegion, shifted to 0,0.
        clientRegion = ZafRegion{0, 0, zafRegion.right - zafRegion.left, zafRegion.bottom - zafRegion.top, ZAF_PIXEL};
        ZafWindowObject::UpdatePosition();
        return;
    }
    // Runs once, as FirstSizing clears the flag, and only when both windows exist, because it
    // measures the client window against the frame.
    if (!parent && firstSizing && screenID && frameID) {
        FirstSizing();
        return;
    }
    ZafWindowObject::UpdatePosition();
}

int ZafWindow::ApplyPalette(int type, int state)
{
    if (screenID && ownWindow && nativeDraw) {
        sendMessage(OSHandle(ZAF_OS_FRAME), WM_SETREDRAW, 0, 0);
        // Only objects with their own windows are handed the palette, decorations before children;
        // the base call then applies it to this window.
        for (ZafElementList* list : {&decorations, &children})
            for (ZafElement* e = list->First(); e; e = e->Next())
                if (static_cast<ZafWindowObject*>(e)->OwnWindow())
                    static_cast<ZafWindowObject*>(e)->ApplyPalette(type, state);
        return ZafWindowObject::ApplyPalette(type, state);
    }
    HandleEvent(ZafEvent(ZAF_EVENT_REDISPLAY));
    return 0;
}

// ---- messages ----

int ZafWindow::PositionChanged(const ZafEvent& event)
{
    const OSMessage& m = event.osEvent;
    callClassProc(event);
    const WindowPosition* pos = reinterpret_cast<const WindowPosition*>(m.lParam);
    if (!pos)
        return 0;
    // For a client window inside a frame this is false: frameWindowProc keeps zafRegion in step
    // with the frame, and only clientRegion is updated here.
    bool own = m.window == OSHandle(ZAF_OS_FRAME);
    bool moved = own && !(pos->flags & SWP_NOMOVE), sized = own && !(pos->flags & SWP_NOSIZE);
    if (own && (moved || sized)) {
        ZafRegion r{pos->x, pos->y, pos->x + pos->cx - 1, pos->y + pos->cy - 1, ZAF_PIXEL};
        ZafWindowObject* holder = Holder();
        zafRegion = holder ? holder->FromOwnerRegion(this, &r) : r;
    }
    OSRect client = clientRect(screenID);
    // An empty client area, as in a minimized window, leaves the last useful clientRegion in
    // place.
    if (client.Width() > 0 && client.Height() > 0) {
        ZafRegion now = fromOSRect(client);
        // A change of the client area counts as sizing even when the message does not say so, and
        // so does the first time, while clientRegion is not yet in pixels.
        if (now.Differs(clientRegion) || clientRegion.coordinateKind != ZAF_PIXEL)
            sized = true;
        clientRegion = now;
    }
    ReportMoveSize(moved, sized);
    return 0;
}

int ZafWindow::HandleOSMessage(const ZafEvent& event)
{
    const OSMessage& m = event.osEvent;
    if (editMode && event.ClassifyEvent() == ZAF_EVENT_MOUSE)
        return ZafWindowObject::HandleEvent(event);
    int result = ZAF_EVENT_UNKNOWN;
    // An event that names a target deeper down goes first to the direct child on the way to it; a
    // nested window repeats this step for its own children.
    ZafWindowObject* routed = event.route && event.route != this ? ChildHolding(event.route) : nullptr;
    if (routed)
        result = routed->HandleEvent(event);
    ZafWindow* root = static_cast<ZafWindow*>(RootWindow());
    // Return presses the default button only when the routed child gave unknown or 0, and only in
    // the root window, so a nested window leaves the key to its root. A disabled button is passed
    // over.
    if (m.message == WM_KEYDOWN && m.wParam == VK_RETURN && (result == ZAF_EVENT_UNKNOWN || result == 0)
        && root == this && currentDefault && !currentDefault->IsDisabled(true)) {
        result = currentDefault->HandleEvent(ZafEvent(L_SELECT));
    }
    if (result == ZAF_EVENT_UNKNOWN) {
        bool hotKeyMessage = m.message == WM_SYSKEYDOWN || (m.message == WM_KEYDOWN && plainHotKeys);
        // VK_MENU is the Alt key itself, which introduces a hot key and is none.
        if (hotKeyMessage && m.wParam != VK_MENU) {
            result = HotKey(event);
            // An Alt combination that no object claims goes on to the system from the outermost
            // window only, so nested windows do not each pass it on.
            if (result == ZAF_EVENT_UNKNOWN && m.message == WM_SYSKEYDOWN && !parent) {
                translateMessage(&m);
                callClassProc(event);
            }
        } else if (m.message == WM_SYSKEYUP && root == this) {
            translateMessage(&m);
            callClassProc(event);
        } else if (m.message == WM_KEYDOWN) {
            // mapEventCode takes a reference it may write to, while the event here is const.
            ZafEvent copy = event;
            int code = mapEventCode(this, copy);
            if (code == L_NEXT || code == L_PREVIOUS || code == L_LEFT || code == L_RIGHT || code == L_UP
                || code == L_DOWN)
                result = Navigate(code);
        }
    }
    // A routed event ends here even when the result is unknown. The window's own handling below,
    // including the hand-over to the current child, is for events without a child as target.
    if (routed)
        return result;
    if (result != ZAF_EVENT_UNKNOWN)
        return result;
    if (isControlColorMessage(m.message)) {
        // The message reaches the holder, but lParam names the control to be coloured, so that
        // control's object answers. Without one the base class does.
        WindowHandle handle = reinterpret_cast<WindowHandle>(m.lParam);
        ZafWindowObject* control = handle && handle != screenID ? objectOfWindow(handle) : nullptr;
        return control ? control->HandleEvent(event) : ZafWindowObject::HandleOSMessage(event);
    }
    switch (m.message) {
    case WM_PAINT:
        if (nativeDraw)
            return static_cast<int>(callClassProc(event));
        return ZafWindowObject::HandleOSMessage(event);
    case WM_ERASEBKGND: {
        if (!nativeDraw)
            return ZafWindowObject::HandleOSMessage(event);
        DCHandle dc = reinterpret_cast<DCHandle>(m.wParam);
        for (ZafWindowObject* d = FirstDecoration(); d; d = static_cast<ZafWindowObject*>(d->Next()))
            if (d->ClassID() == BACKGROUND_CLASS) {
                d->Draw(ZafEvent(ZAF_EVENT_REDISPLAY), ZAF_EVENT_REDISPLAY);
                return 0;
            }
        if (!dc)
            return 1;
        ZafPaletteEntry p = MapPalette(ZAF_PM_BACKGROUND, PaletteState());
        // An RGB palette entry carries its colour directly; any other entry is an index that the
        // display turns into red, green and blue.
        ColorRef colour = p.colorBackground == ZAF_COLOR_RGB ? static_cast<ColorRef>(p.rgbBackground) : 0;
        if (p.colorBackground != ZAF_COLOR_RGB && display) {
            int red = 0, green = 0, blue = 0;
            display->ColorValue(p.colorBackground, red, green, blue);
            colour = makeRGB(red, green, blue);
        }
        GdiHandle brush = createSolidBrush(colour);
        GdiHandle old = selectObject(dc, brush);
        OSRect client = clientRect(m.window);
        patBlt(dc, client.left, client.top, client.Width(), client.Height(), PATCOPY);
        // The previous brush must go back into the device context first, since a brush still
        // selected there cannot be deleted.
        selectObject(dc, old);
        deleteObject(brush);
        return 1;
    }
    case WM_WINDOWPOSCHANGED:
        return PositionChanged(event);
    case WM_DRAWITEM: {
        const DrawItemStruct* item = reinterpret_cast<const DrawItemStruct*>(m.lParam);
        ZafWindowObject* control = item ? objectOfWindow(item->hwndItem) : nullptr;
        return control ? control->HandleEvent(event) : 0;
    }
    case WM_COMMAND:
        // A non-zero lParam means a control sent the command; zero means a menu or an accelerator,
        // identified by the low word of wParam.
        if (m.lParam)
            return static_cast<int>(callClassProc(event));
        ZafObjectManager* manager = zafObjectManager();
        // The front window looks the number up among its own objects. Another parentless window
        // passes the command to the front window, where the lookup then takes place.
        if (manager && manager->FrontWindow() == this) {
            if (ZafWindowObject* o = FindObject(static_cast<ZafNumberID>(m.wParam & 0xFFFF)))
                return o->HandleEvent(event);
        } else if (!parent && manager && manager->FrontWindow()) {
            return manager->FrontWindow()->HandleEvent(event);
        }
        return 0;
    }
    result = ZafWindowObject::HandleOSMessage(event);
    // The current child is the last resort, asked only when neither the cases above nor the base
    // class knew the message.
    if (result == ZAF_EVENT_UNKNOWN && Current())
        result = Current()->HandleEvent(event);
    return result;
}

// ---- the frame window ----

// The front pop-up menu of the window manager, null when none is open.
static ZafWindowObject* openPopUpMenu()
{
    ZafObjectManager* manager = zafObjectManager();
    for (ZafWindowObject* w = manager ? manager->FrontWindow() : nullptr; w; w = static_cast<ZafWindowObject*>(w->Next()))
        if (w->ClassID() == POPUP_MENU_CLASS)
            return w;
    return nullptr;
}

int ZafWindow::MenuSelect(const ZafEvent& event)
{
    const OSMessage& m = event.osEvent;
    // The high word holds the flags: wParam 0xFFFF0000 gives 0xFFFF, which together with a zero
    // lParam announces that the menu closed.
    unsigned flags = static_cast<unsigned>((m.wParam >> 16) & 0xFFFF);
    ZafWindowObject* popUp = openPopUpMenu();
    ZafWindowObject* systemButton = FindDecoration(SYSTEM_ID);
    // Has to come before the MF_SYSMENU test, because 0xFFFF contains that bit too and closing
    // would be taken for a choice in the system menu.
    if (flags == 0xFFFF && !m.lParam) {
        // The menu closed.
        if (popUp && popUp->Focus())
            popUp->HandleEvent(ZafEvent(ZAF_EVENT_LOSE_FOCUS));
        else if (systemButton && systemButton->Focus())
            systemButton->HandleEvent(ZafEvent(ZAF_EVENT_LOSE_FOCUS));
    } else if (flags & MF_SYSMENU) {
        if (systemButton)
            systemButton->HandleEvent(event);
    } else if (popUp) {
        popUp->HandleEvent(event);
    }
    return 0;
}

// Cases that return have dealt with the message fully; cases that break do their part and still
// let the default procedure act at the end.
LResult ZafWindow::frameWindowProc(WindowProc defaultProc, WindowHandle handle, unsigned message, WParam wParam,
                                   LParam lParam)
{
    ZafWindow* window = reinterpret_cast<ZafWindow*>(windowLong(handle, GWL_USERDATA));
    // The frame can receive messages while no object is attached to it; they get default treatment
    // only.
    if (!window)
        return callWindowProc(defaultProc, handle, message, wParam, lParam);
    ZafEvent event = zafOSEvent(handle, message, wParam, lParam);
    const OSMessage& m = event.osEvent;
    switch (message) {
    case WM_ACTIVATE:
        // The low word is the activation state; the high word, which tells of a minimized window,
        // is masked off. Returning 0 skips the default procedure, which would put the keyboard
        // focus on the frame itself.
        if ((wParam & 0xFFFF) != WA_INACTIVE)
            window->SetFocus(true);
        return 0;
    case WM_CLOSE:
        // Closing is queued, not carried out, so the window is not destroyed in the middle of its
        // own message. The default procedure, which would destroy it at once, is bypassed.
        if (eventManager) {
            ZafEvent close(ZAF_EVENT_CLOSE);
            close.object = window;
            eventManager->PutEvent(close, ZAF_QUEUE_END);
        }
        return 0;
    case WM_QUERYDRAGICON: {
        ZafIcon* icon = window->findMinimizedIcon();
        IconHandle native = icon && icon->IconData() ? icon->IconData()->Icon().icon : nullptr;
        return reinterpret_cast<LResult>(native ? native : loadIcon(IDI_APPLICATION));
    }
    case WM_QUERYENDSESSION:
        // Every top-level window receives this question; only the front one brings it to the
        // manager, so it is asked there once. The others fall through to the default answer, which
        // agrees.
        if (zafObjectManager() && zafObjectManager()->FrontWindow() == window)
            return zafManagerObject()->HandleEvent(event);
        break;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        translateMessage(&m);
        break;
    case WM_ACTIVATEAPP:
        // A zero wParam means another program is becoming active. The focus is then given up
        // through the manager, but only by the window that has it.
        if (!wParam && window->focus && zafManagerObject())
            zafManagerObject()->ChangeFocus(nullptr, false);
        break;
    case WM_MOUSEACTIVATE:
        return window->ZafWindowObject::HandleOSMessage(event);
    case WM_WINDOWPOSCHANGED: {
        const WindowPosition* pos = reinterpret_cast<const WindowPosition*>(lParam);
        // Ignored when neither place nor size changed, and while minimized, so that the icon's
        // position does not replace the window's real region.
        if (pos && (pos->flags & (SWP_NOSIZE | SWP_NOMOVE)) != (SWP_NOSIZE | SWP_NOMOVE) && !window->minimized) {
            ZafRegion r{pos->x, pos->y, pos->x + pos->cx - 1, pos->y + pos->cy - 1, ZAF_PIXEL};
            ZafWindowObject* holder = window->Holder();
            window->zafRegion = holder ? holder->FromOwnerRegion(window, &r) : r;
            if (!(pos->flags & SWP_NOMOVE)) {
                ZafEvent moved(ZAF_EVENT_MOVED);
                ZafRegion last = window->lastRegion;
                moved.region = {last.left, last.top, last.right, last.bottom, ZAF_PIXEL};
                window->HandleEvent(moved);
            }
            if (!(pos->flags & SWP_NOSIZE)) {
                // Decorations are placed before the client window, because InteriorRegion cuts
                // their regions out to find what remains for it.
                for (ZafWindowObject* d = window->FirstDecoration(); d; d = static_cast<ZafWindowObject*>(d->Next()))
                    if (d->OwnWindow()) {
                        d->HandleEvent(ZafEvent(ZAF_EVENT_PARENT_SIZED));
                        d->UpdatePosition();
                    }
                // While CreateOSWindow is still creating the frame there is no client window to
                // place.
                if (window->screenID && window->screenID != handle) {
                    ZafRegion inside = window->InteriorRegion(nullptr);
                    moveWindow(window->screenID, inside.left, inside.top, inside.Width(), inside.Height(), true);
                    updateWindow(window->screenID);
                }
            }
        }
        break;
    }
    case WM_NCDESTROY:
        // The last message a window gets: the default procedure is put back, so nothing later
        // reaches the object through this one.
        setWindowLong(handle, GWL_WNDPROC, reinterpret_cast<intptr_t>(defaultProc));
        break;
    case WM_COMMAND:
        // Menu commands arrive at the frame but are handled in HandleOSMessage, which serves the
        // client window.
        return sendMessage(window->screenID, message, wParam, lParam);
    case WM_INITMENUPOPUP:
        // A non-zero high word marks the system menu. Its items are greyed each time it opens, so
        // they follow the current flags.
        if ((lParam >> 16) & 0xFFFF) {
            MenuHandle menu = reinterpret_cast<MenuHandle>(wParam);
            const unsigned off = MF_GRAYED;
            if (window->closeLocked)
                enableMenuItem(menu, SC_CLOSE, off);
            if (!window->sizeable) {
                enableMenuItem(menu, SC_MAXIMIZE, off);
                enableMenuItem(menu, SC_SIZE, off);
            }
            if (!window->movable)
                enableMenuItem(menu, SC_MOVE, off);
        }
        return 0;
    case WM_MENUSELECT:
        return window->MenuSelect(event);
    case WM_SYSCOMMAND: {
        // The system uses the low four bits itself: dragging by the title sends 0xF012, which
        // masks to 0xF010, SC_MOVE.
        unsigned command = static_cast<unsigned>(wParam) & 0xFFF0;
        if ((command == SC_SIZE && !window->sizeable) || (command == SC_MOVE && !window->movable))
            return 0;
        if (command == SC_MINIMIZE || command == SC_MAXIMIZE || command == SC_RESTORE) {
            // Flags and restoreRegion are set before the default procedure, which resizes the
            // window at once: the position handler above consults minimized and overwrites
            // zafRegion, so the old region would be lost afterwards.
            window->maximized = window->minimized = false;
            if (command != SC_RESTORE) {
                (command == SC_MAXIMIZE ? window->maximized : window->minimized) = true;
                window->restoreRegion = window->zafRegion;
            }
            LResult result = callWindowProc(defaultProc, handle, message, wParam, lParam);
            // Sent after the default procedure, so that whoever handles the event finds the window
            // in its new state.
            window->HandleEvent(ZafEvent(command == SC_MAXIMIZE   ? ZAF_EVENT_MAXIMIZED
                                         : command == SC_MINIMIZE ? ZAF_EVENT_MINIMIZED
                                                                  : ZAF_EVENT_RESTORED));
            return result;
        }
        // System commands start at 0xF000; smaller numbers belong to the program's own items in
        // the system menu and are looked up by number ID.
        if (wParam < 0xF000) {
            if (ZafWindowObject* o = window->FindObject(static_cast<ZafNumberID>(wParam)))
                return o->HandleEvent(event);
            return 0;
        }
        break;
    }
    }
    return callWindowProc(defaultProc, handle, message, wParam, lParam);
}
