// textwin.h - the terminal screen: a window showing the character grid,
// turning its keys and clicks into key codes.
#pragma once

#include "gui/toolkit/baseframe.h"
#include "gui/toolkit/charpaint.h"
#include "gui/controls/controlhost.h"
#include "gui/models/keyqueue.h"
#include "gui/models/textgrid.h"
#include "gui/windows/sizerwindow.h"

class wxDC;
class wxKeyEvent;
class wxMouseEvent;
class wxPaintEvent;
class wxSizeEvent;

class TextWin : public ClearBaseWindow, public GridView, public KeyForwarder, public SizedCells {
public:
    TextWin(wxWindow* parent, int32_t rows, int32_t columns, const Attribute& start);
    ~TextWin() override;
    bool paintedOnce() const { return painted; }

    TextGrid& grid() { return cells; }

    // Keys of a clicked cell go with the cell.
    int pushKeyAt(int32_t code, int32_t row, int32_t column);
    int32_t peekKey();

    // The key and mouse handlers; source is the native control that forwards
    // its events, or none for the window's own.
    void handleKeyDown(wxKeyEvent& event, zvNativeControl* source) override;
    void handleKeyUp(wxKeyEvent& event, zvNativeControl* source) override;
    void handleChar(wxKeyEvent& event, zvNativeControl* source) override;
    // A native control's mouse event: clicks become the mouse key codes or
    // the control's key.
    void handleControlMouse(wxMouseEvent& event, zvNativeControl* source) override;

    // GridView
    void cellsWritten(int32_t row, int32_t column, int32_t count, bool leftEdge, bool rightEdge) override;
    void gridChanged() override;
    void rowsScrolled(int32_t top, int32_t left, int32_t bottom, int32_t right, bool up) override;
    void caretChanged() override;
    bool setTerminalFont(const char* name, bool threeD) override;
    void setLineDrawStyle(int32_t style) override;
    int32_t lineDrawStyle() const { return drawStyle; }
    // The glyph strip of the line style in force (the glyphs of 176 to 223
    // side by side, each strip width / 48 wide), or none; the generation
    // changes whenever the strip is made again.
    const wxBitmap* lineDrawStrip() const { return lineDrawBitmap; }
    int32_t lineDrawGeneration() const { return stripGeneration; }

    // The cells' size: from the SizerWindow holding the window, else from
    // the window's client size.
    void updateCellMetrics();
    void setCellSize(int32_t width, int32_t height);
    // SizedCells: the SizerWindow holding the window places it.
    void placeCells(const wxRect& pixels, int32_t cellWidth, int32_t cellHeight) override;
    // Paints the cells that meet the pixel rectangle onto dc, as the window
    // shows them: each row in runs of equal attributes.
    void paintCells(wxDC& dc, const wxRect& area);
    // Paints count cells of one row from chars (a negative count: up to the
    // first NUL) in the attribute; the flags repaint a plain neighbour
    // beside a 3-D field.
    void paintRun(wxDC& dc, int32_t row, int32_t column, int32_t count, const uint8_t* chars,
                  const Attribute& attribute, bool leftFlag, bool rightFlag);
    // The 3-D field edges around count cells, in the attribute's 3-D colours.
    void draw3dEdges(wxDC& dc, int32_t row, int32_t column, int32_t count, bool left, bool right, bool topBottom,
                     const Attribute& attribute);
    // Forgets the colours last set on a device context.
    void resetColourCache() { coloursSet = false; }

    // Line-drawing glyphs of the current style: 0, or −1 when the picture
    // cannot be loaded (glyphs then come from the font).
    int32_t loadLineDrawPictures();
    // Gives code the glyph of the rectangle of the line-drawing bitmap in
    // both painters; false without a bitmap.
    bool setGlyphPicture(uint8_t code, const wxRect& source);
    // Looks the names (none: not asked) up among the installed fixed-pitch
    // faces; a name found goes into its global buffer and its painter's
    // glyph picture, and counts as found.
    void findFonts(const char* name, const char* name3d);
    // The line-drawing pictures, both fonts looked up again by their
    // names, and the cells' size for them.
    void reloadFonts();
    bool isCurrentFontGood() const { return !fontNotFound; }
    bool isCurrent3dFontGood() const { return !font3dNotFound; }
    ZvCursor& cursor() { return *caret; }
    MainCharacterPainter& glyphPainter(bool threeD) { return threeD ? painter3d : painter; }

private:
    void onKeyDown(wxKeyEvent& event) { handleKeyDown(event, nullptr); }
    void onKeyUp(wxKeyEvent& event) { handleKeyUp(event, nullptr); }
    void onChar(wxKeyEvent& event) { handleChar(event, nullptr); }
    void onMouse(wxMouseEvent& event);
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    bool translateShiftedKey(wxKeyEvent& event, zvNativeControl* source);
    bool translateKeypadDigit(wxKeyEvent& event, zvNativeControl* source);
    bool translateAltKey(wxKeyEvent& event, zvNativeControl* source);
    bool translateFunctionKey(wxKeyEvent& event, zvNativeControl* source);
    wxRect cellRect(int32_t row, int32_t column, int32_t count) const;
    void setRunColours(wxDC& dc, const Attribute& attribute);
    void dropLineDrawBitmap();

    MainCharacterPainter painter{this};
    MainCharacterPainter painter3d{this};
    ZvCursor* caret = nullptr;
    // The line-drawing glyphs: loaded from a picture for styles 1 and 2,
    // drawn at the cell size for the others.
    wxBitmap* lineDrawBitmap = nullptr;
    int32_t stripGeneration = 0;
    int32_t loadedStyle = 0;
    bool fontNotFound = false, font3dNotFound = false;
    // The colours last set on the device context of a paint.
    bool coloursSet = false;
    wxColour lastFore, lastBack;

    TextGrid cells;
    int32_t drawStyle = 0;
    bool painted = false;   // drawn on the screen at least once
    // The last key-down queued its key (or was consumed): ignore its character event.
    bool keyDownHandled = false;

    wxDECLARE_EVENT_TABLE();
};

// The one character window of the process, or none.
extern TextWin* textWin;
// Serves the events until the character window has been drawn on the screen
// once, for at most FIRST_PAINT_MILLISECONDS while it is shown: the window
// is complete before the first command runs, rather than drawn by the first
// keyboard polls of a program started at once.
void awaitFirstPaint();
// The number typed so far on the keypad with Alt held, kept below 1000.
extern int32_t altKeypadCode;

// The key a wheel turn gives: the arrows with OPTION 44, else its own codes.
int32_t wheelKeyCode(int rotation);
// The key of function key keyNumber (1 to 12) with the modifiers held.
int32_t functionKeyCode(int keyNumber, bool shift, bool control);
// The code of Alt with a key (letters, digits, '-' and '='), 0 for none.
int32_t altKeyCode(int key);
