// The drawing half of the window system on the null back-end: exact pixels
// of lines, rectangles, ellipses, pies, polygons, hatched and pattern
// brushes, focus frames and the exclusive-or mix (twice leaves the picture
// as it was), block transfers with each raster operation, icons with masks,
// text in two fonts and in the font that has the characters a font lacks,
// clipping to what is visible, saved states and palettes.
#include <clocale>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "colors.h"
#include "regclean/platform/draw.h"
#include "regclean/platform/window.h"

namespace {

class Drawing : public ::testing::Test {
protected:
    WindowHandle canvas = nullptr;
    DCHandle dc = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(openPlatform(Backend::Null));
        registerClass("Canvas", 0, defWindowProc, nullptr);
        canvas = createWindow(0, "Canvas", "", WS_POPUP | WS_VISIBLE, 10, 10, 200, 160, nullptr, 0);
        ASSERT_NE(canvas, nullptr);
        dc = windowDC(canvas);
        ASSERT_NE(dc, nullptr);
    }
    void TearDown() override
    {
        releaseDC(canvas, dc);
        closePlatform();
    }
    ColorRef at(int x, int y) const { return getPixel(dc, x, y); }
    // The pixels of a rectangle, row by row.
    std::vector<ColorRef> snapshot(int left, int top, int right, int bottom) const
    {
        std::vector<ColorRef> pixels;
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++)
                pixels.push_back(at(x, y));
        return pixels;
    }
    void paintBackground(ColorRef color)
    {
        GdiHandle b = createSolidBrush(color);
        fillRect(dc, OSRect{0, 0, 200, 160}, b);
        deleteObject(b);
    }
    // Something of several colours to draw over.
    void paintStripes()
    {
        const ColorRef colors[] = {RED, DARK_GREEN, BLUE, WHITE, BLACK, makeRGB(10, 200, 30)};
        for (int i = 0; i < 20; i++) {
            GdiHandle b = createSolidBrush(colors[i % 6]);
            fillRect(dc, OSRect{i * 10, 0, i * 10 + 10, 160}, b);
            deleteObject(b);
        }
    }
};

TEST_F(Drawing, ANewWindowIsWhiteAndLinesLeaveOutTheirLastPixel)
{
    EXPECT_EQ(at(0, 0), WHITE);
    EXPECT_EQ(at(199, 159), WHITE);
    EXPECT_EQ(at(200, 0), 0xFFFFFFFFu);     // outside the surface of the window
    moveTo(dc, 10, 10);
    lineTo(dc, 20, 10);
    for (int x = 10; x < 20; x++)
        EXPECT_EQ(at(x, 10), BLACK) << x;
    EXPECT_EQ(at(20, 10), WHITE);
    EXPECT_EQ(at(9, 10), WHITE);
    EXPECT_EQ(at(15, 9), WHITE);
    EXPECT_EQ(at(15, 11), WHITE);
    moveTo(dc, 30, 40);
    lineTo(dc, 30, 30);   // upwards
    for (int y = 31; y <= 40; y++)
        EXPECT_EQ(at(30, y), BLACK) << y;
    EXPECT_EQ(at(30, 30), WHITE);
    // A dotted pen paints every other pixel; the null pen nothing.
    GdiHandle dotted = createPen(PS_DOT, 1, RED);
    GdiHandle old = selectObject(dc, dotted);
    moveTo(dc, 40, 50);
    lineTo(dc, 50, 50);
    for (int x = 40; x < 50; x++)
        EXPECT_EQ(at(x, 50), (x - 40) % 2 == 0 ? RED : WHITE) << x;
    selectObject(dc, stockObject(NULL_PEN));
    moveTo(dc, 40, 60);
    lineTo(dc, 50, 60);
    EXPECT_EQ(at(45, 60), WHITE);
    // A wide pen is as wide as asked.
    GdiHandle wide = createPen(PS_SOLID, 4, BLUE);
    selectObject(dc, wide);
    moveTo(dc, 60, 100);
    lineTo(dc, 120, 100);
    EXPECT_EQ(at(90, 98), BLUE);
    EXPECT_EQ(at(90, 101), BLUE);
    EXPECT_EQ(at(90, 96), WHITE);
    EXPECT_EQ(at(90, 103), WHITE);
    selectObject(dc, old);
    EXPECT_TRUE(deleteObject(dotted));
    EXPECT_TRUE(deleteObject(wide));
    EXPECT_FALSE(deleteObject(stockObject(BLACK_PEN)));
}

TEST_F(Drawing, RectanglesEllipsesPiesAndPolygons)
{
    GdiHandle red = createSolidBrush(RED);
    GdiHandle old = selectObject(dc, red);
    rectangle(dc, 10, 10, 20, 20);
    EXPECT_EQ(at(10, 10), BLACK);
    EXPECT_EQ(at(19, 19), BLACK);
    EXPECT_EQ(at(19, 10), BLACK);
    EXPECT_EQ(at(15, 15), RED);
    EXPECT_EQ(at(11, 11), RED);
    EXPECT_EQ(at(20, 20), WHITE);
    EXPECT_EQ(at(20, 15), WHITE);
    // Without an outline the fill stops one short.
    selectObject(dc, stockObject(NULL_PEN));
    rectangle(dc, 30, 10, 40, 20);
    EXPECT_EQ(at(30, 10), RED);
    EXPECT_EQ(at(38, 18), RED);
    EXPECT_EQ(at(39, 19), WHITE);
    selectObject(dc, stockObject(BLACK_PEN));
    // An ellipse: its centre filled, the corners of its box not.
    ellipse(dc, 50, 10, 90, 30);
    EXPECT_EQ(at(70, 20), RED);
    EXPECT_EQ(at(50, 20), BLACK);      // the outline at the left end of the long axis
    EXPECT_EQ(at(50, 10), WHITE);
    EXPECT_EQ(at(89, 29), WHITE);
    EXPECT_EQ(at(52, 11), WHITE);
    // A pie of the upper-left quarter (counter-clockwise from 12 to 9 o'clock).
    pie(dc, 100, 10, 140, 50, 120, 0, 0, 30);
    EXPECT_EQ(at(112, 22), RED);
    EXPECT_EQ(at(128, 22), WHITE);
    EXPECT_EQ(at(112, 38), WHITE);
    EXPECT_EQ(at(128, 38), WHITE);
    // A triangle.
    OSPoint points[] = {{10, 60}, {50, 60}, {10, 100}};
    polygon(dc, points, 3);
    EXPECT_EQ(at(20, 70), RED);
    EXPECT_EQ(at(45, 95), WHITE);
    EXPECT_EQ(at(10, 80), BLACK);
    selectObject(dc, old);
    deleteObject(red);
}

TEST_F(Drawing, HatchedAndPatternBrushesAlignWithTheWindow)
{
    paintBackground(RED);
    // A cross hatch: the vertical line in column 4 of each 8 x 8 cell, the
    // horizontal one in row 7; between them the background colour when
    // opaque, the picture as it was when transparent.
    GdiHandle hatch = createHatchBrush(HS_CROSS, BLUE);
    setBkColor(dc, WHITE);
    fillRect(dc, OSRect{0, 0, 16, 16}, hatch);
    EXPECT_EQ(at(4, 0), BLUE);
    EXPECT_EQ(at(12, 3), BLUE);
    EXPECT_EQ(at(0, 7), BLUE);
    EXPECT_EQ(at(0, 0), WHITE);
    EXPECT_EQ(at(9, 9), WHITE);
    setBkMode(dc, TRANSPARENT);
    fillRect(dc, OSRect{16, 0, 32, 16}, hatch);
    EXPECT_EQ(at(20, 0), BLUE);
    EXPECT_EQ(at(16, 0), RED);
    setBkMode(dc, OPAQUE);
    // A diagonal hatch from top left to bottom right.
    GdiHandle diagonal = createHatchBrush(HS_FDIAGONAL, DARK_GREEN);
    fillRect(dc, OSRect{40, 0, 48, 8}, diagonal);
    EXPECT_EQ(at(40, 0), DARK_GREEN);
    EXPECT_EQ(at(43, 3), DARK_GREEN);
    EXPECT_EQ(at(44, 3), WHITE);
    // An 8 x 8 checkerboard: cleared bits in the text colour, set bits in the background colour.
    const uint8_t rows[16] = {0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0};
    GdiHandle bits = createBitmap(8, 8, 1, rows);
    GdiHandle checker = createPatternBrush(bits);
    deleteObject(bits);
    setTextColor(dc, BLACK);
    setBkColor(dc, YELLOW);
    fillRect(dc, OSRect{64, 16, 80, 32}, checker);
    EXPECT_EQ(at(64, 16), BLACK);
    EXPECT_EQ(at(65, 16), YELLOW);
    EXPECT_EQ(at(64, 17), YELLOW);
    EXPECT_EQ(at(79, 31), BLACK);
    // Patterns follow the window's origin, not the shape's.
    fillRect(dc, OSRect{83, 16, 90, 20}, checker);
    EXPECT_EQ(at(83, 16), YELLOW);
    // PATCOPY paints the current brush.
    GdiHandle old = selectObject(dc, checker);
    patBlt(dc, 100, 100, 4, 4, PATCOPY);
    EXPECT_EQ(at(100, 100), BLACK);
    EXPECT_EQ(at(101, 100), YELLOW);
    // A tall block keeps the pattern whole from its top row to its bottom.
    patBlt(dc, 120, 20, 3, 90, PATCOPY);
    for (int y = 20; y < 110; y++)
        EXPECT_EQ(at(120, y), y % 2 == 0 ? BLACK : YELLOW) << y;
    selectObject(dc, old);
    deleteObject(hatch);
    deleteObject(diagonal);
    deleteObject(checker);
}

TEST_F(Drawing, FocusFramesAndTheExclusiveOrMixTwiceLeaveThePicture)
{
    paintStripes();
    std::vector<ColorRef> before = snapshot(0, 0, 200, 160);
    OSRect frame{5, 5, 105, 55};
    drawFocusRect(dc, frame);
    EXPECT_EQ(at(6, 5), before[5 * 200 + 6]);                     // every other pixel
    EXPECT_EQ(at(5, 5), before[5 * 200 + 5] ^ 0xFFFFFF);
    EXPECT_EQ(at(7, 5), before[5 * 200 + 7] ^ 0xFFFFFF);
    EXPECT_EQ(at(104, 54), before[54 * 200 + 104] ^ 0xFFFFFF);
    EXPECT_EQ(at(50, 30), before[30 * 200 + 50]);                 // the inside untouched
    drawFocusRect(dc, frame);
    EXPECT_EQ(snapshot(0, 0, 200, 160), before);

    // Shapes and lines by exclusive-or: twice is nothing.
    setROP2(dc, R2_XORPEN);
    GdiHandle brush = createSolidBrush(makeRGB(0, 255, 0));
    GdiHandle pen = createPen(PS_SOLID, 3, RED);
    GdiHandle oldBrush = selectObject(dc, brush), oldPen = selectObject(dc, pen);
    for (int pass = 0; pass < 2; pass++) {
        rectangle(dc, 20, 20, 80, 70);
        ellipse(dc, 90, 20, 150, 90);
        moveTo(dc, 0, 150);
        lineTo(dc, 199, 100);
        if (pass == 0) {
            EXPECT_EQ(at(50, 45), before[45 * 200 + 50] ^ makeRGB(0, 255, 0));
            EXPECT_EQ(at(21, 45), before[45 * 200 + 21] ^ RED);
        }
    }
    EXPECT_EQ(snapshot(0, 0, 200, 160), before);
    setROP2(dc, R2_COPYPEN);
    selectObject(dc, oldBrush);
    selectObject(dc, oldPen);
    deleteObject(brush);
    deleteObject(pen);
}

TEST_F(Drawing, BlockTransfersWithEachRasterOperation)
{
    paintBackground(makeRGB(0xF0, 0x0F, 0x33));
    const ColorRef source[4] = {RED, makeRGB(0x0F, 0xF0, 0x11), BLACK, WHITE};
    GdiHandle bitmap = createBitmap(2, 2, 32, source);
    DCHandle memory = createCompatibleDC(dc);
    GdiHandle before = selectObject(memory, bitmap);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(getPixel(memory, 1, 0), makeRGB(0x0F, 0xF0, 0x11));
    const ColorRef d = makeRGB(0xF0, 0x0F, 0x33);
    struct Case {
        uint32_t rop;
        ColorRef expected;    // at the source's second pixel
    } cases[] = {
        {SRCCOPY, makeRGB(0x0F, 0xF0, 0x11)},
        {SRCINVERT, d ^ makeRGB(0x0F, 0xF0, 0x11)},
        {SRCAND, d & makeRGB(0x0F, 0xF0, 0x11)},
        {SRCPAINT, d | makeRGB(0x0F, 0xF0, 0x11)},
        {NOTSRCCOPY, ~makeRGB(0x0F, 0xF0, 0x11) & 0xFFFFFF},
        {DSTINVERT, ~d & 0xFFFFFF},
        {BLACKNESS, BLACK},
        {WHITENESS, WHITE},
    };
    int x = 0;
    for (const Case& c : cases) {
        bitBlt(dc, x, 0, 2, 2, memory, 0, 0, c.rop);
        EXPECT_EQ(at(x + 1, 0), c.expected) << std::hex << c.rop;
        x += 4;
    }
    // Stretched to twice the size, each pixel becomes a 2 x 2 block.
    stretchBlt(dc, 0, 10, 4, 4, memory, 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(at(0, 10), RED);
    EXPECT_EQ(at(1, 11), RED);
    EXPECT_EQ(at(2, 10), makeRGB(0x0F, 0xF0, 0x11));
    EXPECT_EQ(at(3, 13), WHITE);
    // A monochrome source takes the destination's text and background colours.
    const uint8_t bits[4] = {0x80, 0, 0x40, 0};   // set: (0, 0) and (1, 1)
    GdiHandle mono = createBitmap(2, 2, 1, bits);
    selectObject(memory, mono);
    setTextColor(dc, BLUE);
    setBkColor(dc, DARK_GREEN);
    bitBlt(dc, 20, 10, 2, 2, memory, 0, 0, SRCCOPY);
    EXPECT_EQ(at(20, 10), DARK_GREEN);
    EXPECT_EQ(at(21, 10), BLUE);
    EXPECT_EQ(at(21, 11), DARK_GREEN);
    // Copying within one surface reads before it writes.
    bitBlt(dc, 1, 10, 4, 4, dc, 0, 10, SRCCOPY);
    EXPECT_EQ(at(1, 10), RED);
    EXPECT_EQ(at(3, 10), makeRGB(0x0F, 0xF0, 0x11));
    selectObject(memory, before);
    deleteDC(memory);
    deleteObject(bitmap);
    deleteObject(mono);
}

TEST_F(Drawing, IconsShowTheirPixelsAndLetTheMaskedOnesThrough)
{
    paintBackground(DARK_GREEN);
    // 3 x 2: red, transparent, blue; transparent, black, white.
    const ColorRef colors[6] = {RED, BLACK, BLUE, BLACK, BLACK, WHITE};
    const uint8_t maskBits[4] = {0x40, 0, 0x80, 0};
    IconInfo info;
    info.color = createBitmap(3, 2, 32, colors);
    info.mask = createBitmap(3, 2, 1, maskBits);
    IconHandle icon = createIconIndirect(info);
    deleteObject(info.color);
    deleteObject(info.mask);
    ASSERT_NE(icon, nullptr);
    drawIcon(dc, 50, 60, icon);
    EXPECT_EQ(at(50, 60), RED);
    EXPECT_EQ(at(51, 60), DARK_GREEN);
    EXPECT_EQ(at(52, 60), BLUE);
    EXPECT_EQ(at(50, 61), DARK_GREEN);
    EXPECT_EQ(at(51, 61), BLACK);
    EXPECT_EQ(at(52, 61), WHITE);
    EXPECT_EQ(at(53, 60), DARK_GREEN);
    IconInfo back;
    ASSERT_TRUE(iconInfo(icon, &back));
    ColorRef read[6];
    bitmapPixels(back.color, read);
    EXPECT_EQ(read[2], BLUE);
    bitmapPixels(back.mask, read);
    EXPECT_EQ(read[1], WHITE);
    EXPECT_EQ(read[0], BLACK);
    deleteObject(back.color);
    deleteObject(back.mask);
    EXPECT_TRUE(destroyIcon(icon));
}

TEST_F(Drawing, TextOfTwoFontsIsMeasuredAndDrawnInsideItsCell)
{
    LogFont sans;
    sans.height = -12;
    snprintf(sans.face, sizeof sans.face, "DejaVu Sans");
    LogFont mono;
    mono.height = -20;
    mono.pitch = FIXED_PITCH;
    mono.weight = FW_BOLD;
    snprintf(mono.face, sizeof mono.face, "DejaVu Sans Mono");
    GdiHandle small = createFont(sans), large = createFont(mono);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);

    GdiHandle old = selectObject(dc, small);
    TextMetrics smallMetrics;
    textMetrics(dc, &smallMetrics);
    OSSize narrow = textExtent(dc, "iiii", 4), wide = textExtent(dc, "WWWW", 4);
    EXPECT_LT(narrow.cx, wide.cx);                       // variable pitch
    EXPECT_EQ(narrow.cy, smallMetrics.height);
    EXPECT_TRUE(smallMetrics.pitchAndFamily & TMPF_FIXED_PITCH);
    EXPECT_GE(smallMetrics.height, 12);
    EXPECT_LE(smallMetrics.height, 16);
    EXPECT_EQ(textExtent(dc, "", 0).cx, 0);
    // Bytes above 127 are characters of ISO 8859-1, as wide as their letters.
    EXPECT_EQ(textExtent(dc, "\xE9t\xE9", 3).cx, textExtent(dc, "\xE8t\xE8", 3).cx);
    EXPECT_GT(textExtent(dc, "\xE9t\xE9", 3).cx, textExtent(dc, "t", 1).cx);

    selectObject(dc, large);
    TextMetrics largeMetrics;
    textMetrics(dc, &largeMetrics);
    EXPECT_EQ(textExtent(dc, "iiii", 4).cx, textExtent(dc, "WWWW", 4).cx);   // fixed pitch
    EXPECT_FALSE(largeMetrics.pitchAndFamily & TMPF_FIXED_PITCH);
    EXPECT_GT(largeMetrics.height, smallMetrics.height);
    EXPECT_EQ(largeMetrics.weight, FW_BOLD);
    LogFont asked;
    ASSERT_TRUE(fontInfo(large, &asked));
    EXPECT_STREQ(asked.face, "DejaVu Sans Mono");

    // Drawn: text-coloured pixels inside the measured cell and none outside;
    // opaque mode paints the whole cell in the background colour.
    for (GdiHandle font : {small, large}) {
        paintBackground(WHITE);
        selectObject(dc, font);
        setTextColor(dc, RED);
        setBkColor(dc, YELLOW);
        setBkMode(dc, TRANSPARENT);
        OSSize size = textExtent(dc, "Hello", 5);
        textOut(dc, 20, 30, "Hello", 5);
        int inside = 0, outside = 0;
        for (int y = 0; y < 160; y++)
            for (int x = 0; x < 200; x++) {
                bool in = x >= 20 && x < 20 + size.cx && y >= 30 && y < 30 + size.cy;
                ColorRef c = at(x, y);
                if (c == RED)
                    (in ? inside : outside)++;
                else
                    EXPECT_EQ(c, WHITE) << x << "," << y;     // no smoothing: no other colours
            }
        EXPECT_GT(inside, 20);
        EXPECT_EQ(outside, 0);
        setBkMode(dc, OPAQUE);
        textOut(dc, 20, 100, "Hello", 5);
        EXPECT_EQ(at(20, 100), YELLOW);
        EXPECT_EQ(at(20 + size.cx - 1, 100 + size.cy - 1), YELLOW);
        EXPECT_EQ(at(20 + size.cx, 100), WHITE);
    }
    selectObject(dc, old);
    deleteObject(small);
    deleteObject(large);
}

// Under a UTF-8 locale, Han characters, which DejaVu Sans lacks, come from
// a font that has them: two different characters draw two different
// pictures, where the font's own box for a character no font has (U+10FFFD)
// is drawn the same each time; the measured width is the sum of the pieces
// in their fonts, and the ink stays inside it.
TEST_F(Drawing, CharactersTheFontLacksComeFromAFontThatHasThem)
{
    std::string was = setlocale(LC_ALL, nullptr);
    ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
    selectObject(dc, stockObject(SYSTEM_FONT));
    setBkMode(dc, TRANSPARENT);
    setTextColor(dc, BLACK);
    const std::string data = "\xE6\x95\xB0", base = "\xE6\x8D\xAE", none = "\xF4\x8F\xBF\xBD";
    // The two halves of a two-character text drawn at 20,30.
    auto halves = [&](const std::string& one, const std::string& two) {
        paintBackground(WHITE);
        std::string text = one + two;
        textOut(dc, 20, 30, text.data(), static_cast<int>(text.size()));
        OSSize first = textExtent(dc, one.data(), static_cast<int>(one.size()));
        OSSize whole = textExtent(dc, text.data(), static_cast<int>(text.size()));
        int ink = 0, outside = 0;
        for (int y = 0; y < 160; y++)
            for (int x = 0; x < 200; x++)
                if (at(x, y) == BLACK)
                    (x >= 20 && x < 20 + whole.cx && y >= 30 && y < 30 + whole.cy ? ink : outside)++;
        EXPECT_GT(ink, 20);
        EXPECT_EQ(outside, 0);
        return std::make_pair(snapshot(20, 30, 20 + first.cx, 30 + first.cy),
                              snapshot(20 + first.cx, 30, 20 + 2 * first.cx, 30 + first.cy));
    };
    auto boxes = halves(none, none);
    EXPECT_EQ(boxes.first, boxes.second);
    auto han = halves(data, base);
    EXPECT_NE(han.first, han.second);
    EXPECT_NE(han.first, boxes.first);
    // A Han character is about as wide as the font is high; a mixed text
    // measures as its pieces do, give or take the rounding of each.
    int wide = textExtent(dc, data.data(), 3).cx;
    EXPECT_GE(wide, 11);
    std::string mixed = "a" + data + "b";
    int pieces = textExtent(dc, "a", 1).cx + wide + textExtent(dc, "b", 1).cx;
    EXPECT_NEAR(textExtent(dc, mixed.data(), static_cast<int>(mixed.size())).cx, pieces, 1);
    setlocale(LC_ALL, was.c_str());
}

TEST_F(Drawing, ContextsAreClippedToWhatIsVisible)
{
    // A child of 50 x 50 at 170, 130 sticks out of its parent's 200 x 160.
    WindowHandle child = createWindow(0, "Canvas", "", WS_CHILD | WS_VISIBLE, 170, 130, 50, 50, canvas, 1);
    DCHandle childDC = windowDC(child);
    OSRect box = clipBox(childDC);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.bottom, 30);
    GdiHandle red = createSolidBrush(RED);
    fillRect(childDC, OSRect{0, 0, 50, 50}, red);
    EXPECT_EQ(getPixel(childDC, 0, 0), RED);
    EXPECT_EQ(at(170, 130), RED);               // the same surface
    EXPECT_EQ(at(169, 129), WHITE);
    // The caller's clip cuts further; a hidden window draws nothing.
    OSRect clip{0, 0, 5, 5};
    EXPECT_EQ(selectClipRect(dc, &clip), SIMPLEREGION);
    fillRect(dc, OSRect{0, 0, 20, 20}, red);
    EXPECT_EQ(at(4, 4), RED);
    EXPECT_EQ(at(5, 5), WHITE);
    selectClipRect(dc, nullptr);
    showWindow(child, SW_HIDE);
    GdiHandle blue = createSolidBrush(BLUE);
    fillRect(childDC, OSRect{0, 0, 50, 50}, blue);
    EXPECT_EQ(at(175, 135), RED);
    EXPECT_TRUE(clipBox(childDC).IsEmpty());
    releaseDC(child, childDC);
    // A context outlives its window harmlessly.
    DCHandle orphan = windowDC(child);
    destroyWindow(child);
    EXPECT_FALSE(fillRect(orphan, OSRect{0, 0, 5, 5}, blue));
    EXPECT_EQ(getPixel(orphan, 0, 0), 0xFFFFFFFFu);
    releaseDC(nullptr, orphan);
    deleteObject(red);
    deleteObject(blue);
}

TEST_F(Drawing, SavedStatesObjectsAndPalettes)
{
    GdiHandle pen = createPen(PS_SOLID, 1, RED);
    selectObject(dc, pen);
    setTextColor(dc, BLUE);
    int level = saveDC(dc);
    EXPECT_EQ(level, 1);
    selectObject(dc, stockObject(WHITE_PEN));
    setTextColor(dc, DARK_GREEN);
    // Deleted while selected: it stays usable until the context lets it go.
    EXPECT_TRUE(deleteObject(pen));
    EXPECT_TRUE(restoreDC(dc, -1));
    EXPECT_EQ(textColor(dc), BLUE);
    moveTo(dc, 0, 0);
    lineTo(dc, 5, 0);
    EXPECT_EQ(at(0, 0), RED);
    EXPECT_FALSE(restoreDC(dc, -1));
    selectObject(dc, stockObject(BLACK_PEN));

    PaletteEntry entries[3] = {{255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}};
    GdiHandle palette = createPalette(entries, 3);
    EXPECT_EQ(paletteEntries(palette, 0, 0, nullptr), 3);
    PaletteEntry out[3];
    EXPECT_EQ(paletteEntries(palette, 1, 5, out), 2);
    EXPECT_EQ(out[1].blue, 255);
    EXPECT_EQ(nearestPaletteIndex(palette, makeRGB(10, 240, 20)), 1);
    GdiHandle previous = selectPalette(dc, palette, false);
    EXPECT_NE(previous, nullptr);
    EXPECT_EQ(realizePalette(dc), 3);
    selectPalette(dc, previous, false);
    EXPECT_TRUE(deleteObject(palette));
    EXPECT_EQ(deviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_EQ(deviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(deviceCaps(dc, HORZRES), 1024);
    EXPECT_EQ(sysColor(COLOR_WINDOW), WHITE);
    EXPECT_EQ(sysColor(COLOR_BTNFACE), makeRGB(192, 192, 192));
    EXPECT_EQ(sysColor(COLOR_BTNSHADOW), makeRGB(128, 128, 128));
    EXPECT_EQ(systemMetric(SM_CXICON), 32);
}

}   // namespace
