// display.cpp - the display's state and coordinate conversions, its drawing
// operations on the platform's contexts, and the screen display.
#include "regclean/framework/display.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "regclean/framework/pencache.h"

// ---- the abstract display ----

ZafDisplay::ZafDisplay()
{
    ResetPalette(palette);
}

void ZafDisplay::ResetPalette(ZafPaletteEntry& entry)
{
    entry = ZafPaletteEntry{};
}

int ZafDisplay::SetCoordinateKind(int kind)
{
    // The old kind is returned so that a caller can switch for a few conversions and put it back,
    // as SetClipRegion does.
    int previous = coordinateKind;
    coordinateKind = kind;
    return previous;
}

void ZafDisplay::SetOrigin(int x, int y)
{
    // The origin is turned into pixels now, so a later change of coordinate kind does not move it.
    originX = ConvertXValue(x, coordinateKind, ZAF_PIXEL);
    originY = ConvertYValue(y, coordinateKind, ZAF_PIXEL);
}

int ZafDisplay::SetScale(int numerator, int denominator)
{
    // A zero denominator only asks for the current scale and changes nothing. The answer is a
    // percentage: 3 over 2 gives 150.
    if (denominator == 0)
        return scaleNumerator * 100 / scaleDenominator;
    scaleNumerator = numerator;
    scaleDenominator = denominator;
    return numerator * 100 / denominator;
}

int ZafDisplay::DestroyBitmapArray(ZafBitmapStruct& bitmap)
{
    zafFreeImageArray(bitmap);
    return 0;
}

int ZafDisplay::DestroyIconArray(ZafIconStruct& icon)
{
    zafFreeImageArray(icon);
    return 0;
}

int ZafDisplay::DestroyMouseArray(ZafMouseStruct& pointer)
{
    zafFreeImageArray(pointer);
    return 0;
}

int ZafDisplay::DrawText(int x, int y, const char* text, int length, int hotKey, bool fill)
{
    if (!text || !*text || length == 0)
        return 0;
    ZafRegion size = TextSize(text, length);
    // Regions include their last pixel, so the right edge is x plus the width less one: text 50
    // wide at 10 ends at 59.
    return DrawTextInRegion(x, y, x + size.right - size.left, y + size.bottom - size.top, text, length, 0, 0, hotKey, fill);
}

// Every quotient rounds half away from zero: the correction carries the
// sign of the value, and the division is signed, so that a value of -1
// stays a small negative distance.
static int rounded(long long numerator, long long correction, long long denominator, long long value)
{
    // A cell or resolution of zero gives 0 instead of a division by zero.
    if (denominator == 0)
        return 0;
    return static_cast<int>((numerator + (value >= 0 ? correction : -correction)) / denominator);
}

static int toPixels(int v, int from, int cell, int miniNumerator, int miniDenominator, int ppi)
{
    // The products are formed in 64 bits. Each case passes half its denominator as the correction:
    // 10 points at 96 pixels per inch are (960 + 36) / 72 = 13 pixels. A minicell with a cell of
    // 45 and a ratio of 1 to 10 is (90 + 10) / 20 = 5, and -1 gives -5.
    long long value = v;
    switch (from) {
    case ZAF_CELL: return static_cast<int>(value * cell);
    case ZAF_MINICELL: return rounded(cell * miniNumerator * value * 2, miniDenominator, 2LL * miniDenominator, value);
    case ZAF_POINTS: return rounded(value * ppi, 36, 72, value);
    case ZAF_TWIPS: return rounded(value * ppi, 720, 1440, value);
    case ZAF_MILLIINCH: return rounded(value * ppi, 500, 1000, value);
    case ZAF_MILLIMETER_TENTHS: return rounded(value * ppi, 127, 254, value);
    }
    return v;
}

static int fromPixels(int p, int to, int cell, int miniNumerator, int miniDenominator, int ppi)
{
    // Numerator and denominator are doubled so that half of an odd divisor stays exact. With a
    // cell of 5, 3 pixels give (6 + 5) / 10 = 1 cell, and 2 pixels give (4 + 5) / 10 = 0.
    long long value = p;
    switch (to) {
    case ZAF_CELL: return rounded(2 * value, cell, 2LL * cell, value);
    case ZAF_MINICELL:
        return rounded(2LL * miniDenominator * value, 1LL * cell * miniNumerator, 2LL * cell * miniNumerator, value);
    case ZAF_PIXEL: return p;
    case ZAF_POINTS: return rounded(144 * value, ppi, 2LL * ppi, value);
    case ZAF_TWIPS: return rounded(2880 * value, ppi, 2LL * ppi, value);
    case ZAF_MILLIINCH: return rounded(2000 * value, ppi, 2LL * ppi, value);
    case ZAF_MILLIMETER_TENTHS: return rounded(508 * value, ppi, 2LL * ppi, value);
    }
    return 0;
}

int ZafDisplay::ConvertXValue(int value, int fromKind, int toKind) const
{
    // Equal kinds return early, because a trip through whole pixels would lose precision: 20 twips
    // at 96 pixels per inch become 1 pixel, and that is 15 twips.
    if (fromKind == toKind)
        return value;
    int pixels = toPixels(value, fromKind, cellWidth, miniNumeratorX, miniDenominatorX, pixelsPerInchX);
    return fromPixels(pixels, toKind, cellWidth, miniNumeratorX, miniDenominatorX, pixelsPerInchX);
}

int ZafDisplay::ConvertYValue(int value, int fromKind, int toKind) const
{
    int pixels = toPixels(value, fromKind, cellHeight, miniNumeratorY, miniDenominatorY, pixelsPerInchY);
    return fromPixels(pixels, toKind, cellHeight, miniNumeratorY, miniDenominatorY, pixelsPerInchY);
}

int ZafDisplay::DrawWidth(int width) const
{
    // Zero and negative widths are codes, not lengths, and pass through unscaled; DrawRectangle
    // reads 0 as no outline.
    if (width <= 0)
        return width;
    int pixels = ConvertXValue(width, coordinateKind, ZAF_PIXEL) * scaleNumerator / scaleDenominator;
    // A positive width that comes to less than two pixels is reported as -1, the thin line. A
    // width of 3 pixels at a scale of 1 to 2 gives 1, hence -1.
    return pixels < 2 ? -1 : pixels;
}

// ---- the display on the platform's contexts ----

ZafGdiDisplay::ZafGdiDisplay()
{
    // -1 marks a free colour index; 0 would not do, since it is black.
    for (int32_t& entry : colorMap)
        entry = -1;
}

ZafGdiDisplay::~ZafGdiDisplay()
{
    // The context is restored first, so that the fonts are no longer selected in it when they are
    // deleted below.
    if (dc)
        ReleaseDeviceContext();
    // The stock fonts of the table refuse to be deleted; the display's own go.
    for (GdiHandle& font : fontTable)
        deleteObject(std::exchange(font, nullptr));
    for (GdiHandle& pattern : fillPatternTable)
        deleteObject(std::exchange(pattern, nullptr));
    deleteObject(colorPalette);
}

ColorRef ZafGdiDisplay::ColorOf(int index, bool foreground) const
{
    // This index means a direct colour held in the palette entry rather than in the colour map; -1
    // there gives black.
    if (index == ZAF_COLOR_RGB) {
        int32_t rgb = foreground ? palette.rgbForeground : palette.rgbBackground;
        return rgb == -1 ? 0 : static_cast<ColorRef>(rgb);
    }
    int32_t entry = ColorMapEntry(index);
    if (entry == -1)
        return 0;
    // The flag bit says that the low 16 bits are a position in the system palette: 0x1000005 is
    // its entry 5. Without the flag the value is the colour itself.
    if (entry & 0x1000000) {
        PaletteEntry e;
        if (paletteEntries(colorPalette, entry & 0xFFFF, 1, &e) == 1)
            return makeRGB(e.red, e.green, e.blue);
        return 0;
    }
    return static_cast<ColorRef>(entry);
}

void ZafGdiDisplay::RebuildPalette()
{
    std::vector<PaletteEntry> entries;
    // The used indexes are packed into consecutive palette positions. If only 0, 1 and 40 are in
    // use, index 40 gets position 2 and, on a palette device, the map value 0x1000002.
    for (int32_t& entry : colorMap) {
        if (entry == -1)
            continue;
        ColorRef c = entry & 0x1000000 ? 0 : static_cast<ColorRef>(entry);
        // Flagged values must be resolved through the old palette, which is why it is replaced
        // only after the loop.
        if (entry & 0x1000000) {
            PaletteEntry old;
            if (paletteEntries(colorPalette, entry & 0xFFFF, 1, &old) == 1)
                c = makeRGB(old.red, old.green, old.blue);
        }
        entries.push_back(PaletteEntry{static_cast<uint8_t>(redOf(c)), static_cast<uint8_t>(greenOf(c)),
                                       static_cast<uint8_t>(blueOf(c)), 0});
        entry = paletteDevice ? 0x1000000 + static_cast<int32_t>(entries.size() - 1) : static_cast<int32_t>(c);
    }
    // The new palette is selected into the open context before the old one is deleted, since the
    // old one may still be selected there.
    GdiHandle old = colorPalette;
    colorPalette = createPalette(entries.data(), static_cast<int>(entries.size()));
    if (dc)
        selectPalette(dc, colorPalette, false);
    deleteObject(old);
}

GdiHandle ZafGdiDisplay::AcquirePen(int width)
{
    // A line style outside the table falls back to a solid line. The pen belongs to the cache, and
    // each pen acquired here has to be released to it.
    int style = palette.lineStyle >= 0 && palette.lineStyle < 10 ? lineStyleTable[palette.lineStyle] : PS_SOLID;
    return static_cast<GdiHandle>(zafPenBrushCache.Acquire(ZafPenDescription(style, width), ColorOf(palette.colorForeground, true)));
}

GdiHandle ZafGdiDisplay::AcquireBrush()
{
    // Patterns 1 to 14 with a bitmap are requested with the bitmap handle in place of a colour.
    // Pattern 0, or one without a bitmap, gives a solid brush in the background colour.
    int pattern = palette.fillPattern;
    GdiHandle bitmap = pattern > 0 && pattern < 15 ? fillPatternTable[pattern] : nullptr;
    if (bitmap)
        return static_cast<GdiHandle>(zafPenBrushCache.Acquire(ZafBrushDescription(pattern), reinterpret_cast<ZafCacheColor>(bitmap)));
    return static_cast<GdiHandle>(zafPenBrushCache.Acquire(ZafBrushDescription(0), ColorOf(palette.colorBackground, false)));
}

void ZafGdiDisplay::Reselect(GdiHandle& held, GdiHandle made)
{
    GdiHandle old = held;
    held = made;
    // The new object is selected before the old one is released, so the cache never gets back one
    // that is still in use by the context.
    selectObject(dc, held);
    if (old)
        zafPenBrushCache.Release(old);
}

void ZafGdiDisplay::NewPen()
{
    if (dc)
        Reselect(pen, AcquirePen(1));
}

void ZafGdiDisplay::NewBrush()
{
    if (dc)
        Reselect(brush, AcquireBrush());
}

int ZafGdiDisplay::StoreColor(int8_t& stored, int color, bool foreground)
{
    int previous = stored;
    if (!ValidColor(color))
        return previous;
    // The colour is stored even without a context; BeginDraw applies it later. With a context the
    // pen or brush is renewed although the index may be unchanged, because the direct colour
    // behind it can have changed.
    stored = static_cast<int8_t>(color);
    if (dc && foreground) {
        setTextColor(dc, ColorOf(color, true));
        NewPen();
    } else if (dc) {
        setBkColor(dc, ColorOf(color, false));
        NewBrush();
    }
    return previous;
}

int ZafGdiDisplay::SetForeground(int color)
{
    return StoreColor(palette.colorForeground, color, true);
}

int ZafGdiDisplay::SetBackground(int color)
{
    return StoreColor(palette.colorBackground, color, false);
}

// Stores a line style or fill pattern below limit (-2, the system's, is 0):
// false when it is out of range or the one stored.
static bool storeStyleCode(int8_t& stored, int code, int limit)
{
    if (code == -2)
        code = 0;
    if (code < 0 || code >= limit || code == stored)
        return false;
    stored = static_cast<int8_t>(code);
    return true;
}

int ZafGdiDisplay::SetLineStyle(int style)
{
    int previous = palette.lineStyle;
    if (storeStyleCode(palette.lineStyle, style, 10))
        NewPen();
    return previous;
}

int ZafGdiDisplay::SetFillPattern(int pattern)
{
    int previous = palette.fillPattern;
    if (storeStyleCode(palette.fillPattern, pattern, 15))
        NewBrush();
    return previous;
}

int ZafGdiDisplay::SetFont(int font)
{
    // -2 asks for the system's default, which is table entry 1. Other codes outside the table
    // leave the font as it was.
    if (font == -2)
        font = 1;
    int previous = palette.font;
    if (font < 0 || font >= ZAF_FONT_COUNT)
        return previous;
    palette.font = static_cast<int8_t>(font);
    if (dc && fontTable[font])
        selectObject(dc, fontTable[font]);
    return previous;
}

int ZafGdiDisplay::SetRasterMode(int mode)
{
    int previous = rasterMode;
    if (mode < 0 || mode > 1)
        return previous;
    rasterMode = static_cast<uint8_t>(mode);
    // Without a context the mode is only remembered, and BeginDraw sets it.
    if (dc)
        setROP2(dc, rasterTable[mode].lineMix);
    return previous;
}

ZafPaletteEntry ZafGdiDisplay::SetPalette(const ZafPaletteEntry& entry)
{
    ZafPaletteEntry previous = palette;
    // The direct colours go in first, because SetForeground and SetBackground read them through
    // ColorOf when they make the pen and brush. The setters ignore codes that are out of range, so
    // those fields keep their old value.
    palette.rgbForeground = entry.rgbForeground;
    palette.rgbBackground = entry.rgbBackground;
    SetLineStyle(entry.lineStyle);
    SetFillPattern(entry.fillPattern);
    SetForeground(entry.colorForeground);
    SetBackground(entry.colorBackground);
    SetFont(entry.font);
    return previous;
}

ZafRegion ZafGdiDisplay::SetClipRegion(const ZafRegion& region)
{
    ZafRegion previous = clipRegion;
    clipRegion = region;
    if (dc) {
        // The corners are converted in the region's own coordinate kind, which is switched on just
        // for this. The region includes its last pixel while the system's rectangle does not,
        // hence the 1 added: 0 to 99 becomes 0 to 100.
        int saved = SetCoordinateKind(region.coordinateKind);
        OSRect r{DrawX(region.left), DrawY(region.top), DrawX(region.right) + 1, DrawY(region.bottom) + 1};
        SetCoordinateKind(saved);
        selectClipRect(dc, &r);
    }
    return previous;
}

ZafRegion ZafGdiDisplay::ClipRegion()
{
    // With a context open the answer is what the system really clips to, in pixels; otherwise it
    // is the region last stored, in its own kind.
    if (!dc)
        return clipRegion;
    OSRect box = clipBox(dc);
    return ZafRegion{box.left, box.top, box.right - 1, box.bottom - 1, ZAF_PIXEL};
}

int ZafGdiDisplay::DefineColor(int index, int red, int green, int blue)
{
    // -2 asks for any free index. The search starts at 32, so lower indexes are given out only by
    // name; if none is free the index stays -1 and the call fails below.
    if (index == -2) {
        index = -1;
        for (int i = 32; i < ZAF_COLOR_COUNT && index < 0; i++)
            if (colorMap[i] == -1)
                index = i;
    }
    if (index < 0 || index >= ZAF_COLOR_COUNT)
        return ZAF_DISPLAY_NO_COLOR;
    colorMap[index] = static_cast<int32_t>(makeRGB(red, green, blue));
    // The rebuild also gives the new colour its palette position on a palette device.
    RebuildPalette();
    return index;
}

int ZafGdiDisplay::DeleteColor(int index)
{
    if (index < 0 || index >= ZAF_COLOR_COUNT)
        return ZAF_DISPLAY_BAD_INDEX;
    // Only the index is freed. The system palette keeps the colour until the next rebuild leaves
    // it out.
    colorMap[index] = -1;
    return ZAF_DISPLAY_OK;
}

int ZafGdiDisplay::ColorValue(int index, int& red, int& green, int& blue)
{
    if (index < 0 || index >= ZAF_COLOR_COUNT || colorMap[index] == -1)
        return ZAF_DISPLAY_BAD_INDEX;
    ColorRef c = ColorOf(index, true);
    red = redOf(c);
    green = greenOf(c);
    blue = blueOf(c);
    return ZAF_DISPLAY_OK;
}

int ZafGdiDisplay::DefineFont(int index, const char* face, int points, bool bold, bool italic, int pitch)
{
    LogFont log;
    // A negative height asks the system for the size of the characters without internal leading.
    // 12 points at 96 pixels per inch give (1152 + 36) / 72 = 16, so -16.
    log.height = -((points * pixelsPerInchY + 36) / 72);
    log.weight = bold ? FW_BOLD : FW_NORMAL;
    log.italic = italic;
    log.pitch = pitch == FIXED_PITCH || pitch == VARIABLE_PITCH ? pitch : DEFAULT_PITCH;
    snprintf(log.face, sizeof log.face, "%s", face ? face : "");
    GdiHandle font = createFont(log);
    if (!font)
        return ZAF_DISPLAY_NO_FONT;
    // -1 takes the first empty place; the loop ends as soon as index is no longer negative. With a
    // full table it stays -1, and the new font is deleted again below.
    if (index == -1)
        for (int i = 0; i < ZAF_FONT_COUNT && index < 0; i++)
            if (!fontTable[i])
                index = i;
    if (index < 0 || index >= ZAF_FONT_COUNT) {
        deleteObject(font);
        return ZAF_DISPLAY_NO_FONT;
    }
    if (fontTable[index])
        deleteObject(fontTable[index]);
    fontTable[index] = font;
    return index;
}

int ZafGdiDisplay::DeleteFont(int index)
{
    if (index < 0 || index >= ZAF_FONT_COUNT)
        return ZAF_DISPLAY_BAD_INDEX;
    deleteObject(fontTable[index]);
    fontTable[index] = nullptr;
    return ZAF_DISPLAY_OK;
}

int ZafGdiDisplay::FontInfo(int index, char* face, int size, int& points, bool& bold, bool& italic, int& pitch,
                            int& averageWidth, int& height, int& externalLeading)
{
    GdiHandle font = FontHandle(index);
    LogFont log;
    if (!font || !fontInfo(font, &log))
        return ZAF_DISPLAY_BAD_INDEX;
    // A temporary memory context measures the font, so this works outside BeginDraw and leaves the
    // drawing context untouched.
    DCHandle memory = createCompatibleDC(nullptr);
    selectObject(memory, font);
    TextMetrics tm;
    textMetrics(memory, &tm);
    deleteDC(memory);
    if (face && size > 0)
        snprintf(face, static_cast<size_t>(size), "%s", log.face);
    // This reverses the height DefineFont asks for: 16 pixels without internal leading at 96 per
    // inch give (1152 + 48) / 96 = 12 points.
    points = ((tm.height - tm.internalLeading) * 72 + pixelsPerInchY / 2) / pixelsPerInchY;
    // Only the exact bold weight counts; a heavier font is not reported as bold.
    bold = tm.weight == FW_BOLD;
    italic = tm.italic;
    // The system's flag is named the wrong way round: when the bit is set, the font has variable
    // pitch.
    pitch = (tm.pitchAndFamily & TMPF_FIXED_PITCH) ? VARIABLE_PITCH : FIXED_PITCH;
    averageWidth = ConvertXValue(tm.averageWidth, ZAF_PIXEL, coordinateKind);
    height = ConvertYValue(tm.height, ZAF_PIXEL, coordinateKind);
    externalLeading = ConvertYValue(tm.externalLeading, ZAF_PIXEL, coordinateKind);
    return ZAF_DISPLAY_OK;
}

// ---- drawing state ----

int ZafGdiDisplay::BeginDraw(DCHandle context, WindowHandle target, intptr_t, intptr_t)
{
    // Only the outermost call sets up the context. Inner calls merely count, and each needs its
    // own EndDraw.
    if (drawNesting++ > 0)
        return 0;
    if (context) {
        UseDeviceContext(context);
    } else if (target) {
        // The window is remembered because its context was fetched here and EndDraw has to give it
        // back. A context passed in by the caller is not released to the system.
        window = target;
        UseDeviceContext(windowDC(target == ZAF_SCREEN_WINDOW ? nullptr : target));
    }
    // The nesting count has already gone up, so EndDraw is still due even though there is nothing
    // to draw on.
    if (!dc)
        return 0;
    setBkMode(dc, TRANSPARENT);
    // A pen and a brush are made here when none is held, and ReleaseDeviceContext returns them to
    // the cache.
    if (!pen) {
        pen = AcquirePen(1);
        selectObject(dc, pen);
    }
    if (!brush) {
        brush = AcquireBrush();
        selectObject(dc, brush);
    }
    // Every setter applies its value to the new context, even an unchanged one.
    ZafPaletteEntry current = palette;
    setTextColor(dc, ColorOf(current.colorForeground, true));
    setBkColor(dc, ColorOf(current.colorBackground, false));
    setROP2(dc, rasterTable[rasterMode].lineMix);
    SetPalette(current);
    if (fontTable[palette.font])
        selectObject(dc, fontTable[palette.font]);
    return 0;
}

int ZafGdiDisplay::EndDraw()
{
    if (drawNesting <= 0)
        return 0;
    if (--drawNesting == 0) {
        // The context is first restored to its saved state, and only then handed back to its
        // window.
        DCHandle context = ReleaseDeviceContext();
        if (window) {
            releaseDC(window == ZAF_SCREEN_WINDOW ? nullptr : window, context);
            window = nullptr;
        }
        // Palette, raster mode, coordinate kind, origin and scale return to their defaults, so
        // settings made during one drawing do not carry into the next.
        ResetPalette(palette);
        rasterMode = 0;
        coordinateKind = ZAF_PIXEL;
        originX = originY = 0;
        scaleNumerator = scaleDenominator = 1;
    } else {
        ZafRegion screen{0, 0, columns - 2, lines - 2, ZAF_PIXEL};
        if (clipRegion.Differs(screen))
            SetClipRegion(screen);
    }
    return 0;
}

DCHandle ZafGdiDisplay::UseDeviceContext(DCHandle context)
{
    DCHandle previous = dc;
    // A null context changes nothing, and the current one is returned.
    if (!context)
        return previous;
    // The saved state is what ReleaseDeviceContext restores, so every context taken here must pass
    // through it.
    saveDC(context);
    if (colorPalette) {
        selectPalette(context, colorPalette, false);
        realizePalette(context);
    }
    dc = context;
    return previous;
}

DCHandle ZafGdiDisplay::ReleaseDeviceContext()
{
    DCHandle context = dc;
    if (!context)
        return nullptr;
    // Restoring puts back the pen and brush the context came with. Ours are therefore no longer
    // selected when they go back to the cache.
    restoreDC(context, -1);
    if (pen)
        zafPenBrushCache.Release(pen);
    if (brush)
        zafPenBrushCache.Release(brush);
    pen = brush = nullptr;
    dc = nullptr;
    return context;
}

// ---- primitives ----

int ZafGdiDisplay::DrawRectangle(int left, int top, int right, int bottom, int width, bool fill)
{
    if (!dc)
        return 0;
    int l = DrawX(left), t = DrawY(top), r = DrawX(right), b = DrawY(bottom);
    int w = DrawWidth(width);
    // Width 0 means no outline: the area is painted with the current brush, whatever fill says.
    if (w == 0) {
        fillRect(dc, OSRect{l, t, r + 1, b + 1}, brush);
        return 0;
    }
    // Only a line of two or more pixels needs its own pen; thinner outlines use the one-pixel pen
    // already selected.
    GdiHandle wide = w >= 2 ? AcquirePen(w) : nullptr;
    GdiHandle oldPen = wide ? selectObject(dc, wide) : nullptr;
    // An unfilled rectangle is drawn with the empty brush so that the inside stays as it is. The
    // system leaves out the right and bottom edges, so 1 is added to each.
    GdiHandle oldBrush = fill ? nullptr : selectObject(dc, stockObject(NULL_BRUSH));
    rectangle(dc, l, t, r + 1, b + 1);
    if (oldBrush)
        selectObject(dc, oldBrush);
    if (wide) {
        // The old pen must be selected again before the wide one is released.
        selectObject(dc, oldPen);
        zafPenBrushCache.Release(wide);
    }
    return 0;
}

int ZafGdiDisplay::DrawLine(int x1, int y1, int x2, int y2, int width)
{
    if (!dc)
        return 0;
    x1 = DrawX(x1); y1 = DrawY(y1); x2 = DrawX(x2); y2 = DrawY(y2);
    int w = DrawWidth(width);
    if (w == -1) {
        // Both end points painted: the end moves one pixel further.
        if (x1 == x2) {
            y2 += y1 <= y2 ? 1 : -1;
        } else if (y1 == y2) {
            x2 += x1 <= x2 ? 1 : -1;
        } else {
            int dx = x2 - x1, dy = y2 - y1;
            // The slope is kept in thousandths, and the line is lengthened along its longer axis.
            // For dx 20 and dy 10 it is 500: dx becomes 21 and the end lies 500 * 21 / 1000 = 10
            // down. For dx 10 and dy 20 it is 2000: dy becomes 21 and the end lies 21000 / 2000 =
            // 10 across. Vertical lines were taken out above, so dx is not 0.
            int s = dy * 1000 / dx;
            if (s >= 1000 || s < -999) {
                dy += dy > 0 ? 1 : -1;
                x2 = x1 + dy * 1000 / s;
                y2 = y1 + dy;
            } else {
                dx += dx > 0 ? 1 : -1;
                x2 = x1 + dx;
                y2 = y1 + s * dx / 1000;
            }
        }
    }
    GdiHandle linePen = AcquirePen(w);
    GdiHandle old = selectObject(dc, linePen);
    moveTo(dc, x1, y1);
    lineTo(dc, x2, y2);
    selectObject(dc, old);
    zafPenBrushCache.Release(linePen);
    return 0;
}

int ZafGdiDisplay::DrawEllipse(int left, int top, int right, int bottom, float start, float end, int width, bool fill)
{
    if (!dc)
        return 0;
    int l = DrawX(left), t = DrawY(top), r = DrawX(right), b = DrawY(bottom);
    while (start < 0) start += 360;
    while (start > 360) start -= 360;
    while (end < 0) end += 360;
    while (end > 360) end -= 360;
    // Angles are brought into 0 to 360, with 360 itself left alone so that a sweep from 0 to 360
    // can still be told from an empty one.
    int cx = (l + r) / 2, cy = (t + b) / 2;
    const double radians = 0.01745329278;
    // The system uses these points only as directions from the centre, so they are put 10000
    // pixels out for precision. The sine is subtracted because y grows downwards, which makes
    // angles run counterclockwise.
    int xs = cx + static_cast<int>(std::cos(start * radians) * 10000), ys = cy - static_cast<int>(std::sin(start * radians) * 10000);
    // For a full turn both directions are made identical, which the system draws as the whole
    // ellipse; rounding could otherwise leave them slightly apart.
    float endAngle = end - start == 360 ? start : end;
    int xe = cx + static_cast<int>(std::cos(endAngle * radians) * 10000), ye = cy - static_cast<int>(std::sin(endAngle * radians) * 10000);
    GdiHandle linePen = AcquirePen(DrawWidth(width));
    GdiHandle old = selectObject(dc, linePen);
    if (!fill)
        arc(dc, l, t, r + 1, b + 1, xs, ys, xe, ye);
    else if (end != start && end - start != 360)
        pie(dc, l, t, r + 1, b + 1, xs - 1, ys - 1, xe - 1, ye - 1);
    else
        ellipse(dc, l, t, r + 1, b + 1);
    selectObject(dc, old);
    zafPenBrushCache.Release(linePen);
    return 0;
}

int ZafGdiDisplay::DrawPolygon(int count, const int* points, int width, bool fill, bool close)
{
    if (!dc || count <= 0 || !points)
        return 0;
    std::vector<OSPoint> converted;
    // The points come as x, y pairs, so the array must hold twice count numbers.
    for (int i = 0; i < count; i++)
        converted.push_back(OSPoint{DrawX(points[2 * i]), DrawY(points[2 * i + 1])});
    // A polyline does not close itself, so the first point is repeated at the end unless the
    // caller already did so: a triangle then has four points.
    if (close && (converted.back().x != converted.front().x || converted.back().y != converted.front().y))
        converted.push_back(converted.front());
    GdiHandle linePen = AcquirePen(DrawWidth(width));
    GdiHandle old = selectObject(dc, linePen);
    if (fill)
        polygon(dc, converted.data(), static_cast<int>(converted.size()));
    else
        polyline(dc, converted.data(), static_cast<int>(converted.size()));
    selectObject(dc, old);
    zafPenBrushCache.Release(linePen);
    return 0;
}

int ZafGdiDisplay::DrawPixel(int x, int y, int color)
{
    if (!dc)
        return 0;
    // The direct-colour code is replaced by the current foreground index before the range check.
    if (color == ZAF_COLOR_RGB)
        color = palette.colorForeground;
    if (!ValidColor(color))
        return ZAF_DISPLAY_BAD_INDEX;
    setPixel(dc, DrawX(x), DrawY(y), ColorOf(color, true));
    return 0;
}

int ZafGdiDisplay::CopyArea(const ZafRegion& region, int x, int y)
{
    // Outside BeginDraw the copy is made on the screen itself. The region and target are used as
    // pixels, without origin or scale.
    DCHandle target = dc ? dc : windowDC(nullptr);
    bitBlt(target, x, y, region.Width(), region.Height(), target, region.left, region.top, SRCCOPY);
    if (!dc)
        releaseDC(nullptr, target);
    return 0;
}

int ZafGdiDisplay::DrawFocusFrame(const ZafRegion* newRegion, const ZafRegion* oldRegion)
{
    DCHandle target = dc ? dc : windowDC(nullptr);
    // The system draws focus rectangles by exclusive-or, so drawing the old one again erases it.
    // The old region must be exactly the one drawn before.
    if (oldRegion)
        drawFocusRect(target, OSRect{oldRegion->left, oldRegion->top, oldRegion->right + 1, oldRegion->bottom + 1});
    if (newRegion)
        drawFocusRect(target, OSRect{newRegion->left, newRegion->top, newRegion->right + 1, newRegion->bottom + 1});
    if (!dc)
        releaseDC(nullptr, target);
    return 0;
}

// ---- text ----

ZafRegion ZafGdiDisplay::TextSize(const char* text, int length)
{
    if (length < 0 && text)
        length = static_cast<int>(strlen(text));
    // Measurements start at 1 and include the last pixel, so a right edge of 0 stands for an empty
    // width.
    if (!text || length <= 0)
        return ZafRegion{1, 1, 0, 0, ZAF_PIXEL};
    // Without an open context a temporary one is made and given the current font, since a new
    // context starts with the system's default font.
    DCHandle measure = dc;
    if (!measure) {
        measure = createCompatibleDC(nullptr);
        if (GdiHandle font = FontHandle(palette.font))
            selectObject(measure, font);
    }
    OSSize size = textExtent(measure, text, length);
    if (measure != dc)
        deleteDC(measure);
    ZafRegion r{1, 1, size.cx, size.cy, ZAF_PIXEL};
    r.ConvertKind(coordinateKind, this);
    return r;
}

int ZafGdiDisplay::DrawTextInRegion(int left, int top, int right, int bottom, const char* text, int length,
                                    int horizontal, int vertical, int hotKey, bool fill)
{
    if (!dc || !text || !*text || length == 0)
        return 0;
    if (length < 0)
        length = static_cast<int>(strlen(text));
    int l = DrawX(left), t = DrawY(top), r = DrawX(right), b = DrawY(bottom);
    OSSize size = textExtent(dc, text, length);
    // Scaled text is placed in the unscaled rectangle's size.
    int scaledWidth = size.cx * scaleNumerator / scaleDenominator, scaledHeight = size.cy * scaleNumerator / scaleDenominator;
    // Horizontal 1 is right, 2 is centred and anything else left; vertical 0 is top, 1 is bottom
    // and anything else centred. In a rectangle from 0 to 99, text 40 wide starts at 60 on the
    // right and at 30 when centred.
    int x = horizontal == 1 ? r + 1 - scaledWidth : horizontal == 2 ? l + (r + 1 - l - scaledWidth) / 2 : l;
    int y = vertical == 0 ? t : vertical == 1 ? b + 1 - scaledHeight : t + (b + 1 - t - scaledHeight) / 2;
    // The drawing is shared by the direct path and the memory path, which differ only in target
    // and position.
    auto draw = [&](DCHandle target, int tx, int ty) {
        int mode = setBkMode(target, fill ? OPAQUE : TRANSPARENT);
        textOut(target, tx, ty, text, length);
        if (hotKey >= 0 && hotKey < length) {
            TextMetrics tm;
            textMetrics(target, &tm);
            // The underline runs from the width of the text before the hot key to the width
            // including it, one pixel below the baseline.
            int from = textExtent(target, text, hotKey).cx;
            int to = textExtent(target, text, hotKey + 1).cx;
            GdiHandle underline = createPen(PS_SOLID, 1, textColor(target));
            GdiHandle old = selectObject(target, underline);
            moveTo(target, tx + from, ty + tm.ascent + 1);
            lineTo(target, tx + to, ty + tm.ascent + 1);
            // The pen has to leave the context before it can be deleted.
            selectObject(target, old);
            deleteObject(underline);
        }
        setBkMode(target, mode);
    };
    bool scaled = scaleNumerator != scaleDenominator;
    if (rasterMode == 0 && !scaled) {
        draw(dc, x, y);
        return 0;
    }
    // Exclusive-or and scaled text go through a memory bitmap of the text's size.
    DCHandle memory = createCompatibleDC(dc);
    GdiHandle bitmap = createCompatibleBitmap(nullptr, size.cx, size.cy);
    selectObject(memory, bitmap);
    // A new memory context has default font and colours, so those of the real one are copied over.
    if (GdiHandle font = FontHandle(palette.font))
        selectObject(memory, font);
    setTextColor(memory, textColor(dc));
    setBkColor(memory, bkColor(dc));
    // On black, exclusive-or leaves the surroundings of the letters unchanged. For scaled text
    // without fill, the present background is fetched at text size instead, so that it goes back
    // behind the letters.
    if (rasterMode == 1)
        patBlt(memory, 0, 0, size.cx, size.cy, BLACKNESS);
    else if (!fill)
        stretchBlt(memory, 0, 0, size.cx, size.cy, dc, x, y, scaledWidth, scaledHeight, SRCCOPY);
    draw(memory, 0, 0);
    stretchBlt(dc, x, y, scaledWidth, scaledHeight, memory, 0, 0, size.cx, size.cy, rasterTable[rasterMode].copy);
    // The context goes first, because a bitmap that is still selected cannot be deleted.
    deleteDC(memory);
    deleteObject(bitmap);
    return 0;
}

// ---- images ----

void ZafGdiDisplay::MakeBitmaps(const ZafImageStruct& image, bool alwaysMask, GdiHandle& bitmap, GdiHandle& mask)
{
    // Both handles are cleared at once, so an image without pixels or size leaves the caller with
    // nulls.
    bitmap = mask = nullptr;
    int w = image.width, h = image.height;
    if (!image.array || w <= 0 || h <= 0)
        return;
    // The largest index sets the length of the colour table; starting at 1 gives at least two
    // colours. Transparent pixels do not count, or they would stretch the table.
    int largest = 1;
    bool transparent = false;
    for (int i = 0; i < w * h; i++) {
        if (image.array[i] == ZAF_TRANSPARENT_PIXEL)
            transparent = true;
        else if (image.array[i] > largest)
            largest = image.array[i];
    }
    std::vector<ColorRef> table(static_cast<size_t>(largest + 1));
    for (int i = 0; i <= largest; i++)
        table[static_cast<size_t>(i)] = ColorOf(i, true);
    // Colour rows are padded to 4 bytes and mask rows to 2, as the system requires: a width of 14
    // takes 16 bytes and 2 bytes, a width of 17 takes 20 and 4.
    int stride = (w + 3) / 4 * 4, maskStride = (w + 15) / 16 * 2;
    std::vector<uint8_t> bits(static_cast<size_t>(stride * h)), maskBits(static_cast<size_t>(maskStride * h));
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t p = image.array[y * w + x];
            // A transparent pixel becomes colour 0 with its mask bit set. DrawBitmap relies on
            // colour 0 being black there, so that exclusive-or changes nothing.
            if (p == ZAF_TRANSPARENT_PIXEL) {
                p = 0;
                maskBits[static_cast<size_t>(y * maskStride + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
            }
            // The colour rows are stored from the bottom up, while the mask rows run from the top.
            bits[static_cast<size_t>((h - 1 - y) * stride + x)] = p;
        }
    bitmap = createDIBitmap(w, h, bits.data(), table.data(), largest + 1);
    // The mask is left out for a fully opaque bitmap, which lets DrawBitmap copy it directly;
    // icons ask for one in any case.
    if (transparent || alwaysMask)
        mask = createBitmap(w, h, 1, maskBits.data());
}

uint8_t* ZafGdiDisplay::ReadBitmaps(GdiHandle bitmap, GdiHandle mask, int& width, int& height)
{
    BitmapInfo info;
    if (!bitmapInfo(bitmap, &info))
        return nullptr;
    width = info.width;
    height = info.height;
    size_t n = static_cast<size_t>(width * height);
    // Without a mask the zeros stay, so no pixel is taken as transparent.
    std::vector<ColorRef> colors(n), masks(n, 0);
    bitmapPixels(bitmap, colors.data());
    if (mask)
        bitmapPixels(mask, masks.data());
    auto* array = new uint8_t[n];
    for (size_t i = 0; i < n; i++) {
        // The colour is matched to the nearest entry of the display's palette; a failed match,
        // being negative, becomes 0. The caller receives the new array.
        int index = nearestPaletteIndex(colorPalette, colors[i]);
        array[i] = masks[i] ? ZAF_TRANSPARENT_PIXEL : static_cast<uint8_t>(index < 0 ? 0 : index);
    }
    return array;
}

int ZafGdiDisplay::CreateBitmapHandle(ZafBitmapStruct& bitmap)
{
    DestroyBitmapHandle(bitmap);
    MakeBitmaps(bitmap, false, bitmap.bitmap, bitmap.mask);
    // The flag is cleared only now: destroying the old handles above still needs to know whether
    // they were borrowed.
    bitmap.borrowed = false;
    return 0;
}

int ZafGdiDisplay::ReadBitmapHandle(ZafBitmapStruct& bitmap)
{
    if (!bitmap.bitmap)
        return ZAF_DISPLAY_NO_IMAGE;
    int w = 0, h = 0;
    uint8_t* array = ReadBitmaps(bitmap.bitmap, bitmap.mask, w, h);
    zafTakeImageArray(bitmap, array, w, h);
    return 0;
}

// Destroys an image's system object unless the image borrows it; either way
// the image keeps none.
template <typename Handle>
static int dropObject(Handle& handle, bool borrowed, bool (*destroy)(Handle))
{
    if (!borrowed)
        destroy(handle);
    handle = nullptr;
    return 0;
}

int ZafGdiDisplay::DestroyBitmapHandle(ZafBitmapStruct& bitmap)
{
    // Bitmap and mask share one borrowed flag, so they are kept or destroyed together.
    dropObject(bitmap.bitmap, bitmap.borrowed, deleteObject);
    return dropObject(bitmap.mask, bitmap.borrowed, deleteObject);
}

template <typename Record, typename Handle>
bool ZafGdiDisplay::Drawable(Record& image, const Handle& handle, int (ZafGdiDisplay::*create)(Record&))
{
    if (!dc)
        return false;
    // The system object is made on first drawing. The handle must be a reference to the image's
    // own field, so that the result of create shows in the test below.
    if (image.array && !handle)
        (this->*create)(image);
    return handle != nullptr;
}

int ZafGdiDisplay::DrawBitmap(int x, int y, ZafBitmapStruct& bitmap)
{
    if (!Drawable(bitmap, bitmap.bitmap, &ZafGdiDisplay::CreateBitmapHandle))
        return 0;
    x = DrawX(x);
    y = DrawY(y);
    int w = bitmap.width, h = bitmap.height;
    int sw = w * scaleNumerator / scaleDenominator, sh = h * scaleNumerator / scaleDenominator;
    DCHandle memory = createCompatibleDC(dc);
    // An opaque bitmap, and any bitmap in exclusive-or mode, is copied in one step without its
    // mask.
    if (!bitmap.mask || rasterMode == 1) {
        selectObject(memory, bitmap.bitmap);
        stretchBlt(dc, x, y, sw, sh, memory, 0, 0, w, h, rasterTable[rasterMode].copy);
        deleteDC(memory);
        return 0;
    }
    // Transparent: the destination, anded with the mask (which keeps what
    // shows through), gets the colours by exclusive-or, and goes back.
    DCHandle image = createCompatibleDC(dc);
    // The result is put together in a bitmap of the scaled size and copied back at once, so the
    // intermediate steps never show on the target.
    GdiHandle work = createCompatibleBitmap(nullptr, sw, sh);
    selectObject(memory, work);
    bitBlt(memory, 0, 0, sw, sh, dc, x, y, SRCCOPY);
    // Copying a one-bit mask paints 0 bits in the text colour and 1 bits in the background colour.
    // With black and white set, the and operation clears the opaque pixels and keeps the
    // transparent ones.
    setTextColor(memory, 0);
    setBkColor(memory, makeRGB(255, 255, 255));
    selectObject(image, bitmap.mask);
    stretchBlt(memory, 0, 0, sw, sh, image, 0, 0, w, h, SRCAND);
    selectObject(image, bitmap.bitmap);
    stretchBlt(memory, 0, 0, sw, sh, image, 0, 0, w, h, SRCINVERT);
    bitBlt(dc, x, y, sw, sh, memory, 0, 0, SRCCOPY);
    // Both memory contexts are deleted before the work bitmap, which is still selected in one of
    // them.
    deleteDC(image);
    deleteDC(memory);
    deleteObject(work);
    return 0;
}

int ZafGdiDisplay::CreateIconHandle(ZafIconStruct& icon)
{
    DestroyIconHandle(icon);
    IconInfo info;
    // An icon needs a mask even when it is opaque. If there are no pixels, the colour bitmap is
    // null and no icon is made.
    MakeBitmaps(icon, true, info.color, info.mask);
    if (info.color)
        icon.icon = createIconIndirect(info);
    // The system copies both bitmaps into the icon, so these are ours to delete.
    deleteObject(info.color);
    deleteObject(info.mask);
    icon.borrowed = false;
    return 0;
}

int ZafGdiDisplay::ReadIconHandle(ZafIconStruct& icon)
{
    IconInfo info;
    if (!icon.icon || !iconInfo(icon.icon, &info))
        return ZAF_DISPLAY_NO_IMAGE;
    int w = 0, h = 0;
    uint8_t* array = ReadBitmaps(info.color, info.mask, w, h);
    // The system hands out fresh copies of the icon's bitmaps, which must be deleted after
    // reading.
    deleteObject(info.color);
    deleteObject(info.mask);
    zafTakeImageArray(icon, array, w, h);
    return 0;
}

int ZafGdiDisplay::DestroyIconHandle(ZafIconStruct& icon)
{
    return dropObject(icon.icon, icon.borrowed, destroyIcon);
}

int ZafGdiDisplay::DrawIcon(int x, int y, ZafIconStruct& icon)
{
    if (!Drawable(icon, icon.icon, &ZafGdiDisplay::CreateIconHandle))
        return 0;
    // The scale is not applied: an icon is drawn in its own size, moved only by the origin.
    x = ConvertXValue(x, coordinateKind, ZAF_PIXEL) + originX;
    y = ConvertYValue(y, coordinateKind, ZAF_PIXEL) + originY;
    if (rasterMode == 0) {
        drawIcon(dc, x, y, icon.icon);
        return 0;
    }
    DCHandle memory = createCompatibleDC(dc);
    GdiHandle work = createCompatibleBitmap(nullptr, icon.width, icon.height);
    selectObject(memory, work);
    // On a black ground the transparent parts of the icon stay black, and exclusive-or then leaves
    // the target unchanged there.
    patBlt(memory, 0, 0, icon.width, icon.height, BLACKNESS);
    drawIcon(memory, 0, 0, icon.icon);
    bitBlt(dc, x, y, icon.width, icon.height, memory, 0, 0, SRCINVERT);
    deleteDC(memory);
    deleteObject(work);
    return 0;
}

int ZafGdiDisplay::CreateMouseHandle(ZafMouseStruct& pointer)
{
    DestroyMouseHandle(pointer);
    // The old pointer is gone by now, so an image that is empty or larger than 32 in either
    // direction ends up with none.
    if (!pointer.array || pointer.width <= 0 || pointer.height <= 0 || pointer.width > 32 || pointer.height > 32)
        return 0;
    const int size = 32, stride = 4;
    uint8_t andPlane[size * stride], xorPlane[size * stride] = {};
    // And bits of 1 with exclusive-or bits of 0 leave the screen as it is, so the whole pointer
    // starts out transparent.
    memset(andPlane, 0xFF, sizeof andPlane);
    // A smaller image is centred in the 32 by 32 square: one of 11 by 19 moves by 10 and 6.
    int left = (size - pointer.width) / 2, top = (size - pointer.height) / 2;
    for (int y = 0; y < pointer.height; y++)
        for (int x = 0; x < pointer.width; x++) {
            uint8_t p = pointer.array[y * pointer.width + x];
            int px = x + left, py = y + top;
            uint8_t bit = static_cast<uint8_t>(0x80 >> (px % 8));
            if (p == ZAF_TRANSPARENT_PIXEL)
                continue;
            // A visible pixel clears its and bit, which makes it black; any colour other than 0
            // also sets the exclusive-or bit and becomes white. Grey therefore shows as white.
            andPlane[py * stride + px / 8] &= static_cast<uint8_t>(~bit);
            if (p != 0)
                xorPlane[py * stride + px / 8] |= bit;
        }
    // The hot spot moves with the image, so 0, 0 in an 11 by 19 image becomes 10, 6.
    pointer.pointer = createCursor(pointer.hotSpotX + left, pointer.hotSpotY + top, size, size, andPlane, xorPlane);
    pointer.borrowed = false;
    return 0;
}

int ZafGdiDisplay::DestroyMouseHandle(ZafMouseStruct& pointer)
{
    return dropObject(pointer.pointer, pointer.borrowed, destroyCursor);
}

// ---- the screen ----

namespace {

// The sizing grip: ridges of dark grey, light grey and pale grey running
// to the lower right corner; transparent above them.
const uint8_t* sizeGripPixels()
{
    static uint8_t pixels[14 * 14];
    for (int y = 0; y < 14; y++)
        for (int x = 0; x < 14; x++) {
            // d is 0 on the diagonal from lower left to upper right and grows towards the lower
            // right corner. The ridge repeats every 4 steps: 0 gives 16, 1 and 2 give 8, 3 gives
            // 7, and the corner itself, d 13, gives 8.
            int d = x + y - 13;
            static const uint8_t ridge[4] = {16, 8, 8, 7};
            pixels[y * 14 + x] = d < 0 ? ZAF_TRANSPARENT_PIXEL : ridge[d % 4];
        }
    return pixels;
}

}   // namespace

// The pixels live in static storage and must never be freed, which staticArray records. Only the
// array is set here; DrawBitmap makes the system bitmap when it first draws the grip.
ZafBitmapStruct ZafScreenDisplay::sizeGrip = [] {
    ZafBitmapStruct grip;
    grip.width = 14;
    grip.height = 14;
    grip.array = const_cast<uint8_t*>(sizeGripPixels());
    grip.staticArray = true;
    return grip;
}();

ZafScreenDisplay::ZafScreenDisplay()
{
    static const uint8_t standard[17][3] = {
        {0, 0, 0}, {0, 0, 128}, {0, 128, 0}, {0, 128, 128}, {128, 0, 0}, {128, 0, 128}, {128, 128, 0},
        {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0}, {0, 255, 255}, {255, 0, 0},
        {255, 0, 255}, {255, 255, 0}, {255, 255, 255}, {224, 224, 224},
    };
    // Each standard colour as the nearest one the screen has: on a
    // true-colour surface, the colour itself.
    for (int i = 0; i < 17; i++)
        colorMap[i] = static_cast<int32_t>(makeRGB(standard[i][0], standard[i][1], standard[i][2]));
    // The map holds plain colours up to here; this creates the palette from them and converts the
    // entries on a palette device.
    RebuildPalette();

    LogFont title;
    fontInfo(stockObject(ICON_TITLE_FONT), &title);
    // Entry 0 is a font of the display's own, made from the icon title font's description. The
    // other entries are stock objects.
    fontTable[0] = createFont(title);
    fontTable[1] = stockObject(DEFAULT_GUI_FONT);
    fontTable[2] = fontTable[3] = stockObject(SYSTEM_FONT);
    fontTable[4] = stockObject(SYSTEM_FIXED_FONT);

    DCHandle screen = windowDC(nullptr);
    columns = deviceCaps(screen, HORZRES);
    lines = deviceCaps(screen, VERTRES);
    pixelsPerInchX = deviceCaps(screen, LOGPIXELSX);
    pixelsPerInchY = deviceCaps(screen, LOGPIXELSY);
    preSpace = postSpace = 2;
    DCHandle measure = createCompatibleDC(screen);
    selectObject(measure, fontTable[1]);
    const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    OSSize size = textExtent(measure, alphabet, static_cast<int>(strlen(alphabet)));
    deleteDC(measure);
    // The sample has 52 letters, so dividing by 39 makes a cell four thirds of the average letter,
    // rounded. A sample 312 wide gives (312 + 19) / 39 = 8 for letters averaging 6.
    cellWidth = (size.cx + 19) / 39;
    // The cell is taller than the text, leaving room around it: a text height of 13 gives (180 +
    // 21) / 13 + 12 = 27.
    cellHeight = (15 * (size.cy - 1) + 21) / 13 + 12;
    // A minicell is a tenth of a cell in both directions.
    miniNumeratorX = miniNumeratorY = 1;
    miniDenominatorX = miniDenominatorY = 10;

    lineStyleTable[0] = PS_SOLID;
    lineStyleTable[1] = PS_DOT;
    // One-bit bitmap rows are padded to 16 bits, so each 8-pixel row takes two bytes and the
    // second is unused. The checker alternates 0x55 and 0xAA, shifting the dots by one pixel from
    // row to row.
    uint8_t solid[16], checker[16];
    for (int row = 0; row < 8; row++) {
        solid[2 * row] = 0xFF;
        solid[2 * row + 1] = 0;
        checker[2 * row] = row % 2 ? 0xAA : 0x55;
        checker[2 * row + 1] = 0;
    }
    fillPatternTable[0] = createBitmap(8, 8, 1, solid);
    fillPatternTable[1] = createBitmap(8, 8, 1, checker);

    ResetPalette(palette);
    palette.rgbForeground = 8;
    palette.rgbBackground = 5;
    clipRegion = ZafRegion{0, 0, columns - 1, lines - 1, ZAF_PIXEL};
    releaseDC(nullptr, screen);
    // The display becomes the global one only when its colours, fonts and sizes are complete.
    // buildMouseImages needs it for the drawn pointers, so it should exist before the first mouse.
    zafDisplay = this;
}

ZafScreenDisplay::~ZafScreenDisplay()
{
    // The global pointer is cleared only if it still names this display, so a later display stays
    // in place.
    if (zafDisplay == this)
        zafDisplay = nullptr;
}
