// linedraw.h - the box characters 176 to 223 as pictures: the glyph strip
// drawn as two-tone strokes, and the recolouring of glyph pictures to a
// cell's background.
#pragma once

#include <cstdint>
#include <string>

class Attribute;
class wxDC;
class wxImage;
class wxColour;
class wxSize;

// The first and last byte of the strip; glyph i of the strip is byte 176 + i.
#define LINEDRAW_FIRST 176
#define LINEDRAW_LAST 223
#define LINEDRAW_GLYPHS (LINEDRAW_LAST - LINEDRAW_FIRST + 1)

// Draws the 48 glyphs side by side on dc, each in a cell of width × height
// at x = (byte − 176) × width: grey (palette 7) ground, every stroke a pair
// of lines one pixel apart; type 3 gives grooves (dark line first), any
// other type ridges (light line first). Shades and blocks stay ground.
void drawGlyphStrip(wxDC& dc, int32_t width, int32_t height, int32_t type);

// A copy of a glyph picture whose greys follow the attribute's background:
// on the normal window background the 3-D system colours, on another
// background that colour in place of the grey; else unchanged.
wxImage recolourGlyphs(const wxImage& image, const Attribute& attribute);
// The image scaled to size over a ground of colour: its transparent parts
// take the colour.
wxImage recolourGlyphImage(const wxImage& image, const wxSize& size, const wxColour& colour);

#include <wx/bitmap.h>
#include <wx/image.h>

#include "core/valuetypes.h"
#include "gui/baseframe.h"
#include "gui/nativecontrol.h"

// Repaints every line-drawing control: the glyph strip changed.
void refreshLineDrawControls();

class wxEraseEvent;
class wxKeyEvent;
class wxMemoryDC;
class wxMouseEvent;
class wxPaintEvent;

// A run of box characters in GUI mode: a native window showing each
// character as its glyph from the character window's glyph strip, recoloured
// to the attribute's background. The composed picture is kept until the
// text or the size changes, the coloured one until the background changes.
class zvNativeLineDrawControl : public zvNativeControl, public BaseWindow {
public:
    zvNativeLineDrawControl(ScreenWindow* window, ScreenControl* control);
    ~zvNativeLineDrawControl() override;

    void applyAttributes(const Attribute& attribute, const Attribute& windowAttribute) override;
    void setValue(const char* text, int32_t length) override;
    bool alwaysActive() override { return true; }
    void fkeyChanged() override;

    // Makes the control's picture ready: false when there is nothing of its
    // own to paint (no line style, no strip, no size).
    bool prepareLineBitmap();
    const std::string& text() const { return lineText; }
    const wxBitmap& bitmap() const { return controlBitmap; }

private:
    void onPaint(wxPaintEvent& event);
    void onEraseBackground(wxEraseEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);
    void onChar(wxKeyEvent& event);
    void onMouse(wxMouseEvent& event);

    std::string lineText;
    int32_t composedGeneration = -1;   // the strip's generation the composed picture was made from
    wxBitmap controlBitmap;
    wxImage composedImage;
    Attribute attribute;
    Attribute paintedAttribute;
    wxDECLARE_EVENT_TABLE();
};
