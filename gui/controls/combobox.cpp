// combobox.cpp - the combo box control.
#include "gui/controls/combobox.h"

#include <cstdio>
#include <cstring>
#include <wx/event.h>

#include "core/basic.h"
#include "core/countedtext.h"
#include "core/errors.h"
#include "gui/controls/controlhost.h"
#include "gui/controls/fieldvalues.h"
#include "gui/toolkit/controlstyle.h"
#include "gui/toolkit/filedialog.h"
#include "gui/models/keyqueue.h"
#include "gui/controls/screencontrol.h"
#include "gui/controls/textcontrols.h"
#include "gui/toolkit/wxtext.h"
#include "screen/controltypes.h"
#include "screen/keyspec.h"

namespace {

// Keys the box gives of itself: an item picked, the focus come by the
// user's action.
constexpr int32_t ITEM_PICKED_KEY = 0xD000;
// The least width of the toolkit's drop-down button inside the box, with
// the field controls' look (its arrow drawn small, so that the edit part
// keeps room for its text at the size of the other controls' text), and of
// the edit part's frame and padding.
constexpr int32_t COMBO_DROP_DOWN_PIXELS = 10;
constexpr int32_t COMBO_EDIT_FRAME_PIXELS = 4;
constexpr int32_t FOCUS_ENTERED_KEY = 0xD100;

// The drop-down button's width in a box of the size whose edit part needs
// text pixels for the field's length of characters: as wide as the box is
// high (as the toolkit draws it at its own size), never more than a quarter
// of the box, and only out of the room the text leaves; at least the
// button's least width, the text then made smaller to fit.
int32_t dropDownPixels(const wxSize& box, double text)
{
    const double spare = box.x - COMBO_EDIT_FRAME_PIXELS - text;
    const int32_t wanted = minOf(box.y, box.x / 4);
    return maxOf(COMBO_DROP_DOWN_PIXELS, minOf(wanted, static_cast<int32_t>(spare)));
}

}  // namespace

wxBEGIN_EVENT_TABLE(zvNativeComboBoxControl, wxComboBox)
    EVT_KEY_DOWN(zvNativeComboBoxControl::onKeyDownOrChar)
    EVT_KEY_UP(zvNativeComboBoxControl::onKeyUp)
    EVT_CHAR(zvNativeComboBoxControl::onKeyDownOrChar)
    EVT_MOUSE_EVENTS(zvNativeComboBoxControl::onMouse)
    EVT_COMBOBOX(wxID_ANY, zvNativeComboBoxControl::onSelected)
    EVT_SET_FOCUS(zvNativeComboBoxControl::onSetFocus)
    EVT_COMBOBOX_DROPDOWN(wxID_ANY, zvNativeComboBoxControl::onDropDown)
    EVT_COMBOBOX_CLOSEUP(wxID_ANY, zvNativeComboBoxControl::onCloseUp)
wxEND_EVENT_TABLE()

zvNativeComboBoxControl::zvNativeComboBoxControl(ControlHost* host, ScreenControl* control)
    : zvNativeMultiDataControl(host, control, true)
{
    Create(host->controlParent(), wxID_ANY, wxString(), position, size, 0, nullptr,
           wxWANTS_CHARS | wxTE_PROCESS_ENTER, wxDefaultValidator, "comboBox");
    disableVisualTheme(this);
    layout();
}

zvNativeComboBoxControl::~zvNativeComboBoxControl()
{
    releaseDataHolder(valueCell);
    releaseDataHolder(editCell);
}

// ---- what the field code hands the box -------------------------------------------------------

void zvNativeComboBoxControl::applyAttributes(const Attribute& attribute, const Attribute& windowAttribute)
{
    Attribute edit(attribute);
    edit.flags |= ATTR_SUNKEN;
    zvNativeMultiDataControl::applyAttributes(edit, windowAttribute);
}

void zvNativeComboBoxControl::setFont(const wxFont& font)
{
    // The drop-down button takes its pixels from the field's cells: it
    // grows into what the text leaves of them; at its least width the edit
    // part's text is made as much smaller as it needs, so that the field's
    // length of characters still shows in what is left.
    const wxString sample = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    wxCoord sampleWidth = 0, sampleHeight = 0;
    wxFont scaled(font);
    if (font.IsOk())
        GetTextExtent(sample, &sampleWidth, &sampleHeight, nullptr, nullptr, &scaled);
    // The field's own cells: the box has two more, which the button is
    // given.
    const int32_t characters = maxOf(minOf(control->fieldlen, control->width), 1);
    const double needed = static_cast<double>(sampleWidth) * characters / sample.length();
    const int32_t button = font.IsOk() ? dropDownPixels(size, needed) : COMBO_DROP_DOWN_PIXELS;
    setDropDownButtonWidth(this, button > COMBO_DROP_DOWN_PIXELS ? button : -1);
    const int32_t room = size.x - button - COMBO_EDIT_FRAME_PIXELS;
    if (font.IsOk() && room < needed && room > needed / 2)
        scaled.SetFractionalPointSize(font.GetFractionalPointSize() * room / needed);
    zvNativeMultiDataControl::setFont(scaled);
    SetMargins(0, 0);
}

void zvNativeComboBoxControl::setValue(const char* text, int32_t length)
{
    showEntryText(this, text, length);
}

void zvNativeComboBoxControl::setInsertionPoint(int32_t index)
{
    moveEntryInsertion(this, index);
}

void zvNativeComboBoxControl::setSelection(int32_t from, int32_t to)
{
    wxTextEntry::SetSelection(from, to);
}

int zvNativeComboBoxControl::ensureCells(ufcb* unit, cfld* field)
{
    if (editCell.fieldData)
        return 0;
    const int32_t length = field->datalen;
    char spec[24];
    snprintf(spec, sizeof spec, "G %i", length);
    for (cfld* cell : {&valueCell, &editCell}) {
        if (cell->fieldData)
            continue;
        const int error = parseControlFieldSpec(unit, cell, spec);
        if (error)
            return error;
        cell->fieldData = ScreenControl::makeDataHolderControl(CONTROL_COMBO_BOX, length);
        cell->fieldData->nativeControl = this;
    }
    return 0;
}

void zvNativeComboBoxControl::bindEditCell(const cfld* field)
{
    editCell.value = field->value;
    editCell.isNumeric = field->isNumeric;
    editCell.stringCapacity = field->stringCapacity;
}

int zvNativeComboBoxControl::beginValues(ufcb* unit, cfld* field, int32_t, int32_t leading, int32_t)
{
    const int error = ensureCells(unit, field);
    if (error || leading != LIST_OPERATION_SET)
        return error;
    if (field->fieldFlags & FIELD_PREPEND_VALUES) {
        insertPosition = 0;
    } else if (!(field->fieldFlags & FIELD_ADD_VALUES)) {
        const wxString shown = GetValue();
        wxItemContainer::Clear();
        ChangeValue(shown);
    }
    return 0;
}

int zvNativeComboBoxControl::putValue(ufcb*, cfld* field, int32_t, StackedDataInfo* value, int32_t leading,
                                      int32_t)
{
    if (leading != LIST_OPERATION_SET)
        return 0;
    valueCell.value = value->element();
    valueCell.isNumeric = value->isNumeric();
    valueCell.stringCapacity = value->capacity();
    const int error = formatFieldData(&valueCell, FIELDS_PRINT);
    if (error)
        return error;
    const ScreenControl* holder = valueCell.fieldData;
    const wxString item = bytesToWx(reinterpret_cast<const char*>(holder->dataBytes()),
                                    static_cast<size_t>(holder->dataLength()));
    if (field->fieldFlags & FIELD_PREPEND_VALUES)
        Insert(item, static_cast<unsigned int>(minOf(insertPosition++, static_cast<int32_t>(GetCount()))));
    else
        Append(item);
    return 0;
}

int zvNativeComboBoxControl::endValues(ufcb*, cfld*, int32_t, int32_t, int32_t)
{
    return 0;
}

int zvNativeComboBoxControl::printLeadingAttribute(ufcb* unit, cfld* field)
{
    if (field->listOperation != LIST_OPERATION_SET)
        return ERR_UNEXPECTED_PART;
    return transferStackedData(unit, field, field->listOperation, field->selectionMode);
}

int zvNativeComboBoxControl::inputLeadingAttribute(ufcb*, cfld*)
{
    return ERR_UNEXPECTED_PART;
}

int zvNativeComboBoxControl::printValues(ufcb* unit, cfld* field, int flags)
{
    int error = ensureCells(unit, field);
    if (error)
        return error;
    bindEditCell(field);
    error = formatFieldData(&editCell, flags);
    if (error)
        return error;
    ScreenControl::redisplayField(unit, &editCell);
    return 0;
}

int zvNativeComboBoxControl::prepareInput(ufcb* unit, cfld* field)
{
    const int error = ensureCells(unit, field);
    if (!error)
        bindEditCell(field);
    return error;
}

int zvNativeComboBoxControl::inputValues(ufcb* unit, cfld*)
{
    return storeFieldValue(unit, &editCell);
}

int zvNativeComboBoxControl::inputField(ufcb*, cfld*, cfld** edited)
{
    editCell.fieldFlags &= ~FIELD_CHANGED;
    *edited = &editCell;
    return 0;
}

void zvNativeComboBoxControl::copyChangedFlag(cfld* field, cfld* edited)
{
    field->fieldFlags = (field->fieldFlags & ~FIELD_CHANGED) | (edited->fieldFlags & FIELD_CHANGED);
}

// ---- the user's keys, clicks and choices -------------------------------------------------------

// Up and Down move through the open list (or open it with Alt): the box's
// own, while it takes input, and no user interaction. Other key-downs and
// characters go to the character window.
void zvNativeComboBoxControl::onKeyDownOrChar(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (isInputEnabled() && (key == WXK_UP || key == WXK_DOWN) && (listShown || event.AltDown())) {
        userInteraction = 0;
        event.Skip();
    } else if (event.GetEventType() == wxEVT_KEY_DOWN) {
        forwardKeyDown(event, this);
    } else {
        forwardChar(event, this);
    }
}

void zvNativeComboBoxControl::onKeyUp(wxKeyEvent& event)
{
    userInteraction = 1;
    forwardKeyUp(event, this);
}

void zvNativeComboBoxControl::onMouse(wxMouseEvent& event)
{
    userInteraction = 1;
    if (event.ButtonDown() || event.ButtonDClick())
        pressedByUser = true;
    else if (event.ButtonUp() || event.Leaving())
        pressedByUser = false;
    forwardMouse(event, this);
}

void zvNativeComboBoxControl::onSelected(wxCommandEvent& event)
{
    ScreenControl* holder = editCell.fieldData;
    // GTK opens the list from its own button even while the box takes no
    // input: such a choice is undone.
    if (!isInputEnabled()) {
        if (holder)
            holder->showFieldData(nullptr);
        return;
    }
    if (holder) {
        // The item becomes the field's text at the field's length: a longer
        // one cut, a shorter one padded with blanks; the edit part shows
        // what the field holds.
        const std::string text = wxToBytes(GetValue());
        const int32_t room = editCell.datalen;
        const int32_t length = minOf(static_cast<int32_t>(text.size()), room);
        memcpy(holder->data + 2, text.data(), static_cast<size_t>(length));
        memset(holder->data + 2 + length, ' ', static_cast<size_t>(room - length));
        setCountedLength(holder->data, room);
        if (length < static_cast<int32_t>(text.size()))
            showEntryText(this, text.data(), length);
        editCell.fieldFlags |= FIELD_CHANGED;
    }
    if (userInteraction) {
        int32_t number = 0;
        pushKey(fkeyOfKeyCode(fkeyValue(), &number) ? fkeyValue() : ITEM_PICKED_KEY, this);
    }
    event.Skip();
}

void zvNativeComboBoxControl::onSetFocus(wxFocusEvent& event)
{
    if (!focusReturning && pressedByUser)
        pushKey(FOCUS_ENTERED_KEY, this);
    event.Skip();
}

void zvNativeComboBoxControl::onDropDown(wxCommandEvent& event)
{
    // GTK's arrow button opens the list by itself, past the box's mouse
    // handling: while the box takes no input the list closes at once.
    if (!isInputEnabled()) {
        Dismiss();
        return;
    }
    listShown = true;
    event.Skip();
}

// GTK reports no selection while the user moves through the open list, only
// the item chosen, after the list has closed: that choice ends the input.
void zvNativeComboBoxControl::onCloseUp(wxCommandEvent& event)
{
    listShown = false;
    userInteraction = 1;
    event.Skip();
}
