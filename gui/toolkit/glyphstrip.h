// glyphstrip.h - the box characters 176 to 223 as pictures: the glyph strip
// drawn as two-tone strokes, and the recolouring of glyph pictures to a
// cell's background.
#pragma once

#include <cstdint>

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
