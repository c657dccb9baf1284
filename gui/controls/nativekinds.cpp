// nativekinds.cpp - one row a control kind: the class of its native control.
#include "gui/controls/nativekinds.h"

#include "gui/controls/checkcontrols.h"
#include "gui/controls/combobox.h"
#include "gui/controls/gridcontrol.h"
#include "gui/controls/imagecontrol.h"
#include "gui/controls/linedraw.h"
#include "gui/controls/textcontrols.h"
#include "gui/controls/toolbar.h"
#include "screen/controltypes.h"

namespace {

// Turns a control type into the function that makes its native control. The lookup at the end
// reduces the type to a kind number and uses that number as the index into one constant table, so
// the rows must stand in the order of the kinds; the compile-time check holds them to it. A row
// carries an instance of this template, the maker that creates nothing, or null, so a caller tests
// the maker before calling it.
template <class Native>
zvNativeControl* make(ControlHost* host, ScreenControl* control)
{
    return new Native(host, control);
}

constexpr NativeKind NATIVE_KINDS[] = {
    {CONTROL_PLAIN, keepNativeControl},
    {CONTROL_NONE, keepNativeControl},
    {CONTROL_UNUSED, nullptr},
    {CONTROL_LABEL, make<zvNativeLabel>},
    {CONTROL_PRINT_TEXT, make<zvNativeTextControl>},
    {CONTROL_BUTTON, make<zvNativeButton>},
    {CONTROL_INPUT_TEXT, make<zvNativeTextControl>},
    {CONTROL_PICTURE, make<zvNativeImage>},
    {CONTROL_LINE_DRAW, make<zvNativeLineDrawControl>},
    {CONTROL_RADIO, make<zvNativeRadioButtonControl>},
    {CONTROL_CHECK_BOX, make<zvNativeCheckBoxControl>},
    {CONTROL_GRID, make<zvNativeGridControl>},
    {CONTROL_DATA_HOLDER, nullptr},
    {CONTROL_LIST, make<zvNativeListControl>},
    {CONTROL_COMBO_BOX, make<zvNativeComboBoxControl>},
    {CONTROL_COMBO_BUTTON, make<zvNativeComboCharControl>},
    {CONTROL_GUI_WINDOW, nullptr},
    {CONTROL_TOOL_BAR, make<zvNativeToolBar>},
    {CONTROL_TAB_PAGE, nullptr},
    {CONTROL_TAB_CONTAINER, nullptr},
};

static_assert(rowsFollowKinds(NATIVE_KINDS), "every control kind has one row of NATIVE_KINDS, in the order of the kinds");

}  // namespace

zvNativeControl* keepNativeControl(ControlHost*, ScreenControl* control)
{
    // Returning the present pointer lets showControl assign the result back without losing a
    // native control or making a second one.
    return control->nativeControl;
}

const NativeKind& nativeKind(int controlType)
{
    return NATIVE_KINDS[controlKind(controlType).kind];
}
