// testdebugger.cpp - the tests' external debugger.
#include "support/testdebugger.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Plays the debugger's end of the link over a loopback socket, either waiting for the runtime with
// listen() and then accept(), or reaching it with connect(). Both ways set link, which the sending
// and receiving methods share, and a new connection replaces the old one. Frames go out through
// sendBytes(), which can also send bytes that form no whole frame. They come in through
// readExactly(), first the 8-byte header and then the payload it announces.
sockaddr_in loopback(int port)
{
    sockaddr_in a;
    memset(&a, 0, sizeof(a));
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

bool readable(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN, 0};
    // Also true on a hang-up or error: it means recv() will not block, and recv() then tells data
    // from a closed link.
    return poll(&p, 1, timeoutMs) > 0;
}

}  // namespace

int32_t TestDebugFrame::word(size_t offset) const
{
    // A word that does not fit entirely gives INT32_MIN: offset 4 in a 6-byte payload needs 8
    // bytes.
    if (offset + 4 > payload.size())
        return INT32_MIN;
    // Read as unsigned bytes, so that one of 0x80 or more does not spread its sign over the
    // others. The bytes 0, 0, 1, 2 give 258.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(payload.data() + offset);
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                                static_cast<uint32_t>(b[2]) << 8 | b[3]);
}

std::string bigEndianWord(int32_t value)
{
    uint32_t v = static_cast<uint32_t>(value);
    char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                 static_cast<char>(v)};
    return std::string(b, 4);
}

TestDebugger::~TestDebugger()
{
    close();
    if (listening >= 0)
        ::close(listening);
}

int TestDebugger::listen()
{
    listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    if (bind(listening, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(listening, 5) != 0)
        return -1;
    socklen_t length = sizeof(a);
    getsockname(listening, reinterpret_cast<sockaddr*>(&a), &length);
    return ntohs(a.sin_port);
}

bool TestDebugger::accept(int timeoutMs)
{
    if (!readable(listening, timeoutMs))
        return false;
    // The old link is closed only when a new connection is waiting; a time-out leaves it open.
    close();
    link = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    return link >= 0;
}

bool TestDebugger::connect(int port, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // Each try starts with a new socket, as one whose connect() failed cannot be relied on for
        // another.
        close();
        link = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a = loopback(port);
        if (::connect(link, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    close();
    return false;
}

int TestDebugger::freePort()
{
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof(a));
    socklen_t length = sizeof(a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(s);
    return ntohs(a.sin_port);
}

void TestDebugger::sendBytes(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the test process.
        ssize_t n = ::send(link, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

void TestDebugger::sendFrame(int32_t code, const std::string& payload)
{
    // The length counts the header too: a payload of "abc" is sent as 11, an empty one as 8.
    sendBytes(bigEndianWord(static_cast<int32_t>(payload.size() + 8)) + bigEndianWord(code) + payload);
}

bool TestDebugger::readExactly(void* buffer, size_t length, int timeoutMs)
{
    uint8_t* at = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        // The time-out applies to each wait, not to the whole read. Bytes taken before a failure
        // are gone, so the stream may then stand in the middle of a frame.
        if (!readable(link, timeoutMs))
            return false;
        ssize_t n = recv(link, at, length, 0);
        if (n <= 0)
            return false;
        at += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool TestDebugger::receive(TestDebugFrame* frame, int timeoutMs)
{
    if (link < 0)
        return false;
    std::string header(8, '\0');
    if (!readExactly(header.data(), 8, timeoutMs))
        return false;
    TestDebugFrame whole;
    // The header is put in as a payload so that word() can decode it: length at 0, code at 4.
    whole.payload = header;
    int32_t length = whole.word(0);
    frame->code = whole.word(4);
    // Checked before the payload is allocated: 8 is a frame with no payload, and 1048576 is the
    // largest accepted.
    if (length < 8 || length > 1 << 20)
        return false;
    frame->payload.assign(static_cast<size_t>(length - 8), '\0');
    return length == 8 || readExactly(frame->payload.data(), frame->payload.size(), timeoutMs);
}

std::vector<TestDebugFrame> TestDebugger::receiveUntil(int32_t code, int timeoutMs)
{
    std::vector<TestDebugFrame> frames;
    TestDebugFrame frame;
    // Each frame gets the full time-out anew. If the code never comes, the frames gathered so far
    // are dropped.
    while (receive(&frame, timeoutMs)) {
        frames.push_back(frame);
        if (frame.code == code)
            return frames;
    }
    return {};
}

bool TestDebugger::closedByPeer(int timeoutMs)
{
    char byte;
    // Unread bytes are thrown away one by one until the stream ends; each one starts the time-out
    // again.
    while (readable(link, timeoutMs)) {
        ssize_t n = recv(link, &byte, 1, 0);
        if (n <= 0)
            return true;
    }
    return false;
}

void TestDebugger::close()
{
    if (link >= 0)
        ::close(link);
    // The -1 lets close() be called repeatedly and makes receive() fail at once.
    link = -1;
}
