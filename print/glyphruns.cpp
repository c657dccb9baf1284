// glyphruns.cpp - printer fonts built once per job, text shaped once per
// font and drawn as runs of glyphs on the device's cairo context, placed as
// the toolkit's own text drawing (a Pango layout shown at a point) places
// each glyph.
#include "print/glyphruns.h"

#include <algorithm>
#include <cstring>
#include <pango/pangocairo.h>
#include <wx/dc.h>
#include <wx/fontutil.h>
#include <wx/graphics.h>

#include "gui/toolkit/wxtext.h"

// Turns text into positioned cairo glyphs and draws them in batches. A built font shapes a byte or
// a word with Pango when it is first asked for and keeps the result for the cairo context it was
// shaped on; a different context drops all kept pieces. GlyphRun takes those pieces, converts
// their Pango units to user space and gathers glyphs until the context, face or colour changes.
// The faces in a piece are borrowed from its font, so a run must be flushed before that font is
// destroyed, and nothing gathered appears until flush.
cairo_t* deviceCairo(wxDC& dc)
{
    wxGraphicsContext* context = dc.GetGraphicsContext();
    return context ? static_cast<cairo_t*>(context->GetNativeContext()) : nullptr;
}

// ---- fonts and shapes ----------------------------------------------------------------------

BuiltPrinterFont::~BuiltPrinterFont()
{
    // shape() takes one reference for each distinct face in this list, so one release per entry
    // balances it. The glyphs in the pieces hold bare pointers and need no release of their own.
    for (cairo_scaled_font_t* face : heldFaces)
        cairo_scaled_font_destroy(face);
    if (pangoContext)
        g_object_unref(static_cast<PangoContext*>(pangoContext));
}

const ShapedText& BuiltPrinterFont::shapeByte(cairo_t* cairo, unsigned char byte)
{
    std::unique_ptr<ShapedText>& piece = bytes[byte];
    // Shapes depend on the context they were made on, so a change of context empties both tables
    // before anything is shaped again. This has to happen here, because shape() overwrites
    // shapedOn and the change could no longer be seen afterwards.
    if (!piece || shapedOn != cairo) {
        if (shapedOn != cairo) {
            for (std::unique_ptr<ShapedText>& other : bytes)
                other.reset();
            words.clear();
        }
        piece.reset(new ShapedText);
        const char text = static_cast<char>(byte);
        shape(cairo, &text, 1, piece.get());
    }
    return *piece;
}

// The returned reference survives later insertions, since an unordered_map does not move its
// elements. It ends when the table is cleared, by a change of context or by the size limit, so a
// caller should use it before asking for another word.
ShapedText& BuiltPrinterFont::shapeWord(cairo_t* cairo, const char* text, int length)
{
    if (shapedOn != cairo) {
        for (std::unique_ptr<ShapedText>& other : bytes)
            other.reset();
        words.clear();
    }
    // A job of many different words keeps the most recent ones only.
    if (words.size() > 20000)
        words.clear();
    // A word already present keeps its glyphs and any extent the caller filled in; a new one is
    // shaped in place, with extentKnown still false.
    auto [at, added] = words.try_emplace(std::string(text, static_cast<size_t>(length)));
    if (added)
        shape(cairo, text, length, &at->second);
    return at->second;
}

// Lays the text out as the toolkit draws it (a layout of the context, the
// font's description and attributes) and keeps its glyphs and places.
void BuiltPrinterFont::shape(cairo_t* cairo, const char* text, int length, ShapedText* shaped)
{
    // The Pango context carries the settings of the cairo context it was created from, so it is
    // made anew when that changes. In a new font the null pointer leads here as well.
    if (shapedOn != cairo || !pangoContext) {
        if (pangoContext)
            g_object_unref(static_cast<PangoContext*>(pangoContext));
        pangoContext = pango_cairo_create_context(cairo);
        shapedOn = cairo;
    }
    PangoLayout* layout = pango_layout_new(static_cast<PangoContext*>(pangoContext));
    pango_layout_set_font_description(layout, font.GetNativeFontInfo()->description);
    const wxCharBuffer utf8 = bytesToWx(text, static_cast<size_t>(length)).utf8_str();
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.length()));
    font.GTKSetPangoAttrs(layout);
    // Text that breaks into several lines cannot be expressed as glyphs on one baseline, so it is
    // left to the toolkit's own drawing.
    shaped->drawable = pango_layout_get_line_count(layout) == 1;
    shaped->oneRun = shaped->drawable;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    const int baseline = pango_layout_iter_get_baseline(iter);
    pango_layout_iter_free(iter);
    shaped->baseline = baseline;
    PangoLayoutLine* line = pango_layout_get_line_readonly(layout, 0);
    int runStart = 0;
    for (GSList* link = line && shaped->drawable ? line->runs : nullptr; link; link = link->next) {
        auto* run = static_cast<PangoGlyphItem*>(link->data);
        PangoFont* runFont = run->item->analysis.font;
        cairo_scaled_font_t* face =
            PANGO_IS_CAIRO_FONT(runFont) ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(runFont)) : nullptr;
        // The runs are drawn through cairo faces, and a run with a centred baseline would need a
        // shift that is not computed here. Either case gives up the whole piece, not just the run.
        if (!face || (run->item->analysis.flags & PANGO_ANALYSIS_FLAG_CENTERED_BASELINE)) {
            shaped->drawable = false;
            break;
        }
        // A face is referenced the first time it is seen. This keeps it alive after the layout is
        // released below, for as long as the font keeps its pieces.
        if (std::find(heldFaces.begin(), heldFaces.end(), face) == heldFaces.end())
            heldFaces.push_back(cairo_scaled_font_reference(face));
        const int runX = logical.x + runStart;
        const int runBaseline = baseline - run->y_offset;
        // With a logical start of 0, a first run of width 5120 puts the second run at 5120, so the
        // piece no longer counts as one run. addBytes ignores runX and relies on this flag having
        // been checked.
        if (runX != 0 || runBaseline != baseline)
            shaped->oneRun = false;
        int position = 0;
        for (int k = 0; k < run->glyphs->num_glyphs; k++) {
            const PangoGlyphInfo& info = run->glyphs->glyphs[k];
            // Empty glyphs and an unknown blank draw nothing but still take their width, so the
            // glyphs after them keep their places.
            if (info.glyph == PANGO_GLYPH_EMPTY || info.glyph == (0x20 | PANGO_GLYPH_UNKNOWN_FLAG)) {
                position += info.geometry.width;
                continue;
            }
            // Other unknown characters are drawn as boxes of their code:
            // the toolkit draws such a piece itself.
            if (info.glyph & PANGO_GLYPH_UNKNOWN_FLAG) {
                // This leaves the loop over one run only; later runs are still walked and add to
                // the advance. The glyphs gathered so far are dropped at the end, so a piece that
                // is not drawable has none.
                shaped->drawable = false;
                break;
            }
            ShapedGlyph glyph;
            glyph.face = face;
            glyph.index = info.glyph;
            glyph.runX = runX;
            glyph.glyphX = position + info.geometry.x_offset;
            glyph.baseline = runBaseline;
            glyph.offsetY = info.geometry.y_offset;
            shaped->glyphs.push_back(glyph);
            position += info.geometry.width;
        }
        runStart += pango_glyph_string_get_width(run->glyphs);
    }
    shaped->advance = runStart;
    if (!shaped->drawable)
        shaped->glyphs.clear();
    g_object_unref(layout);
}

// Returns null for a key that was not added, and leaves the map unchanged.
BuiltPrinterFont* PrinterFontCache::find(const std::string& key)
{
    auto at = fonts.find(key);
    return at == fonts.end() ? nullptr : at->second.get();
}

// A font already stored under the key is destroyed and replaced by an empty one, which the caller
// has to fill in. The pointer is valid until the key is added again or the cache is cleared.
BuiltPrinterFont* PrinterFontCache::add(const std::string& key)
{
    std::unique_ptr<BuiltPrinterFont>& slot = fonts[key];
    slot.reset(new BuiltPrinterFont);
    return slot.get();
}

// ---- glyph runs ------------------------------------------------------------------------------

// The origin the toolkit takes for text at (x, y): the context's current
// point after a move there, which the context keeps in its own fixed-point
// device units.
void GlyphRun::origin(cairo_t* cairo, double x, double y, double* ox, double* oy)
{
    cairo_move_to(cairo, x, y);
    cairo_get_current_point(cairo, ox, oy);
}

void GlyphRun::start(cairo_t* cairo, cairo_scaled_font_t* glyphFace, const wxColour& textColour)
{
    // Glyphs gathered under another context, face or colour have to be drawn with those values, so
    // the flush comes before the three members change.
    if (context == cairo && face == glyphFace && colour == textColour)
        return;
    flush();
    context = cairo;
    face = glyphFace;
    colour = textColour;
}

void GlyphRun::add(cairo_t* cairo, const ShapedText& piece, double x, double y, const wxColour& textColour)
{
    double ox = 0, oy = 0;
    origin(cairo, x, y, &ox, &oy);
    for (const ShapedGlyph& glyph : piece.glyphs) {
        start(cairo, glyph.face, textColour);
        // PANGO_SCALE is 1024: a runX of 2048 and a glyphX of 512 put the glyph 2.5 units right of
        // the origin.
        const double baseX = ox + static_cast<double>(glyph.runX) / PANGO_SCALE;
        const double baseY = oy + static_cast<double>(glyph.baseline) / PANGO_SCALE;
        cairo_glyph_t placed;
        placed.index = glyph.index;
        placed.x = baseX + static_cast<double>(glyph.glyphX) / PANGO_SCALE;
        placed.y = glyph.offsetY == 0 ? baseY : baseY + static_cast<double>(glyph.offsetY) / PANGO_SCALE;
        glyphs.push_back(placed);
    }
}

// Expects pieces whose oneRun is set: runX is left out because it is zero for them. The position
// is summed as an integer in font units and divided once per glyph, so no rounding builds up along
// the word. With advances of 43008 the third byte starts at 86016, which is 84 units from the
// origin.
void GlyphRun::addBytes(cairo_t* cairo, const ShapedText* const* pieces, int count, double x, double y,
                        const wxColour& textColour)
{
    double ox = 0, oy = 0;
    origin(cairo, x, y, &ox, &oy);
    int position = 0;
    for (int k = 0; k < count; k++) {
        for (const ShapedGlyph& glyph : pieces[k]->glyphs) {
            start(cairo, glyph.face, textColour);
            const double baseY = oy + static_cast<double>(glyph.baseline) / PANGO_SCALE;
            cairo_glyph_t placed;
            placed.index = glyph.index;
            placed.x = ox + static_cast<double>(position + glyph.glyphX) / PANGO_SCALE;
            placed.y = glyph.offsetY == 0 ? baseY : baseY + static_cast<double>(glyph.offsetY) / PANGO_SCALE;
            glyphs.push_back(placed);
        }
        position += pieces[k]->advance;
    }
}

void GlyphRun::flush()
{
    // An empty run, or one for which start() was not yet called, draws nothing, so callers may
    // flush at any time.
    if (glyphs.empty() || !context || !face) {
        glyphs.clear();
        return;
    }
    cairo_set_source_rgba(context, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0,
                          colour.Alpha() / 255.0);
    // The face is set between save and restore, so the context's own font comes back afterwards.
    // The colour is set before the save and therefore stays the context's source.
    cairo_save(context);
    cairo_set_scaled_font(context, face);
    cairo_show_glyphs(context, glyphs.data(), static_cast<int>(glyphs.size()));
    cairo_restore(context);
    glyphs.clear();
}
