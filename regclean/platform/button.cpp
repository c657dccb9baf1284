// button.cpp - the system's "BUTTON" class: push buttons (plain and
// default), check boxes, radio buttons and owner-drawn buttons. It keeps the
// check state, the pushed state and the focus of each button, follows the
// left mouse button (with the capture) and the space bar, tells its parent of
// a click with WM_COMMAND (BN_CLICKED), and draws itself in the 3-D look or,
// owner-drawn, asks its parent to with WM_DRAWITEM.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "regclean/platform/draw.h"
#include "regclean/platform/window.h"

namespace {

// Runs every button from one window procedure and a map that holds a state for each window handle.
// Mouse and space-bar messages change the pushed state through setPushed, which draws at once; a
// completed press goes on to click, which updates automatic marks and then notifies the parent.
// Both direct drawing and WM_PAINT end in paint, which picks the owner-drawn, mark or push-button
// look from the window style. Entries begin at WM_CREATE and end at WM_NCDESTROY, so state must
// not be used after that message.
struct ButtonState {
    unsigned check = BST_UNCHECKED;
    bool pushed = false;
    bool focus = false;
    // Set from the space bar's press to its release or the loss of focus, so that key repeats do
    // not press again.
    bool spaceDown = false;
    // The font last given by WM_SETFONT, used but not deleted here; null leaves the device
    // context's own font in place.
    GdiHandle font = nullptr;
};

// Looking up a handle with [] creates a default entry if none exists. References into the map stay
// valid while other buttons are added or erased.
std::map<WindowHandle, ButtonState> buttons;

// Reads the type from the live style each time, so a change by BM_SETSTYLE takes effect at the
// next paint or click without a copy to update.
unsigned kind(WindowHandle w)
{
    return static_cast<unsigned>(windowLong(w, GWL_STYLE)) & BS_TYPEMASK;
}

bool isCheck(unsigned k)
{
    return k == BS_CHECKBOX || k == BS_AUTOCHECKBOX;
}

bool isRadio(unsigned k)
{
    return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON;
}

void line(DCHandle dc, int x1, int y1, int x2, int y2, ColorRef colour)
{
    GdiHandle pen = createPen(PS_SOLID, 1, colour);
    GdiHandle old = selectObject(dc, pen);
    moveTo(dc, x1, y1);
    lineTo(dc, x2, y2);
    // The pen must leave the device context before it is deleted, hence the old one goes back
    // first.
    selectObject(dc, old);
    deleteObject(pen);
}

void fill(DCHandle dc, const OSRect& r, ColorRef colour)
{
    GdiHandle brush = createSolidBrush(colour);
    fillRect(dc, r, brush);
    deleteObject(brush);
}

// A 3-D edge of two rings inside r (raised, or sunken when pressed); r
// shrinks by the two rings.
void edge(DCHandle dc, OSRect& r, bool sunken)
{
    ColorRef outerLight = sunken ? sysColor(COLOR_3DDKSHADOW) : sysColor(COLOR_BTNHIGHLIGHT);
    ColorRef outerDark = sunken ? sysColor(COLOR_BTNHIGHLIGHT) : sysColor(COLOR_3DDKSHADOW);
    ColorRef innerLight = sunken ? sysColor(COLOR_BTNSHADOW) : sysColor(COLOR_3DLIGHT);
    ColorRef innerDark = sunken ? sysColor(COLOR_3DLIGHT) : sysColor(COLOR_BTNSHADOW);
    // The outer ring is drawn first, then the inner one a pixel further in. A rectangle from 0, 0
    // to 75, 23 comes back as 2, 2 to 73, 21, the face left for the label.
    for (int ring = 0; ring < 2; ring++) {
        ColorRef light = ring == 0 ? outerLight : innerLight, dark = ring == 0 ? outerDark : innerDark;
        line(dc, r.left, r.bottom - 1, r.right, r.bottom - 1, dark);
        line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, dark);
        line(dc, r.left, r.top, r.right - 1, r.top, light);
        line(dc, r.left, r.top, r.left, r.bottom - 1, light);
        r.left++, r.top++, r.right--, r.bottom--;
    }
}

// The window text without the hot-key ampersands, and the index of the
// character an ampersand marks (-1 when none).
std::string plainText(WindowHandle w, int& hotKey)
{
    // One byte more than the text leaves room for the terminator; the resize then cuts the string
    // to the length windowText reports.
    std::string text(static_cast<size_t>(windowTextLength(w)) + 1, '\0');
    text.resize(static_cast<size_t>(windowText(w, text.data(), static_cast<int>(text.size()))));
    return withoutHotKeyMarks(text, hotKey);
}

// The text at x, centred vertically in r, with its hot key underlined.
void label(DCHandle dc, WindowHandle w, const OSRect& r, int x, bool centre, bool enabled)
{
    int hotKey = -1;
    std::string text = plainText(w, hotKey);
    OSSize size = textExtent(dc, text.data(), static_cast<int>(text.size()));
    // Centring replaces the caller's x, so drawPush can pass 0.
    if (centre)
        x = r.left + (r.Width() - size.cx) / 2;
    int y = r.top + (r.Height() - size.cy) / 2;
    setBkMode(dc, TRANSPARENT);
    auto draw = [&](int dx, ColorRef colour) {
        setTextColor(dc, colour);
        textOutHotKey(dc, x + dx, y + dx, text, hotKey);
    };
    if (enabled) {
        // The enabled text takes whatever colour the device context holds, so callers must set it
        // before calling label.
        draw(0, textColor(dc));
    } else {
        // The light copy goes one pixel right and down, and the shadow copy must follow so that it
        // lies on top; together they look engraved.
        draw(1, sysColor(COLOR_BTNHIGHLIGHT));
        draw(0, sysColor(COLOR_BTNSHADOW));
    }
}

// Works inwards from the client rectangle: an optional black frame of one pixel, the two rings of
// edge, then the label and focus frame. The default button and the focused one both get the black
// frame, which leaves the face one pixel smaller on each side.
void drawPush(DCHandle dc, WindowHandle w, const ButtonState& s, bool isDefault, bool enabled)
{
    OSRect r = clientRect(w);
    fill(dc, r, sysColor(COLOR_BTNFACE));
    if (isDefault || s.focus) {
        GdiHandle pen = createPen(PS_SOLID, 1, makeRGB(0, 0, 0));
        GdiHandle oldPen = selectObject(dc, pen);
        // The null brush keeps rectangle to an outline, so the face filled above stays visible.
        GdiHandle oldBrush = selectObject(dc, stockObject(NULL_BRUSH));
        rectangle(dc, r.left, r.top, r.right, r.bottom);
        selectObject(dc, oldBrush);
        selectObject(dc, oldPen);
        deleteObject(pen);
        r.left++, r.top++, r.right--, r.bottom--;
    }
    edge(dc, r, s.pushed);
    OSRect face = r;
    // Moving all four sides keeps the size of the face, so the centred label shifts one pixel
    // right and down with the press.
    if (s.pushed)
        face.left++, face.top++, face.right++, face.bottom++;
    setTextColor(dc, sysColor(COLOR_BTNTEXT));
    label(dc, w, face, 0, true, enabled);
    if (s.focus) {
        OSRect frame{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        drawFocusRect(dc, frame);
    }
}

// A check box or radio button: the 13 x 13 mark at the left, the text 4
// pixels to its right; the parent's WM_CTLCOLORBTN answer paints the background.
void drawMark(DCHandle dc, WindowHandle w, const ButtonState& s, bool radio, bool enabled)
{
    OSRect r = clientRect(w);
    // These colours are set before the parent is asked, so that its WM_CTLCOLORBTN handler can
    // replace them in the same device context. The brush it answers is used but not deleted here.
    setTextColor(dc, sysColor(COLOR_BTNTEXT));
    setBkColor(dc, sysColor(COLOR_BTNFACE));
    WindowHandle parent = parentWindow(w);
    GdiHandle brush = parent ? reinterpret_cast<GdiHandle>(sendMessage(parent, WM_CTLCOLORBTN,
                                                                       reinterpret_cast<WParam>(dc),
                                                                       reinterpret_cast<LParam>(w)))
                             : nullptr;
    if (brush)
        fillRect(dc, r, brush);
    else
        fill(dc, r, sysColor(COLOR_BTNFACE));
    // Centres the mark: in a client area 20 high from 0, top is (20 - 13) / 2 = 3 and the box
    // spans 3 to 16.
    int top = r.top + (r.Height() - 13) / 2;
    OSRect box{r.left, top, r.left + 13, top + 13};
    // A pressed or disabled mark shows the button face colour inside instead of the window colour.
    ColorRef inside = s.pushed || !enabled ? sysColor(COLOR_BTNFACE) : sysColor(COLOR_WINDOW);
    ColorRef black = makeRGB(0, 0, 0);
    if (radio) {
        GdiHandle pen = createPen(PS_SOLID, 1, sysColor(COLOR_BTNSHADOW));
        GdiHandle fillBrush = createSolidBrush(inside);
        GdiHandle oldPen = selectObject(dc, pen), oldBrush = selectObject(dc, fillBrush);
        ellipse(dc, box.left, box.top, box.right, box.bottom);
        selectObject(dc, oldPen);
        selectObject(dc, oldBrush);
        deleteObject(pen);
        deleteObject(fillBrush);
        if (s.check == BST_CHECKED) {
            GdiHandle dot = createSolidBrush(black);
            GdiHandle dotPen = createPen(PS_SOLID, 1, black);
            oldPen = selectObject(dc, dotPen);
            oldBrush = selectObject(dc, dot);
            // The dot spans offsets 4 to 9, five pixels with four left on each side of the 13.
            ellipse(dc, box.left + 4, box.top + 4, box.left + 9, box.top + 9);
            selectObject(dc, oldPen);
            selectObject(dc, oldBrush);
            deleteObject(dot);
            deleteObject(dotPen);
        }
    } else {
        OSRect b = box;
        line(dc, b.left, b.top, b.right - 1, b.top, sysColor(COLOR_BTNSHADOW));
        line(dc, b.left, b.top, b.left, b.bottom - 1, sysColor(COLOR_BTNSHADOW));
        line(dc, b.left + 1, b.top + 1, b.right - 2, b.top + 1, black);
        line(dc, b.left + 1, b.top + 1, b.left + 1, b.bottom - 2, black);
        line(dc, b.left, b.bottom - 1, b.right, b.bottom - 1, sysColor(COLOR_BTNHIGHLIGHT));
        line(dc, b.right - 1, b.top, b.right - 1, b.bottom, sysColor(COLOR_BTNHIGHLIGHT));
        // The fill starts past two lines at the left and top but stops before just one at the
        // right and bottom, where only the highlight is drawn.
        fill(dc, OSRect{b.left + 2, b.top + 2, b.right - 1, b.bottom - 1}, inside);
        if (s.check == BST_CHECKED)
            for (int i = 0; i < 3; i++) {
                // Three copies of the tick, each a pixel lower, make it thick: a short stroke down
                // to the right, then a longer one up to the right.
                line(dc, b.left + 3, b.top + 5 + i, b.left + 5, b.top + 7 + i, black);
                line(dc, b.left + 5, b.top + 7 + i, b.left + 10, b.top + 2 + i, black);
            }
    }
    OSRect text{box.right + 4, r.top, r.right, r.bottom};
    label(dc, w, text, text.left, false, enabled);
    if (s.focus) {
        int hotKey = -1;
        std::string plain = plainText(w, hotKey);
        OSSize size = textExtent(dc, plain.data(), static_cast<int>(plain.size()));
        // Repeats label's vertical centring so that the frame surrounds the text by one pixel; a
        // long text is cut off at the client's right edge.
        int y = r.top + (r.Height() - size.cy) / 2;
        drawFocusRect(dc, OSRect{text.left - 1, y - 1, std::min(text.left + size.cx + 1, r.right), y + size.cy + 1});
    }
}

// Shared by WM_PAINT and redraw. The action matters only to owner-drawn buttons, whose parent
// learns from it why it is asked to draw; the other kinds are drawn whole whatever it says.
void paint(WindowHandle w, DCHandle dc, unsigned action)
{
    ButtonState& s = buttons[w];
    unsigned k = kind(w);
    bool enabled = isWindowEnabled(w);
    GdiHandle oldFont = s.font ? selectObject(dc, s.font) : nullptr;
    if (k == BS_OWNERDRAW) {
        DrawItemStruct item;
        item.ctlType = ODT_BUTTON;
        item.ctlID = static_cast<unsigned>(windowLong(w, GWL_ID));
        item.itemAction = action;
        item.itemState = (s.pushed ? ODS_SELECTED : 0) | (s.focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED)
            | (s.check == BST_CHECKED ? ODS_CHECKED : 0);
        item.hwndItem = w;
        item.hDC = dc;
        item.rcItem = clientRect(w);
        // The parent gets the address of a local structure, valid only during this call. Without a
        // parent an owner-drawn button draws nothing.
        if (WindowHandle parent = parentWindow(w))
            sendMessage(parent, WM_DRAWITEM, item.ctlID, reinterpret_cast<LParam>(&item));
    } else if (isCheck(k) || isRadio(k)) {
        drawMark(dc, w, s, isRadio(k), enabled);
    } else {
        drawPush(dc, w, s, k == BS_DEFPUSHBUTTON, enabled);
    }
    // Null when no font was selected above, and then there is nothing to restore.
    if (oldFont)
        selectObject(dc, oldFont);
}

// Draws at once what changed: an owner-drawn button through WM_DRAWITEM
// with the action, others whole.
void redraw(WindowHandle w, unsigned action)
{
    // A hidden button keeps its changed state in the map, and a later WM_PAINT shows it.
    if (!isWindowVisible(w))
        return;
    DCHandle dc = windowDC(w);
    if (!dc)
        return;
    paint(w, dc, action);
    releaseDC(w, dc);
}

void setPushed(WindowHandle w, bool pushed)
{
    ButtonState& s = buttons[w];
    // Mouse moves call this again and again during a drag; only a real change draws.
    if (s.pushed == pushed)
        return;
    s.pushed = pushed;
    redraw(w, ODA_SELECT);
}

// A click: automatic check boxes flip, automatic radio buttons check, and
// the parent hears of it.
void click(WindowHandle w)
{
    unsigned k = kind(w);
    ButtonState& s = buttons[w];
    if (k == BS_AUTOCHECKBOX)
        s.check = s.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
    else if (k == BS_AUTORADIOBUTTON)
        s.check = BST_CHECKED;
    // Drawn before the parent is told, so its handler finds the new mark on screen and through
    // BM_GETCHECK. Plain check boxes and radio buttons keep their mark until BM_SETCHECK changes
    // it.
    if (k == BS_AUTOCHECKBOX || k == BS_AUTORADIOBUTTON)
        redraw(w, ODA_DRAWENTIRE);
    WindowHandle parent = parentWindow(w);
    intptr_t id = windowLong(w, GWL_ID);
    // The notification code fills the high word and the low 16 bits of the identifier the low
    // word. This message comes last because the parent may do anything in its handler, even
    // destroy the button.
    if (parent)
        sendMessage(parent, WM_COMMAND, (static_cast<WParam>(BN_CLICKED) << 16) | (static_cast<WParam>(id) & 0xFFFF),
                    reinterpret_cast<LParam>(w));
}

// With the capture held, the pointer can be left of or above the client area, so each half is read
// as signed: 0xFFFF means -1. Right and bottom are excluded: at width 75, x 74 is inside and 75 is
// not.
bool inside(WindowHandle w, LParam lParam)
{
    int x = static_cast<int16_t>(lParam & 0xFFFF), y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
    OSRect r = clientRect(w);
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

LResult buttonProc(WindowHandle w, unsigned message, WParam wParam, LParam lParam)
{
    switch (message) {
    case WM_CREATE:
        buttons[w] = ButtonState{};
        return 0;
    case WM_NCDESTROY:
        buttons.erase(w);
        return 0;
    case WM_PAINT: {
        PaintInfo info;
        DCHandle dc = beginPaint(w, &info);
        if (dc)
            paint(w, dc, ODA_DRAWENTIRE);
        endPaint(w, &info);
        return 0;
    }
    // Reports the background as done, since drawPush and drawMark fill the whole client rectangle
    // themselves.
    case WM_ERASEBKGND:
        return 1;
    case WM_SETFOCUS:
        buttons[w].focus = true;
        redraw(w, ODA_FOCUS);
        return 0;
    case WM_KILLFOCUS: {
        ButtonState& s = buttons[w];
        s.focus = false;
        // Forgetting the space bar makes its later release do nothing, so losing the focus cancels
        // a press without a click. The fields are set directly, which leaves one redraw for focus
        // and press together.
        s.spaceDown = false;
        if (captureWindow() == w)
            releaseCapture();
        s.pushed = false;
        redraw(w, ODA_FOCUS);
        return 0;
    }
    case WM_LBUTTONDOWN:
    // The class asks for double clicks, so a quick second press arrives as this message and must
    // count as a press too.
    case WM_LBUTTONDBLCLK:
        // The capture brings moves and the release here even outside the button. A button that
        // loses the focus to this one releases the capture only if it holds it itself.
        setCapture(w);
        if (focusWindow() != w)
            setFocus(w);
        setPushed(w, true);
        return 0;
    case WM_MOUSEMOVE:
        // Dragging off the button lifts it and dragging back presses it again, as long as the left
        // button is down.
        if (captureWindow() == w && (wParam & MK_LBUTTON))
            setPushed(w, inside(w, lParam));
        return 0;
    case WM_LBUTTONUP: {
        if (captureWindow() != w)
            return 0;
        // Read before setPushed clears it. The click follows only if the button was still pushed
        // and the release lies inside.
        bool wasPushed = buttons[w].pushed;
        setPushed(w, false);
        releaseCapture();
        if (wasPushed && inside(w, lParam))
            click(w);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && !buttons[w].spaceDown) {
            buttons[w].spaceDown = true;
            setPushed(w, true);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE && buttons[w].spaceDown) {
            buttons[w].spaceDown = false;
            bool wasPushed = buttons[w].pushed;
            setPushed(w, false);
            if (wasPushed)
                click(w);
        }
        return 0;
    case WM_ENABLE:
    case WM_SETTEXT: {
        // The default handling runs first, so the repaint asked for next follows the change.
        LResult result = defWindowProc(w, message, wParam, lParam);
        invalidateRect(w, nullptr, true);
        return result;
    }
    case WM_SETFONT:
        buttons[w].font = reinterpret_cast<GdiHandle>(wParam);
        if (lParam)
            invalidateRect(w, nullptr, true);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LResult>(buttons[w].font);
    case BM_GETCHECK:
        return buttons[w].check;
    case BM_SETCHECK:
        if (buttons[w].check != static_cast<unsigned>(wParam)) {
            buttons[w].check = static_cast<unsigned>(wParam);
            invalidateRect(w, nullptr, true);
        }
        return 0;
    case BM_GETSTATE: {
        const ButtonState& s = buttons[w];
        return s.check | (s.pushed ? BST_PUSHED : 0) | (s.focus ? BST_FOCUS : 0);
    }
    case BM_SETSTATE:
        setPushed(w, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        uint32_t style = static_cast<uint32_t>(windowLong(w, GWL_STYLE));
        // Replaces only the type bits; the rest of the style stays as it was.
        setWindowLong(w, GWL_STYLE, static_cast<intptr_t>((style & ~BS_TYPEMASK) | (wParam & BS_TYPEMASK)));
        if (lParam)
            invalidateRect(w, nullptr, true);
        return 0;
    }
    // Acts as a completed click without showing a press or moving the focus.
    case BM_CLICK:
        click(w);
        return 0;
    }
    return defWindowProc(w, message, wParam, lParam);
}

}   // namespace

// Clears state left from an earlier registration, so it must run before any button is created, not
// while buttons exist.
void registerSystemButtonClass()
{
    buttons.clear();
    registerClass("BUTTON", CS_DBLCLKS, buttonProc, loadCursor(IDC_ARROW));
}
