// checkcontrols.h - the check box and the radio button of CHECK and RADIO
// fields in GUI mode.
//
// The field's data holds both the state and the caption: a leading "^"
// marks the box checked (the button selected), the rest is the caption. A
// click writes the new state into the data and ends the input with a key.
// Radio buttons form groups by the field's group number within their window;
// the runtime keeps the group, not the toolkit.
#pragma once

#include <cstdint>
#include <type_traits>   // wx/weakref.h uses it without including it
#include <wx/checkbox.h>
#include <wx/font.h>
#include <wx/radiobut.h>
#include <wx/weakref.h>

#include "gui/controls/nativecontrol.h"
#include "gui/controls/textcontrols.h"
#include "gui/toolkit/controlstyle.h"

class LinkedScreenControl;
class wxKeyEvent;

// Gives the box the font, made smaller when its caption would not fit
// beside the indicator within the box's width.
void fitCaptionFont(wxWindow* box, const wxFont& font);
// Makes the box at least as wide as the toolkit lays its caption out in,
// in its present font: a caption that does not fit even at the smallest
// font (or a new caption put in after the box was sized) would otherwise
// leave the box below it, and the toolkit complain on standard error.
void keepLeastCaptionSize(wxWindow* box);

// What the check box and the radio button share: the caption beside the
// toolkit's indicator (Window) and the clicks the toolkit acts on itself.
// A click pushes its key as a change of the control's state, so the field
// the control shows counts as changed when the input reads the key.
template <class Self, class Window>
class zvNativeCaptionControl : public zvNativeControl, public ForwardingWindow<Self, Window> {
public:
    zvNativeCaptionControl(ControlHost* host, ScreenControl* control) : zvNativeControl(host, control, false) {}

    // The caption's font: the control font, smaller where the caption needs.
    void setFont(const wxFont& font) override
    {
        captionFont = font;
        fitCaptionFont(this, captionFont);
    }
    void setBounds() override
    {
        // The indicator takes its size from the row before the control is
        // measured and laid out.
        fitIndicator(this, rectangle.height);
        zvNativeControl::setBounds();
        fitCaptionFont(this, captionFont);
        keepLeastCaptionSize(this);
    }
    // Space, read from the key queue in its turn, toggles the box or
    // selects the button of the field the input is at, whichever control
    // the toolkit's focus was on when it was typed, and marks that field
    // changed; movement and function keys end the input, other typed
    // characters do nothing.
    int translateKey(ufcb*, cfld* field, int32_t keyCode, int32_t* result) override
    {
        if (keyCode == ' ' && isInputEnabled())
            return static_cast<Self*>(this)->spaceRead(field, result);
        return labelKeyCode(keyCode, result);
    }

protected:
    // A left press while the control takes input, and every left release,
    // are the toolkit's: it toggles or selects and reports it.
    void onMouse(wxMouseEvent& event)
    {
        if ((event.LeftDown() && isInputEnabled()) || event.LeftUp())
            event.Skip();
        else
            forwardMouse(event, this);
    }

    wxFont captionFont;
};

class zvNativeCheckBoxControl : public zvNativeCaptionControl<zvNativeCheckBoxControl, wxCheckBox> {
public:
    zvNativeCheckBoxControl(ControlHost* host, ScreenControl* control);
    // "^" first: checked; the rest, ampersands shown literally, the label.
    void setValue(const char* text, int32_t length) override;
    // Space read: toggles the box, marks the field changed and ends it as
    // a click does.
    int spaceRead(cfld* field, int32_t* result);

private:
    void onClicked(wxCommandEvent& event);
    wxDECLARE_EVENT_TABLE();
};

class zvNativeRadioButtonControl : public zvNativeCaptionControl<zvNativeRadioButtonControl, wxRadioButton> {
public:
    zvNativeRadioButtonControl(ControlHost* host, ScreenControl* control);
    ~zvNativeRadioButtonControl() override;
    // As the check box's, and the button becomes the selected one of its
    // group (or stops being it).
    void setValue(const char* text, int32_t length) override;
    // Selecting clears the button of the same window and group selected
    // before: its state, its toolkit button and the "^" of its data.
    void setSelected(bool flag);
    bool isSelected() const { return selected != 0; }
    // Space read: selects the button, marks the field changed and ends it
    // as a click does; on the button already selected it does nothing.
    int spaceRead(cfld* field, int32_t* result);

private:
    // The toolkit button on or off.
    void showSelected(bool on);
    void onSelected(wxCommandEvent& event);
    void chosen();

    int32_t selected = 0;
    // A GTK radio button alone in its group cannot be switched off: each
    // button shares a toolkit group with a hidden one of its own, which is
    // set to switch it off.
    wxWeakRef<wxRadioButton> offButton;
    wxDECLARE_EVENT_TABLE();
};

// Brings the control's data in line with the state: checking puts "^" in
// front (the last character is lost when the data is full), unchecking
// takes it away (a blank fills the freed place).
void setCheckedText(ScreenControl* control, bool checked);
// The key a click pushes: the control's key when it is a function-key code,
// else function key 205.
int32_t clickKeyCode(int32_t keyCode);
// The first radio button of the window and group whose native control is
// the selected one, or none.
LinkedScreenControl* findCheckedRadio(int32_t screenNum, int32_t groupNumber);
