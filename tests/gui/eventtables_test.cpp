// eventtables_test.cpp - the static event tables of the screen side's window
// classes, read from the classes themselves: each class's rows (event type,
// first and last id) in table order, the table it chains to, and one
// handler for every row of a mouse group; a class without a table of its own
// answers with its base's. Then the keys typed on the native controls, which
// their tables hand to the character window.
#include <ostream>
#include <string>
#include <vector>

#include <cstring>

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/notebook.h>

#include "core/countedtext.h"
#include "files/ufcb.h"
#include "gui/toolkit/baseframe.h"
#include "gui/windows/buttonrow.h"
#include "gui/controls/checkcontrols.h"
#include "gui/windows/controlfactory.h"
#include "gui/controls/combobox.h"
#include "gui/controls/imagecontrol.h"
#include "gui/models/keyqueue.h"
#include "gui/controls/linedraw.h"
#include "gui/windows/mainframe.h"
#include "gui/controls/screencontrol.h"
#include "gui/windows/screenwindow.h"
#include "gui/windows/sizerwindow.h"
#include "gui/windows/statusbar.h"
#include "gui/controls/textcontrols.h"
#include "gui/windows/textwin.h"
#include "gui/controls/toolbar.h"
#include "fieldwindow.h"
#include "guiframe.h"
#include "screen/controltypes.h"

namespace {

// The class's static table, reached from a class derived from it (the
// table is protected).
template <class T>
struct TableOf : T {
    static const wxEventTable* get() { return &T::sm_eventTable; }
};

struct Row {
    wxEventType type;
    int first = wxID_ANY;
    int last = wxID_ANY;
};

// A run of rows; the rows of a shared group are served by one handler.
struct Group {
    std::vector<Row> rows;
    bool shared = false;
};

using Rows = std::vector<Group>;

Group one(wxEventType type, int first = wxID_ANY, int last = wxID_ANY)
{
    return Group{{Row{type, first, last}}};
}

// Key-down, key-up and character events, a handler each.
Group keys()
{
    return Group{{{wxEVT_KEY_DOWN}, {wxEVT_KEY_UP}, {wxEVT_CHAR}}};
}

// Every mouse event: the three buttons down, up and double-clicked, motion,
// leaving and entering, the wheel, and the events the toolkit adds to the
// set (the two extra buttons and the magnifying gesture).
Group mouse()
{
    return Group{{{wxEVT_LEFT_DOWN},        {wxEVT_LEFT_UP},          {wxEVT_LEFT_DCLICK},
                  {wxEVT_MIDDLE_DOWN},      {wxEVT_MIDDLE_UP},        {wxEVT_MIDDLE_DCLICK},
                  {wxEVT_RIGHT_DOWN},       {wxEVT_RIGHT_UP},         {wxEVT_RIGHT_DCLICK},
                  {wxEVT_AUX1_DOWN},        {wxEVT_AUX1_UP},          {wxEVT_AUX1_DCLICK},
                  {wxEVT_AUX2_DOWN},        {wxEVT_AUX2_UP},          {wxEVT_AUX2_DCLICK},
                  {wxEVT_MOTION},           {wxEVT_LEAVE_WINDOW},     {wxEVT_ENTER_WINDOW},
                  {wxEVT_MOUSEWHEEL},       {wxEVT_MAGNIFY}},
                 true};
}

struct TableCase {
    std::string name;
    const wxEventTable* table;
    const wxEventTable* base;
    Rows rows;
};

std::ostream& operator<<(std::ostream& out, const TableCase& c)
{
    return out << c.name;
}

std::vector<TableCase> tableCases()
{
    const Group paint = one(wxEVT_PAINT), erase = one(wxEVT_ERASE_BACKGROUND), size = one(wxEVT_SIZE);
    const wxEventTable* baseWindow = TableOf<BaseWindow>::get();
    const wxEventTable* clearBaseWindow = TableOf<ClearBaseWindow>::get();
    const wxEventTable* baseFrame = TableOf<BaseFrame>::get();
    return {
        {"BaseWindow", baseWindow, TableOf<wxWindow>::get(), {}},
        {"ClearBaseWindow", clearBaseWindow, baseWindow, {paint, erase}},
        {"ScrollBaseWindow", TableOf<ScrollBaseWindow>::get(), TableOf<wxScrolledWindow>::get(), {}},
        {"ClearScrollBaseWindow", TableOf<ClearScrollBaseWindow>::get(), TableOf<ScrollBaseWindow>::get(),
         {paint, erase}},
        {"BaseFrame",
         baseFrame,
         TableOf<wxFrame>::get(),
         {one(wxEVT_MENU, ID_ACCEL_F10), one(wxEVT_MENU, ID_ACCEL_SHIFT_F10), one(wxEVT_MENU, ID_ACCEL_CTRL_F10),
          one(wxEVT_MENU, ID_ACCEL_ALT_F4), one(wxEVT_CLOSE_WINDOW), size, one(wxEVT_SET_FOCUS), one(wxEVT_ACTIVATE), paint, erase}},
        {"WinTerm",
         TableOf<WinTerm>::get(),
         baseFrame,
         {one(wxEVT_MENU, 5999), one(wxEVT_MENU, 6014, 11014)}},
        {"CommandConsole", TableOf<CommandConsole>::get(), baseFrame, {one(wxEVT_MENU, 6000)}},
        {"ButtonRowButton", TableOf<ButtonRowButton>::get(), TableOf<wxButton>::get(), {one(wxEVT_BUTTON)}},
        {"StatusBarControl", TableOf<StatusBarControl>::get(), TableOf<wxStatusBar>::get(), {size}},
        // Outside a SizerWindow (a frame of its own) the character window
        // measures its cells itself when its size changes.
        {"TextWin", TableOf<TextWin>::get(), clearBaseWindow, {keys(), mouse(), paint, size}},
        {"zvNativeTextControl",
         TableOf<zvNativeTextControl>::get(),
         TableOf<wxTextCtrl>::get(),
         {keys(), mouse(), one(wxEVT_KILL_FOCUS)}},
        {"zvNativeButton", TableOf<zvNativeButton>::get(), TableOf<wxButton>::get(), {keys(), one(wxEVT_BUTTON)}},
        {"zvNativeLabel", TableOf<zvNativeLabel>::get(), baseWindow, {keys(), mouse(), paint, erase}},
        {"zvNativeComboCharControl",
         TableOf<zvNativeComboCharControl>::get(),
         baseWindow,
         {keys(), mouse(), paint, erase}},
        // GTK reports the item chosen from the open list only after the list
        // has closed: the combo box follows the list's opening and closing.
        {"zvNativeComboBoxControl",
         TableOf<zvNativeComboBoxControl>::get(),
         TableOf<wxComboBox>::get(),
         {keys(), mouse(), one(wxEVT_COMBOBOX), one(wxEVT_SET_FOCUS), one(wxEVT_COMBOBOX_DROPDOWN),
          one(wxEVT_COMBOBOX_CLOSEUP)}},
        {"zvNativeCheckBoxControl",
         TableOf<zvNativeCheckBoxControl>::get(),
         TableOf<wxCheckBox>::get(),
         {keys(), mouse(), one(wxEVT_CHECKBOX)}},
        {"zvNativeRadioButtonControl",
         TableOf<zvNativeRadioButtonControl>::get(),
         TableOf<wxRadioButton>::get(),
         {keys(), mouse(), one(wxEVT_RADIOBUTTON)}},
        {"zvNativeLineDrawControl",
         TableOf<zvNativeLineDrawControl>::get(),
         baseWindow,
         {paint, erase, keys(), mouse()}},
        {"zvNativeImage", TableOf<zvNativeImage>::get(), baseWindow, {keys(), mouse(), paint, erase}},
        {"ScreenWindow", TableOf<ScreenWindow>::get(), baseWindow, {keys(), mouse(), paint, erase}},
        {"TabContainerWindow",
         TableOf<TabContainerWindow>::get(),
         clearBaseWindow,
         {keys(), mouse(), one(wxEVT_NOTEBOOK_PAGE_CHANGED)}},
        {"zvEventNotebook", TableOf<zvEventNotebook>::get(), TableOf<wxNotebook>::get(), {keys()}},
        {"zvStaticBox", TableOf<zvStaticBox>::get(), TableOf<wxStaticBox>::get(), {keys(), mouse()}},
        // The text sizer computes the cells' pixel size from its own size.
        {"SizerWindow", TableOf<SizerWindow>::get(), TableOf<wxScrolledWindow>::get(), {size}},
    };
}

class EventTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(EventTables, HoldExactlyTheirRowsInOrderChainedToTheirBase)
{
    const TableCase& c = GetParam();
    ASSERT_NE(c.table, nullptr);
    EXPECT_EQ(c.table->baseTable, c.base);
    std::vector<Row> expected;
    for (const Group& group : c.rows)
        expected.insert(expected.end(), group.rows.begin(), group.rows.end());
    std::vector<Row> actual;
    const wxEventTableEntry* entries = c.table->entries;
    for (; entries->m_fn; entries++)
        actual.push_back(Row{entries->m_eventType, entries->m_id, entries->m_lastId});
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(actual[i].type, expected[i].type) << "row " << i;
        EXPECT_EQ(actual[i].first, expected[i].first) << "row " << i;
        EXPECT_EQ(actual[i].last, expected[i].last) << "row " << i;
    }
    // One handler serves every row of a mouse group.
    size_t at = 0;
    for (const Group& group : c.rows) {
        for (size_t i = 1; group.shared && i < group.rows.size(); i++)
            EXPECT_TRUE(c.table->entries[at + i].m_fn->GetEvtMethod() == c.table->entries[at].m_fn->GetEvtMethod())
                << "row " << at + i;
        at += group.rows.size();
    }
}

INSTANTIATE_TEST_SUITE_P(WindowClasses, EventTables, ::testing::ValuesIn(tableCases()),
                         [](const ::testing::TestParamInfo<TableCase>& info) { return info.param.name; });

// Classes that answer with another class's table: no table of their own.
TEST(EventTablesShared, ClassesWithoutATableAnswerWithTheirBasesTable)
{
    EXPECT_EQ(TableOf<ButtonRowWindow>::get(), TableOf<BaseWindow>::get());
    EXPECT_EQ(TableOf<TabContainerPage>::get(), TableOf<BaseWindow>::get());
    EXPECT_EQ(TableOf<zvNativeToolBar>::get(), TableOf<BaseWindow>::get());
}

// ---- keys typed on the controls ------------------------------------------------------------

// The keys a control's table hands to the character window reach the queue
// exactly as the same events typed in the character window.
class WxControlKeys : public GuiFrameSuite {
protected:
    void SetUp() override
    {
        ASSERT_NE(openFieldWindow(unit, 8, RowCol(0, 0), 12, 50), nullptr);
        terminalKeys.clear();
    }
    void TearDown() override { closeFieldWindow(unit); }
    wxWindow* show(int type, int row)
    {
        cfld block = fieldOnCells(type, row, 2, 10);
        EXPECT_EQ(createScreenControl(&unit, &block, &block, false), 0);
        memcpy(block.fieldData->data + 2, "Total", 5);
        setCountedLength(block.fieldData->data, 5);
        layoutFieldControls(&unit, &block, &block, false, 0);
        processEventsUntilIdle();
        return block.fieldData->nativeControl ? block.fieldData->nativeControl->asWindow() : nullptr;
    }
    // What the events sent to the window queue.
    static std::vector<int32_t> typed(wxWindow* window)
    {
        struct Key {
            wxEventType type;
            int code;
            bool control, shift;
        };
        static const Key keys[] = {
            {wxEVT_KEY_DOWN, WXK_F5, false, false},     {wxEVT_KEY_UP, WXK_F5, false, false},
            {wxEVT_KEY_DOWN, 'A', false, false},         {wxEVT_CHAR, 'a', false, false},
            {wxEVT_KEY_DOWN, WXK_UP, false, true},       {wxEVT_KEY_DOWN, WXK_LEFT, true, false},
            {wxEVT_KEY_DOWN, WXK_PAGEDOWN, false, false}, {wxEVT_KEY_DOWN, WXK_RETURN, false, false},
            {wxEVT_CHAR, 13, false, false},              {wxEVT_KEY_DOWN, WXK_F3, false, true},
        };
        for (const Key& key : keys) {
            wxKeyEvent event(key.type);
            event.SetEventObject(window);
            event.m_keyCode = key.code;
            event.m_uniChar = key.code < 256 ? key.code : 0;
            event.SetControlDown(key.control);
            event.SetShiftDown(key.shift);
            window->GetEventHandler()->ProcessEvent(event);
        }
        std::vector<int32_t> queued;
        for (int32_t code; (code = popKey()) != -1;)
            queued.push_back(code);
        return queued;
    }

    ufcb unit;
};

TEST_F(WxControlKeys, KeysOnEveryKindOfControlReachTheQueueAsOnTheCharacterWindow)
{
    const std::vector<int32_t> expected = typed(textWin);
    ASSERT_FALSE(expected.empty());
    int row = 0;
    for (int type : {CONTROL_LABEL, CONTROL_CHECK_BOX, CONTROL_RADIO, CONTROL_PRINT_TEXT, CONTROL_INPUT_TEXT,
                     CONTROL_BUTTON, CONTROL_COMBO_BUTTON}) {
        wxWindow* window = show(type, row++);
        ASSERT_NE(window, nullptr) << type;
        EXPECT_EQ(typed(window), expected) << type;
    }
}

}  // namespace
