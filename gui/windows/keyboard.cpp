// keyboard.cpp - the keyboard routine and its type-ahead ring.
//
// Keys move: toolkit event -> the character window's key queue -> the ring
// (kinds 9 and 10, when the interpreter polls for ON conditions) -> the
// program (kinds 1, 2 and 4, which read the ring first).
#include "gui/windows/keyboard.h"

#include <cstdio>
#include <ctime>

#include "core/basic.h"
#include "core/common.h"
#include "core/process.h"
#include "gui/models/keyqueue.h"
#include "gui/controls/nativecontrol.h"
#include "gui/models/programlink.h"
#include "gui/windows/screenaction.h"
#include "gui/windows/screendump.h"
#include "link/debuglink.h"
#include "link/keyrequests.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "screen/controltypes.h"

int32_t lineDrawKeypadMode = 0;

static int32_t typeAheadRing[TYPE_AHEAD_SLOTS];
static int32_t ringRead = 0, ringWrite = 0;

static int32_t nextTypeAheadIndex(int32_t i)
{
    return i == TYPE_AHEAD_SLOTS - 1 ? 0 : i + 1;
}

int32_t typeAheadCount()
{
    return (ringWrite - ringRead + TYPE_AHEAD_SLOTS) % TYPE_AHEAD_SLOTS;
}

void clearTypeAhead()
{
    ringRead = ringWrite = 0;
}

int32_t expandKeyMacro(int32_t key)
{
    static const int32_t boxDigits[10] = {179, 192, 193, 217, 195, 197, 180, 218, 194, 191};
    if (key == 27)
        return KEY_ESCAPE;
    if (lineDrawKeypadMode) {
        if (key == '.')
            return 196;
        if (BETWEEN('0', '9', key))
            return boxDigits[key - '0'];
    }
    return key;
}

int32_t waitTerminalKey(bool noWait)
{
    for (;;) {
        // A key the debugger injected comes before any typed one.
        if (injectedKey != -1) {
            int32_t key = injectedKey;
            injectedKey = -1;
            return key;
        }
        int32_t key = popKey();
        if (key != -1 || noWait)
            return key;
        waitTenMilliseconds();
    }
}

int32_t (*keysExhaustedKey)() = nullptr;

int32_t nextKey(bool noWait)
{
    processPendingEvents();
    int32_t pending = takePendingKey();
    if (pending != -1)
        return pending;
    // A run without a user may poll the keyboard, but never wait on it.
    if (!noWait && terminalKeys.waiting() == 0 && keysExhaustedKey)
        return keysExhaustedKey();
    if (!noWait && terminalKeys.waiting() == 0 && !pollDebugger())
        refuseUnattendedInput("keyboard input");
    int32_t key = waitTerminalKey(noWait);
    return key == -1 ? -1 : expandKeyMacro(key);
}

// Whether a key's source is the native control of a field that is still
// there: windows and tab containers send keys too, but hold no field.
static bool isFieldControl(zvNativeControl* source)
{
    if (!source)
        return false;
    for (zvSizedArea* area : mainControlContainer()->areas())
        if (area == source)
            return !isWindowFrameType(source->controlTypeOf());
    return false;
}

int32_t readKeyHandlingSpecials(bool wait)
{
    for (;;) {
        processPendingEvents();
        // A key pushed back was read before every key still in the ring
        // (a letter that starts a grid cell's editing, which the cell editor
        // reads again): it comes first.
        int32_t key = takePendingKey();
        if (key == -1 && ringRead != ringWrite) {
            key = typeAheadRing[ringRead];
            ringRead = nextTypeAheadIndex(ringRead);
        } else if (key == -1) {
            key = nextKey(!wait);
        }
        switch (key) {
        case KEY_SCREEN_DUMP:
            dumpScreenText(isFieldControl(terminalKeys.lastKeyRecord.control));
            continue;
        case KEY_LINE_DRAW_KEYPAD:
            lineDrawKeypadMode = !lineDrawKeypadMode;
            continue;
        case KEY_COMMAND_SHELL:
            requestCommandShell();
            continue;
        case KEY_IGNORED:
            continue;
        default:
            return key;
        }
    }
}

// Waits up to seconds for a key, pumping events in 10 ms steps.
static int32_t readKeyWithin(int seconds)
{
    int64_t deadline = static_cast<int64_t>(time(nullptr)) + seconds;
    int32_t key = readKeyHandlingSpecials(false);
    while (key == -1 && static_cast<int64_t>(time(nullptr)) <= deadline) {
        waitTenMilliseconds();
        key = readKeyHandlingSpecials(false);
    }
    return key;
}

static bool isOnConditionKey(int32_t key)
{
    return key == KEY_ESCAPE || key == KEY_EVENT || (isSpecialKeyCode(key) && BETWEEN(KEY_FNKEY_1, KEY_FNKEY_10, key));
}

// Moves waiting keys into the ring; KEYBOARD_POLL_CONDITIONS stops at an ON-condition key.
static int moveKeysToRing(int kind)
{
    for (;;) {
        int32_t key = nextKey(true);
        if (key == -1)
            return 0;
        if (key == KEY_ATTENTION) {
            clearTypeAhead();
            return KEY_ATTENTION;
        }
        if (key == KEY_HELP && kind == KEYBOARD_POLL_CONDITIONS)
            return KEY_HELP;
        if (nextTypeAheadIndex(ringWrite) == ringRead) {
            screenCommand(nullptr, SCREEN_BELL);
            continue;
        }
        typeAheadRing[ringWrite] = key;
        ringWrite = nextTypeAheadIndex(ringWrite);
        if (kind == KEYBOARD_POLL_CONDITIONS && isOnConditionKey(key))
            return key;
    }
}

static void dropKeysThrough(int32_t key)
{
    for (int32_t i = ringRead; i != ringWrite; i = nextTypeAheadIndex(i))
        if (typeAheadRing[i] == key) {
            ringRead = nextTypeAheadIndex(i);
            return;
        }
}

int keyboardRoutine(int kind, int argument)
{
    switch (kind) {
    case KEYBOARD_NEXT_KEY:
        return readKeyHandlingSpecials(false);
    case KEYBOARD_WAIT_KEY:
    case KEYBOARD_WAIT_KEY_ALIAS:
        if (argument < 0)
            return -1;
        if (argument == 0)
            return readKeyHandlingSpecials(true);
        return readKeyWithin(argument);
    case KEYBOARD_FLUSH:
        clearTypeAhead();
        while (nextKey(true) != -1) {
        }
        return 0;
    case KEYBOARD_NOTHING:
    case KEYBOARD_NOTHING_ALIAS:
        return 0;
    case KEYBOARD_POLL:
    case KEYBOARD_POLL_CONDITIONS:
        return moveKeysToRing(kind);
    case KEYBOARD_DROP_THROUGH:
        dropKeysThrough(argument);
        return KEYBOARD_DROP_THROUGH;
    default:
        zvassert("Keyboard routine called with unknown action.", "keyboard", __LINE__);
    }
}

