// window.h - the window system the framework is written against: window
// classes and procedures, the window tree and its geometry, the message
// queue, default processing, timers, focus, capture, activation, the paint
// cycle, key state, carets and cursors. Message, style and key numbers are
// the ones the framework's code tests. Everything runs on one thread.
//
// Two back-ends carry it: a null back-end (a fixed virtual screen, input
// handed in through the inject functions, a clock that only moves when
// asked or when a wait has nothing but timers to wait for) and an X11
// back-end (one X window per top-level window).
#pragma once

#include <cstdint>
#include <string>

struct OSWindowTag;
using WindowHandle = OSWindowTag*;     // opaque; never reused after destruction
struct OSCursorTag;
using CursorHandle = OSCursorTag*;
struct OSDeviceContext;
using DCHandle = OSDeviceContext*;
struct OSIconTag;
using IconHandle = OSIconTag*;

using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;
using WindowProc = LResult (*)(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
using TimerProc = void (*)(WindowHandle window, unsigned message, uintptr_t id, uint32_t time);

struct OSPoint {
    int32_t x = 0, y = 0;
};
// Right and bottom are exclusive.
struct OSRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
};
struct OSMessage {
    WindowHandle window = nullptr;
    unsigned message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    uint32_t time = 0;
    OSPoint pt;
};
// lParam of WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED.
struct WindowPosition {
    WindowHandle window = nullptr;
    WindowHandle insertAfter = nullptr;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    unsigned flags = 0;
};
struct PaintInfo {
    DCHandle dc = nullptr;
    bool erase = false;       // the background still needs erasing
    OSRect paint;             // client coordinates
};

// ---- numbers ----
enum : unsigned {
    WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
    WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A,
    WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_GETTEXTLENGTH = 0x000E,
    WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUERYENDSESSION = 0x0011, WM_QUIT = 0x0012,
    WM_ERASEBKGND = 0x0014, WM_SHOWWINDOW = 0x0018, WM_ACTIVATEAPP = 0x001C, WM_SETCURSOR = 0x0020,
    WM_MOUSEACTIVATE = 0x0021, WM_WINDOWPOSCHANGING = 0x0046, WM_WINDOWPOSCHANGED = 0x0047,
    WM_NCDESTROY = 0x0082, WM_NCHITTEST = 0x0084, WM_NCPAINT = 0x0085, WM_NCACTIVATE = 0x0086,
    WM_NCMOUSEMOVE = 0x00A0, WM_NCLBUTTONDOWN = 0x00A1, WM_NCLBUTTONUP = 0x00A2, WM_NCLBUTTONDBLCLK = 0x00A3,
    WM_NCRBUTTONDOWN = 0x00A4, WM_NCRBUTTONUP = 0x00A5, WM_NCRBUTTONDBLCLK = 0x00A6,
    WM_NCMBUTTONDOWN = 0x00A7, WM_NCMBUTTONUP = 0x00A8, WM_NCMBUTTONDBLCLK = 0x00A9,
    WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_DEADCHAR = 0x0103,
    WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106,
    WM_COMMAND = 0x0111, WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115,
    WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208, WM_MBUTTONDBLCLK = 0x0209, WM_MOUSEWHEEL = 0x020A,
    WM_CAPTURECHANGED = 0x0215,
    WM_SETFONT = 0x0030, WM_GETFONT = 0x0031, WM_DRAWITEM = 0x002B, WM_MEASUREITEM = 0x002C,
    WM_CTLCOLORMSGBOX = 0x0132, WM_CTLCOLOREDIT = 0x0133, WM_CTLCOLORLISTBOX = 0x0134, WM_CTLCOLORBTN = 0x0135,
    WM_CTLCOLORDLG = 0x0136, WM_CTLCOLORSCROLLBAR = 0x0137, WM_CTLCOLORSTATIC = 0x0138,
    WM_GETICON = 0x007F, WM_SETICON = 0x0080, WM_QUERYDRAGICON = 0x0037,
    WM_MDIACTIVATE = 0x0222,
};
// WM_CTLCOLORMSGBOX to WM_CTLCOLORSTATIC: a control asks its parent for its colours.
constexpr bool isControlColorMessage(unsigned message)
{
    return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC;
}
// WM_SETICON and WM_GETICON: which of a window's two icons (lParam the
// icon handle; the answer the previous one).
enum { ICON_SMALL = 0, ICON_BIG = 1 };
// The "BUTTON" class: styles (the low four bits are the kind), messages,
// states and the notification it sends its parent in WM_COMMAND.
enum : uint32_t {
    BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3, BS_RADIOBUTTON = 0x4,
    BS_AUTORADIOBUTTON = 0x9, BS_OWNERDRAW = 0xB, BS_TYPEMASK = 0xF,
};
enum : unsigned { BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_GETSTATE = 0x00F2, BM_SETSTATE = 0x00F3,
                  BM_SETSTYLE = 0x00F4, BM_CLICK = 0x00F5 };
constexpr unsigned BST_UNCHECKED = 0, BST_CHECKED = 1, BST_PUSHED = 4, BST_FOCUS = 8;
enum : unsigned { BN_CLICKED = 0 };
// WM_DRAWITEM: lParam points at the record; the control is drawn on its
// context, inside its rectangle (client coordinates of the control).
enum : unsigned { ODT_BUTTON = 4 };
enum : unsigned { ODA_DRAWENTIRE = 1, ODA_SELECT = 2, ODA_FOCUS = 4 };
constexpr unsigned ODS_SELECTED = 0x01, ODS_GRAYED = 0x02, ODS_DISABLED = 0x04, ODS_CHECKED = 0x08, ODS_FOCUS = 0x10;
struct DrawItemStruct {
    unsigned ctlType = 0, ctlID = 0, itemID = 0, itemAction = 0, itemState = 0;
    WindowHandle hwndItem = nullptr;
    DCHandle hDC = nullptr;
    OSRect rcItem;
    uintptr_t itemData = 0;
};
// Messages of the edit control, the clipboard, control colours and menus.
enum : unsigned {
    WM_INITMENUPOPUP = 0x0117, WM_MENUSELECT = 0x011F, WM_ENTERIDLE = 0x0121, WM_ENTERMENULOOP = 0x0211,
    WM_EXITMENULOOP = 0x0212,
    WM_CUT = 0x0300, WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303,
    EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_SCROLLCARET = 0x00B7, EM_GETLINECOUNT = 0x00BA,
    EM_LINEINDEX = 0x00BB, EM_LINELENGTH = 0x00C1, EM_REPLACESEL = 0x00C2, EM_LIMITTEXT = 0x00C5,
    EM_LINEFROMCHAR = 0x00C9, EM_GETFIRSTVISIBLELINE = 0x00CE, EM_SETREADONLY = 0x00CF,
};
// Edit styles (the low word of the window style) and notifications (the
// high word of WM_COMMAND's wParam, sent to the parent).
enum : uint32_t {
    ES_LEFT = 0x0000, ES_CENTER = 0x0001, ES_RIGHT = 0x0002, ES_MULTILINE = 0x0004, ES_AUTOVSCROLL = 0x0040,
    ES_AUTOHSCROLL = 0x0080, ES_READONLY = 0x0800, ES_WANTRETURN = 0x1000,
};
enum : unsigned { EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_MAXTEXT = 0x0501 };
// Window styles and extended styles.
enum : uint32_t {
    WS_OVERLAPPED = 0, WS_POPUP = 0x80000000u, WS_CHILD = 0x40000000u, WS_MINIMIZE = 0x20000000u,
    WS_VISIBLE = 0x10000000u, WS_DISABLED = 0x08000000u, WS_CLIPSIBLINGS = 0x04000000u,
    WS_CLIPCHILDREN = 0x02000000u, WS_MAXIMIZE = 0x01000000u, WS_CAPTION = 0x00C00000u,
    WS_BORDER = 0x00800000u, WS_DLGFRAME = 0x00400000u, WS_VSCROLL = 0x00200000u,
    WS_HSCROLL = 0x00100000u, WS_SYSMENU = 0x00080000u, WS_THICKFRAME = 0x00040000u,
    WS_MINIMIZEBOX = 0x00020000u, WS_MAXIMIZEBOX = 0x00010000u, WS_TABSTOP = 0x00010000u,
    WS_EX_DLGMODALFRAME = 0x0001, WS_EX_NOPARENTNOTIFY = 0x0004, WS_EX_TOPMOST = 0x0008, WS_EX_TRANSPARENT = 0x0020,
    WS_EX_CLIENTEDGE = 0x0200,
};
// Class style: the class's windows get double clicks.
constexpr unsigned CS_DBLCLKS = 0x0008;
// showWindow commands.
enum { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_SHOWNOACTIVATE = 4,
       SW_SHOW = 5, SW_SHOWNA = 8, SW_RESTORE = 9 };
// setWindowPos flags; the two placements for insertAfter besides a sibling.
enum : unsigned {
    SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004, SWP_NOREDRAW = 0x0008,
    SWP_NOACTIVATE = 0x0010, SWP_SHOWWINDOW = 0x0040, SWP_HIDEWINDOW = 0x0080,
    SWP_NOOWNERZORDER = 0x0200, SWP_NOSENDCHANGING = 0x0400,
};
extern const WindowHandle WINDOW_TOP;      // null: the top of the z-order
extern const WindowHandle WINDOW_BOTTOM;
// Window words.
enum { GWL_WNDPROC = -4, GWL_ID = -12, GWL_STYLE = -16, GWL_EXSTYLE = -20, GWL_USERDATA = -21 };
enum { GCL_WNDPROC = -24 };
// WM_ACTIVATE states, WM_MOUSEACTIVATE answers, WM_SIZE kinds.
enum { WA_INACTIVE = 0, WA_ACTIVE = 1, WA_CLICKACTIVE = 2 };
enum { MA_ACTIVATE = 1, MA_ACTIVATEANDEAT = 2, MA_NOACTIVATE = 3, MA_NOACTIVATEANDEAT = 4 };
enum { SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2 };
// Hit-test codes.
enum { HTERROR = -2, HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTSYSMENU = 3, HTHSCROLL = 6, HTVSCROLL = 7,
       HTMINBUTTON = 8, HTMAXBUTTON = 9, HTLEFT = 10, HTRIGHT = 11, HTTOP = 12, HTTOPLEFT = 13,
       HTTOPRIGHT = 14, HTBOTTOM = 15, HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17, HTBORDER = 18, HTCLOSE = 20 };
// System commands.
enum : unsigned { SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
                  SC_CLOSE = 0xF060, SC_MOUSEMENU = 0xF090, SC_KEYMENU = 0xF100, SC_RESTORE = 0xF120 };
// Mouse-message key bits.
enum : unsigned { MK_LBUTTON = 0x01, MK_RBUTTON = 0x02, MK_SHIFT = 0x04, MK_CONTROL = 0x08, MK_MBUTTON = 0x10 };
// peekMessage removal.
enum : unsigned { PM_NOREMOVE = 0, PM_REMOVE = 1 };
// redrawWindow flags.
enum : unsigned { RDW_INVALIDATE = 0x0001, RDW_ERASE = 0x0004, RDW_VALIDATE = 0x0008, RDW_NOERASE = 0x0020,
                  RDW_ALLCHILDREN = 0x0080, RDW_UPDATENOW = 0x0100 };
// Virtual-key codes.
enum : unsigned {
    VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_MBUTTON = 0x04, VK_BACK = 0x08, VK_TAB = 0x09,
    VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_PAUSE = 0x13,
    VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
    VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
    VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A, VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70, VK_F4 = 0x73, VK_F10 = 0x79,
    VK_F12 = 0x7B, VK_NUMLOCK = 0x90, VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB, VK_OEM_COMMA = 0xBC,
    VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF, VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB,
    VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
};
// The system's predefined pointers.
enum : unsigned { IDC_ARROW = 32512, IDC_IBEAM = 32513, IDC_WAIT = 32514, IDC_CROSS = 32515,
                  IDC_SIZENWSE = 32642, IDC_SIZENESW = 32643, IDC_SIZEWE = 32644, IDC_SIZENS = 32645,
                  IDC_SIZEALL = 32646 };
// getSystemMetrics.
enum { SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CYCAPTION = 4, SM_CXBORDER = 5, SM_CYBORDER = 6,
       SM_CXDLGFRAME = 7, SM_CYDLGFRAME = 8, SM_CXFRAME = 32, SM_CYFRAME = 33, SM_CXDOUBLECLK = 36,
       SM_CYDOUBLECLK = 37, SM_CXEDGE = 45, SM_CYEDGE = 46, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3,
       SM_SWAPBUTTON = 23, SM_CXICON = 11, SM_CYICON = 12, SM_CXCURSOR = 13, SM_CYCURSOR = 14,
       SM_CXSMICON = 49, SM_CYSMICON = 50 };

// ---- the platform's life ----
enum class Backend { Null, X11 };
// Opens the back-end; false (with the reason on standard error) when the
// X server cannot be reached. Opening again while open answers false.
bool openPlatform(Backend backend);
// Registers the system's own classes ("BUTTON"); openPlatform calls it.
void registerSystemButtonClass();
// Destroys every window left, the cursors and timers, and closes the back-end.
void closePlatform();
Backend platformBackend();
// GetVersionExA: major and minor version and the platform id (0 Win32s,
// 1 the Windows 95 family, 2 the NT family). This platform answers as the
// NT family, version 4.0, whose look the layer draws.
struct OSVersionInfo {
    int major = 0, minor = 0, platformId = 0;
};
OSVersionInfo osVersion();

// ---- window classes ----
// Class names compare without regard to case. False when the name is taken.
// The class icon is what the caption of a window that was given none shows.
bool registerClass(const char* name, unsigned style, WindowProc procedure, CursorHandle cursor,
                   IconHandle icon = nullptr);
// False while a window of the class exists, or when there is no such class.
bool unregisterClass(const char* name);
LResult defWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
// Default processing of an MDI frame window and of an MDI child window:
// that of any window (no window of the framework is an MDI client).
LResult defFrameProc(WindowHandle window, WindowHandle mdiClient, unsigned message, WParam wParam, LParam lParam);
LResult defMDIChildProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
LResult callWindowProc(WindowProc procedure, WindowHandle window, unsigned message, WParam wParam, LParam lParam);

// ---- windows ----
// The window starts with the class's procedure; WM_CREATE is sent to it.
// Null for an unknown class or a parent that is no window. A window without
// WS_CHILD is top-level; its parent argument is its owner.
WindowHandle createWindow(uint32_t exStyle, const char* className, const char* text, uint32_t style,
                          int x, int y, int width, int height, WindowHandle parent, intptr_t id);
bool destroyWindow(WindowHandle window);
bool isWindow(WindowHandle window);
WindowHandle desktopWindow();
WindowHandle parentWindow(WindowHandle window);     // null for a top-level window
WindowHandle ownerWindow(WindowHandle window);
// First child (or top-level window) in z-order, and the next sibling below.
WindowHandle firstChild(WindowHandle parent);       // null parent: the top-level windows
WindowHandle nextSibling(WindowHandle window);
bool isChild(WindowHandle parent, WindowHandle window);
intptr_t windowLong(WindowHandle window, int index);
intptr_t setWindowLong(WindowHandle window, int index, intptr_t value);   // answers the old value
intptr_t classLong(WindowHandle window, int index);
std::string className(WindowHandle window);

bool showWindow(WindowHandle window, int command);   // answers whether it was visible
// The place the next maximize of a top-level window keeps to restore it
// to, where the window manager maximized it and moved it already.
void setRestoreRect(WindowHandle window, const OSRect& rect);
bool isWindowVisible(WindowHandle window);           // it and every ancestor
bool enableWindow(WindowHandle window, bool enable); // answers whether it was disabled
bool isWindowEnabled(WindowHandle window);
bool setWindowPos(WindowHandle window, WindowHandle insertAfter, int x, int y, int cx, int cy, unsigned flags);
bool moveWindow(WindowHandle window, int x, int y, int width, int height, bool repaint);
bool setWindowText(WindowHandle window, const char* text);
int windowText(WindowHandle window, char* buffer, int size);
int windowTextLength(WindowHandle window);

// Geometry: the window rectangle in screen coordinates, the client
// rectangle from 0,0; mapping between windows (null: the screen).
OSRect windowRect(WindowHandle window);
OSRect clientRect(WindowHandle window);
OSPoint clientToScreen(WindowHandle window, OSPoint point);
OSPoint screenToClient(WindowHandle window, OSPoint point);
void mapWindowPoints(WindowHandle from, WindowHandle to, OSPoint* points, int count);
// The deepest visible, enabled window under a screen point; null over no window.
WindowHandle windowFromPoint(OSPoint point);
int systemMetric(int index);

// ---- the vertical scroll bar ----
// A window with WS_VSCROLL shows a scroll bar right of its client area:
// arrows at both ends, and a thumb of the page's size at the position while
// the range holds more than a page. A click on an arrow sends the window
// WM_VSCROLL with SB_LINEUP or SB_LINEDOWN, above or below the thumb
// SB_PAGEUP or SB_PAGEDOWN.
enum { WHEEL_DELTA = 120 };
enum { SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5,
       SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8 };
struct ScrollInfo {
    int minimum = 0, maximum = 0;   // the range, both ends included
    int page = 0;                   // how much of the range shows at once
    int position = 0;
};
// Shows or hides the bar (WS_VSCROLL); the client area changes with it and
// the window hears WM_WINDOWPOSCHANGED. False for no window.
bool showScrollBar(WindowHandle window, bool show);
// Sets the bar's values (the position kept between the minimum and
// maximum − page + 1) and redraws it; answers the position.
int setScrollInfo(WindowHandle window, const ScrollInfo& info);
bool scrollInfo(WindowHandle window, ScrollInfo* info);

// ---- messages ----
LResult sendMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
// A null window posts to the thread. False for a window that is gone.
bool postMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam);
void postQuitMessage(int exitCode);
// Window filter (null: any) and message range (0, 0: any). Order: posted
// messages, the quit message, input, WM_PAINT, WM_TIMER.
bool peekMessage(OSMessage* message, WindowHandle window, unsigned first, unsigned last, unsigned remove);
// Waits; 0 for WM_QUIT, else 1.
int getMessage(OSMessage* message, WindowHandle window, unsigned first, unsigned last);
bool waitMessage();
LResult dispatchMessage(const OSMessage* message);
// Posts WM_CHAR (WM_SYSCHAR) for a key down that makes a character.
bool translateMessage(const OSMessage* message);
uint32_t tickCount();

// ---- timers ----
// With a window the id is the caller's (an existing one restarts); without
// one a fresh id is answered. 0 on failure.
uintptr_t setTimer(WindowHandle window, uintptr_t id, unsigned milliseconds, TimerProc procedure);
bool killTimer(WindowHandle window, uintptr_t id);

// ---- focus, activation, capture ----
WindowHandle setFocus(WindowHandle window);          // answers the previous focus
WindowHandle focusWindow();
WindowHandle setActiveWindow(WindowHandle window);   // the desktop or null: none active
WindowHandle activeWindow();
WindowHandle setCapture(WindowHandle window);
bool releaseCapture();
WindowHandle captureWindow();

// ---- painting ----
bool invalidateRect(WindowHandle window, const OSRect* rect, bool erase);
bool validateRect(WindowHandle window, const OSRect* rect);
bool updateRect(WindowHandle window, OSRect* rect);  // false when nothing is invalid
bool redrawWindow(WindowHandle window, const OSRect* rect, unsigned flags);
bool updateWindow(WindowHandle window);
DCHandle beginPaint(WindowHandle window, PaintInfo* info);
void endPaint(WindowHandle window, const PaintInfo* info);
// A context of the window's client area; null: of the whole screen.
DCHandle windowDC(WindowHandle window);
// A context of the whole window, frame and caption included (origin at the
// window's top-left corner); freed by releaseDC.
DCHandle windowFrameDC(WindowHandle window);
void releaseDC(WindowHandle window, DCHandle dc);
WindowHandle dcWindow(DCHandle dc);

// ---- keyboard ----
short keyState(int virtualKey);          // as of the last key message taken from the queue
short asyncKeyState(int virtualKey);     // as of the last input
void keyboardState(uint8_t state[256]);
// The character of a key (US layout) for the given key state: 0 or 1 characters.
int toAscii(unsigned virtualKey, unsigned scanCode, const uint8_t state[256], char* out);
// Kind 2: the unshifted character of a key (upper-case letters), 0 when none.
unsigned mapVirtualKey(unsigned code, unsigned kind);
void messageBeep();

// ---- caret (one per thread) ----
bool createCaret(WindowHandle window, int width, int height);   // hidden once
bool destroyCaret();
bool showCaret(WindowHandle window);     // null: the caret's own window
bool hideCaret(WindowHandle window);
bool setCaretPos(int x, int y);
OSPoint caretPos();
WindowHandle caretWindow();
bool caretVisible();

// ---- pointer ----
CursorHandle loadCursor(unsigned id);    // a predefined pointer, shared
// The standard application icon (32 x 32), shared; null for another id.
enum : unsigned { IDI_APPLICATION = 32512 };
IconHandle loadIcon(unsigned id);
// Two planes of bits, most significant first, each row padded to 16 bits:
// a set and-bit leaves the screen (transparent), else the exclusive-or bit
// gives white (set) or black.
CursorHandle createCursor(int hotX, int hotY, int width, int height, const uint8_t* andPlane, const uint8_t* xorPlane);
bool destroyCursor(CursorHandle cursor); // false for a predefined pointer
OSPoint cursorHotSpot(CursorHandle cursor);
CursorHandle setCursor(CursorHandle cursor);
CursorHandle currentCursor();
int showCursor(bool show);               // the display count; shown while >= 0
bool setCursorPos(int x, int y);
OSPoint cursorPos();

// ---- clipboard ----
// The text on the clipboard: the X selection CLIPBOARD on an X server, a
// copy inside the process on the null back-end. Texts are the ANSI code
// page's bytes (ISO 8859-1 on the X selection).
bool setClipboardText(const char* text, int length);
// False (and out empty) when the clipboard holds no text.
bool clipboardText(std::string& out);

// ---- menus ----
struct OSMenuTag;
using MenuHandle = OSMenuTag*;     // never a window handle
enum : unsigned {
    MF_STRING = 0x0000, MF_BYCOMMAND = 0x0000, MF_GRAYED = 0x0001, MF_DISABLED = 0x0002,
    MF_CHECKED = 0x0008, MF_POPUP = 0x0010, MF_BYPOSITION = 0x0400, MF_SEPARATOR = 0x0800,
    MF_HILITE = 0x0080, MF_SYSMENU = 0x2000,
};
// WM_ENTERIDLE's wParam while a menu waits for input.
enum : unsigned { MSGF_MENU = 2 };
// trackPopupMenu flags.
enum : unsigned { TPM_LEFTBUTTON = 0x0000, TPM_RIGHTBUTTON = 0x0002, TPM_NONOTIFY = 0x0080, TPM_RETURNCMD = 0x0100 };
MenuHandle createPopupMenu();
bool destroyMenu(MenuHandle menu);
bool isMenu(MenuHandle menu);
// An item at the end: a text with '&' before its mnemonic and a command id,
// or a separator. A sub-menu (MF_POPUP) is refused: menus here hold none.
bool appendMenu(MenuHandle menu, unsigned flags, uintptr_t id, const char* text);
// Removes an item by command (or MF_BYPOSITION).
bool deleteMenu(MenuHandle menu, unsigned item, unsigned flags);
int menuItemCount(MenuHandle menu);
// The command id of an item by position; -1 for no item.
int menuItemID(MenuHandle menu, int position);
// MF_GRAYED or 0 by command (or MF_BYPOSITION); answers the old state, -1 when there is no such item.
int enableMenuItem(MenuHandle menu, unsigned item, unsigned flags);
// The state bits (MF_GRAYED, MF_CHECKED, MF_SEPARATOR) of an item; -1 when there is none.
int menuState(MenuHandle menu, unsigned item, unsigned flags);
// The menu's item text without the '&'.
std::string menuItemText(MenuHandle menu, int position);
// A top-level window's system menu (Restore, Move, Size, Minimize,
// Maximize, Close); revert puts the standard items back and answers null.
MenuHandle systemMenu(WindowHandle window, bool revert);
// Shows the menu at a screen point and runs the menu loop: arrows, Home,
// End, mnemonics, Enter and Escape choose from the keyboard, a release over
// an item picks it, a press outside dismisses it. The owner gets
// WM_INITMENUPOPUP and WM_MENUSELECT as the choice moves, then the pick
// posted as WM_COMMAND (WM_SYSCOMMAND for its system menu). With
// TPM_RETURNCMD the pick is answered instead (0: none). Whenever the loop
// finds no input it sends the owner WM_ENTERIDLE (MSGF_MENU, the menu's
// window); on the null back-end a loop that then still has no input ends.
int trackPopupMenu(MenuHandle menu, unsigned flags, int x, int y, WindowHandle owner);
// The window of the menu being tracked, null when none.
WindowHandle menuWindow();

// ---- input from the back-ends (and, with the null back-end, from tests) ----
// A key went down or up; scanCode as the keyboard reports it.
void injectKey(unsigned virtualKey, unsigned scanCode, bool down);
// The display's word on whether a key or button is down where its press or
// release went elsewhere (to a window manager's grab): the key state is
// set to it, with no message and no toggle.
void injectKeyState(unsigned virtualKey, bool down);
// The pointer moved to a screen point; a button (VK_LBUTTON, VK_RBUTTON,
// VK_MBUTTON) went down or up there.
// A character typed by a key that has no virtual-key code (a letter such
// as é on the keyboard's own layout): WM_CHAR of its ISO 8859-1 byte to the
// focus window.
void injectCharacter(unsigned char character);
void injectMouseMove(int x, int y);
void injectMouseButton(unsigned button, bool down, int x, int y);
// A turn of the mouse wheel at a screen point: WHEEL_DELTA a notch, away
// from the user positive. WM_MOUSEWHEEL goes to the window under the
// pointer; default processing hands it to the parent.
void injectMouseWheel(int delta, int x, int y);
// The null back-end's clock; moving it lets timers fall due.
void advanceClock(unsigned milliseconds);
// How often the bell rang (the null back-end counts it).
int bellCount();
