// remote.cpp - the remote-call message layer.
//
// Both sides live in this process: a request is handled at once, inside
// CallFunctionRemote, and its reply waits in the one mailbox until the
// requester collects it. A message is one block of 32-bit words in host
// order:
//
//   offset      width   field
//   0           int32   total size of the block in bytes
//   4           int32   marker, always 1000
//   8           int32   word count W = n + k + 3 (n parameters, k of them inline)
//   12          int32   action number, 1 to 153
//   16          int32   direction: ORIGIN 0, IN_RESP 1
//   20          int32   n, 0 to 150
//   24          n * 4   one length per parameter: 0 inline, else a blob's bytes
//   24 + 4n     k * 4   the inline words, in parameter order
//   12 + 4W     ...     the bytes of every blob, in parameter order, unpadded
#include "link/actionnumbers.h"
#include "link/remote.h"

#include <cstdio>
#include <cstring>

#include "core/basic.h"
#include "core/logger.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "link/remoteactions.h"
#include "link/screenactions.h"
#include "link/serialize.h"

uint8_t* remoteMailbox = nullptr;
bool programSide = true;
int32_t remoteCallCount[REMOTE_ACTION_COUNT + 1];
int32_t remoteCallBytes[REMOTE_ACTION_COUNT + 1];
int32_t remoteCallTotal = 0;
int32_t remoteCallTotalBytes = 0;
int32_t receiveStatus = 0;

static int32_t getWord(const uint8_t* block, int64_t offset)
{
    int32_t v;
    memcpy(&v, block + offset, 4);
    return v;
}

static void putWord(uint8_t* block, int64_t offset, int32_t v)
{
    memcpy(block + offset, &v, 4);
}

static bool parseMessage(const uint8_t* block, RemoteCall* call, const char** reason);

// The mailbox's invariants as a message goes into it (test build).
static void checkRemoteMailbox(const uint8_t* incoming)
{
    ZV_INVARIANT(remoteMailbox == nullptr);
#ifdef ZV_CHECK_INVARIANTS
    Held<RemoteCall> call(ZV_NEW RemoteCall());
    const char* reason = nullptr;
    ZV_INVARIANT(parseMessage(incoming, call.get(), &reason));
#endif
}

int CallFunctionRemote(int action, int direction, int n, const RemoteArg* args)
{
    if (!(n <= REMOTE_MAX_PARMS))
        zvassert("parms <= 150", "remote", __LINE__);
    int64_t total = REMOTE_HEADER_SIZE + 4 * n;
    int k = 0;
    for (int i = 0; i < n; i++) {
        ZV_ASSERT(args[i].length >= 0);
        if (args[i].length == 0 || !args[i].bytes) {
            k++;
            total += 4;
        } else {
            total += args[i].length;
        }
    }
    ZV_ASSERT(total <= 0x7FFFFFFF);
    uint8_t* block = static_cast<uint8_t*>(ZV_MALLOC(total));
    if (!block)
        zvassert("Error allocating memory for Client-Server message.", "remote", __LINE__);
    putWord(block, 0, static_cast<int32_t>(total));
    putWord(block, 4, REMOTE_MARKER);
    putWord(block, 8, n + k + 3);
    putWord(block, 12, action);
    putWord(block, 16, direction);
    putWord(block, 20, n);
    int64_t inlineAt = REMOTE_HEADER_SIZE + 4 * n;
    int64_t blobAt = inlineAt + 4 * k;
    for (int i = 0; i < n; i++) {
        bool isInline = args[i].length == 0 || !args[i].bytes;
        putWord(block, REMOTE_HEADER_SIZE + 4 * i, isInline ? 0 : args[i].length);
        if (isInline) {
            putWord(block, inlineAt, args[i].bytes || args[i].length == 0 ? args[i].word : 0);
            inlineAt += 4;
        } else {
            memcpy(block + blobAt, args[i].bytes, args[i].length);
            blobAt += args[i].length;
        }
    }
    checkRemoteMailbox(block);
    remoteMailbox = block;
    if (direction == ORIGIN) {
        programSide = !programSide;
        ReceiveFunctionRemote(0);
        programSide = !programSide;
    }
    return 0;
}

// Takes a message apart into call, checking every count and length against
// the block before it is used; false with the reason for a malformed one.
static bool parseMessage(const uint8_t* block, RemoteCall* call, const char** reason)
{
    int64_t total = getWord(block, 0);
    if (total < REMOTE_HEADER_SIZE)
        return *reason = "total size below the header", false;
    int32_t words = getWord(block, 8);
    call->action = getWord(block, 12);
    call->direction = getWord(block, 16);
    call->n = getWord(block, 20);
    if (call->n < 0 || call->n > REMOTE_MAX_PARMS)
        return *reason = "parameter count", false;
    if (REMOTE_HEADER_SIZE + 4 * static_cast<int64_t>(call->n) > total)
        return *reason = "length list beyond the message", false;
    int k = 0;
    int64_t blobBytes = 0;
    for (int i = 0; i < call->n; i++) {
        call->lengths[i] = getWord(block, REMOTE_HEADER_SIZE + 4 * i);
        if (call->lengths[i] < 0)
            return *reason = "negative blob length", false;
        if (call->lengths[i] == 0)
            k++;
        blobBytes += call->lengths[i];
    }
    if (words != call->n + k + 3)
        return *reason = "word count", false;
    if (12 + 4 * static_cast<int64_t>(words) + blobBytes != total)
        return *reason = "blob lengths do not add up to the message", false;
    int64_t inlineAt = REMOTE_HEADER_SIZE + 4 * call->n;
    int64_t blobAt = 12 + 4 * static_cast<int64_t>(words);
    for (int i = 0; i < call->n; i++) {
        if (call->lengths[i] == 0) {
            call->words[i] = getWord(block, inlineAt);
            call->blobs[i] = nullptr;
            inlineAt += 4;
        } else {
            call->words[i] = 0;
            call->blobs[i] = block + blobAt;
            blobAt += call->lengths[i];
        }
    }
    return true;
}

// A message this side cannot take apart ends the exchange.
static void refuseMessage(int action, const char* reason)
{
    logMessage(0, "Client-Server message for action %i refused: %s.", action, reason);
    receiveStatus = -1;
}

// Handles messages until the awaited reply (none: one message) has been
// decoded into the requester's places.
static void receiveMessages(int expected, const RemoteReply& reply)
{
    bool again;
    do {
        again = false;
        receiveStatus = 0;
        // The message and its parsed form are held while the handler runs:
        // a handler may end the process, and this frame never returns then.
        Held<uint8_t> block(remoteMailbox);
        remoteMailbox = nullptr;
        if (!block.get()) {
            // Nothing arrived although a reply was awaited.
            logMessage(0, "Client-Server message expected (action %i), none pending.", expected);
            receiveStatus = -1;
            break;
        }
        const uint8_t* bytes = block.get();
        if (getWord(bytes, 4) != REMOTE_MARKER)
            continue;
        Held<RemoteCall> current(ZV_NEW RemoteCall());
        const char* reason = nullptr;
        if (!parseMessage(bytes, current.get(), &reason)) {
            refuseMessage(getWord(bytes, 12), reason);
            break;
        }
        if (expected != 0 && current->direction == IN_RESP && current->action != expected) {
            char text[100];
            snprintf(text, sizeof(text), "Reply actions do not match received %i, expeced %i", current->action, expected);
            zvassert(text, "remote", __LINE__);
        }
        if (BETWEEN(1, REMOTE_ACTION_COUNT, current->action)) {
            remoteCallCount[current->action]++;
            remoteCallBytes[current->action] += getWord(bytes, 0);
        }
        remoteCallTotal++;
        remoteCallTotalBytes += getWord(bytes, 0);
        int direction = current->direction;
        reason = nullptr;
        if (!dispatchRemoteCall(*current, expected, reply, &reason)) {
            if (reason) {
                refuseMessage(current->action, reason);
                break;
            }
            fatalError("Undefined function in common", 99, false);
            return;
        }
        again = expected != 0 && direction == ORIGIN && receiveStatus != -1;
    } while (again);
    if (receiveStatus == -1) {
        char text[100];
        snprintf(text, sizeof(text), "Client-Server error %i receiving data.", receiveStatus);
        fatalError(text, 99, false);
    }
}

int ReceiveFunctionRemote(int expected)
{
    // A reply received this way carries nothing back but what its decoder
    // keeps itself.
    receiveMessages(expected, RemoteReply());
    return 0;
}

int ReceiveRemoteReply(int expected, const RemoteReply& reply)
{
    receiveMessages(expected, reply);
    return 0;
}

// ---- screen-action data buffers ------------------------------------------

bool screenActionDataIsCounted(int code)
{
    switch (code) {
    case SCREEN_PRINT_COUNTED: case SCREEN_READ_TEXT: case SCREEN_PRINT_COUNTED_ATTRIBUTE:
        return true;
    case SCREEN_FONT: case SCREEN_PRINT: case SCREEN_PRINT_ATTRIBUTE: case SCREEN_PRINT_CLEARING:
    case SCREEN_WINDOW_OPEN: case SCREEN_WINDOW_CAPTION: case SCREEN_APPLICATION_NAME:
        return false;
    default:
        zvassert("Unknown screen action for data buffer.", "remote", __LINE__);
    }
}

SerializeBuffer* screenActionDataBuffer(int code, const void* data)
{
    if (!data)
        return ZV_NEW SerializeBuffer();
    if (screenActionDataIsCounted(code))
        return countedToBuffer(data);
    SerializeBuffer* buffer = ZV_NEW SerializeBuffer();
    const char* text = static_cast<const char*>(data);
    buffer->resize(SERIALIZE_STRING_LEN(text));
    memcpy(buffer->data, text, buffer->length);
    return buffer;
}

bool screenActionDataFromBlob(int code, const uint8_t* blob, int32_t length, void** data)
{
    *data = nullptr;
    if (length == 0)
        return true;
    if (screenActionDataIsCounted(code)) {
        bool wellFormed;
        *data = blobToCounted(blob, length, &wellFormed);
        return wellFormed;
    }
    // A C string must end with its NUL inside the blob.
    if (blob[length - 1] != 0)
        return false;
    *data = ZV_MALLOC(length);
    if (!*data)
        zvassert("ret", "remote", __LINE__);
    memcpy(*data, blob, length);
    return true;
}

void freeScreenActionData(void* data)
{
    ZV_FREE(data);
}
