// eventloop.h - the runtime's event loop and its two event pumps. The loop is
// made active but never run: the runtime pumps events itself, from its waits
// and its keyboard polls. Main thread only.
#pragma once

class wxEventLoopBase;
typedef union _GdkEvent GdkEvent;

// A new loop for the application object to own; makeEventLoopActive makes it
// the active one.
wxEventLoopBase* createEventLoop();
void makeEventLoopActive(wxEventLoopBase* loop);
// Forgets the active loop (the application object is about to delete it).
void deactivateEventLoop();
// For a program that sets the application object up itself instead of
// running it (the tests): makes a loop of the runtime's active, as the
// application's run step does, so that the pumps below work.
void activateEventLoop();
bool isEventLoopActive();
// Dispatches what is pending; nothing happens while no loop is active.
void dispatchPendingEvents();
// Dispatches what is pending and lets idle work run until none is left.
void processEventsUntilIdle();
// True when toolkit events can be pending: something arrived on the
// display connection, 10 ms have passed, or events were queued in the
// process, since the last time it answered true. Always true without an X
// display; false while no loop is active.
bool eventsMayBePending();
// The application object says it calls noteEventsQueued whenever an event
// is queued in the process (wx wakes it for each): eventsMayBePending then
// relies on that note instead of asking wx, which takes a lock each time.
void reportEventQueueing();
// An event was queued; any thread may call it.
void noteEventsQueued();

// A look at every toolkit event before the toolkit handles it: true when it
// took the event (the toolkit then never sees it). Several may look, the
// first added first; adding one already there changes nothing. The pumps put
// them back in front whenever the toolkit's own pump (its yield) has set its
// plain handler again.
using EventTaker = bool (*)(GdkEvent* event);
void takeEventsFirst(EventTaker taker);
void stopTakingEvents(EventTaker taker);

// Events a taker put off, which the pumps give back before they dispatch
// the toolkit's own: ready answers whether some can be given back now,
// giveBack hands them to the toolkit (gtk_main_do_event). One source; null
// functions end it.
void givePutOffEventsBack(bool (*ready)(), void (*giveBack)());
