// typedsession.h - the real zvcombined at its prompt, with keys typed into
// its window through an X server of the run's own (so that the window
// keeps the keyboard focus).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/testsupport.h"

struct WindowShot;
struct ConsoleCells;

// The script's head: zvcombined ($ZV, with the arguments in $ZVARGS)
// started on the terminal (its output in out.txt) with the configuration
// given and a LOGGING file of the script's own (typed.log); once start-up has
// finished and a window of the program has the keyboard focus, that window is $w: the
// command console when there is one (the GUI mode), else the main window.
// Nothing clicks or focuses it: the keys go where a user's would. "t TEXT"
// types a line and Enter, "k KEY" presses a key, "shot NAME" grabs the
// window into NAME.ppm in the folder.
extern const std::string TYPED_SCRIPT_HEAD;
// Shell lines for a script that started the program as $pid: they wait until
// a window of the program has the keyboard focus (the one whose title matches
// the pattern, when the program shows one) and call it $w, its size in $WIDTH
// and $HEIGHT; the script ends with 120 when none does. Nothing clicks or
// focuses the window: the keys go where a user's would.
std::string focusedWindowWait(const std::string& titlePattern);
// The script's tail: waits for zvcombined to end.
extern const char* const TYPED_SCRIPT_TAIL;

// Runs script (a shell script that finds $ZV's window and types into it)
// in the folder on an X server of its own (under a window manager when
// underWindowManager()), with zvcombined's standard input a terminal so that
// its prompt reads the window's keys. The exit code, or -1 when the run has
// not ended in time. A run is made once: a key the program drops fails it.
int runTyped(const TempDir& dir, const std::string& script);
// Runs script as runTyped, where a shot named in expected that does not
// show its cells yet is grabbed again (only the grab, never a step of the
// program) for up to about half a minute, so that a busy machine's late
// paint is waited for. Then every such shot (NAME.ppm, the last grab) is
// compared, a difference failing the running test with the shot's name.
int runTypedExpecting(const TempDir& dir, const std::string& script,
                      const std::map<std::string, ConsoleCells>& expected);
// The same with a check of each shot named: what differs from what it
// should show, empty when it shows it.
using ShotCheck = std::function<std::string(const WindowShot& shot)>;
int runTypedChecking(const TempDir& dir, const std::string& script, const std::map<std::string, ShotCheck>& checks);

// A program's statements that write ready.txt, as line lineNumber: a
// program runs them just before the input the typed keys are for.
std::string readyLine(int lineNumber);

// A stock list of 20 rows and two columns in a LIST of 12 lines on the first
// of two tab pages, then the input that holds it on the window; extraLines
// (numbered between 10 and 80, e.g. a button row) are entered before the
// input's line.
std::string listOnTabPagesProgram(const std::string& extraLines = "");
// Runs zvcombined with the configuration file's text on the procedure (which
// runs a program that writes ready.txt) in the folder, on an X server of its
// own. Once ready.txt is there and a window of the program whose title
// matches focusedTitle has the focus ($w, its size in $WIDTH and $HEIGHT;
// the main window by default), the keys script runs ("k KEY"
// presses a key, "ty TEXT" types a text; "/usr/bin/import -window root
// shot.png" keeps a screenshot) and the run waits for zvcombined to end. The
// exit code, or -1 as runTyped.
//
// "look NAME" grabs $w and hands the picture to the test's look function,
// which answers where to click ("X Y" in the window, into $X and $Y) or, with
// an empty answer, that what it looks for is not painted yet: then only the
// grab is made again, never a step of the program.
using LookAnswer = std::function<std::string(const std::string& name, const WindowShot& shot)>;
int runProgramTyped(const TempDir& dir, const std::string& configuration, const std::string& procedure,
                    const std::string& keys, const std::string& focusedTitle = "^Zolvane",
                    const LookAnswer& look = {});
// The rows a table program wrote into the file, one line "N|values" per
// row N (0 to count - 1): each row's values without the line's ending, empty
// for a row without its line (a missing file leaves all empty).
std::vector<std::string> numberedRowsWritten(const std::string& path, size_t count);
// Keeps the folder's shot.png as screenshots/<name>.png when the running
// test has failed, for a reviewer to look at.
void keepShotOnFailure(const TempDir& dir, const std::string& name);
