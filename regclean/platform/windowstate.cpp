// windowstate.cpp - the window system's state and the helpers its parts
// share: finding windows, their geometry and visibility, invalidation,
// stacking, showing and hiding, hit tests, the input queue and the
// destruction of a window tree; opening and closing the platform.
#include "regclean/platform/windowstate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "regclean/platform/invariant.h"
#include "regclean/platform/memory.h"

using namespace windowsystem;

namespace windowsystem {

// Null until openPlatform succeeds and null again after closePlatform. find copes with a null
// state, but helpers such as now, invalidateInParent and checkWindowSystem dereference it at once,
// so they need an open platform.
State* state = nullptr;

// The handle carries the window's id, not its address, so a handle held after the window is gone
// can be looked up with find instead of being dereferenced.
WindowHandle handleOf(const Window* w)
{
    return w ? reinterpret_cast<WindowHandle>(w->id) : nullptr;
}

Window* find(WindowHandle handle)
{
    if (!state || !handle)
        return nullptr;
    uintptr_t id = reinterpret_cast<uintptr_t>(handle);
    // The desktop lives inside State and has no entry in the windows map, so its id is answered
    // here.
    if (id == DESKTOP_ID)
        return &state->desktop;
    auto it = state->windows.find(id);
    return it == state->windows.end() ? nullptr : it->second;
}

Window* findId(uintptr_t id)
{
    return find(reinterpret_cast<WindowHandle>(id));
}

// The ids of w's children as they stand now: a walk that sends messages
// looks each one up again, as a handler may destroy any of them.
std::vector<uintptr_t> childIds(const Window* w)
{
    std::vector<uintptr_t> ids;
    for (const Window* c : w->children)
        ids.push_back(c->id);
    return ids;
}

bool isTopLevel(const Window* w)
{
    return w && w->parent == &state->desktop;
}

// Climbs until the parent is the desktop, so a top-level window returns itself. Null and the
// desktop both give null.
Window* topLevelOf(Window* w)
{
    while (w && w->parent && w->parent != &state->desktop)
        w = w->parent;
    return w == &state->desktop ? nullptr : w;
}

// A window counts as within itself, which hide relies on when the window being hidden holds the
// capture.
bool within(const Window* w, const Window* ancestor)
{
    for (; w; w = w->parent)
        if (w == ancestor)
            return true;
    return false;
}

// The widest style wins: a thick frame gives 4 even if a dialog frame or plain border is also set.
int borderWidth(const Window* w)
{
    if (w->style & WS_THICKFRAME)
        return 4;
    if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME))
        return 3;
    return (w->style & WS_BORDER) ? 1 : 0;
}

// In window coordinates, measured from the outer top-left corner. Without a caption the rectangle
// is empty, so a contains test on it fails. All bits of WS_CAPTION must be set, as the style is
// made of the border and dialog frame bits, which can occur alone.
OSRect captionBar(const Window* w)
{
    if ((w->style & WS_CAPTION) != WS_CAPTION)
        return OSRect{};
    int border = borderWidth(w);
    return OSRect{border, border, w->rect.Width() - border, border + CAPTION_HEIGHT};
}

// The thickness of everything around the client area, added up side by side. A thick frame with a
// caption, a client edge and a vertical scroll bar gives left 4 + 2 = 6, top 6 + CAPTION_HEIGHT,
// right 6 + SCROLL_BAR_SIZE and bottom 6.
Insets frameInsets(const Window* w)
{
    int border = borderWidth(w);
    Insets in{border, border, border, border};
    if ((w->style & WS_CAPTION) == WS_CAPTION)
        in.top += CAPTION_HEIGHT;
    if (w->exStyle & WS_EX_CLIENTEDGE) {
        in.left += 2; in.top += 2; in.right += 2; in.bottom += 2;
    }
    if (w->style & WS_VSCROLL)
        in.right += SCROLL_BAR_SIZE;
    if (w->style & WS_HSCROLL)
        in.bottom += SCROLL_BAR_SIZE;
    return in;
}

OSRect clientOf(const Window* w)
{
    if (w == &state->desktop)
        return OSRect{0, 0, w->rect.right, w->rect.bottom};
    Insets in = frameInsets(w);
    OSRect r;
    // Clamped at zero, so a window smaller than its own frame has an empty client area and not a
    // negative one.
    r.right = std::max(0, w->rect.Width() - in.left - in.right);
    r.bottom = std::max(0, w->rect.Height() - in.top - in.bottom);
    return r;
}

// The screen position of a window's top-left corner and of its client area.
OSPoint windowOrigin(const Window* w)
{
    // rect is relative to the parent's client area, so this and clientOrigin call each other up
    // the tree until the desktop answers 0,0. A child at left 10 in a top-level window at left 100
    // with a left inset of 4 starts at 100 + 4 + 10 = 114.
    OSPoint p = clientOrigin(w->parent);
    return OSPoint{p.x + w->rect.left, p.y + w->rect.top};
}
OSPoint clientOrigin(const Window* w)
{
    if (!w || w == &state->desktop)
        return OSPoint{};
    OSPoint p = windowOrigin(w);
    Insets in = frameInsets(w);
    return OSPoint{p.x + in.left, p.y + in.top};
}

OSRect screenRect(const Window* w)
{
    OSPoint p = windowOrigin(w);
    return OSRect{p.x, p.y, p.x + w->rect.Width(), p.y + w->rect.Height()};
}

// A window shows only if it and each ancestor below the desktop have WS_VISIBLE. The desktop
// itself gives true and null gives false.
bool visible(const Window* w)
{
    for (; w && w != &state->desktop; w = w->parent)
        if (!(w->style & WS_VISIBLE))
            return false;
    return w != nullptr;
}

LParam pointParam(int x, int y)
{
    // Each coordinate is cut to 16 bits first, so a negative x can't spill into y's half: x = -1,
    // y = 2 packs as 0x0002FFFF. The reader has to take each half as a signed 16-bit number.
    return static_cast<LParam>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
}

// Rectangles that don't meet give an inverted result: spans 0 to 10 and 20 to 30 yield left 20,
// right 10. Callers test IsEmpty before they use it.
OSRect intersect(const OSRect& a, const OSRect& b)
{
    return OSRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// The bounding box of both, which may take in area that neither covers. An empty input isn't
// ignored, so invalidate checks hasUpdate before uniting.
OSRect unite(const OSRect& a, const OSRect& b)
{
    return OSRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool covers(const OSRect& outer, const OSRect& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right && outer.bottom >= inner.bottom;
}

// The right and bottom edges lie outside, so a point on the line between two adjoining rectangles
// belongs to one of them.
bool contains(const OSRect& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Adds to the area waiting to be painted; rect is in client coordinates and null means the whole
// window, frame included. With redraw off the request is dropped, not kept for later.
void invalidate(Window* w, const OSRect* rect, bool erase)
{
    if (!w->redraw)
        return;
    // Set before the empty test below, so a window whose client area has shrunk to nothing still
    // gets its frame marked.
    if (!rect)
        w->frameUpdate = true;
    OSRect client = clientOf(w);
    OSRect r = rect ? intersect(*rect, client) : client;
    if (r.IsEmpty())
        return;
    // One rectangle holds all pending damage: 0,0,10,10 followed by 20,20,30,30 becomes 0,0,30,30.
    // The erase flag is sticky, so a later call without erase doesn't cancel an earlier one with
    // it.
    w->update = w->hasUpdate ? unite(w->update, r) : r;
    w->hasUpdate = true;
    w->erase = w->erase || erase;
}

// Invalidates a window's area in its parent (a rectangle in the parent's
// client coordinates) and in the siblings it overlapped.
void invalidateInParent(Window* w, const OSRect& area)
{
    Window* parent = w->parent;
    if (parent == &state->desktop || !parent)
        return;
    invalidate(parent, &area, true);
    for (Window* sibling : parent->children) {
        if (sibling == w || !(sibling->style & WS_VISIBLE))
            continue;
        OSRect overlap = intersect(area, sibling->rect);
        if (!overlap.IsEmpty()) {
            OSRect local = overlap;
            Insets in = frameInsets(sibling);
            // From the parent's client coordinates to the sibling's own: with the sibling at left
            // 50 and a left inset of 2, an overlap starting at 60 starts at 60 - 52 = 8.
            // invalidate then clips the result to the client area.
            local.left -= sibling->rect.left + in.left; local.right -= sibling->rect.left + in.left;
            local.top -= sibling->rect.top + in.top; local.bottom -= sibling->rect.top + in.top;
            invalidate(sibling, &local, true);
        }
    }
}

void invalidateTree(Window* w)
{
    // Marks hidden children too; paintCandidate passes over them until they are shown.
    invalidate(w, nullptr, true);
    for (Window* c : w->children)
        invalidateTree(c);
}

uint32_t now()
{
    return state->backend->now();
}

// The front of children is the top of the stack. Restacking C after A in A, B, C gives A, C, B. A
// null insertAfter, or one that isn't a sibling, puts w on top. The window must already be in its
// parent's list, since the result of the first find is erased unchecked.
void restack(Window* w, WindowHandle insertAfter)
{
    auto& list = w->parent->children;
    list.erase(std::find(list.begin(), list.end(), w));
    if (insertAfter == WINDOW_BOTTOM) {
        list.push_back(w);
        return;
    }
    Window* after = insertAfter ? find(insertAfter) : nullptr;
    auto at = after ? std::find(list.begin(), list.end(), after) : list.end();
    if (at == list.end())
        list.insert(list.begin(), w);
    else
        list.insert(at + 1, w);
    // The backend hears of a top-level window that ends up in front; the WINDOW_BOTTOM branch has
    // returned before this.
    if (isTopLevel(w) && list.front() == w)
        state->backend->raised(handleOf(w));
}

// Takes the topmost window that is visible, enabled and not being destroyed, or clears the
// activation if there is none. The leaving window is excluded by pointer because it may still look
// eligible.
void activateNextTopLevel(Window* leaving)
{
    for (Window* w : state->desktop.children)
        if (w != leaving && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) && !w->destroying) {
            setActiveWindow(handleOf(w));
            return;
        }
    setActiveWindow(nullptr);
}

void sendPositionChanged(Window* w, WindowPosition& pos)
{
    sendMessage(handleOf(w), WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LParam>(&pos));
}

// Without notify the WM_SHOWWINDOW message is left out, but WM_WINDOWPOSCHANGED is still sent. A
// window that is already hidden gets neither.
void hide(Window* w, bool notify)
{
    if (!(w->style & WS_VISIBLE))
        return;
    WindowHandle h = handleOf(w);
    if (notify)
        sendMessage(h, WM_SHOWWINDOW, 0, 0);
    // The handler may have destroyed the window, so the pointer is fetched again by handle.
    if (!(w = find(h)))
        return;
    // Cleared before the steps below, so that code running from here on finds the window hidden,
    // including the choice of the next active window.
    w->style &= ~WS_VISIBLE;
    if (isTopLevel(w))
        state->backend->shown(h, false);
    else
        invalidateInParent(w, w->rect);
    // A hidden window, or a child inside it, must not go on receiving the mouse.
    if (state->capture && within(state->capture, w))
        releaseCapture();
    WindowPosition pos{h, nullptr, w->rect.left, w->rect.top, w->rect.Width(), w->rect.Height(),
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW};
    sendPositionChanged(w, pos);
    // Looked up again after the message. Activation moves on last, once the window has learned
    // that it is hidden.
    if ((w = find(h)) && state->active == w)
        activateNextTopLevel(w);
}

// WM_SHOWWINDOW goes out while the style is still hidden; the style, the invalidation and the
// backend follow, and WM_WINDOWPOSCHANGED comes last. Activation is not changed here.
void show(Window* w)
{
    if (w->style & WS_VISIBLE)
        return;
    WindowHandle h = handleOf(w);
    sendMessage(h, WM_SHOWWINDOW, 1, 0);
    if (!(w = find(h)))
        return;
    w->style |= WS_VISIBLE;
    // The whole tree is marked, as the children become visible along with their parent.
    invalidateTree(w);
    if (isTopLevel(w))
        state->backend->shown(h, true);
    WindowPosition pos{h, nullptr, w->rect.left, w->rect.top, w->rect.Width(), w->rect.Height(),
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW};
    sendPositionChanged(w, pos);
}

OSRect parentClient(const Window* w)
{
    // For a top-level window the backend is asked afresh, while the desktop's rect was recorded
    // when the platform was opened.
    return isTopLevel(w) ? state->backend->screen() : clientOf(w->parent);
}

// Names the part of the window under a screen point. The client area is tested first, so the later
// tests deal with the frame alone, and their order settles overlaps.
int hitTest(Window* w, OSPoint screen)
{
    OSRect outer = screenRect(w);
    if (!contains(outer, screen.x, screen.y))
        return HTNOWHERE;
    // From here on x and y count from the window's outer corner, as do the insets, the caption bar
    // and its boxes.
    int x = screen.x - outer.left, y = screen.y - outer.top;
    Insets in = frameInsets(w);
    OSRect client = clientOf(w);
    if (contains(OSRect{in.left, in.top, in.left + client.right, in.top + client.bottom}, x, y))
        return HTCLIENT;
    int width = w->rect.Width(), height = w->rect.Height();
    if (w->style & WS_THICKFRAME) {
        // 4 is the thick border width from borderWidth. Top and bottom are tested before the
        // sides, so a corner is a 4 by 4 square: in a window 200 wide, x = 197, y = 2 is
        // HTTOPRIGHT.
        bool left = x < 4, right = x >= width - 4, top = y < 4, bottom = y >= height - 4;
        if (top)
            return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
        if (bottom)
            return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
        if (left)
            return HTLEFT;
        if (right)
            return HTRIGHT;
    }
    if (OSRect bar = captionBar(w); contains(bar, x, y)) {
        CaptionBoxes boxes = captionBoxes(w);
        // The close box is the last CAPTION_HEIGHT pixels of the bar and the system menu the
        // first; what remains after the minimize and maximize boxes is plain caption.
        if ((w->style & WS_SYSMENU) && x >= bar.right - CAPTION_HEIGHT)
            return HTCLOSE;
        if (contains(boxes.minimize, x, y))
            return HTMINBUTTON;
        if (contains(boxes.maximize, x, y))
            return HTMAXBUTTON;
        if ((w->style & WS_SYSMENU) && x < bar.left + CAPTION_HEIGHT)
            return HTSYSMENU;
        return HTCAPTION;
    }
    if ((w->style & WS_VSCROLL) && x >= in.left + client.right)
        return HTVSCROLL;
    if ((w->style & WS_HSCROLL) && y >= in.top + client.bottom)
        return HTHSCROLL;
    return HTBORDER;
}

// Finds the deepest window under the point by going down the tree. Children are tried from the top
// of the stack, and hidden or disabled ones are passed over, so the point falls to a sibling below
// or to w itself. A point on w's frame also gives w.
Window* childAt(Window* w, OSPoint screen)
{
    OSPoint origin = clientOrigin(w);
    int x = screen.x - origin.x, y = screen.y - origin.y;
    if (!contains(clientOf(w), x, y))
        return w;
    for (Window* c : w->children)
        if ((c->style & WS_VISIBLE) && !(c->style & WS_DISABLED) && contains(c->rect, x, y))
            return childAt(c, screen);
    return w;
}

// Disabled windows are returned as well, so that queueMouse can beep for them instead of reaching
// through to the window behind.
Window* topLevelAt(OSPoint screen)
{
    for (Window* w : state->desktop.children)
        if ((w->style & WS_VISIBLE) && contains(screenRect(w), screen.x, screen.y))
            return w;
    return nullptr;
}

// Reads asyncKeys and not keys, which takeInput changes only as messages are taken out, so the
// flags describe the moment of queueing.
unsigned mouseKeys()
{
    unsigned keys = 0;
    if (state->asyncKeys[VK_LBUTTON] & 0x80) keys |= MK_LBUTTON;
    if (state->asyncKeys[VK_RBUTTON] & 0x80) keys |= MK_RBUTTON;
    if (state->asyncKeys[VK_MBUTTON] & 0x80) keys |= MK_MBUTTON;
    if (state->asyncKeys[VK_SHIFT] & 0x80) keys |= MK_SHIFT;
    if (state->asyncKeys[VK_CONTROL] & 0x80) keys |= MK_CONTROL;
    return keys;
}

// Bit 0x80 means down and bit 0x01 flips on each new press, while a repeat of a held key leaves it
// alone. Starting from 0x00, press, release, press, release gives 0x81, 0x01, 0x80, 0x00.
void setKey(uint8_t* keys, unsigned vk, bool down)
{
    if (down) {
        if (!(keys[vk] & 0x80))
            keys[vk] ^= 0x01;
        keys[vk] |= 0x80;
    } else {
        keys[vk] &= ~0x80;
    }
}

// The second press of a double click counts as a press too, so it can activate a window like the
// first.
bool isButtonDown(unsigned m)
{
    switch (m) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: case WM_NCRBUTTONDBLCLK: case WM_NCMBUTTONDBLCLK:
        return true;
    }
    return false;
}

// Queues a mouse message for the window under the point (or holding the
// capture); a move replaces a move for the same window still queued.
void queueMouse(unsigned clientMessage, unsigned nonClientMessage, bool press)
{
    OSPoint at = state->mouse;
    Window* target = state->capture;
    // Under capture this stays HTCLIENT, so the holder gets client messages wherever the pointer
    // is, with coordinates that can be negative or beyond its client area.
    int hit = HTCLIENT;
    if (!target) {
        Window* top = topLevelAt(at);
        if (!top)
            return;
        if (top->style & WS_DISABLED) {
            if (press)
                messageBeep();
            return;
        }
        target = childAt(top, at);
        hit = hitTest(target, at);
    }
    OSMessage m;
    m.window = handleOf(target);
    m.time = now();
    m.pt = at;
    if (hit == HTCLIENT) {
        // Client messages carry client coordinates and the key flags; the frame messages below
        // carry the hit code and screen coordinates.
        OSPoint origin = clientOrigin(target);
        m.message = clientMessage;
        m.wParam = mouseKeys();
        m.lParam = pointParam(at.x - origin.x, at.y - origin.y);
    } else {
        m.message = nonClientMessage;
        m.wParam = static_cast<WParam>(hit);
        m.lParam = pointParam(at.x, at.y);
    }
    if (press) {
        // Double clicks: the class asks for them (the frame has them always),
        // same button, window, time and place.
        auto& last = state->lastPress;
        // m.message is still the single press here, so a match means the same button in the same
        // area, client or frame. The unsigned time difference stays right when the clock wraps,
        // and the pointer may have moved up to 2 pixels on each axis.
        bool dbl = ((target->windowClass->style & CS_DBLCLKS) || hit != HTCLIENT) && last.message == m.message
            && last.window == target->id && m.time - last.time < DOUBLE_CLICK_TIME
            && std::abs(at.x - last.at.x) <= 2 && std::abs(at.y - last.at.y) <= 2;
        if (dbl) {
            // Each double-click message is its button-down message plus 2, for example
            // WM_LBUTTONDOWN 0x0201 to WM_LBUTTONDBLCLK 0x0203. Clearing the record makes a third
            // quick press count as a new single one.
            m.message += 2;
            last.message = 0;
        } else {
            last.message = m.message;
            last.time = m.time;
            last.at = at;
            last.window = target->id;
        }
    }
    // Compared with the newest entry alone, so a move is not merged across a click or key queued
    // in between and the order of input is kept.
    if ((m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) && !state->input.empty()
        && state->input.back().message == m.message && state->input.back().window == m.window) {
        state->input.back() = m;
        return;
    }
    state->input.push_back(m);
}

// A null window accepts messages for all windows, and a range of 0 to 0 accepts all messages;
// otherwise both ends are included.
bool matches(const OSMessage& m, WindowHandle window, unsigned first, unsigned last)
{
    if (window && m.window != window)
        return false;
    return (first == 0 && last == 0) || (m.message >= first && m.message <= last);
}

// What taking an input message out of the queue does: the key state
// follows it; a press in an inactive window activates it (unless the window
// refuses), and the pointer's window may set the pointer. False when the
// message is eaten.
bool takeInput(OSMessage& m)
{
    // The window may have been destroyed since the message was queued.
    Window* w = find(m.window);
    if (!w)
        return false;
    unsigned msg = m.message;
    if (msg >= WM_KEYDOWN && msg <= WM_SYSCHAR) {
        setKey(state->keys, static_cast<unsigned>(m.wParam) & 0xFF, msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN);
        return true;
    }
    static const struct { unsigned message; unsigned vk; bool down; } buttons[] = {
        {WM_LBUTTONDOWN, VK_LBUTTON, true}, {WM_LBUTTONDBLCLK, VK_LBUTTON, true}, {WM_LBUTTONUP, VK_LBUTTON, false},
        {WM_RBUTTONDOWN, VK_RBUTTON, true}, {WM_RBUTTONDBLCLK, VK_RBUTTON, true}, {WM_RBUTTONUP, VK_RBUTTON, false},
        {WM_MBUTTONDOWN, VK_MBUTTON, true}, {WM_MBUTTONDBLCLK, VK_MBUTTON, true}, {WM_MBUTTONUP, VK_MBUTTON, false},
    };
    // Frame mouse messages run parallel to the client ones, so a fixed shift lets one table serve
    // both: WM_NCLBUTTONDOWN 0x00A1 becomes 0x0201, WM_LBUTTONDOWN.
    unsigned clientForm = msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK ? msg - WM_NCMOUSEMOVE + WM_MOUSEMOVE : msg;
    for (const auto& b : buttons)
        if (b.message == clientForm)
            setKey(state->keys, b.vk, b.down);
    int hit = msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK ? static_cast<int>(m.wParam) : HTCLIENT;
    // The form WM_MOUSEACTIVATE and WM_SETCURSOR expect: hit code in the low half, mouse message
    // in the high half. The code is cut to 16 bits so that a negative one can't overwrite the
    // message.
    LParam how = static_cast<LParam>((static_cast<uint32_t>(msg) << 16) | static_cast<uint16_t>(hit));
    if (isButtonDown(msg)) {
        Window* top = topLevelOf(w);
        if (top && top != state->active) {
            // The window under the pointer is asked, but its top-level window is the one
            // activated. The answer settles two things apart: whether to activate, and whether the
            // press is eaten.
            LResult r = sendMessage(m.window, WM_MOUSEACTIVATE, reinterpret_cast<WParam>(handleOf(top)), how);
            if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT)
                setActiveWindow(handleOf(top));
            if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT)
                return false;
            // Handlers run by the question or by the activation may have destroyed the window.
            if (!find(m.window))
                return false;
        }
    }
    // While the mouse is captured the pointer shape is left as it is.
    if (!state->capture)
        sendMessage(m.window, WM_SETCURSOR, reinterpret_cast<WParam>(m.window), how);
    return find(m.window) != nullptr;
}

// The next window below w that needs painting, a parent before its children and upper siblings
// first; w itself is not tested. A hidden window rules out its whole subtree. The filter names one
// exact window, so the search still goes down through those that don't match.
Window* paintCandidate(Window* w, WindowHandle filter)
{
    for (Window* c : w->children) {
        if (!(c->style & WS_VISIBLE))
            continue;
        if (c->hasUpdate && (!filter || handleOf(c) == filter))
            return c;
        if (Window* inner = paintCandidate(c, filter))
            return inner;
    }
    return nullptr;
}

Timer* dueTimer(WindowHandle filter)
{
    uint32_t t = now();
    // The signed difference survives a clock wrap: due 0xFFFFFFF0 and now 0x00000010 differ by 32,
    // so the timer is due. The first due timer in list order is returned, not the one longest
    // overdue, and the pointer holds only until the timer list changes.
    for (Timer& timer : state->timers)
        if (static_cast<int32_t>(t - timer.due) >= 0 && (!filter || timer.window == reinterpret_cast<uintptr_t>(filter)))
            return &timer;
    return nullptr;
}

// Milliseconds until the next timer falls due; -1 without timers.
int nextTimeout()
{
    if (state->timers.empty())
        return -1;
    uint32_t t = now();
    int best = -1;
    for (const Timer& timer : state->timers) {
        // An overdue timer counts as 0, which keeps negative values free for the meaning "no
        // timers".
        int left = std::max(0, static_cast<int32_t>(timer.due - t));
        if (best < 0 || left < best)
            best = left;
    }
    return best;
}

// Needed before a window is deleted: checkWindowSystem requires that queued messages name no
// window that is gone.
void purgeMessages(uintptr_t id)
{
    auto gone = [id](const OSMessage& m) { return reinterpret_cast<uintptr_t>(m.window) == id; };
    state->posted.erase(std::remove_if(state->posted.begin(), state->posted.end(), gone), state->posted.end());
    state->input.erase(std::remove_if(state->input.begin(), state->input.end(), gone), state->input.end());
    state->timers.erase(std::remove_if(state->timers.begin(), state->timers.end(),
                                       [id](const Timer& t) { return t.window == id; }), state->timers.end());
}

// First pass of destruction: WM_DESTROY goes to the parent before its children, and nothing is
// freed. Work is done by id because a handler may destroy this window or a child while the pass
// runs.
void sendDestroy(uintptr_t id)
{
    sendMessage(reinterpret_cast<WindowHandle>(id), WM_DESTROY, 0, 0);
    Window* w = findId(id);
    if (!w)
        return;
    for (uintptr_t c : childIds(w))
        if (Window* child = findId(c)) {
            child->destroying = true;
            sendDestroy(c);
        }
}

// Second pass: children go before their parent, so a window is deleted after the subtree listed at
// the start has been dealt with. A window that is already gone is skipped.
void sendFinalDestroy(uintptr_t id)
{
    Window* w = findId(id);
    if (!w)
        return;
    for (uintptr_t c : childIds(w))
        sendFinalDestroy(c);
    sendMessage(reinterpret_cast<WindowHandle>(id), WM_NCDESTROY, 0, 0);
    if (!(w = findId(id)))
        return;
    // Done while w is still linked and in the map, as both isTopLevel and the handle depend on it.
    if (isTopLevel(w)) {
        state->backend->destroyed(handleOf(w));
        destroySystemMenu(handleOf(w));
    }
    purgeMessages(id);
    // State holds these as bare pointers, so they must be cleared before the delete below.
    if (state->focus == w) state->focus = nullptr;
    if (state->active == w) state->active = nullptr;
    if (state->capture == w) state->capture = nullptr;
    if (state->caret.owner == w) state->caret.owner = nullptr;
    // Windows owned by w lose their owner here but are not themselves destroyed.
    for (Window* top : state->desktop.children)
        if (top->owner == w)
            top->owner = nullptr;
    auto& list = w->parent->children;
    list.erase(std::find(list.begin(), list.end(), w));
    w->windowClass->windows--;
    state->windows.erase(id);
    if (w->surface)
        cairo_surface_destroy(w->surface);
    delete w;
}

// Whether w is a window of the tree: the desktop, or one not yet destroyed.
static bool known(const Window* w)
{
    return findId(w->id) == w;
}

static bool inTimeOrder(const std::deque<OSMessage>& queue)
{
    // Equal times are allowed, and the signed difference accepts a clock that wraps between two
    // entries.
    for (size_t i = 1; i < queue.size(); i++)
        if (static_cast<int32_t>(queue[i].time - queue[i - 1].time) < 0)
            return false;
    return true;
}

static bool forKnownWindows(const std::deque<OSMessage>& queue)
{
    // Messages without a window are accepted.
    for (const OSMessage& m : queue)
        if (m.window && !find(m.window))
            return false;
    return true;
}

// Checks the links that the rest of the code relies on; needs an open platform. It belongs at
// points where no change is half done, since restack, for one, takes a window out of its parent's
// list for a moment.
void checkWindowSystem()
{
    for (const auto& [id, w] : state->windows) {
        ZAF_INVARIANT(w->id == id && w->parent && known(w->parent));
        // Exactly once: a missing entry would break the unchecked erase in restack and
        // sendFinalDestroy, and a second one would outlive the window.
        ZAF_INVARIANT(std::count(w->parent->children.begin(), w->parent->children.end(), w) == 1);
        for (const Window* c : w->children)
            ZAF_INVARIANT(c->parent == w && known(c));
    }
    for (const Window* c : state->desktop.children)
        ZAF_INVARIANT(c->parent == &state->desktop && known(c));
    for (const Window* role : {state->focus, state->active, state->capture, state->caret.owner})
        ZAF_INVARIANT(!role || known(role));
    ZAF_INVARIANT(!state->active || isTopLevel(state->active));
    ZAF_INVARIANT(inTimeOrder(state->posted) && inTimeOrder(state->input));
    ZAF_INVARIANT(forKnownWindows(state->posted) && forKnownWindows(state->input));
}

}   // namespace windowsystem

// ---- life ----

bool openPlatform(Backend backend)
{
    // A second open fails and leaves the running platform untouched.
    if (state)
        return false;
    prepareHeap();
    PlatformBackend* made = backend == Backend::X11 ? makeX11Backend() : makeNullBackend();
    // state is still null at this point, so a failed open can be tried again.
    if (!made)
        return false;
    state = new State;
    // From here State owns the backend.
    state->backend.reset(made);
    state->kind = backend;
    state->desktop.id = DESKTOP_ID;
    state->desktop.style = WS_VISIBLE;
    state->desktop.rect = made->screen();
    // Makes invalidate ignore the desktop, so no update area builds up for it.
    state->desktop.redraw = false;
    // Static, so the desktop's class pointer doesn't depend on the lifetime of State.
    static WindowClass desktopClass{"#32769", 0, defWindowProc, nullptr, 0};
    state->desktop.windowClass = &desktopClass;
    state->desktop.procedure = defWindowProc;
    // The standard dialog class, as the framework names it.
    registerClass("#32770", 0, defWindowProc, nullptr);
    registerSystemButtonClass();
    registerEditClass();
    registerMenuClass();
    return true;
}

void closePlatform()
{
    if (!state)
        return;
    // The front is read afresh each time, because handlers may destroy or reorder other windows.
    // The loop ends only if each destroyWindow call takes its window off the list.
    while (!state->desktop.children.empty())
        destroyWindow(handleOf(state->desktop.children.front()));
    // The native pointers go back to the backend while it still exists; deleting state below ends
    // it.
    for (auto& [id, cursor] : state->systemCursors)
        state->backend->freePointer(cursor->native);
    for (auto& cursor : state->imageCursors)
        state->backend->freePointer(cursor->native);
    for (auto& [id, icon] : state->systemIcons)
        destroyIcon(icon);
    if (state->desktop.surface)
        cairo_surface_destroy(state->desktop.surface);
    delete state;
    // Lets find answer null again and openPlatform start anew.
    state = nullptr;
}

Backend platformBackend()
{
    // A closed platform also reports Null, so this can't tell it from one opened with the null
    // backend.
    return state ? state->kind : Backend::Null;
}

OSVersionInfo osVersion()
{
    // A fixed answer that depends on neither the backend nor the host system.
    return OSVersionInfo{4, 0, 2};
}
