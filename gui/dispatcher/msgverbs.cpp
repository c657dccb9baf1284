// msgverbs.cpp - the MSG keyboard verbs.
//
// Keys are made as the Windows keyboard-event function makes them: a
// virtual key with flags (1 extended, 2 key up). Their stand-in is the X
// server's XTest extension, on the toolkit's own connection, which sends
// them to the window that has the keyboard; typed characters take the
// virtual key and shift state of a US layout, as VkKeyScan answers them.
// "kb" answers 0 only when every key it pressed reached a window of this
// process: the X server routes a faked key as it takes the request, so once
// a round trip has answered, each key it gave this process waits in the
// connection, and the toolkit's next round of events counts it.
#include "gui/dispatcher/msgverbs.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "core/basic.h"
#include "core/common.h"
#include "core/errors.h"
#include "gui/windows/mainframe.h"
#include "gui/toolkit/wxtext.h"
#include "link/dllcalls.h"

// Last: the X headers' macros (None, Status, True) reach no other header.
#include <gtk/gtk.h>
#include <gdk/gdkx.h>
#include <X11/extensions/XI2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

int32_t keySleepTime = 200000;
KeyEventSink keyEventSink = nullptr;

namespace {

enum { KEY_EXTENDED = 1, KEY_UP = 2 };

// Key presses the running "kb" verb gave the X server, and those the server
// delivered to this process meanwhile (as core events, or as the input
// extension's when the toolkit asked for those).
int keyPressesSent = 0;
int keyPressesDelivered = 0;
int inputExtensionOpcode = -1;
// Rounds of 10 ms given to the delivered keys to be counted after the round
// trip, for a server that routes faked keys later than it answers.
constexpr int DELIVERY_ROUNDS = 20;
enum { VK_SHIFT = 16, VK_CONTROL = 17, VK_MENU = 18 };
// Shift states of a typed character.
enum { STATE_SHIFT = 1, STATE_CONTROL = 2, STATE_ALT = 4 };

// A plain group holds at most this many characters; a name from "|" to "|"
// fewer than this many.
constexpr int GROUP_LIMIT = 1023;
constexpr int NAME_LIMIT = 18;

struct KeyName {
    const char* name;
    int virtualKey;
    int flags;
};
const KeyName keyNameTable[] = {
    {"|TAB|", 9, 0}, {"|RET|", 13, 0}, {"|CLR|", 12, 0}, {"|ESC|", 27, 0},
    {"|BACK|", 8, 0}, {"|DEL|", 46, 0}, {"|INS|", 45, 0}, {"|HELP|", 47, 0},
    {"|LEFT|", 37, 0}, {"|RIGHT|", 39, 0}, {"|UP|", 38, 0}, {"|DOWN|", 40, 0},
    {"|PGUP|", 33, 0}, {"|PGDN|", 34, 0}, {"|HOME|", 36, 0}, {"|END|", 35, 0}, {"|SPACE|", 32, 0},
    {"|SEL|", 41, 0}, {"|PRINT|", 42, 0}, {"|EXEC|", 43, 0}, {"|SNAP|", 44, 0},
    {"|F1|", 112, 0}, {"|F2|", 113, 0}, {"|F3|", 114, 0}, {"|F4|", 115, 0}, {"|F5|", 116, 0}, {"|F6|", 117, 0},
    {"|F7|", 118, 0}, {"|F8|", 119, 0}, {"|F9|", 120, 0}, {"|F10|", 121, 0}, {"|F11|", 122, 0}, {"|F12|", 123, 0},
    {"|LWIN|", 91, 0}, {"|RWIN|", 92, 0}, {"|APPS|", 93, 0},
    {"|NUM0|", 96, 0}, {"|NUM1|", 97, 0}, {"|NUM2|", 98, 0}, {"|NUM3|", 99, 0}, {"|NUM4|", 100, 0},
    {"|NUM5|", 101, 0}, {"|NUM6|", 102, 0}, {"|NUM7|", 103, 0}, {"|NUM8|", 104, 0}, {"|NUM9|", 105, 0},
    {"|NUM*|", 106, 0}, {"|NUM+|", 107, 0}, {"|NUM,|", 108, 0}, {"|NUM-|", 109, 0}, {"|NUM#|", 110, 0},
    {"|NUM/|", 111, 0},
    {"|ALT+|", VK_MENU, 0}, {"|ALT-|", VK_MENU, KEY_UP}, {"|ALTL+|", VK_MENU, 0}, {"|ALTL-|", VK_MENU, KEY_UP},
    {"|ALTR+|", VK_MENU, KEY_EXTENDED}, {"|ALTR-|", VK_MENU, KEY_EXTENDED | KEY_UP},
    {"|CTRL+|", VK_CONTROL, 0}, {"|CTRL-|", VK_CONTROL, KEY_UP}, {"|CTRLL+|", VK_CONTROL, 0},
    {"|CTRLL-|", VK_CONTROL, KEY_UP}, {"|CTRLR+|", VK_CONTROL, KEY_EXTENDED},
    {"|CTRLR-|", VK_CONTROL, KEY_EXTENDED | KEY_UP},
    {"|SHIFT+|", VK_SHIFT, 0}, {"|SHIFT-|", VK_SHIFT, KEY_UP}, {"|SHIFTL+|", VK_SHIFT, 0},
    {"|SHIFTL-|", VK_SHIFT, KEY_UP}, {"|SHIFTR+|", VK_SHIFT, KEY_EXTENDED},
    {"|SHIFTR-|", VK_SHIFT, KEY_EXTENDED | KEY_UP},
};
static_assert(sizeof keyNameTable / sizeof keyNameTable[0] == 70, "the key-name table has 70 rows");

// The punctuation keys of a US layout: their virtual keys, the character
// each gives alone and with SHIFT.
struct PunctuationKey {
    int virtualKey;
    char plain;
    char shifted;
};
const PunctuationKey punctuationKeys[] = {
    {0xBA, ';', ':'}, {0xBB, '=', '+'}, {0xBC, ',', '<'}, {0xBD, '-', '_'}, {0xBE, '.', '>'},
    {0xBF, '/', '?'}, {0xC0, '`', '~'}, {0xDB, '[', '{'}, {0xDC, '\\', '|'}, {0xDD, ']', '}'},
    {0xDE, '\'', '"'},
};
const char shiftedDigits[] = ")!@#$%^&*(";

// VkKeyScan: the virtual key of a character in the low byte and its shift
// state in the next, or -1 for a character no key gives.
int vkKeyScan(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 'A';
    if (c >= 'A' && c <= 'Z')
        return c | STATE_SHIFT << 8;
    if (c >= '0' && c <= '9')
        return c;
    if (const char* digit = c ? strchr(shiftedDigits, c) : nullptr)
        return ('0' + static_cast<int>(digit - shiftedDigits)) | STATE_SHIFT << 8;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\b' || c == 27)
        return c;
    if (c >= 1 && c <= 26)
        return (c - 1 + 'A') | STATE_CONTROL << 8;
    for (const PunctuationKey& key : punctuationKeys) {
        if (c == static_cast<unsigned char>(key.plain))
            return key.virtualKey;
        if (c == static_cast<unsigned char>(key.shifted))
            return key.virtualKey | STATE_SHIFT << 8;
    }
    return -1;
}

// The X key symbol of a virtual key (the extended flag picks the right-hand
// modifier); 0 for none.
KeySym keySymOf(int virtualKey, int flags)
{
    static const struct {
        int virtualKey;
        KeySym sym;
    } keys[] = {
        {8, XK_BackSpace}, {9, XK_Tab}, {12, XK_Clear}, {13, XK_Return}, {27, XK_Escape}, {32, XK_space},
        {33, XK_Page_Up}, {34, XK_Page_Down}, {35, XK_End}, {36, XK_Home}, {37, XK_Left}, {38, XK_Up},
        {39, XK_Right}, {40, XK_Down}, {41, XK_Select}, {42, XK_Print}, {43, XK_Execute}, {44, XK_Print},
        {45, XK_Insert}, {46, XK_Delete}, {47, XK_Help}, {91, XK_Super_L}, {92, XK_Super_R}, {93, XK_Menu},
        {106, XK_KP_Multiply}, {107, XK_KP_Add}, {108, XK_KP_Separator}, {109, XK_KP_Subtract},
        {110, XK_KP_Decimal}, {111, XK_KP_Divide},
    };
    const bool right = flags & KEY_EXTENDED;
    switch (virtualKey) {
    case VK_SHIFT: return right ? XK_Shift_R : XK_Shift_L;
    case VK_CONTROL: return right ? XK_Control_R : XK_Control_L;
    case VK_MENU: return right ? XK_Alt_R : XK_Alt_L;
    default: break;
    }
    for (const auto& k : keys)
        if (k.virtualKey == virtualKey)
            return k.sym;
    if (BETWEEN(96, 105, virtualKey))
        return XK_KP_0 + static_cast<KeySym>(virtualKey - 96);
    if (BETWEEN(112, 123, virtualKey))
        return XK_F1 + static_cast<KeySym>(virtualKey - 112);
    if (BETWEEN('0', '9', virtualKey))
        return static_cast<KeySym>(virtualKey);
    if (BETWEEN('A', 'Z', virtualKey))
        return static_cast<KeySym>(virtualKey - 'A' + 'a');
    for (const PunctuationKey& key : punctuationKeys)
        if (key.virtualKey == virtualKey)
            return static_cast<KeySym>(static_cast<unsigned char>(key.plain));
    return 0;
}

// The X connection of the toolkit's display, or none when it is no X display.
Display* xDisplay()
{
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}

// keybd_event. The key goes to the X server at once, with no pause and no
// round of events: the window takes the keys when its events are next
// served.
void keyboardEvent(int virtualKey, int flags)
{
    if (keyEventSink) {
        keyEventSink(virtualKey, flags);
        return;
    }
    Display* display = xDisplay();
    KeySym sym = keySymOf(virtualKey, flags);
    if (!display || !sym)
        return;
    KeyCode code = XKeysymToKeycode(display, sym);
    if (code == 0)
        return;
    XTestFakeKeyEvent(display, code, (flags & KEY_UP) ? False : True, CurrentTime);
    XFlush(display);
    if (!(flags & KEY_UP))
        keyPressesSent++;
}

// Counts each key press the X server hands this process, whatever window of
// it takes the press; every event goes on to the toolkit.
GdkFilterReturn countDeliveredKeyPress(GdkXEvent* native, GdkEvent*, gpointer)
{
    const XEvent* event = static_cast<const XEvent*>(native);
    if (event->type == KeyPress ||
        (event->type == GenericEvent && event->xcookie.extension == inputExtensionOpcode &&
         event->xcookie.evtype == XI_KeyPress))
        keyPressesDelivered++;
    return GDK_FILTER_CONTINUE;
}

// Whether every key press sent since the count began reached this process.
bool sentKeysDelivered(Display* display)
{
    XSync(display, False);
    processPendingEvents();
    for (int round = 0; keyPressesDelivered < keyPressesSent && round < DELIVERY_ROUNDS; round++) {
        XSync(display, False);
        waitTenMilliseconds();
    }
    return keyPressesDelivered >= keyPressesSent;
}

void sleepBeforeKeys()
{
    if (keySleepTime > 0)
        waitLongMicroseconds(keySleepTime);
}

bool isModifier(int virtualKey)
{
    return virtualKey == VK_SHIFT || virtualKey == VK_CONTROL || virtualKey == VK_MENU;
}

// One group: a key name is pressed (and released, unless it names a
// modifier, which its "+" presses and its "-" releases); anything else is
// typed character by character.
void sendKeys(const char* group)
{
    int virtualKey, flags;
    if (findKeyName(group, &virtualKey, &flags)) {
        sleepBeforeKeys();
        keyboardEvent(virtualKey, flags);
        if (!isModifier(virtualKey))
            keyboardEvent(virtualKey, flags | KEY_UP);
        return;
    }
    sleepBeforeKeys();
    for (const char* p = group; *p; p++) {
        int scan = vkKeyScan(static_cast<unsigned char>(*p));
        if (scan < 0)
            continue;
        int key = scan & 0xFF, state = scan >> 8;
        if (state & STATE_SHIFT)
            keyboardEvent(VK_SHIFT, 0);
        if (state & STATE_CONTROL)
            keyboardEvent(VK_CONTROL, 0);
        if (state & STATE_ALT)
            keyboardEvent(VK_MENU, 0);
        keyboardEvent(key, 0);
        keyboardEvent(key, KEY_UP);
        if (state & STATE_ALT)
            keyboardEvent(VK_MENU, KEY_UP);
        if (state & STATE_CONTROL)
            keyboardEvent(VK_CONTROL, KEY_UP);
        if (state & STATE_SHIFT)
            keyboardEvent(VK_SHIFT, KEY_UP);
    }
}

// An argument's element as text: the bytes its 16-bit length counts (never
// more than the element holds), then a NUL. Empty for a numeric argument.
std::string argumentText(const ZvDllArg& argument, int32_t index)
{
    if (argument.type != ZVDLL_STRING || !argument.data || index >= argument.count || argument.elementSize < 2)
        return std::string();
    const uint8_t* element = static_cast<const uint8_t*>(argument.data) + static_cast<int64_t>(index) * argument.elementSize;
    int16_t length;
    memcpy(&length, element, sizeof length);
    int32_t n = clampBetween(0, argument.elementSize - 2, length);
    return std::string(reinterpret_cast<const char*>(element + 2), static_cast<size_t>(n));
}

// Stores a text into an argument's element: 0, 416 when the argument has no
// such element, 417 when the element cannot hold the text.
int storeArgumentText(ZvDllArg& argument, const std::string& text, int32_t index)
{
    if (index >= argument.count)
        return ERR_MSG_ELEMENT_INDEX;
    if (argument.type != ZVDLL_STRING || argument.elementSize - 2 < static_cast<int64_t>(text.size()))
        return ERR_MSG_ARGUMENT_KIND;
    uint8_t* element = static_cast<uint8_t*>(argument.data) + static_cast<int64_t>(index) * argument.elementSize;
    int16_t length = static_cast<int16_t>(text.size());
    memcpy(element, &length, sizeof length);
    memcpy(element + 2, text.data(), text.size());
    return 0;
}

// Whether the window that has the keyboard is the runtime's own: the command
// console, or a window whose title is the main frame's or "Terminal Window".
bool runtimeWindowInFront()
{
    wxWindow* focus = wxWindow::FindFocus();
    wxWindow* top = focus ? wxGetTopLevelParent(focus) : wxGetActiveWindow();
    auto* frame = dynamic_cast<wxTopLevelWindow*>(top);
    if (!frame)
        return false;
    if (commandConsole && frame == static_cast<wxTopLevelWindow*>(commandConsole))
        return true;
    std::string title = wxToBytes(frame->GetTitle()).substr(0, 255);
    if (strcasecmp(title.c_str(), "Terminal Window") == 0)
        return true;
    return mainFrame && strcasecmp(title.c_str(), wxToBytes(mainFrame->GetTitle()).c_str()) == 0;
}

// Whether the X server hands keys to a window of this process: the window
// with the server's input focus is one of the toolkit's top-level windows,
// or lies inside one. The toolkit's own idea of the focus can run ahead of
// the server's (a dialog just closed, its parent not focused yet), and keys
// sent then would go elsewhere. Without an X display, or with the keys
// going to a sink, there is nothing to ask.
bool serverFocusIsOurs()
{
    Display* display = xDisplay();
    if (keyEventSink || !display)
        return true;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    std::vector<Window> ours;
    for (wxWindow* top : wxTopLevelWindows)
        if (GtkWidget* widget = top->GetHandle())
            if (GdkWindow* window = gtk_widget_get_window(widget); window && GDK_IS_X11_WINDOW(window))
                ours.push_back(GDK_WINDOW_XID(window));
    while (focus != None && focus != PointerRoot) {
        if (std::find(ours.begin(), ours.end(), focus) != ours.end())
            return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, focus, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (parent == root)
            return false;
        focus = parent;
    }
    return false;
}

// Sends each key text after the verb. Keys that go to the X server are
// counted as the server delivers them; false when some went to a window of
// another client (the keyboard grabbed, the focus moved on, or a window of
// another client inside the runtime's).
bool sendKeyTexts(int argumentCount, ZvDllArg* arguments)
{
    Display* display = keyEventSink ? nullptr : xDisplay();
    if (display && inputExtensionOpcode < 0) {
        int event = 0, error = 0;
        if (!XQueryExtension(display, "XInputExtension", &inputExtensionOpcode, &event, &error))
            inputExtensionOpcode = 0;
    }
    keyPressesSent = keyPressesDelivered = 0;
    if (display)
        gdk_window_add_filter(nullptr, countDeliveredKeyPress, nullptr);
    // A malformed key name stops its own text only.
    for (int i = 1; i < argumentCount; i++)
        sendKeyText(argumentText(arguments[i], 0).c_str());
    bool delivered = !display || sentKeysDelivered(display);
    if (display)
        gdk_window_remove_filter(nullptr, countDeliveredKeyPress, nullptr);
    return delivered;
}

int msgKeyboardVerb(int32_t* errorOut, int argumentCount, ZvDllArg* arguments)
{
    if (argumentCount < 2)
        return ERR_MSG_ARGUMENT_COUNT;
    if (keySleepTime > 0) {
        waitLongMicroseconds(keySleepTime);
        waitTenMilliseconds();
    }
    // Keys are sent only where they reach the runtime's key queue; else the
    // program learns that none were typed.
    if (!runtimeWindowInFront() || !serverFocusIsOurs())
        return ERR_MSG_NOT_IN_FRONT;
    // Sent keys that reached another client tell the program the same.
    return sendKeyTexts(argumentCount, arguments) ? 0 : ERR_MSG_NOT_IN_FRONT;
}

int msgLoopVerb(int32_t* errorOut, int argumentCount, ZvDllArg* arguments)
{
    if (argumentCount < 3)
        return ERR_MSG_ARGUMENT_COUNT;
    if (argumentCount > 3)
        return 0;
    for (int32_t i = 0; i < arguments[1].count; i++)
        if (storeArgumentText(arguments[2], argumentText(arguments[1], i), i) != 0)
            return 1;
    return 0;
}

int msgSleepTimeVerb(int32_t* errorOut, int argumentCount, ZvDllArg* arguments)
{
    if (argumentCount != 2)
        return ERR_MSG_ARGUMENT_COUNT;
    if (arguments[1].type != ZVDLL_NUMERIC || !arguments[1].data)
        return ERR_MSG_ARGUMENT_KIND;
    double milliseconds;
    memcpy(&milliseconds, arguments[1].data, sizeof milliseconds);
    double microseconds = milliseconds * 1000;
    keySleepTime = microseconds >= INT32_MAX ? INT32_MAX : microseconds <= 0 ? 0 : static_cast<int32_t>(microseconds);
    return 0;
}

const struct {
    const char* name;
    int (*verb)(int32_t* errorOut, int argumentCount, ZvDllArg* arguments);
} msgVerbTable[] = {
    {"kb", msgKeyboardVerb},
    {"loop", msgLoopVerb},
    {"sleeptime", msgSleepTimeVerb},
};

}  // namespace

bool findKeyName(const char* name, int* virtualKey, int* flags)
{
    for (const KeyName& row : keyNameTable) {
        if (strcasecmp(row.name, name) == 0) {
            *virtualKey = row.virtualKey;
            *flags = row.flags;
            return true;
        }
    }
    return false;
}

int sendKeyText(const char* text)
{
    const char* p = text;
    while (*p) {
        if (*p != '|') {
            size_t n = strcspn(p, "|");
            if (n > GROUP_LIMIT)
                n = GROUP_LIMIT;
            sendKeys(std::string(p, n).c_str());
            p += n;
            continue;
        }
        // Three bars in a row end the text there.
        if (p[1] == '|' && p[2] == '|')
            return 0;
        const char* close = strchr(p + 1, '|');
        if (!close)
            return ERR_MSG_KEY_NAME_OPEN;
        size_t length = static_cast<size_t>(close - p) + 1;
        if (length >= NAME_LIMIT)
            return -1;
        sendKeys(std::string(p, length).c_str());
        p = close + 1;
    }
    return 0;
}

int msgFunction(int argumentCount, ZvDllArg* arguments, int32_t* errorOut)
{
    *errorOut = 0;
    std::string verb = argumentCount > 0 ? argumentText(arguments[0], 0) : std::string();
    for (const auto& row : msgVerbTable) {
        if (strcasecmp(row.name, verb.c_str()) != 0)
            continue;
        int result = row.verb(errorOut, argumentCount, arguments);
        if (result && !*errorOut)
            *errorOut = result;
        return result;
    }
    return ERR_MSG_UNKNOWN_VERB;
}
