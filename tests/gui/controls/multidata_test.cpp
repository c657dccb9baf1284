// multidata_test.cpp - the stacked transfer of a field's arrays into a
// multi-data control and the cursor over one array: the order of the
// values, arrays of different lengths, an error part-way, numbers and
// strings as text and back.
#include <string>
#include <vector>
#include <wx/window.h>

#include <gtest/gtest.h>

#include "core/countedtext.h"
#include "files/ufcb.h"
#include "gui/models/fieldspec.h"
#include "gui/controls/multidata.h"
#include "gui/controls/screencontrol.h"
#include "gui/windows/screenwindow.h"
#include "../fieldwindow.h"
#include "../guiframe.h"
#include "link/fieldsconfig.h"
#include "link/remote.h"
#include "screen/controltypes.h"
#include "../multivalues.h"

namespace {

// Keeps what the transfer hands it.
class RecordingControl : public zvNativeMultiDataControl, public wxWindow {
public:
    RecordingControl(ControlHost* window, ScreenControl* control)
        : zvNativeMultiDataControl(window, control, false), wxWindow(window->controlParent(), wxID_ANY)
    {
    }
    int beginValues(ufcb*, cfld*, int32_t count, int32_t, int32_t) override
    {
        // The total number of values, counted over all the arrays together: two arrays of three
        // elements announce 6. The fields begun and ended start at -1, so a call that was never
        // made can be told from one with a count of 0.
        begun = count;
        return 0;
    }
    int putValue(ufcb*, cfld*, int32_t index, StackedDataInfo* value, int32_t, int32_t) override
    {
        // An error returns before the value is recorded, so values holds just what was accepted.
        // With failAt left at -1 no index of the transfer matches and each value is taken.
        if (index == failAt)
            return 58;
        values.push_back(std::to_string(index) + ":" + value->text());
        return 0;
    }
    int endValues(ufcb*, cfld*, int32_t count, int32_t, int32_t) override
    {
        ended = count;
        return 0;
    }
    int printLeadingAttribute(ufcb* unit, cfld* field) override
    {
        // The transfer calls back into beginValues, putValue and endValues of this same object, so
        // one call from the field fills the whole record.
        return transferStackedData(unit, field, field->listOperation, field->selectionMode);
    }
    int prepareInput(ufcb*, cfld*) override { return 0; }
    int inputLeadingAttribute(ufcb*, cfld*) override { return 0; }

    int32_t begun = -1, ended = -1, failAt = -1;
    std::vector<std::string> values;
};

// Sets up a list field whose native control is the recorder, put in by hand instead of through
// nativeControlFactory, so a transfer reaches the recorder directly.
class WxMultiData : public GuiFrameSuite {
protected:
    void SetUp() override
    {
        ScreenWindow* window = openFieldWindow(unit, 6, RowCol(0, 0), 10, 40);
        ASSERT_NE(window, nullptr);
        holder = new LinkedScreenControl(window, 6, 1, 1, 10, 3, 10, 10, 0, CONTROL_LIST, nullptr, false,
                                         ALIGN_LEFT, -1, false);
        control = new RecordingControl(window, holder);
        holder->nativeControl = control;
        holder->shown = true;
        field.fieldData = holder;
        field.listOperation = LIST_OPERATION_SET;
    }
    void TearDown() override
    {
        // The holder goes before its window closes, because the recorder is a child of that
        // window's control parent. The count of linked controls then shows that the holder left
        // the list.
        holder->destroy();
        closeFieldWindow(unit);
        EXPECT_EQ(linkedControlCount, 0);
    }
    int transfer(std::vector<Operand>& words)
    {
        // The field keeps a bare pointer to the operands, so the vector must outlive the call.
        // valueCount is the number of arrays, not of elements.
        field.firstArgument = words.data();
        field.valueCount = static_cast<int32_t>(words.size());
        return fieldPrintLeadingAttribute(&unit, &field);
    }

    DefaultFieldSettings settings;
    ufcb unit;
    cfld field;
    LinkedScreenControl* holder = nullptr;
    RecordingControl* control = nullptr;
};

TEST_F(WxMultiData, ValuesComeElementByElementArrayByArray)
{
    TestArray a = TestArray::strings({"a0", "a1", "a2"}, 10);
    TestArray b = TestArray::numbers({1.5, -20, 1e6});
    std::vector<Operand> words = {a.operand(), b.operand()};
    EXPECT_EQ(transfer(words), 0);
    EXPECT_EQ(control->begun, 6);
    // The index is element times arrays plus array: 1e6 is element 2 of the second of two arrays,
    // so 2 * 2 + 1 = 5. Numbers arrive as plain text without an exponent.
    EXPECT_EQ(control->values, (std::vector<std::string>{"0:a0", "1:1.5", "2:a1", "3:-20", "4:a2", "5:1000000"}));
    EXPECT_EQ(control->ended, 6);
}

// A later array shorter than the first is never read past its end.
TEST_F(WxMultiData, TheShortestArrayBoundsTheTransfer)
{
    TestArray a = TestArray::strings({"x", "y", "z"}, 4);
    TestArray b = TestArray::strings({"1"}, 4);
    std::vector<Operand> words = {a.operand(), b.operand()};
    EXPECT_EQ(transfer(words), 0);
    // One element from each of the two arrays makes 2 values, although the first array has three.
    EXPECT_EQ(control->begun, 2);
    EXPECT_EQ(control->values, (std::vector<std::string>{"0:x", "1:1"}));
    TestArray none = TestArray::numbers({});
    std::vector<Operand> empty = {a.operand(), none.operand()};
    control->values.clear();
    EXPECT_EQ(transfer(empty), 0);
    EXPECT_EQ(control->begun, 0);
    EXPECT_TRUE(control->values.empty());
    // The first transfer left 2 here, so the 0 proves that endValues is called for an empty
    // transfer too.
    EXPECT_EQ(control->ended, 0);
}

TEST_F(WxMultiData, AnErrorLeavesTheValuesPutAndSkipsTheEnd)
{
    TestArray a = TestArray::numbers({1, 2, 3, 4});
    std::vector<Operand> words = {a.operand()};
    control->failAt = 2;
    // The control's own error code comes back unchanged to the caller of the field function.
    EXPECT_EQ(transfer(words), 58);
    EXPECT_EQ(control->values, (std::vector<std::string>{"0:1", "1:2"}));
    EXPECT_EQ(control->ended, -1);
}

TEST_F(WxMultiData, AFieldWithoutAMultiDataControlHasNothingToDo)
{
    cfld plain;
    cfld* edited = nullptr;
    EXPECT_EQ(fieldPrintLeadingAttribute(&unit, &plain), 0);
    // Without a control to edit in, the input call still succeeds and names the field itself as
    // the edited one, so the caller gets a valid pointer either way.
    EXPECT_EQ(fieldInputBlock(&unit, &plain, &edited), 0);
    EXPECT_EQ(edited, &plain);
    EXPECT_EQ(fieldInputBlock(&unit, &field, &edited), 0);
    EXPECT_EQ(edited, &field);
}

TEST(StackedDataInfo, TextsAndValuesOfTheCurrentElement)
{
    DefaultFieldSettings settings;
    TestArray numbers = TestArray::numbers({42, 0.25});
    StackedDataInfo number;
    number.init(&numbers.entry);
    EXPECT_TRUE(number.isNumeric());
    EXPECT_EQ(number.count(), 2);
    EXPECT_STREQ(number.text(), "42");
    EXPECT_EQ(number.storeText("  17.5"), 0);
    EXPECT_EQ(number.numericValue(), 17.5);
    // Text that is no number gives error 2 and leaves the 17.5 of the store before it, while
    // leading blanks are skipped.
    EXPECT_EQ(number.storeText("abc"), 2);
    EXPECT_EQ(number.numericValue(), 17.5);
    number.advance();
    // The second element still has its first value, so the store above touched the current element
    // only.
    EXPECT_STREQ(number.text(), "0.25");
    EXPECT_EQ(number.setNumericValue(-3), 0);
    EXPECT_STREQ(number.text(), "-3");

    TestArray strings = TestArray::strings({"short", "x"}, 10);
    StackedDataInfo text;
    text.init(&strings.entry);
    EXPECT_FALSE(text.isNumeric());
    EXPECT_EQ(text.capacity(), 10);
    EXPECT_STREQ(text.text(), "short");
    // Too long a text is no error: it is cut to the 10 bytes of the element.
    EXPECT_EQ(text.storeText("a text longer than ten"), 0);
    EXPECT_STREQ(text.text(), "a text lon");
    // A number for a string element is refused with the same code 2 as a bad text for a numeric
    // one.
    EXPECT_EQ(text.setNumericValue(1), 2);
    // A length word beyond the element shows only the element.
    setCountedLength(text.element(), 300);
    EXPECT_STREQ(text.text(), "a text lon");
}

}  // namespace
