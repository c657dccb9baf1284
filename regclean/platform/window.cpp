// window.cpp - the window tree: creating and destroying windows, their
// relations, long values, showing, enabling, placing, scroll bar values,
// texts, rectangles and coordinate conversions, and the system metrics.
// The back-end (null or X11) supplies the screen and the real windows.
#include "regclean/platform/windowstate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace windowsystem;

// Works the window tree kept in the shared `state`: handles come in, `find` turns them into
// `Window` records, and the calls read or change those records. Geometry changes meet in
// `setWindowPos`, which `showWindow`, `moveWindow` and `showScrollBar` all use and which tells the
// back-end where a top-level window now lies. Messages sent on the way run window procedures, and
// these may destroy the very window being worked on, so the code looks the handle or id up again
// before it goes on. Top-level windows are children of the desktop record, and their z-order is
// their order in its list.
const WindowHandle WINDOW_TOP = nullptr;
const WindowHandle WINDOW_BOTTOM = reinterpret_cast<WindowHandle>(1);

// ---- windows ----

WindowHandle createWindow(uint32_t exStyle, const char* name, const char* text, uint32_t style,
                          int x, int y, int width, int height, WindowHandle parent, intptr_t id)
{
    if (!state)
        return nullptr;
    auto it = state->classes.find(name ? name : "");
    if (it == state->classes.end())
        return nullptr;
    // Without WS_CHILD the window hangs under the desktop and the parent argument only names its
    // owner.
    Window* parentWindow = &state->desktop;
    Window* owner = nullptr;
    if (style & WS_CHILD) {
        parentWindow = find(parent);
        if (!parentWindow)
            return nullptr;
    } else if (parent) {
        owner = find(parent);
        if (!owner)
            return nullptr;
        // An owner is kept as a top-level window, or as null for the desktop: given a button
        // inside a dialog, the dialog's top-level window becomes the owner. `destroyWindow`
        // compares owners by pointer and relies on this.
        if (owner == &state->desktop)
            owner = nullptr;
        else
            owner = topLevelOf(owner);
    }
    Window* w = new Window;
    w->id = state->nextId++;
    w->windowClass = &it->second;
    w->windowClass->windows++;
    w->procedure = it->second.procedure;
    // WS_VISIBLE stays off until WM_CREATE has succeeded; the untouched `style` argument still
    // holds it for the `showWindow` call below.
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->childId = (style & WS_CHILD) ? id : 0;
    w->text = text ? text : "";
    w->parent = parentWindow;
    w->owner = owner;
    // Negative sizes count as zero: x 10 with width -5 gives left 10 and right 10.
    w->rect = OSRect{x, y, x + std::max(0, width), y + std::max(0, height)};
    // Entered in the table before WM_CREATE is sent, so that the handler can already use its own
    // handle.
    state->windows[w->id] = w;
    // New children go below their siblings (creation order is z-order);
    // new top-level windows above.
    if (parentWindow == &state->desktop)
        parentWindow->children.insert(parentWindow->children.begin(), w);
    else
        parentWindow->children.push_back(w);
    WindowHandle h = handleOf(w);
    if (isTopLevel(w))
        state->backend->created(h, screenRect(w), w->text);
    // An answer of -1 refuses the creation, and the half-made window is torn down the normal way.
    if (sendMessage(h, WM_CREATE, 0, 0) == -1) {
        destroyWindow(h);
        return nullptr;
    }
    // The handler may have destroyed the window itself, even without answering -1.
    if (!(w = find(h)))
        return nullptr;
    if (style & WS_VISIBLE)
        showWindow(h, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW);
    checkWindowSystem();
    // Showing runs handlers too, so the handle is checked once more before it is given out.
    return find(h) ? h : nullptr;
}

// Takes a window down from the outside in: owned windows, visibility, activation, focus, capture
// and caret go while the record still exists, and the destroy messages come last. The desktop
// cannot be destroyed.
bool destroyWindow(WindowHandle window)
{
    Window* w = find(window);
    if (!w || w == &state->desktop)
        return false;
    // A handler that destroys the window again during its own destruction gets true and starts
    // nothing new.
    if (w->destroying)
        return true;
    w->destroying = true;
    uintptr_t id = w->id;
    // Owned windows go first.
    for (bool again = true; again;) {
        // The recursive call changes the list being walked, so the scan starts over after each
        // owned window. Windows already marked as destroying are passed over, which lets the loop
        // end.
        again = false;
        for (Window* top : state->desktop.children)
            if (top->owner == w && !top->destroying) {
                destroyWindow(handleOf(top));
                again = true;
                break;
            }
    }
    // Handlers of the owned windows may have removed this one; the id shows it without touching a
    // stale pointer.
    if (!(w = findId(id)))
        return true;
    hide(w, false);
    if (!(w = findId(id)))
        return true;
    if (state->active == w)
        activateNextTopLevel(w);
    if (state->focus && within(state->focus, w))
        setFocus(nullptr);
    if (state->capture && within(state->capture, w))
        releaseCapture();
    if (state->caret.owner && within(state->caret.owner, w))
        destroyCaret();
    sendDestroy(id);
    sendFinalDestroy(id);
    checkWindowSystem();
    return true;
}

bool isWindow(WindowHandle window)
{
    Window* w = find(window);
    return w && w != &state->desktop;
}

WindowHandle desktopWindow()
{
    return state ? reinterpret_cast<WindowHandle>(DESKTOP_ID) : nullptr;
}

WindowHandle parentWindow(WindowHandle window)
{
    Window* w = find(window);
    return w && !isTopLevel(w) && w != &state->desktop ? handleOf(w->parent) : nullptr;
}

WindowHandle ownerWindow(WindowHandle window)
{
    Window* w = find(window);
    return w ? handleOf(w->owner) : nullptr;
}

WindowHandle firstChild(WindowHandle parent)
{
    Window* w = parent ? find(parent) : (state ? &state->desktop : nullptr);
    return w && !w->children.empty() ? handleOf(w->children.front()) : nullptr;
}

WindowHandle nextSibling(WindowHandle window)
{
    Window* w = find(window);
    // The desktop has no parent and therefore no siblings.
    if (!w || !w->parent)
        return nullptr;
    auto& list = w->parent->children;
    auto it = std::find(list.begin(), list.end(), w);
    return it == list.end() || it + 1 == list.end() ? nullptr : handleOf(*(it + 1));
}

// A top-level window is nobody's child here, although its record hangs under the desktop; a window
// is not its own child either.
bool isChild(WindowHandle parent, WindowHandle window)
{
    Window* p = find(parent);
    Window* w = find(window);
    return p && w && w != p && within(w, p) && !isTopLevel(w);
}

// An unknown index and a missing window both answer 0, which a caller cannot tell from a stored 0.
intptr_t windowLong(WindowHandle window, int index)
{
    Window* w = find(window);
    if (!w)
        return 0;
    switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<intptr_t>(w->procedure);
    case GWL_ID: return w->childId;
    case GWL_STYLE: return static_cast<intptr_t>(w->style);
    case GWL_EXSTYLE: return static_cast<intptr_t>(w->exStyle);
    case GWL_USERDATA: return w->userData;
    }
    return 0;
}

intptr_t setWindowLong(WindowHandle window, int index, intptr_t value)
{
    Window* w = find(window);
    if (!w || w == &state->desktop)
        return 0;
    intptr_t old = windowLong(window, index);
    switch (index) {
    // A null procedure puts the class's own back, so the window is never left without one by this
    // call.
    case GWL_WNDPROC: w->procedure = value ? reinterpret_cast<WindowProc>(value) : w->windowClass->procedure; break;
    case GWL_ID: w->childId = value; break;
    // Visibility cannot be changed through the style: writing 0x40000000 to a visible child leaves
    // 0x50000000. Only showing and hiding change that bit.
    case GWL_STYLE: w->style = (static_cast<uint32_t>(value) & ~WS_VISIBLE) | (w->style & WS_VISIBLE); break;
    case GWL_EXSTYLE: w->exStyle = static_cast<uint32_t>(value); break;
    case GWL_USERDATA: w->userData = value; break;
    }
    return old;
}

intptr_t classLong(WindowHandle window, int index)
{
    Window* w = find(window);
    return w && index == GCL_WNDPROC ? reinterpret_cast<intptr_t>(w->windowClass->procedure) : 0;
}

std::string className(WindowHandle window)
{
    Window* w = find(window);
    return w ? w->windowClass->name : std::string();
}

// First brings the minimized or maximized state and the rectangle in line with the command, then
// shows the window, then activates it if it is top-level and the command allows. The answer is the
// window's own WS_VISIBLE bit from before, whatever its ancestors' state.
bool showWindow(WindowHandle window, int command)
{
    Window* w = find(window);
    if (!w || w == &state->desktop)
        return false;
    bool was = (w->style & WS_VISIBLE) != 0;
    bool activate = isTopLevel(w), restored = false;
    switch (command) {
    case SW_HIDE:
        hide(w, true);
        return was;
    case SW_SHOWMAXIMIZED:
        if (!(w->style & WS_MAXIMIZE)) {
            // The current rectangle is worth keeping only for a window in its normal state: a
            // minimized one has saved its normal place already, and one given by `setRestoreRect`
            // takes precedence.
            if (!(w->style & WS_MINIMIZE) && !w->restoreGiven)
                w->restore = w->rect;
            w->restoreGiven = false;
            // The style changes before the move, so handlers called by `setWindowPos` find the
            // window already maximized.
            w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            // A top-level window fills the screen less the window manager's panels.
            OSRect area = parentClient(w);
            if (isTopLevel(w)) {
                area = state->backend->workArea();
                state->backend->maximized(window, true);
            }
            setWindowPos(window, nullptr, area.left, area.top, area.Width(), area.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        }
        break;
    case SW_SHOWMINIMIZED:
        activate = false;
        if (!(w->style & WS_MINIMIZE)) {
            // A maximized window keeps the normal rectangle it saved earlier. One at 100,100 of
            // 400 x 300 that is maximized, then minimized, goes back to 100,100 and 400 x 300 on
            // SW_RESTORE, not to the full screen.
            if (!(w->style & WS_MAXIMIZE))
                w->restore = w->rect;
            w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            // A window manager shows the minimized window as it does its
            // own; without one, the window goes out of sight.
            if (!(isTopLevel(w) && state->backend->iconified(window)))
                setWindowPos(window, nullptr, -32000, -32000, 160, CAPTION_HEIGHT + 6, SWP_NOZORDER | SWP_NOACTIVATE);
            // Focus inside the minimized window is dropped; the fresh lookup is needed because the
            // move above runs handlers.
            if ((w = find(window)) && state->focus && within(state->focus, w))
                setFocus(nullptr);
        }
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        if (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) {
            // Only a return from the minimized state counts, since that is the one that took the
            // focus away.
            restored = (w->style & WS_MINIMIZE) != 0;
            if ((w->style & WS_MAXIMIZE) && isTopLevel(w))
                state->backend->maximized(window, false);
            w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
            OSRect r = w->restore;
            setWindowPos(window, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        }
        break;
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
        activate = false;
        break;
    default:
        break;
    }
    // The moves and focus changes above may have ended the window.
    if (!(w = find(window)))
        return was;
    show(w);
    if (activate && (w = find(window)) && (w->style & WS_VISIBLE)) {
        // Minimizing took the focus but left the window active: restored,
        // it hears its activation again and gives the focus back.
        if (restored && state->active == w)
            sendMessage(window, WM_ACTIVATE, WA_ACTIVE, 0);
        else
            setActiveWindow(window);
    }
    return was;
}

void setRestoreRect(WindowHandle window, const OSRect& rect)
{
    // Ignored while the window is maximized, as `restore` then already holds the place to go back
    // to. Otherwise the flag keeps the next maximize from overwriting the rectangle with the
    // current one.
    if (Window* w = find(window); w && !(w->style & WS_MAXIMIZE)) {
        w->restore = rect;
        w->restoreGiven = true;
    }
}

bool isWindowVisible(WindowHandle window)
{
    Window* w = find(window);
    return w && visible(w);
}

bool enableWindow(WindowHandle window, bool enable)
{
    Window* w = find(window);
    if (!w || w == &state->desktop)
        return false;
    bool wasDisabled = (w->style & WS_DISABLED) != 0;
    // Nothing changes, so no WM_ENABLE is sent.
    if (wasDisabled == !enable)
        return wasDisabled;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        // Disabling a child takes the focus from it and its descendants, while disabling a
        // top-level window leaves the focus where it is. Capture is released in both cases.
        if (state->focus && within(state->focus, w) && !isTopLevel(w))
            setFocus(nullptr);
        if (state->capture && within(state->capture, w))
            releaseCapture();
    }
    // Sent after the style has changed, so a handler that asks `isWindowEnabled` gets the new
    // state.
    sendMessage(window, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

// Looks at the window's own bit only; a disabled ancestor does not show here.
bool isWindowEnabled(WindowHandle window)
{
    Window* w = find(window);
    return w && !(w->style & WS_DISABLED);
}

// Lets the window adjust the request through WM_WINDOWPOSCHANGING, applies stacking and rectangle,
// then shows, hides or activates, and reports the outcome. Answers true even if the window is
// destroyed once the new place has been applied.
bool setWindowPos(WindowHandle window, WindowHandle insertAfter, int x, int y, int cx, int cy, unsigned flags)
{
    Window* w = find(window);
    if (!w || w == &state->desktop)
        return false;
    WindowPosition pos{window, insertAfter, x, y, std::max(0, cx), std::max(0, cy), flags};
    // Parts that are to stay are filled in from the current rectangle, so the handler always sees
    // a complete position.
    if (flags & SWP_NOMOVE) {
        pos.x = w->rect.left;
        pos.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
        pos.cx = w->rect.Width();
        pos.cy = w->rect.Height();
    }
    if (!(flags & SWP_NOSENDCHANGING)) {
        sendMessage(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LParam>(&pos));
        if (!(w = find(window)))
            return false;
    }
    OSRect old = w->rect;
    OSRect next{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
    // What changed is found by comparing rectangles, not from the flags, because the handler may
    // have edited the position. Going from 10,10–110,60 to 20,10–120,60 is a move but no resize.
    bool moved = next.left != old.left || next.top != old.top;
    bool sized = next.Width() != old.Width() || next.Height() != old.Height();
    if (!(flags & SWP_NOZORDER))
        restack(w, pos.insertAfter);
    if (moved || sized) {
        w->rect = next;
        if (isTopLevel(w))
            state->backend->placed(window, screenRect(w));
        if (!(flags & SWP_NOREDRAW) && visible(w)) {
            // A child uncovers part of its parent, so the parent repaints the area of both the old
            // and the new place.
            if (!isTopLevel(w))
                invalidateInParent(w, unite(old, next));
            invalidateTree(w);
        }
    }
    // The report carries what really happened: a call without SWP_NOMOVE that ends at the same
    // place is still reported with SWP_NOMOVE.
    pos.flags = flags & ~(SWP_NOMOVE | SWP_NOSIZE);
    if (!moved)
        pos.flags |= SWP_NOMOVE;
    if (!sized)
        pos.flags |= SWP_NOSIZE;
    if (flags & SWP_SHOWWINDOW)
        show(w);
    else if (flags & SWP_HIDEWINDOW)
        hide(w, false);
    if (!(w = find(window)))
        return true;
    if (!(flags & (SWP_NOACTIVATE | SWP_HIDEWINDOW)) && isTopLevel(w) && (w->style & WS_VISIBLE))
        setActiveWindow(window);
    if (!(flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) && (w = find(window))) {
        // Read again from the record, since activation may have run handlers that moved the
        // window.
        pos.x = w->rect.left;
        pos.y = w->rect.top;
        pos.cx = w->rect.Width();
        pos.cy = w->rect.Height();
        sendPositionChanged(w, pos);
    }
    return true;
}

bool showScrollBar(WindowHandle window, bool show)
{
    Window* w = find(window);
    if (!w || w == &state->desktop)
        return false;
    // The bar is already as asked, so there is no redraw and no message.
    if (((w->style & WS_VSCROLL) != 0) == show)
        return true;
    w->style = show ? (w->style | WS_VSCROLL) : (w->style & ~WS_VSCROLL);
    if (visible(w)) {
        invalidateTree(w);
        frameChanged(w);
    }
    // Nothing moved, but the client area is another: the window recomputes it.
    return setWindowPos(window, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int setScrollInfo(WindowHandle window, const ScrollInfo& info)
{
    Window* w = find(window);
    if (!w || w == &state->desktop)
        return 0;
    ScrollInfo v = info;
    // The maximum is raised to the minimum first, and `last` is held at or above the minimum too,
    // because `std::clamp` needs its bounds in order.
    v.maximum = std::max(v.minimum, v.maximum);
    v.page = std::max(0, v.page);
    // The last position still shows a full page: range 0 to 99 with page 10 ends at 90, so 95
    // becomes 90. Page 0 counts as 1 and ends at 99; a page larger than the range pins the
    // position to the minimum.
    int last = std::max(v.minimum, v.maximum - std::max(v.page, 1) + 1);
    v.position = std::clamp(v.position, v.minimum, last);
    w->vertical = v;
    // The values are kept even while the bar is hidden; only a shown bar needs its frame redrawn.
    if (w->style & WS_VSCROLL)
        frameChanged(w);
    return v.position;
}

bool scrollInfo(WindowHandle window, ScrollInfo* info)
{
    Window* w = find(window);
    if (!w || !info)
        return false;
    *info = w->vertical;
    return true;
}

// Keeps the z-order and the activation as they are.
bool moveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint)
{
    return setWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : static_cast<unsigned>(SWP_NOREDRAW)));
}

// The text goes through WM_SETTEXT, so the window's own procedure decides what becomes of it.
bool setWindowText(WindowHandle window, const char* text)
{
    return find(window) && sendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LParam>(text)) != 0;
}

int windowText(WindowHandle window, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    // Emptied first, so the caller has a terminated string even if the window is gone or its
    // procedure writes nothing.
    buffer[0] = '\0';
    return find(window) ? static_cast<int>(sendMessage(window, WM_GETTEXT, static_cast<WParam>(size), reinterpret_cast<LParam>(buffer))) : 0;
}

int windowTextLength(WindowHandle window)
{
    return find(window) ? static_cast<int>(sendMessage(window, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

OSRect windowRect(WindowHandle window)
{
    Window* w = find(window);
    if (!w)
        return OSRect{};
    // The desktop's rectangle is in screen coordinates already.
    return w == &state->desktop ? w->rect : screenRect(w);
}

OSRect clientRect(WindowHandle window)
{
    Window* w = find(window);
    return w ? clientOf(w) : OSRect{};
}

OSPoint clientToScreen(WindowHandle window, OSPoint point)
{
    Window* w = find(window);
    // With no window found the origin is 0,0 and the point comes back unchanged; `screenToClient`
    // does the same.
    OSPoint origin = w ? clientOrigin(w) : OSPoint{};
    return OSPoint{point.x + origin.x, point.y + origin.y};
}

OSPoint screenToClient(WindowHandle window, OSPoint point)
{
    Window* w = find(window);
    OSPoint origin = w ? clientOrigin(w) : OSPoint{};
    return OSPoint{point.x - origin.x, point.y - origin.y};
}

// Goes by way of the screen, changing the points in place: with client origins 100,50 and 30,20,
// the point 5,5 becomes 75,35. `points` must hold `count` entries; a count of zero or less does
// nothing.
void mapWindowPoints(WindowHandle from, WindowHandle to, OSPoint* points, int count)
{
    Window* a = find(from);
    Window* b = find(to);
    OSPoint fromOrigin = a ? clientOrigin(a) : OSPoint{};
    OSPoint toOrigin = b ? clientOrigin(b) : OSPoint{};
    for (int i = 0; i < count; i++) {
        points[i].x += fromOrigin.x - toOrigin.x;
        points[i].y += fromOrigin.y - toOrigin.y;
    }
}

WindowHandle windowFromPoint(OSPoint point)
{
    if (!state)
        return nullptr;
    Window* top = topLevelAt(point);
    return top ? handleOf(childAt(top, point)) : nullptr;
}

// The screen size is asked of the back-end at each call; the other metrics are fixed. An unknown
// index gives 0, as does any index while the platform is not open.
int systemMetric(int index)
{
    if (!state)
        return 0;
    OSRect screen = state->backend->screen();
    switch (index) {
    case SM_CXSCREEN: return screen.Width();
    case SM_CYSCREEN: return screen.Height();
    case SM_CYCAPTION: return CAPTION_HEIGHT;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXVSCROLL: case SM_CYHSCROLL: return SCROLL_BAR_SIZE;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_SWAPBUTTON: return 0;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    }
    return 0;
}
