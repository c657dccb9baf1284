// paint.cpp - the paint cycle: invalidation, update regions, redrawing,
// BeginPaint and EndPaint, the device contexts of windows and their areas
// on the top-level windows' surfaces.
#include "regclean/platform/windowstate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace windowsystem;

// ---- painting ----

bool invalidateRect(WindowHandle window, const OSRect* rect, bool erase)
{
    Window* w = find(window);
    // The desktop is refused here and in redrawWindow, so neither of them ever gives it an update
    // area.
    if (!w || w == &state->desktop)
        return false;
    invalidate(w, rect, erase);
    return true;
}

// Answers true for a window that exists even when the update area stays as it was. A null rect
// validates everything, and the pending background erase is dropped together with the area.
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

// Answers whether an update is pending; rect may be null when only that is asked, and it is left
// untouched when the answer is false.
bool updateRect(WindowHandle window, OSRect* rect)
{
    Window* w = find(window);
    if (!w || !w->hasUpdate)
        return false;
    if (rect)
        *rect = w->update;
    return true;
}

// Marks first and paints afterwards: the whole tree is invalidated or validated before any
// WM_PAINT is sent, and the window is then painted ahead of its children.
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
        for (uintptr_t id : childIds(w)) {
            Window* c = findId(id);
            if (!c || intersect(area, c->rect).IsEmpty())
                continue;
            // The area is in the parent's client coordinates, as c->rect is, and the child needs
            // it in its own. With the child's left at 10 and a left inset of 2, an area starting
            // at 15 starts at 3 in the child.
            Insets in = frameInsets(c);
            OSRect local = intersect(area, c->rect);
            local.left -= c->rect.left + in.left; local.right -= c->rect.left + in.left;
            local.top -= c->rect.top + in.top; local.bottom -= c->rect.top + in.top;
            // RDW_UPDATENOW is held back so that no child paints while its siblings are still
            // being marked; the pass below does the painting.
            redrawWindow(handleOf(c), &local, flags & ~RDW_UPDATENOW);
        }
    }
    if (flags & RDW_UPDATENOW) {
        updateWindow(window);
        // The window's WM_PAINT handler may have destroyed it, so it is looked up again before its
        // children are asked for.
        if ((flags & RDW_ALLCHILDREN) && (w = find(window))) {
            for (uintptr_t id : childIds(w))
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
    // The message is sent, not queued, so the painting is over on return. A hidden window keeps
    // its update area.
    if (w->hasUpdate && visible(w))
        sendMessage(window, WM_PAINT, 0, 0);
    return true;
}

// Takes over the pending update area and hands out a device context for it; endPaint must follow
// to show the drawing, free the context and lower the caret's hidden count again.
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
        // The handler of WM_NCPAINT may have destroyed the window.
        if (!(w = find(window)))
            return nullptr;
    }
    info->paint = w->hasUpdate ? w->update : OSRect{};
    bool erase = w->erase;
    // Cleared before WM_ERASEBKGND is sent, so that whatever its handler invalidates stays pending
    // for the next paint.
    w->hasUpdate = false;
    w->erase = false;
    w->update = OSRect{};
    info->dc = makeWindowDC(w->id, true);
    // True only when an erase was due and the handler answered 0, which leaves the background to
    // the caller.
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
    // Looked up only now, since the window may have gone during the paint; its context is freed
    // either way.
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
    // A context from beginPaint is left for endPaint to free.
    if (!dc || dc->paint || dc->memory)
        return;
    // Shown before the next message is looked for: a row measured or drawn
    // outside a paint would otherwise send the whole window to the display.
    if (Window* w = findId(dc->window); w && w != &state->desktop)
        if (Window* top = topLevelOf(w))
            state->unpresented.insert(top->id);
    freeDC(dc);
}

void windowsystem::presentDrawn()
{
    while (!state->unpresented.empty()) {
        uintptr_t id = *state->unpresented.begin();
        presentWindowArea(id);
        // presentWindowArea returns early for a window that no longer exists, leaving its id in
        // the set; without this erase the loop would never end.
        state->unpresented.erase(id);
    }
}

// Finds the top-level surface a window draws on, where its origin lies there, and the part it may
// draw on.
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
    // A frame starts from the parent, since the window's own client area would cut the frame off.
    for (Window* a = frame ? w->parent : w; a && a != &state->desktop; a = a->parent) {
        OSPoint p = clientOrigin(a);
        OSRect c = clientOf(a);
        area = intersect(area, OSRect{p.x - corner.x, p.y - corner.y, p.x - corner.x + c.right, p.y - corner.y + c.bottom});
    }
    // A hidden or fully covered-off window still succeeds, with an empty visible area.
    out.visible = visible(w) && !area.IsEmpty() ? area : OSRect{};
    return true;
}

// Whichever window id names, its whole top-level window is shown, which also settles any showing
// still pending for it.
void presentWindowArea(uintptr_t id)
{
    Window* w = findId(id);
    if (!w || w == &state->desktop)
        return;
    Window* top = topLevelOf(w);
    if (!top)
        return;
    state->unpresented.erase(top->id);
    if (top->surface)
        state->backend->present(handleOf(top), top->surface, OSRect{0, 0, top->rect.Width(), top->rect.Height()});
}

// The surface stays the window's own: windowDrawArea destroys it when the size changes, so the
// pointer should not be kept.
cairo_surface_t* topLevelSurface(WindowHandle window)
{
    Window* w = find(window);
    return w && isTopLevel(w) ? w->surface : nullptr;
}

WindowHandle dcWindow(DCHandle dc)
{
    return dc && findId(dc->window) ? reinterpret_cast<WindowHandle>(dc->window) : nullptr;
}
