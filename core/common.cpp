// common.cpp - waits that pump events and serve the debugger link; the
// application name, counted texts and list helpers.
#include "core/common.h"

#include <cstdio>
#include <cstring>

#include "compiler/pcb.h"
#include "core/basic.h"
#include "core/config.h"
#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/process.h"
#include "core/zvalloc.h"
#include "files/fileos.h"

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
        if (coreHooks.processEventsUntilIdle)
            coreHooks.processEventsUntilIdle();
    } else {
        if (coreHooks.dispatchPendingEvents)
            coreHooks.dispatchPendingEvents();
    }
    return coreHooks.pollDebugger ? coreHooks.pollDebugger() : false;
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

#define MAX_APPLICATION_NAME 100

static char* applicationName = nullptr;

const char* getApplicationName()
{
    return applicationName ? applicationName : "Zolvane!";
}

int setApplicationName(const char* name)
{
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

// ---- counted texts ---------------------------------------------------------

int compareCountedNoCase(const void* a, const void* b)
{
    int na = countedLength(a), nb = countedLength(b);
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(countedBytes(a));
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(countedBytes(b));
    for (int i = 0; i < minOf(na, nb); i++) {
        int d = asciiLower(pa[i]) - asciiLower(pb[i]);
        if (d)
            return d;
    }
    return na - nb;
}

int compareCounted(const void* a, const void* b)
{
    int na = countedLength(a), nb = countedLength(b);
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(countedBytes(a));
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(countedBytes(b));
    for (int i = 0; i < minOf(na, nb); i++) {
        if (pa[i] == pb[i])
            continue;
        if (t.curpcb && t.curpcb->optionBytes[2] == 1)
            return alternateCollatingTable[pa[i]] - alternateCollatingTable[pb[i]];
        return pa[i] - pb[i];
    }
    return na - nb;
}

#define SOFLOW_SLOT 0
#define ON_IGNORE (-3)

bool programIgnoresSoflow() { return t.curpcb && t.curpcb->onTable[SOFLOW_SLOT] == ON_IGNORE; }

int justifyIntoField(int kind, int width, char* out, const void* counted)
{
    if (width < 1)
        width = 1;
    const char* bytes = countedBytes(counted);
    int length = maxOf(countedLength(counted), 0);
    while (length > 0 && *bytes == ' ') {
        bytes++;
        length--;
    }
    while (length > 0 && bytes[length - 1] == ' ')
        length--;
    if (length > width) {
        if (!programIgnoresSoflow())
            return ERR_STRING_OVERFLOW;
        length = width;
    }
    memset(out, ' ', width);
    int offset = kind == 10 ? (width - length) / 2 : kind == 11 ? width - length : 0;
    memcpy(out + offset, bytes, length);
    return 0;
}

void storeCountedElement(const char* text, int elementSize, uint8_t** cursor)
{
    int16_t n = static_cast<int16_t>(strlen(text));
    memcpy(*cursor, &n, 2);
    memcpy(*cursor + 2, text, n + 1);
    *cursor += elementSize;
}

// ---- other -------------------------------------------------------------------

bool isInputExitCode(int code)
{
    return code == 104 || code == 116 || code == 117 || code == 125;
}

void freeBlockList(void* list)
{
    while (list) {
        void* next = *static_cast<void**>(list);
        ZV_FREE(list);
        list = next;
    }
}

void alignPointer(uint8_t** out, const void* address)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(address);
    *out = reinterpret_cast<uint8_t*>((a + 3) & ~static_cast<uintptr_t>(3));
}

int parseQuotedValue(const char** cursor, char* out, int limit)
{
    const char* p = *cursor;
    const char* end;
    const char* next;
    if (*p == '"' || *p == '\'') {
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
    if (end - p > limit) {
        setRuntimeError(ERR_OPEN_QUOTE);
        return -1;
    }
    memcpy(out, p, end - p);
    out[end - p] = 0;
    *cursor = next;
    return 0;
}

// ---- dictionary entries ------------------------------------------------------

#define IMPLICIT_ELEMENTS 10

void dictEntry::setImplicitArray()
{
    setImplicitDim(1);
    setArray(true);
    setDeclaredArray(true);
    setDimCount(1);
    setDeclaredDimCount(1);
    currentDims[0] = declaredDims[0] = IMPLICIT_ELEMENTS;
}


