// keyqueue.h - the terminal's queue of key codes waiting for the program,
// with where each came from.
//
// Every user input on the screen side (keys, clicks, wheel turns, buttons,
// menu commands) becomes a key code here. A code whose low byte is non-zero
// is kept as that byte (a character); otherwise the whole code is kept.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

class zvNativeControl;

#define KEY_QUEUE_SIZE 200

// Where a queued key came from.
struct keyRecord {
    zvNativeControl* control = nullptr;   // the native control that sent it, or none
    int32_t row = 0, column = 0;          // the clicked cell
    int32_t valid = 0;                    // 1 when a control or a cell is recorded
    // Where a control was clicked, in the screen's pixels, when pointed.
    bool pointed = false;
    int32_t screenX = 0, screenY = 0;
    // The control's state changed with this key (a check box toggled, a
    // radio button selected): the field it shows counts as changed when the
    // input reads the key.
    bool changesState = false;
};

class KeyQueue {
public:
    // 0, or -1 when 200 keys are waiting (the key is lost). Announces the
    // first key to the program side in either case.
    int append(int32_t code);
    int push(int32_t code, zvNativeControl* control);
    // The key of a control whose state the user has just changed.
    int pushStateChange(int32_t code, zvNativeControl* control);
    // A click on the control at the screen's pixel x, y.
    int pushClick(int32_t code, zvNativeControl* control, int32_t x, int32_t y);
    int pushAt(int32_t code, int32_t row, int32_t column);
    // The next code without taking it, or -1; its record becomes lastKeyRecord.
    int32_t peek();
    int32_t pop();
    // Keys read before every key waiting, in their order and without a
    // record: a pasted text typed into the line being read. They are not
    // bound by the queue's 200 slots.
    void putFirst(const std::vector<int32_t>& keys);
    void clear();
    int32_t waiting() const { return count + static_cast<int32_t>(first.size()); }

    keyRecord lastKeyRecord;

private:
    int32_t codes[KEY_QUEUE_SIZE] = {};
    keyRecord records[KEY_QUEUE_SIZE];
    int32_t writeIndex = 0, readIndex = 0, count = 0;
    std::deque<int32_t> first;
};

// The character window's key queue; emptied when the window is made.
extern KeyQueue terminalKeys;

// The next keyboard read returns this key first.
void pushPendingKey(int32_t key);
// The key pushPendingKey left, taken; -1 when none.
int32_t takePendingKey();
// Whether pushPendingKey left a key that no read has taken yet.
bool pendingKeyWaits();
// In unattended mode ends the run: input cannot be answered.
void refuseUnattendedInput(const char* what);

int appendKeyToQueue(int32_t code);
int pushKey(int32_t code, zvNativeControl* control);
int pushStateChangeKey(int32_t code, zvNativeControl* control);
int pushClickKey(int32_t code, zvNativeControl* control, int32_t screenX, int32_t screenY);
int32_t popKey();
