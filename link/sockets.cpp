// sockets.cpp - the socket layer over the platform's TCP sockets.
//
// Debugger frame (big-endian on the wire):
//
//   offset   width          field
//   0        int32          total length, header included (payload + 8)
//   4        int32          code
//   8        total - 8      payload
//
// Transport frame (little-endian on the wire; a big-endian host reverses
// the three header words and the W words when it sends and receives):
//
//   offset   width          field
//   0        int32          total length
//   4        int32          code: 1000 remote-call message, 1 / -1 greeting,
//                           3, 4, -4 disconnect
//   8        int32          W, the number of words that follow
//   12       W * int32      words
//   12 + 4W  rest           bytes, as they are
//
// Greeting frame: total 267, W 0, a NUL-terminated name zero-filled to 255
// bytes. Disconnect frame: total 13, W 0, one zero byte.
#include "link/sockets.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/byteorder.h"
#include "core/platform/platform.h"
#include "core/zvalloc.h"

namespace {

// Counts the calls of StartSockets, so that the setup runs on the first call and again after
// StopSockets has reset it.
int startCount = 0;
// Set by StartSockets, which must therefore run before frames are exchanged: until then words are
// sent and read as on a little-endian host.
bool bigEndianHost = false;

const uint32_t INVALID_ADDRESS = 0xFFFFFFFFu;
// The size of the local ready arrays. waitSockets refuses a longer list, waitForReadable cuts it
// to this number.
const int MAX_WATCHED = 64;
const int GREETING_TOTAL = TRANSPORT_HEADER + TRANSPORT_GREETING_NAME;
const int DISCONNECT_TOTAL = TRANSPORT_HEADER + 1;

// Turns a time-out into microseconds: 2 s and 500000 us give 2500000. No time-out gives -1, which
// deadlineOf passes on as no limit, while 0 stays a real time-out that does not wait. The widening
// before the multiplication keeps long times from overflowing.
int64_t microsOf(const SocketTimeout* timeout)
{
    if (!timeout)
        return -1;
    return static_cast<int64_t>(timeout->seconds) * 1000000 + timeout->microseconds;
}

// Reads in the host's byte order and through memcpy, so the address needs no alignment. writeWord
// is its counterpart.
int32_t readWord(const uint8_t* at)
{
    int32_t v;
    memcpy(&v, at, 4);
    return v;
}

void writeWord(uint8_t* at, int32_t v)
{
    memcpy(at, &v, 4);
}

// Puts the value together by position, which gives the same result on any host: the bytes 00 00 01
// 0B are 267.
int32_t readWordBE(const uint8_t* at)
{
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) << 24 | static_cast<uint32_t>(at[1]) << 16 |
                                static_cast<uint32_t>(at[2]) << 8 | at[3]);
}

// Reverses the header words and the W words of a frame in place, on a
// big-endian host only; wordsInHostOrder says where W can be read.
void convertTransportWords(uint8_t* frame, bool wordsInHostOrder)
{
    if (!bigEndianHost)
        return;
    // W has to be fetched before the loop below reverses the header, W included.
    int32_t words = readWord(frame + 8);
    if (!wordsInHostOrder)
        words = static_cast<int32_t>(swapBytes32(static_cast<uint32_t>(words)));
    for (int i = 0; i < 3; i++)
        reverseBytes4(frame + 4 * i);
    // Walks as many words as W says without knowing the frame's length, so W must fit the frame;
    // receiveFrame checks that before it calls here.
    for (int32_t i = 0; i < words; i++)
        reverseBytes4(frame + TRANSPORT_HEADER + 4 * i);
}

// Builds a greeting or disconnect frame in host byte order. The callers' buffers hold
// GREETING_TOTAL bytes, so total must not exceed that.
void buildHandshake(uint8_t* frame, int total, int32_t code, const char* name)
{
    // Zeroing first supplies the padding behind the name and the single zero byte of a disconnect
    // frame. receiveExpected compares whole frames, so stray bytes here would make a matching peer
    // fail.
    memset(frame, 0, static_cast<size_t>(total));
    writeWord(frame, total);
    writeWord(frame + 4, code);
    writeWord(frame + 8, 0);
    // A name is cut to 254 characters and its terminator. Names that differ only after that point
    // build the same greeting.
    if (name)
        snprintf(reinterpret_cast<char*>(frame + TRANSPORT_HEADER), TRANSPORT_GREETING_NAME, "%s", name);
}

// Declared early because the handshakes need it, while its definition has to follow the deadline
// functions it uses.
int receiveFrame(int socket, uint8_t** frame, const SocketTimeout* timeout);

// Receives one frame and compares it whole with the expected one.
bool receiveExpected(int socket, const uint8_t* expected, const SocketTimeout* timeout)
{
    uint8_t* frame = nullptr;
    if (receiveFrame(socket, &frame, timeout) != 0)
        return false;
    // The totals are compared first, so memcmp cannot run past the end of a shorter received
    // frame. Both frames are in host byte order at this point.
    bool same = readWord(frame) == readWord(expected) && memcmp(frame, expected, readWord(expected)) == 0;
    ZV_FREE(frame);
    return same;
}

bool sendHandshake(int socket, int total, int32_t code, const char* name, const SocketTimeout* timeout)
{
    uint8_t frame[GREETING_TOTAL];
    buildHandshake(frame, total, code, name);
    return sendTransportFrame(socket, frame, timeout) == 0;
}

bool expectHandshake(int socket, int total, int32_t code, const char* name, const SocketTimeout* timeout)
{
    uint8_t frame[GREETING_TOTAL];
    buildHandshake(frame, total, code, name);
    return receiveExpected(socket, frame, timeout);
}

// The connecting side listens first: it expects code 1 and answers -1, while greetAsResponder
// sends 1 and waits for -1. The opposite order on the two ends keeps them from both waiting. A
// different name fails the comparison and with it the greeting.
bool greetAsInitiator(int socket, const char* name, const SocketTimeout* timeout)
{
    return expectHandshake(socket, GREETING_TOTAL, TRANSPORT_GREETING, name, timeout) &&
           sendHandshake(socket, GREETING_TOTAL, -TRANSPORT_GREETING, name, timeout);
}

bool greetAsResponder(int socket, const char* name, const SocketTimeout* timeout)
{
    return sendHandshake(socket, GREETING_TOTAL, TRANSPORT_GREETING, name, timeout) &&
           expectHandshake(socket, GREETING_TOTAL, -TRANSPORT_GREETING, name, timeout);
}

// The responder's side, after code 3 arrived: 4 in, -4 out, -4 in, 4 out.
void answerDisconnect(int socket, const SocketTimeout* timeout)
{
    // The chain stops at the first step that fails. The result of the last send is not used, since
    // receiveTransportFrame closes the socket in either case.
    if (expectHandshake(socket, DISCONNECT_TOTAL, TRANSPORT_DISCONNECT_NEXT, nullptr, timeout) &&
        sendHandshake(socket, DISCONNECT_TOTAL, -TRANSPORT_DISCONNECT_NEXT, nullptr, timeout) &&
        expectHandshake(socket, DISCONNECT_TOTAL, -TRANSPORT_DISCONNECT_NEXT, nullptr, timeout))
        sendHandshake(socket, DISCONNECT_TOTAL, TRANSPORT_DISCONNECT_NEXT, nullptr, timeout);
}

// A block for a frame of the length the peer sent: null, with the socket's
// error set, when the length lies outside least..most (which ends the
// exchange) or memory runs out.
void* frameBlock(int32_t length, int32_t least, int32_t most)
{
    // The lower limit also catches negative lengths, which the conversion to size_t below would
    // turn into enormous ones.
    if (length < least || length > most) {
        setLastSocketError(OS_SOCKET_CONNECTION_RESET);
        return nullptr;
    }
    void* block = ZV_MALLOC(static_cast<size_t>(length));
    if (!block)
        setLastSocketError(OS_SOCKET_OUT_OF_MEMORY);
    return block;
}

}  // namespace

int StartSockets()
{
    // Ignoring SIGPIPE and probing the byte order are needed once; later calls only count and
    // clear the last error.
    if (startCount++ == 0) {
        // A peer that goes away must not end the process with SIGPIPE.
        signal(SIGPIPE, SIG_IGN);
        uint16_t probe = 1;
        // The value 1 has its set byte first on a little-endian host and last on a big-endian one,
        // so a zero first byte identifies the latter.
        bigEndianHost = *reinterpret_cast<uint8_t*>(&probe) == 0;
    }
    osSetSocketError(0);
    return 0;
}

// One call ends the effect of any number of starts, as the count goes straight to 0 and not down
// by one.
void StopSockets()
{
    if (startCount > 0)
        startCount = 0;
}

// Accepts a host with an optional port after the first colon: "alpha:9000" resolves alpha and
// stores 9000. Without a colon, or without digits after it, the port keeps the caller's value, so
// a default can be set beforehand. No text means this machine's own name.
uint32_t parseSocketAddress(const char* text, int* port)
{
    char host[201];
    if (!text || !*text) {
        if (!osHostName(host, sizeof(host)))
            return INVALID_ADDRESS;
    } else {
        // Works on a copy, cut to 200 characters, because the colon is overwritten to end the host
        // name.
        snprintf(host, sizeof(host), "%s", text);
        if (char* colon = strchr(host, ':')) {
            *colon = 0;
            sscanf(colon + 1, "%d", port);
        }
    }
    uint32_t address;
    return osResolveHost(host, &address) ? address : INVALID_ADDRESS;
}

int bindSocket(int port, uint32_t address)
{
    return osSocketOpen(port, address);
}

int connectSocket(uint32_t address, int port)
{
    int s = osSocketOpen(-1);
    if (s < 0)
        return -1;
    // The caller gets a socket to close only on success. connectBySearch looks at the socket error
    // after this function returns, so the error of the connect must still be the last one then.
    if (osSocketConnect(s, address, port) != 0) {
        osSocketClose(s);
        return -1;
    }
    return s;
}

int listenSocket(int socket) { return osSocketListen(socket, 5); }
int acceptSocket(int socket) { return osSocketAccept(socket); }
int setSocketNoDelay(int socket) { return osSocketSetNoDelay(socket); }
int setSocketInheritance(int socket, bool inherit) { return osSocketSetInherit(socket, inherit); }
void closeSocket(int socket) { osSocketClose(socket); }
int getLastSocketError() { return osSocketError(); }
void setLastSocketError(int code) { osSetSocketError(code); }
int setSocketNonBlocking(int socket) { return osSocketSetNonBlocking(socket); }
int socketPeerAddress(int socket, uint32_t* address) { return osSocketPeer(socket, address); }

void socketAddressText(uint32_t address, char* buffer, int size)
{
    // The bytes are printed in memory order, so the address must be in network order: 7F 00 00 01
    // gives 127.0.0.1. The longest text needs 16 bytes with its terminator; a smaller buffer cuts
    // it.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&address);
    snprintf(buffer, static_cast<size_t>(size), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
}

// Waits for one direction per call, for writing as soon as there is a writable socket. The answer
// is the number of ready sockets, not which ones; waitForReadable tells that.
int waitSockets(int* readable, int readableCount, int* writable, int writableCount, const SocketTimeout* timeout,
                bool zeroAllowed)
{
    bool forWrite = writableCount > 0;
    int* sockets = forWrite ? writable : readable;
    int count = forWrite ? writableCount : readableCount;
    // A list longer than the ready array, or a mixture of both directions, is refused with error
    // 10022 before any waiting.
    if (count > MAX_WATCHED || (forWrite && readableCount > 0)) {
        setLastSocketError(10000 + 22);
        return -1;
    }
    bool ready[MAX_WATCHED];
    int n = osSocketWait(sockets, count, forWrite, microsOf(timeout), ready);
    // Nothing ready means the time ran out. Unless the caller accepts 0, this becomes an error, so
    // that callers need to test for a negative answer only.
    if (n == 0 && !zeroAllowed) {
        setLastSocketError(OS_SOCKET_WOULD_BLOCK);
        return -1;
    }
    return n;
}

namespace {

// The monotonic clock in microseconds.
int64_t nowMicros()
{
    timespec now;
    // The monotonic clock does not follow changes of the system time, so setting the clock neither
    // shortens nor stretches a running deadline.
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// The moment a time-out that starts now runs out; -1 for none.
int64_t deadlineOf(const SocketTimeout* timeout)
{
    int64_t micros = microsOf(timeout);
    return micros < 0 ? -1 : nowMicros() + micros;
}

// Waits until the socket is ready, at the latest until the deadline (-1:
// none): 0, or -1 with 10035 once the deadline has passed.
int waitBefore(int socket, bool forWrite, int64_t deadline)
{
    SocketTimeout left = {0, 0};
    const SocketTimeout* timeout = nullptr;
    if (deadline >= 0) {
        // Only the time still left is waited for, so repeated waits share one limit: after 2 of 5
        // seconds the next wait gets 3.
        int64_t micros = deadline - nowMicros();
        // A deadline that has passed becomes a wait of 0, so a socket that is ready at that moment
        // is still served.
        if (micros < 0)
            micros = 0;
        left = {static_cast<int32_t>(micros / 1000000), static_cast<int32_t>(micros % 1000000)};
        timeout = &left;
    }
    int ready = forWrite ? waitSockets(nullptr, 0, &socket, 1, timeout, false)
                         : waitSockets(&socket, 1, nullptr, 0, timeout, false);
    return ready < 0 ? -1 : 0;
}

int sendBefore(int socket, const void* bytes, int64_t length, int64_t deadline)
{
    const uint8_t* at = static_cast<const uint8_t*>(bytes);
    while (length > 0) {
        // Waits before each send, so that a peer that stops reading is noticed at the deadline and
        // does not block the send.
        if (waitBefore(socket, true, deadline) != 0)
            return -1;
        int64_t n = osSocketSend(socket, at, length);
        if (n < 0)
            return -1;
        // A send may take part of the bytes: if 600 of 1000 are taken, the next round offers the
        // remaining 400.
        at += n;
        length -= n;
    }
    return 0;
}

// Returns 0 only once the whole length has arrived. After a failure the buffer may hold a first
// part, which callers must not use. A length of 0 succeeds without waiting.
int receiveBefore(int socket, void* buffer, int64_t length, int64_t deadline)
{
    uint8_t* at = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        if (waitBefore(socket, false, deadline) != 0)
            return -1;
        int64_t n = osSocketReceive(socket, at, length);
        if (n < 0)
            return -1;
        // Zero bytes from a readable socket mean that the peer has closed its side. Inside a
        // wanted block that is an error, and without this test the loop would not end.
        if (n == 0) {
            setLastSocketError(OS_SOCKET_CONNECTION_RESET);
            return -1;
        }
        at += n;
        length -= n;
    }
    return 0;
}

}  // namespace

// Fixes the deadline once for the whole block, so the time-out limits the complete transfer and
// not the single pieces. receiveAll does the same.
int sendAll(int socket, const void* bytes, int64_t length, const SocketTimeout* timeout)
{
    return sendBefore(socket, bytes, length, deadlineOf(timeout));
}

int receiveAll(int socket, void* buffer, int64_t length, const SocketTimeout* timeout)
{
    return receiveBefore(socket, buffer, length, deadlineOf(timeout));
}

int receiveDebugFrame(int socket, DebugFrame** frame, const SocketTimeout* timeout, DebugFrameRefusal* refusal)
{
    *frame = nullptr;
    if (refusal)
        *refusal = DebugFrameRefusal{};
    // One deadline for the whole frame: a peer that trickles its bytes
    // cannot hold the runtime longer than the time-out.
    int64_t deadline = deadlineOf(timeout);
    uint8_t header[DEBUG_FRAME_HEADER];
    if (receiveBefore(socket, header, DEBUG_FRAME_HEADER, deadline) != 0)
        return -1;
    int32_t length = readWordBE(header), code = readWordBE(header + 4);
    // Records the rejected length for the caller, who could otherwise not tell a bad length from a
    // lost connection, as both end with -1.
    if (refusal && !debugFrameLengthAllowed(length))
        *refusal = DebugFrameRefusal{true, length};
    // A frame shorter than its header or longer than any debugger sends
    // ends the exchange.
    auto* block = static_cast<DebugFrame*>(frameBlock(length, DEBUG_FRAME_HEADER, DEBUG_FRAME_MAX));
    if (!block)
        return -1;
    // The block keeps the wire layout, but with both header words in host byte order. Length still
    // includes the 8 header bytes, so the payload has length - 8.
    block->length = length;
    block->code = code;
    // A frame of exactly 8 bytes has no payload and is complete here. The payload is received
    // under the deadline that began with the header.
    if (length > DEBUG_FRAME_HEADER &&
        receiveBefore(socket, reinterpret_cast<uint8_t*>(block) + DEBUG_FRAME_HEADER, length - DEBUG_FRAME_HEADER,
                      deadline) != 0) {
        ZV_FREE(block);
        return -1;
    }
    *frame = block;
    return 0;
}

// Answers the first ready socket in list order, so earlier entries take precedence when several
// are ready. A time-out gives 0 and a failure a negative value.
int waitForReadable(const int* sockets, int count, const SocketTimeout* timeout)
{
    if (count > MAX_WATCHED)
        count = MAX_WATCHED;
    bool ready[MAX_WATCHED];
    int n = osSocketWait(sockets, count, false, microsOf(timeout), ready);
    if (n <= 0)
        return n;
    for (int i = 0; i < count; i++)
        if (ready[i])
            return sockets[i];
    return 0;
}

// ---- the two-process transport ---------------------------------------------

int bindFrom8555()
{
    for (int port = TRANSPORT_FIRST_PORT; port <= 0xFFFF; port++) {
        int s = bindSocket(port);
        // Only a port already in use leads to the next one; any other failure would repeat itself
        // on each port and is returned at once.
        if (s >= 0 || getLastSocketError() != OS_SOCKET_ADDRESS_IN_USE)
            return s;
    }
    return -1;
}

int connectWithGreeting(uint32_t address, int port, const char* name, const SocketTimeout* timeout)
{
    int s = connectSocket(address, port);
    if (s < 0)
        return -1;
    if (!greetAsInitiator(s, name, timeout)) {
        closeSocket(s);
        return -1;
    }
    return s;
}

// Looks for the listener on count successive ports, as bindFrom8555 may have had to pass over
// occupied ones. A refused connection or a wrong greeting moves on to the next port; another
// connect error ends the search. The time-out starts anew for each handshake frame.
int connectBySearch(uint32_t address, int count, const char* name, const SocketTimeout* timeout)
{
    for (int port = TRANSPORT_FIRST_PORT; port < TRANSPORT_FIRST_PORT + count; port++) {
        int s = connectSocket(address, port);
        if (s < 0) {
            if (getLastSocketError() == OS_SOCKET_CONNECTION_REFUSED)
                continue;
            return -1;
        }
        if (greetAsInitiator(s, name, timeout))
            return s;
        closeSocket(s);
    }
    return -1;
}

int listenWithGreeting(int socket, const char* name, const SocketTimeout* timeout)
{
    if (listenSocket(socket) != 0)
        return -1;
    // Goes on accepting until a peer greets with the right name, closing the others. The time-out
    // covers the greeting frames, not the wait in acceptSocket. The listening socket stays open
    // for the caller.
    for (;;) {
        int s = acceptSocket(socket);
        if (s < 0)
            return -1;
        if (greetAsResponder(s, name, timeout))
            return s;
        closeSocket(s);
    }
}

int sendTransportFrame(int socket, const uint8_t* frame, const SocketTimeout* timeout)
{
    // The length comes from the frame's own first word, in host byte order, so the frame must
    // really be that long.
    int32_t total = readWord(frame);
    // Conversion reverses words in place, so it is done on a copy and the caller's frame stays
    // readable.
    uint8_t* copy = static_cast<uint8_t*>(ZV_MALLOC(static_cast<size_t>(total)));
    if (!copy) {
        setLastSocketError(OS_SOCKET_OUT_OF_MEMORY);
        return -1;
    }
    memcpy(copy, frame, static_cast<size_t>(total));
    convertTransportWords(copy, true);
    int result = sendAll(socket, copy, total, timeout);
    ZV_FREE(copy);
    return result;
}

namespace {

// One frame as it arrived, the handshakes included.
int receiveFrame(int socket, uint8_t** frame, const SocketTimeout* timeout)
{
    *frame = nullptr;
    int64_t deadline = deadlineOf(timeout);
    uint8_t first[4];
    if (receiveBefore(socket, first, 4, deadline) != 0)
        return -1;
    // The first word arrives alone, because the size of the block depends on it. It is in wire
    // order and must be swapped on a big-endian host before its limits are tested.
    int32_t total = readWord(first);
    if (bigEndianHost)
        total = static_cast<int32_t>(swapBytes32(static_cast<uint32_t>(total)));
    auto* block = static_cast<uint8_t*>(frameBlock(total, TRANSPORT_HEADER, TRANSPORT_FRAME_MAX));
    if (!block)
        return -1;
    // Stored as it arrived, not swapped, because convertTransportWords later reverses all three
    // header words together.
    memcpy(block, first, 4);
    if (receiveBefore(socket, block + 4, total - 4, deadline) != 0) {
        ZV_FREE(block);
        return -1;
    }
    // W is checked against the total before the words are walked.
    int32_t words = readWord(block + 8);
    if (bigEndianHost)
        words = static_cast<int32_t>(swapBytes32(static_cast<uint32_t>(words)));
    // Dividing the space avoids the overflow that multiplying W by 4 could cause. A total of 267
    // leaves 255 bytes, so W may be at most 63.
    if (words < 0 || words > (total - TRANSPORT_HEADER) / 4) {
        ZV_FREE(block);
        setLastSocketError(OS_SOCKET_CONNECTION_RESET);
        return -1;
    }
    convertTransportWords(block, false);
    // Leaves the checked total in the first word in host order, where receiveExpected and
    // receiveTransportFrame read it.
    writeWord(block, total);
    *frame = block;
    return 0;
}

}  // namespace

int receiveTransportFrame(int socket, uint8_t** frame, const SocketTimeout* timeout)
{
    if (receiveFrame(socket, frame, timeout) != 0)
        return -1;
    // A disconnect request is handled here and not handed on. The remaining steps are answered and
    // the socket is closed, so the caller sees a failed receive with no frame and must not use the
    // socket again.
    if (readWord(*frame + 4) == TRANSPORT_DISCONNECT && readWord(*frame) == DISCONNECT_TOTAL) {
        ZV_FREE(*frame);
        *frame = nullptr;
        answerDisconnect(socket, timeout);
        closeSocket(socket);
        // Set last, because the handshake and the close before it may leave another socket error
        // behind.
        setLastSocketError(OS_SOCKET_CONNECTION_RESET);
        return -1;
    }
    return 0;
}

void disconnectSocket(int socket, const SocketTimeout* timeout)
{
    // The counterpart of answerDisconnect: 3 and 4 out, -4 in, -4 out, 4 in. A step that fails or
    // brings another frame ends the exchange, and the socket is closed all the same. Each step has
    // the full time-out, so the whole can last up to five times as long.
    if (sendHandshake(socket, DISCONNECT_TOTAL, TRANSPORT_DISCONNECT, nullptr, timeout) &&
        sendHandshake(socket, DISCONNECT_TOTAL, TRANSPORT_DISCONNECT_NEXT, nullptr, timeout) &&
        expectHandshake(socket, DISCONNECT_TOTAL, -TRANSPORT_DISCONNECT_NEXT, nullptr, timeout) &&
        sendHandshake(socket, DISCONNECT_TOTAL, -TRANSPORT_DISCONNECT_NEXT, nullptr, timeout))
        expectHandshake(socket, DISCONNECT_TOTAL, TRANSPORT_DISCONNECT_NEXT, nullptr, timeout);
    closeSocket(socket);
}
