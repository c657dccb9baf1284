// linedraw.cpp - the native control that shows a run of box characters in
// GUI mode.
#include "gui/controls/linedraw.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "core/basic.h"
#include "core/valuetypes.h"
#include "gui/controls/controlhost.h"
#include "gui/controls/screencontrol.h"
#include "screen/controltypes.h"
#include "screen/palette.h"

// ---- the line-drawing control ----------------------------------------------------

wxBEGIN_EVENT_TABLE(zvNativeLineDrawControl, BaseWindow)
    EVT_PAINT(zvNativeLineDrawControl::onPaint)
    EVT_ERASE_BACKGROUND(zvNativeLineDrawControl::onEraseBackground)
    EVT_KEY_DOWN(zvNativeLineDrawControl::onKey)
    EVT_KEY_UP(zvNativeLineDrawControl::onKey)
    EVT_CHAR(zvNativeLineDrawControl::onKey)
    EVT_MOUSE_EVENTS(zvNativeLineDrawControl::onMouse)
wxEND_EVENT_TABLE()

zvNativeLineDrawControl::zvNativeLineDrawControl(ControlHost* host, ScreenControl* control)
    : zvNativeControl(host, control, false),
      ForwardingWindow(host->controlParent(), wxID_ANY, position, size, wxCLIP_SIBLINGS, "panel"),
      attribute(control->normalAttribute)
{
    setHandCursor(control->keyCode != 0);
    layout();
}

zvNativeLineDrawControl::~zvNativeLineDrawControl() = default;

// A key code other than zero gives the field the hand cursor. The constructor makes the same
// choice, so a key set later shows only once this is called.
void zvNativeLineDrawControl::fkeyChanged()
{
    setHandCursor(control->keyCode != 0);
}

void zvNativeLineDrawControl::setValue(const char* text, int32_t length)
{
    // Both kept pictures are dropped, because prepareLineBitmap() compares only size and strip
    // generation and would go on showing the old text.
    composedImage = wxImage();
    controlBitmap = wxBitmap();
    lineText.assign(text ? text : "", static_cast<size_t>(maxOf(length, 0)));
    Refresh(true);
}

void zvNativeLineDrawControl::applyAttributes(const Attribute& newAttribute, const Attribute& windowAttribute)
{
    zvNativeControl::applyAttributes(newAttribute, windowAttribute);
    // A change that keeps the background leaves the stored attribute and the picture alone, just
    // as prepareLineBitmap() judges the coloured bitmap by its background only.
    if (backgroundColour(newAttribute) == backgroundColour(attribute))
        return;
    attribute = newAttribute;
    Refresh(true);
}

// Works in two stages: composedImage holds the glyphs in the strip's own colours, and
// controlBitmap is that image recoloured. Paint and erase both call this, so the second call
// normally finds both stages ready.
bool zvNativeLineDrawControl::prepareLineBitmap()
{
    int32_t generation = 0;
    const wxBitmap* strip = lineDrawGlyphs(&generation);
    // A strip narrower than one pixel for each glyph would give a glyph width of 0 below.
    if (!strip || !strip->IsOk() || strip->GetWidth() < LINEDRAW_GLYPHS)
        return false;
    const wxSize area = GetClientSize();
    if (area.x <= 0 || area.y <= 0)
        return false;
    const wxSize cell = controlCellSize();
    const int32_t cellWidth = cell.x, cellHeight = cell.y;
    if (!composedImage.IsOk() || composedImage.GetSize() != area ||
        composedGeneration != generation) {
        // Each character's glyph, scaled from the strip's glyph size to the
        // cell's; characters without a glyph show the strip's ground.
        const wxImage glyphs = strip->ConvertToImage();
        // The glyphs stand side by side in equal widths. With glyphs 10 pixels wide, the character
        // LINEDRAW_FIRST + 2 is cut out at x = 20.
        const int32_t glyphWidth = glyphs.GetWidth() / LINEDRAW_GLYPHS, glyphHeight = glyphs.GetHeight();
        wxImage composed(area.x, area.y);
        const wxColour ground = paletteColour(7);
        composed.SetRGB(wxRect(0, 0, area.x, area.y), ground.Red(), ground.Green(), ground.Blue());
        for (size_t n = 0; n < lineText.size(); n++) {
            // Where char is signed, a byte above 127 would otherwise come out negative and miss
            // the range test.
            const int code = static_cast<unsigned char>(lineText[n]);
            if (code < LINEDRAW_FIRST || code > LINEDRAW_LAST)
                continue;
            wxImage glyph = glyphs.GetSubImage(wxRect((code - LINEDRAW_FIRST) * glyphWidth, 0, glyphWidth, glyphHeight));
            if (glyphWidth != cellWidth || glyphHeight != cellHeight)
                glyph.Rescale(cellWidth, cellHeight);
            // The column comes from the character's place in the text, so a skipped character
            // still takes up its cell: with cells 8 pixels wide, character 3 is pasted at x = 24.
            composed.Paste(glyph, static_cast<int>(n) * cellWidth, 0);
        }
        composedImage = composed;
        composedGeneration = generation;
        // The coloured bitmap belongs to the old composition. Its size and background may still
        // match, so it must be dropped here to be made again.
        controlBitmap = wxBitmap();
    }
    if (controlBitmap.IsOk() && controlBitmap.GetSize() == area &&
        backgroundColour(paintedAttribute) == backgroundColour(attribute))
        return true;
    // Recolouring starts from the composed image, not from the last coloured bitmap, so one change
    // of background does not build on another.
    controlBitmap = wxBitmap(recolourGlyphs(composedImage, attribute));
    paintedAttribute = attribute;
    return true;
}

void zvNativeLineDrawControl::onPaint(wxPaintEvent& event)
{
    // The paint device context is made before the early return, since a paint handler has to
    // create one even when it draws nothing.
    wxPaintDC dc(this);
    if (!prepareLineBitmap()) {
        event.Skip();
        return;
    }
    dc.DrawBitmap(controlBitmap, 0, 0, false);
}

void zvNativeLineDrawControl::onEraseBackground(wxEraseEvent& event)
{
    // The picture covers the whole window.
    if (!prepareLineBitmap())
        event.Skip();
}

// Without a character window the keys end here, where the other controls
// leave them to the toolkit.
void zvNativeLineDrawControl::onKey(wxKeyEvent& event)
{
    KeyForwarder* to = keyForwarder();
    if (!to)
        return;
    // One handler serves three entries of the event table, and the event's type picks the
    // forwarder's method; what is neither key down nor key up is a character.
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_KEY_DOWN)
        to->handleKeyDown(event, this);
    else if (type == wxEVT_KEY_UP)
        to->handleKeyUp(event, this);
    else
        to->handleChar(event, this);
}

// The repaint leads to prepareLineBitmap(), which sees the strip's new generation and composes
// again. Areas that are not native controls come back as null and are passed over.
void refreshLineDrawControls()
{
    for (zvSizedArea* area : mainControlContainer()->areas()) {
        zvNativeControl* native = zvNativeControl::asNativeControl(area);
        if (native && native->controlTypeOf() == CONTROL_LINE_DRAW)
            native->asWindow()->Refresh(true);
    }
}
