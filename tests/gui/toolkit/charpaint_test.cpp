// Tests of character painting: cells, line-drawing glyphs, drop buttons,
// 3-D edges and the caret, read back from memory bitmaps painted by the
// character window's own painters.
#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/utils.h>

#include "core/process.h"
#include "gui/toolkit/eventloop.h"
#include "gui/controls/linedraw.h"
#include "gui/toolkit/screensettings.h"
#include "gui/windows/textwin.h"
#include "screen/palette.h"
#include "tests/support/testsupport.h"

namespace {
const int W = 8, H = 16;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgb& c)
{
    return out << "(" << c.r << "," << c.g << "," << c.b << ")";
}
Rgb rgbOf(const wxColour& c) { return Rgb{c.Red(), c.Green(), c.Blue()}; }
Rgb slot(int n) { return rgbOf(paletteColour(n)); }
Rgb pixel(const wxImage& image, int x, int y) { return Rgb{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)}; }

Attribute pc(int flags)
{
    Attribute a;
    a.flags = flags;
    return a;
}

class WxCharPaint : public ::testing::Test {
protected:
    wxFrame* frame = nullptr;
    TextWin* win = nullptr;

    void SetUp() override
    {
        screenSettings() = ScreenSettings();
        screenSettings().screenN.flags = 0x07;
        frame = new wxFrame(nullptr, wxID_ANY, "paint", wxDefaultPosition, wxSize(400, 300));
        win = new TextWin(frame, 6, 20, pc(0x07));
        frame->Show();
        processEventsUntilIdle();
        win->setCellSize(W, H);
    }
    void TearDown() override
    {
        frame->Destroy();
        processEventsUntilIdle();
        screenSettings() = ScreenSettings();
    }
    // The grid as the window paints it.
    wxImage painted()
    {
        wxBitmap bitmap(20 * W, 6 * H, 24);
        {
            wxMemoryDC dc(bitmap);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            win->paintCells(dc, wxRect(0, 0, 20 * W, 6 * H));
        }
        return bitmap.ConvertToImage();
    }
    void put(int row, int column, const std::string& text, const Attribute& attribute)
    {
        win->grid().putText(row, column, static_cast<int32_t>(text.size()),
                            reinterpret_cast<const uint8_t*>(text.data()), attribute, 0);
    }
    static int countIn(const wxImage& image, int row, int column, const Rgb& colour)
    {
        int n = 0;
        for (int y = row * H; y < (row + 1) * H; y++)
            for (int x = column * W; x < (column + 1) * W; x++)
                n += pixel(image, x, y) == colour;
        return n;
    }
};
}

// ---- the glyph strip -----------------------------------------------------------

// Each stroke is a pair of lines: x1 = 3 and x2 = 4 upright, y1 = 7 and
// y2 = 8 across, in an 8 × 16 cell; sampled at the stroke's ends and middle.
TEST_F(WxCharPaint, GlyphStripDrawsGroovesAndRidges)
{
    wxBitmap strip(LINEDRAW_GLYPHS * W, H, 24);
    struct Sample { int code, x, y; bool first; };   // first: the first line of a stroke
    const Sample strokeSamples[] = {
        {179, 3, 0, true}, {179, 4, 15, false}, {186, 3, 8, true},
        {196, 0, 7, true}, {196, 7, 8, false}, {205, 4, 7, true},
        {180, 0, 7, true}, {180, 2, 8, false}, {195, 5, 7, true}, {195, 7, 8, false},
        {191, 3, 7, true}, {191, 4, 15, false}, {218, 3, 15, true}, {218, 7, 8, false},
        {217, 3, 0, true}, {217, 4, 7, false}, {217, 4, 8, false}, {192, 7, 7, true},
        {193, 3, 0, true}, {193, 3, 6, true}, {194, 4, 9, false}, {197, 0, 7, true}, {216, 4, 15, false},
    };
    // Background where no stroke passes.
    const Sample ground[] = {
        {176, 3, 7, false}, {219, 4, 8, false}, {223, 0, 0, false}, {179, 0, 7, false},
        {196, 3, 0, false}, {180, 7, 7, false}, {195, 0, 7, false}, {191, 3, 0, false},
        {218, 0, 7, false}, {217, 5, 7, false}, {192, 3, 15, false}, {193, 3, 9, false}, {194, 3, 6, false},
    };
    for (int type : {3, 4}) {
        {
            wxMemoryDC dc(strip);
            drawGlyphStrip(dc, W, H, type);
        }
        wxImage image = strip.ConvertToImage();
        const Rgb firstPen = slot(type == 3 ? 8 : 15), secondPen = slot(type == 3 ? 15 : 8);
        for (const Sample& s : strokeSamples)
            EXPECT_EQ(pixel(image, (s.code - 176) * W + s.x, s.y), s.first ? firstPen : secondPen)
                << "type " << type << " byte " << s.code << " at " << s.x << "," << s.y;
        for (const Sample& s : ground)
            EXPECT_EQ(pixel(image, (s.code - 176) * W + s.x, s.y), slot(7))
                << "type " << type << " byte " << s.code << " at " << s.x << "," << s.y;
    }
}

TEST_F(WxCharPaint, RecolouringFollowsTheBackground)
{
    wxImage image(2, 2);
    const Rgb in[] = {slot(7), slot(8), slot(0), slot(15)};
    for (int i = 0; i < 4; i++)
        image.SetRGB(i % 2, i / 2, in[i].r, in[i].g, in[i].b);
    // On blue the grey becomes blue and the strokes stay.
    wxImage blue = recolourGlyphs(image, pc(0x10));
    EXPECT_EQ(pixel(blue, 0, 0), slot(1));
    EXPECT_EQ(pixel(blue, 1, 0), slot(8));
    EXPECT_EQ(pixel(blue, 1, 1), slot(15));
    // On the grey ground itself nothing changes.
    wxImage grey = recolourGlyphs(image, pc(0x70));
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(pixel(grey, i % 2, i / 2), in[i]);
}

// ---- cells ---------------------------------------------------------------------

TEST_F(WxCharPaint, CellsShowCharacterColoursReverseAndUnderline)
{
    screenSettings().screenR.flags = 0x70;   // reverse: black on light grey
    screenSettings().screenU.flags = 0x01;   // underline: blue on black
    put(0, 0, "M", pc(0x1F));
    put(0, 1, " ", pc(0x40));
    put(0, 2, "X", screenSettings().screenR);
    put(0, 3, "_", screenSettings().screenU);
    put(0, 4, std::string(1, '\0'), pc(0x1F));
    wxImage image = painted();
    const int cell = W * H;
    EXPECT_GT(countIn(image, 0, 0, slot(1)), cell / 2);       // navy ground
    EXPECT_GT(countIn(image, 0, 0, slot(15)), 0);             // white glyph
    EXPECT_EQ(countIn(image, 0, 1, slot(4)), cell);           // a blank: background only
    EXPECT_GT(countIn(image, 0, 2, slot(7)), cell / 2);       // reverse: grey ground
    EXPECT_GT(countIn(image, 0, 2, slot(0)), 0);              // and a black glyph
    EXPECT_GT(countIn(image, 0, 3, slot(0)), cell / 2);
    EXPECT_GT(countIn(image, 0, 3, slot(1)), 0);              // the underline colour
    EXPECT_EQ(countIn(image, 0, 4, slot(1)), cell);           // NUL paints as a blank
    // Only full colours: a one-bit glyph copy shows text or background colour.
    EXPECT_EQ(countIn(image, 0, 0, slot(1)) + countIn(image, 0, 0, slot(15)), cell);
}

TEST_F(WxCharPaint, BoxCharactersPaintAsGroovesOnTheCellBackground)
{
    screenSettings().lineDrawStyle = 3;
    win->setLineDrawStyle(3);
    put(1, 0, "\xC4\xC4\xB3\xB0", pc(0x1E));   // ─ ─ │ shade, on blue
    wxImage image = painted();
    for (int column : {0, 1}) {
        EXPECT_EQ(pixel(image, column * W + 1, H + 7), slot(8));
        EXPECT_EQ(pixel(image, column * W + 6, H + 8), slot(15));
        EXPECT_EQ(pixel(image, column * W + 1, H + 2), slot(1));   // grey ground turned blue
    }
    EXPECT_EQ(pixel(image, 2 * W + 3, H + 1), slot(8));
    EXPECT_EQ(pixel(image, 2 * W + 4, H + 14), slot(15));
    EXPECT_EQ(countIn(image, 1, 3, slot(1)), W * H);
    // Thin raised: the lines swap.
    win->setLineDrawStyle(4);
    image = painted();
    EXPECT_EQ(pixel(image, 1, H + 7), slot(15));
    EXPECT_EQ(pixel(image, 1, H + 8), slot(8));
    // With the style off the font draws them.
    win->setLineDrawStyle(0);
    image = painted();
    EXPECT_NE(pixel(image, 1, H + 8), slot(8));
}

// Drawn by the font (no line-drawing style), a frame's lines join from
// cell to cell at cell sizes taller and wider than the font's line: every
// row of three cells of a vertical line and every column of three cells of
// a horizontal line holds the stroke; a corner's stroke reaches its two
// edges only; a shade is left as the font draws it.
TEST_F(WxCharPaint, FontDrawnLinesJoinFromCellToCell)
{
    win->setLineDrawStyle(0);
    for (const wxSize size : {wxSize(W, H), wxSize(9, 22), wxSize(14, 30)}) {
        SCOPED_TRACE(size.y);
        win->setCellSize(size.x, size.y);
        put(0, 0, "\xDA\xC4\xC4\xC4", pc(0x07));
        put(1, 0, "\xB3", pc(0x07));
        put(2, 0, "\xB3", pc(0x07));
        put(3, 0, "\xB3", pc(0x07));
        put(4, 0, "\xB0", pc(0x07));
        wxBitmap bitmap(20 * size.x, 6 * size.y, 24);
        {
            wxMemoryDC dc(bitmap);
            win->paintCells(dc, wxRect(0, 0, 20 * size.x, 6 * size.y));
        }
        const wxImage image = bitmap.ConvertToImage();
        auto lit = [&](int x, int y) { return image.GetRed(x, y) > 100; };
        // The vertical line's column: the most lit column of its middle
        // cell (the second below the corner); the horizontal line's row:
        // the most lit row of its middle cell (the second right of it).
        auto mostLit = [&](bool column) {
            const int cross = column ? size.x : size.y, along = column ? size.y : size.x;
            int found = -1, most = 0;
            for (int a = 0; a < cross; a++) {
                int n = 0;
                for (int b = 2 * along; b < 3 * along; b++)
                    n += column ? lit(a, b) : lit(b, a);
                if (n > most)
                    most = n, found = a;
            }
            return found;
        };
        const int column = mostLit(true);
        ASSERT_GE(column, 0);
        for (int y = size.y; y < 4 * size.y; y++)
            EXPECT_TRUE(lit(column, y)) << "row " << y << " of the vertical line, column " << column;
        const int line = mostLit(false);
        ASSERT_GE(line, 0);
        for (int x = size.x; x < 4 * size.x; x++)
            EXPECT_TRUE(lit(x, line)) << "column " << x << " of the horizontal line, row " << line;
        // The corner joins right and down, not up or left.
        EXPECT_TRUE(lit(size.x - 1, line));
        EXPECT_TRUE(lit(column, size.y - 1));
        EXPECT_FALSE(lit(column, 0));
        EXPECT_FALSE(lit(0, line));
    }
}

TEST_F(WxCharPaint, ACellSizeChangeRendersGlyphsAgain)
{
    win->setLineDrawStyle(3);
    put(0, 0, "\xC4", pc(0x70));
    (void)painted();
    win->setCellSize(10, 20);
    wxBitmap bitmap(10, 20, 24);
    {
        wxMemoryDC dc(bitmap);
        win->paintCells(dc, wxRect(0, 0, 10, 20));
    }
    wxImage image = bitmap.ConvertToImage();
    // y1 = 19 / 2 = 9 in the 20-pixel cell, right to its last column.
    EXPECT_EQ(pixel(image, 9, 9), slot(8));
    EXPECT_EQ(pixel(image, 9, 10), slot(15));
    EXPECT_EQ(pixel(image, 9, 7), slot(7));
}

TEST_F(WxCharPaint, DropButtonsOneAndTwoCellsWide)
{
    screenSettings().screenN.flags = 0x70;
    win->grid().putDropButton(2, 4, pc(0x70), 0);   // two cells 254 254
    put(3, 4, "\xFE", pc(0x70));                    // one cell
    put(3, 5, " ", pc(0x40));                       // and a red cell after it
    wxImage image = painted();
    const int x = 4 * W, y2 = 2 * H, y3 = 3 * H;
    // Two cells: raised edges across 16 pixels, the triangle centred in them.
    EXPECT_EQ(pixel(image, x, y2 + 2), slot(15));
    EXPECT_EQ(pixel(image, x + 2 * W - 1, y2 + 5), slot(0));
    EXPECT_EQ(pixel(image, x + 2 * W - 2, y2 + 5), slot(8));
    EXPECT_EQ(pixel(image, x + W, y2 + H / 2), slot(0));   // triangle's middle
    EXPECT_EQ(pixel(image, x + W - 1, y2 + H / 2 - 2), slot(0));
    // One cell: the right edge at its own last column.
    EXPECT_EQ(pixel(image, x + W - 1, y3 + 5), slot(0));
    EXPECT_EQ(pixel(image, x + W - 2, y3 + 5), slot(8));
    EXPECT_EQ(pixel(image, x + W, y3 + 5), slot(4));
    // The button face directly.
    wxBitmap bitmap(20, 20, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        drawDropDownButton(dc, 0, 0, 20, 20, pc(0x70), true);
    }
    wxImage button = bitmap.ConvertToImage();
    EXPECT_EQ(pixel(button, 0, 0), slot(8));     // sunken edge above
    EXPECT_EQ(pixel(button, 0, 19), slot(15));   // and below
    EXPECT_EQ(pixel(button, 19, 5), slot(15));   // column f + 2
    EXPECT_EQ(pixel(button, 0, 2), slot(8));     // pressed: a flat shadow frame
    EXPECT_EQ(pixel(button, 17, 17), slot(8));
}

TEST_F(WxCharPaint, ThreeDFieldsDrawTheirEdges)
{
    screenSettings().threeDFields = true;
    screenSettings().screenN.flags = 0x70;
    put(1, 5, "AB", pc(0x1F | ATTR_3D_CELL));
    wxImage image = painted();
    const int x = 5 * W, y = H, g = 2 * H - 1, xr = 7 * W;
    EXPECT_EQ(pixel(image, x + 3, y), slot(8));
    EXPECT_EQ(pixel(image, x + 3, y + 1), slot(0));
    EXPECT_EQ(pixel(image, x + 3, g), slot(15));
    EXPECT_EQ(pixel(image, x + 3, g - 1), slot(7));   // face: SCREEN N's background
    EXPECT_EQ(pixel(image, x - 2, y + 4), slot(8));
    EXPECT_EQ(pixel(image, x - 1, y + 4), slot(0));
    EXPECT_EQ(pixel(image, xr, y + 4), slot(7));
    EXPECT_EQ(pixel(image, xr + 1, y + 4), slot(15));
    // Without 3D_FIELDS the same cells are plain.
    screenSettings().threeDFields = false;
    image = painted();
    EXPECT_EQ(pixel(image, x - 2, y + 4), slot(0));
    EXPECT_EQ(pixel(image, x + 3, y), slot(1));
}

// ---- line-drawing pictures --------------------------------------------------------

TEST_F(WxCharPaint, LineDrawPicturesComeFromTheExecutablesFolder)
{
    TempDir dir;
    char* savedExeDir = exeDir;
    std::string folder = dir.path() + "/";
    exeDir = folder.data();
    struct Case { int style; const char* file; bool image; };
    // A picture that loads gives every box character its red glyph; none, or
    // a file that is not a picture, leaves them to the font.
    const Case cases[] = {
        {2, nullptr, false},
        {2, "drawsunk.bmp", false},
        {1, "drawline.bmp", true},
        {2, "drawsunk.bmp", true},
    };
    put(0, 0, "\xC4", pc(0x70));
    for (const Case& c : cases) {
        if (c.file && c.image) {
            wxImage picture(48 * 6, 12);
            picture.SetRGB(wxRect(0, 0, 48 * 6, 12), 255, 0, 0);
            ASSERT_TRUE(picture.SaveFile(dir.file(c.file), wxBITMAP_TYPE_BMP));
        } else if (c.file) {
            writeFile(dir.file(c.file), "not a picture");
        }
        win->setLineDrawStyle(0);
        win->setLineDrawStyle(c.style);
        EXPECT_EQ(countIn(painted(), 0, 0, Rgb{255, 0, 0}), c.image ? W * H : 0) << "style " << c.style;
    }
    exeDir = savedExeDir;
}

// ---- the caret ----------------------------------------------------------------------

// The caret shows the cell's pixels inverted over the rows its shape gives
// (first and last line in thirteenths of the cell), and hiding it puts the
// cell's pixels back; read from the window itself.
TEST_F(WxCharPaint, CaretShapesForOverwriteAndInsert)
{
    wxSize display = wxGetDisplaySize();
    frame->Move(display.x - 200, display.y - 120);
    TextGrid& grid = win->grid();
    put(2, 3, " ", pc(0x40));   // black on red
    processEventsUntilIdle();
    win->setCellSize(W, H);
    win->Refresh();
    win->Update();
    processEventsUntilIdle();
    auto shot = [&] {
        wxClientDC screen(win);
        wxBitmap bitmap(W, H, 24);
        {
            wxMemoryDC memory(bitmap);
            memory.Blit(0, 0, W, H, &screen, 3 * W, 2 * H);
        }
        return bitmap.ConvertToImage();
    };
    const Rgb red = slot(4), inverted{255 - red.r, 255 - red.g, 255 - red.b};
    struct Case { int32_t shape; int top, bottom; };
    // Overwrite (11/13 to 12/13 of 16 pixels: rows 13 and 14) and insert (the whole cell).
    const Case cases[] = {{0x0B0C, 13, 14}, {0x000D, 0, 15}};
    for (const Case& c : cases) {
        grid.setCaretShape(c.shape);
        grid.moveCaret(2, 3);
        grid.showCaret(true);
        EXPECT_EQ(win->cursor().size(), wxSize(W, c.bottom - c.top + 1));
        EXPECT_EQ(win->cursor().position(), wxPoint(3 * W, 2 * H + c.top));
        // A shared display under load may show the cell a moment late (or
        // mid-blink): the screen is read again until it shows the shape, for
        // a while.
        auto expectedShown = [&](int y) { return y >= c.top && y <= c.bottom ? inverted : red; };
        auto settled = [&](auto expected) {
            wxImage image = shot();
            for (int tries = 0; tries < 40; tries++) {
                bool all = true;
                for (int y = 0; y < H; y++)
                    all = all && pixel(image, W / 2, y) == expected(y);
                if (all)
                    break;
                win->Update();
                processEventsUntilIdle();
                wxMilliSleep(50);
                image = shot();
            }
            return image;
        };
        wxImage image = settled(expectedShown);
        for (int y = 0; y < H; y++)
            EXPECT_EQ(pixel(image, W / 2, y), expectedShown(y)) << "shape " << c.shape << " row " << y;
        grid.showCaret(false);
        image = settled([&](int) { return red; });
        for (int y = 0; y < H; y++)
            EXPECT_EQ(pixel(image, W / 2, y), red) << "hidden, row " << y;
    }
}

// A shown caret blinks: each blink turns it dark (the cell's own pixels) or
// lit again; a hidden caret stays hidden. The caret draws into a bitmap here,
// so the display, which other tests' windows share, plays no part.
TEST_F(WxCharPaint, CaretBlinksBetweenLitAndDark)
{
    TextGrid& grid = win->grid();
    put(1, 2, " ", pc(0x40));
    win->setCellSize(W, H);
    processEventsUntilIdle();
    grid.setCaretShape(0x000D);
    grid.moveCaret(1, 2);
    processEventsUntilIdle();
    ZvCursor& caret = win->cursor();
    ASSERT_EQ(caret.position(), wxPoint(2 * W, H));
    wxBitmap canvas(4 * W, 3 * H, 24);
    wxMemoryDC memory(canvas);
    const Rgb red = slot(4), inverted{255 - red.r, 255 - red.g, 255 - red.b}, green{0, 255, 0};
    auto middle = [&] {
        memory.SelectObject(wxNullBitmap);
        Rgb rgb = pixel(canvas.ConvertToImage(), 2 * W + W / 2, H + H / 2);
        memory.SelectObject(canvas);
        return rgb;
    };
    auto clear = [&] {
        memory.SetBackground(wxBrush(wxColour(green.r, green.g, green.b)));
        memory.Clear();
    };
    clear();
    caret.show(true, &memory);
    EXPECT_TRUE(caret.isLit());
    EXPECT_EQ(middle(), inverted);
    const Rgb expected[] = {red, inverted, red};
    for (const Rgb& colour : expected) {
        clear();
        caret.blink(&memory);
        EXPECT_EQ(middle(), colour);
    }
    EXPECT_FALSE(caret.isLit());
    // Hiding a dark caret leaves the cell as it is; a hidden caret does not blink.
    clear();
    caret.show(false, &memory);
    EXPECT_EQ(middle(), green);
    caret.blink(&memory);
    EXPECT_EQ(middle(), green);
    EXPECT_FALSE(caret.isLit());
    // Shown again, it is lit at once.
    caret.show(true, &memory);
    EXPECT_EQ(middle(), inverted);
    caret.show(false, &memory);
}
