// window.cpp - the window system: classes, the window tree, the message
// queue and default processing, timers, focus, activation, capture, the
// paint cycle, key state, the caret and the pointer. The back-end (null or
// X11) supplies the screen, the clock, the wait and the real windows.
#include "regclean/platform/window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "regclean/platform/backend.h"
#include "regclean/platform/surface.h"

struct OSCursorTag {
    void* native = nullptr;
    unsigned id = 0;          // a predefined pointer's id, 0 for an image
    OSPoint hotSpot;
};

const WindowHandle WINDOW_TOP = nullptr;
const WindowHandle WINDOW_BOTTOM = reinterpret_cast<WindowHandle>(1);

namespace {

struct WindowClass {
    std::string name;
    unsigned style = 0;
    WindowProc procedure = nullptr;
    CursorHandle cursor = nullptr;
    int windows = 0;
    IconHandle icon = nullptr;
};

struct Window {
    uintptr_t id = 0;
    WindowClass* windowClass = nullptr;
    WindowProc procedure = nullptr;
    intptr_t userData = 0;
    uint32_t style = 0, exStyle = 0;
    intptr_t childId = 0;
    std::string text;
    Window* parent = nullptr;     // the desktop for a top-level window
    Window* owner = nullptr;
    std::vector<Window*> children; // z-order, top first
    OSRect rect;                  // in the parent's client coordinates
    OSRect restore;
    OSRect update;
    bool hasUpdate = false, erase = false, redraw = true, destroying = false;
    bool frameUpdate = false;     // the frame waits for WM_NCPAINT with the next paint
    bool captionActive = false;   // the caption shows the active colours (WM_NCACTIVATE)
    LParam icons[2] = {};         // small and big icon (WM_SETICON)
    ScrollInfo vertical;          // the values of the vertical scroll bar (WS_VSCROLL)
    cairo_surface_t* surface = nullptr;   // a top-level window's picture (the desktop's: the screen's)
};

struct Timer {
    uintptr_t window = 0;
    uintptr_t id = 0;
    unsigned interval = 0;
    uint32_t due = 0;
    TimerProc procedure = nullptr;
};

struct CaselessLess {
    bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

const uintptr_t DESKTOP_ID = 2;
const int DOUBLE_CLICK_TIME = 500;
const int CAPTION_HEIGHT = 18;
const int SCROLL_BAR_SIZE = 16;

struct State {
    std::unique_ptr<PlatformBackend> backend;
    Backend kind = Backend::Null;
    std::map<std::string, WindowClass, CaselessLess> classes;
    std::unordered_map<uintptr_t, Window*> windows;
    uintptr_t nextId = 0x100;
    Window desktop;
    std::deque<OSMessage> posted, input;
    bool quit = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    uintptr_t nextTimer = 1;
    Window* focus = nullptr;
    Window* active = nullptr;
    Window* capture = nullptr;
    uint8_t keys[256] = {};
    uint8_t asyncKeys[256] = {};
    OSPoint mouse;
    struct {
        unsigned message = 0;
        uint32_t time = 0;
        OSPoint at;
        uintptr_t window = 0;
    } lastPress;
    struct {
        Window* owner = nullptr;
        int width = 0, height = 0, x = 0, y = 0, hidden = 0;
    } caret;
    std::map<unsigned, std::unique_ptr<OSCursorTag>> systemCursors;
    std::vector<std::unique_ptr<OSCursorTag>> imageCursors;
    std::map<unsigned, IconHandle> systemIcons;
    CursorHandle cursor = nullptr;
    int cursorCount = 0;
    int bells = 0;
    std::string clipboard;        // the process's copy of the clipboard's text
    bool clipboardHeld = false;
};
State* state = nullptr;

WindowHandle handleOf(const Window* w)
{
    return w ? reinterpret_cast<WindowHandle>(w->id) : nullptr;
}

Window* find(WindowHandle handle)
{
    if (!state || !handle)
        return nullptr;
    uintptr_t id = reinterpret_cast<uintptr_t>(handle);
    if (id == DESKTOP_ID)
        return &state->desktop;
    auto it = state->windows.find(id);
    return it == state->windows.end() ? nullptr : it->second;
}

Window* findId(uintptr_t id)
{
    return find(reinterpret_cast<WindowHandle>(id));
}

bool isTopLevel(const Window* w)
{
    return w && w->parent == &state->desktop;
}

Window* topLevelOf(Window* w)
{
    while (w && w->parent && w->parent != &state->desktop)
        w = w->parent;
    return w == &state->desktop ? nullptr : w;
}

bool within(const Window* w, const Window* ancestor)
{
    for (; w; w = w->parent)
        if (w == ancestor)
            return true;
    return false;
}

struct Insets {
    int left = 0, top = 0, right = 0, bottom = 0;
};

Insets frameInsets(const Window* w)
{
    int border = 0;
    if (w->style & WS_THICKFRAME)
        border = 4;
    else if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME))
        border = 3;
    else if (w->style & WS_BORDER)
        border = 1;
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
    r.right = std::max(0, w->rect.Width() - in.left - in.right);
    r.bottom = std::max(0, w->rect.Height() - in.top - in.bottom);
    return r;
}

// The screen position of a window's top-left corner and of its client area.
OSPoint clientOrigin(const Window* w);
OSPoint windowOrigin(const Window* w)
{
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

bool visible(const Window* w)
{
    for (; w && w != &state->desktop; w = w->parent)
        if (!(w->style & WS_VISIBLE))
            return false;
    return w != nullptr;
}

LParam pointParam(int x, int y)
{
    return static_cast<LParam>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x));
}

OSRect intersect(const OSRect& a, const OSRect& b)
{
    return OSRect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

OSRect unite(const OSRect& a, const OSRect& b)
{
    return OSRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool covers(const OSRect& outer, const OSRect& inner)
{
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right && outer.bottom >= inner.bottom;
}

bool contains(const OSRect& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

void invalidate(Window* w, const OSRect* rect, bool erase)
{
    if (!w->redraw)
        return;
    if (!rect)
        w->frameUpdate = true;
    OSRect client = clientOf(w);
    OSRect r = rect ? intersect(*rect, client) : client;
    if (r.IsEmpty())
        return;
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
            local.left -= sibling->rect.left + in.left; local.right -= sibling->rect.left + in.left;
            local.top -= sibling->rect.top + in.top; local.bottom -= sibling->rect.top + in.top;
            invalidate(sibling, &local, true);
        }
    }
}

void invalidateTree(Window* w)
{
    invalidate(w, nullptr, true);
    for (Window* c : w->children)
        invalidateTree(c);
}

uint32_t now()
{
    return state->backend->now();
}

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
    if (isTopLevel(w) && list.front() == w)
        state->backend->raised(handleOf(w));
}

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

void hide(Window* w, bool notify)
{
    if (!(w->style & WS_VISIBLE))
        return;
    WindowHandle h = handleOf(w);
    if (notify)
        sendMessage(h, WM_SHOWWINDOW, 0, 0);
    if (!(w = find(h)))
        return;
    w->style &= ~WS_VISIBLE;
    if (isTopLevel(w))
        state->backend->shown(h, false);
    else
        invalidateInParent(w, w->rect);
    if (state->capture && within(state->capture, w))
        releaseCapture();
    WindowPosition pos{h, nullptr, w->rect.left, w->rect.top, w->rect.Width(), w->rect.Height(),
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW};
    sendPositionChanged(w, pos);
    if ((w = find(h)) && state->active == w)
        activateNextTopLevel(w);
}

void show(Window* w)
{
    if (w->style & WS_VISIBLE)
        return;
    WindowHandle h = handleOf(w);
    sendMessage(h, WM_SHOWWINDOW, 1, 0);
    if (!(w = find(h)))
        return;
    w->style |= WS_VISIBLE;
    invalidateTree(w);
    if (isTopLevel(w))
        state->backend->shown(h, true);
    WindowPosition pos{h, nullptr, w->rect.left, w->rect.top, w->rect.Width(), w->rect.Height(),
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW};
    sendPositionChanged(w, pos);
}

OSRect parentClient(const Window* w)
{
    return isTopLevel(w) ? state->backend->screen() : clientOf(w->parent);
}

int hitTest(Window* w, OSPoint screen)
{
    OSRect outer = screenRect(w);
    if (!contains(outer, screen.x, screen.y))
        return HTNOWHERE;
    int x = screen.x - outer.left, y = screen.y - outer.top;
    Insets in = frameInsets(w);
    OSRect client = clientOf(w);
    if (contains(OSRect{in.left, in.top, in.left + client.right, in.top + client.bottom}, x, y))
        return HTCLIENT;
    int width = w->rect.Width(), height = w->rect.Height();
    if (w->style & WS_THICKFRAME) {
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
    if ((w->style & WS_CAPTION) == WS_CAPTION && y >= in.top - CAPTION_HEIGHT && y < in.top) {
        if ((w->style & WS_SYSMENU) && x >= width - in.right - CAPTION_HEIGHT)
            return HTCLOSE;
        if ((w->style & WS_SYSMENU) && x < in.left + CAPTION_HEIGHT)
            return HTSYSMENU;
        return HTCAPTION;
    }
    if ((w->style & WS_VSCROLL) && x >= in.left + client.right)
        return HTVSCROLL;
    if ((w->style & WS_HSCROLL) && y >= in.top + client.bottom)
        return HTHSCROLL;
    return HTBORDER;
}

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

Window* topLevelAt(OSPoint screen)
{
    for (Window* w : state->desktop.children)
        if ((w->style & WS_VISIBLE) && contains(screenRect(w), screen.x, screen.y))
            return w;
    return nullptr;
}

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
        // Double clicks: the class asks for them, same button, window, time and place.
        auto& last = state->lastPress;
        bool dbl = (target->windowClass->style & CS_DBLCLKS) && last.message == m.message
            && last.window == target->id && m.time - last.time < DOUBLE_CLICK_TIME
            && std::abs(at.x - last.at.x) <= 2 && std::abs(at.y - last.at.y) <= 2;
        if (dbl) {
            m.message += 2;
            last.message = 0;
        } else {
            last.message = m.message;
            last.time = m.time;
            last.at = at;
            last.window = target->id;
        }
    }
    if ((m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) && !state->input.empty()
        && state->input.back().message == m.message && state->input.back().window == m.window) {
        state->input.back() = m;
        return;
    }
    state->input.push_back(m);
}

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
    unsigned clientForm = msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK ? msg - WM_NCMOUSEMOVE + WM_MOUSEMOVE : msg;
    for (const auto& b : buttons)
        if (b.message == clientForm)
            setKey(state->keys, b.vk, b.down);
    int hit = msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK ? static_cast<int>(m.wParam) : HTCLIENT;
    LParam how = static_cast<LParam>((static_cast<uint32_t>(msg) << 16) | static_cast<uint16_t>(hit));
    if (isButtonDown(msg)) {
        Window* top = topLevelOf(w);
        if (top && top != state->active) {
            LResult r = sendMessage(m.window, WM_MOUSEACTIVATE, reinterpret_cast<WParam>(handleOf(top)), how);
            if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT)
                setActiveWindow(handleOf(top));
            if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT)
                return false;
            if (!find(m.window))
                return false;
        }
    }
    if (!state->capture)
        sendMessage(m.window, WM_SETCURSOR, reinterpret_cast<WParam>(m.window), how);
    return find(m.window) != nullptr;
}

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
        int left = std::max(0, static_cast<int32_t>(timer.due - t));
        if (best < 0 || left < best)
            best = left;
    }
    return best;
}

void purgeMessages(uintptr_t id)
{
    auto gone = [id](const OSMessage& m) { return reinterpret_cast<uintptr_t>(m.window) == id; };
    state->posted.erase(std::remove_if(state->posted.begin(), state->posted.end(), gone), state->posted.end());
    state->input.erase(std::remove_if(state->input.begin(), state->input.end(), gone), state->input.end());
    state->timers.erase(std::remove_if(state->timers.begin(), state->timers.end(),
                                       [id](const Timer& t) { return t.window == id; }), state->timers.end());
}

void sendDestroy(uintptr_t id)
{
    sendMessage(reinterpret_cast<WindowHandle>(id), WM_DESTROY, 0, 0);
    Window* w = findId(id);
    if (!w)
        return;
    std::vector<uintptr_t> children;
    for (Window* c : w->children)
        children.push_back(c->id);
    for (uintptr_t c : children)
        if (Window* child = findId(c)) {
            child->destroying = true;
            sendDestroy(c);
        }
}

void sendFinalDestroy(uintptr_t id)
{
    Window* w = findId(id);
    if (!w)
        return;
    std::vector<uintptr_t> children;
    for (Window* c : w->children)
        children.push_back(c->id);
    for (uintptr_t c : children)
        sendFinalDestroy(c);
    sendMessage(reinterpret_cast<WindowHandle>(id), WM_NCDESTROY, 0, 0);
    if (!(w = findId(id)))
        return;
    if (isTopLevel(w)) {
        state->backend->destroyed(handleOf(w));
        destroySystemMenu(handleOf(w));
    }
    purgeMessages(id);
    if (state->focus == w) state->focus = nullptr;
    if (state->active == w) state->active = nullptr;
    if (state->capture == w) state->capture = nullptr;
    if (state->caret.owner == w) state->caret.owner = nullptr;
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

// ---- the frame ----

void fillWith(DCHandle dc, const OSRect& r, ColorRef color)
{
    GdiHandle brush = createSolidBrush(color);
    fillRect(dc, r, brush);
    deleteObject(brush);
}

// One ring of a 3-D edge: top and left in one colour, bottom and right in another.
void edgeRing(DCHandle dc, OSRect r, ColorRef topLeft, ColorRef bottomRight)
{
    fillWith(dc, OSRect{r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    fillWith(dc, OSRect{r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    fillWith(dc, OSRect{r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    fillWith(dc, OSRect{r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

OSRect shrunk(OSRect r, int by)
{
    return OSRect{r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// The close box at the caption's right end: a raised button face with a cross.
void drawCloseBox(DCHandle dc, const OSRect& box)
{
    fillWith(dc, box, sysColor(COLOR_BTNFACE));
    edgeRing(dc, box, sysColor(COLOR_BTNHIGHLIGHT), sysColor(COLOR_3DDKSHADOW));
    edgeRing(dc, shrunk(box, 1), sysColor(COLOR_BTNFACE), sysColor(COLOR_BTNSHADOW));
    int size = std::min(box.Width(), box.Height()) - 8;
    int x = box.left + (box.Width() - size) / 2, y = box.top + (box.Height() - size) / 2;
    for (int i = 0; i < size; i++) {
        fillWith(dc, OSRect{x + i, y + i, x + i + 2, y + i + 1}, sysColor(COLOR_BTNTEXT));
        fillWith(dc, OSRect{x + size - 2 - i, y + i, x + size - i, y + i + 1}, sysColor(COLOR_BTNTEXT));
    }
}

// The caption: its colour says whether the window is active; the system
// menu's icon at the left, the window's text in the caption font, the
// close box at the right.
void drawCaption(Window* w, DCHandle dc, const OSRect& bar)
{
    fillWith(dc, bar, sysColor(w->captionActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    int textLeft = bar.left + 2, textRight = bar.right - 2;
    if (w->style & WS_SYSMENU) {
        // The small icon, else the big one, else the class's (not on a modal
        // dialog frame), at the small size.
        IconHandle icon = reinterpret_cast<IconHandle>(w->icons[0] ? w->icons[0] : w->icons[1]);
        if (!icon && !(w->exStyle & WS_EX_DLGMODALFRAME))
            icon = w->windowClass->icon;
        if (icon) {
            OSRect box{bar.left + 1, bar.top + 1, bar.left + CAPTION_HEIGHT - 1, bar.bottom - 1};
            int width = std::min(box.Width(), systemMetric(SM_CXSMICON));
            int height = std::min(box.Height(), systemMetric(SM_CYSMICON));
            selectClipRect(dc, &box);
            drawIconEx(dc, box.left + (box.Width() - width) / 2, box.top + (box.Height() - height) / 2, icon, width,
                       height);
            selectClipRect(dc, nullptr);
            textLeft = bar.left + CAPTION_HEIGHT + 1;
        }
        OSRect close{bar.right - CAPTION_HEIGHT + 1, bar.top + 2, bar.right - 2, bar.bottom - 2};
        drawCloseBox(dc, close);
        textRight = close.left - 2;
    }
    if (w->text.empty() || textRight <= textLeft)
        return;
    OSRect textArea{textLeft, bar.top, textRight, bar.bottom};
    selectClipRect(dc, &textArea);
    selectObject(dc, stockObject(SYSTEM_FONT));
    setBkMode(dc, TRANSPARENT);
    setTextColor(dc, sysColor(w->captionActive ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    TextMetrics metrics;
    int height = textMetrics(dc, &metrics) ? metrics.height : bar.Height();
    textOut(dc, textLeft, bar.top + (bar.Height() - height) / 2, w->text.data(), static_cast<int>(w->text.size()));
    selectClipRect(dc, nullptr);
}

// The vertical scroll bar's parts in window coordinates: the whole bar, its
// two arrow boxes and the thumb (empty while the range fits in a page).
struct ScrollBarParts {
    OSRect bar, up, down, thumb;
};

ScrollBarParts scrollBarParts(const Window* w)
{
    Insets in = frameInsets(w);
    OSRect client = clientOf(w);
    ScrollBarParts p;
    p.bar = OSRect{in.left + client.right, in.top, in.left + client.right + SCROLL_BAR_SIZE, in.top + client.bottom};
    int arrow = std::min(SCROLL_BAR_SIZE, p.bar.Height() / 2);
    p.up = OSRect{p.bar.left, p.bar.top, p.bar.right, p.bar.top + arrow};
    p.down = OSRect{p.bar.left, p.bar.bottom - arrow, p.bar.right, p.bar.bottom};
    const ScrollInfo& v = w->vertical;
    int range = v.maximum - v.minimum + 1, track = p.down.top - p.up.bottom;
    if (v.page > 0 && range > v.page && track > 8) {
        int length = std::max(8, track * v.page / range);
        int steps = range - v.page;
        int top = p.up.bottom + (track - length) * (v.position - v.minimum) / steps;
        p.thumb = OSRect{p.bar.left, top, p.bar.right, top + length};
    }
    return p;
}

// A raised box of the 3-D look, as buttons have.
void raisedBox(DCHandle dc, const OSRect& r)
{
    fillWith(dc, r, sysColor(COLOR_BTNFACE));
    edgeRing(dc, r, sysColor(COLOR_3DLIGHT), sysColor(COLOR_3DDKSHADOW));
    edgeRing(dc, shrunk(r, 1), sysColor(COLOR_BTNHIGHLIGHT), sysColor(COLOR_BTNSHADOW));
}

// An arrow of 4 rows in a box, pointing up or down; grey when it can do nothing.
void drawArrow(DCHandle dc, const OSRect& box, bool up, bool enabled)
{
    raisedBox(dc, box);
    int cx = box.left + box.Width() / 2, top = box.top + (box.Height() - 4) / 2;
    for (int i = 0; i < 4; i++) {
        int half = up ? i : 3 - i;
        fillWith(dc, OSRect{cx - half - 1, top + i, cx + half, top + i + 1},
                 sysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    }
}

void drawScrollBar(Window* w, DCHandle dc)
{
    ScrollBarParts p = scrollBarParts(w);
    if (p.bar.IsEmpty())
        return;
    fillWith(dc, p.bar, sysColor(COLOR_SCROLLBAR));
    bool enabled = !p.thumb.IsEmpty();
    drawArrow(dc, p.up, true, enabled);
    drawArrow(dc, p.down, false, enabled);
    if (enabled)
        raisedBox(dc, p.thumb);
}

// The scroll code of a press on the bar at a point in window coordinates; -1 for none.
int scrollCode(const Window* w, OSPoint at)
{
    ScrollBarParts p = scrollBarParts(w);
    if (p.thumb.IsEmpty())
        return -1;
    if (at.y < p.up.bottom)
        return SB_LINEUP;
    if (at.y >= p.down.top)
        return SB_LINEDOWN;
    if (at.y < p.thumb.top)
        return SB_PAGEUP;
    if (at.y >= p.thumb.bottom)
        return SB_PAGEDOWN;
    return -1;
}

// The scroll position that puts the thumb's top at a point of the track.
int thumbPosition(const Window* w, int thumbTop)
{
    ScrollBarParts p = scrollBarParts(w);
    const ScrollInfo& v = w->vertical;
    int room = p.down.top - p.up.bottom - p.thumb.Height();
    if (p.thumb.IsEmpty() || room <= 0)
        return v.position;
    int steps = v.maximum - v.minimum + 1 - v.page;
    int along = std::clamp(thumbTop - p.up.bottom, 0, room);
    return v.minimum + (along * steps + room / 2) / room;
}

// A press on the thumb drags it until the button goes up: the window hears
// SB_THUMBTRACK with the position under the pointer as it moves, then
// SB_THUMBPOSITION and SB_ENDSCROLL. The pointer's other messages and the
// keys do nothing meanwhile.
void trackThumb(WindowHandle window, OSPoint press)
{
    Window* w = find(window);
    if (!w)
        return;
    int grip = press.y - windowOrigin(w).y - scrollBarParts(w).thumb.top;
    int position = w->vertical.position;
    auto follow = [&](OSPoint at) {
        Window* now = find(window);
        if (!now)
            return;
        int wanted = thumbPosition(now, at.y - windowOrigin(now).y - grip);
        if (wanted == position)
            return;
        position = wanted;
        sendMessage(window, WM_VSCROLL, SB_THUMBTRACK | (static_cast<WParam>(position) << 16), 0);
    };
    setCapture(window);
    bool done = false;
    while (!done && isWindow(window) && captureWindow() == window) {
        OSMessage m;
        if (!peekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (platformBackend() == Backend::Null || !waitMessage())
                break;
            continue;
        }
        switch (m.message) {
        case WM_QUIT:
            postQuitMessage(static_cast<int>(m.wParam));
            done = true;
            break;
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
            follow(m.pt);
            break;
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP:
            follow(m.pt);
            done = true;
            break;
        default:
            if (!(m.message >= WM_KEYDOWN && m.message <= WM_SYSCHAR) && !(m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONDBLCLK)
                && !(m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK))
                dispatchMessage(&m);
        }
    }
    if (captureWindow() == window)
        releaseCapture();
    if (isWindow(window)) {
        sendMessage(window, WM_VSCROLL, SB_THUMBPOSITION | (static_cast<WParam>(position) << 16), 0);
        sendMessage(window, WM_VSCROLL, SB_ENDSCROLL, 0);
    }
}

// Draws what the window system keeps around a client area: the border of
// the frame's style, the caption and the sunken client edge. Scroll bars
// belong to the window that has them.
void drawFrame(Window* w)
{
    Insets in = frameInsets(w);
    if (!in.left && !in.top && !in.right && !in.bottom)
        return;
    DCHandle dc = windowFrameDC(handleOf(w));
    if (!dc)
        return;
    OSRect r{0, 0, w->rect.Width(), w->rect.Height()};
    if ((w->style & WS_THICKFRAME) || (w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) {
        int border = (w->style & WS_THICKFRAME) ? 4 : 3;
        // The border's face only: the client area keeps what its windows drew.
        for (int i = 2; i < border; i++)
            edgeRing(dc, shrunk(r, i), sysColor(COLOR_BTNFACE), sysColor(COLOR_BTNFACE));
        edgeRing(dc, r, sysColor(COLOR_3DLIGHT), sysColor(COLOR_3DDKSHADOW));
        edgeRing(dc, shrunk(r, 1), sysColor(COLOR_BTNHIGHLIGHT), sysColor(COLOR_BTNSHADOW));
        r = shrunk(r, border);
    } else if (w->style & WS_BORDER) {
        edgeRing(dc, r, sysColor(COLOR_WINDOWFRAME), sysColor(COLOR_WINDOWFRAME));
        r = shrunk(r, 1);
    }
    if ((w->style & WS_CAPTION) == WS_CAPTION) {
        drawCaption(w, dc, OSRect{r.left, r.top, r.right, r.top + CAPTION_HEIGHT});
        r.top += CAPTION_HEIGHT;
    }
    if (w->exStyle & WS_EX_CLIENTEDGE) {
        edgeRing(dc, r, sysColor(COLOR_BTNSHADOW), sysColor(COLOR_BTNHIGHLIGHT));
        edgeRing(dc, shrunk(r, 1), sysColor(COLOR_3DDKSHADOW), sysColor(COLOR_3DLIGHT));
    }
    if (w->style & WS_VSCROLL)
        drawScrollBar(w, dc);
    releaseDC(handleOf(w), dc);
}

// The pointer over a part of the frame: a sizing arrow over the border of a
// window that can be sized, else the arrow.
unsigned sizePointer(int hit)
{
    switch (hit) {
    case HTLEFT: case HTRIGHT: return IDC_SIZEWE;
    case HTTOP: case HTBOTTOM: return IDC_SIZENS;
    case HTTOPLEFT: case HTBOTTOMRIGHT: return IDC_SIZENWSE;
    case HTTOPRIGHT: case HTBOTTOMLEFT: return IDC_SIZENESW;
    }
    return IDC_ARROW;
}

// Paints the frame at once when the window is on screen.
void frameChanged(Window* w)
{
    if (visible(w))
        sendMessage(handleOf(w), WM_NCPAINT, 0, 0);
}

}   // namespace

// ---- life ----

bool openPlatform(Backend backend)
{
    if (state)
        return false;
    PlatformBackend* made = backend == Backend::X11 ? makeX11Backend() : makeNullBackend();
    if (!made)
        return false;
    state = new State;
    state->backend.reset(made);
    state->kind = backend;
    state->desktop.id = DESKTOP_ID;
    state->desktop.style = WS_VISIBLE;
    state->desktop.rect = made->screen();
    state->desktop.redraw = false;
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
    while (!state->desktop.children.empty())
        destroyWindow(handleOf(state->desktop.children.front()));
    for (auto& [id, cursor] : state->systemCursors)
        state->backend->freePointer(cursor->native);
    for (auto& cursor : state->imageCursors)
        state->backend->freePointer(cursor->native);
    for (auto& [id, icon] : state->systemIcons)
        destroyIcon(icon);
    if (state->desktop.surface)
        cairo_surface_destroy(state->desktop.surface);
    delete state;
    state = nullptr;
}

Backend platformBackend()
{
    return state ? state->kind : Backend::Null;
}

OSVersionInfo osVersion()
{
    return OSVersionInfo{4, 0, 2};
}

// ---- classes ----

bool registerClass(const char* name, unsigned style, WindowProc procedure, CursorHandle cursor, IconHandle icon)
{
    if (!state || !name || !procedure || state->classes.count(name))
        return false;
    state->classes[name] = WindowClass{name, style, procedure, cursor, 0, icon};
    return true;
}

bool unregisterClass(const char* name)
{
    if (!state || !name)
        return false;
    auto it = state->classes.find(name);
    if (it == state->classes.end() || it->second.windows > 0)
        return false;
    state->classes.erase(it);
    return true;
}

LResult callWindowProc(WindowProc procedure, WindowHandle window, unsigned message, WParam wParam, LParam lParam)
{
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LResult defWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam)
{
    Window* w = find(window);
    if (!w)
        return 0;
    switch (message) {
    case WM_CLOSE:
        destroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: sendMessage(window, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: showWindow(window, SW_SHOWMINIMIZED); break;
        case SC_MAXIMIZE: showWindow(window, SW_SHOWMAXIMIZED); break;
        case SC_RESTORE: showWindow(window, SW_RESTORE); break;
        case SC_MOVE:
        case SC_SIZE:
            trackMoveSize(window, static_cast<unsigned>(wParam),
                          OSPoint{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)});
            break;
        case SC_KEYMENU:
            // Alt+Space opens the system menu; there is no menu bar for Alt alone.
            if (lParam == ' ' && isTopLevel(w) && (w->style & WS_SYSMENU))
                trackSystemMenu(window);
            break;
        case SC_MOUSEMENU:
            if (isTopLevel(w) && (w->style & WS_SYSMENU))
                trackSystemMenu(window);
            break;
        }
        return 0;
    case WM_SYSCHAR:
        if (wParam == ' ')
            if (Window* top = topLevelOf(w))
                sendMessage(handleOf(top), WM_SYSCOMMAND, SC_KEYMENU, ' ');
        return 0;
    case WM_SETTEXT:
        w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        if (isTopLevel(w))
            state->backend->retitled(window, w->text);
        if ((w->style & WS_CAPTION) == WS_CAPTION)
            frameChanged(w);
        return 1;
    case WM_NCPAINT:
        drawFrame(w);
        return 0;
    case WM_NCACTIVATE:
        w->captionActive = wParam != 0;
        frameChanged(w);
        return 1;
    case WM_GETTEXT: {
        if (wParam == 0 || !lParam)
            return 0;
        size_t n = std::min<size_t>(wParam - 1, w->text.size());
        memcpy(reinterpret_cast<char*>(lParam), w->text.data(), n);
        reinterpret_cast<char*>(lParam)[n] = '\0';
        return static_cast<LResult>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LResult>(w->text.size());
    case WM_SETICON: {
        LParam& slot = w->icons[wParam == ICON_BIG ? 1 : 0];
        LParam old = slot;
        slot = lParam;
        if (old != lParam && (w->style & WS_CAPTION) == WS_CAPTION)
            frameChanged(w);
        return old;
    }
    case WM_GETICON:
        return w->icons[wParam == ICON_BIG ? 1 : 0];
    case WM_WINDOWPOSCHANGED: {
        const WindowPosition* pos = reinterpret_cast<const WindowPosition*>(lParam);
        if (!pos)
            return 0;
        if (!(pos->flags & SWP_NOMOVE)) {
            Insets in = frameInsets(w);
            sendMessage(window, WM_MOVE, 0, pointParam(w->rect.left + in.left, w->rect.top + in.top));
        }
        if (!(pos->flags & SWP_NOSIZE) && (w = find(window))) {
            OSRect c = clientOf(w);
            WParam kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
            sendMessage(window, WM_SIZE, kind, pointParam(c.right, c.bottom));
        }
        return 0;
    }
    case WM_ACTIVATE:
        if ((wParam & 0xFFFF) != WA_INACTIVE && !(w->style & WS_MINIMIZE))
            setFocus(window);
        return 0;
    case WM_MOUSEACTIVATE:
        if (!isTopLevel(w) && w->parent) {
            LResult r = sendMessage(handleOf(w->parent), WM_MOUSEACTIVATE, wParam, lParam);
            if (r)
                return r;
        }
        return MA_ACTIVATE;
    case WM_SETCURSOR:
        if (!isTopLevel(w) && w->parent && sendMessage(handleOf(w->parent), WM_SETCURSOR, wParam, lParam))
            return 1;
        if ((w = find(window)) && (lParam & 0xFFFF) == HTCLIENT && w->windowClass->cursor)
            setCursor(w->windowClass->cursor);
        else if ((lParam & 0xFFFF) != HTCLIENT)
            setCursor(loadCursor(sizePointer(static_cast<int>(lParam & 0xFFFF))));
        return 0;
    case WM_PAINT: {
        PaintInfo info;
        beginPaint(window, &info);
        endPaint(window, &info);
        return 0;
    }
    case WM_NCHITTEST:
        return hitTest(w, OSPoint{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)});
    case WM_NCLBUTTONDOWN:
        if (wParam == HTCLOSE)
            sendMessage(window, WM_SYSCOMMAND, SC_CLOSE, lParam);
        else if (wParam == HTSYSMENU)
            sendMessage(window, WM_SYSCOMMAND, SC_MOUSEMENU, lParam);
        else if (wParam == HTCAPTION)
            sendMessage(window, WM_SYSCOMMAND, SC_MOVE | static_cast<unsigned>(HTCAPTION), lParam);
        else if (wParam >= HTLEFT && wParam <= HTBOTTOMRIGHT)
            sendMessage(window, WM_SYSCOMMAND, SC_SIZE | (wParam - HTLEFT + 1), lParam);
        else if (wParam == HTVSCROLL) {
            OSPoint corner = windowOrigin(w);
            OSPoint at{static_cast<int16_t>(lParam & 0xFFFF) - corner.x, static_cast<int16_t>((lParam >> 16) & 0xFFFF) - corner.y};
            ScrollBarParts parts = scrollBarParts(w);
            if (int code = scrollCode(w, at); code >= 0)
                sendMessage(window, WM_VSCROLL, static_cast<WParam>(code), 0);
            else if (!parts.thumb.IsEmpty() && at.y >= parts.thumb.top && at.y < parts.thumb.bottom)
                trackThumb(window, OSPoint{at.x + corner.x, at.y + corner.y});
        }
        return 0;
    case WM_MOUSEWHEEL:
        if (!isTopLevel(w) && w->parent)
            return sendMessage(handleOf(w->parent), message, wParam, lParam);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & (1 << 29)))
            if (Window* top = topLevelOf(w))
                sendMessage(handleOf(top), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SETREDRAW:
        w->redraw = wParam != 0;
        return 0;
    case WM_QUERYENDSESSION:
        return 1;
    }
    return 0;
}

LResult defFrameProc(WindowHandle window, WindowHandle, unsigned message, WParam wParam, LParam lParam)
{
    return defWindowProc(window, message, wParam, lParam);
}

LResult defMDIChildProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam)
{
    return defWindowProc(window, message, wParam, lParam);
}

// ---- windows ----

WindowHandle createWindow(uint32_t exStyle, const char* name, const char* text, uint32_t style,
                          int x, int y, int width, int height, WindowHandle parent, intptr_t id)
{
    if (!state)
        return nullptr;
    auto it = state->classes.find(name ? name : "");
    if (it == state->classes.end())
        return nullptr;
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
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    w->childId = (style & WS_CHILD) ? id : 0;
    w->text = text ? text : "";
    w->parent = parentWindow;
    w->owner = owner;
    w->rect = OSRect{x, y, x + std::max(0, width), y + std::max(0, height)};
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
    if (sendMessage(h, WM_CREATE, 0, 0) == -1) {
        destroyWindow(h);
        return nullptr;
    }
    if (!(w = find(h)))
        return nullptr;
    if (style & WS_VISIBLE)
        showWindow(h, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW);
    return find(h) ? h : nullptr;
}

bool destroyWindow(WindowHandle window)
{
    Window* w = find(window);
    if (!w || w == &state->desktop)
        return false;
    if (w->destroying)
        return true;
    w->destroying = true;
    uintptr_t id = w->id;
    // Owned windows go first.
    for (bool again = true; again;) {
        again = false;
        for (Window* top : state->desktop.children)
            if (top->owner == w && !top->destroying) {
                destroyWindow(handleOf(top));
                again = true;
                break;
            }
    }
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
    if (!w || !w->parent)
        return nullptr;
    auto& list = w->parent->children;
    auto it = std::find(list.begin(), list.end(), w);
    return it == list.end() || it + 1 == list.end() ? nullptr : handleOf(*(it + 1));
}

bool isChild(WindowHandle parent, WindowHandle window)
{
    Window* p = find(parent);
    Window* w = find(window);
    return p && w && w != p && within(w, p) && !isTopLevel(w);
}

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
    case GWL_WNDPROC: w->procedure = value ? reinterpret_cast<WindowProc>(value) : w->windowClass->procedure; break;
    case GWL_ID: w->childId = value; break;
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
            if (!(w->style & WS_MINIMIZE))
                w->restore = w->rect;
            w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
            OSRect area = parentClient(w);
            setWindowPos(window, nullptr, area.left, area.top, area.Width(), area.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        }
        break;
    case SW_SHOWMINIMIZED:
        activate = false;
        if (!(w->style & WS_MINIMIZE)) {
            if (!(w->style & WS_MAXIMIZE))
                w->restore = w->rect;
            w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
            // A window manager shows the minimized window as it does its
            // own; without one, the window goes out of sight.
            if (!(isTopLevel(w) && state->backend->iconified(window)))
                setWindowPos(window, nullptr, -32000, -32000, 160, CAPTION_HEIGHT + 6, SWP_NOZORDER | SWP_NOACTIVATE);
            if ((w = find(window)) && state->focus && within(state->focus, w))
                setFocus(nullptr);
        }
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        if (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) {
            restored = (w->style & WS_MINIMIZE) != 0;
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
    if (wasDisabled == !enable)
        return wasDisabled;
    if (enable) {
        w->style &= ~WS_DISABLED;
    } else {
        w->style |= WS_DISABLED;
        if (state->focus && within(state->focus, w) && !isTopLevel(w))
            setFocus(nullptr);
        if (state->capture && within(state->capture, w))
            releaseCapture();
    }
    sendMessage(window, WM_ENABLE, enable ? 1 : 0, 0);
    return wasDisabled;
}

bool isWindowEnabled(WindowHandle window)
{
    Window* w = find(window);
    return w && !(w->style & WS_DISABLED);
}

bool setWindowPos(WindowHandle window, WindowHandle insertAfter, int x, int y, int cx, int cy, unsigned flags)
{
    Window* w = find(window);
    if (!w || w == &state->desktop)
        return false;
    WindowPosition pos{window, insertAfter, x, y, std::max(0, cx), std::max(0, cy), flags};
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
    bool moved = next.left != old.left || next.top != old.top;
    bool sized = next.Width() != old.Width() || next.Height() != old.Height();
    if (!(flags & SWP_NOZORDER))
        restack(w, pos.insertAfter);
    if (moved || sized) {
        w->rect = next;
        if (isTopLevel(w))
            state->backend->placed(window, screenRect(w));
        if (!(flags & SWP_NOREDRAW) && visible(w)) {
            if (!isTopLevel(w))
                invalidateInParent(w, unite(old, next));
            invalidateTree(w);
        }
    }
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
    v.maximum = std::max(v.minimum, v.maximum);
    v.page = std::max(0, v.page);
    int last = std::max(v.minimum, v.maximum - std::max(v.page, 1) + 1);
    v.position = std::clamp(v.position, v.minimum, last);
    w->vertical = v;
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

bool moveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint)
{
    return setWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : static_cast<unsigned>(SWP_NOREDRAW)));
}

bool setWindowText(WindowHandle window, const char* text)
{
    return find(window) && sendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LParam>(text)) != 0;
}

int windowText(WindowHandle window, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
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
    OSPoint origin = w ? clientOrigin(w) : OSPoint{};
    return OSPoint{point.x + origin.x, point.y + origin.y};
}

OSPoint screenToClient(WindowHandle window, OSPoint point)
{
    Window* w = find(window);
    OSPoint origin = w ? clientOrigin(w) : OSPoint{};
    return OSPoint{point.x - origin.x, point.y - origin.y};
}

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

// ---- messages ----

LResult sendMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam)
{
    Window* w = find(window);
    if (!w)
        return 0;
    return w->procedure ? w->procedure(window, message, wParam, lParam) : defWindowProc(window, message, wParam, lParam);
}

bool postMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam)
{
    if (!state || (window && !find(window)))
        return false;
    OSMessage m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = now();
    m.pt = state->mouse;
    state->posted.push_back(m);
    return true;
}

void postQuitMessage(int exitCode)
{
    if (!state)
        return;
    state->quit = true;
    state->quitCode = exitCode;
}

bool peekMessage(OSMessage* message, WindowHandle window, unsigned first, unsigned last, unsigned remove)
{
    if (!state || !message)
        return false;
    state->backend->wait(0);
    bool take = (remove & PM_REMOVE) != 0;
    for (auto it = state->posted.begin(); it != state->posted.end(); ++it)
        if (matches(*it, window, first, last)) {
            *message = *it;
            if (take)
                state->posted.erase(it);
            return true;
        }
    if (state->quit && ((first == 0 && last == 0) || (WM_QUIT >= first && WM_QUIT <= last))) {
        *message = OSMessage{};
        message->message = WM_QUIT;
        message->wParam = static_cast<WParam>(state->quitCode);
        message->time = now();
        message->pt = state->mouse;
        if (take)
            state->quit = false;
        return true;
    }
    for (size_t i = 0; i < state->input.size();) {
        if (!matches(state->input[i], window, first, last)) {
            i++;
            continue;
        }
        OSMessage m = state->input[i];
        if (!take) {
            *message = m;
            return true;
        }
        state->input.erase(state->input.begin() + static_cast<long>(i));
        if (takeInput(m)) {
            *message = m;
            return true;
        }
    }
    if (Window* w = paintCandidate(&state->desktop, window); w && (!window || handleOf(w) == window) && ((first == 0 && last == 0) || (WM_PAINT >= first && WM_PAINT <= last))) {
        *message = OSMessage{};
        message->window = handleOf(w);
        message->message = WM_PAINT;
        message->time = now();
        message->pt = state->mouse;
        return true;
    }
    if ((first == 0 && last == 0) || (WM_TIMER >= first && WM_TIMER <= last))
        if (Timer* timer = dueTimer(window)) {
            *message = OSMessage{};
            message->window = reinterpret_cast<WindowHandle>(timer->window);
            message->message = WM_TIMER;
            message->wParam = timer->id;
            message->lParam = reinterpret_cast<LParam>(timer->procedure);
            message->time = now();
            message->pt = state->mouse;
            if (take)
                timer->due = now() + timer->interval;
            return true;
        }
    return false;
}

int getMessage(OSMessage* message, WindowHandle window, unsigned first, unsigned last)
{
    if (!state)
        return -1;
    while (!peekMessage(message, window, first, last, PM_REMOVE)) {
        if (!state->backend->wait(nextTimeout())) {
            fprintf(stderr, "zvregclean: waiting for a message that no input can bring\n");
            abort();
        }
    }
    return message->message == WM_QUIT ? 0 : 1;
}

bool waitMessage()
{
    OSMessage m;
    while (state && !peekMessage(&m, nullptr, 0, 0, PM_NOREMOVE))
        if (!state->backend->wait(nextTimeout()))
            return false;
    return state != nullptr;
}

LResult dispatchMessage(const OSMessage* message)
{
    if (!message)
        return 0;
    if (message->message == WM_TIMER && message->lParam) {
        reinterpret_cast<TimerProc>(message->lParam)(message->window, WM_TIMER, message->wParam, message->time);
        return 0;
    }
    return sendMessage(message->window, message->message, message->wParam, message->lParam);
}

bool translateMessage(const OSMessage* message)
{
    if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN))
        return false;
    char c;
    uint8_t keys[256];
    keyboardState(keys);
    if (toAscii(static_cast<unsigned>(message->wParam), static_cast<unsigned>(message->lParam >> 16) & 0xFF, keys, &c) != 1)
        return false;
    postMessage(message->window, message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                static_cast<uint8_t>(c), message->lParam);
    return true;
}

uint32_t tickCount()
{
    return state ? now() : 0;
}

// ---- timers ----

uintptr_t setTimer(WindowHandle window, uintptr_t id, unsigned milliseconds, TimerProc procedure)
{
    if (!state || (window && !find(window)))
        return 0;
    unsigned interval = std::max(10u, milliseconds);
    uintptr_t owner = reinterpret_cast<uintptr_t>(window);
    if (window) {
        for (Timer& t : state->timers)
            if (t.window == owner && t.id == id) {
                t.interval = interval;
                t.due = now() + interval;
                t.procedure = procedure;
                return id ? id : 1;
            }
    } else {
        id = state->nextTimer++;
    }
    state->timers.push_back(Timer{owner, id, interval, now() + interval, procedure});
    return id ? id : 1;
}

bool killTimer(WindowHandle window, uintptr_t id)
{
    if (!state)
        return false;
    uintptr_t owner = reinterpret_cast<uintptr_t>(window);
    auto it = std::find_if(state->timers.begin(), state->timers.end(),
                           [&](const Timer& t) { return t.window == owner && t.id == id; });
    if (it == state->timers.end())
        return false;
    state->timers.erase(it);
    return true;
}

// ---- focus, activation, capture ----

WindowHandle setFocus(WindowHandle window)
{
    if (!state)
        return nullptr;
    Window* w = window ? find(window) : nullptr;
    if (window && !w)
        return nullptr;
    if (w == &state->desktop)
        w = nullptr;
    WindowHandle before = handleOf(state->focus);
    if (w == state->focus)
        return before;
    if (w) {
        Window* top = topLevelOf(w);
        if (top != state->active) {
            setActiveWindow(handleOf(top));
            if (!(w = find(window)))
                return before;
        }
        if (state->focus == w)
            return before;
    }
    Window* previous = state->focus;
    if (previous)
        sendMessage(handleOf(previous), WM_KILLFOCUS, reinterpret_cast<WParam>(window), 0);
    if (w && !(w = find(window)))
        return before;
    state->focus = w;
    if (w)
        sendMessage(window, WM_SETFOCUS, reinterpret_cast<WParam>(handleOf(previous)), 0);
    return before;
}

WindowHandle focusWindow()
{
    return state ? handleOf(state->focus) : nullptr;
}

WindowHandle setActiveWindow(WindowHandle window)
{
    if (!state)
        return nullptr;
    Window* w = window ? find(window) : nullptr;
    if (w == &state->desktop)
        w = nullptr;
    if (w)
        w = topLevelOf(w);
    Window* old = state->active;
    if (w == old)
        return handleOf(old);
    WindowHandle oldHandle = handleOf(old);
    WindowHandle newHandle = handleOf(w);
    if (old) {
        sendMessage(oldHandle, WM_NCACTIVATE, 0, 0);
        if (find(oldHandle))
            sendMessage(oldHandle, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LParam>(newHandle));
    }
    if (!old || !w) {
        std::vector<uintptr_t> tops;
        for (Window* top : state->desktop.children)
            tops.push_back(top->id);
        for (uintptr_t id : tops)
            sendMessage(reinterpret_cast<WindowHandle>(id), WM_ACTIVATEAPP, w ? 1 : 0, 0);
    }
    if (w && !find(newHandle))
        w = nullptr;
    if (!w && state->focus)
        setFocus(nullptr);
    state->active = w;
    if (w) {
        restack(w, WINDOW_TOP);
        state->backend->activated(newHandle);
        sendMessage(newHandle, WM_NCACTIVATE, 1, 0);
        sendMessage(newHandle, WM_ACTIVATE, WA_ACTIVE | ((w->style & WS_MINIMIZE) ? 0x10000 : 0),
                    reinterpret_cast<LParam>(oldHandle));
    } else {
        state->backend->activated(nullptr);
    }
    return oldHandle;
}

WindowHandle activeWindow()
{
    return state ? handleOf(state->active) : nullptr;
}

WindowHandle setCapture(WindowHandle window)
{
    if (!state)
        return nullptr;
    Window* w = find(window);
    Window* old = state->capture;
    if (!w || w == &state->desktop || w == old)
        return handleOf(old);
    state->capture = w;
    state->backend->captured(handleOf(topLevelOf(w)));
    if (old)
        sendMessage(handleOf(old), WM_CAPTURECHANGED, 0, reinterpret_cast<LParam>(window));
    return handleOf(old);
}

bool releaseCapture()
{
    if (!state)
        return false;
    Window* old = state->capture;
    if (!old)
        return true;
    state->capture = nullptr;
    state->backend->captured(nullptr);
    sendMessage(handleOf(old), WM_CAPTURECHANGED, 0, 0);
    return true;
}

WindowHandle captureWindow()
{
    return state ? handleOf(state->capture) : nullptr;
}

// ---- painting ----

bool invalidateRect(WindowHandle window, const OSRect* rect, bool erase)
{
    Window* w = find(window);
    if (!w || w == &state->desktop)
        return false;
    invalidate(w, rect, erase);
    return true;
}

bool validateRect(WindowHandle window, const OSRect* rect)
{
    Window* w = find(window);
    if (!w)
        return false;
    // The update area is kept as one rectangle: validating a part of it leaves it whole.
    if (!rect || !w->hasUpdate || covers(*rect, w->update)) {
        w->hasUpdate = false;
        w->erase = false;
        w->update = OSRect{};
    }
    return true;
}

bool updateRect(WindowHandle window, OSRect* rect)
{
    Window* w = find(window);
    if (!w || !w->hasUpdate)
        return false;
    if (rect)
        *rect = w->update;
    return true;
}

bool redrawWindow(WindowHandle window, const OSRect* rect, unsigned flags)
{
    Window* w = find(window);
    if (!w || w == &state->desktop)
        return false;
    if (flags & RDW_INVALIDATE)
        invalidate(w, rect, (flags & RDW_ERASE) && !(flags & RDW_NOERASE));
    if (flags & RDW_VALIDATE)
        validateRect(window, rect);
    if (flags & RDW_ALLCHILDREN) {
        OSRect area = rect ? *rect : clientOf(w);
        std::vector<uintptr_t> children;
        for (Window* c : w->children)
            children.push_back(c->id);
        for (uintptr_t id : children) {
            Window* c = findId(id);
            if (!c || intersect(area, c->rect).IsEmpty())
                continue;
            Insets in = frameInsets(c);
            OSRect local = intersect(area, c->rect);
            local.left -= c->rect.left + in.left; local.right -= c->rect.left + in.left;
            local.top -= c->rect.top + in.top; local.bottom -= c->rect.top + in.top;
            redrawWindow(handleOf(c), &local, flags & ~RDW_UPDATENOW);
        }
    }
    if (flags & RDW_UPDATENOW) {
        updateWindow(window);
        if ((flags & RDW_ALLCHILDREN) && (w = find(window))) {
            std::vector<uintptr_t> children;
            for (Window* c : w->children)
                children.push_back(c->id);
            for (uintptr_t id : children)
                redrawWindow(reinterpret_cast<WindowHandle>(id), nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
    }
    return true;
}

bool updateWindow(WindowHandle window)
{
    Window* w = find(window);
    if (!w)
        return false;
    if (w->hasUpdate && visible(w))
        sendMessage(window, WM_PAINT, 0, 0);
    return true;
}

DCHandle beginPaint(WindowHandle window, PaintInfo* info)
{
    Window* w = find(window);
    if (!w || !info)
        return nullptr;
    if (state->caret.owner == w)
        state->caret.hidden++;
    if (w->frameUpdate) {
        w->frameUpdate = false;
        sendMessage(window, WM_NCPAINT, 0, 0);
        if (!(w = find(window)))
            return nullptr;
    }
    info->paint = w->hasUpdate ? w->update : OSRect{};
    bool erase = w->erase;
    w->hasUpdate = false;
    w->erase = false;
    w->update = OSRect{};
    info->dc = makeWindowDC(w->id, true);
    info->erase = erase && sendMessage(window, WM_ERASEBKGND, reinterpret_cast<WParam>(info->dc), 0) == 0;
    return info->dc;
}

void endPaint(WindowHandle window, const PaintInfo* info)
{
    if (!state || !info)
        return;
    if (info->dc)
        presentWindowArea(info->dc->window);
    freeDC(info->dc);
    Window* w = find(window);
    if (w && state->caret.owner == w && state->caret.hidden > 0)
        state->caret.hidden--;
}

DCHandle windowDC(WindowHandle window)
{
    Window* w = window ? find(window) : state ? &state->desktop : nullptr;
    return w ? makeWindowDC(w->id, false) : nullptr;
}

DCHandle windowFrameDC(WindowHandle window)
{
    Window* w = find(window);
    if (!w || w == &state->desktop)
        return nullptr;
    DCHandle dc = makeWindowDC(w->id, false);
    dc->frame = true;
    return dc;
}

void releaseDC(WindowHandle window, DCHandle dc)
{
    if (!dc || dc->paint || dc->memory)
        return;
    presentWindowArea(dc->window);
    freeDC(dc);
}

bool windowDrawArea(uintptr_t id, DrawArea& out, bool frame)
{
    Window* w = findId(id);
    if (!w)
        return false;
    Window* top = w == &state->desktop ? w : topLevelOf(w);
    int width = std::max(1, top->rect.Width()), height = std::max(1, top->rect.Height());
    if (!top->surface || cairo_image_surface_get_width(top->surface) != width
        || cairo_image_surface_get_height(top->surface) != height) {
        // A new size keeps what was drawn; the new parts start white.
        cairo_surface_t* grown = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        cairo_t* cr = cairo_create(grown);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        if (top->surface) {
            cairo_set_source_surface(cr, top->surface, 0, 0);
            cairo_paint(cr);
            cairo_surface_destroy(top->surface);
        }
        cairo_destroy(cr);
        top->surface = grown;
    }
    out.surface = top->surface;
    if (w == top && w == &state->desktop) {
        out.origin = OSPoint{};
        out.visible = OSRect{0, 0, width, height};
        return true;
    }
    OSPoint corner = windowOrigin(top);
    OSPoint client = frame ? windowOrigin(w) : clientOrigin(w);
    out.origin = OSPoint{client.x - corner.x, client.y - corner.y};
    // The client area (or the whole window), cut by the client area of every ancestor.
    OSRect area{0, 0, width, height};
    if (frame) {
        area = intersect(area, OSRect{out.origin.x, out.origin.y, out.origin.x + w->rect.Width(),
                                      out.origin.y + w->rect.Height()});
    }
    for (Window* a = frame ? w->parent : w; a && a != &state->desktop; a = a->parent) {
        OSPoint p = clientOrigin(a);
        OSRect c = clientOf(a);
        area = intersect(area, OSRect{p.x - corner.x, p.y - corner.y, p.x - corner.x + c.right, p.y - corner.y + c.bottom});
    }
    out.visible = visible(w) && !area.IsEmpty() ? area : OSRect{};
    return true;
}

void presentWindowArea(uintptr_t id)
{
    Window* w = findId(id);
    if (!w || w == &state->desktop)
        return;
    if (Window* top = topLevelOf(w); top && top->surface)
        state->backend->present(handleOf(top), top->surface, OSRect{0, 0, top->rect.Width(), top->rect.Height()});
}

cairo_surface_t* topLevelSurface(WindowHandle window)
{
    Window* w = find(window);
    return w && isTopLevel(w) ? w->surface : nullptr;
}

WindowHandle dcWindow(DCHandle dc)
{
    return dc && findId(dc->window) ? reinterpret_cast<WindowHandle>(dc->window) : nullptr;
}

// ---- keyboard ----

short keyState(int virtualKey)
{
    if (!state || virtualKey < 0 || virtualKey > 255)
        return 0;
    uint8_t k = state->keys[virtualKey];
    return static_cast<short>(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

short asyncKeyState(int virtualKey)
{
    if (!state || virtualKey < 0 || virtualKey > 255)
        return 0;
    return static_cast<short>((state->asyncKeys[virtualKey] & 0x80) ? 0x8000 : 0);
}

void keyboardState(uint8_t keys[256])
{
    if (state)
        memcpy(keys, state->keys, 256);
    else
        memset(keys, 0, 256);
}

void messageBeep()
{
    if (!state)
        return;
    state->bells++;
    state->backend->bell();
}

int bellCount()
{
    return state ? state->bells : 0;
}

// ---- caret ----

bool createCaret(WindowHandle window, int width, int height)
{
    Window* w = find(window);
    if (!w)
        return false;
    destroyCaret();
    state->caret.owner = w;
    state->caret.width = width > 0 ? width : 1;
    state->caret.height = height > 0 ? height : 1;
    state->caret.x = state->caret.y = 0;
    state->caret.hidden = 1;
    return true;
}

bool destroyCaret()
{
    if (!state || !state->caret.owner)
        return false;
    state->caret.owner = nullptr;
    state->caret.hidden = 0;
    return true;
}

bool showCaret(WindowHandle window)
{
    if (!state || !state->caret.owner || (window && find(window) != state->caret.owner))
        return false;
    if (state->caret.hidden == 0)
        return false;
    state->caret.hidden--;
    return true;
}

bool hideCaret(WindowHandle window)
{
    if (!state || !state->caret.owner || (window && find(window) != state->caret.owner))
        return false;
    state->caret.hidden++;
    return true;
}

bool setCaretPos(int x, int y)
{
    if (!state || !state->caret.owner)
        return false;
    state->caret.x = x;
    state->caret.y = y;
    return true;
}

OSPoint caretPos()
{
    return state && state->caret.owner ? OSPoint{state->caret.x, state->caret.y} : OSPoint{};
}

WindowHandle caretWindow()
{
    return state ? handleOf(state->caret.owner) : nullptr;
}

bool caretVisible()
{
    return state && state->caret.owner && state->caret.hidden == 0 && visible(state->caret.owner);
}

// ---- pointer ----

CursorHandle loadCursor(unsigned id)
{
    if (!state)
        return nullptr;
    switch (id) {
    case IDC_ARROW: case IDC_IBEAM: case IDC_WAIT: case IDC_CROSS: case IDC_SIZENWSE:
    case IDC_SIZENESW: case IDC_SIZEWE: case IDC_SIZENS: case IDC_SIZEALL:
        break;
    default:
        return nullptr;
    }
    auto& slot = state->systemCursors[id];
    if (!slot) {
        slot = std::make_unique<OSCursorTag>();
        slot->id = id;
        slot->native = state->backend->systemPointer(id);
    }
    return slot.get();
}

namespace {

// The standard application icon: a white window with a black frame and a
// black title band, on a transparent ground. Its
// lines are two pixels wide so that the small size keeps them.
IconHandle applicationIcon()
{
    const int SIZE = 32, LEFT = 2, TOP = 4, RIGHT = 30, BOTTOM = 28, BAND = 10;
    std::vector<ColorRef> colors(SIZE * SIZE, 0);
    std::vector<uint8_t> mask(SIZE * SIZE / 8, 0);
    for (int y = 0; y < SIZE; y++)
        for (int x = 0; x < SIZE; x++) {
            ColorRef& c = colors[static_cast<size_t>(y * SIZE + x)];
            if (x < LEFT || x >= RIGHT || y < TOP || y >= BOTTOM)
                mask[static_cast<size_t>(y * SIZE / 8 + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
            else if (x < LEFT + 2 || x >= RIGHT - 2 || y < TOP + 2 || y >= BOTTOM - 2)
                c = makeRGB(0, 0, 0);
            else
                c = y < BAND ? makeRGB(0, 0, 0) : makeRGB(255, 255, 255);
        }
    IconInfo info;
    info.color = createBitmap(SIZE, SIZE, 32, colors.data());
    info.mask = createBitmap(SIZE, SIZE, 1, mask.data());
    IconHandle icon = createIconIndirect(info);
    deleteObject(info.color);
    deleteObject(info.mask);
    return icon;
}

}   // namespace

IconHandle loadIcon(unsigned id)
{
    if (!state || id != IDI_APPLICATION)
        return nullptr;
    IconHandle& slot = state->systemIcons[id];
    if (!slot)
        slot = applicationIcon();
    return slot;
}

CursorHandle createCursor(int hotX, int hotY, int width, int height, const uint8_t* andPlane, const uint8_t* xorPlane)
{
    if (!state || width <= 0 || height <= 0 || !andPlane || !xorPlane)
        return nullptr;
    // The back-end takes one byte per pixel: 0 black, 15 white, 255 transparent.
    int stride = (width + 15) / 16 * 2;
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            int bit = 0x80 >> (x % 8);
            bool keep = andPlane[y * stride + x / 8] & bit, flip = xorPlane[y * stride + x / 8] & bit;
            pixels[static_cast<size_t>(y * width + x)] = keep ? 255 : flip ? 15 : 0;
        }
    auto cursor = std::make_unique<OSCursorTag>();
    cursor->native = state->backend->imagePointer(hotX, hotY, width, height, pixels.data());
    cursor->hotSpot = OSPoint{hotX, hotY};
    state->imageCursors.push_back(std::move(cursor));
    return state->imageCursors.back().get();
}

OSPoint cursorHotSpot(CursorHandle cursor)
{
    return cursor ? cursor->hotSpot : OSPoint{};
}

bool destroyCursor(CursorHandle cursor)
{
    if (!state || !cursor)
        return false;
    auto it = std::find_if(state->imageCursors.begin(), state->imageCursors.end(),
                           [cursor](const std::unique_ptr<OSCursorTag>& c) { return c.get() == cursor; });
    if (it == state->imageCursors.end())
        return false;
    if (state->cursor == cursor)
        setCursor(loadCursor(IDC_ARROW));
    state->backend->freePointer(cursor->native);
    state->imageCursors.erase(it);
    return true;
}

CursorHandle setCursor(CursorHandle cursor)
{
    if (!state)
        return nullptr;
    CursorHandle old = state->cursor;
    state->cursor = cursor;
    if (cursor != old)
        state->backend->showPointer(cursor ? cursor->native : nullptr, state->cursorCount >= 0);
    return old;
}

CursorHandle currentCursor()
{
    return state ? state->cursor : nullptr;
}

int showCursor(bool show)
{
    if (!state)
        return 0;
    state->cursorCount += show ? 1 : -1;
    state->backend->showPointer(state->cursor ? state->cursor->native : nullptr, state->cursorCount >= 0);
    return state->cursorCount;
}

bool setCursorPos(int x, int y)
{
    if (!state)
        return false;
    state->backend->warpPointer(x, y);
    return true;
}

OSPoint cursorPos()
{
    return state ? state->mouse : OSPoint{};
}

// ---- input ----

void injectKey(unsigned virtualKey, unsigned scanCode, bool down)
{
    if (!state || virtualKey == 0 || virtualKey > 255)
        return;
    bool wasDown = (state->asyncKeys[virtualKey] & 0x80) != 0;
    setKey(state->asyncKeys, virtualKey, down);
    Window* target = state->focus ? state->focus : state->active;
    if (!target)
        return;
    bool alt = (state->asyncKeys[VK_MENU] & 0x80) != 0;
    bool control = (state->asyncKeys[VK_CONTROL] & 0x80) != 0;
    // Alt combinations, F10, the Alt key itself and keys without a focus
    // window are system keys.
    bool system = (alt && !control) || virtualKey == VK_F10 || virtualKey == VK_MENU || !state->focus;
    OSMessage m;
    m.window = handleOf(target);
    m.message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    m.wParam = virtualKey;
    m.lParam = static_cast<LParam>(1u | ((scanCode & 0xFF) << 16) | (alt ? 1u << 29 : 0) | (wasDown ? 1u << 30 : 0)
                                   | (down ? 0 : 1u << 31));
    m.time = now();
    m.pt = state->mouse;
    state->input.push_back(m);
}

void injectCharacter(unsigned char character)
{
    if (!state || !state->focus || !character)
        return;
    OSMessage m;
    m.window = handleOf(state->focus);
    m.message = WM_CHAR;
    m.wParam = character;
    m.lParam = 1;
    m.time = now();
    m.pt = state->mouse;
    state->input.push_back(m);
}

void injectMouseMove(int x, int y)
{
    if (!state)
        return;
    state->mouse = OSPoint{x, y};
    queueMouse(WM_MOUSEMOVE, WM_NCMOUSEMOVE, false);
}

void injectMouseButton(unsigned button, bool down, int x, int y)
{
    if (!state)
        return;
    unsigned client, nonClient;
    switch (button) {
    case VK_LBUTTON: client = down ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case VK_RBUTTON: client = down ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case VK_MBUTTON: client = down ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    default: return;
    }
    nonClient = client - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    state->mouse = OSPoint{x, y};
    setKey(state->asyncKeys, button, down);
    queueMouse(client, nonClient, down);
}

void injectMouseWheel(int delta, int x, int y)
{
    if (!state)
        return;
    state->mouse = OSPoint{x, y};
    Window* target = state->capture;
    if (!target) {
        Window* top = topLevelAt(state->mouse);
        if (!top || (top->style & WS_DISABLED))
            return;
        target = childAt(top, state->mouse);
    }
    OSMessage m;
    m.window = handleOf(target);
    m.message = WM_MOUSEWHEEL;
    m.wParam = (static_cast<WParam>(static_cast<uint16_t>(delta)) << 16) | mouseKeys();
    m.lParam = pointParam(x, y);
    m.time = now();
    m.pt = state->mouse;
    state->input.push_back(m);
}

void advanceClock(unsigned milliseconds)
{
    if (state)
        state->backend->advance(milliseconds);
}

// ---- clipboard ----

bool setClipboardText(const char* text, int length)
{
    if (!state)
        return false;
    state->clipboard.assign(text ? text : "", text ? (length < 0 ? strlen(text) : static_cast<size_t>(length)) : 0);
    state->clipboardHeld = true;
    state->backend->ownClipboard(state->clipboard);
    return true;
}

bool clipboardText(std::string& out)
{
    out.clear();
    if (!state)
        return false;
    if (state->backend->readClipboard(out))
        return !out.empty();
    out = state->clipboard;
    return state->clipboardHeld;
}
