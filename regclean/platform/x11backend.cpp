// x11backend.cpp - the back-end on an X server: one X window per top-level
// window, placed at its screen rectangle; Expose, key, button, motion,
// focus, configure and close-protocol events become invalidations, input
// and messages of the window system. The clipboard is the X selection
// CLIPBOARD, offered and read as UTF8_STRING or STRING (ISO 8859-1).
// Under a window manager the windows ask to go undecorated (the window
// system draws their frames) and offer the manager the functions their
// frames have, keep the places they ask for, and minimize by iconifying; a
// window the manager restores is restored.
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "regclean/platform/backend.h"
#include "regclean/platform/surface.h"

namespace {

// Requests on windows that are going away fail harmlessly; nothing in the
// process may end because of them.
int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

unsigned keyFromSym(KeySym sym)
{
    if (sym >= XK_a && sym <= XK_z)
        return static_cast<unsigned>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z)
        return static_cast<unsigned>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9)
        return static_cast<unsigned>('0' + (sym - XK_0));
    if (sym >= XK_F1 && sym <= XK_F12)
        return static_cast<unsigned>(VK_F1 + (sym - XK_F1));
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
        return static_cast<unsigned>(VK_NUMPAD0 + (sym - XK_KP_0));
    static const struct { KeySym sym; unsigned key; } table[] = {
        {XK_BackSpace, VK_BACK}, {XK_Tab, VK_TAB}, {XK_ISO_Left_Tab, VK_TAB}, {XK_Return, VK_RETURN},
        {XK_KP_Enter, VK_RETURN}, {XK_Escape, VK_ESCAPE}, {XK_space, VK_SPACE}, {XK_Prior, VK_PRIOR},
        {XK_Next, VK_NEXT}, {XK_End, VK_END}, {XK_Home, VK_HOME}, {XK_Left, VK_LEFT}, {XK_Up, VK_UP},
        {XK_Right, VK_RIGHT}, {XK_Down, VK_DOWN}, {XK_Insert, VK_INSERT}, {XK_Delete, VK_DELETE},
        {XK_Shift_L, VK_SHIFT}, {XK_Shift_R, VK_SHIFT}, {XK_Control_L, VK_CONTROL},
        {XK_Control_R, VK_CONTROL}, {XK_Alt_L, VK_MENU}, {XK_Alt_R, VK_MENU}, {XK_Meta_L, VK_MENU},
        {XK_Caps_Lock, VK_CAPITAL}, {XK_Num_Lock, VK_NUMLOCK}, {XK_Pause, VK_PAUSE},
        {XK_semicolon, VK_OEM_1}, {XK_equal, VK_OEM_PLUS}, {XK_comma, VK_OEM_COMMA},
        {XK_minus, VK_OEM_MINUS}, {XK_period, VK_OEM_PERIOD}, {XK_slash, VK_OEM_2},
        {XK_grave, VK_OEM_3}, {XK_bracketleft, VK_OEM_4}, {XK_backslash, VK_OEM_5},
        {XK_bracketright, VK_OEM_6}, {XK_apostrophe, VK_OEM_7}, {XK_KP_Multiply, VK_MULTIPLY},
        {XK_KP_Add, VK_ADD}, {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Decimal, VK_DECIMAL},
        {XK_KP_Divide, VK_DIVIDE}, {XK_KP_Home, VK_HOME}, {XK_KP_End, VK_END}, {XK_KP_Prior, VK_PRIOR},
        {XK_KP_Next, VK_NEXT}, {XK_KP_Left, VK_LEFT}, {XK_KP_Up, VK_UP}, {XK_KP_Right, VK_RIGHT},
        {XK_KP_Down, VK_DOWN}, {XK_KP_Insert, VK_INSERT}, {XK_KP_Delete, VK_DELETE},
    };
    for (const auto& k : table)
        if (k.sym == sym)
            return k.key;
    return 0;
}

unsigned fontShape(unsigned id)
{
    switch (id) {
    case IDC_IBEAM: return XC_xterm;
    case IDC_WAIT: return XC_watch;
    case IDC_CROSS: return XC_crosshair;
    case IDC_SIZENWSE: return XC_bottom_right_corner;
    case IDC_SIZENESW: return XC_bottom_left_corner;
    case IDC_SIZEWE: return XC_sb_h_double_arrow;
    case IDC_SIZENS: return XC_sb_v_double_arrow;
    case IDC_SIZEALL: return XC_fleur;
    }
    return XC_left_ptr;
}

class X11Backend : public PlatformBackend {
public:
    explicit X11Backend(Display* display) : display(display)
    {
        XSetErrorHandler(ignoreErrors);
        root = DefaultRootWindow(display);
        int s = DefaultScreen(display);
        screenRect = OSRect{0, 0, DisplayWidth(display, s), DisplayHeight(display, s)};
        protocols = XInternAtom(display, "WM_PROTOCOLS", False);
        deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        motifHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
        wmState = XInternAtom(display, "WM_STATE", False);
        managerSelection = XInternAtom(display, ("WM_S" + std::to_string(s)).c_str(), False);
        netState = XInternAtom(display, "_NET_WM_STATE", False);
        netMaximizedVert = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
        netMaximizedHorz = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
        netWorkArea = XInternAtom(display, "_NET_WORKAREA", False);
        netCurrentDesktop = XInternAtom(display, "_NET_CURRENT_DESKTOP", False);
        background = WhitePixel(display, s);
        // An empty pointer for a hidden one.
        char none = 0;
        Pixmap blank = XCreateBitmapFromData(display, root, &none, 1, 1);
        XColor black{};
        hiddenPointer = XCreatePixmapCursor(display, blank, blank, &black, &black, 0, 0);
        XFreePixmap(display, blank);
        clipboardAtom = XInternAtom(display, "CLIPBOARD", False);
        targetsAtom = XInternAtom(display, "TARGETS", False);
        utf8Atom = XInternAtom(display, "UTF8_STRING", False);
        transferAtom = XInternAtom(display, "ZV_CLIPBOARD", False);
        // The selection's owner and requestor: a window that is never shown.
        selectionWindow = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
    }
    ~X11Backend() override
    {
        for (auto& [handle, w] : windows)
            XDestroyWindow(display, w.x);
        XFreeCursor(display, hiddenPointer);
        XDestroyWindow(display, selectionWindow);
        XCloseDisplay(display);
    }

    OSRect screen() const override { return screenRect; }
    uint32_t now() override
    {
        timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
    }

    bool wait(int timeout) override
    {
        XFlush(display);
        if (readEvents() || timeout == 0)
            return true;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, timeout);
        readEvents();
        return true;
    }

    void created(WindowHandle window, const OSRect& rect, const std::string& text) override
    {
        XSetWindowAttributes attributes{};
        attributes.background_pixel = background;
        attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask
            | PointerMotionMask | FocusChangeMask | StructureNotifyMask | PropertyChangeMask | KeymapStateMask;
        // Menus and tips stand above everything, where no window manager moves or frames them.
        attributes.override_redirect = (windowLong(window, GWL_EXSTYLE) & WS_EX_TOPMOST) ? True : False;
        ::Window x = XCreateWindow(display, root, rect.left, rect.top, extent(rect.Width()), extent(rect.Height()), 0,
                                   CopyFromParent, InputOutput, CopyFromParent,
                                   CWBackPixel | CWEventMask | CWOverrideRedirect, &attributes);
        XSetWMProtocols(display, x, &deleteWindow, 1);
        XStoreName(display, x, text.c_str());
        XClassHint hint{const_cast<char*>("zvregclean"), const_cast<char*>("Zvregclean")};
        XSetClassHint(display, x, &hint);
        sizeHints(x, rect);
        // Whose window it is: the process and the machine it runs on.
        long process = static_cast<long>(getpid());
        XChangeProperty(display, x, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&process), 1);
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) == 0) {
            char* hostName = host;
            XTextProperty machine{};
            if (XStringListToTextProperty(&hostName, 1, &machine)) {
                XSetWMClientMachine(display, x, &machine);
                XFree(machine.value);
            }
        }
        // The Motif hints: the decorations field (flag 2) at 0, no title bar
        // or border of the window manager's above the caption drawn here; the
        // functions field (flag 1) offers what the frame's style offers, so
        // that the manager's own menus, keys and task bar offer the same.
        uint32_t style = static_cast<uint32_t>(windowLong(window, GWL_STYLE));
        const long FUNCTIONS = 1, DECORATIONS = 2;
        const long RESIZE = 2, MOVE = 4, MINIMIZE = 8, MAXIMIZE = 16, CLOSE = 32;
        long functions = MOVE | ((style & WS_THICKFRAME) ? RESIZE : 0) | ((style & WS_MINIMIZEBOX) ? MINIMIZE : 0)
            | ((style & WS_MAXIMIZEBOX) ? MAXIMIZE : 0) | ((style & WS_SYSMENU) ? CLOSE : 0);
        long motif[5] = {FUNCTIONS | DECORATIONS, functions, 0, 0, 0};
        XChangeProperty(display, x, motifHints, motifHints, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(motif), 5);
        if (pointer)
            XDefineCursor(display, x, pointerVisible ? pointer : hiddenPointer);
        windows[window] = Native{x, rect, false, false, true, {}, false, 0, rect};
        handles[x] = window;
    }
    void destroyed(WindowHandle window) override
    {
        auto it = windows.find(window);
        if (it == windows.end())
            return;
        handles.erase(it->second.x);
        XDestroyWindow(display, it->second.x);
        windows.erase(it);
        if (focusPending == window)
            focusPending = nullptr;
        if (focusAsked == window)
            focusAsked = nullptr;
        XFlush(display);
    }
    void shown(WindowHandle window, bool visible) override
    {
        if (Native* n = native(window)) {
            if (visible)
                XMapRaised(display, n->x);
            else
                XUnmapWindow(display, n->x);
            XFlush(display);
        }
    }
    void placed(WindowHandle window, const OSRect& rect) override
    {
        if (Native* n = native(window)) {
            // An icon's window stays where it was until it is restored.
            if (n->iconic)
                return;
            n->rect = rect;
            // The window system taking over the window manager's own
            // placement: the server has it already, and asking for it again
            // would undo a later one (a manager's maximize reports its move
            // and its resize apart).
            if (takingOver == window)
                return;
            if (n->asked.size() >= 32)
                n->asked.erase(n->asked.begin());
            n->asked.push_back(rect);
            XMoveResizeWindow(display, n->x, rect.left, rect.top, extent(rect.Width()), extent(rect.Height()));
            sizeHints(n->x, rect);
        }
    }
    void raised(WindowHandle window) override
    {
        if (Native* n = native(window))
            XRaiseWindow(display, n->x);
    }
    void retitled(WindowHandle window, const std::string& text) override
    {
        if (Native* n = native(window))
            XStoreName(display, n->x, text.c_str());
    }
    void activated(WindowHandle window) override
    {
        Native* n = native(window);
        if (!n)
            return;
        // The X server refuses the focus for a window not yet viewable.
        if (n->mapped)
            askFocus(window, n);
        else
            focusPending = window;
    }
    bool iconified(WindowHandle window) override
    {
        Native* n = native(window);
        if (!n || XGetSelectionOwner(display, managerSelection) == None)
            return false;
        n->iconic = true;
        XIconifyWindow(display, n->x, DefaultScreen(display));
        XFlush(display);
        return true;
    }
    OSRect workArea() override
    {
        if (XGetSelectionOwner(display, managerSelection) == None)
            return screenRect;
        std::vector<long> desktop = cardinals(root, netCurrentDesktop), areas = cardinals(root, netWorkArea);
        size_t at = desktop.empty() ? 0 : static_cast<size_t>(std::max(0L, desktop[0])) * 4;
        if (areas.size() < at + 4 || areas[at + 2] <= 0 || areas[at + 3] <= 0)
            return screenRect;
        return OSRect{static_cast<int>(areas[at]), static_cast<int>(areas[at + 1]),
                      static_cast<int>(areas[at] + areas[at + 2]), static_cast<int>(areas[at + 1] + areas[at + 3])};
    }
    void maximized(WindowHandle window, bool on) override
    {
        Native* n = native(window);
        // The window manager told of it already, or told it first.
        if (!n || n->maximized == on)
            return;
        n->maximized = on;
        if (XGetSelectionOwner(display, managerSelection) == None)
            return;
        // A change of the state the server made before it took this
        // request is older than the request.
        n->askedSerial = NextRequest(display);
        // The _NET_WM_STATE client message (EWMH): remove 0, add 1;
        // the two states; 1, a request of an application.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = n->x;
        e.xclient.message_type = netState;
        e.xclient.format = 32;
        e.xclient.data.l[0] = on ? 1 : 0;
        e.xclient.data.l[1] = static_cast<long>(netMaximizedVert);
        e.xclient.data.l[2] = static_cast<long>(netMaximizedHorz);
        e.xclient.data.l[3] = 1;
        // Sent with the placement that follows it (the work area, or the
        // place to restore to), in one write: were the two apart, a process
        // held up between them would have the window manager grant the
        // state, and perhaps undo it, before the placement comes to move
        // the window where nothing asked for it any more.
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }
    void present(WindowHandle window, cairo_surface_t* surface, const OSRect& rect) override
    {
        if (Native* n = native(window)) {
            show(n->x, surface, rect);
            XFlush(display);
        }
    }
    void captured(WindowHandle window) override
    {
        if (Native* n = native(window))
            XGrabPointer(display, n->x, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                         GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        else
            XUngrabPointer(display, CurrentTime);
    }

    void* systemPointer(unsigned id) override
    {
        return reinterpret_cast<void*>(XCreateFontCursor(display, fontShape(id)));
    }
    void* imagePointer(int hotX, int hotY, int width, int height, const uint8_t* pixels) override
    {
        int stride = (width + 7) / 8;
        std::vector<char> source(static_cast<size_t>(stride * height)), mask(source.size());
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                uint8_t p = pixels[y * width + x];
                char bit = static_cast<char>(1 << (x % 8));
                if (p != 255)
                    mask[static_cast<size_t>(y * stride + x / 8)] |= bit;
                if (p != 255 && p != 15)
                    source[static_cast<size_t>(y * stride + x / 8)] |= bit;
            }
        Pixmap s = XCreateBitmapFromData(display, root, source.data(), static_cast<unsigned>(width), static_cast<unsigned>(height));
        Pixmap m = XCreateBitmapFromData(display, root, mask.data(), static_cast<unsigned>(width), static_cast<unsigned>(height));
        XColor black{}, white{};
        white.red = white.green = white.blue = 0xFFFF;
        Cursor c = XCreatePixmapCursor(display, s, m, &black, &white, static_cast<unsigned>(hotX), static_cast<unsigned>(hotY));
        XFreePixmap(display, s);
        XFreePixmap(display, m);
        return reinterpret_cast<void*>(c);
    }
    void freePointer(void* p) override
    {
        if (p)
            XFreeCursor(display, reinterpret_cast<Cursor>(p));
    }
    void showPointer(void* p, bool visible) override
    {
        pointer = reinterpret_cast<Cursor>(p);
        pointerVisible = visible;
        for (auto& [handle, w] : windows)
            XDefineCursor(display, w.x, visible ? pointer : hiddenPointer);
        XFlush(display);
    }
    void warpPointer(int x, int y) override
    {
        XWarpPointer(display, None, root, 0, 0, 0, 0, x, y);
        XFlush(display);
    }
    void bell() override
    {
        XBell(display, 0);
    }

    bool ownClipboard(const std::string& text) override
    {
        clipboard = text;
        XSetSelectionOwner(display, clipboardAtom, selectionWindow, CurrentTime);
        owning = XGetSelectionOwner(display, clipboardAtom) == selectionWindow;
        XFlush(display);
        return owning;
    }

    bool readClipboard(std::string& out) override
    {
        out.clear();
        ::Window owner = XGetSelectionOwner(display, clipboardAtom);
        if (owner == selectionWindow)
            return false;
        if (owner == None)
            return true;
        if (!convertClipboard(utf8Atom, out))
            convertClipboard(XA_STRING, out);
        return true;
    }

private:
    struct Native {
        ::Window x;
        OSRect rect;
        bool mapped;
        bool iconic;       // minimized through the window manager
        bool onRoot;       // a child of the root, not of a window manager's frame
        // Placements asked that the server has still to report back, oldest first.
        std::vector<OSRect> asked;
        bool maximized;    // as the window manager was last told or told us
        // The request that told the window manager, while no change of
        // _NET_WM_STATE made after it has been read; 0 when none waits.
        unsigned long askedSerial;
        OSRect previous;   // the place before the window manager's last move
    };
    Display* display;
    ::Window root;
    OSRect screenRect;
    Atom protocols, deleteWindow, motifHints, wmState, managerSelection;
    Atom netState, netMaximizedVert, netMaximizedHorz, netWorkArea, netCurrentDesktop;
    bool commandPosted = false;   // the event in hand posted a system command
    WindowHandle takingOver = nullptr;   // the window given the manager's placement
    Atom clipboardAtom, targetsAtom, utf8Atom, transferAtom;
    ::Window selectionWindow;
    std::string clipboard;    // the text offered while owning is set
    bool owning = false;
    unsigned long background;
    Cursor hiddenPointer;
    Cursor pointer = None;
    bool pointerVisible = true;
    std::map<WindowHandle, Native> windows;
    std::map<::Window, WindowHandle> handles;
    WindowHandle focusPending = nullptr;
    // The window whose FocusIn is still to come: until it does, a FocusIn
    // of another window is older than the request and is not obeyed.
    WindowHandle focusAsked = nullptr;

    // The place and size the window manager is told the user asked for:
    // where the window is.
    void sizeHints(::Window x, const OSRect& rect)
    {
        XSizeHints size{};
        size.flags = USPosition | USSize;
        size.x = rect.left;
        size.y = rect.top;
        size.width = extent(rect.Width());
        size.height = extent(rect.Height());
        XSetWMNormalHints(display, x, &size);
    }

    // Shift, Control, Alt and the mouse buttons as an event's state has
    // them before it, but for the key or button the event is about.
    void modifierState(unsigned mask, unsigned key)
    {
        static const struct { unsigned mask, key; } modifiers[] = {
            {ShiftMask, VK_SHIFT}, {ControlMask, VK_CONTROL}, {Mod1Mask, VK_MENU},
            {Button1Mask, VK_LBUTTON}, {Button2Mask, VK_MBUTTON}, {Button3Mask, VK_RBUTTON}};
        for (const auto& m : modifiers)
            if (m.key != key)
                injectKeyState(m.key, (mask & m.mask) != 0);
    }

    // Shift, Control and Alt as the server's keymap (one bit a key code) has them.
    void keymapState(const char keys[32])
    {
        bool down[3] = {};
        static const unsigned modifiers[3] = {VK_SHIFT, VK_CONTROL, VK_MENU};
        for (int code = 8; code < 256; code++) {
            if (!(keys[code / 8] & (1 << (code % 8))))
                continue;
            unsigned key = keyFromSym(XkbKeycodeToKeysym(display, static_cast<KeyCode>(code), 0, 0));
            for (int i = 0; i < 3; i++)
                down[i] = down[i] || key == modifiers[i];
        }
        for (int i = 0; i < 3; i++)
            injectKeyState(modifiers[i], down[i]);
    }

    void askFocus(WindowHandle window, Native* n)
    {
        // A window that has the focus already gets no FocusIn to wait for.
        ::Window focused;
        int revert;
        XGetInputFocus(display, &focused, &revert);
        if (focused == n->x)
            return;
        XSetInputFocus(display, n->x, RevertToParent, CurrentTime);
        focusAsked = window;
    }

    // A property of 32-bit values (CARDINAL or ATOM) of a window; empty when it has none.
    std::vector<long> cardinals(::Window x, Atom property)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<long> out;
        if (XGetWindowProperty(display, x, property, 0, 1024, False, AnyPropertyType, &type, &format, &count, &after,
                               &data) == Success
            && data && format == 32)
            out.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
        if (data)
            XFree(data);
        return out;
    }

    // Whether the window manager's _NET_WM_STATE on the window says maximized both ways.
    bool maximizedState(::Window x)
    {
        std::vector<long> states = cardinals(x, netState);
        auto has = [&](Atom a) { return std::find(states.begin(), states.end(), static_cast<long>(a)) != states.end(); };
        return has(netMaximizedVert) && has(netMaximizedHorz);
    }

    // Whether the window manager's WM_STATE on the window says Iconic (3).
    bool iconicState(::Window x)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool iconic = XGetWindowProperty(display, x, wmState, 0, 2, False, wmState, &type, &format, &count, &after,
                                         &data) == Success
            && data && format == 32 && count >= 1 && reinterpret_cast<long*>(data)[0] == IconicState;
        if (data)
            XFree(data);
        return iconic;
    }

    static unsigned extent(int size) { return size > 0 ? static_cast<unsigned>(size) : 1u; }

    // Characters beyond ISO 8859-1 become '?'; a broken sequence ends the text.
    static std::string utf8ToLatin1(const unsigned char* text, size_t length)
    {
        std::string out;
        for (size_t i = 0; i < length;) {
            unsigned char c = text[i];
            int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
            if (more < 0 || i + static_cast<size_t>(more) >= length)
                break;
            unsigned long code = more == 0 ? c : c & (0x3F >> more);
            for (int k = 1; k <= more; k++) {
                if ((text[i + k] & 0xC0) != 0x80)
                    return out;
                code = (code << 6) | (text[i + k] & 0x3F);
            }
            out += code <= 0xFF ? static_cast<char>(code) : '?';
            i += static_cast<size_t>(more) + 1;
        }
        return out;
    }

    // Asks the selection's owner for the text as the target; false when it
    // refuses or does not answer within a second.
    bool convertClipboard(Atom target, std::string& out)
    {
        XDeleteProperty(display, selectionWindow, transferAtom);
        XConvertSelection(display, clipboardAtom, target, transferAtom, selectionWindow, CurrentTime);
        XFlush(display);
        XEvent e;
        uint32_t deadline = now() + 1000;
        while (!XCheckTypedWindowEvent(display, selectionWindow, SelectionNotify, &e)) {
            int left = static_cast<int>(deadline - now());
            if (left <= 0)
                return false;
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            poll(&fd, 1, std::min(left, 20));
        }
        if (e.xselection.property == None)
            return false;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, selectionWindow, transferAtom, 0, 1 << 20, True, AnyPropertyType, &type,
                               &format, &count, &after, &data) != Success)
            return false;
        bool taken = data && format == 8 && (type == utf8Atom || type == XA_STRING);
        if (taken)
            out = type == utf8Atom ? utf8ToLatin1(data, count) : std::string(reinterpret_cast<char*>(data), count);
        if (data)
            XFree(data);
        return taken;
    }

    void selectionEvent(XEvent& e)
    {
        if (e.type == SelectionClear) {
            owning = false;
            return;
        }
        if (e.type != SelectionRequest)
            return;
        const XSelectionRequestEvent& r = e.xselectionrequest;
        XSelectionEvent answer{};
        answer.type = SelectionNotify;
        answer.display = display;
        answer.requestor = r.requestor;
        answer.selection = r.selection;
        answer.target = r.target;
        answer.time = r.time;
        // An old client names no property: the target's name serves.
        Atom property = r.property == None ? r.target : r.property;
        answer.property = None;
        if (owning && r.selection == clipboardAtom) {
            if (r.target == targetsAtom) {
                Atom offered[] = {targetsAtom, utf8Atom, XA_STRING};
                XChangeProperty(display, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<unsigned char*>(offered), 3);
                answer.property = property;
            } else if (r.target == utf8Atom || r.target == XA_STRING) {
                std::string text = r.target == utf8Atom ? latin1ToUtf8(clipboard) : clipboard;
                XChangeProperty(display, r.requestor, property, r.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
                answer.property = property;
            }
        }
        XSendEvent(display, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&answer));
        XFlush(display);
    }

    // Puts a rectangle of a window's surface (whose pixels are 32-bit words
    // of 0x00RRGGBB, as a 24-bit true-colour visual takes them) on its X window.
    void show(::Window x, cairo_surface_t* surface, const OSRect& rect)
    {
        int s = DefaultScreen(display);
        if (!surface || DefaultDepth(display, s) < 24)
            return;
        cairo_surface_flush(surface);
        int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
        OSRect r{std::max(0, rect.left), std::max(0, rect.top), std::min(width, rect.right), std::min(height, rect.bottom)};
        if (r.IsEmpty())
            return;
        XImage* image = XCreateImage(display, DefaultVisual(display, s), static_cast<unsigned>(DefaultDepth(display, s)),
                                     ZPixmap, 0, reinterpret_cast<char*>(cairo_image_surface_get_data(surface)),
                                     static_cast<unsigned>(width), static_cast<unsigned>(height), 32,
                                     cairo_image_surface_get_stride(surface));
        if (!image)
            return;
        XPutImage(display, x, DefaultGC(display, s), image, r.left, r.top, r.left, r.top,
                  static_cast<unsigned>(r.Width()), static_cast<unsigned>(r.Height()));
        image->data = nullptr;   // the surface's own
        XDestroyImage(image);
    }

    Native* native(WindowHandle window)
    {
        auto it = windows.find(window);
        return it == windows.end() ? nullptr : &it->second;
    }

    // Hands the events the display holds to the window system; true when
    // there was one. An event that posts a command (the window manager's
    // close, minimize, maximize or restore) ends the batch: the input after
    // it is taken once the command has changed the window, so that a click
    // is aimed at the window as its user saw it then, however late this
    // process reads both.
    bool readEvents()
    {
        bool any = false;
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            any = true;
            commandPosted = false;
            handle(e);
            if (commandPosted)
                break;
        }
        return any;
    }

    // A system command the window manager asked for by its own means.
    void postCommand(WindowHandle window, WParam command)
    {
        postMessage(window, WM_SYSCOMMAND, command, 0);
        commandPosted = true;
    }

    void handle(XEvent& e)
    {
        if (e.xany.window == selectionWindow) {
            selectionEvent(e);
            return;
        }
        // A new keyboard layout: keys are looked up in it from now on.
        if (e.type == MappingNotify) {
            XRefreshKeyboardMapping(&e.xmapping);
            return;
        }
        // The keys down as a window gets the focus or the pointer: the
        // releases a window manager's grab took are not seen otherwise.
        if (e.type == KeymapNotify) {
            keymapState(e.xkeymap.key_vector);
            return;
        }
        auto it = handles.find(e.xany.window);
        if (it == handles.end())
            return;
        WindowHandle window = it->second;
        switch (e.type) {
        case Expose: {
            if (Native* n = native(window))
                show(n->x, topLevelSurface(window),
                     OSRect{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width, e.xexpose.y + e.xexpose.height});
            OSRect outer = windowRect(window);
            OSPoint corner = screenToClient(window, OSPoint{outer.left + e.xexpose.x, outer.top + e.xexpose.y});
            OSRect r{corner.x, corner.y, corner.x + e.xexpose.width, corner.y + e.xexpose.height};
            invalidateRect(window, &r, true);
            break;
        }
        case KeyPress:
        case KeyRelease: {
            // The key as unshifted, but a keypad key with Num Lock on as its digit.
            KeySym sym = XLookupKeysym(&e.xkey, 0);
            if (IsKeypadKey(sym) && (e.xkey.state & Mod2Mask))
                if (KeySym digit = XLookupKeysym(&e.xkey, 1); IsKeypadKey(digit))
                    sym = digit;
            if (unsigned key = keyFromSym(sym)) {
                modifierState(e.xkey.state, key);
                injectKey(key, e.xkey.keycode, e.type == KeyPress);
            } else if (e.type == KeyPress) {
                // A Latin-1 letter of the layout's own (é): its keysym is its ISO 8859-1 code.
                KeySym typed = NoSymbol;
                char ignored[8];
                XLookupString(&e.xkey, ignored, sizeof ignored, &typed, nullptr);
                if (typed >= 0xA0 && typed <= 0xFF)
                    injectCharacter(static_cast<unsigned char>(typed));
            }
            break;
        }
        case ButtonPress:
        case ButtonRelease: {
            static const unsigned buttons[] = {0, VK_LBUTTON, VK_MBUTTON, VK_RBUTTON};
            unsigned button = e.xbutton.button <= 3 ? buttons[e.xbutton.button] : 0;
            modifierState(e.xbutton.state, button);
            // Buttons 4 and 5 are the wheel's notches away from and towards the user.
            if (e.xbutton.button == Button4 || e.xbutton.button == Button5) {
                if (e.type == ButtonPress)
                    injectMouseWheel(e.xbutton.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA, e.xbutton.x_root,
                                     e.xbutton.y_root);
                break;
            }
            if (button)
                injectMouseButton(button, e.type == ButtonPress, e.xbutton.x_root, e.xbutton.y_root);
            break;
        }
        case MotionNotify:
            injectMouseMove(e.xmotion.x_root, e.xmotion.y_root);
            break;
        case FocusIn:
            if ((focusPending && focusPending != window) || (focusAsked && focusAsked != window))
                break;
            if (focusAsked == window)
                focusAsked = nullptr;
            if (e.xfocus.mode == NotifyNormal && activeWindow() != window)
                setActiveWindow(window);
            break;
        case FocusOut: {
            if (e.xfocus.mode != NotifyNormal || e.xfocus.detail == NotifyInferior)
                break;
            ::Window focused;
            int revert;
            XGetInputFocus(display, &focused, &revert);
            if (!handles.count(focused) && activeWindow() == window)
                setActiveWindow(nullptr);
            break;
        }
        case ClientMessage:
            if (e.xclient.message_type == protocols && static_cast<Atom>(e.xclient.data.l[0]) == deleteWindow)
                postCommand(window, SC_CLOSE);
            break;
        case MapNotify:
            if (Native* n = native(window)) {
                n->mapped = true;
                // The window manager brought the icon back.
                if (n->iconic) {
                    n->iconic = false;
                    sendMessage(window, WM_SYSCOMMAND, SC_RESTORE, 0);
                }
                if (focusPending == window) {
                    focusPending = nullptr;
                    if (activeWindow() == window)
                        askFocus(window, n);
                }
            }
            break;
        case UnmapNotify:
            if (Native* n = native(window))
                n->mapped = false;
            if (focusAsked == window)
                focusAsked = nullptr;
            break;
        case ReparentNotify:
            if (Native* n = native(window))
                n->onRoot = e.xreparent.parent == root;
            break;
        case PropertyNotify:
            // Minimized by the window manager's own means (a task bar, a key).
            if (Native* n = native(window); n && e.xproperty.atom == wmState && !n->iconic && iconicState(n->x)) {
                n->iconic = true;
                postCommand(window, SC_MINIMIZE);
            }
            // Maximized or restored by the window manager's own means: the
            // window follows, and restores to where it was before the
            // manager filled the work area with it.
            if (Native* n = native(window); n && e.xproperty.atom == netState && !n->iconic) {
                // A change the server made before it took this process's
                // request is older than the request: its reading may still
                // show the state before it. A change made after it is read
                // as it stands now, whatever it shows: the window manager
                // may have granted the request and undone it since, and no
                // further change will come to say so.
                if (n->askedSerial && e.xproperty.serial < n->askedSerial)
                    break;
                n->askedSerial = 0;
                bool on = maximizedState(n->x);
                if (on != n->maximized) {
                    n->maximized = on;
                    if (on) {
                        OSRect area = workArea();
                        bool filled = n->rect.left == area.left && n->rect.top == area.top
                            && n->rect.right == area.right && n->rect.bottom == area.bottom;
                        setRestoreRect(window, filled ? n->previous : n->rect);
                    }
                    postCommand(window, on ? SC_MAXIMIZE : SC_RESTORE);
                }
            }
            break;
        case ConfigureNotify: {
            Native* n = native(window);
            if (!n || n->iconic)
                break;
            // A window manager's own notice, and a window on the root, give
            // the place on the screen; a real event of a framed window gives
            // it inside the frame.
            int x = e.xconfigure.x, y = e.xconfigure.y;
            if (!e.xconfigure.send_event && !n->onRoot) {
                ::Window child;
                XTranslateCoordinates(display, n->x, root, 0, 0, &x, &y, &child);
            }
            OSRect r{x, y, x + e.xconfigure.width, y + e.xconfigure.height};
            // Our own placements come back as they were asked, perhaps
            // behind newer ones; a window manager's change is taken over.
            auto same = [&r](const OSRect& a) {
                return a.left == r.left && a.top == r.top && a.right == r.right && a.bottom == r.bottom;
            };
            auto own = std::find_if(n->asked.begin(), n->asked.end(), same);
            if (own != n->asked.end()) {
                n->asked.erase(n->asked.begin(), own + 1);
                break;
            }
            if (r.left != n->rect.left || r.top != n->rect.top || r.Width() != n->rect.Width() || r.Height() != n->rect.Height()) {
                n->previous = n->rect;
                n->rect = r;
                takingOver = window;
                setWindowPos(window, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
                takingOver = nullptr;
            }
            break;
        }
        }
    }
};

}   // namespace

PlatformBackend* makeX11Backend()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        fprintf(stderr, "zvregclean: cannot open the X display \"%s\"\n", XDisplayName(nullptr));
        return nullptr;
    }
    return new X11Backend(display);
}
