// common.h - waits that pump events, and small routines every subsystem uses.
#pragma once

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
bool waitTenMilliseconds();
bool waitLongMicroseconds(int32_t microSeconds);
bool waitSeconds(int32_t seconds);

// The APPLICATION_NAME setting, or "Zolvane!" when none is set.
const char* getApplicationName();
// Replaces the application name: 0, or 4129 for a name over 100 characters
// (nothing changes then).
int setApplicationName(const char* name);
void freeApplicationName();

// "Release " followed by the version.
const char* getReleaseText();
