// input.cpp - key state, the bell, the caret, the pointer and its images,
// the input handed in (keys, characters, the mouse, the clock) and the
// clipboard's text.
#include "regclean/platform/windowstate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace windowsystem;

// ---- keyboard ----

short keyState(int virtualKey)
{
    // Codes outside 0 to 255 read as "up", which keeps the index inside the 256-byte table; the
    // same answer is given while there is no state.
    if (!state || virtualKey < 0 || virtualKey > 255)
        return 0;
    uint8_t k = state->keys[virtualKey];
    // Bit 0x80 of the stored byte moves to the sign bit of the short, so a held key reads as
    // negative, and bit 0 passes through unchanged. A stored 0x81 gives 0x8001.
    return static_cast<short>(((k & 0x80) ? 0x8000 : 0) | (k & 1));
}

// Reads asyncKeys, which injectKey updates at the moment of input, whereas keyState reads
// state->keys, which injectKey does not write itself. The two can therefore differ while key
// messages wait in the queue. Bit 0 is not reported here.
short asyncKeyState(int virtualKey)
{
    if (!state || virtualKey < 0 || virtualKey > 255)
        return 0;
    return static_cast<short>((state->asyncKeys[virtualKey] & 0x80) ? 0x8000 : 0);
}

// The caller's array must hold 256 bytes; all of them are written even without a state, so it
// needs no clearing beforehand.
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
    // The window is looked up first, so a handle that is not found leaves the existing caret
    // alone. There is one caret for the whole state, and a new one replaces it whichever window
    // owned it.
    destroyCaret();
    state->caret.owner = w;
    state->caret.width = width > 0 ? width : 1;
    state->caret.height = height > 0 ? height : 1;
    state->caret.x = state->caret.y = 0;
    // A new caret starts hidden once, so one showCaret is needed before caretVisible can be true.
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

// Undoes one hideCaret. Hides add up: after two of them the caret returns only on the second call
// here. A null window stands for whichever window owns the caret; any other must be the owner.
bool showCaret(WindowHandle window)
{
    if (!state || !state->caret.owner || (window && find(window) != state->caret.owner))
        return false;
    // Refusing at zero keeps the count from going negative, which would make a later hideCaret
    // fail to hide the caret.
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
    // Only these ids get past this point, so an unknown id never adds an entry to systemCursors.
    switch (id) {
    case IDC_ARROW: case IDC_IBEAM: case IDC_WAIT: case IDC_CROSS: case IDC_SIZENWSE:
    case IDC_SIZENESW: case IDC_SIZEWE: case IDC_SIZENS: case IDC_SIZEALL:
        break;
    default:
        return nullptr;
    }
    auto& slot = state->systemCursors[id];
    // Each system cursor is made on first use and then kept, so repeated calls return the same
    // handle. The state owns it, and destroyCursor refuses it because it searches only
    // imageCursors.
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
            // A mask bit of 1 means transparent, with the leftmost pixel in the top bit. Rows are
            // 4 bytes, so x = 10, y = 0 sets 0x20 in byte 1. The frame and the band leave white in
            // columns 4 to 27 of rows 10 to 25.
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

// Both planes hold one bit per pixel, with rows padded to whole 16-bit words: a width of 16 takes
// 2 bytes a row, a width of 17 takes 4. The returned handle belongs to the state until
// destroyCursor.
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
            // The AND bit is decisive: where it is set the pixel becomes transparent whatever the
            // XOR bit says. Otherwise XOR picks white or black.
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
    // The arrow takes over before the native pointer is freed, so neither state->cursor nor the
    // screen is left with a destroyed cursor. The erase comes last because it deletes the object
    // that cursor points to.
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
    // The back-end is called only on a real change. The display count goes along, so changing the
    // image does not reveal a pointer hidden by showCursor.
    if (cursor != old)
        state->backend->showPointer(cursor ? cursor->native : nullptr, state->cursorCount >= 0);
    return old;
}

CursorHandle currentCursor()
{
    return state ? state->cursor : nullptr;
}

// Calls are counted, not switched: the pointer shows while the count is 0 or more, so two hides
// need two shows. The new count is returned.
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
    // Only the back-end is asked to move the pointer; state->mouse, which cursorPos reports, is
    // not written here.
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
    // Must be read before setKey changes the table, since it becomes the "was already down" bit of
    // lParam.
    bool wasDown = (state->asyncKeys[virtualKey] & 0x80) != 0;
    setKey(state->asyncKeys, virtualKey, down);
    // Without a focus window the active window gets the key, as a system key. With neither, no
    // message is queued, but the key table has already been updated.
    Window* target = state->focus ? state->focus : state->active;
    if (!target)
        return;
    // Control held together with Alt does not make a system key, because AltGr arrives as that
    // pair and is used for typing.
    bool alt = (state->asyncKeys[VK_MENU] & 0x80) != 0;
    bool control = (state->asyncKeys[VK_CONTROL] & 0x80) != 0;
    // Alt combinations, F10, the Alt key itself and keys without a focus
    // window are system keys.
    bool system = (alt && !control) || virtualKey == VK_F10 || virtualKey == VK_MENU || !state->focus;
    OSMessage m;
    m.window = handleOf(target);
    m.message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    m.wParam = virtualKey;
    // Bits 0 to 15 are the repeat count, 16 to 23 the scan code, 29 Alt, 30 previously down, 31
    // released. Scan code 0x1E without Alt gives 0x001E0001 on first press and 0xC01E0001 on
    // release.
    m.lParam = static_cast<LParam>(1u | ((scanCode & 0xFF) << 16) | (alt ? 1u << 29 : 0) | (wasDown ? 1u << 30 : 0)
                                   | (down ? 0 : 1u << 31));
    m.time = now();
    m.pt = state->mouse;
    state->input.push_back(m);
}

void injectKeyState(unsigned virtualKey, bool down)
{
    if (!state || virtualKey == 0 || virtualKey > 255)
        return;
    // Both tables change at once and no message is queued. Only bit 0x80 is touched, so the low
    // bit survives: 0x01 becomes 0x81 and then 0x01 again.
    for (uint8_t* keys : {state->asyncKeys, state->keys})
        keys[virtualKey] = static_cast<uint8_t>(down ? keys[virtualKey] | 0x80 : keys[virtualKey] & ~0x80);
}

// Characters need a focus window; unlike injectKey there is no fallback to the active one.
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
    // queueMouse is given no coordinates, so the position has to be stored before the call.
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
    // The non-client messages follow the same order as the client ones, so one offset converts
    // them: WM_LBUTTONDOWN 0x201 - 0x200 + 0xA0 = 0xA1, WM_NCLBUTTONDOWN.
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
    // A capturing window takes the wheel wherever the pointer is. Otherwise it goes to the child
    // under the pointer, not to the focus window, and is dropped over no window or a disabled
    // top-level one.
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
    // The delta is cut to 16 bits before the shift so that a negative one does not spread its sign
    // above the high word: -120 becomes 0xFF88, giving 0xFF880000 plus the key flags.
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
    // A negative length means text ends at its NUL; otherwise exactly length bytes are taken. Null
    // text stores an empty string, whatever the length.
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
    // The back-end's clipboard comes first, and an empty text from it counts as none. The state's
    // own copy answers only when that read fails, and then even an empty text returns true if
    // setClipboardText stored it.
    if (state->backend->readClipboard(out))
        return !out.empty();
    out = state->clipboard;
    return state->clipboardHeld;
}
