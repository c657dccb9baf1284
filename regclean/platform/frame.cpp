// frame.cpp - what the window system draws around a client area (borders,
// the caption with its icon, text and close box, the sunken edge, the
// vertical scroll bar and the drag of its thumb), the window classes and
// the default processing of messages.
#include "regclean/platform/windowstate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace windowsystem;

namespace windowsystem {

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

// A raised button face of the caption, as the close, minimize and maximize boxes have.
void captionBoxFace(DCHandle dc, const OSRect& box)
{
    fillWith(dc, box, sysColor(COLOR_BTNFACE));
    edgeRing(dc, box, sysColor(COLOR_BTNHIGHLIGHT), sysColor(COLOR_3DDKSHADOW));
    edgeRing(dc, shrunk(box, 1), sysColor(COLOR_BTNFACE), sysColor(COLOR_BTNSHADOW));
}

// The close box at the caption's right end: a raised button face with a cross.
void drawCloseBox(DCHandle dc, const OSRect& box)
{
    captionBoxFace(dc, box);
    int size = std::min(box.Width(), box.Height()) - 8;
    int x = box.left + (box.Width() - size) / 2, y = box.top + (box.Height() - size) / 2;
    for (int i = 0; i < size; i++) {
        fillWith(dc, OSRect{x + i, y + i, x + i + 2, y + i + 1}, sysColor(COLOR_BTNTEXT));
        fillWith(dc, OSRect{x + size - 2 - i, y + i, x + size - i, y + i + 1}, sysColor(COLOR_BTNTEXT));
    }
}

// The boxes at the caption's right end, in window coordinates: the close
// box, and beside it the minimize and maximize boxes of a frame whose style
// asks for either (both are shown, the one it does not ask for greyed).
CaptionBoxes captionBoxes(const Window* w)
{
    CaptionBoxes boxes;
    if ((w->style & WS_CAPTION) != WS_CAPTION || !(w->style & WS_SYSMENU))
        return boxes;
    OSRect bar = captionBar(w);
    boxes.close = OSRect{bar.right - CAPTION_HEIGHT + 1, bar.top + 2, bar.right - 2, bar.bottom - 2};
    if (w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) {
        int width = boxes.close.Width();
        boxes.maximize = OSRect{boxes.close.left - 2 - width, boxes.close.top, boxes.close.left - 2, boxes.close.bottom};
        boxes.minimize = OSRect{boxes.maximize.left - width, boxes.close.top, boxes.maximize.left, boxes.close.bottom};
    }
    return boxes;
}

namespace {

enum class BoxGlyph { Minimize, Maximize, Restore };

// A minimize or maximize box: the bar of minimize, the window of maximize,
// or the two windows of restore; grey when the frame's style lacks it.
void drawSizeBox(DCHandle dc, const OSRect& box, BoxGlyph glyph, bool enabled)
{
    captionBoxFace(dc, box);
    auto ink = [&](const OSRect& r) {
        if (!enabled)
            fillWith(dc, OSRect{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1}, sysColor(COLOR_BTNHIGHLIGHT));
        fillWith(dc, r, sysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    };
    // One window: a frame with a heavy top edge.
    auto window = [&](int left, int top, int width, int height) {
        ink(OSRect{left, top, left + width, top + 2});
        ink(OSRect{left, top + 2, left + 1, top + height});
        ink(OSRect{left + width - 1, top + 2, left + width, top + height});
        ink(OSRect{left, top + height - 1, left + width, top + height});
    };
    int x = box.left + 3, y = box.top + 2, width = box.Width() - 7, height = box.Height() - 5;
    switch (glyph) {
    case BoxGlyph::Minimize:
        ink(OSRect{x + 1, y + height - 2, x + width - 3, y + height});
        break;
    case BoxGlyph::Maximize:
        window(x, y, width, height);
        break;
    case BoxGlyph::Restore:
        window(x + 2, y, width - 2, height - 3);
        fillWith(dc, OSRect{x + 1, y + 3, x + width - 2, y + height}, sysColor(COLOR_BTNFACE));
        window(x, y + 3, width - 2, height - 3);
        break;
    }
}

}   // namespace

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
        CaptionBoxes boxes = captionBoxes(w);
        drawCloseBox(dc, boxes.close);
        textRight = boxes.close.left - 2;
        if (!boxes.minimize.IsEmpty()) {
            bool minimized = w->style & WS_MINIMIZE, maximized = w->style & WS_MAXIMIZE;
            drawSizeBox(dc, boxes.minimize, minimized ? BoxGlyph::Restore : BoxGlyph::Minimize,
                        w->style & WS_MINIMIZEBOX);
            drawSizeBox(dc, boxes.maximize, maximized ? BoxGlyph::Restore : BoxGlyph::Maximize,
                        w->style & WS_MAXIMIZEBOX);
            textRight = boxes.minimize.left - 2;
        }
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

// The system command of a press on the minimize or maximize box: 0 for a
// box the frame's style does not ask for.
unsigned sizeBoxCommand(const Window* w, int hit)
{
    if (hit == HTMINBUTTON && (w->style & WS_MINIMIZEBOX))
        return (w->style & WS_MINIMIZE) ? SC_RESTORE : SC_MINIMIZE;
    if (hit == HTMAXBUTTON && (w->style & WS_MAXIMIZEBOX))
        return (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE;
    return 0;
}

// Paints the frame at once when the window is on screen.
void frameChanged(Window* w)
{
    if (visible(w))
        sendMessage(handleOf(w), WM_NCPAINT, 0, 0);
}

}   // namespace windowsystem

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
        else if (wParam == HTMINBUTTON || wParam == HTMAXBUTTON) {
            if (unsigned command = sizeBoxCommand(w, static_cast<int>(wParam)))
                sendMessage(window, WM_SYSCOMMAND, command, lParam);
        }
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
    case WM_NCLBUTTONDBLCLK:
        // A double click on the caption maximizes the window, or restores it.
        if (wParam == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
            sendMessage(window, WM_SYSCOMMAND, (w->style & (WS_MAXIMIZE | WS_MINIMIZE)) ? SC_RESTORE : SC_MAXIMIZE,
                        lParam);
        else if (wParam != HTCAPTION)
            return defWindowProc(window, WM_NCLBUTTONDOWN, wParam, lParam);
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
