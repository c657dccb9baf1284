// nwprinting.cpp - the native print job: the layout of the printed data on
// pages, the drawing of one page on a device, Find, and the pages put out
// as a PostScript document on the chosen printer.
#include "print/nwprinting.h"

#include <algorithm>
#include <cairo-ps.h>
#include <cairo.h>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <wx/bitmap.h>
#include <wx/cmndata.h>
#include <wx/dcgraph.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/paper.h>

#include "core/errors.h"
#include "core/platform/platform.h"
#include "core/zvalloc.h"
#include "files/fileos.h"
#include "files/qkname.h"
#include "link/fieldsconfig.h"
#include "gui/toolkit/wxtext.h"
#include "print/glyphruns.h"
#include "screen/palette.h"

// Lays out a job's bytes on pages and turns the pages into PostScript for a printer. layoutJob
// first walks all the data without a device to gather the Find text and count pages; renderPage
// then walks it again up to the wanted page and draws that page. Both go through layoutPage, which
// splits the data into text runs and control bytes and moves one shared working state forward.
// That state cannot go back: an earlier page means a new pass from the start. Right-aligned and
// centred text is walked twice, once to measure and once to draw.
wxBitmap* NWPrinting::screenImage = nullptr;

// The resolution of the PostScript pages: device pixels per inch.
static const float POSTSCRIPT_PPI = 720;

NWPrinting::NWPrinting(int copies, const char* documentName)
    : PrintJob(copies, documentName), settings(ZV_NEW wxPrintData), state(ZV_NEW PositionPrinterState),
      fonts(ZV_NEW PrinterFontCache), glyphRun(ZV_NEW GlyphRun)
{
    state->font.fontCache = fonts;
}

NWPrinting::~NWPrinting()
{
    ZV_DELETE(spanState);
    ZV_DELETE(state);
    ZV_FREE(data);
    ZV_DELETE_ARRAY(matches);
    ZV_DELETE(settings);
    ZV_DELETE(glyphRun);
    ZV_DELETE(fonts);
}

// ---- printer and settings ------------------------------------------------------------

void NWPrinting::applyPendingPrintSettings()
{
    // A setting that was not requested keeps its present value, so this can be run again whenever
    // the printer settings change.
    if (quality.set)
        settings->SetQuality(static_cast<wxPrintQuality>(quality.value));
    if (orientation.set)
        settings->SetOrientation(static_cast<wxPrintOrientation>(orientation.value));
    if (paper.set)
        settings->SetPaperId(static_cast<wxPaperSize>(paper.value));
    if (tray.set)
        settings->SetBin(static_cast<wxPrintBin>(tray.value));
    if (media.set)
        settings->SetMedia(media.value);
}

void NWPrinting::applyPrinterSettings(const char* printerName)
{
    if (printerName)
        settings->SetPrinterName(bytesToWx(printerName));
    settings->SetNoCopies(copies);
    // Letter is the base for the job, and the pending requests are applied after it so that a
    // paper size already asked for wins.
    settings->SetPaperId(wxPAPER_LETTER);
    applyPendingPrintSettings();
}

void NWPrinting::requestOneShot(OneShot kind, int value)
{
    // The kind is used as an index, so the order of this array must match the values of OneShot.
    Pending* slots[] = {&quality, &orientation, &paper, &tray, &media};
    Pending& slot = *slots[kind];
    // The first request of a kind wins. A repeated one leaves before restartNeeded is set, which
    // lets the loop in layoutJob come to an end when the next pass meets the same request.
    if (slot.set)
        return;
    slot.set = true;
    slot.value = value;
    applyPendingPrintSettings();
    // Quality, orientation and paper make layoutJob lay the whole job out again; tray and media
    // leave the layout as it is.
    if (kind == ONE_SHOT_QUALITY || kind == ONE_SHOT_ORIENTATION || kind == ONE_SHOT_PAPER)
        restartNeeded = true;
}

int NWPrinting::useDefaultPrinter()
{
    applyPrinterSettings(deviceName);
    return 0;
}

int NWPrinting::useNamedPrinter()
{
    applyPrinterSettings(deviceName);
    return 0;
}

int NWPrinting::choosePrinter()
{
    applyPrinterSettings(nullptr);
    PrinterDialogChoice choice = {};
    choice.copies = copies;
    // The dialog answers 0 for cancelled and 1 for accepted; any other value is passed on as an
    // error code. Without a dialog hook the result is ERR_PRINTER_DIALOG.
    int answer = qkNameHooks.printerSetupDialog ? qkNameHooks.printerSetupDialog(&choice) : ERR_PRINTER_DIALOG;
    if (answer == 0) {
        // A cancelled job prints nothing: whether a default printer exists
        // does not matter to it.
        cancelled = true;
        selectDefaultPrinter();
        return 0;
    }
    if (answer != 1)
        return answer;
    copies = choice.copies;
    settings->SetNoCopies(copies);
    if (int error = findPrinterByName(choice.printerName, false))
        return error;
    settings->SetPrinterName(bytesToWx(deviceName));
    return 0;
}

int NWPrinting::getTray()
{
    return static_cast<int>(settings->GetBin());
}

int NWPrinting::getMedia()
{
    return settings->GetMedia();
}

int NWPrinting::printFile(int spoolHandle, bool discard)
{
    // A discarded or cancelled job succeeds without its spool file being read.
    if (discard || cancelled)
        return 0;
    int64_t length = fileOsLength(spoolHandle);
    if (length < 0 || fileOsRewind(spoolHandle) < 0)
        return fileOsGetError();
    if (length == 0)
        return 0;
    // The limit lets the length fit an int and still leaves room for the one byte more that is
    // allocated below.
    if (length > INT32_MAX - 1)
        return ERR_PRINTER_SETTINGS;
    char* bytes = static_cast<char*>(ZV_MALLOC(static_cast<size_t>(length) + 1));
    int64_t got = fileOsRead(spoolHandle, bytes, length);
    // A short read counts as a failure too: a negative result takes the file error, while fewer
    // bytes than expected give ERR_PRINTER_SETTINGS.
    if (got != length) {
        ZV_FREE(bytes);
        return got < 0 ? fileOsGetError() : ERR_PRINTER_SETTINGS;
    }
    // The buffer now belongs to the job, which is why it is freed above on a failed read but not
    // after this call.
    return printBuffer(bytes, static_cast<int>(length));
}

// Takes ownership of bytes, which must come from ZV_MALLOC and must not be the buffer the job
// already holds, since that one is freed first. A cancelled job keeps the buffer but does no
// layout and no output.
int NWPrinting::printBuffer(char* bytes, int length)
{
    ZV_FREE(data);
    data = bytes;
    dataLength = length;
    if (cancelled)
        return 0;
    if (int error = layoutJob())
        return error;
    return outputPages();
}

// ---- layout ---------------------------------------------------------------------------

void NWPrinting::startLayoutPass()
{
    wxPrintPaperDatabase* papers = wxThePrintPaperDatabase;
    // An unknown paper falls back to Letter, and without a paper database the fixed 8.5 by 11
    // inches below apply.
    wxPrintPaperType* type = papers ? papers->FindPaperType(settings->GetPaperId()) : nullptr;
    if (!type && papers)
        type = papers->FindPaperType(wxPAPER_LETTER);
    float width = 8.5f, height = 11;
    if (type) {
        // The database gives sizes in tenths of a millimetre, 254 to the inch: a width of 2159
        // becomes 8.5 inches.
        width = static_cast<float>(type->GetWidth()) / 254;
        height = static_cast<float>(type->GetHeight()) / 254;
    }
    state->setPageSize(settings->GetOrientation() == wxLANDSCAPE ? 2 : 1, width, height);
    state->resetPageState();
    state->font.fontCache = fonts;
    // An earlier pass may have stopped while a span was being measured. Its saved state is dropped
    // and drawing is switched on again, or the new pass would begin in the middle of that span.
    ZV_DELETE(spanState);
    spanState = nullptr;
    replayingSpan = false;
    drawingOn = true;
    spanOffset = spanOwed = 0;
}

// Runs without a device, so widths come from the pitch and nothing is drawn. The whole job is laid
// out again for as long as a pass asked for a restart; the settings changed by that pass then take
// effect from the first page.
int NWPrinting::layoutJob()
{
    gatheredText.clear();
    firstPass = true;
    loggedUpTo = 0;
    int error = 0;
    for (;;) {
        restartNeeded = false;
        startLayoutPass();
        device = nullptr;
        while (error == 0 && state->parsePosition < dataLength)
            error = layoutPage(-1);
        if (error)
            return error;
        if (!restartNeeded)
            break;
        // The pass that restarts gathered only the text before the restart:
        // the next one gathers the whole job's.
        gatheredText.clear();
    }
    firstPass = false;
    // The search compares C strings, which would stop at a NUL byte. Replacing it by a blank keeps
    // the length, so offsets in this text still agree with the state's textCount.
    for (char& byte : gatheredText)
        if (byte == '\0')
            byte = ' ';
    // The eject at the end of the data leaves the page number one past the last page: a final
    // number of 4 means 3 pages. A screen image takes a page of its own, so nothing is subtracted.
    pageCount = screenImage ? state->pageNumber : state->pageNumber - 1;
    return 0;
}

// Returns when a new page has begun, the data has ended or stopPosition is reached; a negative
// stopPosition means no stop. Callers loop on parsePosition and pageNumber to tell these apart,
// because the result is 0 in all three cases and nonzero only for an error from an escape
// sequence.
int NWPrinting::layoutPage(int stopPosition)
{
    // Completing a justified span replaces the working state: it is always
    // reached through the job.
    state->newPageBegun = false;
    int runStart = state->parsePosition;
    for (;;) {
        // Used while a span is replayed: the rest of the run is drawn and the end-of-data handling
        // below, with its page eject, is not reached.
        if (stopPosition >= 0 && state->parsePosition >= stopPosition) {
            drawTextRun(runStart, state->parsePosition);
            return 0;
        }
        if (state->parsePosition >= dataLength) {
            // If drawing the last run ejected a page, the text is still to be drawn: its position
            // was put back, and the next call takes it up again on the new page.
            if (drawTextRun(runStart, state->parsePosition))
                return 0;
            if (spanState)
                completeJustifiedSpan(state->parsePosition);
            state->ejectPage(true);
            return 0;
        }
        // The saved copy must hold the position of the span's first byte, so it is taken before
        // that byte is looked at.
        if (state->justification != JUSTIFY_LEFT && !spanState && !replayingSpan)
            startJustifiedSpan();
        const int at = state->parsePosition;
        const uint8_t byte = static_cast<uint8_t>(data[at]);
        // These two bytes draw cells only while a box or shading is active; otherwise they are
        // ordinary text and stay in the run.
        const bool cell = (byte == 5 || byte == '|') && (state->boxActive || state->shadeActive);
        const bool control = cell || byte == 9 || byte == 10 || byte == 12 || byte == 13 || byte == 14 ||
                             byte == 15 || byte == 18 || byte == 20 || byte == 27;
        if (!control) {
            state->parsePosition++;
            continue;
        }
        if (drawTextRun(runStart, at))
            return 0;
        state->parsePosition = at + 1;
        switch (byte) {
        case 5:
        case '|':
            if (state->boxActive) {
                completeSpanBefore(at);
                drawBoxCell(byte);
            } else if (drawTextRun(at, at + 1)) {
                return 0;
            }
            break;
        case 9: {
            completeSpanBefore(at);
            const float stop = 8 * state->font.advance(device, devicePx, devicePy);
            // Moves to the next multiple of eight characters. With an advance of 0.1 inch the
            // stops are 0.8 apart, so a cursor at 1.0 gives trunc(1.25) + 1 = 2 and lands at 1.6.
            // The test keeps a zero advance or a non-finite quotient from spoiling the cursor.
            if (stop > 0 && std::isfinite(state->x / stop))
                state->x = stop * (std::trunc(state->x / stop) + 1);
            break;
        }
        case 10:
            completeSpanBefore(at);
            state->lineFeed();
            break;
        case 12:
            completeSpanBefore(at);
            state->ejectPage(false);
            break;
        case 13:
            completeSpanBefore(at);
            state->carriageReturn();
            break;
        // The width changes from here to byte 20 do not close a justified span. They are measured
        // as part of it and met again when it is replayed.
        case 14: state->font.setCondensedAndWide(true, false); break;
        case 15: state->font.setCondensedAndWide(false, true); break;
        case 18:
        case 20: state->font.setCondensedAndWide(false, false); break;
        case 27:
            if (int error = interpretEscape(at))
                return error;
            break;
        default: break;
        }
        // Hands control back at the page boundary, so that renderPage can stop before anything of
        // the next page is drawn.
        if (state->newPageBegun)
            return 0;
        runStart = state->parsePosition;
    }
}

// Completing a span replaces the working state and leaves its position on the control byte. The
// position is therefore moved past that byte again, or it would be handled twice.
void NWPrinting::completeSpanBefore(int at)
{
    completeJustifiedSpan(at);
    state->parsePosition = at + 1;
}

// Returns true when a page was ejected instead of drawing. The position is then back at first, and
// layoutPage must return at once so that the next call lays the same text out on the new page.
bool NWPrinting::drawTextRun(int first, int last)
{
    if (first >= last)
        return false;
    if (state->perforationSkip && state->y > state->geometry.logicalPageHeight() - state->geometry.bottomMargin) {
        // An open span is drawn before the page is ejected, because what was measured so far
        // belongs to this page. The replay can itself begin a new page, in which case no second
        // eject is made.
        if (spanState) {
            completeJustifiedSpan(first);
            if (state->newPageBegun) {
                state->parsePosition = first;
                return true;
            }
        }
        if (state->ejectPage(true)) {
            state->parsePosition = first;
            return true;
        }
    }
    const float start = state->x;
    // The run is measured before it is painted, since boxes and shading need its width and have to
    // lie beneath the text.
    const float drawn = drawText(first, last, false);
    const float owed = state->pendingWidth;
    state->pendingWidth = 0;
    // The cell covers at least the characters at their pitch plus the width owed by a box cell.
    // Ten characters at 0.1 with 0.8 drawn and 0.05 owed give a decoration 1.05 inches wide.
    const float decoration = std::max(drawn, static_cast<float>(last - first) * state->font.pitch + owed + spanOwed);
    const bool decorated = state->boxActive || state->shadeActive;
    if (decorated)
        drawCellDecorations(start - spanOffset, decoration, false, false, false);
    // This second call paints, counts the text and places the matches; the measuring call above
    // does none of that.
    drawText(first, last, true);
    drawTextDecorations(start, drawn);
    // Takes the cursor to the end of the cell rather than of the glyphs. If a replayed span was
    // shifted by 0.2, with 0.8 drawn in a cell of 1.0, the cursor moves 0.8 from the shifted start
    // and ends at the cell's right edge. In unjustified text the shift is 0 and the full cell
    // width is taken.
    if (decorated && (state->justification == JUSTIFY_LEFT || replayingSpan))
        state->x = start + decoration - std::min(decoration - drawn, spanOffset);
    else
        state->x = start + drawn;
    return false;
}

// Underline and overline over the run's width, in the text's colour.
void NWPrinting::drawTextDecorations(float left, float width)
{
    PositionPrinterState& s = *state;
    if (!device || !drawingOn || width <= 0 || !(s.font.underline || s.font.overline))
        return;
    // The vertical position is the baseline. The underline's lower edge lies at the descent, and
    // the overline starts two thicknesses above the top of the font.
    const float thickness = s.font.height / 20;
    if (s.font.underline)
        fillSolid(left, s.y + s.font.descent - thickness, width, thickness, s.colour);
    if (s.font.overline)
        fillSolid(left, s.y - (s.font.height - s.font.descent) - 2 * thickness, width, thickness, s.colour);
}

// A byte that takes its cell and draws nothing: the blank, and the NUL byte,
// at which the toolkit's text would end and drop what follows it.
static bool isBlankCell(char byte)
{
    return byte == ' ' || byte == '\0';
}

// Lays out (paint false: measures) the text of data[first, last) at the
// cursor; the width in inches. Painting appends the text to the Find text
// in the first pass and places and highlights the Find matches.
float NWPrinting::drawText(int first, int last, bool paint)
{
    PositionPrinterState& s = *state;
    if (paint) {
        s.pageHasContent = true;
        // Counts the bytes of a span being measured, for completeJustifiedSpan. It sits in the
        // painting branch so that the measuring call for the same run does not count them twice.
        if (!drawingOn)
            spanTextBytes += last - first;
    }
    float advance = s.font.pitch;
    BuiltPrinterFont* built = nullptr;
    cairo_t* cairo = nullptr;
    if (device) {
        device->SetTextForeground(s.colour);
        device->SetLogicalFunction(wxCOPY);
        advance = s.font.advance(device, devicePx, devicePy);
        built = s.font.built;
        cairo = built ? deviceCairo(*device) : nullptr;
    } else if (!s.font.advanceFollowsFont) {
        advance = s.font.advanceInches;
    }
    // Without a device there is no face to measure, so text is laid out at the pitch even for a
    // proportional font.
    const bool fixed = !device || s.font.fixedPitch;
    // The font library sizes a face by its height alone: a fixed-pitch face
    // whose characters are narrower or wider than the pitch is set one
    // character at a time, so that it prints at the pitch. OPTION 55 stays
    // in the program side's settings, whose CLOSE runs the job.
    const int charWidth = built ? built->charWidth : (device ? device->GetCharWidth() : 0);
    // The font library advances a glyph by whole device pixels: where the
    // pitch is not a whole number of them (17 characters an inch at 720
    // pixels an inch is 42.35), a word would drift from the pitch by a
    // pixel every few characters. A preview's picture is smaller than the
    // page it lays out, and its device rounds the advance again. Such
    // characters are placed one by one.
    const bool byCharacter = fixed && (fieldsconfig.nwpAlignChars || (device && previewing) ||
                                       (device && std::abs(charWidth - advance * devicePx) * 8 >= 1));
    const bool visible = paint && drawingOn;
    float width = 0;
    for (int at = first; at < last;) {
        const char* bytes = data + at;
        int length = 1;
        // A blank is a step of its own, while a word takes in all bytes up to the next blank or
        // the end of the run.
        if (!isBlankCell(bytes[0]) && !byCharacter)
            while (at + length < last && !isBlankCell(data[at + length]))
                length++;
        float wordWidth = advance * static_cast<float>(length);
        const ShapedText* word = nullptr;
        if (!isBlankCell(bytes[0]) && device && !fixed) {
            wxCoord w = 0, h = 0;
            if (cairo) {
                ShapedText& shaped = built->shapeWord(cairo, bytes, length);
                // The device measures a word the first time it is met; the width is then kept with
                // the shaped word, and the measuring and painting calls share it.
                if (!shaped.extentKnown) {
                    device->GetTextExtent(bytesToWx(bytes, static_cast<size_t>(length)), &w, &h);
                    shaped.extent = w;
                    shaped.extentKnown = true;
                }
                w = shaped.extent;
                word = &shaped;
            } else {
                device->GetTextExtent(bytesToWx(bytes, static_cast<size_t>(length)), &w, &h);
            }
            wordWidth = static_cast<float>(w) / devicePx;
        }
        if (visible) {
            // textCount is the offset of this piece in the gathered text. It grows in the same
            // places where the text is appended in the first pass, which is what lets match
            // offsets be compared with it.
            const int textOffset = s.textCount;
            placeMatches(textOffset, length, s.x + width);
            if (device) {
                if (matchCount > 0) {
                    // Glyphs still waiting would otherwise be drawn after the highlight and over
                    // it. The flush keeps the drawing order, and the highlight still comes before
                    // its own word.
                    glyphRun->flush();
                    highlightMatches(textOffset, length, s.x + width, wordWidth / static_cast<float>(length));
                }
                // Blanks draw nothing but still count in the width, the text offset and the Find
                // text.
                if (!isBlankCell(bytes[0]))
                    drawWord(at, length, word, fixed, s.deviceX(s.x + width, devicePx, offsetX),
                             s.deviceY(s.y - s.font.ascent, devicePy, offsetY));
            }
            if (firstPass)
                appendFindText(bytes, length);
            s.textCount += length;
        }
        width += wordWidth;
        at += length;
    }
    // Ends the run here, so that underlines drawn next come after the text and no glyphs are left
    // waiting while the fonts are changed or cleared.
    glyphRun->flush();
    return width;
}

// Draws the word data[at, at + length) with its top left at (x, y): into the
// glyph run when the device draws through cairo and the word's glyphs are
// known (a fixed-pitch face's one byte after another), else as text.
void NWPrinting::drawWord(int at, int length, const ShapedText* word, bool fixed, int x, int y)
{
    PositionPrinterState& s = *state;
    BuiltPrinterFont* built = s.font.built;
    cairo_t* cairo = built && glyphRuns ? deviceCairo(*device) : nullptr;
    if (cairo) {
        if (fixed) {
            pieces.clear();
            bool composed = true;
            for (int k = 0; k < length && composed; k++) {
                const ShapedText& piece = built->shapeByte(cairo, static_cast<unsigned char>(data[at + k]));
                // A byte joins the composed word only if it is a single run on the baseline of the
                // letter M. A byte taken from a substitute face may sit on another baseline, and
                // then the word is shaped as a whole instead.
                composed = piece.drawable && piece.oneRun && piece.baseline == built->shapeByte(cairo, 'M').baseline;
                // The pointer stays good while further bytes are shaped, because the pieces are
                // allocated one by one and the cairo context does not change inside the loop.
                pieces.push_back(&piece);
            }
            if (composed) {
                glyphRun->addBytes(cairo, pieces.data(), length, x, y, s.colour);
                return;
            }
            word = &built->shapeWord(cairo, data + at, length);
        }
        if (word && word->drawable) {
            glyphRun->add(cairo, *word, x, y, s.colour);
            return;
        }
    }
    // The toolkit draws at once, so the glyphs gathered before this word have to go out first.
    glyphRun->flush();
    device->DrawText(bytesToWx(data + at, static_cast<size_t>(length)), x, y);
}

void NWPrinting::fillSolid(float left, float top, float width, float height, const wxColour& colour)
{
    if (!device)
        return;
    PositionPrinterState& s = *state;
    device->SetPen(*wxTRANSPARENT_PEN);
    device->SetBrush(wxBrush(colour));
    // A thin line keeps at least one device unit: 0.001 inch at 720 an inch is 0.72, which would
    // be cut to nothing.
    device->DrawRectangle(s.deviceX(left, devicePx, offsetX), s.deviceY(top, devicePy, offsetY),
                          std::max(1, static_cast<int>(width * devicePx)), std::max(1, static_cast<int>(height * devicePy)));
}

// Fills in copy mode, or combined with what is below (a logical AND of the
// colours, which for black, white and greys is cairo's multiply).
void NWPrinting::fillRectangle(float left, float top, float width, float height, int fillType, bool andMode)
{
    if (!device || !drawingOn)
        return;
    PositionPrinterState& s = *state;
    const float w = width * devicePx, h = height * devicePy;
    // Written as a positive test so that a NaN fails it too. The upper bound keeps the conversions
    // to int below in range.
    if (!(w >= 0 && h >= 0 && w < 1e7f && h < 1e7f))
        return;
    device->SetPen(*wxTRANSPARENT_PEN);
    s.pattern.selectFillBrush(*device, fillType);
    cairo_t* cairo = nullptr;
    if (andMode)
        if (wxGraphicsContext* context = device->GetGraphicsContext())
            cairo = static_cast<cairo_t*>(context->GetNativeContext());
    if (cairo)
        cairo_set_operator(cairo, CAIRO_OPERATOR_MULTIPLY);
    // The rectangle reaches one unit further left and up while its far edges stay in place: a left
    // of 100 with a width of 50 becomes 99 with 51, and both end at 150.
    device->DrawRectangle(s.deviceX(left, devicePx, offsetX) - 1, s.deviceY(top, devicePy, offsetY) - 1,
                          static_cast<int>(w) + 1, static_cast<int>(h) + 1);
    // Puts back cairo's normal operator; left on multiply, the text and fills that follow would be
    // blended with what lies beneath them.
    if (cairo)
        cairo_set_operator(cairo, CAIRO_OPERATOR_OVER);
}

void NWPrinting::drawCellDecorations(float left, float width, bool highlight, bool current, bool rule)
{
    if (!device || !drawingOn)
        return;
    PositionPrinterState& s = *state;
    // The cell is measured with the current font's descent: a box cell can
    // come before any text of the job, or after a change of font, has built
    // that font.
    s.font.buildPrinterFont(*device, devicePx, devicePy);
    const float thickness = s.font.height / 20;
    // Centres the line spacing on the font's height. With a baseline at 1.0, height 0.2, descent
    // 0.04 and spacing 0.3, the top is 1 - 0.16 - 0.05 - 0.005 = 0.785 and the bottom 1.085.
    const float top = s.y - (s.font.height - s.font.descent) - (s.lineSpacing - s.font.height) / 2 - thickness / 2;
    const float bottom = top + s.lineSpacing;
    // A highlight fills the cell and leaves out shading and box lines; the current match gets a
    // colour of its own.
    if (highlight) {
        fillSolid(left, top, width, s.lineSpacing, paletteColour(current ? 11 : 14));
        return;
    }
    const bool andMode = s.patternTransparency != 1;
    if (s.shadeActive)
        fillRectangle(left, top, width, s.lineSpacing, 2, andMode);
    if (s.boxTop)
        fillRectangle(left, top, width, thickness, 0, andMode);
    if (s.boxBottom)
        fillRectangle(left, bottom, width, thickness, 0, andMode);
    if (rule)
        fillRectangle(left + width - thickness, top, thickness, s.lineSpacing, 0, andMode);
}

// Draws a cell as wide as one line plus what is owed, and then owes the rest of the character.
// With a pitch of 0.1 and a height of 0.2 the first cell moves the cursor by 0.01 and owes 0.09; a
// second one directly after it is 0.1 wide. Text that follows instead takes the owed width into
// its decoration.
void NWPrinting::drawBoxCell(uint8_t byte)
{
    PositionPrinterState& s = *state;
    const float thickness = s.font.height / 20;
    const float width = thickness + s.pendingWidth;
    drawCellDecorations(s.x, width, false, false, byte == '|');
    s.pendingWidth = s.font.pitch - thickness;
    s.x += width;
}

// ---- justified spans ------------------------------------------------------------------

void NWPrinting::startJustifiedSpan()
{
    PositionPrinterState& s = *state;
    if (s.justification != JUSTIFY_RIGHT && s.justification != JUSTIFY_CENTRE)
        return;
    // The copy is the state at the span's start. The working state runs on with drawing off,
    // purely to find out how wide the span is.
    spanState = ZV_NEW PositionPrinterState(s);
    spanTextBytes = 0;
    drawingOn = false;
}

// Ends the span being measured: the saved state comes back, shifted so that
// the span ends where as many characters at the pitch would end (centred:
// half that), and the span is laid out again, drawn, up to stopPosition.
void NWPrinting::completeJustifiedSpan(int stopPosition)
{
    // Control bytes met during the replay call this again; the flag makes those calls do nothing,
    // so the replay does not start itself over.
    if (!spanState || replayingSpan)
        return;
    const int count = spanTextBytes;
    // Both figures are taken before the working state is deleted, since the saved one knows
    // nothing of the text that was measured.
    const float measured = state->x - spanState->x;
    ZV_DELETE(state);
    state = spanState;
    spanState = nullptr;
    PositionPrinterState& s = *state;
    // Ten characters at a pitch of 0.1 that measured 0.8 leave 0.2: right-aligned text moves by
    // all of it, centred text by 0.1.
    float offset = static_cast<float>(count) * s.font.pitch - measured;
    float owed = s.pendingWidth;
    if (s.justification == JUSTIFY_CENTRE) {
        offset /= 2;
        owed /= 2;
    }
    if (count == 0)
        owed = 0;
    // The width owed by a box cell before the span becomes part of the shift and is taken off the
    // pending width, so it is not used twice. Centred text leaves half of it pending.
    offset += owed;
    s.pendingWidth -= owed;
    // Text wider than its nominal width would otherwise start left of its cell.
    if ((s.boxActive || s.shadeActive) && offset < 0)
        offset = 0;
    if (std::isfinite(offset))
        s.x += offset;
    drawingOn = true;
    replayingSpan = true;
    spanOffset = offset;
    spanOwed = owed;
    // One call can return early at a new page, so the replay goes on until the stop is reached, an
    // error comes back or the data ends.
    while (s.parsePosition < stopPosition)
        if (layoutPage(stopPosition) != 0 || state->parsePosition >= dataLength)
            break;
    replayingSpan = false;
    // Set explicitly, because the loop can be left before the stop is reached.
    state->parsePosition = stopPosition;
    spanOffset = spanOwed = 0;
}

// ---- Find -------------------------------------------------------------------------------

void NWPrinting::appendFindText(const char* bytes, int length)
{
    gatheredText.append(bytes, static_cast<size_t>(length));
}

// A match takes the page, the baseline and the left edge of the piece that holds its first byte. A
// match at offset 12 in a word that starts at 10 gets the left edge of the word. This works
// without a device, which prepareFind depends on.
void NWPrinting::placeMatches(int textOffset, int length, float left)
{
    for (int k = 0; k < matchCount; k++) {
        FindMatch& match = matches[k];
        if (match.start >= textOffset && match.start < textOffset + length) {
            match.page = state->pageNumber;
            match.x = left;
            match.y = state->y;
        }
    }
}

// Highlights the part of a match that falls in this piece, so a match over several words is filled
// piece by piece. A match over offsets 8 to 12 and a word starting at 10 share 10 to 12: three
// average character widths from the word's left.
void NWPrinting::highlightMatches(int textOffset, int length, float left, float charWidth)
{
    for (int k = 0; k < matchCount; k++) {
        const FindMatch& match = matches[k];
        const int from = std::max(match.start, textOffset);
        const int to = std::min(match.start + match.length, textOffset + length);
        if (from < to)
            drawCellDecorations(left + static_cast<float>(from - textOffset) * charWidth,
                                static_cast<float>(to - from) * charWidth, true, k == currentMatch, false);
    }
}

// A null text keeps the present matches and only works out their places again. An empty text
// clears them.
void NWPrinting::prepareFind(const char* text, bool forward)
{
    if (text) {
        ZV_DELETE_ARRAY(matches);
        matches = nullptr;
        matchCount = 0;
        currentMatch = -1;
        const size_t length = strlen(text);
        if (length == 0)
            return;
        // The matches are counted first so that the array can be allocated at its exact size. The
        // search moves on by one byte, so overlapping matches count: aa is found twice in aaa.
        int found = 0;
        for (size_t at = 0; at + length <= gatheredText.size(); at++)
            if (strncasecmp(gatheredText.c_str() + at, text, length) == 0)
                found++;
        if (found == 0)
            return;
        matches = ZV_NEW_ARRAY(FindMatch, found);
        for (size_t at = 0; at + length <= gatheredText.size(); at++)
            if (strncasecmp(gatheredText.c_str() + at, text, length) == 0) {
                matches[matchCount].start = static_cast<int>(at);
                matches[matchCount].length = static_cast<int>(length);
                matchCount++;
            }
        currentMatch = forward ? 0 : matchCount - 1;
    }
    // The pages are laid out again to place every match.
    startLayoutPass();
    device = nullptr;
    while (state->parsePosition < dataLength)
        if (layoutPage(-1) != 0)
            break;
}

void NWPrinting::nextMatch(bool forward)
{
    if (matchCount == 0)
        return;
    // Adding matchCount - 1 steps back without going negative: from match 0 of 5, (0 + 4) % 5
    // gives 4.
    currentMatch = (currentMatch + (forward ? 1 : matchCount - 1)) % matchCount;
}

bool NWPrinting::currentMatchPosition(int* page, int* deviceX, int* deviceY)
{
    if (currentMatch < 0 || currentMatch >= matchCount)
        return false;
    // Uses the resolution of the last rendered device, and the printer's resolution where that is
    // not positive.
    return currentMatchPosition(page, devicePx > 0 ? devicePx : printerPx, devicePy > 0 ? devicePy : printerPy,
                                deviceX, deviceY);
}

// Gives the place measured from the page's corner, with no scroll offset taken off. The outputs
// are left untouched when there is no current match.
bool NWPrinting::currentMatchPosition(int* page, float px, float py, int* deviceX, int* deviceY)
{
    if (currentMatch < 0 || currentMatch >= matchCount)
        return false;
    const FindMatch& match = matches[currentMatch];
    *page = match.page;
    *deviceX = state->deviceX(match.x, px, 0);
    *deviceY = state->deviceY(match.y, py, 0);
    return true;
}

// ---- pages on a device -------------------------------------------------------------------

void NWPrinting::renderPage(wxDC& dc, bool isPreview, float dpx, float dpy, float ppx, float ppy, int ox, int oy,
                            int page)
{
    // Read by drawText, which places fixed-pitch characters one by one in a preview.
    previewing = isPreview;
    // After a page is drawn the state stands at the next one, so drawing the same page again
    // starts a new pass as well.
    if (page < state->pageNumber || state->parsePosition == 0)
        startLayoutPass();
    // The pages before the wanted one are laid out with no device, so that they move the state
    // forward without leaving a mark.
    device = nullptr;
    while (state->pageNumber < page && state->parsePosition < dataLength)
        if (layoutPage(-1) != 0)
            return;
    device = &dc;
    devicePx = dpx;
    devicePy = dpy;
    printerPx = ppx;
    printerPy = ppy;
    offsetX = ox;
    offsetY = oy;
    // The device font of a state belongs to one device, and so do the fonts
    // built there unless the caller draws every page on one device.
    state->font.fontToRebuild = true;
    if (!fontsKeptAcrossPages) {
        if (spanState)
            spanState->font.fontToRebuild = true;
        // This destroys the fonts that the state's built pointer may refer to, so the rebuild
        // flags are set before it. The saved span state is a copy with the same pointer and is
        // marked as well.
        fonts->clear();
    }
    if (screenImage) {
        wxImage image = screenImage->ConvertToImage();
        if (image.IsOk() && image.GetWidth() > 0) {
            // The image is 7 inches wide, with its height in proportion: 700 by 500 pixels at 720
            // an inch becomes 5040 by 3600.
            const int width = static_cast<int>(7 * dpx);
            const int height = static_cast<int>(7.0 * image.GetHeight() / image.GetWidth() * dpy);
            if (width > 0 && height > 0)
                dc.DrawBitmap(wxBitmap(image.Scale(width, height, wxIMAGE_QUALITY_HIGH)),
                              static_cast<int>(0.75f * dpx) - ox, static_cast<int>(0.75f * dpy) - oy);
        }
    } else {
        while (state->pageNumber == page && state->parsePosition < dataLength)
            if (layoutPage(-1) != 0)
                break;
    }
    // The device belongs to the caller and may be gone after this call, so neither it nor a font
    // built on it is kept.
    device = nullptr;
    state->font.fontToRebuild = true;
    state->font.built = nullptr;
}

namespace {

cairo_status_t appendToString(void* closure, const unsigned char* bytes, unsigned int length)
{
    // The surface calls this whenever it has output, so the string must outlive the surface.
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(bytes), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

int NWPrinting::renderPostScript(std::string* document, int firstPage, int lastPage)
{
    document->clear();
    PageGeometry paperSize;
    {
        // Run for the paper size alone, which the surface needs before a page is drawn.
        startLayoutPass();
        paperSize = state->geometry;
    }
    const double widthPoints = paperSize.pageWidth * 72.0, heightPoints = paperSize.pageHeight * 72.0;
    cairo_surface_t* surface = cairo_ps_surface_create_for_stream(appendToString, document, widthPoints, heightPoints);
    cairo_t* cairo = cairo_create(surface);
    // Makes one user unit a device pixel of 1/720 inch, so 720 units come out as 72 points.
    cairo_scale(cairo, 72.0 / POSTSCRIPT_PPI, 72.0 / POSTSCRIPT_PPI);
    // Every page is drawn through this context: a font is built once.
    fonts->clear();
    fontsKeptAcrossPages = true;
    for (int page = firstPage; page <= lastPage; page++) {
        wxGraphicsContext* context = wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cairo);
        {
            // The device context takes over the graphics context and ends with this block, before
            // the page is shown, so its drawing belongs to this page.
            wxGCDC dc(context);
            renderPage(dc, false, POSTSCRIPT_PPI, POSTSCRIPT_PPI, POSTSCRIPT_PPI, POSTSCRIPT_PPI, 0, 0, page);
        }
        cairo_show_page(cairo);
    }
    fontsKeptAcrossPages = false;
    state->font.built = nullptr;
    // The kept shapes are matched to a context by its address, and a later context could be given
    // the same one. They are dropped before this one is destroyed.
    fonts->clear();
    cairo_destroy(cairo);
    // Finishing writes out what is left of the document through the callback, so the status is
    // read after it.
    cairo_surface_finish(surface);
    const cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    return status == CAIRO_STATUS_SUCCESS ? 0 : ERR_PRINTER_SETTINGS;
}

// Sends a PostScript document to the chosen printer, once per copy.
static int sendPostScript(const char* printerName, const char* documentName, const std::string& document, int copies)
{
    OsRawPrinter* printer = osOpenRawPrinter(printerName);
    if (!printer)
        return ERR_PRINTER_SETTINGS;
    int result = 0;
    // A copy count below one still prints once, and the first failure ends the loop.
    for (int copy = 0; copy < std::max(1, copies) && result == 0; copy++) {
        if (osStartPrintDocument(printer, documentName, "application/postscript") != 0 ||
            osWriteRawPrinter(printer, document.data(), static_cast<int>(document.size())) != 0 ||
            osEndRawDocument(printer) != 0)
            result = ERR_PRINTER_SETTINGS;
    }
    // The printer is closed after a failure too; its own error counts only when nothing failed
    // before it.
    if (osCloseRawPrinter(printer) != 0 && result == 0)
        result = ERR_PRINTER_SETTINGS;
    return result;
}

int NWPrinting::outputPages()
{
    if (pageCount < 1)
        return 0;
    std::string document;
    // The document is complete in memory before the printer is opened, so a page that fails to
    // render sends nothing. It is rendered once, however many copies follow.
    if (renderPostScript(&document, 1, pageCount) != 0)
        return ERR_PRINTER_SETTINGS;
    return sendPostScript(wxToBytes(settings->GetPrinterName()).c_str(), getDocumentName(), document,
                          settings->GetNoCopies());
}

// Prints a single copy, whatever number the job's settings hold. A page outside the job returns 0
// and prints nothing.
int NWPrinting::printPage(int page)
{
    if (page < 1 || page > pageCount)
        return 0;
    std::string document;
    if (renderPostScript(&document, page, page) != 0)
        return ERR_PRINTER_SETTINGS;
    return sendPostScript(wxToBytes(settings->GetPrinterName()).c_str(), getDocumentName(), document, 1);
}
