// testdebugger.h - a small external debugger for the tests: it speaks the
// debugger link's frame format (big-endian int32 total length, int32 code,
// payload) over TCP on the loopback address, as the runtime's link expects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TestDebugFrame {
    int32_t code = 0;
    std::string payload;
    // The big-endian int32 at offset (in the payload).
    int32_t word(size_t offset) const;
};

class TestDebugger {
public:
    TestDebugger() = default;
    ~TestDebugger();
    TestDebugger(const TestDebugger&) = delete;
    TestDebugger& operator=(const TestDebugger&) = delete;

    // Listens on 127.0.0.1 on a free port (DEBUG CONNECT's side); the port.
    int listen();
    // Accepts the runtime's connection; false when none came in time.
    bool accept(int timeoutMs);
    // Connects to the runtime listening on the port (DEBUG LISTEN's side),
    // trying again until the time is up.
    bool connect(int port, int timeoutMs);
    // A free port on the loopback address (bound once and released).
    static int freePort();

    void sendFrame(int32_t code, const std::string& payload = "");
    void sendBytes(const std::string& bytes);
    // The next frame; false when the runtime closed the link or nothing
    // whole came in time.
    bool receive(TestDebugFrame* frame, int timeoutMs);
    // Frames until one of that code arrives (it included); empty when it never does.
    std::vector<TestDebugFrame> receiveUntil(int32_t code, int timeoutMs);
    // True when the runtime closed the connection (end of stream) in time.
    bool closedByPeer(int timeoutMs);
    void close();
    int socket() const { return link; }

private:
    bool readExactly(void* buffer, size_t length, int timeoutMs);
    int listening = -1;
    int link = -1;
};

// A big-endian int32 as 4 bytes.
std::string bigEndianWord(int32_t value);
