// clickorder.cpp - clicks on the program's windows held behind typed keys.
#include "gui/windows/clickorder.h"

#include <deque>
#include <gtk/gtk.h>

#include "gui/controls/nativecontrol.h"
#include "gui/models/keyqueue.h"
#include "gui/toolkit/baseframe.h"
#include "gui/toolkit/eventloop.h"
#include "gui/windows/keyboard.h"
#include "screen/controltypes.h"

namespace {

// Copies of the events held, oldest first; each owns its copy.
std::deque<GdkEvent*> heldEvents;
// Set while the held events go back to the toolkit: a handler that pumps
// events gives none back from inside.
bool givingBack = false;
// FIELDS inputs running (nested through field help and message boxes).
int inputsRunning = 0;

// A typed key the program has not read yet: in the key queue, in the
// type-ahead ring, or pushed back for the next read.
bool typedKeysWait()
{
    return terminalKeys.waiting() > 0 || typeAheadCount() > 0 || pendingKeyWaits();
}

// A press (single, double, triple) or a wheel turn: where a click acts.
bool startsClick(const GdkEvent* event)
{
    switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_SCROLL:
        return true;
    default:
        return false;
    }
}

bool isKeyOrButton(const GdkEvent* event)
{
    return startsClick(event) || event->type == GDK_BUTTON_RELEASE || event->type == GDK_KEY_PRESS ||
           event->type == GDK_KEY_RELEASE;
}

// Alt+F4 closes the window and Ctrl+A stops the run: both act at once,
// never behind keys the program may not read for long.
bool actsAtOnce(const GdkEvent* event)
{
    if (event->type != GDK_KEY_PRESS && event->type != GDK_KEY_RELEASE)
        return false;
    const guint modifiers = event->key.state & (GDK_SHIFT_MASK | GDK_CONTROL_MASK | GDK_MOD1_MASK);
    const guint key = gdk_keyval_to_lower(event->key.keyval);
    return (key == GDK_KEY_F4 && modifiers == GDK_MOD1_MASK) || (key == GDK_KEY_a && modifiers == GDK_CONTROL_MASK);
}

// Whether the event is one of the program's frames' (the main frame, the
// command console): message boxes, dialogs and menus' popups are toplevels
// of their own.
bool ofProgramWindow(const GdkEvent* event)
{
    return event->any.window && frameOfWindow(gdk_window_get_toplevel(event->any.window));
}

// The kinds whose own click changes what an input reads or where it goes
// on (a value chosen or toggled, a grid sorted, a text box's caret). A
// button, a picture, a label, the tool bar, the tab strip and the menus
// act by queueing a key, behind the typed ones already.
bool clickActsOnField(int controlType)
{
    switch (controlType) {
    case CONTROL_INPUT_TEXT:
    case CONTROL_RADIO:
    case CONTROL_CHECK_BOX:
    case CONTROL_GRID:
    case CONTROL_LIST:
    case CONTROL_COMBO_BOX:
        return true;
    default:
        return false;
    }
}

// Whether the event's window is inside the native control of a field that
// acts on its own click. Outside an input the controls take no input, but
// a click there still acts when it reaches them (a heading sorts), or waits
// for the input.
bool onFieldControl(const GdkEvent* event)
{
    gpointer data = nullptr;
    gdk_window_get_user_data(event->any.window, &data);
    auto* target = static_cast<GtkWidget*>(data);
    if (!target)
        return false;
    for (zvSizedArea* area : mainControlContainer()->areas()) {
        auto* native = dynamic_cast<zvNativeControl*>(area);
        if (!native || !clickActsOnField(native->controlTypeOf()))
            continue;
        GtkWidget* widget = native->asWindow()->GetHandle();
        if (widget && (target == widget || gtk_widget_is_ancestor(target, widget)))
            return true;
    }
    return false;
}

bool holdBehindTypedKeys(GdkEvent* event)
{
    if (!isKeyOrButton(event))
        return false;
    if (heldEvents.empty() && (!startsClick(event) || !typedKeysWait() || !onFieldControl(event)))
        return false;
    // A program busy outside an input reads the typed keys only at its
    // next input, and may be waiting for a button's key meanwhile: a click
    // off the fields acts at once then (its press and its release).
    if (inputsRunning == 0 && (startsClick(event) || event->type == GDK_BUTTON_RELEASE) &&
        !onFieldControl(event))
        return false;
    if (actsAtOnce(event) || !ofProgramWindow(event))
        return false;
    heldEvents.push_back(gdk_event_copy(event));
    return true;
}

// A held click that must go on waiting: keys typed before it wait still.
// Of the events after the first, only a click on a field waits again; the
// others went on behind it only to keep their order.
bool mustWaitAgain(const GdkEvent* event)
{
    return startsClick(event) && typedKeysWait() && onFieldControl(event);
}

bool heldEventsCanGoBack()
{
    return !givingBack && !heldEvents.empty() && !mustWaitAgain(heldEvents.front());
}

// In their order, up to the next click on a field that finds keys waiting
// again (the keys the events given back typed, or a key a click queued).
void giveHeldEventsBack()
{
    givingBack = true;
    while (!heldEvents.empty() && !mustWaitAgain(heldEvents.front())) {
        GdkEvent* event = heldEvents.front();
        heldEvents.pop_front();
        gtk_main_do_event(event);
        gdk_event_free(event);
    }
    givingBack = false;
}

}  // namespace

void holdClicksBehindTypedKeys()
{
    takeEventsFirst(holdBehindTypedKeys);
    givePutOffEventsBack(heldEventsCanGoBack, giveHeldEventsBack);
}

void dropHeldClicks()
{
    stopTakingEvents(holdBehindTypedKeys);
    givePutOffEventsBack(nullptr, nullptr);
    for (GdkEvent* event : heldEvents)
        gdk_event_free(event);
    heldEvents.clear();
}

InputReadsKeys::InputReadsKeys()
{
    inputsRunning++;
}

InputReadsKeys::~InputReadsKeys()
{
    inputsRunning--;
}
