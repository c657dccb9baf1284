// remoteactions.h - the catalogue of remote actions and their dispatcher.
#pragma once

#include <cstdint>

#include "link/commandstate.h"

struct RemoteCall;
struct RemoteReply;

enum : uint8_t {
    ACTION_UNUSED = 0,     // no action of that number
    ACTION_NO_EFFECT = 1,  // accepted and ignored
    ACTION_REQUEST = 2,    // answered by its reply
    ACTION_REPLY = 3,
    ACTION_ONE_WAY = 4,
};

using RemoteHandler = void (*)(const RemoteCall& call);
// A reply's decoder writes what the reply carries into the places its
// requester gave.
using ReplyDecoder = void (*)(const RemoteCall& call, const RemoteReply& reply);

// One action: its name, kind, the parameters it carries and its handler, or
// for a reply its decoder (none: dispatching it ends the process). Parameter letters: i inline word;
// T text (a NUL-terminated blob, or inline for none); U unit record or
// inline; A Attribute record or inline; P position (8); I inputstate (81);
// S status line (325); C FieldsConfig (372); R DLL result block (16); and,
// checked by their own readers, D screen-action data, N counted string,
// V program value, G argument list, L list of texts, B raw bytes; "*"
// accepts anything.
struct RemoteActionInfo {
    const char* name;
    uint8_t kind;
    const char* parameters;
    RemoteHandler handler;
    ReplyDecoder decoder;
};

// The catalogue entry of an action; none outside 1 to 153.
const RemoteActionInfo* remoteActionInfo(int action);
// The reply to a request: the next number, except the printer-channel requests.
int replyActionOf(int request);

// Handlers of requests and one-way actions, which the screen side and the
// program side each install at start-up; link decodes the replies itself. A
// reply or an unused number takes none.
struct RemoteHandlerEntry {
    int action;
    RemoteHandler handler;
};
void installRemoteHandlers(const RemoteHandlerEntry* entries, int count);
template <int N>
void installRemoteHandlers(const RemoteHandlerEntry (&entries)[N])
{
    installRemoteHandlers(entries, N);
}

// The program side's command state as getCommandState answers it, which the
// screen side's answer to an exit request depends on; installed at start-up.
using CommandStateQuery = CommandState (*)();
extern CommandStateQuery commandStateQuery;

// Runs the handler of a received message, or the decoder of the awaited
// reply with the requester's places. False with *reason set for a message
// that breaks the protocol, false with no reason for an action that has no
// handler.
bool dispatchRemoteCall(const RemoteCall& call, int expected, const RemoteReply& reply, const char** reason);

// Lets a test see each handler as it starts (the action number); none in the runtime.
using RemoteHandlerObserver = void (*)(int action);
extern RemoteHandlerObserver remoteHandlerObserver;
