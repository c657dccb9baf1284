// backend.h - what the window system asks of a back-end: the screen, a
// clock, a wait for input, and the life of top-level windows and pointers
// on the real display. Only the window system includes it.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

#include "regclean/platform/window.h"

class PlatformBackend {
public:
    virtual ~PlatformBackend() = default;
    virtual OSRect screen() const = 0;
    // Milliseconds on a clock that never goes back.
    virtual uint32_t now() = 0;
    // Reads what the display has for us (as injected input, invalidations
    // and posted messages) and waits up to timeout milliseconds (-1: without
    // limit) while nothing has come. False when no input can ever come.
    virtual bool wait(int timeout) = 0;
    virtual void advance(unsigned milliseconds) { (void)milliseconds; }

    // Top-level windows: rectangles in screen coordinates.
    virtual void created(WindowHandle window, const OSRect& rect, const std::string& text) {}
    virtual void destroyed(WindowHandle window) {}
    virtual void shown(WindowHandle window, bool visible) {}
    virtual void placed(WindowHandle window, const OSRect& rect) {}
    virtual void raised(WindowHandle window) {}
    virtual void retitled(WindowHandle window, const std::string& text) {}
    virtual void activated(WindowHandle window) {}
    // Minimizes a top-level window through the window manager; true when
    // one did, so that the window keeps its place on the display while the
    // window system files it as minimized. False without a window manager.
    virtual bool iconified(WindowHandle window) { return false; }
    // The part of the screen a maximized top-level window fills: the work
    // area the window manager leaves beside its panels, else the screen.
    virtual OSRect workArea() { return screen(); }
    // Tells the window manager that a top-level window is maximized (on)
    // or no longer, so that its own state follows.
    virtual void maximized(WindowHandle window, bool on) {}
    virtual void captured(WindowHandle window) {}
    // A top-level window's picture (rect in window coordinates) changed.
    virtual void present(WindowHandle window, cairo_surface_t* surface, const OSRect& rect) {}

    // Pointers: a native object for a predefined pointer or an image.
    virtual void* systemPointer(unsigned id) { return nullptr; }
    virtual void* imagePointer(int hotX, int hotY, int width, int height, const uint8_t* pixels) { return nullptr; }
    virtual void freePointer(void* pointer) {}
    virtual void showPointer(void* pointer, bool visible) {}
    virtual void warpPointer(int x, int y) {}
    virtual void bell() {}

    // The clipboard. The window system keeps its own copy of what it put
    // there; readClipboard answers false to use that copy (the null back-end,
    // or the X11 back-end while it owns the selection), else true with the
    // X selection CLIPBOARD's text (empty when nobody owns it).
    virtual bool ownClipboard(const std::string& text) { return false; }
    virtual bool readClipboard(std::string& out) { return false; }
};

PlatformBackend* makeNullBackend();

// Moves (SC_MOVE) or sizes (SC_SIZE) a window until Enter, a click or
// Escape ends it. The command's low four bits are 0 from the keyboard, else
// what a press on the frame asks: HTCAPTION for a move, the edges for a size
// (1 left, 2 right, 3 top, 4 top left, 5 top right, 6 bottom, 7 bottom left,
// 8 bottom right); press is that press's screen point.
void trackMoveSize(WindowHandle window, unsigned command, OSPoint press);

// The built-in window classes "EDIT" and the menu window "#32768",
// registered when the platform opens.
void registerEditClass();
void registerMenuClass();
// Shows a top-level window's system menu below its caption and runs the menu loop.
void trackSystemMenu(WindowHandle window);
// A window's system menu goes with the window.
void destroySystemMenu(WindowHandle window);

// Null (with the reason on standard error) when the display cannot be opened.
PlatformBackend* makeX11Backend();
