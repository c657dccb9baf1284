// menu.cpp - menus: pop-up menus of text items and separators, the system menu of each top-level window, and the menu loop
// that shows a menu in a window of the class "#32768" and lets the keys and
// the mouse choose from it. On the null back-end the loop ends, as
// dismissed, when no input is left to take.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "regclean/platform/backend.h"
#include "regclean/platform/draw.h"
#include "regclean/platform/window.h"

// Keeps pop-up and system menus in one map and runs the modal loop that shows one and lets the
// user choose. A handle is only a map key cast to a pointer, so each use looks the menu up again
// and a stale handle finds nothing. trackPopupMenu fills the shared tracking state, creates the
// menu's window and feeds messages to loopMessage; select changes the highlighted item there, and
// paintMenu draws from the same state. One menu can be tracked at a time. registerMenuClass has to
// run first, since it registers the window class and empties the maps.
struct OSMenuTag {};

namespace {

// One line of a menu. The flags are MF_ bits, and id is the command reported when the item is
// picked; an id of 0 cannot be told from no pick.
struct MenuItem {
    unsigned flags = 0;
    uintptr_t id = 0;
    std::string text;        // with the '&' before the mnemonic
};

struct Menu {
    // An item's position is its index here, separators included.
    std::vector<MenuItem> items;
    WindowHandle systemOf = nullptr;   // the window whose system menu this is
};

// Menu handles count down from the top of the address space's lower half,
// far from window handles.
const uintptr_t FIRST_MENU = 0x7FFF0000;
const int ITEM_HEIGHT = 20, SEPARATOR_HEIGHT = 8, TEXT_LEFT = 20, FRAME = 3;

// A std::map leaves its other entries in place when one is added or erased, so a Menu pointer
// holds until that very menu is erased.
std::map<uintptr_t, Menu> menus;
// Maps a window to the key of its system menu in menus. Whatever erases one of the two entries
// must erase the other.
std::map<WindowHandle, uintptr_t> systemMenus;
// Not set back by registerMenuClass, so a handle from before does not come to name a new menu.
uintptr_t nextMenu = FIRST_MENU;

// The menu loop's state while a menu is tracked. selected is -1 or an item.
struct Tracking {
    uintptr_t menu = 0;
    WindowHandle window = nullptr;
    // The window that receives the menu's notifications and the picked command.
    WindowHandle owner = nullptr;
    int selected = -1;
    // Already true while the menu's window is being created, when window is still null.
    bool active = false;
};
Tracking tracking;

// A null handle becomes key 0, which is not in the map, and so gives null like any unknown handle.
Menu* findMenu(MenuHandle handle)
{
    auto it = menus.find(reinterpret_cast<uintptr_t>(handle));
    return it == menus.end() ? nullptr : &it->second;
}

MenuHandle handleOf(uintptr_t id)
{
    return reinterpret_cast<MenuHandle>(id);
}

// The item an identifier names: a command id, or a position with MF_BYPOSITION.
MenuItem* itemOf(Menu* menu, unsigned item, unsigned flags)
{
    if (!menu)
        return nullptr;
    if (flags & MF_BYPOSITION)
        return item < menu->items.size() ? &menu->items[item] : nullptr;
    // Separators are passed over, so a separator's id never matches a command; of items sharing an
    // id the first is found.
    for (MenuItem& i : menu->items)
        if (!(i.flags & MF_SEPARATOR) && i.id == item)
            return &i;
    return nullptr;
}

// The upper-case character an item's '&' marks, 0 for none.
char mnemonicOf(const std::string& text)
{
    // Only the part before the tab counts, so the accelerator text cannot supply a mnemonic.
    // "Mi&nimize" gives index 2 in "Minimize", hence 'N'.
    int hotKey = -1;
    std::string plain = withoutHotKeyMarks(text.substr(0, text.find('\t')), hotKey);
    return hotKey < 0 ? 0 : static_cast<char>(toupper(static_cast<unsigned char>(plain[static_cast<size_t>(hotKey)])));
}

int itemHeight(const MenuItem& item)
{
    return (item.flags & MF_SEPARATOR) ? SEPARATOR_HEIGHT : ITEM_HEIGHT;
}

// Grayed items are selectable too: they can be highlighted and reported to the owner, but
// enabled() keeps them from being picked.
bool selectable(const MenuItem& item)
{
    return !(item.flags & MF_SEPARATOR);
}

bool enabled(const MenuItem& item)
{
    return !(item.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED));
}

// The label without its marks, its hot key's index there, and the accelerator text after a tab.
void splitLabel(const std::string& text, std::string& label, int& hotKey, std::string& accelerator)
{
    size_t tab = text.find('\t');
    label = withoutHotKeyMarks(text.substr(0, tab), hotKey);
    accelerator = tab == std::string::npos ? "" : text.substr(tab + 1);
}

GdiHandle menuFont()
{
    return stockObject(SYSTEM_FONT);
}

// Measures with the font paintMenu draws with, so the text fits. Labels and accelerators are two
// columns, each as wide as its widest entry: a 60-pixel label and a 40-pixel accelerator need 20 +
// 60 + 24 + 40 + 20 + 6 = 170 pixels. The standard system menu, six items and a separator, is 6 *
// 20 + 8 + 6 = 134 high.
OSSize menuSize(const Menu& menu)
{
    DCHandle dc = windowDC(nullptr);
    selectObject(dc, menuFont());
    int width = 80, labels = 0, accelerators = 0, height = 2 * FRAME;
    for (const MenuItem& item : menu.items) {
        std::string label, accelerator;
        int hotKey = -1;
        splitLabel(item.text, label, hotKey, accelerator);
        labels = std::max(labels, static_cast<int>(textExtent(dc, label.c_str(), static_cast<int>(label.size())).cx));
        accelerators = std::max(accelerators,
                                static_cast<int>(textExtent(dc, accelerator.c_str(), static_cast<int>(accelerator.size())).cx));
        height += itemHeight(item);
    }
    releaseDC(nullptr, dc);
    width = std::max(width, TEXT_LEFT + labels + (accelerators ? 24 + accelerators : 0) + 20 + 2 * FRAME);
    return OSSize{width, height};
}

// The item under a point of the menu window's client area, -1 for none.
int itemAt(const Menu& menu, int x, int y, int width)
{
    if (x < 0 || x >= width)
        return -1;
    // Walks down the items as menuSize and paintMenu do; the three must agree on the heights. The
    // first text item covers y from 3 to 22, and the frame above it belongs to none.
    int top = FRAME;
    for (size_t i = 0; i < menu.items.size(); i++) {
        int h = itemHeight(menu.items[i]);
        if (y >= top && y < top + h)
            return static_cast<int>(i);
        top += h;
    }
    return -1;
}

void paintMenu(WindowHandle window)
{
    PaintInfo info;
    DCHandle dc = beginPaint(window, &info);
    Menu* menu = findMenu(handleOf(tracking.menu));
    // Also the way out while the window is still being created, before tracking.window is set.
    // beginPaint is paired with endPaint here as well.
    if (!dc || !menu || tracking.window != window) {
        endPaint(window, &info);
        return;
    }
    OSRect client = clientRect(window);
    GdiHandle face = createSolidBrush(sysColor(COLOR_MENU));
    fillRect(dc, client, face);
    deleteObject(face);
    // A raised frame.
    GdiHandle light = createPen(PS_SOLID, 1, sysColor(COLOR_BTNHIGHLIGHT));
    GdiHandle dark = createPen(PS_SOLID, 1, sysColor(COLOR_BTNSHADOW));
    // Remembers the pen the context came with; it goes back in at the end, so that neither frame
    // pen is selected when deleted.
    GdiHandle old = selectObject(dc, light);
    moveTo(dc, 0, client.bottom - 1);
    lineTo(dc, 0, 0);
    lineTo(dc, client.right - 1, 0);
    selectObject(dc, dark);
    lineTo(dc, client.right - 1, client.bottom - 1);
    lineTo(dc, 0, client.bottom - 1);
    selectObject(dc, menuFont());
    setBkMode(dc, TRANSPARENT);
    int top = FRAME;
    for (size_t i = 0; i < menu->items.size(); i++) {
        const MenuItem& item = menu->items[i];
        int h = itemHeight(item);
        if (item.flags & MF_SEPARATOR) {
            // A dark line directly above a light one looks like a groove. With a height of 8 they
            // lie 3 and 4 pixels below the separator's top.
            selectObject(dc, dark);
            moveTo(dc, FRAME + 1, top + h / 2 - 1);
            lineTo(dc, client.right - FRAME - 1, top + h / 2 - 1);
            selectObject(dc, light);
            moveTo(dc, FRAME + 1, top + h / 2);
            lineTo(dc, client.right - FRAME - 1, top + h / 2);
            top += h;
            continue;
        }
        bool hilite = static_cast<int>(i) == tracking.selected;
        if (hilite) {
            GdiHandle bar = createSolidBrush(sysColor(COLOR_HIGHLIGHT));
            fillRect(dc, OSRect{FRAME, top, client.right - FRAME, top + h}, bar);
            deleteObject(bar);
        }
        // Gray wins over the highlight, so a selected but disabled item still looks disabled on
        // the bar.
        ColorRef ink = sysColor(!enabled(item) ? COLOR_GRAYTEXT : hilite ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        setTextColor(dc, ink);
        std::string label, accelerator;
        int hotKey = -1;
        splitLabel(item.text, label, hotKey, accelerator);
        TextMetrics tm;
        textMetrics(dc, &tm);
        int y = top + (h - tm.height) / 2;
        textOutHotKey(dc, TEXT_LEFT, y, label, hotKey);
        if (!accelerator.empty()) {
            int w = textExtent(dc, accelerator.c_str(), static_cast<int>(accelerator.size())).cx;
            // Accelerators are aligned at the right, ending 12 pixels inside the frame.
            textOut(dc, client.right - FRAME - 12 - w, y, accelerator.c_str(), static_cast<int>(accelerator.size()));
        }
        if (item.flags & MF_CHECKED) {
            // Drawn in the text's ink, so the check mark follows the highlight and the gray. It
            // spans x from 6 to 15, left of the label at TEXT_LEFT.
            GdiHandle pen = createPen(PS_SOLID, 2, ink);
            GdiHandle was = selectObject(dc, pen);
            moveTo(dc, 6, top + h / 2);
            lineTo(dc, 9, top + h / 2 + 3);
            lineTo(dc, 15, top + h / 2 - 4);
            selectObject(dc, was);
            deleteObject(pen);
        }
        top += h;
    }
    selectObject(dc, old);
    deleteObject(light);
    deleteObject(dark);
    endPaint(window, &info);
}

// Erasing is reported as done because paintMenu fills the whole client area itself. MA_NOACTIVATE
// keeps a click in the menu from activating its window.
LResult menuWindowProc(WindowHandle window, unsigned message, WParam wParam, LParam lParam)
{
    switch (message) {
    case WM_PAINT:
        paintMenu(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    }
    return defWindowProc(window, message, wParam, lParam);
}

// Tells the owner which item is highlighted: the id's low 16 bits in the low word of wParam, the
// flags in the high word. Grayed items are reported with their gray bits; no selection sends
// nothing.
void notifySelection(bool notify, bool system)
{
    Menu* menu = findMenu(handleOf(tracking.menu));
    if (!notify || !menu || tracking.selected < 0)
        return;
    const MenuItem& item = menu->items[static_cast<size_t>(tracking.selected)];
    unsigned flags = MF_HILITE | (item.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED)) | (system ? static_cast<unsigned>(MF_SYSMENU) : 0u);
    sendMessage(tracking.owner, WM_MENUSELECT, (item.id & 0xFFFF) | (static_cast<WParam>(flags) << 16),
                static_cast<LParam>(tracking.menu));
}

void select(int index, bool notify, bool system)
{
    // Mouse moves within one item end here, without a repaint or another message.
    if (index == tracking.selected)
        return;
    // Set before the repaint, because paintMenu reads it to place the highlight bar.
    tracking.selected = index;
    invalidateRect(tracking.window, nullptr, true);
    updateWindow(tracking.window);
    notifySelection(notify, system);
}

// The next selectable item from the selected one in a direction, wrapping.
int step(const Menu& menu, int from, int direction)
{
    int n = static_cast<int>(menu.items.size());
    for (int k = 1; k <= n; k++) {
        // Without a selection, the start lies just outside the end that the direction comes from:
        // -1 going down, n going up. Adding n * 2 keeps the remainder from being negative: with 7
        // items, up from item 0 is (0 - 1 + 14) % 7 = 6. After n steps the start itself is tried,
        // and a menu of separators alone gives -1.
        int i = ((from < 0 ? (direction > 0 ? -1 : n) : from) + direction * k % n + n * 2) % n;
        if (selectable(menu.items[static_cast<size_t>(i)]))
            return i;
    }
    return -1;
}

// Handles one message of the loop; answers 1 for a pick, -1 for a dismissal, 0 to go on.
int loopMessage(const OSMessage& m, Menu& menu, unsigned flags, bool notify, bool system, int width, int height)
{
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        switch (m.wParam) {
        case VK_UP: select(step(menu, tracking.selected, -1), notify, system); return 0;
        case VK_DOWN: select(step(menu, tracking.selected, 1), notify, system); return 0;
        // Starting from -1 makes step find the first selectable item, or for VK_END the last.
        case VK_HOME: select(step(menu, -1, 1), notify, system); return 0;
        case VK_END: select(step(menu, -1, -1), notify, system); return 0;
        case VK_ESCAPE: case VK_MENU: case VK_F10: return -1;
        case VK_RETURN:
            // Return on a disabled item, or with nothing selected, leaves the menu open.
            return tracking.selected >= 0 && enabled(menu.items[static_cast<size_t>(tracking.selected)]) ? 1 : 0;
        }
        // The virtual keys of digits and letters equal their upper-case characters, the form
        // mnemonicOf answers in. The first enabled match is picked at once; a disabled one is
        // passed over.
        if (m.wParam >= '0' && m.wParam <= 'Z') {
            for (size_t i = 0; i < menu.items.size(); i++)
                if (mnemonicOf(menu.items[i].text) == static_cast<char>(m.wParam) && enabled(menu.items[i])) {
                    select(static_cast<int>(i), notify, system);
                    return 1;
                }
        }
        return 0;
    // Swallowed rather than dispatched, so that the window with the focus does not act on keys
    // meant for the menu.
    case WM_KEYUP: case WM_SYSKEYUP: case WM_CHAR: case WM_SYSCHAR: case WM_DEADCHAR:
        return 0;
    case WM_MOUSEMOVE: {
        // Read as signed 16-bit values: under capture the pointer may be left of or above the
        // window, and 0xFFFF then means -1.
        int x = static_cast<int16_t>(m.lParam & 0xFFFF), y = static_cast<int16_t>((m.lParam >> 16) & 0xFFFF);
        if (m.window == tracking.window && y >= 0 && y < height) {
            int i = itemAt(menu, x, y, width);
            // Over a separator, the frame or outside the menu, the last selection stays.
            if (i >= 0 && selectable(menu.items[static_cast<size_t>(i)]))
                select(i, notify, system);
        }
        return 0;
    }
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK: {
        int x = static_cast<int16_t>(m.lParam & 0xFFFF), y = static_cast<int16_t>((m.lParam >> 16) & 0xFFFF);
        // A press outside dismisses the menu and is not passed on. A press inside does nothing
        // yet, as the release makes the pick.
        bool inside = m.window == tracking.window && x >= 0 && x < width && y >= 0 && y < height;
        return inside ? 0 : -1;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        if (m.message == WM_RBUTTONUP && !(flags & TPM_RIGHTBUTTON))
            return 0;
        int x = static_cast<int16_t>(m.lParam & 0xFFFF), y = static_cast<int16_t>((m.lParam >> 16) & 0xFFFF);
        if (m.window != tracking.window || y < 0 || y >= height)
            return 0;
        int i = itemAt(menu, x, y, width);
        // Releasing over a separator, the frame or a disabled item keeps the menu open.
        if (i < 0 || !enabled(menu.items[static_cast<size_t>(i)]))
            return 0;
        // The pick is read from tracking.selected after the loop, so the item under the pointer
        // must be selected first.
        select(i, notify, system);
        return 1;
    }
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN:
        return -1;
    }
    if (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK)
        return 0;
    // Paint messages, timers and the rest still reach their windows, which go on working while the
    // menu is open.
    dispatchMessage(&m);
    return 0;
}

// Looks for keyboard and mouse messages, in the client area or outside it, without taking them.
// Timers and paint messages do not count as input.
bool inputWaiting()
{
    OSMessage m;
    return peekMessage(&m, nullptr, WM_KEYDOWN, WM_DEADCHAR, PM_NOREMOVE)
        || peekMessage(&m, nullptr, WM_SYSKEYDOWN, WM_SYSCHAR, PM_NOREMOVE)
        || peekMessage(&m, nullptr, WM_MOUSEMOVE, WM_MBUTTONDBLCLK, PM_NOREMOVE)
        || peekMessage(&m, nullptr, WM_NCMOUSEMOVE, WM_NCMBUTTONDBLCLK, PM_NOREMOVE);
}

}   // namespace

// Has to run before trackPopupMenu, whose window is of this class. Every menu handle given out
// earlier is void afterwards.
void registerMenuClass()
{
    // Menus of an earlier opening of the platform are gone with its windows.
    menus.clear();
    systemMenus.clear();
    tracking = Tracking{};
    registerClass("#32768", 0, menuWindowProc, loadCursor(IDC_ARROW));
}

MenuHandle createPopupMenu()
{
    uintptr_t id = nextMenu--;
    menus[id] = Menu{};
    return handleOf(id);
}

bool destroyMenu(MenuHandle menu)
{
    uintptr_t id = reinterpret_cast<uintptr_t>(menu);
    // The tracked menu cannot be destroyed this way, as loopMessage works on a reference to it.
    if (!menus.count(id) || (tracking.active && tracking.menu == id))
        return false;
    // The map is keyed by window, so the menu has to be searched for by value. The loop stops at
    // the erase, which invalidates the iterator.
    for (auto it = systemMenus.begin(); it != systemMenus.end(); ++it)
        if (it->second == id) {
            systemMenus.erase(it);
            break;
        }
    menus.erase(id);
    return true;
}

bool isMenu(MenuHandle menu)
{
    return findMenu(menu) != nullptr;
}

// Adds at the end. A separator or a null text is stored with an empty label; an unknown handle or
// MF_POPUP gives false.
bool appendMenu(MenuHandle handle, unsigned flags, uintptr_t id, const char* text)
{
    Menu* menu = findMenu(handle);
    // No window of this program puts a menu inside another.
    if (!menu || (flags & MF_POPUP))
        return false;
    menu->items.push_back(MenuItem{flags, id, (flags & MF_SEPARATOR) || !text ? "" : text});
    return true;
}

bool deleteMenu(MenuHandle handle, unsigned item, unsigned flags)
{
    Menu* menu = findMenu(handle);
    MenuItem* found = itemOf(menu, item, flags);
    // Refused while the menu is tracked: tracking.selected is an index, and would name another
    // item once the later ones moved up.
    if (!found || (tracking.active && tracking.menu == reinterpret_cast<uintptr_t>(handle)))
        return false;
    // itemOf returns a pointer into the vector, so its distance from data() is the position to
    // erase.
    menu->items.erase(menu->items.begin() + (found - menu->items.data()));
    return true;
}

int menuItemCount(MenuHandle menu)
{
    Menu* m = findMenu(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

// -1 for an unknown menu or a position out of range; a separator gives the id it was added with.
int menuItemID(MenuHandle menu, int position)
{
    Menu* m = findMenu(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size()))
        return -1;
    return static_cast<int>(m->items[static_cast<size_t>(position)].id);
}

// Replaces both gray bits with those in flags, so flags without either enable the item. Returns
// the old bits: 0 means it was enabled, -1 that there is no such item.
int enableMenuItem(MenuHandle menu, unsigned item, unsigned flags)
{
    MenuItem* i = itemOf(findMenu(menu), item, flags);
    if (!i)
        return -1;
    int old = static_cast<int>(i->flags & (MF_GRAYED | MF_DISABLED));
    i->flags = (i->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return old;
}

// 0 is a valid answer, an enabled and unchecked item; -1 means not found.
int menuState(MenuHandle menu, unsigned item, unsigned flags)
{
    MenuItem* i = itemOf(findMenu(menu), item, flags);
    return i ? static_cast<int>(i->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR)) : -1;
}

std::string menuItemText(MenuHandle menu, int position)
{
    Menu* m = findMenu(menu);
    if (!m || position < 0 || position >= static_cast<int>(m->items.size()))
        return "";
    int hotKey = -1;
    // Only the marks are removed; the tab and accelerator stay, as in "Close\tAlt+F4".
    return withoutHotKeyMarks(m->items[static_cast<size_t>(position)].text, hotKey);
}

// Made at the first request and kept, so later calls give the same handle and see the changes made
// to the menu. With revert the old menu is erased, a standard one takes its place and null is
// returned; handles to the old one then find nothing.
MenuHandle systemMenu(WindowHandle window, bool revert)
{
    if (!isWindow(window) || parentWindow(window))
        return nullptr;
    auto it = systemMenus.find(window);
    if (it != systemMenus.end() && revert) {
        menus.erase(it->second);
        systemMenus.erase(it);
        it = systemMenus.end();
    }
    if (it == systemMenus.end()) {
        MenuHandle menu = createPopupMenu();
        findMenu(menu)->systemOf = window;
        appendMenu(menu, MF_STRING, SC_RESTORE, "&Restore");
        appendMenu(menu, MF_STRING, SC_MOVE, "&Move");
        appendMenu(menu, MF_STRING, SC_SIZE, "&Size");
        appendMenu(menu, MF_STRING, SC_MINIMIZE, "Mi&nimize");
        appendMenu(menu, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
        appendMenu(menu, MF_SEPARATOR, 0, nullptr);
        appendMenu(menu, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
        it = systemMenus.emplace(window, reinterpret_cast<uintptr_t>(menu)).first;
    }
    return revert ? nullptr : handleOf(it->second);
}

// Erases the pair of entries without asking whether the menu is being tracked; trackPopupMenu
// notices when it next looks the menu up. A window that has no system menu is left alone.
void destroySystemMenu(WindowHandle window)
{
    auto it = systemMenus.find(window);
    if (it == systemMenus.end())
        return;
    menus.erase(it->second);
    systemMenus.erase(it);
}

WindowHandle menuWindow()
{
    return tracking.active ? tracking.window : nullptr;
}

int trackPopupMenu(MenuHandle handle, unsigned flags, int x, int y, WindowHandle owner)
{
    Menu* menu = findMenu(handle);
    // The test of tracking.active refuses a second menu opened from a message handled while one is
    // up.
    if (!menu || menu->items.empty() || tracking.active || !isWindow(owner))
        return 0;
    uintptr_t id = reinterpret_cast<uintptr_t>(handle);
    bool system = menu->systemOf != nullptr;
    bool notify = !(flags & TPM_NONOTIFY);
    if (notify)
        sendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WParam>(handle), system ? (1 << 16) : 0);
    // The owner may have filled, changed or destroyed the menu while handling WM_INITMENUPOPUP, so
    // it is looked up again and measured only now.
    menu = findMenu(handle);
    if (!menu || menu->items.empty())
        return 0;
    OSSize size = menuSize(*menu);
    int right = systemMetric(SM_CXSCREEN), bottom = systemMetric(SM_CYSCREEN);
    // Moves the menu back onto the screen: 170 wide at x = 700 on a screen of 800 goes to 630. The
    // outer max makes a menu larger than the screen start at 0.
    x = std::max(0, std::min(x, right - size.cx));
    y = std::max(0, std::min(y, bottom - size.cy));
    // Set before createWindow, so that messages sent during the creation already find a menu
    // active.
    tracking = Tracking{id, nullptr, owner, -1, true};
    tracking.window = createWindow(WS_EX_TOPMOST, "#32768", "", WS_POPUP, x, y, size.cx, size.cy, owner, 0);
    if (!tracking.window) {
        tracking = Tracking{};
        return 0;
    }
    showWindow(tracking.window, SW_SHOWNOACTIVATE);
    updateWindow(tracking.window);
    // Capture brings in mouse messages from outside the menu too, which loopMessage needs to see a
    // dismissing click.
    setCapture(tracking.window);
    int outcome = 0;
    while (outcome == 0) {
        // Checked each round, since any message handled may have destroyed either window or moved
        // the capture elsewhere; all of these dismiss the menu.
        if (!isWindow(tracking.window) || !isWindow(owner) || captureWindow() != tracking.window) {
            outcome = -1;
            break;
        }
        OSMessage m;
        if (!inputWaiting())
            sendMessage(owner, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LParam>(tracking.window));
        if (platformBackend() == Backend::Null && !inputWaiting()) {
            // Nothing more can be typed or clicked: the menu goes.
            while (peekMessage(&m, nullptr, 0, 0, PM_NOREMOVE) && m.message != WM_TIMER && m.message != WM_QUIT) {
                peekMessage(&m, nullptr, 0, 0, PM_REMOVE);
                dispatchMessage(&m);
            }
            outcome = -1;
            break;
        }
        if (!peekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
            // When waiting fails the menu is dismissed; otherwise the loop starts over and repeats
            // its checks.
            if (!waitMessage())
                outcome = -1;
            continue;
        }
        if (m.message == WM_QUIT) {
            // Posted again, because this loop has taken the message and the caller's loop needs it
            // to end as well.
            postQuitMessage(static_cast<int>(m.wParam));
            outcome = -1;
            break;
        }
        // A message handled earlier may have erased the menu, as systemMenu with revert does, so
        // no pointer is kept from one round to the next.
        menu = findMenu(handle);
        if (!menu) {
            outcome = -1;
            break;
        }
        outcome = loopMessage(m, *menu, flags, notify, system, size.cx, size.cy);
    }
    int picked = 0;
    // Selecting the picked item sent WM_MENUSELECT, and its handler may have removed the menu;
    // then nothing counts as picked.
    menu = findMenu(handle);
    if (outcome > 0 && menu && tracking.selected >= 0)
        picked = static_cast<int>(menu->items[static_cast<size_t>(tracking.selected)].id);
    if (captureWindow() == tracking.window)
        releaseCapture();
    WindowHandle window = tracking.window;
    // Cleared before the window is destroyed, so that code running during the destruction finds no
    // menu active. The window's handle was saved for this.
    tracking = Tracking{};
    destroyWindow(window);
    // Flags of 0xFFFF with no menu tell the owner that the menu has closed.
    if (notify && isWindow(owner))
        sendMessage(owner, WM_MENUSELECT, static_cast<WParam>(0xFFFF) << 16, 0);
    // With TPM_RETURNCMD the id is the result and no command is posted. Otherwise it is posted,
    // not sent, so the owner handles it after this call has returned; the result is then just 1 or
    // 0.
    if (flags & TPM_RETURNCMD)
        return picked;
    if (picked && isWindow(owner))
        postMessage(owner, system ? WM_SYSCOMMAND : WM_COMMAND, static_cast<WParam>(picked), 0);
    return picked ? 1 : 0;
}

void trackSystemMenu(WindowHandle window)
{
    MenuHandle menu = systemMenu(window, false);
    if (!menu)
        return;
    uint32_t style = static_cast<uint32_t>(windowLong(window, GWL_STYLE));
    bool maximized = style & WS_MAXIMIZE, minimized = style & WS_MINIMIZE;
    const unsigned on = 0, off = MF_GRAYED;
    // Every state is set anew at each opening, as the menu is kept between them. A maximized
    // window with both boxes gets Restore, Minimize and Close, with Move, Size and Maximize
    // grayed.
    enableMenuItem(menu, SC_RESTORE, maximized || minimized ? on : off);
    enableMenuItem(menu, SC_MOVE, maximized ? off : on);
    enableMenuItem(menu, SC_SIZE, (style & WS_THICKFRAME) && !maximized && !minimized ? on : off);
    enableMenuItem(menu, SC_MINIMIZE, (style & WS_MINIMIZEBOX) && !minimized ? on : off);
    enableMenuItem(menu, SC_MAXIMIZE, (style & WS_MAXIMIZEBOX) && !maximized ? on : off);
    enableMenuItem(menu, SC_CLOSE, on);
    // Below the caption, at the client area's left.
    OSPoint client = clientToScreen(window, OSPoint{0, 0});
    // Without TPM_RETURNCMD, so a pick reaches the window as a posted WM_SYSCOMMAND.
    trackPopupMenu(menu, TPM_LEFTBUTTON, client.x, client.y, window);
}
