// sockets_test.cpp - the socket layer on the loopback address: addresses,
// whole-buffer receives, debugger frames and their bounds, the transport's
// greeting, frames and disconnect.
#include <arpa/inet.h>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "core/platform/platform.h"
#include "core/zvalloc.h"
#include "link/sockets.h"
#include "support/testdebugger.h"

namespace {

// Runs the socket layer over real loopback connections, against either a scripted peer that sends
// raw bytes or a second thread running the layer's own responder. Debugger frames are built from
// big-endian words and transport frames from words in host order, so the two helpers cannot be
// swapped. A refused or broken receive shows as -1, in most tests with the socket error and an
// untouched null frame pointer as well. A frame that does arrive belongs to the test, which
// releases it with ZV_FREE.
const SocketTimeout twoSeconds = {2, 0};

// A connected pair: the layer's socket (connected out) and the test's end.
struct LoopbackPair {
    TestDebugger peer;
    int socket = -1;
    LoopbackPair()
    {
        StartSockets();
        int port = peer.listen();
        // The peer is already listening, so the system completes this connection before accept is
        // called and one thread can set up both ends.
        socket = connectSocket(htonl(INADDR_LOOPBACK), port);
        EXPECT_GE(socket, 0);
        EXPECT_TRUE(peer.accept(2000));
    }
    ~LoopbackPair()
    {
        if (socket >= 0)
            closeSocket(socket);
    }
};

std::string hostWord(int32_t v)
{
    // Copies the value's bytes as they lie in memory, which gives the machine's own byte order.
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

}  // namespace

TEST(SocketLayer, AddressWithAndWithoutPort)
{
    StartSockets();
    int port = 1;
    EXPECT_EQ(parseSocketAddress("127.0.0.1:9000", &port), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(port, 9000);
    EXPECT_EQ(parseSocketAddress("10.1.2.3", &port), htonl(0x0A010203));
    // An address without a port leaves the caller's value alone: this is still the 9000 from the
    // call before.
    EXPECT_EQ(port, 9000);
}

TEST(SocketLayer, DebugFrameOfEightBytesHasNoPayload)
{
    LoopbackPair pair;
    // The length counts its own word and the code word, so 8 is the smallest valid frame.
    pair.peer.sendBytes(bigEndianWord(8) + bigEndianWord(200));
    DebugFrame* frame = nullptr;
    ASSERT_EQ(receiveDebugFrame(pair.socket, &frame, &twoSeconds), 0);
    EXPECT_EQ(frame->length, 8);
    EXPECT_EQ(frame->code, 200);
    ZV_FREE(frame);
}

TEST(SocketLayer, DebugFramePayloadArrivesWhole)
{
    LoopbackPair pair;
    pair.peer.sendFrame(2, "LIST");
    DebugFrame* frame = nullptr;
    ASSERT_EQ(receiveDebugFrame(pair.socket, &frame, &twoSeconds), 0);
    EXPECT_EQ(frame->length, 12);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(frame->payload), 4), "LIST");
    ZV_FREE(frame);
}

TEST(SocketLayer, PeerClosingDuringAReceiveIsAReset)
{
    LoopbackPair pair;
    // The header promises 20 - 8 = 12 payload bytes but only three come before the close, so the
    // receive fails partway and must not hand out a partial frame.
    pair.peer.sendBytes(bigEndianWord(20) + bigEndianWord(2) + "abc");
    pair.peer.close();
    DebugFrame* frame = nullptr;
    EXPECT_EQ(receiveDebugFrame(pair.socket, &frame, &twoSeconds), -1);
    EXPECT_EQ(getLastSocketError(), OS_SOCKET_CONNECTION_RESET);
    EXPECT_EQ(frame, nullptr);
}

// A length read from the peer is checked before anything is allocated: a
// frame shorter than its header or longer than the cap ends the exchange.
TEST(SocketLayer, DebugFrameLengthsOutsideTheBoundsAreRefused)
{
    // 7 and DEBUG_FRAME_MAX + 1 lie just outside the two limits; the negative lengths would turn
    // into huge sizes if taken as unsigned.
    const int32_t lengths[] = {0, 4, 7, -1, -8, INT32_MIN, INT32_MAX, DEBUG_FRAME_MAX + 1};
    for (int32_t length : lengths) {
        LoopbackPair pair;
        // Counted after the pair is connected, so that a difference can only come from the
        // receive.
        size_t blocks = zvAllocatedBlockCount();
        pair.peer.sendBytes(bigEndianWord(length) + bigEndianWord(2));
        DebugFrame* frame = nullptr;
        EXPECT_EQ(receiveDebugFrame(pair.socket, &frame, &twoSeconds), -1) << length;
        EXPECT_EQ(getLastSocketError(), OS_SOCKET_CONNECTION_RESET) << length;
        EXPECT_EQ(zvAllocatedBlockCount(), blocks) << length;
    }
    LoopbackPair pair;
    // With the 8 header bytes this frame is exactly DEBUG_FRAME_MAX long, which is still accepted.
    pair.peer.sendFrame(2, std::string(DEBUG_FRAME_MAX - 8, 'x'));
    DebugFrame* frame = nullptr;
    ASSERT_EQ(receiveDebugFrame(pair.socket, &frame, &twoSeconds), 0);
    EXPECT_EQ(frame->length, DEBUG_FRAME_MAX);
    ZV_FREE(frame);
}

TEST(SocketLayer, WaitingWithoutDataTimesOut)
{
    LoopbackPair pair;
    SocketTimeout none = {0, 0};
    EXPECT_EQ(waitForReadable(&pair.socket, 1, &none), 0);
    EXPECT_EQ(waitSockets(&pair.socket, 1, nullptr, 0, &none, true), 0);
    // The last argument decides how an expired wait is reported: true gives 0, false gives -1 with
    // the would-block error.
    EXPECT_EQ(waitSockets(&pair.socket, 1, nullptr, 0, &none, false), -1);
    EXPECT_EQ(getLastSocketError(), OS_SOCKET_WOULD_BLOCK);
    pair.peer.sendBytes("x");
    // The result is the readable socket itself, not a count of ready sockets.
    EXPECT_EQ(waitForReadable(&pair.socket, 1, &twoSeconds), pair.socket);
}

TEST(SocketLayer, ConnectionRefusedIsTheWinsockNumber)
{
    StartSockets();
    EXPECT_EQ(connectSocket(htonl(INADDR_LOOPBACK), TestDebugger::freePort()), -1);
    EXPECT_EQ(getLastSocketError(), OS_SOCKET_CONNECTION_REFUSED);
}

TEST(SocketLayer, BindFrom8555SkipsPortsInUse)
{
    StartSockets();
    // Occupies the first two ports so that the search has to pass over both.
    int first = bindSocket(TRANSPORT_FIRST_PORT), second = bindSocket(TRANSPORT_FIRST_PORT + 1);
    if (first < 0 || second < 0 || listenSocket(first) != 0 || listenSocket(second) != 0) {
        if (first >= 0)
            closeSocket(first);
        if (second >= 0)
            closeSocket(second);
        GTEST_SKIP() << "ports 8555 and 8556 are taken by another program";
    }
    int s = bindFrom8555();
    ASSERT_GE(s, 0);
    // Not an exact match, because another program may hold the next port as well.
    EXPECT_GE(osSocketLocalPort(s), TRANSPORT_FIRST_PORT + 2);
    closeSocket(s);
    closeSocket(first);
    closeSocket(second);
}

TEST(SocketLayer, GreetingWithTheSameNameConnects)
{
    StartSockets();
    // Port 0 lets the system pick a free port, which is then read back for the initiator.
    int listening = bindSocket(0);
    ASSERT_GE(listening, 0);
    int port = osSocketLocalPort(listening);
    // Listening already, so that the connection cannot come before it.
    ASSERT_EQ(listenSocket(listening), 0);
    int accepted = -1;
    std::thread responder([&] { accepted = listenWithGreeting(listening, "zolvane", &twoSeconds); });
    int s = connectWithGreeting(htonl(INADDR_LOOPBACK), port, "zolvane", &twoSeconds);
    // The responder's thread writes accepted, so it must be joined before that value is read.
    responder.join();
    EXPECT_GE(s, 0);
    EXPECT_GE(accepted, 0);
    // A message frame travels unchanged, and the disconnect handshake
    // ends the responder's receive.
    std::string frame = hostWord(12 + 8 + 3) + hostWord(TRANSPORT_MESSAGE) + hostWord(2) + hostWord(7) +
                        hostWord(-9) + "abc";
    // No length is passed: the frame's first word carries it, here 12 + 8 + 3 = 23 for the header,
    // two words and three bytes of text.
    ASSERT_EQ(sendTransportFrame(s, reinterpret_cast<const uint8_t*>(frame.data()), &twoSeconds), 0);
    uint8_t* received = nullptr;
    ASSERT_EQ(receiveTransportFrame(accepted, &received, &twoSeconds), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(received), frame.size()), frame);
    ZV_FREE(received);
    // Runs on its own thread so that this one can be receiving on the other end while the
    // disconnect is under way.
    std::thread initiator([&] { disconnectSocket(s, &twoSeconds); });
    EXPECT_EQ(receiveTransportFrame(accepted, &received, &twoSeconds), -1);
    EXPECT_EQ(getLastSocketError(), OS_SOCKET_CONNECTION_RESET);
    initiator.join();
    closeSocket(listening);
}

TEST(SocketLayer, GreetingWithAnotherNameFails)
{
    TestDebugger responder;
    int port = responder.listen();
    std::thread greet([&] {
        if (!responder.accept(2000))
            return;
        std::string name = "other";
        // The name field has a fixed width, filled up with zero bytes, so the frame matches its
        // stated length and only the name is wrong.
        name.resize(TRANSPORT_GREETING_NAME, '\0');
        responder.sendBytes(hostWord(12 + TRANSPORT_GREETING_NAME) + hostWord(TRANSPORT_GREETING) + hostWord(0) +
                            name);
    });
    StartSockets();
    EXPECT_EQ(connectWithGreeting(htonl(INADDR_LOOPBACK), port, "zolvane", &twoSeconds), -1);
    greet.join();
}

// The word count W is checked against the total before a word is read.
TEST(SocketLayer, TransportFrameCountsAreCheckedBeforeUse)
{
    struct Case {
        int32_t total;
        int32_t words;
    };
    // A total of 11 is one short of the 12-byte header. A total of 16 leaves 4 bytes, room for one
    // word, so a count of 2 is too many. 0x40000000 words times 4 bytes wraps to 0 in 32 bits and
    // would slip past a check that multiplies in that width.
    const Case cases[] = {{11, 0}, {-5, 0}, {TRANSPORT_FRAME_MAX + 1, 0}, {16, 2}, {16, -1}, {16, 0x40000000}};
    for (const Case& c : cases) {
        LoopbackPair pair;
        std::string body = hostWord(c.total) + hostWord(TRANSPORT_MESSAGE) + hostWord(c.words) + hostWord(0);
        pair.peer.sendBytes(body);
        // With the peer closed, a receive that wrongly asks for more bytes meets the end of the
        // stream instead of waiting out the timeout.
        pair.peer.close();
        uint8_t* frame = nullptr;
        EXPECT_EQ(receiveTransportFrame(pair.socket, &frame, &twoSeconds), -1) << c.total << " " << c.words;
        EXPECT_EQ(frame, nullptr);
    }
}
