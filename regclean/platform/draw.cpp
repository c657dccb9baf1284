// draw.cpp - contexts, drawing objects and primitives on cairo image
// surfaces. Shapes, fills and text are cairo's, drawn without smoothing so
// that every pixel has a colour of the palette in use; the raster
// operations cairo lacks (exclusive-or, invert, and) work on the surface's
// pixel buffer. A line mix other than copy draws the shape on a scratch
// surface first and combines its pixels with the destination.
#include "regclean/platform/draw.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "regclean/platform/platform.h"
#include "regclean/platform/surface.h"

namespace {

// Which group of fields in OSGdiObject is in use. Functions that take a handle check this before
// they touch kind-specific fields, and selectObject picks the context's slot by it.
enum class Kind { Pen, Brush, Font, Bitmap, Palette };

}   // namespace

// One record serves for pens, brushes, fonts, bitmaps and palettes; kind says which fields count
// and the others keep their defaults. Lifetime rests on stock, deleted and selections together:
// deleteObject refuses stock objects, frees an unselected object at once, and otherwise sets
// deleted so that the last letGo frees it.
struct OSGdiObject {
    Kind kind;
    bool stock = false;
    bool deleted = false;     // asked to go while still selected
    // How many DrawState slots hold the object, counting the current state of a context and the
    // states saveDC pushed. One pen that is current and also in two saved states counts 3.
    int selections = 0;
    // pen
    int style = PS_SOLID, width = 1;
    // Colour of a pen or of a solid or hatched brush, kept to its low 24 bits by the functions
    // that create them.
    ColorRef color = 0;
    // brush: BS_* in style; a hatch, or the 8 x 8 pattern of a pattern brush
    int hatch = 0;
    // Copied out of the bitmap by createPatternBrush, row by row (y * 8 + x), so the brush does
    // not depend on the bitmap afterwards.
    uint32_t pattern[64] = {};
    // Set when the pattern came from a monochrome bitmap. setBrush then takes the colours from the
    // context at drawing time instead of from the pattern.
    bool monoPattern = false;
    // bitmap (one byte per pixel of 0x00RRGGBB words); monochrome ones hold black and white only
    cairo_surface_t* surface = nullptr;
    bool mono = false;
    // palette
    std::vector<PaletteEntry> entries;
    // font: the face matched and the characters it has; the pattern asked
    // for, and once a character it lacks is met, the other fonts in the
    // order fontconfig prefers them, each face made when first needed
    LogFont log;
    cairo_font_face_t* face = nullptr;
    // Own reference to the matched font's character set; null when the match reported none, in
    // which case faceFor stays with the font's own face.
    FcCharSet* characters = nullptr;
    // The substituted fontconfig pattern, kept after createFont because faceFor needs it both to
    // sort the fallbacks and to prepare each one for rendering.
    FcPattern* asked = nullptr;
    FcFontSet* fallbacks = nullptr;
    // Runs parallel to fallbacks->fonts: entry i is the face of font i, or null until a character
    // first needs it.
    std::vector<cairo_font_face_t*> fallbackFaces;
    // Em size in pixels, which scaledFont uses as the scale for the font's own face and for
    // fallback faces alike.
    double size = 12;
    TextMetrics metrics;

    explicit OSGdiObject(Kind kind) : kind(kind) {}
    // Releases whatever the object's kind filled in. The null tests matter because a pen or brush
    // has none of these resources, and a font may have unmade fallback faces.
    ~OSGdiObject()
    {
        if (surface)
            cairo_surface_destroy(surface);
        if (face)
            cairo_font_face_destroy(face);
        for (cairo_font_face_t* f : fallbackFaces)
            if (f)
                cairo_font_face_destroy(f);
        if (fallbacks)
            FcFontSetDestroy(fallbacks);
        if (characters)
            FcCharSetDestroy(characters);
        if (asked)
            FcPatternDestroy(asked);
    }
};

// An icon owns private copies of its mask and colour bitmaps, made by createIconIndirect and
// deleted by destroyIcon.
struct OSIconTag {
    IconInfo info;
};

// Bytes below 0x80 pass through; the others become two bytes, the top two bits in the first and
// the low six in the second. Byte 0xE9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
std::string latin1ToUtf8(const std::string& text)
{
    std::string utf8;
    // The loop variable is unsigned so that bytes from 0x80 up compare and shift as 128 to 255 and
    // not as negative numbers.
    for (unsigned char c : text) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

namespace {

// ---- pixels ----

uint32_t toPixel(ColorRef c)
{
    // Red goes to bits 16 to 23, green to 8 to 15 and blue to 0 to 7, so makeRGB(255, 128, 0)
    // becomes 0xFF8000. The top byte is left zero, and the raster code masks its values to 24 bits
    // to match.
    return static_cast<uint32_t>(redOf(c) << 16 | greenOf(c) << 8 | blueOf(c));
}

ColorRef fromPixel(uint32_t p)
{
    return makeRGB(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF));
}

// Address of one 32-bit pixel. The stride is in bytes, so the row offset is added to the byte
// pointer before the cast and x after it. Nothing is range-checked here: callers must keep x and y
// inside the surface, flush cairo before direct access and mark the surface dirty after writing.
uint32_t* pixelAt(cairo_surface_t* s, int x, int y)
{
    unsigned char* data = cairo_image_surface_get_data(s);
    return reinterpret_cast<uint32_t*>(data + y * cairo_image_surface_get_stride(s)) + x;
}

void setSourceColor(cairo_t* cr, ColorRef c)
{
    cairo_set_source_rgb(cr, redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0);
}

// Overlap of two rectangles. Disjoint ones would give crossed edges (0..10 with 20..30 gives left
// 20, right 10), so these are turned into the zero rectangle and callers need only test IsEmpty.
OSRect intersect(const OSRect& a, const OSRect& b)
{
    OSRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return r.IsEmpty() ? OSRect{} : r;
}

// ---- objects ----

void hold(GdiHandle o)
{
    if (o)
        o->selections++;
}

// Counterpart of hold. Dropping the last selection frees the object only if deleteObject was
// already called on it; otherwise it stays alive, unselected, for its owner. The pointer must not
// be used after this call when the object was marked deleted.
void letGo(GdiHandle o)
{
    if (o && --o->selections <= 0 && o->deleted)
        delete o;
}

// The negative height makes createFont take the number as the em size: 13 is passed as -13 and
// yields a size of 13 pixels.
GdiHandle makeStockFont(const char* face, int pixels, int weight, int pitch)
{
    LogFont f;
    f.height = -pixels;
    f.weight = weight;
    f.pitch = pitch;
    snprintf(f.face, sizeof f.face, "%s", face);
    GdiHandle o = createFont(f);
    if (o)
        o->stock = true;
    return o;
}

// Builds the shared stock objects on the first call and returns the same table from then on.
// Objects are made by the ordinary create functions and then flagged stock, which is what makes
// deleteObject refuse them.
GdiHandle* stockTable()
{
    static GdiHandle table[ICON_TITLE_FONT + 1] = {};
    static bool made = false;
    if (made)
        return table;
    made = true;
    auto brush = [](ColorRef c) {
        GdiHandle b = createSolidBrush(c);
        b->stock = true;
        return b;
    };
    auto pen = [](int style, ColorRef c) {
        GdiHandle p = createPen(style, 1, c);
        p->stock = true;
        return p;
    };
    table[WHITE_BRUSH] = brush(makeRGB(255, 255, 255));
    table[LTGRAY_BRUSH] = brush(makeRGB(192, 192, 192));
    table[GRAY_BRUSH] = brush(makeRGB(128, 128, 128));
    table[DKGRAY_BRUSH] = brush(makeRGB(64, 64, 64));
    table[BLACK_BRUSH] = brush(0);
    table[NULL_BRUSH] = brush(0);
    // The null brush starts as a solid one and is changed by its style alone; setBrush returns
    // false for BS_NULL, so its colour is not used.
    table[NULL_BRUSH]->style = BS_NULL;
    table[WHITE_PEN] = pen(PS_SOLID, makeRGB(255, 255, 255));
    table[BLACK_PEN] = pen(PS_SOLID, 0);
    table[NULL_PEN] = pen(PS_NULL, 0);
    table[SYSTEM_FONT] = makeStockFont("DejaVu Sans", 13, FW_BOLD, VARIABLE_PITCH);
    // Several indexes share one font object, so handles got under different stock numbers can
    // compare equal.
    table[DEVICE_DEFAULT_FONT] = table[SYSTEM_FONT];
    table[OEM_FIXED_FONT] = makeStockFont("DejaVu Sans Mono", 12, FW_NORMAL, FIXED_PITCH);
    table[ANSI_FIXED_FONT] = table[OEM_FIXED_FONT];
    table[SYSTEM_FIXED_FONT] = table[OEM_FIXED_FONT];
    table[ANSI_VAR_FONT] = makeStockFont("DejaVu Sans", 11, FW_NORMAL, VARIABLE_PITCH);
    table[DEFAULT_GUI_FONT] = table[ANSI_VAR_FONT];
    table[ICON_TITLE_FONT] = table[ANSI_VAR_FONT];
    // The twenty colours every palette device reserves.
    static const uint8_t systemColors[20][3] = {
        {0, 0, 0}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0}, {0, 0, 128}, {128, 0, 128}, {0, 128, 128},
        {192, 192, 192}, {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164}, {128, 128, 128},
        {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255},
    };
    PaletteEntry entries[20];
    for (int i = 0; i < 20; i++)
        entries[i] = PaletteEntry{systemColors[i][0], systemColors[i][1], systemColors[i][2], 0};
    table[DEFAULT_PALETTE] = createPalette(entries, 20);
    table[DEFAULT_PALETTE]->stock = true;
    return table;
}

bool monoSurface(const OSGdiObject* bitmap)
{
    return bitmap && bitmap->mono;
}

// ---- where a context draws ----

struct Target {
    cairo_surface_t* surface = nullptr;
    OSPoint origin;
    OSRect clip;              // surface coordinates
    bool mono = false;
};

// Resolves a context to surface, origin and clip. A memory context draws on its selected bitmap
// with origin 0,0; a window context asks windowDrawArea. False means there is nothing to draw on,
// which callers report as failure.
bool targetOf(DCHandle dc, Target& t)
{
    if (!dc)
        return false;
    if (dc->memory) {
        GdiHandle b = dc->now.bitmap;
        if (!b || !b->surface)
            return false;
        t.surface = b->surface;
        t.origin = OSPoint{};
        t.clip = OSRect{0, 0, cairo_image_surface_get_width(b->surface), cairo_image_surface_get_height(b->surface)};
        t.mono = b->mono;
    } else {
        DrawArea area;
        if (!windowDrawArea(dc->window, area, dc->frame))
            return false;
        t.surface = area.surface;
        t.origin = area.origin;
        t.clip = area.visible;
    }
    // The context's clip is kept in context coordinates and moved by the origin here: with origin
    // 10,20 a clip of 0..50 each way becomes 10..60 by 20..70. It can only narrow the area, since
    // it is intersected with the surface or visible part.
    if (dc->now.clipped) {
        const OSRect& c = dc->now.clip;
        t.clip = intersect(t.clip, OSRect{c.left + t.origin.x, c.top + t.origin.y, c.right + t.origin.x, c.bottom + t.origin.y});
    }
    // Callers may read or write the pixel buffer directly next, so cairo's pending drawing has to
    // reach it first.
    cairo_surface_flush(t.surface);
    return true;
}

// A colour as a monochrome surface keeps it: the background colour of the
// context is white, every other colour black.
ColorRef forTarget(const Target& t, DCHandle dc, ColorRef c)
{
    // Only monochrome targets need mapping. White is accepted beside the background colour, so
    // drawing in white gives white bits whatever background is set.
    if (!t.mono)
        return c;
    return c == dc->now.background || c == makeRGB(255, 255, 255) ? makeRGB(255, 255, 255) : 0;
}

// A cairo context for the target: clipped, without smoothing, its origin at
// the context's origin.
cairo_t* contextFor(cairo_surface_t* s, const OSRect& clip, OSPoint origin)
{
    cairo_t* cr = cairo_create(s);
    cairo_rectangle(cr, clip.left, clip.top, clip.Width(), clip.Height());
    cairo_clip(cr);
    cairo_translate(cr, origin.x, origin.y);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    return cr;
}

// Combines one destination pixel with the pen pixel for the line mix. Results are cut to 24 bits
// so that the inverted or exclusive-or top byte does not leak into the pixel. For example, R2_NOT
// turns 0xFF8000 into 0x007FFF.
uint32_t mix(int mode, uint32_t destination, uint32_t pen)
{
    switch (mode) {
    case R2_BLACK: return 0;
    case R2_WHITE: return 0xFFFFFF;
    case R2_NOT: return ~destination & 0xFFFFFF;
    case R2_XORPEN: return (destination ^ pen) & 0xFFFFFF;
    }
    return pen;
}

// Draws with cairo, in the context's line mix.
bool render(DCHandle dc, const std::function<void(cairo_t*, const Target&)>& draw)
{
    Target t;
    if (!targetOf(dc, t))
        return false;
    // Being fully clipped away counts as success, unlike having no surface. It also keeps the
    // scratch surface below from having a zero size.
    if (t.clip.IsEmpty())
        return true;
    if (dc->now.mix == R2_COPYPEN) {
        cairo_t* cr = contextFor(t.surface, t.clip, t.origin);
        draw(cr, t);
        cairo_destroy(cr);
        cairo_surface_flush(t.surface);
        return true;
    }
    // The shape on a transparent scratch surface the size of the clip, then
    // mixed into the destination wherever it was painted.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, t.clip.Width(), t.clip.Height());
    // The scratch surface's corner stands for the clip's corner, so the origin is shifted by it.
    // With origin x 10 and clip left 30 the shift is -20: context x 20 lands in scratch column 0,
    // which is written back to surface column 30.
    cairo_t* cr = contextFor(scratch, OSRect{0, 0, t.clip.Width(), t.clip.Height()},
                             OSPoint{t.origin.x - t.clip.left, t.origin.y - t.clip.top});
    draw(cr, t);
    cairo_destroy(cr);
    cairo_surface_flush(scratch);
    for (int y = 0; y < t.clip.Height(); y++)
        for (int x = 0; x < t.clip.Width(); x++) {
            uint32_t s = *pixelAt(scratch, x, y);
            // The alpha tells painted from untouched pixels. With smoothing off a painted pixel is
            // opaque, so its premultiplied colour is the plain colour and can be mixed as it
            // stands.
            if ((s >> 24) < 0x80)
                continue;
            uint32_t* d = pixelAt(t.surface, t.clip.left + x, t.clip.top + y);
            *d = mix(dc->now.mix, *d, s & 0xFFFFFF);
        }
    cairo_surface_destroy(scratch);
    // The pixels were changed behind cairo's back, so it must be told before it draws on this
    // surface again.
    cairo_surface_mark_dirty(t.surface);
    return true;
}

// The brush's source: a colour, or an 8 x 8 pattern repeated from the brush
// origin. False for the null brush.
bool setBrush(cairo_t* cr, DCHandle dc, const Target& t, GdiHandle brush)
{
    if (!brush || brush->style == BS_NULL)
        return false;
    if (brush->style == BS_SOLID) {
        setSourceColor(cr, forTarget(t, dc, brush->color));
        return true;
    }
    // The tile has an alpha channel because the gaps of a hatch may have to stay transparent.
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_surface_flush(tile);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            uint32_t p;
            if (brush->style == BS_HATCHED) {
                static const uint8_t hatches[6][8] = {
                    {0, 0, 0, 0, 0, 0, 0, 0xFF}, {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},
                    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},
                    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0xFF}, {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},
                };
                // The high bit of a row byte is the leftmost pixel. The clamp keeps the index
                // inside the table.
                bool line = hatches[std::clamp(brush->hatch, 0, 5)][y] & (0x80 >> x);
                if (line)
                    p = 0xFF000000u | toPixel(forTarget(t, dc, brush->color));
                else
                    p = dc->now.backgroundMode == OPAQUE ? 0xFF000000u | toPixel(forTarget(t, dc, dc->now.background)) : 0;
            } else if (brush->monoPattern) {
                // The same rule putBlock uses for monochrome sources: set pixels take the
                // context's background colour, cleared ones its text colour.
                bool set = brush->pattern[y * 8 + x] != 0;
                p = 0xFF000000u | toPixel(forTarget(t, dc, set ? dc->now.background : dc->now.text));
            } else {
                p = 0xFF000000u | (brush->pattern[y * 8 + x] & 0xFFFFFF);
            }
            *pixelAt(tile, x, y) = p;
        }
    cairo_surface_mark_dirty(tile);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    // Nearest filtering keeps the tile's pixels as they are, with no blended colours.
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_matrix_t m;
    // A pattern matrix maps user space to the pattern, so the origin is subtracted: with brush
    // origin x 3, the pixel at x 3 takes tile column 0 and x 2 takes column 7 through the repeat.
    cairo_matrix_init_translate(&m, -dc->now.brushOrigin.x, -dc->now.brushOrigin.y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr, pattern);
    // The cairo context holds its own reference to the pattern, and the pattern one to the tile,
    // so both local references can go now.
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(tile);
    return true;
}

// Widths of zero or less draw as one pixel; the width given to createPen is kept unchanged in the
// object.
int penWidth(GdiHandle pen)
{
    return pen->width > 1 ? pen->width : 1;
}

// The pen's source and line; false for the null pen.
bool setPen(cairo_t* cr, DCHandle dc, const Target& t)
{
    GdiHandle pen = dc->now.pen;
    if (!pen || pen->style == PS_NULL)
        return false;
    setSourceColor(cr, forTarget(t, dc, pen->color));
    cairo_set_line_width(cr, penWidth(pen));
    // Thin lines get butt caps so that they end exactly where lineTo calculates; a round cap would
    // add to the ends.
    cairo_set_line_cap(cr, penWidth(pen) > 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    if (pen->style == PS_DOT) {
        // Lengths are in pixels: one on, one off. The dash for PS_DASH below is six on, two off.
        const double dots[] = {1, 1};
        cairo_set_dash(cr, dots, 2, 0);
    } else if (pen->style == PS_DASH) {
        const double dashes[] = {6, 2};
        cairo_set_dash(cr, dashes, 2, 0);
    }
    return true;
}

// The path of an ellipse inside left..right-1, top..bottom-1, inset by half
// the pen so that the outline stays inside.
void ellipsePath(cairo_t* cr, double left, double top, double right, double bottom, double inset)
{
    double rx = (right - left) / 2 - inset, ry = (bottom - top) / 2 - inset;
    // When the pen is as thick as the box no path is added, and the fill and stroke that follow
    // find nothing to paint.
    if (rx <= 0 || ry <= 0)
        return;
    // A unit circle is drawn under a scale of rx by ry. The scale is undone before the caller
    // strokes, otherwise the pen's width would be stretched along with the circle.
    cairo_save(cr);
    cairo_translate(cr, (left + right) / 2, (top + bottom) / 2);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

// Paints the current path with the selected brush and then the selected pen, so the outline lies
// over the fill. The fill keeps the path for the stroke, and the path is cleared at the end in
// case the pen was null and nothing consumed it.
void fillAndStroke(cairo_t* cr, DCHandle dc, const Target& t, bool fill)
{
    if (fill && setBrush(cr, dc, t, dc->now.brush))
        cairo_fill_preserve(cr);
    if (setPen(cr, dc, t))
        cairo_stroke(cr);
    cairo_new_path(cr);
}

// An arc or pie: counter-clockwise on the screen from the start radial to the end one.
bool curve(DCHandle dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye, bool pieShape)
{
    if (!dc)
        return false;
    return render(dc, [&](cairo_t* cr, const Target& t) {
        double inset = dc->now.pen && dc->now.pen->style != PS_NULL ? penWidth(dc->now.pen) / 2.0 : 0;
        double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
        double rx = (right - left) / 2.0 - inset, ry = (bottom - top) / 2.0 - inset;
        if (rx <= 0 || ry <= 0)
            return;
        // Dividing by the radii turns the ellipse into a unit circle before the angles are taken,
        // so the end points lie on the lines from the centre through the given points.
        double a1 = atan2((ys - cy) / ry, (xs - cx) / rx), a2 = atan2((ye - cy) / ry, (xe - cx) / rx);
        // The sweep runs towards smaller angles, which is counter-clockwise on a screen whose y
        // grows downwards. From the right (0) to the top (-pi/2) is a quarter turn as it stands;
        // from the top to the right, 0 is lowered to -2 pi, giving three quarters. Equal angles
        // give the full ellipse.
        if (a2 >= a1)
            a2 -= 2 * M_PI;
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        // Starting at the centre makes the arc begin with a straight radial line, and closing the
        // path adds the other one.
        if (pieShape)
            cairo_move_to(cr, 0, 0);
        cairo_arc_negative(cr, 0, 0, 1, a1, a2);
        if (pieShape)
            cairo_close_path(cr);
        cairo_restore(cr);
        fillAndStroke(cr, dc, t, pieShape);
    });
}

// The pixels of a context's rectangle, read out before anything is written.
struct Block {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    std::vector<bool> inside;
    bool mono = false;
};

// Fills a block of exactly width x height. Positions beyond the surface stay white and not inside;
// if the context has no target, that holds for the whole block, and a later putBlock with a source
// operation changes nothing.
Block readBlock(DCHandle dc, int x, int y, int width, int height)
{
    Block b;
    b.width = width;
    b.height = height;
    b.pixels.assign(static_cast<size_t>(width * height), 0xFFFFFF);
    b.inside.assign(b.pixels.size(), false);
    Target t;
    if (!targetOf(dc, t))
        return b;
    b.mono = t.mono;
    // A source is read wherever its surface has pixels, clip or not.
    int sw = cairo_image_surface_get_width(t.surface), sh = cairo_image_surface_get_height(t.surface);
    for (int j = 0; j < height; j++)
        for (int i = 0; i < width; i++) {
            int sx = x + i + t.origin.x, sy = y + j + t.origin.y;
            if (sx < 0 || sy < 0 || sx >= sw || sy >= sh)
                continue;
            b.pixels[static_cast<size_t>(j * width + i)] = *pixelAt(t.surface, sx, sy) & 0xFFFFFF;
            b.inside[static_cast<size_t>(j * width + i)] = true;
        }
    return b;
}

// Combines destination, source and pattern pixels for one operation code. Inputs are expected as
// 24-bit values, and the inverting cases mask their result to stay so. A code without a case
// leaves the destination as it was.
uint32_t rasterOperation(uint32_t rop, uint32_t d, uint32_t s, uint32_t p)
{
    switch (rop) {
    case SRCCOPY: return s;
    case SRCPAINT: return d | s;
    case SRCAND: return d & s;
    case SRCINVERT: return d ^ s;
    case NOTSRCCOPY: return ~s & 0xFFFFFF;
    case DSTINVERT: return ~d & 0xFFFFFF;
    case PATCOPY: return p;
    case PATINVERT: return p ^ d;
    case BLACKNESS: return 0;
    case WHITENESS: return 0xFFFFFF;
    }
    return d;
}

// Separates the operations that read a source from those that do not: stretchBlt uses it to decide
// if a source context is required, patBlt to refuse such codes, and putBlock to skip positions
// without a source pixel.
bool usesSource(uint32_t rop)
{
    return rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND || rop == SRCINVERT || rop == NOTSRCCOPY;
}

// The block (source pixels already scaled to width x height, or none) put
// on the context at x, y with the raster operation.
bool putBlock(DCHandle dc, int x, int y, int width, int height, const Block* source, uint32_t rop)
{
    Target t;
    if (!targetOf(dc, t))
        return false;
    uint32_t text = toPixel(dc->now.text), background = toPixel(dc->now.background);
    bool patterned = rop == PATCOPY || rop == PATINVERT;
    // A band of rows at a time: the brush's scratch block stays small, so a
    // window's whole background takes no second window's worth of memory.
    const int BAND = 32;
    std::vector<uint32_t> pattern;
    // A height of 100 is done in bands of 32, 32, 32 and 4 rows.
    for (int top = 0; top < height; top += BAND) {
        int rows = std::min(BAND, height - top);
        if (patterned) {
            // The brush painted on a scratch block aligned with the context.
            cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, rows);
            cairo_t* cr = cairo_create(scratch);
            // The shift puts context point x, y + top at the scratch corner. The brush therefore
            // keeps its phase from the brush origin, and neither separate bands nor neighbouring
            // calls show a seam in the pattern.
            cairo_translate(cr, -x, -(y + top));
            if (setBrush(cr, dc, t, dc->now.brush))
                cairo_paint(cr);
            cairo_destroy(cr);
            cairo_surface_flush(scratch);
            pattern.resize(static_cast<size_t>(width * rows));
            for (int j = 0; j < rows; j++)
                for (int i = 0; i < width; i++)
                    pattern[static_cast<size_t>(j * width + i)] = *pixelAt(scratch, i, j) & 0xFFFFFF;
            cairo_surface_destroy(scratch);
        }
        for (int j = top; j < top + rows; j++)
            for (int i = 0; i < width; i++) {
                int dx = x + i + t.origin.x, dy = y + j + t.origin.y;
                if (dx < t.clip.left || dy < t.clip.top || dx >= t.clip.right || dy >= t.clip.bottom)
                    continue;
                // The source is indexed by the row in the whole block, while the pattern further
                // down is indexed by the row within the band (j - top).
                size_t at = static_cast<size_t>(j * width + i);
                uint32_t s = 0;
                if (source) {
                    // An operation that ignores the source is still applied where the source had
                    // no pixel.
                    if (!source->inside[at] && usesSource(rop))
                        continue;
                    s = source->pixels[at];
                    // Monochrome to colour: cleared bits in the text colour, set
                    // bits in the background colour; colour to monochrome: the
                    // background colour becomes white, the rest black.
                    if (source->mono && !t.mono)
                        s = s ? background : text;
                    else if (!source->mono && t.mono)
                        s = s == background ? 0xFFFFFF : 0;
                }
                uint32_t* d = pixelAt(t.surface, dx, dy);
                uint32_t p = patterned ? pattern[static_cast<size_t>((j - top) * width + i)] : 0;
                *d = rasterOperation(rop, *d & 0xFFFFFF, s, p);
            }
    }
    cairo_surface_mark_dirty(t.surface);
    return true;
}

// Checks the byte structure: the lead byte's top bits give a length of 1 to 4, and each following
// byte must begin with the bits 10. A sequence cut off by the end of the string fails, as does a
// stray continuation byte. An empty string passes.
bool validUtf8(const std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; k++)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2)
                return false;
        i += n;
    }
    return true;
}

// Turns the caller's bytes into the UTF-8 that cairo expects. textRuns relies on this, as it
// decodes without checking again. The length is in bytes and must not be negative.
std::string forCairo(const char* text, int length)
{
    std::string s(text, static_cast<size_t>(length));
    if (ansiCodePage() == 65001 && validUtf8(s))
        return s;
    // Single-byte text (and bytes that are not UTF-8) goes to cairo as the
    // characters of ISO 8859-1.
    return latin1ToUtf8(s);
}

// Builds the font at its pixel size with smoothing off, for the given face or, when that is null,
// for the font's own. Measuring and drawing both come through here, so measured widths match what
// is drawn. The caller destroys the result.
cairo_scaled_font_t* scaledFont(GdiHandle font, cairo_font_face_t* face = nullptr)
{
    cairo_matrix_t size, identity;
    cairo_matrix_init_scale(&size, font->size, font->size);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(face ? face : font->face, &size, &identity, options);
    cairo_font_options_destroy(options);
    return scaled;
}

// The face that draws a character: the font's own when it has it, else the
// first font fontconfig ranks after it that has it, else the font's own
// (which draws its box for a character no font has).
cairo_font_face_t* faceFor(GdiHandle font, FcChar32 c)
{
    // Control characters are not looked up in other fonts; neither are characters of a font whose
    // character set is unknown.
    if (!font->asked || !font->characters || c < 0x20 || FcCharSetHasChar(font->characters, c))
        return font->face;
    if (!font->fallbacks) {
        FcResult result;
        // Sorting the installed fonts is costly, so it is done once per font and only when a
        // character is first missing. The trim flag drops fonts that add no characters to those
        // ranked before them.
        font->fallbacks = FcFontSort(nullptr, font->asked, FcTrue, nullptr, &result);
        if (!font->fallbacks)
            return font->face;
        font->fallbackFaces.assign(static_cast<size_t>(font->fallbacks->nfont), nullptr);
    }
    for (int i = 0; i < font->fallbacks->nfont; i++) {
        // Points into the fallback's pattern and is not owned, so it is not destroyed here.
        FcCharSet* has = nullptr;
        if (FcPatternGetCharSet(font->fallbacks->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch
            || !FcCharSetHasChar(has, c))
            continue;
        // A reference into the cache, so that assigning the new face below stores it for the next
        // character.
        cairo_font_face_t*& face = font->fallbackFaces[static_cast<size_t>(i)];
        if (!face) {
            // Patterns from FcFontSort have to be merged with the requested one before use, which
            // is what carries over the size, weight and similar settings.
            FcPattern* ready = FcFontRenderPrepare(nullptr, font->asked, font->fallbacks->fonts[i]);
            if (!ready)
                continue;
            face = cairo_ft_font_face_create_for_pattern(ready);
            FcPatternDestroy(ready);
        }
        return face;
    }
    return font->face;
}

// A piece of UTF-8 text that one face draws.
struct TextRun {
    cairo_font_face_t* face;
    std::string text;
};

// UTF-8 text cut where the face that draws it changes.
std::vector<TextRun> textRuns(GdiHandle font, const std::string& utf8)
{
    std::vector<TextRun> runs;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        size_t n = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : 4;
        // Keeps the last sequence from reading past the end of the string.
        n = std::min(n, utf8.size() - i);
        // The mask strips the length bits from the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For 0xC3 0xA9 that is 3, then 3 << 6 | 0x29 = 0xE9.
        FcChar32 c = n == 1 ? lead : lead & (0x7F >> n);
        for (size_t k = 1; k < n; k++)
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        cairo_font_face_t* face = faceFor(font, c);
        if (runs.empty() || runs.back().face != face)
            runs.push_back(TextRun{face, std::string()});
        runs.back().text.append(utf8, i, n);
        i += n;
    }
    return runs;
}

// The advance of UTF-8 text, each run in the face that draws it.
double textAdvance(GdiHandle font, const std::vector<TextRun>& runs)
{
    // Summed unrounded; callers round the total once, so runs do not each add a rounding error.
    double advance = 0;
    for (const TextRun& run : runs) {
        cairo_scaled_font_t* scaled = scaledFont(font, run.face);
        cairo_text_extents_t te;
        cairo_scaled_font_text_extents(scaled, run.text.c_str(), &te);
        cairo_scaled_font_destroy(scaled);
        advance += te.x_advance;
    }
    return advance;
}

// The font text is measured and drawn with. Falling back to the system font also lets textExtent
// work with a null context.
GdiHandle fontOf(DCHandle dc)
{
    return dc && dc->now.font ? dc->now.font : stockObject(SYSTEM_FONT);
}

}   // namespace

// ---- contexts ----

DCHandle makeWindowDC(uintptr_t window, bool paint)
{
    auto* dc = new OSDeviceContext;
    dc->window = window;
    dc->paint = paint;
    selectObject(dc, stockObject(BLACK_PEN));
    selectObject(dc, stockObject(WHITE_BRUSH));
    selectObject(dc, stockObject(SYSTEM_FONT));
    selectPalette(dc, stockObject(DEFAULT_PALETTE), false);
    return dc;
}

// Gives up the selections of the current state and of each state still saved, so objects deleted
// while selected are freed here. Skipping the saved states would leave their counts raised for
// good.
void freeDC(DCHandle dc)
{
    if (!dc)
        return;
    auto release = [](DrawState& s) {
        letGo(s.pen); letGo(s.brush); letGo(s.font); letGo(s.bitmap); letGo(s.palette);
    };
    release(dc->now);
    for (DrawState& s : dc->saved)
        release(s);
    delete dc;
}

// The argument's context is not consulted. The new context starts with a shared 1 x 1 monochrome
// bitmap, so createCompatibleBitmap called on it before another bitmap is selected makes a
// monochrome one.
DCHandle createCompatibleDC(DCHandle)
{
    DCHandle dc = makeWindowDC(0, false);
    // Must be set before the bitmap is selected, since selectObject refuses bitmaps for contexts
    // that are not in memory.
    dc->memory = true;
    // The bitmap every memory context starts with, shared like a stock object.
    static GdiHandle one = [] {
        GdiHandle b = createBitmap(1, 1, 1, nullptr);
        b->stock = true;
        return b;
    }();
    selectObject(dc, one);
    return dc;
}

// Frees memory contexts only; a window context is refused and left intact.
bool deleteDC(DCHandle dc)
{
    if (!dc || !dc->memory)
        return false;
    freeDC(dc);
    return true;
}

// Pushes a copy of the state and returns its level, counted from 1; 0 means failure. The objects
// are held once more because the copy now refers to them too.
int saveDC(DCHandle dc)
{
    if (!dc)
        return 0;
    DrawState& s = dc->now;
    hold(s.pen); hold(s.brush); hold(s.font); hold(s.bitmap); hold(s.palette);
    dc->saved.push_back(s);
    return static_cast<int>(dc->saved.size());
}

// Goes back to a saved level and drops it together with the levels above. A positive level is the
// number saveDC returned, a negative one counts back from the newest.
bool restoreDC(DCHandle dc, int level)
{
    if (!dc || dc->saved.empty())
        return false;
    // With three levels saved, -1 gives 3 + 1 - 1 = 3 and -3 gives 1. -4 gives 0 and anything
    // lower wraps to a huge number; the range test refuses both.
    size_t n = level < 0 ? dc->saved.size() + 1 - static_cast<size_t>(-level) : static_cast<size_t>(level);
    if (n < 1 || n > dc->saved.size())
        return false;
    auto release = [](DrawState& s) {
        letGo(s.pen); letGo(s.brush); letGo(s.font); letGo(s.bitmap); letGo(s.palette);
    };
    release(dc->now);
    // The saved state's holds pass over to the current state, so they are neither taken again nor
    // released. The loop starts at index n for that reason and releases just the levels above.
    dc->now = dc->saved[n - 1];
    for (size_t i = n; i < dc->saved.size(); i++)
        release(dc->saved[i]);
    dc->saved.resize(n - 1);
    return true;
}

// Puts the object in the slot for its kind and returns the one it replaces, so callers can select
// that back later. Null is returned for an object marked deleted, a bitmap on a window context,
// and a palette, which goes through selectPalette.
GdiHandle selectObject(DCHandle dc, GdiHandle object)
{
    if (!dc || !object || object->deleted)
        return nullptr;
    GdiHandle* slot = nullptr;
    switch (object->kind) {
    case Kind::Pen: slot = &dc->now.pen; break;
    case Kind::Brush: slot = &dc->now.brush; break;
    case Kind::Font: slot = &dc->now.font; break;
    case Kind::Bitmap:
        if (!dc->memory)
            return nullptr;
        slot = &dc->now.bitmap;
        break;
    case Kind::Palette: return nullptr;
    }
    GdiHandle old = *slot;
    // The new object is counted before the old one is let go. Selecting the object already in the
    // slot therefore goes from 1 to 2 and back to 1.
    hold(object);
    *slot = object;
    letGo(old);
    return old;
}

// True means the request was accepted, not that the memory is already free: a selected object
// lives on until its last letGo. Stock objects and a second request during that time give false.
bool deleteObject(GdiHandle object)
{
    if (!object || object->stock || object->deleted)
        return false;
    object->deleted = true;
    if (object->selections <= 0)
        delete object;
    return true;
}

// The handles are shared by the whole program and need no deleting. Index 9 has no object in the
// stock numbering.
GdiHandle stockObject(int index)
{
    if (index < 0 || index > ICON_TITLE_FONT || index == 9)
        return nullptr;
    return stockTable()[index];
}

// Returns the previous colour so that it can be put back, as drawIconEx does. The failure value
// 0xFFFFFFFF cannot be mistaken for a colour, because stored colours are cut to 24 bits.
ColorRef setTextColor(DCHandle dc, ColorRef color)
{
    if (!dc)
        return 0xFFFFFFFF;
    return std::exchange(dc->now.text, color & 0xFFFFFF);
}

ColorRef setBkColor(DCHandle dc, ColorRef color)
{
    if (!dc)
        return 0xFFFFFFFF;
    return std::exchange(dc->now.background, color & 0xFFFFFF);
}

int setBkMode(DCHandle dc, int mode)
{
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return std::exchange(dc->now.backgroundMode, mode);
}

// Sets the line mix that render and setPixel apply. fillRect and the block transfers do not
// consult it.
int setROP2(DCHandle dc, int mode)
{
    if (!dc || mode < R2_BLACK || mode > R2_WHITE)
        return 0;
    return std::exchange(dc->now.mix, mode);
}

ColorRef textColor(DCHandle dc)
{
    return dc ? dc->now.text : 0;
}

ColorRef bkColor(DCHandle dc)
{
    return dc ? dc->now.background : 0;
}

// Moves the point from which hatches and patterns repeat, in context coordinates. It takes effect
// at the next use of a brush, since setBrush builds its tile each time.
OSPoint setBrushOrigin(DCHandle dc, int x, int y)
{
    if (!dc)
        return OSPoint{};
    return std::exchange(dc->now.brushOrigin, OSPoint{x, y});
}

// The rectangle is in context coordinates and replaces the former clip instead of narrowing it;
// null removes the clip. It is stored as given and intersected with the target at each drawing
// call.
int selectClipRect(DCHandle dc, const OSRect* rect)
{
    if (!dc)
        return REGION_ERROR;
    dc->now.clipped = rect != nullptr;
    dc->now.clip = rect ? *rect : OSRect{};
    return clipBox(dc).IsEmpty() ? NULLREGION : SIMPLEREGION;
}

// The area that can really be drawn on, moved back to context coordinates: with origin 10,20 a
// surface clip starting at 10,20 is reported as starting at 0,0. Empty when there is no target.
OSRect clipBox(DCHandle dc)
{
    Target t;
    if (!targetOf(dc, t) || t.clip.IsEmpty())
        return OSRect{};
    return OSRect{t.clip.left - t.origin.x, t.clip.top - t.origin.y, t.clip.right - t.origin.x, t.clip.bottom - t.origin.y};
}

// Reports a true-colour screen at 96 dots per inch. The depth is 1 only for a memory context
// holding a monochrome bitmap. Unknown indexes give 0.
int deviceCaps(DCHandle dc, int index)
{
    switch (index) {
    case HORZRES: return systemMetric(SM_CXSCREEN);
    case VERTRES: return systemMetric(SM_CYSCREEN);
    case BITSPIXEL: return dc && dc->memory && monoSurface(dc->now.bitmap) ? 1 : 24;
    case NUMCOLORS: return -1;
    case RASTERCAPS: return 0;       // no palette: the surfaces are true-colour
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    case SIZEPALETTE: return 0;
    }
    return 0;
}

// ---- objects ----

GdiHandle createPen(int style, int width, ColorRef color)
{
    auto* pen = new OSGdiObject(Kind::Pen);
    // Dotted, dashed and null styles are kept; any other style becomes solid.
    pen->style = style == PS_DOT || style == PS_DASH || style == PS_NULL ? style : PS_SOLID;
    pen->width = width;
    pen->color = color & 0xFFFFFF;
    return pen;
}

GdiHandle createSolidBrush(ColorRef color)
{
    auto* brush = new OSGdiObject(Kind::Brush);
    brush->style = BS_SOLID;
    brush->color = color & 0xFFFFFF;
    return brush;
}

GdiHandle createHatchBrush(int hatch, ColorRef color)
{
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS)
        return nullptr;
    GdiHandle brush = createSolidBrush(color);
    brush->style = BS_HATCHED;
    brush->hatch = hatch;
    return brush;
}

// Copies the top left 8 x 8 pixels, so the bitmap may be changed or deleted afterwards. A smaller
// bitmap is repeated to fill the square: with a width of 4, columns 4 to 7 repeat columns 0 to 3.
GdiHandle createPatternBrush(GdiHandle bitmap)
{
    if (!bitmap || bitmap->kind != Kind::Bitmap || !bitmap->surface)
        return nullptr;
    auto* brush = new OSGdiObject(Kind::Brush);
    brush->style = BS_PATTERN;
    brush->monoPattern = bitmap->mono;
    int w = cairo_image_surface_get_width(bitmap->surface), h = cairo_image_surface_get_height(bitmap->surface);
    cairo_surface_flush(bitmap->surface);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            brush->pattern[y * 8 + x] = *pixelAt(bitmap->surface, x % w, y % h) & 0xFFFFFF;
    return brush;
}

// Takes 1 or 32 bits per pixel; the surface itself is 32-bit in both cases and mono just marks
// that it holds black and white. Without bits the bitmap starts black.
GdiHandle createBitmap(int width, int height, int bitsPerPixel, const void* bits)
{
    if (width <= 0 || height <= 0 || (bitsPerPixel != 1 && bitsPerPixel != 32))
        return nullptr;
    auto* bitmap = new OSGdiObject(Kind::Bitmap);
    bitmap->mono = bitsPerPixel == 1;
    bitmap->surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(bitmap->surface);
    // Monochrome rows are padded to 16-bit words: 16 pixels take 2 bytes, 17 take 4. The leftmost
    // pixel is the high bit of its byte. For 32-bit input the rows are ColorRef values without
    // padding.
    int stride = (width + 15) / 16 * 2;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint32_t p = 0;
            if (bits && bitmap->mono)
                p = (static_cast<const uint8_t*>(bits)[y * stride + x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0;
            else if (bits)
                p = toPixel(static_cast<const ColorRef*>(bits)[y * width + x]);
            *pixelAt(bitmap->surface, x, y) = p;
        }
    cairo_surface_mark_dirty(bitmap->surface);
    return bitmap;
}

GdiHandle createCompatibleBitmap(DCHandle dc, int width, int height)
{
    bool mono = dc && dc->memory && monoSurface(dc->now.bitmap);
    return createBitmap(width, height, mono ? 1 : 32, nullptr);
}

// Makes a 32-bit bitmap from 8-bit colour table indexes. The table is applied here, so neither it
// nor the bits are needed afterwards.
GdiHandle createDIBitmap(int width, int height, const uint8_t* bits, const ColorRef* colorTable, int colors)
{
    if (!bits || !colorTable || colors <= 0)
        return nullptr;
    GdiHandle bitmap = createBitmap(width, height, 32, nullptr);
    if (!bitmap)
        return nullptr;
    // Rows are padded to 4 bytes: a width of 5 takes 8.
    int stride = (width + 3) / 4 * 4;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            // The rows come bottom first, so the top row of the bitmap is read from the last row
            // of the bits. An index beyond the table gives black instead of reading past its end.
            uint8_t index = bits[(height - 1 - y) * stride + x];
            *pixelAt(bitmap->surface, x, y) = index < colors ? toPixel(colorTable[index]) : 0;
        }
    cairo_surface_mark_dirty(bitmap->surface);
    return bitmap;
}

bool bitmapInfo(GdiHandle bitmap, BitmapInfo* info)
{
    if (!bitmap || bitmap->kind != Kind::Bitmap || !info)
        return false;
    info->width = cairo_image_surface_get_width(bitmap->surface);
    info->height = cairo_image_surface_get_height(bitmap->surface);
    info->bitsPerPixel = bitmap->mono ? 1 : 32;
    return true;
}

// Writes width x height colours, row by row from the top; the caller must provide that much room
// and can ask bitmapInfo for the size first.
bool bitmapPixels(GdiHandle bitmap, ColorRef* out)
{
    if (!bitmap || bitmap->kind != Kind::Bitmap || !out)
        return false;
    cairo_surface_flush(bitmap->surface);
    int w = cairo_image_surface_get_width(bitmap->surface), h = cairo_image_surface_get_height(bitmap->surface);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            out[y * w + x] = fromPixel(*pixelAt(bitmap->surface, x, y));
    return true;
}

// The entries are copied. A count of 0 is allowed, even with a null pointer, and gives an empty
// palette.
GdiHandle createPalette(const PaletteEntry* entries, int count)
{
    if (count < 0 || (count > 0 && !entries))
        return nullptr;
    auto* palette = new OSGdiObject(Kind::Palette);
    palette->entries.assign(entries, entries + count);
    return palette;
}

// With an output buffer it copies and returns as many entries as exist: start 15, count 10 of a
// 20-entry palette gives 5. Without one it returns the palette's total size.
int paletteEntries(GdiHandle palette, int start, int count, PaletteEntry* out)
{
    if (!palette || palette->kind != Kind::Palette || start < 0)
        return 0;
    int n = std::max(0, std::min(count, static_cast<int>(palette->entries.size()) - start));
    if (out)
        std::copy_n(palette->entries.begin() + start, n, out);
    return out ? n : static_cast<int>(palette->entries.size());
}

// Smallest sum of squared channel differences. In the default palette 200,200,200 is 3 x 64 = 192
// away from entry 7 (192,192,192) and 64 + 400 + 64 = 528 from entry 8, so 7 is returned.
int nearestPaletteIndex(GdiHandle palette, ColorRef color)
{
    if (!palette || palette->kind != Kind::Palette || palette->entries.empty())
        return -1;
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < palette->entries.size(); i++) {
        const PaletteEntry& e = palette->entries[i];
        long dr = e.red - redOf(color), dg = e.green - greenOf(color), db = e.blue - blueOf(color);
        long distance = dr * dr + dg * dg + db * db;
        // The strict comparison lets the lowest index win when two entries are equally near or the
        // same.
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Palettes have their own selection function, but follow the same hold and letGo counting as
// selectObject. The last argument has no effect.
GdiHandle selectPalette(DCHandle dc, GdiHandle palette, bool)
{
    if (!dc || !palette || palette->kind != Kind::Palette || palette->deleted)
        return nullptr;
    GdiHandle old = dc->now.palette;
    hold(palette);
    dc->now.palette = palette;
    letGo(old);
    return old;
}

int realizePalette(DCHandle dc)
{
    // A true-colour surface takes every colour as it is: nothing to map.
    return dc && dc->now.palette ? static_cast<int>(dc->now.palette->entries.size()) : 0;
}

// Finds the nearest installed font through fontconfig, loads its face and works out the metrics
// once, so textMetrics and textExtent can read them without measuring. A missing family name is
// replaced by a generic one according to the pitch. Null when fontconfig finds no match.
GdiHandle createFont(const LogFont& log)
{
    FcPattern* pattern = FcPatternCreate();
    if (log.face[0])
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(log.face));
    else
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(log.pitch == FIXED_PITCH ? "monospace" : "sans-serif"));
    if (log.pitch == FIXED_PITCH)
        FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    FcPatternAddInteger(pattern, FC_WEIGHT, log.weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, log.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Fontconfig wants the user's rules and then the defaults applied before a match; the pattern
    // in this completed form is also what faceFor sorts by later.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    if (!match) {
        // No font object has taken the pattern over yet, so it has to be released here.
        FcPatternDestroy(pattern);
        return nullptr;
    }
    auto* font = new OSGdiObject(Kind::Font);
    font->log = log;
    font->asked = pattern;
    FcCharSet* characters = nullptr;
    // The set belongs to the match, which is destroyed below; the copy keeps it alive for the
    // font.
    if (FcPatternGetCharSet(match, FC_CHARSET, 0, &characters) == FcResultMatch)
        font->characters = FcCharSetCopy(characters);
    FcChar8* family = nullptr;
    // When no family was asked for, the one found is recorded, so fontInfo reports a real name.
    if (!log.face[0] && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch)
        snprintf(font->log.face, sizeof font->log.face, "%s", reinterpret_cast<const char*>(family));
    font->face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    // The em size: the character height asked for, or the part of the cell
    // height asked for that is not ascent and descent; 16 pixels by default.
    font->size = log.height < 0 ? -log.height : 16;
    cairo_scaled_font_t* scaled = scaledFont(font);
    cairo_font_extents_t fe;
    cairo_scaled_font_extents(scaled, &fe);
    if (log.height > 0 && fe.ascent + fe.descent > 0) {
        // For a cell height the font is first measured at 16 and then scaled in proportion. If
        // ascent and descent come to 15 + 4 = 19 and 20 is asked for, the size becomes 16 x 20 /
        // 19, about 16.8. The metrics must be read again at the new size.
        font->size = font->size * log.height / (fe.ascent + fe.descent);
        cairo_scaled_font_destroy(scaled);
        scaled = scaledFont(font);
        cairo_scaled_font_extents(scaled, &fe);
    }
    TextMetrics& m = font->metrics;
    // Rounded up separately so that no row of a glyph falls outside the cell; the height is their
    // sum so that the three values agree.
    m.ascent = static_cast<int32_t>(std::ceil(fe.ascent));
    m.descent = static_cast<int32_t>(std::ceil(fe.descent));
    m.height = m.ascent + m.descent;
    // The part of the cell beyond the em size: a height of 17 at size 13 leaves 4. Both leadings
    // are kept from going negative.
    m.internalLeading = std::max(0, m.height - static_cast<int32_t>(std::lround(font->size)));
    m.externalLeading = std::max(0, static_cast<int32_t>(std::lround(fe.height)) - m.height);
    cairo_text_extents_t te;
    cairo_scaled_font_text_extents(scaled, "x", &te);
    m.averageWidth = static_cast<int32_t>(std::lround(te.x_advance));
    m.maxWidth = static_cast<int32_t>(std::lround(fe.max_x_advance));
    m.weight = log.weight;
    m.italic = log.italic;
    cairo_scaled_font_text_extents(scaled, "i", &te);
    double narrow = te.x_advance;
    cairo_scaled_font_text_extents(scaled, "W", &te);
    // As in the Windows text metrics, this bit marks a variable-pitch font despite its name. It is
    // set when "i" and "W" have different advances.
    m.pitchAndFamily = std::lround(narrow) != std::lround(te.x_advance) ? TMPF_FIXED_PITCH : 0;
    cairo_scaled_font_destroy(scaled);
    return font;
}

bool fontInfo(GdiHandle font, LogFont* out)
{
    if (!font || font->kind != Kind::Font || !out)
        return false;
    *out = font->log;
    return true;
}

// ---- text ----

bool textMetrics(DCHandle dc, TextMetrics* out)
{
    if (!dc || !out)
        return false;
    *out = fontOf(dc)->metrics;
    return true;
}

// Width is the rounded advance of the text and height that of the font. Empty or null text has
// width 0 but still the full height, which keeps line layout uniform.
OSSize textExtent(DCHandle dc, const char* text, int length)
{
    GdiHandle font = fontOf(dc);
    if (!text || length <= 0)
        return OSSize{0, font->metrics.height};
    double advance = textAdvance(font, textRuns(font, forCairo(text, length)));
    return OSSize{static_cast<int32_t>(std::lround(advance)), font->metrics.height};
}

// x, y is the top left corner of the text cell, not the baseline. The runs are built once and used
// for measuring and drawing alike. Empty text returns false.
bool textOut(DCHandle dc, int x, int y, const char* text, int length)
{
    if (!dc || !text || length <= 0)
        return false;
    GdiHandle font = fontOf(dc);
    std::vector<TextRun> runs = textRuns(font, forCairo(text, length));
    const OSSize size{static_cast<int32_t>(std::lround(textAdvance(font, runs))), font->metrics.height};
    return render(dc, [&](cairo_t* cr, const Target& t) {
        // Must be painted before the text and before the starting point is set, since filling
        // clears the current point.
        if (dc->now.backgroundMode == OPAQUE) {
            setSourceColor(cr, forTarget(t, dc, dc->now.background));
            cairo_rectangle(cr, x, y, size.cx, size.cy);
            cairo_fill(cr);
        }
        setSourceColor(cr, forTarget(t, dc, dc->now.text));
        // Every run on the font's own baseline, where the one before it ended.
        cairo_move_to(cr, x, y + font->metrics.ascent);
        for (const TextRun& run : runs) {
            cairo_scaled_font_t* scaled = scaledFont(font, run.face);
            cairo_set_scaled_font(cr, scaled);
            // Leaves the current point at the end of the text, which is where the next run begins.
            cairo_show_text(cr, run.text.c_str());
            cairo_scaled_font_destroy(scaled);
        }
        if (font->log.underline) {
            cairo_rectangle(cr, x, y + font->metrics.ascent + 1, size.cx, 1);
            cairo_fill(cr);
        }
    });
}

// Removes the marks and reports the byte position, in the result, of the character that was
// marked, or -1. "Save &As" gives "Save As" and 5; "A && B" gives "A & B" and -1. A single mark at
// the very end is kept as text, and of several marks the last one counts.
std::string withoutHotKeyMarks(const std::string& text, int& hotKey)
{
    std::string out;
    hotKey = -1;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '&' && i + 1 < text.size()) {
            i++;
            if (text[i] != '&')
                hotKey = static_cast<int>(out.size());
        }
        out += text[i];
    }
    return out;
}

// Draws the text and then a line under the character at hotKey. A position outside the text,
// including -1, means no underline and still counts as success.
bool textOutHotKey(DCHandle dc, int x, int y, const std::string& text, int hotKey)
{
    if (!textOut(dc, x, y, text.data(), static_cast<int>(text.size())))
        return false;
    if (hotKey < 0 || hotKey >= static_cast<int>(text.size()))
        return true;
    // The line runs from the width of the text before the character to the width including it,
    // along the bottom row of the cell.
    int from = textExtent(dc, text.data(), hotKey).cx;
    OSSize to = textExtent(dc, text.data(), hotKey + 1);
    return render(dc, [&](cairo_t* cr, const Target& t) {
        setSourceColor(cr, forTarget(t, dc, dc->now.text));
        cairo_rectangle(cr, x + from, y + to.cy - 1, to.cx - from, 1);
        cairo_fill(cr);
    });
}

// ---- drawing ----

bool moveTo(DCHandle dc, int x, int y)
{
    if (!dc)
        return false;
    dc->now.position = OSPoint{x, y};
    return true;
}

bool lineTo(DCHandle dc, int x, int y)
{
    if (!dc)
        return false;
    OSPoint from = dc->now.position;
    // The position moves on before anything is drawn, so a run of lineTo calls keeps its course
    // even where parts are clipped or the pen is null.
    dc->now.position = OSPoint{x, y};
    return render(dc, [&](cairo_t* cr, const Target& t) {
        // Besides having nothing to draw, equal end points would make the length zero and the
        // divisions below invalid.
        if (!setPen(cr, dc, t) || (from.x == x && from.y == y))
            return;
        double dx = x - from.x, dy = y - from.y, length = std::hypot(dx, dy);
        // A thin line runs between pixel centres pulled back half a pixel,
        // so that it covers its first pixel and leaves out its last.
        double back = penWidth(dc->now.pen) > 1 ? 0 : 0.5;
        // From 2,5 to 6,5 the pull is 0.5 along x, so the line goes from 2.0 to 6.0 at height 5.5
        // and covers pixels 2 to 5. The next lineTo starts at pixel 6, so joined lines draw no
        // pixel twice, which matters for exclusive-or.
        double ux = dx / length * back, uy = dy / length * back;
        cairo_move_to(cr, from.x + 0.5 - ux, from.y + 0.5 - uy);
        cairo_line_to(cr, x + 0.5 - ux, y + 0.5 - uy);
        cairo_stroke(cr);
    });
}

bool rectangle(DCHandle dc, int left, int top, int right, int bottom)
{
    if (!dc)
        return false;
    return render(dc, [&](cairo_t* cr, const Target& t) {
        bool pen = dc->now.pen && dc->now.pen->style != PS_NULL;
        if (!pen) {
            // Without an outline the fill stops one pixel short on the right and bottom.
            if (setBrush(cr, dc, t, dc->now.brush)) {
                cairo_rectangle(cr, left, top, right - left - 1, bottom - top - 1);
                cairo_fill(cr);
            }
            return;
        }
        // The stroke is centred on its path, so the path is moved in by half the pen. For 0..10
        // with a pen of 1 it runs from 0.5 to 9.5 and the outline covers pixels 0 and 9.
        double inset = penWidth(dc->now.pen) / 2.0;
        if (setBrush(cr, dc, t, dc->now.brush)) {
            cairo_rectangle(cr, left, top, right - left, bottom - top);
            cairo_fill(cr);
        }
        // A box no thicker than twice the pen's half widths has no room for an outline path and
        // gets the fill alone.
        if (right - left > 2 * inset && bottom - top > 2 * inset) {
            cairo_rectangle(cr, left + inset, top + inset, right - left - 2 * inset, bottom - top - 2 * inset);
            setPen(cr, dc, t);
            cairo_stroke(cr);
        }
    });
}

bool ellipse(DCHandle dc, int left, int top, int right, int bottom)
{
    if (!dc)
        return false;
    return render(dc, [&](cairo_t* cr, const Target& t) {
        double inset = dc->now.pen && dc->now.pen->style != PS_NULL ? penWidth(dc->now.pen) / 2.0 : 0;
        ellipsePath(cr, left, top, right, bottom, inset);
        fillAndStroke(cr, dc, t, true);
    });
}

bool arc(DCHandle dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    return curve(dc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, false);
}

bool pie(DCHandle dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    return curve(dc, left, top, right, bottom, xStart, yStart, xEnd, yEnd, true);
}

// Closes the figure itself, so the first point need not be repeated. Where the outline crosses
// itself, areas enclosed an even number of times stay unfilled.
bool polygon(DCHandle dc, const OSPoint* points, int count)
{
    if (!dc || !points || count < 2)
        return false;
    return render(dc, [&](cairo_t* cr, const Target& t) {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        // The half pixel puts each vertex at a pixel's centre. The first call starts the path, as
        // there is no current point yet.
        for (int i = 0; i < count; i++)
            cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
        cairo_close_path(cr);
        fillAndStroke(cr, dc, t, true);
    });
}

// An open line through the points. The brush is not used, and the context's current position is
// neither read nor moved.
bool polyline(DCHandle dc, const OSPoint* points, int count)
{
    if (!dc || !points || count < 2)
        return false;
    return render(dc, [&](cairo_t* cr, const Target& t) {
        for (int i = 0; i < count; i++)
            cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
        fillAndStroke(cr, dc, t, false);
    });
}

// Applies the line mix and returns the colour that ended up in the pixel, which can differ from
// the one asked for. Outside the clip nothing is written and 0xFFFFFFFF is returned.
ColorRef setPixel(DCHandle dc, int x, int y, ColorRef color)
{
    Target t;
    if (!targetOf(dc, t))
        return 0xFFFFFFFF;
    int sx = x + t.origin.x, sy = y + t.origin.y;
    if (sx < t.clip.left || sy < t.clip.top || sx >= t.clip.right || sy >= t.clip.bottom)
        return 0xFFFFFFFF;
    uint32_t* p = pixelAt(t.surface, sx, sy);
    *p = mix(dc->now.mix, *p, toPixel(forTarget(t, dc, color)));
    cairo_surface_mark_dirty(t.surface);
    return fromPixel(*p);
}

// Tests against the surface and not the clip, so clipped pixels can still be read, in line with
// readBlock.
ColorRef getPixel(DCHandle dc, int x, int y)
{
    Target t;
    if (!targetOf(dc, t))
        return 0xFFFFFFFF;
    int sx = x + t.origin.x, sy = y + t.origin.y;
    if (sx < 0 || sy < 0 || sx >= cairo_image_surface_get_width(t.surface) || sy >= cairo_image_surface_get_height(t.surface))
        return 0xFFFFFFFF;
    return fromPixel(*pixelAt(t.surface, sx, sy));
}

// Fills with the brush passed in and leaves the selected one alone. It draws without render, so
// the line mix has no effect. The null brush paints nothing and still returns true.
bool fillRect(DCHandle dc, const OSRect& rect, GdiHandle brush)
{
    if (!dc || !brush || brush->kind != Kind::Brush)
        return false;
    Target t;
    if (!targetOf(dc, t))
        return false;
    cairo_t* cr = contextFor(t.surface, t.clip, t.origin);
    if (setBrush(cr, dc, t, brush)) {
        cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(t.surface);
    return true;
}

// Inverts pixels, so a second call with the same rectangle removes the first one's marks. That
// works only if the surface below has not been repainted in between.
bool drawFocusRect(DCHandle dc, const OSRect& rect)
{
    Target t;
    if (!targetOf(dc, t) || rect.IsEmpty())
        return false;
    // Every other pixel of the border, each once.
    auto flip = [&](int x, int y) {
        // The test uses context coordinates, so the same pixels are picked whenever the same
        // rectangle is given.
        if (((x + y) & 1) != 0)
            return;
        int sx = x + t.origin.x, sy = y + t.origin.y;
        if (sx >= t.clip.left && sy >= t.clip.top && sx < t.clip.right && sy < t.clip.bottom)
            *pixelAt(t.surface, sx, sy) ^= 0xFFFFFF;
    };
    for (int x = rect.left; x < rect.right; x++) {
        flip(x, rect.top);
        // A rectangle one row high has the same top and bottom edge; flipping it twice would undo
        // it. The width is guarded the same way in the loop below.
        if (rect.bottom - 1 > rect.top)
            flip(x, rect.bottom - 1);
    }
    // Leaves out the first and last row, whose corners the loop above has already flipped.
    for (int y = rect.top + 1; y < rect.bottom - 1; y++) {
        flip(rect.left, y);
        if (rect.right - 1 > rect.left)
            flip(rect.right - 1, y);
    }
    cairo_surface_mark_dirty(t.surface);
    return true;
}

bool bitBlt(DCHandle dc, int x, int y, int width, int height, DCHandle source, int sourceX, int sourceY, uint32_t rop)
{
    return stretchBlt(dc, x, y, width, height, source, sourceX, sourceY, width, height, rop);
}

// Reads the whole source rectangle into a block, scales it if the sizes differ, and hands it to
// putBlock. Operations without a source go straight there and ignore the source arguments.
bool stretchBlt(DCHandle dc, int x, int y, int width, int height, DCHandle source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, uint32_t rop)
{
    if (!dc || width <= 0 || height <= 0)
        return false;
    if (!usesSource(rop))
        return putBlock(dc, x, y, width, height, nullptr, rop);
    if (!source || sourceWidth <= 0 || sourceHeight <= 0)
        return false;
    Block read = readBlock(source, sourceX, sourceY, sourceWidth, sourceHeight);
    if (sourceWidth == width && sourceHeight == height)
        return putBlock(dc, x, y, width, height, &read, rop);
    // Scaled by taking the nearest source pixel.
    Block scaled;
    scaled.width = width;
    scaled.height = height;
    scaled.mono = read.mono;
    scaled.pixels.resize(static_cast<size_t>(width * height));
    scaled.inside.resize(scaled.pixels.size());
    for (int j = 0; j < height; j++)
        for (int i = 0; i < width; i++) {
            // Integer division picks the source pixel: doubling 2 columns to 4 takes 0, 0, 1, 1,
            // and halving 4 to 2 takes 0 and 2. The result stays below the source size because i
            // and j stay below the target size.
            size_t from = static_cast<size_t>((j * sourceHeight / height) * sourceWidth + i * sourceWidth / width);
            scaled.pixels[static_cast<size_t>(j * width + i)] = read.pixels[from];
            scaled.inside[static_cast<size_t>(j * width + i)] = read.inside[from];
        }
    return putBlock(dc, x, y, width, height, &scaled, rop);
}

// For operations that need just the brush or the destination; codes that read a source are
// refused.
bool patBlt(DCHandle dc, int x, int y, int width, int height, uint32_t rop)
{
    if (!dc || width <= 0 || height <= 0 || usesSource(rop))
        return false;
    return putBlock(dc, x, y, width, height, nullptr, rop);
}

// ---- icons ----

namespace {

// Copies through 32-bit pixels and then restores the mono flag, which is valid because the pixels
// of a monochrome bitmap are black and white already. The copy is a separate object its receiver
// must delete.
GdiHandle copyBitmap(GdiHandle bitmap)
{
    BitmapInfo info;
    if (!bitmapInfo(bitmap, &info))
        return nullptr;
    std::vector<ColorRef> pixels(static_cast<size_t>(info.width * info.height));
    bitmapPixels(bitmap, pixels.data());
    GdiHandle copy = createBitmap(info.width, info.height, 32, pixels.data());
    copy->mono = bitmap->mono;
    return copy;
}

// The icons that exist: a handle that was destroyed (a window may still hold
// it as its icon) is refused, as the window system refuses a stale handle.
std::set<IconHandle> liveIcons;

// Looks up the pointer's value without following it, so it can be asked about a handle whose icon
// is already gone.
bool live(IconHandle icon)
{
    return icon && liveIcons.count(icon);
}

}   // namespace

// Mask and colour bitmap must have the same size, since drawIconEx uses the colour bitmap's size
// for both. The icon gets copies, so the caller keeps and later deletes its own bitmaps.
IconHandle createIconIndirect(const IconInfo& info)
{
    BitmapInfo mask, color;
    if (!bitmapInfo(info.mask, &mask) || !bitmapInfo(info.color, &color) || mask.width != color.width
        || mask.height != color.height)
        return nullptr;
    auto* icon = new OSIconTag;
    icon->info = info;
    icon->info.mask = copyBitmap(info.mask);
    icon->info.color = copyBitmap(info.color);
    liveIcons.insert(icon);
    return icon;
}

// The bitmaps handed out are new copies that the caller has to delete; changing them does not
// affect the icon.
bool iconInfo(IconHandle icon, IconInfo* out)
{
    if (!live(icon) || !out)
        return false;
    *out = icon->info;
    out->mask = copyBitmap(icon->info.mask);
    out->color = copyBitmap(icon->info.color);
    return true;
}

// The handle leaves the live set before its memory is freed, so later calls with it are refused.
bool destroyIcon(IconHandle icon)
{
    if (!live(icon))
        return false;
    liveIcons.erase(icon);
    deleteObject(icon->info.mask);
    deleteObject(icon->info.color);
    delete icon;
    return true;
}

bool drawIcon(DCHandle dc, int x, int y, IconHandle icon)
{
    return drawIconEx(dc, x, y, icon, 0, 0);
}

// Draws the icon scaled to width x height; a size of zero or less means the icon's own, taken for
// each direction separately.
bool drawIconEx(DCHandle dc, int x, int y, IconHandle icon, int width, int height)
{
    if (!dc || !live(icon))
        return false;
    BitmapInfo info;
    bitmapInfo(icon->info.color, &info);
    width = width > 0 ? width : info.width;
    height = height > 0 ? height : info.height;
    DCHandle memory = createCompatibleDC(dc);
    // The mask's set bits keep the destination, its cleared bits clear it;
    // the colours then go in by exclusive-or.
    ColorRef text = setTextColor(dc, 0), background = setBkColor(dc, makeRGB(255, 255, 255));
    selectObject(memory, icon->info.mask);
    // Has to come before the exclusive-or: where the mask is cleared the destination is now 0, and
    // 0 ^ colour is the colour itself. Where the mask is set, the destination is kept and a black
    // icon pixel leaves it unchanged.
    stretchBlt(dc, x, y, width, height, memory, 0, 0, info.width, info.height, SRCAND);
    selectObject(memory, icon->info.color);
    stretchBlt(dc, x, y, width, height, memory, 0, 0, info.width, info.height, SRCINVERT);
    setTextColor(dc, text);
    setBkColor(dc, background);
    // Also ends the selection of the icon's colour bitmap, so a later destroyIcon can free it at
    // once.
    deleteDC(memory);
    return true;
}

// ---- system colours ----

ColorRef sysColor(int index)
{
    static const ColorRef colors[] = {
        makeRGB(192, 192, 192), makeRGB(0, 128, 128), makeRGB(0, 0, 128), makeRGB(128, 128, 128),
        makeRGB(192, 192, 192), makeRGB(255, 255, 255), makeRGB(0, 0, 0), makeRGB(0, 0, 0), makeRGB(0, 0, 0),
        makeRGB(255, 255, 255), makeRGB(192, 192, 192), makeRGB(192, 192, 192), makeRGB(128, 128, 128),
        makeRGB(0, 0, 128), makeRGB(255, 255, 255), makeRGB(192, 192, 192), makeRGB(128, 128, 128),
        makeRGB(128, 128, 128), makeRGB(0, 0, 0), makeRGB(192, 192, 192), makeRGB(255, 255, 255),
        makeRGB(0, 0, 0), makeRGB(224, 224, 224), makeRGB(0, 0, 0), makeRGB(255, 255, 225),
    };
    if (index < 0 || index >= static_cast<int>(sizeof colors / sizeof colors[0]))
        return 0;
    return colors[index];
}
