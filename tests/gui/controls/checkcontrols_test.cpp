// checkcontrols_test.cpp - check boxes and radio buttons of fields on a real
// window: what their data shows, what a click or Space writes back into the
// data and queues, radio groups by window and group number, and the keys
// the field editor asks them about.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/countedtext.h"
#include "files/ufcb.h"
#include "gui/controls/checkcontrols.h"
#include "gui/windows/controlfactory.h"
#include "gui/models/fieldspec.h"
#include "gui/models/keyqueue.h"
#include "gui/controls/nativecontrol.h"
#include "gui/controls/screencontrol.h"
#include "gui/windows/screenwindow.h"
#include "../fieldwindow.h"
#include "../guiframe.h"
#include "../pumpedtool.h"
#include "link/remote.h"
#include "screen/controltypes.h"
#include "support/privatedisplay.h"
#include "support/testsupport.h"

namespace {

std::string dataOf(const ScreenControl* control)
{
    return std::string(reinterpret_cast<const char*>(control->dataBytes()), control->dataLength());
}

class WxCheckControls : public GuiFrameSuite {
protected:
    void SetUp() override
    {
        ASSERT_NE(openFieldWindow(unit, 5, RowCol(1, 1), 12, 50), nullptr);
        terminalKeys.clear();
    }
    void TearDown() override
    {
        closeFieldWindow(unit);
        EXPECT_EQ(linkedControlCount, 0);
        EXPECT_EQ(mainControlContainer()->areaCount(), 0);
    }
    // A field of the kind whose data is the text, in a group, shown.
    ScreenControl* show(int type, int row, const std::string& text, int capacity, int group = -1, int key = 0)
    {
        cfld block = fieldOnCells(type, row, 2, 12, key);
        block.datalen = capacity;
        block.startCursorPos = group;
        EXPECT_EQ(createScreenControl(&unit, &block, &block, false), 0);
        ScreenControl* control = block.fieldData;
        memcpy(control->data + 2, text.data(), text.size());
        setCountedLength(control->data, static_cast<int>(text.size()));
        layoutFieldControls(&unit, &block, &block, false, 0);
        processEventsUntilIdle();
        return block.fieldData;
    }
    static std::vector<int32_t> queued()
    {
        std::vector<int32_t> keys;
        for (int32_t key; (key = popKey()) != -1;)
            keys.push_back(key);
        return keys;
    }
    // What the toolkit reports when the user clicks the control.
    static void click(wxWindow* window, wxEventType type, bool value)
    {
        if (auto* box = dynamic_cast<wxCheckBox*>(window))
            box->SetValue(value);
        else if (auto* radio = dynamic_cast<wxRadioButton*>(window))
            radio->SetValue(value);
        wxCommandEvent event(type, window->GetId());
        event.SetEventObject(window);
        event.SetInt(value);
        window->GetEventHandler()->ProcessEvent(event);
    }
    static void mouse(wxWindow* window, wxEventType type)
    {
        wxMouseEvent event(type);
        event.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(event);
    }
    static void keyUp(wxWindow* window, int code)
    {
        wxKeyEvent event(wxEVT_KEY_UP);
        event.SetEventObject(window);
        event.m_keyCode = code;
        window->GetEventHandler()->ProcessEvent(event);
    }
    // The field editor reading a queued blank while the input is at the
    // control: the exit the field ends with, or -1 when it ends nothing.
    int32_t readSpace(ScreenControl* control)
    {
        cfld block;
        block.fieldData = control;
        int32_t exit = 0;
        return translateFieldKey(&unit, &block, ' ', &exit) == 2 ? exit : -1;
    }

    ufcb unit;
};

TEST_F(WxCheckControls, ACaretShowsACheckedBoxAndAClickWritesTheStateBackAndQueuesAKey)
{
    ScreenControl* control = show(CONTROL_CHECK_BOX, 1, "^Yes", 4);
    auto* box = dynamic_cast<zvNativeCheckBoxControl*>(control->nativeControl);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetParent(), liveScreenWindow(unit.ufscreenWindow)->controlParent());
    EXPECT_EQ(box->GetName(), "check");
    EXPECT_TRUE(box->GetValue());
    EXPECT_EQ(box->GetLabelText(), "Yes");
    click(box, wxEVT_CHECKBOX, false);
    EXPECT_EQ(dataOf(control), "Yes");
    EXPECT_EQ(control->dataBytes()[3], ' ');
    EXPECT_EQ(queued(), std::vector<int32_t>{0xCD00});
    click(box, wxEVT_CHECKBOX, true);
    EXPECT_EQ(dataOf(control), "^Yes");
    EXPECT_EQ(queued(), std::vector<int32_t>{0xCD00});

    // The field's own function key, not a raw key code, is what a click gives.
    const struct { int32_t key, queued; } keys[] = {{0x0500, 0x0500}, {13, 0xCD00}};
    for (const auto& k : keys) {
        control->setKeyCode(k.key);
        click(box, wxEVT_CHECKBOX, false);
        EXPECT_EQ(queued(), std::vector<int32_t>{k.queued}) << k.key;
    }

    // Space toggles it as a click does when the editor reads the blank from
    // the queue, and the field ends with the click's key; its release on
    // the box does nothing.
    control->setKeyCode(0);
    keyUp(box, WXK_SPACE);
    EXPECT_FALSE(box->GetValue());
    EXPECT_EQ(readSpace(control), 205);
    EXPECT_TRUE(box->GetValue());
    EXPECT_EQ(dataOf(control), "^Yes");
    EXPECT_EQ(terminalKeys.lastKeyRecord.control, box);
    control->setKeyCode(0x0500);
    EXPECT_EQ(readSpace(control), 5);
    EXPECT_FALSE(box->GetValue());
    EXPECT_EQ(dataOf(control), "Yes");
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(readSpace(control), 5);
    control->setKeyCode(0);

    // A box made again from the data shows the same state.
    control->hideFieldControl();
    control->showControl(&unit);
    control->showFieldData(&unit);
    auto* again = dynamic_cast<zvNativeCheckBoxControl*>(control->nativeControl);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->GetValue());
}

TEST_F(WxCheckControls, CheckedTextOfTheData)
{
    const struct { const char* data; int capacity; bool checked; const char* after; } cases[] = {
        {"^Yes", 4, false, "Yes"},
        {"Yes", 4, true, "^Yes"},
        {"Full", 4, true, "^Ful"},      // at its capacity: the last character goes
        {"^No", 3, true, "^No"},        // already so: unchanged
        {"No", 3, false, "No"},
        {"", 3, true, "^"},
        {"^", 3, false, ""},
    };
    for (const auto& c : cases) {
        auto* control = new LinkedScreenControl(nullptr, 5, 0, 0, 4, 1, 4, c.capacity, 0, CONTROL_PLAIN, nullptr,
                                                true, ALIGN_LEFT, -1, false);
        memcpy(control->data + 2, c.data, strlen(c.data));
        setCountedLength(control->data, static_cast<int32_t>(strlen(c.data)));
        setCheckedText(control, c.checked);
        EXPECT_EQ(dataOf(control), c.after) << c.data << " " << c.checked;
        // Every byte past the length is a blank.
        for (int32_t i = control->dataLength(); i < c.capacity; i++)
            EXPECT_EQ(control->dataBytes()[i], ' ') << c.data;
        control->destroy();
    }
}

TEST_F(WxCheckControls, ABoxWithoutInputKeepsItsStateAndGivesTheCharacterWindowsClick)
{
    ScreenControl* control = show(CONTROL_CHECK_BOX, 2, "Off", 6);
    auto* box = dynamic_cast<zvNativeCheckBoxControl*>(control->nativeControl);
    ASSERT_NE(box, nullptr);
    box->disableInput();
    mouse(box, wxEVT_LEFT_DOWN);
    keyUp(box, WXK_SPACE);
    EXPECT_EQ(readSpace(control), -1);
    EXPECT_FALSE(box->GetValue());
    EXPECT_EQ(dataOf(control), "Off");
    EXPECT_EQ(queued(), std::vector<int32_t>{0xB000});
}

TEST_F(WxCheckControls, ARadioGroupKeepsOneChoicePerWindowAndGroupNumber)
{
    ScreenControl* first = show(CONTROL_RADIO, 1, "^One", 8, 1);
    ScreenControl* second = show(CONTROL_RADIO, 2, "Two", 8, 1);
    ScreenControl* other = show(CONTROL_RADIO, 3, "^Other", 8, 2);
    auto* one = dynamic_cast<zvNativeRadioButtonControl*>(first->nativeControl);
    auto* two = dynamic_cast<zvNativeRadioButtonControl*>(second->nativeControl);
    auto* three = dynamic_cast<zvNativeRadioButtonControl*>(other->nativeControl);
    ASSERT_TRUE(one && two && three);
    EXPECT_EQ(one->GetName(), "radioButton");
    EXPECT_TRUE(one->isSelected() && one->GetValue());
    EXPECT_FALSE(two->isSelected() || two->GetValue());
    EXPECT_TRUE(three->isSelected() && three->GetValue());
    EXPECT_EQ(findCheckedRadio(5, 1), first);

    click(two, wxEVT_RADIOBUTTON, true);
    EXPECT_EQ(dataOf(second), "^Two");
    EXPECT_EQ(dataOf(first), "One");
    EXPECT_FALSE(one->isSelected() || one->GetValue());
    EXPECT_TRUE(two->isSelected() && two->GetValue());
    EXPECT_EQ(findCheckedRadio(5, 1), second);
    // Another group number is another group.
    EXPECT_TRUE(three->isSelected() && three->GetValue());
    EXPECT_EQ(dataOf(other), "^Other");
    EXPECT_EQ(queued(), std::vector<int32_t>{0xCD00});

    // Space read from the queue chooses the first again; a selected button
    // stays as it is and ends nothing; a release does nothing.
    keyUp(two, WXK_SPACE);
    EXPECT_EQ(readSpace(first), 205);
    EXPECT_EQ(readSpace(first), -1);
    EXPECT_EQ(dataOf(first), "^One");
    EXPECT_EQ(dataOf(second), "Two");
    EXPECT_TRUE(one->isSelected() && one->GetValue());
    EXPECT_FALSE(two->isSelected() || two->GetValue());
    EXPECT_TRUE(queued().empty());

    // The program giving the focus back: the toolkit's selection is undone
    // and nothing is written or queued.
    focusReturning = true;
    click(two, wxEVT_RADIOBUTTON, true);
    focusReturning = false;
    EXPECT_FALSE(two->GetValue());
    EXPECT_TRUE(one->GetValue());
    EXPECT_EQ(dataOf(second), "Two");
    EXPECT_TRUE(queued().empty());

    // The program's own data chooses too.
    second->nativeControl->setValue("^Two", 4);
    EXPECT_TRUE(two->GetValue());
    EXPECT_FALSE(one->GetValue());
    EXPECT_EQ(dataOf(first), "One");
}

TEST_F(WxCheckControls, TheEditorsKeysOnACheckBox)
{
    ScreenControl* control = show(CONTROL_CHECK_BOX, 1, "A & B", 8);
    zvNativeControl* box = control->nativeControl;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(dynamic_cast<wxCheckBox*>(box->asWindow())->GetLabelText(), "A & B");
    const struct { int32_t key; int result; int32_t exit; } cases[] = {
        {13, 0, 0}, {0x6300, 0, 0}, {2, 0, 0}, {-1, 0, 0},
        {'x', 1, 0}, {' ', 2, 205},
        {8, 2, 103}, {14, 2, 103}, {9, 2, 110}, {7, 2, 111}, {10, 2, 104}, {21, 2, 104}, {11, 2, 102},
        {12, 2, 116}, {5, 2, 113}, {23, 2, 112}, {18, 2, 105}, {20, 2, 106}, {0x7500, 2, 117},
        {0x7600, 2, 118}, {0x7C00, 2, 124}, {0xB000, 2, 200}, {0xB100, 2, 201}, {0xCD00, 2, 205},
        {0x0500, 2, 5},
    };
    for (const auto& c : cases) {
        int32_t exit = 0;
        cfld block;
        block.fieldData = control;
        EXPECT_EQ(translateFieldKey(&unit, &block, c.key, &exit), c.result) << c.key;
        if (c.result == 2) {
            EXPECT_EQ(exit, c.exit) << c.key;
        }
    }
}

// Clicks and keys through the X server: they need the keyboard focus, so
// the suite runs in a process of its own on an X server of its own.
class WxCheckClicksFreshProcess : public WxCheckControls {
protected:
    static void SetUpTestSuite()
    {
        if (getenv("ZV_CHECK_CLICKS"))
            GuiFrameSuite::SetUpTestSuite();
    }
    void SetUp() override
    {
        if (!getenv("ZV_CHECK_CLICKS"))
            GTEST_SKIP() << "started on its own display by CheckControlClicks";
        WxCheckControls::SetUp();
    }
    void TearDown() override
    {
        if (!getenv("ZV_CHECK_CLICKS"))
            return;
        if (HasFailure())
            keepScreenshot(::testing::UnitTest::GetInstance()->current_test_info()->name());
        WxCheckControls::TearDown();
    }
    static bool clickOn(ScreenControl* control)
    {
        wxWindow* window = control->nativeControl->asWindow();
        const wxPoint at = window->ClientToScreen(wxPoint(8, window->GetSize().y / 2));
        return runPumping({"/usr/bin/xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"});
    }
    static bool type(const char* key) { return runPumping({"/usr/bin/xdotool", "key", "--clearmodifiers", key}); }
};

TEST_F(WxCheckClicksFreshProcess, ClicksAndSpaceToggleACheckBoxAndLettersDoNothing)
{
    ScreenControl* control = show(CONTROL_CHECK_BOX, 2, "Paid", 6, -1, 0x0700);
    auto* box = dynamic_cast<zvNativeCheckBoxControl*>(control->nativeControl);
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(clickOn(control));
    EXPECT_TRUE(box->GetValue());
    EXPECT_EQ(dataOf(control), "^Paid");
    EXPECT_EQ(queued(), std::vector<int32_t>{0x0700});
    ASSERT_TRUE(takeFocus(box));
    ASSERT_TRUE(type("space"));
    // The blank waits in the queue; the editor reading it toggles the box.
    EXPECT_TRUE(box->GetValue());
    EXPECT_EQ(queued(), std::vector<int32_t>{' '});
    EXPECT_EQ(readSpace(control), 7);
    EXPECT_FALSE(box->GetValue());
    EXPECT_EQ(dataOf(control), "Paid");
    ASSERT_TRUE(type("x"));
    EXPECT_FALSE(box->GetValue());
    EXPECT_EQ(queued(), std::vector<int32_t>{'x'});
}

TEST_F(WxCheckClicksFreshProcess, AClickOrSpaceOnARadioButtonClearsTheOtherOfItsGroup)
{
    ScreenControl* first = show(CONTROL_RADIO, 1, "^Cash", 8, 3);
    ScreenControl* second = show(CONTROL_RADIO, 2, "Card", 8, 3);
    auto* one = dynamic_cast<wxRadioButton*>(first->nativeControl->asWindow());
    auto* two = dynamic_cast<wxRadioButton*>(second->nativeControl->asWindow());
    ASSERT_TRUE(one && two);
    ASSERT_TRUE(clickOn(second));
    EXPECT_TRUE(two->GetValue());
    EXPECT_FALSE(one->GetValue());
    EXPECT_EQ(dataOf(second), "^Card");
    EXPECT_EQ(dataOf(first), "Cash");
    EXPECT_EQ(queued(), std::vector<int32_t>{0xCD00});
    // A click on the chosen one (not so soon that it makes a double click)
    // chooses nothing.
    for (int i = 0; i < 40; i++) {
        processEventsUntilIdle();
        usleep(20000);
    }
    ASSERT_TRUE(clickOn(second));
    EXPECT_TRUE(two->GetValue());
    EXPECT_EQ(queued(), std::vector<int32_t>{});
    ASSERT_TRUE(takeFocus(one));
    ASSERT_TRUE(type("space"));
    EXPECT_EQ(queued(), std::vector<int32_t>{' '});
    EXPECT_EQ(readSpace(first), 205);
    EXPECT_TRUE(one->GetValue());
    EXPECT_FALSE(two->GetValue());
    EXPECT_EQ(dataOf(first), "^Cash");
    EXPECT_EQ(dataOf(second), "Card");
}

}  // namespace

TEST(CheckControlClicks, ReachTheControlsOnADisplayOfTheirOwn)
{
    PrivateDisplay display;
    ASSERT_FALSE(display.name.empty());
    runSuitesOn(display, "WxCheckClicksFreshProcess.*", "ZV_CHECK_CLICKS", 2);
}
