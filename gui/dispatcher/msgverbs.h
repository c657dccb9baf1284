// msgverbs.h - the MSG keyboard verbs: "kb" types keys into the runtime's
// own window as if the user typed them, "loop" copies a string array and
// "sleeptime" sets the pause before each group of keys.
#pragma once

#include <cstdint>

struct ZvDllArg;

// Microseconds waited (pumping events) before each key group; 0 waits not.
extern int32_t keySleepTime;

// Runs the verb named by the first argument (without regard to case) with
// all the arguments; *errorOut becomes 0, then the verb's non-zero result.
// The verb's result; 412 for an unknown verb.
int msgFunction(int argumentCount, ZvDllArg* arguments, int32_t* errorOut);

// The row of a name such as "|F1|" (without regard to case): its virtual
// key and the flags of its event (1 extended key, 2 key up); false for none.
bool findKeyName(const char* name, int* virtualKey, int* flags);
// Sends the keys of one "kb" text: 0, 419 for a key name without its
// closing "|", -1 for a name of 18 characters or more.
int sendKeyText(const char* text);

// Where the key events go (a virtual key and its flags); none sends them to
// the window that has the keyboard, through the toolkit's input simulator.
using KeyEventSink = void (*)(int virtualKey, int flags);
extern KeyEventSink keyEventSink;
