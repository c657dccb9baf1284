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
#include "gui/textwin.h"
#include "gui/sizerwindow.h"

#include <cstring>
#include <wx/caret.h>
#include <wx/dcclient.h>
#include <wx/fontenum.h>

#include "core/basic.h"
#include "gui/mainframe.h"
#include "gui/screensettings.h"
#include "gui/terminalfonts.h"
#include "gui/wxtext.h"
#include "screen/palette.h"

// Paints a grid of character cells and turns keyboard and mouse events into codes for the key
// queue. The grid reports changed cells through its view; those calls only invalidate pixels, and
// paintCells later draws them from the grid. A key goes to handleKeyDown first, and what that
// leaves open is settled by handleChar, with keyDownHandled carrying the verdict between them. The
// constructor publishes the window and its grid in textWin and terminalGrid, and the destructor
// withdraws them.
TextWin* textWin = nullptr;
// The number gathered from keypad digits while Alt is held; 0 means none, so handleKeyUp queues
// nothing for it.
int32_t altKeypadCode = 0;

wxBEGIN_EVENT_TABLE(TextWin, wxWindow)
    EVT_KEY_DOWN(TextWin::onKeyDown)
    EVT_KEY_UP(TextWin::onKeyUp)
    EVT_CHAR(TextWin::onChar)
    EVT_MOUSE_EVENTS(TextWin::onMouse)
    EVT_PAINT(TextWin::onPaint)
    EVT_SIZE(TextWin::onSize)
wxEND_EVENT_TABLE()

TextWin::TextWin(wxWindow* parent, int32_t rows, int32_t columns, const Attribute& start)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE),
      cells(rows, columns, start)
{
    // The toolkit must not erase the background before a paint: paintCells fills the cells itself,
    // and an extra erase would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // The window owns the caret. Its size of one pixel is a placeholder until caretChanged sets
    // the real one.
    SetCaret(new wxCaret(this, 1, 1));
    cells.setView(this);
    terminalKeys.clear();
    altKeypadCode = 0;
    textWin = this;
    terminalGrid = &cells;
    // The holder is told of this window and laid out before updateCellMetrics below reads the cell
    // size from it.
    if (auto* sizer = dynamic_cast<SizerWindow*>(parent)) {
        sizer->addSizedArea(this);
        sizer->resizeTo(sizer->GetSize());
    }
    updateCellMetrics();
}

TextWin::~TextWin()
{
    if (auto* sizer = dynamic_cast<SizerWindow*>(GetParent()))
        sizer->removeSizedArea(this);
    // The grid must not call back into a window that is being destroyed.
    cells.setView(nullptr);
    // Both globals are cleared only if they still point here, since the constructor of a later
    // window may have replaced them.
    if (textWin == this)
        textWin = nullptr;
    if (terminalGrid == &cells)
        terminalGrid = nullptr;
}

// ---- the grid's view -------------------------------------------------------

wxRect TextWin::cellRect(int32_t row, int32_t column, int32_t count) const
{
    int32_t w = cells.cellPixelWidth(), h = cells.cellPixelHeight();
    return wxRect(column * w, row * h, count * w, h);
}

void TextWin::cellsWritten(int32_t row, int32_t column, int32_t count, bool leftEdge, bool rightEdge)
{
    // The neighbours of a 3-D edge are drawn again with the run.
    int32_t first = leftEdge ? maxOf(column - 1, 0) : column;
    // Both ends are inclusive and kept inside the row. A run of 3 cells at column 5 with both
    // edges covers columns 4 to 8, without edges 5 to 7.
    int32_t last = rightEdge ? minOf(column + count, cells.columnCount() - 1) : column + count - 1;
    RefreshRect(cellRect(row, first, last - first + 1), false);
}

void TextWin::gridChanged()
{
    Refresh(false);
}

void TextWin::rowsScrolled(int32_t top, int32_t left, int32_t bottom, int32_t right, bool up)
{
    // The window is painted from the grid, so moving pixels is repainting them.
    wxRect area = cellRect(top, left, right - left + 1);
    // Bottom and right are part of the area: rows 2 to 4 are three cell heights.
    area.height = (bottom - top + 1) * cells.cellPixelHeight();
    RefreshRect(area, false);
}

void TextWin::caretChanged()
{
    wxCaret* caret = GetCaret();
    if (!caret)
        return;
    caret->SetSize(cells.caretWidth(), cells.caretHeight());
    caret->Move(cells.caretPixelX(), cells.caretPixelY());
    caret->Show(cells.isCaretVisible());
}

bool TextWin::setTerminalFont(const char* name, bool threeD)
{
    // Only fixed-pitch faces are accepted, because the grid places each character by its cell. The
    // comparison ignores case; with no match both stored names stay as they were and the result is
    // false.
    wxArrayString faces = wxFontEnumerator::GetFacenames(wxFONTENCODING_SYSTEM, true);
    for (const wxString& face : faces)
        if (face.CmpNoCase(bytesToWx(name)) == 0) {
            char* target = threeD ? threeDFontName : terminalFontName;
            strncpy(target, name, FONT_NAME_SIZE - 1);
            // strncpy writes no terminator when the name fills the space, so the last byte is set
            // here.
            target[FONT_NAME_SIZE - 1] = 0;
            // paintCells builds its font from the stored name on each paint, so a repaint is
            // enough to show the new face.
            Refresh(false);
            return true;
        }
    return false;
}

void TextWin::setLineDrawStyle(int32_t style)
{
    drawStyle = style;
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
    // The division rounds down: 805 pixels over 80 columns give cells 10 wide with 5 pixels left
    // over. A client area smaller than the grid still gives cells of one pixel.
    setCellSize(maxOf(client.x / cells.columnCount(), 1), maxOf(client.y / cells.rowCount(), 1));
}

void TextWin::setCellSize(int32_t width, int32_t height)
{
    cells.setCellSize(maxOf(width, 1), maxOf(height, 1));
    Refresh();
}

void TextWin::onSize(wxSizeEvent& event)
{
    // Inside a SizerWindow the cell size comes from the holder, so a size event of this window
    // changes nothing by itself.
    if (!dynamic_cast<SizerWindow*>(GetParent()))
        updateCellMetrics();
    event.Skip();
}

// A cell's colours; an attribute that names no colour shows light grey on black.
static void cellColours(const Attribute& attribute, wxColour& fore, wxColour& back)
{
    // A single one of these flags is enough for both colours to be worked out from the attribute.
    if (!(attribute.flags & (ATTR_FG_PC | ATTR_BG_PC | ATTR_FG_RGB | ATTR_BG_RGB | ATTR_FG_WINDOWS |
                             ATTR_BG_WINDOWS | ATTR_PROTECT))) {
        fore = paletteColour(7);
        back = paletteColour(0);
        return;
    }
    fore = foregroundColour(attribute);
    back = backgroundColour(attribute);
}

void TextWin::paintCells(wxDC& dc, const wxRect& area)
{
    int32_t w = cells.cellPixelWidth(), h = cells.cellPixelHeight();
    // The cell size divides the update area below, so a zero size has to end the paint here.
    if (w <= 0 || h <= 0)
        return;
    // The font is two pixels lower than the cell but at least 4 pixels high, so very small cells
    // still get a valid font.
    wxFont font(wxFontInfo(wxSize(0, maxOf(h - 2, 4))).Family(wxFONTFAMILY_MODERN).FaceName(bytesToWx(terminalFontName)));
    dc.SetFont(font);
    dc.SetPen(*wxTRANSPARENT_PEN);
    // Only cells touching the area are drawn. With cells 16 high, an area from y 20 to 49 starts
    // at row 20 / 16 = 1 and ends with row 3, whose top is 48.
    for (int32_t row = maxOf(area.y / h, 0); row < cells.rowCount() && row * h < area.GetBottom() + 1; row++)
        for (int32_t column = maxOf(area.x / w, 0); column < cells.columnCount() && column * w < area.GetRight() + 1;
             column++) {
            wxColour fore, back;
            cellColours(cells.attributeAt(row, column), fore, back);
            dc.SetBrush(wxBrush(back));
            // The background goes first, as it would cover the character. Cells are drawn left to
            // right, so the next background also covers what a wide character spills over.
            dc.DrawRectangle(column * w, row * h, w, h);
            uint8_t c = cells.charAt(row, column);
            // A NUL paints as a blank.
            if (c != ' ' && c != 0) {
                dc.SetTextForeground(fore);
                dc.DrawText(wxString(cp437Char(c)), column * w, row * h);
            }
        }
}

void TextWin::onPaint(wxPaintEvent&)
{
    // A paint handler has to create this object even if it draws nothing, or the region stays
    // invalid.
    wxPaintDC dc(this);
    paintCells(dc, GetUpdateRegion().GetBox());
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
    // As arrows the wheel gives the codes of the Up and Down keys, so the reader of the queue
    // cannot tell them apart.
    if (screenSettings().wheelAsArrows)
        return rotation > 0 ? 11 : 10;
    return rotation > 0 ? 0x7C00 : 0x7D00;
}

int32_t functionKeyCode(int keyNumber, bool shift, bool control)
{
    // Shift wins when Control is held too. Shift+F9 becomes number 19, which is code 0x1300, and
    // Control+F9 number 29, code 0x1D00.
    if (shift)
        keyNumber += 10;
    else if (control)
        keyNumber += 20;
    return makeSpecialKeyCode(keyNumber);
}

// Expects a lower-case letter and gives 0 for a key without an Alt code. For example 'c' is index
// 2, number 46, code 0x2E00.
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

// Key-down events report letters as capitals, while altKeyCode looks up small ones.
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

bool TextWin::translateAltKey(wxKeyEvent& event, zvNativeControl* source)
{
    int key = event.GetKeyCode();
    if (!BETWEEN(32, 126, key) || !event.AltDown())
        return false;
    if (isMenuMnemonic(BETWEEN('a', 'z', key) ? key - 32 : key)) {
        // The menu takes it.
        event.Skip();
        // Cleared again because handleKeyDown set it before calling; the key has not been used up
        // here.
        keyDownHandled = false;
        return true;
    }
    int32_t code = altKeyCode(lowerCase(key));
    if (code)
        pushKey(code, source);
    // An Alt key without a code is swallowed too, so it never arrives as a plain character.
    return true;
}

bool TextWin::translateShiftedKey(wxKeyEvent& event, zvNativeControl* source)
{
    // Digits come before the Alt test, so that Alt with the keypad collects a number. True means
    // that the caller has nothing more to do with the key.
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
    // These codes are chosen before handleKeyDown looks at Control, so Control+Shift+Left gives
    // 0xA000 and not 0x7600.
    pushKey(code, source);
    return true;
}

void TextWin::handleKeyDown(wxKeyEvent& event, zvNativeControl* source)
{
    int key = event.GetKeyCode();
    // A modifier alone leaves keyDownHandled as the last real key set it.
    if (key == WXK_SHIFT || key == WXK_ALT || key == WXK_CONTROL || key == WXK_RAW_CONTROL)
        return;
    // Set before the translation, since translateAltKey may take it back for a menu key.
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
            // Control+Tab is left to the toolkit and queues nothing here.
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
        // The menu key drops a half-typed number, so its release has nothing to queue.
        altKeypadCode = 0;
        return;
    case WXK_CLEAR: case WXK_NUMPAD_SPACE: case WXK_NUMPAD_TAB: case WXK_NUMPAD_F1: case WXK_NUMPAD_F2:
    case WXK_NUMPAD_F3: case WXK_NUMPAD_F4: case WXK_NUMPAD_SEPARATOR:
        // These keys give no code, and with keyDownHandled still set handleChar ignores them as
        // well.
        return;
    default:
        if (control && BETWEEN('A', 'Z', key)) {
            // Control+C is 67 - 64 = 3, the same code as Control+Ins.
            code = key - 64;
            break;
        }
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
    if (key == WXK_ALT || key == WXK_MENU) {
        // A number that came to 0 below 1000 queues nothing.
        if (altKeypadCode != 0)
            pushKey(altKeypadCode % 1000, source);
        altKeypadCode = 0;
    }
    event.Skip();
}

// Function keys match no case in handleKeyDown, which passes them on, so they are translated when
// handleChar gets them.
bool TextWin::translateFunctionKey(wxKeyEvent& event, zvNativeControl* source)
{
    int key = event.GetKeyCode();
    if (!BETWEEN(WXK_F1, WXK_F12, key))
        return false;
    pushKey(functionKeyCode(key - WXK_F1 + 1, event.ShiftDown(), event.ControlDown()), source);
    return true;
}

void TextWin::handleChar(wxKeyEvent& event, zvNativeControl* source)
{
    // The key-down handler has already dealt with this key; going on could queue it twice.
    if (keyDownHandled)
        return;
    if (translateFunctionKey(event, source) || translateShiftedKey(event, source))
        return;
    int key = event.GetKeyCode();
    // Codes outside 1 to 126 are dropped without an entry in the queue.
    if (BETWEEN(1, 126, key))
        pushKey(key, source);
}

// ---- the mouse -------------------------------------------------------------

void TextWin::onMouse(wxMouseEvent& event)
{
    // The toolkit's own handling goes on as well, such as taking the focus on a click.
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
        // A cell with a hot-spot value sends that value in place of the plain click code; 0 means
        // the cell has none.
        code = cells.hotSpotAt(row, column);
        if (code == 0) {
            code = 0xB000;
        } else if (cells.charAt(row, column) == DROP_BUTTON_BYTE) {
            // The button's key goes with the field cell just left of it.
            column -= column > 0 && cells.charAt(row, column - 1) == DROP_BUTTON_BYTE ? 2 : 1;
            // Two entries are queued for a drop button: this one and then the hot-spot value at
            // the end, both at the moved column. With button bytes in columns 10 and 11, a click
            // on either gives column 9.
            pushKeyAt(0xD200, row, column);
        }
    } else if (event.LeftDClick()) {
        code = 0xB100;
    } else if (event.GetWheelRotation() != 0) {
        code = wheelKeyCode(event.GetWheelRotation());
    } else {
        // Plain movement and the remaining buttons queue nothing.
        return;
    }
    pushKeyAt(code, row, column);
}
