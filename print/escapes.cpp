// escapes.cpp - what follows an ESC byte in native printing: the runtime's
// mark-up words (a lower-case word, some with an argument in single
// quotes), the single-character codes of dot-matrix printers, and the
// parameterised PCL sequences (ESC, a group character, a group letter,
// then values each ended by a letter; a lower-case letter continues the
// sequence, an upper-case letter or "@" ends it).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <wx/bitmap.h>
#include <wx/cmndata.h>
#include <wx/dc.h>
#include <wx/image.h>

#include "core/errors.h"
#include "core/logger.h"
#include "core/zvalloc.h"
#include "link/fieldsconfig.h"
#include "print/nwprinting.h"
#include "screen/pictures.h"

namespace {

// A value of the data: an optional "-", digits, an optional "." and digits.
// Anything else ends it; a value that begins with another byte is 0.
double parseEscapeNumber(const char* text, int length)
{
    // "-12.5" builds 12 from the digits, adds 5 * 0.1 after the point and negates the sum to
    // -12.5. An empty value gives 0.
    int at = 0;
    bool negative = false;
    if (at < length && text[at] == '-') {
        negative = true;
        at++;
    }
    double value = 0;
    while (at < length && isdigit(static_cast<unsigned char>(text[at])))
        value = value * 10 + (text[at++] - '0');
    if (at < length && text[at] == '.') {
        at++;
        double scale = 0.1;
        while (at < length && isdigit(static_cast<unsigned char>(text[at]))) {
            value += (text[at++] - '0') * scale;
            scale /= 10;
        }
    }
    return negative ? -value : value;
}

// A cursor move's value: a leading "+" or "-" makes it relative.
double parseEscapeOffset(const char* text, int length, bool* relative)
{
    *relative = length > 0 && (text[0] == '+' || text[0] == '-');
    // Only the "+" is taken off here, since parseEscapeNumber reads it as the end of the number. A
    // "-" stays in the text and gives the value its sign, so every negative value is also
    // relative.
    if (length > 0 && text[0] == '+')
        return parseEscapeNumber(text + 1, length - 1);
    return parseEscapeNumber(text, length);
}

// A value as an int, held to what an int carries.
int wholeValue(double value)
{
    // Written as a negated test so that a NaN, which fails every comparison, comes in here too and
    // gives 0. The limits matter because converting a double beyond the range of int is undefined.
    // Within them the fraction is dropped: 3.9 gives 3 and -3.9 gives -3.
    if (!(value > -2e9))
        return value < 0 ? -2000000000 : 0;
    if (value > 2e9)
        return 2000000000;
    return static_cast<int>(value);
}

bool switchedOn(uint8_t n)
{
    // Programs may send the argument as a byte or as a digit, so both 0 and '0' mean off; any
    // other byte means on.
    return n != 0 && n != '0';
}

// The paper of a page-size code; 0 for a code without one.
int paperOfPageSizeCode(int code)
{
    switch (code) {
    case 1: return wxPAPER_EXECUTIVE;
    case 2: return wxPAPER_LETTER;
    case 3: return wxPAPER_LEGAL;
    case 6: return wxPAPER_TABLOID;   // 11 x 17 in
    case 26: return wxPAPER_A4;
    case 27: return wxPAPER_A3;
    case 80: return wxPAPER_ENV_MONARCH;
    case 81: return wxPAPER_ENV_10;
    case 90: return wxPAPER_ENV_DL;
    case 91: return wxPAPER_ENV_C5;
    case 100: return wxPAPER_ENV_B5;
    // The caller takes 0 as no request, so an unlisted code leaves the paper as it is.
    default: return 0;
    }
}

enum MarkupWord : int {
    WORD_FONT, WORD_VERTICALS, WORD_BOXTOP, WORD_BOXBOTTOM, WORD_BOX, WORD_END_BOX, WORD_SHADE, WORD_END_SHADE,
    WORD_LEFT, WORD_RIGHT, WORD_CENTRE, WORD_COLOUR, WORD_TRAY, WORD_MEDIA, WORD_PICTURE, WORD_POSITION,
};

// In the order they are tried: a word that begins another comes after it.
const struct {
    // A text that ends in a single quote takes an argument, which runs to the next single quote in
    // the data.
    const char* text;
    MarkupWord word;
} MARKUP_WORDS[] = {
    {"font='", WORD_FONT}, {"begin_verticals", WORD_VERTICALS}, {"begin_boxtop", WORD_BOXTOP},
    {"begin_boxbottom", WORD_BOXBOTTOM}, {"begin_box", WORD_BOX}, {"end_box", WORD_END_BOX},
    {"begin_shade", WORD_SHADE}, {"end_shade", WORD_END_SHADE}, {"left_justify", WORD_LEFT},
    {"right_justify", WORD_RIGHT}, {"center", WORD_CENTRE}, {"color='", WORD_COLOUR}, {"tray='", WORD_TRAY},
    {"media='", WORD_MEDIA}, {"picture='", WORD_PICTURE}, {"position='", WORD_POSITION},
};

bool endsSequence(uint8_t letter)
{
    return isupper(letter) || letter == '@';
}

}  // namespace

// Mark-up words are tried before single codes because some begin with a letter that is also a
// code. Were 'p' handled first, "picture='" would lose its first two bytes as a code with its
// argument. What is neither a word nor a known code goes to parseEscapeSequence. The result is 0
// or an error number.
int NWPrinting::interpretEscape(int escapePosition)
{
    bool matched = false;
    int result = interpretMarkupWord(escapePosition, &matched);
    if (!matched) {
        PositionPrinterState& s = *state;
        const int at = escapePosition + 1;
        // An ESC that is the last byte has no code to read; parseEscapeSequence then moves to the
        // end of the data and reports it as unsupported.
        if (at >= dataLength)
            return parseEscapeSequence(escapePosition);
        const uint8_t code = static_cast<uint8_t>(data[at]);
        // The codes in this string are followed by one argument byte. The test for 0 is needed
        // because strchr also finds the string's terminator.
        const bool hasArgument = strchr("-SprW_kx", code) != nullptr && code != 0;
        // An argument cut off by the end of the data counts as 0, which switches off for the codes
        // that switch.
        const uint8_t n = hasArgument && at + 1 < dataLength ? static_cast<uint8_t>(data[at + 1]) : 0;
        bool handled = true;
        switch (code) {
        case 14: s.font.setCondensedAndWide(false, true); break;
        case 15: s.font.setCondensedAndWide(true, false); break;
        case '-': s.font.underline = switchedOn(n); break;
        case '0':
        case '2':
            // Lengths are in inches, so these are 8 and 6 lines to the inch, and the font height
            // follows the spacing.
            s.lineSpacing = code == '0' ? 1.0f / 8 : 1.0f / 6;
            s.font.setHeight(s.lineSpacing);
            break;
        case '4': s.font.setItalic(true); break;
        case '5': s.font.setItalic(false); break;
        case '9':
        case '=':
        case 'T':
        case 'S':
        case 'p':
        // These codes have no effect, but they count as handled so that neither they nor the
        // argument byte of 'S', 'p' and 'r' is read as anything else.
        case 'r': break;
        case '@': s.resetPrinterState(); break;
        case 'E': s.font.setBold(true); break;
        case 'F': s.font.setBold(false); break;
        case 'G':
            requestOneShot(ONE_SHOT_QUALITY, wxPRINT_QUALITY_HIGH);
            s.font.setDoubleStrike(true);
            break;
        case 'H':
            requestOneShot(ONE_SHOT_QUALITY, wxPRINT_QUALITY_DRAFT);
            s.font.setDoubleStrike(false);
            break;
        case 'M': s.font.setPitch(1.0f / 12); break;
        case 'P': s.font.setPitch(1.0f / 10); break;
        case 'g': s.font.setPitch(1.0f / 15); break;
        // The present condensed setting is passed back in, so only the width changes.
        case 'W': s.font.setCondensedAndWide(s.font.condensed, switchedOn(n)); break;
        case '_': s.font.overline = switchedOn(n); break;
        case 'k': s.font.setTypefaceNumber(n); break;
        case 'x': s.font.setDoubleStrike(switchedOn(n)); break;
        default: handled = false; break;
        }
        if (handled)
            state->parsePosition = hasArgument && at + 1 < dataLength ? at + 2 : at + 1;
        else
            result = parseEscapeSequence(escapePosition);
    }
    // The skips come last, when parsePosition stands behind the complete sequence that asked for
    // them. After an error they are not served.
    if (result == 0)
        serveSkips();
    return result;
}

// Bytes a sequence said follow it: to the next ESC "E", font header bytes,
// character bytes; never past the end of the data.
void NWPrinting::serveSkips()
{
    PositionPrinterState& s = *state;
    if (s.skipToReset) {
        // An ESC "E" at 40 and 41 makes parsing go on at 42, so the pair itself is passed over and
        // does not switch bold on. Without such a pair the rest of the data is skipped. Looking
        // only while at + 1 is inside the data keeps the second byte readable.
        int at = s.parsePosition;
        while (at + 1 < dataLength && !(data[at] == 27 && data[at + 1] == 'E'))
            at++;
        s.parsePosition = at + 1 < dataLength ? at + 2 : dataLength;
        s.skipToReset = false;
    }
    // A negative count skips nothing and one larger than the rest is cut to it: 100 with 30 bytes
    // left skips 30. Each count is cleared once served, or the next escape would skip again.
    for (int* skip : {&s.fontHeaderSkip, &s.characterSkip}) {
        const int remaining = dataLength - s.parsePosition;
        s.parsePosition += *skip < 0 ? 0 : (*skip > remaining ? remaining : *skip);
        *skip = 0;
    }
}

// A result of 0 alone does not tell whether a word was found; matched does. It is set before the
// argument is checked, so a known word with a bad argument ends in its error and is not tried
// again as a printer code.
int NWPrinting::interpretMarkupWord(int escapePosition, bool* matched)
{
    PositionPrinterState* s = state;
    const int at = escapePosition + 1;
    const int remaining = dataLength - at;
    *matched = false;
    for (const auto& entry : MARKUP_WORDS) {
        const int length = static_cast<int>(strlen(entry.text));
        // The length is compared first so that memcmp does not read beyond the data.
        if (length > remaining || memcmp(data + at, entry.text, static_cast<size_t>(length)) != 0)
            continue;
        *matched = true;
        // Words that move the cursor, or change justification, boxes or shading, first finish the
        // justified span that ends at this ESC. Font, colour, tray and media do not, so they may
        // stand inside a span.
        switch (entry.word) {
        case WORD_VERTICALS:
        case WORD_BOXTOP:
        case WORD_BOXBOTTOM:
        case WORD_BOX:
        case WORD_END_BOX:
        case WORD_SHADE:
        case WORD_END_SHADE:
        case WORD_LEFT:
        case WORD_RIGHT:
        case WORD_CENTRE:
        case WORD_PICTURE:
        case WORD_POSITION:
            completeJustifiedSpan(escapePosition);
            // The pointer is fetched again after the call, and parsePosition is set only below, so
            // that the word acts on the state that is current once the span is done.
            s = state;
            break;
        default: break;
        }
        s->parsePosition = at + length;
        const char* argument = nullptr;
        int argumentLength = 0;
        // With the ESC at 0, "tray='2'" has its word at 1 to 6, so parsePosition becomes 7. The
        // argument is the one byte there, the closing quote is at 8, and parsing goes on at 9.
        if (entry.text[length - 1] == '\'') {
            const char* close = static_cast<const char*>(
                memchr(data + s->parsePosition, '\'', static_cast<size_t>(dataLength - s->parsePosition)));
            if (!close)
                return ERR_PRINTER_SETTINGS;
            argument = data + s->parsePosition;
            argumentLength = static_cast<int>(close - argument);
            s->parsePosition += argumentLength + 1;
        }
        switch (entry.word) {
        case WORD_FONT: {
            // The argument is a slice of the data without a terminator, hence the copy.
            std::string face(argument, static_cast<size_t>(argumentLength));
            s->font.setTypeface(-1, wxFONTFAMILY_DEFAULT, face.c_str());
            s->font.setTypefaceNumber(-1);
            break;
        }
        // The four begin words set the same three flags, so a later one replaces an earlier one
        // without an end_box between them. Active with neither top nor bottom leaves only the
        // verticals.
        case WORD_VERTICALS: s->boxTop = false, s->boxBottom = false, s->boxActive = true; break;
        case WORD_BOXTOP: s->boxTop = true, s->boxBottom = false, s->boxActive = true; break;
        case WORD_BOXBOTTOM: s->boxTop = false, s->boxBottom = true, s->boxActive = true; break;
        case WORD_BOX: s->boxTop = true, s->boxBottom = true, s->boxActive = true; break;
        case WORD_END_BOX: s->boxTop = false, s->boxBottom = false, s->boxActive = false; break;
        case WORD_SHADE: s->shadeActive = true; break;
        case WORD_END_SHADE: s->shadeActive = false; break;
        case WORD_LEFT: s->justification = JUSTIFY_LEFT; break;
        case WORD_RIGHT: s->justification = JUSTIFY_RIGHT; break;
        case WORD_CENTRE: s->justification = JUSTIFY_CENTRE; break;
        case WORD_COLOUR: {
            // Exactly "#" and six digits, with A to F in upper case only: "#ff8000" is refused.
            bool valid = argumentLength == 7 && argument[0] == '#';
            for (int k = 1; valid && k < 7; k++)
                valid = isdigit(static_cast<unsigned char>(argument[k])) || (argument[k] >= 'A' && argument[k] <= 'F');
            if (!valid)
                return ERR_MARKUP_COLOUR;
            // "#FF8000" gives red 255, green 128 and blue 0; the casts keep the low byte of each
            // shift.
            const unsigned long rgb = strtoul(std::string(argument + 1, 6).c_str(), nullptr, 16);
            s->colour = wxColour(static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                                 static_cast<unsigned char>(rgb));
            break;
        }
        // The number is passed on as it stands, while the tray sequence in dispatchEscapeParameter
        // goes through a table.
        case WORD_TRAY: requestOneShot(ONE_SHOT_TRAY, wholeValue(parseEscapeNumber(argument, argumentLength))); break;
        case WORD_MEDIA: requestOneShot(ONE_SHOT_MEDIA, wholeValue(parseEscapeNumber(argument, argumentLength))); break;
        case WORD_PICTURE:
            if (int error = drawPicture(argument, argumentLength))
                return error;
            break;
        case WORD_POSITION: {
            // "+0.5,2" moves x by half an inch and sets the vertical position to 2. Without a
            // comma y stays. An empty part before the comma is not relative and reads as 0, so
            // ",2" also sets x to 0; "+0,2" leaves x alone.
            const char* comma = static_cast<const char*>(memchr(argument, ',', static_cast<size_t>(argumentLength)));
            const int xLength = comma ? static_cast<int>(comma - argument) : argumentLength;
            bool relative = false;
            const double vx = parseEscapeOffset(argument, xLength, &relative);
            if (relative)
                s->x += static_cast<float>(vx);
            else
                s->setHorizontalPosition(static_cast<float>(vx));
            if (comma) {
                const double vy = parseEscapeOffset(comma + 1, argumentLength - xLength - 1, &relative);
                if (relative)
                    s->y += static_cast<float>(vy);
                else
                    s->setVerticalPosition(static_cast<float>(vy));
            }
            s->pendingWidth = 0;
            break;
        }
        }
        return 0;
    }
    return 0;
}

// The picture is rendered at its size in the printer's pixels, then drawn
// at the device's, so a preview shows it where and as large as the printer
// prints it. The cursor stays.
int NWPrinting::drawPicture(const char* argument, int length)
{
    std::string text(argument, static_cast<size_t>(length));
    // The argument is width, height and name, split at the first two commas only, so the name may
    // hold commas itself. For "2,1.5,name" the picture is 2 inches wide and 1.5 high.
    const size_t first = text.find(',');
    const size_t second = first == std::string::npos ? first : text.find(',', first + 1);
    if (second == std::string::npos)
        return ERR_MARKUP_PICTURE;
    const double width = parseEscapeNumber(text.c_str(), static_cast<int>(first));
    const double height = parseEscapeNumber(text.c_str() + first + 1, static_cast<int>(second - first - 1));
    PositionPrinterState& s = *state;
    // Set before the early return below, so passes that neither check nor draw also count the page
    // as used.
    s.pageHasContent = true;
    const bool drawn = device && drawingOn;
    // The layout pass checks the picture once; drawing loads it again.
    if (!drawn && !firstPass)
        return 0;
    PictureSpec* picture = loadPicture(text.c_str() + second + 1, false);
    if (!picture)
        return ERR_MARKUP_PICTURE;
    // Without a printer resolution the device's serves for both sizes, and no rescaling is needed.
    // A width of 2 inches with 600 printer and 100 preview pixels to the inch is rendered 1200
    // wide and scaled to 200.
    const int printerWidth = wholeValue(width * (printerPx > 0 ? printerPx : devicePx));
    const int printerHeight = wholeValue(height * (printerPy > 0 ? printerPy : devicePy));
    const int deviceWidth = wholeValue(width * devicePx), deviceHeight = wholeValue(height * devicePy);
    // The upper limit bounds the memory of the rendered image. A picture with a size of 0 or less,
    // or one above the limit, is left out without an error.
    if (drawn && printerWidth > 0 && printerHeight > 0 && deviceWidth > 0 && deviceHeight > 0 &&
        printerWidth <= 20000 && printerHeight <= 20000) {
        wxImage image = picture->makeImage(wxSize(printerWidth, printerHeight));
        if (deviceWidth != printerWidth || deviceHeight != printerHeight)
            image.Rescale(deviceWidth, deviceHeight, wxIMAGE_QUALITY_HIGH);
        device->DrawBitmap(wxBitmap(image), s.deviceX(s.x, devicePx, offsetX), s.deviceY(s.y, devicePy, offsetY));
    }
    // The layout pass comes through here too, so the picture loaded for its check is also freed.
    ZV_DELETE(picture);
    return 0;
}

// For "&l1o6D" the group is '&' and its letter 'l'. The loop then dispatches O with 1 and, as the
// lower-case "o" continues the sequence, D with 6. The upper-case "D" ends it.
int NWPrinting::parseEscapeSequence(int escapePosition)
{
    int at = escapePosition + 1;
    char group = 0, groupLetter = 0;
    if (at < dataLength)
        group = data[at++];
    // A "(" directly before a digit has no group letter: "(8U" is dispatched with letter 0,
    // "(s10H" with 's'. Other groups, such as '%', go straight to their value.
    const bool lettered = group == '&' || group == ')' || group == '*' ||
                          (group == '(' && !(at < dataLength && isdigit(static_cast<unsigned char>(data[at]))));
    if (lettered && at < dataLength)
        groupLetter = static_cast<char>(tolower(static_cast<unsigned char>(data[at++])));
    bool ends = false;
    // Looks ahead for an ending letter before anything is dispatched, so a sequence cut off by the
    // end of the data has no partial effect.
    for (int k = at; k < dataLength && !ends; k++)
        ends = endsSequence(static_cast<uint8_t>(data[k]));
    if (!ends) {
        state->parsePosition = dataLength;
        return ERR_ESCAPE_UNSUPPORTED;
    }
    // Cursor moves lay out a justified span in progress before they move.
    if ((group == '&' && groupLetter == 'a') || (group == '*' && groupLetter == 'p')) {
        // The state is read through the member afterwards, not through a reference taken before
        // this call.
        completeJustifiedSpan(escapePosition);
    }
    for (;;) {
        int letterAt = at;
        // The value is all that stands before the next letter or "@"; it may be empty, which reads
        // as 0.
        while (letterAt < dataLength && !isalpha(static_cast<unsigned char>(data[letterAt])) && data[letterAt] != '@')
            letterAt++;
        if (letterAt >= dataLength) {
            state->parsePosition = dataLength;
            return ERR_ESCAPE_UNSUPPORTED;
        }
        const uint8_t letter = static_cast<uint8_t>(data[letterAt]);
        bool relative = false;
        const double value = parseEscapeOffset(data + at, letterAt - at, &relative);
        // Set before the dispatch because logEscape takes it as the place of this value, and so
        // that an error leaves parsing behind the value that caused it.
        state->parsePosition = letterAt + 1;
        // The letter goes in as upper case, so a value has the same meaning whether it continues
        // the sequence or ends it.
        if (int error = dispatchEscapeParameter(group, groupLetter, static_cast<char>(toupper(letter)),
                                                static_cast<float>(value), relative, data + at, letterAt - at))
            return error;
        at = letterAt + 1;
        if (endsSequence(letter))
            return 0;
    }
}

void NWPrinting::logEscape(const char* format, char group, char groupLetter, char letter, const char* valueText,
                           int valueLength)
{
    const int escapeAt = state->parsePosition;
    // The same data can be parsed more than once, so only the first pass logs, and only beyond the
    // furthest place logged. After an entry at 120, a value ending at 120 or before stays silent.
    if (!firstPass || escapeAt <= loggedUpTo)
        return;
    loggedUpTo = escapeAt;
    char text[96];
    // The value has no terminator, so its length is given, cut to 60 bytes to fit the buffer. A
    // value of 2 in "&l2L" is shown as "\E&l2L".
    snprintf(text, sizeof text, "\\E%c%s%.*s%c", group ? group : ' ', groupLetter ? std::string(1, groupLetter).c_str() : "",
             valueLength > 60 ? 60 : valueLength, valueText, letter);
    logMessage(8, format, text);
}

int NWPrinting::escapeIgnored(char group, char groupLetter, char letter, const char* valueText, int valueLength)
{
    logEscape("Escape sequence ignored: %s", group, groupLetter, letter, valueText, valueLength);
    // Success, so the remaining values of the sequence are still carried out.
    return 0;
}

int NWPrinting::escapeNotSupported(char group, char groupLetter, char letter, const char* valueText, int valueLength)
{
    logEscape("Escape sequence not supported: %s", group, groupLetter, letter, valueText, valueLength);
    // The setting suppresses only the error; the sequence is logged either way.
    return Clientfieldsconfig.suppressEscapeError ? 0 : ERR_ESCAPE_UNSUPPORTED;
}

int NWPrinting::dispatchEscapeParameter(char group, char groupLetter, char letter, float v, bool relative,
                                        const char* valueText, int valueLength)
{
    PositionPrinterState& s = *state;
    // Codes and counts use the truncated value, measures use v with its fraction.
    const int whole = wholeValue(v);
    auto ignored = [&] { return escapeIgnored(group, groupLetter, letter, valueText, valueLength); };
    auto notSupported = [&] { return escapeNotSupported(group, groupLetter, letter, valueText, valueLength); };
    // Only cursor moves look at relative; for the other parameters a sign is just part of the
    // value.
    auto moveX = [&](float inches) { s.x = relative ? s.x + inches : inches; };
    // The three characters share one int so that a single switch can tell them apart: '&', 'l',
    // 'O' give 0x266C4F. The casts keep a byte above 127 from spreading its sign over the others.
    const int key = (static_cast<uint8_t>(group) << 16) | (static_cast<uint8_t>(groupLetter) << 8) | static_cast<uint8_t>(letter);
#define ESCAPE_KEY(g, gl, l) ((static_cast<uint8_t>(g) << 16) | (static_cast<uint8_t>(gl) << 8) | static_cast<uint8_t>(l))
    switch (key) {
    case ESCAPE_KEY('%', 0, 'X'):
        if (whole != -12345)
            return ERR_ESCAPE_JOB_LANGUAGE;
        // Only noted here; serveSkips does the skipping once the sequence has ended.
        s.skipToReset = true;
        return 0;
    // Columns of the current pitch: 10 at a pitch of 0.1 is 1 inch.
    case ESCAPE_KEY('&', 'a', 'C'): moveX(v * s.font.pitch); return 0;
    case ESCAPE_KEY('&', 'a', 'H'): moveX(v / 720); return 0;
    case ESCAPE_KEY('&', 'a', 'L'):
        s.geometry.leftMargin = v * s.font.advance(device, devicePx, devicePy);
        // A cursor left of the new margin is brought to it; one already to the right stays.
        if (s.x < s.geometry.leftMargin)
            s.x = s.geometry.leftMargin;
        return 0;
    case ESCAPE_KEY('&', 'a', 'M'): s.geometry.rightMargin = v * s.font.advance(device, devicePx, devicePy); return 0;
    // An absolute row counts from the first baseline, so at 6 lines to the inch 3 lies half an
    // inch below it, while "+3" goes half an inch down from the cursor. V counts from the top
    // margin instead.
    case ESCAPE_KEY('&', 'a', 'R'): s.y = relative ? s.y + v * s.lineSpacing : s.firstBaseline() + v * s.lineSpacing; return 0;
    case ESCAPE_KEY('&', 'a', 'V'): s.y = relative ? s.y + v / 720 : s.geometry.topMargin + v / 720; return 0;
    case ESCAPE_KEY('&', 'd', '@'):
    case ESCAPE_KEY('&', 'd', 'O'):
    case ESCAPE_KEY('&', 'd', 'T'): return ignored();
    case ESCAPE_KEY('&', 'f', 'S'):
        if (whole == 0)
            s.pushPosition();
        else if (whole == 1)
            s.popPosition();
        return 0;
    case ESCAPE_KEY('&', 'k', 'G'): s.lineTermination = whole; return 0;
    // The value counts 1/120 inch: 12 gives 0.1 inch.
    case ESCAPE_KEY('&', 'k', 'H'):
        // A motion index of 0 or less would stop the cursor or run it backwards.
        if (v > 0)
            s.font.setMotionIndex(v / 120);
        return 0;
    case ESCAPE_KEY('&', 'k', 'S'):
        if (whole == 0)
            s.font.setPitch(0.1f);
        else if (whole == 2)
            s.font.setPitch(0.06f);
        else if (whole == 4)
            s.font.setPitch(1.0f / 12);
        return 0;
    case ESCAPE_KEY('&', 'l', 'A'):
        if (int paperId = paperOfPageSizeCode(whole))
            requestOneShot(ONE_SHOT_PAPER, paperId);
        return 0;
    case ESCAPE_KEY('&', 'l', 'C'):
        if (v > 0)
            s.lineSpacing = v / 48;
        return 0;
    // Lines to the inch, so 6 gives 1/6. A 0 would divide by zero, and is passed over.
    case ESCAPE_KEY('&', 'l', 'D'):
        if (v > 0)
            s.lineSpacing = 1 / v;
        return 0;
    // Worked out with the spacing of this moment; a later change of spacing does not move the
    // margin.
    case ESCAPE_KEY('&', 'l', 'E'): s.geometry.topMargin = v * s.lineSpacing; return 0;
    case ESCAPE_KEY('&', 'l', 'F'):
    case ESCAPE_KEY('&', 'l', 'P'):
        s.perforationSkip = v != 0;
        if (s.perforationSkip) {
            // With 10.5 inches below the top margin, 60 lines at 1/6 inch take 10 and leave a
            // bottom margin of 0.5. A longer text is held to h, so the margin does not go below 0.
            // Top margin and spacing must be set before this. A value of 0 leaves the bottom
            // margin unchanged.
            const float h = s.geometry.logicalPageHeight() - s.geometry.topMargin;
            s.geometry.bottomMargin = h - std::min(h, v * s.lineSpacing);
        }
        return 0;
    case ESCAPE_KEY('&', 'l', 'H'): {
        const int trays[] = {0, 2, 4, 0, 1, 0, 0, 7};
        // The range is tested before the table is read, and a 0 in the table means no request: 1
        // asks for tray 2, 3 for none.
        if (whole >= 1 && whole <= 7 && trays[whole])
            requestOneShot(ONE_SHOT_TRAY, trays[whole]);
        return 0;
    }
    case ESCAPE_KEY('&', 'l', 'L'):
    case ESCAPE_KEY('&', 'l', 'M'):
    case ESCAPE_KEY('&', 'l', 'X'): return ignored();
    case ESCAPE_KEY('&', 'l', 'O'):
        if (whole == 0 || whole == 1)
            requestOneShot(ONE_SHOT_ORIENTATION, whole == 1 ? wxLANDSCAPE : wxPORTRAIT);
        return 0;
    case ESCAPE_KEY('&', 'l', 'U'): s.geometry.horizontalRegistration = v / 720; return 0;
    case ESCAPE_KEY('&', 'l', 'Z'): s.geometry.verticalRegistration = v / 720; return 0;
    case ESCAPE_KEY('&', 'u', 'D'):
        // Both moves of the '*', 'p' group divide by these units, so they must stay above 0. With
        // 600, a move of 300 is half an inch.
        if (v > 0)
            s.horizontalUnits = s.verticalUnits = v;
        return 0;
    case ESCAPE_KEY('(', 0, 'U'): return ignored();
    case ESCAPE_KEY('(', 's', 'B'): s.font.setStrokeWeight(whole); return 0;
    case ESCAPE_KEY('(', 's', 'H'):
        if (v > 0)
            s.font.setPitch(1 / v);
        return 0;
    case ESCAPE_KEY('(', 's', 'P'): return ignored();
    case ESCAPE_KEY('(', 's', 'S'):
        if (whole == 0 || whole == 1) {
            s.font.setItalic(whole == 1);
            s.font.setCondensedAndWide(false, false);
        } else if (whole == 4 || whole == 5) {
            // Condensed styles keep the double width, while 0 and 1 above clear both. Other values
            // leave the font alone.
            s.font.setItalic(whole == 5);
            s.font.setCondensedAndWide(true, s.font.doubleWidth);
        }
        return 0;
    case ESCAPE_KEY('(', 's', 'T'): s.font.setTypefaceNumber(whole); return 0;
    // Points to inches: 12 gives 1/6.
    case ESCAPE_KEY('(', 's', 'V'): s.font.setHeight(v / 72); return 0;
    // That many bytes after the sequence are data, not text to print; serveSkips passes over them.
    case ESCAPE_KEY('(', 's', 'W'): s.characterSkip = whole; return 0;
    case ESCAPE_KEY(')', 's', 'W'): s.fontHeaderSkip = whole; return 0;
    case ESCAPE_KEY('*', 'b', 'M'): return ignored();
    case ESCAPE_KEY('*', 'c', 'G'): s.pattern.number = whole; return 0;
    case ESCAPE_KEY('*', 'c', 'H'): s.rectangleWidth = v / 720; return 0;
    case ESCAPE_KEY('*', 'c', 'V'): s.rectangleHeight = v / 720; return 0;
    case ESCAPE_KEY('*', 'c', 'P'):
        s.pageHasContent = true;
        // Uses the size last set by H and V, which therefore come first; the size stays for the
        // next rectangle.
        fillRectangle(s.x, s.y, s.rectangleWidth, s.rectangleHeight, whole, s.patternTransparency != 1);
        return 0;
    case ESCAPE_KEY('*', 'c', 'T'):
    case ESCAPE_KEY('*', 'c', 'X'):
    case ESCAPE_KEY('*', 'c', 'Y'): return ignored();
    case ESCAPE_KEY('*', 'p', 'X'): moveX(v / s.horizontalUnits); return 0;
    case ESCAPE_KEY('*', 'p', 'Y'):
        // An absolute y is measured from the top margin, whereas an absolute x in moveX has no
        // margin added.
        s.y = relative ? s.y + v / s.verticalUnits : s.geometry.topMargin + v / s.verticalUnits;
        return 0;
    case ESCAPE_KEY('*', 'p', 'R'):
    case ESCAPE_KEY('*', 'r', 'F'): return ignored();
    case ESCAPE_KEY('*', 't', 'R'): s.horizontalRaster = s.verticalRaster = v; return 0;
    case ESCAPE_KEY('*', 'v', 'N'): s.sourceTransparency = whole; return 0;
    case ESCAPE_KEY('*', 'v', 'O'): s.patternTransparency = whole; return 0;
    case ESCAPE_KEY('*', 'v', 'T'): s.pattern.type = whole; return 0;
    default: return notSupported();
    }
#undef ESCAPE_KEY
}
