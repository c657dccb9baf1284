// linedraw.h - the native control that shows a run of box characters in GUI
// mode, from the glyph strip (gui/toolkit/glyphstrip.h).
#pragma once

#include <cstdint>
#include <string>
#include <wx/bitmap.h>
#include <wx/image.h>

#include "core/valuetypes.h"
#include "gui/toolkit/baseframe.h"
#include "gui/toolkit/glyphstrip.h"
#include "gui/controls/nativecontrol.h"
#include "gui/controls/textcontrols.h"

// Repaints every line-drawing control: the glyph strip changed.
void refreshLineDrawControls();

class wxEraseEvent;
class wxKeyEvent;
class wxMemoryDC;
class wxPaintEvent;

// A run of box characters in GUI mode: a native window showing each
// character as its glyph from the character window's glyph strip, recoloured
// to the attribute's background. The composed picture is kept until the
// text or the size changes, the coloured one until the background changes.
class zvNativeLineDrawControl : public zvNativeControl, public ForwardingWindow<zvNativeLineDrawControl, BaseWindow> {
public:
    zvNativeLineDrawControl(ControlHost* host, ScreenControl* control);
    ~zvNativeLineDrawControl() override;

    void applyAttributes(const Attribute& attribute, const Attribute& windowAttribute) override;
    void setValue(const char* text, int32_t length) override;
    bool alwaysActive() override { return true; }
    void fkeyChanged() override;

    // Makes the control's picture ready: false when there is nothing of its
    // own to paint (no line style, no strip, no size).
    bool prepareLineBitmap();
    const std::string& text() const { return lineText; }
    const wxBitmap& bitmap() const { return controlBitmap; }

private:
    void onPaint(wxPaintEvent& event);
    void onEraseBackground(wxEraseEvent& event);
    void onKey(wxKeyEvent& event);

    std::string lineText;
    int32_t composedGeneration = -1;   // the strip's generation the composed picture was made from
    wxBitmap controlBitmap;
    wxImage composedImage;
    Attribute attribute;
    Attribute paintedAttribute;
    wxDECLARE_EVENT_TABLE();
};
