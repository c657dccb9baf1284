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

// A program's statements that write ready.txt, as line lineNumber: a
// program runs them just before the input the typed keys are for.
std::string readyLine(int lineNumber);
// Runs zvcombined with the configuration file's text on the procedure (which
// runs a program that writes ready.txt) in the folder, on an X server of its
// own. Once ready.txt is there, the main window is found ($w, its size in
// $WIDTH and $HEIGHT), raised and given the keyboard focus by a click at
// pixel (clickX, clickY) (empty cells, which the input passes over); then
// the keys script runs ("k KEY" presses a key, "ty TEXT" types a text;
// "/usr/bin/import -window root shot.png" keeps a screenshot) and the run
// waits for zvcombined to end. The exit code, or -1 as runTyped.
int runProgramTyped(const TempDir& dir, const std::string& configuration, const std::string& procedure,
                    const std::string& keys, int clickX = 650, int clickY = 300);
// Keeps the folder's shot.png as screenshots/<name>.png when the running
// test has failed, for a reviewer to look at.
void keepShotOnFailure(const TempDir& dir, const std::string& name);
