// keyqueue.cpp - the terminal's key queue: 200 slots used as a ring.
#include "gui/models/keyqueue.h"

#include <cstdio>

#include "core/process.h"
#include "link/remote.h"

// Holds key codes for the program in a ring of slots with a record beside each code, plus a deque
// that is read before the ring. The push variants go through append, which claims a slot and
// writes an empty record, and then replace the record at writeIndex - 1. pop gets its code from
// peek, so both leave the code's origin in lastKeyRecord. The single pending key lives outside the
// queue, which neither counts nor clears it.
KeyQueue terminalKeys;
static int32_t pendingKey = -1;

void pushPendingKey(int32_t key)
{
    // There is room for one key: a second push before a take replaces the first.
    pendingKey = key;
}

int32_t takePendingKey()
{
    int32_t key = pendingKey;
    pendingKey = -1;
    return key;
}

bool pendingKeyWaits()
{
    return pendingKey != -1;
}

void refuseUnattendedInput(const char* what)
{
    if (!unattendedMode)
        return;
    char message[200];
    snprintf(message, sizeof(message), "Input attempted in unattended mode while processing %s", what);
    // Exit code 255 (-1): a script that runs the runtime unattended tells a
    // refused input from an orderly end.
    fatalError(message, -1, false);
}

int KeyQueue::append(int32_t code)
{
    announceFirstKey();
    if (count == KEY_QUEUE_SIZE)
        return -1;
    // Wrapping happens before the slot is used, not after the increment. writeIndex may therefore
    // rest at 200 between calls, and writeIndex - 1 is still the slot just filled.
    if (writeIndex >= KEY_QUEUE_SIZE)
        writeIndex = 0;
    // 0x6200 has a zero low byte and is kept whole; 0x0141 becomes 0x41.
    codes[writeIndex] = (code & 0xFF) ? (code & 0xFF) : code;
    // A slot used before keeps no record of where its old key came from.
    records[writeIndex] = keyRecord();
    writeIndex++;
    count++;
    return 0;
}

int KeyQueue::push(int32_t code, zvNativeControl* control)
{
    int result = append(code);
    if (result == 0)
        records[writeIndex - 1] = keyRecord{control, 0, 0, control != nullptr};
    return result;
}

int KeyQueue::pushStateChange(int32_t code, zvNativeControl* control)
{
    int result = push(code, control);
    if (result == 0)
        records[writeIndex - 1].changesState = true;
    return result;
}

int KeyQueue::pushClick(int32_t code, zvNativeControl* control, int32_t x, int32_t y)
{
    int result = append(code);
    if (result == 0) {
        records[writeIndex - 1] = keyRecord{control, 0, 0, control != nullptr};
        records[writeIndex - 1].pointed = true;
        records[writeIndex - 1].screenX = x;
        records[writeIndex - 1].screenY = y;
    }
    return result;
}

int KeyQueue::pushAt(int32_t code, int32_t row, int32_t column)
{
    int result = append(code);
    if (result == 0)
        records[writeIndex - 1] = keyRecord{nullptr, row, column, 1};
    return result;
}

int32_t KeyQueue::peek()
{
    if (!first.empty()) {
        // The empty record keeps an earlier click from being taken as the origin of this key.
        lastKeyRecord = keyRecord();
        return first.front();
    }
    if (count == 0)
        return -1;
    if (readIndex >= KEY_QUEUE_SIZE)
        readIndex = 0;
    lastKeyRecord = records[readIndex];
    return codes[readIndex];
}

int32_t KeyQueue::pop()
{
    int32_t code = peek();
    if (!first.empty()) {
        first.pop_front();
    } else if (count != 0) {
        count--;
        // peek has already wrapped readIndex, so this leaves it at 200 at most.
        readIndex++;
    }
    return code;
}

void KeyQueue::putFirst(const std::vector<int32_t>& keys)
{
    if (keys.empty())
        return;
    announceFirstKey();
    // With key c in the deque, putting a and b first gives a, b, c.
    first.insert(first.begin(), keys.begin(), keys.end());
}

void KeyQueue::clear()
{
    first.clear();
    writeIndex = readIndex = count = 0;
    lastKeyRecord = keyRecord();
}

int appendKeyToQueue(int32_t code)
{
    return terminalKeys.append(code);
}

int pushKey(int32_t code, zvNativeControl* control)
{
    return terminalKeys.push(code, control);
}

int pushStateChangeKey(int32_t code, zvNativeControl* control)
{
    return terminalKeys.pushStateChange(code, control);
}

int pushClickKey(int32_t code, zvNativeControl* control, int32_t screenX, int32_t screenY)
{
    return terminalKeys.pushClick(code, control, screenX, screenY);
}

int32_t popKey()
{
    return terminalKeys.pop();
}
