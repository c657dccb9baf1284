// remote_test.cpp - the message layer, the dispatcher and the stubs, in process.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "core/dictentry.h"
#include "gui/models/keyqueue.h"

#include "compiler/pcb.h"
#include "core/basic.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "interp/run.h"
#include "link/actionnumbers.h"
#include "link/fieldsconfig.h"
#include "link/keyrequests.h"
#include "link/remote.h"
#include "link/remoteactions.h"
#include "link/screenactions.h"
#include "link/serialrecords.h"
#include "support/operandstack.h"

static int32_t hostWord(const uint8_t* block, int offset)
{
    int32_t v;
    memcpy(&v, block + offset, 4);
    return v;
}

// Takes the pending message out of the mailbox without handling it.
static std::vector<int32_t> takeMessageWords(int count)
{
    std::vector<int32_t> words;
    for (int i = 0; i < count; i++)
        words.push_back(hostWord(remoteMailbox, 4 * i));
    return words;
}

static void dropMailbox()
{
    ZV_FREE(remoteMailbox);
    remoteMailbox = nullptr;
}

TEST(RemoteMessage, EmptyCallIsTwentyFourBytes)
{
    CallFunctionRemote(EXITREQUESTRET, IN_RESP, {});
    ASSERT_NE(remoteMailbox, nullptr);
    EXPECT_EQ(takeMessageWords(6), (std::vector<int32_t>{24, 1000, 3, EXITREQUESTRET, IN_RESP, 0}));
    // The requester collects it and the mailbox is empty again.
    ReceiveFunctionRemote(EXITREQUESTRET);
    EXPECT_EQ(remoteMailbox, nullptr);
}

TEST(RemoteMessage, MixedParametersKeepTheirOrder)
{
    const char letters[] = "abcd";
    CallFunctionRemote(SESSIONIDRET, IN_RESP,
                       {inlineParam(3), blobParam(4, letters), inlineParam(9), blobParam(12, nullptr), blobParam(5, letters)});
    // lengths 0 4 0 0 5; three inline words; then the blob bytes.
    std::vector<int32_t> words = takeMessageWords(11);
    EXPECT_EQ(words[0], 24 + 5 * 4 + 3 * 4 + 9);
    EXPECT_EQ(words[2], 5 + 3 + 3);
    EXPECT_EQ(std::vector<int32_t>(words.begin() + 6, words.end()), (std::vector<int32_t>{0, 4, 0, 0, 5}));
    EXPECT_EQ(hostWord(remoteMailbox, 44), 3);
    EXPECT_EQ(hostWord(remoteMailbox, 48), 9);
    EXPECT_EQ(hostWord(remoteMailbox, 52), 0);
    EXPECT_EQ(memcmp(remoteMailbox + 56, "abcdabcd", 9), 0);
    dropMailbox();
}

static bool sideSeenByHandler = true;
static void recordSide(int)
{
    sideSeenByHandler = programSide;
}

TEST(RemoteDispatch, RequestRunsAtOnceOnTheOtherSide)
{
    remoteHandlerObserver = recordSide;
    ASSERT_TRUE(programSide);
    int32_t before = remoteCallCount[SCREENTITLE];
    remoteScreenTitle("Title");
    EXPECT_FALSE(sideSeenByHandler);
    EXPECT_TRUE(programSide);
    EXPECT_EQ(remoteCallCount[SCREENTITLE], before + 1);
    remoteHandlerObserver = nullptr;
    // A one-way request leaves nothing for anybody to collect.
    EXPECT_EQ(remoteMailbox, nullptr);
}

TEST(RemoteDispatch, RepliesAreCollected)
{
    ufcb unit;
    EXPECT_EQ(remoteScreenCommand(&unit, SCREEN_SIZE), 23 * 256 + 79);
    EXPECT_EQ(remoteGetUnusedId(0), 1);
    unit.ufnbr = 4;
    EXPECT_EQ(remoteCurTab(&unit, 1), 4);   // a unit without a window is its own tab
    int32_t first = 0;
    EXPECT_EQ(remoteGetSessionId(0, &first), 0);
    EXPECT_EQ(first, -1);
    EXPECT_STREQ(clientPlatformText(), "LINUX");
    freeClientPlatformText();
    // A file number that is not open leaves the caller a cleared unit.
    unit.ufnbr = 5;
    unit.ufreclen = 80;
    fetchWindowUnit(77, &unit);
    EXPECT_EQ(unit.ufnbr, 0);
    EXPECT_EQ(unit.ufreclen, 0);
    EXPECT_EQ(remoteSelectChoice(&unit, "Pick", nullptr, 0, 3), 3);
    const char* choices[] = {"one", "two"};
    EXPECT_EQ(remoteSelectChoice(&unit, "Pick", choices, 2, 2), 2);
    EXPECT_EQ(remoteMailbox, nullptr);
}

TEST(RemoteDispatch, ScreenPositionsOverTheLimitAreRefused)
{
    ufcb unit;
    int32_t before = remoteCallTotal;
    EXPECT_EQ(remoteScreenPlace(&unit, SCREEN_PLACE_CURSOR, RowCol(251, 0)), ERR_FIELD_ROW);
    EXPECT_EQ(remoteScreenPlace(&unit, SCREEN_PLACE_CURSOR, RowCol(0, 251)), ERR_FIELD_COLUMN);
    EXPECT_EQ(remoteScreenPlace(&unit, SCREEN_PLACE_CURSOR, RowCol(-5, 0)), ERR_FIELD_ROW);
    EXPECT_EQ(remoteCallTotal, before);
    // Special position codes and the edge of the limit still go.
    remoteScreenPlace(&unit, SCREEN_PLACE_CURSOR, RowCol(-1, -2));
    remoteScreenPlace(&unit, SCREEN_PLACE_CURSOR, RowCol(250, 250));
    EXPECT_EQ(remoteCallTotal, before + 4);   // each request and its reply
}

TEST(RemoteKeyboard, OneAnnouncementPerKeyboardRequest)
{
    keyAnnounced = 0;
    keyPendingFlags[0] = keyPendingFlags[1] = 0;
    int32_t before = remoteCallCount[KEYAVAILABLE];
    for (int i = 0; i < 10; i++)
        announceFirstKey();
    EXPECT_EQ(remoteCallCount[KEYAVAILABLE], before + 1);
    EXPECT_EQ(keyPendingFlags[0], 1);
    EXPECT_EQ(keyPendingFlags[1], 1);
    // The keyboard request clears the announcement: the next key announces again.
    remoteKeyboard(KEYBOARD_DROP_THROUGH, 0);
    announceFirstKey();
    announceFirstKey();
    EXPECT_EQ(remoteCallCount[KEYAVAILABLE], before + 2);
}

TEST(RemoteKeyboard, RequestsAreGatedByTheirFlag)
{
    keyPendingFlags[0] = keyPendingFlags[1] = 0;
    int32_t before = remoteCallCount[KEYBOARDCALL];
    EXPECT_EQ(remoteKeyboard(KEYBOARD_DROP_THROUGH, 0), -1);
    EXPECT_EQ(remoteKeyboard(KEYBOARD_WAIT_KEY, -1), -1);
    EXPECT_EQ(remoteCallCount[KEYBOARDCALL], before);
    appendKeyToQueue('A');   // so that the waiting read below returns at once
    keyPendingFlags[0] = keyPendingFlags[1] = 0;
    EXPECT_EQ(remoteKeyboard(KEYBOARD_WAIT_KEY, 0), 'A');
    remoteKeyboard(KEYBOARD_FLUSH, -1);
    EXPECT_EQ(remoteCallCount[KEYBOARDCALL], before + 2);
    keyPendingFlags[1] = 1;
    EXPECT_EQ(remoteKeyboard(KEYBOARD_WAIT_KEY, -1), -1);   // sent because a key was announced; no key came
    EXPECT_EQ(remoteCallCount[KEYBOARDCALL], before + 3);
    EXPECT_EQ(keyPendingFlags[1], 0);
}

TEST(RemoteSettings, FieldsConfigTravelsBothWays)
{
    setTerminalFieldsDefaults(&Clientfieldsconfig);
    Clientfieldsconfig.screenN.font.setFontId(7);
    remoteGetFieldsConfig();
    EXPECT_EQ(fieldsconfig.guiFlags, 0x2B);
    EXPECT_EQ(fieldsconfig.screenR.flags, 0x3470);
    // The screen side keeps its own fonts and takes everything else.
    fieldsconfig.screenN.flags = 0x1111;
    fieldsconfig.screenN.font.setFontId(99);
    fieldsconfig.wsid = 12;
    remoteSetFieldsConfig();
    EXPECT_EQ(Clientfieldsconfig.screenN.flags, 0x1111);
    EXPECT_EQ(Clientfieldsconfig.screenN.font.fontId(), 7);
    EXPECT_EQ(Clientfieldsconfig.wsid, 12);
    EXPECT_EQ(getFieldsConfig(), &fieldsconfig);
}

// ERRORVARIABLE points the program's error variable at an element of an
// operand, and only at one inside it.
TEST(RemoteDispatch, ErrorVariableStaysInsideItsVariable)
{
    pcb program;
    pcb* saved = t.curpcb;
    t.curpcb = &program;
    dictEntry* array = static_cast<dictEntry*>(ZV_CALLOC(1, DICT_ENTRY_HEADER));
    array->flag = DE_ARRAY | 1;
    array->currentDims[0] = 3;
    array->data = static_cast<uint8_t*>(ZV_CALLOC(3, 8));
    OperandStack operands;
    operands.hold(uintptr_t{5}, array);

    reportFieldErrorElement(1, 2);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(program.inputErrorVariable), static_cast<uint8_t*>(array->data) + 16);
    program.inputErrorVariable = nullptr;
    const int cases[][2] = {{1, 3}, {1, -1}, {0, 0}, {2, 0}, {-1, 0}};
    for (const auto& c : cases) {
        reportFieldErrorElement(c[0], c[1]);
        EXPECT_EQ(program.inputErrorVariable, nullptr) << c[0] << "," << c[1];
    }
    t.curpcb = saved;
    ZV_FREE(array->data);
    ZV_FREE(array);
}

TEST(RemoteCatalogue, NumberingAndKinds)
{
    int withHandler = 0;
    for (int action = 1; action <= REMOTE_ACTION_COUNT; action++) {
        const RemoteActionInfo* info = remoteActionInfo(action);
        ASSERT_NE(info, nullptr);
        if (info->kind == ACTION_REQUEST) {
            const RemoteActionInfo* reply = remoteActionInfo(replyActionOf(action));
            ASSERT_NE(reply, nullptr) << action;
            EXPECT_EQ(reply->kind, ACTION_REPLY) << action;
            EXPECT_NE(reply->decoder, nullptr) << action;
        }
        withHandler += info->handler != nullptr;
    }
    EXPECT_EQ(remoteActionInfo(0), nullptr);
    EXPECT_EQ(remoteActionInfo(REMOTE_ACTION_COUNT + 1), nullptr);
    EXPECT_EQ(replyActionOf(REMOTEPRINTOPENCALL), REMOTEPRINTOPENRET);
    EXPECT_EQ(replyActionOf(REMOTESPOOLNAMECALL), REMOTESPOOLNAMERET);
    const int withoutHandler[] = {49, 56, 67, 68, 71, 73, 81, 87, 95, REMOTEPRINTOPENCALL, REMOTESPOOLPRINTCALL,
                                  REMOTESPOOLNAMECALL, 118, 121, 123};
    for (int action : withoutHandler)
        EXPECT_EQ(remoteActionInfo(action)->handler, nullptr) << action;
    EXPECT_STREQ(remoteActionInfo(ERRORVARIABLE)->name, "ERRORVARIABLE");
    EXPECT_GT(withHandler, 0);
}

// Each side installs the handlers of the actions it runs: every request and
// one-way action the catalogue gives parameters for has one after start-up.
TEST(RemoteCatalogue, BothSidesInstalledTheirHandlers)
{
    for (int action = 1; action <= REMOTE_ACTION_COUNT; action++) {
        const RemoteActionInfo* info = remoteActionInfo(action);
        bool runsHere = info->kind == ACTION_REQUEST || info->kind == ACTION_ONE_WAY;
        if (runsHere && strcmp(info->parameters, "*") != 0) {
            EXPECT_NE(info->handler, nullptr) << info->name;
        }
    }
}

// ---- bad messages end the process with a clear message and code 99 --------

TEST(RemoteDeathTest, UndefinedActionsEndTheProcessWithCode99)
{
    const int undefined[] = {49, 0, REMOTE_ACTION_COUNT + 1, REMOTESPOOLPRINTCALL};
    for (int action : undefined) {
        EXPECT_EXIT(CallFunctionRemote(action, ORIGIN, {}), ::testing::ExitedWithCode(99),
                    "Undefined function in common")
            << action;
    }
}

// Places a hand-made block in the mailbox and dispatches it.
static void receiveCrafted(std::vector<int32_t> words)
{
    uint8_t* block = static_cast<uint8_t*>(ZV_MALLOC(words.size() * 4));
    memcpy(block, words.data(), words.size() * 4);
    remoteMailbox = block;
    ReceiveFunctionRemote(0);
}

TEST(RemoteDeathTest, MalformedMessagesAreRefused)
{
    const std::vector<int32_t> cases[] = {
        {28, 1000, 5, KEYAVAILABLE, ORIGIN, 1, 0},                 // W does not match n and k
        {32, 1000, 4, SCREENTITLE, ORIGIN, 1, 400, 0},             // blob beyond the message
        {28, 1000, 4, SCREENTITLE, ORIGIN, 1, -4},                 // negative blob length
        {24, 1000, 153, KEYAVAILABLE, ORIGIN, 151},                // too many parameters
        {32, 1000, 4, SCREENTITLE, ORIGIN, 1, 4, 0x41414141},      // text without its NUL
        {28, 1000, 4, KEYBOARDCALL, ORIGIN, 1, 0, 5},              // parameter count of the action
        {28, 1000, 4, KEYBOARDRET, IN_RESP, 1, 0, 5},              // a reply nobody waits for
    };
    for (const auto& words : cases)
        EXPECT_EXIT(receiveCrafted(words), ::testing::ExitedWithCode(99), "Client-Server error -1 receiving data");
}

// A message put into a mailbox that still holds one would lose the first:
// the test build stops there.
TEST(RemoteDeathTest, ASecondMessageWhileOneWaitsIsCaught)
{
    EXPECT_DEATH(
        {
            CallFunctionRemote(EXITREQUESTRET, IN_RESP, {});
            CallFunctionRemote(EXITREQUESTRET, IN_RESP, {});
        },
        "zvassertion \\(remoteMailbox == nullptr\\) failed in remote");
}

// A reply's decoder reads the part of its own kind: a stub that set up
// another kind's part (or none) stops the test build before anything is
// written through it.
TEST(RemoteDeathTest, AReplyGivenAnotherKindsPartIsCaught)
{
    EXPECT_DEATH(
        {
            int32_t count = 0;
            char buffer[4] = {};
            CallFunctionRemote(SESSIONIDRET, IN_RESP, {inlineParam(1), inlineParam(7), inlineParam(0)});
            ReceiveRemoteReply(SESSIONIDRET, {&count, nullptr, BytesBack{buffer, sizeof buffer}});
        },
        "zvassertion \\(given\\) failed in remote");
}

TEST(RemoteDeathTest, MismatchedVersionEndsTheProcess)
{
    const char other[] = "Release 0.0";
    EXPECT_EXIT(CallFunctionRemote(VERSIONCHECK, ORIGIN, {blobParam(sizeof(other), other)}),
                ::testing::ExitedWithCode(99), "Versions do not match");
    sendVersionCheck();   // the runtime's own release text passes
}

TEST(RemoteMessage, MarkerOtherThan1000IsDiscarded)
{
    int32_t before = remoteCallTotal;
    receiveCrafted({24, 999, 3, KEYAVAILABLE, ORIGIN, 0});
    EXPECT_EQ(remoteCallTotal, before);
    EXPECT_EQ(remoteMailbox, nullptr);
}
