// controltypes.h - the kinds of screen control (controlType): how a field,
// a window frame or a piece of one is shown, and one row of traits a kind.
//
// Every place that treats kinds apart reads their rows here: which field
// format asks for a kind and before which others, its font slot and height,
// whether it edits text, holds several values or fills its area, which kinds
// may take over its control. The native control a kind makes is the other
// half of its row, in gui/controls/nativekinds.cpp. A new kind is a number below,
// a row in CONTROL_KINDS and a row there; the compile-time checks below and
// there fail until both rows stand in their place.
#pragma once

#include <cstddef>
#include <cstdint>

#include "link/attributes.h"

enum : int {
    CONTROL_PLAIN = 0,            // drawn in character cells
    CONTROL_NONE = 1,             // neither drawn nor edited
    CONTROL_UNUSED = 2,           // no control has it; FontGroup::assign takes it for every slot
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
    CONTROL_KIND_COUNT = 20,
};

// Which font of a window's WINDOW FONT= parts sets the kind's slot of the
// window's font group.
enum ControlFontSlots : uint8_t { FONT_SLOTS_OWN, FONT_SLOTS_LABELS, FONT_SLOTS_TEXT, FONT_SLOTS_BUTTONS };

// The base height of a kind's font (controlFontHeight): the cell's height, or
// four pixels less for the kinds with a frame around their text; none for the
// kinds without a native control.
enum ControlFontBase : uint8_t { FONT_BASE_NONE, FONT_BASE_CELL, FONT_BASE_FRAMED };

// How a field's right and centre flags become the kind's alignment style
// (alignmentFor): the text box's, the button's, the other controls' style
// bits, or always left.
enum ControlAlignStyle : uint8_t { ALIGN_STYLE_OTHER, ALIGN_STYLE_TEXT, ALIGN_STYLE_BUTTON, ALIGN_STYLE_LEFT_ONLY };

// The yes-or-no traits of a kind.
enum : uint32_t {
    KIND_TEXT = 0x1,            // a text box: text kinds take over each other's control
    KIND_EDITS_TEXT = 0x2,      // the user types into its native control, which holds a selection
    KIND_MULTI_VALUE = 0x4,     // holds several values, which go to and come back from the control
    KIND_OWN_CELLS = 0x8,       // has cells of its own, which may keep the input (GRID, LIST)
    KIND_FILLS_AREA = 0x10,     // placed on the field's area (areaRows by areaColumns), not its width
    KIND_ANY_SIZE = 0x20,       // a control on the same cells is taken over whatever its length
    KIND_WINDOW_FRAME = 0x40,   // the frame of a window, a tab page or a tab container
    KIND_CUT_INTO_PIECES = 0x80, // a field over part of it keeps the rest as pieces
    KIND_COPIED_ON_TOP = 0x100, // copied over a window that covers it (FORCE VISIBILITY)
    KIND_CHECKS_TEXT = 0x200,   // PRINT checks that its value formats before a field is shown
};

struct ControlKindTraits {
    int kind;
    const char* name;
    uint32_t formatFlag;          // the field format flag that asks for it (0: none)
    int formatRank;               // among several such flags the lowest rank wins (0: none)
    ControlFontSlots fontSlots;
    ControlFontBase fontBase;
    ControlAlignStyle alignStyle;
    uint32_t traits;              // KIND_...
};

inline constexpr ControlKindTraits CONTROL_KINDS[] = {
    {CONTROL_PLAIN, "plain", 0, 0, FONT_SLOTS_OWN, FONT_BASE_NONE, ALIGN_STYLE_OTHER, KIND_CHECKS_TEXT},
    {CONTROL_NONE, "none", 0, 0, FONT_SLOTS_OWN, FONT_BASE_NONE, ALIGN_STYLE_OTHER, 0},
    {CONTROL_UNUSED, "unused", 0, 0, FONT_SLOTS_OWN, FONT_BASE_NONE, ALIGN_STYLE_OTHER, 0},
    {CONTROL_LABEL, "label", 0, 0, FONT_SLOTS_LABELS, FONT_BASE_CELL, ALIGN_STYLE_OTHER,
     KIND_CUT_INTO_PIECES | KIND_COPIED_ON_TOP | KIND_CHECKS_TEXT},
    {CONTROL_PRINT_TEXT, "print text", 0, 0, FONT_SLOTS_TEXT, FONT_BASE_FRAMED, ALIGN_STYLE_TEXT,
     KIND_TEXT | KIND_CUT_INTO_PIECES | KIND_COPIED_ON_TOP | KIND_CHECKS_TEXT},
    {CONTROL_BUTTON, "button", 0, 0, FONT_SLOTS_BUTTONS, FONT_BASE_FRAMED, ALIGN_STYLE_BUTTON, KIND_COPIED_ON_TOP},
    {CONTROL_INPUT_TEXT, "input text", FORMAT_SEARCH, 7, FONT_SLOTS_TEXT, FONT_BASE_FRAMED, ALIGN_STYLE_TEXT,
     KIND_TEXT | KIND_EDITS_TEXT | KIND_COPIED_ON_TOP | KIND_CHECKS_TEXT},
    {CONTROL_PICTURE, "picture", FORMAT_PICTURE, 1, FONT_SLOTS_OWN, FONT_BASE_FRAMED, ALIGN_STYLE_OTHER,
     KIND_FILLS_AREA | KIND_ANY_SIZE},
    {CONTROL_LINE_DRAW, "line drawing", 0, 0, FONT_SLOTS_OWN, FONT_BASE_CELL, ALIGN_STYLE_OTHER,
     KIND_CUT_INTO_PIECES | KIND_COPIED_ON_TOP},
    {CONTROL_RADIO, "radio button", FORMAT_RADIO, 6, FONT_SLOTS_LABELS, FONT_BASE_CELL, ALIGN_STYLE_OTHER, 0},
    {CONTROL_CHECK_BOX, "check box", FORMAT_CHECK, 5, FONT_SLOTS_LABELS, FONT_BASE_CELL, ALIGN_STYLE_OTHER, 0},
    {CONTROL_GRID, "grid", FORMAT_GRID, 2, FONT_SLOTS_LABELS, FONT_BASE_CELL, ALIGN_STYLE_LEFT_ONLY,
     KIND_MULTI_VALUE | KIND_OWN_CELLS | KIND_FILLS_AREA | KIND_ANY_SIZE},
    {CONTROL_DATA_HOLDER, "data holder", 0, 0, FONT_SLOTS_TEXT, FONT_BASE_FRAMED, ALIGN_STYLE_OTHER, 0},
    {CONTROL_LIST, "list", FORMAT_LIST, 3, FONT_SLOTS_LABELS, FONT_BASE_CELL, ALIGN_STYLE_LEFT_ONLY,
     KIND_MULTI_VALUE | KIND_OWN_CELLS | KIND_FILLS_AREA | KIND_ANY_SIZE},
    {CONTROL_COMBO_BOX, "combo box", FORMAT_COMBO_BOX, 4, FONT_SLOTS_TEXT, FONT_BASE_FRAMED, ALIGN_STYLE_LEFT_ONLY,
     KIND_EDITS_TEXT | KIND_MULTI_VALUE},
    {CONTROL_COMBO_BUTTON, "combo button", 0, 0, FONT_SLOTS_OWN, FONT_BASE_CELL, ALIGN_STYLE_OTHER,
     KIND_COPIED_ON_TOP},
    {CONTROL_GUI_WINDOW, "window", 0, 0, FONT_SLOTS_LABELS, FONT_BASE_CELL, ALIGN_STYLE_OTHER, KIND_WINDOW_FRAME},
    // The tool bar's labels: its layout and a FONT= of its attribute fit
    // them to the cell as a label's text.
    {CONTROL_TOOL_BAR, "tool bar", 0, 0, FONT_SLOTS_OWN, FONT_BASE_CELL, ALIGN_STYLE_OTHER,
     KIND_MULTI_VALUE | KIND_FILLS_AREA},
    {CONTROL_TAB_PAGE, "tab page", 0, 0, FONT_SLOTS_OWN, FONT_BASE_CELL, ALIGN_STYLE_OTHER, KIND_WINDOW_FRAME},
    {CONTROL_TAB_CONTAINER, "tab container", 0, 0, FONT_SLOTS_OWN, FONT_BASE_CELL, ALIGN_STYLE_OTHER,
     KIND_WINDOW_FRAME},
};

// Whether a table of kinds has one row a kind, each in the place of its
// kind: this one and the native controls' (gui/controls/nativekinds.cpp).
template <class Row, std::size_t N>
constexpr bool rowsFollowKinds(const Row (&rows)[N])
{
    if (N != CONTROL_KIND_COUNT)
        return false;
    for (std::size_t kind = 0; kind < N; kind++)
        if (rows[kind].kind != static_cast<int>(kind))
            return false;
    return true;
}
static_assert(rowsFollowKinds(CONTROL_KINDS), "every control kind has one row of CONTROL_KINDS, in the order of the kinds");

// The row of a kind; a value outside the kinds has the unused kind's row,
// with no traits.
constexpr const ControlKindTraits& controlKind(int controlType)
{
    return CONTROL_KINDS[controlType >= 0 && controlType < CONTROL_KIND_COUNT ? controlType : CONTROL_UNUSED];
}

constexpr bool controlKindHas(int controlType, uint32_t trait)
{
    return controlKind(controlType).traits & trait;
}

// The format flags that ask for a control kind: a field with one of them
// cannot be drawn in character cells.
constexpr uint32_t controlKindFormatFlags()
{
    uint32_t flags = 0;
    for (const ControlKindTraits& row : CONTROL_KINDS)
        flags |= row.formatFlag;
    return flags;
}

// The format flags of the multi-value kinds that a field asks for by its
// format (GRID, LIST, COMBO).
constexpr uint32_t multiValueFormatFlags()
{
    uint32_t flags = 0;
    for (const ControlKindTraits& row : CONTROL_KINDS)
        if (row.traits & KIND_MULTI_VALUE)
            flags |= row.formatFlag;
    return flags;
}

// The kind a field's format flags ask for, the lowest rank winning;
// CONTROL_PLAIN when they ask for none.
constexpr int controlKindOfFormat(uint32_t formatFlags)
{
    const ControlKindTraits* chosen = nullptr;
    for (const ControlKindTraits& row : CONTROL_KINDS)
        if ((formatFlags & row.formatFlag) && (!chosen || row.formatRank < chosen->formatRank))
            chosen = &row;
    return chosen ? chosen->kind : CONTROL_PLAIN;
}

// The kinds of a window's own frame control: a window, a window on a tab
// page, a tab container.
inline bool isWindowFrameType(int controlType)
{
    return controlKindHas(controlType, KIND_WINDOW_FRAME);
}
