// The display on the null back-end: coordinate conversions at their edges,
// the colour map and font table with their refusals, the nesting of
// BeginDraw and EndDraw, the primitives in exact pixels (lines, rectangles,
// ellipses and pies, bitmaps with and without masks, icons, text in two
// fonts), the pointer made from an image; the pen and brush cache's hits,
// misses and eviction; the region list; image and palette data.
#include <cstring>
#include <string>
#include <vector>

#include "colors.h"
#include "regcleantest.h"
#include "regclean/framework/display.h"
#include "regclean/framework/image.h"
#include "regclean/framework/pencache.h"
#include "regclean/platform/draw.h"
#include "regclean/platform/window.h"

namespace {

class Display : public FrameworkTest {
protected:
    WindowHandle canvas = nullptr;
    DCHandle probe = nullptr;
    ZafScreenDisplay* display = nullptr;

    void SetUp() override
    {
        FrameworkTest::SetUp();
        ASSERT_TRUE(openPlatform(Backend::Null));
        registerClass("Canvas", 0, defWindowProc, nullptr);
        canvas = createWindow(0, "Canvas", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, 0);
        probe = windowDC(canvas);
        display = new ZafScreenDisplay;
    }
    void TearDown() override
    {
        delete display;
        releaseDC(canvas, probe);
        closePlatform();
        FrameworkTest::TearDown();
    }
    ColorRef at(int x, int y) const { return getPixel(probe, x, y); }
    void begin() { display->BeginDraw(nullptr, canvas, 0, 0); }
    void end() { display->EndDraw(); }
};

TEST_F(Display, ScreenStateAfterConstruction)
{
    EXPECT_EQ(zafDisplay, display);
    EXPECT_STREQ(display->ClassName(), "ZafScreenDisplay");
    EXPECT_EQ(display->CoordinateKind(), ZAF_PIXEL);
    EXPECT_EQ(display->Property(), 1);
    ZafPaletteEntry p = display->Palette();
    EXPECT_EQ((std::vector<int>{p.lineStyle, p.fillPattern, p.colorForeground, p.colorBackground, p.monoForeground,
                                p.monoBackground, p.font, p.rgbForeground, p.rgbBackground}),
              (std::vector<int>{0, 0, 0, 15, 0, 2, 1, 8, 5}));
    ZafRegion clip = display->ClipRegion();
    EXPECT_EQ((std::vector<int>{clip.left, clip.top, clip.right, clip.bottom}), (std::vector<int>{0, 0, 1023, 767}));
    // The standard colours, the rest free.
    EXPECT_EQ(display->ColorMapEntry(0), static_cast<int32_t>(BLACK));
    EXPECT_EQ(display->ColorMapEntry(7), static_cast<int32_t>(makeRGB(192, 192, 192)));
    EXPECT_EQ(display->ColorMapEntry(12), static_cast<int32_t>(RED));
    EXPECT_EQ(display->ColorMapEntry(16), static_cast<int32_t>(makeRGB(224, 224, 224)));
    EXPECT_EQ(display->ColorMapEntry(17), -1);
    EXPECT_EQ(paletteEntries(display->ColorPalette(), 0, 0, nullptr), 17);
    // Fonts 0 to 4; cells from the alphabet in font 1.
    for (int i = 0; i < 5; i++)
        EXPECT_NE(display->FontHandle(i), nullptr) << i;
    EXPECT_EQ(display->FontHandle(5), nullptr);
    EXPECT_GT(display->CellWidth(), 2);
    EXPECT_GT(display->CellHeight(), 12);
    // The sizing grip: transparent above its ridges.
    EXPECT_EQ(ZafScreenDisplay::sizeGrip.array[0], ZAF_TRANSPARENT_PIXEL);
    EXPECT_NE(ZafScreenDisplay::sizeGrip.array[14 * 14 - 1], ZAF_TRANSPARENT_PIXEL);
}

TEST_F(Display, ConversionsAtTheirEdges)
{
    // Rounded half away from zero at 96 pixels per inch.
    EXPECT_EQ(display->ConvertXValue(1, ZAF_POINTS, ZAF_PIXEL), 1);
    EXPECT_EQ(display->ConvertXValue(2, ZAF_POINTS, ZAF_PIXEL), 3);
    EXPECT_EQ(display->ConvertXValue(-2, ZAF_POINTS, ZAF_PIXEL), -3);
    EXPECT_EQ(display->ConvertYValue(1440, ZAF_TWIPS, ZAF_PIXEL), 96);
    EXPECT_EQ(display->ConvertYValue(96, ZAF_PIXEL, ZAF_MILLIINCH), 1000);
    EXPECT_EQ(display->ConvertXValue(254, ZAF_MILLIMETER_TENTHS, ZAF_PIXEL), 96);
    EXPECT_EQ(display->ConvertXValue(3, ZAF_CELL, ZAF_PIXEL), 3 * display->CellWidth());
    EXPECT_EQ(display->ConvertXValue(7, ZAF_PIXEL, 9), 0);
    // Cell fractions are signed: a default of -1 stays a small distance.
    for (int kind : {ZAF_MINICELL, ZAF_CELL}) {
        int x = display->ConvertXValue(-1, kind, ZAF_PIXEL), y = display->ConvertYValue(-1, kind, ZAF_PIXEL);
        EXPECT_LE(x, 0);
        EXPECT_GE(x, -display->CellWidth());
        EXPECT_LE(y, 0);
        EXPECT_GE(y, -display->CellHeight());
        int back = display->ConvertXValue(-1, ZAF_PIXEL, kind);
        EXPECT_LE(back, 0);
        EXPECT_GE(back, -2);
    }
    // A region one pixel wide keeps right = left + width - 1 through cells and back.
    ZafRegion thin{display->CellWidth() * 2, 5, display->CellWidth() * 2, 5, ZAF_PIXEL};
    ZafRegion cells = thin.ConvertedCopy(ZAF_CELL, display);
    EXPECT_EQ(cells.right, cells.left + cells.Width() - 1);
    ZafRegion back = cells.ConvertedCopy(ZAF_PIXEL, display);
    EXPECT_EQ(back.right, back.left + back.Width() - 1);
    EXPECT_EQ(back.left, thin.left);
    // Drawing coordinates: scale and origin.
    EXPECT_EQ(display->SetScale(3, 2), 150);
    display->SetCoordinateKind(ZAF_POINTS);
    display->SetOrigin(72, 0);
    EXPECT_EQ(display->SetCoordinateKind(ZAF_PIXEL), ZAF_POINTS);
    begin();
    display->DrawPixel(10, 10, 12);
    end();
    EXPECT_EQ(at(96 + 15, 15), RED);
}

TEST_F(Display, ColorIndexesOutside0To126AreRefusedByEveryCall)
{
    int r = 0, g = 0, b = 0;
    EXPECT_EQ(display->ColorValue(12, r, g, b), 0);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{255, 0, 0}));
    for (int bad : {-1, 127, 128, 200, 255, 1000}) {
        EXPECT_EQ(display->DeleteColor(bad), ZAF_DISPLAY_BAD_INDEX) << bad;
        EXPECT_EQ(display->ColorValue(bad, r, g, b), ZAF_DISPLAY_BAD_INDEX) << bad;
        EXPECT_EQ(display->DefineColor(bad == -1 ? -5 : bad, 1, 2, 3), ZAF_DISPLAY_NO_COLOR) << bad;
    }
    EXPECT_EQ(display->ColorValue(40, r, g, b), ZAF_DISPLAY_BAD_INDEX);   // free
    begin();
    display->SetForeground(12);
    display->SetBackground(9);
    for (int bad : {127, 128, 200, -1, -2, -4}) {
        EXPECT_EQ(display->SetForeground(bad), 12) << bad;
        EXPECT_EQ(display->Foreground(), 12) << bad;
        EXPECT_EQ(display->SetBackground(bad), 9) << bad;
        EXPECT_EQ(display->Background(), 9) << bad;
        EXPECT_EQ(display->DrawPixel(5, 5, bad), ZAF_DISPLAY_BAD_INDEX) << bad;
    }
    EXPECT_EQ(at(5, 5), WHITE);
    // -3: the RGB value of the palette entry.
    ZafPaletteEntry p = display->Palette();
    p.rgbForeground = static_cast<int32_t>(makeRGB(1, 2, 3));
    p.colorForeground = ZAF_COLOR_RGB;
    display->SetPalette(p);
    EXPECT_EQ(display->Foreground(), ZAF_COLOR_RGB);
    display->DrawPixel(6, 6, ZAF_COLOR_RGB);
    EXPECT_EQ(at(6, 6), makeRGB(1, 2, 3));
    end();
}

TEST_F(Display, DefiningAndDeletingColorsAndFonts)
{
    EXPECT_EQ(display->DefineColor(20, 10, 20, 30), 20);
    EXPECT_EQ(display->ColorMapEntry(20), static_cast<int32_t>(makeRGB(10, 20, 30)));
    EXPECT_EQ(paletteEntries(display->ColorPalette(), 0, 0, nullptr), 18);
    // -2 takes the first free entry from 32 up; with all of 32 to 126 used: 254.
    for (int i = 32; i < 127; i++)
        ASSERT_EQ(display->DefineColor(-2, i, 0, 0), i);
    EXPECT_EQ(display->DefineColor(-2, 1, 1, 1), ZAF_DISPLAY_NO_COLOR);
    EXPECT_EQ(display->DeleteColor(50), 0);
    EXPECT_EQ(display->DefineColor(-2, 1, 1, 1), 50);

    EXPECT_EQ(display->DefineFont(-1, "DejaVu Sans", 10, true, false, VARIABLE_PITCH), 5);
    EXPECT_EQ(display->DefineFont(7, "DejaVu Sans Mono", 12, false, true, FIXED_PITCH), 7);
    EXPECT_EQ(display->DefineFont(30, "DejaVu Sans", 10, false, false, 0), ZAF_DISPLAY_NO_FONT);
    EXPECT_EQ(display->DefineFont(-2, "DejaVu Sans", 10, false, false, 0), ZAF_DISPLAY_NO_FONT);
    char face[40];
    int points = 0, pitch = 0, average = 0, height = 0, leading = 0;
    bool bold = false, italic = false;
    ASSERT_EQ(display->FontInfo(5, face, sizeof face, points, bold, italic, pitch, average, height, leading), 0);
    EXPECT_STREQ(face, "DejaVu Sans");
    EXPECT_EQ(points, 10);
    EXPECT_TRUE(bold);
    EXPECT_FALSE(italic);
    EXPECT_EQ(pitch, VARIABLE_PITCH);
    ASSERT_EQ(display->FontInfo(7, face, sizeof face, points, bold, italic, pitch, average, height, leading), 0);
    EXPECT_EQ(points, 12);
    EXPECT_TRUE(italic);
    EXPECT_EQ(pitch, FIXED_PITCH);
    EXPECT_GT(height, 12);
    EXPECT_EQ(display->FontInfo(6, face, sizeof face, points, bold, italic, pitch, average, height, leading),
              ZAF_DISPLAY_BAD_INDEX);
    EXPECT_EQ(display->DeleteFont(30), ZAF_DISPLAY_BAD_INDEX);
    EXPECT_EQ(display->DeleteFont(-1), ZAF_DISPLAY_BAD_INDEX);
    EXPECT_EQ(display->DeleteFont(7), 0);
    EXPECT_EQ(display->FontHandle(7), nullptr);
}

TEST_F(Display, NestedBeginDrawKeepsTheContextUntilTheLastEndDraw)
{
    EXPECT_EQ(display->DeviceContext(), nullptr);
    begin();
    DCHandle taken = display->DeviceContext();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(display->DrawWindow(), canvas);
    display->SetForeground(12);
    display->SetRasterMode(1);
    display->SetCoordinateKind(ZAF_CELL);
    begin();
    EXPECT_EQ(display->DeviceContext(), taken);
    end();
    EXPECT_EQ(display->DeviceContext(), taken);
    EXPECT_EQ(display->Foreground(), 12);
    EXPECT_EQ(display->RasterMode(), 1);
    // The inner end set the clip to the screen less two pixels.
    ZafRegion clip = display->ClipRegion();
    EXPECT_EQ(clip.right, 299);        // the window's own edge cuts first
    end();
    EXPECT_EQ(display->DeviceContext(), nullptr);
    EXPECT_EQ(display->DrawWindow(), nullptr);
    EXPECT_EQ(display->Foreground(), 0);
    EXPECT_EQ(display->Background(), 15);
    EXPECT_EQ(display->RasterMode(), 0);
    EXPECT_EQ(display->CoordinateKind(), ZAF_PIXEL);
    EXPECT_EQ(display->EndDraw(), 0);   // one too many does nothing
    // The pen and brush went back to the cache.
    for (auto* e = static_cast<ZafPenBrushEntry*>(zafPenBrushCache.First()); e;
         e = static_cast<ZafPenBrushEntry*>(e->Next()))
        EXPECT_EQ(e->references, 0);
}

TEST_F(Display, LinesRectanglesEllipsesAndPies)
{
    begin();
    display->SetForeground(0);
    // Width 0 draws nothing; width 1 paints both end points.
    display->DrawLine(10, 10, 20, 10, 0);
    EXPECT_EQ(at(15, 10), WHITE);
    display->DrawLine(10, 12, 20, 12, 1);
    EXPECT_EQ(at(10, 12), BLACK);
    EXPECT_EQ(at(20, 12), BLACK);
    EXPECT_EQ(at(21, 12), WHITE);
    display->DrawLine(30, 20, 30, 10, 1);
    EXPECT_EQ(at(30, 10), BLACK);
    EXPECT_EQ(at(30, 20), BLACK);
    EXPECT_EQ(at(30, 9), WHITE);
    display->DrawLine(40, 10, 50, 15, 1);
    EXPECT_EQ(at(40, 10), BLACK);
    EXPECT_EQ(at(50, 15), BLACK);
    // A rectangle covers its right and bottom; width 0 fills even without fill.
    display->SetBackground(12);
    display->DrawRectangle(10, 30, 20, 40, 1, false);
    EXPECT_EQ(at(10, 30), BLACK);
    EXPECT_EQ(at(20, 40), BLACK);
    EXPECT_EQ(at(15, 35), WHITE);
    display->DrawRectangle(30, 30, 40, 40, 0, false);
    EXPECT_EQ(at(30, 30), RED);
    EXPECT_EQ(at(40, 40), RED);
    EXPECT_EQ(at(41, 41), WHITE);
    display->DrawRectangle(50, 30, 60, 40, 3, true);
    EXPECT_EQ(at(52, 32), BLACK);
    EXPECT_EQ(at(55, 35), RED);
    EXPECT_EQ(at(53, 35), RED);
    // A full ellipse from 0 to 360; a quarter pie from 90 to 180 (the upper left).
    display->DrawEllipse(100, 10, 140, 50, 0, 360, 1, true);
    EXPECT_EQ(at(120, 30), RED);
    EXPECT_EQ(at(130, 40), RED);
    EXPECT_EQ(at(101, 11), WHITE);
    display->DrawEllipse(150, 10, 190, 50, 90, 180, 1, true);
    EXPECT_EQ(at(162, 22), RED);
    EXPECT_EQ(at(178, 22), WHITE);
    EXPECT_EQ(at(162, 38), WHITE);
    EXPECT_EQ(at(178, 38), WHITE);
    // 450 is 90 and -90 is 270: the right half.
    display->DrawEllipse(200, 10, 240, 50, -90, 450, 1, true);
    EXPECT_EQ(at(228, 22), RED);
    EXPECT_EQ(at(228, 38), RED);
    EXPECT_EQ(at(212, 30), WHITE);
    // Without fill only the arc.
    display->DrawEllipse(100, 60, 140, 100, 0, 360, 1, false);
    EXPECT_EQ(at(120, 80), WHITE);
    EXPECT_EQ(at(100, 80), BLACK);
    // A closed triangle, filled.
    const int points[] = {10, 60, 50, 60, 10, 100};
    display->DrawPolygon(3, points, 1, true, true);
    EXPECT_EQ(at(20, 70), RED);
    EXPECT_EQ(at(10, 80), BLACK);
    EXPECT_EQ(at(45, 95), WHITE);
    end();
}

TEST_F(Display, HatchedPatternAndFocusFramesByExclusiveOr)
{
    begin();
    // Fill pattern 1: a checkerboard in the foreground and background colours.
    display->SetForeground(9);
    display->SetBackground(14);
    display->SetFillPattern(1);
    display->DrawRectangle(0, 0, 15, 15, 0, true);
    EXPECT_EQ(at(0, 0), BLUE);
    EXPECT_EQ(at(1, 0), YELLOW);
    EXPECT_EQ(at(0, 1), YELLOW);
    EXPECT_EQ(at(15, 15), BLUE);
    display->SetFillPattern(-2);
    EXPECT_EQ(display->FillPattern(), 0);
    // A focus frame, drawn and erased by the next call's old region.
    std::vector<ColorRef> before;
    for (int x = 0; x < 60; x++)
        before.push_back(at(x, 20));
    ZafRegion frame{0, 20, 59, 40, ZAF_PIXEL};
    display->DrawFocusFrame(&frame, nullptr);
    EXPECT_EQ(at(0, 20), BLACK);
    EXPECT_EQ(at(1, 20), WHITE);
    display->DrawFocusFrame(nullptr, &frame);
    for (int x = 0; x < 60; x++)
        EXPECT_EQ(at(x, 20), before[static_cast<size_t>(x)]) << x;
    // Shapes in exclusive-or mode twice leave nothing.
    display->SetRasterMode(1);
    display->SetForeground(12);
    display->DrawRectangle(100, 100, 150, 150, 2, true);
    EXPECT_NE(at(125, 125), WHITE);
    display->DrawRectangle(100, 100, 150, 150, 2, true);
    EXPECT_EQ(at(125, 125), WHITE);
    EXPECT_EQ(at(100, 100), WHITE);
    end();
}

TEST_F(Display, BitmapsMasksIconsAndPointers)
{
    begin();
    display->SetBackground(2);
    display->DrawRectangle(0, 0, 299, 199, 0, true);
    // 3 x 2: red, transparent, blue; white, black, transparent.
    uint8_t pixels[] = {12, 255, 9, 15, 0, 255};
    ZafBitmapStruct masked;
    masked.width = 3;
    masked.height = 2;
    masked.array = pixels;
    masked.staticArray = true;
    display->DrawBitmap(10, 10, masked);
    ASSERT_NE(masked.bitmap, nullptr);
    EXPECT_NE(masked.mask, nullptr);
    EXPECT_EQ(at(10, 10), RED);
    EXPECT_EQ(at(11, 10), DARK_GREEN);
    EXPECT_EQ(at(12, 10), BLUE);
    EXPECT_EQ(at(10, 11), WHITE);
    EXPECT_EQ(at(11, 11), BLACK);
    EXPECT_EQ(at(12, 11), DARK_GREEN);
    // Read back: the same indexes, transparency included.
    masked.staticArray = false;
    masked.array = nullptr;
    ASSERT_EQ(display->ReadBitmapHandle(masked), 0);
    EXPECT_EQ(std::vector<uint8_t>(masked.array, masked.array + 6), std::vector<uint8_t>(pixels, pixels + 6));
    display->DestroyBitmapArray(masked);
    EXPECT_EQ(masked.array, nullptr);
    display->DestroyBitmapHandle(masked);
    EXPECT_EQ(display->ReadBitmapHandle(masked), ZAF_DISPLAY_NO_IMAGE);
    // Without a transparent pixel: no mask; all transparent: nothing shows.
    uint8_t solid[] = {12, 12, 12, 12};
    ZafBitmapStruct plain;
    plain.width = plain.height = 2;
    plain.array = solid;
    plain.staticArray = true;
    display->DrawBitmap(20, 10, plain);
    EXPECT_EQ(plain.mask, nullptr);
    EXPECT_EQ(at(21, 11), RED);
    uint8_t clear[] = {255, 255, 255, 255};
    ZafBitmapStruct invisible;
    invisible.width = invisible.height = 2;
    invisible.array = clear;
    invisible.staticArray = true;
    display->DrawBitmap(30, 10, invisible);
    EXPECT_EQ(at(30, 10), DARK_GREEN);
    EXPECT_EQ(at(31, 11), DARK_GREEN);
    // Twice the scale: each pixel a 2 x 2 block, the transparent ones too.
    display->SetScale(2, 1);
    display->DrawBitmap(20, 20, masked);   // handles kept from the first draw are gone: made again
    display->SetScale(1, 1);
    // An icon: its mask always made.
    ZafIconStruct icon;
    icon.width = 3;
    icon.height = 2;
    icon.array = pixels;
    icon.staticArray = true;
    display->DrawIcon(50, 10, icon);
    ASSERT_NE(icon.icon, nullptr);
    EXPECT_EQ(at(50, 10), RED);
    EXPECT_EQ(at(51, 10), DARK_GREEN);
    EXPECT_EQ(at(51, 11), BLACK);
    icon.array = nullptr;
    icon.staticArray = false;
    ASSERT_EQ(display->ReadIconHandle(icon), 0);
    EXPECT_EQ(std::vector<uint8_t>(icon.array, icon.array + 6), std::vector<uint8_t>(pixels, pixels + 6));
    display->DestroyIconHandle(icon);
    display->DestroyIconArray(icon);
    display->DestroyBitmapHandle(plain);
    display->DestroyBitmapHandle(invisible);
    end();

    // An 11 x 19 pointer is centred in 32 x 32: at column 10, row 6.
    std::vector<uint8_t> arrow(11 * 19, 0);
    ZafMouseStruct pointer;
    pointer.width = 11;
    pointer.height = 19;
    pointer.array = arrow.data();
    pointer.staticArray = true;
    ASSERT_EQ(display->CreateMouseHandle(pointer), 0);
    ASSERT_NE(pointer.pointer, nullptr);
    EXPECT_EQ(cursorHotSpot(pointer.pointer).x, 10);
    EXPECT_EQ(cursorHotSpot(pointer.pointer).y, 6);
    display->DestroyMouseHandle(pointer);
    EXPECT_EQ(pointer.pointer, nullptr);
}

TEST_F(Display, TextInTwoFontsMeasuredPlacedAndUnderlined)
{
    ASSERT_EQ(display->DefineFont(5, "DejaVu Sans Mono", 15, false, false, FIXED_PITCH), 5);
    display->SetFont(1);
    ZafRegion small = display->TextSize("Registry");
    display->SetFont(5);
    ZafRegion large = display->TextSize("Registry");
    EXPECT_EQ(small.left, 1);
    EXPECT_EQ(small.top, 1);
    EXPECT_GT(large.right, small.right);
    EXPECT_GT(large.bottom, small.bottom);
    EXPECT_EQ(display->TextSize("WWWW").right, display->TextSize("iiii").right);
    ZafRegion empty = display->TextSize("");
    EXPECT_EQ((std::vector<int>{empty.left, empty.top, empty.right, empty.bottom}), (std::vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(display->TextSize("Registry", 3).right, display->TextSize("Reg").right);
    // In cells when drawing in cells.
    display->SetCoordinateKind(ZAF_CELL);
    EXPECT_LT(display->TextSize("Registry").right, large.right);
    display->SetCoordinateKind(ZAF_PIXEL);

    begin();
    display->SetFont(5);
    display->SetForeground(12);
    display->SetBackground(14);
    // Right and bottom justified in 10..209 x 10..59: the text's cell ends at 209, 59.
    display->DrawTextInRegion(10, 10, 209, 59, "Registry", -1, 1, 1, -1, true);
    EXPECT_EQ(at(209, 59), YELLOW);
    EXPECT_EQ(at(210 - large.right, 60 - large.bottom), YELLOW);
    EXPECT_EQ(at(209 - large.right, 59 - large.bottom), WHITE);
    // Left and top, without fill, the third character underlined.
    display->DrawTextInRegion(10, 100, 209, 149, "Registry", -1, 0, 0, 2, false);
    int red = 0;
    for (int y = 100; y < 100 + large.bottom + 2; y++)
        for (int x = 10; x < 10 + large.right; x++)
            red += at(x, y) == RED;
    EXPECT_GT(red, 30);
    EXPECT_EQ(at(10, 100), WHITE);
    // The underline runs under the third character only.
    int third = display->TextSize("Re").right, fourth = display->TextSize("Reg").right;
    int underline = -1;
    for (int y = 100; y < 100 + large.bottom + 2 && underline < 0; y++) {
        bool whole = true;
        for (int x = 10 + third; x < 10 + fourth; x++)
            whole = whole && at(x, y) == RED;
        if (whole)
            underline = y;
    }
    ASSERT_GE(underline, 0);
    EXPECT_EQ(at(10 + third - 1, underline), WHITE);
    // Text by exclusive-or twice leaves nothing.
    display->SetRasterMode(1);
    display->DrawText(10, 160, "Registry", -1, -1, false);
    int changed = 0;
    for (int x = 10; x < 10 + large.right; x++)
        for (int y = 160; y < 160 + large.bottom; y++)
            changed += at(x, y) != WHITE;
    EXPECT_GT(changed, 30);
    display->DrawText(10, 160, "Registry", -1, -1, false);
    for (int x = 10; x < 10 + large.right; x++)
        for (int y = 160; y < 160 + large.bottom; y++)
            ASSERT_EQ(at(x, y), WHITE) << x << "," << y;
    end();
}

// ---- the pen and brush cache ----

// A cache over counted stand-in objects: what was created and destroyed.
std::vector<int> created, destroyed;

void* countCreate(uint32_t description, ZafCacheColor color)
{
    created.push_back(static_cast<int>(color));
    return reinterpret_cast<void*>(created.size() * 16);
}

void countDestroy(uint32_t, ZafCacheColor color, void*)
{
    destroyed.push_back(static_cast<int>(color));
}

TEST(PenBrushCache, HitsMissesAndEviction)
{
    created.clear();
    destroyed.clear();
    {
        ZafPenBrushCache cache(32, countCreate, countDestroy);
        uint32_t pen = ZafPenDescription(PS_SOLID, 1);
        // A hit returns the same object with a raised count; releases keep it cached.
        void* a = cache.Acquire(pen, 1);
        EXPECT_EQ(cache.Acquire(pen, 1), a);
        EXPECT_EQ(created.size(), 1u);
        EXPECT_EQ(cache.Entry(a)->references, 2);
        EXPECT_EQ(cache.Release(a), 1);
        EXPECT_EQ(cache.Release(a), 0);
        EXPECT_EQ(cache.ElementCount(), 1);
        EXPECT_EQ(cache.Release(a), -1);
        EXPECT_EQ(cache.Release(reinterpret_cast<void*>(12345)), -1);
        // The same colour as a brush is another object.
        void* brush = cache.Acquire(ZafBrushDescription(0), 1);
        EXPECT_NE(brush, a);
        EXPECT_EQ(cache.Release(brush), 0);
        EXPECT_EQ(cache.ElementCount(), 2);
    }
    EXPECT_EQ(destroyed, (std::vector<int>{1, 1}));   // the cache's end destroys what it holds

    created.clear();
    destroyed.clear();
    {
        // 32 unreferenced (released from colour 0 up): a 33rd new description
        // evicts the one released longest ago.
        ZafPenBrushCache cache(32, countCreate, countDestroy);
        uint32_t pen = ZafPenDescription(PS_SOLID, 1);
        std::vector<void*> held;
        for (int i = 0; i < 32; i++)
            held.push_back(cache.Acquire(pen, static_cast<ZafCacheColor>(i)));
        for (void* object : held)
            cache.Release(object);
        EXPECT_EQ(cache.ElementCount(), 32);
        EXPECT_TRUE(destroyed.empty());
        cache.Release(cache.Acquire(pen, 100));
        EXPECT_EQ(cache.ElementCount(), 32);
        EXPECT_EQ(destroyed, std::vector<int>{0});
        // A hit on an unreferenced one moves it to the head; released, it is
        // the first of the unreferenced again and the next eviction takes colour 2.
        cache.Release(cache.Acquire(pen, 1));
        EXPECT_EQ(static_cast<ZafPenBrushEntry*>(cache.First())->color, 1u);
        cache.Acquire(pen, 101);
        EXPECT_EQ(destroyed, (std::vector<int>{0, 2}));
        EXPECT_EQ(created.size(), 34u);
    }
    // The cache's end destroys what it holds.
    EXPECT_EQ(destroyed.size(), 34u);

    created.clear();
    destroyed.clear();
    {
        // All referenced: the cache grows past its capacity, then shrinks one per acquire.
        ZafPenBrushCache cache(32, countCreate, countDestroy);
        std::vector<void*> held;
        for (int i = 0; i < 33; i++)
            held.push_back(cache.Acquire(ZafPenDescription(PS_SOLID, 1), static_cast<ZafCacheColor>(i)));
        EXPECT_EQ(cache.ElementCount(), 33);
        EXPECT_TRUE(destroyed.empty());
        cache.Release(held[0]);
        cache.Release(held[1]);
        cache.Acquire(ZafPenDescription(PS_SOLID, 1), 50);
        EXPECT_EQ(cache.ElementCount(), 33);
        EXPECT_EQ(destroyed, std::vector<int>{0});
        cache.Acquire(ZafPenDescription(PS_SOLID, 1), 51);
        EXPECT_EQ(cache.ElementCount(), 33);
        EXPECT_EQ(destroyed, (std::vector<int>{0, 1}));
    }

    created.clear();
    destroyed.clear();
    {
        // Released while every entry behind it is still held, an entry goes
        // to the end, where the next acquire over capacity finds it.
        ZafPenBrushCache cache(2, countCreate, countDestroy);
        void* a = cache.Acquire(ZafPenDescription(PS_SOLID, 1), 1);
        void* b = cache.Acquire(ZafPenDescription(PS_SOLID, 1), 2);
        EXPECT_EQ(cache.ElementCount(), 2);
        EXPECT_EQ(cache.Release(b), 0);
        EXPECT_EQ(static_cast<ZafPenBrushEntry*>(cache.Last())->object, b);
        cache.Acquire(ZafPenDescription(PS_SOLID, 1), 3);
        EXPECT_EQ(destroyed, std::vector<int>{2});
        EXPECT_EQ(cache.Entry(a)->references, 1);
    }
}

TEST_F(Display, SettingColorsAgainTakesPensFromTheCache)
{
    begin();
    display->SetForeground(12);
    display->SetForeground(9);
    display->SetBackground(12);
    display->SetBackground(15);
    int count = zafPenBrushCache.ElementCount();
    void* head = zafPenBrushCache.First();
    for (int i = 0; i < 20; i++) {
        display->SetForeground(12);
        display->SetForeground(9);
        display->SetBackground(12);
        display->SetBackground(15);
    }
    EXPECT_EQ(zafPenBrushCache.ElementCount(), count);
    EXPECT_EQ(zafPenBrushCache.First(), head);
    EXPECT_EQ(static_cast<ZafPenBrushEntry*>(head)->references, 1);   // the brush in use
    end();
}

// ---- the region list ----

std::vector<std::vector<int>> pieces(const ZafRegionList& list)
{
    std::vector<std::vector<int>> out;
    for (auto* e = list.First(); e; e = static_cast<ZafRegionElement*>(e->Next()))
        out.push_back({e->region.left, e->region.top, e->region.right, e->region.bottom});
    return out;
}

TEST(RegionList, SplitLeavesThePiecesOutsideTheCut)
{
    int owner = 0;
    ZafRegionList list;
    list.Add(new ZafRegionElement(&owner, 0, 0, 99, 99, ZAF_PIXEL));
    list.Split(&owner, ZafRegion{0, 0, 99, 19, ZAF_PIXEL}, false);
    EXPECT_EQ(pieces(list), (std::vector<std::vector<int>>{{0, 20, 99, 99}}));
    list.Split(&owner, ZafRegion{80, 20, 99, 99, ZAF_PIXEL}, false);
    EXPECT_EQ(pieces(list), (std::vector<std::vector<int>>{{0, 20, 79, 99}}));

    ZafRegionList ring;
    ring.Add(new ZafRegionElement(&owner, 0, 0, 99, 99, ZAF_PIXEL));
    ring.Split(&owner, ZafRegion{40, 40, 59, 59, ZAF_PIXEL}, false);
    EXPECT_EQ(pieces(ring), (std::vector<std::vector<int>>{{0, 0, 99, 39}, {0, 60, 99, 99}, {0, 40, 39, 59}, {60, 40, 99, 59}}));
    // Apart from the cut: kept.
    ring.Split(&owner, ZafRegion{200, 200, 210, 210, ZAF_PIXEL}, false);
    EXPECT_EQ(ring.Count(), 4);

    ZafRegionList all;
    all.Add(new ZafRegionElement(&owner, 0, 0, 99, 99, ZAF_PIXEL));
    EXPECT_EQ(all.Split(&owner, ZafRegion{-5, -5, 200, 200, ZAF_PIXEL}, false), nullptr);
    EXPECT_EQ(all.Count(), 0);
    all.Add(new ZafRegionElement(&owner, 0, 0, 99, 99, ZAF_PIXEL));
    int other = 0;
    ZafRegionElement* below = all.Split(&other, ZafRegion{-5, -5, 200, 200, ZAF_PIXEL}, true);
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(pieces(all), (std::vector<std::vector<int>>{{-5, 300, 200, 320}}));
    EXPECT_EQ(below->object, &other);
}

// ---- image and palette data ----

int notifications = 0;
void countNotification(ZafElement*, uint32_t)
{
    notifications++;
}

TEST_F(Display, ImageRecordsShareStaticArraysAndNeverFreeThem)
{
    static uint8_t program[4] = {1, 2, 3, 4};
    ZafBitmapStruct staticImage;
    staticImage.width = staticImage.height = 2;
    staticImage.array = program;
    staticImage.staticArray = true;
    auto* data = new ZafBitmapData(staticImage);
    EXPECT_EQ(data->Bitmap().array, program);          // shared
    ZafElement observer;
    data->AddNotification(&observer, countNotification, 0xFFFFFFFF);
    notifications = 0;
    // A new array is copied: the static one is neither written nor freed.
    uint8_t fresh[6] = {9, 9, 9, 9, 9, 9};
    data->SetBitmap(3, 2, fresh);
    EXPECT_NE(data->Bitmap().array, program);
    EXPECT_NE(data->Bitmap().array, fresh);
    EXPECT_FALSE(data->Bitmap().staticArray);
    EXPECT_EQ(data->Bitmap().array[5], 9);
    EXPECT_EQ(program[0], 1);
    EXPECT_EQ(notifications, 1);
    // Setting a static record again shares it; the copy made before is freed.
    data->SetBitmapRecord(staticImage);
    EXPECT_EQ(data->Bitmap().array, program);
    // Drawn, it gains handles; a change destroys them; a copy shares the static array.
    begin();
    display->DrawBitmap(0, 0, data->Bitmap());
    end();
    EXPECT_NE(data->Bitmap().bitmap, nullptr);
    data->SetBitmap(2, 2, program);
    EXPECT_EQ(data->Bitmap().bitmap, nullptr);
    auto* copy = static_cast<ZafBitmapData*>(data->Duplicate());
    EXPECT_EQ(copy->Bitmap().width, 2);
    EXPECT_EQ(copy->Bitmap().array[3], 4);
    data->SubtractNotification(&observer, countNotification);
    delete copy;
    delete data;
    EXPECT_EQ(program[3], 4);

    // Icons and pointers likewise; a pointer's hot spot changes without notification.
    ZafMouseStruct pointerImage;
    pointerImage.width = pointerImage.height = 2;
    pointerImage.array = program;
    pointerImage.staticArray = true;
    pointerImage.hotSpotX = 1;
    auto* pointer = new ZafMouseData(pointerImage);
    pointer->AddNotification(&observer, countNotification, 0xFFFFFFFF);
    notifications = 0;
    pointer->SetHotSpot(0, 1);
    EXPECT_EQ(notifications, 0);
    pointer->SetMouse(2, 2, fresh);
    EXPECT_EQ(notifications, 1);
    auto* twin = static_cast<ZafMouseData*>(pointer->Duplicate());
    EXPECT_EQ(twin->Mouse().hotSpotY, 1);
    pointer->SubtractNotification(&observer, countNotification);
    delete twin;
    delete pointer;
    ZafIconStruct iconImage;
    iconImage.width = iconImage.height = 2;
    iconImage.array = program;
    iconImage.staticArray = true;
    auto* icon = new ZafIconData(iconImage);
    icon->SetIcon(2, 2, fresh);
    icon->Clear();
    EXPECT_EQ(icon->Icon().array, nullptr);
    delete icon;
    EXPECT_EQ(program[0], 1);
    EXPECT_TRUE(ZafBitmapData(staticImage).IsA(ZafImageData::classID));
    EXPECT_TRUE(ZafBitmapData(staticImage).IsA("ZafData"));
}

ZafPaletteEntry entry(int foreground)
{
    ZafPaletteEntry e = InheritPaletteEntry();
    e.colorForeground = static_cast<int8_t>(foreground);
    return e;
}

std::vector<std::vector<int>> rowsOf(const ZafPaletteData& data)
{
    std::vector<std::vector<int>> out;
    for (int i = 0; i < data.RowCount(); i++)
        out.push_back({data.Rows()[i].type, data.Rows()[i].state, data.Rows()[i].palette.colorForeground});
    return out;
}

TEST(PaletteData, EntriesFoundInsertedReplacedAndRemoved)
{
    ZafPaletteData data;
    EXPECT_EQ(data.GetPaletteEntry(8, 32).colorForeground, -2);
    EXPECT_EQ(data.GetPaletteEntry(8, 32).font, -1);
    data.SetPaletteEntry(8, 0, entry(1));
    data.SetPaletteEntry(2, 0, entry(2));
    EXPECT_EQ(rowsOf(data), (std::vector<std::vector<int>>{{8, 0, 1}, {2, 0, 2}, {0, 0, -2}}));
    data.SetPaletteEntry(2, 0, entry(3));
    EXPECT_EQ(rowsOf(data), (std::vector<std::vector<int>>{{8, 0, 1}, {2, 0, 3}, {0, 0, -2}}));
    EXPECT_EQ(data.GetPaletteEntry(2, 0).colorForeground, 3);
    EXPECT_EQ(data.GetPaletteEntry(8, 32).colorForeground, -2);

    ZafPaletteData ordered;
    ordered.SetPaletteEntry(8, 32, entry(4));
    ordered.SetPaletteEntry(8, 0, entry(5));
    EXPECT_EQ(rowsOf(ordered), (std::vector<std::vector<int>>{{8, 32, 4}, {8, 0, 5}, {0, 0, -2}}));
    ordered.SetPaletteEntry(8, 8, entry(6));
    EXPECT_EQ(rowsOf(ordered), (std::vector<std::vector<int>>{{8, 32, 4}, {8, 8, 6}, {8, 0, 5}, {0, 0, -2}}));
    // An entry that inherits everything removes its row.
    ordered.SetPaletteEntry(8, 8, InheritPaletteEntry());
    EXPECT_EQ(rowsOf(ordered), (std::vector<std::vector<int>>{{8, 32, 4}, {8, 0, 5}, {0, 0, -2}}));
    // Clearing keeps the allocation and leaves an empty table.
    const ZafPaletteStruct* rows = ordered.Rows();
    ordered.Clear();
    EXPECT_EQ(ordered.Rows(), rows);
    EXPECT_EQ(ordered.RowCount(), 1);
    EXPECT_EQ(ordered.GetPaletteEntry(8, 32).colorForeground, -2);

    // A static table is shared and never written: a change makes a copy of its own.
    static ZafPaletteStruct program[] = {{8, 0, entry(7)}, {0xFFFF, 0, entry(9)}, {0, 0, InheritPaletteEntry()}};
    ZafPaletteData shared(true);
    shared.SetPaletteTable(program);
    EXPECT_EQ(shared.Rows(), program);
    EXPECT_EQ(shared.RowCount(), 3);
    shared.SetPaletteEntry(8, 0, entry(10));
    EXPECT_NE(shared.Rows(), program);
    EXPECT_FALSE(shared.StaticTable());
    EXPECT_EQ(program[0].palette.colorForeground, 7);
    EXPECT_EQ(shared.GetPaletteEntry(8, 0).colorForeground, 10);
    // A new type goes before the row for every type.
    shared.SetPaletteEntry(4, 0, entry(11));
    EXPECT_EQ(shared.Rows()[shared.RowCount() - 3].type, 4);
    EXPECT_EQ(shared.Rows()[shared.RowCount() - 2].type, 0xFFFF);
    ZafPaletteData cleared(true);
    cleared.SetPaletteTable(program);
    cleared.Clear();
    EXPECT_EQ(program[0].type, 8);
    EXPECT_EQ(cleared.RowCount(), 1);
    ZafPaletteData unshared(true);
    unshared.SetPaletteTable(program);
    unshared.SetStaticTable(false);
    EXPECT_NE(unshared.Rows(), program);
    EXPECT_EQ(unshared.RowCount(), 3);
    auto* copy = static_cast<ZafPaletteData*>(unshared.Duplicate());
    EXPECT_EQ(rowsOf(*copy), rowsOf(unshared));
    delete copy;
}

}   // namespace
