// messages.cpp - the message queue: sending, posting, peeking, waiting,
// dispatching and translating messages, the tick count and the timers.
#include "regclean/platform/windowstate.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace windowsystem;

// ---- messages ----

LResult sendMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam)
{
    Window* w = find(window);
    if (!w)
        return 0;
    // The call runs at once and returns the procedure's own result; nothing goes through the
    // queue. A window without a procedure gets the default handling.
    return w->procedure ? w->procedure(window, message, wParam, lParam) : defWindowProc(window, message, wParam, lParam);
}

bool postMessage(WindowHandle window, unsigned message, WParam wParam, LParam lParam)
{
    // A null window is allowed and posts a message that belongs to no window; a handle that is not
    // null must still name a living window.
    if (!state || (window && !find(window)))
        return false;
    OSMessage m;
    m.window = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = now();
    m.pt = state->mouse;
    state->posted.push_back(m);
    return true;
}

void postQuitMessage(int exitCode)
{
    if (!state)
        return;
    // Quitting is a flag rather than a queued message, so peekMessage can hand out matching posted
    // messages before WM_QUIT, even those posted after this call.
    state->quit = true;
    state->quitCode = exitCode;
}

bool peekMessage(OSMessage* message, WindowHandle window, unsigned first, unsigned last, unsigned remove)
{
    if (!state || !message)
        return false;
    checkWindowSystem();
    presentDrawn();
    state->backend->wait(0);
    bool take = (remove & PM_REMOVE) != 0;
    // Sources are tried in a fixed order: posted messages, quit, input, painting, then timers. A
    // later source is reached only when the earlier ones have nothing that matches.
    for (auto it = state->posted.begin(); it != state->posted.end(); ++it)
        if (matches(*it, window, first, last)) {
            *message = *it;
            if (take)
                state->posted.erase(it);
            return true;
        }
    // A range of 0 to 0 means no filter. The window asked for plays no part here, so quitting also
    // reaches a caller that peeks for one window.
    if (state->quit && ((first == 0 && last == 0) || (WM_QUIT >= first && WM_QUIT <= last))) {
        *message = OSMessage{};
        message->message = WM_QUIT;
        message->wParam = static_cast<WParam>(state->quitCode);
        message->time = now();
        message->pt = state->mouse;
        if (take)
            state->quit = false;
        return true;
    }
    for (size_t i = 0; i < state->input.size();) {
        if (!matches(state->input[i], window, first, last)) {
            i++;
            continue;
        }
        OSMessage m = state->input[i];
        // A look without removal skips takeInput, so a removing peek may still drop this message
        // and find nothing.
        if (!take) {
            *message = m;
            return true;
        }
        // The copy in m outlives the erase. Where takeInput answers false the message is dropped,
        // and i stays put because the next one has slid into its place.
        state->input.erase(state->input.begin() + static_cast<long>(i));
        if (takeInput(m)) {
            *message = m;
            return true;
        }
    }
    // Painting is worked out afresh at each peek and PM_REMOVE takes nothing away, so WM_PAINT
    // keeps coming for as long as paintCandidate names the window.
    if (Window* w = paintCandidate(&state->desktop, window); w && (!window || handleOf(w) == window) && ((first == 0 && last == 0) || (WM_PAINT >= first && WM_PAINT <= last))) {
        *message = OSMessage{};
        message->window = handleOf(w);
        message->message = WM_PAINT;
        message->time = now();
        message->pt = state->mouse;
        return true;
    }
    if ((first == 0 && last == 0) || (WM_TIMER >= first && WM_TIMER <= last))
        if (Timer* timer = dueTimer(window)) {
            *message = OSMessage{};
            message->window = reinterpret_cast<WindowHandle>(timer->window);
            message->message = WM_TIMER;
            message->wParam = timer->id;
            message->lParam = reinterpret_cast<LParam>(timer->procedure);
            message->time = now();
            message->pt = state->mouse;
            // The next due time counts from now, so missed ticks are not made up: a 10 ms timer
            // due at 1010 but taken at 1045 comes next at 1055, once.
            if (take)
                timer->due = now() + timer->interval;
            return true;
        }
    return false;
}

int getMessage(OSMessage* message, WindowHandle window, unsigned first, unsigned last)
{
    if (!state)
        return -1;
    while (!peekMessage(message, window, first, last, PM_REMOVE)) {
        // With the null back-end a timeout of 250 moves the clock on by 250 and the loop peeks
        // again; a negative one answers false, as nothing could ever end the wait.
        if (!state->backend->wait(nextTimeout())) {
            fprintf(stderr, "zvregclean: waiting for a message that no input can bring\n");
            abort();
        }
    }
    return message->message == WM_QUIT ? 0 : 1;
}

bool waitMessage()
{
    OSMessage m;
    // Looking without removal leaves the message for the caller's own peek.
    while (state && !peekMessage(&m, nullptr, 0, 0, PM_NOREMOVE))
        if (!state->backend->wait(nextTimeout()))
            return false;
    return state != nullptr;
}

LResult dispatchMessage(const OSMessage* message)
{
    if (!message)
        return 0;
    // A timer with a procedure calls it directly, and the window's own procedure does not see the
    // tick.
    if (message->message == WM_TIMER && message->lParam) {
        reinterpret_cast<TimerProc>(message->lParam)(message->window, WM_TIMER, message->wParam, message->time);
        return 0;
    }
    return sendMessage(message->window, message->message, message->wParam, message->lParam);
}

bool translateMessage(const OSMessage* message)
{
    if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN))
        return false;
    char c;
    uint8_t keys[256];
    keyboardState(keys);
    if (toAscii(static_cast<unsigned>(message->wParam), static_cast<unsigned>(message->lParam >> 16) & 0xFF, keys, &c) != 1)
        return false;
    // The cast keeps a character above 127 from being sign-extended into a huge wParam. Being
    // posted, it is found before any input still waiting.
    postMessage(message->window, message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                static_cast<uint8_t>(c), message->lParam);
    return true;
}

uint32_t tickCount()
{
    return state ? now() : 0;
}

// ---- timers ----

uintptr_t setTimer(WindowHandle window, uintptr_t id, unsigned milliseconds, TimerProc procedure)
{
    if (!state || (window && !find(window)))
        return 0;
    unsigned interval = std::max(10u, milliseconds);
    uintptr_t owner = reinterpret_cast<uintptr_t>(window);
    if (window) {
        // Setting the same window and id again restarts the existing timer instead of adding a
        // second one.
        for (Timer& t : state->timers)
            if (t.window == owner && t.id == id) {
                t.interval = interval;
                t.due = now() + interval;
                t.procedure = procedure;
                return id ? id : 1;
            }
    } else {
        // Without a window the id passed in is ignored; killTimer needs the one returned.
        id = state->nextTimer++;
    }
    state->timers.push_back(Timer{owner, id, interval, now() + interval, procedure});
    // Since 0 means failure, a window's timer with id 0 answers 1, though it is stored under 0 and
    // killTimer finds it by 0.
    return id ? id : 1;
}

bool killTimer(WindowHandle window, uintptr_t id)
{
    if (!state)
        return false;
    uintptr_t owner = reinterpret_cast<uintptr_t>(window);
    auto it = std::find_if(state->timers.begin(), state->timers.end(),
                           [&](const Timer& t) { return t.window == owner && t.id == id; });
    if (it == state->timers.end())
        return false;
    // WM_TIMER is made only when a peek finds a timer due, so erasing the timer leaves no tick of
    // its own waiting in the queue.
    state->timers.erase(it);
    return true;
}
