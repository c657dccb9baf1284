// common.cpp - waits that pump events and serve the debugger link; the
// application name and release text, and small helpers (list freeing,
// pointer alignment, quoted values).

#include <cstdio>
#include <cstring>

#include "core/basic.h"
#include "core/common.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/process.h"
#include "core/scanning.h"
#include "core/zvalloc.h"

// Waits in short sleeps, running the installed event and debugger hooks after each, and offers
// small helpers for names, lists and quoted text. The waits come down to waitMicroseconds, except
// sleepMicroseconds, which sleeps without serving anything. Hooks may be unset; their step is then
// skipped, and a wait without a debugger hook returns false.
#define WAIT_SLICE 10000

int32_t sleepMillisecondsFor(int32_t microSeconds)
{
    // Rounded up, so a short wait never becomes none: 1 gives 1 ms, 1001 gives 2.
    return microSeconds <= 0 ? 0 : (microSeconds + 999) / 1000;
}

void sleepMicroseconds(int32_t microSeconds)
{
    osSleepMilliseconds(sleepMillisecondsFor(microSeconds));
}

bool waitMicroseconds(int32_t microSeconds)
{
    // Longer waits must go through waitLongMicroseconds, which cuts them up.
    ZV_ASSERT(BETWEEN(0, 100000, microSeconds));
    if (microSeconds != 0) {
        sleepMicroseconds(microSeconds);
        return serveEventsAfterWait();
    }
    if (coreHooks.dispatchPendingEvents)
        coreHooks.dispatchPendingEvents();
    return coreHooks.pollDebugger ? coreHooks.pollDebugger() : false;
}

bool serveEventsAfterWait()
{
    if (coreHooks.processEventsUntilIdle)
        coreHooks.processEventsUntilIdle();
    return coreHooks.pollDebugger ? coreHooks.pollDebugger() : false;
}

bool processPendingEvents()
{
    return waitMicroseconds(0);
}

bool pollPendingEvents()
{
    // Without the test hook, events are assumed to be possible and get dispatched.
    if (!coreHooks.eventsMayBePending || coreHooks.eventsMayBePending())
        return processPendingEvents();
    return coreHooks.pollDebugger ? coreHooks.pollDebugger() : false;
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
    // 25000 runs as 10000, 10000 and a final 5000; the last slice supplies the result.
    while (microSeconds > WAIT_SLICE) {
        connected = waitMicroseconds(WAIT_SLICE);
        microSeconds -= WAIT_SLICE;
    }
    return waitMicroseconds(microSeconds);
}

bool waitSeconds(int32_t seconds)
{
    // 2147 seconds is the most whose microseconds fit in 32 signed bits.
    ZV_ASSERT(seconds <= 2147);
    return waitLongMicroseconds(seconds * 1000000);
}

#define MAX_APPLICATION_NAME 100

static char* applicationName = nullptr;

const char* getApplicationName()
{
    return applicationName ? applicationName : "Zolvane!";
}

int setApplicationName(const char* name)
{
    // Checked before the old name is freed, so a rejected name changes nothing.
    if (strlen(name) > MAX_APPLICATION_NAME)
        return ERR_NAME_TOO_LONG;
    freeApplicationName();
    applicationName = ZV_STRDUP(name);
    ZV_ASSERT(applicationName && "applicationName");
    return 0;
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

// ---- other -------------------------------------------------------------------

bool isInputExitCode(int code)
{
    return code == 104 || code == 116 || code == 117 || code == 125;
}

void freeBlockList(void* list)
{
    while (list) {
        // The first word of each block is its link, read before the block is freed.
        void* next = *static_cast<void**>(list);
        ZV_FREE(list);
        list = next;
    }
}

void alignPointer(uint8_t** out, const void* address)
{
    // Rounds up to a multiple of 4: 0x1001 becomes 0x1004, and 0x1004 stays.
    uintptr_t a = reinterpret_cast<uintptr_t>(address);
    *out = reinterpret_cast<uint8_t*>((a + 3) & ~static_cast<uintptr_t>(3));
}

int parseQuotedValue(const char** cursor, char* out, int limit)
{
    const char* p = *cursor;
    const char* end;
    const char* next;
    if (*p == '"' || *p == '\'') {
        // Only the quote character that opened the value closes it, so the other kind can stand
        // inside.
        end = strchr(p + 1, *p);
        if (!end) {
            setRuntimeError(ERR_OPEN_QUOTE);
            return -1;
        }
        p++;
        next = end + 1;
    } else {
        end = findTokenEnd(p);
        next = end;
    }
    // limit excludes the terminating zero, so out needs limit + 1 bytes. On failure the cursor
    // stays where it was.
    if (end - p > limit) {
        setRuntimeError(ERR_OPEN_QUOTE);
        return -1;
    }
    memcpy(out, p, end - p);
    out[end - p] = 0;
    *cursor = next;
    return 0;
}

