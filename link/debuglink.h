// debuglink.h - the link to an external debugger over one TCP connection.
#pragma once

#include <cstdint>

// Frame codes, runtime to debugger.
enum : int32_t {
    FORCE_BREAK_RESPONSE = 101,
    ENTER_INPUT_MODE = 102,
    ISSUE_COMMAND_RESPONSE = 103,
    DEBUGGER_FILE_DATA = 104,
    DEBUG_VARIABLE_BREAK = 105,
    DEBUG_FUNCTION_BREAK = 106,
    DEBUG_LINE_BREAK = 107,
    DEBUG_BEGIN_BREAK = 108,
    SYNTAX_ERROR_INDENT = 109,
    TERMINATE_CONNECTION = 200,
};
// Frame codes, debugger to runtime (and TERMINATE_CONNECTION).
enum : int32_t { FORCE_BREAK = 1, ISSUE_COMMAND = 2 };

#define DEBUG_DEFAULT_PORT 8556
// The longest command line a debugger may issue.
#define DEBUG_COMMAND_MAX 800

// Serves a connected debugger without waiting: one frame when one arrived.
// True while one is connected.
bool pollDebugger();
bool debuggerLinked();
// One key the main keyboard wait returns before any other; -1 for none.
extern int32_t injectedKey;
void setInjectedKey(int32_t key);

// DEBUG CONNECT: "host[:port]" or none (this computer). 0, 420 when linked,
// 422 for an address that cannot be used, 424 when the connection fails.
int connectDebugger(const char* address);
// DEBUG LISTEN: waits for a debugger until one connects or the attention key
// is pressed. where is empty (the loopback address, port 8556), a port (on
// the loopback address), or an address with an optional ":port" to listen
// on ("0.0.0.0" for every local address). 0, 420, 422 for an address that
// cannot be used, 426 for a port that cannot be bound, 9999 on attention,
// 428 when the accept fails, or the socket error of a failed wait.
int listenForDebugger(const char* where);
// Ends the link, sending TERMINATE_CONNECTION when asked; closes the debug log.
void terminateDebuggerLink(bool send);
// DEBUG CONSOLE: while held, command mode takes its lines from the debugger only.
void holdDebuggerConsole(bool held);
// The debug log: a handle of the file front end, mode 1 (everything) or 2
// (commands only); the link owns the handle from here on.
void openDebugLog(int handle, int mode);
void closeDebugLog();
// Writes one line to the debug log when its mode is 1.
void logDebugEvent(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Command mode's side.
void sendEnterInputMode(int32_t runStatus, int32_t errorCode);
// A command the debugger issued into line (capacity bytes, NUL included)
// with its length; the key of a keyboard request of kind 3. 0 with nothing pending.
int takeDebuggerCommand(char* line, int capacity, int* length);
// 1 when command mode may read the console; 0 when a command is pending.
int waitWhileConsole();

// Reports; nothing when no debugger is connected. Names are counted: a
// length byte, then the characters.
void sendSyntaxErrorIndent(int32_t indent);
void sendLineBreak(int32_t line, int32_t clause);
void sendVariableBreak(const uint8_t* name);
void sendFunctionBreak(const uint8_t* name);
void sendBeginBreak();

// Bytes a program wrote to channel n ("DEBUG:n"): the count.
int64_t writeDebuggerChannel(int channel, const void* bytes, int64_t count);
