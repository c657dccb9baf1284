// combobox_test.cpp - the combo box of a COMBO field on a real window: its
// list filled from arrays with "=", "+" and "-", the edit part shown from
// and stored into the field's variable, a chosen item in the edit part's
// block, and the keys its choices, arrows and focus give.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "core/countedtext.h"
#include "core/dictentry.h"
#include "files/ufcb.h"
#include "gui/controls/combobox.h"
#include "gui/windows/controlfactory.h"
#include "gui/models/fieldspec.h"
#include "gui/controls/fieldvalues.h"
#include "gui/models/keyqueue.h"
#include "gui/controls/multidata.h"
#include "gui/controls/screencontrol.h"
#include "gui/windows/screenwindow.h"
#include "../fieldwindow.h"
#include "../guiframe.h"
#include "link/remote.h"
#include "screen/controltypes.h"
#include "../multivalues.h"

namespace {

std::vector<std::string> itemsOf(const wxComboBox* box)
{
    std::vector<std::string> items;
    for (unsigned int i = 0; i < box->GetCount(); i++)
        items.push_back(box->GetString(i).ToStdString());
    return items;
}

class WxComboBox : public GuiFrameSuite {
protected:
    void SetUp() override
    {
        ASSERT_NE(openFieldWindow(unit, 7, RowCol(0, 0), 12, 60), nullptr);
        terminalKeys.clear();
        field = fieldOnCells(CONTROL_COMBO_BOX, 2, 4, 8);
        field.formatLetter = 'X';
        field.formatFlags = FORMAT_COMBO_BOX;
        ASSERT_EQ(createScreenControl(&unit, &field, &field, false), 0);
        layoutFieldControls(&unit, &field, &field, false, 0);
        processEventsUntilIdle();
        box = dynamic_cast<zvNativeComboBoxControl*>(field.fieldData->nativeControl);
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override
    {
        closeFieldWindow(unit);
        EXPECT_EQ(linkedControlCount, 0);
        EXPECT_EQ(mainControlContainer()->areaCount(), 0);
    }
    // The arrays go to the list with the operation's flag.
    int fill(std::vector<Operand> words, uint32_t operationFlag)
    {
        field.listOperation = LIST_OPERATION_SET;
        field.fieldFlags = (field.fieldFlags & ~(FIELD_ADD_VALUES | FIELD_PREPEND_VALUES)) | operationFlag;
        field.firstArgument = words.data();
        field.valueCount = static_cast<int32_t>(words.size());
        return fieldPrintLeadingAttribute(&unit, &field);
    }
    static std::vector<int32_t> queued()
    {
        std::vector<int32_t> keys;
        for (int32_t key; (key = popKey()) != -1;)
            keys.push_back(key);
        return keys;
    }
    void choose(int item)
    {
        box->SetSelection(item);
        wxCommandEvent event(wxEVT_COMBOBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(item);
        box->GetEventHandler()->ProcessEvent(event);
    }
    void send(wxEventType type)
    {
        wxCommandEvent event(type, box->GetId());
        event.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(event);
    }
    void keyDown(int code, bool alt = false)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.SetEventObject(box);
        event.m_keyCode = code;
        event.SetAltDown(alt);
        box->GetEventHandler()->ProcessEvent(event);
    }
    std::string editText()
    {
        const ScreenControl* holder = box->editBlock().fieldData;
        return std::string(reinterpret_cast<const char*>(holder->dataBytes()), holder->dataLength());
    }

    DefaultFieldSettings settings;
    ufcb unit;
    cfld field;
    zvNativeComboBoxControl* box = nullptr;
};

TEST_F(WxComboBox, SitsOnItsCellsAndTakesItsListByReplacingAppendingAndPrepending)
{
    EXPECT_EQ(box->GetName(), "comboBox");
    EXPECT_EQ(field.fieldData->width, 10);
    TestArray three = TestArray::strings({"red", "green", "blue"}, 8);
    box->ChangeValue("shown");
    EXPECT_EQ(fill({three.operand()}, 0), 0);
    EXPECT_EQ(itemsOf(box), (std::vector<std::string>{"red", "green", "blue"}));
    EXPECT_EQ(box->GetValue(), "shown");

    TestArray two = TestArray::strings({"x", "y"}, 8);
    EXPECT_EQ(fill({two.operand()}, FIELD_ADD_VALUES), 0);
    EXPECT_EQ(itemsOf(box), (std::vector<std::string>{"red", "green", "blue", "x", "y"}));
    TestArray front = TestArray::strings({"a", "b"}, 8);
    EXPECT_EQ(fill({front.operand()}, FIELD_PREPEND_VALUES), 0);
    EXPECT_EQ(itemsOf(box), (std::vector<std::string>{"a", "b", "red", "green", "blue", "x", "y"}));

    // Numbers show as a G field of the combo's length shows them.
    TestArray numbers = TestArray::numbers({7, 2.5});
    EXPECT_EQ(fill({numbers.operand()}, 0), 0);
    ASSERT_EQ(box->GetCount(), 2u);
    EXPECT_EQ(wxString(box->GetString(0)).Trim(false), "7");
    EXPECT_EQ(wxString(box->GetString(1)).Trim(false), "3");
}

TEST_F(WxComboBox, AChosenItemIsTheEditPartsTextCutOrPaddedToTheField)
{
    TestArray items = TestArray::strings({"ab"}, 12);
    ASSERT_EQ(fill({items.operand()}, 0), 0);
    // A value longer than the field's data does not fit its list ...
    TestArray tooLong = TestArray::strings({"a long item"}, 12);
    EXPECT_EQ(fill({tooLong.operand()}, FIELD_ADD_VALUES), 58);
    // ... but a choice of one (the toolkit's own list) is cut to the field.
    box->Insert("a long item", 0);
    choose(0);
    EXPECT_EQ(editText(), "a long i");
    EXPECT_TRUE(box->editBlock().fieldFlags & FIELD_CHANGED);
    EXPECT_EQ(queued(), std::vector<int32_t>{0xD000});
    // The edit part shows the field's text, not the longer item.
    EXPECT_EQ(box->GetValue(), "a long i");
    // A shorter item is padded with blanks to the field's length.
    choose(1);
    EXPECT_EQ(editText(), "ab      ");
    EXPECT_EQ(queued(), std::vector<int32_t>{0xD000});
    // The field's own function key is what a choice gives.
    field.fieldData->setKeyCode(0x0600);
    choose(0);
    EXPECT_EQ(queued(), std::vector<int32_t>{0x0600});
    // Without input a choice is undone.
    box->disableInput();
    choose(1);
    EXPECT_EQ(box->GetValue(), "a long i");
    EXPECT_EQ(editText(), "a long i");
    EXPECT_TRUE(queued().empty());
}

TEST_F(WxComboBox, ArrowsMoveTheOpenListAndFocusByTheUserGivesItsKey)
{
    TestArray items = TestArray::strings({"one", "two"}, 8);
    ASSERT_EQ(fill({items.operand()}, 0), 0);
    keyDown(WXK_DOWN);
    keyDown(WXK_UP);
    EXPECT_EQ(queued(), (std::vector<int32_t>{10, 11}));
    EXPECT_TRUE(box->takesUserChoice());
    send(wxEVT_COMBOBOX_DROPDOWN);
    EXPECT_TRUE(box->isListShown());
    keyDown(WXK_DOWN);
    EXPECT_FALSE(box->takesUserChoice());
    choose(1);
    EXPECT_EQ(editText(), "two     ");
    EXPECT_TRUE(queued().empty());
    send(wxEVT_COMBOBOX_CLOSEUP);
    keyDown(WXK_DOWN, true);
    EXPECT_TRUE(queued().empty());
    // Without input the arrows are the character window's, and the list
    // GTK's arrow button opens closes again at once.
    box->disableInput();
    keyDown(WXK_DOWN, true);
    EXPECT_EQ(queued(), std::vector<int32_t>{10});
    box->Popup();
    processEventsUntilIdle();
    gboolean shown = TRUE;
    g_object_get(G_OBJECT(box->GetHandle()), "popup-shown", &shown, nullptr);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(box->isListShown());
    EXPECT_TRUE(queued().empty());

    // The focus GTK gives the box of its own accord (a tab page turned to
    // brings back the child that had it) is no key of the user's; the
    // focus a press of the mouse on the box brings is.
    wxFocusEvent focus(wxEVT_SET_FOCUS, box->GetId());
    focus.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(focus);
    EXPECT_TRUE(queued().empty());
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(press);
    queued();
    box->GetEventHandler()->ProcessEvent(focus);
    EXPECT_EQ(queued(), std::vector<int32_t>{0xD100});
    box->GetEventHandler()->ProcessEvent(press);
    queued();
    focusReturning = true;
    box->GetEventHandler()->ProcessEvent(focus);
    focusReturning = false;
    EXPECT_TRUE(queued().empty());
}

TEST_F(WxComboBox, TheEditPartShowsAndStoresTheFieldsVariable)
{
    uint8_t variable[2 + 8] = {};
    cStringToCounted("start", variable);
    field.value = variable;
    field.stringCapacity = 8;
    ASSERT_EQ(fieldPrintValues(&unit, &field, FIELDS_PRINT), 0);
    EXPECT_EQ(box->GetValue().Trim(), "start");
    ASSERT_EQ(fieldPrepareInput(&unit, &field), 0);
    cfld* edited = nullptr;
    ASSERT_EQ(fieldInputBlock(&unit, &field, &edited), 0);
    ASSERT_EQ(edited, &box->editBlock());
    EXPECT_EQ(edited->fieldData->nativeControl, box);
    // The editor's text, as a choice leaves it.
    TestArray items = TestArray::strings({"chosen"}, 8);
    ASSERT_EQ(fill({items.operand()}, FIELD_ADD_VALUES), 0);
    choose(0);
    fieldCopyChangedFlag(&field, edited);
    EXPECT_TRUE(field.fieldFlags & FIELD_CHANGED);
    ASSERT_EQ(fieldInputValues(&unit, &field), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(variable) + 2, countedLength(variable)).substr(0, 6), "chosen");
}

}  // namespace
