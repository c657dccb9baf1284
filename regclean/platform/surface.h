// surface.h - what the window system and the drawing half share inside the
// platform layer: the device context and the surfaces windows draw on.
// Nothing outside regclean/platform/ includes it.
#pragma once

#include <cairo.h>

#include <string>
#include <vector>

#include "regclean/platform/draw.h"

// One saved or current drawing state of a context.
struct DrawState {
    GdiHandle pen = nullptr, brush = nullptr, font = nullptr, bitmap = nullptr, palette = nullptr;
    ColorRef text = 0, background = 0xFFFFFF;
    int backgroundMode = OPAQUE;
    int mix = R2_COPYPEN;
    OSPoint brushOrigin;
    OSPoint position;
    bool clipped = false;
    OSRect clip;              // the caller's clip, in the context's coordinates
};

struct OSDeviceContext {
    uintptr_t window = 0;     // 0 for a memory context
    bool paint = false;       // made by beginPaint, freed by endPaint
    bool memory = false;
    bool frame = false;       // draws on the whole window, not only its client area
    DrawState now;
    std::vector<DrawState> saved;
};

// Where a window's context draws: the surface of its top-level window (the
// screen's for the desktop), the client area's corner on it, and the part
// of the surface that is visible of the client area; with frame, the
// window's corner and its whole visible area. False for a window that is
// gone.
struct DrawArea {
    cairo_surface_t* surface = nullptr;
    OSPoint origin;
    OSRect visible;
};
bool windowDrawArea(uintptr_t window, DrawArea& out, bool frame = false);
// The characters of ISO 8859-1 as UTF-8 (for cairo and for the X selection).
std::string latin1ToUtf8(const std::string& text);
// Shows what was drawn on a window's surface (the whole visible area of the context).
void presentWindowArea(uintptr_t window);
// A top-level window's surface, null when it has none yet.
cairo_surface_t* topLevelSurface(WindowHandle window);

// Contexts of windows: made and freed by the window system, with the
// stock objects selected.
DCHandle makeWindowDC(uintptr_t window, bool paint);
void freeDC(DCHandle dc);
