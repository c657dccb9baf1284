// focus.cpp - the keyboard focus, the active top-level window and the
// mouse capture.
#include "regclean/platform/windowstate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace windowsystem;

// ---- focus, activation, capture ----

// The window that holds a role (the focus, the active window, the capture);
// null when none does or before the platform opens.
static WindowHandle holder(Window* State::*role)
{
    return state ? handleOf(state->*role) : nullptr;
}

WindowHandle focusWindow()
{
    return holder(&State::focus);
}

WindowHandle activeWindow()
{
    return holder(&State::active);
}

WindowHandle captureWindow()
{
    return holder(&State::capture);
}

// Returns the previous holder, or null for an unknown handle. The desktop counts as no window.
WindowHandle setFocus(WindowHandle window)
{
    if (!state)
        return nullptr;
    Window* w = window ? find(window) : nullptr;
    if (window && !w)
        return nullptr;
    if (w == &state->desktop)
        w = nullptr;
    WindowHandle before = handleOf(state->focus);
    if (w == state->focus)
        return before;
    if (w) {
        Window* top = topLevelOf(w);
        if (top != state->active) {
            // Activation sends messages whose handlers may destroy the window or set the focus
            // themselves; defWindowProc does so on WM_ACTIVATE. Hence the window is looked up
            // again and the focus compared once more.
            setActiveWindow(handleOf(top));
            if (!(w = find(window)))
                return before;
        }
        if (state->focus == w)
            return before;
    }
    Window* previous = state->focus;
    if (previous)
        sendMessage(handleOf(previous), WM_KILLFOCUS, reinterpret_cast<WParam>(window), 0);
    if (w && !(w = find(window)))
        return before;
    // Changed between the two messages: during WM_KILLFOCUS focusWindow still names the old
    // window, during WM_SETFOCUS the new one.
    state->focus = w;
    if (w)
        sendMessage(window, WM_SETFOCUS, reinterpret_cast<WParam>(handleOf(previous)), 0);
    checkWindowSystem();
    return before;
}

// Makes the window's top-level window active and returns the one active before. Handles are kept
// beside the pointers because a message handler may destroy either window.
WindowHandle setActiveWindow(WindowHandle window)
{
    if (!state)
        return nullptr;
    Window* w = window ? find(window) : nullptr;
    if (w == &state->desktop)
        w = nullptr;
    if (w)
        w = topLevelOf(w);
    Window* old = state->active;
    if (w == old)
        return handleOf(old);
    WindowHandle oldHandle = handleOf(old);
    WindowHandle newHandle = handleOf(w);
    if (old) {
        sendMessage(oldHandle, WM_NCACTIVATE, 0, 0);
        if (find(oldHandle))
            sendMessage(oldHandle, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LParam>(newHandle));
    }
    // WM_ACTIVATEAPP goes out only when activation enters or leaves the program, not when it
    // passes between two of its windows.
    if (!old || !w) {
        for (uintptr_t id : childIds(&state->desktop))
            sendMessage(reinterpret_cast<WindowHandle>(id), WM_ACTIVATEAPP, w ? 1 : 0, 0);
    }
    if (w && !find(newHandle))
        w = nullptr;
    if (!w && state->focus)
        setFocus(nullptr);
    // Set before WM_ACTIVATE, so that a setFocus in its handler finds the window active and does
    // not activate it again.
    state->active = w;
    if (w) {
        restack(w, WINDOW_TOP);
        state->backend->activated(newHandle);
        sendMessage(newHandle, WM_NCACTIVATE, 1, 0);
        // The high word tells the handler that the window is minimized; the default processing
        // then leaves the focus alone.
        sendMessage(newHandle, WM_ACTIVATE, WA_ACTIVE | ((w->style & WS_MINIMIZE) ? 0x10000 : 0),
                    reinterpret_cast<LParam>(oldHandle));
    } else {
        state->backend->activated(nullptr);
    }
    return oldHandle;
}

WindowHandle setCapture(WindowHandle window)
{
    if (!state)
        return nullptr;
    Window* w = find(window);
    Window* old = state->capture;
    if (!w || w == &state->desktop || w == old)
        return handleOf(old);
    // The new holder is recorded before the old one hears of its loss, so captureWindow already
    // names it in that handler.
    state->capture = w;
    state->backend->captured(handleOf(topLevelOf(w)));
    if (old)
        sendMessage(handleOf(old), WM_CAPTURECHANGED, 0, reinterpret_cast<LParam>(window));
    checkWindowSystem();
    return handleOf(old);
}

bool releaseCapture()
{
    if (!state)
        return false;
    Window* old = state->capture;
    if (!old)
        return true;
    // Cleared before the message, so that a handler calling releaseCapture again finds nothing to
    // release.
    state->capture = nullptr;
    state->backend->captured(nullptr);
    sendMessage(handleOf(old), WM_CAPTURECHANGED, 0, 0);
    return true;
}
