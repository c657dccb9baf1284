// termoutput.cpp - text printed into a window unit the way a character
// terminal prints it.
//
// Bytes of the text:
//   30, 31, 32-223, 240-255  printable: collected into runs, one grid write each
//   7 bell   8 back one cell   9 tab to the next multiple of 8   10 line feed
//   12 form feed (clears the window)   13 carriage return
//   27 b     ESC: the attribute whose flags word is b (shown as a blank cell)
//   224-239  one of the sixteen classic attributes (shown as a blank cell)
//   others   shown as their glyph
// Every byte takes one cell of the field; ESC takes two bytes and one cell.
#include "core/basic.h"
#include "files/ufcb.h"
#include "gui/toolkit/bell.h"
#include "gui/controls/fieldcontrols.h"
#include "gui/windows/screenaction.h"
#include "gui/toolkit/screensettings.h"
#include "gui/models/textgrid.h"
#include "link/attributes.h"
#include "link/screenactions.h"

Attribute attributeForCode(int code)
{
    const ScreenSettings& settings = screenSettings();
    Attribute result;
    if (!(code & 9))
        result = settings.screenN;
    if (code & 8)
        result.merge(settings.screenR);
    if (code & 4)
        result.merge(settings.screenH);
    if (code & 2)
        result.merge(settings.screenB);
    if (code & 1)
        result.merge(settings.screenU);
    return result;
}

static bool isPrintable(uint8_t b)
{
    return b >= 30 && !isAttributeCodeChar(b);
}

namespace {
// The output state of one print: where the next byte goes and the look it gets.
class TerminalPrinter {
public:
    TerminalPrinter(ufcb* unit, int32_t i, int32_t out, int32_t hotSpot)
        : unit(unit), span(unit), grid(terminalGrid), i(i), out(out), hotSpot(hotSpot) {}

    void print(int action, int32_t n, const Attribute* attribute, const uint8_t* text, int32_t length);

private:
    int32_t rowOf(int32_t index) const { return index / span.screenWidth; }
    int32_t columnOf(int32_t index) const { return index % span.screenWidth; }
    void put(int32_t at, int32_t count, const uint8_t* bytes, int32_t hot) {
        grid->putText(rowOf(at), columnOf(at), count, bytes, q, hot);
    }
    void blanks(int32_t at, int32_t count, int32_t hot);
    void flushRun();
    // Goes to the start of the next window row, scrolling at the window's bottom.
    void lineFeed();
    void formFeed();

    ufcb* unit;
    UnitSpan span;
    TextGrid* grid;
    int32_t i, out, hotSpot;
    Attribute q;
    const uint8_t* run = nullptr;
    int32_t runStart = 0, runLength = 0;
};
}

void TerminalPrinter::blanks(int32_t at, int32_t count, int32_t hot)
{
    static const uint8_t spaces[64] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                       ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                       ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                       ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    while (count > 0) {
        int32_t n = minOf(count, static_cast<int32_t>(sizeof(spaces)));
        put(at, n, spaces, hot);
        at += n;
        count -= n;
    }
}

void TerminalPrinter::flushRun()
{
    if (runLength > 0)
        put(runStart, runLength, run, hotSpot);
    runLength = 0;
}

void TerminalPrinter::lineFeed()
{
    out += span.screenWidth;
    i = span.rowStart(out);
    if (out > span.endIndex) {
        screenCommand(unit, SCREEN_SCROLL_UP);
        i -= span.screenWidth;
        out -= span.screenWidth;
    }
}

void TerminalPrinter::formFeed()
{
    unit->uflastControl = 12;
    q = unitCellAttribute(unit);
    grid->clearRegion(unit->ufwinorg.row, unit->ufwinorg.column, unit->ufwinorg.row + span.height - 1,
                      unit->ufwinorg.column + span.width - 1, q);
    deleteWindowFieldControls(unit->ufnbr);
    unit->ufcursor.set(0, 0);
    grid->moveCaret(unit->ufwinorg.row, unit->ufwinorg.column);
    out = span.endIndex;
    i = span.rowStart(out);
}

void TerminalPrinter::print(int action, int32_t n, const Attribute* attribute, const uint8_t* text, int32_t length)
{
    q = attribute ? *attribute : grid->attributeAt(rowOf(i), columnOf(i));
    int32_t k = minOf(n, out - i);
    if (k <= 0)
        return;
    if (k < span.width)
        grid->setAttributes(rowOf(i), columnOf(i), k, q, hotSpot);

    int32_t p = 0;
    while (p < length && n > 0) {
        uint8_t b = text[p];
        if (isPrintable(b)) {
            if (runLength == 0) {
                run = text + p;
                runStart = i;
            }
            runLength++;
            p++;
            n--;
            if (++i < out)
                continue;
            // The row is full.
            flushRun();
            out += span.screenWidth;
            if (out > span.endIndex) {
                if (n > 0)
                    screenCommand(unit, SCREEN_SCROLL_UP);
                out -= span.screenWidth;
            }
            if (n > 0) {
                i = span.rowStart(out);
                // The wrap already went to the next row.
                if (p < length && text[p] == 10) {
                    p++;
                    n--;
                }
            }
            continue;
        }
        flushRun();
        p++;
        n--;
        switch (b) {
        case 7:
            unit->uflastControl = 7;
            soundBell();
            break;
        case 8:
            i = maxOf(i - 1, 0);
            break;
        case 9: {
            int32_t column = columnOf(i);
            int32_t stop = i - column + (column / 8 + 1) * 8;
            if (stop < out) {
                blanks(i, stop - i, hotSpot);
                i = stop;
            }
            break;
        }
        case 13:
            i = span.rowStart(out);
            break;
        case 10:
            if (action == SCREEN_PRINT_CLEARING && out > i)
                blanks(i, out - i, 0);
            unit->uflastControl = 10;
            lineFeed();
            break;
        case 12:
            formFeed();
            break;
        default: {
            if (i >= out)
                lineFeed();
            if (b == 27 && p < length) {
                q.reset(text[p++]);
            } else if (isAttributeCodeChar(b)) {
                q = attributeForCode(b - 224);
            } else {
                put(i++, 1, &b, 0);
                break;
            }
            // The code takes a cell of its own, left blank in the new look
            // (the screen's last cell keeps the code byte).
            put(i, 1, &b, hotSpot);
            if (i != grid->cellCount() - 1)
                blanks(i, 1, hotSpot);
            i++;
            break;
        }
        }
    }
    flushRun();

    // The rest of the field is blank, row by row, without scrolling.
    while (n > 0) {
        if (i >= out) {
            out += span.screenWidth;
            i = span.rowStart(out);
        }
        int32_t m = minOf(n, out - i);
        blanks(i, m, hotSpot);
        i += m;
        n -= m;
    }
    if (action == SCREEN_PRINT_CLEARING) {
        // Clear the window below the text.
        int32_t at = i, end = out;
        while (end <= span.endIndex) {
            if (end > at)
                blanks(at, end - at, 0);
            end += span.screenWidth;
            at = span.rowStart(end);
        }
    }
    unit->ufoutpos = static_cast<int16_t>(i);
}

void printWindowText(ufcb* unit, int action, int32_t count, const Attribute* attribute, const uint8_t* text,
                     int32_t length, int32_t i, int32_t out, int32_t hotSpot)
{
    if (!terminalGrid || unit->ufwinsize.column <= 0)
        return;
    TerminalPrinter printer(unit, i, out, hotSpot);
    printer.print(action, count, attribute, text, length);
}
