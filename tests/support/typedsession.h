// typedsession.h - the real zvcombined at its prompt, with keys typed into
// its window through an X server of the run's own (so that the window
// keeps the keyboard focus).
#pragma once

#include <string>

#include "support/testsupport.h"

// The script's head: zvcombined ($ZV, with the arguments in $ZVARGS)
// started on the terminal, its window found once start-up has finished (its
// log is out.txt) and focused, then a second more: on a loaded machine,
// keys typed at once after the focus have been seen not to reach the
// prompt. The window is the command console when there is one (the GUI
// mode), else the main window. "t TEXT" types a line and Enter, "k KEY"
// presses a key, "shot NAME" grabs the window into NAME.ppm in the folder.
extern const char* const TYPED_SCRIPT_HEAD;
// The script's tail: waits for zvcombined to end.
extern const char* const TYPED_SCRIPT_TAIL;

// Runs script (a shell script that finds $ZV's window and types into it)
// in the folder on an X server of its own, with zvcombined's standard input
// a terminal so that its prompt reads the window's keys. The exit code, or
// -1. On a loaded machine the typed keys now and then do not all reach the
// window and the run never ends; such a run is made again, from the start,
// on a new server (a fault of the runtime fails every run alike).
int runTyped(const TempDir& dir, const std::string& script);
