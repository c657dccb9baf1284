// display.h - the display: the framework's only drawing interface. Between
// BeginDraw and EndDraw a window object sets the drawing state (coordinate
// kind, origin, scale, palette, raster mode, clip region) and calls the
// primitives. ZafDisplay holds the state and the coordinate conversions,
// ZafGdiDisplay draws through the platform's contexts, ZafScreenDisplay is
// the display of the screen.
#pragma once

#include <cstdint>

#include "regclean/framework/image.h"
#include "regclean/framework/position.h"
#include "regclean/platform/draw.h"

// Coordinate kinds.
enum ZafCoordinateKind {
    ZAF_CELL = 0, ZAF_MINICELL = 1, ZAF_PIXEL = 2, ZAF_POINTS = 3, ZAF_TWIPS = 4,
    ZAF_MILLIINCH = 5, ZAF_MILLIMETER_TENTHS = 6
};
// Results of the colour and font calls.
enum { ZAF_DISPLAY_OK = 0, ZAF_DISPLAY_NO_IMAGE = 11, ZAF_DISPLAY_BAD_INDEX = 19, ZAF_DISPLAY_NO_COLOR = 254,
       ZAF_DISPLAY_NO_FONT = 255 };
// Colour indexes 0 to 126; -3: the RGB value of the current palette entry.
constexpr int ZAF_COLOR_COUNT = 127;
constexpr int ZAF_COLOR_RGB = -3;
constexpr int ZAF_FONT_COUNT = 30;
// BeginDraw's window: the whole screen.
#define ZAF_SCREEN_WINDOW reinterpret_cast<WindowHandle>(-1)

class ZafDisplay {
public:
    ZafDisplay();
    virtual ~ZafDisplay() = default;
    virtual int SetCoordinateKind(int kind);
    virtual void SetOrigin(int x, int y);
    virtual int SetScale(int numerator, int denominator);
    virtual int DrawBitmap(int x, int y, ZafBitmapStruct& bitmap) = 0;
    virtual int CreateBitmapHandle(ZafBitmapStruct& bitmap) = 0;
    virtual int ReadBitmapHandle(ZafBitmapStruct& bitmap) = 0;
    virtual int DestroyBitmapHandle(ZafBitmapStruct& bitmap) = 0;
    virtual int DestroyBitmapArray(ZafBitmapStruct& bitmap);
    virtual int DrawIcon(int x, int y, ZafIconStruct& icon) = 0;
    virtual int CreateIconHandle(ZafIconStruct& icon) = 0;
    virtual int ReadIconHandle(ZafIconStruct& icon) = 0;
    virtual int DestroyIconHandle(ZafIconStruct& icon) = 0;
    virtual int DestroyIconArray(ZafIconStruct& icon);
    virtual int DrawMousePointer(int x, int y, ZafMouseStruct& pointer) { return 0; }
    virtual int CreateMouseHandle(ZafMouseStruct& pointer) = 0;
    virtual int ReadMouseHandle(ZafMouseStruct& pointer) { return 0; }
    virtual int DestroyMouseHandle(ZafMouseStruct& pointer) = 0;
    virtual int DestroyMouseArray(ZafMouseStruct& pointer);
    virtual int DrawTextInRegion(int left, int top, int right, int bottom, const char* text, int length,
                                 int horizontal, int vertical, int hotKey, bool fill) = 0;
    virtual int DrawText(int x, int y, const char* text, int length, int hotKey, bool fill);
    virtual ZafRegion TextSize(const char* text, int length = -1) = 0;
    virtual int DrawEllipse(int left, int top, int right, int bottom, float start, float end, int width, bool fill) = 0;
    virtual int DrawLine(int x1, int y1, int x2, int y2, int width) = 0;
    virtual int DrawPixel(int x, int y, int color) = 0;
    virtual int DrawPolygon(int count, const int* points, int width, bool fill, bool close) = 0;
    virtual int DrawRectangle(int left, int top, int right, int bottom, int width, bool fill) = 0;
    virtual int CopyArea(const ZafRegion& region, int x, int y) = 0;
    virtual int DrawFocusFrame(const ZafRegion* newRegion, const ZafRegion* oldRegion) = 0;
    virtual int32_t Property() const { return property; }
    virtual int Background() const { return palette.colorBackground; }
    virtual ZafRegion ClipRegion() { return clipRegion; }
    virtual int Font() const { return palette.font; }
    virtual int Foreground() const { return palette.colorForeground; }
    virtual int RasterMode() const { return rasterMode; }
    virtual int MonoBackground() const { return palette.monoBackground; }
    virtual int MonoForeground() const { return palette.monoForeground; }
    virtual ZafPaletteEntry Palette() const { return palette; }
    virtual int FillPattern() const { return palette.fillPattern; }
    virtual int LineStyle() const { return palette.lineStyle; }
    virtual int SetBackground(int color) = 0;
    virtual ZafRegion SetClipRegion(const ZafRegion& region) = 0;
    virtual int SetFont(int font) = 0;
    virtual int SetForeground(int color) = 0;
    virtual int SetLineStyle(int style) = 0;
    virtual int SetRasterMode(int mode) = 0;
    virtual int SetMonoBackground(int color) { return palette.monoBackground = static_cast<int8_t>(color); }
    virtual int SetMonoForeground(int color) { return palette.monoForeground = static_cast<int8_t>(color); }
    virtual ZafPaletteEntry SetPalette(const ZafPaletteEntry& entry) = 0;
    virtual int SetFillPattern(int pattern) = 0;
    virtual int DefineColor(int index, int red, int green, int blue) = 0;
    virtual int DefineFont(int index, const char* face, int points, bool bold, bool italic, int pitch) = 0;
    virtual int DeleteColor(int index) = 0;
    virtual int DeleteFont(int index) = 0;
    virtual int ColorValue(int index, int& red, int& green, int& blue) = 0;
    virtual int FontInfo(int index, char* face, int size, int& points, bool& bold, bool& italic, int& pitch,
                         int& averageWidth, int& height, int& externalLeading) = 0;
    virtual const char* ClassName() const { return "ZafDisplay"; }
    virtual int BeginDraw(DCHandle dc, WindowHandle window, intptr_t, intptr_t) = 0;
    virtual int EndDraw() = 0;
    virtual DCHandle DeviceContext() const = 0;
    virtual WindowHandle DrawWindow() const = 0;
    virtual DCHandle ReleaseDeviceContext() = 0;
    virtual DCHandle UseDeviceContext(DCHandle dc) = 0;

    // Conversions between coordinate kinds, rounding half away from zero.
    int ConvertXValue(int value, int fromKind, int toKind) const;
    int ConvertYValue(int value, int fromKind, int toKind) const;
    int CoordinateKind() const { return coordinateKind; }
    int CellWidth() const { return cellWidth; }
    int CellHeight() const { return cellHeight; }
    // A cell fraction: numerator / denominator of a cell.
    int MiniNumeratorX() const { return miniNumeratorX; }
    int MiniDenominatorX() const { return miniDenominatorX; }
    int MiniNumeratorY() const { return miniNumeratorY; }
    int MiniDenominatorY() const { return miniDenominatorY; }
    // The cell spacing above and below a field, in pixels.
    int PreSpace() const { return preSpace; }
    int PostSpace() const { return postSpace; }

protected:
    int32_t columns = 0, lines = 0;           // the screen's width and height in pixels
    int32_t pixelsPerInchX = 96, pixelsPerInchY = 96;
    int32_t preSpace = 0, postSpace = 0;      // cell spacing above and below
    int32_t cellWidth = 1, cellHeight = 1;
    int32_t miniNumeratorX = 1, miniDenominatorX = 10, miniNumeratorY = 1, miniDenominatorY = 10;
    int32_t coordinateKind = ZAF_PIXEL;
    int32_t property = 1;
    uint8_t rasterMode = 0;
    int32_t originX = 0, originY = 0;
    int32_t scaleNumerator = 1, scaleDenominator = 1;
    ZafRegion clipRegion{-10000, -10000, 10000, 10000, ZAF_PIXEL};
    ZafPaletteEntry palette;

    // A drawing coordinate in pixels: converted, scaled, moved by the origin.
    int DrawX(int x) const { return ConvertXValue(x, coordinateKind, ZAF_PIXEL) * scaleNumerator / scaleDenominator + originX; }
    int DrawY(int y) const { return ConvertYValue(y, coordinateKind, ZAF_PIXEL) * scaleNumerator / scaleDenominator + originY; }
    // A line width in pixels; -1 for a thin line; 0 and less unchanged.
    int DrawWidth(int width) const;
    static void ResetPalette(ZafPaletteEntry& entry);
};

class ZafGdiDisplay : public ZafDisplay {
public:
    ZafGdiDisplay();
    ~ZafGdiDisplay() override;
    int DrawBitmap(int x, int y, ZafBitmapStruct& bitmap) override;
    int CreateBitmapHandle(ZafBitmapStruct& bitmap) override;
    int ReadBitmapHandle(ZafBitmapStruct& bitmap) override;
    int DestroyBitmapHandle(ZafBitmapStruct& bitmap) override;
    int DrawIcon(int x, int y, ZafIconStruct& icon) override;
    int CreateIconHandle(ZafIconStruct& icon) override;
    int ReadIconHandle(ZafIconStruct& icon) override;
    int DestroyIconHandle(ZafIconStruct& icon) override;
    int CreateMouseHandle(ZafMouseStruct& pointer) override;
    int DestroyMouseHandle(ZafMouseStruct& pointer) override;
    int DestroyMouseArray(ZafMouseStruct& pointer) override { return 0; }
    int DrawTextInRegion(int left, int top, int right, int bottom, const char* text, int length,
                         int horizontal, int vertical, int hotKey, bool fill) override;
    ZafRegion TextSize(const char* text, int length = -1) override;
    int DrawEllipse(int left, int top, int right, int bottom, float start, float end, int width, bool fill) override;
    int DrawLine(int x1, int y1, int x2, int y2, int width) override;
    int DrawPixel(int x, int y, int color) override;
    int DrawPolygon(int count, const int* points, int width, bool fill, bool close) override;
    int DrawRectangle(int left, int top, int right, int bottom, int width, bool fill) override;
    int CopyArea(const ZafRegion& region, int x, int y) override;
    int DrawFocusFrame(const ZafRegion* newRegion, const ZafRegion* oldRegion) override;
    ZafRegion ClipRegion() override;
    int SetBackground(int color) override;
    ZafRegion SetClipRegion(const ZafRegion& region) override;
    int SetFont(int font) override;
    int SetForeground(int color) override;
    int SetLineStyle(int style) override;
    int SetRasterMode(int mode) override;
    ZafPaletteEntry SetPalette(const ZafPaletteEntry& entry) override;
    int SetFillPattern(int pattern) override;
    int DefineColor(int index, int red, int green, int blue) override;
    int DefineFont(int index, const char* face, int points, bool bold, bool italic, int pitch) override;
    int DeleteColor(int index) override;
    int DeleteFont(int index) override;
    int ColorValue(int index, int& red, int& green, int& blue) override;
    int FontInfo(int index, char* face, int size, int& points, bool& bold, bool& italic, int& pitch,
                 int& averageWidth, int& height, int& externalLeading) override;
    int BeginDraw(DCHandle dc, WindowHandle window, intptr_t, intptr_t) override;
    int EndDraw() override;
    DCHandle DeviceContext() const override { return dc; }
    WindowHandle DrawWindow() const override { return window; }
    DCHandle ReleaseDeviceContext() override;
    DCHandle UseDeviceContext(DCHandle context) override;

    // The colour-map entry (-1 when free) and the colour an index draws in.
    int32_t ColorMapEntry(int index) const { return index >= 0 && index < ZAF_COLOR_COUNT ? colorMap[index] : -1; }
    GdiHandle FontHandle(int index) const { return index >= 0 && index < ZAF_FONT_COUNT ? fontTable[index] : nullptr; }
    GdiHandle ColorPalette() const { return colorPalette; }
    int DrawNesting() const { return drawNesting; }

protected:
    int lineStyleTable[10] = {PS_SOLID, PS_DOT, PS_SOLID, PS_SOLID, PS_SOLID, PS_SOLID, PS_SOLID, PS_SOLID, PS_SOLID, PS_SOLID};
    GdiHandle fillPatternTable[15] = {};
    int32_t colorMap[ZAF_COLOR_COUNT];
    GdiHandle fontTable[ZAF_FONT_COUNT] = {};
    struct RasterOperations {
        int lineMix;
        uint32_t copy;
    } rasterTable[10] = {{R2_COPYPEN, SRCCOPY}, {R2_XORPEN, SRCINVERT}};
    bool paletteDevice = false;
    GdiHandle colorPalette = nullptr;
    GdiHandle brush = nullptr;
    DCHandle dc = nullptr;
    GdiHandle pen = nullptr;
    WindowHandle window = nullptr;
    int drawNesting = 0;

    void RebuildPalette();
    ColorRef ColorOf(int index, bool foreground) const;
    bool ValidColor(int index) const { return index == ZAF_COLOR_RGB || (index >= 0 && index < ZAF_COLOR_COUNT); }
    GdiHandle AcquirePen(int width);
    GdiHandle AcquireBrush();
    // The palette's pen or brush made anew and selected into the context in
    // place of the one held, whose cache entry goes; nothing without a context.
    void NewPen();
    void NewBrush();
    void Reselect(GdiHandle& held, GdiHandle made);
    // Stores a colour of the palette, the foreground's (of text and the pen)
    // or the background's (behind text and of the brush); answers the one before.
    int StoreColor(int8_t& stored, int color, bool foreground);
    // Whether an image can be drawn: there is a context, and the image's
    // system object (handle), made by create from its pixels when missing.
    template <typename Record, typename Handle>
    bool Drawable(Record& image, const Handle& handle, int (ZafGdiDisplay::*create)(Record&));
    // Builds the 8-bit bitmap and (when a pixel is transparent, or always
    // for an icon) the mask of an image.
    void MakeBitmaps(const ZafImageStruct& image, bool alwaysMask, GdiHandle& bitmap, GdiHandle& mask);
    uint8_t* ReadBitmaps(GdiHandle bitmap, GdiHandle mask, int& width, int& height);
};

class ZafScreenDisplay : public ZafGdiDisplay {
public:
    // The sizing grip: 14 x 14 pixels.
    static ZafBitmapStruct sizeGrip;

    ZafScreenDisplay();
    ~ZafScreenDisplay() override;
    const char* ClassName() const override { return "ZafScreenDisplay"; }
};

// The screen display; set by the display the application creates, null before.
extern ZafDisplay* zafDisplay;
