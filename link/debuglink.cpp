// debuglink.cpp - the debugger link: one TCP connection over which an
// external debugger breaks into the runtime, issues command lines and
// receives break reports and the output of the "DEBUG:" channels. It is only
// ever polled, from the event-pumping waits, so it serves the debugger while a
// program runs and while command mode waits for a key.
//
// Frames are big-endian: int32 total length (payload + 8), int32 code,
// payload; integers inside payloads are big-endian int32.
#include "link/debuglink.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/basic.h"
#include "core/byteorder.h"
#include "core/common.h"
#include "core/errors.h"
#include "core/logger.h"
#include "core/platform/platform.h"
#include "core/zvalloc.h"
#include "files/qkname.h"
#include "link/fieldsconfig.h"
#include "link/keycodes.h"
#include "link/keyrequests.h"
#include "link/remote.h"
#include "link/sockets.h"

int32_t injectedKey = -1;

namespace {

// The link. State while linked: debugLink >= 0; the debug log and the
// channel buffer belong to it and are closed and emptied when it ends.
int debugLink = -1;
bool consoleHeld = false;
bool inputModeWaiting = false;
bool terminating = false;
bool polling = false;
char* pendingCommand = nullptr;   // the pending command, or none
int pendingLength = 0;
int debugLogHandle = -1;
int debugLogMode = 0;             // 0 off, 1 everything, 2 commands
int channelCurrent = -1;          // the channel whose bytes are buffered
int channelFill = 0;
uint8_t channelBuffer[2000];
const SocketTimeout frameTimeout = {5, 0};

void writeDebugLog(const char* text, int length)
{
    if (debugLogHandle >= 0)
        qkWrite(debugLogHandle, text, length);
}

void sendDebugFrame(int32_t code, const void* payload, int32_t length);

void flushChannel()
{
    if (channelFill == 0 || debugLink < 0)
        return;
    int fill = channelFill;
    channelFill = 0;
    uint8_t* frame = static_cast<uint8_t*>(ZV_MALLOC(static_cast<size_t>(4 + fill)));
    if (!frame) {
        terminateDebuggerLink(true);
        return;
    }
    putLongBE(frame, static_cast<uint32_t>(channelCurrent));
    memcpy(frame + 4, channelBuffer, static_cast<size_t>(fill));
    sendDebugFrame(DEBUGGER_FILE_DATA, frame, 4 + fill);
    ZV_FREE(frame);
    logDebugEvent("ZV - DEBUGGER_FILE_DATA channel=%i", channelCurrent);
}

// Every frame flushes the channel buffer first, so channel output and
// reports arrive in the order the program made them.
void sendDebugFrame(int32_t code, const void* payload, int32_t length)
{
    flushChannel();
    if (debugLink < 0)
        return;
    uint8_t header[DEBUG_FRAME_HEADER];
    putLongBE(putLongBE(header, static_cast<uint32_t>(length + DEBUG_FRAME_HEADER)), static_cast<uint32_t>(code));
    if (sendAll(debugLink, header, DEBUG_FRAME_HEADER, &frameTimeout) != 0 ||
        (length > 0 && sendAll(debugLink, payload, length, &frameTimeout) != 0)) {
        // A debugger that stops reading ends the link as surely as one that
        // goes away: the log says which.
        int error = getLastSocketError();
        if (error == OS_SOCKET_WOULD_BLOCK)
            logMessage(0, "Debugger link ended: a frame of code %i not sent within %i seconds.", code,
                       frameTimeout.seconds);
        else
            logMessage(0, "Debugger link ended: sending a frame of code %i failed with %i.", code, error);
        terminateDebuggerLink(code != TERMINATE_CONNECTION);
    }
}

void sendWords(int32_t code, std::initializer_list<int32_t> words)
{
    uint8_t payload[8];
    uint8_t* at = payload;
    for (int32_t w : words)
        at = putLongBE(at, static_cast<uint32_t>(w));
    sendDebugFrame(code, payload, static_cast<int32_t>(at - payload));
}

void freePendingCommand()
{
    ZV_FREE(pendingCommand);
    pendingCommand = nullptr;
    pendingLength = 0;
}

// The result of an ISSUE_COMMAND: 430 while a program runs, 0 for an empty
// text (nothing stored), 1060 above 800 bytes, 9000 without memory.
int acceptCommand(const uint8_t* text, int32_t length)
{
    if (!inputModeWaiting)
        return ERR_NOT_IN_INPUT_MODE;
    if (length == 0)
        return 0;
    if (length > DEBUG_COMMAND_MAX)
        return ERR_DEBUG_COMMAND_TOO_LONG;
    char* copy = static_cast<char*>(ZV_MALLOC(static_cast<size_t>(length) + 1));
    if (!copy)
        return ERR_OUT_OF_MEMORY;
    memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = 0;
    freePendingCommand();
    pendingCommand = copy;
    pendingLength = length;
    if (!consoleHeld)
        setInjectedKey(KEY_ENTER);
    return 0;
}

void handleFrame(const DebugFrame* frame)
{
    int32_t payloadLength = frame->length - DEBUG_FRAME_HEADER;
    switch (frame->code) {
    case FORCE_BREAK:
        logDebugEvent("DEBUGGER - FORCE_BREAK");
        setInjectedKey(KEY_ATTENTION);
        sendDebugFrame(FORCE_BREAK_RESPONSE, nullptr, 0);
        logDebugEvent("ZV - FORCE_BREAK_RESPONSE");
        break;
    case ISSUE_COMMAND: {
        logDebugEvent("DEBUGGER - ISSUE_COMMAND length=%i", payloadLength);
        if (debugLogMode != 0) {
            writeDebugLog(reinterpret_cast<const char*>(frame->payload), payloadLength);
            writeDebugLog("\n", 1);
        }
        int result = acceptCommand(frame->payload, payloadLength);
        sendWords(ISSUE_COMMAND_RESPONSE, {result});
        logDebugEvent("ZV - ISSUE_COMMAND_RESPONSE result=%i", result);
        break;
    }
    case TERMINATE_CONNECTION:
        terminateDebuggerLink(false);
        break;
    default:
        logMessage(6, "Debugger link ended: a frame of unknown code %i (length %i).", frame->code, frame->length);
        logDebugEvent("DEBUGGER - Unknown debug connection.  Terminating connection.");
        terminateDebuggerLink(true);
        break;
    }
}

// Says in the log why a frame did not arrive: a header with a length no
// frame may have, a frame not whole in time, the debugger gone, or another
// socket error.
void logFailedReceive(const DebugFrameRefusal& refusal)
{
    int error = getLastSocketError();
    if (refusal.refused)
        logMessage(6, "Debugger link ended: a frame of bad length %i (a frame has %i to %i bytes).", refusal.length,
                   DEBUG_FRAME_HEADER, DEBUG_FRAME_MAX);
    else if (error == OS_SOCKET_WOULD_BLOCK)
        logMessage(6, "Debugger link ended: a frame not whole within %i seconds.", frameTimeout.seconds);
    else if (error == OS_SOCKET_CONNECTION_RESET)
        logMessage(6, "Debugger link ended: the debugger closed the connection.");
    else
        logMessage(6, "Debugger link ended: receive failed with %i.", error);
}

// The link socket of CONNECT and LISTEN: kept from child processes, sent at once.
void startLink(int socket)
{
    setSocketInheritance(socket, false);
    setSocketNoDelay(socket);
    debugLink = socket;
    terminating = false;
    injectedKey = -1;
}

// The characters of a counted name.
void sendName(int32_t code, const uint8_t* name)
{
    if (debugLink >= 0 && name)
        sendDebugFrame(code, name + 1, name[0]);
}

}  // namespace

bool debuggerLinked()
{
    return debugLink >= 0;
}

void setInjectedKey(int32_t key)
{
    injectedKey = key;
    // Announced as a typed key is, so that a running program's next
    // keyboard poll asks for it.
    keyPendingFlags[0] = 1;
    keyPendingFlags[1] = 1;
}

bool pollDebugger()
{
    if (debugLink < 0)
        return false;
    if (polling)
        return true;
    polling = true;
    SocketTimeout none = {0, 0};
    int ready = waitForReadable(&debugLink, 1, &none);
    if (ready < 0) {
        terminateDebuggerLink(true);
    } else if (ready > 0) {
        DebugFrame* frame = nullptr;
        DebugFrameRefusal refusal;
        if (receiveDebugFrame(debugLink, &frame, &frameTimeout, &refusal) != 0) {
            logFailedReceive(refusal);
            terminateDebuggerLink(true);
        } else {
            handleFrame(frame);
            ZV_FREE(frame);
        }
    }
    polling = false;
    return debugLink >= 0;
}

// Whether the other end of a new link may drive this session: a socket of
// this machine must be owned by the session's user (or root), since any
// local user can reach a loopback port. A peer on another machine, reached
// through an address the user named, cannot be checked this way and is
// taken. A refused peer is logged with its user and the socket closed.
static bool peerMayLink(int socket, const char* how)
{
    uint32_t uid = 0;
    int found = osSocketPeerOwner(socket, &uid);
    if (found == 1 && osIsSessionUser(uid))
        return true;
    if (found == 0 && !osSocketPeerIsLoopback(socket))
        return true;
    uint32_t peer = 0;
    char text[16] = "?";
    if (socketPeerAddress(socket, &peer) == 0)
        socketAddressText(peer, text, sizeof(text));
    if (found == 1)
        logMessage(0, "Debugger %s %s refused: it runs as user %u, not as this session's user.", how, text, uid);
    else
        logMessage(0, "Debugger %s %s refused: its user cannot be read from the system's socket table.", how, text);
    closeSocket(socket);
    return false;
}

int connectDebugger(const char* address)
{
    if (debugLink >= 0)
        return ERR_DEBUGGER_LINKED;
    StartSockets();
    int port = DEBUG_DEFAULT_PORT;
    uint32_t host = parseSocketAddress(address, &port);
    if (host == 0xFFFFFFFFu || port <= 0 || port > 0xFFFF)
        return ERR_DEBUGGER_ADDRESS;
    int socket = connectSocket(host, port);
    if (socket < 0)
        return ERR_DEBUGGER_CONNECT;
    if (!peerMayLink(socket, "listening at"))
        return ERR_DEBUGGER_CONNECT;
    startLink(socket);
    return 0;
}

int listenForDebugger(const char* where)
{
    if (debugLink >= 0)
        return ERR_DEBUGGER_LINKED;
    StartSockets();
    // Whoever reaches the port types command lines: only this computer can,
    // unless the command names an address of another interface.
    int port = DEBUG_DEFAULT_PORT;
    uint32_t address = osLoopbackAddress();
    if (where && *where) {
        if (strspn(where, "0123456789") == strlen(where)) {
            port = strlen(where) <= 5 ? atoi(where) : 0;
        } else {
            address = parseSocketAddress(where, &port);
            if (address == 0xFFFFFFFFu)
                return ERR_DEBUGGER_ADDRESS;
        }
    }
    if (port <= 0 || port > 0xFFFF)
        return ERR_DEBUGGER_PORT;
    int listening = bindSocket(port, address);
    if (listening < 0)
        return ERR_DEBUGGER_PORT;
    if (listenSocket(listening) != 0) {
        closeSocket(listening);
        return ERR_DEBUGGER_PORT;
    }
    int result = 0;
    SocketTimeout slice = {0, 10000};
    for (;;) {
        waitTenMilliseconds();
        if (remoteKeyboard(KEYBOARD_POLL, 0) == 1) {
            result = ERR_INTERRUPTED;
            break;
        }
        int ready = waitForReadable(&listening, 1, &slice);
        if (ready < 0) {
            result = getLastSocketError();
            break;
        }
        if (ready == 0)
            continue;
        int socket = acceptSocket(listening);
        if (socket < 0) {
            result = ERR_DEBUGGER_ACCEPT;
            break;
        }
        // Another user's connection ends at once; the port waits on for the
        // session's own debugger.
        if (!peerMayLink(socket, "connection from"))
            continue;
        uint32_t peer = 0;
        char text[16] = "?";
        if (socketPeerAddress(socket, &peer) == 0)
            socketAddressText(peer, text, sizeof(text));
        logMessage(6, "Debugger connected from %s.", text);
        startLink(socket);
        break;
    }
    closeSocket(listening);
    return result;
}

void terminateDebuggerLink(bool send)
{
    if (debugLink < 0)
        return;
    if (send && !terminating) {
        terminating = true;
        sendDebugFrame(TERMINATE_CONNECTION, nullptr, 0);
        logDebugEvent("ZV - TERMINATE_CONNECTION");
    }
    if (debugLink >= 0)
        closeSocket(debugLink);
    debugLink = -1;
    terminating = false;
    channelFill = 0;
    channelCurrent = -1;
    freePendingCommand();
    closeDebugLog();
}

void holdDebuggerConsole(bool held)
{
    consoleHeld = held;
}

void openDebugLog(int handle, int mode)
{
    closeDebugLog();
    debugLogHandle = handle;
    debugLogMode = mode;
}

void closeDebugLog()
{
    if (debugLogHandle >= 0)
        qkClose(debugLogHandle);
    debugLogHandle = -1;
    debugLogMode = 0;
}

void logDebugEvent(const char* format, ...)
{
    if (debugLogMode != 1)
        return;
    char buffer[2000];
    va_list arguments;
    va_start(arguments, format);
    int length = vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    ZV_ASSERT(length >= 0 && length < static_cast<int>(sizeof(buffer)) - 1);
    buffer[length++] = '\n';
    writeDebugLog(buffer, length);
}

void sendEnterInputMode(int32_t runStatus, int32_t errorCode)
{
    inputModeWaiting = true;
    if (debugLink < 0)
        return;
    sendWords(ENTER_INPUT_MODE, {runStatus, errorCode});
    logDebugEvent("ZV - ENTER_INPUT_MODE status=%i, error code=%i", runStatus, errorCode);
}

int takeDebuggerCommand(char* line, int capacity, int* length)
{
    inputModeWaiting = false;
    if (!pendingCommand)
        return 0;
    int n = pendingLength < capacity - 1 ? pendingLength : capacity - 1;
    memcpy(line, pendingCommand, static_cast<size_t>(n));
    line[n] = 0;
    *length = n;
    freePendingCommand();
    inputstate* state = getInputState();
    state->fkey = 0;
    state->attention = 0;
    return remoteKeyboard(KEYBOARD_FLUSH, 0);
}

int waitWhileConsole()
{
    while (consoleHeld) {
        if (debugLink < 0) {
            consoleHeld = false;
            return 1;
        }
        if (pendingCommand)
            return 0;
        waitTenMilliseconds();
    }
    return 1;
}

void sendSyntaxErrorIndent(int32_t indent)
{
    if (debugLink < 0)
        return;
    sendWords(SYNTAX_ERROR_INDENT, {indent});
    logDebugEvent("ZV - SYNTAX_ERROR_INDENT indent=%i", indent);
}

void sendLineBreak(int32_t line, int32_t clause)
{
    if (debugLink < 0)
        return;
    sendWords(DEBUG_LINE_BREAK, {line, clause});
    logDebugEvent("ZV - DEBUG_LINE_BREAK line=%i, clause=%i", line, clause);
}

void sendVariableBreak(const uint8_t* name)
{
    sendName(DEBUG_VARIABLE_BREAK, name);
    logDebugEvent("ZV - DEBUG_VARIABLE_BREAK");
}

void sendFunctionBreak(const uint8_t* name)
{
    sendName(DEBUG_FUNCTION_BREAK, name);
    logDebugEvent("ZV - DEBUG_FUNCTION_BREAK");
}

void sendBeginBreak()
{
    if (debugLink < 0)
        return;
    sendDebugFrame(DEBUG_BEGIN_BREAK, nullptr, 0);
    logDebugEvent("ZV - DEBUG_BEGIN_BREAK");
}

int64_t writeDebuggerChannel(int channel, const void* bytes, int64_t count)
{
    if (debugLink < 0 || count <= 0)
        return count;
    if (channel != channelCurrent)
        flushChannel();
    channelCurrent = channel;
    if (count > static_cast<int64_t>(sizeof(channelBuffer))) {
        // A write above the buffer goes out at once, as its own frame.
        flushChannel();
        uint8_t* frame = static_cast<uint8_t*>(ZV_MALLOC(static_cast<size_t>(4 + count)));
        if (!frame) {
            terminateDebuggerLink(true);
            return count;
        }
        putLongBE(frame, static_cast<uint32_t>(channel));
        memcpy(frame + 4, bytes, static_cast<size_t>(count));
        sendDebugFrame(DEBUGGER_FILE_DATA, frame, static_cast<int32_t>(4 + count));
        ZV_FREE(frame);
        logDebugEvent("ZV - DEBUGGER_FILE_DATA channel=%i", channel);
        return count;
    }
    if (channelFill + count > static_cast<int64_t>(sizeof(channelBuffer)))
        flushChannel();
    memcpy(channelBuffer + channelFill, bytes, static_cast<size_t>(count));
    channelFill += static_cast<int>(count);
    return count;
}
