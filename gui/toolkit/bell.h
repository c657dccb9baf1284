// bell.h - the terminal's bell.
#pragma once

// A system beep; none in unattended mode.
void soundBell();
// What makes the sound: the toolkit's beep once the screen exists. A test
// puts its own here to hear the bell.
extern void (*bellSound)();
