// textcontrols.h - the native controls of the plain kinds of field in GUI
// mode: the text box (PRINT and input fields), the label that draws its own
// text, the push button and the one-cell drop-down button after a field
// with a combo button.
//
// None of them reads keys itself: key-down, key-up and character events go
// to the character window's key handling with the control, so a key typed
// on a control reaches the key queue with the code it has in the character
// window; the field editor edits the data through the screen control and
// the control only shows it.
#pragma once

#include <cstdint>
#include <wx/button.h>
#include <wx/font.h>
#include <wx/textctrl.h>

#include "core/valuetypes.h"
#include "gui/toolkit/baseframe.h"
#include "gui/controls/nativecontrol.h"

class wxEraseEvent;
class wxFocusEvent;
class wxKeyEvent;
class wxMouseEvent;
class wxPaintEvent;

// A native control's key and mouse events handled by the character window
// as its own, with the control as their source.
void forwardKeyDown(wxKeyEvent& event, zvNativeControl* control);
void forwardKeyUp(wxKeyEvent& event, zvNativeControl* control);
void forwardChar(wxKeyEvent& event, zvNativeControl* control);
void forwardMouse(wxMouseEvent& event, zvNativeControl* control);

// The toolkit window of the native control Self with the handlers that hand
// its keys and clicks on as above; Self's event table names those it takes,
// and Self declares its own in place of any that does more.
template <class Self, class Window>
class ForwardingWindow : public Window {
public:
    using Window::Window;

protected:
    void onKeyDown(wxKeyEvent& event) { forwardKeyDown(event, forwardingSource()); }
    void onKeyUp(wxKeyEvent& event) { forwardKeyUp(event, forwardingSource()); }
    void onChar(wxKeyEvent& event) { forwardChar(event, forwardingSource()); }
    void onMouse(wxMouseEvent& event) { forwardMouse(event, forwardingSource()); }

private:
    zvNativeControl* forwardingSource() { return static_cast<Self*>(this); }
};

class zvNativeTextControl : public zvNativeControl, public ForwardingWindow<zvNativeTextControl, wxTextCtrl> {
public:
    zvNativeTextControl(ControlHost* host, ScreenControl* control);
    // The text box of a grid's cell editor: in the parent with the id, at
    // the toolkit's default place.
    zvNativeTextControl(ControlHost* host, ScreenControl* control, wxWindow* parent, wxWindowID id);

    // The system colours of text boxes (the attribute's sunken flag).
    void applyAttributes(const Attribute& attribute, const Attribute& windowAttribute) override;
    void setFont(const wxFont& font) override;
    // Sets only a text that differs from the one shown.
    void setValue(const char* text, int32_t length) override;
    void setInsertionPoint(int32_t index) override;
    void setSelection(int32_t from, int32_t to) override;
    // A PRINT text box of an unprotected field keeps its enabled look.
    bool alwaysActive() override;
    // Shows "<" after the text once, until the next value or the focus
    // leaves.
    void markFieldFull() override;

    // Where a mouse drag began; -1 when none.
    int32_t dragAnchorPosition() const { return dragAnchor; }
    bool isFieldFullShown() const { return fieldFullShown; }

private:
    void setValueKeepingInsertion(const wxString& text);
    void onMouse(wxMouseEvent& event);
    void onKillFocus(wxFocusEvent& event);

    void keepMarkWhenFocused();

    int32_t dragAnchor = -1;
    bool fieldFullShown = false;
    // The marked range and caret the box had when it was asked to take the
    // focus.
    int markBound = 0, markCaret = 0;
    wxDECLARE_EVENT_TABLE();
};

class zvNativeLabel : public zvNativeControl, public ForwardingWindow<zvNativeLabel, BaseWindow> {
public:
    zvNativeLabel(ControlHost* host, ScreenControl* control);

    void setFont(const wxFont& font) override;
    // A label sized to a text longer than its cells grows to it (never
    // shrinks), a right-aligned one to the left, a centred one half of it.
    void setBounds() override;
    // The display form; a label whose text did not change is not repainted.
    void setValue(const char* text, int32_t length) override;
    bool alwaysActive() override { return true; }
    // The hand cursor while the field has a key.
    void fkeyChanged() override;

    const wxString& text() const { return labelText; }
    const wxSize& measuredText() const { return textSize; }

private:
    void refreshLabel();
    void onPaint(wxPaintEvent& event);
    void onEraseBackground(wxEraseEvent& event);

    wxFont labelFont;
    // The font the text is drawn in: labelFont, or a narrower copy where
    // the text's glyphs are wider than its cells.
    wxFont shownFont;
    wxString labelText;
    wxSize textSize;
    wxDECLARE_EVENT_TABLE();
};

class zvNativeButton : public zvNativeControl, public ForwardingWindow<zvNativeButton, wxButton> {
public:
    zvNativeButton(ControlHost* host, ScreenControl* control);
    // The display form with every "&" doubled: shown literally.
    void setValue(const char* text, int32_t length) override;

private:
    void onClick(wxCommandEvent& event);
    wxDECLARE_EVENT_TABLE();
};

class zvNativeComboCharControl : public zvNativeControl, public ForwardingWindow<zvNativeComboCharControl, BaseWindow> {
public:
    zvNativeComboCharControl(ControlHost* host, ScreenControl* control);
    // Only kept as the button's look.
    void applyAttributes(const Attribute& attribute, const Attribute& windowAttribute) override;
    // Twenty pixels wide whatever its cells.
    void setBounds() override;

    bool isPressed() const { return pressed; }

private:
    void onMouse(wxMouseEvent& event);
    void onPaint(wxPaintEvent& event);
    void onEraseBackground(wxEraseEvent&) {}

    Attribute buttonAttribute;
    bool pressed = false;
    wxDECLARE_EVENT_TABLE();
};

// The width of a drop-down button in pixels.
constexpr int32_t COMBO_BUTTON_PIXELS = 20;

// The bytes as the text of a text box or combo box's edit part, set only
// when it differs from the text shown.
void showEntryText(wxTextEntry* entry, const char* text, int32_t length);
// The caret to the index, moved only when it stands elsewhere.
void moveEntryInsertion(wxTextEntry* entry, int32_t index);
// The bytes as a toolkit label that shows every "&" literally.
wxString literalLabel(const char* text, size_t length);
