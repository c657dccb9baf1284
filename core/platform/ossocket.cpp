// ossocket.cpp - TCP sockets on Linux with the Winsock error numbers the
// runtime's callers test.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/platform/platform.h"

namespace {

// The socket layer runs on the GUI thread alone: one error for the process.
int socketError = 0;

// Stores the code and hands back -1, so a failing path can record its error and return in one
// statement. No call here resets the stored code on success.
int fail(int code)
{
    socketError = code;
    return -1;
}

// Reads errno as the failing call left it, so it must run before any other call that could change
// errno. An errno without a case keeps its own number: EBADF, 9 on Linux, becomes 10009.
int failFromErrno()
{
    switch (errno) {
    case EAGAIN:
    case ETIMEDOUT:
    // A non-blocking connect that has only started ends here too, so osSocketConnect then answers
    // -1 with the would-block code while the connection is still being made.
    case EINPROGRESS: return fail(OS_SOCKET_WOULD_BLOCK);
    case EADDRINUSE: return fail(OS_SOCKET_ADDRESS_IN_USE);
    case ECONNRESET:
    case EPIPE: return fail(OS_SOCKET_CONNECTION_RESET);
    case ECONNREFUSED: return fail(OS_SOCKET_CONNECTION_REFUSED);
    case ENOMEM:
    case ENOBUFS: return fail(OS_SOCKET_OUT_OF_MEMORY);
    default: return fail(10000 + errno);
    }
}

// The address is stored as given because callers pass it in network order; only the port is in
// host order and gets converted. The cast keeps 16 bits, so the port must lie within 0 to 65535.
sockaddr_in ipv4Address(uint32_t address, int port)
{
    sockaddr_in a;
    memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = address;
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

}  // namespace

int osSocketError() { return socketError; }
void osSetSocketError(int code) { socketError = code; }

// Dotted text is tried first and needs no lookup. The address is written only when the answer is
// true, and a failure leaves the socket error as it was.
bool osResolveHost(const char* host, uint32_t* address)
{
    in_addr numeric;
    if (inet_pton(AF_INET, host, &numeric) == 1) {
        *address = numeric.s_addr;
        return true;
    }
    addrinfo hints;
    memset(&hints, 0, sizeof(hints));
    // Asking for IPv4 results alone is what makes the cast of ai_addr to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return false;
    *address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

bool osHostName(char* buffer, int size)
{
    if (gethostname(buffer, static_cast<size_t>(size)) != 0)
        return false;
    // gethostname need not terminate a name that just fills the buffer, so the last byte is forced
    // to zero. The size must be at least 1.
    buffer[size - 1] = 0;
    return true;
}

uint32_t osLoopbackAddress()
{
    return htonl(INADDR_LOOPBACK);
}

int osSocketOpen(int bindPort, uint32_t bindAddress)
{
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return failFromErrno();
    // Port 0 binds too: the system then picks a free port, which osSocketLocalPort can read back.
    // A negative port leaves the socket unbound, as a connecting caller wants it.
    if (bindPort >= 0) {
        int on = 1;
        // Has to come before bind, which is where the option takes effect.
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in a = ipv4Address(bindAddress, bindPort);
        if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
            // The error is taken before close, which may overwrite errno.
            failFromErrno();
            close(s);
            return -1;
        }
    }
    return s;
}

int osSocketConnect(int socket, uint32_t address, int port)
{
    sockaddr_in a = ipv4Address(address, port);
    int r;
    do
        r = connect(socket, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    while (r != 0 && errno == EINTR);
    return r == 0 ? 0 : failFromErrno();
}

int osSocketListen(int socket, int backlog)
{
    return listen(socket, backlog) == 0 ? 0 : failFromErrno();
}

int osSocketAccept(int socket)
{
    // An accepted socket does not inherit close-on-exec from the listening one, so it is asked for
    // here, in the same call that makes the descriptor.
    int s = accept4(socket, nullptr, nullptr, SOCK_CLOEXEC);
    return s >= 0 ? s : failFromErrno();
}

int osSocketSetNoDelay(int socket)
{
    int on = 1;
    return setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) == 0 ? 0 : failFromErrno();
}

int osSocketSetInherit(int socket, bool inherit)
{
    int flags = fcntl(socket, F_GETFD);
    if (flags < 0)
        return failFromErrno();
    // Changes the close-on-exec bit alone and writes the other descriptor flags back as they were
    // read.
    flags = inherit ? (flags & ~FD_CLOEXEC) : (flags | FD_CLOEXEC);
    return fcntl(socket, F_SETFD, flags) == 0 ? 0 : failFromErrno();
}

int osSocketSetNonBlocking(int socket)
{
    // The present flags are read first because F_SETFL replaces the whole set.
    int flags = fcntl(socket, F_GETFL);
    if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0)
        return failFromErrno();
    return 0;
}

int osSocketPeer(int socket, uint32_t* address)
{
    sockaddr_in a;
    socklen_t length = sizeof(a);
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return failFromErrno();
    *address = a.sin_addr.s_addr;
    return 0;
}

int osSocketLocalPort(int socket)
{
    sockaddr_in a;
    socklen_t length = sizeof(a);
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return failFromErrno();
    return ntohs(a.sin_port);
}

// The system's socket tables list each TCP socket on a line: its local and
// remote address as hexadecimal ("0100007F:1F90": the address's four bytes
// as the machine stores a word, then the port), ..., the owner's uid as the
// eighth field. An IPv6 table writes an address as four such words; an IPv4
// peer there is "::ffff:a.b.c.d", its last word the IPv4 address.
static bool findSocketOwner(const char* table, bool wide, const char* local, const char* remote, uint32_t* uid)
{
    FILE* file = fopen(table, "re");
    if (!file)
        return false;
    char line[512];
    bool found = false;
    // The header line names the columns.
    if (!fgets(line, sizeof line, file)) {
        fclose(file);
        return false;
    }
    while (!found && fgets(line, sizeof line, file)) {
        char own[64], peer[64];
        unsigned state = 0, owner = 0;
        // Starred conversions are not counted, so a complete line yields 4; any other line is
        // passed over.
        if (sscanf(line, " %*[0-9]: %63s %63s %x %*s %*s %*s %u", own, peer, &state, &owner) != 4)
            continue;
        const char* ownPart = own;
        const char* peerPart = peer;
        if (wide) {
            // Only an IPv4 peer seen through an IPv6 socket can be ours.
            if (strlen(own) != 37 || strlen(peer) != 37 || strncmp(own, "0000000000000000FFFF0000", 24) != 0 ||
                strncmp(peer, "0000000000000000FFFF0000", 24) != 0)
                continue;
            // A wide endpoint has 32 address digits, a colon and 4 port digits, 37 in all.
            // Skipping the 24 digits of the mapped prefix leaves 8 + 1 + 4 characters, the same
            // form as an IPv4 endpoint.
            ownPart = own + 24;
            peerPart = peer + 24;
        }
        if (strcasecmp(ownPart, local) == 0 && strcasecmp(peerPart, remote) == 0) {
            *uid = owner;
            found = true;
        }
    }
    fclose(file);
    return found;
}

static void endpointText(const sockaddr_in& a, char* text, size_t size)
{
    snprintf(text, size, "%08X:%04X", a.sin_addr.s_addr, ntohs(a.sin_port));
}

int osSocketPeerOwner(int socket, uint32_t* uid)
{
    sockaddr_in mine, peer;
    socklen_t length = sizeof mine;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&mine), &length) != 0)
        return failFromErrno();
    length = sizeof peer;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return failFromErrno();
    // The peer's socket has our ends the other way round.
    char local[32], remote[32];
    endpointText(peer, local, sizeof local);
    endpointText(mine, remote, sizeof remote);
    // The IPv6 table is read only when the IPv4 one has no match. A table that cannot be opened
    // counts as no match, and uid is written only when the answer is 1.
    if (findSocketOwner("/proc/net/tcp", false, local, remote, uid) ||
        findSocketOwner("/proc/net/tcp6", true, local, remote, uid))
        return 1;
    return 0;
}

bool osIsSessionUser(uint32_t uid) { return uid == geteuid() || uid == 0; }

bool osSocketPeerIsLoopback(int socket)
{
    sockaddr_in peer;
    socklen_t length = sizeof peer;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return false;
    return (ntohl(peer.sin_addr.s_addr) >> 24) == 127;
}

void osSocketClose(int socket)
{
    close(socket);
}

int osSocketWait(const int* sockets, int count, bool forWrite, int64_t timeoutMicros, bool* ready)
{
    fd_set set;
    FD_ZERO(&set);
    int highest = -1;
    for (int i = 0; i < count; i++) {
        // An fd_set is a fixed array of FD_SETSIZE bits, and FD_SET on a number outside it would
        // write past the array. One such socket fails the whole call before any waiting.
        if (sockets[i] < 0 || sockets[i] >= FD_SETSIZE)
            return fail(10000 + EBADF);
        FD_SET(sockets[i], &set);
        if (sockets[i] > highest)
            highest = sockets[i];
    }
    // Splits the time for select: 2500000 becomes 2 seconds and 500000 microseconds. A negative
    // time-out never uses this value, since select then gets a null pointer.
    timeval limit{static_cast<time_t>(timeoutMicros / 1000000), static_cast<suseconds_t>(timeoutMicros % 1000000)};
    int n = select(highest + 1, forWrite ? nullptr : &set, forWrite ? &set : nullptr, nullptr,
                   timeoutMicros < 0 ? nullptr : &limit);
    if (n < 0)
        return failFromErrno();
    // select has cut the set down to the ready sockets, so after a time-out every flag becomes
    // false. On an error the flags are not written. A socket listed twice is flagged in both
    // places but counted once.
    for (int i = 0; i < count; i++)
        ready[i] = FD_ISSET(sockets[i], &set);
    return n;
}

int64_t osSocketSend(int socket, const void* bytes, int64_t length)
{
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE, reported as a reset, where
    // SIGPIPE would by default end the process. Fewer bytes than asked may be sent, so the caller
    // must send the rest.
    ssize_t n = send(socket, bytes, static_cast<size_t>(length), MSG_NOSIGNAL);
    return n >= 0 ? n : failFromErrno();
}

int64_t osSocketReceive(int socket, void* buffer, int64_t length)
{
    ssize_t n = recv(socket, buffer, static_cast<size_t>(length), 0);
    return n >= 0 ? n : failFromErrno();
}
