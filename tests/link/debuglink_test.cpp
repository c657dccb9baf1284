// debuglink_test.cpp - the debugger link against the tests' debugger on the
// loopback address: commands, breaks, channel output and its order, and
// frames that end the link; then a bounded run of random frames.
#include <chrono>
#include <poll.h>
#include <random>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/zvalloc.h"
#include "gui/models/keyqueue.h"
#include "link/debuglink.h"
#include "link/keycodes.h"
#include "support/testdebugger.h"

namespace {

// Fixture that holds both ends of one link: the runtime connects to a TestDebugger listening on
// the loopback address. The runtime takes incoming frames when it is polled, so a test sends a
// frame, polls until there is a reply, and then reads that reply.
class DebugLink : public ::testing::Test {
protected:
    TestDebugger debugger;

    void SetUp() override
    {
        int port = debugger.listen();
        // Connecting succeeds before accept is called, because the listening socket queues the
        // connection. The listener must therefore exist first, and its port is only known from
        // listen().
        ASSERT_EQ(connectDebugger(("127.0.0.1:" + std::to_string(port)).c_str()), 0);
        ASSERT_TRUE(debugger.accept(60000));
        // The injected key is shared between tests; -1 stands for none, so a key left by an
        // earlier test cannot pass for a new one.
        injectedKey = -1;
    }
    void TearDown() override { terminateDebuggerLink(false); }

    // Polls until the runtime answered what the debugger sent (or the link ended).
    void pollUntilHandled()
    {
        // Stops as soon as bytes wait on the debugger's socket, without reading them. The bound
        // keeps a missing answer from hanging the test: 1000 rounds of at most 2 ms waiting are
        // about two seconds.
        for (int i = 0; i < 1000 && debuggerLinked(); i++) {
            pollDebugger();
            pollfd p{debugger.socket(), POLLIN, 0};
            if (poll(&p, 1, 2) > 0)
                break;
        }
    }

    TestDebugFrame next()
    {
        // A timeout is recorded as a failure but does not stop the test; the caller then gets
        // whatever the frame holds.
        TestDebugFrame frame;
        EXPECT_TRUE(debugger.receive(&frame, 60000));
        return frame;
    }
    int32_t issue(const std::string& text)
    {
        // Read all earlier frames before calling this. One still waiting would end the polling at
        // once and be taken for the response.
        debugger.sendFrame(ISSUE_COMMAND, text);
        pollUntilHandled();
        TestDebugFrame frame = next();
        EXPECT_EQ(frame.code, ISSUE_COMMAND_RESPONSE);
        return frame.word(0);
    }
};

}  // namespace

TEST_F(DebugLink, ConnectWhileLinkedKeepsTheLink)
{
    EXPECT_EQ(connectDebugger("127.0.0.1:1"), ERR_DEBUGGER_LINKED);
    EXPECT_TRUE(debuggerLinked());
}

TEST_F(DebugLink, CommandsAreTakenOnlyInInputMode)
{
    EXPECT_EQ(issue("LIST"), ERR_NOT_IN_INPUT_MODE);
    EXPECT_EQ(injectedKey, -1);
    sendEnterInputMode(3, 57);
    TestDebugFrame frame = next();
    EXPECT_EQ(frame.code, ENTER_INPUT_MODE);
    // The argument of word() is a byte offset into the payload, so the second 32-bit value is at
    // 4.
    EXPECT_EQ(frame.word(0), 3);
    EXPECT_EQ(frame.word(4), 57);
    EXPECT_EQ(issue(""), 0);
    EXPECT_EQ(injectedKey, -1);
    EXPECT_EQ(issue(std::string(DEBUG_COMMAND_MAX + 1, 'A')), ERR_DEBUG_COMMAND_TOO_LONG);
    EXPECT_EQ(injectedKey, -1);
    // No second sendEnterInputMode is needed: neither the empty command nor the one that was too
    // long ended input mode. This text is exactly at the limit and is the first to inject a key.
    EXPECT_EQ(issue(std::string(DEBUG_COMMAND_MAX, 'A')), 0);
    EXPECT_EQ(injectedKey, 13);
}

TEST_F(DebugLink, HeldConsoleInjectsNoKeyAndReleasesTheWait)
{
    holdDebuggerConsole(true);
    sendEnterInputMode(0, 0);
    // Drops the ENTER_INPUT_MODE frame, so that issue() reads its own response.
    next();
    EXPECT_EQ(issue("PRINT 1"), 0);
    EXPECT_EQ(injectedKey, -1);
    EXPECT_EQ(waitWhileConsole(), 0);
    holdDebuggerConsole(false);
    EXPECT_EQ(waitWhileConsole(), 1);
}

TEST_F(DebugLink, ForceBreakInjectsTheAttentionKey)
{
    debugger.sendFrame(FORCE_BREAK);
    pollUntilHandled();
    EXPECT_EQ(next().code, FORCE_BREAK_RESPONSE);
    EXPECT_EQ(injectedKey, 1);
}

TEST_F(DebugLink, BreakReportsCarryTheirValues)
{
    sendLineBreak(120, 2);
    // The name starts with its length, 3. Only the characters after it travel, so the payload is
    // "AB$".
    const uint8_t name[] = {3, 'A', 'B', '$'};
    sendVariableBreak(name);
    sendFunctionBreak(name);
    sendBeginBreak();
    sendSyntaxErrorIndent(7);
    TestDebugFrame frame = next();
    EXPECT_EQ(frame.code, DEBUG_LINE_BREAK);
    EXPECT_EQ(frame.word(0), 120);
    EXPECT_EQ(frame.word(4), 2);
    frame = next();
    EXPECT_EQ(frame.code, DEBUG_VARIABLE_BREAK);
    EXPECT_EQ(frame.payload, "AB$");
    frame = next();
    EXPECT_EQ(frame.code, DEBUG_FUNCTION_BREAK);
    EXPECT_EQ(frame.payload, "AB$");
    EXPECT_EQ(next().code, DEBUG_BEGIN_BREAK);
    frame = next();
    EXPECT_EQ(frame.code, SYNTAX_ERROR_INDENT);
    EXPECT_EQ(frame.word(0), 7);
}

TEST_F(DebugLink, ChannelOutputIsBufferedAndKeepsItsOrder)
{
    // The first frame carries the 1500 bytes alone. The 600 that follow are not joined to it and
    // stay buffered until channel 1 writes.
    EXPECT_EQ(writeDebuggerChannel(0, std::string(1500, 'a').data(), 1500), 1500);
    EXPECT_EQ(writeDebuggerChannel(0, std::string(600, 'b').data(), 600), 600);
    TestDebugFrame frame = next();
    EXPECT_EQ(frame.code, DEBUGGER_FILE_DATA);
    EXPECT_EQ(frame.word(0), 0);
    // The payload begins with the four-byte channel number; the data follows it.
    EXPECT_EQ(frame.payload.substr(4), std::string(1500, 'a'));
    // Another channel sends what channel 0 buffered first.
    writeDebuggerChannel(1, "c", 1);
    frame = next();
    EXPECT_EQ(frame.word(0), 0);
    EXPECT_EQ(frame.payload.substr(4), std::string(600, 'b'));
    // A report flushes the buffer before it goes.
    sendLineBreak(10, 1);
    frame = next();
    EXPECT_EQ(frame.code, DEBUGGER_FILE_DATA);
    EXPECT_EQ(frame.word(0), 1);
    EXPECT_EQ(frame.payload.substr(4), "c");
    EXPECT_EQ(next().code, DEBUG_LINE_BREAK);
    // A write above the buffer goes out at once, whole.
    writeDebuggerChannel(2, std::string(2500, 'd').data(), 2500);
    frame = next();
    EXPECT_EQ(frame.word(0), 2);
    // 2500 bytes of data and the four of the channel number, in one frame.
    EXPECT_EQ(frame.payload.size(), 2504u);
}

// Frames no debugger of ours sends end the link, never the runtime.
TEST(DebugLinkEnds, OnMalformedFrames)
{
    struct Case {
        const char* what;
        std::string bytes;
        bool answered;   // the runtime says TERMINATE_CONNECTION
    };
    // A frame is a length, a code and a payload, and the length counts its own eight header bytes.
    // So 4 is too short for any frame, while 8 is a correct frame without payload. The huge length
    // must be refused from the header alone, as no more bytes follow.
    const Case cases[] = {
        {"short", bigEndianWord(4) + bigEndianWord(2), true},
        {"negative", bigEndianWord(-100) + bigEndianWord(2), true},
        {"huge", bigEndianWord(0x7FFFFFF0) + bigEndianWord(2), true},
        {"unknown code", bigEndianWord(8) + bigEndianWord(77), true},
        {"terminate", bigEndianWord(8) + bigEndianWord(TERMINATE_CONNECTION), false},
    };
    for (const Case& c : cases) {
        TestDebugger debugger;
        int port = debugger.listen();
        ASSERT_EQ(connectDebugger(("127.0.0.1:" + std::to_string(port)).c_str()), 0);
        ASSERT_TRUE(debugger.accept(60000));
        // Counted once the link is up, so the comparison at the end shows whether handling the
        // frame and closing the link left a block behind.
        size_t blocks = zvAllocatedBlockCount();
        debugger.sendBytes(c.bytes);
        for (int i = 0; i < 400 && debuggerLinked(); i++) {
            pollDebugger();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(debuggerLinked()) << c.what;
        TestDebugFrame frame;
        if (c.answered) {
            ASSERT_TRUE(debugger.receive(&frame, 60000)) << c.what;
            EXPECT_EQ(frame.code, TERMINATE_CONNECTION) << c.what;
        }
        // The answer has to be read first, since it comes before the end of the stream.
        EXPECT_TRUE(debugger.closedByPeer(60000)) << c.what;
        EXPECT_EQ(zvAllocatedBlockCount(), blocks) << c.what;
    }
}

// Random frames into the receiver, a fixed number from a fixed seed: each
// ends in a handled frame or an ended link; the sanitizers watch the rest.
// ZV_DEBUG_FUZZ_SEED and ZV_DEBUG_FUZZ_RUNS change the run.
TEST(DebugLinkFuzz, RandomFramesEndInResultsNotCrashes)
{
    const char* seedText = getenv("ZV_DEBUG_FUZZ_SEED");
    const char* runsText = getenv("ZV_DEBUG_FUZZ_RUNS");
    std::mt19937 random(seedText ? static_cast<unsigned>(atoi(seedText)) : 1u);
    int runs = runsText ? atoi(runsText) : 300;
    const int32_t codes[] = {FORCE_BREAK, ISSUE_COMMAND, TERMINATE_CONNECTION, 0, 3, 101, -1, 0x7FFFFFFF};
    TestDebugger debugger;
    int port = debugger.listen();
    // Taken before the first connection and compared after the last link has ended, so blocks
    // allocated for a link count too.
    size_t blocks = zvAllocatedBlockCount();
    for (int run = 0; run < runs; run++) {
        // Many frames end the link, so it is made again on the same port whenever it is down.
        if (!debuggerLinked()) {
            debugger.close();
            ASSERT_EQ(connectDebugger(("127.0.0.1:" + std::to_string(port)).c_str()), 0);
            ASSERT_TRUE(debugger.accept(60000));
        }
        // About one run in three enters input mode, which lets ISSUE_COMMAND frames meet the
        // runtime both in and out of it.
        if (random() % 3 == 0)
            sendEnterInputMode(1, 0);
        int32_t code = codes[random() % (sizeof(codes) / sizeof(codes[0]))];
        std::string payload(random() % 3 == 0 ? random() % 1200 : random() % 16, '\0');
        for (char& ch : payload)
            ch = static_cast<char>(random());
        // The correct length, taken before the payload may be cut. In case 2 a payload of 10 bytes
        // keeps the length 18 but sends only 5, so the runtime is promised more than arrives. Half
        // of the six cases leave the frame intact.
        int32_t length = static_cast<int32_t>(payload.size()) + 8;
        switch (random() % 6) {
        case 0: length = static_cast<int32_t>(random()); break;             // anything
        case 1: length = static_cast<int32_t>(random() % 8); break;         // below the header
        case 2: payload.resize(payload.size() / 2); break;                  // cut short
        default: break;
        }
        debugger.sendBytes(bigEndianWord(length) + bigEndianWord(code) + payload);
        // Without the close, the bytes of the next run would be taken as the rest of this frame.
        // Testing for more than 8 first keeps a negative length from becoming a huge size_t.
        if (length > 8 && static_cast<size_t>(length - 8) > payload.size())
            debugger.close();   // the rest never comes
        for (int i = 0; i < 5; i++)
            pollDebugger();
        // Whatever the runtime answered is read and dropped.
        TestDebugFrame frame;
        // A timeout of 0 takes only what has already arrived. The socket test ends the loop when
        // the debugger's side was closed above.
        while (debugger.socket() >= 0 && debugger.receive(&frame, 0)) {
        }
        injectedKey = -1;
    }
    // The last run may leave the link up, so it is ended before the blocks are counted.
    terminateDebuggerLink(false);
    EXPECT_EQ(zvAllocatedBlockCount(), blocks);
}

// The attention key ends DEBUG LISTEN while it waits; the port is free again.
TEST(DebugLinkListen, TheAttentionKeyEndsTheWait)
{
    int port = TestDebugger::freePort();
    // Queued before the call, because listenForDebugger blocks this thread and nothing else here
    // could end its wait.
    appendKeyToQueue(KEY_ATTENTION);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(listenForDebugger(std::to_string(port).c_str()), ERR_INTERRUPTED);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(debuggerLinked());
    TestDebugger debugger;
    // A refused connection shows that the listening socket was closed along with the wait.
    EXPECT_FALSE(debugger.connect(port, 200));
}
