// checkcontrols.cpp - check box and radio button.
#include "gui/controls/checkcontrols.h"

#include <cstring>
#include <wx/event.h>

#include "core/basic.h"
#include "core/countedtext.h"
#include "gui/controls/controlhost.h"
#include "gui/models/fieldspec.h"
#include "gui/models/keyqueue.h"
#include "gui/controls/screencontrol.h"
#include "gui/controls/textcontrols.h"
#include "gui/toolkit/controlstyle.h"
#include "screen/controltypes.h"
#include "screen/keyspec.h"

namespace {

// The key of a click without a function key of the field's own.
constexpr int32_t CLICK_KEY = 0xCD00;

bool startsChecked(const char* text, int32_t length)
{
    return length > 0 && text[0] == '^';
}

// The caption: the text after a leading "^".
wxString captionOf(const char* text, int32_t length)
{
    const int32_t skip = startsChecked(text, length) ? 1 : 0;
    return literalLabel(text + skip, static_cast<size_t>(maxOf(length - skip, 0)));
}

// The character window takes the press of Space (a typed blank) into the
// key queue, so the toolkit never acts on it: the input toggles or selects
// when it reads the blank, in order with the keys typed before it. The
// field then ends as a click ends it, with the key a click pushes; that key
// stands for this control, as a click's does, not for the one the toolkit's
// focus was on when Space was typed.
int spaceExit(zvNativeControl* native, cfld* field, int32_t keyCode, int32_t* result)
{
    field->fieldFlags |= FIELD_CHANGED;
    terminalKeys.lastKeyRecord = keyRecord{native, 0, 0, 1};
    fkeyOfKeyCode(clickKeyCode(keyCode), result);
    return 2;
}

}  // namespace

void fitCaptionFont(wxWindow* box, const wxFont& font)
{
    if (!font.IsOk())
        return;
    const wxString caption = box->GetLabel();
    const int32_t room = box->GetSize().x - indicatorPixels(box);
    wxFont fitted(font);
    wxCoord width = 0, height = 0;
    box->GetTextExtent(caption, &width, &height, nullptr, nullptr, &fitted);
    // A caption wider than its room gets a smaller font, a tenth of a point
    // at a time once scaled, until it fits.
    if (width > room && width > 0 && room > 0) {
        double points = fitted.GetFractionalPointSize() * room / width;
        for (; points > 2; points -= 0.1) {
            fitted.SetFractionalPointSize(points);
            box->GetTextExtent(caption, &width, &height, nullptr, nullptr, &fitted);
            if (width <= room)
                break;
        }
    }
    if (!box->GetFont().IsSameAs(fitted)) {
        box->SetFont(fitted);
        setCaptionFontNow(box, fitted);
    }
}

void keepLeastCaptionSize(wxWindow* box)
{
    // The toolkit shares out the width between the indicator and the
    // caption, and complains when there is less than both need; the height
    // stays the cells'.
    const int32_t least = toolkitMinimumSize(box).x;
    const wxSize now = box->GetSize();
    if (least > now.x)
        box->SetSize(least, now.y);
}

void setCheckedText(ScreenControl* control, bool checked)
{
    uint8_t* data = control->data;
    const int32_t length = control->dataLength();
    const int32_t capacity = control->dataCapacity;
    if (startsChecked(reinterpret_cast<const char*>(data + 2), length) == checked)
        return;
    if (!checked) {
        memmove(data + 2, data + 3, static_cast<size_t>(length - 1));
        data[2 + length - 1] = ' ';
        setCountedLength(data, length - 1);
        return;
    }
    if (capacity <= 0)
        return;
    const int32_t kept = minOf(length, capacity - 1);
    memmove(data + 3, data + 2, static_cast<size_t>(kept));
    data[2] = '^';
    setCountedLength(data, kept + 1);
}

int32_t clickKeyCode(int32_t keyCode)
{
    int32_t number = 0;
    return fkeyOfKeyCode(keyCode, &number) ? keyCode : CLICK_KEY;
}

// ---- check box ----------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(zvNativeCheckBoxControl, wxCheckBox)
    EVT_KEY_DOWN(zvNativeCheckBoxControl::onKeyDown)
    EVT_KEY_UP(zvNativeCheckBoxControl::onKeyUp)
    EVT_CHAR(zvNativeCheckBoxControl::onChar)
    EVT_MOUSE_EVENTS(zvNativeCheckBoxControl::onMouse)
    EVT_CHECKBOX(wxID_ANY, zvNativeCheckBoxControl::onClicked)
wxEND_EVENT_TABLE()

zvNativeCheckBoxControl::zvNativeCheckBoxControl(ControlHost* host, ScreenControl* control)
    : zvNativeCaptionControl(host, control)
{
    Create(host->controlParent(), wxID_ANY, wxString(), position, size, control->alignment | wxWANTS_CHARS,
           wxDefaultValidator, "check");
    layout();
}

void zvNativeCheckBoxControl::setValue(const char* text, int32_t length)
{
    SetValue(startsChecked(text, length));
    SetLabel(captionOf(text, length));
    fitCaptionFont(this, captionFont);
    keepLeastCaptionSize(this);
}

int zvNativeCheckBoxControl::spaceRead(cfld* field, int32_t* result)
{
    SetValue(!GetValue());
    setCheckedText(control, GetValue());
    return spaceExit(this, field, fkeyValue(), result);
}

void zvNativeCheckBoxControl::onClicked(wxCommandEvent&)
{
    setCheckedText(control, GetValue());
    pushStateChangeKey(clickKeyCode(fkeyValue()), this);
}

// ---- radio button -------------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(zvNativeRadioButtonControl, wxRadioButton)
    EVT_KEY_DOWN(zvNativeRadioButtonControl::onKeyDown)
    EVT_KEY_UP(zvNativeRadioButtonControl::onKeyUp)
    EVT_CHAR(zvNativeRadioButtonControl::onChar)
    EVT_MOUSE_EVENTS(zvNativeRadioButtonControl::onMouse)
    EVT_RADIOBUTTON(wxID_ANY, zvNativeRadioButtonControl::onSelected)
wxEND_EVENT_TABLE()

zvNativeRadioButtonControl::zvNativeRadioButtonControl(ControlHost* host, ScreenControl* control)
    : zvNativeCaptionControl(host, control)
{
    Create(host->controlParent(), wxID_ANY, wxString(), position, size,
           control->alignment | wxWANTS_CHARS | wxRB_GROUP, wxDefaultValidator, "radioButton");
    // Made next in the same parent, the hidden button joins this one's group.
    offButton = new wxRadioButton(host->controlParent(), wxID_ANY, wxString(), position, wxSize(0, 0));
    offButton->Hide();
    showSelected(false);
    layout();
}

zvNativeRadioButtonControl::~zvNativeRadioButtonControl()
{
    if (offButton)
        offButton->Destroy();
}

void zvNativeRadioButtonControl::showSelected(bool on)
{
    if (on)
        SetValue(true);
    else if (offButton)
        offButton->SetValue(true);
}

void zvNativeRadioButtonControl::setValue(const char* text, int32_t length)
{
    const bool checked = startsChecked(text, length);
    showSelected(checked);
    SetLabel(captionOf(text, length));
    fitCaptionFont(this, captionFont);
    keepLeastCaptionSize(this);
    setSelected(checked);
}

void zvNativeRadioButtonControl::setSelected(bool flag)
{
    if (flag) {
        ScreenControl* other = findCheckedRadio(control->screenNum, control->groupNumber);
        auto* radio = other ? dynamic_cast<zvNativeRadioButtonControl*>(other->nativeControl) : nullptr;
        if (radio && radio != this) {
            radio->selected = 0;
            radio->showSelected(false);
            setCheckedText(other, false);
        }
    }
    selected = flag ? 1 : 0;
}

int zvNativeRadioButtonControl::spaceRead(cfld* field, int32_t* result)
{
    if (selected)
        return 1;
    showSelected(true);
    setSelected(true);
    setCheckedText(control, true);
    return spaceExit(this, field, fkeyValue(), result);
}

void zvNativeRadioButtonControl::onSelected(wxCommandEvent&)
{
    // While the program moves the focus, a selection the toolkit makes of
    // its own accord is undone.
    if (focusReturning) {
        showSelected(selected != 0);
        return;
    }
    // GTK reports a click on the button already selected too: it chooses
    // nothing new.
    if (!selected)
        chosen();
}

void zvNativeRadioButtonControl::chosen()
{
    setSelected(GetValue());
    setCheckedText(control, selected != 0);
    pushStateChangeKey(clickKeyCode(fkeyValue()), this);
}

LinkedScreenControl* findCheckedRadio(int32_t screenNum, int32_t groupNumber)
{
    for (LinkedScreenControl* control = linkedControls; control; control = control->nextLinkedControl()) {
        if (control->controlType != CONTROL_RADIO || control->screenNum != screenNum ||
            control->groupNumber != groupNumber)
            continue;
        auto* radio = dynamic_cast<zvNativeRadioButtonControl*>(control->nativeControl);
        if (radio && radio->isSelected())
            return control;
    }
    return nullptr;
}
