// common.cpp - waits that pump events; the application name.
#include "core/common.h"

#include <cstdio>

#include "core/basic.h"
#include "core/entry.h"
#include "core/platform/platform.h"
#include "core/zvalloc.h"
#include "link/debuglink.h"

#define WAIT_SLICE 10000

int32_t sleepMillisecondsFor(int32_t microSeconds)
{
    return microSeconds <= 0 ? 0 : (microSeconds + 999) / 1000;
}

void sleepMicroseconds(int32_t microSeconds)
{
    osSleepMilliseconds(sleepMillisecondsFor(microSeconds));
}

bool waitMicroseconds(int32_t microSeconds)
{
    ZV_ASSERT(BETWEEN(0, 100000, microSeconds));
    if (microSeconds != 0) {
        sleepMicroseconds(microSeconds);
        processEventsUntilIdle();
    } else {
        dispatchPendingEvents();
    }
    return pollDebugger();
}

bool processPendingEvents()
{
    return waitMicroseconds(0);
}

bool waitTenMilliseconds()
{
    return waitMicroseconds(WAIT_SLICE);
}

// Long waits go in slices, so windows and the debugger are served at least
// every 10 ms.
bool waitLongMicroseconds(int32_t microSeconds)
{
    bool connected = false;
    if (microSeconds < 1)
        return connected;
    while (microSeconds > WAIT_SLICE) {
        connected = waitMicroseconds(WAIT_SLICE);
        microSeconds -= WAIT_SLICE;
    }
    return waitMicroseconds(microSeconds);
}

bool waitSeconds(int32_t seconds)
{
    ZV_ASSERT(seconds <= 2147);
    return waitLongMicroseconds(seconds * 1000000);
}

static char* applicationName = nullptr;

const char* getApplicationName()
{
    return applicationName ? applicationName : "Zolvane!";
}

void freeApplicationName()
{
    ZV_FREE(applicationName);
    applicationName = nullptr;
}

const char* getReleaseText()
{
    static char text[16];
    snprintf(text, sizeof(text), "%s%s%s", "Release ", "4.18", "b");
    return text;
}
