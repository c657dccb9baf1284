// textwin.cpp - the character window: shows the grid and turns key and
// mouse events into key codes for the key queue.
//
// Codes the handlers queue (function-key number n gives n × 256):
//   1-26 Control+A..Z   2/6 PgUp/PgDn   3/17/22 Ctrl+Ins/Ins/Shift+Ins   4/24 Del/Shift+Del
//   5/23 End/Home   7/9 Shift+Tab/Tab   8/13 Back/Return   10/11/12/14 Down/Up/Right/Left
//   15/21/46 keypad - + .   '0'-'9' keypad digits   32-126 characters
//   1-999 Alt with keypad digits, on release of Alt
//   F1-F12 1-12, Shift 11-22, Control 21-32; Alt+letter/digit/-/= the Alt table
//   0x7500/0x7600/0x7E00/0x7F00 Control+Right/Left/Up/Down   0x7700/0x7800 Shift+Home/End
//   0x8900/0x8A00 Shift+PgUp/PgDn   0xA000-0xA300 Shift+Left/Right/Up/Down
//   0x7C00/0x7D00 wheel   0xB000 left click   0xB100 double click   0xB400/0xB500 right click
//   0xD200 drop button, followed by its hot-spot value; a cell's hot-spot value
#include "gui/windows/textwin.h"

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/fontenum.h>
#include <wx/image.h>
#include <wx/log.h>

#include "core/basic.h"
#include "core/process.h"
#include "core/utils.h"
#include "gui/toolkit/eventloop.h"
#include "gui/controls/linedraw.h"
#include "gui/windows/mainwindows.h"
#include "gui/windows/menus.h"
#include "gui/controls/nativecontrol.h"
#include "gui/toolkit/screensettings.h"
#include "gui/windows/screenwindow.h"
#include "gui/toolkit/terminalfonts.h"
#include "gui/toolkit/wxtext.h"
#include "screen/controltypes.h"
#include "screen/palette.h"

// Shows a grid of character cells in a window and turns key and mouse events into codes for the
// key queue. Writes to the grid arrive as view calls that mark pixels for repainting; the paint
// event then reads the grid again and draws its rows in runs of equal attributes. Cell sizes pass
// through setCellSize, which keeps both painters, the grid and the drawn line glyphs in step. A
// key-down is tried first, and its character event counts only if keyDownHandled was left false.
// The window registers itself in textWin, through which the free functions at the end reach it.
TextWin* textWin = nullptr;
int32_t altKeypadCode = 0;

wxBEGIN_EVENT_TABLE(TextWin, ClearBaseWindow)
    EVT_KEY_DOWN(TextWin::onKeyDown)
    EVT_KEY_UP(TextWin::onKeyUp)
    EVT_CHAR(TextWin::onChar)
    EVT_MOUSE_EVENTS(TextWin::onMouse)
    EVT_PAINT(TextWin::onPaint)
    EVT_SIZE(TextWin::onSize)
wxEND_EVENT_TABLE()

TextWin::TextWin(wxWindow* parent, int32_t rows, int32_t columns, const Attribute& start)
    : ClearBaseWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE),
      cells(rows, columns, start)
{
    // The keys typed into the terminal come here: a click gives it the focus.
    setAcceptsFocus(true);
    // With this style the toolkit does not erase the background before a paint event, which avoids
    // flicker; the cells drawn in onPaint have to cover the area themselves.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The caret has to exist before cells.setView is called below, because caretChanged uses the
    // pointer without a check.
    caret = new ZvCursor(this, [this](wxDC& dc, const wxRect& area) { paintCells(dc, area); });
    // The window starts in the configured line style (GRAPHIC_LINEDRAW).
    drawStyle = screenSettings().lineDrawStyle;
    painter.monoPicture().setFaceName(terminalFontName);
    painter3d.monoPicture().setFaceName(threeDFontName[0] ? threeDFontName : terminalFontName);
    cells.setView(this);
    terminalKeys.clear();
    altKeypadCode = 0;
    textWin = this;
    terminalGrid = &cells;
    if (auto* sizer = dynamic_cast<SizerWindow*>(parent)) {
        sizer->addSizedArea(this);
        sizer->resizeTo(sizer->GetSize());
    }
    // Runs whether or not a SizerWindow holds the window, so the painters and the grid have a cell
    // size of at least 1 × 1 before anything is drawn.
    updateCellMetrics();
}

TextWin::~TextWin()
{
    if (auto* sizer = dynamic_cast<SizerWindow*>(GetParent()))
        sizer->removeSizedArea(this);
    // The grid lets go of its view before the caret is deleted; a grid change after that point
    // must not reach caretChanged, which would use the dead pointer.
    cells.setView(nullptr);
    // The globals are cleared only while they still name this window and its grid. If another
    // window has been created meanwhile, its constructor has taken them over and they must stay.
    if (textWin == this)
        textWin = nullptr;
    if (terminalGrid == &cells)
        terminalGrid = nullptr;
    delete caret;
    dropLineDrawBitmap();
}

// ---- the grid's view -------------------------------------------------------

wxRect TextWin::cellRect(int32_t row, int32_t column, int32_t count) const
{
    int32_t w = cells.cellPixelWidth(), h = cells.cellPixelHeight();
    return wxRect(column * w, row * h, count * w, h);
}

// Marks the cells for repainting and draws nothing itself. With column 5, count 3 and both edge
// flags set, first is 4 and last is 8, so five cells are refreshed; without the flags it is cells
// 5 to 7. The clamps keep the widened run inside the row.
void TextWin::cellsWritten(int32_t row, int32_t column, int32_t count, bool leftEdge, bool rightEdge)
{
    // The neighbours of a 3-D edge are drawn again with the run.
    int32_t first = leftEdge ? maxOf(column - 1, 0) : column;
    int32_t last = rightEdge ? minOf(column + count, cells.columnCount() - 1) : column + count - 1;
    RefreshRect(cellRect(row, first, last - first + 1), false);
}

void TextWin::gridChanged()
{
    Refresh(false);
}

// The direction does not matter here: the grid already holds the moved text when the paint event
// reads it, so the whole rectangle, bounds included, is marked in both cases.
void TextWin::rowsScrolled(int32_t top, int32_t left, int32_t bottom, int32_t right, bool up)
{
    // The window is painted from the grid, so moving pixels is repainting them.
    wxRect area = cellRect(top, left, right - left + 1);
    area.height = (bottom - top + 1) * cells.cellPixelHeight();
    RefreshRect(area, false);
}

void TextWin::caretChanged()
{
    caret->setSize(cells.caretWidth(), cells.caretHeight());
    caret->moveTo(wxPoint(cells.caretPixelX(), cells.caretPixelY()));
    caret->show(cells.isCaretVisible());
}

// The flag is raised first because findFonts searches only for a font marked as missing, and
// lowers the flag on a match. When nothing matches, the painter and the global name keep the
// previous font while the flag stays raised, and the result is false.
bool TextWin::setTerminalFont(const char* name, bool threeD)
{
    (threeD ? font3dNotFound : fontNotFound) = true;
    findFonts(threeD ? nullptr : name, threeD ? name : nullptr);
    bool found = threeD ? isCurrent3dFontGood() : isCurrentFontGood();
    if (found)
        updateCellMetrics();
    return found;
}

// A name that differs only in case from an installed face finds it, and the
// name is kept as it was asked for.
void TextWin::findFonts(const char* name, const char* name3d)
{
    wxArrayString faces = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, true);
    for (const wxString& face : faces) {
        // Testing the flag makes the first matching face win and skips the comparison for the rest
        // of the list. A caller that has not raised the flag beforehand gets no search at all.
        if (name && fontNotFound && face.CmpNoCase(bytesToWx(name)) == 0) {
            // This compares pointers, not text: reloadFonts passes the global buffer itself, and
            // copying a buffer onto itself is to be avoided.
            if (name != terminalFontName)
                copyTextBounded(terminalFontName, name, FONT_NAME_SIZE);
            painter.monoPicture().setFaceName(terminalFontName);
            fontNotFound = false;
        }
        if (name3d && font3dNotFound && face.CmpNoCase(bytesToWx(name3d)) == 0) {
            if (name3d != threeDFontName)
                copyTextBounded(threeDFontName, name3d, FONT_NAME_SIZE);
            painter3d.monoPicture().setFaceName(threeDFontName);
            font3dNotFound = false;
        }
    }
}

void TextWin::reloadFonts()
{
    loadLineDrawPictures();
    fontNotFound = font3dNotFound = true;
    findFonts(terminalFontName, threeDFontName);
    updateCellMetrics();
}

void TextWin::setLineDrawStyle(int32_t style)
{
    // The new style is stored before loading because loadLineDrawPictures compares drawStyle with
    // loadedStyle to decide whether there is work to do. Native controls use the same strip
    // through lineDrawGlyphs, so they are refreshed as well.
    drawStyle = style;
    loadLineDrawPictures();
    Refresh(false);
    refreshLineDrawControls();
}

// ---- line-drawing glyphs -------------------------------------------------------

void TextWin::dropLineDrawBitmap()
{
    // Both painters hold references into the strip, so their entries are cleared before the bitmap
    // is deleted. The generation then moves on, which lets a holder of an earlier strip pointer
    // notice that it is no longer valid.
    for (int code = LINEDRAW_FIRST; code <= LINEDRAW_LAST; code++) {
        painter.setGlyph(code, nullptr, wxRect());
        painter3d.setGlyph(code, nullptr, wxRect());
    }
    delete lineDrawBitmap;
    lineDrawBitmap = nullptr;
    stripGeneration++;
}

bool TextWin::setGlyphPicture(uint8_t code, const wxRect& source)
{
    if (!lineDrawBitmap)
        return false;
    painter.setGlyph(code, lineDrawBitmap, source);
    painter3d.setGlyph(code, lineDrawBitmap, source);
    return true;
}

// Styles 1 and 2 cut their glyphs (6 × 12 pixels each, side by side) from
// "drawline.bmp" or "drawsunk.bmp" in the executable's folder; the thin
// styles draw theirs as strokes at the cell size, so they follow the cell
// size when it changes.
int32_t TextWin::loadLineDrawPictures()
{
    if (drawStyle == 0) {
        if (loadedStyle != 0)
            dropLineDrawBitmap();
        loadedStyle = 0;
        return 0;
    }
    const bool drawn = drawStyle != 1 && drawStyle != 2;
    // A picture style counts as loaded once it has been tried, so a file that cannot be read is
    // not looked for again at each paint. A drawn style also needs its bitmap to be present, so a
    // build that stopped for want of a cell size is tried again.
    if (drawStyle == loadedStyle && (!drawn || lineDrawBitmap))
        return 0;
    // Recorded before the work starts, so the early returns below also leave the style marked as
    // tried.
    loadedStyle = drawStyle;
    dropLineDrawBitmap();
    int32_t glyphWidth = 6, glyphHeight = 12;
    if (drawn) {
        glyphWidth = cells.cellPixelWidth();
        glyphHeight = cells.cellPixelHeight();
        if (glyphWidth <= 0 || glyphHeight <= 0)
            return -1;
        lineDrawBitmap = new wxBitmap(LINEDRAW_GLYPHS * glyphWidth, glyphHeight, 24);
        // The memory DC holds the bitmap selected until this block ends; it is gone before the
        // painters are given the bitmap further down.
        wxMemoryDC dc(*lineDrawBitmap);
        drawGlyphStrip(dc, glyphWidth, glyphHeight, drawStyle);
    } else {
        std::string path = std::string(exeDir ? exeDir : "") + (drawStyle == 2 ? "drawsunk.bmp" : "drawline.bmp");
        struct stat info;
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(path.c_str(), R_OK) != 0)
            return -1;
        wxImage picture;
        {
            // Silences the toolkit's own error report for a damaged picture; the caller learns of
            // it from the result, and the glyphs then come from the font.
            wxLogNull quiet;
            if (!picture.LoadFile(bytesToWx(path.c_str()), wxBITMAP_TYPE_ANY) || !picture.IsOk())
                return -1;
        }
        lineDrawBitmap = new wxBitmap(picture);
    }
    bool any = false;
    // The strip holds the glyphs in code order starting at LINEDRAW_FIRST, which is 176. With
    // 6-pixel glyphs, code 196 is therefore cut from x = (196 - 176) × 6 = 120, covering pixels
    // 120 to 125.
    for (int code = LINEDRAW_FIRST; code <= LINEDRAW_LAST; code++)
        any |= setGlyphPicture(code, wxRect((code - LINEDRAW_FIRST) * glyphWidth, 0, glyphWidth, glyphHeight));
    return any ? 0 : -1;
}

// Inside a SizerWindow the holder decides the cell size; a bare window
// divides its client area.
void TextWin::updateCellMetrics()
{
    if (auto* sizer = dynamic_cast<SizerWindow*>(GetParent())) {
        setCellSize(sizer->cellWidth(), sizer->cellHeight());
        return;
    }
    wxSize client = GetClientSize();
    // Whole pixels only: 803 pixels over 80 columns give cells 10 wide and leave 3 pixels unused
    // at the right. The lower bound of 1 keeps later divisions by the cell size valid when the
    // window is still tiny.
    setCellSize(maxOf(client.x / cells.columnCount(), 1), maxOf(client.y / cells.rowCount(), 1));
}

// The one place where a cell size takes effect. The comparison with the old size has to come
// before the grid is given the new one, and the grid is updated before the native controls are
// laid out, since controlCellSize may read the size from it.
void TextWin::setCellSize(int32_t width, int32_t height)
{
    width = maxOf(width, 1);
    height = maxOf(height, 1);
    const bool changed = width != cells.cellPixelWidth() || height != cells.cellPixelHeight();
    painter.setCellSize(width, height);
    painter3d.setCellSize(width, height);
    cells.setCellSize(width, height);
    if (changed)
        layoutNativeControls();
    if (changed && drawStyle != 1 && drawStyle != 2 && lineDrawBitmap) {
        // Drawn glyphs are made for one cell size.
        loadedStyle = 0;
        // Clearing loadedStyle above is what makes this call rebuild the strip: with the style
        // unchanged and a bitmap present it would otherwise return at once, leaving glyphs of the
        // old size. Without a strip there is nothing to rebuild, and the next paint makes one.
        loadLineDrawPictures();
    }
    Refresh();
}

void TextWin::placeCells(const wxRect& pixels, int32_t cellWidth, int32_t cellHeight)
{
    SetSize(pixels);
    setCellSize(cellWidth, cellHeight);
}

void TextWin::onSize(wxSizeEvent& event)
{
    // Under a SizerWindow the size comes through placeCells, whose SetSize can itself raise this
    // event; working out the metrics here as well would be needless.
    if (!dynamic_cast<SizerWindow*>(GetParent()))
        updateCellMetrics();
    event.Skip();
}

// A cell's colours; an attribute that names no colour shows light grey on black.
static void cellColours(const Attribute& attribute, wxColour& fore, wxColour& back)
{
    if (!(attribute.flags & (ATTR_FG_PC | ATTR_BG_PC | ATTR_FG_RGB | ATTR_BG_RGB | ATTR_FG_WINDOWS |
                             ATTR_BG_WINDOWS | ATTR_PROTECT))) {
        fore = paletteColour(7);
        back = paletteColour(0);
        return;
    }
    fore = foregroundColour(attribute);
    back = backgroundColour(attribute);
}

static bool sameAttribute(const Attribute& a, const Attribute& b)
{
    return a.flags == b.flags && a.foreground == b.foreground && a.background == b.background;
}

// Skips setting colours that the device context already has. The remembered pair belongs to one
// device context, so whoever starts on another must call resetColourCache first, or the new
// context keeps its default colours for the first run.
void TextWin::setRunColours(wxDC& dc, const Attribute& attribute)
{
    wxColour fore, back;
    cellColours(attribute, fore, back);
    if (coloursSet && fore == lastFore && back == lastBack)
        return;
    dc.SetTextForeground(fore);
    dc.SetTextBackground(back);
    lastFore = fore;
    lastBack = back;
    coloursSet = true;
}

// Draws the characters first and the 3-D edges after them, because edges lie partly on
// neighbouring cells and would be overpainted. A run that starts outside the grid is dropped, and
// one that is too long is cut at the last column.
void TextWin::paintRun(wxDC& dc, int32_t row, int32_t column, int32_t count, const uint8_t* chars,
                       const Attribute& attribute, bool leftFlag, bool rightFlag)
{
    const bool fields3d = screenSettings().threeDFields;
    const bool threeD = (attribute.flags & ATTR_3D_CELL) && fields3d;
    if (!chars || count == 0)
        return;
    if (count < 0)
        count = static_cast<int32_t>(strlen(reinterpret_cast<const char*>(chars)));
    count = minOf(count, cells.columnCount() - column);
    if (count <= 0 || row < 0 || row >= cells.rowCount() || column < 0)
        return;
    setRunColours(dc, attribute);
    const int32_t w = cells.cellPixelWidth(), h = cells.cellPixelHeight();
    const int32_t y = row * h;
    MainCharacterPainter& cellPainter = threeD ? painter3d : painter;
    for (int32_t i = 0; i < count; i++) {
        const int32_t x = (column + i) * w;
        uint8_t c = chars[i];
        if (c == DROP_BUTTON_BYTE) {
            // Two adjacent button bytes make one button two cells wide, a single one a narrow
            // button. The index then skips the second cell so that it does not get a button of its
            // own.
            const int32_t cellsWide = i + 1 < count && chars[i + 1] == DROP_BUTTON_BYTE ? 2 : 1;
            drawButtonFace(dc, x, y, cellsWide * w, h, screenSettings().screenN, false);
            i += cellsWide - 1;
            continue;
        }
        cellPainter.drawGlyph(dc, wxPoint(x, y), c == 0 ? ' ' : c, attribute);
    }
    const int32_t after = column + count;
    if (threeD) {
        // A 3-D run gets a side edge only towards a plain neighbour inside the grid, so adjoining
        // 3-D runs join without a seam. A run that closes with a two-cell drop button, seen from
        // the byte before its last, gets no right edge.
        const bool left = column > 0 && !(cells.attributeAt(row, column - 1).flags & ATTR_3D_CELL);
        const bool right = after < cells.columnCount() && !(count >= 2 && chars[count - 2] == DROP_BUTTON_BYTE) &&
                           !(cells.attributeAt(row, after).flags & ATTR_3D_CELL);
        draw3dEdges(dc, row, column, count, left, right, true, screenSettings().screenN);
        return;
    }
    if (!fields3d)
        return;
    // A plain run has just covered the two pixels that a 3-D neighbour's edge occupies inside it,
    // so that edge is drawn again. A plain neighbour is repainted only on request, and the nested
    // call passes false for both flags, which ends the recursion.
    if (column > 0) {
        const Attribute& before = cells.attributeAt(row, column - 1);
        if (before.flags & ATTR_3D_CELL) {
            draw3dEdges(dc, row, column - 1, 1, false, true, false, screenSettings().screenN);
        } else if (leftFlag) {
            uint8_t c = cells.charAt(row, column - 1);
            paintRun(dc, row, column - 1, 1, &c, Attribute(before), false, false);
        }
    }
    if (after < cells.columnCount()) {
        const Attribute& next = cells.attributeAt(row, after);
        if (next.flags & ATTR_3D_CELL) {
            draw3dEdges(dc, row, after, 1, true, false, false, screenSettings().screenN);
        } else if (rightFlag) {
            uint8_t c = cells.charAt(row, after);
            paintRun(dc, row, after, 1, &c, Attribute(next), false, false);
        }
    }
}

// Side edges lie outside the cells, top and bottom edges inside. For row 2, column 10, count 5 and
// cells of 8 × 16, y is 32, g is 47, x is 80 and xr is 120: the left edge takes pixels 78 and 79,
// the right one 120 and 121, and the horizontal lines run at 32, 33, 46 and 47.
void TextWin::draw3dEdges(wxDC& dc, int32_t row, int32_t column, int32_t count, bool left, bool right,
                          bool topBottom, const Attribute& attribute)
{
    const ThreeDColours c = threeDColours(attribute);
    const int32_t w = cells.cellPixelWidth(), h = cells.cellPixelHeight();
    const int32_t y = row * h, g = y + h - 1, x = column * w, xr = x + count * w;
    if (left) {
        paintLine(dc, c.shadow, x - 2, y, x - 2, g - 1);
        paintLine(dc, c.highlight, x - 2, g, x - 2, g);
        paintLine(dc, c.shadow, x - 1, y, x - 1, y);
        // In cells less than 4 pixels high this stretch is empty, and the line would run upwards
        // over the pixels around it.
        if (g - 2 >= y + 1)
            paintLine(dc, c.darkShadow, x - 1, y + 1, x - 1, g - 2);
        paintLine(dc, c.face, x - 1, g - 1, x - 1, g - 1);
        paintLine(dc, c.highlight, x - 1, g, x - 1, g);
    }
    if (right) {
        paintLine(dc, c.shadow, xr, y, xr, y);
        if (g - 1 >= y + 1)
            paintLine(dc, c.face, xr, y + 1, xr, g - 1);
        paintLine(dc, c.highlight, xr, g, xr, g);
        paintLine(dc, c.highlight, xr + 1, y, xr + 1, g);
    }
    if (topBottom) {
        paintLine(dc, c.shadow, x, y, xr - 1, y);
        paintLine(dc, c.darkShadow, x, y + 1, xr - 1, y + 1);
        paintLine(dc, c.face, x, g - 1, xr - 1, g - 1);
        paintLine(dc, c.highlight, x, g, xr - 1, g);
    }
    dc.SetBrush(wxNullBrush);
}

void TextWin::paintCells(wxDC& dc, const wxRect& area)
{
    const int32_t w = cells.cellPixelWidth(), h = cells.cellPixelHeight();
    if (w <= 0 || h <= 0)
        return;
    // The device context may be a new one, so nothing remembered from the last paint can be relied
    // on.
    resetColourCache();
    if (loadedStyle != drawStyle)
        loadLineDrawPictures();
    // 3-D edges reach two pixels beyond their cells.
    const int32_t firstColumn = maxOf((area.x - 2) / w, 0);
    // With 8-pixel cells and an area from x = 80 to 95, the first column is 78 / 8 = 9 and the
    // last 97 / 8 = 12. Columns 9 and 12 lie outside the area, but their edges can reach into it.
    const int32_t lastColumn = minOf((area.GetRight() + 2) / w, cells.columnCount() - 1);
    uint8_t* rowChars = new uint8_t[cells.columnCount()];
    for (int32_t row = maxOf(area.y / h, 0); row < cells.rowCount() && row * h <= area.GetBottom(); row++) {
        cells.readChars(row, 0, cells.columnCount(), rowChars);
        for (int32_t column = firstColumn; column <= lastColumn;) {
            const Attribute& attribute = cells.attributeAt(row, column);
            int32_t end = column + 1;
            // A run ends where flags or colours change, or at the last damaged column, so that
            // paintRun can draw it with a single attribute. The whole row was read, which is why
            // rowChars can be indexed by grid column.
            while (end <= lastColumn && sameAttribute(cells.attributeAt(row, end), attribute))
                end++;
            paintRun(dc, row, column, end - column, rowChars + column, Attribute(attribute), false, false);
            column = end;
        }
    }
    delete[] rowChars;
}

void TextWin::onPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    // Declared after the paint DC and therefore destroyed before it: the caret is hidden while the
    // cells are drawn and shown again on a DC that is still valid.
    PrepairDCforPaint scope(this, dc);
    paintCells(dc, GetUpdateRegion().GetBox());
    painted = true;
}

#define FIRST_PAINT_MILLISECONDS 300

void awaitFirstPaint()
{
    for (int waited = 0;; waited++) {
        processEventsUntilIdle();
        // textWin is looked up anew in each round because serving events may destroy the window,
        // which sets it to null. The count covers the 1 ms sleeps; time spent in event handlers
        // comes on top.
        if (!textWin || !textWin->IsShownOnScreen() || textWin->paintedOnce() || waited == FIRST_PAINT_MILLISECONDS)
            return;
        wxMilliSleep(1);
    }
}

// The caret's state is saved in the initialiser list, before the body hides it; the destructor
// shows it again only if it was visible.
PrepairDCforPaint::PrepairDCforPaint(TextWin* win, wxDC& dc)
    : win(win), dc(dc), caretWasVisible(win->cursor().isVisible())
{
    win->cursor().show(false, &dc);
    win->resetColourCache();
}

PrepairDCforPaint::~PrepairDCforPaint()
{
    if (caretWasVisible)
        win->cursor().show(true, &dc);
}

// ---- keys ----------------------------------------------------------------

int TextWin::pushKeyAt(int32_t code, int32_t row, int32_t column)
{
    return terminalKeys.pushAt(code, row, column);
}

int32_t TextWin::peekKey()
{
    return terminalKeys.peek();
}

int32_t wheelKeyCode(int rotation)
{
    if (screenSettings().wheelAsArrows)
        return rotation > 0 ? 11 : 10;
    return rotation > 0 ? 0x7C00 : 0x7D00;
}

// Shift wins when both modifiers are held: F3 becomes number 13 with Shift, 23 with Control and 13
// with both.
int32_t functionKeyCode(int keyNumber, bool shift, bool control)
{
    if (shift)
        keyNumber += 10;
    else if (control)
        keyNumber += 20;
    return makeSpecialKeyCode(keyNumber);
}

// Letters must come in lower case, as an upper-case one matches no branch and gives 0;
// translateAltKey converts them first.
int32_t altKeyCode(int key)
{
    // Function-key numbers of Alt with a to z, then 0 to 9.
    static const uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                        49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    static const uint8_t digits[10] = {129, 120, 121, 122, 123, 124, 125, 126, 127, 128};
    if (BETWEEN('a', 'z', key))
        return makeSpecialKeyCode(letters[key - 'a']);
    if (BETWEEN('0', '9', key))
        return makeSpecialKeyCode(digits[key - '0']);
    if (key == '-')
        return makeSpecialKeyCode(130);
    if (key == '=')
        return makeSpecialKeyCode(131);
    return 0;
}

static int lowerCase(int key)
{
    return BETWEEN('A', 'Z', key) ? key + 32 : key;
}

bool TextWin::translateKeypadDigit(wxKeyEvent& event, zvNativeControl* source)
{
    int key = event.GetKeyCode();
    if (!BETWEEN(WXK_NUMPAD0, WXK_NUMPAD9, key))
        return false;
    int digit = key - WXK_NUMPAD0;
    if (event.AltDown())
        // Kept below 1000: only the last three digits count.
        altKeypadCode = (altKeypadCode * 10 + digit) % 1000;
    else
        pushKey('0' + digit, source);
    return true;
}

// True means the key is dealt with, even if nothing was queued: Alt with a character that has no
// code is swallowed. A menu hot key is passed on instead, and keyDownHandled is taken back because
// handleKeyDown set it before calling.
bool TextWin::translateAltKey(wxKeyEvent& event, zvNativeControl* source)
{
    int key = event.GetKeyCode();
    if (!BETWEEN(32, 126, key) || !event.AltDown())
        return false;
    if (hasMenuHotKey(BETWEEN('a', 'z', key) ? key - 32 : key)) {
        // The menu takes it.
        event.Skip();
        keyDownHandled = false;
        return true;
    }
    int32_t code = altKeyCode(lowerCase(key));
    if (code)
        pushKey(code, source);
    return true;
}

// Despite the name, keypad digits and Alt keys are handled first, with or without Shift. Shifted
// keys that are not in the switch, such as Insert or Page Up, return false and get their code in
// handleKeyDown.
bool TextWin::translateShiftedKey(wxKeyEvent& event, zvNativeControl* source)
{
    if (translateKeypadDigit(event, source) || translateAltKey(event, source))
        return true;
    if (!event.ShiftDown())
        return false;
    int32_t code;
    switch (event.GetKeyCode()) {
    case WXK_END: case WXK_NUMPAD_END: code = 0x7800; break;
    case WXK_HOME: case WXK_NUMPAD_HOME: code = 0x7700; break;
    case WXK_LEFT: case WXK_NUMPAD_LEFT: code = 0xA000; break;
    case WXK_UP: case WXK_NUMPAD_UP: code = 0xA200; break;
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT: code = 0xA100; break;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: code = 0xA300; break;
    default: return false;
    }
    pushKey(code, source);
    return true;
}

void TextWin::handleKeyDown(wxKeyEvent& event, zvNativeControl* source)
{
    int key = event.GetKeyCode();
    if (key == WXK_SHIFT || key == WXK_ALT || key == WXK_CONTROL || key == WXK_RAW_CONTROL)
        return;
    // Assumed handled from here on, so that a character event which still arrives does not queue
    // the key twice. Paths that call event.Skip() to leave the key to others have to set this back
    // to false.
    keyDownHandled = true;
    if (translateShiftedKey(event, source))
        return;
    bool shift = event.ShiftDown(), control = event.ControlDown();
    int32_t code = 0;
    switch (key) {
    case WXK_BACK: code = 8; break;
    case WXK_RETURN: case WXK_NUMPAD_ENTER: code = 13; break;
    case WXK_TAB:
        if (control) {
            // Ctrl+Tab on a tab page picks the next page (Shift: the one
            // before), as the toolkit does where it handles the key itself.
            if (advanceTabPage(source, !shift))
                return;
            event.Skip();
            keyDownHandled = false;
            return;
        }
        code = shift ? 7 : 9;
        break;
    case WXK_DELETE: case WXK_NUMPAD_DELETE: code = shift ? 24 : 4; break;
    case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP: code = shift ? 0x8900 : 2; break;
    case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: code = shift ? 0x8A00 : 6; break;
    case WXK_END: case WXK_NUMPAD_END: code = shift ? 0x7800 : 5; break;
    case WXK_HOME: case WXK_NUMPAD_HOME: code = shift ? 0x7700 : 23; break;
    case WXK_LEFT: case WXK_NUMPAD_LEFT: code = control ? 0x7600 : 14; break;
    case WXK_UP: case WXK_NUMPAD_UP: code = control ? 0x7E00 : 11; break;
    case WXK_RIGHT: case WXK_NUMPAD_RIGHT: code = control ? 0x7500 : 12; break;
    case WXK_DOWN: case WXK_NUMPAD_DOWN: code = control ? 0x7F00 : 10; break;
    case WXK_INSERT: case WXK_NUMPAD_INSERT: code = shift ? 22 : control ? 3 : 17; break;
    case WXK_NUMPAD_ADD: code = 21; break;
    case WXK_NUMPAD_SUBTRACT: code = 15; break;
    case WXK_NUMPAD_DECIMAL: code = 46; break;
    case WXK_MENU:
        // The Menu key starts a new keypad number; handleKeyUp treats its release like that of
        // Alt.
        altKeypadCode = 0;
        return;
    case WXK_CLEAR: case WXK_NUMPAD_SPACE: case WXK_NUMPAD_TAB: case WXK_NUMPAD_F1: case WXK_NUMPAD_F2:
    case WXK_NUMPAD_F3: case WXK_NUMPAD_F4: case WXK_NUMPAD_SEPARATOR:
        // These keys queue nothing, and as keyDownHandled stays true their character events are
        // ignored too.
        return;
    default:
        if (control && BETWEEN('A', 'Z', key)) {
            // Control+A is 65 - 64 = 1 and Control+Z is 26. Some of these equal the codes of other
            // keys: Control+H gives 8 like Back, and Control+M gives 13 like Return.
            code = key - 64;
            break;
        }
        // A function key is queued at once: a native control that edits
        // text (a combo box's entry) hands its character event on later
        // than the keys typed after it, or twice.
        if (translateFunctionKey(event, source))
            return;
        // The character event decides.
        event.Skip();
        keyDownHandled = false;
        return;
    }
    pushKey(code, source);
}

void TextWin::handleKeyUp(wxKeyEvent& event, zvNativeControl* source)
{
    int key = event.GetKeyCode();
    // The number collected by translateKeypadDigit is queued here as one code: Alt with 0, 6, 5
    // queues 65. It is then cleared, so the next Alt sequence starts from nothing.
    if (key == WXK_ALT || key == WXK_MENU) {
        // A number that came to 0 below 1000 queues nothing.
        if (altKeypadCode != 0)
            pushKey(altKeypadCode % 1000, source);
        altKeypadCode = 0;
    }
    event.Skip();
}

bool TextWin::translateFunctionKey(wxKeyEvent& event, zvNativeControl* source)
{
    int key = event.GetKeyCode();
    if (!BETWEEN(WXK_F1, WXK_F12, key))
        return false;
    pushKey(functionKeyCode(key - WXK_F1 + 1, event.ShiftDown(), event.ControlDown()), source);
    return true;
}

// Takes the keys that handleKeyDown left open. Function and shifted keys are tried again before
// plain characters, so that a key code above 126 with a meaning of its own is not taken for a
// typed character.
void TextWin::handleChar(wxKeyEvent& event, zvNativeControl* source)
{
    if (keyDownHandled)
        return;
    if (translateFunctionKey(event, source) || translateShiftedKey(event, source))
        return;
    int key = event.GetKeyCode();
    if (BETWEEN(1, 126, key)) {
        pushKey(key, source);
        return;
    }
    // A character beyond ASCII is its byte in the runtime's 8-bit code
    // page; one the code page lacks gives nothing.
    const wxChar typed = event.GetUnicodeKey();
    if (typed > 126 && typed != WXK_NONE) {
        const std::string byte = wxToBytes(wxString(typed));
        // The casts matter where char is signed: a byte such as 0xE4 would compare as negative and
        // be refused. Requiring more than 126 also keeps out an ASCII replacement for a character
        // that could not be converted.
        if (byte.size() == 1 && static_cast<uint8_t>(byte[0]) > 126)
            pushKey(static_cast<uint8_t>(byte[0]), source);
    }
}

// ---- the mouse -------------------------------------------------------------

void TextWin::handleControlMouse(wxMouseEvent& event, zvNativeControl* source)
{
    wxWindow* window = source->asWindow();
    const bool takesInput = source->isInputEnabled();
    int32_t code = 0;
    bool passOn = true;
    if (event.RightDown()) {
        code = 0xB400;
        passOn = false;
    } else if (event.RightDClick()) {
        code = 0xB500;
        passOn = false;
    } else if (event.LeftUp()) {
        if (controlKindHas(source->controlTypeOf(), KIND_EDITS_TEXT))
            code = 0xB600;
    } else if (event.LeftDown()) {
        // A control with input and no hand cursor reports the click only when it does not have the
        // focus yet. Otherwise the control's own key is queued if it has one; failing that, a
        // control without input gives the plain click code, and one with a hand cursor gives
        // nothing.
        if (!source->hasHandCursor() && takesInput)
            code = wxWindow::FindFocus() != window ? 0xB000 : 0;
        else if (source->fkeyValue() != 0)
            code = source->fkeyValue();
        else if (!takesInput)
            code = 0xB000;
    } else if (event.LeftDClick()) {
        code = 0xB100;
    } else if (event.GetWheelRotation() != 0) {
        code = wheelKeyCode(event.GetWheelRotation());
        passOn = false;
    }
    if (code != 0) {
        // Where the click lies goes with it: a field under a window that
        // lies over it (a field's help) takes the click.
        const wxPoint at = window->ClientToScreen(event.GetPosition());
        pushClickKey(code, source, at.x, at.y);
    }
    // A control without input keeps its clicks unless it holds the mouse.
    if (!takesInput && wxWindow::GetCapture() != window)
        passOn = false;
    if (passOn)
        event.Skip();
}

void TextWin::onMouse(wxMouseEvent& event)
{
    // Passed on before any of the returns below, so that the toolkit's own handling, such as
    // giving the window the focus on a click, takes place in all cases.
    event.Skip();
    int32_t w = cells.cellPixelWidth(), h = cells.cellPixelHeight();
    if (h == 0 || w == 0)
        return;
    wxPoint at = event.GetPosition();
    int32_t row = at.y / h, column = at.x / w;
    int32_t code;
    if (event.RightDown()) {
        code = 0xB400;
    } else if (event.RightDClick()) {
        code = 0xB500;
    } else if (event.LeftUp()) {
        return;
    } else if (event.LeftDown()) {
        code = cells.hotSpotAt(row, column);
        if (code == 0) {
            code = 0xB000;
        } else if (cells.charAt(row, column) == DROP_BUTTON_BYTE) {
            // The button's key goes with the field cell just left of it.
            column -= column > 0 && cells.charAt(row, column - 1) == DROP_BUTTON_BYTE ? 2 : 1;
            pushKeyAt(0xD200, row, column);
        }
    } else if (event.LeftDClick()) {
        code = 0xB100;
    } else if (event.GetWheelRotation() != 0) {
        code = wheelKeyCode(event.GetWheelRotation());
    } else {
        return;
    }
    pushKeyAt(code, row, column);
}

// ---- what the native controls ask of the screen ---------------------------------------------

wxSize controlCellSize()
{
    // Callers always get at least 1 × 1, so they can divide by the result even when there is no
    // character window.
    if (!textWin)
        return wxSize(1, 1);
    const TextGrid& grid = textWin->grid();
    BaseWindow* screenPanel = commandConsoleExists() ? mainScreenPanel() : nullptr;
    if (screenPanel) {
        const wxSize panel = screenPanel->GetClientSize();
        // When the console exists, the size is worked out from its panel instead of the grid: a
        // panel of 800 × 600 for 80 columns and 25 rows gives 10 × 24.
        return wxSize(maxOf(panel.x / maxOf(grid.columnCount(), 1), 1), maxOf(panel.y / maxOf(grid.rowCount(), 1), 1));
    }
    return wxSize(maxOf(grid.cellPixelWidth(), 1), maxOf(grid.cellPixelHeight(), 1));
}

bool characterWindowShown()
{
    return textWin != nullptr;
}

BaseWindow* characterWindow()
{
    return textWin;
}

KeyForwarder* characterKeyForwarder()
{
    return textWin;
}

int32_t characterCellHeight()
{
    return textWin ? textWin->grid().cellPixelHeight() : 0;
}

// The strip stays the property of the window and is deleted when it is made again, so a caller
// that keeps the pointer has to compare the generation. With no window or style 0 the generation
// is left unwritten; the result can also be null after a failed load.
const wxBitmap* lineDrawGlyphs(int32_t* generation)
{
    if (!textWin || textWin->lineDrawStyle() == 0)
        return nullptr;
    // The strip is made at the first paint of the character window, which
    // need not come before a control's (the console may be hidden).
    if (!textWin->lineDrawStrip())
        textWin->loadLineDrawPictures();
    *generation = textWin->lineDrawGeneration();
    return textWin->lineDrawStrip();
}
