// controlhost.h - what a field's native control asks of the window it is
// made in and of the window that turns its keys into key codes. The screen
// window and the character window implement them; a control holds them
// through these classes and includes neither window.
#pragma once

#include "core/valuetypes.h"
#include "screen/fonts.h"

class BaseWindow;
class wxKeyEvent;
class wxMouseEvent;
class wxWindow;
class zvNativeControl;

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

protected:
    ~ControlHost() = default;
};
