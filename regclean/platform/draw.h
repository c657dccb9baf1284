// draw.h - the drawing half of the window system: device contexts of
// windows (clipped to what is visible of the window's client area) and of
// memory, their saved states, pens, brushes, fonts, bitmaps and palettes,
// the drawing primitives, block transfers with raster operations, icons and
// system colours. Numbers are the ones the framework's code passes.
//
// Every top-level window keeps its picture on a true-colour surface; a child
// window draws into its top-level window's surface. The X11 back-end shows
// the surface, the null back-end only keeps it. Palettes are bookkeeping:
// colours always reach the surface as RGB values.
#pragma once

#include <cstdint>

#include "regclean/platform/window.h"

// An RGB value: red in the low byte, then green, then blue.
using ColorRef = uint32_t;
constexpr ColorRef makeRGB(int red, int green, int blue)
{
    return static_cast<ColorRef>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int redOf(ColorRef c) { return static_cast<int>(c & 0xFF); }
constexpr int greenOf(ColorRef c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int blueOf(ColorRef c) { return static_cast<int>((c >> 16) & 0xFF); }

// A pen, brush, font, bitmap or palette.
struct OSGdiObject;
using GdiHandle = OSGdiObject*;
struct OSIconTag;
using IconHandle = OSIconTag*;

struct OSSize {
    int32_t cx = 0, cy = 0;
};

// ---- numbers ----
enum { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_NULL = 5 };
enum { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3 };
enum { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5 };
// Background modes and line mixes.
enum { TRANSPARENT = 1, OPAQUE = 2 };
enum { R2_BLACK = 1, R2_NOT = 6, R2_XORPEN = 7, R2_COPYPEN = 13, R2_WHITE = 16 };
// Raster operations of block transfers.
enum : uint32_t {
    SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
    NOTSRCCOPY = 0x00330008, DSTINVERT = 0x00550009, PATCOPY = 0x00F00021, PATINVERT = 0x005A0049,
    BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062,
};
enum {
    WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3, BLACK_BRUSH = 4, NULL_BRUSH = 5,
    WHITE_PEN = 6, BLACK_PEN = 7, NULL_PEN = 8, OEM_FIXED_FONT = 10, ANSI_FIXED_FONT = 11, ANSI_VAR_FONT = 12,
    SYSTEM_FONT = 13, DEVICE_DEFAULT_FONT = 14, DEFAULT_PALETTE = 15, SYSTEM_FIXED_FONT = 16, DEFAULT_GUI_FONT = 17,
    ICON_TITLE_FONT = 18,   // the font of icon titles (a system parameter elsewhere)
};
enum { FW_NORMAL = 400, FW_BOLD = 700 };
enum { DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2 };
// TextMetrics::pitchAndFamily: the bit is set for a variable-pitch font.
enum { TMPF_FIXED_PITCH = 0x01 };
// Results of selectClipRect.
enum { REGION_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2 };
enum {
    COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3, COLOR_MENU = 4,
    COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9,
    COLOR_ACTIVEBORDER = 10, COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12, COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18,
    COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20, COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22,
    COLOR_INFOTEXT = 23, COLOR_INFOBK = 24,
};
// deviceCaps.
enum { HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, NUMCOLORS = 24, RASTERCAPS = 38, LOGPIXELSX = 88,
       LOGPIXELSY = 90, SIZEPALETTE = 104 };
constexpr int RC_PALETTE = 0x0100;

struct LogFont {
    int32_t height = 0;       // below 0: the character height in pixels; above: the cell height; 0: a default
    int32_t weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    int pitch = DEFAULT_PITCH;
    char face[32] = {};
};
struct TextMetrics {
    int32_t height = 0, ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
    int32_t averageWidth = 0, maxWidth = 0, weight = 0;
    bool italic = false;
    uint8_t pitchAndFamily = 0;
};
struct PaletteEntry {
    uint8_t red = 0, green = 0, blue = 0, flags = 0;
};
struct BitmapInfo {
    int32_t width = 0, height = 0;
    int bitsPerPixel = 0;     // 1 for a monochrome bitmap, else 32
};
// An icon (or a pointer): the colour bitmap is drawn by exclusive-or where
// the monochrome mask, anded first, has cleared the destination.
struct IconInfo {
    bool icon = true;
    int32_t hotX = 0, hotY = 0;
    GdiHandle mask = nullptr;
    GdiHandle color = nullptr;
};

// ---- contexts ----
// A memory context starts with a 1 x 1 monochrome bitmap selected.
DCHandle createCompatibleDC(DCHandle dc);
bool deleteDC(DCHandle dc);
// The level of the state saved; restoreDC with a level, or -1 for the last one.
int saveDC(DCHandle dc);
bool restoreDC(DCHandle dc, int level);
// Answers the object of the same kind selected before; null on failure. A
// palette is selected with selectPalette.
GdiHandle selectObject(DCHandle dc, GdiHandle object);
// False for a stock object; an object still selected in a context is freed
// when the last context lets it go.
bool deleteObject(GdiHandle object);
GdiHandle stockObject(int index);
ColorRef setTextColor(DCHandle dc, ColorRef color);     // answers the previous value
ColorRef setBkColor(DCHandle dc, ColorRef color);
int setBkMode(DCHandle dc, int mode);
int setROP2(DCHandle dc, int mode);
ColorRef textColor(DCHandle dc);
ColorRef bkColor(DCHandle dc);
OSPoint setBrushOrigin(DCHandle dc, int x, int y);
// The clip rectangle in the context's coordinates; null: no clip of the
// caller's (the visible area alone).
int selectClipRect(DCHandle dc, const OSRect* rect);
OSRect clipBox(DCHandle dc);
int deviceCaps(DCHandle dc, int index);

// ---- objects ----
// Width 0 or 1: one pixel whatever the transformation.
GdiHandle createPen(int style, int width, ColorRef color);
GdiHandle createSolidBrush(ColorRef color);
GdiHandle createHatchBrush(int hatch, ColorRef color);
// From an 8 x 8 corner of the bitmap; a monochrome one draws its cleared bits
// in the text colour and its set bits in the background colour.
GdiHandle createPatternBrush(GdiHandle bitmap);
// bitsPerPixel 1: rows of bits, most significant first, each row padded to
// 16 bits, set bits white; 32: rows of ColorRef values. Bits null: black.
GdiHandle createBitmap(int width, int height, int bitsPerPixel, const void* bits);
GdiHandle createCompatibleBitmap(DCHandle dc, int width, int height);
// An 8-bit device-independent bitmap: rows from the bottom, each padded to
// 4 bytes; every byte an index into the colour table.
GdiHandle createDIBitmap(int width, int height, const uint8_t* bits, const ColorRef* colorTable, int colors);
bool bitmapInfo(GdiHandle bitmap, BitmapInfo* info);
// The bitmap's pixels, rows from the top, as RGB values (white or black for a
// monochrome bitmap).
bool bitmapPixels(GdiHandle bitmap, ColorRef* out);
GdiHandle createPalette(const PaletteEntry* entries, int count);
int paletteEntries(GdiHandle palette, int start, int count, PaletteEntry* out);   // answers the count given
int nearestPaletteIndex(GdiHandle palette, ColorRef color);
GdiHandle selectPalette(DCHandle dc, GdiHandle palette, bool background);
int realizePalette(DCHandle dc);
GdiHandle createFont(const LogFont& font);
// The font as it was asked for, with the face found in place of an empty one.
bool fontInfo(GdiHandle font, LogFont* out);

// ---- text ----
bool textMetrics(DCHandle dc, TextMetrics* out);
OSSize textExtent(DCHandle dc, const char* text, int length);
// The top-left corner of the text's cell; opaque mode paints the cell in the
// background colour first.
bool textOut(DCHandle dc, int x, int y, const char* text, int length);
// A label whose '&' marks its hot key ("&&" stands for an ampersand): the
// text without the marks, and the hot key's index in it (-1 when none).
std::string withoutHotKeyMarks(const std::string& text, int& hotKey);
// textOut of a label without its marks, the hot key's character underlined
// in the text colour at the cell's bottom row.
bool textOutHotKey(DCHandle dc, int x, int y, const std::string& text, int hotKey);

// ---- drawing ----
// Lines leave out their end point; rectangles and ellipses cover right - 1
// and bottom - 1; arcs and pies go counter-clockwise from the start radial
// to the end radial.
bool moveTo(DCHandle dc, int x, int y);
bool lineTo(DCHandle dc, int x, int y);
bool rectangle(DCHandle dc, int left, int top, int right, int bottom);
bool ellipse(DCHandle dc, int left, int top, int right, int bottom);
bool arc(DCHandle dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
bool pie(DCHandle dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
bool polygon(DCHandle dc, const OSPoint* points, int count);
bool polyline(DCHandle dc, const OSPoint* points, int count);
ColorRef setPixel(DCHandle dc, int x, int y, ColorRef color);
// 0xFFFFFFFF outside the surface.
ColorRef getPixel(DCHandle dc, int x, int y);
bool fillRect(DCHandle dc, const OSRect& rect, GdiHandle brush);
// A dotted frame by exclusive-or: drawing it twice leaves the pixels as they were.
bool drawFocusRect(DCHandle dc, const OSRect& rect);
bool bitBlt(DCHandle dc, int x, int y, int width, int height, DCHandle source, int sourceX, int sourceY, uint32_t rop);
bool stretchBlt(DCHandle dc, int x, int y, int width, int height, DCHandle source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, uint32_t rop);
bool patBlt(DCHandle dc, int x, int y, int width, int height, uint32_t rop);

// ---- icons ----
// The icon keeps copies of the bitmaps; the caller's stay the caller's.
IconHandle createIconIndirect(const IconInfo& info);
// Copies of the icon's bitmaps, which the caller deletes.
bool iconInfo(IconHandle icon, IconInfo* out);
bool destroyIcon(IconHandle icon);
bool drawIcon(DCHandle dc, int x, int y, IconHandle icon);
// The icon stretched to width by height (0 for its own size).
bool drawIconEx(DCHandle dc, int x, int y, IconHandle icon, int width, int height);

// ---- system colours ----
ColorRef sysColor(int index);
