// pagestate.h - what printer data can change about a page while a native
// print job interprets it: the page geometry, the cursor, the font as a PCL
// or dot-matrix printer selects it, the fill pattern, line spacing, line
// termination, justification, box and shade modes, pending skips and the
// stack of saved positions.
//
// Positions are inches (floats), so one state drives a printer page of any
// resolution and a preview canvas alike; device pixels are computed only
// when something is drawn. x is measured from the logical page's left edge,
// y from the paper's top edge, y being the baseline of the current line.
#pragma once

#include <cstdint>
#include <wx/colour.h>

class BuiltPrinterFont;
class PrinterFontCache;
class wxBrush;
class wxDC;
class wxFont;

// A typeface number and the toolkit family and face it selects.
struct TypefaceEntry {
    int typeface = 0;
    int family = 0;            // wxFONTFAMILY_*
    char* faceName = nullptr;  // owned; none for a family alone
};

// The font as printer data selects it. The device font is built from these
// values only when text is drawn on a device.
class FontAttributes {
public:
    FontAttributes();
    // Copies the values and the typeface table; the device font is built
    // again for the copy when it draws.
    FontAttributes(const FontAttributes& other);
    FontAttributes& operator=(const FontAttributes&) = delete;
    virtual ~FontAttributes();

    void resetFontAttributes();
    // Each marks the font to be rebuilt only when the value changes.
    void setPitch(float inches);
    void setHeight(float inches);
    void setBold(bool on);
    void setItalic(bool on);
    void setDoubleStrike(bool on);
    void setStrokeWeight(int weight);
    void setTypefaceNumber(int number);
    void setCondensedAndWide(bool condensedOn, bool wideOn);
    // The horizontal motion index: a fixed advance, no longer the font's.
    void setMotionIndex(float inches);
    // Replaces the table's entry of that number or appends one.
    void setTypeface(int number, int family, const char* face);

    // Inches per character: the pitch without a device (or the fixed
    // advance); with one, the built font's advance.
    float advance(wxDC* dc, float px, float py);
    // Builds the device font when it is to be rebuilt, and selects it.
    void buildPrinterFont(wxDC& dc, float px, float py);
    // The entry of a typeface number; none when the table lacks it.
    const TypefaceEntry* findTypeface(int number) const;

    bool condensed = false, doubleWidth = false, bold = false, italic = false;
    bool underline = false, overline = false, doubleStrike = false;
    int strokeWeight = 0;
    float pitch = 0.1f;               // inches per character
    float height = 1.0f / 6;          // inches
    bool advanceFollowsFont = true;
    float advanceInches = 0.1f;
    bool fixedPitch = true;
    float ascent = 0, descent = 0;    // inches, of the built font
    int typeface = 0;
    bool fontToRebuild = true;
    wxFont* deviceFont = nullptr;     // owned
    // The job's fonts built on the device (none: each font is built anew)
    // and the one this font was built as.
    PrinterFontCache* fontCache = nullptr;
    BuiltPrinterFont* built = nullptr;
    TypefaceEntry* typefaces = nullptr;  // owned, typefaceCount entries
    int typefaceCount = 0;

private:
    void markChanged();
    // Stores value in field and marks the font changed when it differs.
    template <class T> void change(T& field, T value);
    void dropDeviceFont();
};

// The area-fill pattern: a shading percentage or a cross-hatch number and
// the pattern type, and the brush made from them.
class PrintPattern {
public:
    PrintPattern() = default;
    // The numbers only; the copy makes its own brush.
    PrintPattern(const PrintPattern& other) : number(other.number), type(other.type) {}
    PrintPattern& operator=(const PrintPattern&) = delete;
    virtual ~PrintPattern();

    void clear();
    // The brush of the fill type (0 black, 1 white, 2 grey of the shading,
    // 3 and 4 a hatch, 5 the pattern type's), selected into the device;
    // other fill types leave the brush as it is.
    void selectFillBrush(wxDC& dc, int fillType);

    int number = 0;
    int type = 0;
    wxBrush* brush = nullptr;   // owned
};

// The grey of a shading percentage, clamped to 0..100: 255 - p * 255 / 100.
int shadingGrey(int percent);

// Typeface numbers the runtime has a face for, and typeface 0's.
#define PRINT_DEFAULT_TYPEFACE 0

enum : int { JUSTIFY_LEFT = 0, JUSTIFY_RIGHT = 512, JUSTIFY_CENTRE = 2304 };
#define PRINT_POSITION_STACK 20

// The paper and its margins, in inches.
struct PageGeometry {
    float leftMargin = 0, rightMargin = 0, topMargin = 0.5f, bottomMargin = 0.5f;
    float horizontalRegistration = 0, verticalRegistration = 0;
    float pageWidth = 8.5f, pageHeight = 11;
    float leftOffset = 0.25f, rightOffset = 0.25f, topOffset = 0, bottomOffset = 0;

    float logicalPageHeight() const { return pageHeight - topOffset - bottomOffset; }
};

class PrinterState {
public:
    PrinterState() = default;
    PrinterState(const PrinterState& other) = default;
    PrinterState& operator=(const PrinterState&) = delete;
    virtual ~PrinterState() = default;

    // Paper in inches; orientation 2 is landscape (the sides swapped).
    void setPageSize(int orientation, float width, float height);
    void resetPrinterState();
    void initialisePrinterState();
    void homePosition();
    // Begins a new page when this one has content, or when asked for
    // explicitly on a page that was not begun automatically; whether a page
    // was begun.
    bool ejectPage(bool automatic);
    void carriageReturn();
    void lineFeed();
    void pushPosition();
    void popPosition();
    // d measured from the paper's left (top) edge.
    void setHorizontalPosition(float d);
    void setVerticalPosition(float d);
    float firstBaseline() const { return geometry.topMargin + 0.75f * lineSpacing; }

    // Device pixels of a position or size, for a device of px, py pixels per
    // inch whose printable area begins ox, oy pixels into the paper.
    int deviceX(float inches, float px, int ox) const;
    int deviceY(float inches, float py, int oy) const;

    PageGeometry geometry;
    FontAttributes font;
    PrintPattern pattern;
    float x = 0, y = 0;
    float horizontalUnits = 300, verticalUnits = 300;
    float horizontalRaster = 75, verticalRaster = 75;
    float lineSpacing = 1.0f / 6;
    int pageNumber = 1;
    bool pageHasContent = false, pageBegunAutomatically = true, newPageBegun = false;
    int lineTermination = 0;
    bool perforationSkip = true;
    int justification = JUSTIFY_LEFT;
    float pendingWidth = 0;
    bool skipToReset = false;
    int fontHeaderSkip = 0, characterSkip = 0;
    float rectangleWidth = 0, rectangleHeight = 0;
    int sourceTransparency = 0, patternTransparency = 0;
    int stackDepth = 0;
    float savedX[PRINT_POSITION_STACK] = {}, savedY[PRINT_POSITION_STACK] = {};
    wxColour colour = wxColour(0, 0, 0);   // text, underlines and overlines
    bool boxTop = false, boxBottom = false, boxActive = false, shadeActive = false;
};

class PositionPrinterState : public PrinterState {
public:
    PositionPrinterState() = default;
    PositionPrinterState(const PositionPrinterState& other) = default;
    void resetPageState();

    int findCursor = 0;     // the next Find match to place
    int parsePosition = 0;  // offset in the job's data
    int textCount = 0;      // bytes of text met so far
};
