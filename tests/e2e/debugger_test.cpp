// debugger_test.cpp - the real zvcombined linked to the tests' debugger on
// 127.0.0.1: DEBUG CONNECT and DEBUG LISTEN, command lines issued at the
// prompt, a forced break of a running program and line-break reports in
// order; malformed frames end the link and the runtime goes on.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdio>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "support/testdebugger.h"
#include "support/testsupport.h"

namespace {

enum : int32_t {
    FORCE_BREAK = 1, ISSUE_COMMAND = 2, FORCE_BREAK_RESPONSE = 101, ENTER_INPUT_MODE = 102,
    ISSUE_COMMAND_RESPONSE = 103, DEBUGGER_FILE_DATA = 104, DEBUG_LINE_BREAK = 107, DEBUG_BEGIN_BREAK = 108,
    SYNTAX_ERROR_INDENT = 109,
    TERMINATE_CONNECTION = 200,
};
const int WAIT_MS = 240000;

// zvcombined started in the background with its prompt reading the window
// (the debugger's commands reach it there), joined at the end.
class BackgroundRun {
public:
    BackgroundRun(const TempDir& dir, const std::vector<std::string>& args, const std::string& input = "")
    {
        std::vector<std::string> argv = {zvcombinedPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        markUsedToday(dir.path());
        markAnotherSessionLive(dir.path());
        std::vector<std::string> environment;
        if (!input.empty())
            environment.push_back("ZV_STDIN=1");
        worker = std::thread([this, argv, &dir, input, environment] {
            result = runProcess(argv, dir.path(), input, 90, environment);
        });
    }
    ProcessResult finish()
    {
        worker.join();
        return result;
    }
    ~BackgroundRun()
    {
        if (worker.joinable())
            worker.join();
    }

private:
    std::thread worker;
    ProcessResult result;
};

std::vector<int32_t> codesOf(const std::vector<TestDebugFrame>& frames)
{
    std::vector<int32_t> codes;
    for (const TestDebugFrame& f : frames)
        codes.push_back(f.code);
    return codes;
}

// Issues a command line at the prompt: the frames up to the next prompt.
std::vector<TestDebugFrame> issueAtPrompt(TestDebugger& debugger, const std::string& line)
{
    debugger.sendFrame(ISSUE_COMMAND, line);
    return debugger.receiveUntil(ENTER_INPUT_MODE, WAIT_MS);
}

// zvcombined started with DEBUG CONNECT to the test debugger.
struct ConnectedRun {
    TempDir dir;
    TestDebugger debugger;
    int port = debugger.listen();
    BackgroundRun run{dir, {"DEBUG", "CONNECT", "127.0.0.1:" + std::to_string(port)}};
    // Takes the connection and the first prompt's report.
    bool atPrompt()
    {
        return debugger.accept(WAIT_MS) &&
               codesOf(debugger.receiveUntil(ENTER_INPUT_MODE, WAIT_MS)) == std::vector<int32_t>{ENTER_INPUT_MODE};
    }
    // Issues lines that each succeed at the prompt.
    void enter(std::initializer_list<const char*> lines)
    {
        for (const char* line : lines) {
            std::vector<TestDebugFrame> frames = issueAtPrompt(debugger, line);
            ASSERT_EQ(codesOf(frames), (std::vector<int32_t>{ISSUE_COMMAND_RESPONSE, ENTER_INPUT_MODE})) << line;
            EXPECT_EQ(frames[0].word(0), 0) << line;
        }
    }
};

}  // namespace

TEST(DebuggerLink, ConnectBreaksARunningProgramAndReportsInOrder)
{
    ConnectedRun connected;
    TestDebugger& debugger = connected.debugger;
    BackgroundRun& run = connected.run;
    ASSERT_TRUE(connected.atPrompt());
    connected.enter({"30 LET X=SLEEP(0.05)", "40 GOTO 30", "BREAK 40"});
    std::vector<TestDebugFrame> frames;
    // The run stops at line 40 with its report before the prompt.
    frames = issueAtPrompt(debugger, "RUN");
    ASSERT_EQ(codesOf(frames), (std::vector<int32_t>{ISSUE_COMMAND_RESPONSE, DEBUG_LINE_BREAK, ENTER_INPUT_MODE}))
        << "status " << frames.back().word(0) << ", error " << frames.back().word(4);
    EXPECT_EQ(frames[1].word(0), 40);
    EXPECT_EQ(frames[1].word(4), 1);
    frames = issueAtPrompt(debugger, "BREAK 40 OFF");
    ASSERT_EQ(codesOf(frames), (std::vector<int32_t>{ISSUE_COMMAND_RESPONSE, ENTER_INPUT_MODE}));
    // GO resumes the endless loop; a command while it runs is refused.
    debugger.sendFrame(ISSUE_COMMAND, "GO");
    TestDebugFrame frame;
    ASSERT_TRUE(debugger.receive(&frame, WAIT_MS));
    EXPECT_EQ(frame.code, ISSUE_COMMAND_RESPONSE);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    debugger.sendFrame(ISSUE_COMMAND, "LIST");
    ASSERT_TRUE(debugger.receive(&frame, WAIT_MS));
    EXPECT_EQ(frame.code, ISSUE_COMMAND_RESPONSE);
    EXPECT_EQ(frame.word(0), 430);
    debugger.sendFrame(FORCE_BREAK);
    frames = debugger.receiveUntil(ENTER_INPUT_MODE, WAIT_MS);
    ASSERT_EQ(codesOf(frames), (std::vector<int32_t>{FORCE_BREAK_RESPONSE, ENTER_INPUT_MODE}));
    int32_t attentionStatus = frames[1].word(0);
    // The stopped run answers a command and goes on to the end of the process.
    frames = issueAtPrompt(debugger, "PRINT X");
    ASSERT_EQ(codesOf(frames), (std::vector<int32_t>{ISSUE_COMMAND_RESPONSE, ENTER_INPUT_MODE}));
    EXPECT_EQ(frames[1].word(0), attentionStatus);
    debugger.sendFrame(ISSUE_COMMAND, "SYSTEM 7");
    frames = debugger.receiveUntil(TERMINATE_CONNECTION, WAIT_MS);
    ASSERT_EQ(codesOf(frames), (std::vector<int32_t>{ISSUE_COMMAND_RESPONSE, TERMINATE_CONNECTION}));
    EXPECT_TRUE(debugger.closedByPeer(WAIT_MS));
    ProcessResult r = run.finish();
    EXPECT_EQ(r.exitCode, 7) << r.standardError;
}

// A program stops at its first line with a begin-break report; what it then
// writes to "DEBUG:3" and to #250 arrives as channel data, each channel's
// bytes in one frame, before the prompt's report.
TEST(DebuggerLink, BeginBreakAndChannelDataArriveInOrder)
{
    ConnectedRun connected;
    TestDebugger& debugger = connected.debugger;
    ASSERT_TRUE(connected.atPrompt());
    connected.enter({"10 OPEN #3: \"NAME=DEBUG:3\", DISPLAY, OUTPUT", "20 PRINT #3: \"hello\"", "30 PRINT #3: \"world\"",
                     "40 PRINT #250: \"X\"", "50 CLOSE #3:", "BREAK BEGIN"});
    std::vector<TestDebugFrame> frames = issueAtPrompt(debugger, "RUN");
    ASSERT_EQ(codesOf(frames), (std::vector<int32_t>{ISSUE_COMMAND_RESPONSE, DEBUG_BEGIN_BREAK, ENTER_INPUT_MODE}));
    EXPECT_EQ(frames[1].payload, "");
    frames = issueAtPrompt(debugger, "GO");
    ASSERT_EQ(codesOf(frames),
              (std::vector<int32_t>{ISSUE_COMMAND_RESPONSE, DEBUGGER_FILE_DATA, DEBUGGER_FILE_DATA, ENTER_INPUT_MODE}))
        << "status " << frames.back().word(0) << ", error " << frames.back().word(4);
    EXPECT_EQ(frames[1].payload, bigEndianWord(3) + "hello\r\nworld\r\n");
    EXPECT_EQ(frames[2].payload, bigEndianWord(250) + "X\r\n");
    EXPECT_EQ(frames[3].word(4), 0);
    // A line that fails reports where: the first non-blank at or after the
    // place where compiling stopped (a statement that fails goes back to its
    // operands); a failing command reports its start.
    for (auto [line, column] : {std::pair<const char*, int>{"60 LET A = B +", 7}, {"PRINT 1 +* 2", 6},
                                {"DEBUG CONNECT 127.0.0.1:1", 0}}) {
        frames = issueAtPrompt(debugger, line);
        ASSERT_EQ(codesOf(frames), (std::vector<int32_t>{ISSUE_COMMAND_RESPONSE, SYNTAX_ERROR_INDENT, ENTER_INPUT_MODE}))
            << line;
        EXPECT_EQ(frames[1].word(0), column) << line;
        EXPECT_NE(frames[2].word(4), 0) << line;
    }
    debugger.sendFrame(ISSUE_COMMAND, "SYSTEM 6");
    frames = debugger.receiveUntil(TERMINATE_CONNECTION, WAIT_MS);
    ASSERT_EQ(codesOf(frames), (std::vector<int32_t>{ISSUE_COMMAND_RESPONSE, TERMINATE_CONNECTION}));
    ProcessResult r = connected.run.finish();
    EXPECT_EQ(r.exitCode, 6) << r.standardError;
}

TEST(DebuggerLink, ListenTakesTheDebuggerAndLogsItsAddress)
{
    TempDir dir;
    int port = TestDebugger::freePort();
    BackgroundRun run(dir, {"DEBUG", "LISTEN", std::to_string(port)});
    TestDebugger debugger;
    ASSERT_TRUE(debugger.connect(port, WAIT_MS));
    std::vector<TestDebugFrame> frames = debugger.receiveUntil(ENTER_INPUT_MODE, WAIT_MS);
    ASSERT_EQ(codesOf(frames), std::vector<int32_t>{ENTER_INPUT_MODE});
    frames = issueAtPrompt(debugger, "DEBUG CONNECT 127.0.0.1:1");
    ASSERT_EQ(codesOf(frames), (std::vector<int32_t>{ISSUE_COMMAND_RESPONSE, SYNTAX_ERROR_INDENT, ENTER_INPUT_MODE}));
    EXPECT_EQ(frames[2].word(4), 420);
    debugger.sendFrame(ISSUE_COMMAND, "SYSTEM 5");
    ProcessResult r = run.finish();
    EXPECT_EQ(r.exitCode, 5) << r.standardError;
    EXPECT_NE(r.standardError.find("Debugger connected from 127.0.0.1."), std::string::npos) << r.standardError;
}

// Each malformed frame ends the link while a program sleeps, and the log
// says what was wrong with it; the run goes on and the next DEBUG CONNECT
// links again.
TEST(DebuggerLink, MalformedFramesEndTheLinkAndTheRuntimeGoesOn)
{
    TempDir dir;
    TestDebugger debugger;
    int port = debugger.listen();
    const std::string connect = "DEBUG CONNECT 127.0.0.1:" + std::to_string(port) + "\n";
    struct Malformed {
        std::string bytes;
        const char* logged;
    };
    const Malformed malformed[] = {
        {bigEndianWord(4) + bigEndianWord(ISSUE_COMMAND), "a frame of bad length 4 "},
        {bigEndianWord(0x7FFFFFF0) + bigEndianWord(ISSUE_COMMAND), "a frame of bad length 2147483632 "},
        {bigEndianWord(-8) + bigEndianWord(FORCE_BREAK), "a frame of bad length -8 "},
        {bigEndianWord(8) + bigEndianWord(55), "a frame of unknown code 55 (length 8)"},
    };
    std::string input = "10 LET X=SLEEP(3)\n";
    for (size_t i = 0; i < std::size(malformed); i++)
        input += connect + "RUN\n";
    input += "SYSTEM 4\n";
    BackgroundRun run(dir, {}, input);
    for (const Malformed& m : malformed) {
        ASSERT_TRUE(debugger.accept(WAIT_MS));
        debugger.sendBytes(m.bytes);
        TestDebugFrame frame;
        ASSERT_TRUE(debugger.receive(&frame, WAIT_MS));
        EXPECT_EQ(frame.code, TERMINATE_CONNECTION);
        EXPECT_TRUE(debugger.closedByPeer(WAIT_MS));
    }
    ProcessResult r = run.finish();
    // A CONNECT while the link still stood would have failed the input's line (98).
    EXPECT_EQ(r.exitCode, 4) << r.standardError;
    for (const Malformed& m : malformed)
        EXPECT_NE(r.standardError.find(std::string("Debugger link ended: ") + m.logged), std::string::npos)
            << m.logged << "\n" << r.standardError;
    EXPECT_EQ(r.standardError.find("receive failed"), std::string::npos) << r.standardError;
}

namespace {

// The address /proc/net/tcp shows the port listened on, as eight hexadecimal
// digits ("0100007F" for 127.0.0.1); empty when nothing listens there yet.
std::string listeningAddress(int port)
{
    char portText[8];
    snprintf(portText, sizeof portText, ":%04X", port);
    for (const std::string& line : splitLines(readFile("/proc/net/tcp"))) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local.size() == 13 && local.substr(8) == portText)
            return local.substr(0, 8);
    }
    return "";
}

std::string awaitListening(int port)
{
    for (int i = 0; i < WAIT_MS / 10; i++) {
        std::string address = listeningAddress(port);
        if (!address.empty())
            return address;
        usleep(10000);
    }
    return "";
}

// Whether a TCP connection to the address and port is taken.
bool connects(const char* address, int port)
{
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &a.sin_addr);
    bool taken = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return taken;
}

}  // namespace

// DEBUG LISTEN waits on the loopback address only: another address of the
// machine (127.0.0.2 stands for one) is refused while it listens. Named
// with an address, it listens there.
TEST(DebuggerLink, ListenBindsTheLoopbackAddressUnlessAnotherIsNamed)
{
    {
        TempDir dir;
        int port = TestDebugger::freePort();
        BackgroundRun run(dir, {"DEBUG", "LISTEN", std::to_string(port)});
        ASSERT_EQ(awaitListening(port), "0100007F");
        EXPECT_FALSE(connects("127.0.0.2", port));
        TestDebugger debugger;
        ASSERT_TRUE(debugger.connect(port, WAIT_MS));
        ASSERT_EQ(codesOf(debugger.receiveUntil(ENTER_INPUT_MODE, WAIT_MS)), std::vector<int32_t>{ENTER_INPUT_MODE});
        debugger.sendFrame(ISSUE_COMMAND, "SYSTEM 5");
        EXPECT_EQ(run.finish().exitCode, 5);
    }
    TempDir dir;
    int port = TestDebugger::freePort();
    BackgroundRun run(dir, {"DEBUG", "LISTEN", "127.0.0.2:" + std::to_string(port)}, "SYSTEM 5\n");
    ASSERT_EQ(awaitListening(port), "0200007F");
    EXPECT_TRUE(connects("127.0.0.2", port));
    ProcessResult r = run.finish();
    EXPECT_EQ(r.exitCode, 5) << r.standardError;
    EXPECT_NE(r.standardError.find("Debugger connected from"), std::string::npos) << r.standardError;
}

// A debugger that trickles a frame, a byte a second, has the link ended once
// the frame is not whole within 5 seconds; the program it interrupted runs
// on to its end.
TEST(DebuggerLink, AFrameNotWholeInFiveSecondsEndsTheLink)
{
    TempDir dir;
    TestDebugger debugger;
    int port = debugger.listen();
    BackgroundRun run(dir, {}, "10 LET X=SLEEP(8)\n20 PRINT \"RAN ON\"\nDEBUG CONNECT 127.0.0.1:" +
                                   std::to_string(port) + "\nRUN\nSYSTEM 4\n");
    ASSERT_TRUE(debugger.accept(WAIT_MS));
    const std::string frame = bigEndianWord(8 + 100) + bigEndianWord(ISSUE_COMMAND) + std::string(100, 'x');
    TestDebugFrame answer;
    bool ended = false;
    size_t sent = 0;
    // Twelve bytes take twelve seconds: far beyond the frame's deadline.
    while (sent < 12 && !ended) {
        debugger.sendBytes(frame.substr(sent++, 1));
        ended = debugger.receive(&answer, 1000);
    }
    ASSERT_TRUE(ended) << sent << " bytes sent";
    EXPECT_EQ(answer.code, TERMINATE_CONNECTION);
    EXPECT_LE(sent, 8u);
    ProcessResult r = run.finish();
    EXPECT_EQ(r.exitCode, 4) << r.standardError;
    EXPECT_NE(r.standardError.find("Debugger link ended: a frame not whole within 5 seconds."), std::string::npos)
        << r.standardError;
}

namespace {

// A peer of another local user (uid 65534 through setpriv), written in
// Python so that it needs no file of the session's user.
bool runAsOtherUser(const std::string& python)
{
    std::string command = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/python3 -c '" +
                          python + "'";
    ProcessResult r = runProcess({"/bin/sh", "-c", command}, "/", "", 120);
    return r.exitCode == 0;
}

}  // namespace

// Any local user can reach the loopback port: another user's connection is
// closed at once, unread, and logged at level 0 with its uid, and the port
// waits on for the session's own debugger.
TEST(DebuggerLink, ListenRefusesAPeerOfAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "one user only: no peer of another user";
    TempDir dir;
    int port = TestDebugger::freePort();
    BackgroundRun run(dir, {"DEBUG", "LISTEN", std::to_string(port)});
    ASSERT_EQ(awaitListening(port), "0100007F");
    // The other user's peer sends a command and finds the connection ended
    // (reset, as the command it sent was never read).
    EXPECT_TRUE(runAsOtherUser("import socket,struct,sys\n"
                               "s=socket.create_connection((\"127.0.0.1\"," + std::to_string(port) + "))\n"
                               "s.sendall(struct.pack(\">ii\",16,2)+b\"SYSTEM 9\")\n"
                               "s.settimeout(60)\n"
                               "try:\n d=s.recv(100)\n"
                               "except ConnectionResetError:\n d=b\"\"\n"
                               "sys.exit(0 if d==b\"\" else 1)\n"));
    TestDebugger debugger;
    ASSERT_TRUE(debugger.connect(port, WAIT_MS));
    ASSERT_EQ(codesOf(debugger.receiveUntil(ENTER_INPUT_MODE, WAIT_MS)), std::vector<int32_t>{ENTER_INPUT_MODE});
    debugger.sendFrame(ISSUE_COMMAND, "SYSTEM 5");
    ProcessResult r = run.finish();
    EXPECT_EQ(r.exitCode, 5) << r.standardError;
    EXPECT_NE(r.standardError.find("Debugger connection from 127.0.0.1 refused: it runs as user 65534, not as this "
                                   "session's user."),
              std::string::npos)
        << r.standardError;
    EXPECT_NE(r.standardError.find("Debugger connected from 127.0.0.1."), std::string::npos) << r.standardError;
}

// DEBUG CONNECT reaching a port another user listens on (first on the
// debugger's port) ends that connection at once with 424.
TEST(DebuggerLink, ConnectRefusesAListenerOfAnotherUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "one user only: no listener of another user";
    TempDir dir;
    int port = TestDebugger::freePort();
    bool listenerSawNothing = false;
    std::thread listener([&] {
        listenerSawNothing = runAsOtherUser("import socket,sys\n"
                                            "l=socket.socket()\n"
                                            "l.setsockopt(socket.SOL_SOCKET,socket.SO_REUSEADDR,1)\n"
                                            "l.bind((\"127.0.0.1\"," + std::to_string(port) + "))\n"
                                            "l.listen(1)\n"
                                            "l.settimeout(100)\n"
                                            "c,a=l.accept()\n"
                                            "c.settimeout(60)\n"
                                            "sys.exit(0 if c.recv(100)==b\"\" else 1)\n");
    });
    ASSERT_EQ(awaitListening(port), "0100007F");
    BackgroundRun run(dir, {}, "DEBUG CONNECT 127.0.0.1:" + std::to_string(port) + "\nSYSTEM 5\n");
    ProcessResult r = run.finish();
    listener.join();
    EXPECT_EQ(r.exitCode, 5) << r.standardError;
    EXPECT_TRUE(listenerSawNothing);
    EXPECT_NE(r.standardError.find("Command error 424"), std::string::npos) << r.standardError;
    EXPECT_NE(r.standardError.find("Debugger listening at 127.0.0.1 refused: it runs as user 65534"),
              std::string::npos)
        << r.standardError;
}
