// common.h - waits that pump events, the application name and release text,
// and small routines every subsystem uses: file handles as the other side
// numbers them, list freeing, pointer alignment and quoted values.
#pragma once

#include <cstddef>
#include <cstdint>

// Sleeps for the microseconds taken up to the next whole millisecond; no
// events are pumped. Any thread may call it.
void sleepMicroseconds(int32_t microSeconds);
// Milliseconds that sleepMicroseconds sleeps for the given microseconds.
int32_t sleepMillisecondsFor(int32_t microSeconds);
// The central wait (0 to 100000 microseconds): sleeps, then lets the toolkit
// handle everything pending including idle work; a zero wait only dispatches
// what is pending. Then polls the debugger link. Main thread only.
bool waitMicroseconds(int32_t microSeconds);
bool processPendingEvents();
// What the central wait does after its sleep, without the sleep: the toolkit
// handles everything pending including idle work, then the debugger link is
// polled (for waits that block in the system between two such turns). Main
// thread only.
bool serveEventsAfterWait();
// As processPendingEvents, but dispatches only when events can be pending
// (the keyboard polls of a running program). Main thread only.
bool pollPendingEvents();
bool waitTenMilliseconds();
bool waitLongMicroseconds(int32_t microSeconds);
bool waitSeconds(int32_t seconds);

// The APPLICATION_NAME setting, or "Zolvane!" when none is set.
const char* getApplicationName();
// 4129 when the name is longer than 100 characters (the old one stays), else 0.
int setApplicationName(const char* name);
void freeApplicationName();

// "Release " followed by the version.
const char* getReleaseText();

// ---- other ----------------------------------------------------------------
inline int toRemoteHandle(int handle) { return handle + 500; }
inline int fromRemoteHandle(int handle) { return handle - 500; }
bool isInputExitCode(int code);
// Frees a singly linked list whose blocks hold the next pointer first.
void freeBlockList(void* list);
void alignPointer(uint8_t** out, const void* address);
// A quoted or plain value at *cursor into out (at most limit characters).
int parseQuotedValue(const char** cursor, char* out, int limit);
