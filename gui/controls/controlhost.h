// controlhost.h - what a field's native control asks of the window it is
// made in, of the window that turns its keys into key codes, and of the
// screen as a whole. The screen window and the character window implement
// the classes; a control holds them and includes neither window. The
// entries at the end are the screen's: the controls declare them here and
// the windows define them (the cells and the line-drawing glyphs in
// gui/windows/textwin.cpp, the focus in gui/windows/windowfocus.cpp, a unit's window in
// gui/windows/screenwindow.cpp).
#pragma once

#include <cstdint>
#include <wx/gdicmn.h>

#include "core/valuetypes.h"
#include "screen/fonts.h"

class BaseWindow;
class wxBitmap;
class wxKeyEvent;
class wxMouseEvent;
class wxWindow;
class zvNativeControl;
struct ufcb;

// The keys and clicks a native control does not take itself go on to the
// window that makes key codes of them; source is the control.
class KeyForwarder {
public:
    virtual void handleKeyDown(wxKeyEvent& event, zvNativeControl* source) = 0;
    virtual void handleKeyUp(wxKeyEvent& event, zvNativeControl* source) = 0;
    virtual void handleChar(wxKeyEvent& event, zvNativeControl* source) = 0;
    // Clicks become the mouse key codes or the control's key.
    virtual void handleControlMouse(wxMouseEvent& event, zvNativeControl* source) = 0;

protected:
    ~KeyForwarder() = default;
};

// The window a native control is made in.
class ControlHost {
public:
    // The toolkit window the control's own window is a child of.
    virtual wxWindow* controlParent() = 0;
    // The window's own attribute, under the field's.
    virtual const Attribute& windowAttribute() const = 0;
    // The window's default fonts, one a control type.
    virtual FontGroup& fontGroup() = 0;
    // The window's cells on the screen: its top-left corner.
    virtual RowCol absolutePosition() const = 0;
    // The child that labels sized to their text follow in the tab order.
    virtual BaseWindow* tabOrderAnchorWindow() const = 0;
    // Where the control's keys and clicks go on, or none while there is no
    // such window.
    virtual KeyForwarder* keyForwarder() const = 0;
    // The window's number: the screenNum of the controls made in it.
    virtual int32_t windowNumber() const = 0;

protected:
    ~ControlHost() = default;
};

// ---- the screen ------------------------------------------------------------------------

// The pixel size of one character cell of the native controls: in GUI mode
// the main frame's screen panel (above its status line and button rows)
// divided into the character window's columns and rows, so that the
// controls grow and shrink with that frame; else the character window's
// own cell. At least 1 by 1.
wxSize controlCellSize();
// Whether the character window is there: the controls' cells have their
// own size only while it is.
bool characterWindowShown();
// The character window's cell height in pixels, or 0 without it.
int32_t characterCellHeight();
// The character window's strip of line-drawing glyphs (LINEDRAW_GLYPHS
// side by side) and in *generation its generation, which changes whenever
// the strip is made again; none without the window or while the glyphs come
// from the font (style 0).
const wxBitmap* lineDrawGlyphs(int32_t* generation);
// The focus goes to the main screen when the window is the target; a
// native control calls it before it is destroyed.
void leaveFocus(wxWindow* window);
// The live window that shows the unit, as the host of the controls made in
// it, or none.
ControlHost* unitControlHost(const ufcb* unit);
