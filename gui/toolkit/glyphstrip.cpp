// glyphstrip.cpp - the line-drawing glyph strip and its recolouring.
//
// Strokes of one cell (width w, height h): c = w − 1, b = h − 1,
// x1 = c / 2, x2 = x1 + 1, y1 = b / 2, y2 = y1 + 1. A vertical stroke is the
// pair of lines at x1 (first pen) and x2 (second pen), a horizontal stroke
// the pair at y1 and y2; each line includes both end points. Double-line
// shapes are drawn as their single-line counterparts.
#include "gui/toolkit/glyphstrip.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "core/basic.h"
#include "core/valuetypes.h"
#include "screen/palette.h"

namespace {
// Ends of a line inside the cell, as an index into the cell's stops.
enum Stop : int8_t { ZERO, X1M, X1, X2, C, Y1M, Y1, Y2, B, NONE };

struct StrokeRow {
    uint8_t bytes[4];
    Stop v1From, v1To, v2From, v2To;   // verticals at x1 and x2
    Stop h1From, h1To, h2From, h2To;   // horizontals at y1 and y2
};

const StrokeRow strokes[] = {
    {{179, 186, 0, 0}, ZERO, B, ZERO, B, NONE, NONE, NONE, NONE},
    {{196, 205, 0, 0}, NONE, NONE, NONE, NONE, ZERO, C, ZERO, C},
    {{180, 181, 182, 185}, ZERO, B, ZERO, B, ZERO, X1M, ZERO, X1M},
    {{195, 198, 199, 204}, ZERO, B, ZERO, B, X2, C, X2, C},
    {{191, 183, 184, 187}, Y1, B, Y1, B, ZERO, X1M, ZERO, X1M},
    {{218, 201, 213, 214}, Y1, B, Y1, B, X2, C, X2, C},
    {{217, 188, 189, 190}, ZERO, Y1, ZERO, Y1, ZERO, X1M, ZERO, X2},
    {{192, 200, 211, 212}, ZERO, Y1, ZERO, Y1, X1, C, X1, C},
    {{193, 202, 207, 208}, ZERO, Y1M, ZERO, Y1M, ZERO, C, ZERO, C},
    {{194, 203, 209, 210}, Y2, B, Y2, B, ZERO, C, ZERO, C},
    {{197, 206, 215, 216}, ZERO, B, ZERO, B, ZERO, C, ZERO, C},
};

const StrokeRow* strokeOf(int code)
{
    for (const StrokeRow& row : strokes)
        for (uint8_t b : row.bytes)
            if (b == code)
                return &row;
    return nullptr;
}

// A line from a to b inclusive, filled as a one-pixel rectangle: pen
// lines are smoothed across their end pixels.
void line(wxDC& dc, const wxColour& colour, int x0, int y0, int x1, int y1)
{
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}
}

void drawGlyphStrip(wxDC& dc, int32_t width, int32_t height, int32_t type)
{
    dc.SetBackground(wxBrush(paletteColour(7)));
    dc.Clear();
    const wxColour light = paletteColour(15), dark = paletteColour(8);
    const wxColour& first = type == 3 ? dark : light;
    const wxColour& second = type == 3 ? light : dark;
    dc.SetPen(*wxTRANSPARENT_PEN);
    const int c = width - 1, b = height - 1, x1 = c / 2, x2 = x1 + 1, y1 = b / 2, y2 = y1 + 1;
    const int stop[] = {0, x1 - 1, x1, x2, c, y1 - 1, y1, y2, b};
    for (int code = 179; code <= 218; code++) {
        const StrokeRow* s = strokeOf(code);
        if (!s)
            continue;
        const int left = (code - LINEDRAW_FIRST) * width;
        if (s->v1From != NONE) {
            line(dc, first, left + x1, stop[s->v1From], left + x1, stop[s->v1To]);
            line(dc, second, left + x2, stop[s->v2From], left + x2, stop[s->v2To]);
        }
        if (s->h1From != NONE) {
            line(dc, first, left + stop[s->h1From], y1, left + stop[s->h1To], y1);
            line(dc, second, left + stop[s->h2From], y2, left + stop[s->h2To], y2);
        }
    }
    dc.SetPen(wxNullPen);
    dc.SetBrush(wxNullBrush);
    dc.SetBackground(wxNullBrush);
}

// Every pixel of a "from" colour takes its "to" colour in one pass, so a
// colour just written is never taken again by a later pair.
static void replaceColours(wxImage& image, const wxColour* from, const wxColour* to, int pairs)
{
    unsigned char* p = image.GetData();
    for (long n = long(image.GetWidth()) * image.GetHeight(); n > 0; n--, p += 3)
        for (int k = 0; k < pairs; k++)
            if (p[0] == from[k].Red() && p[1] == from[k].Green() && p[2] == from[k].Blue()) {
                p[0] = to[k].Red();
                p[1] = to[k].Green();
                p[2] = to[k].Blue();
                break;
            }
}

wxImage recolourGlyphs(const wxImage& image, const Attribute& attribute)
{
    wxImage result = image.Copy();
    const wxColour back = backgroundColour(attribute);
    if (back == paletteColour(20)) {
        const wxColour from[] = {paletteColour(7), paletteColour(8), paletteColour(0), paletteColour(15)};
        const wxColour to[] = {paletteColour(20), paletteColour(27), paletteColour(28), paletteColour(26)};
        replaceColours(result, from, to, 4);
    } else if (back != paletteColour(7)) {
        const wxColour grey = paletteColour(7);
        replaceColours(result, &grey, &back, 1);
    }
    return result;
}

wxImage recolourGlyphImage(const wxImage& image, const wxSize& size, const wxColour& colour)
{
    wxImage scaled = image.Scale(size.x, size.y);
    wxBitmap result(size.x, size.y, 24);
    {
        wxMemoryDC dc(result);
        dc.SetBackground(wxBrush(colour));
        dc.Clear();
        dc.DrawBitmap(wxBitmap(scaled), 0, 0, true);
    }
    return result.ConvertToImage();
}
