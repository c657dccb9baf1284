// charpaint.h - character painting: glyph strips rendered once per cell
// size and copied cell by cell, the painters that own them, the caret, and
// the scope around every paint of the character window.
#pragma once

#include <cstdint>
#include <functional>
#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/region.h>

#include "core/valuetypes.h"
#include "gui/toolkit/terminalfonts.h"

class TextWin;
class wxDC;
class wxFont;
class wxMemoryDC;
class wxWindow;

// A strip 256 cells wide and one cell high; slot c lies at x = c × cell width.
class CharacterPicture {
public:
    virtual ~CharacterPicture();
    virtual wxBitmap createBitmap() = 0;
    virtual void prepare() {}
    virtual bool needsRebuild(uint8_t, const Attribute&) const { return false; }

    // Drops the strip; the next use makes it again at the new size.
    void setCellSize(int32_t width, int32_t height);
    // The memory context holding the strip, made on first use (cleared white,
    // then prepared); none while the cell size is 0.
    wxMemoryDC* ensureBitmap();
    int32_t cellWidth() const { return cellW; }
    int32_t cellHeight() const { return cellH; }
    int32_t stripWidth() const { return 256 * cellW; }

protected:
    wxMemoryDC* dc = nullptr;
    wxBitmap* bitmap = nullptr;
    int32_t cellW = 0, cellH = 0;
};

// Font glyphs, black on white in the strip; each slot also keeps its glyph
// pixels as a region (one bit a pixel: the darker half is glyph), so a cell
// shows them in the target's text colour over its background colour.
class MonoCharacterPicture : public CharacterPicture {
public:
    explicit MonoCharacterPicture(TextWin* owner) : owner(owner) {}
    ~MonoCharacterPicture() override;
    wxBitmap createBitmap() override;
    void prepare() override;
    void setFaceName(const char* name);
    const char* faceName() const { return face; }
    // Draws the character into its slot.
    void renderChar(uint8_t code);
    // The cell of code at at: background in dc's text background colour,
    // glyph pixels in its text colour.
    void drawSlot(wxDC& dc, const wxPoint& at, uint8_t code);

private:
    // The cell's picture with the line and block strokes that reach the
    // glyph's box carried on to the cell's edges.
    wxBitmap joinBoxStrokes(const wxBitmap& cell) const;

    TextWin* owner;
    wxRegion glyphPixels[256];
    char face[FONT_NAME_SIZE] = "";
    wxFont* font = nullptr;
    int32_t offsetX = 0, offsetY = 0;
    int32_t glyphWidth = 0, glyphHeight = 0;   // the font's advance and line height
};

// Bitmap glyphs at screen depth, each slot coloured for one background.
class VaryColorCharacterPicture : public CharacterPicture {
public:
    wxBitmap createBitmap() override;
    bool needsRebuild(uint8_t code, const Attribute& attribute) const override;
    void putGlyph(uint8_t code, const wxBitmap& glyph, const Attribute& attribute);

private:
    Attribute slotAttributes[256];
};

class MainCharacterPainter {
public:
    explicit MainCharacterPainter(TextWin* owner) : mono(owner), colour(), owner(owner) {}
    virtual ~MainCharacterPainter() = default;

    void setCellSize(int32_t width, int32_t height);
    // The glyph of code comes from the rectangle of bitmap (none: the font).
    void setGlyph(uint8_t code, const wxBitmap* bitmap, const wxRect& source);
    // Copies the cell's glyph to at; font glyphs take dc's text and
    // background colours.
    void drawGlyph(wxDC& dc, const wxPoint& at, uint8_t code, const Attribute& attribute);
    MonoCharacterPicture& monoPicture() { return mono; }

private:
    CharacterPicture* renderGlyph(uint8_t code, const Attribute& attribute);

    struct GlyphEntry {
        const wxBitmap* bitmap = nullptr;
        wxRect source;
        CharacterPicture* cached = nullptr;
    };
    GlyphEntry entries[256];
    MonoCharacterPicture mono;
    VaryColorCharacterPicture colour;
    TextWin* owner;
};

// The 3-D colours of an attribute.
struct ThreeDColours {
    wxColour highlight, shadow, darkShadow, face;
};
ThreeDColours threeDColours(const Attribute& attribute);
// A line between two points, both included.
void paintLine(wxDC& dc, const wxColour& colour, int x0, int y0, int x1, int y1);
// A drop button's sunken edge and raised face: the character window's
// combo cells and the character-mode combo control's button.
void drawDropDownButton(wxDC& dc, int32_t x, int32_t y, int32_t width, int32_t height, const Attribute& attribute,
                        bool pressed);
void drawButtonFace(wxDC& dc, int32_t x, int32_t y, int32_t width, int32_t height, const Attribute& attribute,
                    bool pressed);

// The caret: the cells' pixels under its rectangle shown inverted, as the
// system caret of the terminal shows it on any ground, blinking at the
// system's caret rate. While it is lit, the pixels it covers are kept in the
// save bitmap; going dark or hiding puts them back.
class ZvCursor {
public:
    // render paints the cells meeting a pixel rectangle onto a context.
    using Renderer = std::function<void(wxDC&, const wxRect&)>;
    ZvCursor(wxWindow* window, Renderer render);
    virtual ~ZvCursor();
    ZvCursor(const ZvCursor&) = delete;
    ZvCursor& operator=(const ZvCursor&) = delete;
    // Draws on target, or on the window when none is given.
    void show(bool on, wxDC* target = nullptr);
    void moveTo(const wxPoint& at);
    void setSize(int32_t width, int32_t height);
    // One blink of a shown caret: dark when it was lit, lit (from the cells'
    // pixels now) when it was dark; nothing while it is hidden.
    void blink(wxDC* target = nullptr);
    bool isVisible() const { return visible; }
    bool isLit() const { return lit; }
    wxPoint position() const { return where; }
    wxSize size() const { return wxSize(width, height); }

private:
    class BlinkTimer;
    void light(wxDC& dc);
    void darken(wxDC& dc);

    bool visible = false;
    bool lit = false;
    wxBitmap* saved = nullptr;
    wxPoint where{0, 0};
    int32_t width = 1, height = 1;
    wxWindow* window;
    Renderer render;
    BlinkTimer* timer = nullptr;
};

// Every paint of the character window runs inside one: the caret is hidden
// and the colour cache forgotten at the start, the caret shown again at the
// end when it was showing.
class PrepairDCforPaint {
public:
    PrepairDCforPaint(TextWin* win, wxDC& dc);
    virtual ~PrepairDCforPaint();
    PrepairDCforPaint(const PrepairDCforPaint&) = delete;
    PrepairDCforPaint& operator=(const PrepairDCforPaint&) = delete;

private:
    TextWin* win;
    wxDC& dc;
    bool caretWasVisible;
};
