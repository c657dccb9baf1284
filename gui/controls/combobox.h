// combobox.h - the drop-down combo box of a COMBO field in GUI mode: an edit
// part that the field editor edits like a text field, and a list of choices
// that the program fills from its arrays with "=" (replace), "+" (append)
// and "-" (put in front).
//
// Two field blocks of its own stand between the field and the box: one
// formats each list value, the other is the edit part that output and input
// work on. Each has a data holder control whose native control is the box,
// so drawing the block's text sets the edit part.
#pragma once

#include <cstdint>
#include <wx/combobox.h>

#include "gui/models/fieldspec.h"
#include "gui/controls/multidata.h"

class wxFocusEvent;
class wxKeyEvent;
class wxMouseEvent;

class zvNativeComboBoxControl : public zvNativeMultiDataControl, public wxComboBox {
public:
    zvNativeComboBoxControl(ControlHost* host, ScreenControl* control);
    ~zvNativeComboBoxControl() override;

    // The palette's edit colours.
    void applyAttributes(const Attribute& attribute, const Attribute& windowAttribute) override;
    void setFont(const wxFont& font) override;
    void setValue(const char* text, int32_t length) override;
    void setInsertionPoint(int32_t index) override;
    void setSelection(int32_t from, int32_t to) override;

    // "=" keeps the edit part's text and empties the list; "-" puts the
    // values in front, in their order; "+" appends them.
    int beginValues(ufcb* unit, cfld* field, int32_t count, int32_t leading, int32_t trailing) override;
    int putValue(ufcb* unit, cfld* field, int32_t index, StackedDataInfo* value, int32_t leading,
                 int32_t trailing) override;
    int endValues(ufcb* unit, cfld* field, int32_t count, int32_t leading, int32_t trailing) override;
    // Only "=", "+" and "-" fill the list, and a combo field with one is
    // output only: any other use is 875 (a part where none is expected).
    int printLeadingAttribute(ufcb* unit, cfld* field) override;
    int inputLeadingAttribute(ufcb* unit, cfld* field) override;
    // The edit part shows the field's value; input edits it and stores it.
    int printValues(ufcb* unit, cfld* field, int flags) override;
    int prepareInput(ufcb* unit, cfld* field) override;
    int inputValues(ufcb* unit, cfld* field) override;
    int inputField(ufcb* unit, cfld* field, cfld** edited) override;
    void copyChangedFlag(cfld* field, cfld* edited) override;

    cfld& editBlock() { return editCell; }
    bool isListShown() const { return listShown; }
    bool takesUserChoice() const { return userInteraction != 0; }

private:
    // Both blocks parsed as "G n" fields for the field's data length, each
    // with its data holder; the first parse error.
    int ensureCells(ufcb* unit, cfld* field);
    // The edit part's block takes the field's value.
    void bindEditCell(const cfld* field);
    void onKeyDownOrChar(wxKeyEvent& event);
    void onKeyUp(wxKeyEvent& event);
    void onMouse(wxMouseEvent& event);
    void onSelected(wxCommandEvent& event);
    void onSetFocus(wxFocusEvent& event);
    void onDropDown(wxCommandEvent& event);
    void onCloseUp(wxCommandEvent& event);

    // Cleared while the user moves through the open list with the arrow
    // keys; a list selection ends the input only while it is set.
    uint8_t userInteraction = 1;
    cfld valueCell;
    cfld editCell;
    // Where the next value of a "-" transfer goes.
    int32_t insertPosition = 0;
    bool listShown = false;
    // A button of the mouse went down on the box and has not come up: the
    // focus that follows is the user's. GTK also gives the box the focus
    // of its own accord (a tab page turned to brings back the child that
    // had it), which is never a key of the user's.
    bool pressedByUser = false;
    wxDECLARE_EVENT_TABLE();
};
