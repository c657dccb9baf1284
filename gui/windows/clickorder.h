// clickorder.h - clicks on the program's windows in order with the keys
// typed before them.
//
// A typed key waits in the key queue (and the type-ahead ring) until the
// program reads it, but the toolkit acts on a click as soon as the pump
// dispatches it: a click made behind typed keys would act before them (a
// grid sorted before the edit typed ahead of the sort). A press or a wheel
// turn on a field's control (a text box, check box, radio button, grid,
// list or combo box) that arrives while typed keys wait is held, and every
// key and button event of the main frame and the command console after it
// too, in their order; once the program has read the keys before it, the
// pumps give them back to the toolkit, up to the next such press that finds
// keys waiting again. Nothing is held while no key waits, and a click
// elsewhere (a button, the menus, the tab strip) starts no hold: it acts by
// queueing a key of its own. While no input runs (the program busy in a
// loop, which may wait for a button), such a click is not held behind a
// held one either. Alt+F4 and the attention key (Ctrl+A) act at once.
#pragma once

// Starts holding for the program's windows (once the main frame is shown).
void holdClicksBehindTypedKeys();
// Frees what is held and stops (before the main frame goes).
void dropHeldClicks();

// Marks a FIELDS input running for its scope.
class InputReadsKeys {
public:
    InputReadsKeys();
    ~InputReadsKeys();
    InputReadsKeys(const InputReadsKeys&) = delete;
    InputReadsKeys& operator=(const InputReadsKeys&) = delete;
};
