// screenprint.cpp - the screen print: the rows of the screen's text, sent
// by the screen side, printed as plain lines through file number 254, or a
// picture of the window printed by the screen side when the configuration
// asks for a graphical print on a "WIN:" or "PREVIEW:" printer.
#include "interp/printers.h"

#include <cstring>
#include <strings.h>

#include "core/config.h"
#include "core/countedtext.h"
#include "core/zvalloc.h"
#include "files/ufcb.h"
#include "interp/closefile.h"
#include "interp/openfile.h"
#include "link/remote.h"

// The file number the screen print opens.
#define SCREEN_PRINT_FILE_NUMBER 254

static const char* screenPrintOpenString()
{
    if (printScreenOpen[0])
        return printScreenOpen;
    if (printScreenFlags & PRINTSCREEN_GUI)
        return optionSet[34] ? "name=win:/10" : "name=win:/select";
    return optionSet[34] || (spoolCommand && *spoolCommand) ? "NAME=PRN:/10" : "NAME=PRN:/SELECT";
}

// A printer name the screen side prints a picture of its window on.
static bool isNativePrinterName(const char* name)
{
    return strncasecmp(name, "WIN:", 4) == 0 || strncasecmp(name, "PREVIEW:", 8) == 0;
}

int printScreenLines(int rows, int width, const uint8_t* text)
{
    // A row and its line ending must fit a record.
    if (rows < 0 || width < 1 || width > 0x7FFF - 2)
        return -1;
    const char* openString = screenPrintOpenString();
    // The name follows "name=".
    if ((printScreenFlags & PRINTSCREEN_GUI) && strlen(openString) > 5 && isNativePrinterName(openString + 5))
        return remotePrintScreenImage(openString + 5);
    if (int error = openUserFile(openString, nullptr, SCREEN_PRINT_FILE_NUMBER))
        return error;
    ufcb* unit = findUfcb(SCREEN_PRINT_FILE_NUMBER);
    if (!unit)
        return -1;
    // Each row is its characters and CR LF; the close's own carriage
    // return follows.
    int reclen = width + 2;
    auto* buffer = static_cast<uint8_t*>(ZV_CALLOC(1, static_cast<size_t>(reclen) + 2));
    if (!buffer) {
        closeUserFile(unit, nullptr);
        return -1;
    }
    ZV_FREE(unit->uflinebuf);
    unit->uflinebuf = buffer;
    unit->ufreclen = static_cast<int16_t>(reclen);
    unit->ufrecbytes = reclen;
    int result = 0;
    auto writeRow = [&](const uint8_t* row, int length) {
        uint8_t* line = unit->uflinebuf + 2;
        memset(line, ' ', static_cast<size_t>(reclen));
        memcpy(line, row, static_cast<size_t>(length));
        line[width] = '\r';
        line[width + 1] = '\n';
        setCountedLength(unit->uflinebuf, reclen + 1);
        int error = 0;
        writePrintLine(unit, 0, &error);
        if (error && !result)
            result = error;
    };
    for (int row = 0; row < rows && !result; row++)
        writeRow(text + static_cast<int64_t>(row) * width, width);
    if ((printScreenFlags & PRINTSCREEN_NEWPAGE) && !result) {
        const uint8_t formFeed = '\f';
        writeRow(&formFeed, 1);
    }
    int closed = closeUserFile(unit, nullptr);
    return result ? result : closed;
}
