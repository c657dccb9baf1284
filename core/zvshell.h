// zvshell.h - system commands: operating-system commands started in the
// current folder, through the command interpreter or directly, and waited
// for with the windows kept alive, a time limit and the attention key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Flag bits of a system command. Bits not named here belong to the callers.
enum : int {
    SYSCMD_MINIMIZED = 0x0004,      // the command's window starts minimised
    SYSCMD_NO_WAIT = 0x0008,        // 0 as soon as the process is created
    SYSCMD_NO_SHELL = 0x0010,       // the command line is the program and its words
    SYSCMD_COMMAND_LIMIT = 0x0100,  // the limit is systemCommandLimit instead of shellLimit
    SYSCMD_EXIT_CODE_ERROR = 0x1000, // a non-zero exit code is error 4300
    SYSCMD_HIDDEN = 0x2000,         // the command's window starts hidden
    SYSCMD_MINIMIZE_FRAME = 0x4000, // the main window is minimised while the command runs
    SYSCMD_HIDE_FRAME = 0x8000,     // the main window is hidden while the command runs
};

// Fixed flags of the callers: the terminal's shell key, the editor.
enum : int {
    SYSCMD_SHELL_KEY = 11,
    SYSCMD_EDITOR_WAIT = 0x50,
    SYSCMD_EDITOR_NO_WAIT = 0x58,
};

// Time limits in seconds; -1 is none. shellLimit (SHELL LIMIT) is in
// core/config.h; this one is the SYSTEM command's -T option.
extern int32_t systemCommandLimit;

// Runs the command in the default drive's current folder. Returns 0, 4300
// (a non-zero exit code, with SYSCMD_EXIT_CODE_ERROR; the code itself is
// kept as the last system code), 4591 (the time limit), 9999 (the attention
// key), or the error of the folder lookup or of the process's creation.
int runSystemCommand(const char* command, int flags);
int runSystemCommandWithLimit(const char* command, int flags, int limit);
// The same in an operating-system folder (null: the process's own).
int runCommandInFolder(const char* folder, const char* command, int flags, int limit);
// Hides or minimises the main window for SYSCMD_HIDE_FRAME and
// SYSCMD_MINIMIZE_FRAME around the command, and shows it again afterwards.
int runCommandWithFrame(const char* folder, const char* command, int flags, int limit);
// A command the screen side runs for the program side: in the folder (null:
// the process's own), with the flags taken as 16 bits.
int runClientCommandInFolder(const char* folder, const char* command, int flags, int limit);
int createCommandProcess(const char* folder, const char* command, int flags, int limit);
// Starts argv (the program and its words, ended by none) and waits for it
// as createCommandProcess does.
int startCommandProcess(const char* folder, char* const* argv, int flags, int limit);
// Runs a program with these words as its arguments, exactly, without the
// command interpreter, as runSystemCommand runs a command (a first word
// without "/" is looked for along PATH, and in the current folder first
// only when that folder and the program found there are the user's own and
// no other user may write either).
int runSystemCommandWords(const std::vector<std::string>& words, int flags);
// Runs the command through the command interpreter as runSystemCommand
// does, with the parameters as its positional parameters ("$1" the first):
// a value that reaches the command this way is never read as code.
int runSystemCommandWithParameters(const char* command, const std::vector<std::string>& parameters, int flags);
// A word quoted for the command interpreter: it reaches the command as
// this one word, whatever characters it holds.
std::string shellQuoted(const std::string& word);

// True when the limit is not -1 and more than limit seconds lie between
// start and now.
bool commandTimedOut(int limit, double start, double now);
// Waits ten milliseconds pumping events, then answers whether the attention
// key was pressed. Other keys stay in the type-ahead.
bool attentionRequested();

// Splits a command line into its words as a program started without the
// command interpreter receives them: blanks and tabs separate words, a
// double quote starts or ends a quoted part (the quotes are dropped).
int splitCommandWords(const char* command, char** words, int maxWords, char* buffer, int size);

// Cancels the network connections made for commands run from network
// folders. On Linux network shares are mounted folders: no command makes a
// connection, so there is none to cancel.
void disconnectCommandDrives();
