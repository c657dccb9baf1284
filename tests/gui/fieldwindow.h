// fieldwindow.h - a window unit opened on the screen side for the fields of
// a test, and a field block on its cells.
#pragma once

#include "files/ufcb.h"
#include "gui/toolkit/eventloop.h"
#include "gui/models/fieldspec.h"
#include "gui/models/keyqueue.h"
#include "gui/windows/screenwindow.h"
#include "link/remote.h"
#include "link/screenactions.h"
#include "screen/controltypes.h"

// Opens the unit as window number at the origin with rows × columns cells,
// no border, white on blue; its screen window, or none.
inline ScreenWindow* openFieldWindow(ufcb& unit, int32_t number, RowCol origin, int32_t rows, int32_t columns)
{
    unit.ufnbr = number;
    unit.uftype = UFTYPE_WINDOW;
    unit.ufwinpos = origin;
    unit.ufwinorg = origin;
    unit.ufwinsize.set(rows, columns);
    unit.ufattr.flags = 0x1F;
    Attribute border;
    const char* texts[6] = {"", "", "", "", "", nullptr};
    remoteOpenWindow(&unit, nullptr, 0, &border, "", texts, 0);
    processEventsUntilIdle();
    return liveScreenWindow(unit.ufscreenWindow);
}

// The native controls of fields in the main container: every area but the
// windows' own.
inline int32_t fieldControlCount()
{
    int32_t count = 0;
    for (zvSizedArea* area : mainControlContainer()->areas())
        if (!isWindowFrameType(zvNativeControl::asNativeControl(area)->controlTypeOf()))
            count++;
    return count;
}

// Closes the unit's window (and with it its fields' controls) and forgets the
// keys they queued.
inline void closeFieldWindow(ufcb& unit)
{
    remoteScreenWindowClose(&unit, true);
    processEventsUntilIdle();
    terminalKeys.clear();
}

// A field of the kind on width cells, its data as long, with the key.
inline cfld fieldOnCells(int type, int row, int column, int width, int key = 0)
{
    cfld block;
    block.row = row;
    block.column = column;
    block.width = width;
    block.datalen = width;
    block.controlType = type;
    block.keyValue = key;
    block.startCursorPos = -1;
    return block;
}
