// movesize.cpp - moving and sizing a window by the keyboard or the mouse:
// the loop that the system commands Move and Size run. The arrow keys move
// the window, or the edges chosen, a step at a time and the pointer follows;
// the pointer moves them too. Enter or a click keeps the new placement,
// Escape puts the old one back. The window is placed as the loop goes, so
// it hears every move and size as it would from setWindowPos.
#include <algorithm>
#include <deque>

#include "regclean/platform/backend.h"
#include "regclean/platform/window.h"

namespace {

// A step of the arrow keys, in pixels.
const int STEP = 8;
// The smallest size to which a window can be dragged (unless it started smaller).
const int MIN_TRACK_WIDTH = 112, MIN_TRACK_HEIGHT = 27;
enum : unsigned { EDGE_LEFT = 1, EDGE_RIGHT = 2, EDGE_TOP = 4, EDGE_BOTTOM = 8 };
const unsigned HORIZONTAL = EDGE_LEFT | EDGE_RIGHT, VERTICAL = EDGE_TOP | EDGE_BOTTOM;

// The edges that the low bits of SC_SIZE name (a press on the frame's
// border: 1 left, 2 right, 3 top, 4 top left, 5 top right, 6 bottom,
// 7 bottom left, 8 bottom right); 0 asks for the keyboard to choose.
unsigned edgesOfSizeCode(unsigned code)
{
    static const unsigned edges[] = {0, EDGE_LEFT, EDGE_RIGHT, EDGE_TOP, EDGE_TOP | EDGE_LEFT, EDGE_TOP | EDGE_RIGHT,
                                     EDGE_BOTTOM, EDGE_BOTTOM | EDGE_LEFT, EDGE_BOTTOM | EDGE_RIGHT};
    return code < 9 ? edges[code] : 0;
}

unsigned pointerOfEdges(unsigned edges)
{
    switch (edges) {
    case EDGE_LEFT: case EDGE_RIGHT: return IDC_SIZEWE;
    case EDGE_TOP: case EDGE_BOTTOM: return IDC_SIZENS;
    case EDGE_TOP | EDGE_LEFT: case EDGE_BOTTOM | EDGE_RIGHT: return IDC_SIZENWSE;
    case EDGE_TOP | EDGE_RIGHT: case EDGE_BOTTOM | EDGE_LEFT: return IDC_SIZENESW;
    }
    return IDC_SIZEALL;
}

// What the loop holds. Rectangles are in the coordinates the window is
// placed in (the parent's client area, or the screen); the pointer and
// the anchor are screen points. The placement is always start moved by
// the pointer's way from the anchor, on the edges chosen (all four when
// moving).
class MoveSize {
public:
    MoveSize(WindowHandle window, unsigned command, OSPoint press)
        : window(window), sizing((command & 0xFFF0) == SC_SIZE), byMouse((command & 0x000F) != 0)
    {
        OSRect outer = windowRect(window);
        OSPoint corner{outer.left, outer.top};
        if (WindowHandle holder = parentWindow(window))
            corner = screenToClient(holder, corner);
        start = OSRect{corner.x, corner.y, corner.x + outer.Width(), corner.y + outer.Height()};
        placed = start;
        edges = sizing ? edgesOfSizeCode(command & 0x000F) : HORIZONTAL | VERTICAL;
        screen = OSRect{0, 0, systemMetric(SM_CXSCREEN), systemMetric(SM_CYSCREEN)};
        if (byMouse) {
            pointer = clamp(press);
        } else {
            // The pointer goes to the middle of the window, for a move to the middle of its caption.
            pointer = OSPoint{outer.left + outer.Width() / 2, outer.top + outer.Height() / 2};
            uint32_t style = static_cast<uint32_t>(windowLong(window, GWL_STYLE));
            if (!sizing && (style & WS_CAPTION) == WS_CAPTION) {
                OSPoint client = clientToScreen(window, OSPoint{0, 0});
                pointer.y = std::max(outer.top, client.y - systemMetric(SM_CYCAPTION) / 2);
            }
            pointer = clamp(pointer);
        }
        anchor = pointer;
        minWidth = std::min(MIN_TRACK_WIDTH, start.Width());
        minHeight = std::min(MIN_TRACK_HEIGHT, start.Height());
    }

    void run()
    {
        CursorHandle before = setCursor(loadCursor(pointerOfEdges(edges)));
        setCapture(window);
        if (!byMouse)
            warp();
        // 1 keeps the placement, -1 puts the old one back.
        int outcome = 0;
        while (outcome == 0) {
            OSMessage m;
            if (!isWindow(window) || captureWindow() != window) {
                outcome = 1;
            } else if (!peekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
                // On the null back-end nothing more can come: as Escape.
                if (platformBackend() == Backend::Null || !waitMessage())
                    outcome = -1;
            } else if (m.message == WM_QUIT) {
                postQuitMessage(static_cast<int>(m.wParam));
                outcome = 1;
            } else {
                outcome = take(m);
            }
        }
        if (isWindow(window) && outcome < 0)
            place(start);
        if (captureWindow() == window)
            releaseCapture();
        setCursor(before);
    }

private:
    WindowHandle window;
    bool sizing, byMouse;
    unsigned edges;
    OSRect start, placed, screen;
    OSPoint pointer, anchor;
    int minWidth = 0, minHeight = 0;
    // Points the pointer was sent to whose moves have still to come back.
    std::deque<OSPoint> warped;

    OSPoint clamp(OSPoint p) const
    {
        return OSPoint{std::clamp(p.x, screen.left, screen.right - 1), std::clamp(p.y, screen.top, screen.bottom - 1)};
    }

    void warp()
    {
        if (warped.size() >= 32)
            warped.pop_front();
        warped.push_back(pointer);
        setCursorPos(pointer.x, pointer.y);
    }

    // Answers 1 to keep the placement, -1 to put the old one back, 0 to go on.
    int take(const OSMessage& m)
    {
        switch (m.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            switch (m.wParam) {
            case VK_RETURN: return 1;
            case VK_ESCAPE: return -1;
            case VK_LEFT: arrow(EDGE_LEFT, -STEP, 0); return 0;
            case VK_RIGHT: arrow(EDGE_RIGHT, STEP, 0); return 0;
            case VK_UP: arrow(EDGE_TOP, 0, -STEP); return 0;
            case VK_DOWN: arrow(EDGE_BOTTOM, 0, STEP); return 0;
            }
            return 0;
        case WM_MOUSEMOVE:
        case WM_NCMOUSEMOVE:
            follow(m.pt);
            return 0;
        case WM_LBUTTONDOWN: case WM_NCLBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_NCLBUTTONDBLCLK:
            // A click ends a move begun from the keyboard; a drag ends when its button goes up.
            return byMouse ? 0 : 1;
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP:
            if (byMouse)
                follow(m.pt);
            return byMouse ? 1 : 0;
        }
        // Other keys and the pointer's other messages do nothing here.
        if ((m.message >= WM_KEYDOWN && m.message <= WM_SYSCHAR) || (m.message >= WM_MOUSEMOVE && m.message <= WM_MBUTTONDBLCLK)
            || (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK))
            return 0;
        dispatchMessage(&m);
        return 0;
    }

    // An arrow key: while sizing, the first press on an axis without an
    // edge chooses the edge it points at and takes the pointer there.
    void arrow(unsigned edge, int dx, int dy)
    {
        unsigned axis = dx ? HORIZONTAL : VERTICAL;
        if (sizing && !(edges & axis)) {
            edges |= edge;
            OSRect outer = windowRect(window);
            if (edge == EDGE_LEFT) pointer.x = outer.left;
            if (edge == EDGE_RIGHT) pointer.x = outer.right - 1;
            if (edge == EDGE_TOP) pointer.y = outer.top;
            if (edge == EDGE_BOTTOM) pointer.y = outer.bottom - 1;
            pointer = clamp(pointer);
            if (dx)
                anchor.x = pointer.x;
            else
                anchor.y = pointer.y;
            setCursor(loadCursor(pointerOfEdges(edges)));
        } else {
            pointer = clamp(OSPoint{pointer.x + dx, pointer.y + dy});
        }
        warp();
        follow();
    }

    // The pointer moved to a screen point: by the user, or back from a warp.
    void follow(OSPoint at)
    {
        auto echo = std::find_if(warped.begin(), warped.end(),
                                 [at](const OSPoint& p) { return p.x == at.x && p.y == at.y; });
        if (echo != warped.end()) {
            warped.erase(warped.begin(), echo + 1);
            return;
        }
        warped.clear();
        at = clamp(at);
        if (sizing && !byMouse) {
            // Sizing from the keyboard: the pointer chooses the edges it moves towards.
            unsigned chosen = edges;
            if (!(edges & HORIZONTAL) && at.x != pointer.x)
                edges |= at.x < pointer.x ? EDGE_LEFT : EDGE_RIGHT;
            if (!(edges & VERTICAL) && at.y != pointer.y)
                edges |= at.y < pointer.y ? EDGE_TOP : EDGE_BOTTOM;
            if ((edges & HORIZONTAL) != (chosen & HORIZONTAL))
                anchor.x = pointer.x;
            if ((edges & VERTICAL) != (chosen & VERTICAL))
                anchor.y = pointer.y;
            if (edges != chosen)
                setCursor(loadCursor(pointerOfEdges(edges)));
        }
        pointer = at;
        follow();
    }

    // One axis of the placement: low and high edges of the start moved by
    // the pointer's way along it, as the edges chosen on it (low, high) say.
    static void stretch(int& low, int& high, bool lowChosen, bool highChosen, int by, int minimum)
    {
        if (lowChosen && highChosen) {
            low += by;
            high += by;
        } else if (lowChosen) {
            low = std::min(low + by, high - minimum);
        } else if (highChosen) {
            high = std::max(high + by, low + minimum);
        }
    }

    // Places the window where the pointer's way from the anchor takes the chosen edges.
    void follow()
    {
        OSRect r = start;
        stretch(r.left, r.right, edges & EDGE_LEFT, edges & EDGE_RIGHT, pointer.x - anchor.x, minWidth);
        stretch(r.top, r.bottom, edges & EDGE_TOP, edges & EDGE_BOTTOM, pointer.y - anchor.y, minHeight);
        place(r);
    }

    void place(const OSRect& r)
    {
        if (r.left == placed.left && r.top == placed.top && r.right == placed.right && r.bottom == placed.bottom)
            return;
        placed = r;
        setWindowPos(window, nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        if (isWindow(window))
            redrawWindow(window, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
};

}   // namespace

void trackMoveSize(WindowHandle window, unsigned command, OSPoint press)
{
    if (!isWindow(window))
        return;
    uint32_t style = static_cast<uint32_t>(windowLong(window, GWL_STYLE));
    bool sizing = (command & 0xFFF0) == SC_SIZE;
    // A maximized or minimized window keeps its place; only a thick frame can be sized.
    if ((style & (WS_MAXIMIZE | WS_MINIMIZE)) || (sizing && !(style & WS_THICKFRAME)))
        return;
    MoveSize(window, command, press).run();
}
