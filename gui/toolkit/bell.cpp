// bell.cpp - the terminal's bell.
#include "gui/toolkit/bell.h"

#include <wx/utils.h>

#include "core/process.h"
#include "gui/toolkit/eventloop.h"

// Sounds the bell through a replaceable pointer, whose default stays silent while no event loop is
// active.
static void systemBeep()
{
    if (isEventLoopActive())
        wxBell();
}

void (*bellSound)() = systemBeep;

void soundBell()
{
    if (!unattendedMode)
        bellSound();
}
