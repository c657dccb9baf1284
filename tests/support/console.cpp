// console.cpp - the console of a run without a window.
#include "support/console.h"

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "gui/windows/screenaction.h"
#include "gui/toolkit/screensettings.h"
#include "gui/models/textgrid.h"
#include "interp/run.h"

void setUpTestConsole(int rows, int columns, std::vector<uint8_t>& line)
{
    screenSettings().screenN.flags = 0x07;
    screenRows = rows;
    screenColumns = columns;
    terminalGrid = new TextGrid(rows, columns, screenSettings().screenN);
    resetConsoleGeometry(&consoleUfcb);
    consoleUfcb.ufnbr = 0;
    consoleUfcb.uftype = UFTYPE_WINDOW;
    consoleUfcb.ufmode = OPEN_OUTIN;
    consoleUfcb.ufreclen = static_cast<int16_t>(columns);
    // The two extra bytes hold the count in front of the record's characters.
    line.assign(columns + 2, ' ');
    setCountedLength(line.data(), 1);
    // The unit keeps a pointer into line, so the caller must neither resize nor destroy the vector
    // while the console is in use.
    consoleUfcb.uflinebuf = line.data();
    t.tufcb = &consoleUfcb;
}

void releaseFileBlocks()
{
    // Cleared first, since the loop may free this block and leave the pointer dangling.
    consoleUfcb.uffcb = nullptr;
    while (fcbList) {
        fcb* block = fcbList;
        fcbList = block->next;
        ZV_DELETE(block);
    }
}
