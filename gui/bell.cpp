// bell.cpp - the terminal's bell.
#include "gui/bell.h"

#include <wx/utils.h>

#include "core/process.h"
#include "gui/eventloop.h"

// Rings the bell through a replaceable function pointer, except in unattended mode.
static void systemBeep()
{
    if (isEventLoopActive())
        wxBell();
}

// Must not be null: soundBell calls it unchecked.
void (*bellSound)() = systemBeep;

void soundBell()
{
    if (!unattendedMode)
        bellSound();
}
