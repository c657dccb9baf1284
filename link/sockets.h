// sockets.h - the socket layer: TCP over IPv4 for the debugger link, and the
// framing that carries remote-call messages between two processes.
#pragma once

#include <cstdint>

// A wait's limit: seconds and microseconds.
struct SocketTimeout {
    int32_t seconds;
    int32_t microseconds;
};

// A debugger frame as receiveDebugFrame leaves it: length and code in host
// order, then length - 8 bytes of payload. On the wire both words are big-endian.
struct DebugFrame {
    int32_t length;
    int32_t code;
    uint8_t payload[1];
};
#define DEBUG_FRAME_HEADER 8
// The longest frame a debugger may send: a command line is at most 800
// bytes, so anything near this is no debugger of ours.
#define DEBUG_FRAME_MAX (DEBUG_FRAME_HEADER + 64 * 1024)

// Transport frames: total, code, W, then W words and the bytes.
enum : int32_t {
    TRANSPORT_MESSAGE = 1000,
    TRANSPORT_GREETING = 1,
    TRANSPORT_DISCONNECT = 3,
    TRANSPORT_DISCONNECT_NEXT = 4,
};
#define TRANSPORT_HEADER 12
#define TRANSPORT_GREETING_NAME 255
#define TRANSPORT_FRAME_MAX (64 * 1024 * 1024)
#define TRANSPORT_FIRST_PORT 8555

// ---- used by the debugger link ------------------------------------------
// Starts the layer on the first call; 0, or -1 with the last socket error.
int StartSockets();
// Stops the layer when it was started.
void StopSockets();
// An IPv4 address (network order) from "host", "host:port" or none (this
// computer); a port after a colon goes to *port, which otherwise keeps its
// value. 0xFFFFFFFF when the host does not resolve.
uint32_t parseSocketAddress(const char* text, int* port);
// A TCP socket bound to the port on the address (network order; 0 every
// local address), or -1.
int bindSocket(int port, uint32_t address = 0);
int connectSocket(uint32_t address, int port);
// Listens with a backlog of 5.
int listenSocket(int socket);
int acceptSocket(int socket);
int setSocketNoDelay(int socket);
int setSocketInheritance(int socket, bool inherit);
void closeSocket(int socket);
// Waits until a socket of the sets is ready: the count ready; on a time-out
// 0 when zeroAllowed, else -1 with 10035; -1 on error. A set may be none.
int waitSockets(int* readable, int readableCount, int* writable, int writableCount, const SocketTimeout* timeout,
                bool zeroAllowed);
// Sends or receives every byte, waiting for readiness first: 0 or -1. The
// time-out covers the whole length, not each wait: bytes that are not all
// through in time give 10035. A peer that closes during a receive gives 10054.
int sendAll(int socket, const void* bytes, int64_t length, const SocketTimeout* timeout);
int receiveAll(int socket, void* buffer, int64_t length, const SocketTimeout* timeout);
// One debugger frame into *frame (the caller frees it with ZV_FREE): 0 or -1;
// the time-out covers the whole frame, header and payload.
// A length below 8 or above DEBUG_FRAME_MAX is refused (10054) before any
// allocation; a failed allocation gives 12. A refusal (when asked for) says
// whether the length was refused and which it was, so that a caller can tell
// a malformed frame from a peer that closed.
struct DebugFrameRefusal {
    bool refused = false;
    int32_t length = 0;
};
int receiveDebugFrame(int socket, DebugFrame** frame, const SocketTimeout* timeout,
                      DebugFrameRefusal* refusal = nullptr);
// Whether a debugger frame may have this length: 8 to DEBUG_FRAME_MAX.
inline bool debugFrameLengthAllowed(int32_t length)
{
    return length >= DEBUG_FRAME_HEADER && length <= DEBUG_FRAME_MAX;
}
// The first socket of the list that is readable, 0 when none became readable
// in time, negative on error; at most 64 are watched.
int waitForReadable(const int* sockets, int count, const SocketTimeout* timeout);
int getLastSocketError();
void setLastSocketError(int code);

// ---- used by the two-process transport ------------------------------------
int setSocketNonBlocking(int socket);
int socketPeerAddress(int socket, uint32_t* address);
// Dotted text of an address (network order) into buffer (16 bytes or more).
void socketAddressText(uint32_t address, char* buffer, int size);
// Bound to 8555, or to the next port while ports are in use; -1 otherwise.
int bindFrom8555();
// Connects, then greets as the initiator.
int connectWithGreeting(uint32_t address, int port, const char* name, const SocketTimeout* timeout);
// Tries ports 8555 to 8555 + count - 1; refused connections and failed
// greetings move on to the next.
int connectBySearch(uint32_t address, int count, const char* name, const SocketTimeout* timeout);
// Listens, then accepts until one connection greets as the responder.
int listenWithGreeting(int socket, const char* name, const SocketTimeout* timeout);
// A frame in host order (total, code, W, W words, bytes) sent in wire order.
int sendTransportFrame(int socket, const uint8_t* frame, const SocketTimeout* timeout);
// One frame into *frame (ZV_FREE), host order. The total and W are checked
// against each other and TRANSPORT_FRAME_MAX before use. A disconnect from
// the peer is answered, the socket closed, and the result is -1 with 10054.
int receiveTransportFrame(int socket, uint8_t** frame, const SocketTimeout* timeout);
// The initiator's side of the disconnect handshake, then close.
void disconnectSocket(int socket, const SocketTimeout* timeout);
