// printline.cpp - printed-line output: ends the line composed in a unit's
// line buffer on a display file, a printer or a window.
//
// Line buffer of a unit: int16 print position (the next column, from 1),
// then ufreclen bytes of text. After every line the text is blank and the
// position is 1.
#include <cstring>

#include "core/basic.h"
#include "core/config.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "core/zvalloc.h"
#include "files/fileio.h"
#include "files/ufcb.h"
#include "interp/printers.h"
#include "link/remote.h"
#include "link/screenactions.h"

// Ends the line composed in a unit's buffer and sends it to a window, a redirection file or the
// file layer. writePrintLine picks the route: window units are drawn and scrolled, while other
// units go through writeDisplayLine, which sends a pending initialisation string, then writes the
// text raw or through the printer key translation. Line endings follow as separate raw records
// built in the same buffer, so the text must be written first. Both routes finish with a blank
// buffer at position 1, even after an error.
enum { FORM_FEED = 12, EOL_NONE = 0, EOL_LF = 1 };

static int lastNonBlank(const uint8_t* text, int length)
{
    while (length > 0 && text[length - 1] == ' ')
        length--;
    return length;
}

static void clearLine(ufcb* unit)
{
    memset(unit->uflinebuf + 2, ' ', unit->ufreclen);
    setCountedLength(unit->uflinebuf, 1);
}

// Writes the text on the window's last row and scrolls count times.
static int printWindowLine(ufcb* unit, const uint8_t* text, int length, int count)
{
    int error = remotePrintLastRow(unit, text, length);
    if (error < 0)
        return ERR_OUT_OF_MEMORY;
    if (count == -1)
        count = 1;
    // A form feed restarts the window's line count. If it is also the last non-blank character,
    // one scroll is dropped, so a count of 1 scrolls nothing.
    if (unit->uflastControl == FORM_FEED) {
        unit->ufwinLineCount = 0;
        int used = lastNonBlank(text, length);
        if (used > 0 && text[used - 1] == FORM_FEED)
            count--;
    }
    for (int k = 0; k < count && !error; k++) {
        unit->ufwinLineCount++;
        error = remoteScreenCommand(unit, SCREEN_SCROLL_UP);
    }
    return error;
}

// Sends the type's initialisation string before the first line.
static int sendInitString(ufcb* unit)
{
    static const char INIT_KEY[] = "[INIT+]";
    // The key is 7 bytes long and must fit the record length that the translation works with.
    if (unit->ufreclen < 7)
        return ERR_OUT_OF_MEMORY;
    uint8_t* buffer = static_cast<uint8_t*>(ZV_MALLOC(unit->ufreclen + 2));
    if (!buffer)
        return ERR_OUT_OF_MEMORY;
    setCountedLength(buffer, 7);
    memcpy(buffer + 2, INIT_KEY, 7);
    uint8_t* line = unit->uflinebuf;
    // The translation works on the unit's own line buffer, so the key's buffer takes its place for
    // the call and the composed line survives. The pointer must be back before the buffer is
    // freed.
    unit->uflinebuf = buffer;
    int error = translatePrintLine(unit);
    unit->uflinebuf = line;
    ZV_FREE(buffer);
    // After a failure the flag stays set, so the next line tries the string again.
    if (!error)
        unit->ufinitPending = 0;
    return error;
}

static int writeDisplayLine(ufcb* unit, int count)
{
    uint8_t* text = unit->uflinebuf + 2;
    int reclen = unit->ufreclen;
    int position = countedLength(unit->uflinebuf);
    if (count == -2)
        unit->ufeol = EOL_NONE;
    int length;
    // With line endings on, trailing blanks are dropped but one character is kept, so a blank line
    // writes one blank. With them off, position 11 writes 10 bytes, or the full record under
    // option 4.
    if (count == -2)
        length = reclen;
    else if (unit->ufeol != EOL_NONE)
        length = maxOf(lastNonBlank(text, reclen), 1);
    else
        length = optionSet[4] ? reclen : clampBetween(0, reclen, position - 1);

    // A unit sharing the console's file block is drawn on the console window, skipping the
    // initialisation string and translation.
    if (unit->uffcb && unit->uffcb == consoleUfcb.uffcb && unit->ufformat != UFFORMAT_ASYNC) {
        return printWindowLine(&consoleUfcb, text, length, count);
    }
    if (unit->ufinitPending)
        if (int error = sendInitString(unit))
            return error;

    bool translate = false;
    if (count != -2)
        for (int k = 0; k < length; k++) {
            if (text[k] == FORM_FEED && unit->uffcb)
                unit->uffcb->lineCount = 0;
            // "+" counts as an escape only before a byte below 32 or above 208: "+5" (byte 53)
            // stays plain text.
            if (text[k] == '+' && printerPlusEscapes && k + 1 < length && (text[k + 1] < 32 || text[k + 1] > 208))
                translate = true;
            if (text[k] == ']' && printerBracketKeys)
                translate = true;
        }
    int error;
    // From here the length word holds the byte count to write, no longer the print position.
    setCountedLength(unit->uflinebuf, length);
    if (translate) {
        error = translatePrintLine(unit);
    } else {
        error = fileioRecord(unit, FILEIO_WRITE_RAW);
    }
    return error;
}

uint8_t* writePrintLine(ufcb* unit, int count, int* error)
{
    *error = 0;
    uint8_t* text = unit->uflinebuf + 2;
    int reclen = unit->ufreclen;
    if (unit->uftype == UFTYPE_WINDOW) {
        // RUN > takes what goes to the console: file number 0, or 225
        // when the GUI is on.
        if (unit == t.tufcb && redirectFileHandle() >= 0)
            *error = writeRedirectedLine(text, reclen, count);
        else
            *error = printWindowLine(unit, text, reclen, count);
        clearLine(unit);
        return unit->uflinebuf;
    }
    // The last character decides the line ending; the translation empties the buffer.
    bool lineEndings = unit->ufeol != EOL_NONE && count != -2;
    int last = lineEndings ? lastNonBlank(text, reclen) : reclen;
    bool endsInFormFeed = last > 0 && text[last - 1] == FORM_FEED;
    bool toConsole = unit->uffcb && unit->uffcb == consoleUfcb.uffcb && unit->ufformat != UFFORMAT_ASYNC;
    *error = writeDisplayLine(unit, count);
    if (!*error && lineEndings && !toConsole) {
        // Any negative count skips the endings below, so -3 leaves the form feed as the line's
        // only ending.
        if (count == -1)
            count = endsInFormFeed ? -3 : 1;
        if (count >= 0) {
            int endingLength;
            if (count == 0) {
                text[0] = '\r';
                endingLength = 1;
                count = 1;
            } else {
                if (unit->uffcb)
                    unit->uffcb->lineCount += count;
                // A one-byte record has no room for both carriage return and line feed.
                if (unit->ufeol == EOL_LF || reclen == 1) {
                    text[0] = '\n';
                    endingLength = 1;
                } else {
                    text[0] = '\r';
                    text[1] = '\n';
                    endingLength = 2;
                }
            }
            setCountedLength(unit->uflinebuf, endingLength);
            for (int k = 0; k < count && !*error; k++)
                *error = fileioRecord(unit, FILEIO_WRITE_RAW);
        }
    }
    clearLine(unit);
    return unit->uflinebuf;
}

int flushPrintLine(ufcb* unit, int mode)
{
    if (!unit || !unit->uflinebuf)
        return 0;
    int error = 0;
    writePrintLine(unit, mode, &error);
    return error;
}
