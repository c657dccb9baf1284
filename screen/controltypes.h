// controltypes.h - the kinds of screen control (controlType): how a field,
// a window frame or a piece of one is shown.
#pragma once

enum : int {
    CONTROL_PLAIN = 0,            // drawn in character cells
    CONTROL_NONE = 1,             // neither drawn nor edited
    CONTROL_LABEL = 3,
    CONTROL_PRINT_TEXT = 4,       // text box of a PRINT field
    CONTROL_BUTTON = 5,
    CONTROL_INPUT_TEXT = 6,       // text box of an input field
    CONTROL_PICTURE = 7,
    CONTROL_LINE_DRAW = 8,
    CONTROL_RADIO = 9,
    CONTROL_CHECK_BOX = 10,
    CONTROL_GRID = 11,
    CONTROL_DATA_HOLDER = 12,     // the text of a multi-value control
    CONTROL_LIST = 13,
    CONTROL_COMBO_BOX = 14,
    CONTROL_COMBO_BUTTON = 15,    // character-cell combo button
    CONTROL_GUI_WINDOW = 16,
    CONTROL_TOOL_BAR = 17,
    CONTROL_TAB_PAGE = 18,
    CONTROL_TAB_CONTAINER = 19,
};

// The kinds of a window's own frame control: a window, a window on a tab
// page, a tab container.
inline bool isWindowFrameType(int controlType)
{
    return controlType == CONTROL_GUI_WINDOW || controlType == CONTROL_TAB_PAGE || controlType == CONTROL_TAB_CONTAINER;
}
