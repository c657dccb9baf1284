// ossocket.cpp - TCP sockets on Linux with the Winsock error numbers the
// runtime's callers test.
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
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

int fail(int code)
{
    socketError = code;
    return -1;
}

int failFromErrno()
{
    switch (errno) {
    case EAGAIN:
    case ETIMEDOUT:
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

bool osResolveHost(const char* host, uint32_t* address)
{
    in_addr numeric;
    if (inet_pton(AF_INET, host, &numeric) == 1) {
        *address = numeric.s_addr;
        return true;
    }
    addrinfo hints;
    memset(&hints, 0, sizeof(hints));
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
    if (bindPort >= 0) {
        int on = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        sockaddr_in a = ipv4Address(bindAddress, bindPort);
        if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) {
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
    flags = inherit ? (flags & ~FD_CLOEXEC) : (flags | FD_CLOEXEC);
    return fcntl(socket, F_SETFD, flags) == 0 ? 0 : failFromErrno();
}

int osSocketSetNonBlocking(int socket)
{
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
        if (sockets[i] < 0 || sockets[i] >= FD_SETSIZE)
            return fail(10000 + EBADF);
        FD_SET(sockets[i], &set);
        if (sockets[i] > highest)
            highest = sockets[i];
    }
    timeval limit{static_cast<time_t>(timeoutMicros / 1000000), static_cast<suseconds_t>(timeoutMicros % 1000000)};
    int n = select(highest + 1, forWrite ? nullptr : &set, forWrite ? &set : nullptr, nullptr,
                   timeoutMicros < 0 ? nullptr : &limit);
    if (n < 0)
        return failFromErrno();
    for (int i = 0; i < count; i++)
        ready[i] = FD_ISSET(sockets[i], &set);
    return n;
}

int64_t osSocketSend(int socket, const void* bytes, int64_t length)
{
    ssize_t n = send(socket, bytes, static_cast<size_t>(length), MSG_NOSIGNAL);
    return n >= 0 ? n : failFromErrno();
}

int64_t osSocketReceive(int socket, void* buffer, int64_t length)
{
    ssize_t n = recv(socket, buffer, static_cast<size_t>(length), 0);
    return n >= 0 ? n : failFromErrno();
}
