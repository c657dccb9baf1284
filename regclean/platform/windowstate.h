// windowstate.h - what the parts of the window system share: the
// windows, classes, timers, queues, focus, caret and pointer it keeps, and
// the helpers every part uses. Only the window system's own files include it
// (and the test that breaks its invariants on purpose).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "regclean/platform/backend.h"
#include "regclean/platform/surface.h"
#include "regclean/platform/window.h"

struct OSCursorTag {
    void* native = nullptr;
    unsigned id = 0;          // a predefined pointer's id, 0 for an image
    OSPoint hotSpot;
};


namespace windowsystem {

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
    bool restoreGiven = false;    // restore holds a place given by the window manager's maximize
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

// What holds together at every message taken out (checkWindowSystem, in the
// test build):
// - the tree: every window of windows has a parent, the desktop or another
//   window of windows, whose children list it once, and every child a
//   window lists has it as its parent and is in windows;
// - the roles: the focus, the active window, the capture and the caret's
//   owner are each none or a window of windows, and the active window is a
//   top-level one;
// - the queues: posted and input each hold their messages in the order of
//   their times, and every message is for a window of windows or for none
//   (a window's messages go with it).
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
    // Top-level windows whose surface a device context drew on since it was
    // last shown (ids; one gone since is passed over): shown once, before
    // the next message is looked for, rather than at every release.
    std::set<uintptr_t> unpresented;
};
extern State* state;

struct Insets {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The boxes at the right end of a caption with a system menu, in window
// coordinates: the close box, and the minimize and maximize boxes (empty
// when the frame's style asks for neither).
struct CaptionBoxes {
    OSRect close, minimize, maximize;
};

// The vertical scroll bar's parts in window coordinates: the whole bar, its
// two arrow boxes and the thumb (empty while the range fits in a page).
struct ScrollBarParts {
    OSRect bar, up, down, thumb;
};

WindowHandle handleOf(const Window* w);
Window* find(WindowHandle handle);
Window* findId(uintptr_t id);
std::vector<uintptr_t> childIds(const Window* w);
bool isTopLevel(const Window* w);
Window* topLevelOf(Window* w);
bool within(const Window* w, const Window* ancestor);
// The width of the frame's border; the caption below it, in window coordinates (empty without one).
int borderWidth(const Window* w);
OSRect captionBar(const Window* w);
Insets frameInsets(const Window* w);
OSRect clientOf(const Window* w);
OSPoint clientOrigin(const Window* w);
OSPoint windowOrigin(const Window* w);
OSRect screenRect(const Window* w);
bool visible(const Window* w);
LParam pointParam(int x, int y);
OSRect intersect(const OSRect& a, const OSRect& b);
OSRect unite(const OSRect& a, const OSRect& b);
bool covers(const OSRect& outer, const OSRect& inner);
bool contains(const OSRect& r, int x, int y);
void invalidate(Window* w, const OSRect* rect, bool erase);
void invalidateInParent(Window* w, const OSRect& area);
void invalidateTree(Window* w);
uint32_t now();
void restack(Window* w, WindowHandle insertAfter);
void activateNextTopLevel(Window* leaving);
void sendPositionChanged(Window* w, WindowPosition& pos);
void hide(Window* w, bool notify);
void show(Window* w);
OSRect parentClient(const Window* w);
int hitTest(Window* w, OSPoint screen);
Window* childAt(Window* w, OSPoint screen);
Window* topLevelAt(OSPoint screen);
unsigned mouseKeys();
void setKey(uint8_t* keys, unsigned vk, bool down);
bool isButtonDown(unsigned m);
void queueMouse(unsigned clientMessage, unsigned nonClientMessage, bool press);
bool matches(const OSMessage& m, WindowHandle window, unsigned first, unsigned last);
bool takeInput(OSMessage& m);
Window* paintCandidate(Window* w, WindowHandle filter);
Timer* dueTimer(WindowHandle filter);
int nextTimeout();
void purgeMessages(uintptr_t id);
void sendDestroy(uintptr_t id);
void sendFinalDestroy(uintptr_t id);
void fillWith(DCHandle dc, const OSRect& r, ColorRef color);
void edgeRing(DCHandle dc, OSRect r, ColorRef topLeft, ColorRef bottomRight);
OSRect shrunk(OSRect r, int by);
void captionBoxFace(DCHandle dc, const OSRect& box);
void drawCloseBox(DCHandle dc, const OSRect& box);
CaptionBoxes captionBoxes(const Window* w);
void drawCaption(Window* w, DCHandle dc, const OSRect& bar);
ScrollBarParts scrollBarParts(const Window* w);
void raisedBox(DCHandle dc, const OSRect& r);
void drawArrow(DCHandle dc, const OSRect& box, bool up, bool enabled);
void drawScrollBar(Window* w, DCHandle dc);
int scrollCode(const Window* w, OSPoint at);
int thumbPosition(const Window* w, int thumbTop);
void trackThumb(WindowHandle window, OSPoint press);
void drawFrame(Window* w);
unsigned sizePointer(int hit);
unsigned sizeBoxCommand(const Window* w, int hit);
void frameChanged(Window* w);
// Checks what State's declaration says holds together (the test build only).
void checkWindowSystem();
// Shows what device contexts drew on the top-level windows since they were last shown.
void presentDrawn();

}   // namespace windowsystem
