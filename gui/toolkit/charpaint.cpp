// charpaint.cpp - glyph strips, the character painters, 3-D colours and the
// caret.
//
// A painter keeps one entry per character code: the glyph bitmap it is cut
// from (the line-drawing strip, or none for the font) and the picture that
// holds it rendered at the current cell size. Rendering happens once per
// cell size (bitmap glyphs once per background colour); every later paint
// of the cell is one block copy from the strip.
#include "gui/toolkit/charpaint.h"

#include <algorithm>
#include <cstring>
#include <wx/window.h>
#include <wx/caret.h>   // after wx/window.h, which it needs
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/image.h>
#include <wx/timer.h>

#include "core/basic.h"
#include "gui/toolkit/glyphstrip.h"
#include "gui/toolkit/wxtext.h"
#include "screen/fonts.h"
#include "screen/palette.h"

// The code page's line and block characters, which join their neighbours
// (the shades before them are patterns and do not).
constexpr uint8_t BOX_FIRST = 179, BOX_LAST = 223;

// ---- pictures ---------------------------------------------------------------

CharacterPicture::~CharacterPicture()
{
    setCellSize(0, 0);
}

void CharacterPicture::setCellSize(int32_t width, int32_t height)
{
    if (dc)
        dc->SelectObject(wxNullBitmap);
    delete dc;
    delete bitmap;
    dc = nullptr;
    bitmap = nullptr;
    cellW = maxOf(width, 0);
    cellH = maxOf(height, 0);
}

wxMemoryDC* CharacterPicture::ensureBitmap()
{
    if (dc)
        return dc;
    if (cellW == 0 || cellH == 0)
        return nullptr;
    dc = new wxMemoryDC;
    bitmap = new wxBitmap(createBitmap());
    dc->SelectObject(*bitmap);
    dc->SetBackground(*wxWHITE_BRUSH);
    dc->Clear();
    prepare();
    return dc;
}

MonoCharacterPicture::~MonoCharacterPicture()
{
    // The context goes before the font it holds.
    setCellSize(0, 0);
    delete font;
}

wxBitmap MonoCharacterPicture::createBitmap()
{
    return wxBitmap(stripWidth(), cellH, 24);
}

void MonoCharacterPicture::setFaceName(const char* name)
{
    strncpy(face, name, FONT_NAME_SIZE - 1);
    face[FONT_NAME_SIZE - 1] = 0;
    // The strip holds glyphs of the old face.
    setCellSize(cellW, cellH);
}

void MonoCharacterPicture::prepare()
{
    wxFont* old = font;
    FontSize size;
    setSizing(&size, cellW, cellH, FONT_MAX | FONT_NOWIDTH);
    font = createWxFont(*dc, size, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                        bytesToWx(face), wxFONTENCODING_DEFAULT);
    delete old;
    dc->SetTextForeground(*wxBLACK);
    dc->SetTextBackground(*wxWHITE);
    glyphWidth = dc->GetCharWidth();
    glyphHeight = dc->GetCharHeight();
    offsetX = maxOf((cellW - glyphWidth) / 2, 0);
    offsetY = maxOf((cellH - glyphHeight) / 2, 0);
}

// The font's line and block characters reach the top and bottom of its
// line and the sides of its advance; where the cell is taller or wider
// than those, the strokes that reach an edge of the glyph's box are drawn
// on to the cell's edge, so that a frame's lines join from cell to cell.
// Where the line is taller than the cell, its cut edge is smoothed thinner
// and is drawn whole in the same way.
wxBitmap MonoCharacterPicture::joinBoxStrokes(const wxBitmap& cell) const
{
    wxImage image = cell.ConvertToImage();
    const int32_t w = image.GetWidth(), h = image.GetHeight();
    auto ink = [&](int32_t x, int32_t y) { return image.GetRed(x, y) < 128; };
    // The darker of the two pixels: the stroke's smoothed edges go along.
    auto carry = [&](int32_t fromX, int32_t fromY, int32_t toX, int32_t toY) {
        const unsigned char shade = std::min(image.GetRed(fromX, fromY), image.GetRed(toX, toY));
        image.SetRGB(toX, toY, shade, shade, shade);
    };
    int32_t top = h, bottom = -1, left = w, right = -1;
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++)
            if (ink(x, y)) {
                top = minOf(top, y), bottom = maxOf(bottom, y);
                left = minOf(left, x), right = maxOf(right, x);
            }
    if (bottom < 0)
        return cell;
    // One pixel of the glyph's box is left to the font's rounding.
    const int32_t boxBottom = minOf(offsetY + glyphHeight, h) - 1, boxRight = minOf(offsetX + glyphWidth, w) - 1;
    // Up and down from the glyph's top and bottom ink in every column
    // (vertical), or left and right from its first and last in every row.
    auto carryOut = [&](bool vertical) {
        const int32_t across = vertical ? w : h, along = vertical ? h : w;
        const int32_t first = vertical ? top : left, last = vertical ? bottom : right;
        const int32_t boxFirst = vertical ? offsetY : offsetX, boxLast = vertical ? boxBottom : boxRight;
        // a across the stroke, b along it
        auto carryAlong = [&](int32_t a, int32_t fromB, int32_t toB) {
            if (vertical)
                carry(a, fromB, a, toB);
            else
                carry(fromB, a, toB, a);
        };
        if (first >= last)
            return;
        for (int32_t a = 0; a < across; a++) {
            if (first <= boxFirst + 1)
                for (int32_t b = 0; b < first; b++)
                    carryAlong(a, first, b);
            if (last >= boxLast - 1)
                for (int32_t b = last + 1; b < along; b++)
                    carryAlong(a, last, b);
        }
    };
    carryOut(true);
    carryOut(false);
    return wxBitmap(image, 24);
}

void MonoCharacterPicture::renderChar(uint8_t code)
{
    if (!ensureBitmap())
        return;
    // The glyph is drawn alone in a cell, so that nothing of its neighbours
    // enters its slot or its pixels.
    wxBitmap cell(cellW, cellH, 24);
    {
        wxMemoryDC cellDc(cell);
        cellDc.SetBackground(*wxWHITE_BRUSH);
        cellDc.Clear();
        cellDc.SetFont(*font);
        cellDc.SetTextForeground(*wxBLACK);
        cellDc.DrawText(wxString(cp437Char(code)), offsetX, offsetY);
    }
    if (code >= BOX_FIRST && code <= BOX_LAST)
        cell = joinBoxStrokes(cell);
    dc->DrawBitmap(cell, code * cellW, 0, false);
    // Smoothed edges are glyph where they are nearer black than white.
    glyphPixels[code] = wxRegion(cell, *wxWHITE, 127);
}

void MonoCharacterPicture::drawSlot(wxDC& target, const wxPoint& at, uint8_t code)
{
    target.SetPen(*wxTRANSPARENT_PEN);
    target.SetBrush(wxBrush(target.GetTextBackground()));
    target.DrawRectangle(at.x, at.y, cellW, cellH);
    if (!glyphPixels[code].IsEmpty()) {
        wxRegion glyph(glyphPixels[code]);
        glyph.Offset(at.x, at.y);
        target.SetDeviceClippingRegion(glyph);
        target.SetBrush(wxBrush(target.GetTextForeground()));
        target.DrawRectangle(at.x, at.y, cellW, cellH);
        target.DestroyClippingRegion();
    }
    target.SetBrush(wxNullBrush);
}

wxBitmap VaryColorCharacterPicture::createBitmap()
{
    return wxBitmap(stripWidth(), cellH, 24);
}

bool VaryColorCharacterPicture::needsRebuild(uint8_t code, const Attribute& attribute) const
{
    return backgroundColour(slotAttributes[code]) != backgroundColour(attribute);
}

void VaryColorCharacterPicture::putGlyph(uint8_t code, const wxBitmap& glyph, const Attribute& attribute)
{
    if (!ensureBitmap())
        return;
    dc->DrawBitmap(glyph, code * cellW, 0, false);
    slotAttributes[code].copyFrom(attribute);
}

// ---- the painter ------------------------------------------------------------

void MainCharacterPainter::setCellSize(int32_t width, int32_t height)
{
    mono.setCellSize(width, height);
    colour.setCellSize(width, height);
    for (GlyphEntry& entry : entries)
        entry.cached = nullptr;
}

void MainCharacterPainter::setGlyph(uint8_t code, const wxBitmap* bitmap, const wxRect& source)
{
    entries[code].bitmap = bitmap;
    entries[code].source = source;
    entries[code].cached = nullptr;
}

CharacterPicture* MainCharacterPainter::renderGlyph(uint8_t code, const Attribute& attribute)
{
    const GlyphEntry& entry = entries[code];
    wxRect source = entry.source.Intersect(wxRect(0, 0, entry.bitmap ? entry.bitmap->GetWidth() : 0,
                                                  entry.bitmap ? entry.bitmap->GetHeight() : 0));
    if (!entry.bitmap || source.IsEmpty()) {
        // A rectangle outside its bitmap has no picture: the font draws the byte.
        mono.renderChar(code);
        return &mono;
    }
    wxImage cut = entry.bitmap->GetSubBitmap(source).ConvertToImage();
    wxImage cell = recolourGlyphImage(cut, wxSize(colour.cellWidth(), colour.cellHeight()), backgroundColour(attribute));
    colour.putGlyph(code, wxBitmap(recolourGlyphs(cell, attribute)), attribute);
    return &colour;
}

void MainCharacterPainter::drawGlyph(wxDC& dc, const wxPoint& at, uint8_t code, const Attribute& attribute)
{
    if (mono.stripWidth() == 0 || mono.cellHeight() == 0)
        return;
    GlyphEntry& entry = entries[code];
    if (!entry.cached || entry.cached->needsRebuild(code, attribute))
        entry.cached = renderGlyph(code, attribute);
    wxMemoryDC* source = entry.cached->ensureBitmap();
    if (!source)
        return;
    if (entry.cached == &mono) {
        mono.drawSlot(dc, at, code);
        return;
    }
    const int32_t w = entry.cached->cellWidth(), h = entry.cached->cellHeight();
    dc.Blit(at.x, at.y, w, h, source, code * w, 0);
}

// ---- 3-D colours --------------------------------------------------------------

ThreeDColours threeDColours(const Attribute& attribute)
{
    // Attributes in the system's colours take the system's 3-D colours.
    const bool system = attribute.flags & ATTR_BG_WINDOWS;
    return ThreeDColours{paletteColour(system ? 26 : 15), paletteColour(system ? 27 : 8),
                         paletteColour(system ? 28 : 0), backgroundColour(attribute)};
}

// Filled as a one-pixel rectangle: pen lines are smoothed across their end
// pixels.
void paintLine(wxDC& dc, const wxColour& colour, int x0, int y0, int x1, int y1)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

void drawDropDownButton(wxDC& dc, int32_t x, int32_t y, int32_t width, int32_t height, const Attribute& attribute,
                        bool pressed)
{
    const ThreeDColours c = threeDColours(attribute);
    const int32_t f = x + width - 3, g = y + height - 1;
    paintLine(dc, c.shadow, x, y, f, y);
    paintLine(dc, c.darkShadow, x, y + 1, f, y + 1);
    paintLine(dc, c.face, x, g - 1, f, g - 1);
    paintLine(dc, c.highlight, x, g, f, g);
    paintLine(dc, c.shadow, f + 1, y, f + 1, y);
    if (g - 1 >= y + 1)
        paintLine(dc, c.face, f + 1, y + 1, f + 1, g - 1);
    paintLine(dc, c.highlight, f + 1, g, f + 1, g);
    paintLine(dc, c.highlight, f + 2, y, f + 2, g);
    dc.SetBrush(wxNullBrush);
    drawButtonFace(dc, x, y, width - 2, height, attribute, pressed);
}

void drawButtonFace(wxDC& dc, int32_t x, int32_t y, int32_t width, int32_t height, const Attribute& attribute,
                    bool pressed)
{
    const ThreeDColours c = threeDColours(attribute);
    if (width <= 0 || height <= 5)
        return;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(c.face));
    dc.DrawRectangle(x, y + 3, width, height - 5);
    dc.SetBrush(wxNullBrush);
    // The triangle inside (x + 2, y + 2, width − 4, height − 4): its top row
    // the odd length nearest above half the width, each row two shorter.
    const int32_t innerX = x + 2, innerWidth = width - 4;
    int32_t top = innerWidth / 2;
    if (top % 2 == 0)
        top += 1;
    int32_t rowY = y + (height - top / 2) / 2;
    for (int32_t length = top, indent = 0; length > 0; length -= 2, indent++, rowY++)
        paintLine(dc, *wxBLACK, innerX + (innerWidth - top) / 2 + indent, rowY,
             innerX + (innerWidth - top) / 2 + indent + length - 1, rowY);
    const int32_t ex = x, ey = y + 2, er = x + width - 1, eb = y + 2 + height - 4 - 1;
    if (pressed) {
        paintLine(dc, c.shadow, ex, ey, er, ey);
        paintLine(dc, c.shadow, ex, eb, er, eb);
        paintLine(dc, c.shadow, ex, ey, ex, eb);
        paintLine(dc, c.shadow, er, ey, er, eb);
    } else {
        paintLine(dc, c.highlight, ex, ey, er, ey);
        paintLine(dc, c.highlight, ex, ey, ex, eb);
        paintLine(dc, c.darkShadow, ex, eb, er, eb);
        paintLine(dc, c.darkShadow, er, ey, er, eb);
        if (er - 1 > ex && eb - 1 > ey) {
            paintLine(dc, c.shadow, ex + 1, eb - 1, er - 1, eb - 1);
            paintLine(dc, c.shadow, er - 1, ey + 1, er - 1, eb - 1);
        }
    }
    dc.SetBrush(wxNullBrush);
}

// ---- the caret ------------------------------------------------------------------

class ZvCursor::BlinkTimer : public wxTimer {
public:
    explicit BlinkTimer(ZvCursor* cursor) : cursor(cursor) {}
    void Notify() override { cursor->blink(); }

private:
    ZvCursor* cursor;
};

ZvCursor::ZvCursor(wxWindow* window, Renderer render) : window(window), render(std::move(render))
{
    saved = new wxBitmap(1, 1, 24);
    timer = new BlinkTimer(this);
}

ZvCursor::~ZvCursor()
{
    timer->Stop();
    delete timer;
    delete saved;
}

void ZvCursor::light(wxDC& dc)
{
    {
        wxMemoryDC store(*saved);
        store.SetDeviceOrigin(-where.x, -where.y);
        render(store, wxRect(where, wxSize(width, height)));
    }
    wxImage inverted = saved->ConvertToImage();
    unsigned char* p = inverted.GetData();
    for (long n = 3L * width * height; n > 0; n--, p++)
        *p = static_cast<unsigned char>(255 - *p);
    dc.DrawBitmap(wxBitmap(inverted), where, false);
    lit = true;
}

void ZvCursor::darken(wxDC& dc)
{
    dc.DrawBitmap(*saved, where, false);
    lit = false;
}

void ZvCursor::show(bool on, wxDC* target)
{
    if (on == visible)
        return;
    visible = on;
    wxClientDC* own = target ? nullptr : new wxClientDC(window);
    wxDC& dc = target ? *target : *own;
    if (on) {
        light(dc);
        // A blink time of 0 or less: the system's caret does not blink.
        const int period = wxCaret::GetBlinkTime();
        if (period > 0 && !timer->IsRunning())
            timer->Start(period);
    } else {
        timer->Stop();
        if (lit)
            darken(dc);
    }
    delete own;
}

void ZvCursor::blink(wxDC* target)
{
    if (!visible)
        return;
    wxClientDC* own = target ? nullptr : new wxClientDC(window);
    wxDC& dc = target ? *target : *own;
    if (lit)
        darken(dc);
    else
        light(dc);
    delete own;
}

void ZvCursor::moveTo(const wxPoint& at)
{
    const bool wasVisible = visible;
    show(false);
    where = at;
    show(wasVisible);
}

void ZvCursor::setSize(int32_t newWidth, int32_t newHeight)
{
    const bool wasVisible = visible;
    show(false);
    newWidth = maxOf(newWidth, 1);
    newHeight = maxOf(newHeight, 1);
    if (newWidth != width || newHeight != height) {
        width = newWidth;
        height = newHeight;
        delete saved;
        saved = new wxBitmap(width, height, 24);
    }
    show(wasVisible);
}
