// glyphruns.h - printer fonts built once per job and text drawn as runs of
// glyphs. A font is built and measured once for each set of attributes on a
// device; a piece of text is shaped once per font (a byte of a fixed-pitch
// face, a word of any other), and a stretch of text is drawn by one glyph
// operation of the device's cairo context, each glyph where the toolkit's
// own text drawing of that piece puts it.
#pragma once

#include <cairo.h>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include <wx/colour.h>
#include <wx/font.h>

class wxDC;

// One glyph of a shaped piece: its face, its index and its place from the
// piece's origin in the font library's units (1/1024 of a device unit):
// runX is the run's start, glyphX the glyph's place in its run, baseline
// (the run's baseline) and offsetY the glyph's own shift from it.
struct ShapedGlyph {
    cairo_scaled_font_t* face = nullptr;   // held by the piece's font
    unsigned long index = 0;
    int runX = 0, glyphX = 0, baseline = 0, offsetY = 0;
};

// A piece of text as the toolkit lays it out: drawable as glyphs only when
// it is one line of known glyphs; its advance (font units) and its width as
// the device measures it (device units).
struct ShapedText {
    bool drawable = false;
    bool oneRun = false;   // all glyphs in a run that starts at the origin, on the baseline
    int baseline = 0;
    int advance = 0;
    int extent = 0;
    bool extentKnown = false;
    std::vector<ShapedGlyph> glyphs;
};

// A font built on one device and what was measured of it, with the pieces
// shaped in it there.
class BuiltPrinterFont {
public:
    BuiltPrinterFont() = default;
    BuiltPrinterFont(const BuiltPrinterFont&) = delete;
    BuiltPrinterFont& operator=(const BuiltPrinterFont&) = delete;
    ~BuiltPrinterFont();

    // The shape of one byte, or of a word, in the font on the context (a
    // word's extent is the caller's to fill in).
    const ShapedText& shapeByte(cairo_t* cairo, unsigned char byte);
    ShapedText& shapeWord(cairo_t* cairo, const char* bytes, int length);

    wxFont font;
    bool fixedPitch = true;
    float ascent = 0, descent = 0;   // inches
    float blankWidth = 0;            // inches
    int charWidth = 0;               // device units: the device's character width

private:
    void shape(cairo_t* cairo, const char* bytes, int length, ShapedText* shaped);

    std::unique_ptr<ShapedText> bytes[256];
    std::unordered_map<std::string, ShapedText> words;
    std::vector<cairo_scaled_font_t*> heldFaces;   // each face the pieces use, referenced once
    void* pangoContext = nullptr;                  // PangoContext of the cairo context shaped on
    cairo_t* shapedOn = nullptr;
};

// The fonts of one job on one device, by their attributes.
class PrinterFontCache {
public:
    BuiltPrinterFont* find(const std::string& key);
    BuiltPrinterFont* add(const std::string& key);
    void clear() { fonts.clear(); }

private:
    std::map<std::string, std::unique_ptr<BuiltPrinterFont>> fonts;
};

// Glyphs gathered for one glyph operation: consecutive glyphs of one face
// in one colour on one cairo context.
class GlyphRun {
public:
    // Places a shaped piece whose origin the toolkit would take at (x, y) in
    // the context's user space.
    void add(cairo_t* cairo, const ShapedText& piece, double x, double y, const wxColour& colour);
    // Places the bytes of a word one shaped byte after another, as the
    // toolkit lays out the word in a fixed-pitch face.
    void addBytes(cairo_t* cairo, const ShapedText* const* pieces, int count, double x, double y,
                  const wxColour& colour);
    // Draws what was gathered.
    void flush();

private:
    void start(cairo_t* cairo, cairo_scaled_font_t* face, const wxColour& colour);
    void origin(cairo_t* cairo, double x, double y, double* ox, double* oy);

    cairo_t* context = nullptr;
    cairo_scaled_font_t* face = nullptr;
    wxColour colour;
    std::vector<cairo_glyph_t> glyphs;
};

// The cairo context a device draws through; none when it has none.
cairo_t* deviceCairo(wxDC& dc);
